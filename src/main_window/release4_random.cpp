/*
 * Draws secure bytes and rewrites them as fixed-length base-62 text by repeated long division. The
 * overload without a provider forwards to the other, so both share one failure path.
 */
#include "main_window/release4_random.h"

namespace vlt3 {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kBase = 62;

}  // namespace

std::string Release4RandomText(const std::array<std::uint8_t, kRelease4RandomBytes>& bytes) {
  // The divisions reduce this copy to zero, leaving the caller's bytes unchanged.
  std::array<std::uint8_t, kRelease4RandomBytes> number = bytes;
  std::string text(kRelease4RandomLength, '0');
  // 62^22 exceeds 2^128, so 22 divisions always bring the number to zero.
  for (std::size_t digit = kRelease4RandomLength; digit-- > 0;) {
    unsigned remainder = 0;
    for (std::uint8_t& byte : number) {
      // The carried remainder is at most 61, so the value is at most 61 * 256 + 255 = 15871 and
      // its quotient, 255, still fits the byte.
      const unsigned value = (remainder << 8) | byte;
      byte = static_cast<std::uint8_t>(value / kBase);
      remainder = value % kBase;
    }
    text[digit] = kDigits[remainder];
  }
  return text;
}

reaper::SyncRandomResult SampleRelease4Random(const updates::CryptoProvider& provider,
                                              reaper::SyncRandomPurpose /*purpose*/) {
  std::array<std::uint8_t, kRelease4RandomBytes> bytes{};
  std::string error;
  if (!provider.RandomBytes(bytes.data(), bytes.size(), &error)) {
    return {1, {}, error.empty() ? std::string(kSecureRandomFailedText) : error};
  }
  return {0, Release4RandomText(bytes), {}};
}

reaper::SyncRandomResult SampleRelease4Random(reaper::SyncRandomPurpose purpose) {
  return SampleRelease4Random(updates::SystemCryptoProvider(), purpose);
}

}  // namespace vlt3
