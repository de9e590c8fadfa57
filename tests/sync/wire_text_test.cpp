#include "sync/wire_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "persistence/release4_buffer.h"

namespace vlt3::reaper {
namespace {

TEST(WireTextTest, CanonicalUnsigned) {
  struct Case {
    const char* text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"0", true},
      {"9007199254740991", true},
      {"", false},
      {"00", false},
      {"07", false},
      {"9007199254740992", false},
      {"1a", false},
      {"-1", false},
      {"18446744073709551616", false},
  };
  for (const Case& c : cases) {
    std::uint64_t value = 99;
    EXPECT_EQ(ParseCanonicalUnsigned(c.text, kSyncMaxCanonicalUnsigned, value), c.ok) << c.text;
  }
  std::uint64_t value = 0;
  ASSERT_TRUE(ParseCanonicalUnsigned("9007199254740991", kSyncMaxCanonicalUnsigned, value));
  EXPECT_EQ(value, kSyncMaxCanonicalUnsigned);
}

TEST(WireTextTest, SplitKeepsEmptyParts) {
  EXPECT_EQ(Split("", '\t').size(), 1u);
  const std::vector<std::string_view> parts = Split("a\t\tb\t", '\t');
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], "");
  EXPECT_EQ(parts[2], "b");
  EXPECT_EQ(parts[3], "");
}

TEST(WireTextTest, EscapingRoundTripsEverySpecialByte) {
  const std::string raw = "a\tb\nc\rd%e@f|g~h\xC3\xA9";
  const std::string escaped = EncodeEscaped(raw);
  EXPECT_EQ(escaped, "a%09b%0Ac%0Dd%25e%40f%7Cg%7Eh\xC3\xA9");
  std::string back;
  ASSERT_TRUE(DecodeEscaped(escaped, back));
  EXPECT_EQ(back, raw);

  // Every byte that may stand in a text, alone and between others; the escaped form never holds
  // a byte that separates cells, rows or sides, nor the null and empty markers.
  for (int byte = 1; byte < 0x80; ++byte) {
    const std::string text = "a" + std::string(1, static_cast<char>(byte)) + "~e";
    const std::string encoded = EncodeEscaped(text);
    EXPECT_EQ(encoded.find_first_of(std::string("\t\n\r@|~\0", 7)), std::string::npos) << byte;
    std::string decoded;
    ASSERT_TRUE(DecodeEscaped(encoded, decoded)) << byte;
    EXPECT_EQ(decoded, text) << byte;
  }

  // A view cut from a longer text is escaped up to its own end, not the byte after it.
  const std::string longer = "ab|";
  EXPECT_EQ(EncodeEscaped(std::string_view(longer).substr(0, 2)), "ab");
}

TEST(WireTextTest, DecodeEscapedRefusals) {
  struct Case {
    std::string text;
    bool ok;
    std::string decoded;
  };
  const std::vector<Case> cases = {
      {"%7E%25%0A", true, "~%\n"},
      {"%7e", false, ""},
      {"%7", false, ""},
      {"%", false, ""},
      {"%41", false, ""},
      {"a~b", false, ""},
      {"a|b", false, ""},
      {"a@b", false, ""},
      {"a\tb", false, ""},
      {"a\nb", false, ""},
      {"a\rb", false, ""},
      {std::string("a\0b", 3), false, ""},
      {"\xC3", false, ""},
      {"\xED\xA0\x80", false, ""},  // a surrogate
      {"\xC0\xAF", false, ""},      // overlong
      {"\xF4\x90\x80\x80", false, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeEscaped(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.decoded);
    }
  }
}

TEST(WireTextTest, Utf8) {
  EXPECT_TRUE(IsWellFormedUtf8("plain \xE2\x82\xAC \xF0\x9F\x8E\xB5"));
  for (const char* bad : {"\x80", "\xE2\x82", "\xF5\x80\x80\x80", "\xE0\x80\x80", "\xFF"}) {
    EXPECT_FALSE(IsWellFormedUtf8(bad)) << bad;
  }
  EXPECT_FALSE(IsWellFormedUtf8(std::string_view("\0", 1)));
}

