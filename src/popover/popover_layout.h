#pragma once

#include <string>
#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_state.h"
#include "ui/drawing_backend.h"

namespace vlt3 {

// What a clickable part of a laid-out item is; stored in hover and focus records as an int.
enum class PopoverPrimitivePart : int {
  kNone = 0,
  kBody = 1,
  kDisclosure = 2,
  kField = 3,
  kChip = 4,
  kToggle = 5,
  kFilterField = 6,
  kFilterClear = 7,
  kListRow = 8,
  kSwatch = 9,
  kButton = 10,
  kSplitMain = 11,
  kSplitMenu = 12,
  kCheckbox = 13,
};

// The geometry of one laid-out item, in panel client coordinates.
struct PopoverPrimitiveLayoutItem {
  PopoverPrimitiveKind kind = PopoverPrimitiveKind::kSectionHeader;
  std::string id;
  RECT rect{};
  RECT clipRect{};
  RECT disclosureRect{};
  bool nested = false;
  bool noTopSeam = false;
  bool noBottomSeam = false;
  bool insetList = false;
  // Parallel lists, always of one length.
  std::vector<RECT> partRects;
  std::vector<std::string> partIds;
  std::vector<PopoverPrimitivePart> parts;
};

struct PopoverPrimitiveLayout {
  std::vector<PopoverPrimitiveLayoutItem> items;
  int contentHeight = 0;
};

// Summed height of the visible, non-collapsed items laid out `width` px wide.
int MeasurePopoverPrimitives(ui::IDrawingBackend& backend,
                             const std::vector<PopoverPrimitive>& primitives, int width,
                             const PopoverPrimitiveState& state, int dpi);
// The largest width any visible, non-collapsed item would like without wrapping.
int MeasurePopoverPrimitivesContentWidth(ui::IDrawingBackend& backend,
                                         const std::vector<PopoverPrimitive>& primitives,
                                         const PopoverPrimitiveState& state, int dpi);
// Lays the visible, non-collapsed items out top-down in `rect`, each as wide as it.
PopoverPrimitiveLayout LayoutPopoverPrimitives(ui::IDrawingBackend& backend,
                                               const std::vector<PopoverPrimitive>& primitives,
                                               const RECT& rect, const PopoverPrimitiveState& state,
                                               int dpi);

}  // namespace vlt3
