// What the ribbon asks before it enables a command, as one table over the edge cases; where a
// command exists for the answer, the command is run after the question and must agree with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clipboard_fixture.h"
#include "main_window/marker_event_target.h"

namespace vlt3 {
namespace {

using Kind = SelectionEntityKind;

// Asks the window whether a command is possible and, where the case names one, runs that command
// and expects the same answer. The cases of the first test share one open show and run in order,
// so the clipboard, selection, cursor, nudge step and track locks left by one case are the
// starting point of the next. Reordering, removing or inserting a case can therefore change the
// answers after it. The second test calls the resolver for marker events directly, changing only
// the remembered track between its cases.
class CommandPredicatesTest : public test::ClipboardCommandsTest {};

// ClipboardShow with a native region "mr-locked" (locked in REAPER's mirror) and a timecode
// region "rg-normal", both in timecode "tc-a".
ShowProject PredicateShow() {
  ShowProject show = test::ClipboardShow();
  TimeRange range;
  range.id = "rg-normal";
  range.name = "Verse";
  range.startSeconds = 40.0;
  range.durationSeconds = 4.0;
  show.timecodes[0].ranges.push_back(range);
  // Only the event is locked here; its track stays normal until a later case locks it too.
  show.timecodes[0].tracks[2].events[0].state = EntityState::kLocked;  // ev-c
  return show;
}

TEST_F(CommandPredicatesTest, EachAnswerAgreesWithItsCommand) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<bool()> predicate;
    // Serves both the predicate and the command, which is how a disagreement between the two shows
    // up.
    bool expected;
    std::function<bool()> command;  // empty: no command of this window answers it
  };
  // The lambdas capture by reference and read the window and model only when called, so the table
  // can be built before the show is opened.
  const std::vector<Case> cases = {
      {"nothing copied", [] {},
       [&] { return window_->CanPasteEvents() || window_->CanPasteRegions(); }, false,
       [&] { return window_->PasteEventsFromClipboard(); }},
      {"only deleted events selected", [&] { SelectEvents({"ev-gone"}); },
       [&] { return window_->CanCopySelectedEvents() || window_->CanCopySelectedRegions(); }, false,
       [&] { return window_->CopySelectedEventsToClipboard(); }},
      {"an event selected",
       [&] {
         // One id that still exists is enough: ev-gone is not in the model, ev-b is. The copy run
         // by this case fills the clipboard that the paste cases below rely on.
         SelectEvents({"ev-gone", "ev-b"});
       },
       [&] { return window_->CanCopySelectedEvents() && window_->CanCopySelectedRegions(); }, true,
       [&] { return window_->CopySelectedEventsToClipboard(); }},
      {"copied, onto a normal active track",
       [&] {
         SetActiveTrack("tr-a");
         Project().cursor = 20.0;
       },
       [&] {
         return window_->HasEventClipboard() && window_->CanPasteEvents() &&
                window_->CanPasteRegions();
       },
       true, [&] { return window_->PasteEventsFromClipboard(); }},
      {"copied, onto a locked track",
       [&] {
         // This lock stays for the rest of the table; the track cases further down count on tr-c
         // being locked.
         Model().timecodes[0].tracks[2].state = EntityState::kLocked;
         SetActiveTrack("tr-c");
       },
       [&] { return window_->CanPasteEvents(); }, false,
       [&] { return window_->PasteEventsFromClipboard(); }},
      {"the nudge step 0 with an editable event",
       [&] {
         // ev-b can be edited, so the step alone has to make the answer false.
         window_->RibbonTools().nudgeStepText = "0";
         SelectEvents({"ev-b"});
       },
       [&] { return window_->CanNudgeSelectedEvents(); }, false,
       [&] { return window_->NudgeSelectedEvents(1); }},
      {"a locked event alone",
       [&] {
         // A usable step is put back, so that the false answer comes from the lock and not from
         // the step.
         window_->RibbonTools().nudgeStepText = "1f";
         SelectEvents({"ev-c"});
       },
       [&] { return window_->CanNudgeSelectedEvents(); }, false,
       [&] { return window_->NudgeSelectedEvents(1); }},
      {"a locked event alone, moved", [&] { SelectEvents({"ev-c"}); },
       [&] {
         // Joined with "or" and expected false, so both predicates must say no; the cases expected
         // true join with "and" for the same strictness.
         return window_->CanMoveSelectedEventsToCursor() || window_->CanDeleteSelectedEvents();
       },
       false, [&] { return window_->MoveSelectedEventsToCursor(); }},
      {"a locked and a normal event",
       [&] {
         SelectEvents({"ev-b", "ev-c"});
       },
       [&] { return window_->CanNudgeSelectedEvents(); }, true,
       [&] { return window_->NudgeSelectedEvents(1); }},
      {"a locked and a normal event, moved", [&] { Project().cursor = 50.0; },
       [&] {
         // The selection is still ev-b and ev-c from the case before; only the cursor has changed,
         // to a place away from ev-b.
         return window_->CanMoveSelectedEventsToCursor() && window_->CanDeleteSelectedEvents();
       },
       true, [&] { return window_->MoveSelectedEventsToCursor(); }},
      {"the first track moved up",
       [&] { Select(Kind::kTrack, {"tr-a"}); },
       [&] { return window_->CanMoveSelectedTracks(TrackMoveDirection::kUp); },
       false,
       {}},
      {"the first track moved down",
       [] {},
       [&] { return window_->CanMoveSelectedTracks(TrackMoveDirection::kDown); },
       true,
       {}},
      {"a block ending at the last track moved down",
       [&] {
         Select(Kind::kTrack, {"tr-b", "tr-c"});
       },
       [&] { return window_->CanMoveSelectedTracks(TrackMoveDirection::kDown); },
       false,
       {}},
      {"a block with a track below it moved down",
       [&] {
         // tr-c below the block is locked by now, yet the move is allowed: the lock of a neighbour
         // that is not selected does not hold the block back.
         Select(Kind::kTrack, {"tr-a", "tr-b"});
       },
       [&] { return window_->CanMoveSelectedTracks(TrackMoveDirection::kDown); },
       true,
       {}},
      {"the second track moved up",
       [&] { Select(Kind::kTrack, {"tr-b"}); },
       [&] { return window_->CanMoveSelectedTracks(TrackMoveDirection::kUp); },
       true,
       {}},
      {"a block with a locked track moved up",
       [&] {
         // tr-a is above this block, so there is room to move; the locked tr-c in the selection is
         // what refuses it, as tr-b alone could move up in the case before.
         Select(Kind::kTrack, {"tr-b", "tr-c"});
       },
       [&] { return window_->CanMoveSelectedTracks(TrackMoveDirection::kUp); },
       false,
       {}},
      {"a locked track alone",
       [&] { Select(Kind::kTrack, {"tr-c"}); },
       [&] { return window_->CanDuplicateSelectedTracks() || window_->CanDeleteSelectedTracks(); },
       false,
       {}},
      {"a locked and a normal track",
       [&] {
         // Unlike a move, where one locked track stops the whole block, duplicating and deleting
         // need just one normal track in the selection.
         Select(Kind::kTrack, {"tr-b", "tr-c"});
       },
       [&] { return window_->CanDuplicateSelectedTracks() && window_->CanDeleteSelectedTracks(); },
       true,
       {}},
  };
  Open(PredicateShow());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Asked before the command runs, because the command may change the very state the question is
    // about.
    EXPECT_EQ(c.predicate(), c.expected);
    if (c.command) {
      EXPECT_EQ(c.command(), c.expected) << Status();
    }
  }
}

TEST_F(CommandPredicatesTest, MarkerEventsLandOnTheRememberedTrackUnlessItIsDisabled) {
  ShowProject show = test::ClipboardShow();
  show.timecodes[0].tracks[0].state = EntityState::kDisabled;
  show.timecodes[0].tracks[2].state = EntityState::kLocked;
  Open(show);
  // With no track selected, the remembered track is left to decide the target.
  Model().selection.Clear(Kind::kTrack);
  Model().selection.SetSingle(Kind::kTimecode, "tc-a");
  Timecode& timecode = Model().timecodes[0];
  struct Case {
    const char* remembered;
    const char* target;
  };
  // A locked track is still accepted, so tr-c stays the target. The disabled tr-a and an empty id
  // both fall back to tr-b, the first track that is not disabled.
  for (const Case& c : std::vector<Case>{{"tr-c", "tr-c"}, {"tr-a", "tr-b"}, {"", "tr-b"}}) {
    SCOPED_TRACE(c.remembered);
    timecode.rememberedTrackId = c.remembered;
    const TimecodeTrack* track = ResolveMarkerEventTargetTrack(Model());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->id, c.target);
  }
}

}  // namespace
}  // namespace vlt3
