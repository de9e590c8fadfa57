// The add-events and add-cues footers: each add is one undo point under its label that one host
// undo takes back, a refusal keeps the popover open and changes nothing, and the cues a series
// adds are the cues the popover showed for the same choices.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "ribbon_model/ribbon_popover_add_events.h"
#include "ribbon_model/ribbon_popover_cues.h"
#include "ribbon_window_fixture.h"

namespace vlt3 {
namespace {

// Drives the add-events and add-cues footers by passing a hand-built PopoverPrimitiveState
// straight to the window, without clicks. A footer call returns true when the popover may close
// and false when it must stay open with the reason in the status bar. The tests take a text
// fingerprint of the model and the undo count before a call and compare them afterwards. The two
// preview tests first resolve the popover's cue plan from the same state, then commit and hold the
// added cues against that plan, so the plan must be read before the footer changes the model.
constexpr char kAddEvents[] = "ribbon.main.events.add";
constexpr char kAddCues[] = "ribbon.side.cues.add";

class AddPopoverFootersTest : public test::RibbonWindowTest {
 protected:
  // Flattens the first timecode's tracks with their event-to-cue links, the cues of all sequences
  // and the project's marker count into one string, so two moments compare with a single equality.
  // Event positions and tokens are not in it: an event that merely moved leaves the string as it
  // was.
  std::string Shape() {
    std::ostringstream out;
    for (const TimecodeTrack& track : Model().timecodes[0].tracks) {
      out << track.id << "[";
      for (const Event& event : track.events) out << event.id << "@" << event.cueId << " ";
      out << "]";
    }
    for (const Sequence& sequence : Model().sequences) {
      for (const Cue& cue : sequence.cues) out << cue.id << "=" << cue.number << " ";
    }
    out << Project().markers.size();
    return out.str();
  }
  // The cue numbers the events of the track at these positions target.
  std::vector<double> CueNumbersAt(const char* trackId, const std::vector<double>& positions) {
    std::vector<double> numbers;
    for (double position : positions) {
      for (const Event& event : FindTrack(Model(), trackId)->events) {
        // The tolerance matches the six decimals with which EventState writes the position as
        // text.
        if (std::fabs(event.positionSeconds - position) < 1e-6) {
          const Cue* cue = FindCue(Model(), event.cueId);
          numbers.push_back(cue != nullptr ? cue->number : -1.0);
        }
      }
    }
    return numbers;
  }
  // One commit: one undo point with the label, which one host undo takes back.
  void ExpectOneUndoPoint(const std::string& before, std::size_t points, const char* label) {
    ASSERT_EQ(UndoPoints(), points + 1) << Status();
    EXPECT_EQ(LastUndoLabel(), label);
    ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
    // The poll comes before Shape is read, so that the comparison sees the model after the window
    // has looked at the host's undone state.
    window_->PollReaperState();
    EXPECT_EQ(Shape(), before);
  }
};

PopoverPrimitiveState EventState(double position) {
  PopoverPrimitiveState state;
  // The popover state carries the position as text: 8.0 becomes "8.000000".
  state.initialValues["add-events.absolute-position-seconds"] = std::to_string(position);
  return state;
}

TEST_F(AddPopoverFootersTest, SingleEventsAndSeriesAreOneUndoPointEach) {
  Open();
  SelectTrack("tr-a");
  std::string before = Shape();
  std::size_t points = UndoPoints();
  PopoverPrimitiveState state = EventState(8.0);
  Project().cursor = 20.0;  // the request's position wins over the cursor
  EXPECT_TRUE(window_->HandleAddEventsPopoverFooter("add-events.add.single", state));
  EXPECT_EQ(Status(), "Added event+cue to 'Track 1'");
  // With no cue typed, the number is the track's static 7. A vector of exactly one element also
  // proves that a single event landed at 8 s.
  EXPECT_EQ(CueNumbersAt("tr-a", {8.0}), std::vector<double>{7.0});
  ExpectOneUndoPoint(before, points, "VLT3: Add event + cue");

  // A typed cue field beats the track's static number; a bad one keeps the popover open.
  state.textValues["add-events.single.cue.field"] = "abc";
  // Taken before the refused "abc" and used again after the accepted "2", so the check for one
  // undo point also proves that the refusal added none.
  points = UndoPoints();
  EXPECT_FALSE(window_->HandleAddEventsPopoverFooter("add-events.add.single", state));
  EXPECT_EQ(Status(), "Enter a valid cue number");
  EXPECT_EQ(UndoPoints(), points);
  // Cue 2 is already in the sequence, so the event links to it and no cue is made; status and undo
  // label both change to the existing-cue wording.
  state.textValues["add-events.single.cue.field"] = "2";
  EXPECT_TRUE(window_->HandleAddEventsPopoverFooter("add-events.add.single", state));
  EXPECT_EQ(Status(), "Added event+existing cue to 'Track 1'");
  ExpectOneUndoPoint(before, points, "VLT3: Add event + existing cue");

  // A series of three, one second apart, from the typed start 5.
  PopoverPrimitiveState series = EventState(10.0);
  series.textValues["add-events.multi.count.field"] = "3";
  series.textValues["add-events.multi.start.field"] = "5";
  points = UndoPoints();
  EXPECT_TRUE(window_->HandleAddEventsPopoverFooter("add-events.add.multi", series));
  EXPECT_EQ(Status(), "Added 3 event(s) to 'Track 1'");
  // Neither an interval nor a cue step is typed, so both defaults apply: positions 10, 11 and 12
  // s, and numbers 5, 6 and 7.
  EXPECT_EQ(CueNumbersAt("tr-a", {10.0, 11.0, 12.0}), (std::vector<double>{5, 6, 7}));
  // The footer stores the typed count in the ribbon's tool state, apart from the popover state
  // passed in.
  EXPECT_EQ(window_->RibbonTools().addCount, 3);
  ExpectOneUndoPoint(before, points, "VLT3: Add events + cues");

  // Refusals keep the popover open and change nothing.
  series.textValues["add-events.multi.interval.field"] = "1 sec";
  EXPECT_FALSE(window_->HandleAddEventsPopoverFooter("add-events.add.multi", series));
  EXPECT_EQ(Status(), "Enter a valid event step");
  // This text does read as a time, unlike "1 sec", but lies below the smallest step, so it gets a
  // message of its own.
  series.textValues["add-events.multi.interval.field"] = "0.005s";
  EXPECT_FALSE(window_->HandleAddEventsPopoverFooter("add-events.add.multi", series));
  EXPECT_EQ(Status(), "Event step must be at least 0.01 s");
  // The interval is made valid again first; otherwise its refusal would hide the one for the cue
  // step.
  series.textValues["add-events.multi.interval.field"] = "1s";
  series.textValues["add-events.multi.step.field"] = "abc";
  EXPECT_FALSE(window_->HandleAddEventsPopoverFooter("add-events.add.multi", series));
  EXPECT_EQ(Status(), "Enter a valid cue step");
  // The count dates from before the committed series. It matches again because the host undo took
  // that point back and the three refusals added none.
  EXPECT_EQ(UndoPoints(), points);
  EXPECT_EQ(Shape(), before);

  // Without an active track the popover closes with its reason shown.
  Model().selection.Clear(SelectionEntityKind::kTrack);
  Model().selection.Clear(SelectionEntityKind::kTimecode);
  Model().selection.Clear(SelectionEntityKind::kEvent);
  // Clearing the selections need not leave the model without an active track, so the two
  // expectations apply only when it has none.
  if (GetActiveTrack(Model()) == nullptr) {
    EXPECT_TRUE(window_->HandleAddEventsPopoverFooter("add-events.add.single", state));
    EXPECT_EQ(Status(), "No active track - select a track first");
  }
  // A footer id that is neither the single nor the multi add is answered with true, even with no
  // track selected.
  EXPECT_TRUE(window_->HandleAddEventsPopoverFooter("add-events.footer.other", state));
}

TEST_F(AddPopoverFootersTest, AddCuesSingleAndSeriesAndTheirRefusals) {
  Open();
  // The sequence is selected before the cue, which belongs to it.
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
  Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-3");
  std::string before = Shape();
  std::size_t points = UndoPoints();
  PopoverPrimitiveState state;  // the default: the next whole number after the last cue
  EXPECT_TRUE(window_->HandleAddCuesPopoverFooter("add-cues.add.single", state));
  EXPECT_EQ(Status(), "Added cue 4");
  ExpectOneUndoPoint(before, points, "VLT3: Add cue");

  PopoverPrimitiveState series;
  series.textValues["add-cues.multi.count.field"] = "4";
  series.textValues["add-cues.multi.start.field"] = "10";
  // This chip stays in the state for the next add, where a typed step competes with it.
  series.selectedChoices["add-cues.multi.step.presets"] = "add-cues.multi.step.preset.0-5";
  points = UndoPoints();
  EXPECT_TRUE(window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series));
  ExpectOneUndoPoint(before, points, "VLT3: Add cues");

