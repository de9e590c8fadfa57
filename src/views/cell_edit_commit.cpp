/*
 * Turns one committed cell text into a model change, a message and an undo label.
 * ApplyCommittedCellText picks a handler by view; the handler looks up the edited entity, chooses
 * between one row and the whole selection where the column allows it, drops a time text that was
 * not altered, and passes the rest to a model edit. The ToTableCellApplyResult overloads fold the
 * different mutation results into one shape. For cue fades edited through events, the events are
 * first reduced to their distinct cues. An entity that is not found gives a default outcome, whose
 * undo label is empty.
 */
#include "views/cell_edit_commit.h"

#include <set>
#include <string_view>
#include <utility>

#include "model/active_entities.h"
#include "model/cue_edits.h"
#include "model/event_batch_edits.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/track_batch_edits.h"
#include "ui/input_formatters.h"
#include "ui/value_formats.h"

namespace vlt3::ui {
namespace {

constexpr char kNativeUnavailableText[] = "Native marker/region editing is unavailable";
constexpr char kNoCueFadeTargetText[] = "Event has no cue fade target";
constexpr char kNoSelectedCueFadeTargetText[] = "Selected events have no cue fade target";
constexpr char kEventCellLabel[] = "VLT3: Edit event cell";

// The numbers repeat between views: column 2 is an event's time, a track's name, a cue's fade and
// a region's start. A constant has meaning only inside the handler of its own view.
constexpr int kEventTimeColumn = 2;
constexpr int kEventFadeColumn = 5;
constexpr int kEventCueDelayColumn = 6;
constexpr int kEventCueCommandColumn = 8;
constexpr int kEventCueNameColumn = 10;
constexpr int kEventDurationColumn = 11;
constexpr int kTrackNameColumn = 2;
constexpr int kCueNameColumn = 1;
constexpr int kCueFadeColumn = 2;
constexpr int kCueDelayColumn = 3;
constexpr int kCueCommandColumn = 6;
constexpr int kTimecodeStartColumn = 0;
constexpr int kTimecodeEndColumn = 4;
constexpr int kRegionStartColumn = 2;
constexpr int kRegionEndColumn = 3;

// The edit is a batch when the selection of its kind holds two or more ids, the edited one
// among them.
bool IsBatchEdit(const SelectionIdSet& selected, const std::string& id) {
  // With a and b selected, editing a is a batch. Editing c then changes c alone, and so does
  // editing a when nothing else is selected.
  return selected.size() >= 2 && selected.count(id) > 0;
}

CellEditCommitOutcome Outcome(TableCellApplyResult result, std::string label, bool skipped) {
  CellEditCommitOutcome outcome;
  outcome.result = std::move(result);
  outcome.undoLabel = std::move(label);
  outcome.skipped = skipped;
  return outcome;
}

template <typename Batch>
CellEditCommitOutcome BatchOutcome(const Batch& batch, std::string label) {
  // The skipped flag comes from the list of skipped ids and not from the result, so a batch that
  // changed some rows and left out others reports both.
  return Outcome(ToTableCellApplyResult(batch), std::move(label), !batch.skippedIds.empty());
}

// One row's edit through a batch mutator: the row it skipped is that edit's refusal, which keeps
// the editor open, not a batch that skipped some of its rows.
template <typename Batch>
CellEditCommitOutcome RowsOutcome(const Batch& result, bool batch, std::string label) {
  if (batch) return BatchOutcome(result, std::move(label));
  return Outcome(ToTableCellApplyResult(result), std::move(label), false);
}

// The in value, and the out value when one was typed, else -1.
std::pair<double, double> ReadInOut(const std::string& text) {
  // The -1 marks an out value that was not typed, which keeps it apart from a typed out value of
  // 0. Blank text has to be tested by the caller, since the pair has no mark for it.
  const DurationInOutValue value = DurationInputFormatter::ParseInOutText(text);
  return {value.inSeconds, value.hasOut ? value.outSeconds : -1.0};
}

// Whether the text is what a time or duration editor started with, as typed back or as the
// editor normalises it. Committing it unchanged must not move anything by the rounding of its
// display to frames, nor author a time that was unset (a fade or delay set for the out direction
// only opens as "0s/..."), nor drop an out time equal to its in time, which opens without it.
bool IsUnchangedTimeText(const std::string& text, const std::string& start, bool timecode,
                         double frameRate) {
  if (text == start) return true;
  // Only the timecode form uses frameRate, which is why the cue cells can pass 0.0. The flag must
  // match the kind of cell, or an untouched text would be normalised by the wrong formatter and
  // taken for an edit.
  return text == (timecode ? TimecodeInputFormatter::NormalizeCommitText(start, frameRate)
                           : DurationInputFormatter::NormalizeCommitText(start));
}

bool IsUnchangedEventCellText(const ShowProject& project, const Event& event, int column,
                              const std::string& text, double frameRate, bool absoluteTimes) {
  // The start text is rebuilt from the event as it is now, so this has to run before the event is
  // changed. Only the time column is compared as a timecode; the fade, delay and duration columns
  // use the duration form.
  return IsUnchangedTimeText(text,
                             GetEventCellEditText(project, event, column, frameRate, absoluteTimes),
                             column == kEventTimeColumn, frameRate);
}

// Every selected event gets the typed time; shown as absolute project time, each one's own
// timecode offset is taken off, so all of them land at that time whatever their timecode.
CellEditCommitOutcome ApplyEventTimes(ShowProject& project, const SelectionIdSet& ids,
                                      const Event& edited, const std::string& text,
                                      double frameRate, bool absoluteTimes) {
  const double typed = ParseEditableTimeValue(text.c_str(), frameRate);
  // Decided once, before any position is written, because it compares the text with the edited
  // event's present display.
  const bool keepEdited =
      IsUnchangedEventCellText(project, edited, kEventTimeColumn, text, frameRate, absoluteTimes);
  // One lookup serves the whole selection. The places point into the project, so they are read
  // only while the edit list is being built, before the positions are written.
  const auto places = LocateFirstEvents(std::as_const(project), ids);
  std::vector<EventPositionEdit> edits;
  edits.reserve(ids.size());
  for (const std::string& id : ids) {
    // An id without a place keeps the typed time and is still passed on, which leaves its handling
    // to the batch edit.
    double position = typed;
    const auto place = places.find(id);
    if (place != places.end()) {
      if (keepEdited && id == edited.id) {
        // With an unchanged text the edited event keeps its exact position while the other
        // selected events still move. Taking the typed value would round it: at 25 frames per
        // second, 1.013 s displayed as frame 25 would come back as 1.000 s.
        position = place->second.event->positionSeconds;
      } else if (absoluteTimes && place->second.timecode != nullptr) {
        // A typed absolute time of 100 s becomes 40 s for an event whose timecode has an offset of
        // 60 s, and 90 s for one with an offset of 10 s.
        position -= place->second.timecode->offsetSeconds;
      }
    }
    edits.push_back({id, position});
  }
  return BatchOutcome(SetSelectedEventPositions(project, edits), "VLT3: Edit event times");
}

// Columns with a batch form or a target of their own are finished inside the switch. A `break`
// sends single time and duration edits, and the columns not listed, to the general cell edit at
// the end. An event that resolves to no track is not edited.
CellEditCommitOutcome ApplyEventsView(ShowProject& project, const CellEditCommitTarget& target,
                                      const std::string& text, const CellEditCommitInputs& inputs) {
  Event* event = FindEvent(project, target.entityId);
  const std::string trackId = FindTrackIdForEvent(project, target.entityId);
  if (event == nullptr || trackId.empty()) return {};
  const std::string& id = target.entityId;
  // A copy: the edits below may write the selection.
  const SelectionIdSet selected = project.selection.SelectedIds(SelectionEntityKind::kEvent);
  const bool batch = IsBatchEdit(selected, id);
  const SelectionIdSet single = {id};
  // Lets the cue columns make one call for both cases: a single edit is a set of one id. A
  // selection that does not hold the edited event is ignored.
  const SelectionIdSet& targets = batch ? selected : single;

  switch (target.column) {
    case kEventTimeColumn:
      // The batch is tested before the unchanged text, because an unchanged text still has work to
      // do there: it moves the other selected events to that time.
      if (batch) {
        return ApplyEventTimes(project, selected, *event, text, target.frameRate,
                               inputs.absoluteTimes);
      }
      if (IsUnchangedEventCellText(project, *event, kEventTimeColumn, text, target.frameRate,
                                   inputs.absoluteTimes)) {
        // Returns without a model edit, so the stored position keeps the precision that its
        // display does not show.
        return Outcome({}, kEventCellLabel, false);
      }
      break;
    case kEventDurationColumn:
      if (batch) {
        return BatchOutcome(
            SetSelectedEventEffectiveDurations(project, selected, ReadInOut(text).first),
            "VLT3: Edit event durations");
      }
      if (IsUnchangedEventCellText(project, *event, kEventDurationColumn, text, target.frameRate,
                                   inputs.absoluteTimes)) {
        return Outcome({}, kEventCellLabel, false);
      }
      break;
    case kEventFadeColumn: {
      const auto [fadeIn, fadeOut] = ReadInOut(text);
      if (target.fadeTargetsEvent) {
        // This branch edits the event's own fade, where -1 means no override. A typed 2 s gives 2,
        // while blank or negative input gives -1 and so removes the override. An out value is not
        // used, since the override is one number.
        const double seconds = IsBlankText(text) || fadeIn < 0.0 ? -1.0 : fadeIn;
        if (batch) {
          return BatchOutcome(SetSelectedEventFadeOverrides(project, selected, seconds),
                              "VLT3: Edit event fades");
        }
        return Outcome(ToTableCellApplyResult(SetEventFadeOverride(project, id, seconds)),
                       "VLT3: Edit event fade override", false);
      }
      // An event with its own fade opened on that, not on its cue's.
      if (!batch && event->fadeOverwrite < 0.0 &&
          IsUnchangedEventCellText(project, *event, kEventFadeColumn, text, target.frameRate,
                                   inputs.absoluteTimes)) {
        return Outcome({}, "VLT3: Edit event cue fade", false);
      }
      bool skipped = false;
      // Blank is tested on the text and not on the parsed numbers, so an emptied cell unsets the
      // cues' fades while a typed 0 is passed on as a value.
      TableCellApplyResult result =
          IsBlankText(text)
              ? ClearEventCueFadeSourceValue(project, targets, skipped)
              : ApplyEventCueFadeSourceValue(project, targets, fadeIn, fadeOut, skipped);
      // One event without a cue is a refusal that keeps the editor open, never a skip.
      return batch ? Outcome(std::move(result), "VLT3: Edit event cue fades", skipped)
                   : Outcome(std::move(result), "VLT3: Edit event cue fade", false);
    }
    case kEventCueNameColumn:
      // Names and commands have no unchanged-text test: they are plain text, so writing them back
      // loses no precision.
      return RowsOutcome(SetSelectedEventTargetCueNames(project, targets, text), batch,
                         batch ? "VLT3: Edit event cue names" : "VLT3: Edit event cue name");
    case kEventCueCommandColumn:
      return RowsOutcome(SetSelectedEventTargetCueCommands(project, targets, text), batch,
                         batch ? "VLT3: Edit event cue commands" : "VLT3: Edit event cue command");
    case kEventCueDelayColumn: {
      const char* label = batch ? "VLT3: Edit event cue delays" : "VLT3: Edit event cue delay";
      // The test is limited to a single edit. In a batch the edited event's text may be unchanged
      // and still be a new delay for the others.
      if (!batch && IsUnchangedEventCellText(project, *event, kEventCueDelayColumn, text,
                                             target.frameRate, inputs.absoluteTimes)) {
        return Outcome({}, label, false);
      }
      // Has to come before the parsing below, because unsetting both delays is a different edit
      // from setting them to parsed numbers.
      if (IsBlankText(text)) {
        return RowsOutcome(ClearSelectedEventTargetCueDelayInOut(project, targets), batch, label);
      }
      const auto [delayIn, delayOut] = ReadInOut(text);
      return RowsOutcome(SetSelectedEventTargetCueDelayInOut(project, targets, delayIn, delayOut),
                         batch, label);
    }
    default:
      break;
  }
  // Only the general cell edit needs the gate's context, so the edits that returned above work
  // without one. The refusal has an empty label and therefore makes no undo point.
  if (inputs.gateContext == nullptr)
    return Outcome({false, "Product edit is unavailable"}, "", false);
  return Outcome(ApplyEventCellValue(project, *inputs.gateContext, *event, trackId, target.column,
                                     text, inputs.absoluteTimes),
                 kEventCellLabel, false);
}

// The name is the only track column that can be edited here. The targets come from the caller's
// list in visual order and not from the project's selection, so the order seen on screen reaches
// the name edit.
CellEditCommitOutcome ApplyTracksView(ShowProject& project, const CellEditCommitTarget& target,
                                      const std::string& text, const CellEditCommitInputs& inputs) {
  if (target.column != kTrackNameColumn || FindTrack(project, target.entityId) == nullptr) {
    return {};
  }
  // A null list stands for no selection. Both arms of the choice below are lvalues of the same
  // type, so the caller's list is bound by reference and not copied.
  static const std::vector<std::string> kNoSelection;
  const std::vector<std::string>& selected = inputs.selectedTrackIdsInVisualOrder != nullptr
                                                 ? *inputs.selectedTrackIdsInVisualOrder
                                                 : kNoSelection;
  const std::vector<std::string> targets = ResolveTrackTargetsForCell(selected, target.entityId);
  // The resolver returns either the whole selection or the edited track alone, so the number of
  // targets tells whether this is a batch.
  return RowsOutcome(SetSelectedTrackNames(project, targets, text), targets.size() >= 2,
                     "VLT3: Edit track names");
}

CellEditCommitOutcome ApplyMarkersRegionsView(ShowProject& project,
                                              const CellEditCommitTarget& target,
                                              const std::string& text,
                                              const CellEditCommitInputs& inputs) {
  // Native entries are tried first and handed to the callback, which receives the target's frame
  // rate. The `native` flag is set only once the callback has run, and the undo label stays empty,
  // so no undo point is made for them here.
  if (FindNativeMarkerRegion(project, target.entityId) != nullptr) {
    // A null pointer and an empty std::function both count as unavailable; calling an empty one
    // would throw.
    if (inputs.nativeApplier == nullptr || !*inputs.nativeApplier) {
      return Outcome({false, kNativeUnavailableText}, "", false);
    }
    CellEditCommitOutcome outcome = Outcome(
        (*inputs.nativeApplier)(target.entityId, target.column, text, target.frameRate), "", false);
    outcome.native = true;
    return outcome;
  }
  TimeRange* region = FindTimeRange(project, target.entityId);
  Timecode* owner = FindTimecodeForRange(project, target.entityId);
  // The owner is required as well as the region: it supplies the frame rate for the comparison
  // below and is passed to the edit.
  if (region == nullptr || owner == nullptr) return {};
  // Start and end open at the frames of their display, as the timecode bounds do.
  if ((target.column == kRegionStartColumn || target.column == kRegionEndColumn) &&
      IsUnchangedTimeText(text, GetRegionCellEditText(*region, *owner, target.column), true,
                          owner->frameRate)) {
    return Outcome({}, "VLT3: Edit region cell", false);
  }
  return Outcome(ApplyRegionCellValue(project, *owner, *region, target.column, text),
                 "VLT3: Edit region cell", false);
}

CellEditCommitOutcome ApplyCuesView(ShowProject& project, const CellEditCommitTarget& target,
                                    const std::string& text) {
  Cue* cue = FindCue(project, target.entityId);
  if (cue == nullptr) return {};
  const bool batch =
      IsBatchEdit(project.selection.SelectedIds(SelectionEntityKind::kCue), target.entityId);
  // A batch is applied even when the edited cue's own text is unchanged, since that value may be
  // new to the other selected cues.
  if (batch) {
    const std::string sequenceId = GetActiveSequenceId(project);
    const SelectionModel& selection = project.selection;
    switch (target.column) {
      case kCueNameColumn:
        return BatchOutcome(SetSelectedCueNames(project, selection, sequenceId, text),
                            "VLT3: Edit cue names");
      case kCueFadeColumn: {
        // Unsets both fade values. The parsed pair could not express this, as its -1 speaks only
        // of a missing out value.
        if (IsBlankText(text)) {
          return BatchOutcome(ClearSelectedCueFadeInOut(project, selection, sequenceId),
                              "VLT3: Edit cue fades");
        }
        const auto [fadeIn, fadeOut] = ReadInOut(text);
        return BatchOutcome(
            SetSelectedCueFadeInOut(project, selection, sequenceId, fadeIn, fadeOut),
            "VLT3: Edit cue fades");
      }
      case kCueDelayColumn: {
        if (IsBlankText(text)) {
          return BatchOutcome(ClearSelectedCueDelayInOut(project, selection, sequenceId),
                              "VLT3: Edit cue delays");
        }
        const auto [delayIn, delayOut] = ReadInOut(text);
        return BatchOutcome(
            SetSelectedCueDelayInOut(project, selection, sequenceId, delayIn, delayOut),
            "VLT3: Edit cue delays");
      }
      case kCueCommandColumn:
        return BatchOutcome(SetSelectedCueCommands(project, selection, sequenceId, text),
                            "VLT3: Edit cue commands");
      // Other columns have no batch form: they leave the switch and change the edited cue alone,
      // even with several cues selected.
      default:
        break;
    }
  }
  constexpr char kCueCellLabel[] = "VLT3: Edit cue cell";
  // Fade and delay are the cue cells compared as durations. Text in other columns goes to the
  // model even if it was not changed.
  if ((target.column == kCueFadeColumn || target.column == kCueDelayColumn) &&
      IsUnchangedTimeText(text, GetCueCellEditText(*cue, target.column), false, 0.0)) {
    return Outcome({}, kCueCellLabel, false);
  }
  return Outcome(ApplyCueCellValue(project, *cue, target.column, text), kCueCellLabel, false);
}

}  // namespace

// The entity is looked up again by its id in the chosen branch, so one that was deleted while its
// editor was open leads to the default outcome and not to a stale pointer.
CellEditCommitOutcome ApplyCommittedCellText(ShowProject& project,
                                             const CellEditCommitTarget& target,
                                             const std::string& text,
                                             const CellEditCommitInputs& inputs) {
  switch (target.view) {
    case TableView::kEvents:
      return ApplyEventsView(project, target, text, inputs);
    case TableView::kTracks:
      return ApplyTracksView(project, target, text, inputs);
    case TableView::kMarkersRegions:
      return ApplyMarkersRegionsView(project, target, text, inputs);
    case TableView::kTimecodes: {
      Timecode* timecode = FindTimecode(project, target.entityId);
      // Both the displayed bounds and their comparison use the timecode's own frame rate and not
      // the one carried by the target.
      if (timecode == nullptr) return {};
      // Setting the start or the end also fixes the bounds by hand.
      if ((target.column == kTimecodeStartColumn || target.column == kTimecodeEndColumn) &&
          IsUnchangedTimeText(text, GetTimecodeCellEditText(*timecode, target.column), true,
                              timecode->frameRate)) {
        return Outcome({}, "VLT3: Edit timecode cell", false);
      }
      return Outcome(ApplyTimecodeCellValue(project, *timecode, target.column, text),
                     "VLT3: Edit timecode cell", false);
    }
    case TableView::kSequences: {
      Sequence* sequence = FindSequence(project, target.entityId);
      if (sequence == nullptr) return {};
      return Outcome(ApplySequenceCellValue(project, *sequence, target.column, text),
                     "VLT3: Edit sequence cell", false);
    }
    case TableView::kCues:
      return ApplyCuesView(project, target, text);
  }
  // A view value without a case above changes nothing and makes no undo point.
  return {};
}

TableCellApplyResult ToTableCellApplyResult(const EventBatchMutationResult& result) {
  return {result.changed, result.status};
}

TableCellApplyResult ToTableCellApplyResult(const TrackBatchMutationResult& result) {
  return {result.changed, result.status};
}

TableCellApplyResult ToTableCellApplyResult(const CueBatchMutationResult& result) {
  return {result.changed, result.status};
}

// A single mutation has an error text where the batch results have a status, so the error becomes
// the cell's message.
TableCellApplyResult ToTableCellApplyResult(const ModelMutationResult& result) {
  return {result.changed, result.error};
}

namespace {

// Sets each distinct cue once through `setCue` and clears the events' own fade overrides.
template <typename SetCue>
TableCellApplyResult ApplyToEventFadeCues(ShowProject& project, const SelectionIdSet& eventIds,
                                          SetCue setCue, bool& outSkipped) {
  // Works in two passes: the first checks the events, collects their cues and clears the
  // overrides; the second writes the cues. Three events that resolve to cues A, A and B lead to
  // two calls of `setCue`.
  TableCellApplyResult result;
  // Holds ids and not pointers, so no pointer to a cue is kept across the edits that follow. The
  // set also merges cues shared by several events.
  std::set<std::string> cueIds;
  int skipped = 0;
  std::string firstRefusal;
  // Each skipped event is counted, but only the first non-empty reason is kept. An event skipped
  // without a reason therefore does not hide a later one that has it.
  const auto skip = [&](std::string reason) {
    ++skipped;
    if (firstRefusal.empty()) firstRefusal = std::move(reason);
  };
  for (const std::string& id : eventIds) {
    std::string reason;
    // A refused event is left out before its cue is resolved, so it does not bring that cue into
    // the edit. Another, editable event may still bring in the same cue.
    if (!IsEventEditableForNormalEdit(project, id, &reason)) {
      skip(std::move(reason));
      continue;
    }
    const Event* event = FindEvent(project, id);
    const Cue* cue = event != nullptr
                         ? ResolveEventFadeCue(project, *event, FindTrackIdForEvent(project, id))
                         : nullptr;
    if (cue == nullptr) {
      skip(kNoCueFadeTargetText);
      continue;
    }
    cueIds.insert(cue->id);
    // An event with its own fade shows that one in its cell, so the override has to go for the
    // cue's fade to appear. The cue's id was stored first, before this write to the project.
    if (SetEventFadeOverride(project, id, -1.0).changed) result.changed = true;
  }
  // Each cue once, however many of the events play it.
  for (const std::string& cueId : cueIds) {
    const ModelMutationResult set = setCue(cueId);
    if (set.changed) result.changed = true;
    // The first error from a cue is kept, and it takes precedence over the summary of skipped
    // events below. Later cues are still written after an error.
    if (result.message.empty() && !set.error.empty()) result.message = set.error;
  }
  // Set apart from the message, so the caller learns of skipped events even when a cue's error
  // fills the text.
  outSkipped = skipped > 0;
  if (result.message.empty() && skipped > 0) {
    // If two of five events had no cue and something changed, the message ends in "skipped 2
    // event(s)". If nothing changed, a count would not help, so the first reason is given, or a
    // general text when no event supplied one.
    if (result.changed) {
      result.message = "Updated cue fade; skipped " + std::to_string(skipped) + " event(s)";
    } else {
      result.message = firstRefusal.empty() ? kNoSelectedCueFadeTargetText : firstRefusal;
    }
  }
  return result;
}

}  // namespace

TableCellApplyResult ApplyEventCueFadeSourceValue(ShowProject& project,
                                                  const SelectionIdSet& eventIds, double fadeIn,
                                                  double fadeOut, bool& outSkipped) {
  // Capturing by reference is enough, because the helper makes its calls before it returns and
  // does not store the lambda.
  return ApplyToEventFadeCues(
      project, eventIds,
      [&](const std::string& cueId) { return SetCueFadeInOut(project, cueId, fadeIn, fadeOut); },
      outSkipped);
}

TableCellApplyResult ClearEventCueFadeSourceValue(ShowProject& project,
                                                  const SelectionIdSet& eventIds,
                                                  bool& outSkipped) {
  return ApplyToEventFadeCues(
      project, eventIds,
      [&](const std::string& cueId) { return ClearCueFadeInOut(project, cueId); }, outSkipped);
}

// The track is needed beside the event because the effective target is resolved from both. The
// target may carry a cue id that matches no cue, so the id alone is not taken as proof and the cue
// itself is looked up.
const Cue* ResolveEventFadeCue(const ShowProject& project, const Event& event,
                               const std::string& trackId) {
  if (trackId.empty()) return nullptr;
  const TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) return nullptr;
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, *track, event);
  return target.cueId.empty() ? nullptr : FindCue(project, target.cueId);
}

// With t1, t2 and t3 selected, editing t2 returns all three in that order, while editing t9
// returns t9 alone. A selection of one also gives just the edited track.
std::vector<std::string> ResolveTrackTargetsForCell(
    const std::vector<std::string>& selectedInVisualOrder, const std::string& trackId) {
  // An empty id gives an empty list and not a list holding an empty id, so nothing is targeted.
  if (trackId.empty()) return {};
  if (selectedInVisualOrder.size() >= 2) {
    for (const std::string& id : selectedInVisualOrder) {
      if (id == trackId) return selectedInVisualOrder;
    }
  }
  return {trackId};
}

}  // namespace vlt3::ui
