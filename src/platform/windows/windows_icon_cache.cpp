// The icon cache's Windows body: the PNGs are RCDATA resources of the module, decoded with GDI+
// from a memory stream, scaled with bicubic filtering, and drawn as a premultiplied DIB through
// AlphaBlend.
// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <cstring>

#include "ui/icon_cache.h"
#include "ui/theme_palette.h"

namespace vlt3::ui {
namespace {

// The resource id of each icon index: 3001-3020, then 3022-3036.
int ResourceIdOfIndex(int index) { return index < 20 ? 3001 + index : 3002 + index; }

// Draws beyond this many tinted bitmaps drop the lot: theme colours are few, so only a caller
// cycling colours reaches it.
constexpr std::size_t kMaxTinted = 512;

// The module's PNG bytes of one icon decoded by GDI+; null when any step fails.
Gdiplus::GpBitmap* DecodeResource(HMODULE module, int index) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(ResourceIdOfIndex(index)),
                              MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  const DWORD length = SizeofResource(module, found);
  if (bytes == nullptr || length == 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, bytes, length);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK || stream == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  Gdiplus::GpBitmap* bitmap = nullptr;
  const Gdiplus::GpStatus status = Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &bitmap);
  stream->Release();
  if (status != Gdiplus::Ok) {
    if (bitmap != nullptr) Gdiplus::DllExports::GdipDisposeImage(bitmap);
    return nullptr;
  }
  return bitmap;
}

// The decoded image drawn into size x size ARGB with bicubic filtering; its alpha is the mask.
bool ScaleToCoverage(Gdiplus::GpBitmap* decoded, int size, std::vector<std::uint8_t>* coverage) {
  using namespace Gdiplus::DllExports;
  Gdiplus::GpBitmap* scaled = nullptr;
  if (GdipCreateBitmapFromScan0(size, size, 0, PixelFormat32bppARGB, nullptr, &scaled) !=
      Gdiplus::Ok) {
    return false;
  }
  bool ok = false;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (GdipGetImageGraphicsContext(scaled, &graphics) == Gdiplus::Ok) {
    GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
    GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
    ok = GdipDrawImageRectI(graphics, decoded, 0, 0, size, size) == Gdiplus::Ok;
    GdipDeleteGraphics(graphics);
  }
  Gdiplus::BitmapData data{};
  const Gdiplus::GpRect whole(0, 0, size, size);
  if (ok && GdipBitmapLockBits(scaled, &whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB,
                               &data) == Gdiplus::Ok) {
    coverage->resize(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(data.Scan0) + y * data.Stride;
      for (int x = 0; x < size; ++x) {
        (*coverage)[static_cast<std::size_t>(y) * size + x] = row[x * 4 + 3];
      }
    }
    GdipBitmapUnlockBits(scaled, &data);
  } else {
    ok = false;
  }
  GdipDisposeImage(scaled);
  return ok;
}

// A top-down premultiplied DIB of the mask in the colour (0x00BBGGRR).
HBITMAP MakeTinted(const IconEntry& entry, ColorWord color) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = entry.size;
  info.bmiHeader.biHeight = -entry.size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr || bits == nullptr) {
    if (dib != nullptr) DeleteObject(dib);
    return nullptr;
  }
  const unsigned red = color & 0xFF;
  const unsigned green = (color >> 8) & 0xFF;
  const unsigned blue = (color >> 16) & 0xFF;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < entry.coverage.size(); ++i) {
    const unsigned c = entry.coverage[i];
    pixels[i] = (c << 24) | ((c * red / 255) << 16) | ((c * green / 255) << 8) | (c * blue / 255);
  }
  return dib;
}

}  // namespace

void IconCache::Init(void* module, reaper_plugin_info_t* rec) {
  if (initialized_) return;
  info_ = rec;
  module_ = module;
  initialized_ = true;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // Only a start that reports Ok counts: a failed one leaves no decoder to shut down.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) decoderToken_ = token;
}

void IconCache::Shutdown() {
  if (!initialized_) return;
  ReleaseTinted();
  entries_.clear();
  if (decoderToken_ != 0) Gdiplus::GdiplusShutdown(decoderToken_);
  decoderToken_ = 0;
  module_ = nullptr;
  info_ = nullptr;
  initialized_ = false;
}

void IconCache::ReleaseTinted() {
  if (blendContext_ != nullptr) {
    // A bitmap still selected into a context cannot be deleted.
    if (blendDefault_ != nullptr) SelectObject(static_cast<HDC>(blendContext_), blendDefault_);
    DeleteDC(static_cast<HDC>(blendContext_));
  }
  blendContext_ = nullptr;
  blendDefault_ = nullptr;
  blendSelected_ = nullptr;
  for (auto& [key, dib] : tinted_) DeleteObject(static_cast<HBITMAP>(dib));
  tinted_.clear();
}

IconEntry IconCache::Render(int index, int size) {
  IconEntry entry;
  if (decoderToken_ == 0) return entry;
  Gdiplus::GpBitmap* decoded = DecodeResource(static_cast<HMODULE>(module_), index);
  if (decoded == nullptr) return entry;
  if (ScaleToCoverage(decoded, size, &entry.coverage)) {
    entry.size = size;
  } else {
    entry.coverage.clear();
  }
  Gdiplus::DllExports::GdipDisposeImage(decoded);
  return entry;
}

bool IconCache::DrawIcon(HDC dc, int centerX, int centerY, int size, int iconId, ColorWord color) {
  if (dc == nullptr || size <= 0) return false;
  const IconEntry* entry = FindOrRender(iconId, size);
  if (entry == nullptr || entry->coverage.empty()) return false;
  const auto key = std::make_tuple(IconIndexFromId(iconId), size, color & 0xFFFFFFu);
  auto found = tinted_.find(key);
  if (found == tinted_.end()) {
    HBITMAP dib = MakeTinted(*entry, color);
    if (dib == nullptr) return false;
    if (tinted_.size() >= kMaxTinted) ReleaseTinted();
    found = tinted_.emplace(key, dib).first;
  }
  // One memory context kept for every blend, holding the last bitmap blended: making a context
  // or selecting into it costs more than the blend.
  if (blendContext_ == nullptr) blendContext_ = CreateCompatibleDC(nullptr);
  HDC memory = static_cast<HDC>(blendContext_);
  if (memory == nullptr) return false;
  if (blendSelected_ != found->second) {
    HGDIOBJ previous = SelectObject(memory, static_cast<HBITMAP>(found->second));
    if (previous == nullptr) return false;
    if (blendDefault_ == nullptr) blendDefault_ = previous;
    blendSelected_ = found->second;
  }
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return AlphaBlend(dc, centerX - size / 2, centerY - size / 2, size, size, memory, 0, 0, size,
                    size, blend) != FALSE;
}

}  // namespace vlt3::ui
