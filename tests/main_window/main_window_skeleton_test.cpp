// The window object before it has a native window.
#include <gtest/gtest.h>

#include "main_window/main_window.h"

namespace vlt3 {
namespace {

TEST(MainWindowObject, ConstructsWithTheDocumentedDefaults) {
  MainWindow window(MainWindowConfig{});
  EXPECT_EQ(window.LayoutPrefs(), MainWindowLayoutPrefs{});
  EXPECT_EQ(window.RibbonTools().addCount, 8);
  EXPECT_TRUE(window.StatusMessage().empty());
  EXPECT_TRUE(window.ServerEnabled());
  EXPECT_EQ(window.ServerPort(), 48003);
}

}  // namespace
}  // namespace vlt3
