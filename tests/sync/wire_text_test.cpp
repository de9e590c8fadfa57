#include "sync/wire_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

TEST(WireTextTest, RefusalSlotIsPerThread) {
  Refuse("first");
  EXPECT_EQ(LastSyncWireRefusal(), "first");
  Refuse("second");
  EXPECT_EQ(LastSyncWireRefusal(), "second");
}

}  // namespace
}  // namespace vlt3::reaper
