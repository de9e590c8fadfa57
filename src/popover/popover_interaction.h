#pragma once

#include <string>
#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_layout.h"
#include "popover/popover_state.h"
#include "ui/drawing_backend.h"

namespace vlt3 {

// What lies under a point of a laid-out popover.
struct PopoverPrimitiveHitResult {
  bool hit = false;
  PopoverPrimitiveKind kind = PopoverPrimitiveKind::kPreviewLine;
  PopoverPrimitivePart part = PopoverPrimitivePart::kNone;
  std::string primitiveId;
  std::string partId;
  int partIndex = -1;
  RECT partRect{};
  POINT point{};
};

// The scrollbar of an inset list or notes area under a point, for scrollbar drags.
struct PopoverPrimitiveScrollbarDescriptor {
  bool valid = false;
  std::string primitiveId;
  RECT trackRect{};
  RECT thumbRect{};
  int maxOffset = 0;
  int offset = 0;
  int step = 1;
};

PopoverPrimitiveHitResult HitTestPopoverPrimitives(const PopoverPrimitiveLayout& layout,
                                                   POINT point);
// Each returns whether the record changed.
bool UpdatePopoverPrimitiveHover(const PopoverPrimitiveLayout& layout, POINT point,
                                 PopoverPrimitiveState& state);
bool ClearPopoverPrimitiveHover(PopoverPrimitiveState& state);
bool FocusPopoverPrimitive(const PopoverPrimitiveHitResult& hit, PopoverPrimitiveState& state);

// Refreshes the scroll ranges of inset lists and notes areas from this paint's layout.
void UpdatePopoverPrimitiveScrollRanges(ui::IDrawingBackend& backend,
                                        const std::vector<PopoverPrimitive>& primitives,
                                        const PopoverPrimitiveLayout& layout,
                                        PopoverPrimitiveState& state, int dpi);
// Three rows or lines per wheel message; false when nothing under the point scrolls.
bool ScrollPopoverPrimitiveContentAtPoint(const std::vector<PopoverPrimitive>& primitives,
                                          const PopoverPrimitiveLayout& layout,
                                          PopoverPrimitiveState& state, POINT point,
                                          short wheelDelta, int dpi);
bool ResolvePopoverPrimitiveScrollbarDescriptor(const std::vector<PopoverPrimitive>& primitives,
                                                const PopoverPrimitiveLayout& layout,
                                                const PopoverPrimitiveState& state, POINT point,
                                                int dpi,
                                                PopoverPrimitiveScrollbarDescriptor& descriptor);
// Whether the stored offset changed.
bool SetPopoverPrimitiveScrollFraction(PopoverPrimitiveState& state,
                                       const PopoverPrimitiveScrollbarDescriptor& descriptor,
                                       double fraction);
// Up (-1) or Down (+1) in the focused inset list, over its enabled rows only; whether the key
// was consumed.
bool MoveFocusedPopoverInsetListSelection(std::vector<PopoverPrimitive>& primitives,
                                          PopoverPrimitiveState& state, int delta, int dpi);
// True when the click must do nothing: the part is a disabled control or names none.
bool PopoverHitTargetsDisabledControl(const PopoverPrimitive& primitive,
                                      const PopoverPrimitiveHitResult& hit);
// Applies a click to the state and calls the item's own callback as the last step; whether the
// hit was consumed.
bool ActivatePopoverPrimitive(std::vector<PopoverPrimitive>& primitives,
                              PopoverPrimitiveState& state, const PopoverPrimitiveHitResult& hit);

}  // namespace vlt3
