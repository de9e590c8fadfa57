/*
 * Edits single events of a show project: token, target cue, fade override, position, creation and
 * deletion. The plain and context forms differ in how they find records and test editability, then
 * often share a Store helper that compares, writes and reports whether anything changed. A setter
 * locates the event, collects a refusal text where empty means allowed, and only then writes.
 * Position edits turn the offset-relative time into an absolute one, widen the timecode if needed,
 * and turn it back against the new offset. Widening can lower that offset, so a relative time
 * worked out before it must not be stored after it.
 */
#include "model/event_edits.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

#include "model/editability.h"
#include "model/event_editability.h"
#include "model/event_tokens.h"
#include "model/external_ids.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/regions.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Several of these texts serve both the plain and the context form, so that the same refusal reads
// the same whichever route the edit took.
constexpr char kInvalidPositionText[] = "Event position must be a valid time";
constexpr char kNoTimecodeText[] = "Target track no longer belongs to a timecode";
constexpr char kNotEditableText[] = "Selected event is not editable";
constexpr char kCueOutsideSequenceText[] = "Target cue must belong to the event sequence";
constexpr char kNoOwningSequenceText[] = "Target cue requires an owning sequence";
constexpr char kCannotTargetText[] = "Event token cannot target cues";
constexpr char kIdCollisionText[] = "Event id collides with a reserved Product identity";

// Pass changed as true when the model was already altered before the refusal, so that the caller
// still learns of the change.
ModelMutationResult Refused(std::string text, bool changed = false) {
  return {changed, std::move(text)};
}

// Callers take an empty text to mean allowed. A check that refuses without giving a reason must
// therefore get the fallback here, or its refusal would read as consent.
std::string OrDefault(std::string reason, const char* fallback) {
  return reason.empty() ? std::string(fallback) : std::move(reason);
}

// A shifted relative time just below 0 is stored as 0.
double SnapRelative(double relative) {
  // Both bounds are exclusive: 0 and positive values pass through untouched, and so does a value
  // at or beyond the negative snap limit.
  return (relative < 0.0 && relative > -kShiftZeroSnapSeconds) ? 0.0 : relative;
}

// Subtracts the offset, snaps tiny negatives to 0, then clamps. Absolute 12.5 with offset 10 gives
// 2.5. The offset must be the one the timecode will have once widened.
double RelativeModelTime(double absoluteSeconds, double offsetSeconds) {
  return ClampTimeValue(SnapRelative(absoluteSeconds - offsetSeconds));
}

// Where the plain widening would put the timecode's start: it also takes in the content.
double ProspectivePlainStart(const ShowProject& project, const Timecode& timecode,
                             double absoluteSeconds) {
  // Takes the lowest of the new time, the current offset and the earliest content. With offset 10,
  // content from 8 and a new time of 9 the start is 8; without content it would be 9.
  double start = std::min(absoluteSeconds, timecode.offsetSeconds);
  if (const auto content = ComputeTimecodeContentAbsoluteBounds(project, timecode)) {
    start = std::min(start, content->first);
  }
  return start;
}

// The constness of Project carries over to the three record pointers, so one lookup serves the
// read-only checks and the edits, and a const project never yields a writable record.
template <typename Project>
struct IndexedEventPlace {
  using TimecodeRecord = std::conditional_t<std::is_const_v<Project>, const Timecode, Timecode>;
  using TrackRecord =
      std::conditional_t<std::is_const_v<Project>, const TimecodeTrack, TimecodeTrack>;
  using EventRecord = std::conditional_t<std::is_const_v<Project>, const Event, Event>;

  // The three pointers refer to records inside the project itself, not to copies. Adding or
  // erasing records in the containers that hold them can leave them dangling.
  TimecodeRecord* timecode = nullptr;
  TrackRecord* track = nullptr;
  EventRecord* event = nullptr;
  // The event's place within its track's list, used to erase it. It has a meaning only while event
  // is not null, since 0 is also the value for not found.
  std::size_t eventIndex = 0;
};

