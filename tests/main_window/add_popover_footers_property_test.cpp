// Both add footers given random popover states on a small show through the host: each press ends
// in a refusal that changes nothing of the show or in exactly one undo point, and the model stays
// sound.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ribbon_window_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

// Random popover states are pressed into both add footers for 80 rounds on one show that keeps
// growing. Each round picks a track and a sequence selection, fills the choices and texts of one
// popover, and notes the show's shape and the number of undo points. After the press, the undo
// count tells whether the footer refused or committed, and the matching checks follow. Shape
// supplies the text by which two states of the model are compared.
class AddPopoverFootersPropertyTest : public test::RibbonWindowTest {
 protected:
  // The text holds ids, event positions, cue links and cue numbers in stored order, so an added,
  // moved, relinked or reordered item changes it.
  std::string Shape() {
    std::ostringstream out;
    for (const Timecode& timecode : Model().timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        out << track.id << "[";
        for (const Event& event : track.events) {
          out << event.id << "@" << event.positionSeconds << ">" << event.cueId << " ";
        }
        out << "]";
      }
    }
    for (const Sequence& sequence : Model().sequences) {
      out << sequence.id << ":";
      for (const Cue& cue : sequence.cues) out << cue.id << "=" << cue.number << " ";
    }
    return out.str();
  }
};

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& from) {
  // The list must not be empty: size()-1 would wrap round to the largest value and the index would
  // run past the end.
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

// A chip of the group from the specs, or none; a field text from the texts, or none.
void RandomGroup(std::mt19937& random, PopoverPrimitiveState& state, const std::string& group,
                 const std::vector<std::string>& specs, const std::vector<std::string>& texts) {
  if (random() % 2 == 0) {
    // A choice is stored under the group's ".presets" key as a full chip id: group
    // "add-cues.multi.start" with spec "auto" gives "add-cues.multi.start.preset.auto". Chip and
    // field are drawn apart, so a state may hold both, one or neither.
    state.selectedChoices[group + ".presets"] = group + ".preset." + Pick(random, specs);
  }
  if (random() % 2 == 0) state.textValues[group + ".field"] = Pick(random, texts);
}

TEST_F(AddPopoverFootersPropertyTest, EveryPressRefusesCleanlyOrMakesOneUndoPoint) {
  // The lists mix usable entries with unknown chips, empty texts, non-numbers, zero and negative
  // values, so refusals and commits both come up.
  const std::vector<std::string> startSpecs = {"none",     "auto",    "repeat",   "next-in-seq",
                                               "next-num", "inc-0-1", "inc-0-01", "inc-0-001",
                                               "static",   "bogus"};
  const std::vector<std::string> numbers = {"",     "-",    "5",   "2.5", "abc", "0",
                                            "9999", " 12 ", "1e2", "3",   "0x10"};
  const std::vector<std::string> stepSpecs = {"none", "0-001", "0-01", "0-1", "0-5", "1", "10", ""};
  const std::vector<std::string> steps = {"", "1", "0.5", "0.25", "abc", "0", "-1", "10", "0.3"};
  const std::vector<std::string> counts = {"0", "1", "3", "250", "x", ""};
  const std::vector<std::string> intervals = {"1s", "0.5", "250ms", "1 sec", "0.005s", "", "2m"};
  const std::vector<std::string> tracks = {"tr-a", "tr-b", ""};
  ShowProject show = test::CommandShow();
  // The second track gets seq-b, and the sequence selection is drawn apart from the track, so the
  // two can disagree.
  show.timecodes[0].tracks[1].sequenceId = "seq-b";
  Open(show);
  // The seed is fixed, so a failing round, named by SCOPED_TRACE, comes up again on the next run.
  std::mt19937 random(79);
  int committed = 0;
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    const std::string track = Pick(random, tracks);
    if (track.empty()) {
      // An empty pick means that no track is selected, a case the footers must also handle.
      Model().selection.Clear(SelectionEntityKind::kTrack);
    } else {
      SelectTrack(track.c_str());
    }
    Model().selection.SetSingle(SelectionEntityKind::kSequence, random() % 2 ? "seq-a" : "seq-b");
    PopoverPrimitiveState state;
    const bool events = random() % 2 == 0;
    const bool single = random() % 2 == 0;
    if (events) {
      // Whole seconds from 0 to 11 are few for 80 rounds, so new events are often aimed at places
      // already used.
      state.initialValues["add-events.absolute-position-seconds"] =
          std::to_string(static_cast<int>(random() % 12));
      // The single and multi groups are both filled whichever button is pressed, so leftovers of
      // the other form are present too.
      RandomGroup(random, state, "add-events.single.cue", startSpecs, numbers);
      RandomGroup(random, state, "add-events.multi.start", startSpecs, numbers);
      RandomGroup(random, state, "add-events.multi.step", stepSpecs, steps);
      RandomGroup(random, state, "add-events.multi.count", {"1", "5", "10"}, counts);
      RandomGroup(random, state, "add-events.multi.interval", {"1s", "prev-cur", ".5s"}, intervals);
    } else {
      RandomGroup(random, state, "add-cues.single.cue", {"auto", "next-num", "bogus"}, numbers);
      RandomGroup(random, state, "add-cues.multi.start", {"auto", "next-num"}, numbers);
      RandomGroup(random, state, "add-cues.multi.step", stepSpecs, steps);
      RandomGroup(random, state, "add-cues.multi.count", {"1", "5", "10"}, counts);
    }
    // Both must be taken before the press: they are what the two branches below compare with.
    const std::string before = Shape();
    const std::size_t points = UndoPoints();
    const std::string button =
        std::string(events ? "add-events.add." : "add-cues.add.") + (single ? "single" : "multi");
    if (events) {
      window_->HandleAddEventsPopoverFooter(button, state);
    } else {
      window_->HandleAddCuesPopoverFooter(button, state);
    }
    // An unchanged undo count means a refusal, and then the show must read exactly as before; the
    // status text joins the failure message to tell why.
    if (UndoPoints() == points) {
      EXPECT_EQ(Shape(), before) << button << ": " << Status();
    } else {
      EXPECT_EQ(UndoPoints(), points + 1) << button;
      EXPECT_EQ(LastUndoLabel().rfind("VLT3: Add ", 0), 0u) << LastUndoLabel();
      ++committed;
    }
    // An assertion stops the test here, since later rounds build on this model and would only
    // repeat the damage.
    ASSERT_TRUE(test::CheckModelInvariants(Model()));
  }
  // If every press were refused, the checks above would still pass, so more than 10 of the 80
  // rounds must have committed.
  EXPECT_GT(committed, 10);
}

}  // namespace
}  // namespace vlt3
