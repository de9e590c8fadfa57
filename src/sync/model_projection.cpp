#include "sync/model_projection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/default_names.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

// One field cell of a projected row, before it becomes an atom or wire text.
struct Cell {
  enum class Kind { kEmpty, kText, kNumber, kIndex };
  Kind kind = Kind::kEmpty;
  std::string_view text;  // kText: never empty
  double number = 0;
  int decimals = 0;
  std::size_t index = 0;
};

Cell TextCell(const std::string& text) {
  return text.empty() ? Cell{} : Cell{Cell::Kind::kText, text, 0, 0, 0};
}
Cell NumberCell(double value, int decimals) {
  return Cell{Cell::Kind::kNumber, {}, value, decimals, 0};
}
Cell IndexCell(std::size_t index) { return Cell{Cell::Kind::kIndex, {}, 0, 0, index}; }

struct Row {
  SyncNodeKind kind = SyncNodeKind::kTimecode;
  const std::string* identity = nullptr;
  std::array<Cell, 10> cells;
  std::size_t count = 0;

  void Add(Cell cell) { cells[count++] = cell; }
};

Row CueRow(const Cue& cue) {
  Row row{SyncNodeKind::kCue, &cue.id, {}, 0};
  row.Add(NumberCell(cue.number, 3));
  row.Add(TextCell(cue.name));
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
  row.Add(IndexCell(static_cast<std::size_t>(cue.trigger)));
  row.Add(NumberCell(cue.followTime, 2));
  row.Add(TextCell(cue.command));
  row.Add(TextCell(cue.notes));
  return row;
}

// Product ids differ early: their first bytes and length hash well enough, and hash at once.
struct IdPrefixHash {
  std::size_t operator()(std::string_view id) const {
    std::uint64_t word = 0;
    std::memcpy(&word, id.data(), std::min<std::size_t>(id.size(), sizeof word));
    return std::hash<std::uint64_t>{}((word ^ id.size()) * 0x9E3779B97F4A7C15ULL);
  }
};
using IdSet = std::unordered_set<std::string_view, IdPrefixHash>;

// Siblings in canonical order: by escaped id (their row codes are alike).
template <typename T>
std::vector<const T*> ByEscapedId(const std::vector<T>& items) {
  std::vector<const T*> sorted;
  sorted.reserve(items.size());
  for (const T& item : items) sorted.push_back(&item);
  const auto less = [](const T* a, const T* b) { return EscapedLess(a->id, b->id); };
  if (!std::is_sorted(sorted.begin(), sorted.end(), less)) {
    std::sort(sorted.begin(), sorted.end(), less);
  }
  return sorted;
}

// Walks the projection in canonical order, depth first: `sink.Enter(row, children)` for each
// node, `sink.Leave()` after its children.
template <typename Sink>
void WalkFullProjection(const ShowProject& project, Sink& sink) {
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
      auto [slot, inserted] = winners.emplace(CanonicalNumber(cue.number, 3), &cue);
      if (inserted) continue;
      if (EscapedLess(cue.id, slot->second->id)) slot->second = &cue;
    }
    std::unordered_set<const Cue*> winning;
    for (const auto& [number, cue] : winners) winning.insert(cue);
    std::vector<const Cue*> cues;
    cues.reserve(winning.size());
    for (const Cue* cue : ByEscapedId(sequence->cues)) {
      if (winning.count(cue) != 0) cues.push_back(cue);
    }
    IdSet& cueSet = projectedCues[sequence->id];
    Row row{SyncNodeKind::kSequence, &sequence->id, {}, 0};
    row.Add(TextCell(sequence->name));
    sink.Enter(row, cues.size());
    for (const Cue* cue : cues) {
      cueSet.insert(cue->id);
      sink.Enter(CueRow(*cue), 0);
      sink.Leave();
    }
    sink.Leave();
  }

  for (const Timecode* timecode : ByEscapedId(project.timecodes)) {
    Row row{SyncNodeKind::kTimecode, &timecode->id, {}, 0};
    row.Add(TextCell(timecode->name));
    row.Add(NumberCell(timecode->offsetSeconds, 2));
    row.Add(IndexCell(static_cast<std::size_t>(timecode - project.timecodes.data()) + 1));
    sink.Enter(row, timecode->tracks.size());
    for (const TimecodeTrack* track : ByEscapedId(timecode->tracks)) {
      Row trackRow{SyncNodeKind::kTrack, &track->id, {}, 0};
      trackRow.Add(TextCell(track->name));
      trackRow.Add(TextCell(track->sequenceId));
      trackRow.Add(IndexCell(static_cast<std::size_t>(track - timecode->tracks.data()) + 1));
      if (track->sequenceId.empty()) {
        sink.Enter(trackRow, 0);
        sink.Leave();
        continue;
      }
      sink.Enter(trackRow, track->events.size());
      const auto cues = projectedCues.find(track->sequenceId);
      for (const Event* event : ByEscapedId(track->events)) {
        Row eventRow{SyncNodeKind::kEvent, &event->id, {}, 0};
        eventRow.Add(NumberCell(event->positionSeconds, 2));
        eventRow.Add(TextCell(event->token));
        const bool kept = cues != projectedCues.end() && cues->second.count(event->cueId) != 0;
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
    out_.append(depth_, ' ');
    out_.append(RowCode(row.kind));
    AppendEscaped(out_, *row.identity);
    out_.push_back('\t');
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

void AppendFullSection(const ShowProject& project, std::string& out) {
  TextSink sink(out);
  WalkFullProjection(project, sink);
}

void AdaptProjectionToWireFull(std::vector<SyncTreeNode>& projection) {
  for (SyncTreeNode& node : projection) {
    if (!node.slots.empty()) node.slots.front() = SyncSlot{};
    AdaptProjectionToWireFull(node.children);
  }
}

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
    flat[node.identity] = FlatNode{&node, parent};
    FlattenTree(node.children, node.identity, flat);
  }
}

bool DropMisplacedNodes(std::vector<SyncTreeNode>& forest, const FlatTree& model,
                        const std::string& parent) {
  const auto misplaced = [&](const SyncTreeNode& node) {
    const auto held = model.find(node.identity);
    return held != model.end() &&
           (held->second.node->kind != node.kind || held->second.parent != parent);
  };
  bool dropped = std::erase_if(forest, misplaced) != 0;
  for (SyncTreeNode& node : forest) {
    dropped |= DropMisplacedNodes(node.children, model, node.identity);
  }
  return dropped;
}

bool IsTrackWithoutSequence(const SyncTreeNode& node) {
  constexpr std::size_t kSequenceIdSlot = 2;  // a track's "sequenceId"
  return node.kind == SyncNodeKind::kTrack && node.slots.size() > kSequenceIdSlot &&
         node.slots[kSequenceIdSlot].atom.kind == SyncAtomKind::kEmpty;
}

}  // namespace vlt3::reaper
