// The records a ribbon is filled with: information pills, the pill row's button and the action
// buttons. The ribbon presentation model builds them for every paint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/primitive_painters.h"

namespace vlt3 {

// The width class of a pill, 0 to 8; numeric pills use 4.
using RibbonPillWidthHint = std::int32_t;

struct RibbonPill {
  std::string id;  // empty: the pill does not react to the pointer
  std::string label;
  std::string value;
  PrimitiveIndicatorSpec indicator;
  RibbonPillWidthHint widthHint = 0;
  bool collapsible = false;
  std::int32_t group = 0;
  bool disabled = false;
  bool editable = false;
  std::int32_t editIconId = 0;
  bool showSwatch = false;
  std::uint32_t swatchColor = 0;
  bool boldValue = false;
  bool mutedValue = false;
  bool alignValueRight = false;
  std::int32_t dotCount = 0;
  std::uint32_t dotColor = 0;
  bool perDotColors = false;
  std::uint32_t dotColors[3] = {0, 0, 0};
};

struct RibbonPillButton {
  std::int32_t kind = 0;  // 0: clear the selection shown in the current view
  std::string label;
  PrimitiveButtonStyle style = PrimitiveButtonStyle::kRaised;
  bool compact = false;
  bool disabled = false;
  std::int32_t iconId = 0;
};

struct RibbonAction {
  std::string id;  // "ribbon.<host>.<view>.<name>"
  std::string label;
  std::string secondaryText;
  std::int32_t kind = 0;  // 0 button, 1 split button, 2 separator
  PrimitiveButtonStyle style = PrimitiveButtonStyle::kRaised;
  bool collapsible = false;
  std::int32_t group = 0;
  bool compact = false;
  bool disabled = false;
  bool pressed = false;
  bool dropArrow = false;
  bool opensPopover = false;  // read by the dispatcher; the strip ignores it
  bool iconOnly = false;
  std::string glyph;
  std::int32_t iconId = 0;
  bool accentBar = false;
  std::uint32_t accentColor = 0;
};

struct RibbonPresentation {
  std::vector<RibbonPill> pills;
  std::optional<RibbonPillButton> pillButton;
  std::vector<RibbonAction> rowTrailingActions;
  std::vector<RibbonAction> actions;
  std::vector<RibbonAction> actionTrailingActions;
};

}  // namespace vlt3
