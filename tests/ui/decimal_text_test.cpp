/*
 * Checks the reading and writing of decimal numbers independently of the locale. The reader
 * returns how many characters belong to the number and stores the value through its second
 * argument; the writers append to a string that may already hold text. One table of reading cases
 * runs under both the default and a comma-decimal locale, so both must agree.
 */
#include "ui/decimal_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <string_view>

#include "support/comma_locale.h"

namespace vlt3::ui {
namespace {

struct ReadCase {
  std::string text;
  std::size_t length;
  double value;
};

// Digits beyond the double range: the place of the first significant digit decides.
const std::string kZeros330(330, '0');
// These strings must stay above kReadCases, which is built from them: globals in one file are
// initialised in order of definition.
const std::string kZeros400(400, '0');

// An incomplete exponent is left out of the length, so "1e+" reads one character. Out-of-range
// values clamp: "0.1", 400 zeros and "e310" make 1e309, above DBL_MAX.
const ReadCase kReadCases[] = {
    {"1.5", 3, 1.5},
    {"  -2e3x", 6, -2000.0},
    {"+.5", 3, 0.5},
    {"7.", 2, 7.0},
    {"\t12s", 3, 12.0},
    {"1,5", 1, 1.0},
    {"1e", 1, 1.0},
    {"1e+", 1, 1.0},
    {"2E-1", 4, 0.2},
    {".", 0, 0.0},
    {"-", 0, 0.0},
    {"", 0, 0.0},
    {"inf", 0, 0.0},
    {"-Infinity", 0, 0.0},
    {"nan", 0, 0.0},
    {"NAN(1)", 0, 0.0},
    {"0x10", 1, 0.0},
    {"0X1p3", 1, 0.0},
    {"1e400", 5, DBL_MAX},
    {"-1e400", 6, -DBL_MAX},
    {"123456789e99999999999999999999", 30, DBL_MAX},
    {"1e-400", 6, 0.0},
    {"0.000001e-320", 13, 0.0},
    {"0e999999", 8, 0.0},
    {"0." + kZeros330 + "1e5", 335, 0.0},
    {"1" + kZeros330, 331, DBL_MAX},
    {"0.1" + kZeros400 + "e310", 407, DBL_MAX},
};

void ExpectReads() {
  for (const ReadCase& c : kReadCases) {
    // The start value shows that the reader also writes 0.0 when it reads nothing.
    double value = -42.0;
    EXPECT_EQ(ReadDecimalPrefix(c.text, value), c.length) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(DecimalTextTest, ReadsOnlyDecimalNumbers) { ExpectReads(); }

// Callers pass pieces of a longer text: what follows a piece is not part of its number.
TEST(DecimalTextTest, ReadsNothingPastTheEndOfItsText) {
  for (const std::string_view text : {"12.5e-3", "7.25", "1e5"}) {
    for (std::size_t size = 0; size <= text.size(); ++size) {
      // The view has no terminator: "12.5e" is followed in memory by "-3" and must still read as
      // 12.5, like its copy.
      const std::string_view piece = text.substr(0, size);
      double fromPiece = -42.0;
      double fromCopy = -42.0;
      EXPECT_EQ(ReadDecimalPrefix(piece, fromPiece),
                ReadDecimalPrefix(std::string(piece), fromCopy))
          << piece;
      EXPECT_EQ(fromPiece, fromCopy) << piece;
    }
  }
}

TEST(DecimalTextTest, ReadsAndWritesAlikeUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  ExpectReads();
  std::string text;
  AppendFixed(text, 2.5, 2);
  text += ' ';
  AppendTrimmedFixed3(text, 29.97);
  EXPECT_EQ(text, "2.50 29.97");
}

TEST(DecimalTextTest, WritesFixedAndPadded) {
  struct Case {
    double value;
    const char* trimmed;
  };
  // Only zeros after the point are trimmed, so 1e20 keeps its own. -0.0001 rounds to zero and
  // loses its sign.
  const Case cases[] = {
      {2.5, "2.5"},  {3.0, "3"},     {0.0, "0"},       {0.001, "0.001"},
      {1.0005, "1"}, {-0.0001, "0"}, {-1.25, "-1.25"}, {1e20, "100000000000000000000"}};
  for (const Case& c : cases) {
    std::string text;
    AppendTrimmedFixed3(text, c.value);
    EXPECT_EQ(text, c.trimmed) << c.value;
  }
  std::string padded;
  AppendPaddedInteger(padded, 7, 2);
  padded += ' ';
  AppendPaddedInteger(padded, 123, 2);
  padded += ' ';
  // The width counts digits without the sign and is a minimum: -5 at 3 gives "-005", and 123 at 2
  // is not cut.
  AppendPaddedInteger(padded, -5, 3);
  EXPECT_EQ(padded, "07 123 -005");
}

}  // namespace
}  // namespace vlt3::ui
