/*
 * Applies single-property edits to a ShowProject and reports whether anything changed or why the
 * edit was refused. A setter first looks up its record by id, then checks editability and the new
 * value, and writes last, so a refusal leaves the record as it was. Small store helpers do the
 * comparing and writing, and their return values become the changed flag. Timecode bounds edits
 * are turned into an absolute start and end here and then handed to shared bounds functions.
 * Disabling a timecode or track also repairs the event selection, which lives in the same project.
 * Some setters have a second form that finds the record through a ModelMutationContext and tests
 * the state fields directly.
 */
#include "model/property_edits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "model/editability.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/model_revision.h"
#include "model/native_mirror.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Region times count as changed only beyond this; other numbers beyond kModelEpsilon.
constexpr double kRegionTimeTolerance = 1e-6;
constexpr char kTimecodeLockedText[] = "Timecode is locked or disabled";
constexpr char kInvalidOffsetText[] = "Timecode offset must be a valid non-negative time";
constexpr char kOffsetTooLateText[] = "Timecode offset is past the latest supported time";

// A rate below the smallest normal double is stored as 0, which no load accepts.
bool IsStorableFrameRate(double frameRate) {
  // numeric_limits<double>::min() is the smallest positive normal value, not the most negative
  // one, so 0, -25 and 1e-310 all fail while 29.97 passes. Infinity would pass the comparison,
  // hence the separate finite test.
  return std::isfinite(frameRate) && frameRate >= std::numeric_limits<double>::min();
}

// A refusal is told apart from "nothing to do" by its text: both have changed set to false, but a
// default ModelMutationResult carries no message.
ModelMutationResult Refusal(std::string text) { return {false, std::move(text)}; }

// Empty when editable; otherwise the rule's reason, or the fallback when it gave none.
std::string RefusalText(NormalEditability editability, const char* fallback) {
  // Callers read an empty string as permission to edit. A rule that refuses without a reason must
  // therefore get the fallback text, or its refusal would pass as consent.
  if (editability.editable) {
    return {};
  }
  // The editability was taken by value, so its reason can be moved out without touching anything
  // the caller holds.
  return editability.reason.empty() ? std::string(fallback) : std::move(editability.reason);
}

std::string TimecodeRefusal(const ShowProject& project, std::string_view timecodeId) {
  return RefusalText(GetTimecodeNormalEditability(project, timecodeId), kTimecodeNotEditableText);
}

std::string TrackRefusal(const ShowProject& project, std::string_view trackId) {
  return RefusalText(GetTrackNormalEditability(project, trackId), kTrackNotEditableText);
}

std::string RangeRefusal(const ShowProject& project, std::string_view rangeId) {
  return RefusalText(GetTimeRangeNormalEditability(project, rangeId), kRegionNotEditableText);
}

// Both arguments must deduce to the same Value, so callers holding another type, such as a
// string_view, convert first. Returns true when the field was really written, which callers use as
// their changed flag.
template <typename Value>
bool Store(Value& field, const Value& value) {
  if (field == value) {
    return false;
  }
  field = value;
  return true;
}

// A difference within the tolerance leaves the old value in place, so the field does not drift
// through tiny edits. NaN would fail the comparison and be stored, so callers check that the value
// is finite beforehand.
bool StoreNumber(double& field, double value, double tolerance = kModelEpsilon) {
  if (std::fabs(field - value) <= tolerance) {
    return false;
  }
  field = value;
  return true;
}

bool IsValidNonNegativeTime(double seconds) { return std::isfinite(seconds) && seconds >= 0.0; }

// A timecode whose end is not after its offset counts as an hour long.
double TimecodeLength(const Timecode& timecode) {
  // With offset 10 and end 70 the length is 60. With offset 70 and end 10 the difference is -60,
  // so the default length is used and callers can add the result to an offset without getting an
  // end before it.
  const double length = timecode.endSeconds - timecode.offsetSeconds;
  return (std::isfinite(length) && length > kModelEpsilon) ? length : kDefaultTimecodeLengthSeconds;
}

// The name mark follows the stored name: present exactly when the name is not empty.
template <typename Record>
ModelMutationResult StoreName(Record& record, const std::string& name) {
  // The name is checked before either write, so a refusal cannot leave the name and its mark out
  // of step.
  if (!IsValidEntityName(name)) {
    return Refusal(kInvalidNameText);
  }
  ModelMutationResult result;
  result.changed = Store(record.name, name);
  // The compound assignment runs the mark update even when the name was already equal. A record
  // whose name matches but whose mark is out of date is therefore corrected and reported as
  // changed.
  result.changed |= SetAuthoredField(record.authoredFields, "name", !name.empty());
  return result;
}

