#include "sync/model_projection.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "model/default_names.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

SyncSlot TextSlot(const std::string& text) {
  return SyncSlot::Plain(text.empty() ? SyncAtom::Of(SyncAtomKind::kEmpty) : SyncAtom::Value(text));
}

SyncSlot NumberSlot(double value, int decimals) {
  return SyncSlot::Plain(SyncAtom::Value(CanonicalNumber(value, decimals)));
}

SyncSlot IndexSlot(std::size_t index) {
  return SyncSlot::Plain(SyncAtom::Value(std::to_string(index)));
}

SyncTreeNode MakeNode(SyncNodeKind kind, const std::string& identity) {
  SyncTreeNode node;
  node.kind = kind;
  node.identity = identity;
  node.slots.reserve(SlotCount(kind));
  node.slots.push_back(SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kObject)));
  return node;
}

SyncTreeNode CueNode(const Cue& cue) {
  SyncTreeNode node = MakeNode(SyncNodeKind::kCue, cue.id);
  node.slots.push_back(NumberSlot(cue.number, 3));
  node.slots.push_back(TextSlot(cue.name));
  const SyncSlot empty = SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kEmpty));
  if (IsCueFadeAuthored(cue) || IsCueFadeOutAuthored(cue)) {
    node.slots.push_back(NumberSlot(cue.fade, 2));
    node.slots.push_back(NumberSlot(cue.fadeOut, 2));
  } else {
    node.slots.push_back(empty);
    node.slots.push_back(empty);
  }
  if (IsCueDelayAuthored(cue) || IsCueDelayOutAuthored(cue)) {
    node.slots.push_back(NumberSlot(cue.delay, 2));
    node.slots.push_back(NumberSlot(cue.delayOut, 2));
  } else {
    node.slots.push_back(empty);
    node.slots.push_back(empty);
  }
  node.slots.push_back(IndexSlot(static_cast<std::size_t>(cue.trigger)));
  node.slots.push_back(NumberSlot(cue.followTime, 2));
  node.slots.push_back(TextSlot(cue.command));
  node.slots.push_back(TextSlot(cue.notes));
  return node;
}

}  // namespace

std::vector<SyncTreeNode> BuildFullProjection(const ShowProject& project) {
  std::set<std::string, std::less<>> referenced;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (!track.sequenceId.empty()) referenced.insert(track.sequenceId);
    }
  }

  // Per referenced sequence, the cues that win their rendered number.
  std::unordered_map<std::string_view, std::set<std::string_view>> projectedCues;
  std::vector<SyncTreeNode> forest;
  forest.reserve(project.timecodes.size() + referenced.size());
  for (const Sequence& sequence : project.sequences) {
    if (referenced.count(sequence.id) == 0) continue;
    std::unordered_map<std::string, const Cue*> winners;
    for (const Cue& cue : sequence.cues) {
      auto [slot, inserted] = winners.emplace(CanonicalNumber(cue.number, 3), &cue);
      if (inserted) continue;
      const Cue* holder = slot->second;
      if (EncodeEscaped(cue.id) < EncodeEscaped(holder->id)) slot->second = &cue;
    }
    std::set<const Cue*> winning;
    for (const auto& [number, cue] : winners) winning.insert(cue);
    SyncTreeNode node = MakeNode(SyncNodeKind::kSequence, sequence.id);
    node.slots.push_back(TextSlot(sequence.name));
    std::set<std::string_view>& cueSet = projectedCues[sequence.id];
    node.children.reserve(winning.size());
    for (const Cue& cue : sequence.cues) {
      if (winning.count(&cue) == 0) continue;
      cueSet.insert(cue.id);
      node.children.push_back(CueNode(cue));
    }
    forest.push_back(std::move(node));
  }

  std::size_t timecodeIndex = 0;
  for (const Timecode& timecode : project.timecodes) {
    SyncTreeNode node = MakeNode(SyncNodeKind::kTimecode, timecode.id);
    node.slots.push_back(TextSlot(timecode.name));
    node.slots.push_back(NumberSlot(timecode.offsetSeconds, 2));
    node.slots.push_back(IndexSlot(++timecodeIndex));
    node.children.reserve(timecode.tracks.size());
    std::size_t trackIndex = 0;
    for (const TimecodeTrack& track : timecode.tracks) {
      SyncTreeNode trackNode = MakeNode(SyncNodeKind::kTrack, track.id);
      trackNode.slots.push_back(TextSlot(track.name));
      trackNode.slots.push_back(TextSlot(track.sequenceId));
      trackNode.slots.push_back(IndexSlot(++trackIndex));
      if (!track.sequenceId.empty()) {
        const auto cues = projectedCues.find(track.sequenceId);
        trackNode.children.reserve(track.events.size());
        for (const Event& event : track.events) {
          SyncTreeNode eventNode = MakeNode(SyncNodeKind::kEvent, event.id);
          eventNode.slots.push_back(NumberSlot(event.positionSeconds, 2));
          eventNode.slots.push_back(TextSlot(event.token));
          const bool kept = cues != projectedCues.end() && cues->second.count(event.cueId) != 0;
          eventNode.slots.push_back(kept ? SyncSlot::Plain(SyncAtom::Value(event.cueId))
                                         : SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kEmpty)));
          eventNode.slots.push_back(NumberSlot(event.fadeOverwrite, 2));
          trackNode.children.push_back(std::move(eventNode));
        }
      }
      node.children.push_back(std::move(trackNode));
    }
    forest.push_back(std::move(node));
  }
  SortTree(forest);
  return forest;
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
