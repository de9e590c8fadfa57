/*
 * Draws shapes, text and icons into a device context through native GDI calls; without a context
 * the drawing calls do nothing and the measuring calls give 0. Pens, brushes and fonts are
 * selected for a single call, and the previous object is put back before a created one is deleted.
 * Text takes its font from the theme by role and goes through one shared routine that can shorten
 * it to the width. Clips nest through a stack kept in the object, so the caller must pair pushes
 * with pops.
 */
#include "ui/gdi_drawing_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/winapi/winapi.h"
#include "ui/icon_cache.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

// DT_NOPREFIX measures an ampersand as an ordinary character, so the width matches the drawn text
// only when the caller's drawing flags contain it too.
constexpr unsigned int kSingleLineMeasure = DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX;

// Clears bits 24-31, which a ColorWord does not use but which change the meaning of a COLORREF on
// Windows.
COLORREF Native(ColorWord color) { return static_cast<COLORREF>(color & 0xFFFFFFu); }

// The length is in bytes, and the width depends on the font currently selected in the context, so
// callers select theirs first.
int MeasureSingleLine(HDC dc, const char* text, int length) {
  if (dc == nullptr || text == nullptr || length <= 0) return 0;
  RECT r{0, 0, 0, 0};
  DrawText(dc, text, length, &r, kSingleLineMeasure);
  return std::max<int>(0, r.right - r.left);
}

// A pen and brush selected for one shape, restored and released on leaving.
class SelectedObjects {
 public:
  // Creation may have failed, so either handle can be null. The other one is still selected and
  // later restored, and callers test IsComplete before drawing. Stock objects are passed as not
  // owned.
  SelectedObjects(HDC dc, HGDIOBJ pen, HGDIOBJ brush, bool ownPen, bool ownBrush)
      : dc_(dc), pen_(pen), brush_(brush), ownPen_(ownPen), ownBrush_(ownBrush) {
    if (pen_ != nullptr) oldPen_ = SelectObject(dc_, pen_);
    if (brush_ != nullptr) oldBrush_ = SelectObject(dc_, brush_);
  }
  // Restoring comes first because GDI does not delete a pen or brush that is still selected, which
  // would leak it.
  ~SelectedObjects() {
    if (oldBrush_ != nullptr) SelectObject(dc_, oldBrush_);
    if (oldPen_ != nullptr) SelectObject(dc_, oldPen_);
    if (ownBrush_ && brush_ != nullptr) DeleteObject(brush_);
    if (ownPen_ && pen_ != nullptr) DeleteObject(pen_);
  }
  SelectedObjects(const SelectedObjects&) = delete;
  SelectedObjects& operator=(const SelectedObjects&) = delete;
  bool IsComplete() const { return pen_ != nullptr && brush_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ pen_;
  HGDIOBJ brush_;
  bool ownPen_;
  bool ownBrush_;
  HGDIOBJ oldPen_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
};

}  // namespace

std::string FitNativeTextUtf8(HDC dc, const char* text, int maxWidth) {
  if (text == nullptr) return std::string();
  const int length = static_cast<int>(std::strlen(text));
  // A null context measures as 0, so the text then comes back whole for any width that is not
  // negative.
  if (MeasureSingleLine(dc, text, length) <= maxWidth) return std::string(text, length);
  if (MeasureSingleLine(dc, "...", 3) > maxWidth) return std::string();
  // Collects the byte offsets where a cut is allowed. UTF-8 continuation bytes have the form
  // 10xxxxxx and are skipped, so the bytes 61 C3 A9 give 0, 1 and 3, and no character is split.
  std::vector<int> boundaries{0};
  for (int i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) boundaries.push_back(i);
  }
  boundaries.push_back(length);
  std::size_t low = 0;  // the empty prefix always fits
  std::size_t high = boundaries.size() - 1;
  while (low < high) {
    // Rounding up is what ends the loop: with low 2 and high 3, rounding down would pick 2 again
    // and low would never move. The search relies on a longer prefix not being narrower.
    const std::size_t mid = (low + high + 1) / 2;
    const std::string candidate = std::string(text, boundaries[mid]) + "...";
    if (MeasureSingleLine(dc, candidate.c_str(), static_cast<int>(candidate.size())) <= maxWidth) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return std::string(text, boundaries[low]) + "...";
}

void GdiDrawingBackend::FillRectSolid(const RECT& rect, ColorWord color) {
  if (dc_ == nullptr || IsRectEmpty(rect)) return;
  HBRUSH brush = CreateSolidBrush(Native(color));
  if (brush == nullptr) return;
  FillRect(dc_, &rect, brush);
  DeleteObject(brush);
}

