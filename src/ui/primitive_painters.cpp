/*
 * Paints and measures the small controls of the window from plain spec structs, through any
 * IDrawingBackend and with the current theme's colors. Each painter scales its lengths with Scale,
 * fills the background, adds washes and outlines, then draws icons and text, so the order of calls
 * decides what covers what. The measuring functions add up lengths that the painters use as well,
 * so a changed padding or gap belongs in both. Some painters also hand back the rectangles of
 * their parts through optional pointers. Nothing is kept between calls.
 */
#include "ui/primitive_painters.h"

#include <algorithm>

#include "ui/caption_text.h"
#include "ui/seams.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using ui::BackendFontRole;
using ui::ColorWord;
using ui::IDrawingBackend;
using ui::ThemeColors;

constexpr ColorWord kWhite = ui::MakeColor(255, 255, 255);
constexpr int kEditIconId = 3016;
constexpr int kChevronDownIconId = 3016;
constexpr int kChevronRightIconId = 3014;
constexpr int kPlusIconId = 3001;
constexpr int kLockIconId = 3018;
constexpr int kProhibitedIconId = 3020;
// Far more dots than any pill can show; keeps the arithmetic within int.
constexpr int kMaxDots = 4096;

// DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
// a label as a plain character.
constexpr unsigned int kLineFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
constexpr unsigned int kCenteredFlags = DT_CENTER | kLineFlags;

// The painters' length scale: S(n) = (n x dpi + 48) / 96, a DPI below 1 counting as 96.
struct Scale {
  int dpi;
  explicit Scale(int d) : dpi(d < 1 ? 96 : d) {}
  // Each length is rounded by itself, so a sum of scaled parts can differ from the scaled sum: at
  // 144 DPI S(5) + S(3) is 8 + 5 = 13, but S(8) is 12. Code that must agree on a position has to
  // add the same terms.
  int operator()(int n) const { return (n * dpi + 48) / 96; }
  // Icons and caption text move down by at least one pixel.
  int Nudge() const { return std::max(1, (dpi + 48) / 192); }
};

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }
bool IsEmptyText(const char* text) { return text == nullptr || *text == '\0'; }

const ThemeColors& Colors() { return ui::ThemeManager::Get().colors; }

void Wash(IDrawingBackend& backend, const RECT& rect) {
  backend.ApplyHoverWash(rect, kWhite, Colors().HoverAlpha());
}

// A one-pixel vertical line. Callers inset both ends by S(4), which turns the range over in a very
// low rectangle; the test then drops the line.
void FillColumn(IDrawingBackend& backend, int x, int top, int bottom, ColorWord color) {
  if (top < bottom) backend.FillRectSolid(RECT{x, top, x + 1, bottom}, color);
}

RECT Offset(RECT rect, int dy) {
  rect.top += dy;
  rect.bottom += dy;
  return rect;
}

// Unscaled slot widths for navigator rows. The slot of 14 for a dot is wider than the 8 used in a
// pill, which leaves room for the ring of 11 around a selected dot.
int IndicatorRowWidth(PrimitiveIndicatorKind kind) {
  switch (kind) {
    case PrimitiveIndicatorKind::kArrow:
    case PrimitiveIndicatorKind::kLock:
    case PrimitiveIndicatorKind::kBlocked:
      return 18;
    default:
      return 14;
  }
}

void DrawCenteredText(IDrawingBackend& backend, const char* text, const RECT& rect, ColorWord color,
                      BackendFontRole role) {
  backend.DrawTextUtf8(text, rect, kCenteredFlags, color, role, false);
}

}  // namespace

// The width is unscaled, so callers pass it through S themselves. Zero for kNone also tells them
// to leave out the gap after the indicator. The default of 8 matches the size at which the dot and
// the triangle are drawn.
int PrimitiveIndicatorPillWidth(PrimitiveIndicatorKind kind) {
  switch (kind) {
    case PrimitiveIndicatorKind::kNone:
      return 0;
    case PrimitiveIndicatorKind::kBar:
      return 5;
    case PrimitiveIndicatorKind::kArrow:
    case PrimitiveIndicatorKind::kLock:
    case PrimitiveIndicatorKind::kBlocked:
      return 18;
    default:
      return 8;
  }
}

