#pragma once

#include <string>
#include <string_view>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/show_project.h"

// Edits of one event at a time: token, target cue, fade override, position, adding and deleting.
// Plain forms find records by walking the model; context forms find them through the product
// identity index and reserve, publish and retire product ids. A setter given an unknown event id
// reports no change and no error.
namespace vlt3 {

// The canonical form of the track's default token; "Goto" when that is unsupported or empty.
std::string DefaultEventTokenForTrack(const TimecodeTrack& track);
// False for an empty cue id.
bool SequenceContainsCueId(const Sequence& sequence, std::string_view cueId);

// The event, its track and its timecode must be found through the index, all in the normal state,
// and the event's position must lie in no locked or disabled region. The reason is written
// whenever one is asked for (empty when editable).
bool IsIndexedEventEditable(const ShowProject& project, const ModelMutationContext& context,
                            std::string_view eventId, std::string* reason = nullptr);
// Whether an event could sit at the absolute time once the timecode were widened to contain it.
// Changes nothing.
bool IsProspectiveEventPositionEditable(const ShowProject& project, const Timecode& timecode,
                                        double absoluteSeconds, std::string* reason = nullptr);

// An event whose token cannot target a cue loses its cue and its hint.
ModelMutationResult SetEventToken(ShowProject& project, std::string_view eventId,
                                  std::string_view token);
ModelMutationResult SetEventToken(ShowProject& project, ModelMutationContext& context,
                                  std::string_view eventId, std::string_view token);

// An empty cue id clears the target. Either way the cue target hint is dropped.
ModelMutationResult SetEventCueId(ShowProject& project, std::string_view eventId,
                                  std::string_view cueId);
ModelMutationResult SetEventCueId(ShowProject& project, ModelMutationContext& context,
                                  std::string_view eventId, std::string_view cueId);
ModelMutationResult ClearEventTarget(ShowProject& project, ModelMutationContext& context,
                                     std::string_view eventId);

// A negative value clears the override; others are clamped and rounded to 0.01 s.
ModelMutationResult SetEventFadeOverride(ShowProject& project, std::string_view eventId,
                                         double seconds);
ModelMutationResult SetEventFadeOverride(ShowProject& project, ModelMutationContext& context,
                                         std::string_view eventId, double seconds);

// The position is relative to the timecode's offset; a position before the offset widens the
// timecode, whose other content keeps its absolute time. The plain form widens first and may keep
// the widening when the position is then refused; the context form refuses before any change.
ModelMutationResult SetEventPosition(ShowProject& project, std::string_view eventId,
                                     double positionSeconds);
ModelMutationResult SetEventPosition(ShowProject& project, ModelMutationContext& context,
                                     std::string_view eventId, double positionSeconds);
// The context form for one edit of a batch: no native region is resolved again, and the caller
// refreshes every event's membership once when its batch is done
// (`RefreshEventNativeRegionMemberships`).
ModelMutationResult SetEventPositionInBatch(ShowProject& project, ModelMutationContext& context,
                                            std::string_view eventId, double positionSeconds);

// Appends a new event (token empty: the track's default). Returns the event inside its track, or
// null when refused. The plain form ignores a cue id under a token that cannot target cues; the
// context form refuses it.
Event* AddEvent(ShowProject& project, std::string_view trackId, double positionSeconds,
                std::string_view token, std::string_view cueId);
Event* AddEvent(ShowProject& project, ModelMutationContext& context, std::string_view trackId,
                double positionSeconds, std::string_view token, std::string_view cueId);
// Creates an event under an id chosen outside (the console peer). Repeating a creation that
// already happened is a no-op. The id must be 1 to 64 bytes without control characters or '|',
// and no other record of the model may use it.
ModelMutationResult AddEventWithId(ShowProject& project, ModelMutationContext& context,
                                   std::string_view trackId, std::string_view eventId,
                                   double positionSeconds, std::string_view token,
                                   std::string_view cueId);

// Removes the event (and its selection entry); its cue stays.
ModelMutationResult DeleteEventById(ShowProject& project, std::string_view eventId);
ModelMutationResult DeleteEventById(ShowProject& project, ModelMutationContext& context,
                                    std::string_view eventId);

}  // namespace vlt3