ModelMutationResult StoreNotes(std::string& field, const std::string& notes) {
  if (!IsTextValidForPolicy(TextValidationPolicyId::kNotesFreeText, notes)) {
    return Refusal(kInvalidNotesText);
  }
  return {Store(field, notes), {}};
}

// Events that a disabled track or timecode hides leave the selection; the cascade is then
// re-derived from the event that stays primary.
void DropHiddenEventSelection(ShowProject& project, const std::vector<std::string>& eventIds) {
  // Expects the ids of events that have just become hidden; ids that are not selected are
  // harmless.
  SelectionModel& selection = project.selection;
  SelectionBucket& bucket = selection.BucketRef(SelectionEntityKind::kEvent);
  bool removed = false;
  for (const std::string& id : eventIds) {
    // Using |= keeps erasing after the first hit; a short-circuiting test would leave later hidden
    // events selected.
    removed |= bucket.ids.erase(id) > 0;
  }
  // When no hidden event was selected, observers are not notified and the cue selection is left
  // alone.
  if (!removed) {
    return;
  }
  // The bucket is normalized after the erasures and before observers run, so they do not see it
  // half updated.
  bucket.Normalize();
  selection.NotifyObservers();
  const std::string primary = selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
  // With no event left there is nothing to derive a cascade from, so the cue selection is cleared
  // instead of keeping cues that belonged to the hidden events.
  if (primary.empty()) {
    selection.Clear(SelectionEntityKind::kCue);
  } else {
    ApplyEventSelectionCascade(project, selection, primary);
  }
}

// Appends without clearing, so one list can gather the events of several tracks. The ids are
// copied, which keeps the list independent of the track.
void CollectEventIds(const TimecodeTrack& track, std::vector<std::string>& ids) {
  for (const Event& event : track.events) {
    ids.push_back(event.id);
  }
}

// Relative positions stay, so the content moves with the timecode.
ModelMutationResult MoveTimecodeWithContent(ShowProject& project, Timecode& timecode,
                                            double offsetSeconds) {
  // Callers have already made sure that the offset is finite and not negative and that the
  // timecode may be edited. This upper limit and the end check below come before the first write.
  if (offsetSeconds > kMaxTimecodeOffsetSeconds) {
    return Refusal(kOffsetTooLateText);
  }
  // The length must be taken while the old offset is still stored. A timecode from 10 to 70 moved
  // to 100 ends at 160; one with an unusable end gets the default length after its new offset.
  const double endSeconds = offsetSeconds + TimecodeLength(timecode);
  if (!std::isfinite(endSeconds) || offsetSeconds >= endSeconds) {
    return Refusal("Timecode end must be a valid time after offset");
  }
  ModelMutationResult result;
  result.changed = StoreNumber(timecode.offsetSeconds, offsetSeconds);
  result.changed |= StoreNumber(timecode.endSeconds, endSeconds);
  // Moving counts as setting the bounds by hand. A call with the current offset can therefore
  // still report a change, if the bounds were automatic until now.
  result.changed |= Store(timecode.manualBounds, true);
  // Runs after the new offset and end are stored, so the memberships are worked out from the moved
  // timecode. Any membership change counts towards the result as well.
  result.changed |= RefreshEventNativeRegionMemberships(project);
  return result;
}

// Compares member by member. A member added to DisplayProfile has to be added here too, or an edit
// that touches nothing else would be taken for no change and dropped by SetActiveDisplayProfile.
bool HasSameMembers(const DisplayProfile& a, const DisplayProfile& b) {
  return a.id == b.id && a.name == b.name && a.projectionMode == b.projectionMode &&
         a.overlayFill == b.overlayFill && a.overlayCenterLabel == b.overlayCenterLabel &&
         a.overlayDurationStyle == b.overlayDurationStyle &&
         a.overlayLabelFields == b.overlayLabelFields &&
         a.overlayTextSizePolicy == b.overlayTextSizePolicy &&
         a.overlayStagger == b.overlayStagger && a.overlaySplit == b.overlaySplit &&
         a.nativeTextFields == b.nativeTextFields && a.nativeLaneMode == b.nativeLaneMode &&
         a.nativeEventScope == b.nativeEventScope && a.nativeImportEnabled == b.nativeImportEnabled;
}