void PaintPrimitiveIndicator(IDrawingBackend& backend, RECT rect,
                             const PrimitiveIndicatorSpec& look, int dpi) {
  const Scale S(dpi);
  const int cx = rect.left + (rect.right - rect.left) / 2;
  const int cy = rect.top + (rect.bottom - rect.top) / 2;
  switch (look.kind) {
    case PrimitiveIndicatorKind::kDot:
      backend.FillCircle(cx, cy, S(8), look.color);
      break;
    case PrimitiveIndicatorKind::kBar: {
      const int w = S(5);
      const int h = S(12);
      const int left = rect.left + (rect.right - rect.left - w) / 2;
      const int top = rect.top + (rect.bottom - rect.top - h) / 2;
      backend.FillRectSolid(RECT{left, top, left + w, top + h}, look.color);
      break;
    }
    case PrimitiveIndicatorKind::kTriangle: {
      // Below 6 DPI S(8) rounds to no rows at all; at 6 it is (48 + 48) / 96 = 1.
      if (S.dpi < 6) break;
      const int rows = S(8);
      const int top = rect.top + (rect.bottom - rect.top - rows) / 2;
      // One-pixel rows, each one pixel narrower than the row above, make a triangle pointing down:
      // at 96 DPI the widths run from 8 to 1, centered on cx.
      for (int i = 0; i < rows; ++i) {
        const int width = std::max(1, rows - i);
        const int left = cx - width / 2;
        backend.FillRectSolid(RECT{left, top + i, left + width, top + i + 1}, look.color);
      }
      break;
    }
    case PrimitiveIndicatorKind::kArrow:
      DrawCenteredText(backend, "\xE2\x96\xB8", rect, look.color, BackendFontRole::kBody);
      break;
    case PrimitiveIndicatorKind::kLock:
      DrawCenteredText(backend, "L", rect, look.color, BackendFontRole::kBody);
      break;
    case PrimitiveIndicatorKind::kBlocked:
      DrawCenteredText(backend, "\xE2\x8A\x98", rect, look.color, BackendFontRole::kBody);
      break;
    default:
      break;
  }
}

// Repeats the painter's arithmetic for the start of the value, so both must change together. At 96
// DPI a pill with a dot indicator gives left + 20 (8 padding, 8 indicator, 4 gap) and top + 14.
// Dots from dotCount are not taken into account.
RECT PrimitivePillValueBounds(RECT pill, int dpi, PrimitiveIndicatorKind kind) {
  const Scale S(dpi);
  const int w = S(PrimitiveIndicatorPillWidth(kind));
  const int gap = w != 0 ? S(4) : 0;
  return RECT{pill.left + S(8) + w + gap, pill.top + S(11) + S(4) - S(1), pill.right - S(8),
              pill.bottom};
}

