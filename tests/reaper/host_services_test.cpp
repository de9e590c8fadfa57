/*
 * Checks the REAPER version gate and the message box helpers against a simulated host, including
 * what they return once the host function behind them is gone. In that case both fall back to the
 * refusing answer: no version is reached and no question is answered Yes.
 */
#include "reaper/host_services.h"

#include <gtest/gtest.h>

#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

class HostServicesTest : public test::ReaperHostTest {};

TEST_F(HostServicesTest, VersionComparesMajorThenMinorAsWholeNumbers) {
  struct Case {
    const char* version;
    bool supported;
  };
  // The minor part is a whole number, not a decimal fraction: 7.8 is older than 7.71 because 8 <
  // 71. A text without a minor part or with a leading letter is refused. The last major is one
  // above the largest signed 64-bit value and must still compare as large instead of wrapping
  // negative.
  const Case cases[] = {{"7.71", true},
                        {"7.71/linux-x86_64", true},
                        {"7.72", true},
                        {"8.0", true},
                        {"7.70", false},
                        {"7.8", false},
                        {"7", false},
                        {"", false},
                        {"v7.71", false},
                        {"99999999999.1", true},
                        {"9223372036854775808.1", true}};
  for (const Case& c : cases) {
    host.SetAppVersion(c.version);
    EXPECT_EQ(IsSupportedReaperVersion(), c.supported) << c.version;
  }
  host.SetAppVersion("7.71");
  EXPECT_TRUE(IsReaperVersionAtLeast(6, 99));
  EXPECT_FALSE(IsReaperVersionAtLeast(7, 72));
  host.RemoveFunction("GetAppVersion");
  Refetch();
  EXPECT_FALSE(IsReaperVersionAtLeast(1, 0));
}

TEST_F(HostServicesTest, MessageBoxesUseReapersButtonSets) {
  EXPECT_EQ(ShowMessageBox("Log saved", "Veltrac3"), 1);
  EXPECT_EQ(host.MessageBoxes().back().type, 0);
  // 6 is the Yes button's code; the queued answer serves one box, so the second question gets the
  // default.
  host.QueueMessageBoxAnswer(6);
  EXPECT_TRUE(AskYesNo("Adopt?", "Veltrac3"));
  EXPECT_EQ(host.MessageBoxes().back().type, 4);
  EXPECT_FALSE(AskYesNo("Adopt?", "Veltrac3"));  // the host's default answer is No
  host.RemoveFunction("ShowMessageBox");
  Refetch();
  EXPECT_EQ(ShowMessageBox("x", "y"), 0);
  EXPECT_FALSE(AskYesNo("x", "y"));
}

}  // namespace
}  // namespace vlt3::reaper
