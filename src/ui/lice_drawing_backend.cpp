/*
 * Draws filled shapes, lines, text and icons into one LICE bitmap, and draws nothing while there
 * is none. The drawing methods share the clip stack: a push stores its rectangle already cut to
 * the one below, so the top entry alone is the clip in force. Solid fills cut their rectangles to
 * it and write pixel rows directly. Clipped lines, circles and text go through a sub-bitmap that
 * covers just the visible part, with coordinates moved to its corner. Icons are drawn through the
 * bitmap's device context and clipped there. Each push needs a matching pop.
 */
#include "ui/lice_drawing_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gfx/cached_font.h"
#include "platform/gfx/draw.h"
#include "ui/icon_cache.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

constexpr unsigned int kSingleLineMeasure = DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX;

LICE_pixel Opaque(ColorWord color) {
  return LICE_RGBA(static_cast<unsigned>(RedOf(color)), static_cast<unsigned>(GreenOf(color)),
                   static_cast<unsigned>(BlueOf(color)), 255);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Bytes of the form 10xxxxxx continue a UTF-8 character, so text may not be cut in front of one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// An opaque copy fill replaces pixels outright: row stores instead of the blending path, since
// every frame fills most of its pixels this way. Same pixels as LICE_FillRect in copy mode.
void FillOpaque(LICE_IBitmap* bitmap, RECT rect, LICE_pixel pixel) {
  // The rows below are written straight to memory with no bounds check, so the cut to the bitmap
  // must come first.
  rect = IntersectRects(rect, RECT{0, 0, bitmap->getWidth(), bitmap->getHeight()});
  LICE_pixel* bits = bitmap->getBits();
  if (IsRectEmpty(rect) || bits == nullptr) return;
  // Rows can be longer in memory than the bitmap is wide, so the step between them is the row
  // span, not the width.
  const std::size_t span = static_cast<std::size_t>(bitmap->getRowSpan());
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::fill_n(bits + span * static_cast<std::size_t>(y) + rect.left, Width(rect), pixel);
  }
}

}  // namespace

int MeasureLiceTextWidth(LICE_CachedFont* font, const char* text, int length) {
  if (font == nullptr || text == nullptr || length == 0 || *text == '\0') return 0;
  RECT r{0, 0, 0, 0};
  font->DrawText(nullptr, text, length, &r, kSingleLineMeasure);
  return std::max<int>(0, r.right - r.left);
}

std::string EllipsizeLiceTextToWidth(LICE_CachedFont* font, LICE_IBitmap* bitmap, const char* text,
                                     int maxWidth) {
  if (font == nullptr || bitmap == nullptr || text == nullptr || *text == '\0' || maxWidth < 1) {
    return std::string();
  }
  std::string candidate(text);
  if (MeasureLiceTextWidth(font, candidate.c_str()) <= maxWidth) return candidate;
  if (MeasureLiceTextWidth(font, "...") > maxWidth) return std::string();
  std::string prefix = candidate;
  // Takes one whole code point off the end per round: in "aé" the cut moves back over both bytes
  // of é and leaves "a".
  while (!prefix.empty()) {
    std::size_t cut = prefix.size() - 1;
    while (cut > 0 && IsContinuation(prefix[cut])) --cut;
    prefix.resize(cut);
    candidate = prefix + "...";
    if (MeasureLiceTextWidth(font, candidate.c_str()) <= maxWidth) return candidate;
  }
  return "...";
}

void LiceDrawingBackend::FillClipped(const RECT& rect, ColorWord color) {
  RECT r = rect;
  if (!clips_.empty()) r = IntersectRects(r, clips_.back());
  FillOpaque(bitmap_, r, Opaque(color));
}

void LiceDrawingBackend::FillRectSolid(const RECT& rect, ColorWord color) {
  if (bitmap_ == nullptr) return;
  FillClipped(rect, color);
}

void LiceDrawingBackend::ApplyHoverWash(const RECT& rect, ColorWord color, float alpha) {
  // Written as a negated test so that a NaN alpha is turned away too.
  if (bitmap_ == nullptr || !(alpha > 0.0f)) return;
  RECT r = rect;
  if (!clips_.empty()) r = IntersectRects(r, clips_.back());
  if (IsRectEmpty(r)) return;
  LICE_FillRect(bitmap_, r.left, r.top, Width(r), Height(r), Opaque(color), alpha,
                LICE_BLIT_MODE_ADD);
}

