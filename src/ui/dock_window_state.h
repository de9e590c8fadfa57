// What a dock window remembers: the state text kept in REAPER's global ext-state and the
// 24-byte screenset block. Both come from outside (an ini file, a screenset file) and are read
// with every size checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/ui_win_types.h"

namespace vlt3::ui {

inline constexpr int kDockMinStoredWidth = 300;
inline constexpr int kDockMinStoredHeight = 200;
inline constexpr int kDockMaxStoredExtent = 32768;
inline constexpr int kDockFlagOpen = 1;
inline constexpr int kDockFlagDocked = 2;
inline constexpr int kDockScreensetBlockSize = 24;

struct DockStoredState {
  RECT placement{};
  bool docked = false;
};

struct DockScreensetBlock {
  RECT placement{};
  std::int32_t flags = 0;
  std::int32_t extra = 0;
};

// Whether a placement's width and height (taken in 64 bits) lie in the stored-state range.
bool IsAcceptableDockPlacement(const RECT& placement);
// Exactly five decimal integers separated by commas, each within int32, the fifth 0 or 1, and an
// acceptable placement; anything else gives nothing.
std::optional<DockStoredState> ParseDockWindowState(std::string_view text);
std::string FormatDockWindowState(const DockStoredState& state);

// Little-endian: placement (four int32), flags, extra. Nothing for fewer than 24 bytes.
std::optional<DockScreensetBlock> ReadDockScreensetBlock(const void* data, std::size_t size);
void WriteDockScreensetBlock(const DockScreensetBlock& block, unsigned char out[24]);

// Centres the placement's size, capped at 90 % of the work area, in the work area; false (and
// nothing changed) when the area is narrower than 400 or lower than 300.
bool FitDockPlacementIntoWorkArea(const RECT& workArea, double scale, RECT* placement);

}  // namespace vlt3::ui
