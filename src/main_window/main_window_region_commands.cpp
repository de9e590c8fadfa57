// Deleting the selected regions of timecodes or REAPER markers and regions, and selecting the
// events inside REAPER regions. A REAPER delete that fails part-way keeps what it deleted: the
// model is reconciled with what REAPER then holds and saved under the delete's label.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main_window/clipboard_sources.h"
#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/structure_deletion.h"
#include "model/tolerant_order.h"
#include "reaper/native_markers.h"
#include "reaper/state_commit.h"

namespace vlt3 {

namespace {

// Serves twice: as the error when REAPER deletes none of the guids, and as the last resort when
// the commit fails without a message of its own.
constexpr char kNativeDeleteFailedText[] = "Native marker/region delete failed";
// Limit for the native delete's success text, which FitStatusText applies; the other texts here
// are set as they are.
constexpr std::size_t kStatusBufferBytes = 192;

// Drops selected ids of the kind that name nothing any more; tells the observers when it did.
void DropSelectedIdsThatAreGone(ShowProject& model, SelectionEntityKind kind,
                                bool (*exists)(const ShowProject&, const std::string&)) {
  // The ids are erased straight from the bucket, so normalizing it and telling the observers has
  // to be done by hand here, and happens only when at least one id went.
  SelectionBucket& bucket = model.selection.BucketRef(kind);
  if (erase_if(bucket.ids, [&](const std::string& id) { return !exists(model, id); }) > 0) {
    bucket.Normalize();
    model.selection.NotifyObservers();
  }
}

bool NativeMarkerRegionExists(const ShowProject& model, const std::string& id) {
  return FindNativeMarkerRegion(model, id) != nullptr;
}

bool TimeRangeExists(const ShowProject& model, const std::string& id) {
  return FindTimeRange(model, id) != nullptr;
}

// `one` is the whole sentence while `many` is just the tail with its leading space: Counted(3,
// "Deleted 1 region", " regions") gives "Deleted 3 regions".
std::string Counted(std::size_t count, const char* one, const char* many) {
  return count == 1 ? std::string(one) : "Deleted " + std::to_string(count) + many;
}

}  // namespace

// Loads the model first, because neither delete below does so itself. A native selection wins:
// when both kinds are selected, only the REAPER markers and regions are deleted and the timecode
// regions stay.
bool MainWindow::DeleteSelectedRegions() {
  LoadProjectModelForCommand();
  if (!model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion).empty()) {
    return DeleteSelectedNativeMarkerRegions();
  }
  return DeleteSelectedTimeRanges();
}

