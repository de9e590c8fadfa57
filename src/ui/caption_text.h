// Caption text: the upper-case, letter-spaced small text of section and column captions, laid
// out glyph by glyph so the spacing grows with the DPI and the ellipsis never cuts a letter.
#pragma once

#include <string>
#include <vector>

#include "ui/drawing_backend.h"

namespace vlt3::ui {

// ASCII a-z upper-cased; every other code point copied unchanged.
std::string MakeCaptionTextUtf8(const char* text);
// The code points of a text (a sequence that would run past the end counts as one byte).
std::vector<std::string> SplitCodePointsUtf8(const std::string& text);
// 1, or (dpi + 60) / 120 when that is at least 2.
int CaptionLetterSpacing(int dpi);

int MeasureCaptionTextWidthUtf8(IDrawingBackend& backend, const char* text, int dpi);
void DrawCaptionTextUtf8(IDrawingBackend& backend, const char* text, RECT rect, unsigned int flags,
                         ColorWord color, int dpi, bool fit);
void DrawCaptionTextUtf8Clipped(IDrawingBackend& backend, const char* text, RECT rect,
                                const RECT& clip, unsigned int flags, ColorWord color, int dpi,
                                bool fit);

}  // namespace vlt3::ui
