// The cell editors' Windows pieces that their tests reach: the notes editor's line metrics, its
// Up/Down step from a caret scrolled out of view, and its drawn caret at the end of the text.
// Positions are in the EDIT's own units (UTF-16).
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

namespace vlt3::ui {

inline constexpr UINT_PTR kCellEditorSubclassId = 301;

// tmHeight of the editor's font, at least 1; the scaled 16 without a window or DC.
int MultilineLineHeight(HWND edit);
// Whole lines in the formatting rectangle (the client when it has no height), at least 1; 0 for
// no window.
int VisibleMultilineLineCount(HWND edit);
// Width of `count` characters from `start` in the editor's font (both clamped to the text); 0
// when there is nothing to measure.
int MeasureEditTextRunWidth(HWND edit, int start, int count);
// Up or Down without Shift or Ctrl and with nothing selected, from a caret on a line out of view:
// the caret moves to the neighbouring line at its column and is scrolled into view. False when
// the EDIT's own step serves.
bool StepMultilineCaretVertically(HWND edit, WPARAM key);
// Where the caret after the last character goes, since EM_POSFROMCHAR gives nothing there: the
// end of the last line, when that line is in view.
bool EndOfTextCaretPosition(HWND edit, int caret, const RECT& formatRect, int visibleTop,
                            int visibleBottom, int lineHeight, int* x, int* y);
// The caret the notes editor draws after its own painting, in the theme's text colour.
void PaintMultilineCaret(HWND edit, HDC dc);

}  // namespace vlt3::ui