// Covers the settings that have a validator of their own; one failure rejects the whole profile,
// so the stored one is never partly replaced.
bool HasValidSettings(const DisplayProfile& profile) {
  return IsValidEventProjectionMode(profile.projectionMode) &&
         IsValidOverlayDurationStyle(profile.overlayDurationStyle) &&
         IsValidEventDisplayTextFields(profile.overlayLabelFields) &&
         IsValidEventOverlayTextSizePolicy(profile.overlayTextSizePolicy) &&
         IsValidEventDisplayTextFields(profile.nativeTextFields) &&
         IsValidNativeProjectionLaneMode(profile.nativeLaneMode) &&
         IsValidNativeProjectionEventScope(profile.nativeEventScope);
}

}  // namespace

// Timecodes.

ModelMutationResult SetTimecodeName(ShowProject& project, std::string_view timecodeId,
                                    const std::string& name) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  // The lookup comes first so that an unknown id gives the quiet empty result and not an
  // editability message.
  if (std::string refusal = TimecodeRefusal(project, timecodeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return StoreName(*timecode, name);
}

ModelMutationResult SetTimecodeName(ShowProject& project, const ModelMutationContext& context,
                                    std::string_view timecodeId, const std::string& name) {
  Timecode* timecode = FindTimecode(project, context, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  // This form tests the state on the record it found instead of asking the editability rules, so
  // any state but kNormal is refused with one shared text.
  if (timecode->state != EntityState::kNormal) {
    return Refusal(kTimecodeLockedText);
  }
  return StoreName(*timecode, name);
}

ModelMutationResult SetTimecodeNotes(ShowProject& project, std::string_view timecodeId,
                                     const std::string& notes) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  if (std::string refusal = TimecodeRefusal(project, timecodeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return StoreNotes(timecode->notes, notes);
}

// There is deliberately no editability check in the path: a locked or disabled timecode has to
// accept a state change, or it could not be brought back to normal.
ModelMutationResult SetTimecodeState(ShowProject& project, std::string_view timecodeId,
                                     EntityState state) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  if (!IsValidEntityState(state)) {
    return Refusal("Timecode state is invalid");
  }
  if (timecode->state == state) {
    return {};
  }
  // The state is stored before the selection is repaired, so the cascade already works on a
  // project in which the timecode is disabled. Locking does not hide events and leaves the
  // selection alone.
  timecode->state = state;
  if (state == EntityState::kDisabled) {
    std::vector<std::string> hidden;
    for (const TimecodeTrack& track : timecode->tracks) {
      CollectEventIds(track, hidden);
    }
    DropHiddenEventSelection(project, hidden);
  }
  return {true, {}};
}

ModelMutationResult SetTimecodeFrameRate(ShowProject& project, std::string_view timecodeId,
                                         double frameRate) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  if (std::string refusal = TimecodeRefusal(project, timecodeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  if (!IsStorableFrameRate(frameRate)) {
    return Refusal("Timecode frame rate must be a positive valid number");
  }
  return {StoreNumber(timecode->frameRate, frameRate), {}};
}

ModelMutationResult SetTimecodeOffset(ShowProject& project, std::string_view timecodeId,
                                      double offsetSeconds) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  // The finite test has to precede the limit test, because NaN compares false against the limit
  // and would slip through it.
  if (!IsValidNonNegativeTime(offsetSeconds)) {
    return Refusal(kInvalidOffsetText);
  }
  if (offsetSeconds > kMaxTimecodeOffsetSeconds) {
    return Refusal(kOffsetTooLateText);
  }
  // Requests the same length at the new place: a timecode from 10 to 70 with offset 30 asks for 30
  // to 90. The content keeps its absolute time, unlike in SetTimecodeOffsetPreserveLocalContent.
  const double endSeconds = offsetSeconds + TimecodeLength(*timecode);
  return SetTimecodeBoundsInternal(project, timecodeId, offsetSeconds, endSeconds, true, true);
}

ModelMutationResult SetTimecodeEnd(ShowProject& project, std::string_view timecodeId,
                                   double endSeconds) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  if (!IsValidNonNegativeTime(endSeconds)) {
    return Refusal("Timecode end must be a valid non-negative time");
  }
  // The current offset is passed as the requested start, and the end is not compared with it here.
  // Like the offset edit, this marks the bounds as manual.
  return SetTimecodeBoundsInternal(project, timecodeId, timecode->offsetSeconds, endSeconds, true,
                                   true);
}

ModelMutationResult SetTimecodeBounds(ShowProject& project, std::string_view timecodeId,
                                      double startSeconds, double endSeconds, bool manualBounds) {
  // The extra lookup keeps an unknown id from being answered with a refusal when the start is too
  // late; such a call goes on to the shared function like any other.
  if (startSeconds > kMaxTimecodeOffsetSeconds && FindTimecode(project, timecodeId) != nullptr) {
    return Refusal(kOffsetTooLateText);
  }
  return SetTimecodeBoundsInternal(project, timecodeId, startSeconds, endSeconds, manualBounds,
                                   true);
}

ModelMutationResult ClearTimecodeManualBounds(ShowProject& project, std::string_view timecodeId) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  double start = timecode->offsetSeconds;
  double end = timecode->offsetSeconds + kDefaultTimecodeLengthSeconds;
  if (const auto content = ComputeTimecodeContentAbsoluteBounds(project, *timecode)) {
    // Content can widen the default span but not shrink it. With offset 100 and an hour of length
    // the span is 100 to 3700; content from 50 to 5000 makes it 50 to 5000, while content from 200
    // to 300 leaves it unchanged.
    start = std::min(content->first, start);
    end = std::max(content->second, end);
  }
  return SetTimecodeBoundsInternal(project, timecodeId, start, end, false, true);
}

