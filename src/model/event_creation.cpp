/*
 * Creates events one at a time, as a series or as a paste across tracks, together with the cues
 * they need. Planning and refusal functions only read the project and return positions, lane plans
 * or a text, where an empty text means no objection. The creating functions check again before
 * they write. The context-aware ones reserve ids first, then change the model and mark each new
 * object. Series and pastes do this on copies and move them in at the end. Events are stored
 * relative to their timecode's offset, so one placed before the start widens the timecode and
 * shifts its content.
 */
#include "model/event_creation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/active_entities.h"
#include "model/cue_creation.h"
#include "model/cue_names.h"
#include "model/cue_numbering.h"
#include "model/cue_presets.h"
#include "model/default_names.h"
#include "model/event_edits.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

using CueKey = std::int64_t;  // a clamped cue number in thousandths

void SetFlag(bool* flag, bool value) {
  if (flag != nullptr) {
    *flag = value;
  }
}

// Rounding to whole thousandths gives an exact key to compare and hash, where two doubles for one
// number could differ slightly: 1.25 becomes 1250.
CueKey KeyOf(double clampedNumber) { return std::llround(clampedNumber * 1000.0); }

// The first cue of the sequence within 1e-9 of the number.
template <typename SequenceRecord>
auto* FindCueAtNumber(SequenceRecord& sequence, double number) {
  decltype(&sequence.cues.front()) found = nullptr;
  for (auto& cue : sequence.cues) {
    if (std::fabs(cue.number - number) <= kModelEpsilon) {
      found = &cue;
      break;
    }
  }
  return found;
}

// Widens the timecode to [start, end], keeping its content at its absolute time.
void WidenTimecode(Timecode& timecode, double start, double end) {
  // The shift needs the old offset, so it comes before the assignment. Moving the start from 10 to
  // 8 shifts the content by 2, and an event at 3 becomes 5: 10 + 3 and 8 + 5 are both 13.
  if (std::fabs(timecode.offsetSeconds - start) > kModelEpsilon) {
    ShiftTimecodeLocalContent(timecode, timecode.offsetSeconds - start);
  }
  timecode.offsetSeconds = start;
  timecode.endSeconds = end;
}

Cue NewMadeForCue(std::string id, double number, std::string madeForEventId) {
  Cue cue;
  cue.id = std::move(id);
  cue.number = number;
  cue.madeForEventId = std::move(madeForEventId);
  StoreGeneratedCueNameAsDefault(cue, GetCueDefaultDisplayName(number), false);
  return cue;
}

Event NewEvent(std::string id, double relativeSeconds, std::string_view token, std::string cueId) {
  Event event;
  event.id = std::move(id);
  event.positionSeconds = ClampTimeValue(relativeSeconds);
  event.token = std::string(token);
  event.cueId = std::move(cueId);
  event.fadeOverwrite = -1.0;
  return event;
}

std::string NativeRegionIdFor(const ShowProject& project, const Timecode& timecode,
                              const Event& event) {
  const NativeMarkerRegion* region = ResolveEventNativeRegion(project, timecode, event);
  return region == nullptr ? std::string() : region->id;
}

// The track, its timecode and its sequence (null when it has none) through the index.
struct IndexedTrackPlace {
  Timecode* timecode = nullptr;
  TimecodeTrack* track = nullptr;
  Sequence* sequence = nullptr;
};

IndexedTrackPlace FindIndexedTrack(ShowProject& project, const ModelMutationContext& context,
                                   std::string_view trackId) {
  IndexedTrackPlace place;
  place.track = FindTrack(project, context, trackId);
  if (place.track == nullptr) {
    return place;
  }
  // Relies on the index holding a record for the track just found; its owner id names the
  // timecode.
  place.timecode = FindTimecode(project, context, context.Find(trackId)->ownerId);
  if (!place.track->sequenceId.empty()) {
    place.sequence = FindSequence(project, context, place.track->sequenceId);
  }
  return place;
}

