#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/validation_policies.h"

namespace vlt3 {

// Stable sort by a number where numbers within kModelEpsilon of their neighbour count as equal
// and are ordered by `tieLess` instead. Runs of such numbers are treated as one group, so the
// order stays well defined even when the tolerance chains; NaN keys go last.
template <typename T, typename Key, typename TieLess>
void StableSortWithTolerance(std::vector<T>& items, Key key, TieLess tieLess) {
  const auto less = [&](const T& a, const T& b) {
    const double left = key(a);
    const double right = key(b);
    if (std::isnan(left)) {
      return false;
    }
    return std::isnan(right) || left < right;
  };
  // Items mostly come in time order already; checking that is one pass, a merge sort several.
  if (!std::is_sorted(items.begin(), items.end(), less)) {
    std::stable_sort(items.begin(), items.end(), less);
  }
  std::size_t start = 0;
  for (std::size_t i = 1; i <= items.size(); ++i) {
    if (i < items.size() && key(items[i]) - key(items[i - 1]) <= kModelEpsilon) {
      continue;
    }
    // Ties mostly come in their order already, and the library sort takes a buffer even for two.
    const auto groupBegin = items.begin() + static_cast<std::ptrdiff_t>(start);
    const auto groupEnd = items.begin() + static_cast<std::ptrdiff_t>(i);
    if (i - start > 1 && !std::is_sorted(groupBegin, groupEnd, tieLess)) {
      std::stable_sort(groupBegin, groupEnd, tieLess);
    }
    start = i;
  }
}

}  // namespace vlt3