void LiceDrawingBackend::DrawRectOutline(const RECT& rect, ColorWord color, int thickness) {
  if (bitmap_ == nullptr || IsRectEmpty(rect)) return;
  if (clips_.empty()) {
    RECT r = rect;
    for (int i = 0; i < thickness && !IsRectEmpty(r); ++i) {
      LICE_DrawRect(bitmap_, r.left, r.top, Width(r), Height(r), Opaque(color), 1.0f,
                    LICE_BLIT_MODE_COPY);
      ++r.left;
      ++r.top;
      --r.right;
      --r.bottom;
    }
    return;
  }
  // Under a clip the border is four filled bands, each cut by FillClipped. They overlap at the
  // corners, which only stores the same opaque colour twice.
  const int t = std::max(1, thickness);
  // A band may not be thicker than the rectangle: thickness 5 on a height of 3 gives bands of 3,
  // which stay inside it.
  const int th = std::min(t, Height(rect));
  const int tw = std::min(t, Width(rect));
  FillClipped(RECT{rect.left, rect.top, rect.right, rect.top + th}, color);
  FillClipped(RECT{rect.left, rect.bottom - th, rect.right, rect.bottom}, color);
  FillClipped(RECT{rect.left, rect.top, rect.left + tw, rect.bottom}, color);
  FillClipped(RECT{rect.right - tw, rect.top, rect.right, rect.bottom}, color);
}

void LiceDrawingBackend::DrawLine(int x1, int y1, int x2, int y2, ColorWord color, int thickness) {
  if (bitmap_ == nullptr) return;
  const int lines = std::max(1, thickness);
  LICE_IBitmap* target = bitmap_;
  int dx = 0;
  int dy = 0;
  // Owned out here because target points to it until the last line is drawn.
  std::unique_ptr<LICE_SubBitmap> view;
  if (!clips_.empty()) {
    const RECT bounds{0, 0, bitmap_->getWidth(), bitmap_->getHeight()};
    const RECT clip = IntersectRects(clips_.back(), bounds);
    if (IsRectEmpty(clip)) return;
    view =
        std::make_unique<LICE_SubBitmap>(bitmap_, clip.left, clip.top, Width(clip), Height(clip));
    target = view.get();
    dx = clip.left;
    dy = clip.top;
  }
  // Thickness is made of copies stacked downwards from the given line, so y1 and y2 belong to the
  // top one.
  for (int i = 0; i < lines; ++i) {
    LICE_Line(target, x1 - dx, y1 + i - dy, x2 - dx, y2 + i - dy, Opaque(color), 1.0f,
              LICE_BLIT_MODE_COPY);
  }
}

void LiceDrawingBackend::PushClipRect(const RECT& rect) {
  RECT clip = rect;
  if (!clips_.empty()) clip = IntersectRects(clip, clips_.back());
  // An empty clip is pushed too, as one plain empty rectangle: drawing is clipped away until its
  // pop, and pushes and pops stay paired.
  if (IsRectEmpty(clip)) clip = RECT{0, 0, 0, 0};
  clips_.push_back(clip);
}

void LiceDrawingBackend::PopClipRect() {
  if (!clips_.empty()) clips_.pop_back();
}

bool LiceDrawingBackend::TryGetClipRect(RECT& out) const {
  if (clips_.empty()) return false;
  out = clips_.back();
  return true;
}

void LiceDrawingBackend::DrawTextIn(LICE_IBitmap* target, LICE_CachedFont& font, const char* text,
                                    RECT rect, unsigned int flags, ColorWord color, bool fit) {
  std::string fitted;
  // On one line without prefixes the cached font's own end ellipsis is this very rule (whole
  // code points off the end, "..." on, nothing when "..." does not fit), in one layout pass.
  const unsigned int oneLine = DT_SINGLELINE | DT_NOPREFIX;
  if (fit && (flags & DT_END_ELLIPSIS) != 0 && (flags & oneLine) != oneLine) {
    fitted = EllipsizeLiceTextToWidth(&font, target, text, Width(rect));
    if (fitted.empty()) return;
    text = fitted.c_str();
    // The text is already short enough; the flag goes so that the font does not shorten it again.
    flags &= ~DT_END_ELLIPSIS;
  }
  font.SetTextColor(Opaque(color));
  font.SetBkMode(LICE_BKMODE_TRANSPARENT);
  font.DrawText(target, text, -1, &rect, flags);
}