// The track must not be null; callers test that first. A missing timecode counts as not normal.
bool IsNormal(const IndexedTrackPlace& place) {
  return place.timecode != nullptr && place.timecode->state == EntityState::kNormal &&
         place.track->state == EntityState::kNormal;
}

// The canonical token an event gets: the given one, else the track's default; empty when
// unsupported.
std::string_view ResolveToken(const TimecodeTrack& track, std::string_view token,
                              std::string& storage) {
  // The returned view may point into storage, so callers keep that string alive for as long as
  // they use the token.
  storage = token.empty() ? DefaultEventTokenForTrack(track) : std::string(token);
  return CanonicalEventToken(storage);
}

// A step of one hundredth taken from two stored times (10.02 - 10.01) falls a rounding error
// short of 0.01; it is still one hundredth.
bool IsSeriesStepLongEnough(double stepSeconds) {
  return stepSeconds >= kTimeQuantumSeconds - kModelEpsilon;
}

std::string StateRefusal(std::string_view kindWord, std::string_view name, EntityState state) {
  if (state == EntityState::kNormal) {
    return {};
  }
  return std::string(kindWord) + " '" + std::string(name) + "' is " +
         (state == EntityState::kLocked ? "locked" : "disabled");
}

// The events of a series, planned before anything changes.
struct PlannedEvent {
  // Kept absolute because a later position of the series can still move the timecode's start; the
  // relative time is worked out when the event is written.
  double absoluteSeconds = 0.0;
  std::size_t reservationIndex = 0;
  std::string existingCueId;
  // Set only when the number has no cue yet; existingCueId is filled when it has one, and with
  // neither the event gets no cue.
  std::optional<CueKey> newCueKey;
};

// The cues a series creates, one per distinct missing number, in order of first use.
struct PlannedCue {
  CueKey key = 0;
  std::size_t reservationIndex = 0;
  // Index of the planned event that asked for the number first; the cue is recorded as made for
  // it.
  std::size_t firstEvent = 0;
};

}  // namespace

Event* AddEventWithCue(ShowProject& project, std::string_view trackId, double positionSeconds,
                       std::string_view token, std::optional<double> cueNumber, bool* cueCreated) {
  SetFlag(cueCreated, false);
  const TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return nullptr;
  }
  std::string tokenText;
  const std::string_view canonical = ResolveToken(*track, token, tokenText);
  if (cueNumber && !IsValidCueNumber(*cueNumber)) {
    return nullptr;
  }
  std::string sequenceId;
  std::string existingCueId;
  bool needsCue = false;
  const double number = cueNumber ? ClampCueNumber(*cueNumber) : 0.0;
  // When the token cannot target a cue or the track has no sequence, the number is ignored and the
  // event is still added, without a cue.
  if (cueNumber && EventTokenCanTargetCue(canonical) && !track->sequenceId.empty()) {
    if (const Sequence* sequence = FindSequence(project, track->sequenceId)) {
      // Ids are copied here instead of keeping pointers, because adding the event and the cue may
      // move the records in memory.
      sequenceId = sequence->id;
      const Cue* cue = FindCueAtNumber(*sequence, number);
      existingCueId = cue == nullptr ? std::string() : cue->id;
      needsCue = cue == nullptr;
    }
  }
  // A refusal found only after the timecode was widened would leave the widening behind.
  const Timecode* timecode = FindTimecodeForTrack(project, trackId);
  if (timecode == nullptr || canonical.empty() || !std::isfinite(positionSeconds) ||
      !IsProspectiveEventPositionEditable(project, *timecode,
                                          positionSeconds + timecode->offsetSeconds)) {
    return nullptr;
  }
  // Taken back whole when the cue cannot be made: an event without the cue asked for is no
  // success.
  std::optional<Timecode> before;
  // The copy is made just for this case, the one in which an event already added may have to be
  // taken out again.
  if (needsCue) {
    before = *timecode;
  }
  // Added without a cue first, because a new cue records this event's id, which exists only from
  // here on.
  const Event* event = AddEvent(project, trackId, positionSeconds, canonical, "");
  if (event == nullptr) {
    return nullptr;
  }
  const std::string eventId = event->id;
  if (!existingCueId.empty()) {
    SetEventCueId(project, eventId, existingCueId);
  } else if (needsCue) {
    if (CreateCue(project, sequenceId, number, GetCueDefaultDisplayName(number)) == nullptr) {
      *FindTimecode(project, before->id) = std::move(*before);
      return nullptr;
    }
    Cue* cue = FindCueAtNumber(*FindSequence(project, sequenceId), number);
    cue->madeForEventId = eventId;
    const std::string cueId = cue->id;
    SetEventCueId(project, eventId, cueId);
    SetFlag(cueCreated, true);
  }
  return FindEvent(project, eventId);
}

