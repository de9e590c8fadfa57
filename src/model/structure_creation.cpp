/*
 * Creates timecodes, sequences, tracks and time ranges in a ShowProject and gives them ids,
 * default names, colours and start offsets. Overloads without a ModelMutationContext draw
 * generated ids from the project's own counter; those with one reserve the id in the context,
 * append the record and then publish it, taking the record back if that fails. Creations of
 * several records run through StructureBuild, which undoes the whole group when one publication
 * fails. Returned pointers refer into the project's vectors, so a later append or sort there can
 * invalidate them.
 */
#include "model/structure_creation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "model/active_entities.h"
#include "model/colour_palettes.h"
#include "model/editability.h"
#include "model/external_ids.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/timecode_bounds.h"
#include "model/tolerant_order.h"
#include "model/track_sequence_binding.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr std::size_t kMaxDefaultNameBytes = 127;
// Both the grid on which new timecodes are placed and the length assumed for a timecode whose
// stored end cannot be used.
constexpr double kHourSeconds = 3600.0;
constexpr char kReserveIdsText[] = "Couldn't reserve Product ids";
constexpr char kNoRoomForTimecodeText[] = "No room for a new timecode after the last one";

// The whitespace of the "C" locale, compared by hand so that neither the current locale nor a
// negative char matters.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number after "<base> " when it counts for the next default name. Values that leave no room
// for one more in an int are not counted, so the next name never overflows.
std::optional<int> CountedNameSuffix(std::string_view name, std::string_view base) {
  // The size test comes first and keeps name[base.size()] in range. With the base "Track", "Track
  // " is refused here and "Track 7" goes on.
  if (name.size() <= base.size() + 1 || !name.starts_with(base) || name[base.size()] != ' ') {
    return std::nullopt;
  }
  std::string_view rest = name.substr(base.size() + 1);
  // Extra blanks and one plus sign are tolerated, so "Track   +7" counts as 7, while "Track ++7"
  // keeps a plus and fails the digit test.
  while (!rest.empty() && IsBlank(rest.front())) {
    rest.remove_prefix(1);
  }
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    if (rest.front() == '-') {
      return std::nullopt;  // below 1 whatever the digits
    }
    rest.remove_prefix(1);
  }
  // all_of is true for an empty range, so a rest with nothing left, as in "Track +", is refused by
  // its own test.
  if (rest.empty() ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int value = 0;
  // Leading zeros are harmless: "Track 007" counts as 7. "Track 0" is refused by the lower limit,
  // and digits too large for an int come back as an error.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end != rest.data() + rest.size() || value < 1 ||
      value == std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return value;
}

// Cuts at most `limit` bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& text, std::size_t limit) {
  if (text.size() <= limit) {
    return;
  }
  // text[cut] is the first byte to go. While it is a continuation byte the cut would fall inside a
  // character, so it moves back to the lead byte. With a limit of 127 and a three-byte character
  // at bytes 126 to 128, the cut ends at 126 and the whole character is dropped.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  text.resize(cut);
}

// Ordinals count from 1, so a zero is lifted before a name is drawn. Other values stay, which
// makes repeated calls harmless.
void RaiseNameOrdinals(ShowProject& project) {
  for (std::uint64_t* ordinal :
       {&project.next_timecode_name_ordinal, &project.next_sequence_name_ordinal}) {
    if (*ordinal == 0) {
      *ordinal = 1;
    }
  }
}

// "REAPER <kind> <n>"; the ordinal only grows.
std::string ConsumeGeneratedName(std::uint64_t& ordinal, std::string_view kindWord) {
  // An ordinal of 4 gives "REAPER Timecode 4" and leaves 5 behind; 0 is read as 1.
  const std::uint64_t taken = ordinal == 0 ? 1 : ordinal;
  // At the largest value the ordinal stays put instead of wrapping to 0.
  ordinal = taken == std::numeric_limits<std::uint64_t>::max() ? taken : taken + 1;
  return "REAPER " + std::string(kindWord) + " " + std::to_string(taken);
}

// Only an empty name draws from an ordinal; a given name is copied and leaves both untouched. A
// generated name is not compared with the names already in the project, so it is no unique key.
std::string NameOrGenerated(ShowProject& project, std::string_view name, bool sequence) {
  if (!name.empty()) {
    return std::string(name);
  }
  RaiseNameOrdinals(project);
  return sequence ? ConsumeGeneratedName(project.next_sequence_name_ordinal, "Sequence")
                  : ConsumeGeneratedName(project.next_timecode_name_ordinal, "Timecode");
}

// Far enough out an hour added to the offset is lost to rounding, and a saturated end leaves no
// finite slot at all: such a timecode would not end after its offset and the saved show would
// not load. Past the latest offset the timecode could not be shown to the console either.
bool HasRoomForNewTimecode(double offsetSeconds) {
  // A NaN offset fails the first comparison. The last one catches lost additions: near 1e20
  // neighbouring doubles are 16384 apart, so 1e20 + 3600 is 1e20 again.
  return offsetSeconds <= kMaxTimecodeOffsetSeconds &&
         std::isfinite(offsetSeconds + kNewTimecodeLengthSeconds) &&
         offsetSeconds + kNewTimecodeLengthSeconds > offsetSeconds;
}

