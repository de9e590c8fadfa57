/*
 * Hashes, authenticates, draws random bytes and verifies P-256 signatures through OpenSSL,
 * answering with a bool and a short text. Each method checks its arguments first, then calls the
 * library and takes nothing but the exact success answer as success. Signature checking is the
 * longest path: signature form, key header, key import with a curve check, conversion to DER, then
 * the verification itself. No state is kept between calls.
 */
#include "platform/linux/linux_crypto_provider.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdint>
#include <memory>

namespace vlt3::updates {

namespace {

// Inclusive bound on the data length: 4294967295 bytes pass, one more is refused before OpenSSL
// sees it.
constexpr std::uint64_t kMaxInputLength = 0xFFFFFFFFull;

// Leaves no OpenSSL error behind on this thread for unrelated callers to trip over.
bool Fail(std::string* error, const char* text) {
  ERR_clear_error();
  if (error != nullptr) *error = text;
  return false;
}

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct EcdsaSigFree {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
struct OpenSslFree {
  void operator()(unsigned char* bytes) const { OPENSSL_free(bytes); }
};

// Builds an OpenSSL key from the blob's two coordinates, or gives null on failure. The caller must
// check the header first, since the 8 bytes skipped here are not looked at.
std::unique_ptr<EVP_PKEY, PkeyFree> ImportP256PublicKey(const P256PublicKeyBlob& blob) {
  // Uncompressed SEC1 point: 0x04, X, Y.
  unsigned char point[65];
  point[0] = 0x04;
  std::copy(blob.begin() + 8, blob.end(), point + 1);
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
  // The builder keeps a pointer to `point`, not a copy, so the array must stay alive until
  // OSSL_PARAM_BLD_to_param has run.
  if (!builder ||
      !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1",
                                       0) ||
      !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point,
                                        sizeof(point))) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  std::unique_ptr<EVP_PKEY, PkeyFree> owned(key);
  // fromdata takes the point as given; make sure it lies on the curve before trusting it.
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> check(
      EVP_PKEY_CTX_new_from_pkey(nullptr, owned.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
  return owned;
}

}  // namespace

bool LinuxCryptoProvider::Sha256(const void* data, std::size_t length, Sha256Digest* out,
                                 std::string* error) const {
  if (out == nullptr || length > kMaxInputLength || (data == nullptr && length != 0)) {
    return Fail(error, "invalid SHA-256 input");
  }
  static const unsigned char kEmpty = 0;
  unsigned int size = 0;
  // `kEmpty` gives the call a readable address when data is null; with length 0 its byte never
  // enters the hash.
  if (EVP_Digest(data != nullptr ? data : &kEmpty, length, out->data(), &size, EVP_sha256(),
                 nullptr) != 1 ||
      size != out->size()) {
    return Fail(error, "SHA-256 computation failed");
  }
  return true;
}

bool LinuxCryptoProvider::HmacSha256(const void* key, std::size_t key_length, const void* data,
                                     std::size_t data_length, Sha256Digest* out,
                                     std::string* error) const {
  // The key has a lower limit than the data because HMAC takes the key length as an int, and the
  // cast below must not change it.
  if (out == nullptr || (key == nullptr && key_length != 0) ||
      (data == nullptr && data_length != 0) || key_length > INT_MAX ||
      data_length > kMaxInputLength) {
    return Fail(error, "invalid HMAC-SHA-256 input");
  }
  static const unsigned char kEmpty = 0;
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), key != nullptr ? key : &kEmpty, static_cast<int>(key_length),
           static_cast<const unsigned char*>(data != nullptr ? data : &kEmpty), data_length,
           out->data(), &size) == nullptr ||
      size != out->size()) {
    return Fail(error, "HMAC-SHA-256 computation failed");
  }
  return true;
}

bool LinuxCryptoProvider::RandomBytes(void* buffer, std::size_t length, std::string* error) const {
  if (buffer == nullptr && length != 0) return Fail(error, "invalid random-byte output");
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    // RAND_bytes takes an int count, so a large request goes in pieces: 5000000000 bytes become
    // 2147483647, 2147483647 and 705032706. If a later piece fails, the earlier ones are already
    // in the buffer.
    const int chunk =
        length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    if (RAND_bytes(bytes, chunk) != 1) return Fail(error, "RAND_bytes failed");
    bytes += chunk;
    length -= static_cast<std::size_t>(chunk);
  }
  return true;
}

bool LinuxCryptoProvider::VerifyP256Sha256Prehash(const P256PublicKeyBlob& public_key,
                                                  const Sha256Digest& digest,
                                                  const P256Signature& signature,
                                                  std::string* error) const {
  // For a valid pair (r, s), (r, n - s) verifies as well; accepting only the low s leaves one of
  // the two.
  if (!IsCanonicalLowSP256Signature(signature, error)) return false;
  if (!HasP256PublicKeyBlobHeader(public_key)) {
    return Fail(error, "public key is not an exact P-256 ECDSA public blob");
  }
  const auto key = ImportP256PublicKey(public_key);
  if (!key) return Fail(error, "P-256 public key could not be imported");
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
      EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) {
    return Fail(error, "P-256 signature verification is unavailable");
  }

  // OpenSSL verifies DER; convert the P1363 r||s form.
  std::unique_ptr<ECDSA_SIG, EcdsaSigFree> sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes over r and s only when it succeeds. On every path into this branch they
  // still belong to this function, and BN_free accepts null.
  if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return Fail(error, "P-256 verification input allocation failed");
  }
  unsigned char* der_bytes = nullptr;
  const int der_length = i2d_ECDSA_SIG(sig.get(), &der_bytes);
  std::unique_ptr<unsigned char, OpenSslFree> der(der_bytes);
  if (der_length <= 0 || !der) return Fail(error, "P-256 verification input allocation failed");

  // The digest goes in as it is, without further hashing. A mismatch gives 0 and other errors may
  // be negative, so only 1 counts.
  if (EVP_PKEY_verify(ctx.get(), der.get(), static_cast<std::size_t>(der_length), digest.data(),
                      digest.size()) != 1) {
    return Fail(error, "P-256 signature verification failed");
  }
  return true;
}

const CryptoProvider& SystemCryptoProvider() {
  // Built on the first call, even when several threads race to it, then shared.
  static const LinuxCryptoProvider provider;
  return provider;
}

}  // namespace vlt3::updates
