#pragma once

#include <string>

#include "updates/crypto_provider.h"

namespace vlt3::updates {

// The Windows build's crypto provider over BCrypt (CNG). Stateless: every call opens what it
// needs and closes it before returning.
class WindowsCryptoProvider final : public CryptoProvider {
 public:
  bool Sha256(const void* data, std::size_t length, Sha256Digest* out,
              std::string* error) const override;
  bool HmacSha256(const void* key, std::size_t key_length, const void* data,
                  std::size_t data_length, Sha256Digest* out, std::string* error) const override;
  bool RandomBytes(void* buffer, std::size_t length, std::string* error) const override;
  bool VerifyP256Sha256Prehash(const P256PublicKeyBlob& public_key, const Sha256Digest& digest,
                               const P256Signature& signature, std::string* error) const override;
};

// "<call> failed with NTSTATUS 0x<status in lower-case hex>".
std::string BCryptStatusError(const char* call, long status);

}  // namespace vlt3::updates
