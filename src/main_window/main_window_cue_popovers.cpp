// The cue follow, notes and assign-cues popovers of table cells: each edits the clicked item, or
// the selection it is part of, when its Apply is pressed.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_window/assign_cues_rules.h"
#include "main_window/cell_popover_routes.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_edits.h"
#include "model/default_names.h"
#include "model/event_batch_edits.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/track_batch_edits.h"
#include "popover/color_and_cue_number_popovers.h"
#include "popover/cue_edit_popovers.h"
#include "ui/value_formats.h"

namespace vlt3 {

namespace {

// Opens popovers on table cells for a cue's follow, a cue's notes and a track's cue assignment,
// and writes the result on apply. Each opener checks the view and column, finds an anchor, and
// builds a request whose callbacks hold copies of ids and starting values, because the model and
// selection can change while the popover is open. Applying opens a commit scope, runs a batch or
// single edit, and commits only if something changed. Cue rows edit cues directly, while event
// rows edit the cues their events target.
constexpr int kCuesFollowColumn = 4;
// Column numbers mean different things in each table: 7 is follow in the events table but notes in
// the cues table. The view must therefore be tested together with the column.
constexpr int kEventsCueFollowColumn = 7;
constexpr int kCuesNotesColumn = 7;
constexpr int kEventsCueNotesColumn = 9;
constexpr int kTracksNewCueColumn = 8;
constexpr char kFollowApply[] = "cue-follow.apply";
constexpr char kFollowModeGroup[] = "cue-follow.mode";
constexpr char kFollowNone[] = "cue-follow.none";
constexpr char kFollowFollow[] = "cue-follow.follow";
constexpr char kFollowTime[] = "cue-follow.time";
// The time and follow modes have a text field each, and applying can fall back from one to the
// other.
constexpr char kFollowTimeField[] = "cue-follow.time.value.field";
constexpr char kFollowFollowField[] = "cue-follow.follow.value.field";

// The cue an event fires, when it fires one.
const Cue* ResolveEventTargetCue(const ShowProject& project, const std::string& eventId) {
  const Event* event = FindEvent(project, eventId);
  const TimecodeTrack* track = FindTrack(project, FindTrackIdForEvent(project, eventId));
  if (event == nullptr || track == nullptr) return nullptr;
  // The effective target is worked out from the track as well as the event, so an event whose
  // track cannot be found has no cue here.
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, *track, *event);
  return target.cueId.empty() ? nullptr : FindCue(project, target.cueId);
}

using CueRowTargets = MainWindow::CuePopoverTargets;

// The row's cue: a cue row's own, an event row's target; null when there is none.
const Cue* CueOfRow(const ShowProject& project, const VirtualTable::CellHitResult& hit) {
  if (hit.view == ui::TableView::kCues) return FindCue(project, hit.entityId);
  if (hit.view == ui::TableView::kEvents) return ResolveEventTargetCue(project, hit.entityId);
  return nullptr;
}

// Fixes by id what a later apply will edit. A batch needs at least two selected rows with the
// clicked one among them: with cues A and B selected, a click on C edits only C, while a click on
// A edits both.
CueRowTargets CaptureCueRowTargets(const ShowProject& project,
                                   const VirtualTable::CellHitResult& hit, const Cue& cue) {
  CueRowTargets targets;
  targets.cueRow = hit.view == ui::TableView::kCues;
  targets.cueId = cue.id;
  // Read by the batch cue edits only. Single cues are addressed by their own id, and event rows by
  // event ids.
  targets.sequenceId = GetActiveSequenceId(project);
  targets.selectedCues = project.selection.SelectedIds(SelectionEntityKind::kCue);
  const SelectionIdSet& events = project.selection.SelectedIds(SelectionEntityKind::kEvent);
  targets.multiCue = targets.cueRow && targets.selectedCues.size() >= 2 &&
                     targets.selectedCues.contains(hit.entityId);
  targets.multiEvent = !targets.cueRow && events.size() >= 2 && events.contains(hit.entityId);
  // A single event becomes a set of one, so the apply methods can use the batch calls for event
  // rows in both cases. For cue rows the set stays empty.
  if (!targets.cueRow) {
    targets.eventIds = targets.multiEvent ? events : SelectionIdSet{hit.entityId};
  }
  return targets;
}

// The batch cue setters take a selection, so this copies the current one and puts in the cues
// captured at opening. The edit then reaches those cues even if others have been selected since,
// and the project's own selection is left alone.
SelectionModel SelectionWithCues(const ShowProject& project, const CueRowTargets& targets) {
  SelectionModel selection = project.selection;
  selection.SetSelection(SelectionEntityKind::kCue, targets.selectedCues, {}, {});
  return selection;
}

// Null means the state has no entry for the key, which callers treat differently from an entry
// holding empty text. The pointer refers into the state and lasts only as long as that entry.
const std::string* StateText(const PopoverPrimitiveState& state, const char* key) {
  const auto found = state.textValues.find(key);
  return found == state.textValues.end() ? nullptr : &found->second;
}

// One or two edits of the row's cue(s): the message and whether either changed something.
struct CueRowEditOutcome {
  bool changed = false;
  std::string message;
  // A change in either edit is enough to commit. The last non-empty text wins, so a message from
  // the time edit replaces the trigger's, while an empty one keeps it.
  void Take(bool editChanged, const std::string& text) {
    changed = changed || editChanged;
    if (!text.empty()) message = text;
  }
};

}  // namespace

