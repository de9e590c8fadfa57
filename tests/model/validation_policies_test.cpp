/*
 * Pins down the rules that decide which numbers, enum values and texts the model accepts, and how
 * out-of-range numbers are brought back into range. Numeric and text rules are driven by tables
 * whose row name is printed on failure. Text is checked at two levels, whole UTF-8 strings and
 * single code points, and the last test ties the two together for ASCII. An unknown text policy id
 * has to behave as the object name policy at both levels.
 */
#include "model/validation_policies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vlt3 {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ValidationPoliciesTest, ClampsAndRounding) {
  struct Case {
    const char* name;
    // The clamps and the quantizer share this signature, so one table can drive them all.
    double (*function)(double);
    double input;
    double expected;
  };
  // Halves such as 1.0005 have no exact binary form, yet must round up to 1.001. NaN becomes the
  // minimum, and infinities go to the nearer limit. The time maximum 1209600 is 14 * 86400
  // seconds. Quantizing rounds to two decimals but does not clamp. Counting 1e17 in hundredths
  // gives 1e19, more than a signed 64-bit integer holds, and 1e308 times 100 overflows a double,
  // so such inputs have to come back unchanged.
  const std::vector<Case> cases = {
      {"CueHalfUp", ClampCueNumber, 1.0005, 1.001},
      {"CueHalfUpAgain", ClampCueNumber, 1.0015, 1.002},
      {"CueBelowMinimum", ClampCueNumber, 0.0005, 0.001},
      {"CueNegative", ClampCueNumber, -5, 0.001},
      {"CueAboveMaximum", ClampCueNumber, 12000, 9999.999},
      {"CueHuge", ClampCueNumber, 1e300, 9999.999},
      {"CueInfinite", ClampCueNumber, kInf, 9999.999},
      {"CueNaN", ClampCueNumber, kNaN, 0.001},
      {"TimeHalfUp", ClampTimeValue, 12.345, 12.35},
      {"TimeNegative", ClampTimeValue, -3, 0},
      {"TimeAboveFourteenDays", ClampTimeValue, 2000000, 1209600},
      {"TimeHuge", ClampTimeValue, 1e17, 1209600},
      {"TimeInfinite", ClampTimeValue, -kInf, 0},
      {"TimeNaN", ClampTimeValue, kNaN, 0},
      {"QuantizeHalfUp", QuantizeModelTimeSeconds, 12.345, 12.35},
      {"QuantizeHalfAwayFromZero", QuantizeModelTimeSeconds, -12.345, -12.35},
      {"QuantizeJustBelowHalf", QuantizeModelTimeSeconds, 0.0049999, 0},
      {"QuantizeNoClamp", QuantizeModelTimeSeconds, 2000000.004, 2000000},
      {"QuantizeBeyondIntegerCast", QuantizeModelTimeSeconds, 1e17, 1e17},
      {"QuantizeBeyondIntegerCastNegative", QuantizeModelTimeSeconds, -3e19, -3e19},
      {"QuantizeLargest", QuantizeModelTimeSeconds, 1e308, 1e308},
  };
  for (const Case& c : cases) {
    // EXPECT_DOUBLE_EQ tolerates 4 ULPs, so a result such as 12.35 may differ in its last bits.
    EXPECT_DOUBLE_EQ(c.function(c.input), c.expected) << c.name;
  }
}

TEST(ValidationPoliciesTest, CueNumberValidity) {
  EXPECT_TRUE(IsValidCueNumber(0.001));
  EXPECT_TRUE(IsValidCueNumber(9999.999));
  // The check does not round first: 0.0009 would become 0.001 at three decimals but is refused as
  // it stands.
  EXPECT_FALSE(IsValidCueNumber(0.0009));
  EXPECT_FALSE(IsValidCueNumber(10000));
  EXPECT_FALSE(IsValidCueNumber(kNaN));
  EXPECT_FALSE(IsValidCueNumber(kInf));
  EXPECT_EQ(GetCueNumberValidationPolicy().decimals, 3);
  EXPECT_EQ(GetSequenceNumberValidationPolicy().maximum, 999);
  EXPECT_EQ(GetGrandMA2TrackNumberingPolicy(), TrackNumberingPolicy::kGrandMA2);
  EXPECT_EQ(static_cast<int>(GetGrandMA3TrackNumberingPolicy()), 1);
}