void PaintPrimitivePill(IDrawingBackend& backend, RECT rect, const PrimitivePillSpec& look,
                        int dpi) {
  if (!backend.IsValid()) return;
  const Scale S(dpi);
  const ThemeColors& c = Colors();
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  // Drawn before the wash, so a hovered pill tints its divider too.
  if (look.leadingDivider) backend.DrawLine(L, T, L, B, c[ui::kSeam], 1);
  if (look.interactive && (look.hovered || look.pressed)) Wash(backend, rect);

  const int lineTop = std::max(T, T + S(4) - S(1));
  RECT label = Offset(RECT{L + S(8), lineTop, R - S(8), lineTop + S(11)}, S.Nudge());
  if (look.editable) {
    // The room for the edit icon is taken from every editable label, hovered or not, so the text
    // does not change its cut when the icon appears. At 96 DPI the label ends at R - 24.
    label.right = R - S(8) - S(12) - S(4);
    if (look.interactive && look.hovered) {
      const int iconId = look.editIconId != 0 ? look.editIconId : kEditIconId;
      // The center of an icon box whose right side is at the padding: at 96 DPI, R - 14 for a box
      // from R - 20 to R - 8.
      const int x = (2 * (R - S(8)) - S(12)) / 2;
      const int y = (label.top + label.bottom) / 2;
      backend.DrawIcon(x, y, S(12), iconId, c[ui::kSecondaryText]);
    }
  }
  ui::DrawCaptionTextUtf8(backend, TextOrEmpty(look.label), label,
                          DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, c[ui::kSecondaryText],
                          S.dpi, false);

  RECT value{L + S(8), lineTop + S(11), R - S(8), B};
  // A right-aligned value stands alone: the indicator and the dots are left out.
  if (!look.alignValueRight) {
    if (look.indicator.kind != PrimitiveIndicatorKind::kNone) {
      const int width = S(PrimitiveIndicatorPillWidth(look.indicator.kind));
      const RECT slot = Offset(RECT{value.left, value.top, value.left + width, B}, S(1));
      PaintPrimitiveIndicator(backend, slot, look.indicator, S.dpi);
      // At 96 DPI a dot indicator fills L + 8 to L + 16 and the value starts at L + 20, as
      // PrimitivePillValueBounds reports.
      value.left = slot.right + S(4);
    }
    const int dots = std::clamp(look.dotCount, 0, kMaxDots);
    if (dots > 0) {
      const int diameter = S(6);
      const int cy = value.top + S(1) + diameter / 2 + (B - value.top - diameter) / 2;
      int left = value.left;
      for (int i = 0; i < dots; ++i) {
        // Dots that would start at or beyond the right edge are not drawn, but left still
        // advances, so the value begins after the full row of dots whatever was visible.
        if (left < R) {
          // dotColors is read for the first three dots only; later dots fall back to dotColor.
          const ColorWord color = look.perDotColors && i < 3 ? look.dotColors[i] : look.dotColor;
          backend.FillCircle(left + diameter / 2, cy, diameter, color);
        }
        left += diameter + (i + 1 < dots ? S(4) : 0);
      }
      // Three dots at 96 DPI take 3 x 6 + 2 x 4 = 26 pixels, and a non-empty value follows after 8
      // more. MeasurePrimitivePillMinWidth counts the same.
      value.left = left + (IsEmptyText(look.value) ? 0 : 2 * S(4));
    }
  }
  // The swatch replaces the value text, hence the return. It starts at the left padding, not at
  // value.left, so an indicator or dots do not push it aside.
  if (look.showSwatch) {
    const int width = std::min(R - S(8) - (L + S(8)), S(28));
    const int height = std::min<int>(B - value.top, S(14));
    const int top = value.top + (B - value.top - height) / 2;
    const RECT swatch{L + S(8), top, L + S(8) + width, top + height};
    backend.FillRoundedRect(swatch, look.swatchColor, S(3));
    backend.DrawRoundedRectOutline(swatch, c[ui::kStrongSeam], look.swatchColor, S(3), 1);
    return;
  }
  unsigned int flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (look.alignValueRight) flags |= DT_RIGHT;
  backend.DrawTextUtf8(TextOrEmpty(look.value), Offset(value, S(1)), flags,
                       look.mutedValue ? c[ui::kSecondaryText] : c[ui::kText],
                       look.boldValue ? BackendFontRole::kEmphasis : BackendFontRole::kBody, true);
}

// The wider of the label line and the value line decides. At 96 DPI an editable label of 40 needs
// 40 + 16 = 56, a value of 30 with a dot indicator needs 8 + 4 + 30 = 42, so the result is 56 + 16
// = 72. The indicator and dots count even with alignValueRight, where the painter omits them.
int MeasurePrimitivePillMinWidth(IDrawingBackend& backend, const PrimitivePillSpec& look, int dpi) {
  const Scale S(dpi);
  int labelWidth = ui::MeasureCaptionTextWidthUtf8(backend, TextOrEmpty(look.label), S.dpi);
  if (look.editable) labelWidth += S(12) + S(4);
  const int reserved = S(PrimitiveIndicatorPillWidth(look.indicator.kind));
  int valueWidth = 0;
  if (look.showSwatch) {
    valueWidth = S(28);
  } else {
    valueWidth = backend.MeasureTextWidthUtf8(
        TextOrEmpty(look.value),
        look.boldValue ? BackendFontRole::kEmphasis : BackendFontRole::kBody);
  }
  const int dots = std::clamp(look.dotCount, 0, kMaxDots);
  if (dots > 0) {
    valueWidth += dots * S(6) + (dots - 1) * S(4);
    if (!IsEmptyText(look.value)) valueWidth += 2 * S(4);
  }
  const int valueLine = (reserved != 0 ? reserved + S(4) : 0) + valueWidth;
  return std::max(labelWidth, valueLine) + 2 * S(8);
}

