/*
 * Turns a built popover request into short strings and lists, so a builder test can compare a
 * whole popover with a few expected words. One summary lists the items in order with their kind
 * and nesting, another lists the flags and callbacks that are set. The rest reach into a single
 * item to read its typed value, its default selection or its labels. The helpers only read the
 * request, and nothing has to be opened or painted.
 */
#pragma once

// Summaries of a built request that the builder tests compare against short expected lists.

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_request.h"

namespace vlt3::testing {

// "kind:id" per item; ">" in front when nested under an option, "~" when only its visibility
// follows an option.
inline std::vector<std::string> ItemSummary(const PopoverOpenRequest& request) {
  // Indexed by the numeric value of the item's kind, so the names must keep the order of that
  // enumeration, and a new kind needs its name at the matching place.
  static const char* const kKinds[] = {"header",  "option",   "details", "fields",  "group",
                                       "presets", "tokens",   "toggle",  "toggles", "badge",
                                       "status",  "list",     "preview", "notes",   "swatches",
                                       "footer",  "checkbox", "button",  "settings"};
  std::vector<std::string> items;
  for (const PopoverPrimitive& primitive : request.primitives) {
    std::string entry;
    // Nesting wins when both ids are set, so such an item shows ">" and not "~".
    if (!primitive.nestedUnderOptionId.empty()) {
      entry = ">";
    } else if (!primitive.visibleWhenOptionId.empty()) {
      entry = "~";
    }
    entry += kKinds[static_cast<int>(PopoverPrimitiveKindOf(primitive))];
    entry += ":" + PopoverPrimitiveIdOf(primitive);
    items.push_back(std::move(entry));
  }
  return items;
}

// The request's flags and set callbacks, space separated, in declaration order.
inline std::string RequestFlags(const PopoverOpenRequest& request) {
  std::string flags;
  // The space goes in front of every name but the first, so a request with only onDismiss and a
  // submit button "ok" gives "onDismiss submit=ok".
  const auto add = [&flags](bool set, const std::string& name) {
    if (!set) return;
    if (!flags.empty()) flags += " ";
    flags += name;
  };
  add(static_cast<bool>(request.onDismiss), "onDismiss");
  add(static_cast<bool>(request.onFooterButton), "onFooterButton");
  add(static_cast<bool>(request.onFooterSplit), "onFooterSplit");
  add(static_cast<bool>(request.onTokenChip), "onTokenChip");
  add(static_cast<bool>(request.onOptionSelected), "onOptionSelected");
  add(static_cast<bool>(request.onToggle), "onToggle");
  add(static_cast<bool>(request.onInsetListRow), "onInsetListRow");
  add(static_cast<bool>(request.onFieldAction), "onFieldAction");
  add(static_cast<bool>(request.onTextCommitted), "onTextCommitted");
  add(request.keepTextEditOnUpdate, "keepTextEdit");
  add(request.resetScrollOnUpdate, "resetScroll");
  add(!request.submitButtonId.empty(), "submit=" + request.submitButtonId);
  add(!request.initialFocusId.empty(), "focus=" + request.initialFocusId);
  add(request.preferAbove, "preferAbove");
  add(request.anchorGap != 0, "anchorGap");
  return flags;
}

// Returns a reference into the request, so the request must outlive it. An unknown id throws
// out_of_range, and an item of another type makes std::get throw bad_variant_access; either way
// the test fails with a reason.
template <typename T>
const T& ItemOf(const PopoverOpenRequest& request, const std::string& id) {
  for (const PopoverPrimitive& primitive : request.primitives) {
    if (PopoverPrimitiveIdOf(primitive) == id) return std::get<T>(primitive.value);
  }
  throw std::out_of_range("no item " + id);
}

// Ids of the chips (or swatches, rows, buttons) that start selected or on.
template <typename Element>
std::vector<std::string> SelectedIds(const std::vector<Element>& elements) {
  std::vector<std::string> ids;
  for (const Element& element : elements) {
    if (element.selectedByDefault) ids.push_back(element.id);
  }
  return ids;
}

template <typename Element>
std::vector<std::string> Labels(const std::vector<Element>& elements) {
  std::vector<std::string> labels;
  for (const Element& element : elements) labels.push_back(element.label);
  return labels;
}

}  // namespace vlt3::testing
