#include "persistence/state_text_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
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
      {"0x", false, 0},     {"1 ", false, 0},     {"1e", false, 0},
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

}  // namespace
}  // namespace vlt3
