#include "sync/sync_fold.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "sync/apply_response.h"
#include "sync/model_projection.h"
#include "sync/pause_presence.h"
#include "sync/sync_apply.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_tree.h"

namespace vlt3::reaper {
namespace {

ProductObjectKind ProductKindOf(SyncNodeKind kind) {
  return static_cast<ProductObjectKind>(static_cast<std::int32_t>(kind));
}

void FoldCell(std::optional<Release4BufferCell>& cell, const SyncSlot& slot) {
  const std::string left = StoredAtom(slot.atom);
  if (!cell) {
    cell = Release4BufferCell{left, std::nullopt};
  } else if (std::string stood = cell->rightSide.value_or(cell->value); stood != left) {
    // The model left the stored value without a fold (an edit while no peer was on, an undo):
    // the peer may hold either, so the cell first says what stood before this edit.
    cell->value = std::move(stood);
    cell->rightSide = left;
  }
  const std::string right = StoredAtom(*slot.second);
  if (right != cell->value) {
    cell->rightSide = right;
  } else if (cell->rightSide) {
    // The peer may already have been told the value that stood (an answer carries it), and an
    // answer drops one-sided cells: only a change back from that value tells it.
    cell->value = *std::exchange(cell->rightSide, right);
  }
}

void FoldField(Release4BufferRow& row, const std::string& name, const SyncSlot& slot) {
  std::optional<Release4BufferCell> stored;
  const auto found = row.cells.find(name);
  if (found != row.cells.end()) stored = found->second;
  FoldCell(stored, slot);
  row.cells[name] = *stored;
}

// A presence alone cannot tell the peer what a new object holds: its values go with it, as the
// answer to the peer's own creation gives them. An object the peer may still hold keeps what it
// was told: an emptied value goes with it where the row says what the peer was told; false when
// it does not, which only a fresh BOOTSTRAP tells.
bool FoldNewObjectValues(Release4BufferRow& row, const std::vector<std::string>& names,
                         const std::vector<SyncSlot>& values, bool peerMayHold) {
  bool told = true;
  for (std::size_t slot = 1; slot < values.size() && slot - 1 < names.size(); ++slot) {
    if (values[slot].atom.kind == SyncAtomKind::kEmpty) {
      if (!peerMayHold) continue;
      if (row.cells.count(names[slot - 1]) == 0) {
        told = false;
        continue;
      }
    }
    FoldField(row, names[slot - 1],
              SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kEmpty), values[slot].atom));
  }
  return told;
}

bool InPausedTimecode(const std::string& identity, const FlatTree& flat,
                      const std::set<std::string>& paused) {
  std::string current = identity;
  for (int step = 0; step <= compat::pause::kMaxAncestorSteps && !current.empty(); ++step) {
    if (paused.count(current) != 0) return true;
    const auto found = flat.find(current);
    if (found == flat.end()) return false;
    current = found->second.parent;
  }
  return false;
}

// A removed timecode, or an object now under another parent: the projection difference shows
// neither, so no answer can tell the peer. (A sequence leaves the projection when no track
// shows it any more, which the tracks' own cells say.)
bool RemovesOrMovesWhatNoAnswerShows(const FlatTree& before, const FlatTree& after) {
  for (const auto& [identity, entry] : before) {
    const auto now = after.find(identity);
    if (now == after.end() ? entry.node->kind == SyncNodeKind::kTimecode
                           : now->second.parent != entry.parent) {
      return true;
    }
  }
  return false;
}

// A track bound again after showing no sequence before this edit, while the peer was last told it
// had one: the peer never heard of the unbinding and may still hold events under it that the model
// has since lost or emptied, which no answer can carry.
bool ReturnsWhatThePeerMayStillHold(const FlatTree& diff, const FlatTree& before,
                                    const std::map<std::string, Release4BufferRow>& rows) {
  const std::size_t sequenceSlot = FieldSlot(SyncNodeKind::kTrack, "sequenceId");
  const std::string empty = StoredAtom(SyncAtom::Of(SyncAtomKind::kEmpty));
  for (const auto& [identity, entry] : diff) {
    if (entry.node->kind != SyncNodeKind::kTrack || entry.node->slots.size() <= sequenceSlot) {
      continue;
    }
    const SyncSlot& bound = entry.node->slots[sequenceSlot];
    if (!bound.IsChange() || !bound.second || bound.second->kind == SyncAtomKind::kEmpty) continue;
    const auto track = before.find(identity);
    if (track == before.end() || !IsTrackWithoutSequence(*track->second.node)) continue;
    const auto row = rows.find(std::string(identity));
    if (row == rows.end()) continue;
    const auto told = row->second.cells.find("sequenceId");
    if (told != row->second.cells.end() && told->second.value != empty) return true;
  }
  return false;
}

// The peer may hold the row's object: it was told of it, or is being told of it and an answer
// may already have carried that.
bool PeerMayHold(const Release4BufferRow& row) {
  static const std::string object = StoredAtom(SyncAtom::Of(SyncAtomKind::kObject));
  return row.presence &&
         (row.presence->value == object || row.presence->rightSide.value_or("") == object);
}

