/*
 * Converts between bytes and unpadded Base64url text. The decoder rejects by length first, then
 * gathers bits through the alphabet, and at the end encodes its result again and compares that
 * with the input, so encoder and decoder must change together. Once the output pointer is known to
 * exist, every failure goes through a helper that wipes partial output.
 */
#include "updates/base64url.h"

namespace vlt3::updates {

namespace {

// The ranges must mirror kBase64UrlAlphabet, which the encoder indexes: 'b' gives 1 + 26 = 27.
int AlphabetIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// The zeros must come before clear(), which sets the size to 0 and leaves the old bytes in the
// buffer.
void EraseAndClear(std::vector<std::uint8_t>* bytes) {
  SecureErase(bytes->data(), bytes->size());
  bytes->clear();
}

bool Fail(std::vector<std::uint8_t>* out, std::string* error, const char* text) {
  EraseAndClear(out);
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool DecodeBase64UrlUnpadded(std::string_view text, std::size_t expected_size,
                             std::vector<std::uint8_t>* out, std::string* error) {
  if (out == nullptr) {
    if (error != nullptr) *error = "Base64URL output is missing";
    return false;
  }
  EraseAndClear(out);
  // A remainder of 1 is a single 6-bit character, too little for a byte.
  if (text.find('=') != std::string_view::npos || text.size() % 4 == 1) {
    return Fail(out, error, "Base64URL must be unpadded and canonically sized");
  }
  const std::size_t remainder = text.size() % 4;
  // Two leftover characters carry one byte and three carry two: 43 characters give 10 * 3 + 2 = 32
  // bytes.
  const std::size_t implied = text.size() / 4 * 3 + (remainder == 0 ? 0 : remainder - 1);
  if (implied != expected_size) {
    return Fail(out, error, "Base64URL decoded length is not exact");
  }
  // Without this, push_back could reallocate and leave decoded bytes behind in freed memory.
  out->reserve(implied);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (char c : text) {
    const int index = AlphabetIndex(c);
    if (index < 0) return Fail(out, error, "Base64URL contains a non-alphabet character");
    // At most 12 bits are pending here, so those shifted out at the top were already emitted.
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFFu));
    }
  }
  // "AB" yields one zero byte with 0001 left over and is refused; "AA" passes.
  const std::uint32_t unused = accumulator & ((1u << bits) - 1u);
  accumulator = 0;
  if (unused != 0) return Fail(out, error, "Base64URL has nonzero unused bits");
  if (out->size() != expected_size) {
    return Fail(out, error, "Base64URL decoding failed its exact-size invariant");
  }
  std::string again = EncodeBase64UrlUnpadded(out->data(), out->size());
  const bool canonical = again == text;
  SecureErase(again.data(), again.size());
  if (!canonical) return Fail(out, error, "Base64URL is not in canonical unpadded form");
  return true;
}

std::string EncodeBase64UrlUnpadded(const std::uint8_t* data, std::size_t length) {
  std::string text;
  if (data == nullptr || length == 0) return text;
  text.reserve((length + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) |
                                std::uint32_t{data[i + 2]};
    text.push_back(kBase64UrlAlphabet[(group >> 18) & 63]);
    text.push_back(kBase64UrlAlphabet[(group >> 12) & 63]);
    text.push_back(kBase64UrlAlphabet[(group >> 6) & 63]);
    text.push_back(kBase64UrlAlphabet[group & 63]);
  }
  const std::size_t rest = length - i;
  // The tail is filled with zero bits, as the decoder demands: the byte 0xFF gives indexes 63 and
  // 48, the text "_w".
  if (rest == 1) {
    const std::uint32_t group = std::uint32_t{data[i]} << 16;
    text.push_back(kBase64UrlAlphabet[(group >> 18) & 63]);
    text.push_back(kBase64UrlAlphabet[(group >> 12) & 63]);
  } else if (rest == 2) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
    text.push_back(kBase64UrlAlphabet[(group >> 18) & 63]);
    text.push_back(kBase64UrlAlphabet[(group >> 12) & 63]);
    text.push_back(kBase64UrlAlphabet[(group >> 6) & 63]);
  }
  return text;
}

void SecureErase(void* data, std::size_t length) {
  if (data == nullptr || length == 0) return;
  volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = 0;
}

}  // namespace vlt3::updates
