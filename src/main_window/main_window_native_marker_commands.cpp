// REAPER's own markers and regions edited from the window: adding one at the current time
// context, typed cell values, colours and lock/disable states. Each writes to REAPER and to the
// model's mirror inside one REAPER undo block; when the model step after a REAPER write fails,
// the write is taken back inside that block and the model returns to its copy from before.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "main_window/native_marker_region_mapping.h"
#include "main_window/region_add_span.h"
#include "main_window/strict_int_text.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/validation_policies.h"
#include "reaper/native_markers.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"
#include "ui/input_formatters.h"
#include "ui/value_formats.h"

namespace vlt3 {

namespace {

// Shown when a failing step or commit gives no text of its own. The first one differs: it is the
// refusal given before REAPER is touched, when the marker/region API is absent.
constexpr char kApiUnavailableText[] = "Native marker/region API is unavailable";
constexpr char kEditFailedText[] = "Native marker/region edit failed";
constexpr char kStateEditFailedText[] = "Native marker/region state edit failed";
constexpr char kEditLabel[] = "VLT3: Edit marker/region";
constexpr char kStateLabel[] = "VLT3: Set marker/region state";
// The two option ids that ApplyNativeMarkerRegionStateSelection accepts. It answers false to
// another id, so the caller can tell that the option was not one of these.
constexpr char kLockOption[] = "lock-disable.lock";
constexpr char kDisableOption[] = "lock-disable.disable";
constexpr std::size_t kStateStatusBufferBytes = 192;

// Table columns that ApplyTypedCellValue can write. The numbering has gaps: a column without a
// name here, such as 5, 7 or 8, ends in the default case there and is refused as read-only.
enum NativeMarkerRegionColumn : int {
  kNumberColumn = 1,
  kStartColumn = 2,
  kEndColumn = 3,
  kLengthColumn = 4,
  kLaneColumn = 6,
  kNameColumn = 9,
};

// Keeps a NaN or infinite offset out of the start and end sums, where it would spread to both
// positions.
double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// The REAPER writes of one command and the model from before it: a failed step takes both back,
// inside the undo block when it fails there, so that REAPER and the model stay together.
class NativeEditTransaction {
 public:
  // Copies the whole model, selection included, so construct it after the checks and before the
  // first change. The model is held by reference and must outlive the transaction.
  explicit NativeEditTransaction(ShowProject& model) : model_(model), before_(model) {}

  void NoteCreated(std::string guid) { created_.push_back(std::move(guid)); }
  // Reads what REAPER holds first, so that a write failing part-way is put back too.
  bool Write(const reaper::NativeMarkerRegionProperties& properties) {
    reaper::NativeMarkerRegionProperties prior;
    // An item that cannot be read first is not recorded, so TakeBack has nothing to restore for
    // it. The write is still tried, and its result is what the caller sees.
    if (reaper::GetNativeMarkerRegionByGuid(properties.guid, prior)) {
      written_.push_back(std::move(prior));
    }
    return reaper::SetNativeMarkerRegionProperties(properties);
  }
  // Returns false so that an action can end with "return fail(...)". The text is kept through
  // TakeBack, because the command asks for it with ErrorOr after the commit call has returned.
  bool Fail(std::string text) {
    TakeBack();
    error_ = std::move(text);
    return false;
  }
  void TakeBack() {
    // Newest first, so that an item written twice ends at its oldest values: for writes A to B and
    // B to C the list holds A, B, and the loop sets B, then A.
    for (auto prior = written_.rbegin(); prior != written_.rend(); ++prior) {
      reaper::SetNativeMarkerRegionProperties(*prior);
    }
    for (const std::string& guid : created_) reaper::DeleteNativeMarkerRegionByGuid(guid);
    // Emptying both lists lets TakeBack run twice. After a step failed, the command calls it again
    // once the commit returns, and that second call writes nothing to REAPER and only assigns the
    // model copy again.
    written_.clear();
    created_.clear();
    // Replaces the whole model, so a pointer or reference into it from before this line must not
    // be used afterwards. The commands therefore carry ids and record copies across their actions.
    model_ = before_;
  }
  // The first failure's text, or the fallback.
  std::string ErrorOr(const std::string& fallback) const {
    return error_.empty() ? fallback : error_;
  }