// Collects the guids that may be deleted, deletes them in REAPER inside one state commit, then
// reconciles the model within the same commit. Returns true after a partial delete too; false
// means that nothing was eligible or that the commit failed, and the status text says which.
bool MainWindow::DeleteSelectedNativeMarkerRegions() {
  if (!reaper::IsNativeMarkerRegionApiAvailable()) {
    SetStatusMessage("Native marker/region API is unavailable");
    return false;
  }
  // Copies of the guids rather than pointers to the records, since the records live in model_,
  // which the action below reconciles.
  std::vector<std::string> guids;
  std::size_t skipped = 0;
  for (const std::string& id :
       model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion)) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id);
    // REAPER is asked to delete by guid, so a record without one is skipped just like a locked,
    // disabled or missing one.
    if (record != nullptr && !record->guid.empty() &&
        IsNativeMarkerRegionEditableForNormalEdit(*record)) {
      guids.push_back(record->guid);
    } else {
      ++skipped;
    }
  }
  if (guids.empty()) {
    SetStatusMessage("Selected markers/regions are locked, disabled, or missing");
    return false;
  }
  // Opened only once there is something to delete. It also holds the earlier model that a failed
  // commit is rolled back from.
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  const char* label =
      guids.size() == 1 ? "VLT3: Delete marker/region" : "VLT3: Delete markers/regions";
  std::size_t deleted = 0;
  std::string error;
  // Stops at the first guid REAPER refuses. With five guids and a refusal at the third, `deleted`
  // ends at 2 and the action still goes on to reconcile; only a count of 0 fails it here. The
  // failure text leaves through `error`, as the return value is a plain bool.
  const auto action = [&]() -> bool {
    for (const std::string& guid : guids) {
      if (!reaper::DeleteNativeMarkerRegionByGuid(guid)) break;
      ++deleted;
    }
    if (deleted == 0) {
      error = kNativeDeleteFailedText;
      return false;
    }
    // Whatever REAPER deleted stays deleted; the model follows REAPER.
    const NativeMarkerRegionReconcileResult reconciled =
        ReconcileNativeMarkerRegions(model_, ReadObservedNativeMarkerRegionsFromReaper(model_));
    if (!reconciled.error.empty()) {
      error = reconciled.error;
      return false;
    }
    // Has to follow the reconcile, because existence is checked against the model. Items that
    // REAPER did not delete still exist there and so stay selected.
    DropSelectedIdsThatAreGone(model_, SelectionEntityKind::kNativeMarkerRegion,
                               &NativeMarkerRegionExists);
    return true;
  };
  std::int32_t changeCount = -1;
  std::string commitMessage;
  const bool committed = reaper::CommitProjectStateChangeWithReaperAction(
      model_, label, action, &changeCount, &commitMessage);
  // Put back while the product commit still holds the model from before.
  if (const ShowProject* before = scope.BeforeProduct(); !committed && before != nullptr) {
    model_ = *before;
  }
  // Called for both outcomes, with `committed` telling them apart, and before the failure branch
  // returns.
  FinishGuardedInPlaceProductChange(scope, committed);
  if (!committed) {
    // The action's own error is the most specific and comes first, then the commit's message, then
    // the fixed text.
    const std::string status =
        !error.empty() ? error : (commitMessage.empty() ? kNativeDeleteFailedText : commitMessage);
    SetStatusMessage(status.c_str());
    RefreshAfterRolledBackEdit();
    return false;
  }
  std::string status;
  // A partial delete takes precedence over skipped items, which are then not mentioned. Two of
  // five gives "Deleted 2 of 5 marker/region item(s); 3 could not be deleted"; the 3 includes
  // guids that were not tried after the refusal.
  if (deleted < guids.size()) {
    status = "Deleted " + std::to_string(deleted) + " of " + std::to_string(guids.size()) +
             " marker/region item(s); " + std::to_string(guids.size() - deleted) +
             " could not be deleted";
  } else if (skipped == 0) {
    status = Counted(deleted, "Deleted 1 marker/region item", " marker/region items");
  } else {
    status = "Deleted " + std::to_string(deleted) + " marker/region item(s); skipped " +
             std::to_string(skipped) + " locked, disabled or missing item(s)";
  }
  SetStatusMessage(FitStatusText(std::move(status), kStatusBufferBytes).c_str());
  FinishNativeMarkerRegionEdit(label, changeCount);
  return true;
}

bool MainWindow::DeleteSelectedTimeRanges() {
  // A copy, because the ids of deleted regions are erased from the selection further down while
  // ids.size() is still needed for the skipped count.
  const SelectionIdSet ids = model_.selection.SelectedIds(SelectionEntityKind::kRegion);
  if (ids.empty()) {
    SetStatusMessage("Select one or more regions to delete");
    return false;
  }
  std::vector<std::string> deletable;
  for (const std::string& id : ids) {
    const TimeRange* range = FindTimeRange(model_, id);
    // The timecode is looked up only when the range exists, so a non-null timecode implies a
    // non-null range and the test below can read range->state. Both must be in the normal state: a
    // locked timecode protects its regions.
    const Timecode* timecode = range != nullptr ? FindTimecodeForRange(model_, id) : nullptr;
    if (timecode != nullptr && range->state == EntityState::kNormal &&
        timecode->state == EntityState::kNormal) {
      deletable.push_back(id);
    }
  }
  if (deletable.empty()) {
    SetStatusMessage("Selected regions are locked or disabled");
    return false;
  }
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  for (const std::string& id : deletable) DeleteTimeRange(model_, id);
  DropSelectedIdsThatAreGone(model_, SelectionEntityKind::kRegion, &TimeRangeExists);
  // Five selected with three deletable gives 2 skipped. Ids that no longer name a range are in
  // this count as well.
  const std::size_t skipped = ids.size() - deletable.size();
  const std::string status =
      skipped == 0 ? Counted(deletable.size(), "Deleted 1 region", " regions")
                   : "Deleted " + std::to_string(deletable.size()) + " region(s); skipped " +
                         std::to_string(skipped) + " locked/disabled region(s)";
  SetStatusMessage(status.c_str());
  SyncViewContainers();
  return HandleViewContainerEditCommitted("VLT3: Delete Regions", nullptr, nullptr);
}

