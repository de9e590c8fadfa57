#include "persistence/state_load_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/event_tokens.h"
#include "model/native_mirror.h"
#include "model/validation_policies.h"
#include "persistence/state_text_schema.h"

namespace vlt3 {
namespace {

// Cue number keys (below) in an open-addressed table of the keys themselves: no allocation per
// cue. Sized for every cue of the load up front, so it never grows.
class CueNumberSet {
 public:
  explicit CueNumberSet(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < expected * 2) slots *= 2;
    slots_.assign(slots, kEmpty);
  }

  // False when the key was there already.
  bool Insert(std::uint64_t key) {
    for (std::size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == kEmpty) {
        slots_[i] = key;
        return true;
      }
    }
  }

  bool Contains(std::uint64_t key) const {
    for (std::size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return true;
      if (slots_[i] == kEmpty) return false;
    }
  }

 private:
  // No key has every bit set: thousandths take 24 bits, the sequence index the rest.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  std::size_t Start(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
  }

  std::vector<std::uint64_t> slots_;
};

std::size_t TotalCueIdBytes(const ShowProject& project) {
  std::size_t bytes = 0;
  for (const Sequence& sequence : project.sequences) {
    for (const Cue& cue : sequence.cues) bytes += cue.id.size();
  }
  return bytes;
}

// Everything the checks look up, hashed, so a load stays near linear in the model.
struct LoadIndex {
  explicit LoadIndex(const ShowProject& project)
      : entityIds(1 + project.native_marker_regions.size() + project.sequences.size() +
                  project.CountCues() + project.timecodes.size() + project.CountTracks() +
                  project.CountEvents()),
        sequenceIndex(project.sequences.size()),
        sequenceOfCue(project.CountCues()),
        cueNumbers(project.CountCues()),
        nativeById(project.native_marker_regions.size()),
        nativeGuids(project.native_marker_regions.size()),
        trackIds(project.CountTracks()) {
    cueIdTexts.reserve(TotalCueIdBytes(project));
  }

  TextIdIndex<bool> entityIds;
  TextIdIndex<bool> displayProfileIds;
  TextIdIndex<std::size_t> sequenceIndex;
  // The index of each cue's sequence: sequence ids are unique, so equal indexes are equal ids.
  // Its keys are views into `cueIdTexts`: every event with a cue looks one up, and the ids side
  // by side stay in the cache where the cues themselves would not.
  TextIdIndex<std::size_t> sequenceOfCue;
  std::string cueIdTexts;  // reserved for every cue id, so it never moves
  // Sequence index and cue number in thousandths, one key.
  CueNumberSet cueNumbers;
  TextIdIndex<const NativeMarkerRegion*> nativeById;
  TextIdIndex<bool> nativeGuids;
  TextIdIndex<bool> trackIds;
  EventTokenFacts tokens;
};

bool Fail(std::string& error, std::string_view text) {
  error.assign(text);
  return false;
}

bool IsFiniteNonNegative(double value) { return std::isfinite(value) && value >= 0.0; }

// Finite and either 0 or more, or -1 for "not set".
bool IsOptionalTimeValue(double value) {
  return std::isfinite(value) && (value >= 0.0 || std::fabs(value + 1.0) <= kModelEpsilon);
}

std::int64_t CueThousandths(double number) { return std::llround(number * 1000.0); }

// Valid cue numbers are below 2^24 thousandths.
std::uint64_t CueNumberKey(std::size_t sequenceIndex, double number) {
  return (static_cast<std::uint64_t>(sequenceIndex) << 24) |
         static_cast<std::uint64_t>(CueThousandths(number));
}

bool IsValidNotes(std::string_view text) {
  return IsTextValidForPolicy(TextValidationPolicyId::kNotesFreeText, text);
}

