#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/product_identity_index.h"

namespace vlt3::test {

// Canonical 22-character product ids "P" followed by a zero-padded counter, so tests can name
// the ids an operation will reserve.
inline std::string NumberedProductId(int number) {
  const std::string digits = std::to_string(number);
  std::string id = "P";
  id.append(21 - digits.size(), '0');
  id += digits;
  return id;
}

inline ProductIdGenerator NumberedProductIds() {
  auto next = std::make_shared<int>(0);
  return [next]() -> std::optional<std::string> { return NumberedProductId(++*next); };
}

}  // namespace vlt3::test
