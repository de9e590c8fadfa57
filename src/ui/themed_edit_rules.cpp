/*
 * Computes edit-field tints, text positions, caret hits and scroll targets from its arguments
 * alone, so calls share no state and need no order. ThemedEditTextX turns measured widths into the
 * x where the text starts, and CaretIndexFromX maps a point back to a character against such an x.
 */
#include "ui/themed_edit_rules.h"

#include <algorithm>

namespace vlt3::ui {

// Works byte by byte on the packed word, so it holds for either channel order. The percent must
// stay within 0..100, or a channel could spill into its neighbour.
ColorWord MixColorPercent(ColorWord a, ColorWord b, int percent) {
  ColorWord mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    mixed |= static_cast<ColorWord>((ca * (100 - percent) + cb * percent) / 100) << shift;
  }
  return mixed;
}

// For example, base (40, 42, 44) is dark and drops to (32, 34, 36); 2 % towards white then gives
// (36, 38, 40).
ColorWord ThemedEditTint(ColorWord base, ColorWord hover) {
  const int red = RedOf(base);
  const int green = GreenOf(base);
  const int blue = BlueOf(base);
  const bool dark = 54 * red + 183 * green + 19 * blue < 35840;
  const int lower = dark ? 8 : 10;
  const ColorWord darker =
      MakeColor(std::max(0, red - lower), std::max(0, green - lower), std::max(0, blue - lower));
  return MixColorPercent(darker, hover, dark ? 2 : 3);
}

int ThemedEditTextX(const EditTextPlacement& placement, int textWidth) {
  const int left = placement.left;
  const int right = placement.right;
  const int available = std::max(0, right - left);
  int x = left;
  if (placement.alignment == EditAlignment::kCenter) {
    const int half = (available - textWidth) / 2;
    x = half >= 1 ? left + half : left;
  } else if (placement.alignment == EditAlignment::kRight) {
    x = std::max(left, right - textWidth);
  }
  if (!placement.focused || textWidth <= available) return x;
  // In a rectangle 0..100 with pad 2 and text 150 wide, a caret at 120 moves x from 0 to -22,
  // putting the caret at 98. A caret at 150 asks for -52, but the limit below stops at -50, so the
  // text ends exactly at the right edge.
  const int lo = left + placement.pad;
  // Keeps the range valid when the rectangle is narrower than both pads.
  const int hi = std::max(lo, right - placement.pad);
  const int caret = std::clamp(placement.caretOffset, 0, textWidth);
  if (x + caret > hi) {
    x = hi - caret;
  } else if (x + caret < lo) {
    x = lo - caret;
  }
  x = std::max(x, right - textWidth);
  return std::min(x, left);
}

// With offsets 0, 10, 20 and textX 100, x = 104 gives boundary 0 and x = 105 gives 1. Empty text
// gives 0.
int CaretIndexFromX(int x, int textX, const std::vector<int>& offsets) {
  const int n = static_cast<int>(offsets.size()) - 1;
  if (n <= 0 || x <= textX) return 0;
  if (x >= textX + offsets[static_cast<std::size_t>(n)]) return n;
  for (int i = 0; i < n; ++i) {
    const int a = offsets[static_cast<std::size_t>(i)];
    const int b = offsets[static_cast<std::size_t>(i) + 1];
    if (x < textX + a + (b - a) / 2) return i;
  }
  return n;
}

// A 13-pixel font in a 20-pixel line has a lift of 3, so the text starts 4 below the top, or 3 in
// context 1 and for monospace in context 0.
int ThemedEditTextTop(int lineTop, int lineBottom, int fontHeight, int context, bool monospace) {
  const int lift = std::max(0, (lineBottom - lineTop - fontHeight) / 2);
  if (context == 1) return lineTop + lift;
  return lineTop + lift + 1 - (context == 0 && monospace ? 1 : 0);
}

AdornmentFit FitEditAdornments(int available, int prefixWidth, int suffixWidth, int textWidth) {
  available = std::max(0, available);
  if (available >= prefixWidth + suffixWidth + textWidth) {
    return {prefixWidth > 0, suffixWidth > 0};
  }
  if (prefixWidth > 0 && available >= prefixWidth + textWidth) return {true, false};
  return {};
}

int ScrolledFirstVisibleLine(int lineCount, int visibleLines, int firstVisible, int delta) {
  const int lines = std::max(1, lineCount);
  if (visibleLines >= lines) return -1;
  const int maxFirst = std::max(0, lines - visibleLines);
  // Holding the start first makes a scroll count from a real position: with 50 lines, 10 visible
  // and a stale first line of 45, a delta of -3 gives 37.
  return std::clamp(std::min(maxFirst, std::max(0, firstVisible)) + delta, 0, maxFirst);
}

int CaretAfterVerticalStep(const std::vector<EditLine>& lines, int caret, int direction) {
  if (lines.empty()) return caret;
  const int last = static_cast<int>(lines.size()) - 1;
  // The last line starting at or before the caret is its line, so the starts must be ascending.
  int line = 0;
  for (int i = 0; i <= last; ++i) {
    if (lines[static_cast<std::size_t>(i)].start <= caret) line = i;
  }
  const int column = caret - lines[static_cast<std::size_t>(line)].start;
  const EditLine& target = lines[static_cast<std::size_t>(std::clamp(line + direction, 0, last))];
  // From caret 4 on a line at 0, stepping down to a line at 6 of length 2 aims for 10 and stops at
  // 8.
  return std::clamp(target.start + column, target.start, target.start + target.length);
}

}  // namespace vlt3::ui
