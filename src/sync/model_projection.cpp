/*
 * Turns the project into one canonical sequence of rows and hands it to a sink, which either
 * builds a node tree or writes section text. The walk alone decides what is shown and in which
 * order, so both outputs stay in step. Sequences go first because they fill the cue sets that
 * events are checked against later. Rows borrow strings from the project, which must stay
 * unchanged during a walk. The remaining functions work on finished trees: they blank presences,
 * sort, index by identity, and prune nodes the model holds elsewhere.
 */
#include "sync/model_projection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/default_names.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

// One field cell of a projected row, before it becomes an atom or wire text.
// No member initializers: a row's unused cells are never read, and left unwritten. `Cell{}` is
// the empty cell.
struct Cell {
  // kEmpty has to stay first: Cell{} zeroes the kind, and zero must mean the empty cell.
  enum class Kind { kEmpty, kText, kNumber, kIndex };
  Kind kind;
  std::string_view text;  // kText: never empty
  double number;
  int decimals;
  std::size_t index;
};

// The cell keeps only a view, so the string must outlive the row; a temporary would leave it
// dangling. An empty string becomes the empty cell, which is what keeps kText non-empty.
Cell TextCell(const std::string& text) {
  return text.empty() ? Cell{} : Cell{Cell::Kind::kText, text, 0, 0, 0};
}
Cell NumberCell(double value, int decimals) {
  return Cell{Cell::Kind::kNumber, {}, value, decimals, 0};
}
Cell IndexCell(std::size_t index) { return Cell{Cell::Kind::kIndex, {}, 0, 0, index}; }

struct Row {
  Row(SyncNodeKind rowKind, const std::string* rowIdentity)
      : kind(rowKind), identity(rowIdentity) {}

  SyncNodeKind kind;
  const std::string* identity;
  // A cue fills all ten cells. Add does no bounds check, so another cue field needs a larger array
  // first.
  std::array<Cell, 10> cells;
  std::size_t count = 0;

  // The order of Add calls is the field order: cell k ends up in tree slot k + 1, since slot 0 is
  // the presence.
  void Add(Cell cell) { cells[count++] = cell; }
};

Row CueRow(const Cue& cue) {
  Row row(SyncNodeKind::kCue, &cue.id);
  row.Add(NumberCell(cue.number, 3));
  row.Add(TextCell(cue.name));
  // The two fades are stated together: if just one is authored, both numbers are sent; if neither
  // is, both cells are empty. The delays below follow the same rule independently.
  if (IsCueFadeAuthored(cue) || IsCueFadeOutAuthored(cue)) {
    row.Add(NumberCell(cue.fade, 2));
    row.Add(NumberCell(cue.fadeOut, 2));
  } else {
    row.Add(Cell{});
    row.Add(Cell{});
  }
  if (IsCueDelayAuthored(cue) || IsCueDelayOutAuthored(cue)) {
    row.Add(NumberCell(cue.delay, 2));
    row.Add(NumberCell(cue.delayOut, 2));
  } else {
    row.Add(Cell{});
    row.Add(Cell{});
  }
  // The enumerator's numeric value is what gets projected, so renumbering the trigger enum changes
  // the output.
  row.Add(IndexCell(static_cast<std::size_t>(cue.trigger)));
  row.Add(NumberCell(cue.followTime, 2));
  row.Add(TextCell(cue.command));
  row.Add(TextCell(cue.notes));
  return row;
}

// A set of ids looked up once per event: open addressing over a power-of-two table, each slot
// holding the id's hash beside it so a probe rarely reads the id itself.
class IdSet {
 public:
  // Sizes the table to at least twice the count, so 8 ids get 16 slots and 9 get 32. At most half
  // the slots fill up, which guarantees that a probe reaches an unused one and stops. Calling it
  // again empties the set.
  void Reserve(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, Slot{});
  }

  // Inserts into a table reserved for at least this many ids.
  void Insert(std::string_view id) {
    const std::uint64_t hash = Hash(id);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        slot = Slot{hash, id, true};
        return;
      }
      if (slot.hash == hash && slot.id == id) return;
    }
  }

  bool Contains(std::string_view id) const {
    // Without a Reserve there are no slots, and Mask() would wrap around to a huge value.
    if (slots_.empty()) return false;
    const std::uint64_t hash = Hash(id);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const Slot& slot = slots_[at];
      // An unused slot proves absence because ids are never removed, so no gap can open in the
      // middle of a probe run.
      if (!slot.used) return false;
      if (slot.hash == hash && slot.id == id) return true;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view id;
    bool used = false;
  };

  static std::uint64_t Hash(std::string_view id) {
    // FNV-1a, then a multiply so the low bits that pick the slot depend on every byte.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : id) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
    hash = (hash ^ (hash >> 32)) * 0x9E3779B97F4A7C15ULL;
    return hash ^ (hash >> 29);
  }
  std::size_t Mask() const { return slots_.size() - 1; }

  std::vector<Slot> slots_;
};