  // A typed step is read: it steps the numbers plainly, or refuses.
  series.textValues["add-cues.multi.step.field"] = "0.25";
  EXPECT_TRUE(window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series));
  const Sequence* sequence = FindSequence(Model(), "seq-a");
  ASSERT_NE(sequence, nullptr);
  std::vector<double> numbers;
  for (const Cue& cue : sequence->cues) numbers.push_back(cue.number);
  // The step chip is still chosen, so this result shows that the typed step wins: 10, then 10.25,
  // 10.5 and 10.75 after the three cues that were there.
  EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3, 10, 10.25, 10.5, 10.75}));
  // This add did not go through ExpectOneUndoPoint, so it is undone by hand. Without that, the
  // four cues would remain and the final comparison with the first shape would fail.
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  window_->PollReaperState();
  points = UndoPoints();
  // Text that is no number, zero and a negative step share one refusal, so a series can neither
  // stand still nor run backwards.
  for (const char* bad : {"abc", "0", "-1"}) {
    series.textValues["add-cues.multi.step.field"] = bad;
    EXPECT_FALSE(window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series)) << bad;
    EXPECT_EQ(Status(), "Enter a valid cue step") << bad;
  }
  // The typed step still holds "-1" from the loop and would refuse before the start number was
  // looked at.
  series.textValues.erase("add-cues.multi.step.field");
  series.textValues["add-cues.multi.start.field"] = "9998";
  series.selectedChoices["add-cues.multi.step.presets"] = "add-cues.multi.step.preset.1";
  // Five numbers from 9998 do not fit below the upper limit. The series is refused as a whole; the
  // shape check below would catch a shortened one.
  series.textValues["add-cues.multi.count.field"] = "5";
  EXPECT_FALSE(window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series));
  EXPECT_EQ(Status(), "No available cue number");
  series.textValues["add-cues.multi.start.field"] = "x";
  EXPECT_FALSE(window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series));
  EXPECT_EQ(Status(), "Enter a valid start cue number");
  // The count is remembered even when the start then refuses; at most 99.
  series.textValues["add-cues.multi.count.field"] = "120";
  EXPECT_FALSE(window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series));
  EXPECT_EQ(window_->RibbonTools().addCount, 99);
  // Covers the refusals since the count was last taken: three bad steps, the series that does not
  // fit and the two bad starts.
  EXPECT_EQ(UndoPoints(), points);
  EXPECT_EQ(Shape(), before);

  // An existing number is selected, without an undo point.
  PopoverPrimitiveState existing;
  existing.textValues["add-cues.single.cue.field"] = "2";
  EXPECT_TRUE(window_->HandleAddCuesPopoverFooter("add-cues.add.single", existing));
  EXPECT_EQ(Status(), "Selected cue 2");
  EXPECT_EQ(UndoPoints(), points);
}

