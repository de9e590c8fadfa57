// Two inputs in one target, chosen by the first byte. Even: the popover field parsers on the
// remaining bytes; an accepted cue number lies within 0.001..9999.999 with at most three
// decimals, an accepted interval or step is finite. Odd: a small show and an open popover state
// made from the bytes, through the add-events and add-cues presentations; no exception, no more
// planned cues than the count, and in series mode a missing cue number only beside the series
// invalid flag.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz_input.h"
#include "model/validation_policies.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ribbon_model/ribbon_popover_add_events.h"
#include "ribbon_model/ribbon_popover_cues.h"
#include "ribbon_model/ribbon_popover_presentations.h"

namespace vlt3 {
namespace {

// Text that a parser refuses is passed over, since only accepted values carry promises. Each check
// starts again from the same text, so one input exercises all three parsers.
void CheckParsers(std::string_view text) {
  if (const auto number = ParseCueNumberFieldText(text)) {
    // The tolerance absorbs binary rounding: 1.005 times 1000 need not come out as exactly 1005. A
    // fourth decimal still stands out, since 1.0005 gives 1000.5, half a unit from the nearest
    // whole number.
    const double thousandths = *number * 1000.0;
    // The range is tested in negated form so that NaN, which fails both comparisons, is reported
    // too.
    if (!(*number >= 0.001 && *number <= 9999.999) ||
        std::fabs(thousandths - std::round(thousandths)) > 1e-6) {
      Finding("cue number outside the range or with more than three decimals", std::string(text));
    }
    // The field's invalid marking and the parser must agree, or a number could be accepted and
    // flagged at once.
    if (CueNumberFieldTextIsInvalid(text)) Finding("an accepted cue number is invalid");
  }
  if (const auto seconds = ParseIntervalSecondsStrict(text); seconds && !std::isfinite(*seconds)) {
    Finding("interval not finite", std::string(text));
  }
  if (const auto step = ParseCueStepFieldText(text); step && !(std::isfinite(*step) && *step > 0)) {
    Finding("step not finite and above 0", std::string(text));
  }
  // The text's length supplies the interval, in eighths of a second: 3 bytes give 0.375. Only the
  // parse has to succeed; the value read back is not compared.
  const std::string formatted = FormatIntervalSeconds(static_cast<double>(text.size()) / 8.0);
  if (!ParseIntervalSecondsStrict(formatted)) Finding("a written interval does not read back");
}

// Mixes ordinary cue numbers with values at and beyond the accepted range, including negative,
// huge and non-finite ones.
constexpr double kNumbers[] = {0.0,    0.001, 0.5,   1.0,   1.2,      2.0,    2.5,
                               3.0,    9.9,   10.0,  100.0, 9998.0,   9999.5, 9999.999,
                               10000., -1.0,  1e300, NAN,   INFINITY, 0.0005};
// The no-break space entry spells its digit 3 as \x33, because a plain 3 after \xA0 would be read
// as part of that hex escape.
constexpr const char* kTexts[] = {"",         "-",    " - ",   "1",   "2.5",          "10",  "0",
                                  "abc",      "0x10", "1e999", "0.5", "0.25",         "1s",  ".5s",
                                  "prev-cur", "150",  "9998",  "1,5", "\xC2\xA0\x33", "auto"};
constexpr const char* kPresets[] = {"none",    "auto",     "repeat",    "next-in-seq", "next-num",
                                    "inc-0-1", "inc-0-01", "inc-0-001", "static",      "0-001",
                                    "0-01",    "0-1",      "0-5",       "1",           "10",
                                    "2",       "8",        ".1s",       "prev-cur",    ""};
constexpr const char* kGroups[] = {
    "add-events.single.cue",  "add-events.multi.count", "add-events.multi.interval",
    "add-events.multi.start", "add-events.multi.step",  "add-cues.single.cue",
    "add-cues.multi.count",   "add-cues.multi.start",   "add-cues.multi.step"};

double Number(FuzzInput& in) { return kNumbers[in.Byte() % std::size(kNumbers)]; }
// A quarter of the first byte's values take raw input; the others spend a second byte on picking a
// listed text.
std::string Text(FuzzInput& in) {
  return in.Byte() % 4 == 0 ? in.Text(24) : kTexts[in.Byte() % std::size(kTexts)];
}

ShowProject MakeShow(FuzzInput& in) {
  ShowProject project = ShowProject::CreateEmpty();
  // This reference stays in use to the end of the function, so adding another sequence later could
  // leave it dangling.
  Sequence& sequence = project.sequences.emplace_back();
  sequence.id = "seq";
  sequence.name = in.Byte() % 2 ? "Main" : "";
  const int cues = in.Byte() % 6;
  double number = 0.0;
  for (int i = 0; i < cues; ++i) {
    // Summing absolute values keeps the numbers from falling: draws of 1.0 and 2.5 give cues 1.0
    // and 3.5. A draw of 0.0 repeats the previous number, and NaN sticks in the sum. The first
    // invalid sum ends the list, so there may be fewer cues than drawn.
    number += std::fabs(Number(in));
    if (!IsValidCueNumber(number)) break;
    sequence.cues.push_back(Cue{.id = "c" + std::to_string(i), .number = ClampCueNumber(number)});
  }
  Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = "tc";
  timecode.offsetSeconds = in.Byte() % 3 == 0 ? 0.0 : 10.0;
  TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = "track";
  track.sequenceId = in.Byte() % 4 ? "seq" : "";
  static constexpr const char* kTokens[] = {"Go", "Goto", "", "Flash On", "Off"};
  track.defaultToken = kTokens[in.Byte() % std::size(kTokens)];
  track.cueAssignmentMode = static_cast<TrackCueAssignmentMode>(in.Byte() % 9);
  // Unlike the cue numbers above, this one is neither checked nor clamped, so NaN and out-of-range
  // values reach the presentations.
  track.staticCueNumber = Number(in);
  const int events = in.Byte() % 5;
  for (int i = 0; i < events; ++i) {
    Event& event = track.events.emplace_back();
    event.id = "e" + std::to_string(i);
    // Half-second steps from 0 to 3.5, in whatever order they are drawn, so events may share a
    // position or be unsorted.
    event.positionSeconds = static_cast<double>(in.Byte() % 8) * 0.5;
    event.token = "Go";
    // The emptiness test also keeps the modulo from dividing by zero.
    if (!sequence.cues.empty()) event.cueId = sequence.cues[in.Byte() % sequence.cues.size()].id;
  }
  if (in.Byte() % 4) project.selection.SelectTrack("track");
  project.selection.SetSingle(SelectionEntityKind::kSequence, "seq");
  if (!sequence.cues.empty() && in.Byte() % 2) {
    project.selection.SetSingle(SelectionEntityKind::kCue,
                                sequence.cues[in.Byte() % sequence.cues.size()].id);
  }
  return project;
}

PopoverPrimitiveState MakeState(FuzzInput& in) {
  PopoverPrimitiveState state;
  const int entries = in.Byte() % 10;
  for (int i = 0; i < entries; ++i) {
    // Group and preset are drawn independently, so any preset can land in any group, as in
    // add-cues.multi.step.preset.inc-0-1.
    const std::string group = kGroups[in.Byte() % std::size(kGroups)];
    switch (in.Byte() % 4) {
      case 0:
        state.textValues[group + ".field"] = Text(in);
        break;
      case 1:
        state.selectedChoices[group + ".presets"] =
            in.Byte() % 8 ? group + ".preset." + kPresets[in.Byte() % std::size(kPresets)]
                          : Text(in);
        break;
      case 2:
        // Half of these ids use the primary preset prefix under the secondary key, to try a choice
        // filed in the wrong place.
        state.selectedChoices[group + ".secondary-presets"] =
            group + (in.Byte() % 2 ? ".preset." : ".secondary-preset.") +
            kPresets[in.Byte() % std::size(kPresets)];
        break;
      default:
        state.initialValues["add-events.absolute-position-seconds"] = Text(in);
        break;
    }
  }
  if (in.Byte() % 2) state.selectedOptions["add-cues.mode"] = "add-cues.multi";
  return state;
}

// A template because the two add popovers have different context types that share the members read
// here.
template <typename Context>
void CheckPlan(const Context& context, int count, bool series, const char* what) {
  // A negative count is raised to 0 before the cast; otherwise it would wrap to a huge size and
  // let any plan through.
  if (context.cuePlan.size() > static_cast<std::size_t>(std::max(count, 0))) {
    Finding("more planned cues than the count", what);
  }
  // NaN marks a missing cue number, which is allowed outside series mode or while adding is
  // disabled.
  if (!series || context.multiAddDisabled) return;
  for (const auto& [number, exists] : context.cuePlan) {
    if (std::isnan(number)) Finding("a missing cue number in a series that can be added", what);
  }
}

void CheckPresentations(FuzzInput& in) {
  const ShowProject project = MakeShow(in);
  ui::RibbonToolState tools;
  // Gives counts from -20 to 235, so zero and negative requests are covered.
  tools.addCount = static_cast<int>(in.Byte()) - 20;
  tools.addEventsMultiMode = in.Byte() % 2;
  tools.addEventsIntervalText = Text(in);
  const bool withState = in.Byte() % 4 != 0;
  // Built even when it is not passed on; the null pointer then stands for a popover without state.
  const PopoverPrimitiveState state = MakeState(in);
  const PopoverPrimitiveState* open = withState ? &state : nullptr;

  const EventAddPopoverPlan events =
      ResolveEventAddPopover(project, tools, "ribbon.main.events.add", open);
  // The plan is held to the count the resolver settled on, not to the raw count in the tool state.
  CheckPlan(events.context, events.context.multiEventCount, events.context.addMode == 1,
            "add events");
  const AddCuesPopoverContext cues =
      ResolveSideAddPopover(project, tools, "ribbon.side.cues.add", open);
  CheckPlan(cues, cues.multiCueCount, cues.addMode == 1, "add cues");

  // Shared by both builds, so comparing the popover id also catches a result left over from the
  // first.
  RibbonPopoverPresentation out;
  for (const char* id : {"ribbon.main.events.add", "ribbon.side.cues.add"}) {
    // Index 7 is the first letter after "ribbon.", m for main or s for side.
    const bool isEvents = id[7] == 'm';
    if (!TryBuildRibbonPopoverPresentation(
            project, tools, {}, isEvents ? ui::TableView::kEvents : ui::TableView::kCues,
            isEvents ? RibbonHost::kMain : RibbonHost::kSide, id, out, open) ||
        out.popoverId != id) {
      Finding("an add popover did not build", id);
    }
  }
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte to read.
  if (size == 0) return 0;
  vlt3::FuzzInput in{data + 1, size - 1};
  if (data[0] % 2 == 0) {
    vlt3::CheckParsers(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    // Nothing here catches exceptions, so one thrown by a presentation ends the run as a finding.
    vlt3::CheckPresentations(in);
  }
  return 0;
}
