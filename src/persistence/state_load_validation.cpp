/*
 * Decides whether a project read from the state text is accepted, and adjusts it on the way.
 * ValidateLoadedProjectModel first checks the metadata, restores colours and applies defaults,
 * then builds one LoadIndex that the Check functions share and fill. Sequences have to be checked
 * before timecodes, because the cue checks record the cue numbers that event hints are looked up
 * against. The first broken rule ends the work with false and its text in `error`.
 * LoadedEntityIndex resolves ids to positions for these checks, and EventTokenFacts keeps the
 * facts of a bounded number of event tokens.
 */
#include "persistence/state_load_validation.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/event_tokens.h"
#include "model/text_words.h"
#include "model/validation_policies.h"
#include "persistence/state_text_schema.h"

namespace vlt3 {
namespace {

// Cue number keys (below) in an open-addressed table of the keys themselves: no allocation per
// cue. Sized for every cue of the load up front, so it never grows.
class CueNumberSet {
 public:
  // `expected` is the most keys that may be inserted. The slot count is a power of two, at least
  // 16 and at least twice `expected`: 10 cues take 16, then 32 slots, since 16 is below 20.
  explicit CueNumberSet(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < expected * 2) slots *= 2;
    // Filling with kEmpty is what marks a slot as free; a zero fill would not do, because the
    // probes compare with kEmpty.
    slots_.assign(slots, kEmpty);
  }

  // False when the key was there already.
  bool Insert(std::uint64_t key) {
    // Linear probing: a taken slot sends the search to the next one, and the mask wraps it to slot
    // 0 after the last. The loop has no other bound, so it ends only because at least half the
    // slots stay empty.
    for (std::size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == kEmpty) {
        slots_[i] = key;
        return true;
      }
    }
  }

  bool Contains(std::uint64_t key) const {
    // Stopping at the first empty slot is correct because keys are never removed; a removal would
    // have to keep the probe chains unbroken.
    for (std::size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return true;
      if (slots_[i] == kEmpty) return false;
    }
  }

 private:
  // No key has every bit set: thousandths take 24 bits, the sequence index the rest.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  // The low bits of a product depend only on the low bits of the key, which hold the cue number.
  // Without the shift, cue 1 of every sequence would start at the same slot in a table of up to
  // 2^24 slots; the upper half of the product also mixes in the sequence index. The mask needs a
  // power-of-two slot count.
  std::size_t Start(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
  }

  std::vector<std::uint64_t> slots_;
};

// What the checks look up beyond the reader's entity index.
struct LoadIndex {
  // Takes its sizes and the project id from the project as it stands, so it is built after
  // EnsureDefaults and after the check for an empty project id.
  LoadIndex(const ShowProject& project, const LoadedEntityIndex& loaded)
      : entities(loaded),
        checkUniqueIds(loaded.HasSharedIds() || loaded.Contains(project.project_id)),
        cueNumbers(project.CountCues()),
        nativeGuids(project.native_marker_regions.size()) {
    // The project id goes in before any record's, so a record that carries the same id is refused
    // as the duplicate. Without shared ids this index stays empty and the cost of filling it is
    // saved.
    if (checkUniqueIds) {
      entityIds =
          TextIdIndex<bool>(1 + project.native_marker_regions.size() + project.sequences.size() +
                            project.CountCues() + project.timecodes.size() + project.CountTracks() +
                            project.CountEvents());
      entityIds.Insert(project.project_id, true);
    }
  }

  // Held by reference: the reader's index must outlive this object.
  const LoadedEntityIndex& entities;
  // The reader saw every entity id: only when two records (or a record and the project) share
  // one are the ids gathered again in the order of the checks, so the refusal names the record
  // that the checks reach second.
  bool checkUniqueIds;
  TextIdIndex<bool> entityIds;
  // Kept apart from the entity ids, so a display profile may have the same id as a sequence or
  // track. The bool values carry no meaning here; only the presence of an id counts.
  TextIdIndex<bool> displayProfileIds;
  // Sequence index and cue number in thousandths, one key.
  CueNumberSet cueNumbers;
  // GUIDs are compared with each other only, not with entity ids.
  TextIdIndex<bool> nativeGuids;
};