 private:
  ShowProject& model_;
  const ShowProject before_;
  std::vector<std::string> created_;
  std::vector<reaper::NativeMarkerRegionProperties> written_;
  std::string error_;
};

std::string StateName(EntityState state) {
  switch (state) {
    case EntityState::kLocked:
      return "locked";
    case EntityState::kDisabled:
      return "disabled";
    case EntityState::kNormal:
      break;
  }
  return "normal";
}

// Refusal text of the typed value, empty when the copy took it.
std::string ApplyTypedCellValue(NativeMarkerRegion& record, int column, const std::string& text,
                                double frameRate) {
  // Start, end and length depend on the kind, because a marker has one position and a region has
  // two. The record is changed only after the value has passed its checks.
  const bool region = record.kind == NativeMarkerRegionKind::kRegion;
  switch (column) {
    case kNumberColumn: {
      int number = 0;
      if (!ParseStrictInt(text, 0, number)) return "Enter a marker/region number";
      record.displayNumber = number;
      return {};
    }
    case kStartColumn: {
      const double value = ui::ParseEditableTimeValue(text.c_str(), frameRate);
      // The finiteness test is needed besides the range test: a NaN compares false with
      // everything, so "value < 0.0" alone would let it through.
      if (!std::isfinite(value) || value < 0.0) return "Enter a valid start time";
      // Typing a start keeps the end, so the length changes. For a region from 10 to 20, a start
      // of 20 is accepted and gives zero length, while 20.5 is refused.
      if (region && value > record.endSeconds) return "Start must not be after end";
      record.startSeconds = value;
      // A marker keeps start and end equal. Otherwise the old end would stay behind, and the range
      // later used to expand the owning timecodes would stretch from one to the other.
      if (!region) record.endSeconds = value;
      return {};
    }
    case kEndColumn: {
      if (!region) return "Markers do not have an end time";
      const double value = ui::ParseEditableTimeValue(text.c_str(), frameRate);
      // Equal to the start is allowed, so a region may be given zero length here as well.
      if (!std::isfinite(value) || value < record.startSeconds) {
        return "End must not be before start";
      }
      record.endSeconds = value;
      return {};
    }
    case kLengthColumn: {
      if (!region) return "Markers do not have a duration";
      const double length = ui::DurationInputFormatter::ParseInOutText(text).inSeconds;
      if (!std::isfinite(length) || length < 0.0) return "Enter a valid length";
      // The length moves the end and leaves the start alone: a region starting at 12 with a typed
      // length of 3.5 ends at 15.5.
      record.endSeconds = record.startSeconds + length;
      return {};
    }
    case kLaneColumn: {
      const std::string_view trimmed = TrimTypedText(text);
      // Clearing the cell is a valid edit that stores -1, so the blank case is taken before the
      // integer parser, which would otherwise have to judge an empty text.
      if (trimmed.empty()) {
        record.laneNumber = -1;
        return {};
      }
      int lane = 0;
      if (!ParseStrictInt(trimmed, -1, lane)) return "Enter a valid lane number";
      record.laneNumber = lane;
      return {};
    }
    case kNameColumn:
      // Taken exactly as typed, with no trimming and no refusal of an empty name at this step.
      record.name = text;
      return {};
    default:
      return "This marker/region property is read-only";
  }
}

}  // namespace

// Gathers and checks the request first, then creates the item inside a commit action, and last
// updates the window. The refusals before the commit return false with a status text and create
// nothing in REAPER.
bool MainWindow::AddNativeMarkerRegionFromCurrentTimeContext(NativeMarkerRegionKind kind,
                                                             SelectionFocusedSurface surface) {
  const bool isRegion = kind == NativeMarkerRegionKind::kRegion;
  const auto refuse = [this](const std::string& text) {
    SetStatusMessage(text.c_str());
    InvalidateWindow();
    return false;
  };
  // Comes before the timecode lookup, because the pointer taken below refers to an element of the
  // loaded model.
  LoadProjectModel(false, false, false);
  std::string timecodeId = GetActiveTimecodeId(model_);
  // With no active timecode the first one in the model is used, so the command is refused for a
  // missing timecode only when none can be found.
  if (timecodeId.empty() && !model_.timecodes.empty()) timecodeId = model_.timecodes.front().id;
  const Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(model_, timecodeId);
  if (timecode == nullptr) return refuse("Create a Timecode first");
  if (timecode->state != EntityState::kNormal) {
    return refuse("Active timecode is locked or disabled");
  }
  if (!reaper::IsNativeMarkerRegionApiAvailable()) return refuse(kApiUnavailableText);

  reaper::NativeMarkerRegionProperties request;
  request.kind = isRegion ? NativeMarkerRegionKind::kRegion : NativeMarkerRegionKind::kMarker;
  request.name = isRegion ? "Region" : "Marker";
  // Subtracted from positions that include the timecode or project offset. With a timecode offset
  // of 3600, a span start of 10 and a project offset of 3600, the region is requested at 10; a
  // span length of 5 puts its end at 15.
  const double projectOffset = FiniteOrZero(reaper::GetProjectStartOffset(false, 0.0));
  if (isRegion) {
    RegionAddTimeContext context;
    context.hasTimeSelection =
        reaper::GetTimeSelection(&context.selectionStart, &context.selectionEnd);
    context.cursor = reaper::GetCursorPosition(timecode->offsetSeconds);
    RegionAddSpan span;
    std::string error;
    if (!TryResolveRegionAddSpan(*timecode, context, span, error)) {
      return refuse(error.empty() ? "Unable to add native region" : error);
    }
    request.start = timecode->offsetSeconds + span.start - projectOffset;
    request.end = request.start + span.length;
  } else {
    const double time = reaper::GetCursorPosition(timecode->offsetSeconds) - projectOffset;
    // A cursor at 3605 with a project offset of 3600 gives 5. A cursor before the offset gives a
    // negative time and is refused, as is a position that is not finite.
    if (!std::isfinite(time) || time < 0.0) {
      return refuse("Move the edit cursor to a valid project time");
    }
    // A marker request carries the same value in both fields, the same rule that typed start times
    // keep.
    request.start = request.end = time;
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) return refuse(scope.Error());
  const char* label = isRegion ? "VLT3: Add native region" : "VLT3: Add native marker";
  const std::string failedText =
      isRegion ? "Native region creation failed" : "Native marker creation failed";
  // Created after the scope is granted and before the commit, so its copy is the model as loaded,
  // without a trace of the new item.
  NativeEditTransaction transaction(model_);
  std::string recordId;
  std::string createdGuid;
  // REAPER goes first because the model record needs the guid that creation returns. The mirror
  // entry follows, then the membership in the timecode, and the selection changes only after the
  // last step that can fail.
  const auto createAction = [&]() -> bool {
    const auto fail = [&](std::string text) { return transaction.Fail(std::move(text)); };
    reaper::NativeMarkerRegionProperties created;
    if (!reaper::CreateNativeMarkerRegion(request, &created) || created.guid.empty()) {
      return fail(failedText);
    }
    // Noted before the model steps, so that a failure in one of them deletes the REAPER item
    // again.
    transaction.NoteCreated(created.guid);
    // Built from what the create call returned and not from the request, so the mirror starts with
    // the item as REAPER reported it.
    NativeMarkerRegion record = ToModelMarkerRegion(created, model_.AllocateId("mr"), nullptr);
    record.state = EntityState::kNormal;
    const ModelMutationResult upserted = UpsertNativeMarkerRegion(model_, record);
    if (!upserted.error.empty()) return fail(upserted.error);
    const ModelMutationResult attached =
        AddNativeMarkerRegionToTimecode(model_, timecodeId, record.id);
    if (!attached.error.empty()) return fail(attached.error);
    // If neither call changed the model, there is no new record to save, and the item is taken
    // back as a failed creation.
    if (!upserted.changed && !attached.changed) return fail(failedText);
    recordId = record.id;
    createdGuid = created.guid;
    // The active timecode is set before the new item is selected and the active range, track and
    // events are cleared. These selections live in the model, so a later failed save returns them
    // along with the rest.
    SetActiveTimecode(model_, model_.selection, timecodeId);
    model_.selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, recordId);
    ClearActiveTimeRange(model_);
    ClearActiveTrack(model_);
    ClearSelectedEvents(model_);
    model_.selection.SetFocusedSurface(surface);
    return true;
  };
  // The -1 marks "no count reported"; only zero or more replaces lastChangeCount_.
  std::int32_t changeCount = -1;
  std::string commitMessage;
  const bool committed = reaper::CommitProjectStateChangeWithReaperAction(
      model_, label, createAction, &changeCount, &commitMessage);
  FinishGuardedInPlaceProductChange(scope, committed);
  if (committed) {
    if (changeCount >= 0) lastChangeCount_ = changeCount;
    RecordVeltracUndoPoint(label, std::nullopt, std::nullopt, nullptr, 0, false);
    if (!createdGuid.empty()) {
      pendingCreationGuids_.insert(createdGuid);
      pendingCreations_.push_back(PendingNativeMarkerRegionCreation{createdGuid, label});
    }
    // Opens the marker/region section, leaves the unassigned scope and switches the table, so that
    // the new item is in view. The flags must be set before RebuildNavigatorRows, which reads
    // them.
    navigatorScopeMarkerRegions_ = true;
    navigatorScopeUnassigned_ = false;
    centerContainer_.SetActiveView(ui::TableView::kMarkersRegions);
    if (!recordId.empty()) {
      model_.selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, recordId);
    }
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    SetStatusMessage(isRegion ? "Native region added" : "Native marker added");
  } else {
    // A save that failed after the item was made: REAPER keeps no item the project lacks.
    transaction.TakeBack();
    // The text of the failed step wins, then that of the commit, then the general one. A failed
    // save has no step error, so there the commit message is what shows.
    const std::string status =
        transaction.ErrorOr(commitMessage.empty() ? failedText : commitMessage);
    LoadProjectModel(false, false, false);
    RebuildNavigatorRows();
    SyncViewContainers();
    InvalidateArrangeOverlay();
    SetStatusMessage(status.c_str());
  }
  InvalidateWindow();
  return committed;
}