bool CheckDisplayProfiles(const ShowProject& project, LoadIndex& index, std::string& error) {
  for (const DisplayProfile& profile : project.display_profiles) {
    if (!RememberUniqueId(index.displayProfileIds, profile.id,
                          "Project model has empty display profile id",
                          "Project model has duplicate display profile id", error)) {
      return false;
    }
    if (!IsValidEventProjectionMode(profile.projectionMode)) {
      return Fail(error, "Project model has invalid display profile projection mode");
    }
    if (!IsValidOverlayDurationStyle(profile.overlayDurationStyle)) {
      return Fail(error, "Project model has invalid display profile overlay duration style");
    }
    if (!IsValidEventDisplayTextFields(profile.overlayLabelFields)) {
      return Fail(error, "Project model has invalid display profile overlay label fields");
    }
    if (!IsValidEventOverlayTextSizePolicy(profile.overlayTextSizePolicy)) {
      return Fail(error, "Project model has invalid display profile overlay text size policy");
    }
    if (!IsValidEventDisplayTextFields(profile.nativeTextFields)) {
      return Fail(error, "Project model has invalid display profile native text fields");
    }
    if (!IsValidNativeProjectionLaneMode(profile.nativeLaneMode)) {
      return Fail(error, "Project model has invalid display profile native lane mode");
    }
    if (!IsValidNativeProjectionEventScope(profile.nativeEventScope)) {
      return Fail(error, "Project model has invalid display profile native event scope");
    }
  }
  if (!project.active_display_profile_id.empty() &&
      !index.displayProfileIds.Contains(project.active_display_profile_id)) {
    return Fail(error, "Project model has missing active display profile");
  }
  return true;
}

bool CheckCue(std::size_t sequenceIndex, const Cue& cue, LoadIndex& index, std::string& error) {
  if (cue.id.empty()) return Fail(error, "Project model has cue with empty id");
  if (!index.entityIds.Insert(cue.id, true).second) {
    return Fail(error, "Project model has duplicate entity id");
  }
  const std::size_t idStart = index.cueIdTexts.size();
  index.cueIdTexts.append(cue.id);
  const std::string_view id = std::string_view(index.cueIdTexts).substr(idStart);
  if (!index.sequenceOfCue.Insert(id, sequenceIndex).second) {
    return Fail(error, "Project model has duplicate cue id");
  }
  if (!IsCueNumberAtStoredPrecision(cue.number)) {
    return Fail(error, "Project model has invalid cue number");
  }
  if (!index.cueNumbers.Insert(CueNumberKey(sequenceIndex, cue.number))) {
    return Fail(error, "Project model has duplicate cue number");
  }
  if (!IsValidEntityName(cue.name)) return Fail(error, "Project model has invalid cue name");
  if (!IsFiniteNonNegative(cue.fade)) return Fail(error, "Project model has invalid cue fade");
  if (!IsOptionalTimeValue(cue.fadeOut)) {
    return Fail(error, "Project model has invalid cue fade out");
  }
  if (!IsFiniteNonNegative(cue.delay)) return Fail(error, "Project model has invalid cue delay");
  if (!IsOptionalTimeValue(cue.delayOut)) {
    return Fail(error, "Project model has invalid cue delay out");
  }
  if (!IsValidCueTrigger(cue.trigger)) return Fail(error, "Project model has invalid cue trigger");
  if (!IsFiniteNonNegative(cue.followTime)) {
    return Fail(error, "Project model has invalid cue follow time");
  }
  if (!IsValidCueCommand(cue.command)) return Fail(error, "Project model has invalid cue command");
  if (!IsValidNotes(cue.notes)) return Fail(error, "Project model has invalid cue notes");
  return true;
}

bool CheckSequences(const ShowProject& project, LoadIndex& index, std::string& error) {
  for (std::size_t s = 0; s < project.sequences.size(); ++s) {
    const Sequence& sequence = project.sequences[s];
    if (sequence.id.empty()) return Fail(error, "Project model has sequence with empty id");
    if (!index.entityIds.Insert(sequence.id, true).second) {
      return Fail(error, "Project model has duplicate entity id");
    }
    if (!index.sequenceIndex.Insert(sequence.id, s).second) {
      return Fail(error, "Project model has duplicate sequence id");
    }
    if (!IsValidEntityName(sequence.name)) {
      return Fail(error, "Project model has invalid sequence name");
    }
    for (const Cue& cue : sequence.cues) {
      if (!CheckCue(s, cue, index, error)) return false;
    }
  }
  return true;
}