// The first eight bytes of an id, big-endian, zero-padded; ids whose keys differ sort by them
// as they do escaped. Unusable (false) when one of those bytes is escaped.
bool OrderKey(std::string_view id, std::uint64_t& key) {
  key = 0;
  const std::size_t size = std::min<std::size_t>(id.size(), 8);
  for (std::size_t k = 0; k < 8; ++k) {
    // The cast to unsigned keeps bytes above 0x7F from turning negative and spoiling the key.
    const auto byte = k < size ? static_cast<unsigned char>(id[k]) : 0;
    if (k < size && IsEscapedByte(static_cast<char>(byte))) return false;
    key = (key << 8) | byte;
  }
  return true;
}

// Siblings in canonical order: by escaped id (their row codes are alike).
template <typename T>
std::vector<const T*> ByEscapedId(const std::vector<T>& items) {
  struct Keyed {
    std::uint64_t key;
    bool usable;
    const T* item;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (const T& item : items) {
    Keyed entry{0, false, &item};
    entry.usable = OrderKey(item.id, entry.key);
    keyed.push_back(entry);
  }
  const auto less = [](const Keyed& a, const Keyed& b) {
    // Keys decide only when both are usable and differ. Ids sharing their first eight bytes, or
    // with an escaped byte among them, go through the full comparison.
    if (a.usable && b.usable && a.key != b.key) return a.key < b.key;
    return EscapedLess(a.item->id, b.item->id);
  };
  // Input that is already in order costs one linear pass instead of a sort.
  if (!std::is_sorted(keyed.begin(), keyed.end(), less)) {
    std::sort(keyed.begin(), keyed.end(), less);
  }
  std::vector<const T*> sorted;
  sorted.reserve(keyed.size());
  for (const Keyed& entry : keyed) sorted.push_back(entry.item);
  return sorted;
}

// Walks the projection in canonical order, depth first: `sink.Enter(row, children)` for each
// node, `sink.Leave()` after its children.
template <typename Sink>
void WalkFullProjection(const ShowProject& project, Sink& sink) {
  // Only sequences that some track names are projected; others are left out together with their
  // cues.
  std::unordered_set<std::string_view> referenced;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (!track.sequenceId.empty()) referenced.insert(track.sequenceId);
    }
  }
  std::vector<const Sequence*> sequences;
  for (const Sequence& sequence : project.sequences) {
    if (referenced.count(sequence.id) != 0) sequences.push_back(&sequence);
  }
  std::sort(sequences.begin(), sequences.end(),
            [](const Sequence* a, const Sequence* b) { return EscapedLess(a->id, b->id); });
  sink.Begin(sequences.size() + project.timecodes.size());

  // Per referenced sequence, the cues that win their rendered number. "SQ" sorts before "TC",
  // so every sequence is walked before the tracks that look its cues up.
  std::unordered_map<std::string_view, IdSet> projectedCues;
  for (const Sequence* sequence : sequences) {
    std::unordered_map<std::string, const Cue*> winners;
    for (const Cue& cue : sequence->cues) {
      // Cues are grouped by their number as rendered with three decimals, so two different values
      // can collide. The lowest escaped id wins, which makes the choice independent of the cues'
      // order in the model.
      auto [slot, inserted] = winners.emplace(CanonicalNumber(cue.number, 3), &cue);
      if (inserted) continue;
      if (EscapedLess(cue.id, slot->second->id)) slot->second = &cue;
    }
    std::unordered_set<const Cue*> winning;
    for (const auto& [number, cue] : winners) winning.insert(cue);
    std::vector<const Cue*> cues;
    cues.reserve(winning.size());
    // The winners sit in an unordered map, so canonical order comes from walking the sorted cues
    // and skipping the losers.
    for (const Cue* cue : ByEscapedId(sequence->cues)) {
      if (winning.count(cue) != 0) cues.push_back(cue);
    }
    IdSet& cueSet = projectedCues[sequence->id];
    cueSet.Reserve(cues.size());
    Row row(SyncNodeKind::kSequence, &sequence->id);
    row.Add(TextCell(sequence->name));
    sink.Enter(row, cues.size());
    for (const Cue* cue : cues) {
      cueSet.Insert(cue->id);
      sink.Enter(CueRow(*cue), 0);
      sink.Leave();
    }
    sink.Leave();
  }

  for (const Timecode* timecode : ByEscapedId(project.timecodes)) {
    Row row(SyncNodeKind::kTimecode, &timecode->id);
    row.Add(TextCell(timecode->name));
    row.Add(NumberCell(timecode->offsetSeconds, 2));
    // The 1-based place in the model, not in the sorted walk: the third timecode states 3 even if
    // its id sorts first. This is how model order survives the sorting by id.
    row.Add(IndexCell(static_cast<std::size_t>(timecode - project.timecodes.data()) + 1));
    sink.Enter(row, timecode->tracks.size());
    for (const TimecodeTrack* track : ByEscapedId(timecode->tracks)) {
      Row trackRow(SyncNodeKind::kTrack, &track->id);
      trackRow.Add(TextCell(track->name));
      trackRow.Add(TextCell(track->sequenceId));
      trackRow.Add(IndexCell(static_cast<std::size_t>(track - timecode->tracks.data()) + 1));
      // A track without a sequence is still shown, but as a leaf: any events it holds are not
      // projected.
      if (track->sequenceId.empty()) {
        sink.Enter(trackRow, 0);
        sink.Leave();
        continue;
      }
      sink.Enter(trackRow, track->events.size());
      const auto cues = projectedCues.find(track->sequenceId);
      for (const Event* event : ByEscapedId(track->events)) {
        Row eventRow(SyncNodeKind::kEvent, &event->id);
        eventRow.Add(NumberCell(event->positionSeconds, 2));
        eventRow.Add(TextCell(event->token));
        // An event whose cue lost its number, or is not in the track's sequence, keeps its row but
        // states an empty cue. The same happens to all events if the project lacks the named
        // sequence.
        const bool kept = cues != projectedCues.end() && cues->second.Contains(event->cueId);
        eventRow.Add(kept ? TextCell(event->cueId) : Cell{});
        eventRow.Add(NumberCell(event->fadeOverwrite, 2));
        sink.Enter(eventRow, 0);
        sink.Leave();
      }
      sink.Leave();
    }
    sink.Leave();
  }
}

