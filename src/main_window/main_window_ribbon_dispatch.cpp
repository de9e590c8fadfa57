// A press on either ribbon: the pill row's "Clear" button, a pill, a plain action, or an action
// with a split part or a popover. Actions are matched by view and name, whichever ribbon shows
// them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_window/main_window.h"
#include "main_window/ribbon_action_enablement.h"
#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/model_lookups.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/structure_duplication.h"
#include "model/track_order.h"
#include "reaper/diagnostic_log.h"
#include "reaper/follow_selection.h"
#include "reaper/transport.h"
#include "ribbon_model/ribbon_actions.h"
#include "views/navigator_actions.h"

namespace vlt3 {
namespace {

// The name of the first action of the list that the id names in `view`, or null.
const char* MatchedName(const std::string& id, ui::TableView view,
                        std::initializer_list<const char*> names) {
  // The pointer returned is the caller's string literal, which outlives the list, so callers can
  // keep it and compare it to learn which name matched.
  for (const char* name : names) {
    if (MatchesRibbonActionId(id, view, name)) return name;
  }
  return nullptr;
}

// A model command's status text and whether it changed the model, under whichever names its
// result gives them.
template <typename Result>
bool TakeOutcome(const Result& result, std::string& status) {
  // Chosen at compile time from the members the result type has. A type with both `status` and
  // `message` gives its `status`; in the same way `changed` is preferred to `created`.
  if constexpr (requires { result.status; }) {
    status = result.status;
  } else {
    status = result.message;
  }
  if constexpr (requires { result.changed; }) {
    return result.changed;
  } else {
    return result.created;
  }
}

}  // namespace

// Each handler returns false for a press it does not take, and the chain stops at the first that
// returns true. The order counts: pills come before actions, the main ribbon before the side
// ribbon at each step, and TryRunRibbonAction turns down split and popover actions so that the
// last pair can take them. False means that neither ribbon used the press.
bool MainWindow::HandleRibbonActionClick(POINT point) {
  const ui::TableView centerView = centerContainer_.ActiveView();
  const ui::TableView sideView = sideContainer_.ActiveView();
  return TryRunRibbonPillButton(mainRibbon_, centerView, point) ||
         TryRunRibbonPillButton(sideRibbon_, sideView, point) ||
         OpenRibbonPillRoute(mainRibbon_, centerContainer_, "center", RibbonHost::kMain, centerView,
                             point) ||
         OpenRibbonPillRoute(sideRibbon_, sideContainer_, "side", RibbonHost::kSide, sideView,
                             point) ||
         TryRunRibbonAction(mainRibbon_, centerView, point) ||
         TryRunRibbonAction(sideRibbon_, sideView, point) ||
         TryRunRibbonPopoverAction(mainRibbon_, RibbonHost::kMain, centerView, point) ||
         TryRunRibbonPopoverAction(sideRibbon_, RibbonHost::kSide, sideView, point);
}

void MainWindow::ClearRibbonViewSelection(ui::TableView view) {
  // Copied before anything is cleared, because the event branch hands the earlier state to
  // CommitEventSelectionGesture. The other kinds only have their selection bucket cleared, with no
  // gesture to commit.
  const ShowProject before = model_;
  const SelectionEntityKind kind = SelectionKindOfView(view);
  if (kind == SelectionEntityKind::kEvent) {
    ClearSelectedEvents(model_);
    CommitEventSelectionGesture(before);
    reaper::WriteDiagnosticLog("clear", model_, std::string());
  } else {
    model_.selection.Clear(kind);
  }
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateWindow();
}

bool MainWindow::TryRunRibbonPillButton(Ribbon& ribbon, ui::TableView view, POINT point) {
  RibbonPillButton button;
  // Takes only an enabled button of kind 0. For anything else false lets the press go on to the
  // pill handlers.
  if (!ribbon.TryGetPillButtonAtPoint(point, button) || button.kind != 0 || button.disabled) {
    return false;
  }
  PrepareRibbonPress(SelectionFocusedSurface::kRibbon);
  ClearRibbonViewSelection(view);
  return true;
}

// Runs actions that need no popover. True means the press was used up, even when the command found
// nothing to do or failed with a status text; false leaves it to the handlers that follow.
bool MainWindow::TryRunRibbonAction(Ribbon& ribbon, ui::TableView view, POINT point) {
  RibbonAction action;
  bool dropHit = false;
  if (!ribbon.TryGetActionAtPoint(point, action, &dropHit)) return false;
  const std::string& id = action.id;
  if (action.disabled) {
    // The disabled flag is not the last word: the action is checked again against the current
    // runtime state. That check wants the bare name, so only the part after the last dot is passed
    // on; "a.b.delete" gives "delete". An id without a dot stays disabled.
    const std::size_t dot = id.rfind('.');
    if (dot == std::string::npos) return false;
    const std::optional<bool> enabled = RibbonActionRuntimeEnabled(
        view, std::string_view(id).substr(dot + 1), BuildRibbonRuntimeState());
    // No answer for this action counts as disabled.
    if (!enabled || !*enabled) return false;
  }
  // Left to TryRunRibbonPopoverAction, which comes later in the chain and knows whether the drop
  // part was hit.
  if (action.kind == static_cast<std::int32_t>(RibbonActionKind::kSplit) || action.opensPopover) {
    return false;
  }
  using V = ui::TableView;
  // The views in which "lock" and "disable" are accepted; elsewhere those names match nothing
  // below.
  const bool stateView = view == V::kEvents || view == V::kTracks || view == V::kMarkersRegions ||
                         view == V::kTimecodes;
  // Compares the view first, so the same name can lead to a different command in each view:
  // "delete" has its own branch for events, tracks, cues and others.
  const auto is = [&](V rowView, std::initializer_list<const char*> names) {
    return rowView == view && MatchedName(id, view, names) != nullptr;
  };
  constexpr SelectionFocusedSurface kTable = SelectionFocusedSurface::kMainTable;
  constexpr SelectionFocusedSurface kRibbon = SelectionFocusedSurface::kRibbon;

  // Returns before any of the press preparation, so this function leaves focus and an open popover
  // as they are.
  if (is(V::kEvents, {"timeselection"})) {
    SetTimeSelectionToSelectedEvents();
    return true;
  }
  if (const char* toggle =
          view == V::kMarkersRegions ? MatchedName(id, view, {"markers", "regions"}) : nullptr) {
    const bool markers = std::string_view(toggle) == "markers";
    // A reference, so the same lines flip either flag. The old value picks the text: a flag that
    // was true gives "hidden".
    bool& shown = markers ? markersShown_ : regionsShown_;
    const bool was = shown;
    shown = !shown;
    SetStatusMessage(markers ? (was ? "Markers hidden" : "Markers shown")
                             : (was ? "Regions hidden" : "Regions shown"));
    // Does the work of PrepareRibbonPress in place. No model load or commit scope is needed,
    // because the flags belong to the window and not to the project.
    if (HWND window = GetHwnd()) SetFocus(window);
    model_.selection.SetFocusedSurface(kRibbon);
    popoverManager_.Close(PopoverDismissReason::kProgram);
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    InvalidateWindow();
    return true;
  }

  // From here on one branch runs at most. Commands that change the model through
  // RunRibbonModelCommand or a guarded edit get their redraw from those helpers; the others
  // invalidate the window themselves where needed.
  if (MatchesRibbonActionId(id, view, "clearselection")) {
    PrepareRibbonPress(kRibbon);
    ClearRibbonViewSelection(view);
  } else if (is(V::kEvents, {"cursor"})) {
    PrepareRibbonPress(kTable);
    MoveSelectedEventsToCursor();
    InvalidateWindow();
  } else if (is(V::kEvents, {"delete"})) {
    PrepareRibbonPress(kTable);
    DeleteSelectedEvents();
    InvalidateWindow();
  } else if (const char* add = view == V::kMarkersRegions
                                   ? MatchedName(id, view, {"addregion", "addmarker"})
                                   : nullptr) {
    // `add` is non-null here and holds the name that matched, so it decides between region and
    // marker.
    PrepareRibbonPress(kTable);
    AddNativeMarkerRegionFromCurrentTimeContext(std::string_view(add) == "addregion"
                                                    ? NativeMarkerRegionKind::kRegion
                                                    : NativeMarkerRegionKind::kMarker,
                                                kTable);
  } else if (const char* copy = view == V::kMarkersRegions
                                    ? MatchedName(id, view, {"copy", "copyevents"})
                                    : nullptr) {
    PrepareRibbonPress(kRibbon);
    // The copy works on the selection, so the model is brought up to date first.
    LoadProjectModelForCommand();
    CopySelectedRegionsToClipboard(std::string_view(copy) == "copyevents");
    InvalidateWindow();
  } else if (is(V::kMarkersRegions, {"selectevents"})) {
    PrepareRibbonPress(kTable);
    // No load is needed here, as the callee loads the model before it reads the selection. The
    // argument makes it switch the center container to the events view when events were found.
    SelectEventsOnlyForSelectedNativeRegions(true);
    InvalidateWindow();
  } else if (is(V::kMarkersRegions, {"eventsatmarkers"})) {
    PrepareRibbonPress(kTable);
    AddEventsAtSelectedMarkers();
    InvalidateWindow();
  } else if (is(V::kMarkersRegions, {"paste"})) {
    PrepareRibbonPress(kTable);
    // Copied regions take precedence: events are pasted only when there is no region clipboard.
    if (HasRegionClipboard()) {
      PasteRegionsFromClipboard();
    } else {
      PasteEventsFromClipboard();
    }
    InvalidateWindow();
  } else if (is(V::kMarkersRegions, {"delete"})) {
    PrepareRibbonPress(kTable);
    // Loads the model itself and picks between REAPER items and timecode regions by what is
    // selected.
    DeleteSelectedRegions();
    InvalidateWindow();
  } else if (is(V::kTimecodes, {"add"})) {
    RunRibbonModelCommand(kTable, true, "VLT3: Add timecode", kTable,
                          [this](ModelMutationContext& context) {
                            return ui::CreateNavigatorTimecode(model_, context, model_.selection);
                          });
  } else if (is(V::kTimecodes, {"duplicate"})) {
    RunRibbonModelCommand(kTable, true, "VLT3: Duplicate Timecodes", kTable,
                          [this](ModelMutationContext& context) {
                            return DuplicateSelectedTimecodes(model_, context, model_.selection);
                          });
  } else if (is(V::kTimecodes, {"delete"})) {
    RunRibbonModelCommand(kTable, true, "VLT3: Delete Timecodes", kTable,
                          [this](ModelMutationContext& context) {
                            return DeleteSelectedTimecodes(model_, context, model_.selection);
                          });
  } else if (const char* state = stateView ? MatchedName(id, view, {"lock", "disable"}) : nullptr) {
    PrepareRibbonPress(kTable);
    LoadProjectModelForCommand();
    // Both names share this path; the one that matched decides which state id is applied.
    ApplyStateSelection(
        view, std::string(),
        std::string_view(state) == "lock" ? "lock-disable.lock" : "lock-disable.disable");
    SyncViewContainers();
    InvalidateWindow();
  } else if (is(V::kSequences, {"add"})) {
    RunRibbonModelCommand(kRibbon, true, "VLT3: Add sequence", SelectionFocusedSurface::kCueTable,
                          [this](ModelMutationContext& context) {
                            return AddSequenceToProject(model_, context, model_.selection);
                          });
  } else if (is(V::kSequences, {"duplicate"})) {
    RunRibbonModelCommand(kRibbon, true, "VLT3: Duplicate Sequences", kRibbon,
                          [this](ModelMutationContext& context) {
                            return DuplicateSelectedSequences(model_, context, model_.selection);
                          });
  } else if (is(V::kSequences, {"delete"})) {
    // The model is reloaded only when no sequence is selected; an existing selection is acted on
    // as it stands in memory. Deleting cues follows the same rule.
    RunRibbonModelCommand(kRibbon, NothingSelected(SelectionEntityKind::kSequence),
                          "VLT3: Delete Sequences", kRibbon, [this](ModelMutationContext& context) {
                            return DeleteSelectedSequences(model_, context, model_.selection);
                          });
  } else if (is(V::kCues, {"copy"})) {
    PrepareRibbonPress(kRibbon);
    LoadProjectModelForCommand();
    CopySelectedCuesToClipboard();
    InvalidateWindow();
  } else if (is(V::kCues, {"renumber"})) {
    PrepareRibbonPress(kRibbon);
    RECT anchor{0, 0, 0, 0};
    // Without a rectangle there is nothing to anchor to and no popover opens, but the press still
    // counts as handled.
    if (ribbon.TryGetActionRect(id, anchor)) {
      // The lambda can be called after this function has returned, so it holds the ribbon's
      // address and its own copy of the id. Capturing `id` by reference would leave it pointing
      // into the local `action`.
      Ribbon* source = &ribbon;
      OpenCueRenumberPopoverAtAnchor(
          anchor, id, [source, id](RECT& out) { return source->TryGetActionRect(id, out); });
      InvalidateWindow();
    }
  } else if (is(V::kCues, {"paste"})) {
    PrepareRibbonPress(kRibbon);
    PasteCuesFromClipboard();
    InvalidateWindow();
  } else if (is(V::kCues, {"delete"})) {
    // Shared by the two lambdas below: the check fills it in and the command then reads it.
    // Capturing by reference works because RunRibbonModelCommand runs both, check first, before it
    // returns.
    std::string sequenceId;
    RunRibbonModelCommand(
        kRibbon, NothingSelected(SelectionEntityKind::kCue), "VLT3: Delete Cues",
        SelectionFocusedSurface::kCueTable,
        [this, &sequenceId](ModelMutationContext& context) {
          return DeleteSelectedCues(model_, context, model_.selection, sequenceId);
        },
        [this, &sequenceId] {
          // Returning true lets the delete go ahead. On false the helper stops without a word, so
          // the message has to be set here.
          if (TryResolveCueClipboardSequenceId(sequenceId)) return true;
          SetStatusMessage("Select a sequence before deleting cues");
          InvalidateWindow();
          return false;
        });
  } else if (is(V::kTracks, {"add"})) {
    PrepareRibbonPress(kTable);
    LoadProjectModelForCommand();
    std::string timecodeId = GetActiveTimecodeId(model_);
    // Without an active timecode the first one in the project is used. The id stays empty when the
    // project has none, and is passed on like that.
    if (timecodeId.empty() && !model_.timecodes.empty()) timecodeId = model_.timecodes.front().id;
    // RunRibbonGuardedEdit returns nothing, so the outcome comes back through this flag. It stays
    // false when the commit scope cannot be opened, because the edit is then not run.
    bool created = false;
    RunRibbonGuardedEdit(
        "VLT3: Add track", kTable,
        [this, timecodeId, &created](ModelMutationContext& context, std::string& status) {
          created = TakeOutcome(
              ui::CreateNavigatorTrack(model_, context, model_.selection, timecodeId), status);
          return created;
        });
    if (created) {
      // Set only after a track was created, and before the rebuild so that the new rows are built
      // with it.
      navigatorScopeTracks_ = true;
      RebuildNavigatorRows();
    }
  } else if (const char* move =
                 view == V::kTracks ? MatchedName(id, view, {"moveup", "movedown"}) : nullptr) {
    PrepareRibbonPress(kTable);
    const bool up = std::string_view(move) == "moveup";
    // The two fallback texts cover different cases: the first when no track is selected, the
    // second when the move changed nothing and gave no status of its own.
    RunRibbonTrackEdit(
        up ? "VLT3: Move Tracks Up" : "VLT3: Move Tracks Down", "Select one or more tracks to move",
        up ? "Selected tracks are already at the top" : "Selected tracks are already at the bottom",
        [this, up](const std::vector<std::string>& ids, ModelMutationContext&,
                   std::string& status) {
          return TakeOutcome(
              MoveSelectedTracks(model_, ids,
                                 up ? TrackMoveDirection::kUp : TrackMoveDirection::kDown),
              status);
        });
  } else if (is(V::kTracks, {"duplicate"})) {
    PrepareRibbonPress(kTable);
    // Tracks go through RunRibbonTrackEdit and not RunRibbonModelCommand, because the command
    // takes the resolved list of track ids.
    RunRibbonTrackEdit("VLT3: Duplicate Tracks", "Select one or more tracks to duplicate",
                       "Selected tracks could not be duplicated",
                       [this](const std::vector<std::string>& ids, ModelMutationContext& context,
                              std::string& status) {
                         return TakeOutcome(
                             DuplicateSelectedTracks(model_, context, model_.selection, ids),
                             status);
                       });
  } else if (is(V::kTracks, {"delete"})) {
    PrepareRibbonPress(kTable);
    RunRibbonTrackEdit("VLT3: Delete Tracks", "Select one or more tracks to delete",
                       "Selected tracks could not be deleted",
                       [this](const std::vector<std::string>& ids, ModelMutationContext& context,
                              std::string& status) {
                         return TakeOutcome(
                             DeleteSelectedTracks(model_, context, model_.selection, ids), status);
                       });
  } else if (const char* nudge = view == V::kEvents
                                     ? MatchedName(id, view, {"nudgeleft", "nudgeright"})
                                     : nullptr) {
    PrepareRibbonPress(kRibbon);
    // The sign is the direction: -1 for left and 1 for right.
    NudgeSelectedEvents(std::string_view(nudge) == "nudgeleft" ? -1 : 1);
    InvalidateWindow();
  } else if (is(V::kEvents, {"paste"})) {
    PrepareRibbonPress(kRibbon);
    LoadProjectModelForCommand();
    // Same precedence as in the markers and regions view, so a region clipboard is pasted as
    // regions even from the events view.
    if (HasRegionClipboard()) {
      PasteRegionsFromClipboard();
    } else {
      PasteEventsFromClipboard();
    }
    InvalidateWindow();
  } else if (const char* step =
                 view == V::kEvents ? MatchedName(id, view, {"prev", "next"}) : nullptr) {
    PrepareRibbonPress(kRibbon);
    NavigateRibbonEvent(std::string_view(step) == "prev" ? -1 : 1);
  } else {
    // Nothing matched and nothing was changed, so the press can still be offered to the popover
    // handlers.
    return false;
  }
  return true;
}

// Common start of a ribbon press: records which surface has the focus, gives the window the
// keyboard focus if it exists, and closes an open popover. It runs before the command, so a
// command that sets another surface has the last say.
void MainWindow::PrepareRibbonPress(SelectionFocusedSurface surface) {
  model_.selection.SetFocusedSurface(surface);
  if (HWND window = GetHwnd()) SetFocus(window);
  popoverManager_.Close(PopoverDismissReason::kProgram);
}

bool MainWindow::NothingSelected(SelectionEntityKind kind) const {
  return model_.selection.SelectedIds(kind).empty();
}

// Runs a command in a fixed order: prepare the press, reload if asked, check, then edit under a
// commit scope. The check comes after the reload so that it sees the model the command will work
// on, and before the scope so that a refusal opens none. A check that returns false must set its
// own status text.
template <typename Command, typename Check>
void MainWindow::RunRibbonModelCommand(SelectionFocusedSurface pressFocus, bool reload,
                                       const char* label, SelectionFocusedSurface focusOnSuccess,
                                       Command command, Check check) {
  PrepareRibbonPress(pressFocus);
  if (reload) LoadProjectModelForCommand();
  if (!check()) return;
  // Capturing the command by reference is enough, because RunRibbonGuardedEdit calls the edit
  // before it returns. The wrapper turns the various result types into one bool and a text.
  RunRibbonGuardedEdit(label, focusOnSuccess,
                       [&command](ModelMutationContext& context, std::string& status) {
                         return TakeOutcome(command(context), status);
                       });
}

// Runs one edit with rollback. The edit returns whether it changed the model; on false the copy is
// put back, on true the change is committed under the label. Nothing is returned, so a caller that
// needs the outcome has to carry it out of the edit itself.
void MainWindow::RunRibbonGuardedEdit(const char* label, SelectionFocusedSurface focusOnSuccess,
                                      const RibbonModelEdit& edit) {
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    InvalidateWindow();
    return;
  }
  // Taken after the press has set the focused surface, which is part of the selection in the
  // model, so a rollback keeps that focus. On success the same copy is handed to the commit as the
  // state before the edit.
  ShowProject before = model_;
  std::string status;
  const bool changed = edit(*scope.Context(), status);
  // Set before `changed` is tested, so that an edit that refuses can still say why.
  if (!status.empty()) SetStatusMessage(status.c_str());
  if (!changed) {
    // An operation that stopped part way leaves nothing behind.
    model_ = std::move(before);
    InvalidateWindow();
    return;
  }
  // Follows the edit, so it replaces the surface recorded at the press; a failed edit has already
  // returned by now.
  model_.selection.SetFocusedSurface(focusOnSuccess);
  SyncViewContainers();
  HandleViewContainerEditCommitted(label, &before, nullptr);
}

