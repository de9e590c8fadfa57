/*
 * Runs the whole update check against manifests signed by a test key, with a lambda standing in
 * for the network. Each test feeds CheckForUpdates a running version, a trust anchor and a fetch,
 * then looks at the status, the message and the manifest in the result. Failures must give the
 * failed status, a text to show and no manifest version. The last test goes through the production
 * entry point and applies only to builds without a trust anchor.
 */
#include "updates/update_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/linux/linux_crypto_provider.h"
#include "updates/test_release_signer.h"

namespace vlt3::updates {
namespace {

class UpdateCheckTest : public ::testing::Test {
 protected:
  // The signer supplies both the envelopes and the trust, so a manifest built by signer_ verifies
  // here unless a test spoils something.
  UpdateCheckResult Check(const ManifestFetch& fetch,
                          std::string_view running = kProductUpdateVersion) const {
    return CheckForUpdates(running, signer_.Trust(), crypto_, fetch);
  }
  ManifestFetch Serving(const std::string& body) const {
    // The body is captured by value, so the fetch still works after the caller's string is gone.
    return [body](std::string* out, std::string*) {
      *out = body;
      return true;
    };
  }

  const LinuxCryptoProvider crypto_{};
  const test::TestReleaseSigner signer_;
};

TEST_F(UpdateCheckTest, ComparesTheVerifiedVersionWithTheRunningOne) {
  struct Case {
    const char* manifest_version;
    int status;
    const char* message;
  };
  // These rows lean on kProductUpdateVersion: it must be at least 5.9.9 and below 6.0.0. Raising
  // it to 6.0.0 would turn the first row into "up to date", as the equal-version check below
  // shows.
  const Case cases[] = {
      {"6.0.0", kUpdateStatusAvailable, "Version 6.0.0 is available"},
      {"6.2.10", kUpdateStatusAvailable, "Version 6.2.10 is available"},
      {"5.9.9", kUpdateStatusUpToDate, "Veltrac3 is up to date"},
  };
  for (const Case& c : cases) {
    const UpdateCheckResult result =
        Check(Serving(signer_.BuildEnvelope(test::BuildTestPayload(c.manifest_version))));
    EXPECT_EQ(result.status, c.status) << c.manifest_version;
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.manifest.version, c.manifest_version);
    // The result offers the bundle, not the address the manifest named.
    EXPECT_EQ(result.manifest.download_url,
              ReleaseBundleUrl(test::kTestDownloadHost, c.manifest_version));
  }
  const UpdateCheckResult same =
      Check(Serving(signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"))), "6.0.0");
  EXPECT_EQ(same.status, kUpdateStatusUpToDate);
}

TEST_F(UpdateCheckTest, EveryFailureIsAFailedResultWithAMessage) {
  // Returns false without writing an error, which is the case where the check has to supply a text
  // of its own.
  const ManifestFetch failing_silently = [](std::string*, std::string*) { return false; };
  const ManifestFetch failing = [](std::string*, std::string* error) {
    *error = "update server returned HTTP 404";
    return false;
  };
  struct Case {
    const char* name;
    UpdateCheckResult result;
    const char* message;
  };
  // The checks run while this table is being filled, so the loop below only compares stored
  // results. The rows go from no fetch at all, through failed fetches, to a body that arrives but
  // is refused.
  const Case cases[] = {
      {"no fetch", Check(nullptr), "Update check is unavailable"},
      {"silent fetch failure", Check(failing_silently), "Could not check for updates"},
      {"fetch failure", Check(failing), "update server returned HTTP 404"},
      {"garbage", Check(Serving("hello\n")),
       "update-manifest fields are missing, unknown, or out of order"},
      // A running version the grammar refuses must not leave an empty message.
      {"bad running version",
       Check(Serving(signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"))), "6.0"),
       "release version must be numeric major.minor.patch with optional -beta"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.status, kUpdateStatusFailed) << c.name;
    EXPECT_EQ(c.result.message, c.message) << c.name;
    // Holds for the last row too, where the manifest itself is good and only the running version
    // is bad.
    EXPECT_TRUE(c.result.manifest.version.empty()) << c.name;
  }
}

TEST_F(UpdateCheckTest, UnconfiguredTrustFailsWithoutAskingTheServer) {
  bool fetched = false;
  // The flag proves the order: trust is tested before the fetch is called, so an unconfigured
  // build sends no request.
  const ManifestFetch fetch = [&fetched](std::string*, std::string*) {
    fetched = true;
    return false;
  };
  const UpdateCheckResult result =
      CheckForUpdates(kProductUpdateVersion, ReleaseManifestTrust{}, crypto_, fetch);
  EXPECT_EQ(result.status, kUpdateStatusFailed);
  EXPECT_EQ(result.message, "update manifest trust is not configured");
  EXPECT_FALSE(fetched);
}

TEST(ProductionUpdateCheck, WithoutBuildSettingsReportsNotConfigured) {
  // With an anchor present the "not configured" result expected below could not occur.
  if (ProductionReleaseManifestTrust().configured) {
    GTEST_SKIP() << "this build carries a production trust anchor";
  }
  const ReleaseManifestTrust trust = ProductionReleaseManifestTrust();
  // The key id is filled in even when the trust is not configured, so it says nothing about
  // whether an anchor exists.
  EXPECT_EQ(trust.key_id, "release-manifest-production-v1");
  const UpdateCheckResult result = CheckForProductionUpdate(kProductUpdateVersion);
  EXPECT_EQ(result.status, kUpdateStatusFailed);
  EXPECT_EQ(result.message, "update manifest trust is not configured");
}

}  // namespace
}  // namespace vlt3::updates