// The end is absolute like the offset, so it has to include it. The offset is taken as given;
// judging it is the caller's part.
Timecode NewTimecode(std::string id, std::string name, double offsetSeconds) {
  Timecode timecode;
  timecode.id = std::move(id);
  timecode.name = std::move(name);
  timecode.frameRate = 30.0;
  timecode.offsetSeconds = offsetSeconds;
  timecode.endSeconds = offsetSeconds + kNewTimecodeLengthSeconds;
  return timecode;
}

Sequence NewSequence(std::string id, std::string name) {
  Sequence sequence;
  sequence.id = std::move(id);
  sequence.name = std::move(name);
  return sequence;
}

// Only fills in the record: nothing here checks that sequenceId names a stored sequence, and
// authoredFields stays empty until MarkAuthoredTrackFields is called.
TimecodeTrack NewTrack(std::string id, std::string_view name, std::string_view sequenceId,
                       int color, std::string_view reaperTrackGuid) {
  TimecodeTrack track;
  track.id = std::move(id);
  track.name = std::string(name);
  track.sequenceId = std::string(sequenceId);
  track.color = color;
  track.defaultToken = "Goto";
  track.cueAssignmentMode = TrackCueAssignmentMode::kInsert;
  track.staticCueNumber = 1.0;
  track.reaperTrackGuid = std::string(reaperTrackGuid);
  return track;
}

// What the user set when creating a track with explicit values.
void MarkAuthoredTrackFields(TimecodeTrack& track) {
  // An empty value counts as not set: passing false removes the field from the set instead of
  // adding it.
  SetAuthoredField(track.authoredFields, "name", !track.name.empty());
  SetAuthoredField(track.authoredFields, "sequenceId", !track.sequenceId.empty());
}

// The index of a timecode as the context knows it, used for choosing a track colour. An unknown id
// or a negative position gives 0; without that test a negative value would turn into a huge index
// in the cast.
std::size_t ContextPosition(const ModelMutationContext& context, std::string_view id) {
  const ProductIdentityRecord* record = context.Find(id);
  return record == nullptr || record->position[0] < 0
             ? 0
             : static_cast<std::size_t>(record->position[0]);
}

// A track holds no link to its timecode, so the owner is taken from the track's identity record.
// The result is null when the id has no record.
const Timecode* OwningTimecode(const ShowProject& project, const ModelMutationContext& context,
                               std::string_view trackId) {
  const ProductIdentityRecord* record = context.Find(trackId);
  return record == nullptr ? nullptr : FindTimecode(project, context, record->ownerId);
}

// Appends the record and publishes it; a failed publication takes it back.
template <typename Record>
bool AppendPublished(ShowProject& project, ModelMutationContext& context, std::vector<Record>& list,
                     Record record, ProductObjectKind kind, std::string_view ownerId) {
  // Copied first because the record is moved away on the next line and its id is still needed for
  // publishing.
  const std::string id = record.id;
  // The record is in the list before MarkCreated is handed the project. This append may move the
  // list's storage, which is why callers fetch the new record again by id instead of keeping a
  // pointer.
  list.push_back(std::move(record));
  if (!context.MarkCreated(project, id, kind, ownerId)) {
    // The new record is the last one, so removing the last restores the list.
    list.pop_back();
    return false;
  }
  return true;
}

// Appends and publishes the records of one multi-record creation. A failed publication takes
// back everything this build appended and retires what it published, so the creation is all or
// nothing; ids and name ordinals already drawn stay used.
class StructureBuild {
 public:
  // Remembers how long both lists were at the start; everything from those indices on is taken to
  // belong to this build. Nothing else may add to or remove from them while the build is in use.
  StructureBuild(ShowProject& project, ModelMutationContext& context)
      : project_(project),
        context_(context),
        timecodeCount_(project.timecodes.size()),
        sequenceCount_(project.sequences.size()) {}

  // Like the other two append methods, returns the failure text, empty on success. On failure
  // TakeBack has already run, so the caller must return at once and use none of the records it
  // appended.
  std::string AppendTimecode(Timecode timecode) {
    const std::string id = timecode.id;
    project_.timecodes.push_back(std::move(timecode));
    return Publish(id, ProductObjectKind::kTimecode, "", "Unable to publish Timecode identity");
  }

  std::string AppendSequence(Sequence sequence) {
    const std::string id = sequence.id;
    project_.sequences.push_back(std::move(sequence));
    return Publish(id, ProductObjectKind::kSequence, "", "Unable to publish Sequence identity");
  }

  // Takes an index rather than a pointer, since appending a timecode can move the list. The index
  // must be valid.
  std::string AppendTrack(std::size_t timecodeIndex, TimecodeTrack track) {
    Timecode& timecode = project_.timecodes[timecodeIndex];
    // Only the first track sets the place from which TakeBack cuts. A build must therefore put all
    // its tracks into one timecode; those in a second one would not be taken back.
    if (!trackPlace_) {
      trackPlace_ = std::make_pair(timecodeIndex, timecode.tracks.size());
    }
    const std::string id = track.id;
    timecode.tracks.push_back(std::move(track));
    return Publish(id, ProductObjectKind::kTrack, timecode.id, "Unable to publish Track identity");
  }

