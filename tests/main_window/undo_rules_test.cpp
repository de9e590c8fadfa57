// The undo history's rules: which descriptions name the extension's points, which label a REAPER
// undo or redo replays, the stacks' bound, and what counts as a change of the selection alone.
#include "main_window/undo_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3 {
namespace {

TEST(UndoRules, OnlyDescriptionsOfTheExtensionsPointsAreKept) {
  EXPECT_EQ(VeltracUndoDescriptionOnly("VLT3: Create event"), "VLT3: Create event");
  EXPECT_EQ(VeltracUndoDescriptionOnly("Undo VLT3: Create event"), "Undo VLT3: Create event");
  EXPECT_EQ(VeltracUndoDescriptionOnly("Move marker"), "");
  EXPECT_EQ(VeltracUndoDescriptionOnly("VLT3 Create"), "");
  EXPECT_TRUE(UndoLabelsMatch("VLT3: A", "VLT3: A"));
  EXPECT_FALSE(UndoLabelsMatch("", ""));
  EXPECT_FALSE(UndoLabelsMatch("VLT3: A", "VLT3: B"));
}

// REAPER's undo of a point that is not the extension's must never replay the extension's edit:
// the cached label stands in only when REAPER gives no description at all.
TEST(UndoRules, TheCachedLabelStandsInOnlyWithoutAnyDescription) {
  struct Case {
    const char* description;
    const char* cached;
    const char* label;
  };
  const Case cases[] = {
      {"VLT3: Create event", "VLT3: Rename cue", "VLT3: Create event"},
      {"", "VLT3: Rename cue", "VLT3: Rename cue"},
      {"", "", ""},
      {"Move marker", "VLT3: Rename cue", ""},
      {"Move marker", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.description) + " / " + c.cached);
    EXPECT_EQ(ResolveUndoCommandLabel(c.description, c.cached), c.label);
  }
}

TEST(UndoRules, AnUndoDoneElsewhereReplaysOnlyWhenTheRedoDescriptionAllowsIt) {
  EXPECT_TRUE(RedoDescriptionAllowsUndoReplay("VLT3: Create event", "VLT3: Create event"));
  EXPECT_TRUE(RedoDescriptionAllowsUndoReplay("", "VLT3: Create event"));
  EXPECT_FALSE(RedoDescriptionAllowsUndoReplay("Move marker", "VLT3: Create event"));
  EXPECT_FALSE(RedoDescriptionAllowsUndoReplay("VLT3: Delete event", "VLT3: Create event"));
}

TEST(UndoRules, TheStackKeepsTheNewest128Entries) {
  std::vector<int> stack;
  for (int i = 1; i <= 128; ++i) PushBoundedUndoEntry(stack, i);
  EXPECT_EQ(stack.size(), 128u);
  EXPECT_EQ(stack.front(), 1);
  PushBoundedUndoEntry(stack, 129);
  ASSERT_EQ(stack.size(), 128u);
  EXPECT_EQ(stack.front(), 2);
  EXPECT_EQ(stack.back(), 129);
}

TEST(UndoRules, ASelectionOnlyChangeNeedsABeforeModelAndEqualTexts) {
  SelectionModel none;
  SelectionModel one;
  one.SetSingle(SelectionEntityKind::kEvent, "event-1");
  SelectionModel trackOnly;
  trackOnly.SetSingle(SelectionEntityKind::kTrack, "track-1");
  struct Case {
    const char* what;
    bool hasBefore;
    const char* afterText;
    bool step;
    const SelectionModel* after;
    bool selectionOnly;
  };
  const Case cases[] = {
      {"event selection changed", true, "same", false, &one, true},
      {"selection step made", true, "same", true, &none, true},
      {"only another kind changed", true, "same", false, &trackOnly, false},
      {"no before model", false, "same", true, &one, false},
      {"the model changed", true, "other", true, &one, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsSelectionOnlyUndoChange(c.hasBefore, "same", c.afterText, c.step, none, *c.after),
              c.selectionOnly);
  }
}

}  // namespace
}  // namespace vlt3
