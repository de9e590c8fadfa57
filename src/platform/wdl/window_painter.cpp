/*
 * Paints a tree of virtual windows into a memory bitmap and copies the finished picture to the
 * real window in one step. A paint runs as PaintBegin, then drawing through GetBuffer or
 * PaintVirtWnd, then PaintEnd. The bitmap is kept between paints and replaced when the client size
 * changes.
 */
#include "platform/wdl/window_painter.h"

#include <algorithm>
#include <cstring>

#include "platform/winapi/winapi.h"

WDL_BackBuffer::~WDL_BackBuffer() { Release(); }

void WDL_BackBuffer::Release() {
  if (dc_ != nullptr) SWELL_DeleteGfxContext(dc_);
  dc_ = nullptr;
  width_ = 0;
  height_ = 0;
}

LICE_pixel* WDL_BackBuffer::getBits() {
  return dc_ == nullptr ? nullptr : static_cast<LICE_pixel*>(SWELL_GetCtxFrameBuffer(dc_));
}

bool WDL_BackBuffer::resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_ && dc_ != nullptr) return true;
  Release();
  // An empty size counts as success but leaves no context, so getBits then gives null.
  if (width == 0 || height == 0) return true;
  dc_ = SWELL_CreateMemContext(nullptr, width, height);
  if (dc_ == nullptr || SWELL_GetCtxFrameBuffer(dc_) == nullptr) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

bool WDL_VWnd_Painter::PaintBegin(HWND window, int backgroundColor) {
  if (painting_ || window == nullptr) return false;
  dc_ = BeginPaint(window, &paint_);
  if (dc_ == nullptr) return false;
  window_ = window;
  painting_ = true;
  RECT client{};
  GetClientRect(window, &client);
  // A failed or empty buffer still leads to true, because BeginPaint has succeeded and PaintEnd
  // must be called to match it.
  if (buffer_.resize(client.right - client.left, client.bottom - client.top) &&
      buffer_.getBits() != nullptr) {
    // Forces full opacity: 0x123456 becomes 0xFF123456.
    const LICE_pixel fill = 0xFF000000u | (static_cast<LICE_pixel>(backgroundColor) & 0xFFFFFFu);
    std::fill_n(buffer_.getBits(),
                static_cast<size_t>(buffer_.getWidth()) * static_cast<size_t>(buffer_.getHeight()),
                fill);
  }
  return true;
}

LICE_IBitmap* WDL_VWnd_Painter::GetBuffer(int* originX, int* originY) {
  if (originX != nullptr) *originX = 0;
  if (originY != nullptr) *originY = 0;
  if (!painting_ || buffer_.getBits() == nullptr) return nullptr;
  return &buffer_;
}

void WDL_VWnd_Painter::PaintVirtWnd(WDL_VWnd* root) {
  if (!painting_ || root == nullptr || buffer_.getBits() == nullptr) return;
  root->OnPaint(&buffer_, 0, 0, &paint_.rcPaint);
}

void WDL_VWnd_Painter::PaintEnd() {
  if (!painting_) return;
  // Without a buffer the copy is skipped, but EndPaint still runs.
  if (buffer_.getDC() != nullptr) {
    BitBlt(dc_, 0, 0, buffer_.getWidth(), buffer_.getHeight(), static_cast<HDC>(buffer_.getDC()), 0,
           0, SRCCOPY);
  }
  EndPaint(window_, &paint_);
  painting_ = false;
  dc_ = nullptr;
  window_ = nullptr;
}
