#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font_lookup.h"
#include "platform/gfx/rect.h"
#include "platform/gfx/text_flags.h"

// Background modes, as Win32's.
constexpr int LICE_BKMODE_TRANSPARENT = 1;
constexpr int LICE_BKMODE_OPAQUE = 2;

// The advance and ink box of one glyph at the font's size, in pixels; the ink box is relative
// to the pen position on the baseline, y growing downward.
struct LICE_GlyphMetrics {
  int advance = 0;
  int ink_left = 0;
  int ink_top = 0;
  int ink_width = 0;
  int ink_height = 0;
};

// A font that draws and measures UTF-8 text into LICE bitmaps with the Win32 DrawText rules.
// It owns its own FreeType face: nothing it draws depends on a handle that someone else may
// release. Rendered glyphs are cached per code point. Invalid UTF-8 counts as U+FFFD per bad
// byte and text is never read past its length.
class LICE_CachedFont {
 public:
  LICE_CachedFont();
  ~LICE_CachedFont();
  LICE_CachedFont(const LICE_CachedFont&) = delete;
  LICE_CachedFont& operator=(const LICE_CachedFont&) = delete;

  // Loads the face fontconfig finds for the request. On failure the font keeps what it had.
  bool SetFromRequest(const vlt3::gfx::FontRequest& request);
  // Loads a face from a font file. On failure the font keeps what it had.
  bool SetFromFile(const std::string& path, int face_index, int pixel_height);
  // Drops the face: drawing then draws nothing and measuring gives 0.
  void Clear();
  bool HasFace() const;
  // What the face was made from (empty when there is no face).
  const vlt3::gfx::FontRequest& GetRequest() const;
  const std::string& GetFacePath() const;

  void SetTextColor(LICE_pixel color) { text_color_ = color; }
  LICE_pixel GetTextColor() const { return text_color_; }
  void SetBkColor(LICE_pixel color) { bk_color_ = color; }
  LICE_pixel GetBkColor() const { return bk_color_; }
  void SetBkMode(int mode) { bk_mode_ = mode; }
  int GetBkMode() const { return bk_mode_; }
  // Copy or add (LICE_BLIT_MODE_*) and an alpha that weighs every glyph's coverage.
  void SetCombineMode(int mode, float alpha) {
    combine_mode_ = mode;
    combine_alpha_ = alpha;
  }
  int GetCombineMode() const { return combine_mode_; }
  float GetCombineAlpha() const { return combine_alpha_; }

  // Line height (ascent + descent), ascent and descent in pixels; 0 without a face.
  int GetLineHeight() const;
  int GetAscent() const;
  int GetDescent() const;
  // Metrics of one code point's glyph; false without a face.
  bool GetGlyphMetrics(char32_t code_point, LICE_GlyphMetrics* out);

  // Win32 DrawText over UTF-8 (`length` -1: up to the terminating zero). Returns the height of
  // the laid-out text (with DT_VCENTER or DT_BOTTOM the offset from the rectangle's top to the
  // text's bottom, as Win32). With DT_CALCRECT nothing is drawn (the bitmap may be null) and
  // the rectangle's right and bottom are set to the text's extent. Drawing clips to the
  // rectangle unless DT_NOCLIP, and always to the bitmap.
  int DrawText(LICE_IBitmap* bitmap, const char* text, int length, RECT* rect, unsigned flags);
  int DrawText(LICE_IBitmap* bitmap, std::string_view text, RECT* rect, unsigned flags) {
    return DrawText(bitmap, text.data(), static_cast<int>(text.size()), rect, flags);
  }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  LICE_pixel text_color_ = LICE_RGBA(0, 0, 0, 255);
  LICE_pixel bk_color_ = LICE_RGBA(255, 255, 255, 255);
  int bk_mode_ = LICE_BKMODE_TRANSPARENT;
  int combine_mode_ = 0;
  float combine_alpha_ = 1.0f;
};
