// The arrange view's event tooltip as pure rules: its text and where its bubble goes.
#pragma once

#include <string>
#include <string_view>

#include "ui/ui_win_types.h"

namespace vlt3::ui {

// The tooltip holds at most this many bytes of text (a 256-byte buffer with its terminator).
inline constexpr std::size_t kArrangeTooltipMaxBytes = 255;
// The bubble size taken when the tooltip reports none.
inline constexpr int kArrangeTooltipDefaultWidth = 260;
inline constexpr int kArrangeTooltipDefaultHeight = 40;

// "track | 12.345s | token cue": the time with three decimals and a "." whatever the process
// locale, the whole cut to kArrangeTooltipMaxBytes on a character boundary.
std::string FormatArrangeTooltipText(std::string_view trackName, double seconds,
                                     std::string_view token, std::string_view cueName);

struct TooltipPoint {
  int x = 0;
  int y = 0;
};

// The bubble's top-left in client coordinates: right of the event's x and below the pointer,
// flipped left of the x or above the pointer where it would pass the client's right or bottom
// edge less 4 px, and never closer than 4 px to the left or top edge. A zero width or height
// takes the defaults.
TooltipPoint PlaceArrangeTooltip(int anchorX, int pointerY, int width, int height,
                                 const RECT& client);

// A screen point moved left and up so that the bubble ends inside the work area, then no further
// left or up than its left and top.
TooltipPoint FitTooltipIntoWorkArea(TooltipPoint screen, int width, int height, const RECT& work);

}  // namespace vlt3::ui