// Builds the tree; `presence` gives every node presence "object", else no presence at all.
class TreeSink {
 public:
  TreeSink(std::vector<SyncTreeNode>& forest, bool presence) : presence_(presence) {
    levels_.push_back(&forest);
  }

  void Begin(std::size_t roots) { levels_.back()->reserve(roots); }

  void Enter(const Row& row, std::size_t children) {
    SyncTreeNode& node = levels_.back()->emplace_back();
    node.kind = row.kind;
    node.identity = *row.identity;
    node.slots.reserve(row.count + 1);
    node.slots.push_back(presence_ ? SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kObject))
                                   : SyncSlot{});
    for (std::size_t k = 0; k < row.count; ++k) node.slots.push_back(Slot(row.cells[k]));
    node.children.reserve(children);
    // The pointer stays valid because only the innermost vector grows: the list holding this node
    // gets no new element until Leave has popped this level.
    levels_.push_back(&node.children);
  }

  void Leave() { levels_.pop_back(); }

 private:
  static SyncSlot Slot(const Cell& cell) {
    switch (cell.kind) {
      case Cell::Kind::kText:
        return SyncSlot::Plain(SyncAtom::Value(std::string(cell.text)));
      case Cell::Kind::kNumber:
        return SyncSlot::Plain(SyncAtom::Value(CanonicalNumber(cell.number, cell.decimals)));
      case Cell::Kind::kIndex:
        return SyncSlot::Plain(SyncAtom::Value(std::to_string(cell.index)));
      case Cell::Kind::kEmpty:
        break;
    }
    return SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kEmpty));
  }

  bool presence_;
  std::vector<std::vector<SyncTreeNode>*> levels_;
};