TEST_F(AddPopoverFootersTest, AFailedPublicationLeavesTheModelAsBefore) {
  Open();
  // Sequence and track are both selected so that the adds get past their early refusals; without
  // an active track, for instance, the events footer stops before it adds anything.
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
  SelectTrack("tr-a");
  const std::string before = Shape();
  const std::size_t points = UndoPoints();
  // From here on a commit fails while it is being published, after the input was accepted, which
  // is a later point than the refusals tested above.
  window_->SetProductFoldFailureForTesting(true);
  PopoverPrimitiveState series;
  series.textValues["add-cues.multi.count.field"] = "3";
  // Numbers 20 and 30 are not in the sequence yet. An existing number would only be selected, and
  // nothing would have to be rolled back.
  series.textValues["add-cues.multi.start.field"] = "20";
  // The return value is left open on purpose of this test: what counts is that the model and the
  // undo history are as before.
  window_->HandleAddCuesPopoverFooter("add-cues.add.multi", series);
  EXPECT_EQ(Shape(), before);
  PopoverPrimitiveState single;
  single.textValues["add-cues.single.cue.field"] = "30";
  window_->HandleAddCuesPopoverFooter("add-cues.add.single", single);
  EXPECT_EQ(Shape(), before);
  PopoverPrimitiveState events = EventState(12.0);
  events.textValues["add-events.multi.count.field"] = "2";
  window_->HandleAddEventsPopoverFooter("add-events.add.multi", events);
  // The same state serves the single add, which reads the position and has no cue typed.
  window_->HandleAddEventsPopoverFooter("add-events.add.single", events);
  EXPECT_EQ(Shape(), before);
  EXPECT_EQ(UndoPoints(), points);
  // Switched off again before the fixture takes the window down.
  window_->SetProductFoldFailureForTesting(false);
}

