/*
 * Works out what the popover for adding events shows and which cue numbers the new events would
 * get. A resolver runs once per build over the project, the tool settings and the state of the
 * open popover, if there is one. It first finds track and position, then the single cue and the
 * series start, then count, interval and positions, and last the step and the cue plan. The steps
 * hand results on through members, so their order matters. Problems with the series are gathered
 * in one flag that disables its add button, while the single add has its own flag.
 */
#include "ribbon_model/ribbon_popover_add_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/cue_presets.h"
#include "model/default_names.h"
#include "model/event_creation.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/multi_cue_plans.h"
#include "model/validation_policies.h"
#include "reaper/transport.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_popover_presentations.h"
#include "ribbon_model/ribbon_popover_state_reads.h"
#include "ribbon_model/ribbon_shell_actions.h"
#include "ui/decimal_text.h"
#include "ui/theme_manager.h"

namespace vlt3 {

using namespace ribbon_internal;

namespace {

// Marks a position that gets no cue number. NaN is unequal even to itself, so test for it with
// isnan or isfinite and not with ==.
constexpr double kNoCue = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kPositionKey = "add-events.absolute-position-seconds";

// Start chips in the order a typed number is matched against them; index = cue mode.
constexpr std::array<std::string_view, 9> kStartPresets = {
    "none",    "auto",     "repeat",    "next-in-seq", "next-num",
    "inc-0-1", "inc-0-01", "inc-0-001", "static",
};

// A mode outside the table, including a negative one that the cast turns into a huge index, falls
// back to "auto".
std::string_view StartPresetOfMode(TrackCueAssignmentMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  return index < kStartPresets.size() ? kStartPresets[index] : "auto";
}

// The reverse of StartPresetOfMode. An empty id, which stands for a typed number without a chip,
// gives no mode.
std::optional<TrackCueAssignmentMode> ModeOfStartPreset(std::string_view presetId) {
  for (std::size_t i = 0; i < kStartPresets.size(); ++i) {
    if (kStartPresets[i] == presetId) return static_cast<TrackCueAssignmentMode>(i);
  }
  return std::nullopt;
}

// Everything the steps share while one context is filled.
class EventAddResolver {
 public:
  // Project and tools are held by reference and must outlive the resolver. The state may be null,
  // which means that no popover is open yet.
  EventAddResolver(const ShowProject& project, const ui::RibbonToolState& tools,
                   const PopoverPrimitiveState* state)
      : project_(project), tools_(tools), state_(state) {}

  EventAddPopoverPlan Resolve(const std::string& actionId);

 private:
  void ResolveTrack();
  void ResolvePosition();
  std::string ResolveSelectedPresetId(const std::string& primaryKey,
                                      const std::string& fallback) const;
  bool HasPresetSelection(const std::string& primaryKey) const;
  std::optional<double> ResolvePresetCueNumber(std::string_view presetId) const;
  std::string PresetText(std::string_view presetId) const;
  std::pair<std::string, std::string> ResolveCuePresetField(const std::string& fieldKey,
                                                            const std::string& selected,
                                                            const std::string& fallback,
                                                            bool hasSelection) const;
  std::pair<std::string, std::string> ResolveCueControl(const std::string& groupId,
                                                        const std::string& defaultStart) const;
  void ResolveSingle(const std::string& defaultStart);
  void ResolveSeriesStart(const std::string& defaultStart);
  void ResolveCount();
  void ResolveInterval();
  void PlanPositions();
  void ResolveStartNumber();
  void ResolveStep();
  void PlanCueNumbers();
  CuePlan PlanTypedStart();
  CuePlan PlanFromSequence();