void GdiDrawingBackend::ApplyHoverWash(const RECT& rect, ColorWord color, float alpha) {
  // Written as a negation so that a NaN alpha is refused along with zero and negative ones.
  if (dc_ == nullptr || IsRectEmpty(rect) || !(alpha > 0.0f)) return;
  SystemBitmap dot(1, 1);
  LICE_pixel* bits = dot.getBits();
  if (bits == nullptr) return;
  // Capped at 1 and truncated, so 0.5 gives 127 and anything below 1/255 gives 0.
  const unsigned a = static_cast<unsigned>(std::trunc(std::min(alpha, 1.0f) * 255.0f));
  bits[0] = LICE_RGBA(static_cast<unsigned>(RedOf(color)), static_cast<unsigned>(GreenOf(color)),
                      static_cast<unsigned>(BlueOf(color)), a);
#ifdef _WIN32
  // Win32's blits know no alpha channel: the wash is one opaque pixel blended at the alpha.
  bits[0] |= 0xFF000000u;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(a), 0};
  AlphaBlend(dc_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
             static_cast<HDC>(dot.getDC()), 0, 0, 1, 1, blend);
#else
  // Here the strength travels in the pixel's own alpha byte, which this blit mode uses while
  // stretching the one pixel over the rectangle.
  StretchBlt(dc_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
             static_cast<HDC>(dot.getDC()), 0, 0, 1, 1, SRCCOPY_USEALPHACHAN);
#endif
}

