/*
 * Reads an item's kind and id straight from the variant alternative it holds.
 */
#include "popover/popover_items.h"

namespace vlt3 {

PopoverPrimitiveKind PopoverPrimitiveKindOf(const PopoverPrimitive& primitive) {
  // index() would otherwise give variant_npos, which names no kind.
  if (primitive.value.valueless_by_exception()) throw std::bad_variant_access();
  return static_cast<PopoverPrimitiveKind>(primitive.value.index());
}

std::string PopoverPrimitiveIdOf(const PopoverPrimitive& primitive) {
  return std::visit([](const auto& item) { return item.id; }, primitive.value);
}

}  // namespace vlt3
