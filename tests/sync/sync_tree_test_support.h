/*
 * Draws every choice from the caller's generator, so a seed fixes the whole run of trees.
 * RandomTree makes the roots, and Node recurses from timecode to track to event or from sequence
 * to cue, filling slots through RandomAtom. Children are made before a node's own slots, because
 * what a node may state depends on whether it has any. The rules kept here mirror those of
 * ParseTree: if the parser grows stricter, the round trip fails until the builder follows.
 */
#pragma once

#include <random>
#include <string>
#include <vector>

#include "sync/sync_tree.h"

// Random trees that obey the section grammar of a mode, for round-trip tests.
namespace vlt3::reaper::test {

// Joins one to four fragments, so the text is not empty; an empty value is the separate kEmpty
// atom.
inline std::string RandomText(std::mt19937& random) {
  // Mixes separators, multi-byte characters and texts that look like wire words. A name reading
  // "~n" or "paused" has to come back as text, and "%" followed by "0" looks like a broken escape.
  static const std::vector<std::string> kFragments = {"A",
                                                      "b",
                                                      "Song",
                                                      " ",
                                                      "\t",
                                                      "|",
                                                      "~",
                                                      "%",
                                                      "@",
                                                      "\n",
                                                      "\r",
                                                      "\xC3\xA9",
                                                      "\xF0\x9F\x8E\xB5",
                                                      "~e",
                                                      "~n",
                                                      "object",
                                                      "paused",
                                                      "%7E",
                                                      "0"};
  std::string text;
  const int count = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < count; ++i) text += kFragments[random() % kFragments.size()];
  return text;
}

inline std::string RandomNumber(std::mt19937& random, int decimals) {
  // Gives thousandths from -1000 to 1000: a draw of 1012500 becomes 12.5. CanonicalNumber then
  // makes the spelling one the parser takes.
  const double value = static_cast<double>(static_cast<int>(random() % 2000001) - 1000000) / 1000.0;
  return CanonicalNumber(value, decimals);
}

inline SyncAtom RandomAtom(std::mt19937& random, FieldType type, SlotPosition position) {
  // Asks first whether the position may be empty, then picks empty about one time in five.
  if (AcceptsEmptyAtom(type, position) && random() % 5 == 0)
    return SyncAtom::Of(SyncAtomKind::kEmpty);
  switch (type) {
    case FieldType::kText:
      return SyncAtom::Value(RandomText(random));
    case FieldType::kToken:
      return SyncAtom::Value(random() % 2 == 0 ? std::string("Go") : RandomText(random));
    case FieldType::kSeconds:
    case FieldType::kTiming:
      return SyncAtom::Value(RandomNumber(random, 2));
    case FieldType::kCueNumber:
      return SyncAtom::Value(RandomNumber(random, 3));
    case FieldType::kTrigger:
      return SyncAtom::Value(std::to_string(random() % 3));
    case FieldType::kReference:
      return SyncAtom::Value(random() % 2 == 0 ? "seq-" + std::to_string(random() % 50)
                                               : std::string("0123456789abcdefABCDEF"));
    case FieldType::kIndex:
      // Covers the full index range, 1 to 999999999.
      return SyncAtom::Value(std::to_string(1 + random() % 999999999));
    default:
      return SyncAtom::Of(SyncAtomKind::kObject);
  }
}

struct RandomTreeBuilder {
  std::mt19937& random;
  TreeMode mode;
  // The count runs through the whole forest, because a section may not hold one id twice, even on
  // rows of different kinds.
  int nextId = 1;

  std::string NewId() {
    // Most heads hold a character that needs escaping or lies outside ASCII, so ids test escaping
    // and order as well.
    static const std::vector<std::string> kHeads = {"a", "Z", "m~x", "q|r", "t%", "n@", "\xC3\xA9"};
    return kHeads[random() % kHeads.size()] + "-" + std::to_string(nextId++);
  }

