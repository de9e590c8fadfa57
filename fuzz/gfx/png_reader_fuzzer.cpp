// PNG bytes from anywhere: the reader must fail with a text or give an image within the cap.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kCap = 1024;
  const vlt3::gfx::PngReadResult result = vlt3::gfx::ReadPng(data, size, kCap);
  if (result.ok() == !result.error.empty()) __builtin_trap();
  if (result.ok()) {
    const int w = result.bitmap->getWidth();
    const int h = result.bitmap->getHeight();
    if (w <= 0 || h <= 0 || w > kCap || h > kCap) __builtin_trap();
  }
  return 0;
}
