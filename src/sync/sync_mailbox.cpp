/*
 * Converts a peer's stored answer rows to a tree and back, and brings that tree in line with the
 * current model before it goes into a snapshot. Reading indexes the rows by identity and parent,
 * builds nodes down from the roots, drops those that say nothing and sorts the rest; writing walks
 * the sorted tree. Restating compares the tree with the flattened projection, so the projection
 * must be built and flattened first. The helpers that take a map work on stored rows directly,
 * without a tree. No state is kept between calls.
 */
#include "sync/sync_mailbox.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "sync/model_projection.h"
#include "sync/pause_presence.h"
#include "sync/sync_tree.h"

namespace vlt3::reaper {
namespace {

constexpr std::string_view kEmptyAtom = "~e";

// The two enums are matched by number, so 1 to 4 must mean the same kind in both. Any other value,
// such as 0 or 9, becomes kTimecode.
SyncNodeKind NodeKindOf(ProductObjectKind kind) {
  const auto value = static_cast<std::int32_t>(kind);
  return value >= 1 && value <= 4 ? static_cast<SyncNodeKind>(value) : SyncNodeKind::kTimecode;
}

ProductObjectKind ProductKindOf(SyncNodeKind kind) {
  const auto value = static_cast<std::int32_t>(kind);
  return value >= 1 && value <= 4 ? static_cast<ProductObjectKind>(value)
                                  : ProductObjectKind::kTimecode;
}

Release4BufferCell StoredCell(const SyncSlot& slot) {
  Release4BufferCell cell;
  cell.value = StoredAtom(slot.atom);
  // An absent right side differs from an empty one, because the empty text stands for the value
  // "~e"; it is set only when the slot has a second atom.
  if (slot.second) cell.rightSide = StoredAtom(*slot.second);
  return cell;
}

// Holds views and pointers into the caller's rows, which must neither move nor change while the
// index is in use. Only the first row of an identity gets in, so each listed child also has an
// entry in byIdentity.
struct RowIndex {
  std::map<std::string_view, const Release4BufferRow*> byIdentity;
  std::map<std::string_view, std::vector<std::string_view>> children;
};

// Each identity becomes a node at most once and no deeper than a tree can go, so duplicated
// or cyclic stored rows cannot recurse without end.
SyncTreeNode RowNode(const RowIndex& index, const Release4BufferRow& row, int depth,
                     std::set<std::string_view>& placed) {
  SyncTreeNode node;
  node.kind = NodeKindOf(row.kind);
  node.identity = row.identity;
  node.slots.resize(SlotCount(node.kind));
  if (row.presence) {
    SyncSlot& slot = node.slots[0];
    slot.kind = SyncSlotKind::kChange;
    slot.atom = ReadStoredPresenceAtom(row.presence->value);
    if (row.presence->rightSide) slot.second = ReadStoredPresenceAtom(*row.presence->rightSide);
  }
  const std::vector<std::string>& names = FieldNames(node.kind);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto cell = row.cells.find(names[i]);
    if (cell == row.cells.end()) continue;
    SyncSlot& slot = node.slots[i + 1];
    slot.kind = SyncSlotKind::kChange;
    slot.atom = ReadStoredFieldAtom(cell->second.value);
    // Equal sides fold into one, so a stored ("5" | "5") is read as plain (5). The presence cell
    // above keeps both sides as stored.
    if (cell->second.rightSide && *cell->second.rightSide != cell->second.value) {
      slot.second = ReadStoredFieldAtom(*cell->second.rightSide);
    }
  }
  // The root is at depth 0, so a path holds at most kMaxAncestorSteps nodes; were the limit 3,
  // depths 0, 1 and 2 would be built and anything below left out.
  if (depth + 1 < compat::pause::kMaxAncestorSteps) {
    const auto children = index.children.find(row.identity);
    if (children != index.children.end()) {
      for (const std::string_view child : children->second) {
        if (!placed.insert(child).second) continue;
        node.children.push_back(RowNode(index, *index.byIdentity.at(child), depth + 1, placed));
      }
    }
  }
  return node;
}

// A node that states nothing and leads to nothing is no answer row; only damaged rows make one.
void DropEmptyNodes(std::vector<SyncTreeNode>& nodes) {
  // Children go first, so a parent whose last child is dropped here counts as empty in the same
  // call.
  for (SyncTreeNode& node : nodes) DropEmptyNodes(node.children);
  std::erase_if(nodes, [](const SyncTreeNode& node) {
    return node.children.empty() &&
           std::none_of(node.slots.begin(), node.slots.end(),
                        [](const SyncSlot& slot) { return slot.IsStated(); });
  });
}

// Makes a cell's standing side `stands`: (X) becomes (X | stands), and (X | Y) becomes
// (X | stands), or (Y | X) when X stands again.
void RestateSlot(SyncSlot& slot, const SyncAtom& stands) {
  // Looked at in place: a cell's text may be the size of a frame.
  const SyncAtom& standing = slot.second ? *slot.second : slot.atom;
  // `standing` may refer into slot.second, which the next step can move from, so this is its last
  // use. With `stands` 5, (5 | 7) turns into (7 | 5) and (3 | 7) into (3 | 5), while (3 | 5) is
  // left alone.
  if (standing == stands) return;
  // Only a right side can differ from `stands` while the left equals it.
  if (slot.atom == stands) slot.atom = std::move(*slot.second);
  slot.second = stands;
}

// `saidGone`: an ancestor's presence tells the peer that it is gone, and all below it.
void RestateNodes(std::vector<SyncTreeNode>& nodes, const FlatTree& model, bool saidGone,
                  bool& leftOut) {
  for (SyncTreeNode& node : nodes) {
    if (node.slots.empty()) continue;
    SyncSlot& presence = node.slots[0];
    // A presence holding a pause atom is kept as stored, along with everything below it, since the
    // walk does not go down from here.
    if (presence.IsChange() && compat::pause::IsAtom(presence.atom)) continue;
    const auto held = model.find(node.identity);
    if (held == model.end()) {
      // Gone: only a presence can say so.
      if (presence.IsChange()) {
        RestateSlot(presence, SyncAtom::Of(SyncAtomKind::kNull));
      } else if (!saidGone) {
        leftOut = true;
      }
      // The fields of a gone object have no standing value to name, so their slots are blanked.
      // The children are still visited, as they may hold presences of their own.
      for (std::size_t k = 1; k < node.slots.size(); ++k) node.slots[k] = SyncSlot{};
      RestateNodes(node.children, model, saidGone || presence.IsChange(), leftOut);
      continue;
    }
    if (presence.IsChange()) RestateSlot(presence, SyncAtom::Of(SyncAtomKind::kObject));
    const std::vector<SyncSlot>& values = held->second.node->slots;
    const std::vector<FieldType>& types = FieldTypes(node.kind);
    for (std::size_t k = 1; k < node.slots.size() && k < types.size(); ++k) {
      SyncSlot& slot = node.slots[k];
      if (!slot.IsChange()) continue;
      RestateSlot(slot, k < values.size() ? values[k].atom : SyncAtom::Of(SyncAtomKind::kEmpty));
      if (slot.second && slot.second->kind == SyncAtomKind::kEmpty &&
          !AcceptsEmptyAtom(types[k], SlotPosition::kRight)) {
        // This field cannot carry the empty atom on the right, so the whole cell goes, left side
        // included, and the caller learns of it through leftOut.
        slot = SyncSlot{};
        leftOut = true;
      }
    }
    // The peer drops the events of a track without a sequence itself.
    if (!IsTrackWithoutSequence(*held->second.node)) {
      RestateNodes(node.children, model, false, leftOut);
    }
  }
}

}  // namespace

