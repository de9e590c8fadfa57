// vlt3-icon-gen FOLDER: renders every FOLDER/NN_name.icon into FOLDER/NN_name.png.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "icon_gen/icon_render.h"
#include "platform/gfx/png_io.h"

// Exit code 2 means wrong usage, 1 means that the folder or at least one icon failed, and 0 means
// that every icon was written. A folder without icons also gives 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vlt3-icon-gen ICON_FOLDER\n";
    return 2;
  }
  namespace fs = std::filesystem;
  std::vector<fs::path> sources;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(argv[1], ec)) {
    if (entry.path().extension() == ".icon") sources.push_back(entry.path());
  }
  // A folder that cannot be opened sets ec and makes the loop above run zero times, so without
  // this check it would pass for an empty one.
  if (ec) {
    std::cerr << "cannot list " << argv[1] << ": " << ec.message() << "\n";
    return 1;
  }
  // Directory order is unspecified; sorting keeps the output order the same from run to run.
  std::sort(sources.begin(), sources.end());
  int failures = 0;
  for (const fs::path& source : sources) {
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const vlt3::gfx::IconRenderResult icon = vlt3::gfx::RenderIconSource(text);
    if (!icon.ok()) {
      std::cerr << source.string() << ": " << icon.error << "\n";
      // A bad icon is counted and skipped, so one run reports the problems of all of them.
      ++failures;
      continue;
    }
    fs::path target = source;
    target.replace_extension(".png");
    const vlt3::gfx::PngWriteResult written =
        vlt3::gfx::WritePngFile(target.string(), *icon.bitmap);
    if (!written.ok) {
      std::cerr << written.error << "\n";
      ++failures;
      continue;
    }
    std::cout << target.string() << "\n";
  }
  return failures == 0 ? 0 : 1;
}