// The result is false in every case, so that a check can set the text and leave in one return
// statement.
bool Fail(std::string& error, std::string_view text) {
  error.assign(text);
  return false;
}

// The isfinite test is needed for infinity, which would pass the comparison; NaN fails both.
bool IsFiniteNonNegative(double value) { return std::isfinite(value) && value >= 0.0; }

// Finite and either 0 or more, or -1 for "not set".
bool IsOptionalTimeValue(double value) {
  // The -1 is matched within kModelEpsilon, so a small rounding error does not turn "not set" into
  // a refusal. Other negative values are refused.
  return std::isfinite(value) && (value >= 0.0 || std::fabs(value + 1.0) <= kModelEpsilon);
}

// Rounds instead of truncating: a product that lands just below 1001 because of binary fractions
// would otherwise become 1000 and collide with another cue.
std::int64_t CueThousandths(double number) { return std::llround(number * 1000.0); }

// Valid cue numbers are below 2^24 thousandths.
std::uint64_t CueNumberKey(std::size_t sequenceIndex, double number) {
  // Sequence index 2 and cue 1.5 give 2 * 16777216 + 1500 = 33555932. The number must have been
  // checked first: a negative or larger one would spill into the bits of the sequence index and
  // could match a cue of another sequence.
  return (static_cast<std::uint64_t>(sequenceIndex) << 24) |
         static_cast<std::uint64_t>(CueThousandths(number));
}

// An empty id sets `emptyText`; an id that another record checked before holds sets "duplicate
// entity id".
bool CheckEntityId(LoadIndex& index, std::string_view id, std::string_view emptyText,
                   std::string& error) {
  if (id.empty()) return Fail(error, emptyText);
  // All record kinds checked through here share one set of ids, so a cue and a track with the same
  // id collide too. When checkUniqueIds is false nothing is inserted, since the reader's index has
  // already ruled out a repeat.
  if (index.checkUniqueIds && !index.entityIds.Insert(id, true).second) {
    return Fail(error, "Project model has duplicate entity id");
  }
  return true;
}

bool IsValidNotes(std::string_view text) {
  return IsTextValidForPolicy(TextValidationPolicyId::kNotesFreeText, text);
}

// Has to run through all profiles before it can judge the active id, which may name any of them.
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
  // An empty active id is accepted and means that no profile has to exist for it.
  if (!project.active_display_profile_id.empty() &&
      !index.displayProfileIds.Contains(project.active_display_profile_id)) {
    return Fail(error, "Project model has missing active display profile");
  }
  return true;
}

