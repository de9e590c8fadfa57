/*
 * Parses the saved model text into a fresh project and replaces the caller's only after the whole
 * text was read and validated. Read makes one pass: it checks the header, splits each line into
 * fields, skips retired kinds, leaves out bad mailboxes with a reason, and sends the rest to
 * ReadMeta or through a table to the reader of its record kind. The record readers share the split
 * fields, the text still ahead, an index from entity id to place, and the places used last. A
 * parent must come before its children, because it is looked up among the records read so far.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/default_names.h"
#include "model/event_tokens.h"
#include "model/text_words.h"
#include "persistence/project_state_codec.h"
#include "persistence/release4_buffer.h"
#include "persistence/state_authored_fields.h"
#include "persistence/state_load_validation.h"
#include "persistence/state_text_numbers.h"
#include "persistence/state_text_schema.h"

namespace vlt3 {
namespace {

constexpr std::string_view kMailboxRecord = "release4_mailbox";
constexpr std::string_view kOmittedMailboxPrefix = "; omitted malformed Release 4 mailbox entry: ";
// Omitted entries named one by one; the rest are counted, so that a text of many malformed lines
// gives a message of a few lines.
constexpr std::size_t kOmittedMailboxesNamed = 5;

// Record shapes of earlier releases, skipped without a word.
constexpr std::array<std::string_view, 7> kRetiredRecords = {
    "meta|peer_mailbox_sync_id",
    "meta|peer_mailbox_revision",
    "peer_mailbox_receipt",
    "peer_update_progress",
    "peer_pending_retirement",
    "sync_entry",
    "sync_journal",
};

bool IsRetiredRecord(std::string_view line) {
  // Needs a non-empty line, which Read ensures by testing for empty lines first. The names in the
  // table begin with m, p or s, so an event line leaves after one character; a name with another
  // first letter would have to be added to this test as well.
  if (line[0] != 'm' && line[0] != 'p' && line[0] != 's') return false;
  for (const std::string_view name : kRetiredRecords) {
    if (line.size() >= name.size() && line.compare(0, name.size(), name) == 0 &&
        (line.size() == name.size() || line[name.size()] == '|')) {
      return true;
    }
  }
  return false;
}

bool IsRecordOf(std::string_view line, std::string_view type) {
  // The name must end at a separator or at the line's end, so a longer type that merely begins
  // with it does not match.
  return line.size() >= type.size() && line.compare(0, type.size(), type) == 0 &&
         (line.size() == type.size() || line[type.size()] == '|');
}

// Converts to a new record, default-initialised (every member of a model record has a default),
// which `emplace_back` constructs where it is stored. `emplace_back()` value-initialises, which
// zeroes the whole record before constructing its members (a `rep stos` over 256 bytes an
// event), and copying a blank record copies every member.
template <typename Record>
struct NewRecord {
  operator Record() const {  // NOLINT: converts implicitly by design
    Record record;
    return record;
  }
};

// Entity lines run to about a hundred bytes; the index grows past this guess when they are shorter.
constexpr std::size_t kTextBytesPerEntity = 80;

// One call's reading state: the fresh model and the index of every entity id read so far, so a
// lookup of a parent never walks the model. The index keys view the text (or a kept copy of an id
// written with escapes), which outlives the reader's use in the validation.
class StateTextReader {
 public:
  // The text length gives a first guess of the entity count: 8000 bytes stand for 100 entities.
  explicit StateTextReader(std::string_view text) : entities_(text.size() / kTextBytesPerEntity) {
    fresh_ = ShowProject::CreateEmpty();
    // The lists are emptied whatever CreateEmpty puts into them, so that they end up holding just
    // what the text gives and place numbers in the index start at 0.
    fresh_.display_profiles.clear();
    fresh_.bindings.clear();
    fresh_.sequences.clear();
    fresh_.timecodes.clear();
    fresh_.native_marker_regions.clear();
    fresh_.active_display_profile_id.clear();
  }

  bool Read(std::string_view text, std::string& error);
  ShowProject& Fresh() { return fresh_; }
  const StateTextMetaSeen& Seen() const { return seen_; }
  const std::vector<std::string>& OmittedMailboxes() const { return omittedMailboxes_; }
  std::size_t OmittedMailboxesUnnamed() const { return omittedMailboxesUnnamed_; }
  const LoadedEntityIndex& Entities() const { return entities_; }

 private:
  std::string_view Field(std::size_t index) const { return fields_[index]; }
  std::string FieldText(std::size_t index) const { return std::string(fields_[index]); }
  // Into a new record's empty string: an empty field costs no call, and appending skips the
  // general replace an assignment makes.
  void TakeField(std::size_t index, std::string& out) const {
    if (!fields_[index].empty()) out.append(fields_[index]);
  }
  // Adds the record's id (field `index`) to the entity index.
  void AddEntity(std::size_t index, const LoadedEntityPlace& place) {
    AddEntity(index, entities_.Prepare(Field(index)), place);
  }
  // As above with the id's hash bits from `Prepare` at the start of the record: its slot is
  // fetched while the other fields are read.
  void AddEntity(std::size_t index, std::uint32_t tag, const LoadedEntityPlace& place) {
    const std::string_view id = Field(index);
    // A field of a line with escapes need not be a view of the source text, and its storage is
    // reused for later lines, so the index gets a lasting copy of the id. Without escapes the view
    // itself is stored, which is why the text must outlive the index.
    entities_.Add(fields_.HeldEscapes() ? entities_.StableId(id) : id, tag, place);
  }
  bool Fail(std::string& error, std::string_view text) const {
    error.assign(text);
    return false;
  }

  bool ParseIntField(std::size_t index, int& value, std::string_view failure, std::string& error);
  bool ParseBoolField(std::size_t index, bool& value, std::string_view failure, std::string& error);
  bool ParseUInt32Field(std::size_t index, std::uint32_t& value, std::string_view failure,
                        std::string& error);
  bool ParseFiniteDoubleField(std::size_t index, double& value, std::string_view failure,
                              std::string& error);
  // An integer from 0 to `count - 1`, stored as the enumeration.
  template <typename Enum>
  bool ParseEnumField(std::size_t index, int count, Enum& value, std::string_view failure,
                      std::string& error) {
    int number = 0;
    if (!ParseStateInt(Field(index), number) || number < 0 || number >= count) {
      return Fail(error, failure);
    }
    // The range test comes before the cast, so only numbers below `count` become enumeration
    // values. An enumeration that gains a value needs a higher count at its call, or the new value
    // is refused on loading.
    value = static_cast<Enum>(number);
    return true;
  }
  // The field's names (split at ",", empty names dropped) plus the derived ones.
  void LoadAuthoredFields(std::size_t index, AuthoredFieldSet derived, AuthoredFieldSet& fields);
  const LoadedEntityPlace* FindLoadedTrack(std::string_view id);
  const LoadedEntityPlace* FindLoadedEvent(std::string_view id);
  // Places are kept as indexes and not as pointers, because the vectors move their records when
  // they grow while an index stays right. The place must be one of an event, as all three indexes
  // are used.
  Event& EventAt(const LoadedEntityPlace& place) {
    return fresh_.timecodes[place.outer].tracks[place.inner].events[place.event];
  }

  // The line's fields are split already; `wellFormed` is false for a malformed escape.
  void ReadMailbox(bool wellFormed);
  bool ReadMeta(std::string& error);
  bool ReadRecord(std::string& error);
  bool ReadDisplayProfile(std::string& error);
  bool ReadSequence(std::string& error);
  bool ReadCue(std::string& error);
  bool ReadNativeMarkerRegion(std::string& error);
  bool ReadTimecode(std::string& error);
  bool ReadRange(std::string& error);
  bool ReadMembership(std::string& error);
  bool ReadTrack(std::string& error);
  bool ReadEvent(std::string& error);
  // How many `type` lines of the parent follow from the current one on (the bindings of events
  // between them): a track's events and a sequence's cues come together, and reserving them
  // spares moving every record as the vector grows. An id written with escapes is not matched;
  // the count is then short.
  std::size_t CountRecordRun(std::string_view type, std::string_view parentId) const;
  bool ReadBinding(std::string& error);

  ShowProject fresh_;
  StateTextMetaSeen seen_;
  std::vector<std::string> omittedMailboxes_;  // the first kOmittedMailboxesNamed
  std::size_t omittedMailboxesUnnamed_ = 0;
  StateLineFields fields_;
  std::string_view rest_;  // the text after the line being read
  EventTokenFacts tokens_;
  // Records of one kind mostly repeat a few sets; a set read before is copied, not rebuilt. A
  // set's text is placed by its hash: neighbouring records hold different sets, and a search
  // through the remembered ones mispredicted where it stopped (a tenth of reading an event).
  // Sets whose place is taken go to the next free one: when two sets that alternate shared one
  // place, one of them was rebuilt for every record.
  struct AuthoredSetMemo {
    // Tells a free slot from one that remembers the set of an empty field, since the text is empty
    // in both.
    bool used = false;
    std::string text;
    AuthoredFieldSet fields;
  };
  static constexpr std::size_t kAuthoredMemoSlots = 64;
  // Past this many sets, a new set replaces the one at its place instead.
  static constexpr std::size_t kAuthoredMemoMostSets = kAuthoredMemoSlots / 2;
  std::array<AuthoredSetMemo, kAuthoredMemoSlots> authoredMemos_;
  std::size_t authoredMemoSets_ = 0;
  LoadedEntityIndex entities_;
  // Cues follow their sequence, events their track and bindings their event, so the last ones
  // read answer almost every lookup without hashing.
  std::optional<std::size_t> lastSequence_;
  // Empty while no track is remembered; otherwise it belongs to the place in `lastTrack_`, and
  // both are set together.
  std::string lastTrackId_;
  LoadedEntityPlace lastTrack_{};
  std::optional<LoadedEntityPlace> lastEvent_;
};

bool StateTextReader::ParseIntField(std::size_t index, int& value, std::string_view failure,
                                    std::string& error) {
  if (!ParseStateInt(Field(index), value)) return Fail(error, failure);
  return true;
}

bool StateTextReader::ParseBoolField(std::size_t index, bool& value, std::string_view failure,
                                     std::string& error) {
  int number = 0;
  // A flag is exactly 0 or 1; a 2 is refused and not read as true.
  if (!ParseStateInt(Field(index), number) || (number != 0 && number != 1)) {
    return Fail(error, failure);
  }
  value = number == 1;
  return true;
}

bool StateTextReader::ParseUInt32Field(std::size_t index, std::uint32_t& value,
                                       std::string_view failure, std::string& error) {
  std::uint64_t number = 0;
  // The 32-bit maximum goes to the 64-bit parse as its limit, so that the cast below loses
  // nothing: 4294967296 has to fail here, as it would otherwise become 0.
  if (!ParseStateUnsigned(Field(index), std::numeric_limits<std::uint32_t>::max(), number)) {
    return Fail(error, failure);
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

// Always inlined: the call, made for most fields of every cue and event, cost more than the
// parse of a short decimal.
[[gnu::always_inline]] inline bool StateTextReader::ParseFiniteDoubleField(std::size_t index,
                                                                           double& value,
                                                                           std::string_view failure,
                                                                           std::string& error) {
  if (!ParseStateReal(Field(index), value)) return Fail(error, failure);
  return true;
}

void StateTextReader::LoadAuthoredFields(std::size_t index, AuthoredFieldSet derived,
                                         AuthoredFieldSet& fields) {
  const std::string_view text = Field(index);
  const std::size_t place = HashIdText(text) % kAuthoredMemoSlots;
  std::size_t slot = place;
  // Looks from the hashed place onwards, wrapping at the end of the array, until it meets the same
  // text or a free slot. It must end, because at most 32 of the 64 slots are ever marked as used.
  while (authoredMemos_[slot].used && !SameText(authoredMemos_[slot].text, text)) {
    slot = (slot + 1) % kAuthoredMemoSlots;
  }
  if (!authoredMemos_[slot].used) {
    // At the limit the new set goes to its hashed place and no further slot is marked, which keeps
    // half of the array free for the search above to stop at. An occupied slot overwritten this
    // way stays marked, so searches that pass over it still reach the sets stored behind it.
    if (authoredMemoSets_ == kAuthoredMemoMostSets) {
      slot = place;
    } else {
      authoredMemos_[slot].used = true;
      ++authoredMemoSets_;
    }
    AuthoredSetMemo& memo = authoredMemos_[slot];
    memo.fields.clear();
    std::size_t start = 0;
    // The last name has no comma after it, so the end of the text stands in for one. For "a,,b"
    // the steps start at 0, 2 and 3: they add "a", nothing for the empty name, and "b"; start is
    // then 5, past the size of 4, and the loop ends.
    while (start <= text.size()) {
      std::size_t comma = text.find(',', start);
      if (comma == std::string_view::npos) comma = text.size();
      if (comma > start) memo.fields.insert(text.substr(start, comma - start));
      start = comma + 1;
    }
    memo.text.assign(text);
  }
  const AuthoredSetMemo& memo = authoredMemos_[slot];
  // The remembered names are added to this record's derived set and not the other way round, since
  // derived names put into the memo would leak into later records with the same text.
  derived.InsertAll(memo.fields);
  fields = std::move(derived);
}

bool StateTextReader::Read(std::string_view text, std::string& error) {
  const std::size_t headerEnd = text.find('\n');
  // A text without a line feed is compared whole, so the header alone is accepted. The loop below
  // then has nothing to read, and the absent schema version shows only in `seen_`, which the
  // caller hands to the validation.
  if (text.empty() || text.substr(0, headerEnd) != kProjectStateHeader) {
    return Fail(error, "Project model has unknown format");
  }
  std::size_t lineStart = headerEnd == std::string_view::npos ? text.size() : headerEnd + 1;
  while (lineStart < text.size()) {
    // Every line is split into fields as its end is found; the few kinds that are skipped or
    // read whole pay for a split they do not use.
    bool wellFormed = true;
    const std::string_view line =
        text.substr(lineStart, fields_.SplitFirstLine(text.substr(lineStart), wellFormed));
    // Steps over the line feed. After a last line without one this lands one past the end of the
    // text, where taking a substring would throw, hence the test in the next statement.
    lineStart += line.size() + 1;
    rest_ = lineStart < text.size() ? text.substr(lineStart) : std::string_view();

    // Comes before the escape check, so a malformed escape in a retired record does not stop the
    // load.
    if (line.empty() || IsRetiredRecord(line)) continue;
    // Mailboxes are also taken out before the escape check. A damaged one is left out and the load
    // goes on, while the same damage in any record that reaches the check below fails the whole
    // text.
    if (line[0] == kMailboxRecord[0] && IsRecordOf(line, kMailboxRecord)) {
      ReadMailbox(wellFormed);
      continue;
    }
    if (!wellFormed) return Fail(error, "Project model has malformed escape sequence");
    if (Field(0) == "meta") {
      if (!ReadMeta(error)) return false;
      continue;
    }
    // Meta lines may stand before the version line, model records may not, so no record is read
    // before its schema has been accepted.
    if (!seen_.schemaVersion) {
      return Fail(error, "Project model records appear before schema version");
    }
    if (!ReadRecord(error)) return false;
  }
  return true;
}

void StateTextReader::ReadMailbox(bool wellFormed) {
  const auto omit = [this](std::string_view reason) {
    // With eight bad lines, five reasons are kept and the counter ends at 3.
    if (omittedMailboxes_.size() < kOmittedMailboxesNamed) {
      omittedMailboxes_.emplace_back(reason);
    } else {
      ++omittedMailboxesUnnamed_;
    }
  };
  if (!wellFormed || fields_.Count() != 6) {
    return omit("malformed record shape");
  }
  if (!seen_.schemaVersion) return omit("record appears before schema version");
  if (!IsRelease4PeerId(Field(1))) return omit("invalid peer id");
  Release4PeerMailbox mailbox;
  if (!ParseCanonicalUnsigned(Field(2), kRelease4MaxAppliedCounter, mailbox.appliedCounter,
                              false)) {
    return omit("invalid applied counter");
  }
  if (!IsRelease4GenerationKey(Field(3))) return omit("invalid generation key");
  if (!IsRelease4ResultKey(Field(4))) return omit("invalid result key");
  std::string reason;
  if (!DecodeRelease4Buffer(Field(5), mailbox.rows, reason)) return omit(reason);
  // The first mailbox of a peer stays and a later one is omitted. As this test follows the others,
  // a malformed line does not use up its peer's place: if the first line has a bad result key and
  // the second is sound, the second is taken. Nothing is stored before all tests have passed.
  if (fresh_.release4_mailboxes.count(FieldText(1)) != 0) return omit("duplicate peer entry");
  mailbox.generationKey = Field(3);
  mailbox.resultKey = Field(4);
  fresh_.release4_mailboxes.emplace(FieldText(1), std::move(mailbox));
}

bool StateTextReader::ReadMeta(std::string& error) {
  if (fields_.Count() != 3) {
    return Fail(error,
                "Project model has unsupported meta record shape; recreate saved Veltrac3 "
                "project state for schema 18");
  }
  const std::string_view key = Field(1);
  const std::string_view value = Field(2);
  if (key == "schema_version") {
    int version = 0;
    if (!ParseStateInt(value, version)) {
      return Fail(error, "Project model has invalid schema version");
    }
    if (version != kOldestStateTextSchemaVersion && version != kStateTextSchemaVersion) {
      error = "Project model schema version ";
      error.append(value);
      error.append(" is not supported; only schemas 17 and 18 are accepted");
      return false;
    }
    // A second version line is refused even when it repeats the first one's number.
    if (seen_.schemaVersion) return Fail(error, "Project model has duplicate schema version");
    seen_.schemaVersion = version;
  } else if (key == "project_id") {
    // A repeated project id, project name, active profile or next generated id replaces the
    // earlier value without an error. The schema version and the two name counters may each appear
    // only once.
    fresh_.project_id = Field(2);
  } else if (key == "project_name") {
    fresh_.project_name = Field(2);
  } else if (key == "active_display_profile_id") {
    fresh_.active_display_profile_id = Field(2);
  } else if (key == "next_generated_id") {
    std::uint64_t number = 0;
    // Zero is refused like a number that does not parse; the counters handled further down follow
    // the same rule.
    if (!ParseStateUnsigned(value, std::numeric_limits<std::uint64_t>::max(), number) ||
        number == 0) {
      return Fail(error, "Project model has invalid next generated id");
    }
    fresh_.next_generated_id = number;
  } else if (key == "next_timecode_name_ordinal" || key == "next_sequence_name_ordinal") {
    const bool timecode = key == "next_timecode_name_ordinal";
    bool& seen = timecode ? seen_.nextTimecodeNameOrdinal : seen_.nextSequenceNameOrdinal;
    // Unlike the other meta keys, the name counters are accepted only after the version line. A
    // counter that comes too early and one that comes twice give the same message.
    if (!seen_.schemaVersion || seen) {
      return Fail(error, timecode ? "Project model has unsupported Timecode name counter metadata"
                                  : "Project model has unsupported Sequence name counter metadata");
    }
    std::uint64_t number = 0;
    if (!ParseStateUnsigned(value, std::numeric_limits<std::uint64_t>::max(), number) ||
        number == 0) {
      return Fail(error, timecode ? "Project model has invalid next Timecode name ordinal"
                                  : "Project model has invalid next Sequence name ordinal");
    }
    seen = true;
    (timecode ? fresh_.next_timecode_name_ordinal : fresh_.next_sequence_name_ordinal) = number;
  } else {
    return Fail(error, "Project model has unsupported meta key");
  }
  return true;
}

bool StateTextReader::ReadRecord(std::string& error) {
  struct RecordKind {
    std::string_view type;
    // The count includes the type itself in field 0, so an event's 12 means fields 1 to 11 hold
    // its data. It is compared before the reader runs, and the readers rely on that when they
    // index fields without a bounds check. A record that gains or loses a field needs its count
    // changed here together with its reader.
    std::size_t fieldCount;
    bool (StateTextReader::*read)(std::string&);
  };
  // The most frequent kinds first.
  static constexpr std::array<RecordKind, 10> kRecords = {{
      {"event", 12, &StateTextReader::ReadEvent},
      {"cue", 14, &StateTextReader::ReadCue},
      {"binding", 6, &StateTextReader::ReadBinding},
      {"track", 14, &StateTextReader::ReadTrack},
      {"native_marker_region", 17, &StateTextReader::ReadNativeMarkerRegion},
      {"display_profile", 16, &StateTextReader::ReadDisplayProfile},
      {"sequence", 5, &StateTextReader::ReadSequence},
      {"timecode", 10, &StateTextReader::ReadTimecode},
      {"range", 9, &StateTextReader::ReadRange},
      {"timecode_marker_region", 3, &StateTextReader::ReadMembership},
  }};
  for (const RecordKind& record : kRecords) {
    // The whole field must match, so "timecode" does not catch a "timecode_marker_region" line,
    // whatever the order of the table.
    if (!SameText(Field(0), record.type)) continue;
    if (fields_.Count() != record.fieldCount) {
      error = "Project model has unsupported ";
      error.append(record.type);
      error.append(" record shape; recreate saved Veltrac3 project state for schema 18");
      return false;
    }
    return (this->*record.read)(error);
  }
  return Fail(error, "Project model has unsupported record type");
}

bool StateTextReader::ReadDisplayProfile(std::string& error) {
  DisplayProfile profile;
  profile.id = Field(1);
  profile.name = Field(2);
  int projection = 0;
  if (!ParseStateInt(Field(3), projection) || projection < 0 || projection > 2) {
    return Fail(error, "Project model has invalid display profile projection mode");
  }
  // 2 is an older name for projecting; 0 ("off") must survive a reload.
  profile.projectionMode =
      projection == 0 ? EventProjectionMode::kNone : EventProjectionMode::kMarkersAndRegions;
  int scope = 0;
  // The chain stops at the first field that fails, so `error` names that field and the unfinished
  // profile is dropped. Field 14 is part of the record's shape but is not read; its content has no
  // effect on the loaded profile.
  if (!ParseBoolField(4, profile.overlayFill,
                      "Project model has invalid display profile overlay fill flag", error) ||
      !ParseBoolField(5, profile.overlayCenterLabel,
                      "Project model has invalid display profile overlay center label flag",
                      error) ||
      !ParseEnumField(6, 3, profile.overlayDurationStyle,
                      "Project model has invalid display profile overlay duration style", error) ||
      !ParseUInt32Field(7, profile.overlayLabelFields,
                        "Project model has invalid display profile overlay label fields", error) ||
      !ParseEnumField(8, 2, profile.overlayTextSizePolicy,
                      "Project model has invalid display profile overlay text size policy",
                      error) ||
      !ParseBoolField(9, profile.overlayStagger,
                      "Project model has invalid display profile overlay stagger flag", error) ||
      !ParseBoolField(10, profile.overlaySplit,
                      "Project model has invalid display profile overlay split flag", error) ||
      !ParseUInt32Field(11, profile.nativeTextFields,
                        "Project model has invalid display profile native text fields", error) ||
      !ParseEnumField(12, 4, scope, "Project model has invalid display profile native Event scope",
                      error) ||
      !ParseEnumField(13, 2, profile.nativeLaneMode,
                      "Project model has invalid display profile native lane mode", error) ||
      !ParseBoolField(15, profile.nativeImportEnabled,
                      "Project model has invalid display profile native import enabled flag",
                      error)) {
    return false;
  }
  // Scopes 0, 1 and 2 all load as the scope over all timecodes; only 3 selects the active one.
  profile.nativeEventScope = scope == 3 ? NativeProjectionEventScope::kActiveTimecode
                                        : NativeProjectionEventScope::kAllTimecodes;
  fresh_.display_profiles.push_back(std::move(profile));
  return true;
}

// Has no way to fail once the field count fits, and takes the error parameter only so that its
// signature suits the record table.
bool StateTextReader::ReadSequence(std::string& /*error*/) {
  Sequence sequence;
  sequence.id = Field(1);
  sequence.name = Field(2);
  sequence.notes = Field(3);
  LoadAuthoredFields(4, DeriveSequenceAuthoredFields(sequence), sequence.authoredFields);
  // The current size is the index the sequence gets from the push below, so the entry has to be
  // made first: with two sequences stored, the third is entered at place 2. The id is taken from
  // the line and not from the record.
  AddEntity(1, {LoadedEntityKind::kSequence, static_cast<std::uint32_t>(fresh_.sequences.size())});
  fresh_.sequences.push_back(std::move(sequence));
  return true;
}

