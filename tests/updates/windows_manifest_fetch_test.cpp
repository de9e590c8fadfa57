/*
 * Runs the WinHTTP manifest fetch against small local servers and checks the request it sends and
 * the responses it refuses. Most tests start a server in the process on its own port, point
 * PlainOptions at it and compare the body and the error text. Failed fetches must leave the body
 * empty, which is why several tests fill it with "stale" first. The HTTPS test instead uses a
 * server started from outside, found through an environment variable, and skips without one.
 */
#include "platform/windows/windows_manifest_fetch.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "updates/test_http_server.h"

namespace vlt3::updates {
namespace {

using std::chrono::steady_clock;

// The path is left at its default, which the first test then expects to see in the request line.
// HTTPS is switched off, so tests that need it set secure themselves.
WinHttpFetchOptions PlainOptions(std::uint16_t port) {
  WinHttpFetchOptions options;
  options.host = "127.0.0.1";
  options.port = port;
  options.secure = false;
  return options;
}

TEST(WindowsManifestFetchTest, SendsAPlainGetWithTheManifestHeaders) {
  test::TestHttpServer server({test::HttpResponse(200, "OK", "manifest"), 0});
  std::string body, error;
  ASSERT_TRUE(FetchManifestOverWinHttp(PlainOptions(server.port()), &body, &error)) << error;
  EXPECT_EQ(body, "manifest");
  const std::string request = server.LastRequest();
  // rfind with position 0 can match only at the start, so this asks whether the request begins
  // with that line.
  EXPECT_EQ(request.rfind("GET /releases/latest.vlt3manifest HTTP/1.1\r\n", 0), 0u) << request;
  for (const char* header :
       {"User-Agent: Veltrac3 Update Checker\r\n",
        "Accept: application/vnd.veltrac3.update-manifest\r\n", "Cache-Control: no-cache\r\n"}) {
    EXPECT_NE(request.find(header), std::string::npos) << header << " in " << request;
  }
}

TEST(WindowsManifestFetchTest, RefusesWhatTheServerMustNotSend) {
  struct Case {
    const char* name;
    std::string response;
    const char* message;
  };
  // The redirect must surface as an error and not be followed. The capped row sends 65537 bytes,
  // one more than the limit of 65536.
  const std::vector<Case> cases = {
      {"redirect",
       "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved",
       "update server returned HTTP 302"},
      {"not found", test::HttpResponse(404, "Not Found", ""), "update server returned HTTP 404"},
      {"over the cap", test::HttpResponse(200, "OK", std::string(65537, 'a')),
       "update manifest exceeds the safety limit"},
      {"empty", test::HttpResponse(200, "OK", ""), "update server returned an empty manifest"},
  };
  for (const Case& c : cases) {
    test::TestHttpServer server({c.response, 0});
    // The old content must be gone after a failure, so a caller cannot mistake it for a fetched
    // manifest.
    std::string body = "stale", error;
    EXPECT_FALSE(FetchManifestOverWinHttp(PlainOptions(server.port()), &body, &error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_TRUE(body.empty()) << c.name;
  }
  // Exactly the cap is still a manifest the verifier may judge.
  test::TestHttpServer server({test::HttpResponse(200, "OK", std::string(65536, 'a')), 0});
  std::string body, error;
  EXPECT_TRUE(FetchManifestOverWinHttp(PlainOptions(server.port()), &body, &error)) << error;
  EXPECT_EQ(body.size(), 65536u);
}

TEST(WindowsManifestFetchTest, AClosedPortFailsTheRequestStep) {
  std::uint16_t port = 0;
  {
    // Lends its port number and is destroyed at the end of the block, so nothing of this test
    // listens there when the fetch connects.
    test::TestHttpServer closed({"", 0});
    port = closed.port();
  }
  std::string body = "stale", error;
  EXPECT_FALSE(FetchManifestOverWinHttp(PlainOptions(port), &body, &error));
  // Only the start is compared; the error number that follows is left open.
  EXPECT_EQ(error.rfind("update HTTPS request failed (Windows error ", 0), 0u) << error;
  EXPECT_TRUE(body.empty());
}

// A server that sends a byte now and then never ends on its own: the deadline and the cancel
// flag must.
TEST(WindowsManifestFetchTest, ATrickleEndsAtTheDeadlineOrOnCancel) {
  // The header promises 60000 bytes but only the 5 of "start" come with it, so the fetch cannot
  // take the body for complete.
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\nConnection: close\r\n\r\nstart";
  {
    test::TestHttpServer server({head, 100});
    WinHttpFetchOptions options = PlainOptions(server.port());
    options.total_timeout_ms = 1500;
    const auto start = steady_clock::now();
    std::string body, error;
    EXPECT_FALSE(FetchManifestOverWinHttp(options, &body, &error));
    EXPECT_EQ(error, "update server did not deliver the manifest in time");
    EXPECT_TRUE(body.empty());
    // The limit is far above the 1.5 second deadline to allow for a slow machine, yet still
    // catches a fetch that ignores it.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
  }
  {
    test::TestHttpServer server({head, 100});
    std::atomic<bool> cancel{false};
    WinHttpFetchOptions options = PlainOptions(server.port());
    // The fetch gets a pointer to the flag, so cancel has to stay alive until the call returns.
    options.cancel = &cancel;
    std::thread canceller([&cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      cancel = true;
    });
    const auto start = steady_clock::now();
    std::string body, error;
    EXPECT_FALSE(FetchManifestOverWinHttp(options, &body, &error));
    // The join must be reached on every path, because destroying a joinable thread ends the
    // process. That is why the check before it is an EXPECT, which does not leave the test, and
    // not an ASSERT.
    canceller.join();
    EXPECT_EQ(error, "update check was cancelled");
    EXPECT_TRUE(body.empty());
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
  }
}

// Puts the PEM certificate into the current user's ROOT store, as a user trusting an
// authority would.
bool TrustInUserRootStore(const std::string& pem) {
  DWORD size = 0;
  // The first call has no buffer and only reports the decoded size; the second fills a buffer of
  // that size. The 0 tells it that the text ends at its null character.
  if (!::CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                              nullptr)) {
    return false;
  }
  std::vector<BYTE> der(size);
  if (!::CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                              nullptr)) {
    return false;
  }
  HCERTSTORE store =
      ::CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "ROOT");
  if (store == nullptr) return false;
  // Replacing an existing entry lets the test run again with the same certificate. The result is
  // kept in a variable so that the store is closed whether or not the certificate was added.
  const bool added =
      ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
                                         size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  ::CertCloseStore(store, 0);
  return added;
}

// Over HTTPS from the Linux build's test server, which the Windows test script starts: its
// folder holds the trusted authority's certificate and the ports of a server it signed and of
// one another authority signed.
TEST(WindowsManifestFetchTest, HttpsTrustsOnlyTheAuthoritiesOfTheStore) {
  const char* folder = std::getenv("VLT3_HTTPS_TEST_SERVER_DIR");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "no HTTPS test server: the Windows test script starts one";
  }
  std::ifstream ports(std::string(folder) + "/ports");
  int trusted_port = 0, other_port = 0;
  // The file lists the trusted server's port first and the other one second; a missing file or
  // number stops the test here.
  ASSERT_TRUE(ports >> trusted_port >> other_port);
  std::ifstream pem_file(std::string(folder) + "/test-ca.pem");
  std::stringstream pem;
  pem << pem_file.rdbuf();
  ASSERT_TRUE(TrustInUserRootStore(pem.str()));

  // Starts from the plain options for the host and port, then turns HTTPS on.
  WinHttpFetchOptions options = PlainOptions(static_cast<std::uint16_t>(trusted_port));
  options.secure = true;
  std::string body, error;
  EXPECT_TRUE(FetchManifestOverWinHttp(options, &body, &error)) << error;
  EXPECT_EQ(body, "manifest over https");

  // Only the port changes, so the refusal comes from who signed the server's certificate. The body
  // still holds the first manifest at this point, and the failed fetch has to clear it.
  options.port = static_cast<std::uint16_t>(other_port);
  EXPECT_FALSE(FetchManifestOverWinHttp(options, &body, &error));
  EXPECT_EQ(error.rfind("update HTTPS request failed (Windows error ", 0), 0u) << error;
  EXPECT_TRUE(body.empty());
}

TEST(WindowsManifestFetchTest, StepErrorsNameTheStepAndTheCode) {
  EXPECT_EQ(WinHttpStepError("update host connection", 12029),
            "update host connection failed (Windows error 12029)");
  std::string error;
  // A null body pointer must give false; the error text is not checked.
  EXPECT_FALSE(FetchManifestOverWinHttp(PlainOptions(1), nullptr, &error));
}

}  // namespace
}  // namespace vlt3::updates
