#include "persistence/state_text_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/comma_locale.h"

namespace vlt3 {
namespace {

std::string Real(double value) {
  std::string out;
  AppendStateReal(out, value);
  return out;
}

// What the C library prints in the C locale.
std::string PrintfReal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

// "%.10g" whenever that reads back to the value, else digits enough to read back exactly.
void ExpectStateReal(double value) {
  const std::string written = Real(value);
  const std::string printed = PrintfReal(value);
  double readBack = 0;
  ASSERT_TRUE(ParseStateReal(printed, readBack) || !std::isfinite(value)) << printed;
  if (readBack == value) {
    ASSERT_EQ(written, printed) << value;
  } else {
    double exact = 0;
    ASSERT_TRUE(ParseStateReal(written, exact)) << written;
    ASSERT_EQ(exact, value) << written;
  }
}

TEST(StateTextNumbersTest, RealsAreWrittenAsPrintfG10) {
  const std::vector<std::pair<double, const char*>> examples = {
      {30, "30"},
      {-1, "-1"},
      {0.1, "0.1"},
      {1234567.891, "1234567.891"},
      {0.00001, "1e-05"},
      {1.234567891e10, "1.234567891e+10"},
      {0.0001, "0.0001"},
      {1e100, "1e+100"},
      {-0.0, "-0"},
      {9999.999, "9999.999"},
      {1209600, "1209600"},
      {0.005, "0.005"},
      {-2.05, "-2.05"},
      {9999999.999, "9999999.999"},
      {0.0005, "0.0005"},
      // More than ten digits: written so that they read back exactly.
      {1.0 / 3.0, "0.3333333333333333"},
      {12345678901.0, "12345678901"},
      {12.3765432156, "12.3765432156"},
      // Below the smallest normal the reader refuses the number: the zero of its sign instead.
      {1e-310, "0"},
      {-std::numeric_limits<double>::denorm_min(), "-0"},
  };
  for (const auto& [value, text] : examples) EXPECT_EQ(Real(value), text) << text;

  std::mt19937_64 random(18);
  std::uniform_int_distribution<int> scale(-12, 14);
  std::uniform_int_distribution<std::int64_t> mantissa(-99999999999, 99999999999);
  for (int i = 0; i < 20000; ++i) {
    ExpectStateReal(static_cast<double>(mantissa(random)) * std::pow(10.0, scale(random)));
    ExpectStateReal(static_cast<double>(mantissa(random) % 100000000) / 1000.0);
    std::uint64_t bits = random();
    double raw = 0;
    std::memcpy(&raw, &bits, sizeof raw);
    if (std::isnormal(raw)) ExpectStateReal(raw);
  }
}

// The values the model holds (times at 0.01 s, fades, cue numbers such as 1.5), their
// neighbours one step off, and the ranges where the written form changes.
TEST(StateTextNumbersTest, ModelValuesAndTheirNeighboursAreWrittenAsPrintfG10) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1e7,
                                -1e7,
                                9999999.999,
                                9999999.9995,
                                1e15,
                                1e16,
                                1e17,
                                9.999999999e15,
                                2.2250738585072014e-308,
                                0.0009995,
                                1e-4,
                                4294967296.5};
  for (std::int64_t k = -200000; k <= 200000; k += 41) {
    values.push_back(static_cast<double>(k) / 100.0);
    values.push_back(static_cast<double>(k) / 1000.0);
    values.push_back(static_cast<double>(k) * 25.0 + 0.5);
  }
  std::mt19937_64 random(15);
  std::uniform_int_distribution<std::int64_t> large(1000000000000000, 100000000000000000);
  std::uniform_int_distribution<std::int64_t> thousandths(-9999999999, 9999999999);
  for (int i = 0; i < 5000; ++i) {
    values.push_back(static_cast<double>(large(random)));
    values.push_back(static_cast<double>(thousandths(random)) / 1000.0);
  }
  for (const double value : values) {
    for (const double written :
         {value, -value, std::nextafter(value, 1e300), std::nextafter(value, -1e300)}) {
      // The reader refuses subnormal values, as strtod does, so the check cannot read them.
      if (written == 0.0 || std::isnormal(written)) ExpectStateReal(written);
    }
  }
}