void PaintPrimitiveButton(IDrawingBackend& backend, RECT rect, const PrimitiveButtonSpec& look,
                          int dpi) {
  if (!backend.IsValid()) return;
  const Scale S(dpi);
  const ThemeColors& c = Colors();
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  // Styles 1 and 2 sit on the plain surface with an outline at all times; other styles use the
  // raised surface and get an outline only when hovered, pressed or framed.
  const bool baseStyle = look.style == 1 || look.style == 2;
  const bool hasIcon = look.iconId != 0;
  backend.FillRectSolid(rect, baseStyle ? c[ui::kSurface] : c[ui::kRaisedSurface]);
  const bool barShown = look.accentBar && !look.iconOnly;
  const RECT bar{L, T, L + S(3), B};
  const ColorWord barColor = look.accentColor != 0 ? look.accentColor : c[ui::kStrongSeam];
  if (barShown) backend.FillRectSolid(bar, barColor);
  if (!look.disabled && (look.hovered || look.pressed)) Wash(backend, rect);
  if (baseStyle || look.hovered || look.pressed || look.framed) {
    backend.DrawRectOutline(rect, look.framed || look.pressed ? c[ui::kStrongSeam] : c[ui::kSeam],
                            1);
    // The outline has just covered the bar's outer edge, so a framed button paints the bar again
    // on top of it.
    if (look.framed && barShown) backend.FillRectSolid(bar, barColor);
  }

  const int padX = look.iconOnly ? S(2) : (look.compact || hasIcon) ? S(8) : S(11);
  const int padY = look.iconOnly ? S(2) : look.compact ? S(3) : S(4);
  RECT content{L + padX, T + padY, R - padX, B - padY};
  // Keeps text and icon clear of the bar, which is 3 wide at 96 DPI, by starting the content no
  // closer than 11.
  if (barShown) content.left = std::max<int>(content.left, L + S(11));
  // At 96 DPI the content ends at R - 20 and the arrow box below runs from R - 16 to R - 4, which
  // leaves a gap of 4.
  if (look.dropArrow) content.right = R - S(12) - 2 * S(4);

  ColorWord textColor = c[ui::kSecondaryText];
  // Style 0 has the full text color at rest, other styles only while hovered or pressed, and a
  // disabled button stays in the secondary color whatever its other flags.
  if (!look.disabled && (look.style == 0 || look.hovered || look.pressed)) {
    textColor = c[ui::kText];
  }
  const BackendFontRole role = (look.dropArrow || look.iconOnly) ? BackendFontRole::kBody
                               : look.compact                    ? BackendFontRole::kSmall
                                                                 : BackendFontRole::kBody;
  const char* label = TextOrEmpty(look.label);
  const int cy = (T + B) / 2 + S.Nudge();
  if (!hasIcon) {
    backend.DrawTextUtf8(label, content, kLineFlags | (look.iconOnly ? DT_CENTER : 0u), textColor,
                         role, false);
  } else if (look.iconOnly || *label == '\0') {
    // With the icon alone, the label is the fallback when the backend cannot draw the icon; that
    // is why the navigator's icon-only buttons still carry a letter. Beside a visible label a
    // failed icon needs no replacement.
    if (!backend.DrawIcon((L + R) / 2, cy, S(18), look.iconId, textColor)) {
      backend.DrawTextUtf8(label, content, kCenteredFlags, textColor, role, false);
    }
  } else {
    backend.DrawIcon(content.left + S(18) / 2, cy, S(18), look.iconId, textColor);
    RECT text = content;
    text.left = content.left + S(18) + S(5);
    backend.DrawTextUtf8(label, text, kLineFlags, textColor, role, false);
  }
  if (look.dropArrow) {
    const RECT box{R - S(4) - S(12), T, R - S(4), B};
    if (!backend.DrawIcon((box.left + box.right) / 2, cy + 1, S(12), kChevronDownIconId,
                          textColor)) {
      DrawCenteredText(backend, "v", box, textColor, BackendFontRole::kSmall);
    }
  }
}