  void TakeBack() {
    // Tracks go first, while the index still leads to their timecode. This matters when the
    // timecode existed before the build; a new one is erased as a whole just below.
    if (trackPlace_ && trackPlace_->first < project_.timecodes.size()) {
      std::vector<TimecodeTrack>& tracks = project_.timecodes[trackPlace_->first].tracks;
      tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(trackPlace_->second), tracks.end());
    }
    // Erasing from the remembered length to the end does nothing when this build appended no
    // timecode. The same holds for the sequences.
    project_.timecodes.erase(
        project_.timecodes.begin() + static_cast<std::ptrdiff_t>(timecodeCount_),
        project_.timecodes.end());
    project_.sequences.erase(
        project_.sequences.begin() + static_cast<std::ptrdiff_t>(sequenceCount_),
        project_.sequences.end());
    // Retires identities in reverse order, so a track goes before the timecode that owns it. The
    // record whose publication failed is not in the list and is not retired.
    for (auto it = published_.rbegin(); it != published_.rend(); ++it) {
      context_.MarkDeleted(project_, it->id, it->kind, it->ownerId);
    }
    // Emptied so that another call would not retire the same identities twice.
    published_.clear();
  }

 private:
  // The arguments of one successful MarkCreated. They are kept as copies because the records
  // themselves are already erased when MarkDeleted needs them.
  struct Published {
    std::string id;
    ProductObjectKind kind;
    std::string ownerId;
  };

  std::string Publish(const std::string& id, ProductObjectKind kind, const std::string& ownerId,
                      const char* failure) {
    if (!context_.MarkCreated(project_, id, kind, ownerId)) {
      // ownerId may refer to the id inside a timecode that TakeBack erases, so it must not be read
      // after this call.
      TakeBack();
      return failure;
    }
    published_.push_back({id, kind, ownerId});
    return {};
  }

  ShowProject& project_;
  ModelMutationContext& context_;
  std::size_t timecodeCount_;
  std::size_t sequenceCount_;
  // Index of the timecode that received tracks and its track count before the first of them; empty
  // while the build has appended no track.
  std::optional<std::pair<std::size_t, std::size_t>> trackPlace_;
  std::vector<Published> published_;
};

// Ids of one timecode, its sequence and its track, reserved in one batch.
std::optional<std::vector<std::string>> ReserveTimecodeSequenceTrack(
    ModelMutationContext& context) {
  // The track cannot name its owner by id, as the timecode's id is only being reserved in this
  // same call. It passes 0 instead, the place of the timecode in this list, so the order of the
  // entries matters.
  auto ids = context.ReserveProductIds({{ProductObjectKind::kTimecode, "", std::nullopt},
                                        {ProductObjectKind::kSequence, "", std::nullopt},
                                        {ProductObjectKind::kTrack, "", 0}});
  // With the count checked here, callers may index the result from 0 to 2: timecode, sequence,
  // track.
  if (!ids || ids->size() != 3) {
    return std::nullopt;
  }
  return ids;
}

// Filled by position from reserved ids. All three members are strings, so swapping two of them
// would still compile and select the wrong records.
struct NewStructureIds {
  std::string timecodeId;
  std::string sequenceId;
  std::string trackId;
};

// A new timecode at the next free hour with "Track 1" bound to a new sequence. Returns the
// failure text, empty on success; a failure leaves the model as it was.
std::string AppendDefaultTimecode(ShowProject& project, ModelMutationContext& context,
                                  const std::vector<std::string>& ids) {
  StructureBuild build(project, context);
  // Room for the timecode is not tested here. AddTimecodeToProject tests it beforehand, and
  // EnsureDefaultProjectStructure gets here only without timecodes, where the offset is 0.
  Timecode timecode =
      NewTimecode(ids[0], NameOrGenerated(project, "", false), ComputeNextTimecodeOffset(project));
  if (std::string error = build.AppendTimecode(std::move(timecode)); !error.empty()) {
    return error;
  }
  if (std::string error =
          build.AppendSequence(NewSequence(ids[1], NameOrGenerated(project, "", true)));
      !error.empty()) {
    return error;
  }
  // The timecode was just appended, so it is the last one. The index stays right for AppendTrack,
  // which looks the timecode up again.
  const std::size_t timecodeIndex = project.timecodes.size() - 1;
  const int color = GenerateDistinctTrackColor(project.timecodes[timecodeIndex],
                                               ContextPosition(context, ids[0]));
  // Without existing names NextDefaultName yields "Track 1".
  return build.AppendTrack(timecodeIndex,
                           NewTrack(ids[2], NextDefaultName("Track", {}), ids[1], color, "*"));
}

// The new records alone in their buckets; the buckets below them cleared.
void SelectNewStructure(ShowProject& project, SelectionModel& selection,
                        const NewStructureIds& ids) {
  // Works on the selection it is given, which need not be the project's own. Each SetSingle names
  // a record that must already be in the model.
  selection.SetSingle(SelectionEntityKind::kTimecode, ids.timecodeId);
  selection.SetSingle(SelectionEntityKind::kTrack, ids.trackId);
  selection.SetSingle(SelectionEntityKind::kSequence, ids.sequenceId);
  for (const SelectionEntityKind kind :
       {SelectionEntityKind::kCue, SelectionEntityKind::kRegion,
        SelectionEntityKind::kNativeMarkerRegion, SelectionEntityKind::kEvent}) {
    selection.Clear(kind);
  }
  if (Timecode* timecode = FindTimecode(project, ids.timecodeId)) {
    timecode->rememberedTrackId = ids.trackId;
  }
}

// The last flag is false: the creation ended before a StructureBuild had appended anything, or it
// uses none.
ModelCreateResult Refusal(std::string message) { return {false, {}, std::move(message), false}; }

