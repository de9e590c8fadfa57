/*
 * Backs a LICE bitmap with a SWELL memory context, whose frame buffer serves as the pixels; the
 * size stays 0 by 0 unless both exist.
 */
#include "ui/system_bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/winapi/winapi.h"

namespace vlt3::ui {

SystemBitmap::SystemBitmap(int width, int height) { resize(width, height); }

SystemBitmap::~SystemBitmap() { Release(); }

void SystemBitmap::Release() {
  if (dc_ != nullptr) SWELL_DeleteGfxContext(dc_);
  dc_ = nullptr;
  width_ = 0;
  height_ = 0;
}

LICE_pixel* SystemBitmap::getBits() {
  if (dc_ == nullptr) return nullptr;
  return static_cast<LICE_pixel*>(SWELL_GetCtxFrameBuffer(dc_));
}

bool SystemBitmap::resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  // The old context goes first, even for an unchanged size, so pointers taken from getBits() or
  // getDC() become invalid.
  Release();
  if (width == 0 || height == 0) return true;
  dc_ = SWELL_CreateMemContext(nullptr, width, height);
  if (dc_ == nullptr || SWELL_GetCtxFrameBuffer(dc_) == nullptr) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  std::memset(getBits(), 0, sizeof(LICE_pixel) * static_cast<size_t>(width) * height);
  return true;
}

// Each push needs a matching PopDeviceClip() on the same context to restore the former clip.
void PushDeviceClip(HDC dc, const RECT& rect) {
  SWELL_PushClipRegion(dc);
  SWELL_SetClipRegion(dc, &rect);
}

void PopDeviceClip(HDC dc) { SWELL_PopClipRegion(dc); }

}  // namespace vlt3::ui
