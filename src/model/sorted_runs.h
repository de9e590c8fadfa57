#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vlt3 {

// A stable sort that keeps the ascending runs the items already come in and merges them
// pairwise. Model data is mostly listed in order already (a track's events by time, generated
// ids by number), so a few merges replace a full merge sort. Items in no useful order go to the
// library sort. The result is the one std::stable_sort gives.
template <typename T, typename Less>
void StableSortByRuns(std::vector<T>& items, Less less) {
  std::vector<std::size_t> runStarts = {0};
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (less(items[i], items[i - 1])) {
      runStarts.push_back(i);
    }
  }
  // Short runs gain nothing from being kept.
  constexpr std::size_t kMinAverageRun = 8;
  if (runStarts.size() > items.size() / kMinAverageRun) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  const auto at = [&](std::size_t index) {
    return items.begin() + static_cast<std::ptrdiff_t>(index);
  };
  while (runStarts.size() > 1) {
    std::vector<std::size_t> merged;
    merged.reserve(runStarts.size() / 2 + 1);
    for (std::size_t r = 0; r < runStarts.size(); r += 2) {
      merged.push_back(runStarts[r]);
      if (r + 1 < runStarts.size()) {
        const std::size_t end = r + 2 < runStarts.size() ? runStarts[r + 2] : items.size();
        std::inplace_merge(at(runStarts[r]), at(runStarts[r + 1]), at(end), less);
      }
    }
    runStarts = std::move(merged);
  }
}

}  // namespace vlt3
