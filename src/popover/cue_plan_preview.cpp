/*
 * Condenses a cue plan into one line of text, dropping positions without a cue and shortening the
 * rest to fit.
 */
#include "popover/cue_plan_preview.h"

#include <algorithm>
#include <cmath>

#include "ui/value_formats.h"

namespace vlt3 {

std::string FormatCuesPreview(const CuePlan& plan, int widthPx, bool markNew) {
  CuePlan entries;
  for (const auto& entry : plan) {
    if (!std::isnan(entry.first)) entries.push_back(entry);
  }
  if (entries.empty()) return "Cues: None";

  const double first = entries.front().first;
  // When all numbers agree within 1e-9, one entry stands for them, marked as existing if any of
  // them exists.
  const bool allSame = std::all_of(entries.begin(), entries.end(), [first](const auto& entry) {
    return std::fabs(entry.first - first) <= 1e-9;
  });
  if (allSame) {
    const bool anyExists =
        std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.second; });
    entries = {{first, anyExists}};
  }

  std::string text = "Cues: ";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ", ";
    text += ui::FormatCueNumber(entries[i].first);
    if (markNew && !entries[i].second) text += "*";
  }

  if (widthPx > 0) {
    // A width of 140 allows 20 characters: 17 of text plus "...". The minimum of 12 keeps limit -
    // 3 from wrapping below zero.
    const std::size_t limit = static_cast<std::size_t>(std::max(12, widthPx / 7));
    if (text.size() > limit) text = text.substr(0, limit - 3) + "...";
  }
  return text;
}

}  // namespace vlt3
