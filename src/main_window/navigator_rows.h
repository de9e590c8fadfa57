// The rows of the navigator pane built from the show model: the navigator timecode's header, its
// tracks and markers/regions, the list of timecodes and the unassigned markers/regions entry.
// Pure: the window hands in its flags, a colour and its REAPER readers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/show_project.h"
#include "views/navigator_view.h"

namespace vlt3 {

// The active timecode, else the first; null without timecodes.
const Timecode* ResolveActiveNavigatorTimecode(const ShowProject& model);

// The timecode text of the offset, signed unless the offset is exactly 0.
std::string FormatTimecodeOffsetMeta(const Timecode& timecode);

// "%.1fs" in every process locale.
std::string FormatNavigatorLength(double seconds);

struct NavigatorRowsOptions {
  bool tracksExpanded = true;
  bool markersExpanded = true;
  bool unassignedScope = false;
  bool showMarkers = true;
  bool showRegions = true;
  std::uint32_t fallbackColor = 0;  // 24-bit RGB for tracks without a colour
  // REAPER's edit cursor with the given fallback.
  std::function<double(double fallback)> cursor;
  // The shortcut text of the action that selects track 1 to 9.
  std::function<std::string(int number)> trackShortcut;
};

std::vector<NavigatorRow> BuildNavigatorRows(const ShowProject& model,
                                             const NavigatorRowsOptions& options);

}  // namespace vlt3
