#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/rect.h"

// Pixels are 0xAARRGGBB words; colours passed to the drawing calls are the same words (the
// alpha byte is written by copy fills and blits, and read by the alpha-channel blit).
using LICE_pixel = std::uint32_t;

constexpr LICE_pixel LICE_RGBA(unsigned r, unsigned g, unsigned b, unsigned a) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr unsigned LICE_GETR(LICE_pixel p) { return (p >> 16) & 0xFFu; }
constexpr unsigned LICE_GETG(LICE_pixel p) { return (p >> 8) & 0xFFu; }
constexpr unsigned LICE_GETB(LICE_pixel p) { return p & 0xFFu; }
constexpr unsigned LICE_GETA(LICE_pixel p) { return (p >> 24) & 0xFFu; }

// A 32-bit bitmap, rows from the top, `getRowSpan` pixels apart (at least the width).
class LICE_IBitmap {
 public:
  virtual ~LICE_IBitmap() = default;

  // Null when the bitmap has no pixels (a 0 x 0 bitmap, a view outside its parent).
  virtual LICE_pixel* getBits() = 0;
  const LICE_pixel* getBits() const { return const_cast<LICE_IBitmap*>(this)->getBits(); }
  virtual int getWidth() const = 0;
  virtual int getHeight() const = 0;
  // Pixels from one row to the next.
  virtual int getRowSpan() const = 0;
  // False when the bitmap cannot take that size; its content is then unchanged.
  virtual bool resize(int width, int height) = 0;
  // The device context the window system attached (opaque here); null for plain bitmaps.
  virtual void* getDC() const { return nullptr; }
};

// A bitmap that owns its pixels. New pixels are 0 (transparent black).
class LICE_MemBitmap : public LICE_IBitmap {
 public:
  // Each side at most this; larger sizes are refused.
  static constexpr int kMaxSide = 32768;

  LICE_MemBitmap() = default;
  LICE_MemBitmap(int width, int height);

  LICE_pixel* getBits() override;
  int getWidth() const override { return width_; }
  int getHeight() const override { return height_; }
  int getRowSpan() const override { return width_; }
  // Negative sides count as 0. Pixels are cleared to 0 whenever the size changes.
  bool resize(int width, int height) override;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<LICE_pixel> pixels_;
};

// A memory bitmap that can carry a device context for the window system. The context is not
// owned; its owner detaches it (SetDC(nullptr)) before releasing it.
class LICE_SysBitmap : public LICE_MemBitmap {
 public:
  LICE_SysBitmap() = default;
  LICE_SysBitmap(int width, int height) : LICE_MemBitmap(width, height) {}

  void SetDC(void* dc) { dc_ = dc; }
  void* getDC() const override { return dc_; }

 private:
  void* dc_ = nullptr;
};

// A view of a rectangle of another bitmap, clipped to the parent's bounds every time it is
// asked (so it follows a parent that is resized). Drawing into it never touches the parent
// outside the view. The view's pixel (0, 0) is the clipped rectangle's top-left, so callers
// clip a rectangle that starts left of or above the parent before making a view of it.
class LICE_SubBitmap : public LICE_IBitmap {
 public:
  LICE_SubBitmap(LICE_IBitmap* parent, int x, int y, int width, int height);

  LICE_pixel* getBits() override;
  int getWidth() const override;
  int getHeight() const override;
  int getRowSpan() const override;
  // Changes the view's requested size; the origin stays.
  bool resize(int width, int height) override;

  LICE_IBitmap* parent() const { return parent_; }
  // The view's clipped rectangle in the parent's coordinates (empty when outside it).
  RECT GetRectInParent() const;

 private:
  LICE_IBitmap* parent_;
  int x_;
  int y_;
  int width_;
  int height_;
};
