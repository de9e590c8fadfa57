// What the ribbon asks before it enables a clipboard, nudge, move or delete action. Each reads
// the live model, its selection and the clipboards, and changes nothing; a yes does not promise
// that the command then succeeds.
#include <cstddef>
#include <string>
#include <vector>

#include "main_window/clipboard_sources.h"
#include "main_window/command_number_text.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/editability.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "reaper/native_markers.h"

namespace vlt3 {

// Looks through the selected ids of the kind an action works on and stops at the first one it
// could act on, so one usable item is enough. Moving tracks is stricter and needs every selected
// track to be editable. Ids without a record in the model are passed over in the copy and delete
// checks. Event delete shares its answer with move to cursor, and track delete with duplicate, so
// changing either check changes both actions.
bool MainWindow::HasEventClipboard() const { return !eventClipboard_.empty(); }

bool MainWindow::HasRegionClipboard() const { return !regionClipboard_.Empty(); }

bool MainWindow::HasCueClipboard() const { return !cueClipboard_.items.empty(); }

bool MainWindow::CanCopySelectedEvents() const {
  for (const std::string& id : GetSelectedEventIds(model_)) {
    if (FindEvent(model_, id) != nullptr) return true;
  }
  return false;
}

// Tries native marker regions, then time ranges, and finally selected events, so copying regions
// is enabled with nothing but events selected.
bool MainWindow::CanCopySelectedRegions() const {
  for (const std::string& id :
       model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion)) {
    if (FindNativeMarkerRegion(model_, id) != nullptr) return true;
  }
  for (const std::string& id : model_.selection.SelectedIds(SelectionEntityKind::kRegion)) {
    if (FindTimeRange(model_, id) != nullptr) return true;
  }
  return CanCopySelectedEvents();
}

// Either clipboard will do, provided its own kind of target resolves. The targets are thrown away,
// since only success matters here.
bool MainWindow::CanPasteEvents() const {
  EventPasteTarget eventTarget;
  if (HasEventClipboard() && TryResolveEventPasteTarget(eventTarget)) return true;
  RegionPasteTarget regionTarget;
  return HasRegionClipboard() && TryResolveRegionPasteTarget(regionTarget);
}

// Runs the same two tests as CanPasteEvents in the other order, so both give the same answer for
// the same state.
bool MainWindow::CanPasteRegions() const {
  RegionPasteTarget regionTarget;
  if (HasRegionClipboard() && TryResolveRegionPasteTarget(regionTarget)) return true;
  EventPasteTarget eventTarget;
  return HasEventClipboard() && TryResolveEventPasteTarget(eventTarget);
}

bool MainWindow::CanNudgeSelectedEvents() const {
  double step = 0.0;
  // Step text that does not parse disables nudging whatever is selected.
  if (!TryGetNudgeStepSeconds(step)) return false;
  for (const ResolvedEventClipboardSource& source :
       ResolveEventClipboardSources(model_, GetSelectedEventIds(model_))) {
    if (IsEventClipboardSourceNormal(source)) return true;
  }
  return false;
}

bool MainWindow::CanMoveSelectedEventsToCursor() const {
  const SelectionIdSet& selected = GetSelectedEventIds(model_);
  if (selected.empty()) return false;
  for (const SelectedEventTimelineItem& item : BuildSelectedEventTimeline(model_, selected)) {
    if (item.editable) return true;
  }
  return false;
}

bool MainWindow::CanDeleteSelectedEvents() const { return CanMoveSelectedEventsToCursor(); }

bool MainWindow::CanDeleteSelectedRegions() const {
  const SelectionIdSet& markerRegions =
      model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  // Native marker regions take precedence. Once one is selected and the API is available, time
  // ranges are not consulted, even if no marker region turns out to be deletable. Without the API
  // the check moves on to the time ranges.
  if (!markerRegions.empty() && reaper::IsNativeMarkerRegionApiAvailable()) {
    for (const std::string& id : markerRegions) {
      const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id);
      if (record != nullptr && !record->guid.empty() &&
          IsNativeMarkerRegionEditableForNormalEdit(*record)) {
        return true;
      }
    }
    return false;
  }
  for (const std::string& id : model_.selection.SelectedIds(SelectionEntityKind::kRegion)) {
    const TimeRange* range = FindTimeRange(model_, id);
    const Timecode* timecode = range != nullptr ? FindTimecodeForRange(model_, id) : nullptr;
    // A non-null timecode implies a non-null range, because it is looked up only for a range that
    // was found. This makes reading range->state valid.
    if (timecode != nullptr && range->state == EntityState::kNormal &&
        timecode->state == EntityState::kNormal) {
      return true;
    }
  }
  return false;
}

bool MainWindow::CanMoveSelectedTracks(TrackMoveDirection direction) const {
  const std::vector<std::string> ids = ResolveSelectedTrackIdsInVisualOrder();
  if (ids.empty()) return false;
  for (const std::string& id : ids) {
    if (!IsTrackEditableForNormalEdit(model_, id)) return false;
  }
  const SelectionIdSet selected(ids.begin(), ids.end());
  const bool up = direction == TrackMoveDirection::kUp;
  for (const Timecode& timecode : model_.timecodes) {
    const std::vector<TimecodeTrack>& tracks = timecode.tracks;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      if (!selected.contains(tracks[i].id)) continue;
      // A track can move only if its neighbour on that side is not selected too. With tracks A, B
      // and C and with A and B selected, moving up fails, since A is first and B has A above it.
      // Moving down works, since C below B is free.
      if (up && i >= 1 && !selected.contains(tracks[i - 1].id)) return true;
      if (!up && i + 1 < tracks.size() && !selected.contains(tracks[i + 1].id)) return true;
    }
  }
  return false;
}

bool MainWindow::CanDuplicateSelectedTracks() const {
  for (const std::string& id : ResolveSelectedTrackIdsInVisualOrder()) {
    if (IsTrackEditableForNormalEdit(model_, id)) return true;
  }
  return false;
}

bool MainWindow::CanDeleteSelectedTracks() const { return CanDuplicateSelectedTracks(); }

// Sets the output to 0 first, so a failed parse never leaves an old step with the caller. The
// project frame rate takes part in the parse.
bool MainWindow::TryGetNudgeStepSeconds(double& seconds) const {
  seconds = 0.0;
  const std::optional<double> step =
      ParseNudgeStepSeconds(ribbonToolState_.nudgeStepText, projectFrameRate_);
  if (!step) return false;
  seconds = *step;
  return true;
}

}  // namespace vlt3
