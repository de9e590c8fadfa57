#pragma once

#include <vector>

#include "sync/sync_tree_types.h"

// What a peer is told after its table was applied, and the difference between two
// projections of the model.
namespace vlt3::reaper {

// The change tree that leads from one full projection to another. A removed timecode or
// sequence and everything below it is left out, and so are events of a track that no longer
// shows events.
std::vector<SyncTreeNode> DiffProjection(const std::vector<SyncTreeNode>& before,
                                         const std::vector<SyncTreeNode>& after);
// True when a node of such a tree changes something itself, not only leads to a change below.
bool HoldsChange(const SyncTreeNode& node);

// The answer tree: for each of the peer's change cells what now stands, disagreements carried
// over from the stored answer, pauses acknowledged, and the consequences of the apply. A cell
// that no answer can carry is left out; `cellsLeftOut`, when given, tells whether any was, or
// whether the peer is left holding an object that the answer does not show and does not say is
// gone.
std::vector<SyncTreeNode> FormApplyResponse(const std::vector<SyncTreeNode>& storedTree,
                                            const std::vector<SyncTreeNode>& change,
                                            const std::vector<SyncTreeNode>& before,
                                            const std::vector<SyncTreeNode>& after,
                                            bool* cellsLeftOut = nullptr);

}  // namespace vlt3::reaper