bool CheckNativeMarkerRegions(const ShowProject& project, LoadIndex& index, std::string& error) {
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    if (entry.id.empty()) {
      return Fail(error, "Project model has native marker/region with empty id");
    }
    if (!index.entityIds.Insert(entry.id, true).second) {
      return Fail(error, "Project model has duplicate entity id");
    }
    if (!index.nativeById.Insert(entry.id, &entry).second) {
      return Fail(error, "Project model has duplicate native marker/region id");
    }
    if (entry.guid.empty() || !index.nativeGuids.Insert(entry.guid, true).second) {
      return Fail(error, "Project model has invalid native marker/region GUID");
    }
    if (!IsValidNativeMarkerRegionKind(entry.kind)) {
      return Fail(error, "Project model has invalid native marker/region kind");
    }
    if (!IsValidCueCommand(entry.name)) {
      return Fail(error, "Project model has invalid native marker/region name");
    }
    if (!IsFiniteNonNegative(entry.startSeconds) || !IsFiniteNonNegative(entry.endSeconds) ||
        entry.startSeconds > entry.endSeconds) {
      return Fail(error, "Project model has invalid native marker/region time bounds");
    }
    if (entry.kind == NativeMarkerRegionKind::kMarker &&
        std::fabs(entry.endSeconds - entry.startSeconds) > kModelEpsilon) {
      return Fail(error, "Project model has invalid native marker duration");
    }
    if (entry.displayNumber < -1) {
      return Fail(error, "Project model has invalid native marker/region display number");
    }
    if (!IsValidEntityState(entry.state)) {
      return Fail(error, "Project model has invalid native marker/region state");
    }
    if (entry.laneNumber < -1) {
      return Fail(error, "Project model has invalid native marker/region lane number");
    }
  }
  return true;
}

// `trackSequence` is the index of the track's sequence, null for none.
bool CheckEvent(const Timecode& timecode, const TimecodeTrack& track,
                const std::size_t* trackSequence, const Event& event,
                const TextIdIndex<bool>& memberships, LoadIndex& index, std::string& error) {
  if (!RememberUniqueId(index.entityIds, event.id, "Project model has event with empty id",
                        "Project model has duplicate entity id", error)) {
    return false;
  }
  if (!IsFiniteNonNegative(event.positionSeconds)) {
    return Fail(error, "Project model has invalid event position");
  }
  if (event.token.empty()) return Fail(error, "Project model has empty event token");
  // The token is its own canonical token from here on, so the canonical token's answer is its own.
  const EventTokenFacts::Answers token = index.tokens.Ask(event.token);
  if (token.canonical != event.token) {
    return Fail(error, "Project model has unsupported event token");
  }
  if (event.cue_target_hint) {
    const CueTargetHint& hint = *event.cue_target_hint;
    if (hint.sequenceId.empty() || !IsCueNumberAtStoredPrecision(hint.cueNumber)) {
      return Fail(error, "Project model has invalid cue_target_hint");
    }
    if (!event.cueId.empty()) {
      return Fail(error, "Project model event has both cue_id and cue_target_hint");
    }
    if (!track.sequenceId.empty() && track.sequenceId != hint.sequenceId) {
      return Fail(error, "Project model event cue_target_hint is outside track sequence context");
    }
    const std::size_t* hintSequence = index.sequenceIndex.Find(hint.sequenceId);
    if (hint.sequenceId == track.sequenceId && hintSequence != nullptr) {
      if (index.cueNumbers.Contains(CueNumberKey(*hintSequence, hint.cueNumber))) {
        return Fail(error, "Project model has stale cue_target_hint for an available cue");
      }
    }
  }
  if ((!event.cueId.empty() || event.cue_target_hint.has_value()) && !token.canonicalCanTargetCue) {
    return Fail(error, "Project model event token cannot target stored cue data");
  }
  if (!event.cueId.empty()) {
    const std::size_t* cueSequence = index.sequenceOfCue.Find(event.cueId);
    if (cueSequence == nullptr) {
      return Fail(error, "Project model has event with missing cue target");
    }
    if (trackSequence == nullptr || *cueSequence != *trackSequence) {
      return Fail(error, "Project model has event cue target outside track sequence");
    }
  }
  if (!event.nativeRegionId.empty()) {
    const NativeMarkerRegion* const* region = index.nativeById.Find(event.nativeRegionId);
    if (region == nullptr || (*region)->kind != NativeMarkerRegionKind::kRegion ||
        !memberships.Contains(event.nativeRegionId)) {
      return Fail(error, "Project model has event with missing native region");
    }
    if (!NativeMarkerRegionContainsAbsoluteTime(**region,
                                                timecode.offsetSeconds + event.positionSeconds)) {
      return Fail(error, "Project model has stale event native region membership");
    }
  }
  if (!IsOptionalTimeValue(event.fadeOverwrite)) {
    return Fail(error, "Project model has invalid event fade override");
  }
  if (!IsValidEntityState(event.state)) return Fail(error, "Project model has invalid event state");
  return true;
}

