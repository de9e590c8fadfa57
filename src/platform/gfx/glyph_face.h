// One font face at one pixel size that rasterises code points into coverage masks: FreeType
// (from a font file) on Linux and macOS, GDI (from a font request) on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/font_lookup.h"

namespace vlt3::gfx {

// The advance and the ink box relative to the pen on the baseline (y growing downward), with
// the ink's 8-bit coverage, row-major from the top.
struct RasterGlyph {
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

class GlyphFace {
 public:
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

#ifdef _WIN32
  // The GDI font the request names (a missing family falls back as GDI maps it); null when GDI
  // makes none.
  static std::unique_ptr<GlyphFace> OpenFromRequest(const FontRequest& request);
#else
  // The face of a font file at a pixel height; null when it cannot be loaded.
  static std::unique_ptr<GlyphFace> OpenFromFile(const std::string& path, int face_index,
                                                 int pixel_height);
#endif

  // What the face is: family, size and style bits as the face states them.
  const FontRequest& Described() const { return described_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  // Rasterises a code point; a code point the face lacks draws the replacement character. A
  // failure leaves the glyph empty.
  void Render(char32_t code_point, RasterGlyph* out);

  struct Impl;

 private:
  explicit GlyphFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  FontRequest described_;
  int ascent_ = 0;
  int descent_ = 0;
};

}  // namespace vlt3::gfx
