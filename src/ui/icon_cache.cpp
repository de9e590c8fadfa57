/*
 * Draws tinted icons from a cache that holds one alpha coverage map for each pair of icon index
 * and size. An id is turned into an index, its map is found or rendered, and the colour is added
 * only while drawing, so a new colour needs no new rendering. Lookups give nothing until the cache
 * has been initialised.
 */
#include "ui/icon_cache.h"

#include "platform/gfx/blit.h"
#include "platform/gfx/png_io.h"
#include "platform/gfx_icons/embedded_icons.h"
#include "platform/winapi/winapi.h"
#include "ui/system_bitmap.h"
#include "ui/theme_palette.h"

namespace vlt3::ui {

#ifndef _WIN32
// PNG decoding and filtered scaling to the size; the coverage is the scaled alpha.
IconEntry IconCache::Render(int index, int size) {
  // Every failure below returns this entry with no coverage, which DrawIcon takes as nothing to
  // draw.
  IconEntry entry;
  const macos::EmbeddedIcon& icon = macos::kEmbeddedIcons[index];
  if (icon.bytes == nullptr || icon.length == 0) return entry;
  const gfx::PngReadResult png = gfx::ReadPng(icon.bytes, icon.length);
  if (!png.ok()) return entry;
  LICE_MemBitmap scaled(size, size);
  if (scaled.getBits() == nullptr) return entry;
  LICE_ScaledBlit(&scaled, png.bitmap.get(), 0, 0, size, size, 0.0f, 0.0f,
                  static_cast<float>(png.bitmap->getWidth()),
                  static_cast<float>(png.bitmap->getHeight()), 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_FILTER_BILINEAR);
  entry.coverage.resize(static_cast<std::size_t>(size) * size);
  const LICE_pixel* bits = scaled.getBits();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The coverage is packed at size bytes a row, while the bitmap's rows may be longer, so the
      // two need different strides.
      entry.coverage[static_cast<std::size_t>(y) * size + x] =
          static_cast<std::uint8_t>(LICE_GETA(bits[y * scaled.getRowSpan() + x]));
    }
  }
  entry.size = size;
  return entry;
}
#endif

// Ids 3001 to 3020 map to 0 to 19 and 3022 to 3036 map to 20 to 34; 3021 lies in neither range,
// hence the different offsets.
int IconIndexFromId(int iconId) {
  if (iconId >= 0 && iconId < kIconCount) return iconId;
  if (iconId >= 3001 && iconId <= 3020) return iconId - 3001;
  if (iconId >= 3022 && iconId <= 3036) return iconId - 3002;
  return -1;
}

IconCache& IconCache::Get() {
  static IconCache instance;
  return instance;
}

const IconEntry* IconCache::FindOrRender(int iconId, int size) {
  const int index = IconIndexFromId(iconId);
  if (!initialized_ || index < 0 || size <= 0 || size > kMaxIconSize) return nullptr;
  const std::pair<int, int> key{index, size};
  auto found = entries_.find(key);
  // A failed render is stored as well, so it is not tried again until Shutdown clears the entries.
  if (found == entries_.end()) found = entries_.emplace(key, Render(index, size)).first;
  return &found->second;
}

#ifndef _WIN32
void IconCache::Init(void* /*module*/, reaper_plugin_info_t* rec) {
  if (initialized_) return;
  info_ = rec;
  initialized_ = true;
}

void IconCache::Shutdown() {
  if (!initialized_) return;
  entries_.clear();
  info_ = nullptr;
  initialized_ = false;
}

bool IconCache::DrawIcon(HDC dc, int centerX, int centerY, int size, int iconId, ColorWord color) {
  if (dc == nullptr) return false;
  const IconEntry* entry = FindOrRender(iconId, size);
  if (entry == nullptr || entry->coverage.empty()) return false;
  SystemBitmap tint(size, size);
  LICE_pixel* bits = tint.getBits();
  if (bits == nullptr || tint.getDC() == nullptr) return false;
  const LICE_pixel rgb =
      LICE_RGBA(static_cast<unsigned>(RedOf(color)), static_cast<unsigned>(GreenOf(color)),
                static_cast<unsigned>(BlueOf(color)), 0);
  // The colour has alpha 0, so OR-ing in the shifted coverage sets the alpha byte alone.
  for (std::size_t i = 0; i < entry->coverage.size(); ++i) {
    bits[i] = rgb | (static_cast<LICE_pixel>(entry->coverage[i]) << 24);
  }
  // Size 15 centred on 100 starts at 93 and ends at 107.
  BitBlt(dc, centerX - size / 2, centerY - size / 2, size, size, static_cast<HDC>(tint.getDC()), 0,
         0, SRCCOPY_USEALPHACHAN);
  return true;
}
#endif

}  // namespace vlt3::ui
