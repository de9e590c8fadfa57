/*
 * Makes a new P-256 key for each signer and builds update manifests signed with it. BuildEnvelope
 * wraps a payload, such as one from BuildTestPayload, in the signed prefix, has that prefix hashed
 * under the signature domain, signs the digest and appends the signature as the last line. Trust
 * hands out the matching public key and the names the payload carries, so a verifier given both
 * should agree. A crypto step that fails goes through Require and throws, which fails the calling
 * test.
 */
#include "updates/test_release_signer.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>

#include <stdexcept>

#include "platform/linux/linux_crypto_provider.h"
#include "updates/base64url.h"

namespace vlt3::test {

namespace {

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn Order() {
  return Bn(
      BN_bin2bn(updates::kP256Order.data(), static_cast<int>(updates::kP256Order.size()), nullptr));
}

// Pads with zeros on the left, because r or s can be shorter than 32 bytes: the value 5 becomes 31
// zero bytes and then 05. A value that needs more than 32 bytes throws.
void ToBytes32(const BIGNUM* value, std::uint8_t* out) {
  Require(BN_bn2binpad(value, out, 32) == 32, "BN_bn2binpad");
}

}  // namespace

TestReleaseSigner::TestReleaseSigner() : key_(EVP_EC_gen("P-256")) {
  Require(key_ != nullptr, "EVP_EC_gen");
  // An uncompressed point is the byte 0x04 followed by X and Y of 32 bytes each, 65 bytes in all.
  unsigned char point[65];
  size_t length = 0;
  Require(EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point,
                                          sizeof(point), &length) == 1 &&
              length == 65 && point[0] == 0x04,
          "public point");
  // The 32 is the coordinate length as a little-endian 32-bit number. X and Y follow the header
  // without the 0x04 byte, so the blob fills 8 + 64 = 72 bytes.
  const std::uint8_t header[8] = {'E', 'C', 'S', '1', 32, 0, 0, 0};
  std::copy(std::begin(header), std::end(header), blob_.begin());
  std::copy(point + 1, point + 65, blob_.begin() + 8);
}

updates::ReleaseManifestTrust TestReleaseSigner::Trust() const {
  updates::ReleaseManifestTrust trust;
  trust.configured = true;
  trust.key_id = std::string(kTestKeyId);
  trust.public_key = blob_;
  trust.signature_domain = std::string(kTestSignatureDomain);
  trust.payload_domain = std::string(kTestPayloadDomain);
  trust.payload_product = std::string(kTestPayloadProduct);
  trust.download_host = std::string(kTestDownloadHost);
  return trust;
}

updates::P256Signature TestReleaseSigner::SignDigest(const updates::Sha256Digest& digest) const {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr), EVP_PKEY_CTX_free);
  Require(ctx && EVP_PKEY_sign_init(ctx.get()) == 1, "sign init");
  // A DER signature for P-256 takes at most 72 bytes. EVP_PKEY_sign reads the capacity from
  // der_length and replaces it with the length written, which the parser below relies on.
  unsigned char der[80];
  size_t der_length = sizeof(der);
  Require(EVP_PKEY_sign(ctx.get(), der, &der_length, digest.data(), digest.size()) == 1, "sign");
  const unsigned char* cursor = der;
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
      d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_length)), ECDSA_SIG_free);
  Require(sig != nullptr, "d2i_ECDSA_SIG");
  updates::P256Signature out{};
  ToBytes32(ECDSA_SIG_get0_r(sig.get()), out.data());
  ToBytes32(ECDSA_SIG_get0_s(sig.get()), out.data() + 32);
  // ToHighS computes n - s for whichever form it gets, so a high s comes back low here. ECDSA
  // signing yields both forms, and a verifier that insists on low-S would refuse the high ones.
  if (!updates::IsCanonicalLowSP256Signature(out, nullptr)) out = ToHighS(out);
  return out;
}

std::string TestReleaseSigner::BuildSignedPrefix(std::string_view payload) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.data());
  return "schema=vlt3-update-manifest-envelope-v1\nalgorithm=ecdsa-p256-sha256-p1363\nkey_id=" +
         std::string(kTestKeyId) +
         "\npayload=" + updates::EncodeBase64UrlUnpadded(bytes, payload.size()) + "\n";
}

std::string TestReleaseSigner::BuildEnvelope(std::string_view payload) const {
  const std::string prefix = BuildSignedPrefix(payload);
  const updates::LinuxCryptoProvider crypto;
  updates::Sha256Digest digest{};
  std::string error;
  // The digest covers the prefix up to and including its last newline; the signature line is added
  // afterwards and lies outside it.
  Require(updates::BuildReleaseManifestSignatureDigest(crypto, kTestSignatureDomain, prefix,
                                                       &digest, &error),
          "digest");
  const updates::P256Signature signature = SignDigest(digest);
  return prefix + "signature=" + updates::EncodeBase64UrlUnpadded(signature.data(), 64) + "\n";
}

std::string BuildTestPayload(std::string_view version) {
  const std::string v(version);
  return "schema=vlt3-update-manifest-v1\ndomain=" + std::string(kTestPayloadDomain) +
         "\nproduct=" + std::string(kTestPayloadProduct) + "\nchannel=stable\nversion=" + v +
         "\nbuild=" + v + "+build.42\npublished_at=2025-03-01T12:00:00Z\ndownload_url=https://" +
         std::string(kTestDownloadHost) + "/releases/" + v + "/Veltrac3-" + v +
         "-windows-x64.zip\nsha256=" + std::string(64, 'a') + "\n";
}

updates::P256Signature ToHighS(const updates::P256Signature& signature) {
  // Bytes 32 to 63 hold s; r in the first half is kept as it is.
  Bn s(BN_bin2bn(signature.data() + 32, 32, nullptr));
  Bn n = Order();
  Bn flipped(BN_new());
  Require(s && n && flipped && BN_sub(flipped.get(), n.get(), s.get()) == 1, "n - s");
  updates::P256Signature out = signature;
  ToBytes32(flipped.get(), out.data() + 32);
  return out;
}

}  // namespace vlt3::test