// Sorts the ids into usable regions and the rest, gathers the events inside the usable ones, and
// replaces the selection with those events. Every failing path returns before the selection is
// touched.
bool MainWindow::SelectEventsOnlyForNativeRegions(const std::set<std::string>& ids,
                                                  bool switchView) {
  if (ids.empty()) {
    SetStatusMessage("Select one or more regions");
    return false;
  }
  std::size_t markers = 0;
  std::size_t disabled = 0;
  std::set<std::string, std::less<>> wanted;
  for (const std::string& id : ids) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id);
    if (record == nullptr || record->kind != NativeMarkerRegionKind::kRegion) {
      // An id without a record is counted here along with the real markers.
      ++markers;
    } else if (NativeMarkerRegionEffectiveState(*record) == EntityState::kDisabled) {
      ++disabled;
    } else {
      wanted.insert(id);
    }
  }
  // Holds copies of the ids, so an entry does not depend on the scratch model; the time is there
  // only for sorting.
  struct ContainedEventEntry {
    std::string trackId;
    std::string eventId;
    double absoluteSeconds = 0.0;
  };
  // The timecodes that list a wanted region, with what their events' regions resolve from, have
  // every event's region resolved in one pass, as asking for each event in turn would answer
  // (each such question indexes every marker/region again). An event lies in one region at most.
  ShowProject resolved;
  // A scratch model, so that refreshing the memberships does not write to model_.
  resolved.native_marker_regions = model_.native_marker_regions;
  resolved.native_time_offset_seconds = model_.native_time_offset_seconds;
  for (const Timecode& timecode : model_.timecodes) {
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      // One match is enough. Without the break, a timecode listing two wanted regions would be
      // added twice and its events would be collected twice.
      if (!wanted.contains(membership.nativeMarkerRegionId)) continue;
      resolved.timecodes.push_back(timecode);
      break;
    }
  }
  // Must run before the loop below, which reads the nativeRegionId it resolves.
  RefreshEventNativeRegionMemberships(resolved);
  std::vector<ContainedEventEntry> taken;
  for (const Timecode& timecode : resolved.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (!event.nativeRegionId.empty() && wanted.contains(event.nativeRegionId)) {
          // Adding the offset puts events of different timecodes on one time axis: offset 3600 and
          // position 12.5 give 3612.5.
          taken.push_back({track.id, event.id, timecode.offsetSeconds + event.positionSeconds});
        }
      }
    }
  }
  if (taken.empty()) {
    // A disabled region outranks a marker in the message: one of each gives the "disabled or
    // contain no events" text.
    if (markers > 0 && disabled == 0) {
      SetStatusMessage("Markers contain no events");
    } else {
      SetStatusMessage(disabled == 0 ? "Selected regions contain no events"
                                     : "Selected regions are disabled or contain no events");
    }
    return false;
  }
  // Orders the events by time; the event id decides between times that count as equal, so their
  // order does not depend on how they were gathered.
  StableSortWithTolerance(
      taken, [](const ContainedEventEntry& e) { return e.absoluteSeconds; },
      [](const ContainedEventEntry& a, const ContainedEventEntry& b) {
        return a.eventId < b.eventId;
      });
  std::vector<EventSelectionEntry> entries;
  entries.reserve(taken.size());
  for (ContainedEventEntry& entry : taken) {
    // Empties the strings in `taken`, which must not be read after this loop.
    entries.push_back(EventSelectionEntry{std::move(entry.trackId), std::move(entry.eventId)});
  }
  // `taken` was not empty, so front() exists; after the sort it is the earliest event.
  SelectEventsFromEntries(model_, entries, entries.front().eventId);
  model_.selection.Clear(SelectionEntityKind::kNativeMarkerRegion);
  model_.selection.Clear(SelectionEntityKind::kRegion);
  if (switchView) centerContainer_.SetActiveView(ui::TableView::kEvents);
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  const std::string status = entries.size() == 1
                                 ? std::string("Selected 1 event")
                                 : "Selected " + std::to_string(entries.size()) + " events";
  SetStatusMessage(status.c_str());
  return true;
}

bool MainWindow::SelectEventsOnlyForSelectedNativeRegions(bool switchView) {
  LoadProjectModelForCommand();
  const SelectionIdSet& selected =
      model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  // The set is a separate copy, needed because the callee clears this very selection before it
  // returns.
  return SelectEventsOnlyForNativeRegions(std::set<std::string>(selected.begin(), selected.end()),
                                          switchView);
}

}  // namespace vlt3
