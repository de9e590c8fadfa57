// A list built like the add-events popover's, driven through layout, hit testing and
// activation, then carried over an in-place update and a different popover.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popover/popover_controls.h"
#include "popover/popover_interaction.h"
#include "popover/popover_item_rules.h"
#include "popover/popover_layout.h"
#include "popover/popover_list_builder.h"
#include "popover/popover_state.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3 {
namespace {

using namespace popover_internal;

// 96 dpi is the unscaled Windows setting, so the pixel offsets used for clicks below need no
// conversion.
constexpr int kDpi = 96;

// The two option rows share one group, so choosing one mode replaces the other, and the rows added
// for a mode show only while its option is selected. startPreset also decides whether the step
// control is usable.
std::vector<PopoverPrimitive> BuildAddEventsLikeList(const std::string& countText,
                                                     const std::string& startPreset) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "add-events.title", .title = "Track Drums"})
      .Add(PopoverOptionRow{.id = "add-events.single",
                            .groupId = "add-events.mode",
                            .label = "Add event",
                            .selectedByDefault = true})
      .AddWhenOptionSelected(CuePresetControl("add-events.single.cue", "Cue #", "", "auto"),
                             "add-events.single")
      .Add(PopoverOptionRow{
          .id = "add-events.multi", .groupId = "add-events.mode", .label = "Add multiple events"})
      .AddWhenOptionSelected(CountControl("add-events.multi.count", countText, "Amount"),
                             "add-events.multi")
      .AddWhenOptionSelected(
          CuePresetControl("add-events.multi.start", "Start cue #", "", startPreset),
          "add-events.multi")
      .AddWhenOptionSelected(CueStepControl("add-events.multi.step", "1", "1",
                                            StartCuePresetDisablesStep(startPreset)),
                             "add-events.multi")
      .AddWhenOptionSelected(PopoverCheckbox{.id = "add-events.multi.keep", .label = "Keep"},
                             "add-events.multi");
  // Each mode gets its own footer, so one of the two shows at a time: "single" gives
  // add-events.footer.single, tied to the option add-events.single. The condition is set on the
  // primitive directly, and the test below expects these footers not to be nested, unlike the cue
  // row added through AddWhenOptionSelected.
  for (const char* mode : {"single", "multi"}) {
    PopoverActionFooter footer{.id = std::string("add-events.footer.") + mode};
    footer.buttons = {{.id = "cancel", .label = "cancel", .style = 1, .leading = true},
                      {.id = std::string("add-events.add.") + mode, .label = "+ Event"}};
    PopoverPrimitive primitive = MakePopoverPrimitive(footer);
    primitive.visibleWhenOptionId = std::string("add-events.") + mode;
    builder.primitives.push_back(std::move(primitive));
  }
  // Returning a member of a local object would copy it, so the move is spelled out.
  return std::move(builder.primitives);
}

// Holds one popover's items, state and last layout. Clicks use layout_ as it stands and do not
// refresh it, so after a change that shows, hides or replaces rows a test must call VisibleIds
// before it clicks again.
class AddEventsScenarioTest : public ::testing::Test {
 protected:
  // Also stores the new layout that Laid and the click helpers read.
  std::vector<std::string> VisibleIds() {
    layout_ = LayoutPopoverPrimitives(backend_, items_, RECT{0, 0, 360, 3000}, state_, kDpi);
    std::vector<std::string> ids;
    for (const auto& item : layout_.items) ids.push_back(item.id);
    return ids;
  }
  const PopoverPrimitiveLayoutItem& Laid(const std::string& id) {
    for (const auto& item : layout_.items) {
      if (item.id == id) return item;
    }
    // A static item keeps the returned reference valid after the failure has been recorded. It has
    // no parts, so ClickPart then reports a failure of its own.
    static const PopoverPrimitiveLayoutItem kNone;
    ADD_FAILURE() << id;
    return kNone;
  }
  bool ClickPart(const std::string& itemId, const std::string& partId) {
    const auto& item = Laid(itemId);
    for (std::size_t i = 0; i < item.partIds.size(); ++i) {
      if (item.partIds[i] != partId) continue;
      const RECT r = item.partRects[i];
      // The point is one pixel inside the part's top left corner. The result is that of the
      // activation, which can be true even when no choice changed.
      return ActivatePopoverPrimitive(
          items_, state_, HitTestPopoverPrimitives(layout_, POINT{r.left + 1, r.top + 1}));
    }
    ADD_FAILURE() << partId;
    return false;
  }
  bool ClickBody(const std::string& itemId) {
    const auto& item = Laid(itemId);
    return ActivatePopoverPrimitive(
        items_, state_,
        HitTestPopoverPrimitives(layout_, POINT{item.rect.left + 40, item.rect.top + 2}));
  }

  testing::FixedMetricsDrawingBackend backend_;
  std::vector<PopoverPrimitive> items_ = BuildAddEventsLikeList("1", "static");
  PopoverPrimitiveState state_ = SeedPopoverPrimitiveState({{"add-events.position", "12.5"}});
  PopoverPrimitiveLayout layout_;
};

