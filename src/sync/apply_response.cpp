#include "sync/apply_response.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "sync/model_projection.h"
#include "sync/pause_presence.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_tree.h"

namespace vlt3::reaper {
namespace {

namespace pause = compat::pause;
using compat::pause::kMaxAncestorSteps;

const FlatNode* Find(const FlatIndex& flat, std::string_view identity) {
  const auto found = flat.find(identity);
  return found == flat.end() ? nullptr : &found->second;
}

SyncAtom FieldAtom(const SyncTreeNode* node, std::size_t slot) {
  if (node == nullptr || slot >= node->slots.size()) return SyncAtom::Of(SyncAtomKind::kEmpty);
  return node->slots[slot].atom;
}

SyncAtom PresenceAtom(const FlatNode* node) {
  return SyncAtom::Of(node != nullptr ? SyncAtomKind::kObject : SyncAtomKind::kNull);
}

// The identity of the top-level ancestor (or the node itself) within one flat tree.
const FlatNode* TopLevel(const FlatIndex& flat, std::string_view identity) {
  const FlatNode* node = Find(flat, identity);
  for (int step = 0; node != nullptr && !node->parent.empty(); ++step) {
    if (step >= kMaxAncestorSteps) return nullptr;
    node = Find(flat, node->parent);
  }
  return node;
}

std::size_t CountNodes(const std::vector<SyncTreeNode>& forest) {
  std::size_t count = forest.size();
  for (const SyncTreeNode& node : forest) count += CountNodes(node.children);
  return count;
}

struct DiffEntry {
  SyncTreeNode node;
  std::string parent;
};

SyncTreeNode EmptyNode(SyncNodeKind kind, const std::string& identity) {
  SyncTreeNode node;
  node.kind = kind;
  node.identity = identity;
  node.slots.resize(SlotCount(kind));
  return node;
}

// Attaches each entry under its parent, children in identity order; every identity is placed
// once and no deeper than a tree goes.
std::vector<SyncTreeNode> Assemble(std::map<std::string, DiffEntry>& entries) {
  std::map<std::string, std::vector<std::string>> children;
  for (const auto& [identity, entry] : entries) children[entry.parent].push_back(identity);
  std::set<std::string> placed;
  const auto build = [&](const auto& self, const std::string& identity, int depth) -> SyncTreeNode {
    SyncTreeNode node = std::move(entries[identity].node);
    const auto below = children.find(identity);
    if (below != children.end() && depth + 1 < kMaxAncestorSteps) {
      for (const std::string& child : below->second) {
        if (!placed.insert(child).second) continue;
        node.children.push_back(self(self, child, depth + 1));
      }
    }
    return node;
  };
  std::vector<SyncTreeNode> forest;
  const auto roots = children.find(std::string());
  if (roots != children.end()) {
    for (const std::string& root : roots->second) {
      if (!placed.insert(root).second) continue;
      forest.push_back(build(build, root, 0));
    }
  }
  SortTree(forest);
  return forest;
}

std::string FieldName(SyncNodeKind kind, std::size_t slot) {
  const std::vector<std::string>& names = FieldNames(kind);
  return slot >= 1 && slot <= names.size() ? names[slot - 1] : std::string();
}

Release4BufferCell Cell(const SyncAtom& first, const std::optional<SyncAtom>& second = {}) {
  Release4BufferCell cell;
  cell.value = StoredAtom(first);
  if (second) cell.rightSide = StoredAtom(*second);
  return cell;
}

// (first | second), or (first) alone when both store the same text.
Release4BufferCell CellOrConfirmation(const SyncAtom& first, const SyncAtom& second) {
  Release4BufferCell cell = Cell(first, second);
  if (cell.rightSide == cell.value) cell.rightSide.reset();
  return cell;
}

// A two-sided cell whose right side no longer stands: the right side becomes what stands, and
// a cell that would then say nothing keeps the side it replaced as its first.
void Restate(Release4BufferCell& cell, std::string stands) {
  if (!cell.rightSide || stands == *cell.rightSide) return;
  if (stands == cell.value) cell.value = *cell.rightSide;
  cell.rightSide = std::move(stands);
}

void PutCell(Release4BufferRow& row, std::size_t slot, SyncNodeKind kind,
             std::optional<Release4BufferCell> cell) {
  if (slot == 0) {
    row.presence = std::move(cell);
    return;
  }
  const std::string name = FieldName(kind, slot);
  if (name.empty()) return;
  if (cell) {
    row.cells[name] = std::move(*cell);
  } else {
    row.cells.erase(name);
  }
}

ProductObjectKind ProductKindOf(SyncNodeKind kind) {
  return IsKnownNodeKind(kind) ? static_cast<ProductObjectKind>(kind)
                               : ProductObjectKind::kTimecode;
}

void Identify(Release4BufferRow& row, const SyncTreeNode& node, std::string_view parent) {
  row.kind = ProductKindOf(node.kind);
  row.identity = node.identity;
  row.parentIdentity = parent;
}

}  // namespace

bool HoldsChange(const SyncTreeNode& node) {
  for (const SyncSlot& slot : node.slots) {
    if (slot.IsChange()) return true;
  }
  return false;
}

namespace {

// Flattens the nodes of two trees in canonical order, leaving out every subtree that both hold
// alike under the same parent: nothing in it differs, and no node elsewhere leads through it.
void FlattenDiffering(const std::vector<SyncTreeNode>& before,
                      const std::vector<SyncTreeNode>& after, const std::string& parent,
                      FlatIndex& beforeFlat, FlatIndex& afterFlat) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.size() || j < after.size()) {
    const bool takeBefore =
        j == after.size() || (i < before.size() && NodeNameLess(before[i], after[j]));
    const bool takeAfter =
        i == before.size() || (j < after.size() && NodeNameLess(after[j], before[i]));
    if (takeBefore) {
      beforeFlat[before[i].identity] = FlatNode{&before[i], parent};
      FlattenTree(before[i].children, before[i].identity, beforeFlat);
      ++i;
    } else if (takeAfter) {
      afterFlat[after[j].identity] = FlatNode{&after[j], parent};
      FlattenTree(after[j].children, after[j].identity, afterFlat);
      ++j;
    } else {
      const SyncTreeNode& was = before[i++];
      const SyncTreeNode& now = after[j++];
      if (was == now) continue;
      beforeFlat[was.identity] = FlatNode{&was, parent};
      afterFlat[now.identity] = FlatNode{&now, parent};
      FlattenDiffering(was.children, now.children, was.identity, beforeFlat, afterFlat);
    }
  }
}

