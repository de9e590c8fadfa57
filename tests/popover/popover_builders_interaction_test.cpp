// Built requests opened in the popover manager on the host window system and driven by pointer
// and keys, as a user drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "popover/about_popover.h"
#include "popover/add_cues_popover.h"
#include "popover/add_events_popover.h"
#include "popover/color_and_cue_number_popovers.h"
#include "popover/cue_edit_popovers.h"
#include "popover/cue_target_popovers.h"
#include "popover/edit_setting_popovers.h"
#include "popover/peer_sync_state_popover.h"
#include "popover/popover_item_rules.h"
#include "popover/table_cell_list_popover.h"
#include "popover/time_keypad_popovers.h"
#include "popover_manager_fixture.h"
#include "support/comma_locale.h"

namespace vlt3::testing {
namespace {

using Strings = std::vector<std::string>;
using PartKind = PopoverPrimitivePart;

// Each test opens a built request, presses parts by id and reads back the manager's state or the
// recorded close reason. Presses go through the manager's own pointer handling at the laid-out
// positions, so a hidden control cannot be driven by accident.
class BuilderDriveTest : public PopoverHostTest {
 protected:
  // Opens the request with its onDismiss recording the reason, and paints it once.
  void OpenBuilt(PopoverOpenRequest request) {
    // Both fields are overwritten here, whatever the builder or the test had put there. A request
    // passed to UpdateOpenRequest does not come this way and has to bring its own.
    request.anchor = RECT{100, 40, 160, 64};
    request.onDismiss = [this](PopoverDismissReason reason) { closeReason = reason; };
    ASSERT_TRUE(manager_.Open(std::move(request)));
    Paint();
  }

  Strings VisibleIds() {
    // Painting first brings the layout up to date with the last press; without it the ids could
    // belong to the previous state.
    Paint();
    Strings ids;
    for (const auto& item : manager_.Layout().items) ids.push_back(item.id);
    return ids;
  }

  Strings VisibleParts(const std::string& itemId, PartKind part) {
    Paint();
    Strings ids;
    // An item that is not laid out gives an empty list, the same as an item without such parts.
    if (const auto* item = Laid(itemId)) {
      // The item's part ids, kinds and rectangles are parallel arrays, so one index serves all
      // three.
      for (std::size_t i = 0; i < item->partIds.size(); ++i) {
        if (item->parts[i] == part) ids.push_back(item->partIds[i]);
      }
    }
    return ids;
  }

  // A pointer press on the part with that id, or on the item's body when partId is empty.
  bool Press(const std::string& itemId, const std::string& partId = "") {
    Paint();
    const auto* item = Laid(itemId);
    if (item == nullptr) return false;
    // Without a part the press lands 40 pixels in and 2 below the item's top edge, which is where
    // an option row is pressed to choose or fold it.
    POINT point{item->rect.left + 40, item->rect.top + 2};
    if (!partId.empty()) {
      bool found = false;
      for (std::size_t i = 0; i < item->partIds.size() && !found; ++i) {
        if (item->partIds[i] != partId) continue;
        point = Inside(item->partRects[i]);
        found = true;
      }
      // A part that is not laid out ends the press here, so it does not fall back to the item's
      // body.
      if (!found) return false;
    }
    manager_.HandlePointerDown(point);
    manager_.HandlePointerUp(point);
    return true;
  }

  // Presses a text field and types into the native editor in place of what it held.
  void TypeInto(const std::string& itemId, PartKind part, const std::string& partId,
                const std::string& text) {
    Paint();
    ASSERT_TRUE(manager_.HandlePointerDown(Inside(this->Part(itemId, part, partId))));
    HWND editor = manager_.TextEditor().SingleLineEditor();
    ASSERT_TRUE(system_.IsVisibleOnScreen(editor)) << itemId;
    // The text is cleared from outside the editor, so the manager is told of the change by hand
    // before the typing starts. The typed text is not committed here; tests that need it in the
    // state at once call CommitTextEdit, others let the next press or Enter do it.
    system_.SetWindowText(editor, "");
    manager_.HandleNativeTextChanged(editor);
    ASSERT_TRUE(system_.Type(text).ok);
  }

  bool Closed() const { return closeReason.has_value(); }

