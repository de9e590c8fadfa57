/*
 * Checks the rules that decide what a popover shows and what may be activated, without any drawing
 * or layout. Most of them are queries over the item list and the state: the state holds what the
 * user chose or typed, and an item's own defaults apply where it has no entry. Visibility depends
 * on which option row is selected, and activation in turn depends on visibility. The tests change
 * the state between calls and expect the next answer to follow.
 */
#include "popover/popover_item_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popover/popover_list_builder.h"

namespace vlt3::popover_internal {
namespace {

// Builds an option row with just the fields the selection rules read. Rows with the same group
// exclude each other once a choice is stored.
PopoverOptionRow Option(std::string id, std::string group, bool byDefault = false) {
  PopoverOptionRow row;
  row.id = std::move(id);
  row.groupId = std::move(group);
  row.selectedByDefault = byDefault;
  return row;
}

// Gives one flag per item in list order, so a test can compare the whole list at once. The full
// list goes into each query because an item's visibility depends on option rows elsewhere in it.
std::vector<bool> Visibility(const std::vector<PopoverPrimitive>& items,
                             const PopoverPrimitiveState& state) {
  std::vector<bool> shown;
  for (const PopoverPrimitive& item : items) shown.push_back(PrimitiveVisible(item, items, state));
  return shown;
}

TEST(OptionSelectionTest, GroupKeyDecidesAndDefaultsApplyUntilChosen) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(Option("a", "g", true)).Add(Option("b", "g", true)).Add(Option("solo", ""));
  const auto& items = builder.primitives;
  PopoverPrimitiveState state;
  // Several rows may claim the default until the user chooses.
  EXPECT_TRUE(OptionIdSelected("a", items, state));
  EXPECT_TRUE(OptionIdSelected("b", items, state));
  // The choice is stored under the group, so this one entry selects b and at the same time
  // overrides the default of a.
  state.selectedOptions["g"] = "b";
  EXPECT_FALSE(OptionIdSelected("a", items, state));
  EXPECT_TRUE(OptionIdSelected("b", items, state));
  // A row without group is keyed by its own id.
  EXPECT_FALSE(OptionIdSelected("solo", items, state));
  state.selectedOptions["solo"] = "solo";
  EXPECT_TRUE(PrimitiveOptionIdSelected("solo", items, state));
  // An id that no row carries counts as not selected, so items linked to a removed option stay
  // hidden.
  EXPECT_FALSE(OptionIdSelected("missing", items, state));
}

// Item order matters for the flag lists below: options a and b, the row under b, the details of b,
// the row under a missing option, the unlinked line, and the wrapped checkbox now under a.
TEST(PrimitiveVisibleTest, FollowsOptionLinksAndDetailsRows) {
  PopoverPrimitiveListBuilder builder;
  PopoverPrimitive wrapped = MakePopoverPrimitive(PopoverCheckbox{.id = "carried"});
  // Links set beforehand, to show that AddWhenOptionSelected overwrites both of them with a and
  // does not keep the old ones.
  wrapped.visibleWhenOptionId = "old";
  wrapped.nestedUnderOptionId = "older";
  builder.Add(Option("a", "g", true))
      .Add(Option("b", "g"))
      .AddWhenOptionSelected(PopoverFieldRow{.id = "under-b"}, "b")
      .Add(PopoverOptionDetails{.id = "details-b", .optionId = "b"})
      .AddWhenOptionSelected(PopoverPreviewLine{.id = "under-gone"}, "gone")
      .AddWhenOptionSelected(PopoverPreviewLine{.id = "always"}, "")
      .AddWhenOptionSelected(std::move(wrapped), "a");
  auto& items = builder.primitives;
  EXPECT_EQ(items[6].visibleWhenOptionId, "a");
  EXPECT_EQ(items[6].nestedUnderOptionId, "a");
  EXPECT_TRUE(items[5].visibleWhenOptionId.empty());
  EXPECT_FALSE(IsPrimitiveNested(items[5]));
  EXPECT_TRUE(IsPrimitiveNested(items[3]));  // details nest under their own option

  PopoverPrimitiveState state;
  // Option a is selected by default, so its checkbox at index 6 is shown and both items that
  // depend on b are hidden. Choosing b below swaps them; index 4 stays hidden in both.
  EXPECT_EQ(Visibility(items, state),
            (std::vector<bool>{true, true, false, false, false, true, true}));
  state.selectedOptions["g"] = "b";
  EXPECT_EQ(Visibility(items, state),
            (std::vector<bool>{true, true, true, true, false, true, false}));

  // Only visibleWhenOptionId set (a footer): shown with the option, not indented.
  PopoverPrimitive footer = MakePopoverPrimitive(PopoverActionFooter{.id = "f"});
  footer.visibleWhenOptionId = "a";
  // The choice is still b from above, so the footer linked to a is hidden until the choice
  // changes.
  EXPECT_FALSE(PrimitiveVisible(footer, items, state));
  EXPECT_FALSE(IsPrimitiveNested(footer));
  state.selectedOptions["g"] = "a";
  EXPECT_TRUE(PrimitiveVisible(footer, items, state));
}

TEST(ContainsAsciiInsensitiveTest, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string text;
    std::string needle;
    bool found;
  };
  // Bytes outside ASCII must match exactly, so the third case fails while the fourth finds its
  // plain letters after them. The literals are split because a hex escape takes in all hex digits
  // that follow, and the f's would become part of it.
  const std::vector<Case> cases = {
      {"Cue 12 Intro", "cue 1", true},
      {"Cue 12 Intro", "INTRO", true},
      {"\xC3\x96"
       "ffnen",
       "\xC3\xB6"
       "ffnen",
       false},
      {"\xC3\x96"
       "ffnen",
       "FFNEN", true},
      {"anything", "", true},
      {"", "", true},
      {"", "a", false},
      {"ab", "abc", false},
      {"Cue 12", "2 ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsAsciiInsensitive(c.text, c.needle), c.found) << c.text << " / " << c.needle;
  }
}

// The filter text intro matches the detail of row 1 and the label of row 3, whatever the case. Row
// 3 is disabled but still listed, since filtering decides what is shown and not what can be
// chosen.
TEST(VisibleInsetListRowsTest, MatchesLabelOrDetailAndKeepsDisabledRows) {
  PopoverInsetList list{.id = "l", .filterText = "intro"};
  list.rows = {{.id = "1", .label = "Cue 1", .detail = "Intro"},
               {.id = "2", .label = "Cue 2"},
               {.id = "3", .label = "Intro 3", .disabled = true}};
  PopoverPrimitiveState state;
  // Captures by reference, so each call filters with the text the state holds at that moment.
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto* row : VisibleInsetListRows(list, state)) out.push_back(row->id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(CountVisibleInsetListRows(list, state), 2);
  state.textValues["l"] = "";  // a typed empty filter wins over the list's own
  EXPECT_EQ(ids(), (std::vector<std::string>{"1", "2", "3"}));
  state.textValues["l"] = "CUE 2";
  EXPECT_EQ(ids(), std::vector<std::string>{"2"});
  EXPECT_EQ(CountVisibleInsetListRows(list, state), 1);
}

TEST(ClampAndSnapTest, KeepsTheLargestOffsetReachable) {
  struct Case {
    int offset, maxOffset, step, result;
  };
  // Rounds to the nearest step, with halves going up, and keeps the result within 0 and the
  // maximum. So 110 becomes 112 and 14 becomes 28, while 127 rounds to 140 and is cut to 130. An
  // offset at or past the maximum gives the maximum even when that is no multiple of the step, but
  // 120 of 124 still goes to 112.
  const std::vector<Case> cases = {
      {41, 124, 28, 28},   {120, 124, 28, 112}, {124, 124, 28, 124}, {200, 124, 28, 124},
      {6, 12, 28, 0},      {14, 12, 28, 12},    {-5, 124, 28, 0},    {50, 0, 28, 0},
      {13, 124, 1, 13},    {14, 124, 28, 28},   {110, 124, 28, 112}, {119, 124, 28, 112},
      {127, 130, 28, 130},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampAndSnapScrollOffset(c.offset, c.maxOffset, c.step), c.result)
        << c.offset << " " << c.maxOffset << " " << c.step;
  }
}