// An object the peer may hold where its row puts it, now under another parent or of another kind
// in the model: an edit took it out of view, which the row is to tell as a deletion, and a later
// one brought it back elsewhere. The row cannot stay beside the model, and an answer telling the
// object as new in its place does not move the peer's copy.
bool ReturnsElsewhereWhatThePeerMayHold(const std::vector<Release4BufferRow>& rows,
                                        const FlatTree& after) {
  for (const Release4BufferRow& row : rows) {
    const auto now = after.find(row.identity);
    if (now == after.end() || !PeerMayHold(row)) continue;
    if (ProductKindOf(now->second.node->kind) != row.kind ||
        now->second.parent != row.parentIdentity) {
      return true;
    }
  }
  return false;
}

// The row of an object the peer holds and has not yet been told is gone.
bool IsDeletionUntold(const Release4BufferRow& row) {
  static const std::string object = StoredAtom(SyncAtom::Of(SyncAtomKind::kObject));
  static const std::string gone = StoredAtom(SyncAtom::Of(SyncAtomKind::kNull));
  return row.presence && row.presence->value == object && row.presence->rightSide == gone;
}

// A sequence back in view after a track that showed it was unbound or deleted untold: the peer
// may still hold the sequence with cues the model has since lost, which an answer telling the
// sequence as new never names.
bool ReturnsASequenceThePeerMayStillHold(const FlatTree& after, const FlatTree& before,
                                         const std::map<std::string, Release4BufferRow>& rows) {
  for (const auto& [identity, entry] : after) {
    if (entry.node->kind != SyncNodeKind::kSequence || before.count(identity) != 0) continue;
    for (const auto& [track, row] : rows) {
      if (row.kind != ProductKindOf(SyncNodeKind::kTrack)) continue;
      const auto told = row.cells.find("sequenceId");
      if (told != row.cells.end() && told->second.value == identity) return true;
      if (IsDeletionUntold(row)) return true;
    }
  }
  return false;
}

// A track's cell names what the peer may show there: what it held before the cell was made and
// what an answer may since have told it. A cell holds two such names, so a third drops one; a
// sequence dropped while out of view may still sit on the peer, with cues the model may lose before
// it comes back, and no later row names it.
bool ForgetsASequenceThePeerMayShow(const Release4BufferCell& was, const Release4BufferCell& now,
                                    const FlatTree& after) {
  const std::string empty = StoredAtom(SyncAtom::Of(SyncAtomKind::kEmpty));
  for (const std::optional<std::string>& shown :
       {std::optional<std::string>(was.value), was.rightSide}) {
    if (!shown || *shown == empty || *shown == now.value || shown == now.rightSide) continue;
    if (after.count(*shown) == 0) return true;
  }
  return false;
}

// An event the model held out of view comes back into view while the peer has not heard that a
// track let go of its sequence or went away: the peer may still hold the event where it last saw
// it, and an answer telling it as new under another track does not move it there.
bool ReturnsAnEventThePeerMayHoldElsewhere(const FlatTree& after, const FlatTree& shownBefore,
                                           const ShowProject& before,
                                           const std::map<std::string, Release4BufferRow>& rows) {
  const std::string empty = StoredAtom(SyncAtom::Of(SyncAtomKind::kEmpty));
  bool untold = false;
  for (const auto& [track, row] : rows) {
    if (row.kind != ProductKindOf(SyncNodeKind::kTrack)) continue;
    const auto told = row.cells.find("sequenceId");
    if (told != row.cells.end() && told->second.value != empty && told->second.rightSide &&
        *told->second.rightSide != told->second.value) {
      untold = true;
    }
    if (IsDeletionUntold(row)) untold = true;
  }
  if (!untold) return false;
  std::set<std::string_view> newlyShown;
  for (const auto& [identity, entry] : after) {
    if (entry.node->kind == SyncNodeKind::kEvent && shownBefore.count(identity) == 0) {
      newlyShown.insert(identity);
    }
  }
  if (newlyShown.empty()) return false;
  // One walk of the model, not one per event: an edit may make thousands of new events.
  for (const Timecode& timecode : before.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (newlyShown.count(event.id) != 0) return true;
      }
    }
  }
  return false;
}

std::size_t CountGoneRows(const std::map<std::string, Release4BufferRow>& rows,
                          const FlatTree& held) {
  std::size_t gone = 0;
  for (const auto& [identity, row] : rows) {
    if (held.count(identity) == 0) ++gone;
  }
  return gone;
}

}  // namespace

