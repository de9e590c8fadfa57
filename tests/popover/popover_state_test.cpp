/*
 * Checks popover state on its own, without layout or painting: what a fresh state holds and what
 * survives when a popover is rebuilt in place. The merge test fills in old choices by hand, merges
 * a new list and compares the whole choice map, so a key that should have gone shows up as well.
 * The last test pins the defaults of a new request.
 */
#include "popover/popover_state.h"

#include <gtest/gtest.h>

#include "popover/popover_list_builder.h"
#include "popover/popover_request.h"

namespace vlt3 {
namespace {

PopoverControlGroup Group(std::string id, std::vector<PopoverChip> primary,
                          std::vector<PopoverChip> secondary, std::string presetsKey = "") {
  PopoverControlGroup group;
  group.id = std::move(id);
  // Built from group.id, because id has just been moved from.
  group.fieldId = group.id + ".field";
  group.presetsKey = std::move(presetsKey);
  group.presets = std::move(primary);
  group.secondaryPresets = std::move(secondary);
  return group;
}

TEST(PopoverStateTest, SeedStartsFreshWithTheHiddenValues) {
  const PopoverPrimitiveState state = SeedPopoverPrimitiveState({{"k", "v"}});
  EXPECT_TRUE(state.selectedChoices.empty());
  EXPECT_TRUE(state.textValues.empty());
  EXPECT_EQ(state.initialValues.at("k"), "v");
  EXPECT_EQ(state.hoverPart, 0);
  // No part can have position -1, so a fresh state points at none.
  EXPECT_EQ(state.hoverPartIndex, -1);
  EXPECT_EQ(state.focusPart, 0);
  EXPECT_EQ(state.focusPartIndex, -1);
}

// Four groups cover the cases. In add-events.a the primary default a2 wins and the secondary
// choice goes, although a3 is also a default. add-cues.b has no primary default, so b3 is stored
// under the secondary key and b1 is dropped. add-cues.c has no defaults and loses both entries.
// other.d has neither prefix and keeps d2 despite its default d1.
TEST(PopoverStateTest, MergeResetsContextDefaultsOfAddPopoversOnly) {
  PopoverPrimitiveListBuilder builder;
  builder
      .Add(Group("add-events.a", {{.id = "a1"}, {.id = "a2", .selectedByDefault = true}},
                 {{.id = "a3", .selectedByDefault = true}}))
      .Add(Group("add-cues.b", {{.id = "b1"}},
                 {{.id = "b2"}, {.id = "b3", .selectedByDefault = true}}, "add-cues.b.presets"))
      .Add(Group("add-cues.c", {{.id = "c1"}}, {}))
      .Add(Group("other.d", {{.id = "d1", .selectedByDefault = true}}, {}));
  PopoverPrimitiveState state = SeedPopoverPrimitiveState({{"pos", "1"}});
  state.selectedChoices = {{"add-events.a.secondary", "a3"},
                           {"add-cues.b.presets", "b1"},
                           {"add-cues.c", "c1"},
                           {"add-cues.c.secondary", "x"},
                           {"other.d", "d2"}};
  state.textValues["add-events.a.field"] = "typed";
  state.checkboxValues["tick"] = true;
  state.scrollOffsets["list"] = 28;
  state.focusPrimitiveId = "add-events.a";

  MergePopoverPrimitiveStateForUpdate(state, builder.primitives, {{"pos", "2"}, {"new", "3"}});

  EXPECT_EQ(state.selectedChoices,
            (std::unordered_map<std::string, std::string>{
                {"add-events.a", "a2"}, {"add-cues.b.secondary", "b3"}, {"other.d", "d2"}}));
  EXPECT_EQ(state.textValues.at("add-events.a.field"), "typed");
  EXPECT_TRUE(state.checkboxValues.at("tick"));
  EXPECT_EQ(state.scrollOffsets.at("list"), 28);
  EXPECT_EQ(state.focusPrimitiveId, "add-events.a");
  // Merging adds missing initial values but does not overwrite: pos stays 1.
  EXPECT_EQ(state.initialValues.at("pos"), "1");
  EXPECT_EQ(state.initialValues.at("new"), "3");
}

}  // namespace
}  // namespace vlt3

namespace vlt3 {
namespace {

TEST(PopoverRequestTest, FreshRequestAndDismissReasons) {
  const PopoverOpenRequest request;
  EXPECT_EQ(request.preferredWidth, 320);
  EXPECT_EQ(request.preferredHeight, 180);
  EXPECT_EQ(request.maxWidth, 0);
  EXPECT_TRUE(request.primitives.empty());
  // A new request has no footer callback, so callers must test it before calling.
  EXPECT_FALSE(request.onFooterButton);
  EXPECT_FALSE(request.preferAbove);
  // The numbers are pinned, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(PopoverDismissReason::kOutsideOrCancel), 3);
  EXPECT_EQ(static_cast<int>(PopoverDismissReason::kAnchorLost), 5);
}

}  // namespace
}  // namespace vlt3
