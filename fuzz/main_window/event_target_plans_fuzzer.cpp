// The multi-event target popover's cue plans on a small random show with random popover states
// (chosen chips, typed texts, mode): nothing crashes, an applicable plan offers only valid cue
// numbers with at most three decimals, and an applicable renumber plan never lands on a cue it
// does not renumber.
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "../fuzz_input.h"
#include "main_window/event_target_controls.h"
#include "main_window/event_target_cue_plans.h"
#include "main_window/event_target_summaries.h"
#include "model/default_names.h"
#include "model/event_deletion.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

// The last part of a chip key. RandomGroupState puts it behind the group name and ".preset.", so
// "inc-0-1" in "cue-target-multi.assign.start" becomes
// "cue-target-multi.assign.start.preset.inc-0-1".
const char* const kStartSpecs[] = {"auto",    "none",     "repeat",    "next-in-seq", "next-num",
                                   "inc-0-1", "inc-0-01", "inc-0-001", "static",      "bogus"};
const char* const kStepSpecs[] = {"none", "0-001", "0-01", "0-1", "0-5", "1", "10", "x"};
const char* const kTokens[] = {"Go", "Goto", "Go+", "Off", "Flash On"};
// Texts at the edges of number parsing: padding, a bare sign, hexadecimal and exponent forms, a
// decimal comma, an infinity, and values on both sides of 0.001 and 9999.999.
const char* const kTexts[] = {"",    "-",   "5",     " 7.0004 ", "9999", "9999.999",
                              "0",   "abc", "0x10",  "1e3",      "-2",   "12.5",
                              "7,5", "inf", "0.001", "10000"};

// A cue number of the range with at most three decimals.
double CueNumber(FuzzInput& in) {
  // The cast to unsigned comes before the remainder, so a negative Int() cannot give a negative
  // number. The remainder is 0 to 9999998, which makes the result 0.001 to 9999.999; an Int() of
  // -1 becomes 4294967295, leaves 4967724 and ends as 4967.725.
  const int thousandths = 1 + static_cast<int>(static_cast<std::uint32_t>(in.Int()) % 9999999u);
  return thousandths / 1000.0;
}

// Builds one timecode over one to three sequences. The sequences are finished and sorted before
// the first track is made, because the events below look up their cues in them.
ShowProject RandomShow(FuzzInput& in) {
  ShowProject show;
  Timecode timecode;
  timecode.id = "tc";
  timecode.offsetSeconds = in.Byte() % 4;
  const int sequences = 1 + in.Byte() % 3;
  for (int s = 0; s < sequences; ++s) {
    Sequence sequence;
    sequence.id = "s" + std::to_string(s);
    const int cues = in.Byte() % 12;
    for (int c = 0; c < cues; ++c) {
      // Small numbers collide with the plans often; large ones reach the top of the range.
      const double number = in.Byte() % 2 == 0 ? 1 + in.Byte() % 20 : CueNumber(in);
      // A number already in the sequence is skipped, which keeps cue numbers unique within 1e-9.
      // The cue index still moves on, so a sequence may hold s0c0 and s0c2 without s0c1.
      bool taken = false;
      for (const Cue& cue : sequence.cues) taken = taken || std::fabs(cue.number - number) < 1e-9;
      if (taken) continue;
      Cue cue;
      cue.id = sequence.id + "c" + std::to_string(c);
      cue.number = number;
      sequence.cues.push_back(cue);
    }
    SortSequenceCuesByNumber(sequence);
    show.sequences.push_back(std::move(sequence));
  }
  const int tracks = 1 + in.Byte() % 4;
  int eventCount = 0;
  for (int t = 0; t < tracks; ++t) {
    TimecodeTrack track;
    track.id = "t" + std::to_string(t);
    // One value more than there are sequences: with two sequences, 0 and 1 bind the track to s0 or
    // s1, and 2 leaves it without a sequence.
    const int sequence = in.Byte() % (sequences + 1);
    if (sequence < sequences) track.sequenceId = "s" + std::to_string(sequence);
    if (in.Byte() % 8 == 0) track.state = EntityState::kLocked;
    const int events = in.Byte() % 6;
    for (int e = 0; e < events; ++e) {
      Event event;
      // The counter runs on across tracks, so event ids are unique in the whole show.
      event.id = "e" + std::to_string(eventCount++);
      event.positionSeconds = (in.Byte() % 64) / 4.0;
      event.token = kTokens[in.Byte() % std::size(kTokens)];
      // The pointer stays good through the loop because show.sequences no longer grows here.
      const Sequence* owner =
          track.sequenceId.empty() ? nullptr : FindSequence(show, track.sequenceId);
      // The test for an empty cue list must stay ahead of the pick below, which takes a remainder
      // by the number of cues. "Off" and "Flash On" events never get a cue here.
      if (owner != nullptr && !owner->cues.empty() && in.Byte() % 2 == 0 && event.token != "Off" &&
          event.token != "Flash On") {
        event.cueId = owner->cues[in.Byte() % owner->cues.size()].id;
      }
      if (in.Byte() % 8 == 0) event.state = EntityState::kLocked;
      track.events.push_back(std::move(event));
    }
    timecode.tracks.push_back(std::move(track));
  }
  show.timecodes.push_back(std::move(timecode));
  return show;
}

std::string RandomText(FuzzInput& in) {
  const std::uint8_t pick = in.Byte();
  return pick < 200 ? kTexts[pick % std::size(kTexts)] : in.Text(12);
}

