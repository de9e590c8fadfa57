/*
 * Turns code points into coverage masks with FreeType. OpenFromFile sets up a library handle and a
 * face at one pixel size and records what the face says of itself; Render then loads one glyph at
 * a time and copies its pixels out. The face has a single glyph slot that each Render overwrites,
 * so calls on one object must not overlap.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "platform/gfx/glyph_face.h"

namespace vlt3::gfx {

struct GlyphFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  // The face goes first, because closing the library also frees its faces. The early returns in
  // OpenFromFile rely on this cleanup, with either handle possibly still null.
  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

GlyphFace::GlyphFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlyphFace::~GlyphFace() = default;

std::unique_ptr<GlyphFace> GlyphFace::OpenFromFile(const std::string& path, int face_index,
                                                   int pixel_height) {
  if (pixel_height <= 0 || pixel_height > 2048 || face_index < 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Face(impl->library, path.c_str(), face_index, &impl->face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixel_height)) != 0) return nullptr;
  const FT_Face face = impl->face;
  std::unique_ptr<GlyphFace> result(new GlyphFace(std::move(impl)));
  result->described_.pixel_height = pixel_height;
  if (face->family_name != nullptr) result->described_.family = face->family_name;
  result->described_.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  result->described_.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  result->described_.fixed_pitch = FT_IS_FIXED_WIDTH(face);
  // FreeType metrics count 64ths of a pixel, and adding 63 rounds up: 14.25 pixels is 912, and
  // (912 + 63) >> 6 gives 15. The descender is negative below the baseline, hence the sign change.
  result->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  result->descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  return result;
}

void GlyphFace::Render(char32_t cp, RasterGlyph* g) {
  constexpr char32_t kReplacement = 0xFFFD;
  FT_Face face = impl_->face;
  FT_UInt index = FT_Get_Char_Index(face, cp);
  // Index 0 means the face lacks the character. If the replacement is lacking too, index 0 stays
  // and the face's own missing-glyph shape is drawn.
  if (index == 0 && cp != kReplacement) index = FT_Get_Char_Index(face, kReplacement);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  // Rounded to the nearest pixel, and set before the no-ink return below so that a space still
  // moves the pen.
  g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0) return;
  g->left = slot->bitmap_left;
  // FreeType measures the top edge upward from the baseline, so ink starting 10 pixels above it
  // gives -10.
  g->top = -slot->bitmap_top;
  g->width = static_cast<int>(bm.width);
  g->height = static_cast<int>(bm.rows);
  g->coverage.assign(static_cast<std::size_t>(g->width) * g->height, 0);
  for (int y = 0; y < g->height; ++y) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::uint8_t* dst = g->coverage.data() + static_cast<std::size_t>(y) * g->width;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      // One bit per pixel, highest bit first: x = 10 tests mask 0x20 of byte 1.
      for (int x = 0; x < g->width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else {
      std::memcpy(dst, src, static_cast<std::size_t>(g->width));
    }
  }
}

}  // namespace vlt3::gfx
