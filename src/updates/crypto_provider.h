#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vlt3::updates {

using Sha256Digest = std::array<std::uint8_t, 32>;
// ECDSA P-256 public key as a CNG public key blob: "ECS1", key length 32 (little-endian), X, Y.
using P256PublicKeyBlob = std::array<std::uint8_t, 72>;
inline constexpr std::array<std::uint8_t, 8> kP256PublicKeyBlobHeader = {'E', 'C', 'S', '1',
                                                                         32,  0,   0,   0};
// IEEE P1363 form: r then s, each 32 bytes big-endian.
using P256Signature = std::array<std::uint8_t, 64>;

// Order n of the NIST P-256 group and floor(n / 2), big-endian.
extern const std::array<std::uint8_t, 32> kP256Order;
extern const std::array<std::uint8_t, 32> kP256HalfOrder;

// The operating system's cryptography. Every operation returns false on failure and writes the
// reason into `error` when it is given. Implementations keep no state between calls.
class CryptoProvider {
 public:
  virtual ~CryptoProvider() = default;
  virtual bool Sha256(const void* data, std::size_t length, Sha256Digest* out,
                      std::string* error) const = 0;
  virtual bool HmacSha256(const void* key, std::size_t key_length, const void* data,
                          std::size_t data_length, Sha256Digest* out, std::string* error) const = 0;
  virtual bool RandomBytes(void* buffer, std::size_t length, std::string* error) const = 0;
  // Verifies a signature over a digest the caller computed. Refuses non-canonical (high-S)
  // signatures before any key is built.
  virtual bool VerifyP256Sha256Prehash(const P256PublicKeyBlob& public_key,
                                       const Sha256Digest& digest, const P256Signature& signature,
                                       std::string* error) const = 0;
};

// The provider of the build's platform (OpenSSL on Linux); stateless, lives for the process.
const CryptoProvider& SystemCryptoProvider();

// r and s within [1, n - 1] and s <= floor(n / 2); the shared form check of every provider.
bool IsCanonicalLowSP256Signature(const P256Signature& signature, std::string* error);

// The blob starts with "ECS1" and the key length word 32; the header check of every provider.
bool HasP256PublicKeyBlobHeader(const P256PublicKeyBlob& public_key);

}  // namespace vlt3::updates
