// vlt3-demo-show PATH: writes the demo show (host/demo/demo.rpp is its output).
#include <iostream>
#include <string>

#include "demo_show/demo_show.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vlt3-demo-show PATH\n";
    return 2;
  }
  std::string error;
  if (!vlt3::demo::WriteDemoProject(argv[1], &error)) {
    std::cerr << "vlt3-demo-show: " << error << "\n";
    return 1;
  }
  return 0;
}
