#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/bitmap.h"

namespace vlt3::gfx {

inline constexpr int kIconSide = 20;
// Each icon pixel is drawn as this many pixels a side, then averaged.
inline constexpr int kIconOversampling = 16;

struct IconRenderResult {
  std::unique_ptr<LICE_MemBitmap> bitmap;  // 20 x 20, white with coverage as alpha
  std::string error;                       // "line N: ..." on failure

  bool ok() const { return bitmap != nullptr; }
};

// Draws an icon source (the format in resources/icons/README.md).
IconRenderResult RenderIconSource(std::string_view source);

}  // namespace vlt3::gfx