bool StateTextReader::ReadCue(std::string& error) {
  // The index is asked only when the parent differs from that of the previous cue. The remembered
  // value is a position in the sequence list, so it stays right when that list grows.
  if (!lastSequence_ || !SameText(Field(1), fresh_.sequences[*lastSequence_].id)) {
    const LoadedEntityPlace* parent = entities_.Find(LoadedEntityKind::kSequence, Field(1));
    if (parent == nullptr) return Fail(error, "Project model has cue with missing parent sequence");
    lastSequence_ = parent->outer;
  }
  std::vector<Cue>& cues = fresh_.sequences[*lastSequence_].cues;
  // The lines ahead are counted only for a sequence's first cue; counting again at every cue would
  // walk the same run over and over.
  if (cues.empty()) cues.reserve(CountRecordRun("cue", Field(1)));
  // Taken before the cue is added, while the size still equals the index the new cue will have.
  const LoadedEntityPlace place{LoadedEntityKind::kCue, static_cast<std::uint32_t>(*lastSequence_),
                                static_cast<std::uint32_t>(cues.size())};
  const std::uint32_t idTag = entities_.Prepare(Field(2));
  // Built in place: on a refusal the whole fresh model is dropped.
  Cue& cue = cues.emplace_back(NewRecord<Cue>{});
  TakeField(2, cue.id);
  TakeField(4, cue.name);
  if (!ParseFiniteDoubleField(3, cue.number, "Project model has invalid cue number", error) ||
      !ParseFiniteDoubleField(5, cue.fade, "Project model has invalid cue fade", error) ||
      !ParseFiniteDoubleField(6, cue.fadeOut, "Project model has invalid cue fade out", error) ||
      !ParseFiniteDoubleField(7, cue.delay, "Project model has invalid cue delay", error) ||
      !ParseFiniteDoubleField(8, cue.delayOut, "Project model has invalid cue delay out", error) ||
      !ParseEnumField(9, 3, cue.trigger, "Project model has invalid cue trigger", error) ||
      !ParseFiniteDoubleField(10, cue.followTime, "Project model has invalid cue follow time",
                              error)) {
    return false;
  }
  TakeField(11, cue.command);
  TakeField(12, cue.notes);
  // The derived set is worked out from the cue itself, so this must follow the reading of its
  // fields. The name in particular must still be there, as the last test in this method depends on
  // whether it was derived.
  LoadAuthoredFields(13, DeriveCueAuthoredFields(cue), cue.authoredFields);
  AddEntity(2, idTag, place);
  // A default name is not stored as a name. The derived set holds "name" for every other
  // name, so a name left out of the set is the default one.
  if (!cue.name.empty() && !cue.authoredFields.Has("name")) cue.name.clear();
  return true;
}