  // Empty until a popover is dismissed. It keeps the last reason when another popover opens, so
  // tests that open several reset it in between.
  std::optional<PopoverDismissReason> closeReason;
};

TEST_F(BuilderDriveTest, AddEventsModesShowTheirNestedControlsAndChipsSelect) {
  for (const bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "comma locale" : "C locale");
    std::optional<test::ScopedCommaLocale> locale;
    if (comma) locale.emplace();  // the hidden position must not follow the process locale
    // The previous round ended with a close, and its reason would otherwise still be here.
    closeReason.reset();
    OpenBuilt(BuildAddEventsPopoverRequest(
        {.absolutePositionSeconds = 0.1, .multiEventCount = 4, .cuePlan = {{1.0, false}}}));
    // Seventeen significant digits let 0.1 be read back as exactly the same double, and the
    // separator must be a point under the comma locale too.
    EXPECT_EQ(manager_.State().initialValues.at("add-events.absolute-position-seconds"),
              "0.10000000000000001");
    // The leading caption is the panel's own title, so the manager lays out what follows it.
    EXPECT_EQ(VisibleIds(), (Strings{"add-events.single", "add-events.single.cue",
                                     "add-events.multi", "add-events.footer.single"}));

    ASSERT_TRUE(Press("add-events.multi"));
    // Choosing the other mode hides the single cue field, shows the several-events controls and
    // swaps the footer for its own.
    EXPECT_EQ(VisibleIds(), (Strings{"add-events.single", "add-events.multi",
                                     "add-events.multi.count", "add-events.multi.interval",
                                     "add-events.multi.start", "add-events.multi.step",
                                     "add-events.multi.preview", "add-events.footer.multi"}));
    // Typing has to survive the commit exactly as entered, unit included; the chip pressed
    // afterwards replaces it. That chip's id has two dots in a row because its own name is ".5s".
    TypeInto("add-events.multi.interval", PartKind::kField, "add-events.multi.interval.field",
             "0.25s");
    manager_.CommitTextEdit();
    EXPECT_EQ(manager_.State().textValues.at("add-events.multi.interval.field"), "0.25s");
    ASSERT_TRUE(Press("add-events.multi.interval", "add-events.multi.interval.preset..5s"));
    EXPECT_EQ(manager_.State().selectedChoices.at("add-events.multi.interval.presets"),
              "add-events.multi.interval.preset..5s");
    // A chip without a keep rule drops the typed interval.
    EXPECT_FALSE(manager_.State().textValues.contains("add-events.multi.interval.field"));

    std::string pressed;
    // A copy of the open request with only the footer callback replaced. It carries the recording
    // onDismiss along, and the update keeps the chosen mode, so the several-events footer is still
    // there to press.
    PopoverOpenRequest request = manager_.Request();
    request.onFooterButton = [&pressed](const std::string& id, PopoverPrimitiveState&) {
      pressed = id;
      return true;
    };
    ASSERT_TRUE(manager_.UpdateOpenRequest(std::move(request)));
    ASSERT_TRUE(Press("add-events.footer.multi", "add-events.add.multi"));
    EXPECT_EQ(pressed, "add-events.add.multi");
    // The callback returned true, which closes the popover with the reason kProgram.
    EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
    EXPECT_FALSE(manager_.IsOpen());
  }
}

TEST_F(BuilderDriveTest, AddCuesStaticStartLeavesStepChipsInert) {
  // The first half is the control: with a start that allows a step, the very same chip press is
  // recorded, so the missing entry in the second half comes from the static start.
  OpenBuilt(BuildAddCuesPopoverRequest({.addMode = 1, .multiStartPresetId = "next-num"}));
  ASSERT_TRUE(Press("add-cues.multi.step", "add-cues.multi.step.preset.10"));
  EXPECT_EQ(manager_.State().selectedChoices.at("add-cues.multi.step.presets"),
            "add-cues.multi.step.preset.10");
  manager_.Close(PopoverDismissReason::kProgram);

  OpenBuilt(BuildAddCuesPopoverRequest({.addMode = 1, .multiStartPresetId = "static"}));
  ASSERT_TRUE(Press("add-cues.multi.step", "add-cues.multi.step.preset.10"));
  EXPECT_FALSE(manager_.State().selectedChoices.contains("add-cues.multi.step.presets"));
  ASSERT_TRUE(Press("add-cues.footer.multi", "cancel"));
  // The close above left kProgram here, so this can only hold if the cancel button itself closed
  // the second popover.
  EXPECT_EQ(closeReason, PopoverDismissReason::kOutsideOrCancel);
}

// Shared rows for the cue target tests: c2 and c4 are disabled, c3 starts selected, and "verse"
// appears in three spellings so a filter has to ignore case to find them all.
std::vector<SpecificPopoverCueListItem> CueRows() {
  return {{.id = "c1", .label = "1 Intro"},
          {.id = "c2", .label = "2 VERSE", .disabled = true},
          {.id = "c3", .label = "3 verse B", .selected = true},
          {.id = "c4", .label = "4 Outro", .disabled = true},
          {.id = "c5", .label = "5 Verse end"}};
}

// The same tests run on two popovers that differ in their id prefix. The parameter true picks the
// not-found popover, false the one for a single event.
class CueTargetDriveTest : public BuilderDriveTest, public ::testing::WithParamInterface<bool> {
 protected:
  PopoverOpenRequest Build() {
    CueTargetPopoverContext context{.cues = CueRows()};
    return GetParam() ? BuildCueTargetNotFoundPopoverRequest(std::move(context))
                      : BuildCueTargetSinglePopoverRequest(std::move(context));
  }
  std::string ListId() const { return GetParam() ? "cue-target-new.list" : "cue-target.list"; }
  std::string FooterId() const {
    return GetParam() ? "cue-target-new.footer" : "cue-target.footer";
  }
  std::string FieldsId() const {
    return GetParam() ? "cue-target-new.fields" : "cue-target.fields";
  }
};

TEST_P(CueTargetDriveTest, FilterIgnoresAsciiCase) {
  OpenBuilt(Build());
  EXPECT_EQ(VisibleParts(ListId(), PartKind::kListRow), (Strings{"c1", "c2", "c3", "c4", "c5"}));
  TypeInto(ListId(), PartKind::kFilterField, "", "vErSe");
  // c2 matches although it is disabled, so filtering goes by the text and does not drop rows that
  // cannot be chosen.
  EXPECT_EQ(VisibleParts(ListId(), PartKind::kListRow), (Strings{"c2", "c3", "c5"}));
}

TEST_P(CueTargetDriveTest, ApplyReportsTheChosenRow) {
  std::vector<std::string> reports;
  PopoverOpenRequest request = Build();
  request.onFooterButton = [&](const std::string& id, PopoverPrimitiveState& state) {
    // Reading with [] turns a missing entry into an empty string, so a lost choice would show as
    // "clear=/5".
    reports.push_back(id + "=" + state.selectedChoices[ListId()] + "/" +
                      state.textValues["cue-target.number"]);
    // Only apply answers true. The clear button therefore reports and leaves the popover open,
    // which lets one test check both answers.
    return id == "apply";
  };
  OpenBuilt(std::move(request));
  ASSERT_TRUE(Press(ListId(), "c2"));  // disabled: not chosen
  // There is no entry although c3 starts selected, so the state holds what the user chose and not
  // the row's initial mark.
  EXPECT_FALSE(manager_.State().selectedChoices.contains(ListId()));
  ASSERT_TRUE(Press(ListId(), "c5"));
  TypeInto(FieldsId(), PartKind::kField, "cue-target.number", "5");
  // The number typed just before has not been committed by the test, yet the footer callback must
  // already see it.
  ASSERT_TRUE(Press(FooterId(), "clear"));
  EXPECT_FALSE(Closed());
  ASSERT_TRUE(Press(FooterId(), "apply"));
  EXPECT_EQ(reports, (Strings{"clear=c5/5", "apply=c5/5"}));
  EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
}

TEST_P(CueTargetDriveTest, UpAndDownSkipDisabledRows) {
  OpenBuilt(Build());
  ASSERT_TRUE(Press(ListId(), "c1"));
  Strings visited;
  // From c1 the first two steps down skip c2 and c4 and reach c3 and c5; the third stays on c5.
  // Going up gives c3 and c1, and then c1 again, so the selection does not wrap round at either
  // end.
  for (int key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP}) {
    manager_.HandleNavigationKey(key);
    visited.push_back(manager_.State().selectedChoices.at(ListId()));
  }
  EXPECT_EQ(visited, (Strings{"c3", "c5", "c5", "c3", "c1", "c1"}));
}