// The track counterpart of RunRibbonGuardedEdit. It loads the model itself, resolves the selected
// tracks for the edit, and has a text for an edit that changes nothing. It does not set the
// focused surface, so the one from PrepareRibbonPress stays.
void MainWindow::RunRibbonTrackEdit(const char* label, const char* emptyText,
                                    const char* unchangedText, const RibbonTrackEdit& edit) {
  LoadProjectModelForCommand();
  // Resolved after the load, so the ids match the model being edited, and in the order shown on
  // screen. An empty list ends the command before a scope is opened.
  const std::vector<std::string> ids = ResolveSelectedTrackIdsInVisualOrder();
  if (ids.empty()) {
    SetStatusMessage(emptyText);
    InvalidateWindow();
    return;
  }
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    InvalidateWindow();
    return;
  }
  ShowProject before = model_;
  std::string status;
  // On failure the model is restored and some text is shown in every case: the edit's own status
  // if it gave one, otherwise `unchangedText`.
  if (!edit(ids, *scope.Context(), status)) {
    model_ = std::move(before);
    SetStatusMessage(status.empty() ? unchangedText : status.c_str());
    InvalidateWindow();
    return;
  }
  if (!status.empty()) SetStatusMessage(status.c_str());
  SyncViewContainers();
  HandleViewContainerEditCommitted(label, &before, nullptr);
}