bool StateTextReader::ReadNativeMarkerRegion(std::string& error) {
  NativeMarkerRegion entry;
  entry.id = Field(1);
  entry.guid = Field(2);
  entry.name = Field(4);
  if (!ParseEnumField(3, 2, entry.kind, "Project model has invalid native marker/region kind",
                      error) ||
      !ParseIntField(5, entry.displayNumber,
                     "Project model has invalid native marker/region display number", error) ||
      !ParseFiniteDoubleField(6, entry.startSeconds,
                              "Project model has invalid native marker/region start", error) ||
      !ParseFiniteDoubleField(7, entry.endSeconds,
                              "Project model has invalid native marker/region end", error) ||
      !ParseIntField(8, entry.customColor,
                     "Project model has invalid native marker/region custom color", error) ||
      !ParseIntField(9, entry.displayedColor,
                     "Project model has invalid native marker/region displayed color", error) ||
      !ParseIntField(10, entry.laneNumber,
                     "Project model has invalid native marker/region lane number", error) ||
      !ParseBoolField(11, entry.hidden,
                      "Project model has invalid native marker/region hidden flag", error) ||
      !ParseBoolField(12, entry.visible,
                      "Project model has invalid native marker/region visible flag", error) ||
      !ParseBoolField(13, entry.uiSelected,
                      "Project model has invalid native marker/region UI selection flag", error) ||
      !ParseEnumField(14, 3, entry.state, "Project model has invalid native marker/region state",
                      error)) {
    return false;
  }
  entry.trackId = Field(15);
  entry.carriedText = Field(16);
  // Entered only after every field has been accepted. The start and end were parsed one by one and
  // are not compared with each other in this reader.
  AddEntity(1, {LoadedEntityKind::kNativeMarkerRegion,
                static_cast<std::uint32_t>(fresh_.native_marker_regions.size())});
  fresh_.native_marker_regions.push_back(std::move(entry));
  return true;
}

