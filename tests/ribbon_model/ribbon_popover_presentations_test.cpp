/*
 * Checks the dispatcher that picks a popover for a ribbon action, and that tool settings and
 * column visibility reach the popover built. TryBuildRibbonPopoverPresentation gets the view, the
 * host and the action id, and the outcome can also depend on what is selected in the show. The
 * tests recognise the popover by the ids of its items, through Kind, and then look up single items
 * with Find to read their defaults.
 */
#include "ribbon_model/ribbon_popover_presentations.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "model/show_fixture.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {
namespace {

using ui::TableView;

// Which popover a presentation is, told by the item ids its builder gives.
std::string Kind(const RibbonPopoverPresentation& out) {
  for (const PopoverPrimitive& item : out.items) {
    const std::string id = PopoverPrimitiveIdOf(item);
    for (const char* prefix : {"add-events.", "add-cues.", "copy-mode.", "move-nudge.",
                               "event-table-columns.", "notes", "fade-delay"}) {
      if (id.starts_with(prefix)) return prefix;
    }
  }
  // "other" keeps a popover with unknown item ids apart from an empty one, so neither can pass for
  // the other in the table.
  return out.items.empty() ? "" : "other";
}

class RibbonPopoverDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::AddSequence(show, "seq-1", {{"c1", 1.0}}).name = "Main";
    Timecode& timecode = test::AddTimecode(show, "tc-1", 0.0, 3600.0);
    test::AddEvent(test::AddTrack(timecode, "track-1", "seq-1"), "evt-1", 1.0, "Go", "c1");
  }
  void Select(bool event, bool cue) {
    // Both selections are cleared first, so a row of the table never inherits what the row before
    // it selected.
    show.selection.Clear(SelectionEntityKind::kEvent);
    show.selection.Clear(SelectionEntityKind::kCue);
    if (event) show.selection.SetSingle(SelectionEntityKind::kEvent, "evt-1");
    if (cue) show.selection.SetSingle(SelectionEntityKind::kCue, "c1");
  }

  ShowProject show = ShowProject::CreateEmpty();
  ui::RibbonToolState tools;
};

TEST_F(RibbonPopoverDispatchTest, EachActionFindsItsPopover) {
  // Host, view and id have to agree: "ribbon.main.events.add" opens nothing in the tracks view. In
  // the events view a fade opens with either an event or a cue selected and is refused with
  // neither, whereas the delay row in the sequences view needs a cue and is refused with only an
  // event.
  const struct {
    RibbonHost host;
    TableView view;
    const char* id;
    bool event;
    bool cue;
    const char* kind;  // empty: no popover
  } cases[] = {
      // 1 add events
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.add", false, false,
       "add-events."},
      {RibbonHost::kSide, TableView::kEvents, "ribbon.side.events.add", false, false, ""},
      {RibbonHost::kMain, TableView::kTracks, "ribbon.main.events.add", false, false, ""},
      // 2 nudge step
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.nudgestep", false, false,
       "move-nudge."},
      {RibbonHost::kMain, TableView::kTracks, "ribbon.main.events.nudgestep", false, false, ""},
      {RibbonHost::kMain, TableView::kTracks, "ribbon.main.tracks.nudgestep", false, false, ""},
      // 3 copy mode
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.copy", false, false,
       "copy-mode."},
      {RibbonHost::kSide, TableView::kEvents, "ribbon.side.events.copy", false, false, ""},
      // 4 event columns
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.columns", false, false,
       "event-table-columns."},
      {RibbonHost::kMain, TableView::kCues, "ribbon.main.cues.columns", false, false, ""},
      // 5 add cues, from either ribbon
      {RibbonHost::kSide, TableView::kCues, "ribbon.side.cues.add", false, false, "add-cues."},
      {RibbonHost::kMain, TableView::kCues, "ribbon.main.cues.add", false, false, "add-cues."},
      {RibbonHost::kSide, TableView::kSequences, "ribbon.side.sequences.add", false, false, ""},
      {RibbonHost::kSide, TableView::kCues, "ribbon.main.cues.add", false, false, ""},
      // 6 fade of an event, 8 fade of a cue
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.fade", true, false, "fade-delay"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.fade", false, true, "fade-delay"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.fade", false, false, ""},
      {RibbonHost::kSide, TableView::kCues, "ribbon.side.cues.fade", false, true, "fade-delay"},
      // 7 cue notes
      {RibbonHost::kSide, TableView::kCues, "ribbon.side.cues.notes", false, true, "notes"},
      {RibbonHost::kSide, TableView::kCues, "ribbon.side.cues.notes", false, false, ""},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.notes", false, true, ""},
      // 9 delay of a cue
      {RibbonHost::kSide, TableView::kSequences, "ribbon.side.sequences.delay", false, true,
       "fade-delay"},
      {RibbonHost::kSide, TableView::kSequences, "ribbon.side.sequences.delay", true, false, ""},
      // no popover at all
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.delete", true, true, ""},
      {RibbonHost::kMain, TableView::kEvents, "", true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Select(c.event, c.cue);
    RibbonPopoverPresentation out;
    // The presentation starts out filled so that a refusal can be seen to reset it; a leftover row
    // would also make Kind return "other" instead of an empty text.
    out.title = "stale";
    out.items.push_back(MakePopoverPrimitive(PopoverStatusRow{.id = "stale"}));
    const bool opened =
        TryBuildRibbonPopoverPresentation(show, tools, {}, c.view, c.host, c.id, out, nullptr);
    // The kind column doubles as the expected result: an empty text means that no popover opens.
    EXPECT_EQ(opened, c.kind[0] != '\0');
    EXPECT_EQ(Kind(out), c.kind);
    if (opened) {
      EXPECT_EQ(out.popoverId, c.id);
    } else {
      // A refusal leaves a blank presentation with its default size, unlike the cue notes and
      // duration builders, which do not touch the object when called directly.
      EXPECT_EQ(out.popoverId, "");
      EXPECT_EQ(out.title, "");
      EXPECT_EQ(out.preferredWidth, 280);
      EXPECT_EQ(out.preferredHeight, 148);
      EXPECT_TRUE(out.items.empty());
      EXPECT_TRUE(out.initialValues.empty());
    }
  }
}

