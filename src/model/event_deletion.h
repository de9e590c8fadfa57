#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Removing events and retiring the cues that were made for them once nothing needs them. The cue
// cleanup itself (DeleteUnreferencedCues) lives with the cue deletion.
namespace vlt3 {

// Removes every event with the id from every track, and the id from the event selection. Touches
// no cue, region membership or product identity.
void DeleteEvent(ShowProject& project, std::string_view eventId);

// The cues made for the given events (their own cue id names a cue whose made-for event is that
// event). Cues they merely target are left out.
std::unordered_set<std::string> CueIdsReferencedByEvents(const ShowProject& project,
                                                         const SelectionIdSet& eventIds);
// The same for every event on the tracks, without a walk of the whole model.
std::unordered_set<std::string> CueIdsReferencedByTrackEvents(
    const ShowProject& project, const std::vector<const TimecodeTrack*>& tracks);

// Deletes the cue when it was made for that event and nothing keeps it any more (see
// DeleteUnreferencedCues). An empty or unknown cue id, or a cue made for another event, is left
// alone.
void RetireCueMadeForEvent(ShowProject& project, std::string_view eventId, std::string_view cueId);
void RetireCueMadeForEvent(ShowProject& project, ModelMutationContext& context,
                           std::string_view eventId, std::string_view cueId);

// Stable sort by ascending number; equal numbers keep their order.
void SortSequenceCuesByNumber(Sequence& sequence);

}  // namespace vlt3
