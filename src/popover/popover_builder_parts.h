#pragma once

// Small item makers that many popover request builders share. Internal to the popover layer.

#include <cstdint>
#include <string>
#include <utility>

#include "popover/popover_items.h"
#include "popover/popover_list_builder.h"

namespace vlt3::popover_internal {

// A header that only captions what follows.
inline PopoverSectionHeader CaptionHeader(std::string id, std::string title) {
  return PopoverSectionHeader{.id = std::move(id),
                              .title = std::move(title),
                              .collapsible = false,
                              .expandedByDefault = true,
                              .collapsedItemCount = 1};
}

// A header that folds the one item after it away.
inline PopoverSectionHeader CollapsibleHeader(std::string id, std::string title,
                                              bool expandedByDefault) {
  return PopoverSectionHeader{.id = std::move(id),
                              .title = std::move(title),
                              .collapsible = true,
                              .expandedByDefault = expandedByDefault,
                              .collapsedItemCount = 1};
}

// The popover manager closes the popover itself when this button is pressed.
inline PopoverFooterButton CancelFooterButton() {
  return PopoverFooterButton{.id = "cancel", .label = "cancel", .style = 1, .leading = true};
}

inline PopoverFooterButton PlainFooterButton(std::string id, std::string label) {
  return PopoverFooterButton{.id = std::move(id), .label = std::move(label), .style = 0};
}

// A mode choice without icon or inline field.
inline PopoverOptionRow ModeOptionRow(std::string id, std::string groupId, std::string label,
                                      bool selectedByDefault,
                                      int inlineFieldWidth = kPopoverFieldNarrow) {
  return PopoverOptionRow{.id = std::move(id),
                          .groupId = std::move(groupId),
                          .label = std::move(label),
                          .iconId = -1,
                          .inlineFieldWidth = inlineFieldWidth,
                          .selectedByDefault = selectedByDefault};
}

// An add-events or add-cues footer: shown with its mode but not indented beneath it.
inline PopoverPrimitive ModeFooter(std::string id, const std::string& optionId,
                                   PopoverFooterButton addButton) {
  PopoverActionFooter footer{.id = std::move(id)};
  footer.buttons = {CancelFooterButton(), std::move(addButton)};
  PopoverPrimitive primitive = MakePopoverPrimitive(std::move(footer));
  primitive.visibleWhenOptionId = optionId;
  return primitive;
}

// Carries the track's colour as its accent bar.
inline PopoverFooterButton AddButton(std::string id, std::string label, bool disabled,
                                     std::uint32_t stripeColor) {
  return PopoverFooterButton{.id = std::move(id),
                             .label = std::move(label),
                             .style = 0,
                             .disabled = disabled,
                             .accentBar = true,
                             .accentColor = stripeColor};
}

}  // namespace vlt3::popover_internal
