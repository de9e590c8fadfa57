#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "updates/crypto_provider.h"
#include "updates/release_manifest.h"

namespace vlt3::test {

// Signer and publisher values of the test trust anchor; the fixtures under
// tests/fixtures/updates use them too.
inline constexpr std::string_view kTestKeyId = "release-manifest-test-v1";
inline constexpr std::string_view kTestSignatureDomain =
    "veltrac3-test/release-manifest-signature-1";
inline constexpr std::string_view kTestPayloadDomain = "veltrac3.test/update-manifest/v1";
inline constexpr std::string_view kTestPayloadProduct = "Veltrac3-Test";
inline constexpr std::string_view kTestDownloadHost = "updates.veltrac3.test";

// A P-256 key made at test time that signs release manifests the way the release signer does.
class TestReleaseSigner {
 public:
  TestReleaseSigner();

  updates::ReleaseManifestTrust Trust() const;

  // Low-S P1363 signature over a digest.
  updates::P256Signature SignDigest(const updates::Sha256Digest& digest) const;

  // A complete envelope around the payload bytes.
  std::string BuildEnvelope(std::string_view payload) const;

  // The envelope's signed prefix (lines 1-4) for the payload.
  static std::string BuildSignedPrefix(std::string_view payload);

 private:
  struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, PkeyFree> key_;
  updates::P256PublicKeyBlob blob_{};
};

// A payload with every claim valid for the test trust anchor.
std::string BuildTestPayload(std::string_view version);

// s replaced by n - s: the same signature in its high-S form.
updates::P256Signature ToHighS(const updates::P256Signature& signature);

}  // namespace vlt3::test
