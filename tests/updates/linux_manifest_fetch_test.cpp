/*
 * Runs the HTTPS manifest fetch against local test servers, both alone and as the download step of
 * the full update check. The fixture supplies a shared certificate authority, a release signer and
 * fetch options, and the tests vary the server's answer, certificate, proxy or URL. A failed fetch
 * must report its cause, and the cases that start with stale text in the body also show that it is
 * cleared. Tests of a refused connection look at what the server or proxy recorded, to show that
 * no request got through.
 */
#include "platform/linux/linux_manifest_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/linux_crypto_provider.h"
#include "updates/test_https_server.h"
#include "updates/test_release_signer.h"
#include "updates/update_check.h"

namespace vlt3::updates {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  // Copies the old value into a string, because the pointer from getenv may no longer be valid
  // once setenv changes the variable.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    // An empty optional means the variable was not set before. It is then removed, not set to
    // empty text, since those are different states.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the wrong moment.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class LinuxManifestFetchTest : public ::testing::Test {
 protected:
  // The authority is made once for the suite, and the servers and options of all its tests share
  // it. It has to exist before the first call to OptionsFor.
  static void SetUpTestSuite() {
    authority_ = new test::TestCertificateAuthority("Veltrac3 Test CA");
  }
  static void TearDownTestSuite() {
    delete authority_;
    authority_ = nullptr;
  }

  // Short time-outs keep the failure cases fast.
  ManifestFetchOptions OptionsFor(const test::TestHttpsServer& server) const {
    // Trusts only what the fixture's authority gives as its certificate, whichever authority
    // signed the server's own. The test with a stranger's certificate relies on that difference.
    ManifestFetchOptions options;
    options.url = server.Url(std::string(kReleaseManifestPath));
    options.ca_pem = authority_->CertificatePem();
    options.connect_timeout_ms = 1000;
    options.idle_timeout_ms = 1000;
    options.total_timeout_ms = 3000;
    return options;
  }

  ManifestFetch FetchFrom(const test::TestHttpsServer& server) const {
    const ManifestFetchOptions options = OptionsFor(server);
    // Captures the options by value, so the returned function does not refer to a local that is
    // gone. The server must still be running when the function is called.
    return [options](std::string* body, std::string* error) {
      return FetchManifestOverHttps(options, body, error);
    };
  }

  UpdateCheckResult CheckAgainst(const std::string& response) const {
    // Starts a new server for this one check. It is a local, so it stays up until CheckForUpdates
    // has returned its result.
    test::TestHttpsServer server(*authority_, {response, false});
    return CheckForUpdates(kProductUpdateVersion, signer_.Trust(), crypto_, FetchFrom(server));
  }

  static test::TestCertificateAuthority* authority_;
  const LinuxCryptoProvider crypto_{};
  const test::TestReleaseSigner signer_;
};

// A static member that is not inline needs this definition outside the class; it stays null until
// the suite is set up.
test::TestCertificateAuthority* LinuxManifestFetchTest::authority_ = nullptr;

TEST_F(LinuxManifestFetchTest, SignedManifestOverHttpsGivesTheOutcome) {
  struct Case {
    const char* version;
    int status;
    const char* message;
  };
  // The rows hold while kProductUpdateVersion is below 6.0.0 and not below 5.9.9. Once the product
  // reaches 6.0.0, the first row no longer describes an update.
  const Case cases[] = {
      {"6.0.0", kUpdateStatusAvailable, "Version 6.0.0 is available"},
      {"5.9.9", kUpdateStatusUpToDate, "Veltrac3 is up to date"},
  };
  for (const Case& c : cases) {
    const std::string envelope = signer_.BuildEnvelope(test::BuildTestPayload(c.version));
    // Sends the same envelope with a declared length and without one, where the end of the
    // connection marks the end of the body.
    for (const bool declared : {true, false}) {
      const UpdateCheckResult result = CheckAgainst(test::Http200(envelope, declared));
      EXPECT_EQ(result.status, c.status) << c.version;
      EXPECT_EQ(result.message, c.message) << c.version;
    }
  }
}

TEST_F(LinuxManifestFetchTest, SendsAPlainGetWithTheManifestHeaders) {
  // The body "x" is no manifest, yet the fetch succeeds: judging the content is left to the
  // verifier.
  test::TestHttpsServer server(*authority_, {test::Http200("x", true), false});
  std::string body, error;
  ASSERT_TRUE(FetchManifestOverHttps(OptionsFor(server), &body, &error)) << error;
  EXPECT_EQ(body, "x");
  const std::string request = server.LastRequest();
  EXPECT_EQ(request.rfind("GET /releases/latest.vlt3manifest HTTP/1.1\r\n", 0), 0u) << request;
  // The line breaks on both sides make the search match a whole header line, not part of a longer
  // one.
  EXPECT_NE(request.find("\r\nAccept: application/vnd.veltrac3.update-manifest\r\n"),
            std::string::npos)
      << request;
  EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << request;
}

