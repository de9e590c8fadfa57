// The flat scrollbar of the tables, the navigator and the popovers: pure mappings between the
// track, the thumb, scroll fractions and pixel offsets, and one painter.
#pragma once

#include <cstdint>

#include "ui/drawing_backend.h"

namespace vlt3::ui {

// 0 vertical; any other value horizontal.
enum class OwnerDrawScrollbarOrientation : std::int32_t {
  kVertical = 0,
  kHorizontal = 1,
};

struct OwnerDrawScrollbarLayout {
  RECT track{0, 0, 0, 0};
  RECT thumb{0, 0, 0, 0};  // all zero when there is no thumb
  OwnerDrawScrollbarOrientation orientation = OwnerDrawScrollbarOrientation::kVertical;
};

struct OwnerDrawScrollbarPaintSpec {
  bool hovered = false;
  bool thumbHovered = false;
  bool thumbActive = false;
};

OwnerDrawScrollbarLayout LayoutOwnerDrawScrollbar(const RECT& track,
                                                  OwnerDrawScrollbarOrientation orientation,
                                                  double visibleFraction, double scrollFraction,
                                                  int dpi);
int OwnerDrawScrollbarOverflow(const RECT& track, OwnerDrawScrollbarOrientation orientation,
                               int contentLength);
double OwnerDrawScrollbarVisibleFraction(const RECT& track,
                                         OwnerDrawScrollbarOrientation orientation,
                                         int contentLength);
int OwnerDrawScrollbarOffsetFromFraction(double fraction, int overflow);
double OwnerDrawScrollbarFractionFromOffset(int offset, int overflow);
double OwnerDrawScrollbarFractionFromPointer(const RECT& track, const RECT& thumb,
                                             OwnerDrawScrollbarOrientation orientation,
                                             POINT pointer, int grabOffset);
void PaintOwnerDrawScrollbar(IDrawingBackend& backend, const OwnerDrawScrollbarLayout& layout,
                             const OwnerDrawScrollbarPaintSpec& look);

}  // namespace vlt3::ui
