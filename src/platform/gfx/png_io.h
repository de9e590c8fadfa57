#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace vlt3::gfx {

// Each side of a PNG read is at most this, unless the caller asks for less.
inline constexpr int kPngMaxSide = 16384;

struct PngReadResult {
  std::unique_ptr<LICE_MemBitmap> bitmap;  // set on success
  std::string error;                       // set on failure

  bool ok() const { return bitmap != nullptr; }
};

struct PngWriteResult {
  bool ok = false;
  std::string error;
};

// Decodes a PNG of any colour type and bit depth into 0xAARRGGBB pixels (not premultiplied).
// A truncated, corrupt or oversized image (a side above max_side) fails with a text.
PngReadResult ReadPng(const void* bytes, std::size_t length, int max_side = kPngMaxSide);
PngReadResult ReadPngFile(const std::string& path, int max_side = kPngMaxSide);

// Encodes the bitmap as 8-bit RGBA.
bool TryEncodePng(const LICE_IBitmap& bitmap, std::vector<std::uint8_t>* out);
// Writes the bitmap as an RGBA PNG file, replacing `path` atomically (files::WriteFileAtomically).
PngWriteResult WritePngFile(const std::string& path, const LICE_IBitmap& bitmap);

}  // namespace vlt3::gfx
