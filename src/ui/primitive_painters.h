// Stateless painters of the window's recurring widgets: pills, flat and split buttons, section
// headers, navigator rows, state indicators and tab rows. Each takes a description of the widget
// that the caller fills for one paint pass, a rectangle and the DPI, reads the theme's colours, and
// returns the rectangles of its clickable parts. Lengths are designed at 96 DPI.
#pragma once

#include <cstdint>

#include "ui/drawing_backend.h"

namespace vlt3 {

enum class PrimitiveIndicatorKind : std::int32_t {
  kNone = 0,
  kDot = 1,
  kBar = 2,
  kTriangle = 3,
  kArrow = 4,
  kLock = 5,
  kBlocked = 6,
};

struct PrimitiveIndicatorSpec {
  PrimitiveIndicatorKind kind = PrimitiveIndicatorKind::kNone;
  std::uint32_t color = 0;
};

struct PrimitivePillSpec {
  const char* label = nullptr;
  const char* value = nullptr;
  PrimitiveIndicatorSpec indicator;
  bool interactive = false;
  bool hovered = false;
  bool pressed = false;
  bool editable = false;
  std::int32_t editIconId = 0;  // 0: icon 3016
  bool showSwatch = false;
  std::uint32_t swatchColor = 0;
  bool boldValue = false;
  bool mutedValue = false;
  bool alignValueRight = false;
  bool leadingDivider = false;
  std::int32_t dotCount = 0;
  std::uint32_t dotColor = 0;
  bool perDotColors = false;
  std::uint32_t dotColors[3] = {0, 0, 0};
};

// Styles 1 and 2 draw as base buttons, every other value as raised ones; style 0 keeps its
// text in the primary colour.
enum class PrimitiveButtonStyle : std::int32_t {
  kRaised = 0,
  kBase = 1,
  kBaseAlternate = 2,
  kRaisedMuted = 3,
};

struct PrimitiveButtonSpec {
  const char* label = nullptr;
  std::int32_t style = 0;
  bool hovered = false;
  bool pressed = false;
  bool disabled = false;
  bool dropArrow = false;
  bool compact = false;
  bool iconOnly = false;
  bool accentBar = false;
  std::uint32_t accentColor = 0;  // 0: the strong seam colour
  std::int32_t iconId = 0;        // 0: none
  bool framed = false;
};

struct PrimitiveSplitButtonSpec {
  const char* label = nullptr;
  const char* secondaryText = nullptr;
  std::int32_t style = 0;  // carried for the caller
  bool mainHovered = false;
  bool dropHovered = false;
  bool disabled = false;
  bool pressed = false;
  bool accentBar = false;
  std::uint32_t accentColor = 0;
  std::int32_t iconId = 0;
  bool framed = false;
};

struct PrimitiveSectionHeaderSpec {
  const char* title = nullptr;
  bool expanded = false;
  bool hovered = false;
  bool collapseHovered = false;
  bool seamTop = false;
  bool seamBottom = false;
  bool showAdd = false;
  const char* addLabel = nullptr;
  bool addHovered = false;
};

struct PrimitiveNavigatorRowSpec {
  const char* label = nullptr;
  const char* secondaryText = nullptr;
  PrimitiveIndicatorSpec indicator;
  bool hovered = false;
  bool selected = false;
  bool showStateButtons = false;
  bool locked = false;
  bool disabled = false;
  bool lockHovered = false;
  bool disableHovered = false;
  bool seamBottom = false;
};

struct PrimitiveTabItemSpec {
  const char* label = nullptr;
  bool hovered = false;
  bool active = false;
  bool hidden = false;
};

struct PrimitiveTabRowSpec {
  const PrimitiveTabItemSpec* tabs = nullptr;
  std::int32_t tabCount = 0;
};

// Width a pill reserves for an indicator kind (0, 5, 8 or 18 at 96 DPI).
int PrimitiveIndicatorPillWidth(PrimitiveIndicatorKind kind);

RECT PrimitivePillValueBounds(RECT pill, int dpi, PrimitiveIndicatorKind kind);
int MeasurePrimitivePillMinWidth(ui::IDrawingBackend& backend, const PrimitivePillSpec& look,
                                 int dpi);
int MeasurePrimitiveButtonWidth(ui::IDrawingBackend& backend, const PrimitiveButtonSpec& look,
                                int dpi);
int MeasurePrimitiveSplitButtonWidth(ui::IDrawingBackend& backend,
                                     const PrimitiveSplitButtonSpec& look, int dpi);
void PaintPrimitiveIndicator(ui::IDrawingBackend& backend, RECT rect,
                             const PrimitiveIndicatorSpec& look, int dpi);
void PaintPrimitivePill(ui::IDrawingBackend& backend, RECT rect, const PrimitivePillSpec& look,
                        int dpi);
void PaintPrimitiveButton(ui::IDrawingBackend& backend, RECT rect, const PrimitiveButtonSpec& look,
                          int dpi);
void PaintPrimitiveSplitButton(ui::IDrawingBackend& backend, RECT rect,
                               const PrimitiveSplitButtonSpec& look, int dpi, RECT* mainOut,
                               RECT* dropOut);
void PaintPrimitiveSectionHeader(ui::IDrawingBackend& backend, RECT rect,
                                 const PrimitiveSectionHeaderSpec& look, int dpi, RECT* collapseOut,
                                 RECT* addOut);
void PaintPrimitiveNavigatorRow(ui::IDrawingBackend& backend, RECT rect,
                                const PrimitiveNavigatorRowSpec& look, int dpi, RECT* lockOut,
                                RECT* disableOut, RECT* nameOut);
void PaintPrimitiveTabRow(ui::IDrawingBackend& backend, RECT rect, const PrimitiveTabRowSpec& look,
                          int dpi, RECT* tabRectsOut, int tabRectCapacity);

}  // namespace vlt3
