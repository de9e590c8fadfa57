#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "sync/model_projection.h"
#include "sync/sync_bodies.h"
#include "sync/sync_tree_types.h"

// A peer's mailbox: its applied head and the rows of the last answer it was given, converted
// between the stored rows and the sync tree, and the snapshot a BOOTSTRAP is made of.
//
// Stored texts are not escaped. In a presence cell "~n", "object" and "paused" are the atoms.
// In a field cell only "~e" is special (the empty atom); a value whose text is itself "~e" is
// stored as the empty text, which no value can otherwise be, and every other text is a value.
namespace vlt3::reaper {

struct SyncBufferSnapshotResult {
  std::vector<SyncTreeNode> projection;  // full-section form
  std::optional<SyncAppliedHead> head;
  std::vector<SyncTreeNode> mailbox;  // answer-section tree
};

SyncBufferSnapshotResult SnapshotSyncBuffer(const ShowProject& project,
                                            const std::optional<std::string>& peerId);

// What a BOOTSTRAP is made of, with the full section already written as rows.
struct SyncBootstrapSnapshot {
  std::string fullRows;
  std::optional<SyncAppliedHead> head;
  std::vector<SyncTreeNode> mailbox;  // answer-section tree
};

SyncBootstrapSnapshot SnapshotSyncBootstrap(const ShowProject& project,
                                            const std::optional<std::string>& peerId);

SyncAppliedHead MailboxHead(const std::string& peerId, const Release4PeerMailbox& mailbox);
// The stored rows as a sorted forest; rows that no root reaches, or that state nothing and lead
// to nothing, are left out.
std::vector<SyncTreeNode> MailboxTree(const Release4PeerMailbox& mailbox);
std::vector<SyncTreeNode> MailboxTree(const std::vector<Release4BufferRow>& rows);
std::vector<Release4BufferRow> StoreMailboxTree(std::vector<SyncTreeNode> forest);
// Appends the rows of the nodes that state something or lead to something that does; true
// when anything was appended.
bool StoreTreeRows(const std::vector<SyncTreeNode>& nodes, const std::string& parent,
                   std::vector<Release4BufferRow>& rows);

// Restates a stored answer against the model's flattened projection: rows that place an id
// where the model does not are removed, a cell whose standing side the model no longer holds
// says what stands instead, and an object the model no longer holds keeps only its presence.
// True when something the model changed could not be said (a cell the answer cannot carry, a
// row without presence for an object that is gone).
bool RestateAnswer(std::vector<SyncTreeNode>& forest, const FlatTree& model);

// Removes every field cell whose right side is "~e" where no answer can carry it (a timing
// field, say, emptied by the model): only a BOOTSTRAP's full section can tell the peer. True
// when any was removed.
bool DropUnsendableCells(std::map<std::string, Release4BufferRow>& rows);

// The rows that state something, plus every ancestor of such a row found among the rows, in
// identity order. The walk up stops after the tree's depth, so cyclic rows cannot hang it.
std::vector<Release4BufferRow> KeepStatedRowsAndTheirPaths(
    std::map<std::string, Release4BufferRow>& rows);

// The stored text of an atom in a presence cell or a field cell.
std::string StoredAtom(const SyncAtom& atom);
// Reads a stored field text back into an atom.
SyncAtom ReadStoredFieldAtom(std::string_view text);
// Reads a stored presence text back into an atom.
SyncAtom ReadStoredPresenceAtom(std::string_view text);

}  // namespace vlt3::reaper