// The last flag is true: a StructureBuild had started and was taken back. The records are gone
// again, but ids and name ordinals may be spent.
ModelCreateResult Failure(std::string message) { return {false, {}, std::move(message), true}; }

// No change, with a reason. A result with no change and an empty error means something else: the
// record was already there.
ModelMutationResult Refused(std::string error) { return {false, std::move(error)}; }

std::string IdFormText(std::string_view kindWord) {
  return std::string(kindWord) + " id must be 1 to 64 bytes without control characters or '|'";
}

std::string IdCollisionText(std::string_view kindWord) {
  return std::string(kindWord) + " id collides with a reserved Product identity";
}

// The shared first step of the creations under an outside id. Sets `result` and returns false
// when the creation ends here: repeated (no change, no error) or refused.
bool ReserveOutsideId(const ShowProject& project, ModelMutationContext& context,
                      std::string_view id, ProductObjectKind kind, std::string_view ownerId,
                      std::string_view kindWord, ModelMutationResult& result) {
  // An empty id skips the form test and is left to the reservation below.
  if (!id.empty() && !IsAcceptableExternalId(id)) {
    result = Refused(IdFormText(kindWord));
    return false;
  }
  // The identity is already live with this kind and owner, so the request is a repeat and ends
  // without an error. Callers test name, offset and target only after this step, so a repeat
  // succeeds whatever those arguments now are.
  if (context.Classify(id, kind, ownerId) == ProductIdentityClass::kLive) {
    result = {};
    return false;
  }
  // The cheaper refusal comes first: when a record outside the index already uses the id, the
  // reservation is never attempted.
  if (IsIdUsedByUnindexedRecord(project, id) ||
      context.ReserveExactProductId(id, kind, ownerId) != ProductIdentityClass::kFree) {
    result = Refused(IdCollisionText(kindWord));
    return false;
  }
  return true;
}

// std::max alone would let infinity through and would return a NaN first argument unchanged, hence
// the finite test. Both give 0, as does -2.
double NonNegativeOrZero(double value) { return std::isfinite(value) ? std::max(value, 0.0) : 0.0; }

}  // namespace

// Goes one above the largest number in use and does not fill gaps: "Track 1" and "Track 4" give
// "Track 5". Names that do not count are ignored, so with none that do the result ends in 1.
std::string NextDefaultName(std::string_view base, const std::vector<std::string>& existingNames) {
  int largest = 0;
  for (const std::string& name : existingNames) {
    if (const std::optional<int> value = CountedNameSuffix(name, base); value && *value > largest) {
      largest = *value;
    }
  }
  std::string name = std::string(base) + " " + std::to_string(largest + 1);
  // Cut after the number is added, so the limit holds for the whole name.
  CutUtf8(name, kMaxDefaultNameBytes);
  return name;
}

// Walks the occupied intervals by start and pushes an hour-aligned candidate past each one that
// reaches into it. Timecodes at 0 to 3600 and 3600 to 5400: the first leaves the candidate at
// 3600, the second ends beyond it, and 5400 / 3600 = 1.5 rounds up to 2, so the result is 7200.
double ComputeNextTimecodeOffset(const ShowProject& project) {
  if (project.timecodes.empty()) {
    return 0.0;
  }
  std::vector<std::pair<double, double>> intervals;
  intervals.reserve(project.timecodes.size());
  for (const Timecode& timecode : project.timecodes) {
    // A negative offset counts as 0. NaN passes through std::max in this argument order and is
    // dropped by the finite test.
    const double start = std::max(timecode.offsetSeconds, 0.0);
    if (!std::isfinite(start)) {
      continue;  // no slot can be judged against it
    }
    // An end that is not finite or not past the start says nothing about the length, so the
    // timecode is taken to fill one hour.
    const double end =
        (start + kModelEpsilon < timecode.endSeconds && std::isfinite(timecode.endSeconds))
            ? timecode.endSeconds
            : start + kHourSeconds;
    intervals.emplace_back(start, end);
  }
  // Exact order: starts within 1e-9 of each other cannot move the slot differently.
  std::sort(intervals.begin(), intervals.end());
  // Once a timecode exists the search begins at the first full hour; the slot at 0 is not offered
  // even when free. A single timecode at 7200 gives 3600.
  double candidate = kHourSeconds;
  for (const auto& [start, end] : intervals) {
    // This interval begins at or after the end of the candidate's hour. As the intervals are
    // sorted, the later ones do too, and the slot is free.
    if (start + kModelEpsilon >= candidate + kHourSeconds) {
      break;
    }
    // Subtracting the tolerance keeps an end that lies a rounding error above 7200 from pushing
    // the candidate to 10800.
    if (end - kModelEpsilon > candidate) {
      candidate = std::ceil((end - kModelEpsilon) / kHourSeconds) * kHourSeconds;
    }
  }
  return candidate;
}

// Starts are compared with a tolerance, and the shorter duration goes first among those that count
// as equal. Sorting moves the elements, so a pointer to a range held from before may refer to a
// different one afterwards.
void SortTimeRangesByStart(std::vector<TimeRange>& ranges) {
  StableSortWithTolerance(
      ranges, [](const TimeRange& range) { return range.startSeconds; },
      [](const TimeRange& a, const TimeRange& b) { return a.durationSeconds < b.durationSeconds; });
}