ModelMutationResult ExpandTimecodeBoundsToContainAbsoluteRange(ShowProject& project,
                                                               std::string_view timecodeId,
                                                               double timeA, double timeB) {
  return ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, timecodeId, true, timeA,
                                                            timeB);
}

ModelMutationResult SetTimecodeOffsetPreserveLocalContent(ShowProject& project,
                                                          std::string_view timecodeId,
                                                          double offsetSeconds) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  // The value is checked before editability here, and after the state in the context form below.
  // When both fail, the two forms give different messages.
  if (!IsValidNonNegativeTime(offsetSeconds)) {
    return Refusal(kInvalidOffsetText);
  }
  if (std::string refusal = TimecodeRefusal(project, timecodeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return MoveTimecodeWithContent(project, *timecode, offsetSeconds);
}

ModelMutationResult SetTimecodeOffsetPreserveLocalContent(ShowProject& project,
                                                          const ModelMutationContext& context,
                                                          std::string_view timecodeId,
                                                          double offsetSeconds) {
  Timecode* timecode = FindTimecode(project, context, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  if (timecode->state != EntityState::kNormal) {
    return Refusal(kTimecodeLockedText);
  }
  if (!IsValidNonNegativeTime(offsetSeconds)) {
    return Refusal(kInvalidOffsetText);
  }
  return MoveTimecodeWithContent(project, *timecode, offsetSeconds);
}

// Tracks.

ModelMutationResult SetTrackName(ShowProject& project, std::string_view trackId,
                                 const std::string& name) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return StoreName(*track, name);
}

ModelMutationResult SetTrackName(ShowProject& project, const ModelMutationContext& context,
                                 std::string_view trackId, const std::string& name) {
  TimecodeTrack* track = FindTrack(project, context, trackId);
  if (track == nullptr) {
    return {};
  }
  // The track's identity record supplies the id of its owner, through which the timecode is found
  // in the same context.
  const ProductIdentityRecord* record = context.Find(trackId);
  const Timecode* timecode =
      record == nullptr ? nullptr : FindTimecode(project, context, record->ownerId);
  // The track was found but its owner was not, so this is reported as a refusal and not as the
  // quiet result for an unknown id.
  if (timecode == nullptr) {
    return Refusal("Selected track no longer exists");
  }
  // The owner's state counts as well: a normal track inside a locked timecode must not be edited.
  if (timecode->state != EntityState::kNormal) {
    return Refusal("Owning timecode is locked or disabled");
  }
  if (track->state != EntityState::kNormal) {
    return Refusal("Track is locked or disabled");
  }
  return StoreName(*track, name);
}

ModelMutationResult SetTrackNotes(ShowProject& project, std::string_view trackId,
                                  const std::string& notes) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return StoreNotes(track->notes, notes);
}