bool RestateAnswer(std::vector<SyncTreeNode>& forest, const FlatTree& model) {
  // An object the model now holds elsewhere: the answer cannot move it for the peer.
  bool leftOut = DropMisplacedNodes(forest, model);
  RestateNodes(forest, model, false, leftOut);
  // Stored again so that rows left stating nothing, and paths leading nowhere, go too.
  forest = MailboxTree(StoreMailboxTree(std::move(forest)));
  return leftOut;
}

std::string StoredAtom(const SyncAtom& atom) {
  switch (atom.kind) {
    case SyncAtomKind::kValue:
      return atom.text == kEmptyAtom ? std::string() : atom.text;
    case SyncAtomKind::kEmpty:
      return std::string(kEmptyAtom);
    case SyncAtomKind::kNull:
      return "~n";
    case SyncAtomKind::kObject:
      return "object";
    case SyncAtomKind::kPaused:
      return compat::pause::EncodePresenceAtom(atom);
  }
  return {};
}

SyncAtom ReadStoredFieldAtom(std::string_view text) {
  if (text == kEmptyAtom) return SyncAtom::Of(SyncAtomKind::kEmpty);
  if (text.empty()) return SyncAtom::Value(std::string(kEmptyAtom));
  return SyncAtom::Value(std::string(text));
}