int MeasurePrimitiveButtonWidth(IDrawingBackend& backend, const PrimitiveButtonSpec& look,
                                int dpi) {
  const Scale S(dpi);
  // Icon-only buttons have a fixed width whatever the label or arrow; the compact 22 is the 18
  // icon plus 2 of padding on both sides.
  if (look.iconOnly) return look.compact ? S(22) : S(26);
  const bool hasIcon = look.iconId != 0;
  const int pad = (look.compact || hasIcon) ? S(8) : S(11);
  const int leftPad = look.accentBar ? std::max(pad, S(11)) : pad;
  const char* label = TextOrEmpty(look.label);
  // At 96 DPI an icon button with a label 30 wide needs 8 + 8 + 30 + 18 + 5 = 69, and a drop arrow
  // makes it 85.
  int width = leftPad + pad + backend.MeasureTextWidthUtf8(label, BackendFontRole::kBody);
  if (hasIcon) width += *label != '\0' ? S(18) + S(5) : S(18);
  if (look.dropArrow) width += S(12) + S(4);
  return width;
}

void PaintPrimitiveSplitButton(IDrawingBackend& backend, RECT rect,
                               const PrimitiveSplitButtonSpec& look, int dpi, RECT* mainOut,
                               RECT* dropOut) {
  const Scale S(dpi);
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  // The drop part includes the separator column at its left edge, hence the extra pixel: at 96 DPI
  // a button from 0 to 200 splits into 0-177 and 177-200.
  const RECT main{L, T, R - S(22) - 1, B};
  const RECT drop{R - S(22) - 1, T, R, B};
  // Handed out before the validity test, so callers get both hit areas even when nothing can be
  // painted.
  if (mainOut != nullptr) *mainOut = main;
  if (dropOut != nullptr) *dropOut = drop;
  if (!backend.IsValid()) return;
  const ThemeColors& c = Colors();
  backend.FillRectSolid(rect, c[ui::kRaisedSurface]);
  if (look.accentBar) {
    backend.FillRectSolid(RECT{L, T, L + S(3), B},
                          look.accentColor != 0 ? look.accentColor : c[ui::kStrongSeam]);
  }
  if (!look.disabled) {
    if (look.mainHovered) Wash(backend, main);
    // A press belongs to the drop part alone; the main part answers only to hovering.
    if (look.dropHovered || look.pressed) Wash(backend, drop);
  }
  if (look.mainHovered || look.dropHovered || look.pressed || look.framed) {
    backend.DrawRectOutline(rect, c[ui::kStrongSeam], 1);
  }
  // Comes after the washes, so the separator keeps its color while either side is lit.
  FillColumn(backend, drop.left, T + S(4), B - S(4), c[ui::kStrongSeam]);

  const ColorWord textColor = look.disabled ? c[ui::kSecondaryText] : c[ui::kText];
  const int contentLeft = L + (look.accentBar ? S(11) : S(8));
  const int cy = (T + B) / 2 + S.Nudge();
  int textLeft = contentLeft;
  if (look.iconId != 0) {
    if (!backend.DrawIcon(contentLeft + S(18) / 2, cy, S(18), look.iconId, textColor)) {
      DrawCenteredText(backend, "+", RECT{contentLeft, T + S(4), contentLeft + S(18), B - S(4)},
                       textColor, BackendFontRole::kBody);
    }
    textLeft = contentLeft + S(18) + S(5);
  }
  int textRight = main.right - S(9);
  if (!IsEmptyText(look.secondaryText)) {
    // The secondary text is placed first, against the right end, and the label gets what is left
    // after a further gap of S(10).
    const int w = backend.MeasureTextWidthUtf8(look.secondaryText, BackendFontRole::kBody);
    backend.DrawTextUtf8(look.secondaryText, RECT{textRight - w, T + S(4), textRight, B - S(4)},
                         kLineFlags | DT_RIGHT, c[ui::kSecondaryText], BackendFontRole::kBody,
                         false);
    textRight -= S(10) + w;
  }
  backend.DrawTextUtf8(TextOrEmpty(look.label), RECT{textLeft, T + S(4), textRight, B - S(4)},
                       kLineFlags, textColor, BackendFontRole::kBody, false);

  ColorWord arrowColor = c[ui::kSecondaryText];
  if (!look.disabled) {
    if (look.pressed) {
      arrowColor = c[ui::kFocusOutline];
    } else if (look.dropHovered) {
      arrowColor = c[ui::kText];
    }
  }
  if (!backend.DrawIcon((drop.left + drop.right) / 2, cy + 1, S(12), kChevronDownIconId,
                        arrowColor)) {
    DrawCenteredText(backend, "v", RECT{drop.left + S(6), T + S(4), R - S(6), B - S(4)}, arrowColor,
                     BackendFontRole::kSmall);
  }
}