TEST(ValidationPoliciesTest, NormalizeOutTimeValue) {
  struct Case {
    double in;
    double out;
    double expected;
  };
  // The result is -1 when the out time is negative, NaN, or equal to the in time at two decimals:
  // 2.004 rounds to 2.00, the in time 2. An out time of 0 is kept when the in time is 1, and 5e6
  // is clamped to the time maximum.
  const std::vector<Case> cases = {
      {2, 2.004, -1},  // rounds to the in time
      {2, -0.5, -1},  {2, 3.456, 3.46}, {0, 0, -1}, {1, 0, 0}, {0, 5e6, 1209600}, {1, kNaN, -1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NormalizeOutTimeValue(c.in, c.out), c.expected) << c.in << " " << c.out;
  }
}

TEST(ValidationPoliciesTest, EnumerationValidators) {
  EXPECT_TRUE(IsValidEntityState(EntityState::kLocked));
  // A cast can give an enum a number that no enumerator has, so the validators must test the value
  // itself.
  EXPECT_FALSE(IsValidEntityState(static_cast<EntityState>(3)));
  EXPECT_TRUE(IsValidCueTrigger(CueTrigger::kTime));
  EXPECT_FALSE(IsValidCueTrigger(static_cast<CueTrigger>(3)));
  EXPECT_TRUE(IsValidTrackCueAssignmentMode(TrackCueAssignmentMode::kStaticNumber));
  EXPECT_FALSE(IsValidTrackCueAssignmentMode(static_cast<TrackCueAssignmentMode>(9)));
  EXPECT_FALSE(IsValidNativeMarkerRegionKind(static_cast<NativeMarkerRegionKind>(2)));
  EXPECT_FALSE(IsValidEventProjectionMode(static_cast<EventProjectionMode>(2)));
  EXPECT_TRUE(IsValidOverlayDurationStyle(OverlayDurationStyle::kStyle2));
  EXPECT_FALSE(IsValidOverlayDurationStyle(static_cast<OverlayDurationStyle>(3)));
  EXPECT_FALSE(IsValidEventOverlayTextSizePolicy(static_cast<EventOverlayTextSizePolicy>(2)));
  EXPECT_FALSE(IsValidNativeProjectionLaneMode(static_cast<NativeProjectionLaneMode>(255)));
  EXPECT_FALSE(IsValidNativeProjectionEventScope(static_cast<NativeProjectionEventScope>(2)));
  // 63 sets the six lowest bits and passes; 64 sets only the seventh and is refused.
  EXPECT_TRUE(IsValidEventDisplayTextFields(63));
  EXPECT_FALSE(IsValidEventDisplayTextFields(64));
}

constexpr auto kName = TextValidationPolicyId::kGrandMAObjectName;
constexpr auto kCommand = TextValidationPolicyId::kCueCommand;
constexpr auto kNotes = TextValidationPolicyId::kNotesFreeText;