// The event with its track and timecode, each through the index; missing levels stay null.
template <typename Project>
IndexedEventPlace<Project> FindIndexedEvent(Project& project, const ModelMutationContext& context,
                                            std::string_view eventId) {
  IndexedEventPlace<Project> place;
  // The lookup climbs from the event to its owners. The index record is read without a null test
  // below, which relies on this call having found the event through the same index.
  place.event = FindEvent(project, context, eventId);
  if (place.event == nullptr) {
    return place;
  }
  const ProductIdentityRecord* eventRecord = context.Find(eventId);
  place.eventIndex = static_cast<std::size_t>(eventRecord->position[2]);
  place.track = FindTrack(project, context, eventRecord->ownerId);
  if (place.track == nullptr) {
    return place;
  }
  // The track was just found through the index, so its record is taken to exist; the owner id of
  // that record names the timecode.
  place.timecode = FindTimecode(project, context, context.Find(place.track->id)->ownerId);
  return place;
}

// The timecode widened by the context forms: no content rule, bounds only grow.
struct ContextWidening {
  // Both bounds are absolute seconds, not times relative to the offset.
  double start = 0.0;
  double end = 0.0;
};

// Works out the bounds without touching the timecode, so a caller can still refuse. With offset 10
// and effective end 20, a time of 8 gives 8 to 20. A time of 25 gives 10 to 25 if it is stored
// unrounded. A time of 15 leaves both as they are.
ContextWidening PlanContextWidening(const Timecode& timecode, double absoluteSeconds) {
  const double start = std::min(absoluteSeconds, timecode.offsetSeconds);
  return {start, std::max(StoredAbsoluteEventTime(absoluteSeconds, start),
                          EffectiveTimecodeEnd(timecode))};
}

// Returns whether either bound was written. Differences within the model epsilon are left alone,
// so that rounding noise is not reported as a change.
bool ApplyContextWidening(Timecode& timecode, const ContextWidening& widening) {
  bool changed = false;
  if (std::fabs(timecode.offsetSeconds - widening.start) > kModelEpsilon) {
    // The shift needs the old offset, so it must run before the offset is overwritten. Going from
    // offset 10 to 8 shifts by +2: an event at relative 3 becomes 5, and 8 + 5 is still absolute
    // 13.
    ShiftTimecodeLocalContent(timecode, timecode.offsetSeconds - widening.start);
    timecode.offsetSeconds = widening.start;
    changed = true;
  }
  // The planned end starts from the effective end, so the stored end can be rewritten here even
  // when the event already lay inside the timecode.
  if (std::fabs(timecode.endSeconds - widening.end) > kModelEpsilon) {
    timecode.endSeconds = widening.end;
    changed = true;
  }
  return changed;
}

// Gives an empty id when no region resolves. The answer depends on the timecode and the event's
// position, so both must be final before this is called.
std::string NativeRegionIdFor(const ShowProject& project, const Timecode& timecode,
                              const Event& event) {
  const NativeMarkerRegion* region = ResolveEventNativeRegion(project, timecode, event);
  return region == nullptr ? std::string() : region->id;
}

// The empty text when the token is supported, else the refusal.
std::string TokenRefusal(std::string_view token, std::string_view canonical) {
  // The canonical form alone decides. The raw token only selects which of the two refusal texts is
  // given.
  if (!canonical.empty()) {
    return {};
  }
  return token.empty() ? "Event token must not be empty" : "Event token is not supported";
}