bool IsCanonicallyOrdered(const std::vector<SyncTreeNode>& forest) {
  for (std::size_t k = 1; k < forest.size(); ++k) {
    if (!NodeNameLess(forest[k - 1], forest[k])) return false;
  }
  for (const SyncTreeNode& node : forest) {
    if (!IsCanonicallyOrdered(node.children)) return false;
  }
  return true;
}

}  // namespace

std::vector<SyncTreeNode> DiffProjection(const std::vector<SyncTreeNode>& before,
                                         const std::vector<SyncTreeNode>& after) {
  FlatIndex beforeFlat;
  FlatIndex afterFlat;
  if (IsCanonicallyOrdered(before) && IsCanonicallyOrdered(after)) {
    FlattenDiffering(before, after, std::string(), beforeFlat, afterFlat);
  } else {
    FlattenTree(before, std::string(), beforeFlat);
    FlattenTree(after, std::string(), afterFlat);
  }

  std::set<std::string_view> identities;
  for (const auto& [identity, flat] : beforeFlat) identities.insert(identity);
  for (const auto& [identity, flat] : afterFlat) identities.insert(identity);

  std::map<std::string, DiffEntry> kept;
  for (const std::string_view identity : identities) {
    const FlatNode* was = Find(beforeFlat, identity);
    const FlatNode* now = Find(afterFlat, identity);
    if (now == nullptr) {
      const FlatNode* top = TopLevel(beforeFlat, identity);
      if (top == nullptr || Find(afterFlat, top->node->identity) == nullptr) continue;
      if (was->node->kind == SyncNodeKind::kEvent) {
        const FlatNode* track = Find(afterFlat, was->parent);
        if (track != nullptr && IsTrackWithoutSequence(*track->node)) continue;
      }
    }
    const FlatNode& source = now != nullptr ? *now : *was;
    DiffEntry entry{EmptyNode(source.node->kind, std::string(identity)),
                    std::string(source.parent)};
    if (was != nullptr && now != nullptr) {
      for (std::size_t slot = 1; slot < entry.node.slots.size(); ++slot) {
        SyncAtom from = FieldAtom(was->node, slot);
        SyncAtom to = FieldAtom(now->node, slot);
        if (from != to) entry.node.slots[slot] = SyncSlot::Change(std::move(from), std::move(to));
      }
    } else {
      entry.node.slots[0] = SyncSlot::Change(PresenceAtom(was), PresenceAtom(now));
    }
    if (HoldsChange(entry.node)) kept.emplace(std::string(identity), std::move(entry));
  }

  std::vector<std::string> keptIdentities;
  for (const auto& [identity, entry] : kept) keptIdentities.push_back(identity);
  for (const std::string& identity : keptIdentities) {
    std::string parent = kept.at(identity).parent;
    for (int step = 0; step < kMaxAncestorSteps && !parent.empty(); ++step) {
      if (kept.count(parent) != 0) break;
      const FlatNode* now = Find(afterFlat, parent);
      const FlatNode* source = now != nullptr ? now : Find(beforeFlat, parent);
      if (source == nullptr) break;
      std::string next(source->parent);
      kept.emplace(parent,
                   DiffEntry{EmptyNode(source->node->kind, parent), std::string(source->parent)});
      parent = std::move(next);
    }
  }
  return Assemble(kept);
}