SyncFoldResult FoldActiveProductChange(const ShowProject& current,
                                       const std::optional<std::string>& peerId, bool reportOnly,
                                       const ShowProject& before, const ShowProject& after) {
  SyncFoldResult result{after, false};
  result.model.release4_mailboxes = current.release4_mailboxes;
  result.model.project_id = current.project_id;
  if (!peerId) return result;
  const auto mailbox = result.model.release4_mailboxes.find(*peerId);
  if (mailbox == result.model.release4_mailboxes.end()) return result;

  const std::vector<SyncTreeNode> beforeTree = BuildFullProjection(before);
  const std::vector<SyncTreeNode> afterTree = BuildFullProjection(after);
  if (beforeTree == afterTree) return result;
  if (reportOnly) {
    result.projectionChanged = true;
    return result;
  }

  FlatTree held;
  FlattenTree(afterTree, {}, held);
  const bool returnsElsewhere = ReturnsElsewhereWhatThePeerMayHold(mailbox->second.rows, held);
  std::vector<SyncTreeNode> stored = MailboxTree(mailbox->second);
  DropMisplacedNodes(stored, held);
  // A timecode the peer paused stays a bare pause marker, as an answer leaves it: what changed
  // in or below it waits for the peer's next BOOTSTRAP.
  std::map<std::string, Release4BufferRow> rows;
  std::set<std::string> paused;
  for (Release4BufferRow& row : StoreMailboxTree(std::move(stored))) {
    std::string identity = row.identity;
    if (row.presence && compat::pause::IsStoredAtom(row.presence->value)) paused.insert(identity);
    rows.emplace(std::move(identity), std::move(row));
  }
  const std::vector<SyncTreeNode> diff = DiffProjection(beforeTree, afterTree);
  FlatTree flat;
  FlattenTree(diff, {}, flat);
  FlatTree shownBefore;
  FlattenTree(beforeTree, {}, shownBefore);
  // Read before this edit folds into the track's cell too: a binding back to the sequence the
  // peer was told leaves the cell saying the peer was told none.
  bool returns = returnsElsewhere || ReturnsWhatThePeerMayStillHold(flat, shownBefore, rows) ||
                 ReturnsASequenceThePeerMayStillHold(held, shownBefore, rows) ||
                 ReturnsAnEventThePeerMayHoldElsewhere(held, shownBefore, before, rows);
  bool heldBack = false;
  bool emptiedUntold = false;
  for (const auto& [view, entry] : flat) {
    const std::string identity(view);
    const SyncTreeNode& node = *entry.node;
    if (HoldsChange(node) && InPausedTimecode(identity, flat, paused)) heldBack = true;
    if (paused.count(identity) != 0) continue;
    Release4BufferRow& row = rows[identity];
    const bool peerMayHold = PeerMayHold(row);
    row.kind = ProductKindOf(node.kind);
    row.identity = identity;
    row.parentIdentity = entry.parent;
    const std::vector<std::string>& names = FieldNames(node.kind);
    const auto bound =
        node.kind == SyncNodeKind::kTrack ? row.cells.find("sequenceId") : row.cells.end();
    const std::optional<Release4BufferCell> boundWas =
        bound != row.cells.end() ? std::optional(bound->second) : std::nullopt;
    for (std::size_t slot = 0; slot < node.slots.size(); ++slot) {
      const SyncSlot& cell = node.slots[slot];
      if (!cell.IsChange() || !cell.second) continue;
      if (slot == 0) {
        FoldCell(row.presence, cell);
        continue;
      }
      if (slot - 1 >= names.size()) continue;
      FoldField(row, names[slot - 1], cell);
    }
    const auto created = held.find(identity);
    if (created != held.end() && node.slots[0].IsChange() && node.slots[0].second &&
        node.slots[0].second->kind == SyncAtomKind::kObject &&
        !FoldNewObjectValues(row, names, created->second.node->slots, peerMayHold)) {
      emptiedUntold = true;
    }
    if (boundWas && ForgetsASequenceThePeerMayShow(*boundWas, row.cells.at("sequenceId"), held)) {
      returns = true;
    }
  }
  returns = returns || ReturnsWhatThePeerMayStillHold(flat, shownBefore, rows);
  compat::pause::StripAnswer(rows, paused);
  // What no answer can carry, nor a paused timecode's marker, nor the difference shows, only a
  // fresh BOOTSTRAP tells the peer: said as a change, so that the end of the edit's guard ends
  // the session.
  const bool unsendable = DropUnsendableCells(rows);
  const bool overflowing = CountGoneRows(rows, held) > kSyncMaxGoneMailboxRows;
  if (overflowing) {
    for (auto row = rows.begin(); row != rows.end();) {
      row = paused.count(row->first) != 0 ? std::next(row) : rows.erase(row);
    }
  }
  result.projectionChanged = unsendable || heldBack || returns || emptiedUntold || overflowing ||
                             RemovesOrMovesWhatNoAnswerShows(shownBefore, held);
  mailbox->second.rows = StoreMailboxTree(MailboxTree(KeepStatedRowsAndTheirPaths(rows)));
  return result;
}

SyncResetResult ResetSyncPeer(const ShowProject& current, const std::string& peerId,
                              const SyncAppliedHead& head) {
  SyncResetResult result;
  const auto mailbox = current.release4_mailboxes.find(peerId);
  if (mailbox == current.release4_mailboxes.end()) {
    result.status = SyncResetStatus::kNoMailbox;
    result.model = current;
    return result;
  }
  if (!IsExactHead(head, peerId, mailbox->second)) return result;
  result.status = SyncResetStatus::kReset;
  result.model = current;
  result.model->release4_mailboxes.erase(peerId);
  return result;
}

}  // namespace vlt3::reaper