bool StateTextReader::ReadTimecode(std::string& error) {
  Timecode timecode;
  timecode.id = Field(1);
  timecode.name = Field(2);
  if (!ParseFiniteDoubleField(3, timecode.frameRate,
                              "Project model has invalid timecode frame rate", error) ||
      !ParseFiniteDoubleField(4, timecode.offsetSeconds,
                              "Project model has invalid timecode offset", error) ||
      !ParseFiniteDoubleField(5, timecode.endSeconds, "Project model has invalid timecode end",
                              error) ||
      !ParseBoolField(6, timecode.manualBounds,
                      "Project model has invalid timecode manual bounds flag", error) ||
      !ParseEnumField(7, 3, timecode.state, "Project model has invalid timecode state", error)) {
    return false;
  }
  timecode.notes = Field(8);
  // Runs after the notes were taken, so that the derivation sees the complete timecode.
  LoadAuthoredFields(9, DeriveTimecodeAuthoredFields(timecode), timecode.authoredFields);
  AddEntity(1, {LoadedEntityKind::kTimecode, static_cast<std::uint32_t>(fresh_.timecodes.size())});
  fresh_.timecodes.push_back(std::move(timecode));
  return true;
}

bool StateTextReader::ReadRange(std::string& error) {
  const LoadedEntityPlace* parent = entities_.Find(LoadedEntityKind::kTimecode, Field(1));
  if (parent == nullptr) return Fail(error, "Project model has range with missing parent timecode");
  TimeRange range;
  range.id = Field(2);
  range.name = Field(3);
  if (!ParseFiniteDoubleField(4, range.startSeconds, "Project model has invalid range start",
                              error) ||
      !ParseFiniteDoubleField(5, range.durationSeconds, "Project model has invalid range duration",
                              error) ||
      !ParseIntField(6, range.color, "Project model has invalid range color", error) ||
      !ParseEnumField(7, 3, range.state, "Project model has invalid range state", error)) {
    return false;
  }
  LoadAuthoredFields(8, DeriveTimeRangeAuthoredFields(range), range.authoredFields);
  // The list is reached through `parent` before the range is entered in the index, because
  // `parent` comes from that index and adding an entry may move what it points to. After the entry
  // is made, only this reference is used.
  std::vector<TimeRange>& ranges = fresh_.timecodes[parent->outer].ranges;
  AddEntity(2,
            {LoadedEntityKind::kRange, parent->outer, static_cast<std::uint32_t>(ranges.size())});
  ranges.push_back(std::move(range));
  return true;
}

