/*
 * Checks the unpadded Base64URL codec in both directions and the routine that wipes memory.
 * Encoding is compared with fixed text and then decoded again, while malformed text must give an
 * exact message and an empty output.
 */
#include "updates/base64url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3::updates {
namespace {

TEST(Base64Url, RoundTripsEveryTailLength) {
  // Lengths 0-5 cover no tail, and the 1- and 2-byte tails with their 2- and 3-character forms.
  const std::vector<std::uint8_t> bytes = {0xFB, 0xFF, 0x00, 0x3E, 0x7F, 0x80};
  // Indexed by length. The first byte, 0xFB, splits into 111110 and 11 padded to 110000, which are
  // 62 and 48, so "-w". These bytes bring in both "-" and "_", the characters that differ from
  // plain Base64.
  const char* expected[] = {"", "-w", "-_8", "-_8A", "-_8APg", "-_8APn8"};
  for (std::size_t length = 0; length <= 5; ++length) {
    const std::string text = EncodeBase64UrlUnpadded(bytes.data(), length);
    EXPECT_EQ(text, expected[length]);
    std::vector<std::uint8_t> decoded = {9, 9};  // replaced, not appended to
    std::string error;
    ASSERT_TRUE(DecodeBase64UrlUnpadded(text, length, &decoded, &error)) << error;
    EXPECT_EQ(decoded, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length));
  }
  // A null source gives empty text even when a length is claimed.
  EXPECT_EQ(EncodeBase64UrlUnpadded(nullptr, 3), "");
}

TEST(Base64Url, RefusesNonCanonicalTextAndLeavesNoBytes) {
  struct Case {
    const char* text;
    std::size_t expected_size;
    const char* error;
  };
  // Five characters leave a remainder of 1 modulo 4, which no byte count produces. In "-x" the x
  // is 49, 110001, whose low four bits belong to no byte; in "-_9" the 9 is 61, 111101, with two
  // spare bits of 01.
  const Case cases[] = {
      {"-_8=", 2, "Base64URL must be unpadded and canonically sized"},
      {"-_8AP", 4, "Base64URL must be unpadded and canonically sized"},
      {"-_8A", 2, "Base64URL decoded length is not exact"},
      {"+_8A", 3, "Base64URL contains a non-alphabet character"},
      {"-/8A", 3, "Base64URL contains a non-alphabet character"},
      {"-_8 ", 3, "Base64URL contains a non-alphabet character"},
      {"-x", 1, "Base64URL has nonzero unused bits"},
      {"-_9", 2, "Base64URL has nonzero unused bits"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so an empty vector afterwards proves that the failure cleared it.
    std::vector<std::uint8_t> out = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(DecodeBase64UrlUnpadded(c.text, c.expected_size, &out, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(out.empty()) << c.text;
    EXPECT_FALSE(DecodeBase64UrlUnpadded(c.text, c.expected_size, &out, nullptr)) << c.text;
  }
  std::string error;
  EXPECT_FALSE(DecodeBase64UrlUnpadded("-w", 1, nullptr, &error));
  EXPECT_EQ(error, "Base64URL output is missing");
  EXPECT_FALSE(DecodeBase64UrlUnpadded("-w", 1, nullptr, nullptr));
}

TEST(SecureErase, ZeroesBytesAndIgnoresNull) {
  std::uint8_t bytes[4] = {1, 2, 3, 4};
  SecureErase(bytes, sizeof(bytes));
  for (std::uint8_t b : bytes) EXPECT_EQ(b, 0);
  // Nothing is asserted here: the call passes by returning without touching memory.
  SecureErase(nullptr, 4);
}

}  // namespace
}  // namespace vlt3::updates