// The sum at 96 DPI for an accent bar, an icon and a label of 50 is 11 + 23 + 50 + 9 + 22 = 115.
// Secondary text adds its own width and the same S(10) gap that the painter leaves.
int MeasurePrimitiveSplitButtonWidth(IDrawingBackend& backend, const PrimitiveSplitButtonSpec& look,
                                     int dpi) {
  const Scale S(dpi);
  const char* label = TextOrEmpty(look.label);
  int width = S(9) + S(22) + backend.MeasureTextWidthUtf8(label, BackendFontRole::kBody) +
              (look.accentBar ? S(11) : S(8));
  if (look.iconId != 0) width += S(18) + (*label != '\0' ? S(5) : 0);
  if (!IsEmptyText(look.secondaryText)) {
    width += backend.MeasureTextWidthUtf8(look.secondaryText, BackendFontRole::kBody) + S(10);
  }
  return width;
}

void PaintPrimitiveSectionHeader(IDrawingBackend& backend, RECT rect,
                                 const PrimitiveSectionHeaderSpec& look, int dpi, RECT* collapseOut,
                                 RECT* addOut) {
  // Cleared first, so an invalid backend or a header without an add button leaves empty
  // rectangles, not stale ones from an earlier paint.
  if (collapseOut != nullptr) *collapseOut = RECT{0, 0, 0, 0};
  if (addOut != nullptr) *addOut = RECT{0, 0, 0, 0};
  if (!backend.IsValid()) return;
  const Scale S(dpi);
  const ThemeColors& c = Colors();
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  backend.FillRectSolid(rect, c[ui::kSurface]);
  if (look.seamTop) ui::DrawSeam(backend, rect, ui::SurfaceEdge::kTop, c, ui::SeamKind::kStrong, 1);
  if (look.seamBottom) {
    ui::DrawSeam(backend, rect, ui::SurfaceEdge::kBottom, c, ui::SeamKind::kStrong, 1);
  }
  const RECT collapse{L, T, L + S(20), B};
  if (collapseOut != nullptr) *collapseOut = collapse;

  // Both limits start at the full row and move left when the add button takes its place:
  // hoverRight bounds the wash, titleRight the title.
  int hoverRight = R;
  int titleRight = R - S(3);
  const int cy = (T + B) / 2 + S.Nudge();
  if (look.showAdd) {
    const int X = R - S(3);
    const char* label = TextOrEmpty(look.addLabel);
    const int w = backend.MeasureTextWidthUtf8(label, BackendFontRole::kSmall);
    const int gap = w >= 1 ? S(3) : 0;
    // At 96 DPI a label of 20 gives 5 + 11 + 3 + 20 + 5 = 44; without a label the gap goes too,
    // leaving 21.
    const int width = std::max(S(5) + S(11) + gap + w + S(5), S(20));
    const RECT add{X - width, T, X, B};
    if (addOut != nullptr) *addOut = add;
    if (look.addHovered) {
      Wash(backend, add);
      backend.DrawRectOutline(add, c[ui::kStrongSeam], 1);
    }
    FillColumn(backend, add.left, T + S(4), B - S(4),
               look.addHovered ? c[ui::kStrongSeam] : c[ui::kSeam]);
    const ColorWord color = look.addHovered ? c[ui::kText] : c[ui::kSecondaryText];
    const int iconLeft = add.left + S(5);
    if (!backend.DrawIcon(iconLeft + S(11) / 2, cy, S(11), kPlusIconId, color)) {
      DrawCenteredText(backend, "+", RECT{iconLeft, T + S(1), iconLeft + S(11), B - S(1)}, color,
                       BackendFontRole::kSmall);
    }
    if (*label != '\0') {
      backend.DrawTextUtf8(label, RECT{iconLeft + S(11) + gap, T + S(1), X - S(5), B - S(1)},
                           kLineFlags, color, BackendFontRole::kSmall, false);
    }
    hoverRight = add.left;
    titleRight = add.left - S(4);
  }
  if (look.hovered && L + S(20) < hoverRight) {
    // The wash covers only the space between the two buttons, which light up by themselves, and
    // spares the first and last pixel rows where the seams lie.
    Wash(backend, RECT{L + S(20), T + 1, hoverRight, B - 1});
  }
  if (look.collapseHovered) {
    Wash(backend, collapse);
    backend.DrawRectOutline(collapse, c[ui::kStrongSeam], 1);
  }
  const ColorWord glyphColor = look.collapseHovered ? c[ui::kText] : c[ui::kSecondaryText];
  if (!backend.DrawIcon((collapse.left + collapse.right) / 2, (T + B) / 2, S(14),
                        look.expanded ? kChevronDownIconId : kChevronRightIconId, glyphColor)) {
    DrawCenteredText(backend, look.expanded ? "v" : ">", collapse, glyphColor,
                     BackendFontRole::kBody);
  }
  backend.DrawLine(collapse.right - 1, T + S(4), collapse.right - 1, B - S(4),
                   look.collapseHovered ? c[ui::kStrongSeam] : c[ui::kSeam], 1);
  ui::DrawCaptionTextUtf8(backend, TextOrEmpty(look.title),
                          Offset(RECT{L + S(20) + S(4), T, titleRight, B}, S(1)),
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                          c[ui::kSecondaryText], S.dpi, false);
}