bool StateTextReader::ReadMembership(std::string& error) {
  const LoadedEntityPlace* parent = entities_.Find(LoadedEntityKind::kTimecode, Field(1));
  if (parent == nullptr) {
    return Fail(error, "Project model has marker/region membership with missing parent timecode");
  }
  // Only the timecode is looked up. The marker or region id is stored as given, so this reader
  // does not need its record to have come earlier.
  fresh_.timecodes[parent->outer].markerRegionMemberships.push_back(
      TimecodeMarkerRegionMembership{FieldText(2)});
  return true;
}

bool StateTextReader::ReadTrack(std::string& error) {
  const LoadedEntityPlace* parent = entities_.Find(LoadedEntityKind::kTimecode, Field(1));
  if (parent == nullptr) return Fail(error, "Project model has track with missing parent timecode");
  TimecodeTrack track;
  track.id = Field(2);
  track.name = Field(3);
  // The sequence id is copied without a lookup here, so a track line does not depend on its
  // sequence having been read.
  track.sequenceId = Field(4);
  if (!ParseIntField(5, track.color, "Project model has invalid track color", error) ||
      !ParseEnumField(6, 3, track.state, "Project model has invalid track state", error)) {
    return false;
  }
  if (Field(7).empty()) return Fail(error, "Project model has empty track default token");
  // An unknown token gives an empty canonical form, which is refused below. The model stores the
  // canonical form and not the spelling in the text, so later code compares one spelling only.
  const std::string_view token = tokens_.Canonical(Field(7));
  if (token.empty()) return Fail(error, "Project model has unsupported track default token");
  track.defaultToken.assign(token);
  track.notes = Field(8);
  track.reaperTrackGuid = Field(9);
  if (!ParseBoolField(10, track.overlayExtend,
                      "Project model has invalid track overlay extend flag", error) ||
      !ParseEnumField(11, 9, track.cueAssignmentMode,
                      "Project model has invalid track cue assignment mode", error) ||
      !ParseFiniteDoubleField(12, track.staticCueNumber,
                              "Project model has invalid track static cue number", error)) {
    return false;
  }
  LoadAuthoredFields(13, DeriveTrackAuthoredFields(track), track.authoredFields);
  std::vector<TimecodeTrack>& tracks = fresh_.timecodes[parent->outer].tracks;
  AddEntity(2,
            {LoadedEntityKind::kTrack, parent->outer, static_cast<std::uint32_t>(tracks.size())});
  tracks.push_back(std::move(track));
  return true;
}