void LiceDrawingBackend::DrawTextUtf8(const char* text, RECT rect, unsigned int flags,
                                      ColorWord color, BackendFontRole role, bool fit) {
  if (text == nullptr || *text == '\0' || bitmap_ == nullptr) return;
  if (!clips_.empty()) {
    DrawTextUtf8Clipped(text, rect, clips_.back(), flags, color, role, fit);
    return;
  }
  LICE_CachedFont* font = ThemeManager::Get().GetCachedFont(role);
  if (font == nullptr) return;
  DrawTextIn(bitmap_, *font, text, rect, flags, color, fit);
}

// The clip cuts pixels but not the layout: the font gets the full rectangle, moved to the view's
// corner. With rect.left 10 and visible.left 30 the shifted left is -20, so the first 20 pixels
// fall outside the view and the width for wrapping stays the same.
void LiceDrawingBackend::DrawTextUtf8Clipped(const char* text, RECT rect, const RECT& clip,
                                             unsigned int flags, ColorWord color,
                                             BackendFontRole role, bool fit) {
  if (text == nullptr || *text == '\0' || bitmap_ == nullptr) return;
  RECT visible = IntersectRects(rect, clip);
  if (!clips_.empty()) visible = IntersectRects(visible, clips_.back());
  const RECT bounds{0, 0, bitmap_->getWidth(), bitmap_->getHeight()};
  visible = IntersectRects(visible, bounds);
  LICE_CachedFont* font = ThemeManager::Get().GetCachedFont(role);
  if (IsRectEmpty(visible) || font == nullptr) return;
  LICE_SubBitmap view(bitmap_, visible.left, visible.top, Width(visible), Height(visible));
  const RECT shifted{rect.left - visible.left, rect.top - visible.top, rect.right - visible.left,
                     rect.bottom - visible.top};
  DrawTextIn(&view, *font, text, shifted, flags, color, fit);
}

int LiceDrawingBackend::MeasureTextWidthUtf8(const char* text, BackendFontRole role) {
  if (text == nullptr || *text == '\0' || bitmap_ == nullptr) return 0;
  return MeasureLiceTextWidth(ThemeManager::Get().GetCachedFont(role), text);
}

// Lays the text out at the given width with the caller's flags and takes the height it grew to;
// pass the same flags as for drawing, or the two may differ.
int LiceDrawingBackend::MeasureTextHeightUtf8(const char* text, int width, unsigned int flags,
                                              BackendFontRole role) {
  if (text == nullptr || *text == '\0' || width <= 0 || bitmap_ == nullptr) return 0;
  LICE_CachedFont* font = ThemeManager::Get().GetCachedFont(role);
  if (font == nullptr) return 0;
  RECT r{0, 0, width, 0};
  font->DrawText(nullptr, text, -1, &r, flags | DT_CALCRECT);
  return std::max<int>(0, r.bottom - r.top);
}

bool LiceDrawingBackend::DrawIcon(int centerX, int centerY, int size, int iconId, ColorWord color) {
  if (size < 1 || iconId < 0 || bitmap_ == nullptr) return false;
  HDC dc = static_cast<HDC>(bitmap_->getDC());
  if (dc == nullptr) return false;
  if (clips_.empty()) return IconCache::Get().DrawIcon(dc, centerX, centerY, size, iconId, color);
  const RECT clip = clips_.back();
  if (IsRectEmpty(clip)) return false;
  // The icon is drawn through the device context, which knows nothing of clips_, so the clip is
  // set there and must come off before returning, whatever the draw gave.
  PushDeviceClip(dc, clip);
  const bool drawn = IconCache::Get().DrawIcon(dc, centerX, centerY, size, iconId, color);
  PopDeviceClip(dc);
  return drawn;
}