// Both the type and the id must match, and the result is null when no item does. The pointer
// refers into out.items, so callers keep the presentation in a named variable for as long as they
// use it.
template <typename Item>
const Item* Find(const RibbonPopoverPresentation& out, const std::string& id) {
  for (const PopoverPrimitive& primitive : out.items) {
    const auto* item = std::get_if<Item>(&primitive.value);
    if (item != nullptr && item->id == id) return item;
  }
  return nullptr;
}

RibbonPopoverPresentation Build(const ShowProject& show, const ui::RibbonToolState& tools,
                                const ui::EventTableColumnVisibility& columns,
                                const std::string& id) {
  // A failed EXPECT_TRUE does not end the test; the presentation is returned anyway, and the null
  // check after Find in the caller is what stops it.
  RibbonPopoverPresentation out;
  EXPECT_TRUE(TryBuildRibbonPopoverPresentation(show, tools, columns, TableView::kEvents,
                                                RibbonHost::kMain, id, out, nullptr));
  return out;
}

TEST_F(RibbonPopoverDispatchTest, ToolSettingsReachTheirPopovers) {
  // Only mode 1 preselects the cursor option; 0, 2 and the negative value all leave it off.
  for (const int mode : {1, 0, 2, -1}) {
    tools.copyMode = mode;
    const RibbonPopoverPresentation out = Build(show, tools, {}, "ribbon.main.events.copy");
    const auto* cursor = Find<PopoverOptionRow>(out, "copy-mode.cursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->selectedByDefault, mode == 1) << mode;
  }

  // The text is expected back exactly as set, without a leading zero being added.
  tools.nudgeStepText = ".5s";
  const RibbonPopoverPresentation nudge = Build(show, tools, {}, "ribbon.main.events.nudgestep");
  const auto* step = Find<PopoverControlGroup>(nudge, "move-nudge.step");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->fieldText, ".5s");

  // On and off values are mixed so that a swapped pair of neighbouring columns would show up in
  // the text compared below.
  const ui::EventTableColumnVisibility columns{.region = false,
                                               .duration = true,
                                               .cueDelay = false,
                                               .cueFollow = true,
                                               .cueCommand = false,
                                               .cueNotes = true,
                                               .absoluteTime = true};
  const RibbonPopoverPresentation out = Build(show, tools, columns, "ribbon.main.events.columns");
  const auto* toggles = Find<PopoverToggleRow>(out, "event-table-columns.toggles");
  ASSERT_NE(toggles, nullptr);
  std::string shown;
  for (const PopoverToggleButton& toggle : toggles->buttons) {
    // The prefix "event-table-columns." is 20 characters long, so "event-table-columns.duration"
    // is cut to "duration". An id shorter than that would make substr throw.
    if (toggle.onByDefault) shown += toggle.id.substr(20) + " ";
  }
  // The text follows the order of the buttons, so it checks their order as well as their state;
  // the final space comes from the one added after each id.
  EXPECT_EQ(shown, "duration cue-follow cue-notes ");
  // The absolute time setting has a checkbox of its own and does not appear among the toggles.
  const auto* absolute = Find<PopoverCheckbox>(out, "event-table-columns.display-absolute-time");
  ASSERT_NE(absolute, nullptr);
  EXPECT_TRUE(absolute->checkedByDefault);
}

}  // namespace
}  // namespace vlt3