// Shared tail of both token setters.
ModelMutationResult StoreEventToken(Event& event, std::string_view token) {
  // The canonical form is what gets compared and stored, so setting another accepted spelling of
  // the token already held reports no change.
  const std::string_view canonical = CanonicalEventToken(token);
  if (std::string refusal = TokenRefusal(token, canonical); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  ModelMutationResult result;
  if (event.token != canonical) {
    event.token = std::string(canonical);
    result.changed = true;
  }
  // This runs even when the token stayed the same, so setting an unchanged token that cannot
  // target cues still removes a leftover cue or hint and reports that as a change.
  if (!EventTokenCanTargetCue(event.token) &&
      (!event.cueId.empty() || event.cue_target_hint.has_value())) {
    event.cueId.clear();
    event.cue_target_hint.reset();
    result.changed = true;
  }
  return result;
}

// Stores the cue id (empty clears) and drops the hint; the checks have run.
ModelMutationResult StoreEventCueId(Event& event, std::string_view cueId) {
  ModelMutationResult result;
  if (event.cueId != cueId) {
    event.cueId = std::string(cueId);
    result.changed = true;
  }
  // The hint goes even when the cue id was already equal, and this alone counts as a change.
  if (event.cue_target_hint.has_value()) {
    event.cue_target_hint.reset();
    result.changed = true;
  }
  return result;
}

// NaN and infinities are refused first, because neither the sign test nor the epsilon comparison
// below gives a usable answer for them.
ModelMutationResult StoreEventFadeOverride(Event& event, double seconds) {
  if (!std::isfinite(seconds)) {
    return Refused("Event fade override must be a valid time");
  }
  // Every negative input becomes the single value -1.0, so -0.3 and -7 are stored alike and
  // clearing twice reports no second change. Zero is not negative and stays a real override.
  const double stored = seconds < 0.0 ? -1.0 : ClampTimeValue(seconds);
  if (std::fabs(event.fadeOverwrite - stored) <= kModelEpsilon) {
    return {};
  }
  event.fadeOverwrite = stored;
  return {true, {}};
}

// Empty when the plain editability check allows an edit of the event.
std::string PlainEditRefusal(const ShowProject& project, std::string_view eventId) {
  std::string reason;
  if (IsEventEditableForNormalEdit(project, eventId, &reason)) {
    return {};
  }
  return OrDefault(std::move(reason), kNotEditableText);
}

// No fallback text is needed here, unlike in the plain helper: the indexed check derives its
// answer from the text, so a refusal always comes with a reason.
std::string IndexedEditRefusal(const ShowProject& project, const ModelMutationContext& context,
                               std::string_view eventId) {
  std::string reason;
  return IsIndexedEventEditable(project, context, eventId, &reason) ? std::string()
                                                                    : std::move(reason);
}

// The cue record must be live, of the cue kind and owned by the sequence, and found at its place.
bool IsIndexedCueOfSequence(const ShowProject& project, const ModelMutationContext& context,
                            std::string_view cueId, std::string_view sequenceId) {
  // Without this test, a cue record with an empty owner id would match a track that has no
  // sequence.
  if (sequenceId.empty()) {
    return false;
  }
  // An id can be known to the index yet be retired, be of another kind or belong to another
  // sequence, so each is tested before the cue itself is looked up.
  const ProductIdentityRecord* record = context.Find(cueId);
  return record != nullptr && record->live && record->kind == ProductObjectKind::kCue &&
         record->ownerId == sequenceId && FindCue(project, context, cueId) != nullptr;
}

// Fields not set here keep their defaults. The native region id is left to the caller, because it
// can be resolved only once the event has its position and the timecode is widened.
Event NewEvent(std::string id, double relativeSeconds, std::string_view token,
               std::string_view cueId) {
  Event event;
  event.id = std::move(id);
  event.positionSeconds = relativeSeconds;
  event.token = std::string(token);
  event.cueId = std::string(cueId);
  return event;
}

}  // namespace

// The result is never empty. The adding functions use it when they are given no token, and still
// run it through the canonical lookup as they would a given one.
std::string DefaultEventTokenForTrack(const TimecodeTrack& track) {
  const std::string_view canonical = CanonicalEventToken(track.defaultToken);
  return canonical.empty() ? std::string("Goto") : std::string(canonical);
}

bool SequenceContainsCueId(const Sequence& sequence, std::string_view cueId) {
  if (cueId.empty()) {
    return false;
  }
  return std::any_of(sequence.cues.begin(), sequence.cues.end(),
                     [cueId](const Cue& cue) { return cue.id == cueId; });
}

// The tests run from the outermost record inwards and the first failure supplies the reason: a
// locked timecode hides a locked track, and a locked track hides a locked event. The region test
// comes last and uses the event's stored relative time.
bool IsIndexedEventEditable(const ShowProject& project, const ModelMutationContext& context,
                            std::string_view eventId, std::string* reason) {
  std::string text;
  const auto place = FindIndexedEvent(project, context, eventId);
  if (place.event == nullptr) {
    text = "Selected event no longer exists";
  } else if (place.track == nullptr || place.timecode == nullptr) {
    text = "Selected track no longer exists";
  } else if (place.timecode->state != EntityState::kNormal) {
    text = "Owning timecode is locked or disabled";
  } else if (place.track->state != EntityState::kNormal) {
    text = "Track is locked or disabled";
  } else if (place.event->state != EntityState::kNormal) {
    text = "Event is locked or disabled";
  } else if (!IsTimecodePositionEditableForNormalEvent(project, *place.timecode,
                                                       place.event->positionSeconds, &text)) {
    text = OrDefault(std::move(text), "Containing region is not editable");
  }
  // The verdict is read from the text alone. Each refusing branch must leave some text, and the
  // position check must leave it empty when it allows the edit.
  const bool editable = text.empty();
  if (reason != nullptr) {
    *reason = std::move(text);
  }
  return editable;
}

