#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "persistence/text_id_index.h"

namespace vlt3 {

// What the reader saw of the meta lines that the load validation needs.
struct StateTextMetaSeen {
  std::optional<int> schemaVersion;
  bool nextTimecodeNameOrdinal = false;
  bool nextSequenceNameOrdinal = false;
};

enum class LoadedEntityKind : std::uint8_t {
  kSequence,
  kCue,
  kNativeMarkerRegion,
  kTimecode,
  kRange,
  kTrack,
  kEvent,
};
inline constexpr std::size_t kLoadedEntityKindCount = 7;

// Where a record sits in the fresh model: `outer` is the index of its sequence, native
// marker/region or timecode, `inner` that of the cue, range or track within it, `event` that of
// the event within its track.
struct LoadedEntityPlace {
  LoadedEntityKind kind = LoadedEntityKind::kSequence;
  std::uint32_t outer = 0;
  std::uint32_t inner = 0;
  std::uint32_t event = 0;
};

// Every entity id of a load and where its record sits, built by the reader as it reads and used
// by the reader for parents and by the validation for references. Looked up by kind, an id
// answers the first record of that kind that holds it, as a separate index per kind would.
class LoadedEntityIndex {
 public:
  explicit LoadedEntityIndex(std::size_t expected) : ids_(expected) {}

  // The view must outlive the index; `StableId` gives one for a text that would not.
  void Add(std::string_view id, const LoadedEntityPlace& place) {
    Add(id, TextIdIndex<LoadedEntityPlace>::Tag(id), place);
  }
  // The id's hash bits, its slot fetched into the cache for an `Add` a record later.
  std::uint32_t Prepare(std::string_view id) const {
    const std::uint32_t tag = TextIdIndex<LoadedEntityPlace>::Tag(id);
    ids_.Prefetch(tag);
    return tag;
  }
  void Add(std::string_view id, std::uint32_t tag, const LoadedEntityPlace& place);
  const LoadedEntityPlace* Find(LoadedEntityKind kind, std::string_view id) const;
  bool Contains(std::string_view id) const { return ids_.Contains(id); }
  // True once two records (of any kinds) have shared an id.
  bool HasSharedIds() const { return sharedIds_; }
  // A copy of the text kept as long as the index.
  std::string_view StableId(std::string_view text) { return kept_.emplace_front(text); }

 private:
  TextIdIndex<LoadedEntityPlace> ids_;
  // For ids whose first record is of another kind, the first record of each kind: only a text
  // that reuses ids across kinds fills them, and it is then refused by the validation.
  std::array<std::optional<TextIdIndex<LoadedEntityPlace>>, kLoadedEntityKindCount> laterKinds_;
  bool sharedIds_ = false;
  std::forward_list<std::string> kept_;
};

// The last stage of a load: restores schema 18 colours, repairs defaults, drops cue target
// hints that left their track's sequence, then checks every id, reference, number and text
// of the freshly read model, finding records through the reader's `entities`. On success the
// model is finished (event regions refreshed, schema 18); on failure `error` holds the first
// refusal and the model must be dropped.
bool ValidateLoadedProjectModel(ShowProject& fresh, const StateTextMetaSeen& seen,
                                const LoadedEntityIndex& entities, std::string& error);

// An empty id sets `emptyText`, an id already in `ids` sets `duplicateText`; otherwise the id
// is added. The views must outlive the set.
bool RememberUniqueId(TextIdIndex<bool>& ids, std::string_view id, std::string_view emptyText,
                      std::string_view duplicateText, std::string& error);

// A valid cue number already rounded to three decimals.
bool IsCueNumberAtStoredPrecision(double number);

// True when the text is exactly its own canonical event token (no alias, nothing unsupported).
bool IsCanonicalEventToken(std::string_view token);

// The token vocabulary's answers for the last few token texts asked about: the events of a show
// repeat a handful of tokens, so most lookups are a comparison or two.
class EventTokenFacts {
 public:
  // The canonical token (a view into the vocabulary), empty when unsupported.
  std::string_view Canonical(std::string_view text) { return Learn(text).canonical; }
  // What a record needs of its token in one lookup: the canonical token (empty when
  // unsupported) and whether that canonical token can target a cue.
  struct Answers {
    std::string_view canonical;
    bool canonicalCanTargetCue = false;
  };
  Answers Ask(std::string_view text) {
    const Facts& facts = Learn(text);
    return {facts.canonical, facts.canonicalCanTargetCue};
  }

 private:
  struct Facts {
    std::string text;
    std::string_view canonical;
    bool canonicalCanTargetCue = false;
  };
  // Shows use a handful of tokens, mixed from event to event; a few are remembered.
  static constexpr std::size_t kRemembered = 8;

  const Facts& Learn(std::string_view text);

  std::vector<Facts> known_;
  std::size_t nextReplaced_ = 0;
};

}  // namespace vlt3