Event* AddEventWithCue(ShowProject& project, ModelMutationContext& context,
                       std::string_view trackId, double positionSeconds, std::string_view token,
                       std::optional<double> cueNumber, bool* cueCreated) {
  SetFlag(cueCreated, false);
  const IndexedTrackPlace place = FindIndexedTrack(project, context, trackId);
  if (place.track == nullptr || !IsNormal(place)) {
    return nullptr;
  }
  Timecode& timecode = *place.timecode;
  const double absolute = positionSeconds + timecode.offsetSeconds;
  // The position may be negative as long as the absolute time is not: with offset 10, -3 gives 7,
  // the timecode then starts at 7 and the event is stored at 0. The sum is tested too, as it can
  // overflow.
  if (!std::isfinite(positionSeconds) || !std::isfinite(absolute) || absolute < 0.0) {
    return nullptr;
  }
  std::string tokenText;
  const std::string_view canonical = ResolveToken(*place.track, token, tokenText);
  if (canonical.empty() || (cueNumber && !IsValidCueNumber(*cueNumber))) {
    return nullptr;
  }
  const double start = std::min(absolute, timecode.offsetSeconds);
  // The end covers the event's time as it will be stored against the new start, and never falls
  // below the current effective end.
  const double end =
      std::max(StoredAbsoluteEventTime(absolute, start), EffectiveTimecodeEnd(timecode));
  if (!IsWithinTimeCeiling(absolute, start) ||
      !IsProspectiveEventPositionEditable(project, timecode, absolute)) {
    return nullptr;
  }
  Sequence* sequence = (cueNumber && EventTokenCanTargetCue(canonical)) ? place.sequence : nullptr;
  const double number = cueNumber ? ClampCueNumber(*cueNumber) : 0.0;
  const Cue* existing = sequence == nullptr ? nullptr : FindCueAtNumber(*sequence, number);
  const bool needsCue = sequence != nullptr && existing == nullptr;
  // The event comes first and the cue second, and the ids are read back in that order.
  std::vector<ProductIdentityReservation> reservations = {
      {ProductObjectKind::kEvent, std::string(trackId), std::nullopt}};
  if (needsCue) {
    reservations.push_back({ProductObjectKind::kCue, sequence->id, std::nullopt});
  }
  // Reserved after the checks and before the first change to the project, so a refusal here leaves
  // the timecode and the cues as they were.
  const std::optional<std::vector<std::string>> ids = context.ReserveProductIds(reservations);
  if (!ids || ids->size() != reservations.size()) {
    return nullptr;
  }
  const std::string& eventId = (*ids)[0];

  WidenTimecode(timecode, start, end);
  std::string cueId = existing == nullptr ? std::string() : existing->id;
  if (needsCue) {
    const std::string sequenceId = sequence->id;
    cueId = (*ids)[1];
    sequence->cues.push_back(NewMadeForCue(cueId, number, eventId));
    // Adding and sorting can move the cues, so the new one is looked up by id once it has been
    // marked in the context.
    SortSequenceCuesByNumberInternal(*sequence);
    if (!context.MarkCreated(project, cueId, ProductObjectKind::kCue, sequenceId)) {
      return nullptr;
    }
    RebindCueTargetHintsForCue(project, sequenceId, *FindCue(project, context, cueId));
  }
  // Counted from the new start, not taken from positionSeconds, which refers to the offset before
  // the widening.
  Event event = NewEvent(eventId, absolute - start, canonical, cueId);
  // Resolved after the widening, because it depends on the timecode and the event as they now
  // stand.
  event.nativeRegionId = NativeRegionIdFor(project, timecode, event);
  place.track->events.push_back(std::move(event));
  if (!context.MarkCreated(project, eventId, ProductObjectKind::kEvent, trackId)) {
    return nullptr;
  }
  SetFlag(cueCreated, needsCue);
  return FindEvent(project, context, eventId);
}