// Writes the rows as a full section: no presence, every field plain.
class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(out) {}

  void Begin(std::size_t) {}

  void Enter(const Row& row, std::size_t) {
    // One space per level, so a sequence has none, its cues one, and events two.
    out_.append(depth_, ' ');
    out_.append(RowCode(row.kind));
    AppendEscaped(out_, *row.identity);
    out_.push_back('\t');
    // The tab already written closes the identity and each field brings its own, so two tabs in a
    // row leave the presence column empty.
    for (std::size_t k = 0; k < row.count; ++k) {
      out_.push_back('\t');
      const Cell& cell = row.cells[k];
      switch (cell.kind) {
        case Cell::Kind::kText:
          AppendEscaped(out_, cell.text);
          break;
        case Cell::Kind::kNumber:
          AppendCanonicalNumber(out_, cell.number, cell.decimals);
          break;
        case Cell::Kind::kIndex: {
          // Enough for the 20 digits of the largest 64-bit value, so the conversion cannot run out
          // of room.
          char digits[24];
          const auto written = std::to_chars(digits, digits + sizeof digits, cell.index);
          out_.append(digits, written.ptr);
          break;
        }
        case Cell::Kind::kEmpty:
          out_.append("~e");
          break;
      }
    }
    out_.push_back('\n');
    ++depth_;
  }

  void Leave() { --depth_; }

 private:
  std::string& out_;
  std::size_t depth_ = 0;
};

}  // namespace

std::vector<SyncTreeNode> BuildFullProjection(const ShowProject& project) {
  std::vector<SyncTreeNode> forest;
  TreeSink sink(forest, true);
  WalkFullProjection(project, sink);
  return forest;
}

std::vector<SyncTreeNode> BuildWireFullProjection(const ShowProject& project) {
  std::vector<SyncTreeNode> forest;
  TreeSink sink(forest, false);
  WalkFullProjection(project, sink);
  return forest;
}

// Appends to whatever the string already holds, without building a tree on the way.
void AppendFullSection(const ShowProject& project, std::string& out) {
  TextSink sink(out);
  WalkFullProjection(project, sink);
}

// Blanks slot 0 throughout, in place, which turns a BuildFullProjection tree into the form
// BuildWireFullProjection gives.
void AdaptProjectionToWireFull(std::vector<SyncTreeNode>& projection) {
  for (SyncTreeNode& node : projection) {
    if (!node.slots.empty()) node.slots.front() = SyncSlot{};
    AdaptProjectionToWireFull(node.children);
  }
}

// Sorting moves nodes, so an index made by FlattenTree must be built afterwards.
void SortTree(std::vector<SyncTreeNode>& forest) {
  for (SyncTreeNode& node : forest) SortTree(node.children);
  const auto less = [](const SyncTreeNode& a, const SyncTreeNode& b) { return NodeNameLess(a, b); };
  if (!std::is_sorted(forest.begin(), forest.end(), less)) {
    std::sort(forest.begin(), forest.end(), less);
  }
}

void FlattenTree(const std::vector<SyncTreeNode>& forest, const std::string& parent,
                 FlatTree& flat) {
  for (const SyncTreeNode& node : forest) {
    // The index points into the forest, which must outlive it unmoved. Roots get a fresh empty
    // view because callers pass a temporary string as their parent. If an identity occurs twice,
    // the one visited later replaces the earlier.
    flat[node.identity] = FlatNode{&node, parent.empty() ? std::string_view() : parent};
    FlattenTree(node.children, node.identity, flat);
  }
}

bool DropMisplacedNodes(std::vector<SyncTreeNode>& forest, const FlatTree& model,
                        const std::string& parent) {
  // A node counts as misplaced only if the model holds its identity as another kind or under
  // another parent; identities unknown to the model stay. Erasing a node takes its whole subtree
  // along.
  const auto misplaced = [&](const SyncTreeNode& node) {
    const auto held = model.find(node.identity);
    return held != model.end() &&
           (held->second.node->kind != node.kind || held->second.parent != parent);
  };
  bool dropped = std::erase_if(forest, misplaced) != 0;
  for (SyncTreeNode& node : forest) {
    // The |= makes the call run even after something was dropped; a short-circuiting || would
    // leave later subtrees unpruned.
    dropped |= DropMisplacedNodes(node.children, model, node.identity);
  }
  return dropped;
}

bool IsTrackWithoutSequence(const SyncTreeNode& node) {
  // Slot 0 is the presence and slot 1 the name, so this must follow the order in which the walk
  // adds a track's cells. A node with too few slots yields false.
  constexpr std::size_t kSequenceIdSlot = 2;  // a track's "sequenceId"
  return node.kind == SyncNodeKind::kTrack && node.slots.size() > kSequenceIdSlot &&
         node.slots[kSequenceIdSlot].atom.kind == SyncAtomKind::kEmpty;
}

}  // namespace vlt3::reaper