// The fixed texts are tried before the pause decoder. Text that none of them knows is kept as a
// value rather than rejected, so a damaged presence still yields an atom.
SyncAtom ReadStoredPresenceAtom(std::string_view text) {
  if (text == "~n") return SyncAtom::Of(SyncAtomKind::kNull);
  if (text == "object") return SyncAtom::Of(SyncAtomKind::kObject);
  SyncAtom atom;
  if (compat::pause::DecodePresenceAtom(text, atom)) return atom;
  return SyncAtom::Value(std::string(text));
}

SyncAppliedHead MailboxHead(const std::string& peerId, const Release4PeerMailbox& mailbox) {
  SyncAppliedHead head;
  head.peerId = peerId;
  head.appliedCounter = mailbox.appliedCounter;
  if (!mailbox.generationKey.empty()) head.generationKey = mailbox.generationKey;
  if (!mailbox.resultKey.empty()) head.resultKey = mailbox.resultKey;
  return head;
}

std::vector<SyncTreeNode> MailboxTree(const Release4PeerMailbox& mailbox) {
  return MailboxTree(mailbox.rows);
}

std::vector<SyncTreeNode> MailboxTree(const std::vector<Release4BufferRow>& rows) {
  RowIndex index;
  for (const Release4BufferRow& row : rows) {
    // For a repeated identity the first row wins and later ones are ignored, even when they name
    // another parent.
    if (!index.byIdentity.emplace(row.identity, &row).second) continue;
    index.children[row.parentIdentity].push_back(row.identity);
  }
  std::vector<SyncTreeNode> forest;
  // Roots are the rows with an empty parent. Rows that only point at each other, say A under B and
  // B under A, hang from no root and so never enter the forest.
  const auto roots = index.children.find(std::string_view());
  if (roots == index.children.end()) return forest;
  std::set<std::string_view> placed;
  for (const std::string_view root : roots->second) {
    if (!placed.insert(root).second) continue;
    forest.push_back(RowNode(index, *index.byIdentity.at(root), 0, placed));
  }
  DropEmptyNodes(forest);
  SortTree(forest);
  return forest;
}

std::vector<Release4BufferRow> StoreMailboxTree(std::vector<SyncTreeNode> forest) {
  SortTree(forest);
  std::vector<Release4BufferRow> rows;
  StoreTreeRows(forest, std::string(), rows);
  return rows;
}

bool StoreTreeRows(const std::vector<SyncTreeNode>& nodes, const std::string& parent,
                   std::vector<Release4BufferRow>& rows) {
  bool appended = false;
  for (const SyncTreeNode& node : nodes) {
    Release4BufferRow row;
    row.kind = ProductKindOf(node.kind);
    row.identity = node.identity;
    row.parentIdentity = parent;
    if (!node.slots.empty() && node.slots[0].IsChange()) row.presence = StoredCell(node.slots[0]);
    const std::vector<std::string>& names = FieldNames(node.kind);
    for (std::size_t i = 1; i < node.slots.size() && i <= names.size(); ++i) {
      if (node.slots[i].IsChange()) row.cells[names[i - 1]] = StoredCell(node.slots[i]);
    }
    // Children go to their own list because the parent's row must come before theirs, yet whether
    // it is needed is known only once they are done. A silent parent with one stated child thus
    // gives two rows, the parent's first.
    std::vector<Release4BufferRow> children;
    const bool childrenStored = StoreTreeRows(node.children, node.identity, children);
    if (!row.presence && row.cells.empty() && !childrenStored) continue;
    rows.push_back(std::move(row));
    for (Release4BufferRow& child : children) rows.push_back(std::move(child));
    appended = true;
  }
  return appended;
}