// Gives the first objection in a fixed order: missing track, timecode state, track state, time,
// region. Token and cue number are not covered, so creation can still fail on those.
std::string EventCreateRefusal(const ShowProject& project, std::string_view trackId,
                               double positionSeconds) {
  const TimecodeTrack* track = FindTrack(project, trackId);
  const Timecode* timecode = track == nullptr ? nullptr : FindTimecodeForTrack(project, trackId);
  if (timecode == nullptr) {
    return "Track no longer exists";
  }
  if (std::string refusal = StateRefusal("Timecode", timecode->name, timecode->state);
      !refusal.empty()) {
    return refusal;
  }
  if (std::string refusal = StateRefusal("Track", track->name, track->state); !refusal.empty()) {
    return refusal;
  }
  const double absolute = positionSeconds + timecode->offsetSeconds;
  if (!std::isfinite(positionSeconds) || !std::isfinite(absolute) || absolute < 0.0) {
    return "Position is before the project start";
  }
  if (!IsWithinTimeCeiling(absolute, std::min(absolute, timecode->offsetSeconds))) {
    return "Event position must be a valid time";
  }
  std::string reason;
  if (!IsProspectiveEventPositionEditable(project, *timecode, absolute, &reason)) {
    // The region test may give no text; a fixed one stands in, because an empty return would mean
    // that there is no objection.
    return reason.empty() ? "Containing region is not editable" : reason;
  }
  return {};
}

bool TrackHasEventAtPosition(const ShowProject& project, std::string_view trackId,
                             double positionSeconds) {
  if (!std::isfinite(positionSeconds)) {
    return false;
  }
  const TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return false;
  }
  // Both sides are rounded before comparing, so a position of 2.004 meets an event at 2.00.
  const double rounded = QuantizeModelTimeSeconds(positionSeconds);
  return std::any_of(track->events.begin(), track->events.end(), [rounded](const Event& event) {
    return QuantizeModelTimeSeconds(event.positionSeconds) == rounded;
  });
}

std::string AddedEventIntervalRefusal(double stepSeconds, std::int32_t count) {
  if (count < 2) {
    return {};
  }
  if (!IsSeriesStepLongEnough(stepSeconds)) {
    return "Event step must be at least 0.01 s";
  }
  return {};
}

