// Ribbon actions clicked through the host's window as a user clicks them: the drop-downs toggle
// their popovers, and the copy, paste, lock and renumber rows leave their effect on the show,
// REAPER's undo history and the status bar.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "ribbon_window_fixture.h"

namespace vlt3 {
namespace {

using V = ui::TableView;
using F = SelectionFocusedSurface;

class RibbonClicksTest : public test::RibbonWindowTest {
 protected:
  // Records how the open popover goes away.
  void WatchDismiss() {
    // Works on a copy of the open request and hands it back as an update, so the popover stays
    // open while its dismiss callback is replaced. A popover must already be open, and any
    // callback it had is no longer called.
    PopoverOpenRequest watched = window_->Popovers().Request();
    watched.onDismiss = [this](PopoverDismissReason why) { dismissals_.push_back(why); };
    ASSERT_TRUE(window_->Popovers().UpdateOpenRequest(std::move(watched)));
  }
  // Filled by the callback set in WatchDismiss, in the order in which the dismissals happen.
  std::vector<PopoverDismissReason> dismissals_;
};

// A ribbon action whose press opens a popover: its drop-down part, or the whole action; with a
// popover field being typed into when the press comes.
struct DropCase {
  // The views shown in the two containers when the press comes. The ribbon pressed is named
  // separately by host and view, which together with the name make the action's id.
  V center;
  V side;
  RibbonHost host;
  V view;
  const char* name;
  bool dropPart;
  const char* typedGroup;  // null: no field typed into
};

TEST_F(RibbonClicksTest, ASecondPressOnADropDownClosesItsPopoverAsAToggle) {
  const DropCase cases[] = {
      {V::kEvents, V::kCues, RibbonHost::kMain, V::kEvents, "add", true, nullptr},
      {V::kEvents, V::kCues, RibbonHost::kMain, V::kEvents, "add", true, "add-events.single.cue"},
      {V::kEvents, V::kCues, RibbonHost::kMain, V::kEvents, "copy", true, nullptr},
      {V::kEvents, V::kCues, RibbonHost::kMain, V::kEvents, "nudgestep", false, "move-nudge.step"},
      {V::kEvents, V::kCues, RibbonHost::kMain, V::kEvents, "columns", false, nullptr},
      {V::kEvents, V::kCues, RibbonHost::kSide, V::kCues, "add", true, nullptr},
      {V::kEvents, V::kCues, RibbonHost::kSide, V::kCues, "renumber", false, nullptr},
  };
  // Each width starts from a newly opened window, since actions that fold away when narrow can be
  // reached only after widening.
  for (const bool wide : {false, true}) {
    Open();
    if (wide) Widen();
    for (const DropCase& c : cases) {
      const std::string id = MakeRibbonActionId(c.host, c.view, c.name);
      SCOPED_TRACE(id + (wide ? " wide" : "") + (c.typedGroup != nullptr ? " typing" : ""));
      ShowViews(c.center, c.side);
      SelectTrack("tr-a");
      // Selects something of each kind that the actions work on, so the same setup serves the
      // event rows and the cue rows.
      Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
      Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
      Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-2");
      Repaint();
      RECT shown{};
      // Some actions fold away at the window's first width.
      if (!wide && !RibbonOf(c.host).TryGetActionRect(id, shown)) continue;
      Press(c.host, c.view, c.name, c.dropPart);
      // Without an open popover the second press would open one instead of closing it, so the case
      // stops here if the first press failed.
      ASSERT_EQ(OpenPopoverId(), id);
      // Clicking into the field and typing leaves an edit under way. The second press must still
      // count as a toggle and not just end the edit.
      if (c.typedGroup != nullptr) {
        Repaint();
        RECT field{};
        ASSERT_TRUE(window_->Popovers().TryGetPrimitivePartRect(
            c.typedGroup, PopoverPrimitivePart::kField, std::string(c.typedGroup) + ".field",
            field));
        host_->Windows().Click(Screen(Middle(field)), windowing::MouseButton::kLeft, false);
        host_->Windows().Type("1");
      }
      // The watch is set right before the second press, so the list holds what that press causes
      // and nothing from opening or typing.
      dismissals_.clear();
      WatchDismiss();
      Press(c.host, c.view, c.name, c.dropPart);
      EXPECT_EQ(OpenPopoverId(), "");
      // Exactly one dismissal is expected. If the press first closed the popover as a click
      // outside it and then acted on the button, the reason would be another one and the popover
      // could be open again.
      ASSERT_EQ(dismissals_.size(), 1u);
      EXPECT_EQ(dismissals_[0], PopoverDismissReason::kToggled);
    }
  }

  // A quick second press arrives as a double click: it closes what the first one opened.
  ShowViews(V::kEvents, V::kCues);
  RECT drop{};
  const std::string add = MakeRibbonActionId(RibbonHost::kMain, V::kEvents, "add");
  // The last round of the loop widened the window, so the drop-down part is on show here.
  ASSERT_TRUE(window_->MainRibbon().TryGetActionDropRect(add, drop));
  // The last argument asks for a double click; the single clicks elsewhere pass false.
  host_->Windows().Click(Screen(Middle(drop)), windowing::MouseButton::kLeft, true);
  EXPECT_EQ(OpenPopoverId(), "");
}

// The command show with a region "rg-1" from 0.5 s to 1.5 s around "ev-a".
ShowProject ClickShow() {
  ShowProject show = test::CommandShow();
  TimeRange region;
  region.id = "rg-1";
  region.name = "Intro";
  region.startSeconds = 0.5;
  region.durationSeconds = 1.0;
  show.timecodes[0].ranges.push_back(region);
  return show;
}

// What a host undo must bring back: states, events, regions, cues and REAPER's markers.
std::string ShowShape(const ShowProject& model, const host::HostProject& project) {
  std::ostringstream out;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimeRange& range : timecode.ranges) {
      out << "rg " << range.id << "@" << range.startSeconds << "+" << range.durationSeconds << " ";
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      out << "tr " << track.id << " " << static_cast<int>(track.state) << "[";
      for (const Event& event : track.events) {
        out << event.id << "@" << event.positionSeconds << ">" << event.cueId << " ";
      }
      out << "] ";
    }
  }
  for (const Sequence& sequence : model.sequences) {
    for (const Cue& cue : sequence.cues) out << cue.id << "=" << cue.number << " ";
  }
  for (const host::HostMarker* marker : project.markers) {
    out << "m" << marker->isRegion << "@" << marker->start << "-" << marker->end << " ";
  }
  return out.str();
}