void GdiDrawingBackend::DrawRectOutline(const RECT& rect, ColorWord color, int thickness) {
  if (dc_ == nullptr || IsRectEmpty(rect)) return;
  // The null brush leaves the interior as it was. A thickness below 1 is raised to 1.
  SelectedObjects objects(dc_, CreatePen(PS_SOLID, std::max(1, thickness), Native(color)),
                          GetStockObject(NULL_BRUSH), true, false);
  if (!objects.IsComplete()) return;
  Rectangle(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void GdiDrawingBackend::DrawLine(int x1, int y1, int x2, int y2, ColorWord color, int thickness) {
  if (dc_ == nullptr) return;
  // LineTo leaves out its end point, so a line of no length would draw nothing; a single pixel is
  // set instead, whatever the thickness.
  if (x1 == x2 && y1 == y2) {
    SetPixel(dc_, x1, y1, Native(color));
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, std::max(1, thickness), Native(color));
  if (pen == nullptr) return;
  HGDIOBJ old = SelectObject(dc_, pen);
  MoveToEx(dc_, x1, y1, nullptr);
  LineTo(dc_, x2, y2);
  if (old != nullptr) SelectObject(dc_, old);
  DeleteObject(pen);
}

// A push without a context still leaves an entry, so that the matching pop removes its own entry
// and not an outer one.
void GdiDrawingBackend::PushClipRect(const RECT& rect) {
  if (dc_ == nullptr) {
    clips_.push_back(0);
    return;
  }
  PushDeviceClip(dc_, rect);
  clips_.push_back(1);
}

void GdiDrawingBackend::PopClipRect() {
  // A pop with no push is ignored, so it cannot remove a device clip that was set outside this
  // object.
  if (clips_.empty()) return;
  const int entry = clips_.back();
  clips_.pop_back();
  if (entry != 0 && dc_ != nullptr) PopDeviceClip(dc_);
}

// Callers have already checked the context, the font and the text for null. Fitting needs the font
// selected first because it measures with the context's current font. The fitted string is
// declared outside the block because text points into it until DrawText returns.
void GdiDrawingBackend::DrawTextSelected(const char* text, RECT rect, unsigned int flags,
                                         ColorWord color, HFONT font, bool fit) {
  std::string fitted;
  HGDIOBJ old = SelectObject(dc_, font);
  if (fit) {
    flags |= DT_END_ELLIPSIS;
    fitted = FitNativeTextUtf8(dc_, text, rect.right - rect.left);
    text = fitted.c_str();
  }
  SetTextColor(dc_, Native(color));
  SetBkMode(dc_, TRANSPARENT);
  // Fitting gives an empty string when not even "..." fits, and then nothing is drawn.
  if (*text != '\0') DrawText(dc_, text, -1, &rect, flags);
  if (old != nullptr) SelectObject(dc_, old);
}

void GdiDrawingBackend::DrawTextUtf8(const char* text, RECT rect, unsigned int flags,
                                     ColorWord color, BackendFontRole role, bool fit) {
  if (dc_ == nullptr || text == nullptr || *text == '\0') return;
  HFONT font = ThemeManager::Get().GetNativeFont(role);
  if (font == nullptr) return;
  DrawTextSelected(text, rect, flags, color, font, fit);
}

void GdiDrawingBackend::DrawTextUtf8Clipped(const char* text, RECT rect, const RECT& clip,
                                            unsigned int flags, ColorWord color,
                                            BackendFontRole role, bool fit) {
  if (dc_ == nullptr || text == nullptr || *text == '\0') return;
  // The overlap only limits which pixels show. The text is still laid out in the full rectangle,
  // so its alignment does not shift as the clip moves. The early return comes before the push,
  // which keeps push and pop paired.
  const RECT visible = IntersectRects(rect, clip);
  HFONT font = ThemeManager::Get().GetNativeFont(role);
  if (IsRectEmpty(visible) || font == nullptr) return;
  PushDeviceClip(dc_, visible);
  DrawTextSelected(text, rect, flags, color, font, fit);
  PopDeviceClip(dc_);
}

int GdiDrawingBackend::MeasureTextWidthUtf8(const char* text, BackendFontRole role) {
  if (dc_ == nullptr || text == nullptr || *text == '\0') return 0;
  HFONT font = ThemeManager::Get().GetNativeFont(role);
  if (font == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc_, font);
  const int width = MeasureSingleLine(dc_, text, static_cast<int>(std::strlen(text)));
  if (old != nullptr) SelectObject(dc_, old);
  return width;
}

int GdiDrawingBackend::MeasureTextHeightUtf8(const char* text, int width, unsigned int flags,
                                             BackendFontRole role) {
  if (dc_ == nullptr || text == nullptr || *text == '\0' || width <= 0) return 0;
  HFONT font = ThemeManager::Get().GetNativeFont(role);
  if (font == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc_, font);
  // DT_CALCRECT keeps the given width and moves the bottom edge to fit the text. Lines wrap only
  // if the caller's flags ask for it, as DT_WORDBREAK does.
  RECT r{0, 0, width, 0};
  DrawText(dc_, text, -1, &r, flags | DT_CALCRECT);
  if (old != nullptr) SelectObject(dc_, old);
  return std::max<int>(0, r.bottom - r.top);
}

bool GdiDrawingBackend::DrawIcon(int centerX, int centerY, int size, int iconId, ColorWord color) {
  if (size < 1 || iconId < 0 || dc_ == nullptr) return false;
  return IconCache::Get().DrawIcon(dc_, centerX, centerY, size, iconId, color);
}

void GdiDrawingBackend::FillRoundedRect(const RECT& rect, ColorWord color, int radius) {
  if (dc_ == nullptr || IsRectEmpty(rect)) return;
  // The radius is capped at half the shorter side: a 40 by 10 rectangle with radius 8 gets 5.
  // RoundRect takes the full corner ellipse size, hence 2 * r below.
  const int r = std::min<int>({(rect.bottom - rect.top) / 2, (rect.right - rect.left) / 2, radius});
  if (r < 1) {
    FillRectSolid(rect, color);
    return;
  }
  SelectedObjects objects(dc_, GetStockObject(NULL_PEN), CreateSolidBrush(Native(color)), false,
                          true);
  if (!objects.IsComplete()) return;
  RoundRect(dc_, rect.left, rect.top, rect.right, rect.bottom, 2 * r, 2 * r);
}

void GdiDrawingBackend::FillRoundedRectClipped(const RECT& rect, const RECT& clip, ColorWord color,
                                               int radius) {
  if (dc_ == nullptr || IsRectEmpty(rect) || IsRectEmpty(clip)) return;
  // This clip goes straight to the device and is popped again here, so the object's own clip stack
  // is not involved.
  PushDeviceClip(dc_, clip);
  FillRoundedRect(rect, color, radius);
  PopDeviceClip(dc_);
}

void GdiDrawingBackend::FillCircle(int centerX, int centerY, int diameter, ColorWord color) {
  if (dc_ == nullptr || diameter <= 0) return;
  SelectedObjects objects(dc_, CreatePen(PS_SOLID, 1, Native(color)),
                          CreateSolidBrush(Native(color)), true, true);
  if (!objects.IsComplete()) return;
  // The right and bottom edges are exclusive, so the extra 1 makes the circle symmetric about the
  // centre pixel. Diameters 6 and 7 both give half 3 and a box 7 wide.
  const int half = diameter / 2;
  Ellipse(dc_, centerX - half, centerY - half, centerX + half + 1, centerY + half + 1);
}

void GdiDrawingBackend::DrawRoundedRectOutline(const RECT& rect, ColorWord borderColor,
                                               ColorWord /*fillColor*/, int radius, int thickness) {
  // The fill colour is ignored and the interior stays as it was. Unlike DrawRectOutline, a
  // thickness of 0 or less draws nothing.
  if (dc_ == nullptr || IsRectEmpty(rect) || thickness <= 0) return;
  if (radius < 1) {
    DrawRectOutline(rect, borderColor, thickness);
    return;
  }
  const int r = std::min<int>({(rect.bottom - rect.top) / 2, (rect.right - rect.left) / 2, radius});
  SelectedObjects objects(dc_, CreatePen(PS_SOLID, thickness, Native(borderColor)),
                          GetStockObject(NULL_BRUSH), true, false);
  if (!objects.IsComplete()) return;
  RoundRect(dc_, rect.left, rect.top, rect.right, rect.bottom, 2 * r, 2 * r);
}

}  // namespace vlt3::ui
