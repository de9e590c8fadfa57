#pragma once

#include <cstddef>

namespace vlt3::ui::macos {

// The 35 icons as complete PNG files (20 x 20, white on transparent), by icon index.
inline constexpr int kEmbeddedIconCount = 35;

struct EmbeddedIcon {
  const unsigned char* bytes;
  std::size_t length;
};

extern const EmbeddedIcon kEmbeddedIcons[kEmbeddedIconCount];

}  // namespace vlt3::ui::macos