// Null means that no id or no room was left. The id is drawn before the room is tested, so the
// second case still advances the id counter, but not the name ordinal.
Timecode* CreateTimecode(ShowProject& project, std::string_view name) {
  std::string id = project.AllocateId("tc");
  if (id.empty()) {
    return nullptr;
  }
  const double offset = ComputeNextTimecodeOffset(project);
  if (!HasRoomForNewTimecode(offset)) {
    return nullptr;
  }
  project.timecodes.push_back(
      NewTimecode(std::move(id), NameOrGenerated(project, name, false), offset));
  return &project.timecodes.back();
}

// The name is stored as given, without a validity test, and the selection is left alone.
Sequence* CreateSequence(ShowProject& project, std::string_view name) {
  std::string id = project.AllocateId("seq");
  if (id.empty()) {
    return nullptr;
  }
  project.sequences.push_back(NewSequence(std::move(id), NameOrGenerated(project, name, true)));
  return &project.sequences.back();
}

TimecodeTrack* CreateTrack(ShowProject& project, std::string_view timecodeId, std::string_view name,
                           std::string_view sequenceId) {
  // Tested before AllocateId so that an unknown timecode uses up no id.
  if (FindTimecode(project, timecodeId) == nullptr) {
    return nullptr;
  }
  std::string id = project.AllocateId("track");
  if (id.empty()) {
    return nullptr;
  }
  // Chosen before the new track joins the list, so the track itself is not among those the colour
  // is picked against.
  const int color = GenerateDistinctTrackColor(project, timecodeId);
  Timecode* timecode = FindTimecode(project, timecodeId);
  timecode->tracks.push_back(NewTrack(std::move(id), name, sequenceId, color, ""));
  return &timecode->tracks.back();
}

// Start and duration count from the timecode's offset; negative or non-finite values become 0
// instead of being refused.
TimeRange* CreateTimeRange(ShowProject& project, std::string_view timecodeId, std::string_view name,
                           double startSeconds, double durationSeconds) {
  if (FindTimecode(project, timecodeId) == nullptr) {
    return nullptr;
  }
  std::string id = project.AllocateId("rng");
  if (id.empty()) {
    return nullptr;
  }
  Timecode* timecode = FindTimecode(project, timecodeId);
  TimeRange range;
  // Copied, not moved: the id is needed once more to find the range after sorting.
  range.id = id;
  range.name = std::string(name);
  range.startSeconds = NonNegativeOrZero(startSeconds);
  range.durationSeconds = NonNegativeOrZero(durationSeconds);
  timecode->ranges.push_back(std::move(range));
  SortTimeRangesByStart(timecode->ranges);
  // The sort may have placed the range anywhere in the list, so a reference to the last element
  // would not do.
  return FindTimeRange(project, id);
}

Sequence* EnsureTrackHasSequence(ShowProject& project, std::string_view trackId) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    return nullptr;
  }
  // A sequence that is set and found is returned with nothing changed. An empty id and one that no
  // longer leads to a sequence are treated alike: the track gets a new sequence.
  if (!track->sequenceId.empty()) {
    if (Sequence* existing = FindSequence(project, track->sequenceId)) {
      return existing;
    }
  }
  Sequence* sequence = CreateSequence(project, "");
  if (sequence == nullptr) {
    return nullptr;
  }
  // The track pointer is still good here, since creating a sequence grows only the list of
  // sequences.
  track->sequenceId = sequence->id;
  project.selection.SetSingle(SelectionEntityKind::kSequence, sequence->id);
  return sequence;
}

// Returns whether anything was added. Without timecodes it builds a timecode, a track and a
// sequence; with timecodes but neither tracks nor sequences it adds one sequence; otherwise it
// adds nothing.
bool EnsureDefaultProjectStructure(ShowProject& project) {
  RaiseNameOrdinals(project);
  if (project.timecodes.empty()) {
    Timecode* timecode = CreateTimecode(project, "");
    if (timecode == nullptr) {
      return false;
    }
    const std::string timecodeId = timecode->id;
    TimecodeTrack* track = CreateTrack(project, timecodeId, NextDefaultName("Track", {}), "");
    if (track == nullptr) {
      // The timecode was added, so the project has changed even without a track.
      return true;
    }
    track->reaperTrackGuid = "*";
    const std::string trackId = track->id;
    EnsureTrackHasSequence(project, trackId);
    SetActiveTimecode(project, timecodeId);
    SetActiveTrack(project, trackId);
    return true;
  }
  const bool anyTrack =
      std::any_of(project.timecodes.begin(), project.timecodes.end(),
                  [](const Timecode& timecode) { return !timecode.tracks.empty(); });
  // One existing sequence or track is enough to leave the project as it is, even if that track has
  // no sequence.
  if (!project.sequences.empty() || anyTrack) {
    return false;
  }
  Sequence* sequence = CreateSequence(project, "");
  if (sequence == nullptr) {
    return false;
  }
  // Hands over a copy of the id, so the argument does not refer into the project that is being
  // changed.
  SetActiveSequence(project, std::string(sequence->id));
  return true;
}