TEST_F(LinuxManifestFetchTest, RefusesWhatTheServerMustNotSend) {
  // One byte more than the 65536 that are allowed.
  const std::string limit_body(65537, 'a');
  struct Case {
    const char* name;
    std::string response;
    const char* message;
  };
  // Redirects are reported by their status and not followed, with or without a body. The size cap
  // and the refusal of an empty answer hold whether or not a length is declared.
  const Case cases[] = {
      {"redirect",
       "HTTP/1.1 301 Moved Permanently\r\nLocation: https://127.0.0.1:1/elsewhere\r\n"
       "Content-Length: 0\r\nConnection: close\r\n\r\n",
       "update server returned HTTP 301"},
      {"redirect with body",
       "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved",
       "update server returned HTTP 302"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       "update server returned HTTP 404"},
      {"declared over the cap", test::Http200(limit_body, true),
       "update manifest exceeds the safety limit"},
      {"undeclared over the cap", test::Http200(limit_body, false),
       "update manifest exceeds the safety limit"},
      {"empty", test::Http200("", true), "update server returned an empty manifest"},
      {"empty until close", test::Http200("", false), "update server returned an empty manifest"},
  };
  for (const Case& c : cases) {
    test::TestHttpsServer server(*authority_, {c.response, false});
    // Starts with old text, so an empty body afterwards proves that the failed fetch cleared it.
    std::string body = "stale", error;
    EXPECT_FALSE(FetchManifestOverHttps(OptionsFor(server), &body, &error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_TRUE(body.empty()) << c.name;
  }
  // Exactly the cap is still a manifest the verifier may judge.
  test::TestHttpsServer server(*authority_, {test::Http200(std::string(65536, 'a'), false), false});
  std::string body, error;
  EXPECT_TRUE(FetchManifestOverHttps(OptionsFor(server), &body, &error)) << error;
  EXPECT_EQ(body.size(), 65536u);
}

// A transfer that ends early or never gives a final answer must not hand on the bytes it got.
TEST_F(LinuxManifestFetchTest, AnswerCutShortLeavesNoBody) {
  const std::string envelope = signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"));
  const std::string declared = test::Http200(envelope, true);
  struct Case {
    const char* name;
    std::string response;
    const char* message_start;
  };
  // The first answer still declares the full length but lacks its last 10 bytes. The second
  // announces a chunk of hexadecimal 10000, which is 65536 bytes, and sends 100. The third carries
  // the whole signed envelope behind a 101 status, so only the status can rule it out.
  const Case cases[] = {
      {"short of its declared length", declared.substr(0, declared.size() - 10),
       "update HTTPS request failed: "},
      {"chunk cut short",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n10000\r\n" +
           envelope.substr(0, 100),
       "update HTTPS request failed: "},
      {"switching protocols unasked", "HTTP/1.1 101 Switching Protocols\r\n\r\n" + envelope,
       "update server returned HTTP 101"},
  };
  for (const Case& c : cases) {
    test::TestHttpsServer server(*authority_, {c.response, false});
    std::string body = "stale", error;
    EXPECT_FALSE(FetchManifestOverHttps(OptionsFor(server), &body, &error)) << c.name;
    // Compares just the start, since the rest of a transport error depends on the library.
    EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << c.name << ": " << error;
    EXPECT_TRUE(body.empty()) << c.name;

    // Sends the same answer through the full check, which must end as failed and not offer a
    // version from the partial or misplaced bytes.
    const UpdateCheckResult result = CheckAgainst(c.response);
    EXPECT_EQ(result.status, kUpdateStatusFailed) << c.name;
    EXPECT_TRUE(result.manifest.version.empty()) << c.name;
  }
}

TEST_F(LinuxManifestFetchTest, OversizeManifestFailsTheCheck) {
  // The fetch error has to reach the user-facing message unchanged.
  const UpdateCheckResult result = CheckAgainst(test::Http200(std::string(65537, 'a'), true));
  EXPECT_EQ(result.status, kUpdateStatusFailed);
  EXPECT_EQ(result.message, "update manifest exceeds the safety limit");
}

TEST_F(LinuxManifestFetchTest, SilentServerTimesOut) {
  // An empty response with the flag set to true makes a server that accepts the request but does
  // not answer, so the fetch has to end by itself.
  test::TestHttpsServer server(*authority_, {"", true});
  const auto start = steady_clock::now();
  std::string body, error;
  EXPECT_FALSE(FetchManifestOverHttps(OptionsFor(server), &body, &error));
  // The fixture's limits are 1 second idle and 3 seconds in total, so 10 seconds leaves room for a
  // slow machine and still catches a hang.
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(error.rfind("update HTTPS request failed: ", 0), 0u) << error;
  // Either spelling will do, since the wording is the transport library's.
  EXPECT_TRUE(error.find("timed out") != std::string::npos ||
              error.find("timeout") != std::string::npos)
      << error;
}

TEST_F(LinuxManifestFetchTest, CancelEndsASilentFetchEarly) {
  // Shared by both fetches and the cancelling thread, and declared first so that it outlives them.
  std::atomic<bool> cancel{false};
  {
    // A flag that stays false lets the fetch finish.
    test::TestHttpsServer served(*authority_, {test::Http200("x", true), false});
    ManifestFetchOptions options = OptionsFor(served);
    options.cancel = &cancel;
    std::string body, error;
    EXPECT_TRUE(FetchManifestOverHttps(options, &body, &error)) << error;
    EXPECT_EQ(body, "x");
  }
  test::TestHttpsServer server(*authority_, {"", true});
  ManifestFetchOptions options = OptionsFor(server);
  // Raises the limits to 60 seconds, so that an end within 10 seconds can be due only to the
  // cancel flag and not to a time-out.
  options.connect_timeout_ms = options.idle_timeout_ms = options.total_timeout_ms = 60000;
  options.cancel = &cancel;
  std::thread canceller([&cancel] {
    // The delay lets the fetch get under way, so the flag changes during the wait and is not
    // already set at the start.
    std::this_thread::sleep_for(milliseconds(200));
    cancel.store(true);
  });
  const auto start = steady_clock::now();
  std::string body, error;
  EXPECT_FALSE(FetchManifestOverHttps(options, &body, &error));
  // The thread must be joined before its object is destroyed, or the program would terminate.
  canceller.join();
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(error, "update check was cancelled");
}

TEST_F(LinuxManifestFetchTest, FetchesThroughTheProxyTheEnvironmentNames) {
  const std::string envelope = signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"));
  test::TestHttpsServer server(*authority_, {test::Http200(envelope, true), false});
  const test::TestConnectProxy proxy(server.port());
  // Both spellings are set, so the result does not depend on which one is read or on what the
  // machine already has. They are declared after the proxy, so the old values return before the
  // proxy goes away.
  const ScopedEnvironment lower("https_proxy", proxy.Url());
  const ScopedEnvironment upper("HTTPS_PROXY", proxy.Url());
  ManifestFetchOptions options = OptionsFor(server);
  // Loopback addresses bypass the proxy; a host name goes through it.
  options.url = "https://" + std::string(test::kTestDownloadHost) + ":" +
                std::to_string(server.port()) + std::string(kReleaseManifestPath);
  std::string body, error;
  EXPECT_TRUE(FetchManifestOverHttps(options, &body, &error)) << error;
  EXPECT_EQ(body, envelope);
  // The host name in the CONNECT line shows that the request went through the proxy and that the
  // name was passed on unresolved.
  EXPECT_EQ(proxy.LastConnect().rfind("CONNECT " + std::string(test::kTestDownloadHost) + ":", 0),
            0u)
      << proxy.LastConnect();
}

TEST_F(LinuxManifestFetchTest, CertificateFromAnotherAuthorityFails) {
  const test::TestCertificateAuthority stranger("Stranger CA");
  // The server's certificate comes from the stranger, while OptionsFor still hands the fetch the
  // fixture's authority.
  test::TestHttpsServer server(stranger, {test::Http200("x", true), false});
  std::string body, error;
  EXPECT_FALSE(FetchManifestOverHttps(OptionsFor(server), &body, &error));
  EXPECT_EQ(error.rfind("update HTTPS request failed: ", 0), 0u) << error;
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  // The handshake fails first, so the server must not have seen any HTTP request.
  EXPECT_TRUE(server.LastRequest().empty());
}

// A certificate from the trusted authority is still refused when it does not name the host asked.
TEST_F(LinuxManifestFetchTest, CertificateForAnotherHostFails) {
  test::TestHttpsServer server(*authority_, {test::Http200("x", true), false});
  // The proxy lets the fetch use a made-up host name without looking it up, so it gets as far as
  // the certificate check.
  const test::TestConnectProxy proxy(server.port());
  const ScopedEnvironment lower("https_proxy", proxy.Url());
  const ScopedEnvironment upper("HTTPS_PROXY", proxy.Url());
  ManifestFetchOptions options = OptionsFor(server);
  // Only the host differs from what the certificate names; the port and path are those of the
  // running server.
  options.url = "https://elsewhere.veltrac3.test:" + std::to_string(server.port()) +
                std::string(kReleaseManifestPath);
  std::string body, error;
  EXPECT_FALSE(FetchManifestOverHttps(options, &body, &error));
  EXPECT_EQ(error.rfind("update HTTPS request failed: ", 0), 0u) << error;
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(server.LastRequest().empty());
}

TEST_F(LinuxManifestFetchTest, PlainHttpIsRefused) {
  // The proxy listens in plain HTTP and notes any request line, so it shows nothing was sent.
  test::TestHttpsServer server(*authority_, {test::Http200("x", true), false});
  const test::TestConnectProxy plain(server.port());
  ManifestFetchOptions options = OptionsFor(server);
  // The URL points straight at the proxy's own listener as if it were the update server, so a
  // fetch that accepted plain HTTP would leave a request line there.
  options.url = plain.Url() + std::string(kReleaseManifestPath);
  std::string body, error;
  EXPECT_FALSE(FetchManifestOverHttps(options, &body, &error));
  EXPECT_EQ(error.rfind("update HTTPS request failed: ", 0), 0u) << error;
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(plain.LastConnect().empty()) << plain.LastConnect();
}

}  // namespace
}  // namespace vlt3::updates
