#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vlt3::test {
namespace {

// Under Wine the comma-locale suites must run, not skip: the Windows name gives a comma.
TEST(CommaLocaleTest, WindowsNameGivesACommaDecimalPoint) {
  ScopedCommaLocale comma;
  ASSERT_TRUE(comma.IsActive());
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", 1.5);
  EXPECT_STREQ(text, "1,500");
}

}  // namespace
}  // namespace vlt3::test
