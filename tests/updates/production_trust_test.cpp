/*
 * Checks that the release trust compiled into this binary is marked configured and equals, field
 * by field, the values the test build sets.
 */
#include <gtest/gtest.h>

#include "updates/release_manifest.h"

namespace vlt3::updates {
namespace {

// The settings this binary is built with are in tests/updates/CMakeLists.txt.
TEST(ProductionReleaseManifestTrust, IsMadeFromTheBuildSettings) {
  const ReleaseManifestTrust trust = ProductionReleaseManifestTrust();
  EXPECT_TRUE(trust.configured);
  EXPECT_TRUE(IsReleaseManifestTrustConfigured(trust));
  EXPECT_EQ(trust.key_id, "release-manifest-production-v1");
  // An eight-byte header, then two 32-byte halves: 00 to 1F from index 8 and A0 to BF from index
  // 40, so swapped or shifted halves would not compare equal.
  P256PublicKeyBlob expected{'E', 'C', 'S', '1', 32, 0, 0, 0};
  for (int i = 0; i < 32; ++i) {
    expected[8 + i] = static_cast<std::uint8_t>(i);
    expected[40 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  EXPECT_EQ(trust.public_key, expected);
  EXPECT_EQ(trust.signature_domain, "veltrac3-test/release-manifest-signature-1");
  EXPECT_EQ(trust.payload_domain, "veltrac3.test/update-manifest/v1");
  EXPECT_EQ(trust.payload_product, "Veltrac3-Test");
  EXPECT_EQ(trust.download_host, "updates.veltrac3.test");
}

}  // namespace
}  // namespace vlt3::updates