// The add-events series adds exactly the cues the popover previewed for the same choices.
struct SeriesCase {
  // Shown as the trace when a case fails.
  const char* what;
  // Written into the show before it is opened, so the track has this mode from the start.
  TrackCueAssignmentMode trackMode;
  const char* startChip;  // spec, empty for none
  // Without a value the field is left out of the popover state altogether, which is not the same
  // as an empty text.
  std::optional<std::string> startText;
  // The tail of the step preset's id, empty for none.
  const char* stepChip;
  std::optional<std::string> stepText;
  // Both the typed count and the number of plan entries and events compared afterwards.
  int count;
};

TEST_F(AddPopoverFootersTest, SeriesCuesEqualThePreviewedPlan) {
  using M = TrackCueAssignmentMode;
  // The cases pair sources for the start (typed, chip or the track's own mode) with sources for
  // the step (typed, chip or none). Two of them are meant to be refused: the step "x", and 0.3
  // after the next-num chip. An odd typed step such as 0.25 is accepted when the start is typed.
  const SeriesCase cases[] = {
      {"typed start", M::kNone, "", "5", "", std::nullopt, 3},
      {"typed start, step chip", M::kNone, "", "2.5", "0-5", std::nullopt, 3},
      {"typed start, typed step", M::kNone, "", "2.5", "", "1", 3},
      {"typed start, odd typed step", M::kNone, "", "2.5", "", "0.25", 4},
      {"typed start, bad typed step", M::kNone, "", "2.5", "", "x", 2},
      {"next-num chip", M::kInsert, "next-num", std::nullopt, "", std::nullopt, 3},
      {"next-num chip, typed step", M::kInsert, "next-num", std::nullopt, "", "0.1", 3},
      {"next-num chip, step fits no chip", M::kInsert, "next-num", std::nullopt, "", "0.3", 3},
      {"track mode, typed step", M::kNextNumber, "", std::nullopt, "", "0.01", 3},
      {"track mode, step chip", M::kNextNumber, "", std::nullopt, "10", std::nullopt, 2},
      {"increment chip", M::kInsert, "inc-0-1", std::nullopt, "", std::nullopt, 3},
      {"auto chip", M::kNextNumber, "auto", std::nullopt, "", std::nullopt, 2},
      {"next in sequence", M::kInsert, "next-in-seq", std::nullopt, "", std::nullopt, 2},
      {"one event", M::kNone, "", "4", "", "0.5", 1},
  };
  int refused = 0;
  for (const SeriesCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShowProject show = test::CommandShow();
    show.timecodes[0].tracks[0].cueAssignmentMode = c.trackMode;
    // Opened afresh for each case, since the cues one case adds would shift the next free numbers
    // of the following one.
    Open(show);
    SelectTrack("tr-a");
    window_->RibbonTools().addEventsMultiMode = true;
    PopoverPrimitiveState state = EventState(10.0);
    state.textValues["add-events.multi.count.field"] = std::to_string(c.count);
    if (*c.startChip != '\0') {
      state.selectedChoices["add-events.multi.start.presets"] =
          std::string("add-events.multi.start.preset.") + c.startChip;
    }
    if (c.startText) state.textValues["add-events.multi.start.field"] = *c.startText;
    if (*c.stepChip != '\0') {
      state.selectedChoices["add-events.multi.step.presets"] =
          std::string("add-events.multi.step.preset.") + c.stepChip;
    }
    if (c.stepText) state.textValues["add-events.multi.step.field"] = *c.stepText;

    // Resolved before the commit: afterwards the planned cues would exist, and a plan that starts
    // at the next free number would come out different.
    const EventAddPopoverPlan preview =
        ResolveEventAddPopover(Model(), window_->RibbonTools(), kAddEvents, &state);
    const std::size_t points = UndoPoints();
    const bool closed = window_->HandleAddEventsPopoverFooter("add-events.add.multi", state);
    // A disabled add in the preview must go with a refusal by the footer. Such a case ends here,
    // as it has no cues to compare.
    if (preview.context.multiAddDisabled) {
      EXPECT_FALSE(closed) << Status();
      EXPECT_EQ(UndoPoints(), points);
      ++refused;
      continue;
    }
    ASSERT_TRUE(closed) << Status();
    std::vector<double> positions;
    std::vector<double> planned;
    for (int i = 0; i < c.count; ++i) {
      // No interval is typed, so the events lie one second apart from 10 s.
      positions.push_back(10.0 + i);
      // Plan entries pair a number with a flag. The checked access throws if the plan is shorter
      // than the count, so a short plan cannot pass.
      planned.push_back(preview.context.cuePlan.at(static_cast<std::size_t>(i)).first);
    }
    const std::vector<double> added = CueNumbersAt("tr-a", positions);
    // Guards the indexing below and also catches an event that is missing or was added twice at
    // one position.
    ASSERT_EQ(added.size(), planned.size());
    for (std::size_t i = 0; i < added.size(); ++i) EXPECT_NEAR(added[i], planned[i], 1e-9) << i;
  }
  // Without this count a preview that wrongly disabled more cases would still pass, because footer
  // and preview would agree on refusing.
  EXPECT_EQ(refused, 2);  // the two steps that do not read or fit no chip
}

