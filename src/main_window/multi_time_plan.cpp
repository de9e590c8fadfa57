/*
 * Turns the popover's raw text and chip state into new event positions. BuildMultiTimeItems
 * supplies the events in time order; BuildMultiTimeEditPlan then checks them, parses the start,
 * resolves the step choice, derives start, end and step, and last of all builds the edits. The
 * first failure ends the plan with ok false and an error text. The preview runs the same planner
 * without edits, so its line and the edits come from one calculation.
 */
#include "main_window/multi_time_plan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ui/value_formats.h"

namespace vlt3 {

namespace {

constexpr char kStartField[] = "timecode-multi.start.field";
constexpr char kStepField[] = "timecode-multi.step.field";
constexpr char kStepPresets[] = "timecode-multi.step.presets";
constexpr char kStepSecondaryPresets[] = "timecode-multi.step.secondary-presets";
constexpr char kStepPresetPrefix[] = "timecode-multi.step.preset.";
constexpr char kSpreadPreset[] = "timecode-multi.step.secondary-preset.0";

// Null tells an absent entry from one holding blank text, a difference the start and step defaults
// rest on. The pointer refers into the map.
const std::string* FindValue(const std::unordered_map<std::string, std::string>& values,
                             const char* key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

// A missing key and a stored empty id both come back empty, which the step choice reads as nothing
// chosen.
std::string ChosenChip(const PopoverPrimitiveState& state, const char* key) {
  const std::string* chip = FindValue(state.selectedChoices, key);
  return chip == nullptr ? std::string() : *chip;
}

bool IsBlank(std::string_view text) { return TrimAsciiWhitespace(text).empty(); }

MultiTimeStepChoice StepOf(int mode, double step) {
  return MultiTimeStepChoice{.ok = true, .mode = mode, .step = step, .error = {}};
}

std::string TimeText(double seconds, double frameRate) {
  return ui::FormatTimecodeEditText(seconds, frameRate);
}

}  // namespace

std::vector<MultiTimeItem> BuildMultiTimeItems(const ShowProject& project,
                                               const SelectionIdSet& eventIds) {
  std::vector<MultiTimeItem> items;
  const std::vector<SelectedEventTimelineItem> timeline =
      BuildSelectedEventTimeline(project, eventIds);
  items.reserve(timeline.size());
  const Timecode* timecode = nullptr;
  for (const SelectedEventTimelineItem& entry : timeline) {
    // Neighbouring events of one timecode share a lookup. If the timecode is not found, the offset
    // is recovered from the entry: 12 s absolute less 2 s relative gives 10 s.
    if (timecode == nullptr || timecode->id != entry.timecodeId) {
      timecode = FindTimecode(project, entry.timecodeId);
    }
    items.push_back(MultiTimeItem{
        .eventId = entry.eventId,
        .timecodeId = entry.timecodeId,
        .positionSeconds = entry.positionSeconds,
        .offsetSeconds = timecode != nullptr ? timecode->offsetSeconds
                                             : entry.absoluteSeconds - entry.positionSeconds,
        .editable = entry.editable,
    });
  }
  return items;
}

std::optional<double> ParseTimeField(std::string_view text, double frameRate, bool blankIsValid) {
  if (IsBlank(text)) {
    if (blankIsValid) return 0.0;
    return std::nullopt;
  }
  // The parser hands back a bare double with no failure flag, so text such as "abc" is turned away
  // here instead of relying on whatever number it would give.
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const double seconds = ui::ParseEditableTimeValue(std::string(text).c_str(), frameRate);
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

MultiTimeStepChoice ResolveMultiTimeStepChoice(const PopoverPrimitiveState& state,
                                               const MultiTimeDefaults& defaults,
                                               double frameRate) {
  const std::string chosen = ChosenChip(state, kStepPresets);
  const std::string secondary = ChosenChip(state, kStepSecondaryPresets);
  const std::string* field = FindValue(state.textValues, kStepField);
  // The default labels count only in this state. Typing 2 into the field makes it false, so a
  // "None" default no longer overrides the typed step.
  const bool unchosen =
      chosen.empty() && secondary.empty() && (field == nullptr || IsBlank(*field));

  const std::string prefix = kStepPresetPrefix;
  // The order of these tests is the precedence: the zero chip comes first, then the spread chip,
  // then presets 1 to 3, and typed text last.
  if (chosen == prefix + "0") return StepOf(kMultiTimeSame, 0.0);
  if (unchosen && defaults.stepPresetLabel == "None") return StepOf(kMultiTimeSame, 0.0);
  if (secondary == kSpreadPreset) return StepOf(kMultiTimeSpread, 0.0);
  if (unchosen && defaults.secondaryPresetLabel == "Spread") return StepOf(kMultiTimeSpread, 0.0);
  static constexpr const char* kPresetTexts[] = {".1s", ".5s", "1s"};
  for (int preset = 1; preset <= 3; ++preset) {
    if (chosen == prefix + std::to_string(preset)) {
      return StepOf(kMultiTimeStep,
                    ui::ParseEditableTimeValue(kPresetTexts[preset - 1], frameRate));
    }
  }
  // An absent field takes the default step text, but a field that is present and blank stays blank
  // and means the same time for all.
  const std::string& text = field != nullptr ? *field : defaults.step;
  if (IsBlank(text)) return StepOf(kMultiTimeSame, 0.0);
  const std::optional<double> step = ParseTimeField(text, frameRate, false);
  // A typed step of zero or less is an error, not another way to ask for the same time.
  if (step && *step > 0.0) return StepOf(kMultiTimeStep, *step);
  return MultiTimeStepChoice{
      .ok = false, .mode = kMultiTimeSame, .step = 0.0, .error = "Invalid step"};
}

MultiTimeEditPlan BuildMultiTimeEditPlan(const MultiTimeContext& context,
                                         const PopoverPrimitiveState& state, bool withEdits) {
  MultiTimeEditPlan plan;
  const std::vector<MultiTimeItem>& items = context.items;
  if (items.empty()) {
    plan.error = "Selected events no longer exist";
    return plan;
  }
  bool severalTimecodes = false;
  for (const MultiTimeItem& item : items) {
    if (item.editable) ++plan.editableCount;
    if (item.timecodeId != items.front().timecodeId) severalTimecodes = true;
  }
  plan.skippedCount = static_cast<int>(items.size()) - plan.editableCount;
  if (plan.editableCount == 0) {
    plan.error = "No editable selected events";
    return plan;
  }
  const std::string* startField = FindValue(state.textValues, kStartField);
  // An absent field uses the default start, while a blank one means 0. The check applies in every
  // mode, even to a spread, which later takes its start from the first event.
  const std::optional<double> start = ParseTimeField(
      startField != nullptr ? *startField : context.defaults.start, context.frameRate, true);
  if (!start || *start < 0.0) {
    plan.error = "Invalid start time";
    return plan;
  }
  const MultiTimeStepChoice choice =
      ResolveMultiTimeStepChoice(state, context.defaults, context.frameRate);
  if (!choice.ok) {
    plan.error = choice.error;
    return plan;
  }
  plan.mode = choice.mode;
  // Typed times are project times with the absolute display; a spread over several timecodes
  // runs between project times whatever the display, as relative ends would mix offsets.
  plan.absolute = context.absoluteDisplay || (plan.mode == kMultiTimeSpread && severalTimecodes);
  // Puts an item on the plan's time base. The edits subtract the same offset again, so both places
  // must follow plan.absolute.
  auto planTime = [&](const MultiTimeItem& item) {
    return item.positionSeconds + (plan.absolute ? item.offsetSeconds : 0.0);
  };
  plan.start = *start;
  if (plan.mode == kMultiTimeSame) {
    plan.end = plan.start;
  } else if (plan.mode == kMultiTimeStep) {
    plan.step = choice.step;
    // The first event sits on the start itself, so 4 editable events from 10 s with a step of 0.5
    // s end at 10 + 3 * 0.5 = 11.5 s.
    plan.end = plan.start + (plan.editableCount - 1) * plan.step;
  } else {
    // The ends are the present times of the first and last items. Three editable events between 4
    // s and 10 s have two gaps, giving a step of 3 s; a single one has no gap, so its step is 0
    // and the division is avoided.
    plan.start = planTime(items.front());
    plan.end = planTime(items.back());
    plan.step = plan.editableCount >= 2 ? (plan.end - plan.start) / (plan.editableCount - 1) : 0.0;
  }
  // Finite inputs can still overflow to infinity, as a huge step times the count may, so the
  // derived values are checked before ok is set.
  if (!std::isfinite(plan.start) || !std::isfinite(plan.end) || !std::isfinite(plan.step)) {
    plan.error = plan.mode == kMultiTimeStep ? "Invalid step" : "Invalid start time";
    return plan;
  }
  plan.ok = true;
  if (!withEdits) return plan;
  plan.edits.reserve(items.size());
  // Counts editable items only, so a skipped one uses up no slot. With a start of 10 s and a step
  // of 2 s, an editable, a locked and an editable event get 10 s, their own time and 12 s.
  int k = 0;
  for (const MultiTimeItem& item : items) {
    double position = item.positionSeconds;
    if (plan.mode == kMultiTimeSame || item.editable) {
      const double planned = plan.mode == kMultiTimeSame ? plan.start : plan.start + k * plan.step;
      // Edits hold times within the timecode: a planned project time of 65 s with an offset of 60
      // s is stored as 5 s.
      position = planned - (plan.absolute ? item.offsetSeconds : 0.0);
    }
    if (item.editable) ++k;
    plan.edits.push_back(EventPositionEdit{item.eventId, position});
  }
  return plan;
}

std::string MultiTimePreviewText(const MultiTimeEditPlan& plan, double frameRate) {
  if (!plan.ok) return "Times: " + plan.error;
  std::string text;
  if (plan.mode == kMultiTimeSame) {
    text = "Time: " + TimeText(plan.start, frameRate);
  } else {
    // Only the text is held at zero or above; the plan keeps the unclamped values.
    text = "Times: " + TimeText(std::max(plan.start, 0.0), frameRate) + " -> " +
           TimeText(std::max(plan.end, 0.0), frameRate);
    if (plan.mode == kMultiTimeSpread) {
      text += "  Step ";
      // The formatter is given the size alone and the sign is written in front, which matters when
      // the last event's planned time is below the first's.
      if (plan.step < 0.0) text += "-";
      text += TimeText(std::fabs(plan.step), frameRate);
    }
  }
  if (plan.skippedCount > 0) text += "; skipped " + std::to_string(plan.skippedCount);
  return text;
}

std::string MultiTimePreviewText(const MultiTimeContext& context,
                                 const PopoverPrimitiveState& state) {
  return MultiTimePreviewText(BuildMultiTimeEditPlan(context, state, false), context.frameRate);
}

}  // namespace vlt3
