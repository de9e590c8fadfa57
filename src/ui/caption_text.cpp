/*
 * Turns a caption into upper-case glyphs, one per code point, measures each with the backend and
 * draws them one after another with a spacing taken from the DPI. Measuring and drawing share
 * MakeGlyphs and TotalWidth, so a width measured here is the width the drawing uses. Nothing is
 * kept between calls: the glyphs are split and measured anew for each one.
 */
#include "ui/caption_text.h"

#include <algorithm>
#include <cstring>

namespace vlt3::ui {
namespace {

// One code point and its measured width, without the spacing that follows it.
struct CaptionGlyph {
  std::string text;
  int width = 0;
};

// Judges by the lead byte alone. A stray continuation byte counts as 1, so the result is at least
// 1 and the loop in SplitCodePointsUtf8 always moves on.
std::size_t CodePointLength(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
  }
  return at + length > text.size() ? 1 : length;
}

std::vector<CaptionGlyph> MakeGlyphs(IDrawingBackend& backend, const std::string& caption) {
  std::vector<CaptionGlyph> glyphs;
  for (std::string& piece : SplitCodePointsUtf8(caption)) {
    const int width = backend.MeasureTextWidthUtf8(piece.c_str(), BackendFontRole::kSmall);
    glyphs.push_back({std::move(piece), width});
  }
  return glyphs;
}

// Spacing goes between glyphs, not after the last: three glyphs of width 3 at spacing 1 make 11.
// The empty check keeps size() - 1 from wrapping.
int TotalWidth(const std::vector<CaptionGlyph>& glyphs, int spacing) {
  int total = 0;
  for (const CaptionGlyph& glyph : glyphs) total += glyph.width;
  if (!glyphs.empty()) total += static_cast<int>(glyphs.size() - 1) * spacing;
  return total;
}

}  // namespace

std::string MakeCaptionTextUtf8(const char* text) {
  std::string caption = text != nullptr ? text : "";
  for (char& c : caption) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return caption;
}

std::vector<std::string> SplitCodePointsUtf8(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = CodePointLength(text, at);
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
}

int CaptionLetterSpacing(int dpi) {
  if (dpi < 1) return 1;
  // 96 DPI gives 156 / 120 = 1, 180 gives 2 and 300 gives 3.
  const int spacing = (dpi + 60) / 120;
  return spacing >= 2 ? spacing : 1;
}

int MeasureCaptionTextWidthUtf8(IDrawingBackend& backend, const char* text, int dpi) {
  if (text == nullptr || *text == '\0') return 0;
  return TotalWidth(MakeGlyphs(backend, MakeCaptionTextUtf8(text)), CaptionLetterSpacing(dpi));
}

void DrawCaptionTextUtf8(IDrawingBackend& backend, const char* text, RECT rect, unsigned int flags,
                         ColorWord color, int dpi, bool fit) {
  if (text == nullptr || *text == '\0' || rect.left >= rect.right) return;
  const int available = rect.right - rect.left;
  const int spacing = CaptionLetterSpacing(dpi);
  std::vector<CaptionGlyph> glyphs = MakeGlyphs(backend, MakeCaptionTextUtf8(text));
  if (glyphs.empty()) return;
  int total = TotalWidth(glyphs, spacing);
  if (((flags & DT_END_ELLIPSIS) != 0 || fit) && total > available) {
    std::vector<CaptionGlyph> dots = MakeGlyphs(backend, "...");
    const int dotsWidth = TotalWidth(dots, spacing);
    // Where not even the dots fit, nothing is drawn.
    if (dotsWidth < 1 || dotsWidth > available) return;
    std::size_t keep = 0;
    int width = 0;
    for (; keep < glyphs.size(); ++keep) {
      const int next = width + (keep > 0 ? spacing : 0) + glyphs[keep].width;
      // The spacing before the dots counts too. With glyphs of 10, spacing 1, dots 11 wide and 40
      // available, two glyphs need 21 + 1 + 11 = 33 and stay; a third would need 44.
      if (next + spacing + dotsWidth > available) break;
      width = next;
    }
    glyphs.resize(keep);
    glyphs.insert(glyphs.end(), dots.begin(), dots.end());
    total = TotalWidth(glyphs, spacing);
  }
  if (total <= 0) return;
  int start = rect.left;
  if ((flags & DT_RIGHT) != 0) {
    start = rect.right - total;
  } else if ((flags & DT_CENTER) != 0) {
    start = rect.left + (available - total) / 2;
  }
  // A caption wider than the rectangle would start left of it when centred or right-aligned; it
  // starts at the left edge instead and loses its end.
  int x = std::max<int>(rect.left, start);
  // The horizontal alignment is already in x, so only the vertical flags go on to the backend.
  // DT_NOPREFIX keeps an "&" as a visible character.
  const unsigned int glyphFlags = (flags & DT_VCENTER) != 0
                                      ? (DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX)
                                      : ((flags & DT_BOTTOM) | DT_SINGLELINE | DT_NOPREFIX);
  for (const CaptionGlyph& glyph : glyphs) {
    if (x >= rect.right) break;
    // The cell is one pixel wider than the measured glyph, but never passes the rectangle's right
    // edge.
    const RECT cell{x, rect.top, std::min<int>(x + glyph.width + 1, rect.right), rect.bottom};
    if (!IsRectEmpty(cell)) {
      backend.DrawTextUtf8(glyph.text.c_str(), cell, glyphFlags, color, BackendFontRole::kSmall,
                           false);
    }
    x += glyph.width + spacing;
  }
}

void DrawCaptionTextUtf8Clipped(IDrawingBackend& backend, const char* text, RECT rect,
                                const RECT& clip, unsigned int flags, ColorWord color, int dpi,
                                bool fit) {
  // An empty clip returns before any glyph is measured.
  if (IsRectEmpty(clip)) return;
  DrawingClipScope scope(backend, clip);
  DrawCaptionTextUtf8(backend, text, rect, flags, color, dpi, fit);
}

}  // namespace vlt3::ui
