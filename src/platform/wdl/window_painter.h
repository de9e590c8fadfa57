// Paints a window through a back buffer of its client size: PaintBegin fills the buffer with a
// background colour, the caller draws into it, and PaintEnd blits it to the window.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/wdl/virtual_window.h"
#include "platform/winapi/winapi_types.h"

// A bitmap whose pixels are a memory device context, so it can be blitted to a window.
class WDL_BackBuffer : public LICE_IBitmap {
 public:
  WDL_BackBuffer() = default;
  ~WDL_BackBuffer() override;
  WDL_BackBuffer(const WDL_BackBuffer&) = delete;
  WDL_BackBuffer& operator=(const WDL_BackBuffer&) = delete;

  LICE_pixel* getBits() override;
  int getWidth() const override { return width_; }
  int getHeight() const override { return height_; }
  int getRowSpan() const override { return width_; }
  bool resize(int width, int height) override;
  void* getDC() const override { return dc_; }

 private:
  void Release();
  HDC dc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

class WDL_VWnd_Painter {
 public:
  WDL_VWnd_Painter() = default;
  WDL_VWnd_Painter(const WDL_VWnd_Painter&) = delete;
  WDL_VWnd_Painter& operator=(const WDL_VWnd_Painter&) = delete;

  // Colours are native colour words (red in bits 16-23 here). False without a window or when the
  // window system gives no paint context.
  bool PaintBegin(HWND window, int backgroundColor);
  // The back buffer while painting, or null; the paint origin is where the client starts in it.
  LICE_IBitmap* GetBuffer(int* originX, int* originY);
  void PaintVirtWnd(WDL_VWnd* root);
  void PaintEnd();
  const RECT& PaintRect() const { return paint_.rcPaint; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  PAINTSTRUCT paint_{};
  WDL_BackBuffer buffer_;
  bool painting_ = false;
};
