/*
 * Applies one property value to a list of tracks and gathers the outcomes into a single batch
 * result. Each setter wraps the matching single-track edit in a lambda and hands it to EditTracks
 * with the verb for the status text and a flag for the editability check. EditTracks sorts out
 * missing and repeated ids, runs the edit track by track and builds the summary. Nothing here
 * undoes earlier edits, so tracks already changed stay changed when a later one is refused.
 */
#include "model/track_batch_edits.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "model/batch_result.h"
#include "model/editability.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/track_sequence_binding.h"

namespace vlt3 {

namespace {

// Calls the edit at most once per distinct existing id, in the order the ids first appear in
// trackIds. One track's refusal does not stop the rest.
template <typename Edit>
TrackBatchMutationResult EditTracks(ShowProject& project, const std::vector<std::string>& trackIds,
                                    bool checkEditability, std::string_view verb, Edit edit) {
  TrackBatchMutationResult batch;
  std::size_t refusedCount = 0;
  std::string firstRefusal;
  const std::vector<std::string> existing = UniqueExistingTrackIds(project, trackIds);
  const std::set<std::string> existingSet(existing.begin(), existing.end());
  // Missing ids are reported before any edit runs, and an id listed twice is passed to SkipTrack
  // twice, since this loop walks the raw list.
  for (const std::string& id : trackIds) {
    if (!existingSet.contains(id)) {
      SkipTrack(batch, id, kTrackNoLongerExistsText);
    }
  }
  for (const std::string& id : existing) {
    if (checkEditability) {
      // Asked just before each edit, so the answer reflects what earlier edits in the same batch
      // did to the project.
      const NormalEditability editability = GetTrackNormalEditability(project, id);
      if (!editability.editable) {
        SkipTrack(batch, id, editability.reason);
        continue;
      }
    }
    const ModelMutationResult result = edit(id);
    // The increment sits behind the error test, so only refusals are counted, and only the first
    // one's text is kept.
    if (!result.error.empty() && ++refusedCount == 1) {
      firstRefusal = result.error;
    }
    MergeMutationResult(batch, id, result);
  }
  // A track the edit itself refused (a colour taken in its timecode, an unsupported token) was
  // neither locked nor disabled: the summary counts it apart and says why.
  if (refusedCount > 0 && !batch.editedIds.empty()) {
    // Relies on MergeMutationResult having put each refused id into skippedIds; otherwise this
    // unsigned subtraction could wrap. With five tracks, one locked and one refused, skippedIds
    // holds 2 and the count is 1, giving "Renamed 3 track(s); skipped 1 locked/disabled track(s);
    // refused 1 track(s): " and the reason.
    const std::size_t unavailableCount = batch.skippedIds.size() - refusedCount;
    std::string text(verb);
    text += ' ';
    text += std::to_string(batch.editedIds.size());
    text += " track(s); ";
    if (unavailableCount > 0) {
      text += "skipped ";
      text += std::to_string(unavailableCount);
      text += " locked/disabled track(s); ";
    }
    text += "refused ";
    text += std::to_string(refusedCount);
    text += " track(s): ";
    text += firstRefusal;
    CutToStatusBar(text);
    batch.status = std::move(text);
  }
  FinishBatchStatus(batch, verb);
  return batch;
}

}  // namespace

// Keeps the order of first appearance, so ids b, a, b give b, a.
std::vector<std::string> UniqueExistingTrackIds(const ShowProject& project,
                                                const std::vector<std::string>& trackIds) {
  std::vector<std::string> unique;
  // The views point into trackIds, which does not change during the call. Views into the result
  // would dangle once the vector grows and moves its strings.
  std::set<std::string_view> seen;
  for (const std::string& id : trackIds) {
    if (FindTrack(project, id) != nullptr && seen.insert(id).second) {
      unique.push_back(id);
    }
  }
  return unique;
}

TrackBatchMutationResult SetSelectedTrackStates(ShowProject& project,
                                                const std::vector<std::string>& trackIds,
                                                EntityState state) {
  // No editability check here: it would refuse a locked or disabled track and so block the very
  // edit that can change its state back.
  return EditTracks(project, trackIds, false, "Updated state for",
                    [&](const std::string& id) { return SetTrackState(project, id, state); });
}

TrackBatchMutationResult SetSelectedTrackNames(ShowProject& project,
                                               const std::vector<std::string>& trackIds,
                                               const std::string& name) {
  return EditTracks(project, trackIds, true, "Renamed",
                    [&](const std::string& id) { return SetTrackName(project, id, name); });
}

TrackBatchMutationResult SetSelectedTrackSequenceIds(ShowProject& project,
                                                     const std::vector<std::string>& trackIds,
                                                     const std::string& sequenceId) {
  // Capturing by reference works because EditTracks runs the lambda before it returns and does not
  // keep it.
  return EditTracks(project, trackIds, true, "Updated sequence for", [&](const std::string& id) {
    return SetTrackSequenceId(project, id, sequenceId);
  });
}

TrackBatchMutationResult SetSelectedTrackDefaultTokens(ShowProject& project,
                                                       const std::vector<std::string>& trackIds,
                                                       const std::string& token) {
  // The token is judged by the single-track edit, so an unsupported one is counted as refused for
  // each track instead of ending the batch early.
  return EditTracks(
      project, trackIds, true, "Updated default token for",
      [&](const std::string& id) { return SetTrackDefaultToken(project, id, token); });
}

TrackBatchMutationResult SetSelectedTrackReaperTrackGuids(ShowProject& project,
                                                          const std::vector<std::string>& trackIds,
                                                          const std::string& reaperTrackGuid) {
  return EditTracks(
      project, trackIds, true, "Updated REAPER track for",
      [&](const std::string& id) { return SetTrackReaperTrackGuid(project, id, reaperTrackGuid); });
}

TrackBatchMutationResult SetSelectedTrackColors(ShowProject& project,
                                                const std::vector<std::string>& trackIds,
                                                int color) {
  // Tracks are coloured one after another in the same project, so a colour just given to one track
  // can already be taken when a later track of the same timecode asks for it.
  return EditTracks(project, trackIds, true, "Updated color for",
                    [&](const std::string& id) { return SetTrackColor(project, id, color); });
}

TrackBatchMutationResult SetSelectedTrackOverlayExtends(ShowProject& project,
                                                        const std::vector<std::string>& trackIds,
                                                        bool overlayExtend) {
  return EditTracks(project, trackIds, true, "Updated Extend for", [&](const std::string& id) {
    return SetTrackOverlayExtend(project, id, overlayExtend);
  });
}

TrackBatchMutationResult SetSelectedTrackCueAssignments(ShowProject& project,
                                                        const std::vector<std::string>& trackIds,
                                                        TrackCueAssignmentMode mode,
                                                        std::optional<double> staticCueNumber) {
  return EditTracks(project, trackIds, true, "Updated cue assignment for",
                    [&](const std::string& id) {
                      // Mode and number go in together, so each track has one result to merge and
                      // is counted once in the summary.
                      return SetTrackCueAssignment(project, id, mode, staticCueNumber);
                    });
}

}  // namespace vlt3
