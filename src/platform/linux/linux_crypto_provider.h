/*
 * Declares a provider whose four const operations answer true on success and false on failure.
 */
#pragma once

#include "updates/crypto_provider.h"

namespace vlt3::updates {

// The Linux build's crypto provider over OpenSSL's libcrypto. Stateless; make one where needed.
class LinuxCryptoProvider final : public CryptoProvider {
 public:
  // Null `data` is accepted only with length 0, which hashes the empty message.
  bool Sha256(const void* data, std::size_t length, Sha256Digest* out,
              std::string* error) const override;
  bool HmacSha256(const void* key, std::size_t key_length, const void* data,
                  std::size_t data_length, Sha256Digest* out, std::string* error) const override;
  bool RandomBytes(void* buffer, std::size_t length, std::string* error) const override;
  // Takes the finished digest, so the caller hashes the message beforehand.
  bool VerifyP256Sha256Prehash(const P256PublicKeyBlob& public_key, const Sha256Digest& digest,
                               const P256Signature& signature, std::string* error) const override;
};

}  // namespace vlt3::updates
