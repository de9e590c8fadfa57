/*
 * Supplies the trust settings, stub crypto and result check shared by the release manifest fuzz
 * targets. A target parses its input against FuzzTrust, passes the stub provider where a signature
 * has to be verified, then hands the outcome to CheckOutcome, which aborts when the parser broke
 * its contract. The stub's digests are all zero, so nothing that depends on a digest varies with
 * the input.
 */
#pragma once

#include <cstdlib>

#include "updates/crypto_provider.h"
#include "updates/release_manifest.h"

namespace vlt3::updates::fuzz {

// Accepts every signature the form check lets through, so that inputs reach the payload reader.
class AcceptingCryptoProvider final : public CryptoProvider {
 public:
  bool Sha256(const void*, std::size_t, Sha256Digest* out, std::string*) const override {
    out->fill(0);
    return true;
  }
  bool HmacSha256(const void*, std::size_t, const void*, std::size_t, Sha256Digest* out,
                  std::string*) const override {
    out->fill(0);
    return true;
  }
  bool RandomBytes(void*, std::size_t, std::string*) const override { return true; }
  bool VerifyP256Sha256Prehash(const P256PublicKeyBlob&, const Sha256Digest&,
                               const P256Signature& signature, std::string* error) const override {
    // Key and digest play no part, so a well-formed signature passes whatever it was made over.
    return IsCanonicalLowSP256Signature(signature, error);
  }
};

inline ReleaseManifestTrust FuzzTrust() {
  ReleaseManifestTrust trust;
  trust.configured = true;
  trust.key_id = "release-manifest-test-v1";
  trust.public_key = {'E', 'C', 'S', '1', 32, 0, 0, 0};
  trust.signature_domain = "veltrac3-test/release-manifest-signature-1";
  trust.payload_domain = "veltrac3.test/update-manifest/v1";
  trust.payload_product = "Veltrac3-Test";
  trust.download_host = "updates.veltrac3.test";
  return trust;
}

// Failure must leave an empty manifest and a reason; success only grammar-checked claims.
inline void CheckOutcome(bool ok, const ReleaseManifest& manifest, const std::string& error) {
  const bool empty = manifest.version.empty() && manifest.build.empty() &&
                     manifest.published_at.empty() && manifest.download_url.empty() &&
                     manifest.sha256.empty();
  // One field left filled after a failure is enough to abort, as is a failure without a reason.
  if (ok ? (!IsReleaseVersion(manifest.version) || manifest.sha256.size() != 64)
         : (!empty || error.empty())) {
    std::abort();
  }
}

}  // namespace vlt3::updates::fuzz
