// The pure rules of the themed edit controls and the multi-line cell editor: colours, text
// placement and scrolling, caret hits, adornment fitting and line scrolling. The Windows bodies
// measure and paint with them; here they are plain arithmetic.
#pragma once

#include <vector>

#include "ui/drawing_backend.h"
#include "ui/theme_palette.h"

namespace vlt3::ui {

// The input-error frame colour, RGB(200, 40, 40).
inline constexpr ColorWord kThemedEditErrorFrame = MakeColor(200, 40, 40);

// Per channel (a x (100 - percent) + b x percent) / 100, truncated.
ColorWord MixColorPercent(ColorWord a, ColorWord b, int percent);

// The hover and focus tint of a field's base colour: 8 levels darker mixed 2 % towards the hover
// colour on a dark base (luma below 140 of 255), else 10 levels darker mixed 3 %.
ColorWord ThemedEditTint(ColorWord base, ColorWord hover);

enum class EditAlignment { kLeft, kCenter, kRight };

struct EditTextPlacement {
  int left = 0;  // the text rectangle
  int right = 0;
  EditAlignment alignment = EditAlignment::kLeft;
  bool focused = false;
  int caretOffset = 0;  // extent of the text before the caret
  int pad = 2;          // how far the caret stays inside while scrolling
};

// The x of the first character: aligned in the text rectangle and, while focused and wider than
// the rectangle, scrolled so the caret stays `pad` inside; never right of the left edge nor so
// far left that the text's end leaves the right edge (the end of the text wins over the pad).
int ThemedEditTextX(const EditTextPlacement& placement, int textWidth);

// The character boundary nearest x, by each character's midpoint; `offsets` holds the extent
// before each boundary (offsets[0] = 0, one entry more than characters).
int CaretIndexFromX(int x, int textX, const std::vector<int>& offsets);

// The y of the text in a line: centred (rounding up), one pixel lower outside context 1, but for
// the monospace font in context 0.
int ThemedEditTextTop(int lineTop, int lineBottom, int fontHeight, int context, bool monospace);

struct AdornmentFit {
  bool prefix = false;
  bool suffix = false;
};

// Both adornments when everything fits; else the prefix alone when it fits with the text; else
// neither. A suffix never shows without room for everything.
AdornmentFit FitEditAdornments(int available, int prefixWidth, int suffixWidth, int textWidth);

// The first visible line a scroll by `delta` lines reaches, or -1 when nothing can scroll (all
// lines visible): the current line is first held inside 0 .. lines - visible.
int ScrolledFirstVisibleLine(int lineCount, int visibleLines, int firstVisible, int delta);

// Up (-1) or Down (+1) from a caret on a line scrolled out of view: the caret's column on the
// neighbouring line, shortened to that line's length. Lines are given by their start and length.
struct EditLine {
  int start = 0;
  int length = 0;
};
int CaretAfterVerticalStep(const std::vector<EditLine>& lines, int caret, int direction);

}  // namespace vlt3::ui