ModelMutationResult CreateTrackWithId(ShowProject& project, std::string_view timecodeId,
                                      std::string_view trackId, std::string_view name,
                                      std::string_view sequenceId) {
  // All tests run before the single append at the end, so a refusal changes nothing. An id already
  // in use is an error here, whereas the overload with a context accepts a repeated request.
  if (trackId.empty()) {
    return Refused("Track id is required");
  }
  if (!IsAcceptableExternalId(trackId)) {
    return Refused(IdFormText("Track"));
  }
  // Only affects which message wins: in a project without timecodes the missing target is reported
  // even if the id is taken too.
  if (project.timecodes.empty()) {
    return Refused("Target Timecode was not found");
  }
  if (IsIdUsedByAnyRecord(project, trackId)) {
    return Refused("Track id already exists");
  }
  if (FindTimecode(project, timecodeId) == nullptr) {
    return Refused("Target Timecode was not found");
  }
  if (NormalEditability editability = GetTimecodeNormalEditability(project, timecodeId);
      !editability.editable) {
    return Refused(editability.reason.empty() ? "Owning timecode is not editable"
                                              : std::move(editability.reason));
  }
  if (!IsValidEntityName(name)) {
    return Refused(kInvalidNameText);
  }
  // An empty sequenceId is allowed and creates a track without a sequence.
  if (!sequenceId.empty() && FindSequence(project, sequenceId) == nullptr) {
    return Refused("Target Sequence was not found");
  }
  const int color = GenerateDistinctTrackColor(project, timecodeId);
  TimecodeTrack track = NewTrack(std::string(trackId), name, sequenceId, color, "");
  MarkAuthoredTrackFields(track);
  FindTimecode(project, timecodeId)->tracks.push_back(std::move(track));
  return {true, {}};
}

Timecode* CreateTimecode(ShowProject& project, ModelMutationContext& context,
                         std::string_view name) {
  if (!IsValidEntityName(name)) {
    return nullptr;
  }
  // Name and room are settled before an id is reserved, so these refusals use up neither an id nor
  // a name ordinal.
  const double offset = ComputeNextTimecodeOffset(project);
  if (!HasRoomForNewTimecode(offset)) {
    return nullptr;
  }
  const std::optional<std::string> id = context.ReserveProductId(ProductObjectKind::kTimecode, "");
  if (!id) {
    return nullptr;
  }
  // The name is drawn before publication is tried, so a failed publication still spends the
  // ordinal.
  if (!AppendPublished(project, context, project.timecodes,
                       NewTimecode(*id, NameOrGenerated(project, name, false), offset),
                       ProductObjectKind::kTimecode, "")) {
    return nullptr;
  }
  return FindTimecode(project, context, *id);
}

Sequence* CreateSequence(ShowProject& project, ModelMutationContext& context,
                         std::string_view name) {
  if (!IsValidEntityName(name)) {
    return nullptr;
  }
  const std::optional<std::string> id = context.ReserveProductId(ProductObjectKind::kSequence, "");
  if (!id) {
    return nullptr;
  }
  if (!AppendPublished(project, context, project.sequences,
                       NewSequence(*id, NameOrGenerated(project, name, true)),
                       ProductObjectKind::kSequence, "")) {
    return nullptr;
  }
  return FindSequence(project, context, *id);
}

TimecodeTrack* CreateTrack(ShowProject& project, ModelMutationContext& context,
                           std::string_view timecodeId, std::string_view name,
                           std::string_view sequenceId) {
  Timecode* timecode = FindTimecode(project, context, timecodeId);
  // Everything that can be refused is tested before the reservation. The order within the
  // condition matters as well: the null test guards the access to state.
  if (timecode == nullptr || timecode->state != EntityState::kNormal || !IsValidEntityName(name) ||
      (!sequenceId.empty() && FindSequence(project, context, sequenceId) == nullptr)) {
    return nullptr;
  }
  const std::optional<std::string> id =
      context.ReserveProductId(ProductObjectKind::kTrack, timecodeId);
  if (!id) {
    return nullptr;
  }
  const int color = GenerateDistinctTrackColor(*timecode, ContextPosition(context, timecodeId));
  TimecodeTrack track = NewTrack(*id, name, sequenceId, color, "");
  MarkAuthoredTrackFields(track);
  // Only this timecode's track list grows, so the timecode pointer stays valid throughout.
  if (!AppendPublished(project, context, timecode->tracks, std::move(track),
                       ProductObjectKind::kTrack, timecodeId)) {
    return nullptr;
  }
  return FindTrack(project, context, *id);
}

Sequence* EnsureTrackHasSequence(ShowProject& project, ModelMutationContext& context,
                                 std::string_view trackId) {
  const TimecodeTrack* track = FindTrack(project, context, trackId);
  // A missing track gives a null timecode as well, so the one null test below covers both and
  // track->state is safe to read.
  const Timecode* timecode = track == nullptr ? nullptr : OwningTimecode(project, context, trackId);
  // Comes before the look at the existing sequence, so a track that is locked or disabled, or
  // whose timecode is, gives null even when it already has one.
  if (timecode == nullptr || timecode->state != EntityState::kNormal ||
      track->state != EntityState::kNormal) {
    return nullptr;
  }
  if (!track->sequenceId.empty()) {
    if (Sequence* existing = FindSequence(project, context, track->sequenceId)) {
      return existing;
    }
  }
  const Sequence* created = CreateSequence(project, context, "");
  if (created == nullptr) {
    return nullptr;
  }
  // The id is copied because the next call changes the model; the sequence is then looked up
  // afresh for the result.
  const std::string sequenceId = created->id;
  if (!SetTrackSequenceId(project, context, trackId, sequenceId).error.empty()) {
    return nullptr;
  }
  return FindSequence(project, context, sequenceId);
}

