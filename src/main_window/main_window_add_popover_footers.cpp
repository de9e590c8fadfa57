// The footer buttons of the add-events and add-cues popovers: one event or cue, or a series.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_window/add_popover_fields.h"
#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_creation.h"
#include "model/cue_number_planning.h"
#include "model/cue_presets.h"
#include "model/event_creation.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "model/visible_events.h"
#include "reaper/transport.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ui/decimal_text.h"

namespace vlt3 {
namespace {

// Turns a press of an add-events or add-cues footer button into new events or cues. The handlers
// reload the project model, find the active track or sequence, read chips and typed text from the
// popover state, and plan the positions or numbers. Only when the plan stands do they open a
// ProductCommitScope and edit the model, so a rejected entry leaves nothing to undo. A copy of the
// model taken just before the edit is handed to the commit, and is put back when creation is
// refused.
constexpr std::size_t kStatusBufferBytes = 256;
constexpr int kAddEventsLimit = 100;
constexpr int kAddCuesLimit = 99;

// Compares the canonical form, so every spelling that CanonicalEventToken maps to Go or Goto
// counts. A single event on a track with another token is created without a cue number.
bool TokenTargetsCues(std::string_view token) {
  const std::string_view canonical = CanonicalEventToken(token);
  return canonical == "Go" || canonical == "Goto";
}

// The position the open request was built for, when it reads whole and finite.
std::optional<double> ReadRequestPosition(const PopoverPrimitiveState& state) {
  const auto found = state.initialValues.find("add-events.absolute-position-seconds");
  if (found == state.initialValues.end()) return std::nullopt;
  double value = 0.0;
  const std::size_t used = ui::ReadDecimalPrefix(found->second, value);
  // The whole text has to be used up: "12.5" reads all four characters and passes, while "12.5s"
  // leaves one over and gives nothing. The magnitude test turns away infinities.
  if (used == 0 || used != found->second.size() ||
      std::fabs(value) >= std::numeric_limits<double>::max()) {
    return std::nullopt;
  }
  return value;
}

// What the footers need of the active track, copied before the model changes.
struct FooterTrack {
  std::string id;
  std::string name;
  std::string token;
  TrackCueAssignmentMode mode = TrackCueAssignmentMode::kNone;
  double staticCueNumber = 1.0;
  double position = 0.0;  // relative to the track's timecode
};

// Collects the track's values and works out where to add. The offset of the track's timecode is
// subtracted from the absolute position, so 12.5 seconds with an offset of 10 becomes 2.5. The
// result is not clamped and is negative when the position lies before the offset.
FooterTrack DescribeFooterTrack(const ShowProject& model, const TimecodeTrack& track,
                                const PopoverPrimitiveState& state) {
  FooterTrack described;
  described.id = track.id;
  described.name = track.name;
  // Downstream code needs a token, so a track without a default gets "Goto".
  described.token = track.defaultToken.empty() ? "Goto" : track.defaultToken;
  described.mode = track.cueAssignmentMode;
  described.staticCueNumber = track.staticCueNumber;
  // A track that belongs to no timecode gets offset 0, which makes its absolute and relative
  // positions equal.
  const Timecode* timecode = FindTimecodeForTrack(model, track.id);
  const double offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
  // The position stored with the request wins, so moving the cursor while the popover is open does
  // not move the event. The mark position is still fetched each time, because value_or evaluates
  // its argument first.
  const double absolute =
      ReadRequestPosition(state).value_or(reaper::GetCurrentMarkPosition(offset));
  described.position = absolute - offset;
  return described;
}

// The count of a series: the count chip's spec, else the typed text, else the remembered count.
int ReadSeriesCount(const PopoverPrimitiveState& state, const std::string& group, int remembered,
                    int limit) {
  std::string text = ReadPopoverFieldText(state, group + ".field").value_or(std::string());
  const std::string spec =
      PresetSpecFromChipId(ReadSelectedPresetChip(state, group + ".presets", {}), group);
  if (!spec.empty()) text = spec;
  // Events and cues share one remembered count but have different limits, so it is clamped before
  // it serves as the fallback: 100 remembered from events becomes 99 for cues.
  return ParseBatchCount(text, std::clamp(remembered, 1, limit), limit);
}

}  // namespace

// Ids other than the two add buttons return true without touching anything. The reload comes
// before the track lookup because the pointer refers into model_. A false result comes from input
// that was refused, while a missing track is reported and returns true.
bool MainWindow::HandleAddEventsPopoverFooter(const std::string& buttonId,
                                              const PopoverPrimitiveState& state) {
  const bool single = buttonId == "add-events.add.single";
  if (!single && buttonId != "add-events.add.multi") return true;
  LoadProjectModelForCommand();
  const TimecodeTrack* active = GetActiveTrack(model_);
  if (active == nullptr) {
    SetStatusMessage("No active track - select a track first");
    return true;
  }
  // Only the id and the position travel on. The add methods describe the track again for its name,
  // token and mode, but keep the position worked out here.
  const FooterTrack track = DescribeFooterTrack(model_, *active, state);
  return single ? AddSingleEventFromFooter(track.id, track.position, state)
                : AddEventSeriesFromFooter(track.id, track.position, state);
}

// Adds one event at a track-relative position. The duplicate test and the cue number come first,
// while the model is still unedited. The id must name a track in model_, since the lookup is
// dereferenced directly.
bool MainWindow::AddSingleEventFromFooter(const std::string& trackId, double position,
                                          const PopoverPrimitiveState& state) {
  const FooterTrack track = DescribeFooterTrack(model_, *FindTrack(model_, trackId), state);
  if (TrackHasEventAtPosition(model_, track.id, position)) {
    SetStatusMessage(DuplicateEventStatusText(track.name, position).c_str());
    return true;
  }
  // Left empty, this makes an event without a cue number.
  std::optional<double> cueNumber;
  TrackCueAssignmentMode mode = TrackCueAssignmentMode::kNone;
  const bool targetsCues = TokenTargetsCues(track.token);
  if (targetsCues) {
    static constexpr char kGroup[] = "add-events.single.cue";
    const std::optional<std::string> field =
        ReadPopoverFieldText(state, "add-events.single.cue.field");
    if (field && CueNumberFieldTextIsInvalid(*field)) {
      SetStatusMessage(kEnterValidCueNumberText);
      return false;
    }
    const std::optional<double> typed = ParseCueNumberFieldText(field.value_or(std::string()));
    const std::string chip = ReadSelectedPresetChip(state, "add-events.single.cue.presets",
                                                    "add-events.single.cue.secondary-presets");
    std::string spec = PresetSpecFromChipId(chip, kGroup);
    // With neither a chip nor a field in the state, the track's own assignment mode decides,
    // expressed as a preset spec so that it takes the same path as a chip.
    if (chip.empty() && !field) spec = AddPresetSpecFromTrackCueAssignmentMode(track.mode);
    // The typed-number branch below does not change the mode, so the track's mode is what the
    // status test further down sees in that case.
    mode = track.mode;
    if (!chip.empty() || !field) {
      mode = TrackCueAssignmentModeFromPresetSpec(spec, track.mode);
      // A chip beats the field but does not discard it: with a chip chosen and 12 typed, 12 goes
      // to the resolver in place of the track's static cue number.
      cueNumber = ResolveCueForAssignmentMode(model_, track.id, position, mode,
                                              typed.value_or(track.staticCueNumber));
    } else {
      // A field that yields no number leaves this empty, and the event is still added.
      cueNumber = typed;
    }
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return true;
  }
  // Copied before the first edit, including the selection, so putting it back also undoes the
  // selection change made further down.
  ShowProject before = model_;
  bool cueCreated = false;
  const Event* event = AddEventWithCue(model_, *scope.Context(), track.id, position, track.token,
                                       cueNumber, &cueCreated);
  if (event == nullptr) {
    // A refused creation leaves nothing of what it started behind.
    model_ = std::move(before);
    SetStatusMessage("Unable to create event");
    return true;
  }
  // This describes the event that was made, unlike targetsCues, which describes the track's token.
  // It needs both a number and a cue actually linked to the event.
  const bool targetsCue = cueNumber && !event->cueId.empty();
  SelectSingleEvent(model_, EventSelectionEntry{track.id, event->id});
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  std::string status;
  // The track's token and mode asked for a cue but no number came out. The event exists all the
  // same, so the status explains the missing cue instead of reporting a failure.
  if (mode != TrackCueAssignmentMode::kNone && targetsCues && !cueNumber) {
    status = "Added event to '" + track.name + "' (cue assignment produced no cue number)";
  } else {
    status = std::string(!targetsCue  ? "Added event"
                         : cueCreated ? "Added event+cue"
                                      : "Added event+existing cue") +
             " to '" + track.name + "'";
  }
  // The track name can be long, so the finished text is fitted to the status size.
  SetStatusMessage(FitStatusText(std::move(status), kStatusBufferBytes).c_str());
  std::string label = "VLT3: Add event";
  if (targetsCue) label += cueCreated ? " + cue" : " + existing cue";
  HandleViewContainerEditCommitted(label.c_str(), &before, nullptr);
  return true;
}

// Adds a series from the given position. The step and count are settled and remembered first, then
// positions and cue numbers are planned for the whole series, and only then is the model edited.
// Step and count therefore stay remembered even when the later planning refuses.
bool MainWindow::AddEventSeriesFromFooter(const std::string& trackId, double position,
                                          const PopoverPrimitiveState& state) {
  const FooterTrack track = DescribeFooterTrack(model_, *FindTrack(model_, trackId), state);
  const int count =
      ReadSeriesCount(state, "add-events.multi.count", ribbonToolState_.addCount, kAddEventsLimit);

  static constexpr char kIntervalGroup[] = "add-events.multi.interval";
  std::string interval = ribbonToolState_.addEventsIntervalText.empty()
                             ? std::string("1s")
                             : ribbonToolState_.addEventsIntervalText;
  const std::string intervalSpec = PresetSpecFromChipId(
      ReadSelectedPresetChip(state, "add-events.multi.interval.presets", {}), kIntervalGroup);
  const std::optional<std::string> intervalField =
      ReadPopoverFieldText(state, "add-events.multi.interval.field");
  // "prev-cur" is not an interval text but a request to measure one, so it is kept out here and
  // handled below. Any other chip wins over the field, and a blank field keeps the remembered
  // step.
  if (!intervalSpec.empty() && intervalSpec != "prev-cur") {
    interval = intervalSpec;
  } else if (intervalField && !intervalField->empty()) {
    interval = *intervalField;
  }
  double defaultInterval = 1.0;
  const auto secondary = state.selectedChoices.find("add-events.multi.interval.secondary-presets");
  const bool prevCur = intervalSpec == "prev-cur" ||
                       (secondary != state.selectedChoices.end() &&
                        secondary->second == "add-events.multi.interval.secondary-preset.prev-cur");
  // When a previous interval can be resolved it replaces whatever was chosen above, a typed step
  // included. When none can, the earlier choice stands.
  if (prevCur) {
    if (const std::optional<double> previous =
            ResolveIntervalPresetPrevCur(model_, track.id, position)) {
      defaultInterval = *previous;
      interval = FormatIntervalSeconds(*previous);
    }
  }
  const std::optional<double> parsed = ParseIntervalSecondsStrict(interval);
  // Text of spaces alone is let through. If it gives no number, the step falls back to
  // defaultInterval, which is 1 second unless prev-cur set it.
  if (!TrimAsciiWhitespace(interval).empty() && !parsed) {
    SetStatusMessage("Enter a valid event step");
    return false;
  }
  // A negative step becomes 0 before the refusal test sees it, so -2 is judged as 0 together with
  // the count.
  const double step = std::max(parsed.value_or(defaultInterval), 0.0);
  if (const std::string refusal = AddedEventIntervalRefusal(step, count); !refusal.empty()) {
    SetStatusMessage(refusal.c_str());
    return false;
  }
  // After prev-cur this stores the measured interval as text, not the preset, so the next series
  // starts from that fixed step.
  ribbonToolState_.addEventsIntervalText = interval.empty() ? std::string("1s") : interval;
  ribbonToolState_.addCount = count;
  SaveUiState();

  int skipped = 0;
  const std::vector<double> positions =
      PlanAddedEventPositions(model_, track.id, position, step, count, &skipped);
  if (positions.empty()) {
    SetStatusMessage(AddedEventsMultiStatus(track.name, 0, skipped).c_str());
    return true;
  }
  if (const std::string refusal = AddedEventPositionsRefusal(model_, track.id, positions);
      !refusal.empty()) {
    SetStatusMessage(refusal.c_str());
    return false;
  }
  // Planned while the model is untouched, so a refusal for one cue leaves no part of the series
  // behind.
  const EventSeriesCuePlan cues =
      PlanEventSeriesCues(model_, *FindTrack(model_, track.id), track.token, positions, state);
  if (!cues.refusal.empty()) {
    SetStatusMessage(cues.refusal.c_str());
    return false;
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return true;
  }
  ShowProject before = model_;
  const std::vector<std::string> added = AddEventsAtPositions(model_, *scope.Context(), track.id,
                                                              positions, track.token, cues.numbers);
  if (added.empty()) {
    model_ = std::move(before);
    SetStatusMessage("Unable to add events");
    return true;
  }
  SetStatusMessage(
      AddedEventsMultiStatus(track.name, static_cast<int>(added.size()), skipped).c_str());
  HandleViewContainerEditCommitted(
      cues.assignsCues ? "VLT3: Add events + cues" : "VLT3: Add events", &before, nullptr);
  return true;
}

// Adds one cue or a series to the active sequence. All numbers are chosen before the commit scope
// opens. Unlike the events handler, which returns true without an active track, this returns false
// when there is no active sequence.
bool MainWindow::HandleAddCuesPopoverFooter(const std::string& buttonId,
                                            const PopoverPrimitiveState& state) {
  const bool single = buttonId == "add-cues.add.single";
  if (!single && buttonId != "add-cues.add.multi") return true;
  LoadProjectModelForCommand();
  const Sequence* sequence = GetActiveSequence(model_);
  if (sequence == nullptr) {
    SetStatusMessage("No active sequence - select a track or sequence first");
    return false;
  }
  const std::string sequenceId = sequence->id;
  const SelectionIdSet selected = model_.selection.SelectedIds(SelectionEntityKind::kCue);
  std::optional<double> insert = PlanCueInsertNumberAfterSelection(model_, sequenceId, selected);
  std::optional<double> atEnd = PlanCueAtEndIntegerNumber(*sequence);
  // A plan past the last cue number is no number: clamping it would add another cue.
  for (std::optional<double>* plan : {&insert, &atEnd}) {
    if (*plan && !IsValidCueNumber(**plan)) plan->reset();
  }
  // A selection at the end of the sequence defaults to the next whole number there, and any other
  // selection to a number after the selected cues.
  const std::string defaultSpec =
      IsCueSelectionAtSequenceEnd(model_, sequenceId, selected) ? "next-num" : "auto";

  // The number of a chip group: its chip's plan, else the typed number.
  const auto chooseNumber = [&](const std::string& group,
                                const char* refusal) -> std::optional<double> {
    const std::string spec = PresetSpecFromChipId(
        ReadSelectedPresetChip(state, group + ".presets", group + ".secondary-presets"), group);
    const std::optional<std::string> field = ReadPopoverFieldText(state, group + ".field");
    // The default applies only when the state has neither a chip nor a field. A field without a
    // chip leaves this empty, which leads to the typed number below.
    const std::string chosen = field || !spec.empty() ? spec : defaultSpec;
    if (chosen == "next-num" || chosen == "auto") {
      const std::optional<double>& plan = chosen == "auto" ? insert : atEnd;
      if (!plan) SetStatusMessage("No available cue number");
      return plan;
    }
    const std::optional<double> typed = ParseCueNumberFieldText(field.value_or(std::string()));
    if (!typed) SetStatusMessage(refusal);
    return typed;
  };

  std::vector<double> numbers;
  if (single) {
    const std::optional<double> number =
        chooseNumber("add-cues.single.cue", kEnterValidCueNumberText);
    // chooseNumber has already set the message for each way it can come back empty, so the callers
    // just return.
    if (!number) return false;
    numbers.push_back(ClampCueNumber(*number));
  } else {
    // Saved before the start number and step are checked, so the count is remembered even if
    // either is refused.
    ribbonToolState_.addCount =
        ReadSeriesCount(state, "add-cues.multi.count", ribbonToolState_.addCount, kAddCuesLimit);
    SaveUiState();
    const std::optional<double> start =
        chooseNumber("add-cues.multi.start", "Enter a valid start cue number");
    if (!start) return false;
    const std::string stepSpec = PresetSpecFromChipId(
        ReadSelectedPresetChip(state, "add-cues.multi.step.presets", {}), "add-cues.multi.step");
    const CueSeriesNumbers series =
        PlanCueSeriesNumbers(*start, ribbonToolState_.addCount, stepSpec,
                             ReadPopoverFieldText(state, "add-cues.multi.step.field"));
    if (!series.refusal.empty()) {
      SetStatusMessage(series.refusal.c_str());
      return false;
    }
    numbers = series.numbers;
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return true;
  }
  ShowProject before = model_;
  bool changed = false;
  bool refused = false;
  std::string message;
  if (single) {
    // The single branch above pushed exactly one number, so index 0 exists.
    const CueAddResult added =
        AddCueAtPlannedNumber(model_, *scope.Context(), model_.selection, sequenceId, numbers[0]);
    changed = added.changed;
    // No change alone is not a refusal: a result that still names a cue is accepted. Only a result
    // with neither a change nor a cue puts the old model back.
    refused = !changed && added.cueId.empty();
    message = added.message;
  } else {
    const CueMultiAddResult added = AddMultipleCuesAtPlannedNumbers(
        model_, *scope.Context(), model_.selection, sequenceId, numbers);
    changed = added.changed;
    refused = !changed && added.selectedCueIds.empty();
    message = added.message;
  }
  if (!message.empty()) SetStatusMessage(message.c_str());
  if (changed) {
    // A publication that fails puts back the copy, new cues and all.
    HandleViewContainerEditCommitted(single ? "VLT3: Add cue" : "VLT3: Add cues", &before, nullptr);
    return true;
  }
  if (refused) model_ = std::move(before);
  // No commit call is made on this path, so the scope is released by hand before the views are
  // refreshed.
  scope.Release();
  RefreshAfterArrangeSelectionChanged();
  return true;
}

}  // namespace vlt3