// Answers as if the timecode had already been widened, with a quick path when no region can refuse
// and a trial copy otherwise. The live timecode is never shifted, so a caller can refuse with
// nothing to undo.
bool IsProspectiveEventPositionEditable(const ShowProject& project, const Timecode& timecode,
                                        double absoluteSeconds, std::string* reason) {
  // With no range of the timecode and no native entry refusing, only the time itself can refuse
  // and the shifted copy below would answer as the timecode does.
  if (std::all_of(timecode.ranges.begin(), timecode.ranges.end(),
                  [](const TimeRange& range) { return range.state == EntityState::kNormal; }) &&
      std::all_of(project.native_marker_regions.begin(), project.native_marker_regions.end(),
                  [](const NativeMarkerRegion& entry) {
                    return NativeMarkerRegionEffectiveState(entry) == EntityState::kNormal;
                  })) {
    // The time is made relative to the offset the timecode would have. With offset 10, a time of
    // 14 gives 4, while a time of 8 lowers the offset to 8 and gives 0.
    const double offsetSeconds = std::min(absoluteSeconds, timecode.offsetSeconds);
    return IsTimecodePositionEditableForNormalEvent(
        project, timecode, ClampTimeValue(absoluteSeconds - offsetSeconds), reason);
  }
  // The trial carries only the id, ranges, memberships and offset, which spares copying the
  // tracks. If the position check comes to read another timecode field, that field has to be
  // copied here too.
  Timecode trial;
  trial.id = timecode.id;
  trial.ranges = timecode.ranges;
  trial.markerRegionMemberships = timecode.markerRegionMemberships;
  trial.offsetSeconds = std::min(absoluteSeconds, timecode.offsetSeconds);
  const double shift = timecode.offsetSeconds - trial.offsetSeconds;
  // Range starts are relative to the offset, so lowering it must raise them equally to keep their
  // absolute place. With offset 10 and a new time of 8, a start of 1 becomes 3: 10 + 1 and 8 + 3
  // are both 11.
  for (TimeRange& range : trial.ranges) {
    range.startSeconds += shift;
  }
  return IsTimecodePositionEditableForNormalEvent(
      project, trial, ClampTimeValue(absoluteSeconds - trial.offsetSeconds), reason);
}