bool EnsureDefaultProjectStructure(ShowProject& project, ModelMutationContext& context) {
  RaiseNameOrdinals(project);
  if (project.timecodes.empty()) {
    const auto ids = ReserveTimecodeSequenceTrack(context);
    // All or nothing: when a publication fails the timecode is gone again and the result is false.
    // The overload without a context can instead keep a timecode that has no track.
    if (!ids || !AppendDefaultTimecode(project, context, *ids).empty()) {
      return false;
    }
    SelectNewStructure(project, project.selection, {(*ids)[0], (*ids)[1], (*ids)[2]});
    return true;
  }
  const bool anyTrack =
      std::any_of(project.timecodes.begin(), project.timecodes.end(),
                  [](const Timecode& timecode) { return !timecode.tracks.empty(); });
  if (!project.sequences.empty() || anyTrack) {
    return false;
  }
  const Sequence* sequence = CreateSequence(project, context, "");
  if (sequence == nullptr) {
    return false;
  }
  project.selection.SetSingle(SelectionEntityKind::kSequence, sequence->id);
  project.selection.Clear(SelectionEntityKind::kCue);
  return true;
}

ModelMutationResult CreateTimecodeWithId(ShowProject& project, ModelMutationContext& context,
                                         std::string_view id, std::string_view name,
                                         double offsetSeconds) {
  ModelMutationResult result;
  // When this returns false, result already holds the answer, either a refusal or the empty result
  // of a repeated request.
  if (!ReserveOutsideId(project, context, id, ProductObjectKind::kTimecode, "", "Timecode",
                        result)) {
    return result;
  }
  if (!IsValidEntityName(name)) {
    return Refused(kInvalidNameText);
  }
  // A negative offset is refused, not raised to 0. A finite, non-negative one still passes through
  // ClampTimeValue before it is stored.
  if (!std::isfinite(offsetSeconds) || offsetSeconds < 0.0) {
    return Refused("Timecode offset must be a valid non-negative time");
  }
  if (!AppendPublished(
          project, context, project.timecodes,
          NewTimecode(std::string(id), std::string(name), ClampTimeValue(offsetSeconds)),
          ProductObjectKind::kTimecode, "")) {
    return Refused("Unable to publish Timecode identity");
  }
  return {true, {}};
}

ModelMutationResult CreateSequenceWithId(ShowProject& project, ModelMutationContext& context,
                                         std::string_view id, std::string_view name) {
  ModelMutationResult result;
  if (!ReserveOutsideId(project, context, id, ProductObjectKind::kSequence, "", "Sequence",
                        result)) {
    return result;
  }
  // Unlike the creations under a generated id, an empty name is not replaced here and draws no
  // ordinal.
  if (!IsValidEntityName(name)) {
    return Refused(kInvalidNameText);
  }
  if (!AppendPublished(project, context, project.sequences,
                       NewSequence(std::string(id), std::string(name)),
                       ProductObjectKind::kSequence, "")) {
    return Refused("Unable to publish Sequence identity");
  }
  return {true, {}};
}

ModelMutationResult CreateTrackWithId(ShowProject& project, ModelMutationContext& context,
                                      std::string_view timecodeId, std::string_view trackId,
                                      std::string_view name, std::string_view sequenceId) {
  ModelMutationResult result;
  if (!ReserveOutsideId(project, context, trackId, ProductObjectKind::kTrack, timecodeId, "Track",
                        result)) {
    return result;
  }
  // The target is examined only after the reservation step, so a repeated request still ends
  // without an error when the timecode has been locked since.
  Timecode* timecode = FindTimecode(project, context, timecodeId);
  if (timecode == nullptr) {
    return Refused("Target Timecode was not found");
  }
  if (timecode->state != EntityState::kNormal) {
    return Refused("Owning timecode is not editable");
  }
  if (!IsValidEntityName(name)) {
    return Refused(kInvalidNameText);
  }
  if (!sequenceId.empty() && FindSequence(project, context, sequenceId) == nullptr) {
    return Refused("Target Sequence was not found");
  }
  const int color = GenerateDistinctTrackColor(*timecode, ContextPosition(context, timecodeId));
  TimecodeTrack track = NewTrack(std::string(trackId), name, sequenceId, color, "");
  MarkAuthoredTrackFields(track);
  if (!AppendPublished(project, context, timecode->tracks, std::move(track),
                       ProductObjectKind::kTrack, timecodeId)) {
    return Refused("Unable to publish Track identity");
  }
  return {true, {}};
}

ModelCreateResult AddTimecodeToProject(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection) {
  // Tested before anything is reserved. AppendDefaultTimecode computes the offset again and gets
  // the same value, as no timecode is added in between.
  if (!HasRoomForNewTimecode(ComputeNextTimecodeOffset(project))) {
    return Refusal(kNoRoomForTimecodeText);
  }
  RaiseNameOrdinals(project);
  const auto ids = ReserveTimecodeSequenceTrack(context);
  if (!ids) {
    return Refusal(kReserveIdsText);
  }
  if (std::string error = AppendDefaultTimecode(project, context, *ids); !error.empty()) {
    return Failure(std::move(error));
  }
  // The build appended exactly one timecode, so it is the last one.
  Timecode& timecode = project.timecodes.back();
  // Memberships are added only after every publication has succeeded, so there are none to undo.
  // An entry without an id is passed over because a membership refers to it by id alone. The
  // offset goes along because native times leave it out while timecode bounds include it.
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    if (!entry.id.empty() && NativeMarkerRegionOverlapsTimecodeBounds(
                                 entry, timecode, project.native_time_offset_seconds)) {
      timecode.markerRegionMemberships.push_back({entry.id});
    }
  }
  SelectNewStructure(project, selection, {(*ids)[0], (*ids)[1], (*ids)[2]});
  return {true, timecode.id, "Created timecode '" + timecode.name + "'", false};
}

