/*
 * Indexes the ids of a project's sequences, cues, timecodes, tracks and events, so that an id can
 * be classified, reserved or resolved to its place without searching the project. The constructor
 * walks the project once. After that an id is reserved, its object is added to the project, and
 * only then is the id published, which fills in its place. On removal the object goes first, then
 * its record is retired but kept. Places are array indices, so a change in the middle of a level
 * makes that level be walked again.
 */
#include "model/product_identity_index.h"

#include <utility>

namespace vlt3 {

namespace {

// Stands for "no place". Publishing resets a record to this and then tests the first number for
// being negative, to learn whether the re-index walk met the object.
constexpr std::array<std::int64_t, 3> kNoPosition = {-1, -1, -1};

// Loading and classifying share this test, so an id that would invalidate the index on loading is
// also refused when asked about later.
bool IsUsableId(std::string_view id) {
  return !id.empty() && id.find('\0') == std::string_view::npos;
}

// Plain ASCII ranges, so the answer does not depend on the locale.
bool IsProductIdCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::int64_t AsPosition(std::size_t index) { return static_cast<std::int64_t>(index); }

// The index of a position level when it lies inside a collection of the given size.
std::optional<std::size_t> InRange(std::int64_t position, std::size_t size) {
  // The sign is tested first, so the cast compares a true index. With size 3, positions 0 to 2
  // pass, while -1 and 3 give nothing.
  if (position < 0 || static_cast<std::uint64_t>(position) >= size) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(position);
}

}  // namespace

// Owners are inserted before their children, and sequences before timecodes; when an id repeats,
// the record met first in that order is the one kept. A bad id does not stop the walk, it only
// leaves the context invalid.
ModelMutationContext::ModelMutationContext(const ShowProject& project, ProductIdGenerator generator)
    : generator_(std::move(generator)) {
  // Sizing for the total up front keeps the table from being rebuilt during the walk: 100 objects
  // need at least 200 slots and get 256.
  ReserveRecords(project.sequences.size() + project.CountCues() + project.timecodes.size() +
                 project.CountTracks() + project.CountEvents());
  for (std::size_t s = 0; s < project.sequences.size(); ++s) {
    const Sequence& sequence = project.sequences[s];
    Insert(sequence.id, ProductObjectKind::kSequence, std::string(), {AsPosition(s), -1, -1});
    for (std::size_t c = 0; c < sequence.cues.size(); ++c) {
      Insert(sequence.cues[c].id, ProductObjectKind::kCue, sequence.id,
             {AsPosition(s), AsPosition(c), -1});
    }
  }
  for (std::size_t t = 0; t < project.timecodes.size(); ++t) {
    const Timecode& timecode = project.timecodes[t];
    Insert(timecode.id, ProductObjectKind::kTimecode, std::string(), {AsPosition(t), -1, -1});
    for (std::size_t k = 0; k < timecode.tracks.size(); ++k) {
      const TimecodeTrack& track = timecode.tracks[k];
      Insert(track.id, ProductObjectKind::kTrack, timecode.id, {AsPosition(t), AsPosition(k), -1});
      for (std::size_t e = 0; e < track.events.size(); ++e) {
        Insert(track.events[e].id, ProductObjectKind::kEvent, track.id,
               {AsPosition(t), AsPosition(k), AsPosition(e)});
      }
    }
  }
}

void ModelMutationContext::Insert(const std::string& id, ProductObjectKind kind,
                                  const std::string& ownerId,
                                  std::array<std::int64_t, 3> position) {
  // One unusable or repeated id invalidates the whole context, and no method makes it valid again:
  // Classify then answers kInvalid and no id can be reserved.
  if (!IsUsableId(id)) {
    valid_ = false;
    return;
  }
  // The record starts live, since its object is already in the project; reserved ids start with
  // live false.
  if (!TryAdd(id, ProductIdentityRecord{kind, ownerId, true, position})) {
    valid_ = false;  // the first record stays
  }
}

// Needs a non-empty table whose size is a power of two, or the mask would not pick a valid slot.
// The loop ends because ReserveRecords keeps at least half of the slots empty.
std::size_t ModelMutationContext::SlotOf(std::string_view id, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  const auto shortHash = static_cast<std::uint32_t>(hash);
  while (slots_[slot].entry != 0) {
    // The short hash only filters out other ids cheaply; two ids may share it, so the full compare
    // decides.
    if (slots_[slot].hash == shortHash && entries_[slots_[slot].entry - 1].id == id) {
      return slot;
    }
    // The mask wraps the probe: in a table of 16, slot 15 is followed by slot 0.
    slot = (slot + 1) & mask;
  }
  return slot;
}

// Rebuilds the table only when it is too small for `count` records in total, not `count` more.
// With 16 slots, 8 records fit; the ninth asks for 18 and moves the table to 32.
void ModelMutationContext::ReserveRecords(std::size_t count) {
  // At most half full, so that a miss ends after a probe or two.
  if (2 * count <= slots_.size()) {
    return;
  }
  std::size_t capacity = 16;
  while (capacity < 2 * count) {
    capacity *= 2;
  }
  slots_.assign(capacity, Slot{});
  const std::size_t mask = capacity - 1;
  // Reinserting oldest first keeps the probe order that RemoveNewest relies on, also after a
  // growth. The ids are known to differ, so looking for an empty slot is enough.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = entries_[i].hash & mask;
    while (slots_[slot].entry != 0) {
      slot = (slot + 1) & mask;
    }
    slots_[slot] = {static_cast<std::uint32_t>(i + 1),
                    static_cast<std::uint32_t>(entries_[i].hash)};
  }
}

