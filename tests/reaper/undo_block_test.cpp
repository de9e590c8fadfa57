#include "reaper/undo_block.h"

#include <gtest/gtest.h>

#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

class ReaperUndoBlockTest : public test::ReaperHostTest {};

// An undo block REAPER is never told to end keeps every later undo point inside it.
TEST_F(ReaperUndoBlockTest, ABlockIsEndedOnceOnEveryWayOut) {
  const std::size_t pointsBefore = Project().undo.size();
  {
    ReaperUndoBlock block(nullptr, true);
    block.SetAbandonLabel("VLT3: Abandoned");
    ASSERT_TRUE(block.IsOpen());
    EXPECT_TRUE(block.Begin());  // already open: no second block inside it
    EXPECT_EQ(Project().undoBlockDepth, 1);
  }
  EXPECT_EQ(Project().undoBlockDepth, 0);
  ASSERT_EQ(Project().undo.size(), pointsBefore + 1);
  EXPECT_EQ(Project().undo.back().description, "VLT3: Abandoned");

  {
    ReaperUndoBlock block(nullptr, true);
    block.End("VLT3: Done");
  }
  EXPECT_EQ(Project().undoBlockDepth, 0);
  ASSERT_EQ(Project().undo.size(), pointsBefore + 2);
  EXPECT_EQ(Project().undo.back().description, "VLT3: Done");
}

}  // namespace
}  // namespace vlt3::reaper