// Shared path of typed values and colours. The edit runs on a copy of the record, is tried on a
// copy of the model, and only then written to REAPER and mirrored. The result has changed set only
// after a successful commit; otherwise its message holds the refusal, or is empty when there was
// nothing to change.
ui::TableCellApplyResult MainWindow::CommitNativeMarkerRegionModelEdit(
    const std::string& id, const NativeMarkerRegionEdit& edit, const char* label,
    const char* successText) {
  ui::TableCellApplyResult result;
  if (!edit) {
    result.message = "Native marker/region edit is unavailable";
    return result;
  }
  if (!reaper::IsNativeMarkerRegionApiAvailable()) {
    result.message = kApiUnavailableText;
    return result;
  }
  const NativeMarkerRegion* current = FindNativeMarkerRegion(model_, id);
  if (current == nullptr) {
    result.message = "Native marker/region is missing";
    return result;
  }
  std::string reason;
  if (!IsNativeMarkerRegionEditableForNormalEdit(*current, &reason)) {
    result.message = reason.empty() ? "Native marker/region is not editable" : reason;
    return result;
  }
  // The edit gets a copy, so a callback that refuses half-way leaves the model's record as it was.
  NativeMarkerRegion edited = *current;
  std::string editError;
  if (!edit(edited, editError)) {
    result.message = editError.empty() ? "Native marker/region edit is invalid" : editError;
    return result;
  }
  {
    // Trying the upsert on a throwaway model finds refusals and no-op edits before an undo block
    // is opened. Retyping the present name, for instance, returns here without a message, a REAPER
    // write or an undo point.
    ShowProject trial = model_;
    const ModelMutationResult checked = UpsertNativeMarkerRegion(trial, edited);
    if (!checked.error.empty()) {
      result.message = checked.error;
      return result;
    }
    if (!checked.changed) return result;
  }
  const reaper::NativeMarkerRegionProperties properties = ToBridgeMarkerRegionProperties(edited);

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    result.message = scope.Error();
    return result;
  }
  const char* undoLabel = label != nullptr && *label != '\0' ? label : kEditLabel;
  NativeEditTransaction transaction(model_);
  const auto writeAction = [&]() -> bool {
    const auto fail = [&](std::string text) { return transaction.Fail(std::move(text)); };
    if (!transaction.Write(properties)) return fail(kEditFailedText);
    NativeMarkerRegion written = edited;
    reaper::NativeMarkerRegionProperties readBack;
    // Reads the item back so that the mirror takes what REAPER holds after the write, even where
    // that differs from the request. If the read fails, the requested values stand.
    if (reaper::GetNativeMarkerRegionByGuid(properties.guid, readBack)) {
      written = ToModelMarkerRegion(readBack, id, FindNativeMarkerRegion(model_, id));
    }
    // These two fields are taken from the edited record, whatever the read-back mapping put there.
    written.trackId = edited.trackId;
    written.carriedText = edited.carriedText;
    const ModelMutationResult upserted = UpsertNativeMarkerRegion(model_, written);
    if (!upserted.error.empty()) return fail(upserted.error);
    // The owners are collected before any is expanded, since expanding changes the model that this
    // loop walks. The break lists a timecode once even if it holds the item twice.
    std::vector<std::string> owners;
    for (const Timecode& timecode : model_.timecodes) {
      for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
        if (membership.nativeMarkerRegionId == id) {
          owners.push_back(timecode.id);
          break;
        }
      }
    }
    // A moved item may now lie outside the timecodes that contain it, so each owner is widened to
    // its range. One refusal takes back the REAPER write and the bounds already widened.
    for (const std::string& owner : owners) {
      const ModelMutationResult expanded = ExpandTimecodeBoundsToContainAbsoluteRange(
          model_, owner, written.startSeconds, written.endSeconds);
      if (!expanded.error.empty()) return fail(expanded.error);
    }
    return true;
  };
  std::int32_t changeCount = -1;
  std::string commitMessage;
  const bool committed = reaper::CommitProjectStateChangeWithReaperAction(
      model_, undoLabel, writeAction, &changeCount, &commitMessage);
  FinishGuardedInPlaceProductChange(scope, committed);
  if (!committed) {
    // Needed when the action succeeded but the save failed: no step called Fail, so the REAPER
    // write is still in place at this point.
    transaction.TakeBack();
    result.message = transaction.ErrorOr(commitMessage.empty() ? kEditFailedText : commitMessage);
    return result;
  }
  FinishNativeMarkerRegionEdit(undoLabel, changeCount);
  result.changed = true;
  result.message = successText != nullptr ? successText : "Native marker/region updated";
  return result;
}

