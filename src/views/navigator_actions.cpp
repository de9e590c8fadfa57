/*
 * Turns navigator clicks into selection changes, state toggles and new records. A plain click goes
 * to ApplyNavigatorSelection, which activates one record and names the table view to show. With a
 * toggle or range modifier, ApplyNavigatorSelectionRequest works out the new set, primary and
 * anchor from the visible rows, activates the primary's row in the same way, and then writes the
 * full set over the selection this left. Row actions and creators forward to model edits and
 * reshape their results.
 */
#include "views/navigator_actions.h"

#include <algorithm>
#include <unordered_set>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/regions.h"
#include "model/structure_creation.h"

namespace vlt3::ui {
namespace {

// The id a node stands for in its kind's selection; empty when it has none.
std::string NodeSelectionId(const NavigatorNode& node) {
  // Kind 1 stands for a track, 2 for a timecode and 3 for a native marker/region or a region, the
  // native id winning if both are set. A kind 3 row with neither id gives an empty string;
  // selecting it falls back to its timecode.
  switch (node.kind) {
    case 1:
      return node.trackId;
    case 2:
      return node.timecodeId;
    case 3:
      return node.markerRegionId.empty() ? node.regionId : node.markerRegionId;
    default:
      return {};
  }
}

// Tests the ids in the same order as NodeSelectionId, so the kind set here is the one that id
// belongs to. On false, `kind` is left untouched.
bool TryGetEntityKind(const NavigatorNode& node, SelectionEntityKind& kind) {
  switch (node.kind) {
    case 1:
      if (node.trackId.empty()) return false;
      kind = SelectionEntityKind::kTrack;
      return true;
    case 2:
      if (node.timecodeId.empty()) return false;
      kind = SelectionEntityKind::kTimecode;
      return true;
    case 3:
      if (!node.markerRegionId.empty()) {
        kind = SelectionEntityKind::kNativeMarkerRegion;
        return true;
      }
      if (node.regionId.empty()) return false;
      kind = SelectionEntityKind::kRegion;
      return true;
    default:
      return false;
  }
}

// Rows are built at paint; by the click the console, an undo or a reload may have taken the
// record away, and selecting it would leave an id that names nothing.
bool NodeRecordExists(const ShowProject& project, const NavigatorNode& node) {
  switch (node.kind) {
    case 1:
      return FindTrack(project, node.trackId) != nullptr;
    case 2:
      return FindTimecode(project, node.timecodeId) != nullptr;
    case 3:
      if (!node.markerRegionId.empty()) {
        return FindNativeMarkerRegion(project, node.markerRegionId) != nullptr;
      }
      if (!node.regionId.empty()) return FindTimeRange(project, node.regionId) != nullptr;
      return FindTimecode(project, node.timecodeId) != nullptr;
    default:
      // Other kinds have no record to look up here. Kind 4 only clears selections, and unknown
      // kinds are turned away by the caller's switch.
      return true;
  }
}

NavigatorCreateResult FromModel(const ModelCreateResult& r) { return {r.created, r.id, r.message}; }

}  // namespace

NavigatorSelectionResult ApplyNavigatorSelection(ShowProject& project, SelectionModel& selection,
                                                 const NavigatorNode& node, TableView current) {
  if (!NodeRecordExists(project, node)) return {false, current};
  switch (node.kind) {
    case 1: {
      const SelectionIdSet& tracks = selection.SelectedIds(SelectionEntityKind::kTrack);
      // A click on the track that is already the sole selection reports no change, yet still asks
      // for the events view.
      if (tracks.size() == 1 && *tracks.begin() == node.trackId) {
        return {false, TableView::kEvents};
      }
      SetActiveTrack(project, selection, node.trackId);
      return {true, TableView::kEvents};
    }
    case 2:
      SetActiveTimecode(project, selection, node.timecodeId);
      return {true, TableView::kTracks};
    case 3:
      if (!node.markerRegionId.empty()) {
        selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, node.markerRegionId);
        // SetSingle is given the native kind only, so events and regions are cleared separately.
        selection.Clear(SelectionEntityKind::kEvent);
        selection.Clear(SelectionEntityKind::kRegion);
      } else if (!node.regionId.empty()) {
        SetActiveTimeRange(project, selection, node.regionId);
      } else {
        SetActiveTimecode(project, selection, node.timecodeId);
        // Clearing follows the activation, so no track, event or region stays selected, whatever
        // activating the timecode did.
        selection.Clear(SelectionEntityKind::kTrack);
        selection.Clear(SelectionEntityKind::kEvent);
        selection.Clear(SelectionEntityKind::kRegion);
      }
      return {true, TableView::kMarkersRegions};
    case 4:
      // Events and timecodes are not cleared here, unlike the kinds below.
      selection.Clear(SelectionEntityKind::kTrack);
      selection.Clear(SelectionEntityKind::kRegion);
      selection.Clear(SelectionEntityKind::kNativeMarkerRegion);
      return {true, TableView::kMarkersRegions};
    default:
      return {false, current};
  }
}