TEST_F(AddPopoverFootersTest, CueSeriesEqualsThePreviewedPlan) {
  struct Case {
    // Preset tails and optional texts follow the same conventions as in SeriesCase.
    const char* startChip;
    std::optional<std::string> startText;
    const char* stepChip;
    std::optional<std::string> stepText;
  };
  // The cases include a typed step that repeats the chip's series, a start off the whole numbers,
  // and a step that does not read, which preview and footer must both refuse.
  const Case cases[] = {
      {"", "10", "0-5", std::nullopt},
      {"", "10.2", "0-5", std::nullopt},
      {"", "10.2", "0-5", "0.5"},
      {"", "4", "", "0.01"},
      {"next-num", std::nullopt, "10", std::nullopt},
      {"auto", std::nullopt, "", std::nullopt},
      {"", "4", "", "bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.startChip) + c.startText.value_or("") + c.stepChip);
    Open();
    Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
    Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-1");
    PopoverPrimitiveState state;
    // The series mode is chosen in the popover state here, while the events test sets it in the
    // ribbon's tools.
    state.selectedOptions["add-cues.mode"] = "add-cues.multi";
    state.textValues["add-cues.multi.count.field"] = "3";
    if (*c.startChip != '\0') {
      state.selectedChoices["add-cues.multi.start.presets"] =
          std::string("add-cues.multi.start.preset.") + c.startChip;
    }
    if (c.startText) state.textValues["add-cues.multi.start.field"] = *c.startText;
    if (*c.stepChip != '\0') {
      state.selectedChoices["add-cues.multi.step.presets"] =
          std::string("add-cues.multi.step.preset.") + c.stepChip;
    }
    if (c.stepText) state.textValues["add-cues.multi.step.field"] = *c.stepText;
    // The remembered count is set to the typed 3, so the preview and the footer start from one
    // count.
    window_->RibbonTools().addCount = 3;
    const AddCuesPopoverContext preview =
        ResolveSideAddPopover(Model(), window_->RibbonTools(), kAddCues, &state);
    const bool closed = window_->HandleAddCuesPopoverFooter("add-cues.add.multi", state);
    if (preview.multiAddDisabled) {
      EXPECT_FALSE(closed) << Status();
      continue;
    }
    ASSERT_TRUE(closed) << Status();
    const Sequence* sequence = FindSequence(Model(), "seq-a");
    ASSERT_NE(sequence, nullptr);
    std::size_t fresh = 0;
    // A planned number may already have a cue. Only those without one count as fresh, but either
    // way the number must be in the sequence after the add.
    for (const auto& [number, exists] : preview.cuePlan) {
      fresh += exists ? 0 : 1;
      bool found = false;
      for (const Cue& cue : sequence->cues) found = found || std::fabs(cue.number - number) < 1e-9;
      EXPECT_TRUE(found) << number;
    }
    // The sequence starts with cues 1, 2 and 3. Three fresh numbers make six cues; if one of the
    // three had existed, there would be five, so a duplicate shows up here.
    EXPECT_EQ(sequence->cues.size(), 3u + fresh);
  }
}

}  // namespace
}  // namespace vlt3