std::vector<double> PlanAddedEventPositions(const ShowProject& project, std::string_view trackId,
                                            double startSeconds, double stepSeconds,
                                            std::int32_t count, int* duplicateCount) {
  if (duplicateCount != nullptr) {
    *duplicateCount = 0;
  }
  std::vector<double> positions;
  if (count <= 0 || !std::isfinite(startSeconds) || !std::isfinite(stepSeconds) ||
      !(IsSeriesStepLongEnough(stepSeconds) || count < 2) ||
      FindTrack(project, trackId) == nullptr) {
    return positions;
  }
  const std::int32_t n = std::min(count, kMaxAddedEvents);
  // The track's occupied hundredths, gathered once: a series on a long track asks for each of
  // up to 100 positions.
  std::unordered_set<double> occupied;
  const TimecodeTrack* track = FindTrack(project, trackId);
  occupied.reserve(track->events.size());
  for (const Event& event : track->events) {
    occupied.insert(QuantizeModelTimeSeconds(event.positionSeconds));
  }
  std::unordered_set<double> planned;
  for (std::int32_t j = 0; j < n; ++j) {
    // Multiplied out from the start instead of added up, so rounding errors do not pile up along
    // the series.
    const double raw = startSeconds + j * stepSeconds;
    // A negative position is only rounded, so it stays before the timecode's start. It can be
    // valid: with offset 10, -2 lies at 8.
    const double position = raw < 0.0 ? QuantizeModelTimeSeconds(raw) : ClampTimeValue(raw);
    // Positions taken by existing events are counted as duplicates; repeats within the series are
    // dropped below without being counted. Starting at 1.00 with step 0.5 and count 3, an event
    // already at 1.50 leaves 1.00 and 2.00 and a count of 1.
    if (std::isfinite(position) && occupied.count(QuantizeModelTimeSeconds(position)) != 0) {
      if (duplicateCount != nullptr) {
        ++*duplicateCount;
      }
      continue;
    }
    if (planned.insert(position).second) {
      positions.push_back(position);
    }
  }
  return positions;
}

std::string AddedEventPositionsRefusal(const ShowProject& project, std::string_view trackId,
                                       const std::vector<double>& positions) {
  const Timecode* timecode = FindTimecodeForTrack(project, trackId);
  if (!positions.empty() && timecode != nullptr) {
    // Early positions are counted over the whole series before the single checks, so the text can
    // say how many there are instead of stopping at the first.
    const auto early = std::count_if(positions.begin(), positions.end(), [&](double position) {
      return std::isfinite(position) && position + timecode->offsetSeconds < 0.0;
    });
    if (early > 0) {
      return std::to_string(early) + (early == 1 ? " planned event is" : " planned events are") +
             " before the project start; move the cursor or shorten the series";
    }
  }
  for (const double position : positions) {
    if (std::string refusal = EventCreateRefusal(project, trackId, position); !refusal.empty()) {
      return refusal;
    }
  }
  return {};
}