NavigatorSelectionResult ApplyNavigatorSelectionRequest(ShowProject& project,
                                                        SelectionModel& selection,
                                                        const NavigatorSelectionRequest& request) {
  const NavigatorNode& node = request.node;
  if (!NodeRecordExists(project, node)) return {false, request.currentView};
  const bool modified = request.toggle || request.range;
  // A plain click on a track inside a multiple selection keeps the whole set.
  // ApplyNavigatorSelection would reduce it, since its own test passes only for a single selected
  // track.
  if (!modified && node.kind == 1 &&
      selection.Contains(SelectionEntityKind::kTrack, node.trackId)) {
    return {false, TableView::kEvents};
  }
  SelectionEntityKind kind = SelectionEntityKind::kTrack;
  // Rows without a selection kind, such as kind 4, treat a modified click as a plain one.
  if (!modified || !TryGetEntityKind(node, kind)) {
    return ApplyNavigatorSelection(project, selection, node, request.currentView);
  }
  // Rows of one navigator kind may stand for two selection kinds (regions and native
  // markers/regions); only the clicked row's own kind is a candidate.
  std::vector<std::string> candidates;
  std::unordered_set<std::string> seen;
  for (const NavigatorNode& visible : request.visibleNodes) {
    SelectionEntityKind visibleKind = SelectionEntityKind::kTrack;
    if (visible.kind != node.kind || !TryGetEntityKind(visible, visibleKind) ||
        visibleKind != kind || !NodeRecordExists(project, visible)) {
      continue;
    }
    std::string id = NodeSelectionId(visible);
    if (id.empty()) continue;
    // The active timecode shows in its header and tracks section before its place in the
    // timecode list; its place in the list is what a range spans.
    if (!seen.insert(id).second) std::erase(candidates, id);
    // The last place wins: visible rows T2, T1, T2, T3 end as T1, T2, T3.
    candidates.push_back(std::move(id));
  }
  if (candidates.empty()) {
    return ApplyNavigatorSelection(project, selection, node, request.currentView);
  }
  auto position = [&](const std::string& id) -> int {
    const auto it = std::find(candidates.begin(), candidates.end(), id);
    return it == candidates.end() ? -1 : static_cast<int>(it - candidates.begin());
  };
  const std::string clicked = NodeSelectionId(node);
  SelectionIdSet set = selection.SelectedIds(kind);
  std::string primary = clicked;
  std::string anchor = clicked;
  if (request.range) {
    anchor = selection.AnchorId(kind);
    // A range can start only at a visible row. If the stored anchor is missing or hidden, the
    // clicked row takes its place and the range holds that row alone.
    if (anchor.empty() || position(anchor) < 0) anchor = clicked;
    const int a = position(anchor);
    const int b = position(clicked);
    set.clear();
    if (a >= 0 && b >= 0) {
      // With rows A, B, C, D, anchor C and a click on A, the positions are 2 and 0, so the copied
      // span is 0 up to but not including 3: A, B, C. The + 1 includes the lower end, and min and
      // max make the direction irrelevant.
      set = SelectionIdSet(candidates.begin() + std::min(a, b),
                           candidates.begin() + std::max(a, b) + 1);
    } else {
      set.insert(clicked);
    }
  } else if (set.count(clicked) != 0) {
    // Toggling off the only selected row would leave nothing selected, so it is activated as by a
    // plain click.
    if (set.size() == 1) {
      return ApplyNavigatorSelection(project, selection, node, request.currentView);
    }
    set.erase(clicked);
    const std::string& storedPrimary = selection.PrimaryId(kind);
    if (set.count(storedPrimary) != 0) {
      primary = storedPrimary;
    } else {
      // The primary was just removed, so the nearest selected row above takes over, else the first
      // selected one from the top. With A, C and D selected, removing D gives C; removing A also
      // gives C, as nothing lies above it.
      primary.clear();
      const int at = position(clicked);
      for (int i = at - 1; i >= 0 && primary.empty(); --i) {
        if (set.count(candidates[static_cast<std::size_t>(i)]) != 0) {
          primary = candidates[static_cast<std::size_t>(i)];
        }
      }
      for (std::size_t i = 0; i < candidates.size() && primary.empty(); ++i) {
        if (set.count(candidates[i]) != 0) primary = candidates[i];
      }
      // A selected id that is not visible is still a valid primary.
      if (primary.empty()) primary = *set.begin();
    }
    const std::string& storedAnchor = selection.AnchorId(kind);
    // The anchor must stay within the set, so a removed one is replaced by the primary.
    anchor = set.count(storedAnchor) != 0 ? storedAnchor : primary;
  } else {
    // The added row becomes both primary and anchor through the values set before the branches.
    set.insert(clicked);
  }
  // After a row is toggled off, the primary is a different row, and that one is to be activated
  // and not the clicked one.
  NavigatorNode activate = node;
  for (const NavigatorNode& visible : request.visibleNodes) {
    if (visible.kind == node.kind && NodeSelectionId(visible) == primary) {
      activate = visible;
      break;
    }
  }
  // Must precede the Select calls below: activating a row can reduce the selection to that record,
  // and those calls then put the full set back.
  const NavigatorSelectionResult result =
      ApplyNavigatorSelection(project, selection, activate, request.currentView);
  // Counted now because the set is moved from below.
  const std::size_t count = set.size();
  switch (kind) {
    case SelectionEntityKind::kTrack:
      selection.SelectTracks(std::move(set), primary, anchor);
      break;
    case SelectionEntityKind::kRegion:
      selection.SelectRegions(std::move(set), primary, anchor);
      break;
    case SelectionEntityKind::kNativeMarkerRegion:
      selection.SelectMarkerRegions(std::move(set), primary, anchor);
      break;
    default:
      // Of the four kinds TryGetEntityKind can give, only timecodes are left here. With more than
      // one selected, tracks, events and regions are cleared, as they would belong to no single
      // timecode.
      selection.SelectTimecodes(std::move(set), primary, anchor);
      if (count > 1) {
        selection.Clear(SelectionEntityKind::kTrack);
        selection.Clear(SelectionEntityKind::kEvent);
        selection.Clear(SelectionEntityKind::kRegion);
      }
      break;
  }
  return result;
}