  SyncTreeNode Node(SyncNodeKind kind, int depth) {
    SyncTreeNode node;
    node.kind = kind;
    node.identity = NewId();
    const std::vector<FieldType>& types = FieldTypes(kind);
    node.slots.resize(types.size());
    // Cues are excluded by kind, since they sit at depth 1 and would otherwise get children;
    // events stop at depth 2.
    const int childCount =
        depth < 2 && kind != SyncNodeKind::kCue ? static_cast<int>(random() % 3) : 0;
    SyncNodeKind childKind = kind == SyncNodeKind::kTimecode ? SyncNodeKind::kTrack
                             : kind == SyncNodeKind::kTrack  ? SyncNodeKind::kEvent
                                                             : SyncNodeKind::kCue;
    for (int i = 0; i < childCount; ++i) node.children.push_back(Node(childKind, depth + 1));

    if (mode == TreeMode::kFull) {
      // Slot 0 is presence, which a full section does not take, so it stays unstated.
      for (std::size_t k = 1; k < types.size(); ++k) {
        node.slots[k] = SyncSlot::Plain(RandomAtom(random, types[k], SlotPosition::kWhole));
      }
      return node;
    }
    // A pause may not share its row with values or children, so it needs a childless timecode and
    // returns before any field is filled.
    const bool pausable = kind == SyncNodeKind::kTimecode && node.children.empty();
    // Forms 1 to 3 state a creation, a removal and a lone "object"; the rest leave presence out.
    const unsigned form = random() % 6;
    if (pausable && form == 0) {
      node.slots[0] = mode == TreeMode::kChange
                          ? SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject),
                                             SyncAtom::Of(SyncAtomKind::kPaused))
                          : SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kPaused));
      return node;
    }
    bool creation = false;
    if (form == 1) {
      node.slots[0] =
          SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kNull), SyncAtom::Of(SyncAtomKind::kObject));
      creation = true;
    } else if (form == 2) {
      node.slots[0] =
          SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject), SyncAtom::Of(SyncAtomKind::kNull));
    } else if (form == 3) {
      node.slots[0] = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject));
    }
    bool stated = node.slots[0].IsStated();
    for (std::size_t k = 1; k < types.size(); ++k) {
      const bool last = k + 1 == types.size();
      // Skips about two fields in three, but forces the last one if the row would otherwise state
      // nothing and have no children, which the parser refuses.
      if (random() % 3 != 0 && !(last && !stated && node.children.empty())) continue;
      SyncAtom left = RandomAtom(random, types[k], SlotPosition::kLeft);
      if (random() % 3 == 0) {
        node.slots[k] = SyncSlot::Change(std::move(left));
      } else {
        SyncAtom right = RandomAtom(random, types[k], SlotPosition::kRight);
        // Equal sides are refused, so a draw like "Go" and "Go" falls back to the left side alone.
        // Two empty sides are kept only on a creation.
        const bool bothEmpty =
            creation && left.kind == SyncAtomKind::kEmpty && right.kind == SyncAtomKind::kEmpty;
        if (right == left && !bothEmpty) {
          node.slots[k] = SyncSlot::Change(std::move(left));
        } else {
          node.slots[k] = SyncSlot::Change(std::move(left), std::move(right));
        }
      }
      stated = true;
    }
    return node;
  }
};

inline std::vector<SyncTreeNode> RandomTree(std::mt19937& random, TreeMode mode) {
  RandomTreeBuilder builder{random, mode};
  std::vector<SyncTreeNode> forest;
  // Both counts can be zero, which gives an empty section, and that is valid too.
  const int timecodes = static_cast<int>(random() % 4);
  const int sequences = static_cast<int>(random() % 3);
  // Timecodes go in first although sequence rows come first in a section, so the writer's sorting
  // is put to use.
  for (int i = 0; i < timecodes; ++i) forest.push_back(builder.Node(SyncNodeKind::kTimecode, 0));
  for (int i = 0; i < sequences; ++i) forest.push_back(builder.Node(SyncNodeKind::kSequence, 0));
  return forest;
}

}  // namespace vlt3::reaper::test