// A hint only waits for a cue of its own track's sequence; the others are dropped as the events
// are checked.
bool CheckTrack(const Timecode& timecode, TimecodeTrack& track,
                const TextIdIndex<bool>& memberships, LoadIndex& index, std::string& error) {
  if (track.id.empty()) return Fail(error, "Project model has track with empty id");
  if (!index.entityIds.Insert(track.id, true).second) {
    return Fail(error, "Project model has duplicate entity id");
  }
  index.trackIds.Insert(track.id, true);
  if (!IsValidEntityName(track.name)) return Fail(error, "Project model has invalid track name");
  if (!track.sequenceId.empty() && !index.sequenceIndex.Contains(track.sequenceId)) {
    return Fail(error, "Project model has track with missing sequence");
  }
  if (!IsValidEntityState(track.state)) return Fail(error, "Project model has invalid track state");
  if (track.defaultToken.empty() ||
      index.tokens.Canonical(track.defaultToken) != track.defaultToken) {
    return Fail(error, track.defaultToken.empty()
                           ? "Project model has empty track default token"
                           : "Project model has unsupported track default token");
  }
  if (!IsValidTrackCueAssignmentMode(track.cueAssignmentMode)) {
    return Fail(error, "Project model has invalid track cue assignment mode");
  }
  if (!IsCueNumberAtStoredPrecision(track.staticCueNumber)) {
    return Fail(error, "Project model has invalid track static cue number");
  }
  const std::size_t* trackSequence =
      track.sequenceId.empty() ? nullptr : index.sequenceIndex.Find(track.sequenceId);
  for (Event& event : track.events) {
    if (event.cue_target_hint &&
        (track.sequenceId.empty() || event.cue_target_hint->sequenceId != track.sequenceId)) {
      event.cue_target_hint.reset();
    }
    if (!CheckEvent(timecode, track, trackSequence, event, memberships, index, error)) {
      return false;
    }
  }
  return true;
}

bool CheckTimecodes(ShowProject& project, LoadIndex& index, std::string& error) {
  for (Timecode& timecode : project.timecodes) {
    if (timecode.id.empty()) return Fail(error, "Project model has timecode with empty id");
    if (!index.entityIds.Insert(timecode.id, true).second) {
      return Fail(error, "Project model has duplicate entity id");
    }
    if (!timecode.name.empty() && !IsValidEntityName(timecode.name)) {
      return Fail(error, "Project model has invalid timecode name");
    }
    if (!std::isfinite(timecode.frameRate) || timecode.frameRate <= 0.0) {
      return Fail(error, "Project model has invalid timecode frame rate");
    }
    if (!IsFiniteNonNegative(timecode.offsetSeconds)) {
      return Fail(error, "Project model has invalid timecode offset");
    }
    if (!IsFiniteNonNegative(timecode.endSeconds)) {
      return Fail(error, "Project model has invalid timecode end");
    }
    if (!(timecode.offsetSeconds < timecode.endSeconds)) {
      return Fail(error, "Project model has invalid timecode bounds");
    }
    if (!IsValidEntityState(timecode.state)) {
      return Fail(error, "Project model has invalid timecode state");
    }
    for (const TimeRange& range : timecode.ranges) {
      if (range.id.empty()) return Fail(error, "Project model has range with empty id");
      if (!index.entityIds.Insert(range.id, true).second) {
        return Fail(error, "Project model has duplicate entity id");
      }
      if (!IsValidEntityName(range.name)) {
        return Fail(error, "Project model has invalid range name");
      }
      if (!IsFiniteNonNegative(range.startSeconds)) {
        return Fail(error, "Project model has invalid range start");
      }
      if (!IsFiniteNonNegative(range.durationSeconds)) {
        return Fail(error, "Project model has invalid range duration");
      }
      if (!IsValidEntityState(range.state)) {
        return Fail(error, "Project model has invalid range state");
      }
    }
    TextIdIndex<bool> memberships(timecode.markerRegionMemberships.size());
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      if (!index.nativeById.Contains(membership.nativeMarkerRegionId)) {
        return Fail(error,
                    "Project model has marker/region membership with missing native "
                    "marker/region");
      }
      if (!memberships.Insert(membership.nativeMarkerRegionId, true).second) {
        return Fail(error, "Project model has duplicate marker/region membership");
      }
    }
    for (TimecodeTrack& track : timecode.tracks) {
      if (!CheckTrack(timecode, track, memberships, index, error)) return false;
    }
  }
  return true;
}