ModelMutationResult SetEventToken(ShowProject& project, std::string_view eventId,
                                  std::string_view token) {
  Event* event = FindEvent(project, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = PlainEditRefusal(project, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  return StoreEventToken(*event, token);
}

ModelMutationResult SetEventToken(ShowProject& project, ModelMutationContext& context,
                                  std::string_view eventId, std::string_view token) {
  Event* event = FindEvent(project, context, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = IndexedEditRefusal(project, context, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  return StoreEventToken(*event, token);
}

ModelMutationResult SetEventCueId(ShowProject& project, std::string_view eventId,
                                  std::string_view cueId) {
  Event* event = FindEvent(project, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = PlainEditRefusal(project, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  // Clearing skips the token and sequence checks, so a cue can be removed even when the track has
  // no sequence. The editability check above still applies.
  if (!cueId.empty()) {
    if (!EventTokenCanTargetCue(event->token)) {
      return Refused(kCannotTargetText);
    }
    // A missing track and a track without a sequence id end the same way: no sequence, and the
    // same refusal.
    const TimecodeTrack* track = FindTrack(project, FindTrackIdForEvent(project, eventId));
    const Sequence* sequence = (track == nullptr || track->sequenceId.empty())
                                   ? nullptr
                                   : FindSequence(project, track->sequenceId);
    if (sequence == nullptr) {
      return Refused(kNoOwningSequenceText);
    }
    if (!SequenceContainsCueId(*sequence, cueId)) {
      return Refused(kCueOutsideSequenceText);
    }
  }
  return StoreEventCueId(*event, cueId);
}

ModelMutationResult SetEventCueId(ShowProject& project, ModelMutationContext& context,
                                  std::string_view eventId, std::string_view cueId) {
  const auto place = FindIndexedEvent(project, context, eventId);
  if (place.event == nullptr) {
    return {};
  }
  if (std::string refusal = IndexedEditRefusal(project, context, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  if (!cueId.empty()) {
    if (!EventTokenCanTargetCue(place.event->token)) {
      return Refused(kCannotTargetText);
    }
    if (place.track == nullptr) {
      return Refused(kNoOwningSequenceText);
    }
    if (!IsIndexedCueOfSequence(project, context, cueId, place.track->sequenceId)) {
      // The helper answers false for both an empty sequence id and a foreign cue, so the two are
      // told apart again here to choose the text.
      return Refused(place.track->sequenceId.empty() ? kNoOwningSequenceText
                                                     : kCueOutsideSequenceText);
    }
  }
  return StoreEventCueId(*place.event, cueId);
}

ModelMutationResult ClearEventTarget(ShowProject& project, ModelMutationContext& context,
                                     std::string_view eventId) {
  Event* event = FindEvent(project, context, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = IndexedEditRefusal(project, context, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  // An empty id clears the cue and the hint together, and needs no token or sequence check.
  return StoreEventCueId(*event, {});
}

ModelMutationResult SetEventFadeOverride(ShowProject& project, std::string_view eventId,
                                         double seconds) {
  Event* event = FindEvent(project, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = PlainEditRefusal(project, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  return StoreEventFadeOverride(*event, seconds);
}

ModelMutationResult SetEventFadeOverride(ShowProject& project, ModelMutationContext& context,
                                         std::string_view eventId, double seconds) {
  Event* event = FindEvent(project, context, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = IndexedEditRefusal(project, context, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  return StoreEventFadeOverride(*event, seconds);
}

// The order matters: validate the time, ask whether the target is editable, widen, recompute the
// relative time, check again on the live model, store, then refresh region memberships.
ModelMutationResult SetEventPosition(ShowProject& project, std::string_view eventId,
                                     double positionSeconds) {
  Event* event = FindEvent(project, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string refusal = PlainEditRefusal(project, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  if (!std::isfinite(positionSeconds)) {
    return Refused(kInvalidPositionText);
  }
  const std::string trackId = FindTrackIdForEvent(project, eventId);
  Timecode* timecode = FindTimecodeForTrack(project, trackId);
  if (timecode == nullptr) {
    return Refused(kNoTimecodeText);
  }
  // A negative position is allowed as long as the absolute time is not negative. With offset 10,
  // position -2 means absolute 8, while -11 means -1 and is refused.
  const double absolute = positionSeconds + timecode->offsetSeconds;
  // The comparison is written negated so that NaN is refused too; a plain test for less than 0
  // would let it through.
  if (!(absolute >= 0.0) ||
      !IsWithinTimeCeiling(absolute, ProspectivePlainStart(project, *timecode, absolute))) {
    return Refused(kInvalidPositionText);
  }
  // Asked before the timecode grows: the table edits work on the live model, and a move refused
  // after the widening left the timecode grown and reported as a move.
  if (std::string reason;
      !IsProspectiveEventPositionEditable(project, *timecode, absolute, &reason)) {
    return Refused(OrDefault(std::move(reason), "Target position is not editable"));
  }
  const double stored =
      StoredAbsoluteEventTime(absolute, ProspectivePlainStart(project, *timecode, absolute));
  // Both ends of the range are the same instant, so the timecode is asked to contain just the new
  // event time, in its stored form rather than the raw one.
  const ModelMutationResult widening = ExpandTimecodeBoundsToContainAbsoluteRangeInternal(
      project, timecode->id, true, stored, stored);
  if (!widening.error.empty()) {
    return widening;
  }
  // The offset is read again because the widening may have lowered it. If it went from 10 to 8,
  // absolute 8 is now relative 0, not -2.
  const double relative = RelativeModelTime(absolute, timecode->offsetSeconds);
  std::string reason;
  if (!IsTrackPositionEditableForNormalEvent(project, trackId, relative, &reason)) {
    // By this point the timecode may already have grown, so the refusal passes on whether the
    // widening changed anything.
    return Refused(OrDefault(std::move(reason), "Target position is not editable"),
                   widening.changed);
  }
  ModelMutationResult result{widening.changed, {}};
  if (std::fabs(event->positionSeconds - relative) > kModelEpsilon) {
    event->positionSeconds = relative;
    result.changed = true;
  }
  // The refresh covers the whole project, so the result can be a change even when this event's own
  // time stayed the same.
  if (RefreshEventNativeRegionMemberships(project)) {
    result.changed = true;
  }
  return result;
}

namespace {

// Every event's membership afterwards, or none for a batch that refreshes later.
ModelMutationResult SetIndexedEventPosition(ShowProject& project, ModelMutationContext& context,
                                            std::string_view eventId, double positionSeconds,
                                            bool refreshAll) {
  const auto place = FindIndexedEvent(project, context, eventId);
  if (place.timecode == nullptr) {
    return Refused(kNoTimecodeText);
  }
  if (std::string refusal = IndexedEditRefusal(project, context, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  // From here to the widening nothing is written, so each refusal in between leaves the model as
  // it was.
  Timecode& timecode = *place.timecode;
  const double absolute = positionSeconds + timecode.offsetSeconds;
  // The sum is tested as well as the input, because two finite numbers can still add up to
  // infinity.
  if (!std::isfinite(positionSeconds) || !std::isfinite(absolute) || absolute < 0.0) {
    return Refused(kInvalidPositionText);
  }
  const ContextWidening widening = PlanContextWidening(timecode, absolute);
  if (!IsWithinTimeCeiling(absolute, widening.start)) {
    return Refused(kInvalidPositionText);
  }
  std::string reason;
  if (!IsProspectiveEventPositionEditable(project, timecode, absolute, &reason)) {
    return Refused(OrDefault(std::move(reason), "Target position is not editable"));
  }
  // The widened timecode must have a positive length. If offset, effective end and event time are
  // all 5, the planned bounds are 5 to 5 and the move is refused.
  if (!std::isfinite(widening.end) || widening.end <= widening.start) {
    return Refused("Timecode end must be a valid time after offset");
  }
  // Widening must come before the event's time is stored, because it shifts the timecode's local
  // content. Take offset 10 and an event at relative 3 moved to absolute 8: the shift makes it 5,
  // then 0 is stored. The other way round, the new 0 would be shifted to 2.
  ModelMutationResult result{ApplyContextWidening(timecode, widening), {}};
  const double relative = RelativeModelTime(absolute, widening.start);
  if (std::fabs(place.event->positionSeconds - relative) > kModelEpsilon) {
    place.event->positionSeconds = relative;
    result.changed = true;
  }
  // A batch's refresh resolves the moved event as this would: its stored region while that
  // still contains it, else the preferred one by time.
  if (refreshAll && RefreshEventNativeRegionMemberships(project)) {
    result.changed = true;
  }
  return result;
}

}  // namespace

ModelMutationResult SetEventPosition(ShowProject& project, ModelMutationContext& context,
                                     std::string_view eventId, double positionSeconds) {
  return SetIndexedEventPosition(project, context, eventId, positionSeconds, true);
}

ModelMutationResult SetEventPositionInBatch(ShowProject& project, ModelMutationContext& context,
                                            std::string_view eventId, double positionSeconds) {
  return SetIndexedEventPosition(project, context, eventId, positionSeconds, false);
}

// Widens the timecode first, then checks the position on the live model, and only then settles id,
// token and cue. Null stands for every kind of refusal, with no reason given.
Event* AddEvent(ShowProject& project, std::string_view trackId, double positionSeconds,
                std::string_view token, std::string_view cueId) {
  TimecodeTrack* track = FindTrack(project, trackId);
  Timecode* timecode = FindTimecodeForTrack(project, trackId);
  if (track == nullptr || timecode == nullptr || !IsTrackEditableForNormalEdit(project, trackId)) {
    return nullptr;
  }
  if (!std::isfinite(positionSeconds)) {
    return nullptr;
  }
  const double absolute = positionSeconds + timecode->offsetSeconds;
  if (!(absolute >= 0.0) ||
      !IsWithinTimeCeiling(absolute, ProspectivePlainStart(project, *timecode, absolute))) {
    return nullptr;
  }
  const double stored =
      StoredAbsoluteEventTime(absolute, ProspectivePlainStart(project, *timecode, absolute));
  if (!ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, timecode->id, false, stored,
                                                          stored)
           .error.empty()) {
    return nullptr;
  }
  const double relative = RelativeModelTime(absolute, timecode->offsetSeconds);
  if (!IsTrackPositionEditableForNormalEvent(project, trackId, relative)) {
    return nullptr;
  }
  std::string id = project.AllocateId("evt");
  // The default token is held in a named local because the canonical lookup below may be handed a
  // view of it; a temporary could be gone while that view is still in use.
  const std::string defaultToken = DefaultEventTokenForTrack(*track);
  const std::string_view canonical = CanonicalEventToken(token.empty() ? defaultToken : token);
  if (id.empty() || canonical.empty()) {
    return nullptr;
  }
  // The cue is checked against the sequence only when it will be stored, so a cue id under a token
  // that cannot target cues does not block the new event.
  const bool targetsCue = EventTokenCanTargetCue(canonical) && !cueId.empty();
  if (targetsCue) {
    const Sequence* sequence =
        track->sequenceId.empty() ? nullptr : FindSequence(project, track->sequenceId);
    if (sequence == nullptr || !SequenceContainsCueId(*sequence, cueId)) {
      return nullptr;
    }
  }
  Event event = NewEvent(std::move(id), relative, canonical, targetsCue ? cueId : "");
  // The region is resolved after the widening, against the offset that the event's relative time
  // was computed from.
  event.nativeRegionId = NativeRegionIdFor(project, *timecode, event);
  track->events.push_back(std::move(event));
  // The pointer refers to the element inside the track's list, so a later append or erase there
  // can invalidate it.
  return &track->events.back();
}

// Every check on the track, time, token, cue and region runs before the id is reserved and the
// timecode widened, so a creation refused by one of them uses up no id.
Event* AddEvent(ShowProject& project, ModelMutationContext& context, std::string_view trackId,
                double positionSeconds, std::string_view token, std::string_view cueId) {
  TimecodeTrack* track = FindTrack(project, context, trackId);
  if (track == nullptr) {
    return nullptr;
  }
  Timecode* timecode = FindTimecode(project, context, context.Find(trackId)->ownerId);
  if (timecode == nullptr || timecode->state != EntityState::kNormal ||
      track->state != EntityState::kNormal) {
    return nullptr;
  }
  const double absolute = positionSeconds + timecode->offsetSeconds;
  if (!std::isfinite(positionSeconds) || !std::isfinite(absolute) || absolute < 0.0) {
    return nullptr;
  }
  const ContextWidening widening = PlanContextWidening(*timecode, absolute);
  if (!IsWithinTimeCeiling(absolute, widening.start)) {
    return nullptr;
  }
  const std::string defaultToken = DefaultEventTokenForTrack(*track);
  const std::string_view canonical = CanonicalEventToken(token.empty() ? defaultToken : token);
  if (canonical.empty()) {
    return nullptr;
  }
  if (!cueId.empty() && (!EventTokenCanTargetCue(canonical) ||
                         !IsIndexedCueOfSequence(project, context, cueId, track->sequenceId))) {
    return nullptr;
  }
  if (!IsProspectiveEventPositionEditable(project, *timecode, absolute)) {
    return nullptr;
  }
  std::optional<std::string> id = context.ReserveProductId(ProductObjectKind::kEvent, trackId);
  if (!id) {
    return nullptr;
  }
  ApplyContextWidening(*timecode, widening);
  Event event = NewEvent(*id, RelativeModelTime(absolute, widening.start), canonical, cueId);
  event.nativeRegionId = NativeRegionIdFor(project, *timecode, event);
  track->events.push_back(std::move(event));
  // The identity is published after the append. If that fails, the event just added is the last
  // element and is taken out again, so no event stays in the track without an identity.
  if (!context.MarkCreated(project, *id, ProductObjectKind::kEvent, trackId)) {
    track->events.pop_back();
    return nullptr;
  }
  return FindEvent(project, context, *id);
}

// Id checks come first, then the target track, then the time, token and cue. The model's timecode
// and track are written only after all of these have passed.
ModelMutationResult AddEventWithId(ShowProject& project, ModelMutationContext& context,
                                   std::string_view trackId, std::string_view eventId,
                                   double positionSeconds, std::string_view token,
                                   std::string_view cueId) {
  // The id comes from outside: it must be usable in every store and never shared by two records.
  if (!IsAcceptableExternalId(eventId)) {
    return Refused("Event id must be 1 to 64 bytes without control characters or '|'");
  }
  // This comes before the checks on the track and the values, so a repeated creation succeeds
  // without change even if the track has since been locked or the repeat carries another time or
  // token.
  if (context.Classify(eventId, ProductObjectKind::kEvent, trackId) ==
      ProductIdentityClass::kLive) {
    return {};
  }
  // The index cannot vouch for records it does not hold, so those are searched separately before
  // the id is claimed.
  if (IsIdUsedByUnindexedRecord(project, eventId)) {
    return Refused(kIdCollisionText);
  }
  // Only an id that was free may go ahead; any other class means that it is already known in some
  // way and is refused as a collision.
  if (context.ReserveExactProductId(eventId, ProductObjectKind::kEvent, trackId) !=
      ProductIdentityClass::kFree) {
    return Refused(kIdCollisionText);
  }
  TimecodeTrack* track = FindTrack(project, context, trackId);
  Timecode* timecode =
      track == nullptr ? nullptr : FindTimecode(project, context, context.Find(trackId)->ownerId);
  if (timecode == nullptr) {
    return Refused("Target Track was not found");
  }
  if (timecode->state != EntityState::kNormal || track->state != EntityState::kNormal) {
    return Refused("Target track is not editable");
  }
  const double absolute = positionSeconds + timecode->offsetSeconds;
  if (!std::isfinite(positionSeconds) || !std::isfinite(absolute) || absolute < 0.0) {
    return Refused(kInvalidPositionText);
  }
  const ContextWidening widening = PlanContextWidening(*timecode, absolute);
  if (!IsWithinTimeCeiling(absolute, widening.start)) {
    return Refused(kInvalidPositionText);
  }
  const std::string defaultToken = DefaultEventTokenForTrack(*track);
  const std::string_view canonical = CanonicalEventToken(token.empty() ? defaultToken : token);
  if (canonical.empty()) {
    return Refused("Event token is not supported");
  }
  // Token and cue are tested apart so that each gets its own text. A track without a sequence id
  // falls under the second one.
  if (!cueId.empty()) {
    if (!EventTokenCanTargetCue(canonical)) {
      return Refused(kCannotTargetText);
    }
    if (!IsIndexedCueOfSequence(project, context, cueId, track->sequenceId)) {
      return Refused(kCueOutsideSequenceText);
    }
  }
  std::string reason;
  if (!IsProspectiveEventPositionEditable(project, *timecode, absolute, &reason)) {
    return Refused(OrDefault(std::move(reason), "Event position is not editable"));
  }
  ApplyContextWidening(*timecode, widening);
  Event event =
      NewEvent(std::string(eventId), RelativeModelTime(absolute, widening.start), canonical, cueId);
  event.nativeRegionId = NativeRegionIdFor(project, *timecode, event);
  track->events.push_back(std::move(event));
  if (!context.MarkCreated(project, eventId, ProductObjectKind::kEvent, trackId)) {
    // Changed is true because the event is already in the track when publishing fails.
    return Refused("Unable to publish Event identity", true);
  }
  return {true, {}};
}

// Unlike the setters, deleting an unknown event is an error and not a silent no-op.
ModelMutationResult DeleteEventById(ShowProject& project, std::string_view eventId) {
  if (FindEvent(project, eventId) == nullptr) {
    return Refused("Target Event was not found");
  }
  if (std::string refusal = PlainEditRefusal(project, eventId); !refusal.empty()) {
    return Refused(std::move(refusal));
  }
  for (Timecode& timecode : project.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      const auto found =
          std::find_if(track.events.begin(), track.events.end(),
                       [eventId](const Event& event) { return event.id == eventId; });
      if (found != track.events.end()) {
        // The id is copied before the erase because the view passed in may point into the very
        // event being removed, and the selection still needs the id afterwards.
        const std::string id = found->id;
        track.events.erase(found);
        project.selection.Remove(SelectionEntityKind::kEvent, id);
        return {true, {}};
      }
    }
  }
  return Refused("Target Event was not found");
}

ModelMutationResult DeleteEventById(ShowProject& project, ModelMutationContext& context,
                                    std::string_view eventId) {
  const auto place = FindIndexedEvent(project, context, eventId);
  if (place.event == nullptr || place.track == nullptr) {
    return Refused("Target Event was not found");
  }
  if (std::string refusal = IndexedEditRefusal(project, context, eventId); !refusal.empty()) {
    return Refused(OrDefault(std::move(refusal), kNotEditableText));
  }
  // Both ids are copied before the erase, as the event's id may be a view into the erased record.
  // The selection and the index need them afterwards.
  const std::string id(eventId);
  const std::string trackId = place.track->id;
  // The index found at lookup still holds because nothing was added or removed since. Later events
  // move down by one: erasing place 2 brings the event at 3 to 2.
  place.track->events.erase(place.track->events.begin() +
                            static_cast<std::ptrdiff_t>(place.eventIndex));
  project.selection.Remove(SelectionEntityKind::kEvent, id);
  if (!context.MarkDeleted(project, id, ProductObjectKind::kEvent, trackId)) {
    // The event is already gone from the track and the selection here, so the failure is reported
    // together with a change.
    return Refused("Unable to retire Event identity", true);
  }
  return {true, {}};
}

}  // namespace vlt3