bool ModelMutationContext::TryAdd(std::string_view id, ProductIdentityRecord record) {
  // Must come before the lookup: growing moves records to other slots, and SlotOf cannot run on an
  // empty table.
  ReserveRecords(entries_.size() + 1);
  const std::size_t hash = std::hash<std::string_view>{}(id);
  const std::size_t slot = SlotOf(id, hash);
  if (slots_[slot].entry != 0) {
    return false;
  }
  entries_.push_back(Entry{std::string(id), hash, std::move(record)});
  // The entry was pushed just before, so the size is its index plus one, which leaves 0 free to
  // mean an empty slot.
  slots_[slot] = {static_cast<std::uint32_t>(entries_.size()), static_cast<std::uint32_t>(hash)};
  return true;
}

// Linear probing: a record added after another may sit past it in its probe run, but never one
// added before, so clearing the newest slots first restores the table exactly.
void ModelMutationContext::RemoveNewest(std::size_t count) {
  for (; count > 0 && !entries_.empty(); --count) {
    const Entry& entry = entries_.back();
    // The slot is cleared while the entry still exists, because SlotOf compares against the id
    // stored in it.
    slots_[SlotOf(entry.id, entry.hash)] = Slot{};
    entries_.pop_back();
  }
}

const ProductIdentityRecord* ModelMutationContext::Find(std::string_view id) const {
  // A context built from an empty project has no slots yet, and the mask in SlotOf would be
  // meaningless.
  if (slots_.empty()) {
    return nullptr;
  }
  const std::size_t slot = SlotOf(id, std::hash<std::string_view>{}(id));
  return slots_[slot].entry == 0 ? nullptr : &entries_[slots_[slot].entry - 1].record;
}

// Reuses the const lookup; casting the const away is allowed because this method only runs on a
// non-const context.
ProductIdentityRecord* ModelMutationContext::FindMutable(std::string_view id) {
  return const_cast<ProductIdentityRecord*>(std::as_const(*this).Find(id));
}

ProductIdentityRecord* ModelMutationContext::FindToPublish(std::string_view id) {
  // The cursor is only a hint, confirmed by comparing the id, so a stale one costs a normal probe
  // and cannot yield the wrong record. It moves on even if the caller then rejects the record.
  if (nextToPublish_ < entries_.size() && entries_[nextToPublish_].id == id) {
    return &entries_[nextToPublish_++].record;
  }
  if (slots_.empty()) {
    return nullptr;
  }
  const std::uint32_t entry = slots_[SlotOf(id, std::hash<std::string_view>{}(id))].entry;
  if (entry == 0) {
    return nullptr;
  }
  nextToPublish_ = entry;  // the index after this entry's
  return &entries_[entry - 1].record;
}