// Returns false and opens nothing when the cell is in another column, the row has no cue, or no
// anchor can be found.
bool MainWindow::OpenCueFollowPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                     const VirtualTable::CellHitResult& hit) {
  const bool followCell =
      (hit.view == ui::TableView::kCues && hit.columnId == kCuesFollowColumn) ||
      (hit.view == ui::TableView::kEvents && hit.columnId == kEventsCueFollowColumn);
  const Cue* cue = followCell ? CueOfRow(model_, hit) : nullptr;
  RECT anchor{};
  if (cue == nullptr || !TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  // Cleared only after the checks have passed, so a cell this method does not handle leaves the
  // session as it was.
  eventTargetSession_ = EventTargetPopoverSession{};
  CueFollowPopoverContext context;
  context.anchor = anchor;
  context.popoverId = MakeCellPopoverId("cell-cue-follow", host, hit.row, hit.columnId);
  context.preferredSize = {280, 180};
  context.trigger = cue->trigger;
  context.secondsText = ui::FormatEditableTimeValue(cue->followTime);
  PopoverOpenRequest request = BuildCueFollowPopoverRequest(context);
  request.submitButtonId = kFollowApply;
  // Holds copies of the trigger and text instead of the cue pointer, which may no longer be valid
  // once the model is edited or reloaded under the open popover.
  request.onFooterButton = [this, targets = CaptureCueRowTargets(model_, hit, *cue),
                            trigger = cue->trigger, text = context.secondsText](
                               const std::string& button, PopoverPrimitiveState& state) {
    if (button != kFollowApply) return false;
    // The apply method reports its own failures in the status line, so the button counts as
    // handled whatever came of the edit.
    ApplyCueFollowFromPopover(targets, trigger, text, state);
    return true;
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

// The trigger and time text are the cue's values from when the popover opened, and stand in where
// the state has no entry. Setting the trigger and setting the time are separate edits, made under
// one scope and one commit label.
void MainWindow::ApplyCueFollowFromPopover(const CuePopoverTargets& targets, CueTrigger trigger,
                                           const std::string& timeText,
                                           const PopoverPrimitiveState& state) {
  if (targets.cueId.empty()) return;
  std::string option;
  if (const auto chosen = state.selectedOptions.find(kFollowModeGroup);
      chosen != state.selectedOptions.end() && !chosen->second.empty()) {
    option = chosen->second;
  } else {
    // With no mode recorded in the state, the opening trigger is turned back into its option, so
    // that one path below handles both cases.
    option = trigger == CueTrigger::kFollow ? kFollowFollow
             : trigger == CueTrigger::kTime ? kFollowTime
                                            : kFollowNone;
  }
  // Any option other than time or follow ends as a go trigger with followTime empty, so no time
  // edit is made.
  CueTrigger newTrigger = CueTrigger::kGo;
  std::optional<double> followTime;
  if (option == kFollowTime || option == kFollowFollow) {
    const bool time = option == kFollowTime;
    newTrigger = time ? CueTrigger::kTime : CueTrigger::kFollow;
    const std::string* text = StateText(state, time ? kFollowTimeField : kFollowFollowField);
    // The other mode's field is the second choice and the opening text the last. If time is chosen
    // but only the follow field has an entry, that entry's text is used.
    if (text == nullptr) text = StateText(state, time ? kFollowFollowField : kFollowTimeField);
    followTime = ui::ParseEditableTimeValue((text != nullptr ? *text : timeText).c_str(), 0.0);
  }
  ProductCommitScope scope(*this);
  if (!scope.Ok() || scope.Context() == nullptr) {
    SetStatusMessage(scope.Error().c_str());
    return;
  }
  // Built once and passed to both batch calls, so the trigger and the time reach the same set of
  // cues.
  const SelectionModel selection = SelectionWithCues(model_, targets);
  CueRowEditOutcome outcome;
  const char* label = nullptr;
  if (targets.cueRow && targets.multiCue) {
    const CueBatchMutationResult triggers =
        SetSelectedCueTriggers(model_, selection, targets.sequenceId, newTrigger);
    outcome.Take(triggers.changed, triggers.status);
    if (followTime) {
      const CueBatchMutationResult times =
          SetSelectedCueFollowTimes(model_, selection, targets.sequenceId, *followTime);
      outcome.Take(times.changed, times.status);
    }
    label = "VLT3: Set cue follows";
  } else if (targets.cueRow) {
    const ModelMutationResult set =
        SetCueTrigger(model_, *scope.Context(), targets.cueId, newTrigger);
    outcome.Take(set.changed, set.error);
    if (followTime) {
      const ModelMutationResult time =
          SetCueFollowTime(model_, *scope.Context(), targets.cueId, *followTime);
      outcome.Take(time.changed, time.error);
    }
    label = "VLT3: Set cue follow";
  } else {
    const EventBatchMutationResult triggers =
        SetSelectedEventTargetCueTriggers(model_, targets.eventIds, newTrigger);
    outcome.Take(triggers.changed, triggers.status);
    if (followTime) {
      const EventBatchMutationResult times =
          SetSelectedEventTargetCueFollowTimes(model_, targets.eventIds, *followTime);
      outcome.Take(times.changed, times.status);
    }
    label = targets.multiEvent ? "VLT3: Set event cue follows" : "VLT3: Set event cue follow";
  }
  if (outcome.changed) HandleViewContainerEditCommitted(label, nullptr, nullptr);
  // An edit's own message comes first. Without one, the fixed text appears only if nothing
  // changed, and a silent success leaves the status line alone.
  if (!outcome.message.empty()) {
    SetStatusMessage(outcome.message.c_str());
  } else if (!outcome.changed) {
    SetStatusMessage("Cue follow is already set");
  }
}

// Works like the follow opener, with the same reasons to return false, but for the notes column of
// the cue and event tables.
bool MainWindow::OpenNotesPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                 const VirtualTable::CellHitResult& hit) {
  const bool notesCell =
      (hit.view == ui::TableView::kCues && hit.columnId == kCuesNotesColumn) ||
      (hit.view == ui::TableView::kEvents && hit.columnId == kEventsCueNotesColumn);
  const Cue* cue = notesCell ? CueOfRow(model_, hit) : nullptr;
  RECT anchor{};
  if (cue == nullptr || !TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  eventTargetSession_ = EventTargetPopoverSession{};
  NotesPopoverContext context;
  context.anchor = anchor;
  context.popoverId = MakeCellPopoverId("cell-notes", host, hit.row, hit.columnId);
  context.notesText = cue->notes;
  context.placeholder = "Enter notes...";
  PopoverOpenRequest request = BuildNotesPopoverRequest(context);
  request.onFooterButton = [this, targets = CaptureCueRowTargets(model_, hit, *cue),
                            notes = cue->notes](const std::string& button,
                                                PopoverPrimitiveState& state) {
    if (button != "apply") return false;
    const std::string* typed = StateText(state, "notes.text");
    // Without a text entry in the state, the clicked cue's notes from opening are applied. In a
    // batch this gives those notes to all the captured cues.
    ApplyCueNotesFromPopover(targets, typed != nullptr ? *typed : notes);
    return true;
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

// Chooses between a batch of cues, one cue, and the cues targeted by events. The text is passed on
// unchecked, so empty notes are written like any others.
void MainWindow::ApplyCueNotesFromPopover(const CuePopoverTargets& targets,
                                          const std::string& notes) {
  ProductCommitScope scope(*this);
  if (!scope.Ok() || scope.Context() == nullptr) {
    SetStatusMessage(scope.Error().c_str());
    return;
  }
  CueRowEditOutcome outcome;
  const char* label = nullptr;
  if (targets.cueRow && targets.multiCue) {
    const CueBatchMutationResult batch =
        SetSelectedCueNotes(model_, SelectionWithCues(model_, targets), targets.sequenceId, notes);
    outcome.Take(batch.changed, batch.status);
    label = "VLT3: Edit cue notes";
  } else if (targets.cueRow) {
    const ModelMutationResult set = SetCueNotes(model_, *scope.Context(), targets.cueId, notes);
    outcome.Take(set.changed, set.error);
    label = "VLT3: Edit cue note";
  } else {
    const EventBatchMutationResult batch =
        SetSelectedEventTargetCueNotes(model_, targets.eventIds, notes);
    outcome.Take(batch.changed, batch.status);
    label = targets.multiEvent ? "VLT3: Edit event cue notes" : "VLT3: Edit event cue note";
  }
  if (outcome.changed) HandleViewContainerEditCommitted(label, nullptr, nullptr);
  if (!outcome.message.empty()) {
    SetStatusMessage(outcome.message.c_str());
  } else if (!outcome.changed) {
    SetStatusMessage("Cue notes are already set");
  }
}

// Handles one column of the tracks table only. The current mode and static number seed the popover
// and also serve as fallbacks when its state is read back.
bool MainWindow::OpenAssignCuesPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                      const VirtualTable::CellHitResult& hit) {
  if (hit.view != ui::TableView::kTracks || hit.columnId != kTracksNewCueColumn) return false;
  const TimecodeTrack* track = FindTrack(model_, hit.entityId);
  RECT anchor{};
  if (track == nullptr || !TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  eventTargetSession_ = EventTargetPopoverSession{};
  TrackAssignCuesPopoverContext context;
  context.anchor = anchor;
  context.popoverId = MakeCellPopoverId("cell-assign-cues", host, hit.row, hit.columnId);
  context.mode = track->cueAssignmentMode;
  context.staticCueNumberText = FormatCueNumber(track->staticCueNumber);
  PopoverOpenRequest request = BuildTrackAssignCuesPopoverRequest(context);

  // Resolved at opening, so a later change of selection does not redirect the edit to other
  // tracks.
  const std::vector<std::string> targets =
      ResolveTrackTargetsForCell(ResolveSelectedTrackIdsInVisualOrder(), hit.entityId);
  const TrackCueAssignmentMode mode = context.mode;
  const std::string text = context.staticCueNumberText;
  // Recomputes whether apply is disabled from the state, with the opening mode and text as
  // fallbacks. It is copied into each callback below, so all of them follow the same rule.
  auto refresh = [this, mode, text](const PopoverPrimitiveState& state) {
    popoverManager_.SetActionFooterButtonDisabled(
        kAssignCuesFooter, kAssignCuesApply, TrackNewCueNumberApplyDisabled(state, mode, text));
  };
  request.onTextCommitted = [refresh](const std::string& field, const std::string&,
                                      PopoverPrimitiveState& state) {
    // The static number and the mode are the inputs refreshed here and in the next callback. Other
    // fields and groups leave the button as it is.
    if (field == kAssignCuesStaticField) refresh(state);
  };
  request.onOptionSelected = [refresh](const std::string&, const std::string& group,
                                       PopoverPrimitiveState& state) {
    if (group == kAssignCuesModeGroup) refresh(state);
    return false;
  };
  request.onFooterButton = [this, refresh, mode, text, targets](const std::string& button,
                                                                PopoverPrimitiveState& state) {
    if (button != kAssignCuesApply) return false;
    if (targets.empty()) return true;
    // The button's state is refreshed only by the two callbacks above, so the press tests the
    // entry again and does not rely on the button having been disabled.
    if (TrackNewCueNumberApplyDisabled(state, mode, text)) {
      SetStatusMessage("Enter a valid cue number");
      refresh(state);
      return false;
    }
    ProductCommitScope scope(*this);
    if (!scope.Ok()) {
      SetStatusMessage(scope.Error().c_str());
      return false;
    }
    const TrackCueAssignmentChoice choice = ResolveTrackCueAssignmentChoice(state, mode, text);
    // All target tracks get the same mode and static number, even if they differed before.
    const TrackBatchMutationResult batch =
        SetSelectedTrackCueAssignments(model_, targets, choice.mode, choice.staticCueNumber);
    if (!batch.status.empty()) SetStatusMessage(batch.status.c_str());
    // Tracks that already had this assignment give no change, so no commit is made and the press
    // still counts as handled.
    if (batch.changed)
      HandleViewContainerEditCommitted("VLT3: Set cue assignment", nullptr, nullptr);
    return true;
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

}  // namespace vlt3