// The policies nest in this table: text valid as a name is valid as a command, and text valid as a
// command is valid as notes. Commands add the remaining ASCII punctuation, notes add line feed and
// carriage return.
TEST(ValidationPoliciesTest, TextPolicies) {
  struct Case {
    const char* name;
    std::string text;
    bool asName;
    bool asCommand;
    bool asNotes;
  };
  // Some literals are split because a hex escape swallows following hex digits: "\x01b" would be
  // the single byte 0x1B. The Nul row passes a length, since the text would otherwise end at the
  // zero. Among the malformed rows, c0 af is a two-byte spelling of the slash, ed a0 80 encodes
  // U+D800, and f4 90 80 80 encodes 0x110000, one past the last Unicode code point.
  const std::vector<Case> cases = {
      {"Empty", "", true, true, true},
      {"LettersDigitsSpace", "Verse 2", true, true, true},
      {"SeventeenSymbols", "!@#%()_+:><'/=-`.", true, true, true},
      {"Comma", "a,b", false, true, true},
      {"OtherPunctuation", "\"$&*;?[]{}\\^|~", false, true, true},
      {"LineFeed", "a\nb", false, false, true},
      {"CarriageReturn", "a\r\nb", false, false, true},
      {"Tab", "a\tb", false, false, false},
      {"Control",
       "a\x01"
       "b",
       false, false, false},
      {"Delete", "a\x7f", false, false, false},
      {"Nul", std::string("a\0b", 3), false, false, false},
      {"TwoByteUtf8", "Caf\xc3\xa9", true, true, true},
      {"ThreeByteUtf8", "\xe2\x82\xac 5", true, true, true},
      {"FourByteUtf8", "\xf0\x9f\x8e\xb5", true, true, true},
      {"StrayContinuation", "a\x80", false, false, false},
      {"TruncatedSequence", "Caf\xc3", false, false, false},
      {"TruncatedBeforeAscii",
       "\xe2\x82"
       "a",
       false, false, false},
      {"OverlongSlash", "\xc0\xaf", false, false, false},
      {"OverlongThreeByte", "\xe0\x80\xaf", false, false, false},
      {"Surrogate", "\xed\xa0\x80", false, false, false},
      {"AboveUnicode", "\xf4\x90\x80\x80", false, false, false},
      {"ContinuationLeadingARun", "\x81\x80\x80\x80", false, false, false},
      {"FiveByteLead", "\xf8\x90\x80\x80", false, false, false},
      {"Latin1Byte", "Caf\xe9", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTextValidForPolicy(kName, c.text), c.asName) << c.name;
    EXPECT_EQ(IsValidEntityName(c.text), c.asName) << c.name;
    EXPECT_EQ(IsTextValidForPolicy(kCommand, c.text), c.asCommand) << c.name;
    EXPECT_EQ(IsValidCueCommand(c.text), c.asCommand) << c.name;
    EXPECT_EQ(IsTextValidForPolicy(kNotes, c.text), c.asNotes) << c.name;
  }
  // A sequence cut by the end of the text is refused whatever byte follows it in memory.
  const std::string whole = "Caf\xc3\xa9";
  // The view ends after 0xC3, while 0xA9, which would complete the character, still follows in the
  // buffer. A decoder reading past the view's end would accept it.
  EXPECT_FALSE(IsValidEntityName(std::string_view(whole).substr(0, 4)));
}

TEST(ValidationPoliciesTest, TypedCharacterFilter) {
  EXPECT_TRUE(IsTextCharacterAllowed(kName, 'a'));
  EXPECT_FALSE(IsTextCharacterAllowed(kName, ','));
  EXPECT_TRUE(IsTextCharacterAllowed(kCommand, ','));
  // This function takes a code point, so 0xE9 is an accented letter here, while the lone byte 0xE9
  // in a text is malformed UTF-8.
  EXPECT_TRUE(IsTextCharacterAllowed(kName, 0xE9));
  EXPECT_FALSE(IsTextCharacterAllowed(kCommand, '\n'));
  EXPECT_TRUE(IsTextCharacterAllowed(kNotes, '\n'));
  EXPECT_FALSE(IsTextCharacterAllowed(kNotes, '\t'));
  // An unknown policy id is the object name policy throughout.
  const auto unknown = static_cast<TextValidationPolicyId>(7);
  // Comparing addresses requires the fallback to return the shared policy object, not an equal
  // copy.
  EXPECT_EQ(&GetTextValidationPolicy(unknown), &kGrandMAObjectNamePolicy);
  EXPECT_FALSE(IsTextCharacterAllowed(unknown, ','));
  EXPECT_EQ(GetTextValidationPolicy(kName).allowedSymbols.size(), 17u);
}

// A text's ASCII bytes are judged from a table per policy: every byte, under every policy and
// an unknown id, is judged in a text as it is alone, and a text with one refused byte among
// allowed ones is refused.
TEST(ValidationPoliciesTest, TextsJudgeEveryAsciiByteAsTheCharacterFilter) {
  const auto unknown = static_cast<TextValidationPolicyId>(7);
  for (const TextValidationPolicyId id : {kName, kCommand, kNotes, unknown}) {
    for (int byte = 0; byte < 0x80; ++byte) {
      // Building the middle from a count and a char keeps byte 0 in the text instead of ending it
      // there.
      const std::string text = "Ab" + std::string(1, static_cast<char>(byte)) + "9";
      EXPECT_EQ(IsTextValidForPolicy(id, text),
                IsTextCharacterAllowed(id, static_cast<std::uint32_t>(byte)))
          << static_cast<int>(id) << " " << byte;
    }
  }
}

}  // namespace
}  // namespace vlt3
