/*
 * Computes text sizes from byte counts and fixed numbers alone. Width and height measuring share
 * the same advance lookup, where a role outside 0-3 counts as 0. Both also share one call counter,
 * which rises even when the result is 0.
 */
#include "support/fixed_metrics_backend.h"

#include <cstring>
#include <string_view>

namespace vlt3::testing {

namespace {

constexpr unsigned int kWordBreak = 0x0010;
constexpr unsigned int kSingleLine = 0x0020;

}  // namespace

int FixedMetricsDrawingBackend::AdvanceOf(ui::BackendFontRole role) const {
  const int index = static_cast<int>(role);
  if (index < 0 || index > 3) return 0;
  return advances_[index];
}

int FixedMetricsDrawingBackend::MeasureTextWidthUtf8(const char* text, ui::BackendFontRole role) {
  ++measureCalls_;
  if (text == nullptr) return 0;
  return static_cast<int>(std::strlen(text)) * AdvanceOf(role);
}

int FixedMetricsDrawingBackend::MeasureTextHeightUtf8(const char* text, int width,
                                                      unsigned int flags,
                                                      ui::BackendFontRole role) {
  ++measureCalls_;
  const int advance = AdvanceOf(role);
  if (text == nullptr || *text == '\0' || width <= 0 || advance <= 0) return 0;
  if ((flags & kSingleLine) != 0) return lineHeight_;
  int lines = 0;
  std::string_view rest = text;
  while (true) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // An empty line still counts as one, so "a\n" measures two lines.
    int lineCount = 1;
    if ((flags & kWordBreak) != 0) {
      const int lineWidth = static_cast<int>(line.size()) * advance;
      // Rounds up to whole lines. With an advance of 5 and a width of 20, "hello" is 25 px wide
      // and (25 + 19) / 20 gives 2 lines.
      lineCount = lineWidth > width ? (lineWidth + width - 1) / width : 1;
    }
    lines += lineCount;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines * lineHeight_;
}

}  // namespace vlt3::testing
