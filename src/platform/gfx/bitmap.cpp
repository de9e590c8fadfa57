/*
 * Provides pixel memory and clipped windows onto another bitmap's memory. An owning bitmap swaps
 * in a fresh buffer when its size changes, while a view stores only the rectangle asked for and
 * derives its size and first pixel from the parent at each call. A view does not own its parent,
 * which must outlive it, and pointers from getBits go stale when the owning bitmap changes size.
 */
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstdint>

LICE_MemBitmap::LICE_MemBitmap(int width, int height) { resize(width, height); }

LICE_pixel* LICE_MemBitmap::getBits() { return pixels_.empty() ? nullptr : pixels_.data(); }

bool LICE_MemBitmap::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width > kMaxSide || height > kMaxSide) return false;
  if (width == width_ && height == height_) return true;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Allocated before any member changes, so a failed allocation leaves the bitmap as it was.
  std::vector<LICE_pixel> pixels(count, 0u);
  pixels_.swap(pixels);
  // A size such as 5 x 0 is stored as 0 x 0, in step with the null getBits.
  width_ = count == 0 ? 0 : width;
  height_ = count == 0 ? 0 : height;
  return true;
}

LICE_SubBitmap::LICE_SubBitmap(LICE_IBitmap* parent, int x, int y, int width, int height)
    : parent_(parent), x_(x), y_(y), width_(std::max(width, 0)), height_(std::max(height, 0)) {}

RECT LICE_SubBitmap::GetRectInParent() const {
  if (parent_ == nullptr) return RECT{0, 0, 0, 0};
  const std::int64_t left = std::max<std::int64_t>(x_, 0);
  const std::int64_t top = std::max<std::int64_t>(y_, 0);
  // Added in 64 bits, since origin plus size can exceed an int.
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x_} + width_, parent_->getWidth());
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{y_} + height_, parent_->getHeight());
  if (left >= right || top >= bottom) return RECT{0, 0, 0, 0};
  return RECT{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
              static_cast<int>(bottom)};
}

LICE_pixel* LICE_SubBitmap::getBits() {
  const RECT r = GetRectInParent();
  // One axis is enough to test: an empty result is 0 on both.
  if (r.left >= r.right) return nullptr;
  LICE_pixel* bits = parent_->getBits();
  if (bits == nullptr) return nullptr;
  // Rows are stepped by the parent's span, as the view's rows lie inside the parent's.
  return bits + static_cast<std::ptrdiff_t>(r.top) * parent_->getRowSpan() + r.left;
}

int LICE_SubBitmap::getWidth() const {
  const RECT r = GetRectInParent();
  return r.right - r.left;
}

int LICE_SubBitmap::getHeight() const {
  const RECT r = GetRectInParent();
  return r.bottom - r.top;
}

int LICE_SubBitmap::getRowSpan() const { return parent_ == nullptr ? 0 : parent_->getRowSpan(); }

bool LICE_SubBitmap::resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  return true;
}
