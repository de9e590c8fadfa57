// REAPER's colour-theme block as the theme resolver reads it: any bytes, any size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/theme_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::ui;
  if (size == 0) return 0;
  const bool classic = (data[0] & 1) != 0;
  // A copy of exactly the given size, so reading past its end is caught.
  const std::vector<std::uint8_t> block(data + 1, data + size);
  ThemeColors colors;
  ResolveThemeBlock(block.empty() ? nullptr : block.data(), block.size(), classic, colors);
  for (ColorWord color : colors.colors) {
    if ((color & 0xFF000000u) != 0) std::abort();
  }
  return 0;
}