// The model changed while the popover was open and the main window rebuilt it in place: a cue
// the user had chosen that is now locked, or that the rebuilt list no longer holds (the event's
// track moved to another sequence), must not reach Apply.
TEST_P(CueTargetDriveTest, ApplyAfterARebuildNeverReportsARowNoLongerOffered) {
  struct Case {
    const char* name;
    const char* chosen;
    std::vector<SpecificPopoverCueListItem> rebuiltRows;
    const char* reported;
  };
  // In the last case the rebuilt list marks o2 as selected, yet the report must be empty: the old
  // choice is dropped and the new mark does not take its place.
  const std::vector<Case> cases = {
      {"still offered", "c5", CueRows(), "c5"},
      {"now disabled", "c5", {{.id = "c1"}, {.id = "c5", .disabled = true}}, ""},
      {"gone", "c1", {{.id = "o1"}, {.id = "o2", .selected = true}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dash differs from every expected report, so a callback that never ran is not mistaken
    // for one that found no choice.
    std::string reported = "-";
    const auto onFooter = [&](const std::string& id, PopoverPrimitiveState& state) {
      // Looked up with find, so that reading does not add an empty entry to the state under test.
      const auto chosen = state.selectedChoices.find(ListId());
      reported = chosen == state.selectedChoices.end() ? "" : chosen->second;
      return id == "apply";
    };
    PopoverOpenRequest request = Build();
    request.onFooterButton = onFooter;
    OpenBuilt(std::move(request));
    ASSERT_TRUE(Press(ListId(), c.chosen));
    // The anchor goes in through the context, because the rebuilt request is handed to
    // UpdateOpenRequest and not to OpenBuilt.
    CueTargetPopoverContext context{.anchor = RECT{100, 40, 160, 64}, .cues = c.rebuiltRows};
    PopoverOpenRequest rebuilt = GetParam()
                                     ? BuildCueTargetNotFoundPopoverRequest(std::move(context))
                                     : BuildCueTargetSinglePopoverRequest(std::move(context));
    // The update replaces the whole request, callbacks included, so the footer callback has to be
    // set again or Apply would report nothing.
    rebuilt.onFooterButton = onFooter;
    ASSERT_TRUE(manager_.UpdateOpenRequest(std::move(rebuilt)));
    ASSERT_TRUE(Press(FooterId(), "apply"));
    EXPECT_EQ(reported, c.reported);
    manager_.Close(PopoverDismissReason::kProgram);
  }
}

// The cues were put in order while the several-events popover was open: the rebuilt popover no
// longer offers reassigning, so Apply must not still report that mode.
TEST_F(BuilderDriveTest, CueTargetMultiApplyAfterReassignWasWithdrawnReportsNoReassign) {
  std::string mode = "-";
  const auto onFooter = [&](const std::string&, PopoverPrimitiveState& state) {
    const auto chosen = state.selectedOptions.find("cue-target-multi.mode");
    mode = chosen == state.selectedOptions.end() ? "" : chosen->second;
    return true;
  };
  // The builder gets a copy, so the same context can be changed below and built again, just as the
  // model would change under an open popover.
  CueTargetPopoverContext context{
      .anchor = RECT{100, 40, 160, 64}, .outOfOrder = true, .offerReassign = true};
  PopoverOpenRequest request = BuildCueTargetSingleTrackMultiPopoverRequest(context);
  request.onFooterButton = onFooter;
  OpenBuilt(std::move(request));
  ASSERT_TRUE(Press("cue-target-multi.renumber"));
  // Reassign is the mode in force when the rebuild takes it away; this press has to succeed, or
  // the test would check nothing.
  ASSERT_TRUE(Press("cue-target-multi.reassign"));
  context.outOfOrder = context.offerReassign = false;
  PopoverOpenRequest rebuilt = BuildCueTargetSingleTrackMultiPopoverRequest(context);
  rebuilt.onFooterButton = onFooter;
  ASSERT_TRUE(manager_.UpdateOpenRequest(std::move(rebuilt)));
  const Strings visible = VisibleIds();
  // With the chosen mode gone the popover shows the assign controls again, exactly once, so the
  // user sees a mode that is still offered.
  EXPECT_EQ(std::count(visible.begin(), visible.end(), "cue-target-multi.assign.start"), 1);
  ASSERT_TRUE(Press("cue-target-multi.footer", "apply"));
  EXPECT_NE(mode, "cue-target-multi.reassign");
}

// Bool() runs every CueTargetDriveTest twice, with false for the single event and true for the
// not-found popover.
INSTANTIATE_TEST_SUITE_P(OneEventAndNotFound, CueTargetDriveTest, ::testing::Bool());

// The event's cue was removed (by undo or by the console) while the not-found popover was open:
// the rebuilt popover offers renumbering only disabled, so Apply must not still report that mode,
// nor may a press on the disabled row choose it again.
TEST_F(BuilderDriveTest, CueTargetNotFoundApplyAfterRenumberWasWithdrawnReportsNoRenumber) {
  std::string mode = "-";
  const auto onFooter = [&](const std::string&, PopoverPrimitiveState& state) {
    const auto chosen = state.selectedOptions.find("cue-target-new.mode");
    mode = chosen == state.selectedOptions.end() ? "" : chosen->second;
    return true;
  };
  CueTargetPopoverContext context{.anchor = RECT{100, 40, 160, 64}, .cues = CueRows()};
  PopoverOpenRequest request = BuildCueTargetNotFoundPopoverRequest(context);
  request.onFooterButton = onFooter;
  OpenBuilt(std::move(request));
  ASSERT_TRUE(Press("cue-target-new.renumber"));
  // Proves that renumbering really was the mode before the rebuild; otherwise the final check
  // would pass without testing the withdrawal.
  ASSERT_EQ(manager_.State().selectedOptions.at("cue-target-new.mode"), "cue-target-new.renumber");
  context.canRenumber = false;
  PopoverOpenRequest rebuilt = BuildCueTargetNotFoundPopoverRequest(context);
  rebuilt.onFooterButton = onFooter;
  ASSERT_TRUE(manager_.UpdateOpenRequest(std::move(rebuilt)));
  // The row is still laid out although disabled, so the press is delivered and returns true; only
  // the mode reported by Apply shows that it had no effect.
  ASSERT_TRUE(Press("cue-target-new.renumber"));
  ASSERT_TRUE(Press("cue-target-new.footer", "apply"));
  EXPECT_NE(mode, "cue-target-new.renumber");
}

// A start preset that leaves no room for a step makes both step controls inert: neither a step
// chip nor a typed step may reach the state that Apply reads.
TEST_F(BuilderDriveTest, CueTargetMultiStepTakesInputOnlyWhileTheStartAllowsAStep) {
  struct Case {
    bool crossTrack;
    bool renumber;
    const char* startPreset;
    bool takesInput;
  };
  // Both popovers and both modes appear, each with one start that allows a step and one that does
  // not.
  const Case cases[] = {{false, false, "auto", true},    {false, false, "static", false},
                        {false, true, "next-num", true}, {false, true, "repeat", false},
                        {true, false, "inc-0-1", true},  {true, false, "none", false},
                        {true, true, "auto", true},      {true, true, "next-in-seq", false}};
  for (const Case& c : cases) {
    // Ids are put together from the popover, the mode and the control. The third case, for
    // example, presses "cue-target-multi.renumber.step.preset.10" in
    // "cue-target-multi.renumber.step".
    const std::string p = c.crossTrack ? "cue-target-cross" : "cue-target-multi";
    const std::string mode = p + (c.renumber ? ".renumber" : ".assign");
    SCOPED_TRACE(mode + " " + c.startPreset);
    CueTargetPopoverContext context{.offerReassign = false};
    (c.renumber ? context.renumberStartPresetId : context.assignStartPresetId) = c.startPreset;
    OpenBuilt(c.crossTrack ? BuildCueTargetCrossTrackMultiPopoverRequest(std::move(context))
                           : BuildCueTargetSingleTrackMultiPopoverRequest(std::move(context)));
    // A popover opens in assign mode with its controls showing, so only the renumber controls must
    // be brought up by a press.
    if (c.renumber) {
      ASSERT_TRUE(Press(mode));
    }
    const std::string step = mode + ".step";
    ASSERT_TRUE(Press(step, step + ".preset.10"));
    // Press returned true either way, so the recorded choice is what tells a live chip from an
    // inert one.
    EXPECT_EQ(manager_.State().selectedChoices.contains(step + ".presets"), c.takesInput);
    Paint();
    manager_.HandlePointerDown(Inside(Part(step, PartKind::kField, step + ".field")));
    // The pointer result is not checked; a field that accepts input shows the native editor, and
    // an inert one leaves it hidden.
    EXPECT_EQ(system_.IsVisibleOnScreen(manager_.TextEditor().SingleLineEditor()), c.takesInput);
    manager_.Close(PopoverDismissReason::kProgram);
  }
}

TEST_F(BuilderDriveTest, CueTargetMultiPreviewProviderSeesTheLiveStateAtPaint) {
  CueTargetPopoverContext context;
  context.offerReassign = false;
  context.assignPreviewText = "static";
  Strings seen;
  // Notes the step chip it finds at every call, or a dash when none is chosen, so the test can see
  // which state the painting handed over.
  context.assignPreviewProvider = [&seen](const PopoverPrimitiveState& state) {
    const auto chosen = state.selectedChoices.find("cue-target-multi.assign.step.presets");
    seen.push_back(chosen == state.selectedChoices.end() ? std::string("-") : chosen->second);
    return "step " + seen.back();
  };
  OpenBuilt(BuildCueTargetSingleTrackMultiPopoverRequest(std::move(context)));
  const auto& status = std::get<PopoverPreviewLine>(manager_.Request().primitives.at(1).value);
  EXPECT_TRUE(status.text.ends_with("\u00b7 out of order"));
  ASSERT_TRUE(Press("cue-target-multi.assign.step", "cue-target-multi.assign.step.preset.0-5"));
  // Drops what earlier paints recorded, so the entry read below can only come from the paint that
  // follows the press.
  seen.clear();
  Paint();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "cue-target-multi.assign.step.preset.0-5");
  // The cue list starts folded away.
  const Strings visible = VisibleIds();
  EXPECT_EQ(std::count(visible.begin(), visible.end(), "cue-target-multi.list"), 0);
  ASSERT_TRUE(Press("cue-target-multi.sequence"));
  const Strings expanded = VisibleIds();
  EXPECT_EQ(std::count(expanded.begin(), expanded.end(), "cue-target-multi.list"), 1);
}

TEST_F(BuilderDriveTest, TableCellListClickCallsOnChooseAndTrueCloses) {
  Strings chosen;
  bool answer = false;
  TableCellListPopoverContext context;
  // An empty list id falls back to the "table-cell-list" that the presses below use.
  context.listId = "";
  context.items = {{.id = "seq.1", .label = "Main"},
                   {.id = "seq.2", .label = "Off", .disabled = true},
                   {.id = "seq.3", .label = "Spare", .selected = true}};
  context.onChoose = [&](const std::string& rowId) {
    chosen.push_back(rowId);
    return answer;
  };
  OpenBuilt(BuildTableCellListPopoverRequest(std::move(context)));
  ASSERT_TRUE(Press("table-cell-list", "seq.2"));
  ASSERT_TRUE(Press("table-cell-list", "seq.1"));
  // The callback answered false, so the list stays open with the pressed row recorded as its
  // choice.
  EXPECT_FALSE(Closed());
  EXPECT_EQ(manager_.State().selectedChoices.at("table-cell-list"), "seq.1");
  answer = true;
  ASSERT_TRUE(Press("table-cell-list", "seq.3"));
  // seq.2 is missing because a press on a disabled row does not reach the callback, and seq.3 is
  // reported although it was already the selected row.
  EXPECT_EQ(chosen, (Strings{"seq.1", "seq.3"}));
  EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
}

// The same whether the editor takes the keys itself or the window's key routing hands them over
// first, as on macOS.
TEST_F(BuilderDriveTest, NotesOpensEditingShiftEnterBreaksTheLineAndEnterApplies) {
  for (const bool routed : {false, true}) {
    SCOPED_TRACE(routed ? "routed by the window" : "taken by the editor");
    if (routed) {
      // The filter sees a key before the editor does. It returns 1 when the manager has taken the
      // key, which then goes no further, and 0 to let it through; other messages pass untouched.
      system_.SetKeyFilter([this](MSG* message) {
        return message->message == WM_KEYDOWN &&
                       manager_.HandleTextEditReservedKeyFrom(message->hwnd,
                                                              static_cast<int>(message->wParam))
                   ? 1
                   : 0;
      });
    }
    Strings pressed;
    PopoverOpenRequest request = BuildNotesPopoverRequest({.notesText = "line"});
    // Reports the button together with the notes text in the state, so the check below covers both
    // what Enter activates and what it hands over.
    request.onFooterButton = [&](const std::string& id, PopoverPrimitiveState& state) {
      pressed.push_back(id + "=" + state.textValues["notes.text"]);
      return true;
    };
    closeReason.reset();
    OpenBuilt(std::move(request));
    // No press came before this: opening the popover already starts editing the notes.
    EXPECT_EQ(manager_.ActiveEditKey(), "notes.text");
    HWND editor = manager_.TextEditor().MultiLineEditor();
    ASSERT_TRUE(system_.IsVisibleOnScreen(editor));
    // Ctrl+End puts the caret behind the existing "line", so the break and the new text are added
    // after it.
    ASSERT_TRUE(system_.Key(VK_END, {.control = true}).ok);
    ASSERT_TRUE(system_.Key(VK_RETURN, {.shift = true}).ok);
    ASSERT_TRUE(system_.Type("two").ok);
    EXPECT_TRUE(manager_.IsOpen());
    ASSERT_TRUE(system_.Key(VK_RETURN).ok);
    // The line break reaches the callback as a carriage return and a line feed, the form a Windows
    // multi-line EDIT uses. The plain Enter that submits adds no break of its own.
    EXPECT_EQ(pressed, Strings{"apply=line\r\ntwo"});
    EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
  }
  // The filter refers to this test object, so it is taken out before the object goes away.
  system_.SetKeyFilter(nullptr);
}

// One ordered log for all the callbacks, so a control that also reached a neighbour's callback
// would leave an extra entry.
struct AboutCalls {
  Strings log;
};

// The callbacks keep a reference to calls, so it has to outlive any popover opened from this
// context. onCheckNow is left unset for the tests to add.
AboutPopoverContext AboutContext(AboutCalls& calls) {
  AboutPopoverContext context;
  context.updateAvailable = true;
  context.onViewPeers = [&calls] { calls.log.push_back("peers"); };
  context.onCheckUpdatesAutomaticallyChanged = [&calls](bool on) {
    calls.log.push_back(std::string("auto ") + (on ? "on" : "off"));
  };
  context.onDownloadUpdate = [&calls] { calls.log.push_back("download"); };
  context.onRunServerChanged = [&calls](bool on) {
    calls.log.push_back(std::string("run ") + (on ? "on" : "off"));
  };
  context.onApplyServerPort = [&calls](const std::string& port) {
    calls.log.push_back("port " + port);
  };
  context.onInterfaceScaleChanged = [&calls](int percent) {
    calls.log.push_back("scale " + std::to_string(percent));
  };
  return context;
}

TEST_F(BuilderDriveTest, AboutEachControlReachesOnlyItsCallback) {
  AboutCalls calls;
  OpenBuilt(BuildAboutPopoverRequest(AboutContext(calls)));
  TypeInto("about.server.port-row", PartKind::kField, "about.server.port", "49000");
  ASSERT_TRUE(Press("about.server.port-row", "about.server.apply"));
  // The port arrives as typed, without a commit by the test, and a second callback would have
  // added another entry.
  EXPECT_EQ(calls.log, Strings{"port 49000"});
  ASSERT_TRUE(Press("about.display.scale", "about.display.scale.chip.5"));
  EXPECT_EQ(manager_.State().selectedChoices.at("about.display.scale.group"),
            "about.display.scale.chip.5");
  EXPECT_TRUE(manager_.IsOpen());
  ASSERT_TRUE(Press("about.server.port-row", "about.server.run"));
  ASSERT_TRUE(Press("about.updates.controls", "about.updates.automatic"));
  ASSERT_TRUE(Press("about.updates.download-row", "about.updates.download"));
  ASSERT_TRUE(Press("about.server.peer-state.view-row", "about.server.peer-state.view-peers"));
  // The log keeps the order of the presses with one entry for each. Both switches report off on
  // their first press, so they were on when the popover opened.
  EXPECT_EQ(calls.log,
            (Strings{"port 49000", "scale 175", "run off", "auto off", "download", "peers"}));
  EXPECT_FALSE(Closed());
}

TEST_F(BuilderDriveTest, AboutCheckNowReachesItsCallbackAlsoWhenItRefreshesThePopover) {
  AboutCalls calls;
  AboutPopoverContext context = AboutContext(calls);
  // Runs while the manager is still handling the press and replaces the very request that called
  // it, so the manager has to cope with its request changing underneath.
  context.onCheckNow = [this, &calls] {
    calls.log.push_back("check");
    // The main window answers by rebuilding the open popover in place.
    AboutPopoverContext running = AboutContext(calls);
    running.updateCheckRunning = true;
    running.updateStatusText = "Checking...";
    PopoverOpenRequest refreshed = BuildAboutPopoverRequest(std::move(running));
    // Anchor and dismissal callback come from the open request, because the builder knows neither;
    // without them the later check on the close reason would have nothing to read.
    refreshed.anchor = manager_.Request().anchor;
    refreshed.onDismiss = manager_.Request().onDismiss;
    manager_.UpdateOpenRequest(std::move(refreshed));
  };
  OpenBuilt(BuildAboutPopoverRequest(std::move(context)));
  TypeInto("about.server.port-row", PartKind::kField, "about.server.port", "1234");
  // The committed port is user input that the rebuild must not lose; it is looked up again after
  // the refresh.
  manager_.CommitTextEdit();
  ASSERT_TRUE(Press("about.updates.controls", "about.updates.check-now"));
  EXPECT_EQ(calls.log, Strings{"check"});
  ASSERT_TRUE(manager_.IsOpen());
  const auto& controls = std::get<PopoverInlineSettingsRow>(
      popover_internal::FindPrimitiveById(manager_.Request().primitives, "about.updates.controls")
          ->value);
  // Read from the manager's current request, which proves that the rebuilt version replaced the
  // original.
  EXPECT_TRUE(controls.button.disabled);
  EXPECT_EQ(manager_.State().textValues.at("about.server.port"), "1234");
  // Now disabled: a second press does nothing.
  ASSERT_TRUE(Press("about.updates.controls", "about.updates.check-now"));
  EXPECT_EQ(calls.log, Strings{"check"});
  EXPECT_FALSE(Closed());
}

TEST_F(BuilderDriveTest, AboutApplyWithoutPortCallbackFallsThroughToTheGenericActivation) {
  AboutCalls calls;
  AboutPopoverContext context = AboutContext(calls);
  context.onApplyServerPort = nullptr;
  OpenBuilt(BuildAboutPopoverRequest(std::move(context)));
  ASSERT_TRUE(Press("about.server.port-row", "about.server.apply"));
  // No callback is set for the port, so nothing is logged, but the press still moves the focus to
  // the button as it would for an ordinary one.
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(manager_.State().focusPartId, "about.server.apply");
}

TEST_F(BuilderDriveTest, PeerResetPassesTheWholePeerId) {
  Strings resets;
  PeerSyncStatePopoverContext context;
  // The id holds dashes, digits and a character that is two bytes in UTF-8, so cutting or
  // splitting it anywhere would show in the result.
  const std::string longId = "grandMA3-\u00fcber-console-42";
  context.rows = {{"one", 1}, {longId, 9}, {"", 0}};
  context.onResetPeer = [&resets](const std::string& id) { resets.push_back(id); };
  OpenBuilt(BuildPeerSyncStatePopoverRequest(std::move(context)));
  ASSERT_TRUE(Press("peer-sync-state.row." + longId, "peer-sync-state.reset." + longId));
  // A peer with an empty id still has its own row and button: their ids end right after the dot,
  // and the callback receives the empty string.
  ASSERT_TRUE(Press("peer-sync-state.row.", "peer-sync-state.reset."));
  EXPECT_EQ(resets, (Strings{longId, ""}));
  EXPECT_FALSE(Closed());
}

// Reset runs as the main window wires it: the peer row's button opens a confirmation list in
// place of the peer popover, and confirming resets the peer and opens the peer popover again
// from inside the list's callback. Each step's answer must leave the popover it opened alone.
TEST_F(BuilderDriveTest, PeerResetConfirmationChainEndsOnTheRefreshedPeerList) {
  std::vector<PeerSyncStateRow> stored = {{"one", 3}, {"two", 7}};
  Strings resets;
  // Declared before the confirmation because the two open each other. The confirmation refers to
  // this variable, which is filled further down, before anything is pressed.
  std::function<PopoverOpenRequest()> peers;
  auto confirmation = [&](const std::string& peerId) {
    TableCellListPopoverContext context;
    context.popoverId = "status.peer-sync-reset";
    context.items = {{.id = "reset", .label = "Reset " + peerId}, {.id = "keep", .label = "Keep"}};
    // The peer id is captured by value, since the parameter is gone by the time a row is pressed;
    // the shared lists are captured by reference so their changes are seen.
    context.onChoose = [&, peerId](const std::string& rowId) {
      if (rowId != "reset") return true;
      resets.push_back(peerId);
      std::erase_if(stored, [&](const PeerSyncStateRow& row) { return row.peerId == peerId; });
      // The new peer popover opens while the list's callback is still running. The true returned
      // next is the answer for the list and must not close the popover that has just opened.
      OpenBuilt(peers());
      return true;
    };
    return BuildTableCellListPopoverRequest(std::move(context));
  };
  peers = [&] {
    PeerSyncStatePopoverContext context;
    context.popoverId = "status.peer-sync-state";
    context.rows = stored;
    // Opens the confirmation from inside the peer popover's own callback, in the same place on the
    // screen.
    context.onResetPeer = [&](const std::string& peerId) { OpenBuilt(confirmation(peerId)); };
    return BuildPeerSyncStatePopoverRequest(std::move(context));
  };
  OpenBuilt(peers());
  ASSERT_TRUE(Press("peer-sync-state.row.two", "peer-sync-state.reset.two"));
  ASSERT_TRUE(manager_.IsOpen());
  EXPECT_EQ(manager_.Request().id, "status.peer-sync-reset");
  // Confirming removes "two" from the stored rows before the peer list is built again, so only the
  // row for "one" is left to show.
  ASSERT_TRUE(Press("table-cell-list", "reset"));
  EXPECT_EQ(resets, Strings{"two"});
  ASSERT_TRUE(manager_.IsOpen());
  EXPECT_EQ(manager_.Request().id, "status.peer-sync-state");
  EXPECT_EQ(VisibleIds(), Strings{"peer-sync-state.row.one"});
  // Keeping instead closes the confirmation and resets nothing.
  ASSERT_TRUE(Press("peer-sync-state.row.one", "peer-sync-state.reset.one"));
  // Cleared here so that the reason checked below comes from the press on the keep row and not
  // from an earlier popover of the chain.
  closeReason.reset();
  ASSERT_TRUE(Press("table-cell-list", "keep"));
  EXPECT_EQ(resets, Strings{"two"});
  EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
  EXPECT_FALSE(manager_.IsOpen());
}

TEST_F(BuilderDriveTest, ColorPickerOneSelectionSpansTheThreeGrids) {
  std::string custom;
  PopoverOpenRequest request = BuildColorPickerPopoverRequest(
      {.usedColors = {0x111111}, .saturatedColors = {0x222222}, .pastelColors = {0x333333}});
  request.onFooterButton = [&custom](const std::string& id, PopoverPrimitiveState&) {
    custom = id;
    return false;
  };
  OpenBuilt(std::move(request));
  ASSERT_TRUE(Press("color-picker.used.swatches", "color-picker.used.swatches.color.0"));
  ASSERT_TRUE(Press("color-picker.pastel-defaults.swatches",
                    "color-picker.pastel-defaults.swatches.color.0"));
  // The whole map is compared: the three grids write to one shared key, so the pastel choice
  // replaces the used colour and no second entry remains.
  EXPECT_EQ(manager_.State().selectedChoices,
            (std::unordered_map<std::string, std::string>{
                {"color-picker.swatches", "color-picker.pastel-defaults.swatches.color.0"}}));
  ASSERT_TRUE(Press("color-picker.footer", "custom"));
  EXPECT_EQ(custom, "custom");
  // The footer callback answered false, so the popover stays open behind whatever the custom
  // button brings up.
  EXPECT_FALSE(Closed());
}

TEST_F(BuilderDriveTest, TrackCueNumberModeAndChipReadBack) {
  std::string readBack;
  PopoverOpenRequest request =
      BuildTrackAssignCuesPopoverRequest({.mode = TrackCueAssignmentMode::kNone});
  request.onFooterButton = [&readBack](const std::string& id, PopoverPrimitiveState& s) {
    readBack = id + " " + s.selectedOptions["track-new-cue-number.mode"] + " " +
               s.selectedChoices["track-new-cue-number.auto.value"];
    return true;
  };
  OpenBuilt(std::move(request));
  // With the mode none neither the automatic presets nor the static number field is laid out;
  // choosing auto below makes its chips available to press.
  EXPECT_EQ(VisibleIds(), (Strings{"track-new-cue-number.none", "track-new-cue-number.auto",
                                   "track-new-cue-number.static", "track-new-cue-number.footer"}));
  ASSERT_TRUE(Press("track-new-cue-number.auto"));
  // The chip sits in the secondary row but is stored under the value key that Apply reads, the
  // same for whichever row it was taken from.
  ASSERT_TRUE(Press("track-new-cue-number.auto.presets.secondary",
                    "track-new-cue-number.auto.preset.inc-0-01"));
  ASSERT_TRUE(Press("track-new-cue-number.footer", "track-new-cue-number.apply"));
  EXPECT_EQ(readBack,
            "track-new-cue-number.apply track-new-cue-number.auto "
            "track-new-cue-number.auto.preset.inc-0-01");
  EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
}

// The leading caption header is never shown in a panel, so the lists start below it.
TEST_F(BuilderDriveTest, EventTokenOtherRowOpensFoldedAndSharesTheOneSelection) {
  OpenBuilt(BuildEventTokenPopoverRequest({.currentToken = "Go"}));
  EXPECT_EQ(VisibleIds(), (Strings{"event-token.frequent", "event-token.all"}));
  ASSERT_TRUE(Press("event-token.all"));
  EXPECT_EQ(VisibleIds(),
            (Strings{"event-token.frequent", "event-token.all", "event-token.all.tokens"}));
  ASSERT_TRUE(Press("event-token.all.tokens", "event-token.all.tokens.chip.3"));
  // The only entry uses the key shared by both lists, so a token from the folded list is not
  // stored as a second choice beside a frequent one.
  EXPECT_EQ(manager_.State().selectedChoices,
            (std::unordered_map<std::string, std::string>{
                {"event-token.tokens", "event-token.all.tokens.chip.3"}}));
}

// A keypad chip types its symbol at every press, also when it is already the selected chip.
TEST_F(BuilderDriveTest, KeypadChipsReportTheirSymbolAtEveryPress) {
  // One keypad to try: its request, the row that holds the chips, the chip to press and the symbol
  // it should report.
  struct Keypad {
    PopoverOpenRequest request;
    std::string row;
    std::string chip;
    std::string symbol;
  };
  Keypad keypads[] = {
      {BuildTimecodeInputSinglePopoverRequest({.popoverId = "tc"}), "timecode-single.symbols",
       "timecode-single.symbols.chip.4", ":"},
      {BuildFadeDelayInputPopoverRequest({.popoverId = "fd", .hasSourceChoice = true}),
       "fade-delay.symbols", "fade-delay.symbols.chip.6", "/"},
  };
  for (Keypad& keypad : keypads) {
    Strings typed;
    keypad.request.onTokenChip = [&typed](const std::string& id, const std::string& token,
                                          PopoverPrimitiveState&) {
      typed.push_back(id + " " + token);
      return false;
    };
    // Closes the keypad of the previous round, since these callbacks answer false and leave it
    // open. The reason is reset afterwards because this close may record one.
    manager_.Close(PopoverDismissReason::kProgram);
    closeReason.reset();
    OpenBuilt(std::move(keypad.request));
    ASSERT_TRUE(Press(keypad.row, keypad.chip));
    // The second press finds the chip already selected. It has to report again, or a symbol such
    // as ":" could not be typed twice in a row.
    ASSERT_TRUE(Press(keypad.row, keypad.chip));
    const std::string once = keypad.chip + " " + keypad.symbol;
    EXPECT_EQ(typed, (Strings{once, once})) << keypad.row;
    EXPECT_FALSE(Closed()) << keypad.row;
  }
}

TEST_F(BuilderDriveTest, TimecodeMultiFoldingTheRangeHidesOnlyTheStart) {
  OpenBuilt(BuildTimecodeInputMultiPopoverRequest(
      {.popoverId = "tc", .startText = "1:00", .stepText = "1s", .stepPresetLabel = "None"}));
  // The builder adds ".multi" to the given popover id.
  EXPECT_EQ(manager_.Request().id, "tc.multi");
  // The range starts unfolded, so this press closes it: the start field goes, while the step and
  // the preview stay.
  ASSERT_TRUE(Press("timecode-multi.range"));
  EXPECT_EQ(VisibleIds(), (Strings{"timecode-multi.range", "timecode-multi.step",
                                   "timecode-multi.preview", "timecode-multi.footer"}));
  ASSERT_TRUE(Press("timecode-multi.footer", "cancel"));
  EXPECT_EQ(closeReason, PopoverDismissReason::kOutsideOrCancel);
}

// A trigger outside the three modes starts with nothing chosen; each mode then shows its own
// seconds field, and a text typed in one does not leak into the other.
TEST_F(BuilderDriveTest, CueFollowShowsOnlyTheChosenModesSecondsFieldWithItsOwnText) {
  // The value 3 names none of the three modes, so neither seconds field is shown until one of them
  // is pressed.
  OpenBuilt(BuildCueFollowPopoverRequest(
      {.preferredSize = {280, 180}, .trigger = static_cast<CueTrigger>(3), .secondsText = "2"}));
  EXPECT_EQ(VisibleIds(), (Strings{"cue-follow.none", "cue-follow.time", "cue-follow.follow",
                                   "cue-follow.footer"}));
  ASSERT_TRUE(Press("cue-follow.time"));
  EXPECT_EQ(VisibleIds(), (Strings{"cue-follow.none", "cue-follow.time", "cue-follow.time.value",
                                   "cue-follow.follow", "cue-follow.footer"}));
  TypeInto("cue-follow.time.value", PartKind::kField, "cue-follow.time.value.field", "7.5");
  manager_.CommitTextEdit();
  ASSERT_TRUE(Press("cue-follow.follow"));
  EXPECT_EQ(VisibleIds(), (Strings{"cue-follow.none", "cue-follow.time", "cue-follow.follow",
                                   "cue-follow.follow.value", "cue-follow.footer"}));
  // The time field's text stays in the state after its field is hidden, and the follow field has
  // no entry. The "2" it was opened with is not listed either, so this map holds typed text only.
  EXPECT_EQ(manager_.State().textValues,
            (std::unordered_map<std::string, std::string>{{"cue-follow.time.value.field", "7.5"}}));
}

// A mode past the static number counts as auto numbering; the static number comes back as
// typed, whatever it holds, for the opener to check.
TEST_F(BuilderDriveTest, TrackCueNumberUnknownModeStartsAsAutoAndTypedStaticTextReadsBack) {
  std::string readBack;
  // The value 9 lies outside the known modes and must open like auto, with both preset rows
  // showing.
  PopoverOpenRequest request = BuildTrackAssignCuesPopoverRequest(
      {.mode = static_cast<TrackCueAssignmentMode>(9), .staticCueNumberText = "12.5"});
  request.onFooterButton = [&readBack](const std::string& id, PopoverPrimitiveState& s) {
    readBack = id + " " + s.selectedOptions["track-new-cue-number.mode"] + " " +
               s.textValues["track-new-cue-number.static.cue.field"];
    return true;
  };
  OpenBuilt(std::move(request));
  EXPECT_EQ(VisibleIds(), (Strings{"track-new-cue-number.none", "track-new-cue-number.auto",
                                   "track-new-cue-number.auto.presets.primary",
                                   "track-new-cue-number.auto.presets.secondary",
                                   "track-new-cue-number.static", "track-new-cue-number.footer"}));
  ASSERT_TRUE(Press("track-new-cue-number.static"));
  // Neither a number nor trimmed to one: the comma and the trailing letter have to come back
  // unchanged in place of the "12.5" the field opened with.
  TypeInto("track-new-cue-number.static.fields", PartKind::kField,
           "track-new-cue-number.static.cue.field", "1,5x");
  ASSERT_TRUE(Press("track-new-cue-number.footer", "track-new-cue-number.apply"));
  EXPECT_EQ(readBack, "track-new-cue-number.apply track-new-cue-number.static 1,5x");
  EXPECT_EQ(closeReason, PopoverDismissReason::kProgram);
}

// What the user typed and chose reaches the opener's footer callback under the keys it reads,
// whether Apply is pressed or Enter submits from the field being typed in.
TEST_F(BuilderDriveTest, SubmittedFormsHandTheCallerTheTypedTextAndTheChosenChip) {
  // One popover to fill in: the request, the steps a user takes in it, and the line its footer
  // callback should produce.
  struct Form {
    PopoverOpenRequest request;
    std::function<void()> drive;
    std::string expected;  // the button, then each key below that the state holds, with its value
  };
  // The line lists values in this order, whatever the order of the presses. A key the state lacks
  // is left out, so an unexpected leftover, such as a start preset after a start was typed, would
  // make the line differ.
  const Strings keys = {"cue-renumber.start.field",
                        "cue-renumber.start.presets",
                        "cue-renumber.step.presets",
                        "timecode-multi.start.field",
                        "timecode-multi.step.presets",
                        "timecode-multi.step.secondary-presets",
                        "cue-follow.mode",
                        "cue-follow.follow.value.field"};
  std::string previewSaw;
  // The provider copies what it finds in the start field each time it is asked. It returns that
  // text as the preview, and the last line of the test reads the copy.
  PopoverOpenRequest renumber = BuildCueRenumberPopoverRequest(
      {.popoverId = "rn",
       .preferredSize = {380, 180},
       .showStep = true,
       .startPresetId = "current",
       .startText = "1",
       .stepPresetId = "1",
       .stepText = "1",
       .previewProvider = [&previewSaw](const PopoverPrimitiveState& state) {
         const auto typed = state.textValues.find("cue-renumber.start.field");
         previewSaw = typed != state.textValues.end() ? typed->second : "";
         return previewSaw;
       }});
  PopoverOpenRequest timecode = BuildTimecodeInputMultiPopoverRequest(
      {.popoverId = "tc", .startText = "00:00:01.00", .stepText = "1s", .spreadLabel = "Spread"});
  // Names the button that Enter stands for, as an opener would. The renumber form needs none here,
  // because it is submitted by pressing Apply.
  timecode.submitButtonId = "set";
  PopoverOpenRequest follow = BuildCueFollowPopoverRequest(
      {.preferredSize = {280, 180}, .trigger = CueTrigger::kGo, .secondsText = "2"});
  follow.submitButtonId = "cue-follow.apply";
  // In the two forms submitted by Enter, the typed field comes last, so the key is sent while its
  // editor is still active. The value has not been committed by the test at that point, and it
  // must still be in the submitted line.
  Form forms[] = {
      {std::move(renumber),
       [this] {
         TypeInto("cue-renumber.start", PartKind::kField, "cue-renumber.start.field", "7.5");
         ASSERT_TRUE(Press("cue-renumber.step", "cue-renumber.step.preset.0-5"));
         ASSERT_TRUE(Press("cue-renumber.footer", "cue-renumber.apply"));
       },
       "cue-renumber.apply cue-renumber.start.field=7.5 "
       "cue-renumber.step.presets=cue-renumber.step.preset.0-5"},
      {std::move(timecode),
       [this] {
         ASSERT_TRUE(Press("timecode-multi.step", "timecode-multi.step.preset.2"));
         TypeInto("timecode-multi.start", PartKind::kField, "timecode-multi.start.field", "5");
         ASSERT_TRUE(system_.Key(VK_RETURN).ok);
       },
       "set timecode-multi.start.field=5 timecode-multi.step.presets=timecode-multi.step.preset.2"},
      {std::move(follow),
       [this] {
         ASSERT_TRUE(Press("cue-follow.follow"));
         TypeInto("cue-follow.follow.value", PartKind::kField, "cue-follow.follow.value.field",
                  "1.5");
         ASSERT_TRUE(system_.Key(VK_RETURN).ok);
       },
       "cue-follow.apply cue-follow.mode=cue-follow.follow cue-follow.follow.value.field=1.5"},
  };
  for (Form& form : forms) {
    Strings submitted;
    form.request.onFooterButton = [&](const std::string& id, PopoverPrimitiveState& state) {
      std::string line = id;
      for (const std::string& key : keys) {
        // Typed texts, chosen chips and chosen options live in three separate maps, so every key
        // is looked up in all of them; the modes, for example, are found in the last.
        for (const auto* map :
             {&state.textValues, &state.selectedChoices, &state.selectedOptions}) {
          if (const auto found = map->find(key); found != map->end())
            line += " " + key + "=" + found->second;
        }
      }
      submitted.push_back(line);
      return true;
    };
    manager_.Close(PopoverDismissReason::kProgram);
    closeReason.reset();
    // Copied before the request is moved away, because the failure messages still need it to name
    // the form.
    const std::string id = form.request.id;
    OpenBuilt(std::move(form.request));
    form.drive();
    EXPECT_EQ(submitted, Strings{form.expected}) << id;
    EXPECT_EQ(closeReason, PopoverDismissReason::kProgram) << id;
  }
  // The preview has followed the typing: it last saw the 7.5 entered in the first form and not the
  // "1" the field opened with.
  EXPECT_EQ(previewSaw, "7.5");
}

}  // namespace
}  // namespace vlt3::testing