void PaintPrimitiveNavigatorRow(IDrawingBackend& backend, RECT rect,
                                const PrimitiveNavigatorRowSpec& look, int dpi, RECT* lockOut,
                                RECT* disableOut, RECT* nameOut) {
  // A button that is not drawn in this pass leaves its rectangle empty, so a caller testing the
  // pointer against it finds no hit.
  if (lockOut != nullptr) *lockOut = RECT{0, 0, 0, 0};
  if (disableOut != nullptr) *disableOut = RECT{0, 0, 0, 0};
  const Scale S(dpi);
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  int textLeft = L + S(8);
  const PrimitiveIndicatorKind kind = look.indicator.kind;
  RECT slot{0, 0, 0, 0};
  if (kind != PrimitiveIndicatorKind::kNone) {
    slot = RECT{L + S(8), T, L + S(8) + S(IndicatorRowWidth(kind)), B};
    textLeft = slot.right + S(6);
  }
  // Set even for an invalid backend. The name area runs to the right padding and ignores buttons
  // and secondary text; the maximum keeps it from turning inside out in a narrow row. With a dot
  // at 96 DPI it starts at L + 8 + 14 + 6 = L + 28.
  if (nameOut != nullptr) *nameOut = RECT{textLeft, T, std::max(textLeft, R - S(10)), B};
  if (!backend.IsValid()) return;
  const ThemeColors& c = Colors();
  backend.FillRectSolid(rect, c[ui::kSurface]);
  if (look.hovered || look.selected) Wash(backend, rect);
  if (look.seamBottom) {
    ui::DrawSeam(backend, rect, ui::SurfaceEdge::kBottom, c, ui::SeamKind::kPlain, 1);
  }
  if (kind != PrimitiveIndicatorKind::kNone) {
    // A selected dot becomes a ring: the larger outline circle goes down first and the smaller dot
    // covers its middle. Other kinds look the same when selected.
    if (look.selected && kind == PrimitiveIndicatorKind::kDot) {
      const int cx = slot.left + (slot.right - slot.left) / 2;
      const int cy = slot.top + (slot.bottom - slot.top) / 2;
      backend.FillCircle(cx, cy, S(11), c[ui::kSelectionOutline]);
      backend.FillCircle(cx, cy, S(7), look.indicator.color);
    } else {
      PaintPrimitiveIndicator(backend, slot, look.indicator, S.dpi);
    }
  }

  int textRight = R - S(10);
  bool anyButton = false;
  if (look.showStateButtons) {
    // A square that follows the row height within limits: at 96 DPI a row of 28 gives 24, cut to
    // 20, and a row of 18 gives 14, raised to 16.
    const int side = std::min(std::max(B - T - S(4), S(16)), S(20));
    const int top = T + (B - T - side) / 2;
    const bool anyHover = look.hovered || look.lockHovered || look.disableHovered;
    int right = R - S(10);
    // Places one button and moves right and textRight to its left, so calls run from the right
    // edge inward. At 96 DPI in a row from 0 to 200 and 24 high, the first button is 170-190 and
    // the second 147-167.
    const auto place = [&](bool drawn, const char* label, int iconId, bool hovered, bool pressed,
                           RECT* out) {
      if (!drawn) return;
      const RECT button{right - side, top, right, top + side};
      PrimitiveButtonSpec buttonSpec;
      buttonSpec.label = label;
      buttonSpec.style = 1;
      buttonSpec.compact = true;
      buttonSpec.iconOnly = true;
      buttonSpec.iconId = iconId;
      buttonSpec.hovered = hovered;
      buttonSpec.pressed = pressed;
      buttonSpec.framed = hovered || pressed;
      PaintPrimitiveButton(backend, button, buttonSpec, S.dpi);
      if (out != nullptr) *out = button;
      textRight = button.left - S(3);
      right = button.left - S(3);
      anyButton = true;
    };
    // Any hover shows both buttons; without it, only a state that is on keeps its button, drawn as
    // pressed. A lone lock button therefore takes the outer place and moves inward once the other
    // one appears.
    place(anyHover || look.disabled, "D", kProhibitedIconId, look.disableHovered, look.disabled,
          disableOut);
    place(anyHover || look.locked, "L", kLockIconId, look.lockHovered, look.locked, lockOut);
  }
  if (!anyButton && !IsEmptyText(look.secondaryText)) {
    const int w = backend.MeasureTextWidthUtf8(look.secondaryText, BackendFontRole::kSmall) + S(8);
    // The secondary text is dropped unless it takes at most half of the room, so the label keeps
    // the larger share: with 162 pixels free, w may be up to 81, its padding of 8 included.
    if (2 * w <= textRight - textLeft) {
      backend.DrawTextUtf8(look.secondaryText, RECT{textRight - w, T, textRight, B},
                           kLineFlags | DT_END_ELLIPSIS | DT_RIGHT, c[ui::kSecondaryText],
                           BackendFontRole::kSmall, false);
      textRight -= w;
    }
  }
  backend.DrawTextUtf8(TextOrEmpty(look.label), RECT{textLeft, T, textRight, B},
                       kLineFlags | DT_END_ELLIPSIS, c[ui::kText],
                       look.selected ? BackendFontRole::kEmphasis : BackendFontRole::kBody, true);
}