const LoadedEntityPlace* StateTextReader::FindLoadedTrack(std::string_view id) {
  // Consecutive events of one track are answered by this comparison alone. The test for an empty
  // remembered id is needed, because an empty field in the first event line would otherwise match
  // the initial value and return a place that was never filled.
  if (!lastTrackId_.empty() && SameText(id, lastTrackId_)) return &lastTrack_;
  const LoadedEntityPlace* found = entities_.Find(LoadedEntityKind::kTrack, id);
  if (found == nullptr) return nullptr;
  lastTrackId_ = id;
  // The place is copied, so the remembered one does not depend on the index's storage, which can
  // change as entities are added.
  lastTrack_ = *found;
  return &lastTrack_;
}

const LoadedEntityPlace* StateTextReader::FindLoadedEvent(std::string_view id) {
  // The id is compared with the one in the stored event, so no copy of it is kept. A hit in the
  // index does not change the remembered event; only ReadEvent does that.
  if (lastEvent_ && SameText(EventAt(*lastEvent_).id, id)) return &*lastEvent_;
  return entities_.Find(LoadedEntityKind::kEvent, id);
}

bool StateTextReader::ReadEvent(std::string& error) {
  const LoadedEntityPlace* parent = FindLoadedTrack(Field(1));
  if (parent == nullptr) return Fail(error, "Project model has event with missing parent track");
  std::vector<Event>& events = fresh_.timecodes[parent->outer].tracks[parent->inner].events;
  // Reserved once, at the track's first event, by looking ahead in the text. A count that is too
  // low costs only further growth of the vector.
  if (events.empty()) events.reserve(CountRecordRun("event", Field(1)));
  const LoadedEntityPlace place{LoadedEntityKind::kEvent, parent->outer, parent->inner,
                                static_cast<std::uint32_t>(events.size())};
  const std::uint32_t idTag = entities_.Prepare(Field(2));
  // Built in place: on a refusal the whole fresh model is dropped.
  Event& event = events.emplace_back(NewRecord<Event>{});
  TakeField(2, event.id);
  if (!ParseFiniteDoubleField(3, event.positionSeconds, "Project model has invalid event position",
                              error)) {
    return false;
  }
  if (Field(4).empty()) return Fail(error, "Project model has empty event token");
  // One query gives both the canonical token and whether it may target a cue, which the check
  // further down uses.
  const EventTokenFacts::Answers token = tokens_.Ask(Field(4));
  if (token.canonical.empty()) return Fail(error, "Project model has unsupported event token");
  event.token.append(token.canonical);  // into the empty token, as TakeField does
  // The cue id is stored without a lookup in this reader, so the event does not require its cue to
  // stand earlier in the text.
  TakeField(5, event.cueId);
  // Fields 6 and 7 make up one hint and must be both filled or both empty; a sequence without a
  // number, or a number without a sequence, is refused.
  if (Field(6).empty() != Field(7).empty()) {
    return Fail(error, "Project model has incomplete cue_target_hint");
  }
  if (!Field(6).empty()) {
    double number = 0.0;
    if (!ParseStateReal(Field(7), number) || !IsCueNumberAtStoredPrecision(number)) {
      return Fail(error, "Project model has invalid cue_target_hint");
    }
    event.cue_target_hint = CueTargetHint{FieldText(6), number};
  }
  // An event refers to a cue either by its id or by a hint of sequence and number, so readers of
  // the model need not decide which of two targets counts.
  if (!event.cueId.empty() && event.cue_target_hint) {
    return Fail(error, "Project model event has both cue_id and cue_target_hint");
  }
  // Asked of the canonical token, since that is the one the event keeps.
  if ((!event.cueId.empty() || event.cue_target_hint) && !token.canonicalCanTargetCue) {
    return Fail(error, "Project model event token cannot target stored cue data");
  }
  TakeField(8, event.nativeRegionId);
  if (!ParseFiniteDoubleField(9, event.fadeOverwrite,
                              "Project model has invalid event fade override", error) ||
      !ParseEnumField(10, 3, event.state, "Project model has invalid event state", error)) {
    return false;
  }
  LoadAuthoredFields(11, DeriveEventAuthoredFields(event), event.authoredFields);
  AddEntity(2, idTag, place);
  // Set only after the event has passed all checks, so binding lines that follow find it without
  // the index. The place was computed before the event was added and is its index in the list.
  lastEvent_ = place;
  return true;
}