// Walks through one popover's life in order: default mode, switch to multi, edits, an update in
// place, then a fresh state. Each stage builds on the state left by the one before.
TEST_F(AddEventsScenarioTest, ChoicesSurviveASameIdUpdateExceptContextDefaults) {
  // The single option is selected by default, so its cue row and footer show, while the multi
  // option appears without its dependent rows.
  EXPECT_EQ(VisibleIds(), (std::vector<std::string>{"add-events.title", "add-events.single",
                                                    "add-events.single.cue", "add-events.multi",
                                                    "add-events.footer.single"}));
  EXPECT_TRUE(Laid("add-events.single.cue").nested);
  EXPECT_FALSE(Laid("add-events.footer.single").nested);

  ASSERT_TRUE(ClickBody("add-events.multi"));
  // The choice is stored under the group id with the option id as its value.
  EXPECT_EQ(state_.selectedOptions.at("add-events.mode"), "add-events.multi");
  const std::vector<std::string> multi = {"add-events.title",       "add-events.single",
                                          "add-events.multi",       "add-events.multi.count",
                                          "add-events.multi.start", "add-events.multi.step",
                                          "add-events.multi.keep",  "add-events.footer.multi"};
  EXPECT_EQ(VisibleIds(), multi);
  // The static start preset switches the step off: its chips are disabled.
  const auto& step = std::get<PopoverControlGroup>(items_[6].value);
  // Index 6 counts hidden items too: title 0, single 1, its cue 2, multi 3, count 4, start 5, step
  // 6. The reference points into items_ and must not be used once the list is replaced further
  // down.
  EXPECT_TRUE(step.fieldDisabled);
  EXPECT_EQ(step.fieldText, "None");
  // The click on a disabled chip still returns true, so the missing entry in selectedChoices is
  // what proves that nothing was chosen.
  EXPECT_TRUE(ClickPart("add-events.multi.step", "add-events.multi.step.preset.1"));
  EXPECT_FALSE(state_.selectedChoices.contains("add-events.multi.step.presets"));

  ASSERT_TRUE(ClickPart("add-events.multi.count", "add-events.multi.count.preset.8"));
  EXPECT_EQ(state_.selectedChoices.at("add-events.multi.count.presets"),
            "add-events.multi.count.preset.8");
  // A preset choice must not change which rows show. The call also renews the layout for the next
  // click.
  EXPECT_EQ(VisibleIds(), multi);

  // Stands in for typing. The text is kept under the control's id plus ".field", apart from the
  // chosen preset, so picking a preset afterwards leaves it alone.
  state_.textValues["add-events.multi.start.field"] = "7.5";
  ASSERT_TRUE(ClickPart("add-events.multi.start", "add-events.multi.start.preset.static"));
  EXPECT_EQ(state_.textValues.at("add-events.multi.start.field"), "7.5");
  EXPECT_EQ(VisibleIds(), multi);

  ASSERT_TRUE(ClickBody("add-events.multi.keep"));
  EXPECT_TRUE(state_.checkboxValues.at("add-events.multi.keep"));
  EXPECT_EQ(VisibleIds(), multi);

  // The same popover rebuilt from a new context: the add-events presets go back to the new
  // defaults, the typed text, the tick and the chosen mode stay.
  std::vector<PopoverPrimitive> rebuilt = BuildAddEventsLikeList("2", "auto");
  // The merge needs the rebuilt list, so it runs before the move below empties it.
  MergePopoverPrimitiveStateForUpdate(state_, rebuilt,
                                      {{"add-events.position", "99"}, {"extra", "1"}});
  items_ = std::move(rebuilt);
  // The whole map is compared to catch leftover keys. The chosen count 8 gives way to 2, the new
  // count text, and the start preset moves from static to auto. The single mode's cue row gets its
  // default as well, although it is hidden at this point.
  EXPECT_EQ(state_.selectedChoices,
            (std::unordered_map<std::string, std::string>{
                {"add-events.single.cue.presets", "add-events.single.cue.preset.auto"},
                {"add-events.multi.count.presets", "add-events.multi.count.preset.2"},
                {"add-events.multi.start.presets", "add-events.multi.start.preset.auto"},
                {"add-events.multi.step.presets", "add-events.multi.step.preset.1"}}));
  EXPECT_EQ(state_.textValues.at("add-events.multi.start.field"), "7.5");
  EXPECT_TRUE(state_.checkboxValues.at("add-events.multi.keep"));
  // A key that is already present keeps its old value, and a new key is added: the position stays
  // 12.5 rather than 99.
  EXPECT_EQ(state_.initialValues.at("add-events.position"), "12.5");
  EXPECT_EQ(state_.initialValues.at("extra"), "1");
  // Lays out the rebuilt items, which the click on the step needs.
  EXPECT_EQ(VisibleIds(), multi);
  // The step is on again with the new start preset.
  EXPECT_TRUE(ClickPart("add-events.multi.step", "add-events.multi.step.preset.10"));
  EXPECT_EQ(state_.selectedChoices.at("add-events.multi.step.presets"),
            "add-events.multi.step.preset.10");

  // A different popover starts from a fresh state.
  state_ = SeedPopoverPrimitiveState({{"other", "x"}});
  // Assigning a seeded state drops every earlier choice, whereas the merge above kept some. items_
  // stays the same, so any difference comes from the state.
  EXPECT_TRUE(state_.selectedChoices.empty());
  EXPECT_TRUE(state_.textValues.empty());
  EXPECT_TRUE(state_.checkboxValues.empty());
  EXPECT_EQ(state_.initialValues, (std::unordered_map<std::string, std::string>{{"other", "x"}}));
  // With no stored option the default decides again, and the list returns to single mode.
  EXPECT_EQ(VisibleIds(), (std::vector<std::string>{"add-events.title", "add-events.single",
                                                    "add-events.single.cue", "add-events.multi",
                                                    "add-events.footer.single"}));
}

}  // namespace
}  // namespace vlt3