// Steps to the previous event with -1 or to the next with 1. The start is the primary selected
// event; when there is none, or its id names nothing, the event at the edit position of the active
// track is tried.
void MainWindow::NavigateRibbonEvent(int direction) {
  const std::string primary = model_.selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
  const Event* from = primary.empty() ? nullptr : FindEvent(model_, primary);
  if (from == nullptr) {
    const std::string trackId = GetActiveTrackId(model_);
    if (!trackId.empty()) {
      const Timecode* timecode = FindTimecodeForTrack(model_, trackId);
      // Without a timecode for the track the cursor is read with an offset of 0.
      const double offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
      from = reaper_sync::FindActiveTrackEventAtCursor(model_, reaper::GetCursorPosition(offset));
    }
  }
  // `from` may still be null here and is passed on as such. When no event is found the views are
  // left as they are, with no status text.
  if (!reaper_sync::NavigateActiveTrackEvent(model_, from, direction).found) return;
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateWindow();
}

// Handles split actions and actions that open a popover. Pressing the body of some split actions
// runs the command directly; pressing the drop part of one whose popover is open closes it; all
// else opens a popover. False means the press was not for such an action or the popover could not
// be prepared.
bool MainWindow::TryRunRibbonPopoverAction(Ribbon& ribbon, RibbonHost host, ui::TableView view,
                                           POINT point) {
  RibbonAction action;
  bool dropHit = false;
  // A disabled action is refused outright, without the second check against the runtime state that
  // plain actions get.
  if (!ribbon.TryGetActionAtPoint(point, action, &dropHit) || action.disabled) return false;
  const bool split = action.kind == static_cast<std::int32_t>(RibbonActionKind::kSplit);
  if (!split && !action.opensPopover) return false;
  const std::string& id = action.id;
  // The body of a split action, not its drop part. Bodies with no direct command below fall
  // through and open the popover, as the drop part does.
  if (split && !dropHit) {
    if (host == RibbonHost::kMain && view == ui::TableView::kEvents &&
        MatchesRibbonActionId(id, view, "copy")) {
      PrepareRibbonPress(SelectionFocusedSurface::kRibbon);
      LoadProjectModelForCommand();
      CopySelectedEventsToClipboard();
      InvalidateWindow();
      return true;
    }
    if (MatchesRibbonActionId(id, view, "add")) {
      // Quick add of an event exists only on the main ribbon; from the side ribbon the same press
      // opens the popover. Quick add of a cue works from both.
      if (host == RibbonHost::kMain && view == ui::TableView::kEvents) {
        QuickAddEventAtCursor();
        return true;
      }
      if (view == ui::TableView::kCues) {
        QuickAddCueAtCursor();
        return true;
      }
    }
  } else if (split && popoverManager_.IsOpen() && popoverManager_.Request().id == id) {
    // A second press on the drop part closes what the first one opened. Returning here avoids
    // loading the model and building a request for a popover that is going away.
    popoverManager_.Close(PopoverDismissReason::kToggled);
    InvalidateWindow();
    return true;
  }
  RECT anchor{0, 0, 0, 0};
  if (!ribbon.TryGetActionRect(id, anchor)) return false;
  // Loaded before the request is built, so that the popover's content comes from the current
  // model.
  LoadProjectModelForCommand();
  PopoverOpenRequest request;
  // Returns before focus and popover are touched, so an action without a request leaves an open
  // popover alone.
  if (!BuildRibbonPopoverRequest(id, host, view, anchor, request)) return false;
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kRibbon);
  if (HWND window = GetHwnd()) SetFocus(window);
  Ribbon* source = &ribbon;
  // Besides the fixed anchor in the request, the popover gets a way to look the rectangle up again
  // by id.
  popoverManager_.Toggle(std::move(request),
                         [source, id](RECT& out) { return source->TryGetActionRect(id, out); });
  InvalidateWindow();
  return true;
}

}  // namespace vlt3