ui::TableCellApplyResult MainWindow::ApplyNativeMarkerRegionCellEdit(const std::string& rowId,
                                                                     int column,
                                                                     const std::string& text,
                                                                     double frameRate) {
  return CommitNativeMarkerRegionModelEdit(
      rowId,
      [&](NativeMarkerRegion& record, std::string& error) {
        // The refusal text doubles as the verdict: an empty one accepts the edit. Capturing by
        // reference works because the edit is called before CommitNativeMarkerRegionModelEdit
        // returns.
        error = ApplyTypedCellValue(record, column, text, frameRate);
        return error.empty();
      },
      kEditLabel, "Native marker/region updated");
}

ui::TableCellApplyResult MainWindow::ApplyNativeMarkerRegionColorEdit(const std::string& id,
                                                                      unsigned color) {
  return CommitNativeMarkerRegionModelEdit(
      id,
      [color](NativeMarkerRegion& record, std::string&) {
        // Both colours are set alike for the trial and the write. After a successful read-back,
        // the mirrored record is built from what REAPER returned.
        record.customColor = static_cast<int>(color);
        record.displayedColor = static_cast<int>(color);
        return true;
      },
      "VLT3: Set marker/region color", "Native marker/region color updated");
}

// Works as a toggle over the selection. It returns true for both known options even when nothing
// changes, since the status line then explains why; false means only that the option id is not
// handled here.
bool MainWindow::ApplyNativeMarkerRegionStateSelection(const std::string& rowId,
                                                       const std::string& optionId) {
  EntityState asked = EntityState::kNormal;
  if (optionId == kLockOption) {
    asked = EntityState::kLocked;
  } else if (optionId == kDisableOption) {
    asked = EntityState::kDisabled;
  } else {
    return false;
  }
  SelectionIdSet targets = model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  // The clicked row counts only when no marker or region is selected. With a selection present,
  // the command applies to it even if the row is not part of it.
  if (targets.empty() && !rowId.empty()) targets.insert(rowId);
  if (targets.empty()) {
    SetStatusMessage("Select one or more markers/regions before changing state");
    return true;
  }
  bool anyFound = false;
  bool allAsked = true;
  for (const std::string& id : targets) {
    if (const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id)) {
      anyFound = true;
      // Ids whose record is gone have no vote, so a stale id in the selection does not stop the
      // others from toggling back.
      allAsked = allAsked && NativeMarkerRegionEffectiveState(*record) == asked;
    }
  }
  if (!anyFound) {
    SetStatusMessage("Selected markers/regions are missing");
    return true;
  }
  // If two of three items are locked, asking for lock locks the third. Asking again finds all
  // three locked and returns them to normal.
  const EntityState wanted = allAsked ? EntityState::kNormal : asked;
  // Disabled is stored as the hidden flag and not as a state. Locked becomes locked and visible,
  // disabled becomes normal and hidden, so locking a disabled item also shows it again.
  const EntityState wantedState =
      wanted == EntityState::kLocked ? EntityState::kLocked : EntityState::kNormal;
  const bool wantedHidden = wanted == EntityState::kDisabled;

  struct PendingNativeStateEdit {
    NativeMarkerRegion record;
    bool writesToReaper = false;
  };
  std::vector<PendingNativeStateEdit> pending;
  int skipped = 0;
  for (const std::string& id : targets) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id);
    if (record == nullptr) {
      ++skipped;
      continue;
    }
    // An item already as wanted is neither edited nor counted as skipped.
    if (record->state == wantedState && record->hidden == wantedHidden) continue;
    const bool hiddenChanges = record->hidden != wantedHidden;
    // The hidden flag must be written to REAPER, which finds the item by guid. Without one the
    // item is skipped, while a mere lock change needs no guid because it stays in the model.
    if (hiddenChanges && record->guid.empty()) {
      ++skipped;
      continue;
    }
    PendingNativeStateEdit edit{*record, hiddenChanges};
    edit.record.state = wantedState;
    edit.record.hidden = wantedHidden;
    pending.push_back(std::move(edit));
  }
  if (pending.empty()) {
    SetStatusMessage("Selected markers/regions already use that state");
    return true;
  }
  bool writes = false;
  // One hidden change is enough to need the API and the REAPER action for the batch; a batch of
  // lock changes works without either.
  for (const PendingNativeStateEdit& edit : pending) writes = writes || edit.writesToReaper;
  if (writes && !reaper::IsNativeMarkerRegionApiAvailable()) {
    SetStatusMessage(kApiUnavailableText);
    return true;
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return true;
  }
  NativeEditTransaction transaction(model_);
  // Every edit, or none: a step that fails takes back what the earlier ones did.
  const auto applyEdits = [&]() -> bool {
    const auto fail = [&](std::string text) { return transaction.Fail(std::move(text)); };
    for (const PendingNativeStateEdit& edit : pending) {
      // The pending edits are copies, so they stay valid while the loop changes the model.
      NativeMarkerRegion record = edit.record;
      if (edit.writesToReaper) {
        if (!transaction.Write(ToBridgeMarkerRegionProperties(edit.record))) {
          return fail(kStateEditFailedText);
        }
        reaper::NativeMarkerRegionProperties readBack;
        if (reaper::GetNativeMarkerRegionByGuid(edit.record.guid, readBack)) {
          record = ToModelMarkerRegion(readBack, edit.record.id, &edit.record);
        }
      }
      const ModelMutationResult upserted = UpsertNativeMarkerRegion(model_, record);
      if (!upserted.error.empty()) return fail(upserted.error);
    }
    return true;
  };
  std::int32_t changeCount = -1;
  std::string commitMessage;
  bool committed = false;
  if (writes) {
    committed = reaper::CommitProjectStateChangeWithReaperAction(model_, kStateLabel, applyEdits,
                                                                 &changeCount, &commitMessage);
  } else if (applyEdits()) {
    committed = reaper::CommitProjectStateChange(model_, kStateLabel, &changeCount, &commitMessage);
  }
  FinishGuardedInPlaceProductChange(scope, committed);
  if (!committed) {
    transaction.TakeBack();
    SetStatusMessage(
        transaction.ErrorOr(commitMessage.empty() ? kStateEditFailedText : commitMessage).c_str());
    return true;
  }
  // Counts the edited items only. Of five selected, with one missing and one already locked, the
  // text says 3 set to locked and 1 skipped.
  std::string status =
      "Set " + std::to_string(pending.size()) + " marker/region item(s) to " + StateName(wanted);
  if (skipped > 0) status += "; skipped " + std::to_string(skipped) + " item(s)";
  SetStatusMessage(FitStatusText(std::move(status), kStateStatusBufferBytes).c_str());
  FinishNativeMarkerRegionEdit(kStateLabel, changeCount);
  return true;
}

// Common end of a committed edit. Call it only after success, since it records an undo point; a
// negative changeCount leaves the last known count alone.
void MainWindow::FinishNativeMarkerRegionEdit(const char* label, std::int32_t changeCount) {
  if (changeCount >= 0) lastChangeCount_ = changeCount;
  RecordVeltracUndoPoint(label, std::nullopt, std::nullopt, nullptr, 0, false);
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
}

}  // namespace vlt3
