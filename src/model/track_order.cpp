/*
 * Moves selected tracks one place up or down inside their timecodes, then points the selection at
 * them. MoveSelectedTracks checks the ids first and returns before any swap if one is missing or
 * not editable. The order changes by swapping neighbours in each timecode's track vector. The
 * result ids are gathered after that, so they follow the new order, and the first of them becomes
 * the primary track that SelectMovedTracks works from.
 */
#include "model/track_order.h"

#include <set>
#include <utility>

#include "model/editability.h"
#include "model/model_lookups.h"
#include "model/track_batch_edits.h"
#include "model/track_batch_result.h"

namespace vlt3 {

namespace {

// Scanning in the moving direction lets a block move as one and keeps a block at the edge, and
// any block right behind it, in place.
bool MoveWithinTimecode(Timecode& timecode, const std::set<std::string>& selected,
                        TrackMoveDirection direction) {
  std::vector<TimecodeTrack>& tracks = timecode.tracks;
  bool moved = false;
  // Reads the id that is at index k now, so the answer stays right after earlier swaps have
  // shifted the tracks.
  auto isSelected = [&](std::size_t k) { return selected.contains(tracks[k].id); };
  if (direction == TrackMoveDirection::kUp) {
    // With B and C selected, [a, B, C] becomes [B, a, C] at k = 1 and [B, C, a] at k = 2, so each
    // moves one step. [B, C, a] stays as it is, because B has nothing before it and C has a
    // selected neighbour.
    for (std::size_t k = 1; k < tracks.size(); ++k) {
      if (isSelected(k) && !isSelected(k - 1)) {
        std::swap(tracks[k], tracks[k - 1]);
        moved = true;
      }
    }
  } else {
    // The test runs before the decrement, so the body sees k from size - 1 down to 1 and k - 1
    // cannot wrap below zero.
    for (std::size_t k = tracks.size(); k-- > 1;) {
      if (isSelected(k - 1) && !isSelected(k)) {
        std::swap(tracks[k], tracks[k - 1]);
        moved = true;
      }
    }
  }
  return moved;
}

void SelectMovedTracks(ShowProject& project, const TrackReorderResult& result) {
  SelectionModel& selection = project.selection;
  const std::vector<std::string> unique = UniqueExistingTrackIds(project, result.trackIds);
  selection.SetSelection(SelectionEntityKind::kTrack, SelectionIdSet(unique.begin(), unique.end()),
                         result.primaryTrackId, result.primaryTrackId);
  selection.Clear(SelectionEntityKind::kRegion);
  selection.Clear(SelectionEntityKind::kEvent);
  if (Timecode* timecode = FindTimecodeForTrack(project, result.primaryTrackId)) {
    selection.SetSingle(SelectionEntityKind::kTimecode, timecode->id);
    timecode->rememberedTrackId = result.primaryTrackId;
  }
  const TimecodeTrack* primary = FindTrack(project, result.primaryTrackId);
  // A primary track without a sequence leaves the sequence selection as it was.
  if (primary != nullptr && !primary->sequenceId.empty()) {
    selection.SetSingle(SelectionEntityKind::kSequence, primary->sequenceId);
  }
}

}  // namespace

TrackReorderResult MoveSelectedTracks(ShowProject& project,
                                      const std::vector<std::string>& trackIds,
                                      TrackMoveDirection direction) {
  TrackReorderResult result;
  const std::vector<std::string> taking = UniqueExistingTrackIds(project, trackIds);
  for (const std::string& id : trackIds) {
    if (FindTrack(project, id) == nullptr) {
      SkipTrack(result, id, kTrackNoLongerExistsText);
    }
  }
  // The status is the first refusal text, or stays empty when no ids were passed at all.
  if (taking.empty()) {
    result.status = result.firstError;
    return result;
  }
  for (const std::string& id : taking) {
    const NormalEditability editability = GetTrackNormalEditability(project, id);
    if (!editability.editable) {
      SkipTrack(result, id, editability.reason);
    }
  }
  if (!result.skippedIds.empty()) {
    result.status =
        result.firstError.empty() ? "Selected tracks could not be moved" : result.firstError;
    return result;
  }
  const std::set<std::string> selected(taking.begin(), taking.end());
  for (Timecode& timecode : project.timecodes) {
    if (timecode.tracks.size() >= 2) {
      // Unlike ||, the |= still calls the move for later timecodes once changed is true.
      result.changed |= MoveWithinTimecode(timecode, selected, direction);
    }
  }
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (selected.contains(track.id)) {
        result.trackIds.push_back(track.id);
      }
    }
  }
  if (!result.trackIds.empty()) {
    result.primaryTrackId = result.trackIds.front();
    SelectMovedTracks(project, result);
  }
  // When every selected track is already held at the edge, the status stays empty although the
  // selection was set.
  if (result.changed) {
    result.status = direction == TrackMoveDirection::kUp ? "Moved selected tracks up"
                                                         : "Moved selected tracks down";
  }
  return result;
}

}  // namespace vlt3