std::size_t StateTextReader::CountRecordRun(std::string_view type,
                                            std::string_view parentId) const {
  std::string prefix;
  prefix.reserve(type.size() + parentId.size() + 2);
  // The closing bar ends the parent id, so a run for "t1" does not count the lines of "t10".
  prefix.append(type).append("|").append(parentId).append("|");
  constexpr std::string_view kBindingPrefix = "binding|";
  // The current line counts as the first. If it is followed by an event of the same track, a
  // binding, another event of that track and then a track line, the result is 3: the binding is
  // passed over and the track line ends the run.
  std::size_t count = 1;
  std::string_view rest = rest_;
  while (!rest.empty()) {
    // The line feed is looked for past the prefix that was matched.
    std::size_t matched = 0;
    if (rest.size() >= prefix.size() && SameText(rest.substr(0, prefix.size()), prefix)) {
      ++count;
      matched = prefix.size();
    } else if (rest.starts_with(kBindingPrefix)) {
      matched = kBindingPrefix.size();
    } else {
      break;
    }
    const std::size_t end = rest.find('\n', matched);
    // A last line without a line feed has already been counted when the search fails, so the loop
    // can stop here.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return count;
}

bool StateTextReader::ReadBinding(std::string& error) {
  ExternalBinding binding{FieldText(3), FieldText(4), FieldText(5)};
  const std::string_view kind = Field(1);
  // Each accepted kind sets the target and every other branch returns with an error, so the push
  // at the end never meets a null pointer. No list grows between finding the target and that push,
  // which keeps the pointer good.
  std::vector<ExternalBinding>* target = nullptr;
  if (kind == "project") {
    target = &fresh_.bindings;
  } else if (kind == "timecode") {
    const LoadedEntityPlace* found = entities_.Find(LoadedEntityKind::kTimecode, Field(2));
    if (found == nullptr) return Fail(error, "Project model has binding with missing timecode");
    target = &fresh_.timecodes[found->outer].bindings;
  } else if (kind == "track") {
    const LoadedEntityPlace* found = FindLoadedTrack(Field(2));
    if (found == nullptr) return Fail(error, "Project model has binding with missing track");
    target = &fresh_.timecodes[found->outer].tracks[found->inner].bindings;
  } else if (kind == "event") {
    const LoadedEntityPlace* found = FindLoadedEvent(Field(2));
    if (found == nullptr) return Fail(error, "Project model has binding with missing event");
    target = &EventAt(*found).bindings;
  } else if (kind == "sequence") {
    return Fail(error, "Project model has unsupported sequence binding record");
  } else if (kind == "cue") {
    return Fail(error, "Project model has unsupported cue binding record");
  } else {
    return Fail(error, "Project model has unsupported binding entity type");
  }
  target->push_back(std::move(binding));
  return true;
}

}  // namespace