TEST(CanActivateTest, FooterButtonsSplitButtonsTogglesAndFinders) {
  // Both footers have the id f on purpose: the lookup has to go by visibility too and not stop at
  // the first match of the id.
  PopoverActionFooter hidden{.id = "f", .buttons = {{.id = "ok"}, {.id = "only-hidden"}}};
  PopoverActionFooter shown{.id = "f"};
  shown.buttons = {
      {.id = "ok",
       .disabledWhen =
           [](const PopoverPrimitiveState& s) { return s.checkboxValues.contains("block"); }},
      {.id = "off", .disabled = true}};
  shown.hasSplitButton = true;
  shown.splitButtonId = "split";
  PopoverPrimitiveListBuilder builder;
  builder.Add(Option("a", "g", true)).Add(Option("b", "g"));
  builder.primitives.push_back(MakePopoverPrimitive(hidden));
  // Sets the visibility link alone, so this footer appears only while b is chosen. It stands
  // before the other one in the list, which matters for the split button below.
  builder.primitives.back().visibleWhenOptionId = "b";
  builder.Add(shown)
      .Add(PopoverToggleRow{.id = "row", .buttons = {{.id = "t1"}, {.id = "t2", .disabled = true}}})
      .Add(PopoverToggleButton{.id = "solo"})
      .Add(PopoverTokenChipRow{.id = "tok", .chips = {{.id = "go", .label = "Go"}}});
  PopoverInsetList list{.id = "list", .rows = {{.id = "r1", .label = "One"}}};
  builder.Add(list);
  const auto& items = builder.primitives;
  PopoverPrimitiveState state;

  EXPECT_TRUE(ActionFooterButtonCanActivate(items, state, "f", "ok"));
  EXPECT_TRUE(ActionFooterButtonCanActivate(items, state, "", "ok"));
  state.checkboxValues["block"] = true;
  // The predicate is asked again on each call, so the entry just added to the state blocks the
  // button at once.
  EXPECT_FALSE(ActionFooterButtonCanActivate(items, state, "f", "ok"));
  EXPECT_FALSE(ActionFooterButtonCanActivate(items, state, "f", "off"));
  EXPECT_FALSE(ActionFooterButtonCanActivate(items, state, "f", ""));
  // The footer that holds it is hidden.
  EXPECT_FALSE(ActionFooterButtonCanActivate(items, state, "f", "only-hidden"));
  // Choosing b shows the first footer, and with it the button that exists there alone.
  state.selectedOptions["g"] = "b";
  EXPECT_TRUE(ActionFooterButtonCanActivate(items, state, "f", "only-hidden"));
  // The first visible footer decides the split button.
  EXPECT_FALSE(ActionFooterSplitCanActivate(items, state, "f", "split"));
  // Without a stored choice the default a applies again and hides the first footer, so the one
  // with the split button is now the first visible. Before, the first footer had no split button
  // and the answer was no.
  state.selectedOptions.clear();
  EXPECT_TRUE(ActionFooterSplitCanActivate(items, state, "f", "split"));
  EXPECT_FALSE(ActionFooterSplitCanActivate(items, state, "f", "other"));
  // Unlike the plain button lookup above, the split button needs the footer's id.
  EXPECT_FALSE(ActionFooterSplitCanActivate(items, state, "", "split"));

  EXPECT_TRUE(ToggleButtonCanActivate(items, "row", "t1"));
  EXPECT_FALSE(ToggleButtonCanActivate(items, "row", "t2"));
  EXPECT_FALSE(ToggleButtonCanActivate(items, "row", "t3"));
  EXPECT_FALSE(ToggleButtonCanActivate(items, "row", ""));
  // A button on its own may be asked for with an empty part id or with its own id, whereas a row
  // needs the id of one of its buttons.
  EXPECT_TRUE(ToggleButtonCanActivate(items, "solo", ""));
  EXPECT_TRUE(ToggleButtonCanActivate(items, "solo", "solo"));
  EXPECT_FALSE(ToggleButtonCanActivate(items, "solo", "other"));

  ASSERT_NE(FindTokenChipById(items, "go"), nullptr);
  EXPECT_EQ(FindTokenChipById(items, "go")->label, "Go");
  EXPECT_EQ(FindTokenChipById(items, ""), nullptr);
  EXPECT_NE(FindPrimitiveOptionRow(items, "b"), nullptr);
  EXPECT_NE(FindPrimitiveInsetListRow(items, "list", "r1"), nullptr);
  EXPECT_EQ(FindPrimitiveInsetListRow(items, "list", ""), nullptr);
  // The result points at the element in the list and is no copy, so it holds only as long as the
  // vector does not reallocate.
  EXPECT_EQ(FindPrimitiveById(items, "row"), &items[4]);
  EXPECT_EQ(FindPrimitiveById(items, "nothing"), nullptr);
}

