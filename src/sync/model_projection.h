#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/show_project.h"
#include "sync/sync_tree_types.h"

// The show model as the grandMA3 peer sees it: a sync tree of plain cells.
namespace vlt3::reaper {

// One node of a flattened tree; `node`, `parent` and the keys point into the tree, which must
// outlive the map.
struct FlatNode {
  const SyncTreeNode* node = nullptr;
  std::string_view parent;  // empty for a root
};
using FlatTree = std::map<std::string_view, FlatNode, std::less<>>;
// The same for lookups alone, in no order.
using FlatIndex = std::unordered_map<std::string_view, FlatNode>;

// Every node has presence "object" and plain cells; the result is in canonical order.
std::vector<SyncTreeNode> BuildFullProjection(const ShowProject& project);
// The same tree as a full section holds it: no presence at all.
std::vector<SyncTreeNode> BuildWireFullProjection(const ShowProject& project);
// Appends the rows of that full section as the wire writes them, without building the tree.
void AppendFullSection(const ShowProject& project, std::string& out);
// Empties every presence slot, so the tree is a valid full section.
void AdaptProjectionToWireFull(std::vector<SyncTreeNode>& projection);
// Sorts every sibling list, depth first, by node name.
void SortTree(std::vector<SyncTreeNode>& forest);
// Inserts every node with its parent identity; a repeated identity overwrites.
void FlattenTree(const std::vector<SyncTreeNode>& forest, const std::string& parent,
                 FlatTree& flat);
void FlattenTree(const std::vector<SyncTreeNode>& forest, const std::string& parent,
                 FlatIndex& flat);
// Removes, with all below them, the nodes of a peer's tree whose id the model holds as another
// kind or under another parent (the user moved the object since the peer was told): such a
// node names none of the peer's objects, and no BOOTSTRAP could carry it beside the model.
// True when any was removed.
bool DropMisplacedNodes(std::vector<SyncTreeNode>& forest, const FlatTree& model,
                        const std::string& parent = {});
bool DropMisplacedNodes(std::vector<SyncTreeNode>& forest, const FlatIndex& model,
                        const std::string& parent = {});
// A track whose sequence id is empty: the peer drops its events itself.
bool IsTrackWithoutSequence(const SyncTreeNode& node);

}  // namespace vlt3::reaper