// Cue numbers are paired with positions by index, and a shorter list leaves the remaining events
// without a cue. Returned ids follow the order of the positions; an empty result means that no
// event was added.
std::vector<std::string> AddEventsAtPositions(
    ShowProject& project, ModelMutationContext& context, std::string_view trackId,
    const std::vector<double>& positions, std::string_view token,
    const std::vector<std::optional<double>>& cueNumbers) {
  const IndexedTrackPlace place = FindIndexedTrack(project, context, trackId);
  if (place.track == nullptr || !IsNormal(place)) {
    return {};
  }
  const Timecode& timecode = *place.timecode;
  std::string tokenText;
  const std::string_view canonical = ResolveToken(*place.track, token, tokenText);
  if (canonical.empty()) {
    return {};
  }
  const Sequence* sequence = EventTokenCanTargetCue(canonical) ? place.sequence : nullptr;

  std::vector<PlannedEvent> events;
  std::vector<PlannedCue> newCues;
  std::unordered_map<CueKey, std::size_t> newCueByKey;
  std::vector<ProductIdentityReservation> reservations;
  double start = timecode.offsetSeconds;
  double end = EffectiveTimecodeEnd(timecode);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double position = positions[i];
    // A position that is not finite is left out, while the other failed checks in this loop refuse
    // the whole series.
    if (!std::isfinite(position)) {
      continue;
    }
    const bool hasNumber = i < cueNumbers.size() && cueNumbers[i].has_value();
    const double rawNumber = hasNumber ? *cueNumbers[i] : 0.0;
    if (hasNumber && !IsValidCueNumber(rawNumber)) {
      return {};
    }
    const double absolute = position + timecode.offsetSeconds;
    if (!std::isfinite(absolute) || absolute < 0.0 ||
        !IsProspectiveEventPositionEditable(project, timecode, absolute)) {
      return {};
    }
    start = std::min(start, absolute);
    PlannedEvent& planned = events.emplace_back();
    planned.absoluteSeconds = absolute;
    planned.reservationIndex = reservations.size();
    reservations.push_back({ProductObjectKind::kEvent, std::string(trackId), std::nullopt});
    if (!hasNumber || sequence == nullptr) {
      continue;
    }
    const double number = ClampCueNumber(rawNumber);
    if (const Cue* existing = FindCueAtNumber(*sequence, number)) {
      planned.existingCueId = existing->id;
      continue;
    }
    const CueKey key = KeyOf(number);
    planned.newCueKey = key;
    // A number used twice gets one cue. With numbers 1, 2, 2 and no cues yet, the reservations are
    // event, cue, event, cue, event, and both later events share the key 2000.
    if (newCueByKey.emplace(key, newCues.size()).second) {
      newCues.push_back({key, reservations.size(), events.size() - 1});
      reservations.push_back({ProductObjectKind::kCue, sequence->id, std::nullopt});
    }
  }
  if (events.empty()) {
    return {};
  }
  // A second pass, because the start is final only after all positions have been seen, and both
  // the ceiling test and the stored time depend on it.
  for (const PlannedEvent& planned : events) {
    if (!IsWithinTimeCeiling(planned.absoluteSeconds, start)) {
      return {};
    }
    end = std::max(end, StoredAbsoluteEventTime(planned.absoluteSeconds, start));
  }
  const std::optional<std::vector<std::string>> ids = context.ReserveProductIds(reservations);
  if (!ids || ids->size() != reservations.size()) {
    return {};
  }

  // Built on copies that replace the model only when the whole series is in.
  ShowProject work = project;
  ModelMutationContext workContext = context;
  // Looked up again, because the pointers found above lead into the project and not into the copy.
  const IndexedTrackPlace target = FindIndexedTrack(work, workContext, trackId);
  if (target.track == nullptr || target.timecode == nullptr ||
      (!newCues.empty() && target.sequence == nullptr)) {
    return {};
  }
  std::unordered_map<CueKey, std::string> newCueIds;
  if (!newCues.empty()) {
    Sequence& cues = *target.sequence;
    const std::string sequenceId = cues.id;
    for (const PlannedCue& planned : newCues) {
      const std::string& cueId = (*ids)[planned.reservationIndex];
      const std::string& madeFor = (*ids)[events[planned.firstEvent].reservationIndex];
      cues.cues.push_back(NewMadeForCue(cueId, static_cast<double>(planned.key) / 1000.0, madeFor));
      newCueIds.emplace(planned.key, cueId);
    }
    SortSequenceCuesByNumberInternal(cues);
    std::vector<std::string> cueIds;
    for (const PlannedCue& planned : newCues) {
      cueIds.push_back((*ids)[planned.reservationIndex]);
      if (!workContext.MarkCreated(work, cueIds.back(), ProductObjectKind::kCue, sequenceId)) {
        return {};
      }
    }
    // Events waiting for these numbers take the new cues, as after any other cue creation.
    std::vector<const Cue*> created;
    // Pointers are taken only after the adding and the sort, which could have moved the cues.
    for (const std::string& cueId : cueIds) {
      created.push_back(FindCue(work, workContext, cueId));
    }
    RebindCueTargetHintsForCues(work, sequenceId, created);
  }
  // Has to come before the events are written, as their positions count from the new start.
  WidenTimecode(*target.timecode, start, end);
  std::vector<std::string> createdIds;
  for (const PlannedEvent& planned : events) {
    const std::string& eventId = (*ids)[planned.reservationIndex];
    std::string cueId =
        planned.newCueKey ? newCueIds.at(*planned.newCueKey) : planned.existingCueId;
    Event event = NewEvent(eventId, planned.absoluteSeconds - start, canonical, std::move(cueId));
    event.nativeRegionId = NativeRegionIdFor(work, *target.timecode, event);
    target.track->events.push_back(std::move(event));
    if (!workContext.MarkCreated(work, eventId, ProductObjectKind::kEvent, trackId)) {
      return {};
    }
    createdIds.push_back(eventId);
  }
  // Only timecodes and sequences change; the selection (and its observers) stays the caller's.
  project.timecodes = std::move(work.timecodes);
  // Pointers into the earlier timecodes and sequences end with these moves, so callers must find
  // their objects again by id.
  project.sequences = std::move(work.sequences);
  context = std::move(workContext);
  return createdIds;
}

