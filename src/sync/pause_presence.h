#pragma once

#include <string>
#include <string_view>

#include "model/show_project.h"

// Stored-row side of the pause presence: a paused timecode is kept in a peer mailbox as a
// timecode row whose presence is "paused" and which carries nothing else.
//
// Header-only on purpose: the state codec checks stored rows with these rules, and the state
// codec sits below the MA update server in the link order.
namespace vlt3::reaper::compat::pause {

inline constexpr std::string_view kPausedAtom = "paused";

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

}  // namespace vlt3::reaper::compat::pause