  const ShowProject& project_;
  const ui::RibbonToolState& tools_;
  const PopoverPrimitiveState* state_;
  AddEventsPopoverContext context_;
  TrackCueAssignmentMode cueMode_ = TrackCueAssignmentMode::kInsert;
  const TimecodeTrack* track_ = nullptr;
  // True when the track's default token can target a cue. When false, both cue controls are set to
  // "none" and "-", and no cue numbers are planned.
  bool cuesTargetable_ = false;
  // Start of the track's timecode in project seconds: absolute position = offset + relative
  // position.
  double offset_ = 0.0;
  int count_ = 1;
  double interval_ = 1.0;
  // Series positions relative to the timecode, so the offset must be added before they are used as
  // project time.
  std::vector<double> positions_;
  // Set only when no start chip is chosen and a number can be read from the start field.
  std::optional<double> startNumber_;
  // Set only for the start chip "auto"; it then supplies the first number and the default step.
  std::optional<MultiCueInsertPlan> insertPlan_;
  std::string selectedStep_;
  std::optional<std::string> typedStep_;
  // Only ever raised during a run, so a later step that succeeds cannot hide an earlier problem.
  bool seriesInvalid_ = false;
  std::string refusal_;
};

// Call it once per resolver: the context is moved out at the end, and the flags and optional
// members are not reset.
EventAddPopoverPlan EventAddResolver::Resolve(const std::string& actionId) {
  context_.popoverId = actionId;
  context_.stripeColor = ResolveEventAddStripeColor(project_, ui::ThemeManager::Get().colors);
  context_.addMode = tools_.addEventsMultiMode ? 1 : 0;
  ResolveTrack();
  // Taken before the active chip overwrites the mode, so both cue controls default to the track's
  // own setting.
  const std::string defaultStart(StartPresetOfMode(cueMode_));
  ResolveSingle(defaultStart);
  ResolveSeriesStart(defaultStart);

  // The mode follows the chip of the add mode in use. An empty chip leaves the track's mode in
  // place; for a typed series start PlanCueNumbers may change it later.
  const std::string& activePreset =
      context_.addMode == 1 ? context_.multiStartPresetId : context_.singleCuePresetId;
  if (!cuesTargetable_) {
    cueMode_ = TrackCueAssignmentMode::kNone;
  } else if (const auto mode = ModeOfStartPreset(activePreset)) {
    cueMode_ = *mode;
  }

  // Each step needs the one before: positions depend on count and interval, the insert plan on the
  // first position, and the default step on the insert plan.
  ResolveCount();
  ResolveInterval();
  PlanPositions();
  if (cuesTargetable_) ResolveStartNumber();
  ResolveStep();
  PlanCueNumbers();

  // Read after PlanCueNumbers, which can still switch the mode for a typed start.
  context_.eventsGetCues = cueMode_ != TrackCueAssignmentMode::kNone;
  context_.multiAddDisabled = seriesInvalid_;
  context_.multiAddLabel = refusal_;
  return EventAddPopoverPlan{std::move(context_), cueMode_};
}

// Without a track the position is not resolved and cues stay untargetable, so Resolve settles on
// the mode without cues and the planning steps return early.
void EventAddResolver::ResolveTrack() {
  track_ = ResolveRibbonTrack(project_);
  if (track_ == nullptr) {
    // The builder's own defaults name a track and a sequence that do not exist.
    context_.title = "Track";
    context_.sequenceLabel = "Sequence";
    return;
  }
  // A track without a default token is judged as if it were "Goto", which decides whether its
  // events can have cues.
  const std::string_view token = track_->defaultToken.empty()
                                     ? std::string_view("Goto")
                                     : std::string_view(track_->defaultToken);
  cuesTargetable_ = EventTokenCanTargetCue(CanonicalEventToken(token));
  context_.title = track_->name.empty() ? "Track" : track_->name;
  const Sequence* sequence = FindSequence(project_, track_->sequenceId);
  context_.sequenceLabel =
      sequence != nullptr && !sequence->name.empty() ? sequence->name : "Sequence";
  context_.staticCueNumberText = FormatCueNumber(track_->staticCueNumber);
  cueMode_ = cuesTargetable_ ? track_->cueAssignmentMode : TrackCueAssignmentMode::kNone;
  ResolvePosition();
}

void EventAddResolver::ResolvePosition() {
  const Timecode* timecode = FindTimecodeForTrack(project_, track_->id);
  offset_ = timecode != nullptr ? timecode->offsetSeconds : 0.0;
  std::optional<double> stored;
  if (state_ != nullptr) {
    const auto found = state_->initialValues.find(std::string(kPositionKey));
    if (found != state_->initialValues.end()) {
      double value = 0.0;
      const std::size_t used = ui::ReadDecimalPrefix(found->second, value);
      // The stored text must be a number to its last character: "12.5" is taken, "12.5s" is not.
      // The comparison also rejects infinities and NaN.
      if (used > 0 && used == found->second.size() &&
          std::fabs(value) < std::numeric_limits<double>::max()) {
        stored = value;
      }
    }
  }
  // A stored position wins over the transport, so rebuilding the popover does not shift the plan
  // while the transport moves. With 65 stored and an offset of 60 the relative position is 5.
  context_.absolutePositionSeconds = stored ? *stored : reaper::GetCurrentMarkPosition(offset_);
  context_.relativePositionSeconds = context_.absolutePositionSeconds - offset_;
}

// Turns a chip selection into its short id: for "add-events.multi.count.presets" the selection
// "add-events.multi.count.preset.8" gives "8". The key must end in ".presets", since its last 8
// characters are cut off unchecked.
std::string EventAddResolver::ResolveSelectedPresetId(const std::string& primaryKey,
                                                      const std::string& fallback) const {
  if (state_ == nullptr) return fallback;
  const std::string group = primaryKey.substr(0, primaryKey.size() - 8);  // without ".presets"
  const std::string prefix = group + ".preset.";
  const std::string* primary = FindChipSelection(state_, primaryKey);
  if (primary != nullptr && primary->starts_with(prefix) && primary->size() > prefix.size()) {
    return primary->substr(prefix.size());
  }
  // The second chip row counts only when the first has no usable selection. Its chips may carry
  // either the primary prefix or one of their own.
  if (const std::string* secondary = FindChipSelection(state_, group + ".secondary-presets")) {
    if (secondary->starts_with(prefix) && secondary->size() > prefix.size()) {
      return secondary->substr(prefix.size());
    }
    const std::string secondaryPrefix = group + ".secondary-preset.";
    if (secondary->starts_with(secondaryPrefix)) return secondary->substr(secondaryPrefix.size());
    return {};
  }
  // A primary selection that is recorded but unusable, such as an emptied one, returns empty. The
  // fallback is kept for controls without a recorded selection, so a cleared chip does not come
  // back.
  return primary != nullptr ? std::string() : fallback;
}

// True if either chip row holds non-empty text, whatever its prefix. ResolveCuePresetField needs
// this to tell a chosen chip from a mere default.
bool EventAddResolver::HasPresetSelection(const std::string& primaryKey) const {
  const std::string group = primaryKey.substr(0, primaryKey.size() - 8);
  const std::string* primary = FindChipSelection(state_, primaryKey);
  const std::string* secondary = FindChipSelection(state_, group + ".secondary-presets");
  return (primary != nullptr && !primary->empty()) || (secondary != nullptr && !secondary->empty());
}

// Asks the rule behind a chip for its number at the position of the single event. "none", an
// unknown id, a missing track and an untargetable token all give no number.
std::optional<double> EventAddResolver::ResolvePresetCueNumber(std::string_view presetId) const {
  if (track_ == nullptr || !cuesTargetable_) return std::nullopt;
  const std::string_view trackId = track_->id;
  const double position = context_.relativePositionSeconds;
  std::optional<double> number;
  if (presetId == "auto") {
    number = ResolveCuePresetAuto(project_, trackId, position);
  } else if (presetId == "repeat") {
    number = ResolveCuePresetRepeat(project_, trackId, position);
  } else if (presetId == "next-in-seq") {
    number = ResolveCuePresetNextInSeq(project_, trackId, position);
  } else if (presetId == "next-num") {
    number = ResolveCuePresetNextNum(project_, trackId, position);
  } else if (presetId == "inc-0-1") {
    number = ResolveCuePresetIncrement(project_, trackId, position, 0.1);
  } else if (presetId == "inc-0-01") {
    number = ResolveCuePresetIncrement(project_, trackId, position, 0.01);
  } else if (presetId == "inc-0-001") {
    number = ResolveCuePresetIncrement(project_, trackId, position, 0.001);
  } else if (presetId == "static") {
    number = track_->staticCueNumber;
  }
  // A rule may hand back an existing cue's number as it stands; only valid numbers are shown.
  if (!number || !IsValidCueNumber(*number)) return std::nullopt;
  return ClampCueNumber(*number);
}

// The dash stands for a deliberate choice of no cue; empty text means that the chip's rule found
// no number.
std::string EventAddResolver::PresetText(std::string_view presetId) const {
  if (presetId == "none") return "-";
  const std::optional<double> number = ResolvePresetCueNumber(presetId);
  return number ? FormatCueNumber(*number) : std::string();
}

// Returns the chip to highlight and the text of the field. Without typed text the chip fills the
// field. With typed text the text is kept and the chip has to fit it: if "auto" gives 5 and the
// user types 7, the highlight moves to a chip that gives 7, or to none.
std::pair<std::string, std::string> EventAddResolver::ResolveCuePresetField(
    const std::string& fieldKey, const std::string& selected, const std::string& fallback,
    bool hasSelection) const {
  const std::string& chosen = selected.empty() ? fallback : selected;
  const std::string* typed = FindFieldText(state_, fieldKey);
  if (typed == nullptr) {
    // The chip stays chosen when it gives no number: dropping it would let the next rebuild
    // fall back to another chip behind the user's back.
    return {chosen, PresetText(chosen)};
  }
  // Text typed without a chip selection is not matched against the rules; only the dash is
  // recognised, as "none".
  if (!hasSelection) return {*typed == "-" ? "none" : "", *typed};
  if (typed->empty()) return {"", *typed};
  std::vector<std::string_view> candidates;
  auto addCandidate = [&candidates](std::string_view id) {
    if (!id.empty() && std::find(candidates.begin(), candidates.end(), id) == candidates.end()) {
      candidates.push_back(id);
    }
  };
  // The chosen chip is tried first, then the fallback, so when several chips give the same number
  // the highlight stays where it was.
  addCandidate(chosen);
  addCandidate(fallback);
  for (std::string_view id : kStartPresets) addCandidate(id);
  for (std::string_view id : candidates) {
    const bool matches = id == "none" ? *typed == "-" : [&] {
      const std::optional<double> number = ResolvePresetCueNumber(id);
      // Compared as formatted text, so a number typed in a different spelling than FormatCueNumber
      // uses does not match.
      return number && FormatCueNumber(*number) == *typed;
    }();
    if (matches) return {std::string(id), *typed};
  }
  return {"", *typed};
}

// Chips and field of one control share the group id: "add-events.single.cue" leads to the keys
// "add-events.single.cue.presets" and "add-events.single.cue.field".
std::pair<std::string, std::string> EventAddResolver::ResolveCueControl(
    const std::string& groupId, const std::string& defaultStart) const {
  const std::string key = groupId + ".presets";
  return ResolveCuePresetField(groupId + ".field", ResolveSelectedPresetId(key, defaultStart),
                               defaultStart, HasPresetSelection(key));
}

void EventAddResolver::ResolveSingle(const std::string& defaultStart) {
  auto [presetId, fieldText] = ResolveCueControl("add-events.single.cue", defaultStart);
  context_.singleCuePresetId = std::move(presetId);
  context_.singleCueFieldText = std::move(fieldText);
  if (cuesTargetable_) {
    context_.singleAddDisabled = CueNumberFieldTextIsInvalid(context_.singleCueFieldText);
    if (context_.singleAddDisabled) {
      // An invalid text fits no rule, so no chip is highlighted and the add button is disabled.
      context_.singleCuePresetId.clear();
    } else if (const auto number = ParseCueNumberFieldText(context_.singleCueFieldText)) {
      context_.singleCueNumberText = FormatCueNumber(*number);
    }
  } else {
    context_.singleCuePresetId = "none";
    context_.singleCueFieldText = "-";
  }
  // Checked last and for tracks without cues too: an event already at this position overrules a
  // valid cue number and disables the single add.
  if (track_ != nullptr &&
      TrackHasEventAtPosition(project_, track_->id, context_.relativePositionSeconds)) {
    context_.singlePositionTaken = true;
    context_.singleCueNumberText.clear();
    context_.singleAddDisabled = true;
  }
}

// The text found here belongs to the position of the single event. It is checked later in
// ResolveStartNumber, which may also replace it once the series positions are known.
void EventAddResolver::ResolveSeriesStart(const std::string& defaultStart) {
  auto [presetId, fieldText] = ResolveCueControl("add-events.multi.start", defaultStart);
  context_.multiStartPresetId = std::move(presetId);
  context_.multiStartFieldText = std::move(fieldText);
  if (!cuesTargetable_) {
    context_.multiStartPresetId = "none";
    context_.multiStartFieldText = "-";
  }
}

void EventAddResolver::ResolveCount() {
  // The tool setting is brought into 1 to 100 before it serves as fallback: 250 becomes 100 and 0
  // becomes 1.
  const int fallback = std::clamp(tools_.addCount, 1, 100);
  std::string text = std::to_string(fallback);
  if (state_ != nullptr) {
    const std::string chip = ResolveSelectedPresetId("add-events.multi.count.presets", "");
    const std::string* typed = FindFieldText(state_, "add-events.multi.count.field");
    // A chip beats typed text: with chip "8" and "12" in the field, the count text is "8". An
    // empty field leaves the tool setting in force.
    if (!chip.empty()) {
      text = chip;
    } else if (typed != nullptr && !typed->empty()) {
      text = *typed;
    }
  }
  count_ = ParseBatchCount(text, fallback, 100);
  context_.multiEventCount = count_;
  context_.multiCountText = std::to_string(count_);
}

void EventAddResolver::ResolveInterval() {
  std::string text = tools_.addEventsIntervalText.empty() ? "1s" : tools_.addEventsIntervalText;
  if (state_ != nullptr) {
    const std::string chip = ResolveSelectedPresetId("add-events.multi.interval.presets", "");
    const std::string* typed = FindFieldText(state_, "add-events.multi.interval.field");
    // This chip is a rule and not a length. If it finds no interval, the text of the tool setting
    // stays, even when something is typed in the field.
    if (chip == "prev-cur") {
      if (track_ != nullptr) {
        if (const auto prevCur = ResolveIntervalPresetPrevCur(project_, track_->id,
                                                              context_.relativePositionSeconds)) {
          text = FormatIntervalSeconds(*prevCur);
        }
      }
    } else if (!chip.empty()) {
      text = chip;
    } else if (typed != nullptr && !typed->empty()) {
      text = *typed;
    }
  }
  const std::optional<double> parsed = ParseIntervalSecondsStrict(text);
  // Blank text counts as the default of 1 second. Other text that cannot be parsed disables the
  // series, though 1 second is still used so that the remaining steps can run.
  if (!TrimAsciiWhitespace(text).empty() && !parsed) seriesInvalid_ = true;
  // Negative intervals are raised to 0 before the refusal check sees them.
  const double interval = std::max(parsed.value_or(1.0), 0.0);
  context_.multiIntervalText = std::move(text);
  std::string refusal = AddedEventIntervalRefusal(interval, count_);
  if (!refusal.empty()) {
    seriesInvalid_ = true;
    refusal_ = std::move(refusal);
  }
  interval_ = interval;
}

void EventAddResolver::PlanPositions() {
  if (track_ == nullptr) return;
  positions_ = PlanAddedEventPositions(project_, track_->id, context_.relativePositionSeconds,
                                       interval_, count_);
  // The planner's own number of positions replaces the requested count here, while the count field
  // keeps showing what was asked for.
  context_.multiEventCount = static_cast<int>(positions_.size());
  if (positions_.empty()) seriesInvalid_ = true;
  if (!AddedEventPositionsRefusal(project_, track_->id, positions_).empty()) {
    seriesInvalid_ = true;
    // An offset of -2 with a first position at 1 begins at -1, before the project start. The label
    // set here replaces a refusal from the interval.
    const bool beforeStart = FindTimecodeForTrack(project_, track_->id) != nullptr &&
                             !positions_.empty() && offset_ + positions_.front() < 0.0;
    refusal_ = beforeStart ? "Starts before the project start" : "Cannot add here";
  }
}

void EventAddResolver::ResolveStartNumber() {
  const std::string& preset = context_.multiStartPresetId;
  // The text matters only for a typed or static start; the other chips work out their number by
  // rule, so their text is not checked.
  if ((preset.empty() || preset == "static") &&
      CueNumberFieldTextIsInvalid(context_.multiStartFieldText)) {
    seriesInvalid_ = true;
  }
  if (preset.empty()) startNumber_ = ReadLeadingNumber(context_.multiStartFieldText);
  if (track_ == nullptr || positions_.empty() || preset != "auto") return;
  // Planned for the real number of positions from the first one on, since the numbers have to fit
  // the whole series and not just one event.
  insertPlan_ = ResolveMultiCueInsertPlan(project_, track_->id, positions_.front(),
                                          static_cast<int>(positions_.size()));
  // With only an earlier cue the plan can run past the last cue number.
  if (insertPlan_ && !IsValidCueNumber(insertPlan_->startNumber)) insertPlan_.reset();
  // The planned start replaces the chip's text only in series mode, and only if the user has typed
  // nothing, so typed text is not overwritten.
  if (insertPlan_ && context_.addMode == 1 &&
      FindFieldText(state_, "add-events.multi.start.field") == nullptr) {
    context_.multiStartFieldText = FormatCueNumber(insertPlan_->startNumber);
    context_.multiStartPresetId = "auto";
  }
}

// The default step follows the start: "inc-0-01" gives "0-01", "repeat" gives "none", and "auto"
// takes the step of its insert plan if there is one, else "1".
void EventAddResolver::ResolveStep() {
  const std::string& start = context_.multiStartPresetId;
  std::string defaultStep = "1";
  if (start == "next-in-seq" || start == "repeat" || start == "static") {
    defaultStep = "none";
  } else if (start == "inc-0-1") {
    defaultStep = "0-1";
  } else if (start == "inc-0-01") {
    defaultStep = "0-01";
  } else if (start == "inc-0-001") {
    defaultStep = "0-001";
  } else if (insertPlan_) {
    defaultStep = CueStepSpecFromPresetKind(insertPlan_->step);
  }
  selectedStep_ = ResolveSelectedPresetId("add-events.multi.step.presets", defaultStep);
  // An empty selection highlights "1", but the member stays empty and goes into the planning that
  // way.
  context_.multiStepPresetId = selectedStep_.empty() ? "1" : selectedStep_;
  // These starts fix how the series goes on, so they override a step chip the user has chosen.
  if (start == "next-in-seq") {
    context_.multiStepPresetId = "none";
    context_.multiStepFieldText = "[seq]";
  } else if (start == "repeat" || start == "static") {
    context_.multiStepPresetId = "none";
    context_.multiStepFieldText = "None";
  } else {
    context_.multiStepFieldText = StepPresetText(selectedStep_).text;
  }
  if (const std::string* typed = FindFieldText(state_, "add-events.multi.step.field")) {
    // Kept apart from the chip because a typed step is planned differently; see PlanTypedStart and
    // PlanFromSequence.
    typedStep_ = *typed;
  }
}

void EventAddResolver::PlanCueNumbers() {
  // A typed number counts as a wish for cues, so it is planned even when the track's mode assigns
  // none.
  const bool typedStart = context_.multiStartPresetId.empty() && startNumber_.has_value();
  if (seriesInvalid_ || track_ == nullptr || !cuesTargetable_ ||
      (cueMode_ == TrackCueAssignmentMode::kNone && !typedStart)) {
    return;
  }
  const std::string& start = context_.multiStartPresetId;
  const CueNumberSet existing(FindSequence(project_, track_->sequenceId));
  CuePlan plan;
  if (start == "static" || start == "repeat") {
    std::optional<double> number;
    if (start == "static") {
      number = startNumber_.value_or(track_->staticCueNumber);
    } else if (!positions_.empty()) {
      number = ResolveCuePresetRepeat(project_, track_->id, positions_.front());
    }
    if (number && IsValidCueNumber(*number)) {
      // All events share one number: a static 5 over three positions gives three entries of 5,
      // with the same flag for whether the sequence already has that cue.
      plan.assign(positions_.size(),
                  {ClampCueNumber(*number), existing.Contains(ClampCueNumber(*number))});
    } else if (start == "static") {
      plan.assign(positions_.size(), {kNoCue, false});
    }
  } else if (start.empty()) {
    plan = PlanTypedStart();
    // PlanTypedStart leaves the flags false, so they are filled in here. NaN entries are skipped
    // because they name no cue.
    for (auto& [number, exists] : plan) exists = !std::isnan(number) && existing.Contains(number);
  } else {
    plan = PlanFromSequence();
  }
  // In series mode a gap disables the add button. The size test comes first because the iterator
  // range behind it would otherwise run past a shorter plan. A single add does not depend on this
  // plan.
  if (context_.addMode == 1) {
    const bool complete =
        plan.size() >= positions_.size() &&
        std::all_of(plan.begin(), plan.begin() + static_cast<std::ptrdiff_t>(positions_.size()),
                    [](const auto& entry) { return std::isfinite(entry.first); });
    if (!complete) seriesInvalid_ = true;
    // A typed start has no chip to take a mode from, so the static number mode is reported for it.
    if (typedStart && !plan.empty()) cueMode_ = TrackCueAssignmentMode::kStaticNumber;
  }
  context_.cuePlan = std::move(plan);
}

// A typed start counts up: by a typed step plainly, else to the next multiples of the chip's step.
CuePlan EventAddResolver::PlanTypedStart() {
  CuePlan plan;
  if (!startNumber_) return plan;
  // With the chip "none" there is no step: the first event gets the typed number and the rest get
  // no cue.
  std::optional<double> step = StepPresetText(selectedStep_).step;
  bool plain = false;
  if (typedStep_) {
    step = ParseCueStepFieldText(*typedStep_);
    if (!step) {
      seriesInvalid_ = true;
      return plan;
    }
    plain = true;
  }
  double previous = *startNumber_;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    double number = kNoCue;
    // A typed step is multiplied from the start instead of added up, so rounding errors do not
    // accumulate. Start 2.5 with typed step 1 gives 2.5, 3.5, 4.5; with the chip "1" the second
    // number is the next multiple, 3.
    if (i == 0 || (plain && step)) {
      number = *startNumber_ + static_cast<double>(i) * step.value_or(0.0);
    } else if (step && std::isfinite(previous) && std::isfinite(*step) && *step > 0.0) {
      number = NextMultipleOfStep(previous, *step);
    }
    if (IsValidCueNumber(number)) {
      number = ClampCueNumber(number);
      previous = number;
    } else {
      // The previous number stays at the last valid one, so later multiples are not counted from
      // an invalid value.
      number = kNoCue;
    }
    plan.emplace_back(number, false);
  }
  return plan;
}

CuePlan EventAddResolver::PlanFromSequence() {
  const std::string& start = context_.multiStartPresetId;
  CuePresetKind nextKind = StepPresetKind(selectedStep_);
  // This start takes its numbers from the order of the sequence, so a typed step is ignored and
  // not even checked.
  if (start == "next-in-seq") {
    nextKind = CuePresetKind::kNextInSequence;
  } else if (typedStep_) {
    // A typed step must be one the planner can step by: the steps of the chips.
    const std::optional<double> step = ParseCueStepFieldText(*typedStep_);
    const std::optional<CuePresetKind> kind = step ? StepPresetKindForStep(*step) : std::nullopt;
    if (!kind) {
      seriesInvalid_ = true;
      return {};
    }
    nextKind = *kind;
  }
  std::vector<double> absolute;
  absolute.reserve(positions_.size());
  // The sequence planner works in absolute time: offset 60 and position 5 become 65.
  for (double position : positions_) absolute.push_back(offset_ + position);
  std::vector<bool> matches;
  const std::optional<double> customStart =
      insertPlan_ ? std::optional<double>(insertPlan_->startNumber) : std::nullopt;
  const std::vector<double> numbers = ComputeMultiCuePlanForSequencePositions(
      project_, track_->sequenceId, absolute, StartPresetKind(start), nextKind, matches,
      customStart, {});
  CuePlan plan;
  plan.reserve(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool valid = IsValidCueNumber(numbers[i]);
    // An invalid number becomes a gap and cannot be marked as existing. The index is checked
    // because the list of matches may be shorter than the numbers.
    plan.emplace_back(valid ? numbers[i] : kNoCue, valid && i < matches.size() && matches[i]);
  }
  return plan;
}

}  // namespace

// Uses a fresh resolver for each call, so what the user chose carries over between rebuilds only
// through the open state.
EventAddPopoverPlan ResolveEventAddPopover(const ShowProject& project,
                                           const ui::RibbonToolState& tools,
                                           const std::string& actionId,
                                           const PopoverPrimitiveState* openState) {
  return EventAddResolver(project, tools, openState).Resolve(actionId);
}

// Handles just "ribbon.main.events.add". For another view, host or id it returns false and leaves
// `out` untouched, so the caller can try another builder.
bool TryBuildEventAddPopover(const ShowProject& project, const ui::RibbonToolState& tools,
                             ui::TableView view, RibbonHost host, const std::string& actionId,
                             RibbonPopoverPresentation& out,
                             const PopoverPrimitiveState* openState) {
  if (view != ui::TableView::kEvents || host != RibbonHost::kMain ||
      actionId != MakeRibbonActionId(host, view, "add")) {
    return false;
  }
  FillRibbonPopoverPresentation(
      BuildAddEventsPopoverRequest(
          ResolveEventAddPopover(project, tools, actionId, openState).context),
      out);
  return true;
}

}  // namespace vlt3