std::optional<std::vector<std::int32_t>> PlanEventCopyLaneOffsets(
    const ShowProject& project, const std::vector<std::string>& trackIds,
    std::string_view anchorTrackId) {
  std::vector<std::int32_t> offsets;
  if (trackIds.empty()) {
    return offsets;
  }
  // The first track decides the timecode; a track from another one gives nullopt, which differs
  // from the empty list returned for no tracks.
  const Timecode* frame = FindTimecodeForTrack(project, trackIds.front());
  if (frame == nullptr) {
    return std::nullopt;
  }
  std::unordered_map<std::string_view, std::int32_t> indexOf;
  for (std::size_t k = 0; k < frame->tracks.size(); ++k) {
    indexOf.emplace(frame->tracks[k].id, static_cast<std::int32_t>(k));
  }
  std::vector<std::int32_t> indices;
  for (const std::string& id : trackIds) {
    const auto it = indexOf.find(id);
    if (it == indexOf.end()) {
      return std::nullopt;
    }
    indices.push_back(it->second);
  }
  // Offsets count from the anchor when it is among the copied tracks, else from the topmost one.
  // Lanes 2 and 4 give 0 and 2, or -2 and 0 with the anchor on lane 4.
  std::int32_t base = *std::min_element(indices.begin(), indices.end());
  for (std::size_t i = 0; i < trackIds.size(); ++i) {
    if (trackIds[i] == anchorTrackId) {
      base = indices[i];
      break;
    }
  }
  for (const std::int32_t index : indices) {
    offsets.push_back(index - base);
  }
  return offsets;
}

LanePastePlan PlanLanePaste(const ShowProject& project, std::string_view targetTrackId,
                            double anchorAbsoluteSeconds, const std::vector<LanePasteItem>& items) {
  LanePastePlan plan;
  const Timecode* timecode =
      targetTrackId.empty() ? nullptr : FindTimecodeForTrack(project, targetTrackId);
  if (timecode == nullptr) {
    plan.status = "Select an editable target track before pasting events";
    return plan;
  }
  if (std::string refusal = StateRefusal("Timecode", timecode->name, timecode->state);
      !refusal.empty()) {
    plan.status = std::move(refusal);
    return plan;
  }
  // The timecode was looked up through this track, so the search is expected to find it; the
  // iterator is used without a test.
  const auto targetIt =
      std::find_if(timecode->tracks.begin(), timecode->tracks.end(),
                   [&](const TimecodeTrack& track) { return track.id == targetTrackId; });
  const auto t = static_cast<std::int64_t>(targetIt - timecode->tracks.begin());
  const auto count = static_cast<std::int64_t>(timecode->tracks.size());
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  std::vector<std::int32_t> offsets;
  for (const LanePasteItem& item : items) {
    lo = std::min<std::int64_t>(lo, item.laneOffset);
    hi = std::max<std::int64_t>(hi, item.laneOffset);
    offsets.push_back(item.laneOffset);
  }
  // In a timecode of five tracks with the target at index 1, offsets from -2 to 1 fail: two tracks
  // are needed above and only one is there.
  if (t + lo < 0 || t + hi >= count) {
    plan.status = "Pasting at '" + targetIt->name + "' needs " + std::to_string(-lo) +
                  " track(s) above and " + std::to_string(hi) + " below; the timecode has " +
                  std::to_string(t) + " above and " + std::to_string(count - t - 1) + " below";
    return plan;
  }
  // Sorted and without repeats, so each lane is checked once and the topmost one that refuses is
  // reported.
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  for (const std::int32_t offset : offsets) {
    const TimecodeTrack& lane = timecode->tracks[static_cast<std::size_t>(t + offset)];
    if (std::string refusal = StateRefusal("Track", lane.name, lane.state); !refusal.empty()) {
      plan.status = std::move(refusal);
      return plan;
    }
  }
  std::unordered_set<std::string_view> lanes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double absolute = anchorAbsoluteSeconds + items[i].positionOffsetSeconds;
    // One event before the project start refuses the whole paste, while one in a region that is
    // not editable is only skipped and counted.
    if (!std::isfinite(absolute) || absolute < 0.0) {
      plan.status = "Pasted events would start before the project start";
      plan.entries.clear();
      return plan;
    }
    if (!IsProspectiveEventPositionEditable(project, *timecode, absolute)) {
      ++plan.skippedCount;
      continue;
    }
    const TimecodeTrack& lane = timecode->tracks[static_cast<std::size_t>(t + items[i].laneOffset)];
    // The item index is kept because skipped items make the entries fall out of step with the
    // items.
    plan.entries.push_back({i, lane.id, absolute});
    lanes.insert(lane.id);
  }
  plan.trackCount = lanes.size();
  return plan;
}