bool ProjectStateCodec::Deserialize(std::string_view text, ShowProject& project,
                                    std::string& status) {
  StateTextReader reader(text);
  std::string error;
  // Validation runs only on a text that was read to its end. Both steps work on the reader's own
  // model, so the caller's project has not been touched when either of them fails.
  if (!reader.Read(text, error) ||
      !ValidateLoadedProjectModel(reader.Fresh(), reader.Seen(), reader.Entities(), error)) {
    status = std::move(error);
    return false;
  }
  // The model is moved out, so from here on the reader is used only for its notes on omitted
  // mailboxes.
  project = std::move(reader.Fresh());
  status.assign(kProjectStateLoadedStatus);
  for (const std::string& reason : reader.OmittedMailboxes()) {
    status.append(kOmittedMailboxPrefix).append(reason);
  }
  // With seven malformed mailboxes the status names five reasons and then ends with "; and 2 more
  // malformed Release 4 mailbox entries omitted". With five or fewer the count is zero and nothing
  // is added.
  if (const std::size_t more = reader.OmittedMailboxesUnnamed()) {
    status.append("; and ").append(std::to_string(more));
    status.append(more == 1 ? " more malformed Release 4 mailbox entry omitted"
                            : " more malformed Release 4 mailbox entries omitted");
  }
  return true;
}

}  // namespace vlt3