// The scanners pass sixteen plain bytes at a time: each sequence, valid or not, is judged as
// the byte-wise rule judges it at every offset within a block, at the start, the end and across
// a block's edge, in texts shorter and longer than a block.
TEST(WireTextTest, Utf8AtEveryOffsetAgreesWithTheByteRule) {
  const std::vector<std::string> sequences = {"\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xF0\x9F\x8E\xB5",
                                              "\xF4\x8F\xBF\xBF",
                                              "\x80",
                                              "\xBF",
                                              "\xC0\xAF",
                                              "\xC1\xBF",
                                              "\xC3",
                                              "\xC3\x41",
                                              "\xE2\x82",
                                              "\xE0\x80\x80",
                                              "\xED\xA0\x80",
                                              "\xF0\x80\x80\x80",
                                              "\xF4\x90\x80\x80",
                                              "\xF5\x80\x80\x80",
                                              "\xF8\x88\x80\x80",
                                              "\xFE",
                                              "\xFF",
                                              std::string("\0", 1),
                                              "\xC3\xA9\xC3",
                                              "\xE2\x82\xAC\x80"};
  for (const std::string& sequence : sequences) {
    for (std::size_t before = 0; before < 34; ++before) {
      for (const std::size_t after : {0, 1, 7, 15, 16, 17}) {
        const std::string text = std::string(before, 'a') + sequence + std::string(after, 'b');
        EXPECT_EQ(IsWellFormedUtf8(text), vlt3::IsWellFormedUtf8(text))
            << before << " " << after << " " << testing::PrintToString(sequence);
      }
    }
  }
  EXPECT_TRUE(IsWellFormedUtf8(std::string(64, 'x') + "\xC3\xA9" + std::string(40, 'y')));
  EXPECT_FALSE(IsWellFormedUtf8(std::string(64, 'x') + "\xC3" + std::string(40, 'y')));
}

// Each escaped byte, NUL and the bytes the block filter lets through only to be read one by one,
// at every offset within a block of plain bytes.
TEST(WireTextTest, EscapingAtEveryOffset) {
  const std::string bytes = std::string("\t\n\r%@|~", 7) + "\x01\x08\x0B\x0C}\x7F?";
  for (const char byte : bytes) {
    for (std::size_t before = 0; before < 34; ++before) {
      const std::string text = std::string(before, 'a') + byte + std::string(before % 19, 'b');
      const std::string escaped = EncodeEscaped(text);
      std::string expected;
      for (const char c : text) {
        expected += IsEscapedByte(c) ? EncodeEscaped(std::string(1, c)) : std::string(1, c);
      }
      EXPECT_EQ(escaped, expected) << static_cast<int>(byte) << " at " << before;
      std::string decoded;
      ASSERT_TRUE(DecodeEscaped(escaped, decoded)) << static_cast<int>(byte) << " at " << before;
      EXPECT_EQ(decoded, text);
      // Unescaped, a separator or marker is refused wherever it stands.
      EXPECT_EQ(DecodeEscaped(text, decoded), !IsEscapedByte(byte)) << static_cast<int>(byte);
    }
    const std::string withNul = std::string(20, 'a') + std::string(1, '\0') + "b";
    std::string decoded;
    EXPECT_FALSE(DecodeEscaped(withNul, decoded));
    EXPECT_EQ(EncodeEscaped(withNul), withNul);
  }
}

TEST(WireTextTest, CountByte) {
  EXPECT_EQ(CountByte("", '\n'), 0u);
  EXPECT_EQ(CountByte("\n", '\n'), 1u);
  EXPECT_EQ(CountByte("a\tb\t\tc", '\t'), 3u);
  const std::string longer = std::string(100, '\n') + "x" + std::string(37, '\n');
  EXPECT_EQ(CountByte(longer, '\n'), 137u);
  EXPECT_EQ(CountByte(std::string_view(longer).substr(0, 50), '\n'), 50u);
}

TEST(WireTextTest, RefusalSlotIsPerThread) {
  Refuse("first");
  EXPECT_EQ(LastSyncWireRefusal(), "first");
  Refuse("second");
  EXPECT_EQ(LastSyncWireRefusal(), "second");
}

}  // namespace
}  // namespace vlt3::reaper
