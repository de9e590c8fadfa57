#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/bitmap.h"

namespace vlt3::gfx::testing {

inline std::string OutputPath(const std::string& name) {
  return std::string(VLT3_GFX_OUTPUT_DIR) + "/" + name;
}

// Pixels that differ between two bitmaps of the same size; -1 when the sizes differ.
inline long long CountDifferences(const LICE_IBitmap& a, const LICE_IBitmap& b) {
  if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return -1;
  long long count = 0;
  for (int y = 0; y < a.getHeight(); ++y) {
    for (int x = 0; x < a.getWidth(); ++x) {
      if (a.getBits()[y * a.getRowSpan() + x] != b.getBits()[y * b.getRowSpan() + x]) ++count;
    }
  }
  return count;
}

}  // namespace vlt3::gfx::testing
