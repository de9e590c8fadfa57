// DrawText on any bytes, flags and rectangle: never reads past the text, never writes outside
// the bitmap, and an end ellipsis on one line always fits a non-empty rectangle.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/cached_font.h"
#include "platform/gfx/draw.h"

namespace {

std::int32_t Take32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static LICE_CachedFont* font = [] {
    auto* f = new LICE_CachedFont();
    f->SetFromRequest({"DejaVu Sans", 13, 400});
    return f;
  }();
  if (size < 20 || !font->HasFace()) return 0;
  const unsigned flags = static_cast<unsigned>(Take32(data));
  // Small rectangles most of the time, with the full range reachable.
  RECT rect{};
  std::int32_t* sides[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t raw = Take32(data + 4 + 4 * i);
    *sides[i] = (raw & 0x40000000) ? raw : (raw % 97);
  }
  // The text in a buffer of exactly its size, so any read past it is caught.
  const std::size_t length = size - 20;
  std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(text.get(), data + 20, length);

  LICE_MemBitmap bitmap(48, 24);
  LICE_SubBitmap view(&bitmap, 4, 4, 40, 16);
  font->SetCombineMode((flags >> 28) & 1, static_cast<float>((flags >> 24) & 0xF) / 8.0f);
  font->SetBkMode((flags & 0x80) ? LICE_BKMODE_OPAQUE : LICE_BKMODE_TRANSPARENT);
  font->SetBkColor(0xFF00FF00u);
  font->SetTextColor(0xFFFFFFFFu);
  RECT drawn = rect;
  font->DrawText(&view, text.get(), static_cast<int>(length), &drawn,
                 flags & ~vlt3::gfx::kDtCalcRect);
  // The border of the parent outside the view stays untouched.
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 48; ++x) {
      const bool inside = x >= 4 && x < 44 && y >= 4 && y < 20;
      if (!inside && LICE_GetPixel(&bitmap, x, y) != 0) __builtin_trap();
    }
  }
  RECT calc = rect;
  font->DrawText(nullptr, text.get(), static_cast<int>(length), &calc,
                 flags | vlt3::gfx::kDtCalcRect);
  const long long width = static_cast<long long>(rect.right) - rect.left;
  if ((flags & vlt3::gfx::kDtEndEllipsis) && (flags & vlt3::gfx::kDtSingleLine) && width > 0 &&
      static_cast<long long>(calc.right) - calc.left > width) {
    __builtin_trap();
  }
  return 0;
}
