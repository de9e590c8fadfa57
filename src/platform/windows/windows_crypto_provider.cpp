/*
 * Computes SHA-256 and HMAC-SHA-256, fills buffers with random bytes and verifies P-256 signatures
 * through Windows' BCrypt library. Both digest methods go through one helper that opens a
 * provider, creates a hash object, feeds it and reads the result. Each call opens the handles it
 * needs and scoped holders release them on every return path, so calls share no state. Failures
 * come back as false with an optional text naming the BCrypt call and its status.
 */
#include "platform/windows/windows_crypto_provider.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vlt3::updates {
namespace {

// The largest value of a 32-bit ULONG, which BCrypt uses for lengths. Checking against it first
// keeps the casts below from cutting a length short.
constexpr std::uint64_t kMaxInputLength = 0xFFFFFFFFull;

// Returning false lets a caller report and leave in one statement; a null error pointer just means
// the text is not wanted.
bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

bool FailStatus(std::string* error, const char* call, NTSTATUS status) {
  return Fail(error, BCryptStatusError(call, status));
}

// Holds a BCrypt handle and releases it, when set, as the scope ends.
template <typename Handle, auto Release>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  // Runs on early returns too, so the functions below can leave at any failed step without
  // cleaning up by hand.
  ~ScopedHandle() {
    if (handle_ != nullptr) Release(handle_);
  }
  // A copy would release the same handle a second time.
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  // For a holder that is still empty: filling it again would overwrite the first handle without
  // releasing it.
  Handle* Out() { return &handle_; }
  Handle Get() const { return handle_; }

 private:
  Handle handle_ = nullptr;
};

// These wrappers give the release calls the single-argument form that the ScopedHandle template
// calls.
void CloseAlgorithm(BCRYPT_ALG_HANDLE handle) { ::BCryptCloseAlgorithmProvider(handle, 0); }
void DestroyHash(BCRYPT_HASH_HANDLE handle) { ::BCryptDestroyHash(handle); }
void DestroyKey(BCRYPT_KEY_HANDLE handle) { ::BCryptDestroyKey(handle); }

using AlgorithmHandle = ScopedHandle<BCRYPT_ALG_HANDLE, CloseAlgorithm>;
using HashHandle = ScopedHandle<BCRYPT_HASH_HANDLE, DestroyHash>;
using KeyHandle = ScopedHandle<BCRYPT_KEY_HANDLE, DestroyKey>;

// SHA-256, keyed (HMAC) when `hmac` is set.
bool Hash(bool hmac, const void* key, std::size_t key_length, const void* data,
          std::size_t data_length, Sha256Digest* out, std::string* error) {
  // A null pointer is accepted when its length is 0, so empty data and an empty key are valid
  // input.
  if (out == nullptr || (data == nullptr && data_length != 0) ||
      (key == nullptr && key_length != 0) || data_length > kMaxInputLength ||
      key_length > kMaxInputLength) {
    return Fail(error, "invalid SHA-256 input");
  }
  AlgorithmHandle algorithm;
  // The HMAC flag belongs to the provider, and each hash object created from it is then a keyed
  // one.
  NTSTATUS status = ::BCryptOpenAlgorithmProvider(algorithm.Out(), BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptOpenAlgorithmProvider", status);
  ULONG object_length = 0;
  ULONG written = 0;
  status = ::BCryptGetProperty(algorithm.Get(), BCRYPT_OBJECT_LENGTH,
                               reinterpret_cast<PUCHAR>(&object_length), sizeof object_length,
                               &written, 0);
  if (!BCRYPT_SUCCESS(status) || written != sizeof object_length) {
    return FailStatus(error, "BCryptGetProperty(BCRYPT_OBJECT_LENGTH)", status);
  }
  ULONG digest_length = 0;
  status = ::BCryptGetProperty(algorithm.Get(), BCRYPT_HASH_LENGTH,
                               reinterpret_cast<PUCHAR>(&digest_length), sizeof digest_length,
                               &written, 0);
  // The digest has to be exactly 32 bytes; any other length is refused before a hash is created.
  if (!BCRYPT_SUCCESS(status) || written != sizeof digest_length || digest_length != 32) {
    return FailStatus(error, "BCryptGetProperty(BCRYPT_HASH_LENGTH)", status);
  }
  // BCrypt keeps the hash's working state in this buffer. It is declared before the hash and after
  // the algorithm, so on return the hash is destroyed first, then the buffer freed, then the
  // provider closed.
  std::vector<UCHAR> object(object_length, 0);
  HashHandle hash;
  // An empty key is passed as null and 0 whatever pointer came in; the result is still an HMAC,
  // because the provider was opened for one.
  const bool keyed = hmac && key_length != 0;
  status = ::BCryptCreateHash(algorithm.Get(), hash.Out(), object.data(), object_length,
                              keyed ? static_cast<PUCHAR>(const_cast<void*>(key)) : nullptr,
                              keyed ? static_cast<ULONG>(key_length) : 0, 0);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptCreateHash", status);
  // With no data the hash is finished straight away, which gives the digest of the empty message.
  if (data_length != 0) {
    status = ::BCryptHashData(hash.Get(), static_cast<PUCHAR>(const_cast<void*>(data)),
                              static_cast<ULONG>(data_length), 0);
    if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptHashData", status);
  }
  status = ::BCryptFinishHash(hash.Get(), out->data(), static_cast<ULONG>(out->size()), 0);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptFinishHash", status);
  return true;
}

}  // namespace