void RandomGroupState(FuzzInput& in, PopoverPrimitiveState& state, const std::string& group,
                      bool start) {
  const std::uint8_t chip = in.Byte();
  const std::string spec =
      start ? kStartSpecs[chip % std::size(kStartSpecs)] : kStepSpecs[chip % std::size(kStepSpecs)];
  // The chip lands in the primary or the secondary row, the primary choice is stored as an empty
  // string, or nothing is stored. A stored empty choice and an absent one are different states of
  // the map, so both occur.
  switch (in.Byte() % 4) {
    case 0:
      state.selectedChoices[group + ".presets"] = group + ".preset." + spec;
      break;
    case 1:
      state.selectedChoices[group + ".secondary-presets"] = group + ".preset." + spec;
      break;
    case 2:
      state.selectedChoices[group + ".presets"] = "";
      break;
    default:
      break;
  }
  // Drawn independently of the chip, so a typed text can stand beside a chosen chip and the plan
  // has to settle which one counts.
  if (in.Byte() % 2 == 0) state.textValues[group + ".field"] = RandomText(in);
}

// Allows for binary rounding after scaling: 2.675 scales to 2675 within the tolerance and passes,
// while 0.0005 scales to 0.5, lies half a unit from the nearest whole number and fails.
bool HasThreeDecimalsAtMost(double number) {
  const double scaled = number * 1000.0;
  return std::fabs(scaled - std::round(scaled)) <= 1e-6;
}

void CheckNumbers(const MultiTargetCuePlan& plan, const char* which) {
  if (!plan.ok) return;
  for (const auto& [number, exists] : plan.previewEntries) {
    // A NaN entry would fail the decimals test below and be reported, so it is passed over as an
    // entry without a number.
    if (std::isnan(number)) continue;
    if (!IsValidCueNumber(number) || !HasThreeDecimalsAtMost(number)) {
      Finding(which, "invalid planned number " + std::to_string(number));
    }
  }
}

void CheckRenumberLandsOnItsOwn(const ShowProject& show, const MultiTargetCuePlan& plan) {
  if (!plan.ok) return;
  // The set has to be complete before the second pass. When cue 1 goes to 2 and cue 2 goes to 3,
  // the first entry lands on a number that a later entry vacates, and that is allowed.
  std::unordered_set<std::string> renumbered;
  for (const PlannedCueRenumber& entry : plan.renumbers) renumbered.insert(entry.cueId);
  for (const PlannedCueRenumber& entry : plan.renumbers) {
    if (!entry.number) continue;
    const Sequence* sequence = FindSequence(show, entry.sequenceId);
    if (sequence == nullptr) continue;
    for (const Cue& cue : sequence->cues) {
      if (!renumbered.contains(cue.id) && std::fabs(cue.number - *entry.number) <= 1e-9) {
        Finding("renumber lands on another cue", cue.id + " at " + FormatCueNumber(cue.number));
      }
    }
  }
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3;
  FuzzInput in{data, size};
  const ShowProject show = RandomShow(in);
  std::vector<std::string> ids;
  for (const Timecode& timecode : show.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (in.Byte() % 3 != 0) ids.push_back(event.id);
      }
    }
  }
  // No event has this id, so the selection is never empty and holds at least one id that finds
  // nothing.
  ids.push_back("missing");
  const SelectionIdSet selected(ids.begin(), ids.end());
  const std::string prefix = in.Byte() % 2 == 0 ? "cue-target-multi" : "cue-target-cross";

  PopoverPrimitiveState state;
  RandomGroupState(in, state, prefix + ".assign.start", true);
  RandomGroupState(in, state, prefix + ".assign.step", false);
  RandomGroupState(in, state, prefix + ".renumber.start", true);
  RandomGroupState(in, state, prefix + ".renumber.step", false);
  const char* const modes[] = {".assign", ".reassign", ".renumber", ".other"};
  if (in.Byte() % 2 == 0) state.selectedOptions[prefix + ".mode"] = prefix + modes[in.Byte() % 4];

  CueTargetPopoverContext context;
  // Decides whether the controls are configured from the random state or from a null state; both
  // Configure calls get the same choice.
  const bool live = in.Byte() % 2 == 0;
  ConfigureAssignCreateCueControls(show, selected, prefix, live ? &state : nullptr, context);
  ConfigureRenumberCueControls(show, selected, prefix, live ? &state : nullptr, context);
  // The context stays as configured while the plans are read once with the random state and once
  // with an empty one, so controls and state may disagree.
  for (const PopoverPrimitiveState& read : {state, PopoverPrimitiveState{}}) {
    const MultiTargetCuePlan assign =
        BuildAssignCreateCuePlan(show, selected, prefix, context, read);
    CheckNumbers(assign, "assign");
    const MultiTargetCuePlan renumber = BuildRenumberCuePlan(show, selected, prefix, context, read);
    CheckNumbers(renumber, "renumber");
    CheckRenumberLandsOnItsOwn(show, renumber);
    // The results of these calls are dropped: they only have to return.
    MultiTargetPreviewText(show, selected, prefix, context, read, false);
    MultiTargetPreviewText(show, selected, prefix, context, read, true);
    RenumberModeDisablesApply(show, selected, prefix, context, read);
  }
  const std::vector<SelectedEventTimelineItem> items =
      BuildSelectedTargetCapableEvents(show, selected, false);
  BuildTargetCueSummary(items);
  BuildTargetAggregateSummary(items);
  TargetCueOrderIsOutOfOrder(items);
  return 0;
}