// The precision check must stay ahead of the key: CueNumberKey relies on a number in the valid
// range. A cue that passes leaves its number in index.cueNumbers for the later hint checks.
bool CheckCue(std::size_t sequenceIndex, const Cue& cue, LoadIndex& index, std::string& error) {
  if (!CheckEntityId(index, cue.id, "Project model has cue with empty id", error)) return false;
  if (!IsCueNumberAtStoredPrecision(cue.number)) {
    return Fail(error, "Project model has invalid cue number");
  }
  // Numbers are unique within a sequence only. Cue 1 in sequences 0 and 1 gives the keys 1000 and
  // 16778216, which do not collide.
  if (!index.cueNumbers.Insert(CueNumberKey(sequenceIndex, cue.number))) {
    return Fail(error, "Project model has duplicate cue number");
  }
  if (!IsValidEntityName(cue.name)) return Fail(error, "Project model has invalid cue name");
  if (!IsFiniteNonNegative(cue.fade)) return Fail(error, "Project model has invalid cue fade");
  // Fade out and delay out may be -1 for "not set"; fade, delay and follow time have no such value
  // and must be 0 or more.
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

// The position `s` goes into the cue number keys. CheckEvent rebuilds these keys from the `outer`
// value of the reader's index, so both must count sequences in the same order.
bool CheckSequences(const ShowProject& project, LoadIndex& index, std::string& error) {
  for (std::size_t s = 0; s < project.sequences.size(); ++s) {
    const Sequence& sequence = project.sequences[s];
    if (!CheckEntityId(index, sequence.id, "Project model has sequence with empty id", error)) {
      return false;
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
    if (!CheckEntityId(index, entry.id, "Project model has native marker/region with empty id",
                       error)) {
      return false;
    }
    // An empty GUID and a repeated one are refused with the same text. The empty test comes first,
    // so an empty GUID is not inserted.
    if (entry.guid.empty() || !index.nativeGuids.Insert(entry.guid, true).second) {
      return Fail(error, "Project model has invalid native marker/region GUID");
    }
    if (!IsValidNativeMarkerRegionKind(entry.kind)) {
      return Fail(error, "Project model has invalid native marker/region kind");
    }
    // Names of native entries follow the cue command rule, not the entity name rule used for
    // sequences, cues and tracks.
    if (!IsValidCueCommand(entry.name)) {
      return Fail(error, "Project model has invalid native marker/region name");
    }
    // Start and end may be equal, which a marker needs. Both are known to be finite before they
    // are compared.
    if (!IsFiniteNonNegative(entry.startSeconds) || !IsFiniteNonNegative(entry.endSeconds) ||
        entry.startSeconds > entry.endSeconds) {
      return Fail(error, "Project model has invalid native marker/region time bounds");
    }
    // A marker is a point in time, so its end may differ from its start by kModelEpsilon at most;
    // a region may have any length, including none.
    if (entry.kind == NativeMarkerRegionKind::kMarker &&
        std::fabs(entry.endSeconds - entry.startSeconds) > kModelEpsilon) {
      return Fail(error, "Project model has invalid native marker duration");
    }
    // -1 is the lowest number accepted, here and for the lane number below.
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

// `trackSequence` is the index of the track's sequence, null for none. The reader refused an
// empty or unsupported token, a malformed hint, a hint beside a cue id and cue data on a token
// that cannot target a cue; a token is stored as its canonical token.
bool CheckEvent(const ShowProject& project, const TimecodeTrack& track,
                const std::size_t* trackSequence, const Event& event,
                const TextIdIndex<bool>& memberships, LoadIndex& index, std::string& error) {
  if (!CheckEntityId(index, event.id, "Project model has event with empty id", error)) {
    return false;
  }
  if (!IsFiniteNonNegative(event.positionSeconds)) {
    return Fail(error, "Project model has invalid event position");
  }
  // A hint names a cue by sequence and number because that cue does not exist yet. Once the cue is
  // there, the event should hold its id instead.
  if (event.cue_target_hint) {
    const CueTargetHint& hint = *event.cue_target_hint;
    if (!track.sequenceId.empty() && track.sequenceId != hint.sequenceId) {
      return Fail(error, "Project model event cue_target_hint is outside track sequence context");
    }
    const LoadedEntityPlace* hintSequence =
        index.entities.Find(LoadedEntityKind::kSequence, hint.sequenceId);
    if (hint.sequenceId == track.sequenceId && hintSequence != nullptr) {
      // For sequence index 1 and cue 5 the key is 16777216 + 5000 = 16782216. The lookup is
      // reliable only because CheckSequences has already inserted the numbers of all cues.
      if (index.cueNumbers.Contains(CueNumberKey(hintSequence->outer, hint.cueNumber))) {
        return Fail(error, "Project model has stale cue_target_hint for an available cue");
      }
    }
  }
  if (!event.cueId.empty()) {
    const LoadedEntityPlace* cue = index.entities.Find(LoadedEntityKind::kCue, event.cueId);
    if (cue == nullptr) return Fail(error, "Project model has event with missing cue target");
    // For a cue, `outer` is the index of the sequence that owns it. A track without a sequence
    // cannot hold an event with a cue id, even when the cue exists.
    if (trackSequence == nullptr || cue->outer != *trackSequence) {
      return Fail(error, "Project model has event cue target outside track sequence");
    }
  }
  if (!event.nativeRegionId.empty()) {
    const LoadedEntityPlace* place =
        index.entities.Find(LoadedEntityKind::kNativeMarkerRegion, event.nativeRegionId);
    // For a native entry, `outer` is its position in native_marker_regions, so that list must not
    // be reordered between reading and this check.
    const NativeMarkerRegion* region =
        place == nullptr ? nullptr : &project.native_marker_regions[place->outer];
    // The entry must exist, be a region and not a marker, and be a member of this event's
    // timecode. Membership in another timecode is not enough, and all three cases give the same
    // text.
    if (region == nullptr || region->kind != NativeMarkerRegionKind::kRegion ||
        !memberships.Contains(event.nativeRegionId)) {
      return Fail(error, "Project model has event with missing native region");
    }
    // Whether it still holds the event is settled by the model load, which knows the offset.
  }
  if (!IsOptionalTimeValue(event.fadeOverwrite)) {
    return Fail(error, "Project model has invalid event fade override");
  }
  if (!IsValidEntityState(event.state)) return Fail(error, "Project model has invalid event state");
  return true;
}

// A hint only waits for a cue of its own track's sequence; the others are dropped as the events
// are checked. The reader refused an empty or unsupported default token.
bool CheckTrack(const ShowProject& project, TimecodeTrack& track,
                const TextIdIndex<bool>& memberships, LoadIndex& index, std::string& error) {
  if (!CheckEntityId(index, track.id, "Project model has track with empty id", error)) {
    return false;
  }
  if (!IsValidEntityName(track.name)) return Fail(error, "Project model has invalid track name");
  // A null `sequence` stands for two cases, no sequence id and an unknown one. The test that
  // follows separates them, so that after it null means "none".
  const LoadedEntityPlace* sequence =
      track.sequenceId.empty() ? nullptr
                               : index.entities.Find(LoadedEntityKind::kSequence, track.sequenceId);
  if (!track.sequenceId.empty() && sequence == nullptr) {
    return Fail(error, "Project model has track with missing sequence");
  }
  if (!IsValidEntityState(track.state)) return Fail(error, "Project model has invalid track state");
  if (!IsValidTrackCueAssignmentMode(track.cueAssignmentMode)) {
    return Fail(error, "Project model has invalid track cue assignment mode");
  }
  // Checked whatever the cue assignment mode is, so the number must be valid even in a mode that
  // does not use it.
  if (!IsCueNumberAtStoredPrecision(track.staticCueNumber)) {
    return Fail(error, "Project model has invalid track static cue number");
  }
  // The 0 is only a filler: without a sequence the pointer below is null and the index is not
  // read. The pointer refers to this local variable and is valid for the event loop only.
  const std::size_t sequenceIndex = sequence == nullptr ? 0 : sequence->outer;
  const std::size_t* trackSequence = sequence == nullptr ? nullptr : &sequenceIndex;
  for (Event& event : track.events) {
    // Must come before CheckEvent, which refuses the whole project for a hint outside the track's
    // sequence. Dropping the hint here lets the load go on; the event itself stays.
    if (event.cue_target_hint &&
        (track.sequenceId.empty() || event.cue_target_hint->sequenceId != track.sequenceId)) {
      event.cue_target_hint.reset();
    }
    if (!CheckEvent(project, track, trackSequence, event, memberships, index, error)) {
      return false;
    }
  }
  return true;
}

// Within a timecode the memberships are gathered before the tracks are checked, because the events
// look up their native regions in them.
bool CheckTimecodes(ShowProject& project, LoadIndex& index, std::string& error) {
  for (Timecode& timecode : project.timecodes) {
    if (!CheckEntityId(index, timecode.id, "Project model has timecode with empty id", error)) {
      return false;
    }
    // A timecode may have an empty name, which passes without asking IsValidEntityName.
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
    // Equal bounds are refused too: offset 0 with end 0 fails. The finite checks above keep NaN
    // and infinity out of this comparison.
    if (!(timecode.offsetSeconds < timecode.endSeconds)) {
      return Fail(error, "Project model has invalid timecode bounds");
    }
    if (!IsValidEntityState(timecode.state)) {
      return Fail(error, "Project model has invalid timecode state");
    }
    // Each range is checked by itself; its position is not compared with the bounds of the
    // timecode or with other ranges.
    for (const TimeRange& range : timecode.ranges) {
      if (!CheckEntityId(index, range.id, "Project model has range with empty id", error)) {
        return false;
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
    // Made anew for each timecode, so two timecodes may list the same marker or region, but one
    // may not list it twice.
    TextIdIndex<bool> memberships(timecode.markerRegionMemberships.size());
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      if (index.entities.Find(LoadedEntityKind::kNativeMarkerRegion,
                              membership.nativeMarkerRegionId) == nullptr) {
        return Fail(error,
                    "Project model has marker/region membership with missing native "
                    "marker/region");
      }
      if (!memberships.Insert(membership.nativeMarkerRegionId, true).second) {
        return Fail(error, "Project model has duplicate marker/region membership");
      }
    }
    for (TimecodeTrack& track : timecode.tracks) {
      if (!CheckTrack(project, track, memberships, index, error)) return false;
    }
  }
  return true;
}

// Schema 18 stores colour words with bytes exchanged; schema 17 stored them as they are.
void RestoreSchema18Colors(ShowProject& project) {
  // A native entry has two colour words, and both need the exchange. A colour field added to the
  // stored model has to be added to this function as well.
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

// Works on `fresh` in place: colours, defaults and dropped hints change it even when a later check
// fails, so after false it is not the model as read. It is meant to run once per load, since a
// second run would exchange the colour bytes again.
bool ValidateLoadedProjectModel(ShowProject& fresh, const StateTextMetaSeen& seen,
                                const LoadedEntityIndex& entities, std::string& error) {
  if (!seen.schemaVersion) {
    return Fail(error,
                "Project model is missing schema version; recreate saved Veltrac3 project state");
  }
  // A counter absent from the text is told apart from one stored as 0, which is refused further
  // down with its own text.
  if (!seen.nextTimecodeNameOrdinal || !seen.nextSequenceNameOrdinal) {
    return Fail(error, "Project model is missing generated-name metadata");
  }
  // Uses the version seen in the text, not the field in `fresh`, which is set to the current
  // version at the end. Text of another schema version keeps its colours as read.
  if (*seen.schemaVersion == kStateTextSchemaVersion) RestoreSchema18Colors(fresh);
  // Runs ahead of the remaining checks, so whatever it fills in is checked like stored data.
  fresh.EnsureDefaults();
  if (fresh.next_timecode_name_ordinal == 0 || fresh.next_sequence_name_ordinal == 0) {
    return Fail(error, "Project model has invalid generated-name counter");
  }
  if (fresh.project_id.empty()) return Fail(error, "Project model has empty project id");

  LoadIndex index(fresh, entities);
  // The || chain stops at the first failure, so `error` keeps the text of that check and is not
  // overwritten by a later one.
  if (!CheckDisplayProfiles(fresh, index, error) || !CheckSequences(fresh, index, error) ||
      !CheckNativeMarkerRegions(fresh, index, error) || !CheckTimecodes(fresh, index, error)) {
    return false;
  }
  // An empty track id means that the entry has no binding. The lookup asks for a track, so an id
  // that belongs only to another kind of record counts as missing.
  for (const NativeMarkerRegion& entry : fresh.native_marker_regions) {
    if (!entry.trackId.empty() &&
        entities.Find(LoadedEntityKind::kTrack, entry.trackId) == nullptr) {
      return Fail(error, "Project model has native marker/region with missing track binding");
    }
  }
  // The events' native regions stay as stored: which region holds an event depends on REAPER's
  // project time offset, which the text does not carry, so the model load settles them.
  fresh.schema_version = kStateTextSchemaVersion;
  // Success leaves `error` empty, so text from an earlier call does not linger.
  error.clear();
  return true;
}

// The caller supplies both texts, so that the refusal names its own kind of record. On success the
// id stays in `ids`, which CheckDisplayProfiles uses afterwards to find the active profile.
bool RememberUniqueId(TextIdIndex<bool>& ids, std::string_view id, std::string_view emptyText,
                      std::string_view duplicateText, std::string& error) {
  if (id.empty()) return Fail(error, emptyText);
  if (!ids.Insert(id, true).second) return Fail(error, duplicateText);
  return true;
}

// The first record with an id goes into ids_. A later one of another kind goes into a separate
// index for that kind, created when first needed; a repeat of the first record's kind is not
// stored, only noted in sharedIds_. If "a" is a sequence and then a cue, ids_ holds the sequence
// and laterKinds_ the cue.
void LoadedEntityIndex::Add(std::string_view id, std::uint32_t tag,
                            const LoadedEntityPlace& place) {
  const auto [first, added] = ids_.Insert(id, tag, place);
  if (added) return;
  sharedIds_ = true;
  if (first->kind == place.kind) return;
  std::optional<TextIdIndex<LoadedEntityPlace>>& later =
      laterKinds_[static_cast<std::size_t>(place.kind)];
  if (!later) later.emplace();
  later->Insert(id, place);
}

// An id missing from ids_ is in no other index either, so null can be returned at once. If the
// first record has another kind, the index for the wanted kind decides: with "a" as above, asking
// for the cue skips the sequence and finds the cue there.
const LoadedEntityPlace* LoadedEntityIndex::Find(LoadedEntityKind kind, std::string_view id) const {
  const LoadedEntityPlace* first = ids_.Find(id);
  if (first == nullptr || first->kind == kind) return first;
  const std::optional<TextIdIndex<LoadedEntityPlace>>& later =
      laterKinds_[static_cast<std::size_t>(kind)];
  return later ? later->Find(id) : nullptr;
}

// ClampCueNumber must leave the number as it is, within kModelEpsilon. The validity test comes
// first, so the clamp cannot turn an invalid number into an accepted one.
bool IsCueNumberAtStoredPrecision(double number) {
  return IsValidCueNumber(number) && std::fabs(ClampCueNumber(number) - number) <= kModelEpsilon;
}

// A token is canonical when the conversion gives back the same text; the empty text is refused
// without converting it.
bool IsCanonicalEventToken(std::string_view token) {
  return !token.empty() && CanonicalEventToken(token) == token;
}

// The returned reference is for immediate use: a later call with an unknown text may overwrite the
// entry it refers to.
const EventTokenFacts::Facts& EventTokenFacts::Learn(std::string_view text) {
  // A plain scan is enough because known_ holds at most kRemembered entries. A hit skips the
  // conversion and does not change which entry is replaced next.
  for (const Facts& facts : known_) {
    if (SameText(facts.text, text)) return facts;
  }
  const std::string_view canonical = CanonicalEventToken(text);
  Facts learned{std::string(text), canonical, EventTokenCanTargetCue(canonical)};
  if (known_.size() < kRemembered) return known_.emplace_back(std::move(learned));
  // Once full, entries are replaced in turn, the oldest learned first, however often they were
  // used; the modulo leads from the last entry back to the first.
  Facts& replaced = known_[nextReplaced_];
  nextReplaced_ = (nextReplaced_ + 1) % kRemembered;
  replaced = std::move(learned);
  return replaced;
}

}  // namespace vlt3