// Looks only at the index, not at the project. Kind and owner are compared before liveness, so a
// retired id asked for under another owner is a conflict, not reserved.
ProductIdentityClass ModelMutationContext::Classify(std::string_view id, ProductObjectKind kind,
                                                    std::string_view ownerId) const {
  if (!valid_ || !IsUsableId(id)) {
    return ProductIdentityClass::kInvalid;
  }
  const ProductIdentityRecord* record = Find(id);
  if (record == nullptr) {
    return ProductIdentityClass::kFree;
  }
  if (record->kind != kind || record->ownerId != ownerId) {
    return ProductIdentityClass::kConflict;
  }
  return record->live ? ProductIdentityClass::kLive : ProductIdentityClass::kReserved;
}

// Returns the class the id had before the call: kFree means it has just been reserved, and the
// same call repeated returns kReserved. In the other cases nothing is recorded.
ProductIdentityClass ModelMutationContext::ReserveExactProductId(std::string_view id,
                                                                 ProductObjectKind kind,
                                                                 std::string_view ownerId) {
  const ProductIdentityClass result = Classify(id, kind, ownerId);
  if (result == ProductIdentityClass::kFree) {
    TryAdd(id, ProductIdentityRecord{kind, std::string(ownerId), false, kNoPosition});
  }
  return result;
}

bool ModelMutationContext::IsCanonicalReaperProductId(std::string_view id) {
  // The form is exactly 22 ASCII letters and digits; separators or braces make an id fail.
  if (id.size() != kProductIdLength) {
    return false;
  }
  for (const char c : id) {
    if (!IsProductIdCharacter(c)) {
      return false;
    }
  }
  return true;
}

std::optional<std::vector<std::string>> ModelMutationContext::ReserveProductIds(
    const std::vector<ProductIdentityReservation>& reservations) {
  if (!valid_ || !generator_) {
    return std::nullopt;
  }
  // Every owner must be an earlier reservation of the batch; checked before anything is generated
  // or recorded, so a bad batch leaves no trace.
  for (std::size_t i = 0; i < reservations.size(); ++i) {
    // In a batch of timecode, track and event, the track may name index 0 and the event index 1.
    // An event at index 2 naming itself or a later entry is refused.
    if (reservations[i].ownerIndex && *reservations[i].ownerIndex >= i) {
      return std::nullopt;
    }
  }
  // Each id is recorded as it is made, which also finds one repeated within the batch; a failure
  // takes the batch's records back, so the index is as it was.
  ReserveRecords(entries_.size() + reservations.size());
  std::vector<std::string> ids;
  ids.reserve(reservations.size());
  for (const ProductIdentityReservation& reservation : reservations) {
    std::optional<std::string> id = generator_();
    // By now the ids of all earlier reservations are in `ids`, so the index resolves to a real id.
    // An owner given as text is taken as it is, without checking that it exists.
    const std::string& ownerId =
        reservation.ownerIndex ? ids[*reservation.ownerIndex] : reservation.ownerId;
    // The order matters: the generator may return nothing, the form is checked next, and only a
    // well-formed id reaches the table. TryAdd fails if the id is already held, be it live,
    // reserved or retired.
    if (!id || !IsCanonicalReaperProductId(*id) ||
        !TryAdd(*id, ProductIdentityRecord{reservation.kind, ownerId, false, kNoPosition})) {
      // `ids` holds just the ids recorded by this batch, since the failing one was not added, so
      // its size is the number of records to take back.
      RemoveNewest(ids.size());
      return std::nullopt;
    }
    ids.push_back(std::move(*id));
  }
  return ids;
}

std::optional<std::string> ModelMutationContext::ReserveProductId(ProductObjectKind kind,
                                                                  std::string_view ownerId) {
  // A batch of one, so it has the same checks and the same rollback.
  auto ids = ReserveProductIds({ProductIdentityReservation{kind, std::string(ownerId), {}}});
  if (!ids || ids->size() != 1) {
    return std::nullopt;
  }
  return std::move(ids->front());
}

void ModelMutationContext::SetPosition(const std::string& id, ProductObjectKind kind,
                                       std::string_view ownerId,
                                       std::array<std::int64_t, 3> position) {
  // Records that are not live are skipped, so an object whose id is still unpublished keeps no
  // place. The owner check stops a repeated id under another owner from moving the record.
  ProductIdentityRecord* record = FindMutable(id);
  if (record != nullptr && record->live && record->kind == kind && record->ownerId == ownerId) {
    record->position = position;
  }
}

