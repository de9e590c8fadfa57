#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "popover/popover_items.h"

namespace vlt3 {

// Wraps an item with no option links.
template <typename T>
PopoverPrimitive MakePopoverPrimitive(T item) {
  return PopoverPrimitive{PopoverPrimitiveValue(std::in_place_type<T>, std::move(item)), {}, {}};
}

// Accumulates a builder's item list in display order.
struct PopoverPrimitiveListBuilder {
  std::vector<PopoverPrimitive> primitives;

  template <typename T>
  PopoverPrimitiveListBuilder& Add(T item) {
    static_assert(!std::is_same_v<T, PopoverPrimitive>,
                  "a wrapped item is appended with AddWhenOptionSelected");
    primitives.push_back(MakePopoverPrimitive(std::move(item)));
    return *this;
  }

  // Shown only while the option is selected, and indented beneath it.
  template <typename T>
  PopoverPrimitiveListBuilder& AddWhenOptionSelected(T item, const std::string& optionId) {
    PopoverPrimitive primitive;
    if constexpr (std::is_same_v<T, PopoverPrimitive>) {
      primitive = std::move(item);
    } else {
      primitive = MakePopoverPrimitive(std::move(item));
    }
    primitive.visibleWhenOptionId = optionId;
    primitive.nestedUnderOptionId = optionId;
    primitives.push_back(std::move(primitive));
    return *this;
  }
};

}  // namespace vlt3