// Covers the shape with bands that do not overlap: the full-width middle, the strips between the
// corners at top and bottom, then the corners row by row. Each band is cut to limit, so a clip
// does not change the curve.
void LiceDrawingBackend::RoundedFill(const RECT& rect, const RECT* clip, ColorWord color,
                                     int radius) {
  if (IsRectEmpty(rect)) return;
  RECT limit = rect;
  if (clip != nullptr) {
    limit = IntersectRects(rect, *clip);
    if (IsRectEmpty(limit)) return;
  }
  const auto fill = [&](RECT band) {
    FillOpaque(bitmap_, IntersectRects(band, limit), Opaque(color));
  };
  const int w = Width(rect);
  const int h = Height(rect);
  // The radius cannot exceed half the shorter side: 20 by 10 with radius 8 gives 5, and then no
  // middle band is left.
  const int r = std::min({h / 2, w / 2, radius});
  if (radius <= 0 || r <= 0) {
    fill(rect);
    return;
  }
  if (rect.top + r < rect.bottom - r) {
    fill(RECT{rect.left, rect.top + r, rect.right, rect.bottom - r});
  }
  if (rect.left + r < rect.right - r) {
    fill(RECT{rect.left + r, rect.top, rect.right - r, rect.top + r});
    fill(RECT{rect.left + r, rect.bottom - r, rect.right - r, rect.bottom});
  }
  for (int i = 0; i < r; ++i) {
    const int n = r - i;
    if (n * n >= r * r) continue;
    // Pythagoras gives how far the arc reaches out from the strip between the corners: for r = 5
    // and i = 1, n is 4 and b is 3. The first row, where n equals r, has no such part.
    const int b = static_cast<int>(std::sqrt(static_cast<float>(r * r - n * n)));
    if (b < 1) continue;
    for (const int row : {rect.top + i, rect.bottom - 1 - i}) {
      fill(RECT{rect.left + r - b, row, rect.left + r, row + 1});
      fill(RECT{rect.right - r, row, rect.right - r + b, row + 1});
    }
  }
}

void LiceDrawingBackend::FillRoundedRect(const RECT& rect, ColorWord color, int radius) {
  if (bitmap_ == nullptr) return;
  RoundedFill(rect, clips_.empty() ? nullptr : &clips_.back(), color, radius);
}

void LiceDrawingBackend::FillRoundedRectClipped(const RECT& rect, const RECT& clip, ColorWord color,
                                                int radius) {
  if (bitmap_ == nullptr) return;
  RECT limit = clip;
  if (!clips_.empty()) limit = IntersectRects(limit, clips_.back());
  if (IsRectEmpty(limit)) return;
  RoundedFill(rect, &limit, color, radius);
}

void LiceDrawingBackend::FillCircle(int centerX, int centerY, int diameter, ColorWord color) {
  if (bitmap_ == nullptr || diameter < 1) return;
  const float radius = static_cast<float>(diameter) * 0.5f;
  if (clips_.empty()) {
    LICE_FillCircle(bitmap_, static_cast<float>(centerX), static_cast<float>(centerY), radius,
                    Opaque(color), 1.0f, LICE_BLIT_MODE_COPY, true);
    return;
  }
  const RECT bounds{0, 0, bitmap_->getWidth(), bitmap_->getHeight()};
  const RECT clip = IntersectRects(clips_.back(), bounds);
  if (IsRectEmpty(clip)) return;
  LICE_SubBitmap view(bitmap_, clip.left, clip.top, Width(clip), Height(clip));
  LICE_FillCircle(&view, static_cast<float>(centerX - clip.left),
                  static_cast<float>(centerY - clip.top), radius, Opaque(color), 1.0f,
                  LICE_BLIT_MODE_COPY, true);
}

void LiceDrawingBackend::DrawRoundedRectOutline(const RECT& rect, ColorWord borderColor,
                                                ColorWord fillColor, int radius, int thickness) {
  if (bitmap_ == nullptr || IsRectEmpty(rect) || thickness <= 0) return;
  // With square corners only the border is drawn and what lies inside is kept; the rounded way
  // below paints over it with fillColor.
  if (radius < 1) {
    DrawRectOutline(rect, borderColor, thickness);
    return;
  }
  // The border is what remains of a full shape in its colour after the smaller one is laid on top,
  // so the order matters.
  FillRoundedRect(rect, borderColor, radius);
  const RECT inner{rect.left + thickness, rect.top + thickness, rect.right - thickness,
                   rect.bottom - thickness};
  // Taking the thickness off the radius keeps the two arcs round one centre: radius 6 with
  // thickness 2 gives 4. When the border fills the whole rectangle there is no inside to paint.
  if (!IsRectEmpty(inner)) FillRoundedRect(inner, fillColor, std::max(0, radius - thickness));
}

}  // namespace vlt3::ui
