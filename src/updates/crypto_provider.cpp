/*
 * Holds the P-256 scalar limits and the form checks that need no cryptographic library, working on
 * fixed-width big-endian arrays. A signature passes when r and s are in range and s lies in the
 * lower half; since s and n - s verify equally, this leaves one accepted form of the two.
 */
#include "updates/crypto_provider.h"

namespace vlt3::updates {

const std::array<std::uint8_t, 32> kP256Order = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

const std::array<std::uint8_t, 32> kP256HalfOrder = {
    0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xDE, 0x73, 0x7D, 0x56, 0xD3, 0x8B, 0xCF, 0x42, 0x79, 0xDC, 0xE5, 0x61, 0x7E, 0x31, 0x92, 0xA8};

namespace {

// The most significant byte comes first, so the first difference decides: {1, 0} is greater than
// {0, 255}.
int CompareBigEndian(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

bool IsZero(const std::uint8_t* a, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != 0) return false;
  }
  return true;
}

bool Fail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool IsCanonicalLowSP256Signature(const P256Signature& signature, std::string* error) {
  const std::uint8_t* r = signature.data();
  const std::uint8_t* s = signature.data() + 32;
  if (IsZero(r, 32) || CompareBigEndian(r, kP256Order.data(), 32) >= 0) {
    return Fail(error, "ECDSA r is outside the P-256 scalar range");
  }
  if (IsZero(s, 32) || CompareBigEndian(s, kP256Order.data(), 32) >= 0) {
    return Fail(error, "ECDSA s is outside the P-256 scalar range");
  }
  // Equality passes: n is odd, so the counterpart of floor(n / 2) is one larger and is refused.
  if (CompareBigEndian(s, kP256HalfOrder.data(), 32) > 0) {
    return Fail(error, "ECDSA signature is not normalized to low-S");
  }
  return true;
}

bool HasP256PublicKeyBlobHeader(const P256PublicKeyBlob& public_key) {
  return CompareBigEndian(public_key.data(), kP256PublicKeyBlobHeader.data(),
                          kP256PublicKeyBlobHeader.size()) == 0;
}

}  // namespace vlt3::updates