// The re-index walks run back to front so that, should an id repeat, its first place wins.
void ModelMutationContext::ReindexEvents(const ShowProject& project, std::size_t timecodeIndex,
                                         std::size_t trackIndex) {
  const TimecodeTrack& track = project.timecodes[timecodeIndex].tracks[trackIndex];
  for (std::size_t e = track.events.size(); e-- > 0;) {
    SetPosition(track.events[e].id, ProductObjectKind::kEvent, track.id,
                {AsPosition(timecodeIndex), AsPosition(trackIndex), AsPosition(e)});
  }
}

void ModelMutationContext::ReindexTracks(const ShowProject& project, std::size_t timecodeIndex) {
  const Timecode& timecode = project.timecodes[timecodeIndex];
  for (std::size_t k = timecode.tracks.size(); k-- > 0;) {
    SetPosition(timecode.tracks[k].id, ProductObjectKind::kTrack, timecode.id,
                {AsPosition(timecodeIndex), AsPosition(k), -1});
    // An event's place includes its track's index, so when tracks shift, the events below them
    // must be renumbered too.
    ReindexEvents(project, timecodeIndex, k);
  }
}

// Walks the tracks and events of every timecode as well, which makes it the costliest re-index on
// a large show; MarkCreated avoids it for a new timecode at the end.
void ModelMutationContext::ReindexTimecodes(const ShowProject& project) {
  for (std::size_t t = project.timecodes.size(); t-- > 0;) {
    SetPosition(project.timecodes[t].id, ProductObjectKind::kTimecode, "", {AsPosition(t), -1, -1});
    ReindexTracks(project, t);
  }
}

void ModelMutationContext::ReindexCues(const ShowProject& project, std::size_t sequenceIndex) {
  const Sequence& sequence = project.sequences[sequenceIndex];
  for (std::size_t c = sequence.cues.size(); c-- > 0;) {
    SetPosition(sequence.cues[c].id, ProductObjectKind::kCue, sequence.id,
                {AsPosition(sequenceIndex), AsPosition(c), -1});
  }
}

// Cues carry their sequence's index, so each sequence renumbers its cues along with itself.
void ModelMutationContext::ReindexSequences(const ShowProject& project) {
  for (std::size_t s = project.sequences.size(); s-- > 0;) {
    SetPosition(project.sequences[s].id, ProductObjectKind::kSequence, "", {AsPosition(s), -1, -1});
    ReindexCues(project, s);
  }
}