std::string BCryptStatusError(const char* call, long status) {
  char hex[16];
  // The cast prints a negative status as its plain bits: -1073741811 becomes c000000d.
  std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(status));
  return std::string(call) + " failed with NTSTATUS 0x" + hex;
}

bool WindowsCryptoProvider::Sha256(const void* data, std::size_t length, Sha256Digest* out,
                                   std::string* error) const {
  return Hash(false, nullptr, 0, data, length, out, error);
}

bool WindowsCryptoProvider::HmacSha256(const void* key, std::size_t key_length, const void* data,
                                       std::size_t data_length, Sha256Digest* out,
                                       std::string* error) const {
  return Hash(true, key, key_length, data, data_length, out, error);
}

bool WindowsCryptoProvider::RandomBytes(void* buffer, std::size_t length,
                                        std::string* error) const {
  if ((buffer == nullptr && length != 0) || length > kMaxInputLength) {
    return Fail(error, "invalid random-byte output");
  }
  // Nothing to fill counts as success, and the buffer may then be null.
  if (length == 0) return true;
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(length),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptGenRandom", status);
  return true;
}

bool WindowsCryptoProvider::VerifyP256Sha256Prehash(const P256PublicKeyBlob& public_key,
                                                    const Sha256Digest& digest,
                                                    const P256Signature& signature,
                                                    std::string* error) const {
  // The signature and the key's header are checked before any handle is opened. ECDSA accepts both
  // s and n - s for the same r, and BCrypt does not insist on the lower one, so that rule has to
  // be applied here.
  if (!IsCanonicalLowSP256Signature(signature, error)) return false;
  if (!HasP256PublicKeyBlobHeader(public_key)) {
    return Fail(error, "public key is not an exact P-256 ECDSA public blob");
  }
  AlgorithmHandle algorithm;
  NTSTATUS status =
      ::BCryptOpenAlgorithmProvider(algorithm.Out(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptOpenAlgorithmProvider", status);
  KeyHandle key;
  // The casts drop const only because BCrypt declares its input pointers without it.
  status = ::BCryptImportKeyPair(algorithm.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.Out(),
                                 const_cast<PUCHAR>(public_key.data()),
                                 static_cast<ULONG>(public_key.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptImportKeyPair", status);
  // The digest goes in as it is and is not hashed again; ECDSA has no padding, hence the null. A
  // signature that does not match also arrives as a failed status, so false covers both a mismatch
  // and a check that could not be made.
  status = ::BCryptVerifySignature(
      key.Get(), nullptr, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
      const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return FailStatus(error, "BCryptVerifySignature", status);
  return true;
}

const CryptoProvider& SystemCryptoProvider() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const WindowsCryptoProvider provider;
  return provider;
}

}  // namespace vlt3::updates
