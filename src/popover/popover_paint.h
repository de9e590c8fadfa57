#pragma once

#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_layout.h"
#include "popover/popover_state.h"
#include "ui/drawing_backend.h"

namespace vlt3 {

// Paints every laid-out item whose item is found, each clipped to its visible rectangle, with
// the theme's colours. Reads the items, layout and state; changes nothing.
void PaintPopoverPrimitives(ui::IDrawingBackend& backend,
                            const std::vector<PopoverPrimitive>& primitives,
                            const PopoverPrimitiveLayout& layout,
                            const PopoverPrimitiveState& state, int dpi);

}  // namespace vlt3