namespace {

// The place of a live owner record, checked against the project as it is now.
std::optional<std::size_t> LiveTimecodeIndex(const ModelMutationContext& context,
                                             const ShowProject& project,
                                             std::string_view timecodeId) {
  const ProductIdentityRecord* owner = context.Find(timecodeId);
  if (owner == nullptr || !owner->live || owner->kind != ProductObjectKind::kTimecode) {
    return std::nullopt;
  }
  const auto t = InRange(owner->position[0], project.timecodes.size());
  // The stored index may be out of date if a change was not reported; comparing the id catches
  // that and gives nothing instead of another timecode's index.
  if (!t || project.timecodes[*t].id != timecodeId) {
    return std::nullopt;
  }
  return t;
}

std::optional<std::pair<std::size_t, std::size_t>> LiveTrackIndices(
    const ModelMutationContext& context, const ShowProject& project, std::string_view trackId) {
  const ProductIdentityRecord* owner = context.Find(trackId);
  if (owner == nullptr || !owner->live || owner->kind != ProductObjectKind::kTrack) {
    return std::nullopt;
  }
  // The timecode index must be proven in range before its track list can be read. Only the track's
  // own id is compared, as it is what identifies the place.
  const auto t = InRange(owner->position[0], project.timecodes.size());
  if (!t) {
    return std::nullopt;
  }
  const auto k = InRange(owner->position[1], project.timecodes[*t].tracks.size());
  if (!k || project.timecodes[*t].tracks[*k].id != trackId) {
    return std::nullopt;
  }
  return std::make_pair(*t, *k);
}

std::optional<std::size_t> LiveSequenceIndex(const ModelMutationContext& context,
                                             const ShowProject& project,
                                             std::string_view sequenceId) {
  const ProductIdentityRecord* owner = context.Find(sequenceId);
  if (owner == nullptr || !owner->live || owner->kind != ProductObjectKind::kSequence) {
    return std::nullopt;
  }
  const auto s = InRange(owner->position[0], project.sequences.size());
  if (!s || project.sequences[*s].id != sequenceId) {
    return std::nullopt;
  }
  return s;
}

// The position of an object that is the last of its level, when its owner is live and found.
std::optional<std::array<std::int64_t, 3>> AppendedPosition(const ModelMutationContext& context,
                                                            const ShowProject& project,
                                                            std::string_view id,
                                                            ProductObjectKind kind,
                                                            std::string_view ownerId) {
  // Only the last element is examined, so the cost does not grow with the level. The fifth event
  // appended to track 1 of timecode 0 gets {0, 1, 4}.
  switch (kind) {
    case ProductObjectKind::kTimecode:
      if (!project.timecodes.empty() && project.timecodes.back().id == id) {
        return std::array<std::int64_t, 3>{AsPosition(project.timecodes.size() - 1), -1, -1};
      }
      break;
    case ProductObjectKind::kSequence:
      if (!project.sequences.empty() && project.sequences.back().id == id) {
        return std::array<std::int64_t, 3>{AsPosition(project.sequences.size() - 1), -1, -1};
      }
      break;
    case ProductObjectKind::kTrack:
      // The owner must already be published, so a new timecode is marked before its tracks, and a
      // track before its events.
      if (const auto t = LiveTimecodeIndex(context, project, ownerId)) {
        const auto& tracks = project.timecodes[*t].tracks;
        if (!tracks.empty() && tracks.back().id == id) {
          return std::array<std::int64_t, 3>{AsPosition(*t), AsPosition(tracks.size() - 1), -1};
        }
      }
      break;
    case ProductObjectKind::kEvent:
      if (const auto tk = LiveTrackIndices(context, project, ownerId)) {
        const auto& events = project.timecodes[tk->first].tracks[tk->second].events;
        if (!events.empty() && events.back().id == id) {
          return std::array<std::int64_t, 3>{AsPosition(tk->first), AsPosition(tk->second),
                                             AsPosition(events.size() - 1)};
        }
      }
      break;
    case ProductObjectKind::kCue:
      if (const auto s = LiveSequenceIndex(context, project, ownerId)) {
        const auto& cues = project.sequences[*s].cues;
        if (!cues.empty() && cues.back().id == id) {
          return std::array<std::int64_t, 3>{AsPosition(*s), AsPosition(cues.size() - 1), -1};
        }
      }
      break;
  }
  return std::nullopt;
}

}  // namespace

// Does nothing when the owner is not live or not where its record says. Callers that publish
// notice this because the new record's place is still negative afterwards.
void ModelMutationContext::ReindexSiblings(const ShowProject& project, ProductObjectKind kind,
                                           std::string_view ownerId) {
  switch (kind) {
    case ProductObjectKind::kTimecode:
      ReindexTimecodes(project);
      break;
    case ProductObjectKind::kSequence:
      ReindexSequences(project);
      break;
    case ProductObjectKind::kTrack:
      if (const auto t = LiveTimecodeIndex(*this, project, ownerId)) {
        ReindexTracks(project, *t);
      }
      break;
    case ProductObjectKind::kEvent:
      if (const auto tk = LiveTrackIndices(*this, project, ownerId)) {
        ReindexEvents(project, tk->first, tk->second);
      }
      break;
    case ProductObjectKind::kCue:
      if (const auto s = LiveSequenceIndex(*this, project, ownerId)) {
        ReindexCues(project, *s);
      }
      break;
  }
}

bool ModelMutationContext::MarkCreated(const ShowProject& project, std::string_view id,
                                       ProductObjectKind kind, std::string_view ownerId) {
  if (failPublications_) return false;
  ProductIdentityRecord* record = FindToPublish(id);
  // Liveness is not tested here: a reserved id, a retired one whose object came back and a live
  // one that moved are all accepted.
  if (record == nullptr || record->kind != kind || record->ownerId != ownerId) {
    return false;
  }
  const bool wasLive = record->live;
  // Must be set before re-indexing, because SetPosition passes over records that are not live.
  record->live = true;
  record->position = kNoPosition;
  // A new object appended at the end of its level shifts no sibling: it is placed directly.
  // A live one is being re-placed after its siblings moved, so its level is re-indexed.
  if (const auto appended =
          wasLive ? std::nullopt : AppendedPosition(*this, project, id, kind, ownerId)) {
    record->position = *appended;
    return true;
  }
  // Siblings after the new object have shifted; re-indexing their level keeps them findable.
  ReindexSiblings(project, kind, ownerId);
  // The walk did not meet the object under this owner. The id drops back to reserved, so the call
  // can be repeated once the object is in place.
  if (record->position[0] < 0) {
    record->live = false;
    return false;
  }
  return true;
}

