/*
 * Drives the wrapper functions against a simulated REAPER and checks both their answers and the
 * host calls they cause. The fixture fetches the functions into the wrappers before each test. A
 * test that takes a function away from the host therefore calls Refetch() afterwards, so that the
 * wrappers notice. Host state such as the dirty flag, the project path and the call log is set or
 * read directly, beside the wrappers. The last test needs no host.
 */
#include "reaper/reaper_api.h"

#include <gtest/gtest.h>

#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

class ReaperApiTest : public test::ReaperHostTest {
 protected:
  // Turns the call log into short strings and empties it, so each expectation sees just the calls
  // made since the previous one. GetFunc is skipped because looking up functions is not a refresh.
  // Arguments appear in brackets if there are some, as in "PreventUIRefresh(-1)".
  std::vector<std::string> RefreshCalls() {
    std::vector<std::string> calls;
    for (const host::CallRecord& call : host.CallLog()) {
      if (call.name == "GetFunc") continue;
      calls.push_back(call.name + (call.arguments.empty() ? "" : "(" + call.arguments + ")"));
    }
    host.ClearCallLog();
    return calls;
  }
};

TEST_F(ReaperApiTest, NestedBatchesSuspendOnceAndRedrawOnceAtTheOuterEnd) {
  host.SetCallLogging(true);
  {
    NativeMarkerRegionMutationBatch outer;
    {
      NativeMarkerRegionMutationBatch inner;
      RefreshTimelineAfterNativeWrite();
      RefreshTimelineAfterNativeWrite();
    }
    // Two batches are open and two refreshes were requested, yet the host has seen one suspend:
    // the inner batch neither suspends again nor redraws when it ends.
    EXPECT_EQ(RefreshCalls(), (std::vector<std::string>{"PreventUIRefresh(1)"}));
  }
  EXPECT_EQ(RefreshCalls(),
            (std::vector<std::string>{"PreventUIRefresh(-1)", "UpdateTimeline", "UpdateArrange"}));
  { NativeMarkerRegionMutationBatch empty; }
  // A batch without a refresh request still pairs its suspend with a release, but redraws nothing.
  EXPECT_EQ(RefreshCalls(),
            (std::vector<std::string>{"PreventUIRefresh(1)", "PreventUIRefresh(-1)"}));
  RefreshTimelineAfterNativeWrite();
  EXPECT_EQ(RefreshCalls(), (std::vector<std::string>{"UpdateTimeline", "UpdateArrange"}));
}

TEST_F(ReaperApiTest, BatchesStillDeferWithoutPreventUIRefresh) {
  host.RemoveFunction("PreventUIRefresh");
  host.RemoveFunction("UpdateTimeline");
  Refetch();
  host.SetCallLogging(true);
  {
    NativeMarkerRegionMutationBatch outer;
    NativeMarkerRegionMutationBatch inner;
    RefreshTimelineAfterNativeWrite();
    // Deferral rests on the batches themselves, so it holds even though the host can no longer
    // suspend its own redraws.
    EXPECT_TRUE(RefreshCalls().empty());
  }
  EXPECT_EQ(RefreshCalls(), (std::vector<std::string>{"UpdateArrange"}));
  UpdateTimeline();  // falls back to the arrange redraw
  EXPECT_EQ(RefreshCalls(), (std::vector<std::string>{"UpdateArrange"}));
}

TEST_F(ReaperApiTest, DirtyAndExtStateWrappersDegradeSilently) {
  EXPECT_FALSE(IsProjectDirty());
  MarkProjectDirty();
  EXPECT_TRUE(IsProjectDirty());
  SetExtState("Veltrac3", "theme_mode_v1", "dark", true);
  EXPECT_TRUE(HasExtState("Veltrac3", "theme_mode_v1"));
  EXPECT_EQ(GetExtState("Veltrac3", "theme_mode_v1"), "dark");
  EXPECT_EQ(GetExtState("Veltrac3", "absent"), "");

  for (const char* name :
       {"IsProjectDirty", "HasExtState", "GetExtState", "SetExtState", "MarkProjectDirty"}) {
    host.RemoveFunction(name);
  }
  Refetch();
  // The project is made dirty on the host side, so the false below comes from the missing function
  // and not from a tidy project.
  Project().dirty = true;
  EXPECT_FALSE(IsProjectDirty());  // a missing function is never a dirty project
  EXPECT_FALSE(HasExtState("Veltrac3", "theme_mode_v1"));
  EXPECT_EQ(GetExtState("Veltrac3", "theme_mode_v1"), "");
  SetExtState("Veltrac3", "k", "v", true);
  MarkProjectDirtyForProject(nullptr);
  // The section exists from the earlier write of the theme mode, so at() finds it and the count
  // shows that "k" was not stored.
  EXPECT_EQ(host.GlobalExtState().at("Veltrac3").count("k"), 0u);
}

TEST_F(ReaperApiTest, NamedSaveResolutionExplainsWhyNot) {
  std::string message;
  EXPECT_FALSE(CanSaveNamedProjectToDiskForProject(nullptr, &message));
  EXPECT_EQ(message, "save the REAPER project before its first MA Update");
  Project().path = "/shows/demo.rpp";
  EXPECT_TRUE(CanSaveNamedProjectToDiskForProject(nullptr, &message));
  EXPECT_EQ(message, "");
  // The address of a local string serves as a handle that belongs to no open project.
  EXPECT_FALSE(
      CanSaveNamedProjectToDiskForProject(reinterpret_cast<ReaProject*>(&message), &message));
  EXPECT_EQ(message, "the target REAPER project is unavailable");
  host.RemoveFunction("Main_SaveProject");
  Refetch();
  EXPECT_FALSE(CanSaveNamedProjectToDiskForProject(nullptr, &message));
  EXPECT_EQ(message, "REAPER project save API is unavailable");
  host.RemoveFunction("EnumProjects");
  Refetch();
  // Both functions are missing by now, and the missing enumeration is the one reported.
  EXPECT_FALSE(CanSaveNamedProjectToDiskForProject(nullptr, &message));
  EXPECT_EQ(message, "REAPER project enumeration is unavailable");
}

TEST(MutableStringBufferTest, HoldsTheTextAndOneZero) {
  EXPECT_EQ(MutableStringBuffer(""), std::vector<char>{'\0'});
  EXPECT_EQ(MutableStringBuffer("ab"), (std::vector<char>{'a', 'b', '\0'}));
}

}  // namespace
}  // namespace vlt3::reaper