ModelCreateResult AddTrackToTimecode(ShowProject& project, ModelMutationContext& context,
                                     SelectionModel& selection, std::string_view timecodeId) {
  const Timecode* timecode = FindTimecode(project, context, timecodeId);
  if (timecode == nullptr) {
    return Refusal("Create a Timecode first");
  }
  if (timecode->state != EntityState::kNormal) {
    return Refusal("Timecode is locked or disabled");
  }
  // The pointer lies inside project.timecodes, so the difference is its index, which is the form
  // StructureBuild needs.
  const auto timecodeIndex = static_cast<std::size_t>(timecode - project.timecodes.data());
  const auto ids = context.ReserveProductIds(
      {{ProductObjectKind::kSequence, "", std::nullopt},
       {ProductObjectKind::kTrack, std::string(timecodeId), std::nullopt}});
  if (!ids || ids->size() != 2) {
    return Refusal(kReserveIdsText);
  }
  RaiseNameOrdinals(project);
  // Numbered by count, not by the largest number in use: a timecode with two tracks, whatever
  // their names, gets "Track 3".
  const std::string name = "Track " + std::to_string(timecode->tracks.size() + 1);
  StructureBuild build(project, context);
  if (std::string error =
          build.AppendSequence(NewSequence((*ids)[0], NameOrGenerated(project, "", true)));
      !error.empty()) {
    return Failure(std::move(error));
  }
  const int color = GenerateDistinctTrackColor(project.timecodes[timecodeIndex], timecodeIndex);
  if (std::string error =
          build.AppendTrack(timecodeIndex, NewTrack((*ids)[1], name, (*ids)[0], color, "*"));
      !error.empty()) {
    // The failed AppendTrack has already taken back the sequence appended above, so no sequence is
    // left without its track.
    return Failure(std::move(error));
  }
  SelectNewStructure(project, selection, {std::string(timecodeId), (*ids)[0], (*ids)[1]});
  return {true, (*ids)[1], "Created track '" + name + "'", false};
}

ModelCreateResult AddSequenceToProject(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection) {
  const Sequence* sequence = CreateSequence(project, context, "");
  if (sequence == nullptr) {
    return Refusal("Couldn't create a sequence");
  }
  // Narrower than SelectNewStructure: the timecode, event and native marker buckets keep what they
  // hold.
  selection.SetSingle(SelectionEntityKind::kSequence, sequence->id);
  for (const SelectionEntityKind kind :
       {SelectionEntityKind::kCue, SelectionEntityKind::kTrack, SelectionEntityKind::kRegion}) {
    selection.Clear(kind);
  }
  return {true, sequence->id,
          "Created sequence '" +
              (sequence->name.empty() ? std::string("Sequence") : sequence->name) + "'",
          false};
}

ModelCreateResult AddRegionToTimecode(ShowProject& project, SelectionModel& selection,
                                      std::string_view timecodeId, double startSeconds,
                                      double durationSeconds, int color) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return Refusal("Create a Timecode first");
  }
  if (NormalEditability editability = GetTimecodeNormalEditability(project, timecodeId);
      !editability.editable) {
    return Refusal(editability.reason.empty() ? kTimecodeNotEditableText
                                              : std::move(editability.reason));
  }
  constexpr char kPositiveDurationText[] = "Choose a positive region duration";
  // Must precede the clamping below, because std::max would carry a NaN or infinite start onwards.
  if (!std::isfinite(startSeconds) || !std::isfinite(durationSeconds)) {
    return Refusal(kPositiveDurationText);
  }
  const double start = ClampTimeValue(std::max(startSeconds, 0.0));
  const double duration = ClampTimeValue(durationSeconds);
  // Tested after clamping, so the value judged is the one that will be stored.
  if (duration <= 0.0) {
    return Refusal(kPositiveDurationText);
  }
  // Built from the count before the new range is added: the first region becomes "Region 1".
  const std::string name = "Region " + std::to_string(timecode->ranges.size() + 1);
  TimeRange* range = CreateTimeRange(project, timecodeId, name, start, duration);
  if (range == nullptr) {
    return Refusal("Couldn't create a region");
  }
  // Copied before the selection calls, which are handed the project; the range pointer is not used
  // after the colour is set.
  const std::string rangeId = range->id;
  // 0 means no colour was asked for, so one is generated. By now the new range is already part of
  // the timecode.
  range->color = color != 0 ? color : GenerateDistinctRegionColor(project, timecodeId);
  const std::string timecodeKey(timecodeId);
  SetActiveTimecode(project, selection, timecodeKey);
  ClearActiveTrack(selection);
  SetActiveTimeRange(project, selection, rangeId);
  return {true, rangeId, "Created region '" + name + "'", false};
}

}  // namespace vlt3