bool ModelMutationContext::MarkCreatedTogether(const ShowProject& project,
                                               const std::vector<std::string>& ids,
                                               ProductObjectKind kind, std::string_view ownerId) {
  if (failPublications_) return false;
  // These pointers stay good because the deque does not move its entries and nothing is added
  // before they are used.
  std::vector<ProductIdentityRecord*> published;
  published.reserve(ids.size());
  bool complete = true;
  for (const std::string& id : ids) {
    ProductIdentityRecord* record = FindToPublish(id);
    if (record == nullptr || record->kind != kind || record->ownerId != ownerId) {
      complete = false;
      break;
    }
    record->live = true;
    record->position = kNoPosition;
    published.push_back(record);
  }
  // An empty list counts as success; a first id that is refused gives false without a walk.
  if (published.empty()) return complete;
  // Runs even after an early stop, so ids accepted before the refused one still get their places
  // and stay published. One walk serves the whole list, where 100 separate insertions in the
  // middle would need 100.
  ReindexSiblings(project, kind, ownerId);
  for (ProductIdentityRecord* record : published) {
    if (record->position[0] < 0) {
      record->live = false;
      complete = false;
    }
  }
  return complete;
}

std::size_t ModelMutationContext::MarkAppendedEventsCreated(const ShowProject& project,
                                                            std::string_view trackId,
                                                            std::size_t first) {
  // The track itself must be live and found; otherwise `first` comes back, meaning nothing was
  // published.
  const auto tk = LiveTrackIndices(*this, project, trackId);
  if (!tk || failPublications_) {
    return first;
  }
  const std::vector<Event>& events = project.timecodes[tk->first].tracks[tk->second].events;
  std::size_t e = first;
  for (; e < events.size(); ++e) {
    ProductIdentityRecord* record = FindToPublish(events[e].id);
    // Unlike MarkCreated, this refuses a live record, since it would be a repeated id or an event
    // published before.
    if (record == nullptr || record->live || record->kind != ProductObjectKind::kEvent ||
        record->ownerId != trackId) {
      break;
    }
    record->live = true;
    // Appending shifts no sibling, so the loop index is the final place and no walk is needed.
    // With 10 old events and 5 new ones, `first` is 10, the places are 10 to 14 and full success
    // returns 15; a refusal at 12 returns 12.
    record->position = {AsPosition(tk->first), AsPosition(tk->second), AsPosition(e)};
  }
  return e;
}

// Covers this one record only: children of a removed timecode, track or sequence stay live until
// they are retired by their own calls.
bool ModelMutationContext::MarkDeleted(const ShowProject& project, std::string_view id,
                                       ProductObjectKind kind, std::string_view ownerId) {
  ProductIdentityRecord* record = FindMutable(id);
  if (record == nullptr || !record->live || record->kind != kind || record->ownerId != ownerId) {
    return false;
  }
  // Cleared before the walk, so re-indexing cannot give the retired id a place again. The record
  // keeps its kind and owner, which lets MarkCreated revive it if the same object is put back.
  record->live = false;
  record->position = kNoPosition;
  ReindexSiblings(project, kind, ownerId);
  return true;
}

bool ModelMutationContext::MarkDeletedTogether(const ShowProject& project,
                                               const std::vector<std::string>& ids,
                                               ProductObjectKind kind, std::string_view ownerId) {
  bool complete = true;
  bool retired = false;
  for (const std::string& id : ids) {
    ProductIdentityRecord* record = FindMutable(id);
    // An id listed twice stops here the second time, because the first pass has already retired
    // it.
    if (record == nullptr || !record->live || record->kind != kind || record->ownerId != ownerId) {
      complete = false;
      break;
    }
    record->live = false;
    record->position = kNoPosition;
    retired = true;
  }
  // Ids retired before a refusal stay retired, so the remaining siblings still need their new
  // places even when the result is false.
  if (retired) ReindexSiblings(project, kind, ownerId);
  return complete;
}

}  // namespace vlt3