// One press of a ribbon row and what it leaves behind; a paste ends on the surface its command
// gives the pasted items.
struct EffectCase {
  const char* what;
  // The view in the main container; the side container shows the cues in all these cases.
  V center;
  RibbonHost host;
  V view;
  const char* name;
  // Runs before the snapshot and the undo count are taken. A copy or selection made here is
  // therefore part of the starting state and isn't counted as an effect of the press.
  std::function<void(MainWindow&, ShowProject&, host::HostProject&)> setup;
  const char* undoLabel;  // empty: no undo point
  SelectionFocusedSurface focus;
  // Null skips the comparison of the status text.
  const char* status;
  // Runs after the press and before the undo, so it sees the changed show.
  std::function<void(MainWindow&, ShowProject&)> check;
};

TEST_F(RibbonClicksTest, ClipboardStateAndRenumberRowsLeaveTheirEffect) {
  using W = MainWindow;
  using M = ShowProject;
  using P = host::HostProject;
  const auto selectEvent = [](W&, M& m, P&) {
    m.selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
  };
  // The event selection is cleared so that the region is what gets copied.
  const auto selectRegion = [](W&, M& m, P&) {
    m.selection.Clear(SelectionEntityKind::kEvent);
    m.selection.SetSingle(SelectionEntityKind::kRegion, "rg-1");
  };
  const auto selectCue = [](W&, M& m, P&) {
    m.selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
    m.selection.SetSingle(SelectionEntityKind::kCue, "cue-2");
  };
  // SetSingle drops earlier tracks and Add joins the second one, so the state rows must change
  // both.
  const auto selectTracks = [](W&, M& m, P&) {
    m.selection.SetSingle(SelectionEntityKind::kTrack, "tr-a");
    m.selection.Add(SelectionEntityKind::kTrack, "tr-b", false, false);
  };
  const EffectCase cases[] = {
      {"events copy", V::kEvents, RibbonHost::kMain, V::kEvents, "copy", selectEvent, "",
       F::kRibbon, "Copied 1 event",
       [](W& w, M&) {
         // An ASSERT inside a lambda leaves the lambda alone; the loop below carries on with the
         // case.
         ASSERT_EQ(w.EventClipboard().size(), 1u);
         EXPECT_FALSE(w.HasRegionClipboard());
       }},
      {"events paste", V::kEvents, RibbonHost::kMain, V::kEvents, "paste",
       [](W& w, M& m, P& p) {
         // The source is copied first, then the selection moves to the target: timecode "tc-a",
         // track "tr-b". The track held one event, so two after the paste show that it landed
         // there and not on the source track.
         m.selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
         ASSERT_TRUE(w.CopySelectedEventsToClipboard());
         m.selection.Clear(SelectionEntityKind::kEvent);
         m.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
         m.selection.SetSingle(SelectionEntityKind::kTrack, "tr-b");
         p.cursor = 5.0;
       },
       "VLT3: Paste Events", F::kMainTable, "Pasted 1 event to 'Track 2'",
       [](W&, M& m) { EXPECT_EQ(FindTrack(m, "tr-b")->events.size(), 2u); }},
      {"regions copy", V::kMarkersRegions, RibbonHost::kMain, V::kMarkersRegions, "copy",
       selectRegion, "", F::kRibbon, "Copied 1 marker/region item",
       [](W& w, M&) {
         EXPECT_TRUE(w.HasRegionClipboard());
         EXPECT_TRUE(w.EventClipboard().empty());
       }},
      {"regions paste", V::kMarkersRegions, RibbonHost::kMain, V::kMarkersRegions, "paste",
       [selectRegion](W& w, M& m, P& p) {
         selectRegion(w, m, p);
         ASSERT_TRUE(w.CopySelectedRegionsToClipboard(false));
         m.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
         // The cursor is moved well away from the copied region at 0.5 s, so that the paste has a
         // place of its own.
         p.cursor = 20.0;
       },
       "VLT3: Paste Regions", F::kMainTable, "Pasted 1 region(s)",
       [](W&, M& m) { EXPECT_EQ(m.timecodes[0].ranges.size(), 2u); }},
      {"events paste of a region", V::kEvents, RibbonHost::kMain, V::kEvents, "paste",
       [selectRegion](W& w, M& m, P& p) {
         // Here the clipboard holds a region while the events ribbon is pressed. The paste must
         // follow what was copied, not the view it is pressed in, so the label, status and result
         // are those of a region paste.
         selectRegion(w, m, p);
         ASSERT_TRUE(w.CopySelectedRegionsToClipboard(false));
         m.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
         p.cursor = 20.0;
       },
       "VLT3: Paste Regions", F::kMainTable, "Pasted 1 region(s)",
       [](W&, M& m) { EXPECT_EQ(m.timecodes[0].ranges.size(), 2u); }},
      {"cues copy", V::kEvents, RibbonHost::kSide, V::kCues, "copy", selectCue, "", F::kRibbon,
       "Copied 1 cue", [](W& w, M&) { EXPECT_TRUE(w.HasCueClipboard()); }},
      {"cues paste", V::kEvents, RibbonHost::kSide, V::kCues, "paste",
       [selectCue](W& w, M& m, P& p) {
         // The cue stays selected after the copy. The sequence goes from three cues to four with
         // the one pasted.
         selectCue(w, m, p);
         ASSERT_TRUE(w.CopySelectedCuesToClipboard());
       },
       "VLT3: Paste Cues", F::kCueTable, "Pasted cues",
       [](W&, M& m) { EXPECT_EQ(FindSequence(m, "seq-a")->cues.size(), 4u); }},
      {"tracks lock", V::kTracks, RibbonHost::kMain, V::kTracks, "lock", selectTracks,
       "VLT3: Set entity state", F::kMainTable, "Set 2 track(s) to locked",
       [](W&, M& m) {
         EXPECT_EQ(FindTrack(m, "tr-a")->state, EntityState::kLocked);
         EXPECT_EQ(FindTrack(m, "tr-b")->state, EntityState::kLocked);
       }},
      {"tracks disable", V::kTracks, RibbonHost::kMain, V::kTracks, "disable", selectTracks,
       "VLT3: Set entity state", F::kMainTable, "Set 2 track(s) to disabled",
       [](W&, M& m) { EXPECT_EQ(FindTrack(m, "tr-b")->state, EntityState::kDisabled); }},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new show and window, so clipboards and undo points of one case can't reach
    // the next.
    Open(ClickShow());
    Widen();
    ShowViews(c.center, V::kCues);
    c.setup(*window_, Model(), Project());
    // The setup changed the model directly, without going through the window. Repainting first
    // lets the ribbon catch up before it is pressed.
    Repaint();
    const std::string before = ShowShape(Model(), Project());
    const std::size_t points = UndoPoints();
    Press(c.host, c.view, c.name);
    EXPECT_EQ(Model().selection.FocusedSurface(), c.focus);
    if (c.status != nullptr) {
      EXPECT_EQ(Status(), c.status);
    }
    c.check(*window_, Model());
    // The copy cases end here: they must leave the undo count alone, and there is nothing to undo.
    if (*c.undoLabel == '\0') {
      EXPECT_EQ(UndoPoints(), points) << LastUndoLabel();
      continue;
    }
    ASSERT_EQ(UndoPoints(), points + 1) << Status();
    EXPECT_EQ(LastUndoLabel(), c.undoLabel);
    // The text saved with the project must equal the model in memory exactly, or the undo point
    // would hold another state than the one on screen.
    EXPECT_EQ(StoredText(), ProjectStateCodec::Serialize(Model()));
    // REAPER restores its own state first, and the poll then brings that state into the model.
    // Without the poll the comparison would still see the changed show.
    ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
    window_->PollReaperState();
    EXPECT_EQ(ShowShape(Model(), Project()), before);
  }
}