// Next to a power of two the gap to the double below is half the gap above, so whether a value
// is the double nearest to a decimal of thousandths is decided differently on either side.
TEST(StateTextNumbersTest, ThousandthsNextToPowersOfTwoAreWrittenAsPrintfG10) {
  for (int exponent = -12; exponent <= 24; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    const auto centre = static_cast<std::int64_t>(std::llround(power * 1000.0));
    std::vector<double> values = {power};
    for (std::int64_t k = std::max<std::int64_t>(centre - 300, 0); k <= centre + 300; ++k) {
      values.push_back(static_cast<double>(k) / 1000.0);
      values.push_back(static_cast<double>(k) / 100.0);
    }
    for (const double value : values) {
      double below = value;
      double above = value;
      for (int step = 0; step < 3; ++step) {
        // The reader refuses subnormal values, as strtod does, so the check cannot read them.
        for (const double written : {below, above, -above}) {
          if (written == 0.0 || std::isnormal(written)) ExpectStateReal(written);
        }
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
      }
    }
  }
}

TEST(StateTextNumbersTest, ParsesLikeTheCLibraryInTheCLocale) {
  struct IntCase {
    const char* text;
    bool ok;
    int value;
  };
  const std::vector<IntCase> ints = {
      {"42", true, 42},
      {" \t-7", true, -7},
      {"+5", true, 5},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1 ", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"+-1", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const IntCase& c : ints) {
    int value = -99;
    EXPECT_EQ(ParseStateInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }

  std::uint64_t number = 0;
  EXPECT_TRUE(ParseStateUnsigned("18446744073709551615", UINT64_MAX, number));
  EXPECT_EQ(number, UINT64_MAX);
  EXPECT_FALSE(ParseStateUnsigned("18446744073709551616", UINT64_MAX, number));
  EXPECT_FALSE(ParseStateUnsigned("4294967296", UINT32_MAX, number));
  EXPECT_FALSE(ParseStateUnsigned(" -1", UINT64_MAX, number));
  EXPECT_FALSE(ParseStateUnsigned("-0", UINT64_MAX, number));
  EXPECT_TRUE(ParseStateUnsigned(" +7", UINT64_MAX, number));
  EXPECT_EQ(number, 7u);

  struct RealCase {
    const char* text;
    bool ok;
    double value;
  };
  const std::vector<RealCase> reals = {
      {"2.5", true, 2.5},   {" 5", true, 5},      {"0x10", true, 16}, {"-0X1p-2", true, -0.25},
      {"1e3", true, 1000},  {".5", true, 0.5},    {"3.", true, 3},    {"+1", true, 1},
      {"2,5", false, 0},    {"inf", false, 0},    {"nan", false, 0},  {"1e999", false, 0},
      {"1e-400", false, 0}, {"1e-320", false, 0}, {"", false, 0},     {"--1", false, 0},
      {"0x", false, 0},     {"1 ", false, 0},     {"1e", false, 0},   {"0xA", true, 10},
      {"0xf", true, 15},    {"0XF", true, 15},    {"0xa", true, 10},  {"0xg", false, 0},
  };
  for (const RealCase& c : reals) {
    double value = -99;
    EXPECT_EQ(ParseStateReal(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(StateTextNumbersTest, CommaLocaleChangesNothing) {
  test::ScopedCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma decimal locale on this machine";
  EXPECT_EQ(Real(2.5), "2.5");
  EXPECT_EQ(Real(1.234567891e10), "1.234567891e+10");
  double value = 0;
  EXPECT_TRUE(ParseStateReal("2.5", value));
  EXPECT_EQ(value, 2.5);
  EXPECT_FALSE(ParseStateReal("2,5", value));
}

// What strtod reads in the C locale, held to the same refusals: the whole text, finite, neither
// overflowing nor underflowing.
bool StrtodReal(const std::string& text, double& value) {
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
      !std::isfinite(parsed)) {
    return false;
  }
  value = parsed;
  return true;
}

void ExpectReadAsStrtod(const std::string& text) {
  double expected = 0;
  double read = 0;
  const bool expectedOk = StrtodReal(text, expected);
  ASSERT_EQ(ParseStateReal(text, read), expectedOk) << text;
  if (expectedOk) {
    // Bit for bit, so a sign of zero or a last bit of rounding shows.
    ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << " " << read;
  }
}

// Decimals are read by one exact multiplication or division when their digits and power of ten
// allow it, and by the full parser otherwise; either way the value is strtod's to the last bit,
// at the edges of the quick form (2^53, 1e22, nineteen digits) and beyond them.
TEST(StateTextNumbersTest, DecimalsReadAsStrtodDoes) {
  const std::vector<std::string> edges = {
      "0",
      "-0",
      "0.0",
      "-0.000",
      "5.",
      ".5",
      "-.5",
      "00012.50",
      "9007199254740992",
      "9007199254740993",
      "-9007199254740993",
      "9007199254740992e22",
      "900719925474099.3e-7",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "123456789012345e22",
      "123456789012345e-22",
      "1234567890123456789",
      "12345678901234567890",
      "0.0000000000000000001",
      "0.00000000000000000001234",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "2.2250738585072014e-308",
      "4.9e-324",
      "0e999",
      "0e-999",
      "1e0",
      "1E+2",
      "1e-0",
      "2.5e",
      "2.5e+",
      "2.5e-",
      "e5",
      ".",
      "-",
      "1.2.3",
      "1e5.5",
      "0x1p3",
      "1e99999999999999999999",
      "1e-99999999999999999999",
      "9999999.999",
      "0.001",
      "-1",
      "1209600",
      "0.1",
      "0.3",
      "2.675",
      "1.0000000000000002",
      "1.00000000000000011102230246251565404236316680908203125",
  };
  for (const std::string& text : edges) ExpectReadAsStrtod(text);

  std::mt19937_64 random(22);
  std::uniform_int_distribution<int> digitCount(1, 21);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int i = 0; i < 20000; ++i) {
    std::string text = coin(random) == 0 ? "-" : "";
    const int whole = digitCount(random) - 1;
    for (int d = 0; d < whole; ++d) text.push_back(static_cast<char>('0' + digit(random)));
    if (whole == 0 || coin(random) != 0) {
      text.push_back('.');
      for (int d = digitCount(random) - (whole == 0 ? 0 : 1); d > 0; --d) {
        text.push_back(static_cast<char>('0' + digit(random)));
      }
    }
    if (coin(random) == 0) text += "e" + std::to_string(exponent(random));
    ExpectReadAsStrtod(text);
    // What the writer writes reads back through the same path.
    std::uint64_t bits = random();
    double raw = 0;
    std::memcpy(&raw, &bits, sizeof raw);
    if (std::isfinite(raw)) ExpectReadAsStrtod(Real(raw));
    ExpectReadAsStrtod(Real(std::round(raw) / 1000.0));
  }
}

// Texts of one or two bytes (the stored zeros and "-1" among them) are read without the full
// parser: every such text, whatever its bytes, reads as strtod reads it.
TEST(StateTextNumbersTest, ShortTextsReadAsStrtodDoes) {
  for (int first = 1; first < 256; ++first) {
    ExpectReadAsStrtod(std::string(1, static_cast<char>(first)));
    for (int second = 1; second < 256; ++second) {
      ExpectReadAsStrtod(std::string{static_cast<char>(first), static_cast<char>(second)});
    }
  }
}

// Texts of up to eight bytes made of digits and a point are read a word at a time: every text
// of up to five bytes drawn from digits, the point and their neighbours in the character table
// ("/" and ":"), a sign and an exponent, and longer ones at random up to nine bytes, reads as
// strtod reads it.
TEST(StateTextNumbersTest, ShortDecimalsReadAsStrtodDoes) {
  constexpr std::string_view kBytes = "0159./:-e";
  std::vector<std::string> texts = {""};
  for (std::size_t length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      if (text.size() != length - 1) continue;
      for (const char c : kBytes) longer.push_back(text + c);
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  for (const std::string& text : texts) ExpectReadAsStrtod(text);

  std::mt19937_64 random(8);
  std::uniform_int_distribution<std::size_t> length(6, 9);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    for (std::size_t n = length(random); text.size() < n;) {
      // Mostly digits, so the texts are often decimals.
      text.push_back(digit(random) < 7 ? static_cast<char>('0' + digit(random))
                                       : kBytes[pick(random)]);
    }
    ExpectReadAsStrtod(text);
  }
}

}  // namespace
}  // namespace vlt3