TEST(PrimitiveKindTest, KindAndIdOfEveryShape) {
  const PopoverPrimitive group = MakePopoverPrimitive(PopoverControlGroup{
      .id = "add-events.multi.count", .fieldId = "add-events.multi.count.field"});
  EXPECT_EQ(PopoverPrimitiveKindOf(group), PopoverPrimitiveKind::kControlGroup);
  EXPECT_EQ(PopoverPrimitiveIdOf(group), "add-events.multi.count");
  // This group sets no keys of its own: the primary key falls back to the group's id and the
  // secondary key to that id plus a suffix. They must differ, as both index the same map of
  // choices.
  EXPECT_EQ(ControlGroupSecondaryKey(std::get<PopoverControlGroup>(group.value)),
            "add-events.multi.count.secondary");
  EXPECT_EQ(ControlGroupPrimaryKey(std::get<PopoverControlGroup>(group.value)),
            "add-events.multi.count");
  // The kind comes from the type held, so it is known even for a row that was given no id.
  EXPECT_EQ(PopoverPrimitiveKindOf(MakePopoverPrimitive(PopoverInlineSettingsRow{})),
            PopoverPrimitiveKind::kInlineSettingsRow);
  // Lists have a filter field unless it is switched off, so one built without naming hasFilter
  // gets it.
  EXPECT_TRUE(PopoverInsetList{}.hasFilter);
}

}  // namespace
}  // namespace vlt3::popover_internal