// As with timecodes, editability is not consulted, so a locked or disabled track can be returned
// to normal.
ModelMutationResult SetTrackState(ShowProject& project, std::string_view trackId,
                                  EntityState state) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (!IsValidEntityState(state)) {
    return Refusal("Track state is invalid");
  }
  if (track->state == state) {
    return {};
  }
  track->state = state;
  if (state == EntityState::kDisabled) {
    std::vector<std::string> hidden;
    CollectEventIds(*track, hidden);
    DropHiddenEventSelection(project, hidden);
  }
  return {true, {}};
}

ModelMutationResult SetTrackDefaultToken(ShowProject& project, std::string_view trackId,
                                         std::string_view token) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  // An empty canonical form means the token is not recognised. It is tested before editability,
  // and the two messages separate a missing token from an unsupported one.
  const std::string_view canonical = CanonicalEventToken(token);
  if (canonical.empty()) {
    return Refusal(token.empty() ? "Track default token must not be empty"
                                 : "Track default token is not supported");
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  // The canonical view is copied into a string so that the track owns its text, and so that both
  // arguments of Store have one type.
  return {Store(track->defaultToken, std::string(canonical)), {}};
}

ModelMutationResult SetTrackReaperTrackGuid(ShowProject& project, std::string_view trackId,
                                            const std::string& reaperTrackGuid) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return {Store(track->reaperTrackGuid, reaperTrackGuid), {}};
}

ModelMutationResult SetTrackColor(ShowProject& project, std::string_view trackId, int color) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  // Tracks of one timecode keep distinct colours so their lanes stay apart; a track without
  // colour blocks nothing.
  const int masked = color & 0xFFFFFF;
  // Color clashes are looked for among the tracks of the owning timecode; tracks of other
  // timecodes may share the color.
  if (const Timecode* timecode = FindTimecodeForTrack(project, trackId)) {
    for (const TimecodeTrack& other : timecode->tracks) {
      const int otherColor = other.color & 0xFFFFFF;
      // Only the low 24 bits are compared, so 0x1FF0000 clashes with 0xFF0000. The track itself is
      // skipped, which lets its own color be set again.
      if (other.id != trackId && otherColor != 0 && otherColor == masked) {
        return Refusal(kTrackColorInUseText);
      }
    }
  }
  // The color is stored whole, including any bits above the 24 that were compared.
  return {Store(track->color, color), {}};
}

ModelMutationResult SetTrackOverlayExtend(ShowProject& project, std::string_view trackId,
                                          bool overlayExtend) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return {Store(track->overlayExtend, overlayExtend), {}};
}

