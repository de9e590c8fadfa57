#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "model/show_project.h"
#include "sync/sync_tree_types.h"

// Everything that knows the fourth presence atom, "paused": a peer may declare one of its
// timecodes paused (object|paused in a change section), the server acknowledges it (paused| in
// an answer section), and a paused timecode is kept in a peer mailbox as a timecode row whose
// presence is "paused" and which carries nothing else.
//
// Header-only on purpose: the state codec checks stored rows with these rules, and the state
// codec sits below the MA update server in the link order.
namespace vlt3::reaper::compat::pause {

inline constexpr std::string_view kPausedAtom = "paused";

// A tree has three levels (timecode, track, event), so no valid row has more than two
// ancestors. Walks up parent identities of outside rows stop after this many steps, so a cycle
// in stored rows cannot hang the caller.
inline constexpr int kMaxAncestorSteps = 3;

enum class Role { kChange = 1, kAnswer = 2 };

inline bool IsAtom(const SyncAtom& atom) { return atom.kind == SyncAtomKind::kPaused; }

inline bool DecodePresenceAtom(std::string_view text, SyncAtom& atom) {
  if (text != kPausedAtom) return false;
  atom = SyncAtom::Of(SyncAtomKind::kPaused);
  return true;
}

// "paused" for the paused atom, null for any other.
inline const char* EncodePresenceAtom(const SyncAtom& atom) {
  return IsAtom(atom) ? "paused" : nullptr;
}

inline bool IsStatement(const SyncSlot& slot) {
  return slot.IsChange() && slot.atom.kind == SyncAtomKind::kObject && slot.second &&
         IsAtom(*slot.second);
}

inline bool IsAcceptance(const SyncSlot& slot) {
  return slot.IsChange() && IsAtom(slot.atom) && !slot.second;
}

inline bool ValidatePresence(const SyncTreeNode& node, Role role, bool& paused,
                             std::string& error) {
  paused = false;
  if (node.slots.empty()) return true;
  const SyncSlot& presence = node.slots.front();
  const bool statement = IsStatement(presence);
  const bool acceptance = IsAcceptance(presence);
  paused = statement || acceptance;
  if (!paused) return true;
  bool statesValues = false;
  for (std::size_t i = 1; i < node.slots.size(); ++i) {
    if (node.slots[i].IsStated()) statesValues = true;
  }
  const bool isTimecode = node.kind == SyncNodeKind::kTimecode;
  if (statement) {
    if (role == Role::kAnswer || !isTimecode) {
      error = "carries a pause this role does not take";
      return false;
    }
    if (statesValues) {
      error = "pauses and states values in the same row";
      return false;
    }
    if (role == Role::kChange && !node.children.empty()) {
      error = "pauses and carries children in the same row";
      return false;
    }
    return true;
  }
  if (role != Role::kAnswer || !isTimecode || !node.children.empty()) {
    error = "accepts a pause this role does not take";
    return false;
  }
  if (statesValues) {
    error = "accepts a pause and states values in the same row";
    return false;
  }
  return true;
}

inline bool IsStoredAtom(std::string_view text) { return text == kPausedAtom; }

inline bool StoredPresenceAccepts(ProductObjectKind kind, std::string_view text) {
  return kind == ProductObjectKind::kTimecode && IsStoredAtom(text);
}

// A row whose presence is "paused" is a pause marker: it must have no presence right side
// and no cells. Every other row passes with `paused` cleared.
inline bool ValidateStoredRow(const Release4BufferRow& row, bool& paused, std::string& error) {
  paused = row.presence.has_value() && IsStoredAtom(row.presence->value);
  if (!paused) return true;
  if (row.presence->rightSide.has_value() || !row.cells.empty()) {
    error = "invalid pause marker";
    return false;
  }
  return true;
}

inline Release4BufferCell Acceptance() { return Release4BufferCell{std::string(kPausedAtom), {}}; }

// Cuts an answer back under paused timecodes: rows below one go, the paused rows keep their
// presence and lose their cells. Ancestry is read from the rows as they stood on entry.
inline void StripAnswer(std::map<std::string, Release4BufferRow>& rows,
                        const std::set<std::string>& paused) {
  if (paused.empty()) return;
  std::vector<std::string> doomed;
  for (const auto& [identity, row] : rows) {
    std::string_view parent = row.parentIdentity;
    for (int step = 0; step < kMaxAncestorSteps && !parent.empty(); ++step) {
      if (paused.count(std::string(parent)) != 0) {
        doomed.push_back(identity);
        break;
      }
      const auto found = rows.find(std::string(parent));
      if (found == rows.end()) break;
      parent = found->second.parentIdentity;
    }
  }
  for (const std::string& identity : doomed) rows.erase(identity);
  for (const std::string& identity : paused) {
    const auto found = rows.find(identity);
    if (found != rows.end()) found->second.cells.clear();
  }
}

}  // namespace vlt3::reaper::compat::pause
