// The multi-event time plan and the cue renumber preview from random popover states (typed
// fields and chosen chips) over a small random show: neither crashes, an ok time plan puts every
// event at a finite time not before the project start, and a renumber preview that shows a plan
// never plans a number an unselected cue of the sequence holds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../fuzz_input.h"
#include "main_window/cue_renumber_preview.h"
#include "main_window/multi_time_plan.h"
#include "model/default_names.h"

namespace vlt3 {
namespace {

// Turns fuzz bytes into plausible popover states and checks the plans built from them. The lowest
// bit of the first byte chooses between the time plan and the renumber preview. Both draw field
// texts through Text from the pools below, and both use a byte of flags to decide which typed
// fields and chips are present, so absent keys are tried as well. The time plan is checked through
// its returned edits, the renumbering only through the numbers parsed back out of its preview
// text.
constexpr double kFrameRates[] = {0.0, 24.0, 25.0, 29.97, 30.0, 60.0};
const char* const kTimeTexts[] = {
    "",    " ",     "10s", ".5s", "1:30", "00:00:10.15", "-1s",
    "abc", "1e308", "0",   "2m",  "3f",   "1:2:3:4",     "9999999999999s"};
const char* const kCueTexts[] = {"",    " ", "1",  "2.5",   "9999.5", "0",
                                 "abc", "-", "10", "0.001", "1e3",    "inf"};
const char* const kStartSpecs[] = {"current",   "next-num",   "plus-0-1",
                                   "plus-0-01", "plus-0-001", "odd"};
const char* const kStepSpecs[] = {"0-1", "0-01", "0-001", "0-5", "1", "10", "odd"};

// One pick in sixteen gives raw bytes from the input, the rest an entry of the pool: pick 17 with
// 14 entries gives index 3. The count must not exceed the pool's length; callers that pass 14 or
// 12 as a literal must follow a change to kTimeTexts or kCueTexts.
std::string Text(FuzzInput& in, const char* const* pool, std::size_t count) {
  const std::uint8_t pick = in.Byte();
  if (pick >= 0xF0) return in.Text(16);
  return pool[pick % count];
}

void FuzzTimePlan(FuzzInput& in) {
  MultiTimeContext context;
  context.frameRate = kFrameRates[in.Byte() % std::size(kFrameRates)];
  context.absoluteDisplay = (in.Byte() & 1) != 0;
  const int timecodes = 1 + in.Byte() % 3;
  const int events = in.Byte() % 9;
  double absolute = 0.0;
  for (int i = 0; i < events; ++i) {
    const int timecode = in.Byte() % timecodes;
    const double offset = timecode * 50.0;
    absolute += in.Byte() / 8.0;
    // Positions count from the timecode's own offset and are clamped at zero. With offset 100 and
    // a running time of 30 the position is 0, so the event really sits at 100 and the items need
    // not be in time order.
    const double position = std::max(0.0, absolute - offset);
    context.items.push_back(MultiTimeItem{"e" + std::to_string(i), "tc" + std::to_string(timecode),
                                          position, offset, (in.Byte() % 5) != 0});
  }
  context.defaults.start = Text(in, kTimeTexts, std::size(kTimeTexts));
  context.defaults.step = Text(in, kTimeTexts, std::size(kTimeTexts));
  context.defaults.stepPresetLabel = (in.Byte() & 1) != 0 ? "None" : "";
  context.defaults.secondaryPresetLabel = (in.Byte() & 1) != 0 ? "Spread" : "";
  PopoverPrimitiveState state;
  const std::uint8_t fields = in.Byte();
  if (fields & 1) state.textValues["timecode-multi.start.field"] = Text(in, kTimeTexts, 14);
  if (fields & 2) state.textValues["timecode-multi.step.field"] = Text(in, kTimeTexts, 14);
  if (fields & 4) {
    state.selectedChoices["timecode-multi.step.presets"] =
        "timecode-multi.step.preset." + std::to_string(in.Byte() % 5);
  }
  if (fields & 8) {
    state.selectedChoices["timecode-multi.step.secondary-presets"] =
        "timecode-multi.step.secondary-preset." + std::to_string(in.Byte() % 2);
  }
  const MultiTimeEditPlan plan = BuildMultiTimeEditPlan(context, state);
  // Called for refused plans too; the text is dropped, as only a crash matters here.
  MultiTimePreviewText(plan, context.frameRate);
  if (!plan.ok) return;
  if (plan.edits.size() != context.items.size()) Finding("a plan without one edit per event");
  for (std::size_t i = 0; i < plan.edits.size(); ++i) {
    // Edits are matched to items by index, so the size check must come first. Adding the offset
    // gives the time from the project start: offset 50 with position -50 is exactly 0 and allowed.
    // The small tolerance forgives rounding.
    const double at = plan.edits[i].positionSeconds + context.items[i].offsetSeconds;
    if (!std::isfinite(plan.edits[i].positionSeconds) || at < -1e-6) {
      Finding("a planned time that is not finite or before the project start",
              std::to_string(plan.edits[i].positionSeconds));
    }
  }
}

void FuzzRenumber(FuzzInput& in) {
  ShowProject show;
  Sequence sequence;
  sequence.id = "seq";
  const int cues = in.Byte() % 12;
  double number = 0.0;
  for (int i = 0; i < cues; ++i) {
    // Each step is at least 0.001, so the numbers stay distinct and rising after the rounding to
    // thousandths.
    number += 0.001 * (1 + in.Byte() % 200) + ((in.Byte() & 3) == 0 ? 1.0 : 0.0);
    Cue cue;
    cue.id = "c" + std::to_string(i);
    cue.number = std::round(number * 1000.0) / 1000.0;
    sequence.cues.push_back(cue);
  }
  show.sequences.push_back(sequence);
  CueRenumberSetup setup;
  setup.sequenceId = "seq";
  for (const Cue& cue : sequence.cues) {
    if (in.Byte() & 1) setup.ordered.push_back(cue.id);
  }
  // An id that no cue in the show has, as if the cue had been deleted while selected.
  if (in.Byte() % 8 == 0) setup.ordered.push_back("gone");
  // Built after the extra id is added, so the list and the set hold the same ids.
  setup.renumbered = SelectionIdSet(setup.ordered.begin(), setup.ordered.end());
  setup.startPresetSpec = kStartSpecs[in.Byte() % std::size(kStartSpecs)];
  setup.startFieldText = Text(in, kCueTexts, std::size(kCueTexts));
  setup.stepPresetSpec = kStepSpecs[in.Byte() % std::size(kStepSpecs)];
  setup.stepFieldText = CueRenumberStepFieldTextFromSpec(setup.stepPresetSpec);
  PopoverPrimitiveState state;
  const std::uint8_t fields = in.Byte();
  if (fields & 1) state.textValues["cue-renumber.start.field"] = Text(in, kCueTexts, 12);
  if (fields & 2) state.textValues["cue-renumber.step.field"] = Text(in, kCueTexts, 12);
  if (fields & 4) {
    state.selectedChoices["cue-renumber.start.presets"] =
        std::string("cue-renumber.start.preset.") + kStartSpecs[in.Byte() % std::size(kStartSpecs)];
  }
  if (fields & 8) {
    state.selectedChoices["cue-renumber.step.presets"] =
        std::string("cue-renumber.step.preset.") + kStepSpecs[in.Byte() % std::size(kStepSpecs)];
  }
  const std::string preview = CueRenumberPreviewText(show, setup, state);
  const std::string arrow = " \xE2\x86\x92 ";
  const std::size_t at = preview.find(arrow);
  // Without the arrow the preview shows no plan, and there is nothing to check.
  if (at == std::string::npos) return;
  std::string planned = preview.substr(at + arrow.size());
  const std::string dot = " \xC2\xB7 ";
  std::vector<double> numbers;
  // Splits the part after the arrow at each dot: "1 · 2.5" gives 1 and 2.5. For the last piece the
  // length passed to substr is huge and is cut at the end of the text. A piece that is no number
  // reads as 0, which no cue here holds.
  for (std::size_t from = 0;;) {
    const std::size_t next = planned.find(dot, from);
    numbers.push_back(std::strtod(planned.substr(from, next - from).c_str(), nullptr));
    if (next == std::string::npos) break;
    from = next + dot.size();
  }
  for (const Cue& cue : sequence.cues) {
    // A cue being renumbered gives up its number, so a plan may reuse it.
    if (setup.renumbered.contains(cue.id)) continue;
    for (double value : numbers) {
      // Far smaller than the 0.001 between neighbouring cues, so a near number can't count as a
      // clash.
      if (std::fabs(value - cue.number) <= 1e-9) {
        Finding("a preview plans an unselected cue's number", preview);
      }
    }
  }
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Needs no size check: an empty input reads as zeros and runs the renumbering with no cues.
  vlt3::FuzzInput in{data, size};
  if ((in.Byte() & 1) != 0) {
    vlt3::FuzzTimePlan(in);
  } else {
    vlt3::FuzzRenumber(in);
  }
  return 0;
}
