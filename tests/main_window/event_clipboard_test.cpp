// The window's event clipboard end to end: copies across adjacent tracks, pastes at the edit
// cursor as one REAPER undo point with its projected markers, the copy order and copy modes, and
// the refusals of locked targets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clipboard_fixture.h"

namespace vlt3 {
namespace {

using Kind = SelectionEntityKind;

// Each test opens a show, picks an active track and a set of events, copies them, then moves the
// project's edit cursor and pastes. A copied item holds a time offset and a lane offset instead of
// absolute places; pasting adds the time to the cursor and counts the lanes from the track that is
// active by then. So the active track matters twice, once at the copy and once at the paste.
// Outcomes are read from the clipboard items, the status text, the live and stored models and the
// host's undo position.
class EventClipboardTest : public test::ClipboardCommandsTest {};

TEST_F(EventClipboardTest, ThreeTracksAroundTheActiveOnePasteAtTheCursorAsOneUndoPoint) {
  Open(test::ClipboardShow());
  SetActiveTrack("tr-b");
  SelectEvents({"ev-a", "ev-b", "ev-c"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  EXPECT_EQ(Status(), "Copied 3 events from 3 tracks");
  const auto& items = window_->EventClipboard();
  ASSERT_EQ(items.size(), 3u);
  std::vector<std::pair<double, int>> placed;
  for (const auto& item : items) placed.emplace_back(item.offsetSeconds, item.laneOffset);
  // Offsets count from the earliest copied event and lanes from the active tr-b: ev-a at 1 s, one
  // track above, becomes (0, -1), and ev-c at 3 s, one track below, becomes (2, 1).
  EXPECT_EQ(placed, (std::vector<std::pair<double, int>>{{0.0, -1}, {1.0, 0}, {2.0, 1}}));
  EXPECT_EQ(items[0].cueNumberText, std::optional<std::string>("1"));
  // An event without a cue number is copied with no value, which keeps it distinct from an empty
  // text.
  EXPECT_FALSE(items[1].cueNumberText.has_value());

  const std::size_t points = UndoPoints();
  const std::size_t markers = ProjectionMarkers();
  // The offsets 0, 1 and 2 land at 10.25, 11.25 and 12.25. These values are exact in binary, so
  // the comparisons below can use equality.
  Project().cursor = 10.25;
  ASSERT_TRUE(window_->PasteEventsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 3 events to 3 tracks anchored at 'Track 2'");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Paste Events");
  EXPECT_EQ(ProjectionMarkers(), markers + 3);
  const ShowProject stored = StoredModel();
  // The same checks run on the live model and on the one parsed back from the project, so a paste
  // that changed only the window would fail.
  for (const ShowProject* model : {static_cast<const ShowProject*>(&Model()), &stored}) {
    EXPECT_EQ(EventsOf(*model, "tr-a").back(), (std::pair<double, std::string>{10.25, "Go"}));
    EXPECT_EQ(EventsOf(*model, "tr-b").back(), (std::pair<double, std::string>{11.25, "Go"}));
    EXPECT_EQ(EventsOf(*model, "tr-c").back(), (std::pair<double, std::string>{12.25, "Off"}));
  }
  EXPECT_EQ(GetSelectedEventIds(Model()).size(), 3u);
  // The paste's own save must not look like an outside change.
  EXPECT_FALSE(ReloadsAtNextPoll());
  // The copied cue number names the existing cue 1, not Track 1's static cue 7.
  bool pastedOnCueOne = false;
  // The pasted event is found by its position and cue together, since the original on this track
  // may name the same cue.
  for (const Event& event : FindTrack(Model(), "tr-a")->events) {
    pastedOnCueOne = pastedOnCueOne || (event.positionSeconds == 10.25 && event.cueId == "cue-1");
  }
  EXPECT_TRUE(pastedOnCueOne);

  Undo();
  EXPECT_EQ(EventCount("tr-a"), 1u);
  EXPECT_EQ(EventCount("tr-b"), 1u);
  EXPECT_EQ(EventCount("tr-c"), 1u);
  EXPECT_EQ(ProjectionMarkers(), markers);

  // With the active track holding none of them, the topmost copied track is lane 0.
  SetActiveTrack("tr-a");
  SelectEvents({"ev-b", "ev-c"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  // Counted from the active tr-a, these lanes would be 1 and 2.
  EXPECT_EQ(window_->EventClipboard()[0].laneOffset, 0);
  EXPECT_EQ(window_->EventClipboard()[1].laneOffset, 1);
  SelectEvents({"ev-c"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  EXPECT_EQ(Status(), "Copied 1 event");
}

TEST_F(EventClipboardTest, CopyOrderTakesTimesWithinANanosecondAsEqual) {
  // Gaps of 0 and 0.5 ns count as a tie, and ev-b then comes first although its track lies below
  // that of ev-z, so ties do not follow track order. At 2 ns either way the earlier event comes
  // first.
  struct Case {
    double secondGap;  // "ev-b" lies this far after "ev-z"
    std::vector<std::string> tokens;
  };
  // "ev-z" carries "Off", "ev-b" "Go": the order of the copied tokens is the copy order.
  const std::vector<Case> cases = {
      {0.5e-9, {"Go", "Off"}},
      {2e-9, {"Off", "Go"}},
      {-2e-9, {"Go", "Off"}},
      {0.0, {"Go", "Off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondGap);
    ShowProject show = test::ClipboardShow();
    TimecodeTrack& track = show.timecodes[0].tracks[1];
    // Doubles near 5 are spaced about 1e-15 apart, so gaps of half a nanosecond survive the
    // addition.
    track.events[0].positionSeconds = 5.0 + c.secondGap;  // ev-b
    Event late;
    late.id = "ev-z";
    late.positionSeconds = 5.0;
    late.token = "Off";
    show.timecodes[0].tracks[0].events.push_back(late);
    // Each case starts a new host and window, so no clipboard carries over from the case before.
    Open(show);
    SetActiveTrack("tr-a");
    SelectEvents({"ev-b", "ev-z"});
    ASSERT_TRUE(window_->CopySelectedEventsToClipboard()) << Status();
    std::vector<std::string> tokens;
    for (const auto& item : window_->EventClipboard()) tokens.push_back(item.token);
    EXPECT_EQ(tokens, c.tokens);
  }
}

TEST_F(EventClipboardTest, CursorCopyModeGivesNegativeOffsetsAndThePlannerRefusesBeforeZero) {
  Open(test::ClipboardShow());
  // In this mode offsets are measured from the edit cursor at the time of the copy, not from the
  // earliest event.
  window_->RibbonTools().copyMode = 1;
  Project().cursor = 5.0;
  SetActiveTrack("tr-a");
  SelectEvents({"ev-a", "ev-b"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  ASSERT_EQ(window_->EventClipboard().size(), 2u);
  // ev-a at 1 s and ev-b at 2 s, less the cursor at 5, give -4 and -3.
  EXPECT_DOUBLE_EQ(window_->EventClipboard()[0].offsetSeconds, -4.0);
  EXPECT_DOUBLE_EQ(window_->EventClipboard()[1].offsetSeconds, -3.0);

  const std::size_t points = UndoPoints();
  // From 3, ev-a would land at -1 and ev-b at 0. One item before zero refuses the whole paste, and
  // no undo point is left.
  Project().cursor = 3.0;
  EXPECT_FALSE(window_->PasteEventsFromClipboard());
  EXPECT_EQ(Status(), "Pasted events would start before the project start");
  EXPECT_EQ(UndoPoints(), points);

  Project().cursor = 20.0;
  ASSERT_TRUE(window_->PasteEventsFromClipboard()) << Status();
  // 20 - 4 = 16 and 20 - 3 = 17.
  EXPECT_EQ(EventsOf(Model(), "tr-a").back().first, 16.0);
  EXPECT_EQ(EventsOf(Model(), "tr-b").back().first, 17.0);
}

TEST_F(EventClipboardTest, LockedTargetsAndRegionsAreRefusedOrSkipped) {
  ShowProject show = test::ClipboardShow();
  TimeRange locked;
  locked.id = "rg-locked";
  locked.name = "Locked";
  locked.startSeconds = 30.0;
  locked.durationSeconds = 5.0;
  locked.state = EntityState::kLocked;
  show.timecodes[0].ranges.push_back(locked);
  show.timecodes[0].tracks[2].state = EntityState::kLocked;
  Open(show);
  EXPECT_FALSE(window_->PasteEventsFromClipboard());
  EXPECT_EQ(Status(), "Copy one or more events before pasting");
  // An id that the model does not hold counts as no selection, so the status is the one for an
  // empty selection.
  SelectEvents({"ev-missing"});
  EXPECT_FALSE(window_->CopySelectedEventsToClipboard());
  EXPECT_EQ(Status(), "Select one or more events to copy");

  SetActiveTrack("tr-a");
  SelectEvents({"ev-a", "ev-b"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  const std::size_t points = UndoPoints();
  // The clipboard still holds two items, so this refusal comes from the locked active track alone.
  SetActiveTrack("tr-c");
  EXPECT_FALSE(window_->PasteEventsFromClipboard());
  EXPECT_EQ(Status(), "Select an editable target track before pasting events");

  // Every item inside the locked region: nothing is pasted.
  SetActiveTrack("tr-a");
  // The items would land at 31 and 32, both within the region from 30 to 35.
  Project().cursor = 31.0;
  EXPECT_FALSE(window_->PasteEventsFromClipboard());
  EXPECT_EQ(Status(), "Cannot paste events into locked or disabled regions");
  EXPECT_EQ(UndoPoints(), points);

  // One item before it, one inside.
  Project().cursor = 29.0;
  // ev-a lands at 29 and ev-b at exactly 30, so the region's start belongs to the region. The
  // skipped item does not stop the other one from being pasted.
  ASSERT_TRUE(window_->PasteEventsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 1 event to 'Track 1'; skipped 1 in locked or disabled regions");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(EventsOf(Model(), "tr-a").back().first, 29.0);
  EXPECT_EQ(EventCount("tr-b"), 1u);
}

TEST_F(EventClipboardTest, EventsOfTwoTimecodesAreNotCopiedAndTheClipboardStays) {
  ShowProject show = test::ClipboardShow();
  Timecode second = show.timecodes[0];
  second.id = "tc-b";
  second.offsetSeconds = 100.0;
  for (TimecodeTrack& track : second.tracks) {
    // Ids are looked up across the whole show, so the copied tracks and events need ids of their
    // own.
    track.id += "-2";
    for (Event& event : track.events) event.id += "-2";
  }
  show.timecodes.push_back(second);
  Open(show);
  SetActiveTrack("tr-a");
  SelectEvents({"ev-a"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  // ev-b-2 belongs to tc-b, so this selection spans both timecodes.
  SelectEvents({"ev-a", "ev-b-2"});
  EXPECT_FALSE(window_->CopySelectedEventsToClipboard());
  EXPECT_EQ(Status(), "Copy events from one timecode at a time");
  // One item is what the earlier copy left: a refused copy neither empties the clipboard nor fills
  // it with part of the selection.
  ASSERT_EQ(window_->EventClipboard().size(), 1u);
  EXPECT_EQ(window_->EventClipboard()[0].token, "Go");
}

}  // namespace
}  // namespace vlt3