ModelMutationResult SetTrackCueAssignment(ShowProject& project, std::string_view trackId,
                                          TrackCueAssignmentMode mode,
                                          std::optional<double> staticCueNumber) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return {};
  }
  if (std::string refusal = TrackRefusal(project, trackId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  // Mode and number are both checked before either is written, so a bad number cannot leave a new
  // mode behind.
  if (!IsValidTrackCueAssignmentMode(mode)) {
    return Refusal("Track cue assignment mode is invalid");
  }
  // The range is tested on the number as given. Clamping first would quietly turn an out-of-range
  // number into an accepted one.
  if (staticCueNumber && !IsValidCueNumber(*staticCueNumber)) {
    return Refusal("Static cue number must be between 0.001 and 9999.999");
  }
  ModelMutationResult result;
  result.changed = Store(track->cueAssignmentMode, mode);
  if (staticCueNumber) {
    result.changed |= StoreNumber(track->staticCueNumber, ClampCueNumber(*staticCueNumber));
  }
  return result;
}

// Regions.

ModelMutationResult SetTimeRangeStart(ShowProject& project, std::string_view rangeId,
                                      double startSeconds) {
  TimeRange* range = FindTimeRange(project, rangeId);
  if (range == nullptr) {
    return {};
  }
  if (std::string refusal = RangeRefusal(project, rangeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  if (!std::isfinite(startSeconds)) {
    return Refusal("Region start must be a valid time");
  }
  const double start = ClampTimeValue(startSeconds);
  // The duration is derived from the clamped start, so the end holds even if clamping altered the
  // request. Apart from clamping, a region at 10 lasting 20 that is given start 15 lasts 15 and
  // still ends at 30; start 30 leaves no duration and is refused.
  const double duration = ClampTimeValue(range->startSeconds + range->durationSeconds - start);
  // Written as a negated comparison so that NaN is refused too.
  if (!(duration > 0.0)) {
    return Refusal("Region start must be before end");
  }
  // Start and duration are written as a pair or not at all; storing just one of them would shift
  // the region's end.
  if (std::fabs(range->startSeconds - start) <= kRegionTimeTolerance &&
      std::fabs(range->durationSeconds - duration) <= kRegionTimeTolerance) {
    return {};
  }
  range->startSeconds = start;
  range->durationSeconds = duration;
  return {true, {}};
}

ModelMutationResult SetTimeRangeDuration(ShowProject& project, std::string_view rangeId,
                                         double durationSeconds) {
  TimeRange* range = FindTimeRange(project, rangeId);
  if (range == nullptr) {
    return {};
  }
  if (std::string refusal = RangeRefusal(project, rangeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  const double duration = ClampTimeValue(durationSeconds);
  // Finiteness is tested on the raw argument, since clamping might hide an infinite value, while
  // the positive test uses the clamped duration that will be stored. The start stays, so this edit
  // moves the region's end.
  if (!std::isfinite(durationSeconds) || !(duration > 0.0)) {
    return Refusal("Region duration must be a positive valid time");
  }
  return {StoreNumber(range->durationSeconds, duration, kRegionTimeTolerance), {}};
}

ModelMutationResult SetTimeRangeName(ShowProject& project, std::string_view rangeId,
                                     const std::string& name) {
  TimeRange* range = FindTimeRange(project, rangeId);
  if (range == nullptr) {
    return {};
  }
  if (std::string refusal = RangeRefusal(project, rangeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return StoreName(*range, name);
}

// Unlike track colors, region colors are not compared with each other, so several regions can
// share one.
ModelMutationResult SetTimeRangeColor(ShowProject& project, std::string_view rangeId, int color) {
  TimeRange* range = FindTimeRange(project, rangeId);
  if (range == nullptr) {
    return {};
  }
  if (std::string refusal = RangeRefusal(project, rangeId); !refusal.empty()) {
    return Refusal(std::move(refusal));
  }
  return {Store(range->color, color), {}};
}

// Sequences.

ModelMutationResult SetSequenceName(ShowProject& project, std::string_view sequenceId,
                                    const std::string& name) {
  Sequence* sequence = FindSequence(project, sequenceId);
  // An unknown id gives the empty result; otherwise the name check is the one thing that can
  // refuse the edit.
  return sequence == nullptr ? ModelMutationResult{} : StoreName(*sequence, name);
}

ModelMutationResult SetSequenceName(ShowProject& project, const ModelMutationContext& context,
                                    std::string_view sequenceId, const std::string& name) {
  // The context changes how the sequence is found and nothing else; both forms store the name in
  // the same way.
  Sequence* sequence = FindSequence(project, context, sequenceId);
  return sequence == nullptr ? ModelMutationResult{} : StoreName(*sequence, name);
}

ModelMutationResult SetSequenceNotes(ShowProject& project, std::string_view sequenceId,
                                     const std::string& notes) {
  Sequence* sequence = FindSequence(project, sequenceId);
  return sequence == nullptr ? ModelMutationResult{} : StoreNotes(sequence->notes, notes);
}

// Project.

ModelMutationResult SetProjectFrameRateForDisplay(ShowProject& project, double frameRate) {
  // The rate is checked once ahead of the loop, so either all timecodes take it or none does.
  if (!IsStorableFrameRate(frameRate)) {
    return Refusal("Project frame rate must be a positive valid number");
  }
  ModelMutationResult result;
  for (Timecode& timecode : project.timecodes) {
    // A timecode already at this rate adds nothing to the flag, so setting the same rate again
    // leaves the model unmarked.
    result.changed |= StoreNumber(timecode.frameRate, frameRate);
  }
  // A display setting taken from REAPER: no commit follows it.
  if (result.changed) NoteModelChanged(project);
  return result;
}

ModelMutationResult SetActiveDisplayProfile(ShowProject& project, const DisplayProfile& profile) {
  DisplayProfile* target = FindActiveDisplayProfile(project);
  // The null test must stay first because the last comparison reads the target. Requiring equal
  // ids means this call edits the profile in use and cannot switch to another one.
  if (target == nullptr || profile.id.empty() || profile.id != target->id) {
    return Refusal("Display profile identity is invalid");
  }
  if (!HasValidSettings(profile)) {
    return Refusal("Display profile settings are invalid");
  }
  if (HasSameMembers(profile, *target)) {
    return {};
  }
  *target = profile;
  // The target may be the first profile, chosen because no active one was found. Writing the id
  // makes the project name the profile that was just stored.
  project.active_display_profile_id = profile.id;
  return {true, {}};
}

}  // namespace vlt3