std::vector<EventSelectionEntry> PasteEventsOnLanes(ShowProject& project,
                                                    ModelMutationContext& context,
                                                    const LanePastePlan& plan,
                                                    const std::vector<LanePasteItem>& items) {
  if (!plan.status.empty() || plan.entries.empty()) {
    return {};
  }
  // Built on copies that replace the model only when every entry is in.
  ShowProject work = project;
  ModelMutationContext workContext = context;
  std::vector<EventSelectionEntry> pasted;
  std::string preferredPrimary;
  for (const LanePastePlanEntry& entry : plan.entries) {
    // Looked up for each entry, because an earlier one may have widened the timecode. With offset
    // 10, an event at 7 gets -3; the start is then 7, and the next one at 8 gets 1.
    const Timecode* timecode = FindTimecodeForTrack(work, entry.trackId);
    if (entry.itemIndex >= items.size() || timecode == nullptr) {
      return {};
    }
    const LanePasteItem& item = items[entry.itemIndex];
    const double relative = entry.absoluteSeconds - timecode->offsetSeconds;
    // A copied cue number is used as it stands, even when empty. Otherwise the number is worked
    // out on the working copy, which already holds the events and cues of earlier entries.
    const std::optional<double> cueNumber =
        item.hasCopiedCue ? item.cueNumber
                          : ResolveTrackCueAssignment(work, entry.trackId, relative);
    const Event* event =
        AddEventWithCue(work, workContext, entry.trackId, relative, item.token, cueNumber);
    if (event == nullptr) {
      return {};
    }
    const std::string eventId = event->id;
    SetEventToken(work, workContext, eventId, item.token);
    if (item.fadeOverride) {
      SetEventFadeOverride(work, workContext, eventId, *item.fadeOverride);
    }
    pasted.push_back({entry.trackId, eventId});
    // The first event on the target lane becomes primary; with none there, the first pasted event
    // does.
    if (preferredPrimary.empty() && item.laneOffset == 0) {
      preferredPrimary = eventId;
    }
  }
  project.timecodes = std::move(work.timecodes);
  project.sequences = std::move(work.sequences);
  context = std::move(workContext);
  // Comes after the moves, since the new events are not in the project before them.
  SelectEventsFromEntries(project, pasted,
                          preferredPrimary.empty() ? pasted.front().eventId : preferredPrimary);
  return pasted;
}

}  // namespace vlt3