namespace {

// Normal, locked and disabled share one field, so locking a disabled row replaces the disabled
// state. Unlocking it then gives normal and does not bring disabled back.
EntityState ToggledState(EntityState current, NavigatorRowStateAction action) {
  if (action == NavigatorRowStateAction::kToggleLocked) {
    return current == EntityState::kLocked ? EntityState::kNormal : EntityState::kLocked;
  }
  return current != EntityState::kDisabled ? EntityState::kDisabled : EntityState::kNormal;
}

std::string StateMessage(const char* prefix, const std::string& name, EntityState state,
                         NavigatorRowStateAction action) {
  const char* word = nullptr;
  if (state == EntityState::kDisabled) {
    word = "disabled";
  } else if (state == EntityState::kLocked) {
    word = "locked";
  } else {
    // Either action can lead to the normal state, so the word depends on the action.
    word = action == NavigatorRowStateAction::kToggleLocked ? "unlocked" : "enabled";
  }
  return std::string(prefix) + name + "' " + word;
}

}  // namespace

NavigatorActionResult ApplyNavigatorRowStateAction(ShowProject& project, const NavigatorNode& node,
                                                   NavigatorRowStateAction action) {
  if (node.kind == 1) {
    const TimecodeTrack* track = FindTrack(project, node.trackId);
    if (track == nullptr) return {};
    const EntityState next = ToggledState(track->state, action);
    // Built before the edit, while `track` still points to the record just found, and returned
    // even if the edit reports no change.
    const std::string message = StateMessage("Track '", track->name, next, action);
    return {SetTrackState(project, node.trackId, next).changed, message};
  }
  if (node.kind == 3 && !node.regionId.empty()) {
    const TimeRange* range = FindTimeRange(project, node.regionId);
    if (range == nullptr) return {};
    const EntityState next = ToggledState(range->state, action);
    const std::string message = StateMessage("Region '", range->name, next, action);
    return {SetTimeRangeState(project, node.regionId, next).changed, message};
  }
  if (node.kind == 3 && FindNativeMarkerRegion(project, node.markerRegionId) != nullptr) {
    return {false, "Native marker/region state editing is not wired yet"};
  }
  return {};
}

// The creators add no checks of their own: the model's created flag, id and message are passed
// back as they are.
NavigatorCreateResult CreateNavigatorTimecode(ShowProject& project, ModelMutationContext& context,
                                              SelectionModel& selection) {
  return FromModel(AddTimecodeToProject(project, context, selection));
}

NavigatorCreateResult CreateNavigatorTrack(ShowProject& project, ModelMutationContext& context,
                                           SelectionModel& selection,
                                           const std::string& timecodeId) {
  return FromModel(AddTrackToTimecode(project, context, selection, timecodeId));
}

NavigatorCreateResult CreateNavigatorRegion(ShowProject& project, SelectionModel& selection,
                                            const std::string& timecodeId, double start,
                                            double duration, int color) {
  return FromModel(AddRegionToTimecode(project, selection, timecodeId, start, duration, color));
}

}  // namespace vlt3::ui
