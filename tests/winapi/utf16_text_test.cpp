#include "platform/winapi/utf16_text.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include "platform/winapi/winapi.h"
#endif

namespace vlt3::winapi {
namespace {

// "é€中😀": one, one, one and two UTF-16 units; two, three, three and four UTF-8 bytes.
const std::u16string kMixed = u"\u00E9\u20AC\u4E2D\U0001F600";
const std::string kMixedUtf8 = "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80";

TEST(Utf16Offsets, UnitsAndCharactersMapBothWays) {
  struct Case {
    int units;
    int characters;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{5, 4}}) {
    EXPECT_EQ(CodePointsBeforeUnit(kMixed, c.units), c.characters) << c.units;
    EXPECT_EQ(UnitsBeforeCodePoint(kMixed, c.characters), c.units) << c.characters;
  }
  // Between the emoji's halves the pair counts once; past either end clamps; -1 stays "to the
  // end".
  EXPECT_EQ(CodePointsBeforeUnit(kMixed, 4), 4);
  EXPECT_EQ(CodePointsBeforeUnit(kMixed, 99), 4);
  EXPECT_EQ(CodePointsBeforeUnit(kMixed, -3), 0);
  EXPECT_EQ(UnitsBeforeCodePoint(kMixed, 99), 5);
  EXPECT_EQ(UnitsBeforeCodePoint(kMixed, -1), -1);
  // A lone surrogate is one character.
  const std::u16string lone =
      u"a\xD83D"
      u"b";
  EXPECT_EQ(CodePointsBeforeUnit(lone, 3), 3);
  EXPECT_EQ(UnitsBeforeCodePoint(lone, 2), 2);
}

TEST(Utf16Text, EncodesUtf8AndChecksIt) {
  EXPECT_EQ(Utf16ToUtf8(kMixed), kMixedUtf8);
  EXPECT_EQ(Utf16ToUtf8(u"a\xDC00"), "a\xEF\xBF\xBD");
  struct Case {
    std::string text;
    bool strict;
  };
  for (const Case& c :
       {Case{"", true}, Case{"plain", true}, Case{kMixedUtf8, true}, Case{"caf\xE9", false},
        Case{"\xC0\xAF", false}, Case{"\xED\xA0\x80", false}, Case{"\xF4\x90\x80\x80", false},
        Case{"\xE2\x82", false}}) {
    EXPECT_EQ(IsStrictUtf8(c.text), c.strict) << c.text;
  }
}

// Code page 1252 for the bytes the cases use: 0x80 is the euro sign, the rest as Latin-1.
std::u16string DecodeCp1252(std::string_view text) {
  std::u16string out;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    out.push_back(b == 0x80 ? u'\u20AC' : static_cast<char16_t>(b));
  }
  return out;
}

std::u16string DecodeNothing(std::string_view) { return {}; }

TEST(Utf16Text, RepairsCodePageTextAndKeepsUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  for (const Case& c :
       {Case{"", ""}, Case{"ascii only", "ascii only"}, Case{kMixedUtf8, kMixedUtf8},
        Case{"caf\xE9", "caf\xC3\xA9"}, Case{"\x80 5", "\xE2\x82\xAC 5"}}) {
    EXPECT_EQ(RepairToUtf8(c.text, &DecodeCp1252), c.expected) << c.text;
  }
  // A decoder that gives nothing leaves the text as it was.
  EXPECT_EQ(RepairToUtf8("caf\xE9", &DecodeNothing), "caf\xE9");
}

#ifdef _WIN32
TEST(WindowsTextConversion, ReachesTheWideFunctionsAndBack) {
  EXPECT_EQ(Utf8ToWide(kMixedUtf8.c_str()), std::wstring(L"\u00E9\u20AC\u4E2D\U0001F600"));
  EXPECT_TRUE(Utf8ToWide(nullptr).empty());
  EXPECT_TRUE(Utf8ToWide("").empty());
  EXPECT_EQ(WideToUtf8(Utf8ToWide(kMixedUtf8.c_str())), kMixedUtf8);
  // Invalid UTF-8 falls back to the ANSI code page (1252 here).
  EXPECT_EQ(Utf8StringToWide("caf\xE9"), std::wstring(L"caf\u00E9"));
  EXPECT_TRUE(Utf8StringToWide("").empty());
}

TEST(WindowsTextConversion, StoredNotesComeBackAsUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Valid UTF-8 (ASCII included) unchanged; code page 1252 bytes as their characters.
  for (const Case& c :
       {Case{"", ""}, Case{"ascii only", "ascii only"}, Case{kMixedUtf8, kMixedUtf8},
        Case{"caf\xE9", "caf\xC3\xA9"}, Case{"\x80 5", "\xE2\x82\xAC 5"},
        Case{"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"}, Case{"\xC0\xAF", "\xC3\x80\xC2\xAF"}}) {
    EXPECT_EQ(EnsureUtf8Text(c.text), c.expected) << c.text;
  }
}
#endif

}  // namespace
}  // namespace vlt3::winapi