// Schema 18 stores colour words with bytes exchanged; schema 17 stored them as they are.
void RestoreSchema18Colors(ShowProject& project) {
  for (NativeMarkerRegion& entry : project.native_marker_regions) {
    entry.customColor = ExchangeStateColorBytes(entry.customColor);
    entry.displayedColor = ExchangeStateColorBytes(entry.displayedColor);
  }
  for (Timecode& timecode : project.timecodes) {
    for (TimeRange& range : timecode.ranges) range.color = ExchangeStateColorBytes(range.color);
    for (TimecodeTrack& track : timecode.tracks) {
      track.color = ExchangeStateColorBytes(track.color);
    }
  }
}

}  // namespace

bool ValidateLoadedProjectModel(ShowProject& fresh, const StateTextMetaSeen& seen,
                                std::string& error) {
  if (!seen.schemaVersion) {
    return Fail(error,
                "Project model is missing schema version; recreate saved Veltrac3 project state");
  }
  if (!seen.nextTimecodeNameOrdinal || !seen.nextSequenceNameOrdinal) {
    return Fail(error, "Project model is missing generated-name metadata");
  }
  if (*seen.schemaVersion == kStateTextSchemaVersion) RestoreSchema18Colors(fresh);
  fresh.EnsureDefaults();
  if (fresh.next_timecode_name_ordinal == 0 || fresh.next_sequence_name_ordinal == 0) {
    return Fail(error, "Project model has invalid generated-name counter");
  }
  if (fresh.project_id.empty()) return Fail(error, "Project model has empty project id");

  LoadIndex index(fresh);
  index.entityIds.Insert(fresh.project_id, true);
  if (!CheckDisplayProfiles(fresh, index, error) || !CheckSequences(fresh, index, error) ||
      !CheckNativeMarkerRegions(fresh, index, error) || !CheckTimecodes(fresh, index, error)) {
    return false;
  }
  for (const NativeMarkerRegion& entry : fresh.native_marker_regions) {
    if (!entry.trackId.empty() && !index.trackIds.Contains(entry.trackId)) {
      return Fail(error, "Project model has native marker/region with missing track binding");
    }
  }
  // Only a timecode with memberships can resolve an event's region: the checks above refused any
  // event naming a region outside them, so without any the stored regions (none) already hold.
  const bool hasMemberships = std::any_of(
      fresh.timecodes.begin(), fresh.timecodes.end(),
      [](const Timecode& timecode) { return !timecode.markerRegionMemberships.empty(); });
  if (hasMemberships) RefreshEventNativeRegionMemberships(fresh);
  fresh.schema_version = kStateTextSchemaVersion;
  error.clear();
  return true;
}

bool RememberUniqueId(TextIdIndex<bool>& ids, std::string_view id, std::string_view emptyText,
                      std::string_view duplicateText, std::string& error) {
  if (id.empty()) return Fail(error, emptyText);
  if (!ids.Insert(id, true).second) return Fail(error, duplicateText);
  return true;
}

bool IsCueNumberAtStoredPrecision(double number) {
  return IsValidCueNumber(number) && std::fabs(ClampCueNumber(number) - number) <= kModelEpsilon;
}

bool IsCanonicalEventToken(std::string_view token) {
  return !token.empty() && CanonicalEventToken(token) == token;
}

const EventTokenFacts::Facts& EventTokenFacts::Learn(std::string_view text) {
  for (const Facts& facts : known_) {
    if (facts.text == text) return facts;
  }
  const std::string_view canonical = CanonicalEventToken(text);
  Facts learned{std::string(text), canonical, EventTokenCanTargetCue(canonical)};
  if (known_.size() < kRemembered) return known_.emplace_back(std::move(learned));
  Facts& replaced = known_[nextReplaced_];
  nextReplaced_ = (nextReplaced_ + 1) % kRemembered;
  replaced = std::move(learned);
  return replaced;
}

}  // namespace vlt3