bool DropUnsendableCells(std::map<std::string, Release4BufferRow>& rows) {
  bool dropped = false;
  for (auto& [identity, row] : rows) {
    const SyncNodeKind kind = NodeKindOf(row.kind);
    const std::vector<FieldType>& types = FieldTypes(kind);
    dropped |= std::erase_if(row.cells, [&](const auto& entry) {
                 const Release4BufferCell& cell = entry.second;
                 const std::size_t slot = FieldSlot(kind, entry.first);
                 // Only (X | ~e) with another X on the left is at issue. (~e) and (~e | ~e) stay,
                 // and so does a name whose slot is 0, the presence position.
                 return slot != 0 && cell.rightSide && *cell.rightSide == kEmptyAtom &&
                        cell.value != kEmptyAtom &&
                        !AcceptsEmptyAtom(types[slot], SlotPosition::kRight);
               }) != 0;
  }
  return dropped;
}

std::vector<Release4BufferRow> KeepStatedRowsAndTheirPaths(
    std::map<std::string, Release4BufferRow>& rows) {
  std::set<std::string> keep;
  for (const auto& [identity, row] : rows) {
    if (!row.presence && row.cells.empty()) continue;
    keep.insert(identity);
    std::string parent = row.parentIdentity;
    for (int step = 0; step < compat::pause::kMaxAncestorSteps && !parent.empty(); ++step) {
      const auto found = rows.find(parent);
      if (found == rows.end()) break;
      keep.insert(parent);
      parent = found->second.parentIdentity;
    }
  }
  std::vector<Release4BufferRow> kept;
  kept.reserve(keep.size());
  // The walks above are over, so rows can be moved out; the map is left with moved-from rows that
  // a caller must not rely on. `keep` holds only keys found in the map, so this lookup never adds
  // one.
  for (const std::string& identity : keep) kept.push_back(std::move(rows[identity]));
  return kept;
}

SyncBufferSnapshotResult SnapshotSyncBuffer(const ShowProject& project,
                                            const std::optional<std::string>& peerId) {
  SyncBufferSnapshotResult result;
  result.projection = BuildWireFullProjection(project);
  // Without a peer, or with one that has no mailbox, only the projection is filled in; head and
  // mailbox stay empty.
  if (!peerId) return result;
  const auto mailbox = project.release4_mailboxes.find(*peerId);
  if (mailbox == project.release4_mailboxes.end()) return result;
  result.head = MailboxHead(*peerId, mailbox->second);
  FlatTree model;
  FlattenTree(result.projection, std::string(), model);
  result.mailbox = MailboxTree(mailbox->second);
  // The model may have moved on without a fold (an edit while no peer was on, an undo); the
  // full section says what stands, and the answer must not say otherwise.
  RestateAnswer(result.mailbox, model);
  return result;
}

SyncBootstrapSnapshot SnapshotSyncBootstrap(const ShowProject& project,
                                            const std::optional<std::string>& peerId) {
  SyncBootstrapSnapshot result;
  const auto mailbox =
      peerId ? project.release4_mailboxes.find(*peerId) : project.release4_mailboxes.end();
  if (mailbox != project.release4_mailboxes.end()) {
    // Only an answer to restate needs the tree.
    SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(project, peerId);
    SerializeTreeNodes(snapshot.projection, 0, false, result.fullRows);
    result.head = std::move(snapshot.head);
    result.mailbox = std::move(snapshot.mailbox);
    return result;
  }
  // With no mailbox there is no head and no answer, so the full section is written straight from
  // the project.
  AppendFullSection(project, result.fullRows);
  return result;
}

}  // namespace vlt3::reaper