std::vector<SyncTreeNode> FormApplyResponse(const std::vector<SyncTreeNode>& storedTree,
                                            const std::vector<SyncTreeNode>& change,
                                            const std::vector<SyncTreeNode>& before,
                                            const std::vector<SyncTreeNode>& after,
                                            bool* cellsLeftOut) {
  // Only disagreements are carried over. Rows left empty stay as paths, so a disagreement
  // below a timecode or sequence keeps the rows that lead to it; empty rows that lead nowhere
  // are dropped with the kept-row rule at the end.
  FlatIndex beforeFlat;
  FlatIndex afterFlat;
  FlatIndex changeFlat;
  beforeFlat.reserve(CountNodes(before));
  afterFlat.reserve(CountNodes(after));
  FlattenTree(before, std::string(), beforeFlat);
  FlattenTree(after, std::string(), afterFlat);
  FlattenTree(change, std::string(), changeFlat);

  std::vector<SyncTreeNode> stored = storedTree;
  DropMisplacedNodes(stored, afterFlat);
  std::map<std::string, Release4BufferRow> rows;
  for (Release4BufferRow& row : StoreMailboxTree(std::move(stored))) {
    if (row.presence && !row.presence->rightSide) row.presence.reset();
    std::erase_if(row.cells, [](const auto& entry) { return !entry.second.rightSide; });
    // The model may have moved on without a fold (an edit while no peer was on, an undo): a
    // carried cell says what stands now, never what stood when it was stored. Now is after the
    // apply, which may also take away what the difference below does not show (a sequence no
    // track shows any more, the events of a track left without one).
    const FlatNode* held = Find(afterFlat, row.identity);
    if (held == nullptr || ProductKindOf(held->node->kind) == row.kind) {
      if (row.presence) Restate(*row.presence, StoredAtom(PresenceAtom(held)));
      if (held == nullptr) row.cells.clear();
      for (auto& [name, cell] : row.cells) {
        const std::size_t slot = FieldSlot(held->node->kind, name);
        if (slot != 0) Restate(cell, StoredAtom(FieldAtom(held->node, slot)));
      }
    }
    std::string identity = row.identity;
    rows.emplace(std::move(identity), std::move(row));
  }

  // A row whose id the model holds as another kind or under another parent names none of the
  // peer's objects: the apply left it alone, and an answer would place the model's object where
  // it is not, which neither the REPLY nor any later BOOTSTRAP can carry.
  const auto placedAsInModel = [&](std::string_view identity, const FlatNode& change) {
    for (const FlatIndex* model : {&beforeFlat, &afterFlat}) {
      const FlatNode* held = Find(*model, identity);
      if (held != nullptr &&
          (held->node->kind != change.node->kind || held->parent != change.parent)) {
        return false;
      }
    }
    return true;
  };
  std::set<std::pair<std::string, std::size_t>> answered;
  std::set<std::string> paused;
  // The peer holds such an object where it stated it; only a full section can set it right.
  bool misplaced = false;
  // Objects the peer states under a shown parent, without a presence, that the model does not
  // show after the apply.
  std::vector<std::string> unshown;
  for (const auto& [identity, flat] : changeFlat) {
    bool reachable = placedAsInModel(identity, flat);
    misplaced |= !reachable;
    std::string_view ancestor = flat.parent;
    for (int step = 0; reachable && !ancestor.empty(); ++step) {
      const FlatNode* now = Find(afterFlat, ancestor);
      const FlatNode* inChange = Find(changeFlat, ancestor);
      if (step >= kMaxAncestorSteps || now == nullptr || IsTrackWithoutSequence(*now->node) ||
          (inChange != nullptr && !placedAsInModel(ancestor, *inChange))) {
        reachable = false;
        break;
      }
      ancestor = inChange != nullptr ? inChange->parent : now->parent;
    }
    if (!reachable) continue;

    const SyncTreeNode& node = *flat.node;
    const FlatNode* was = Find(beforeFlat, identity);
    const FlatNode* now = Find(afterFlat, identity);
    if (now == nullptr && !flat.parent.empty() &&
        (node.slots.empty() || !node.slots[0].IsChange())) {
      unshown.emplace_back(identity);
    }
    Release4BufferRow& row = rows[std::string(identity)];
    Identify(row, node, flat.parent);
    const bool createdByPeer = !node.slots.empty() && node.slots[0].IsChange() &&
                               node.slots[0].second &&
                               node.slots[0].second->kind == SyncAtomKind::kObject;
    for (std::size_t slot = 0; slot < node.slots.size(); ++slot) {
      const SyncSlot& cell = node.slots[slot];
      if (!cell.IsChange()) continue;
      if (slot != 0 && now == nullptr) continue;
      answered.emplace(std::string(identity), slot);
      const SyncAtom afterAtom = slot == 0 ? PresenceAtom(now) : FieldAtom(now->node, slot);
      const SyncAtom beforeAtom =
          slot == 0 ? PresenceAtom(was) : FieldAtom(was != nullptr ? was->node : nullptr, slot);
      const SyncAtom& left = cell.atom;
      std::optional<Release4BufferCell> answer;
      if (!cell.second) {
        if (afterAtom != left) answer = CellOrConfirmation(left, afterAtom);
      } else if (slot == 0 && node.kind == SyncNodeKind::kTimecode && pause::IsAtom(*cell.second)) {
        answer = pause::Acceptance();
        paused.emplace(identity);
      } else if (slot == 0 &&
                 (node.kind == SyncNodeKind::kTimecode || node.kind == SyncNodeKind::kSequence) &&
                 cell.second->kind == SyncAtomKind::kNull) {
        answer.reset();
      } else if (beforeAtom == left || (slot != 0 && was == nullptr && createdByPeer)) {
        answer = afterAtom == *cell.second ? Cell(*cell.second) : Cell(*cell.second, afterAtom);
      } else {
        answer = CellOrConfirmation(left, afterAtom);
      }
      PutCell(row, slot, node.kind, std::move(answer));
    }
  }

  const std::vector<SyncTreeNode> difference = DiffProjection(before, after);
  FlatIndex differenceFlat;
  FlattenTree(difference, std::string(), differenceFlat);
  for (const auto& [identity, flat] : differenceFlat) {
    const SyncTreeNode& node = *flat.node;
    Release4BufferRow& row = rows[std::string(identity)];
    Identify(row, node, flat.parent);
    for (std::size_t slot = 0; slot < node.slots.size(); ++slot) {
      const SyncSlot& cell = node.slots[slot];
      if (!cell.IsChange() || !cell.second || answered.count({std::string(identity), slot}) != 0) {
        continue;
      }
      PutCell(row, slot, node.kind, Cell(cell.atom, *cell.second));
    }
  }

  pause::StripAnswer(rows, paused);
  bool leftOut = DropUnsendableCells(rows) || misplaced;
  // A peer's move away from a parent the model no longer shows (a track unbound or deleted, the
  // peer not told yet) leaves the model's object out of view: unless the answer says it is gone,
  // the peer keeps it under the new parent.
  const std::string gone = StoredAtom(PresenceAtom(nullptr));
  for (const std::string& identity : unshown) {
    const auto row = rows.find(identity);
    const bool told = row != rows.end() && row->second.presence &&
                      row->second.presence->rightSide.value_or(row->second.presence->value) == gone;
    leftOut = leftOut || !told;
  }
  if (cellsLeftOut != nullptr) *cellsLeftOut = leftOut;

  const std::vector<Release4BufferRow> keptRows = KeepStatedRowsAndTheirPaths(rows);
  return MailboxTree(keptRows);
}

}  // namespace vlt3::reaper
