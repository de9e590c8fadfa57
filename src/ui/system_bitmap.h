// LICE's system bitmap here: a 32-bit bitmap whose pixels are a memory device context of the
// window system, so it can be drawn into with LICE calls and blitted with device-context calls.
#pragma once

#include "platform/gfx/bitmap.h"
#include "ui/ui_win_types.h"

namespace vlt3::ui {

class SystemBitmap : public LICE_IBitmap {
 public:
  SystemBitmap() = default;
  SystemBitmap(int width, int height);
  ~SystemBitmap() override;
  SystemBitmap(const SystemBitmap&) = delete;
  SystemBitmap& operator=(const SystemBitmap&) = delete;

  LICE_pixel* getBits() override;
  int getWidth() const override { return width_; }
  int getHeight() const override { return height_; }
  int getRowSpan() const override { return width_; }
  // A new memory context of that size, cleared to 0; false (and empty) when none can be made.
  bool resize(int width, int height) override;
  void* getDC() const override { return dc_; }

 private:
  void Release();

  HDC dc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A device context's clip region pushed and set to a rectangle, and popped.
void PushDeviceClip(HDC dc, const RECT& rect);
void PopDeviceClip(HDC dc);

}  // namespace vlt3::ui
