#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/show_project.h"
#include "popover/popover_request.h"

namespace vlt3 {

// Colours are 24-bit RGB in the low bits; the top 8 bits are ignored.
struct ColorPickerPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.color-picker";
  std::uint32_t currentColor = 0;
  std::vector<std::uint32_t> usedColors;
  std::vector<std::uint32_t> saturatedColors;
  std::vector<std::uint32_t> pastelColors;
};

struct TrackAssignCuesPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.track-assign-cues";
  TrackCueAssignmentMode mode = TrackCueAssignmentMode::kInsert;
  std::string staticCueNumberText = "1";
};

// Neither sets a callback. One swatch selection spans all grids.
PopoverOpenRequest BuildColorPickerPopoverRequest(ColorPickerPopoverContext context);
PopoverOpenRequest BuildTrackAssignCuesPopoverRequest(TrackAssignCuesPopoverContext context);

}  // namespace vlt3
