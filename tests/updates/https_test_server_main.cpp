// The Linux build's HTTPS test server as a program, for the Windows build's fetch under Wine:
// one server signed by a test-made authority, one by another authority. It writes the first
// authority's certificate and both ports into the folder it is given, then serves until it is
// stopped or an hour has passed.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "updates/test_https_server.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const vlt3::test::TestCertificateAuthority trusted("Veltrac3 Test CA");
  const vlt3::test::TestCertificateAuthority other("Another Test CA");
  const std::string response = vlt3::test::Http200("manifest over https", true);
  vlt3::test::TestHttpsServer trustedServer(trusted, {response, false});
  vlt3::test::TestHttpsServer otherServer(other, {response, false});
  {
    std::ofstream(folder + "/test-ca.pem") << trusted.CertificatePem();
    std::ofstream ports(folder + "/ports.part");
    ports << trustedServer.port() << "\n" << otherServer.port() << "\n";
  }
  std::rename((folder + "/ports.part").c_str(), (folder + "/ports").c_str());
  std::this_thread::sleep_for(std::chrono::hours(1));
  return 0;
}