// The renumber row opens its popover on the action; Apply renumbers as one undo point.
TEST_F(RibbonClicksTest, RenumberRowOpensThePopoverThatRenumbers) {
  Open(ClickShow());
  Widen();
  ShowViews(V::kEvents, V::kCues);
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
  Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-2");
  // Two cues are selected so that the numbering has to go on past the start value.
  Model().selection.Add(SelectionEntityKind::kCue, "cue-3", false, false);
  Repaint();
  const std::string before = ShowShape(Model(), Project());
  const std::size_t points = UndoPoints();
  Press(RibbonHost::kSide, V::kCues, "renumber");
  ASSERT_EQ(OpenPopoverId(), "ribbon.side.cues.renumber");
  EXPECT_EQ(Model().selection.FocusedSurface(), F::kRibbon);
  Repaint();
  RECT field{};
  ASSERT_TRUE(window_->Popovers().TryGetPrimitivePartRect(
      "cue-renumber.start", PopoverPrimitivePart::kField, "cue-renumber.start.field", field));
  host_->Windows().Click(Screen(Middle(field)), windowing::MouseButton::kLeft, false);
  // Moves to the end of the field and erases backwards, which clears up to eight characters.
  // Further backspaces in an empty field do nothing, so the exact length needn't be known.
  host_->Windows().Key(VK_END);
  for (int erase = 0; erase < 8; ++erase) host_->Windows().Key(VK_BACK);
  host_->Windows().Type("10");
  // Ends the edit so that the popover takes over the typed 10 before Apply reads it. The repaint
  // then gives the button's current place.
  window_->Popovers().CommitTextEdit();
  Repaint();
  RECT apply{};
  ASSERT_TRUE(window_->Popovers().TryGetPrimitivePartRect(
      "cue-renumber.footer", PopoverPrimitivePart::kButton, "cue-renumber.apply", apply));
  host_->Windows().Click(Screen(Middle(apply)), windowing::MouseButton::kLeft, false);
  EXPECT_EQ(OpenPopoverId(), "");
  // The first cue takes the typed start and the next one follows a whole step later: 10, then 11.
  EXPECT_DOUBLE_EQ(FindCue(Model(), "cue-2")->number, 10.0);
  EXPECT_DOUBLE_EQ(FindCue(Model(), "cue-3")->number, 11.0);
  EXPECT_EQ(Status(), "Renumbered 2 cue(s)");
  // Both cues change within one undo point, so the single undo below has to bring back both
  // numbers.
  ASSERT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Renumber cues");
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  window_->PollReaperState();
  EXPECT_EQ(ShowShape(Model(), Project()), before);
}

}  // namespace
}  // namespace vlt3
