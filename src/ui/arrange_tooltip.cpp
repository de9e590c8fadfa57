/*
 * Builds the tooltip's text and works out its position by plain arithmetic, with no window calls
 * and no shared state. PlaceArrangeTooltip works in client coordinates and FitTooltipIntoWorkArea
 * in screen coordinates, so a caller has to convert the point between the two. Both replace a
 * width or height of zero or less by the same default, so they agree on the bubble's size.
 */
#include "ui/arrange_tooltip.h"

#include <algorithm>
#include <charconv>

namespace vlt3::ui {

std::string FormatArrangeTooltipText(std::string_view trackName, double seconds,
                                     std::string_view token, std::string_view cueName) {
  char time[64];
  const auto written =
      std::to_chars(time, time + sizeof(time), seconds, std::chars_format::fixed, 3);
  // A time too long for the 64 bytes makes to_chars fail and is left out, which gives "track | s |
  // token cue".
  const std::string_view timeText(time, written.ec == std::errc() ? written.ptr - time : 0);
  std::string text;
  text.reserve(trackName.size() + timeText.size() + token.size() + cueName.size() + 8);
  text.append(trackName).append(" | ").append(timeText).append("s | ");
  text.append(token).append(" ").append(cueName);
  if (text.size() > kArrangeTooltipMaxBytes) {
    std::size_t cut = kArrangeTooltipMaxBytes;
    // Back to the first byte of the character the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

TooltipPoint PlaceArrangeTooltip(int anchorX, int pointerY, int width, int height,
                                 const RECT& client) {
  if (width <= 0) width = kArrangeTooltipDefaultWidth;
  if (height <= 0) height = kArrangeTooltipDefaultHeight;
  TooltipPoint point;
  // With client.right 800, anchorX 600 and width 260, 876 passes 796, so x becomes 600 - 260 - 8 =
  // 332.
  point.x = anchorX + width + 16 > client.right - 4 ? anchorX - width - 8 : anchorX + 16;
  point.x = std::max<int>(point.x, client.left + 4);
  point.y = pointerY + height + 16 > client.bottom - 4 ? pointerY - height - 12 : pointerY + 16;
  point.y = std::max<int>(point.y, client.top + 4);
  return point;
}

TooltipPoint FitTooltipIntoWorkArea(TooltipPoint screen, int width, int height, const RECT& work) {
  if (width <= 0) width = kArrangeTooltipDefaultWidth;
  if (height <= 0) height = kArrangeTooltipDefaultHeight;
  if (screen.x + width > work.right) screen.x = work.right - width;
  if (screen.y + height > work.bottom) screen.y = work.bottom - height;
  // Left and top are applied last and win, so a bubble larger than the work area keeps its
  // top-left corner inside.
  screen.x = std::max<int>(screen.x, work.left);
  screen.y = std::max<int>(screen.y, work.top);
  return screen;
}

}  // namespace vlt3::ui