void PaintPrimitiveTabRow(IDrawingBackend& backend, RECT rect, const PrimitiveTabRowSpec& look,
                          int dpi, RECT* tabRectsOut, int tabRectCapacity) {
  if (tabRectsOut != nullptr) {
    // Output slots match the index in look.tabs, hidden tabs included, so hidden tabs and those
    // that no longer fit keep an empty rectangle.
    for (int i = 0; i < tabRectCapacity; ++i) tabRectsOut[i] = RECT{0, 0, 0, 0};
  }
  if (!backend.IsValid() || look.tabs == nullptr) return;
  const Scale S(dpi);
  const ThemeColors& c = Colors();
  int left = rect.left;
  for (int i = 0; i < look.tabCount; ++i) {
    const PrimitiveTabItemSpec& tab = look.tabs[i];
    if (tab.hidden) continue;
    const char* label = TextOrEmpty(tab.label);
    // Measured in both fonts and sized for the wider one, so the tabs do not shift when another
    // becomes active and its label changes to kEmphasis.
    const int width = std::max(backend.MeasureTextWidthUtf8(label, BackendFontRole::kBody),
                               backend.MeasureTextWidthUtf8(label, BackendFontRole::kEmphasis)) +
                      2 * S(12);
    const int right = std::min(left + width, static_cast<int>(rect.right));
    // The last tab with room is cut at the row's edge and the rest are left out: in a row of 100
    // with tabs of 60, the second spans 60-100 and a third is not drawn.
    if (right <= left) break;
    const RECT tabRect{left, rect.top, right, rect.bottom};
    if (tabRectsOut != nullptr && i < tabRectCapacity) tabRectsOut[i] = tabRect;
    backend.DrawTextUtf8(label, tabRect, kCenteredFlags,
                         tab.hovered || tab.active ? c[ui::kText] : c[ui::kSecondaryText],
                         tab.active ? BackendFontRole::kEmphasis : BackendFontRole::kBody, false);
    if (tab.active) {
      backend.DrawLine(left + S(4), rect.top, right - S(4), rect.top, c[ui::kText], 1);
    }
    left = right;
  }
}

}  // namespace vlt3
