#include <windows.h>

#include <string>

#include "platform/gfx/glyph_face.h"

namespace vlt3::gfx {
namespace {

std::wstring WideFamily(const std::string& family) {
  if (family.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), wide.data(),
                      units);
  return wide;
}

}  // namespace

// A memory DC holding the font, kept for the face's life: GetGlyphOutlineW reads through it.
struct GlyphFace::Impl {
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ previous = nullptr;

  ~Impl() {
    if (dc != nullptr && previous != nullptr) SelectObject(dc, previous);
    if (font != nullptr) DeleteObject(font);
    if (dc != nullptr) DeleteDC(dc);
  }
};

GlyphFace::GlyphFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlyphFace::~GlyphFace() = default;

std::unique_ptr<GlyphFace> GlyphFace::OpenFromRequest(const FontRequest& request) {
  if (request.pixel_height <= 0 || request.pixel_height > 2048) return nullptr;
  std::wstring family = WideFamily(request.family);
  if (family.size() >= LF_FACESIZE) family.resize(LF_FACESIZE - 1);
  auto impl = std::make_unique<Impl>();
  impl->dc = CreateCompatibleDC(nullptr);
  if (impl->dc == nullptr) return nullptr;
  // A negative height asks for the character (em) height, as the request means it.
  impl->font = CreateFontW(
      -request.pixel_height, 0, 0, 0, request.weight, request.italic ? TRUE : FALSE, FALSE, FALSE,
      DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
      static_cast<DWORD>(request.fixed_pitch ? FIXED_PITCH : DEFAULT_PITCH), family.c_str());
  if (impl->font == nullptr) return nullptr;
  impl->previous = SelectObject(impl->dc, impl->font);
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(impl->dc, &metrics)) return nullptr;
  std::unique_ptr<GlyphFace> result(new GlyphFace(std::move(impl)));
  result->described_ = request;
  result->described_.weight = metrics.tmWeight >= 600 ? 700 : 400;
  result->described_.italic = metrics.tmItalic != 0;
  // TMPF_FIXED_PITCH is set for a variable-pitch font (the bit's name says the opposite).
  result->described_.fixed_pitch = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  result->ascent_ = metrics.tmAscent;
  result->descent_ = metrics.tmDescent;
  return result;
}

void GlyphFace::Render(char32_t cp, RasterGlyph* g) {
  constexpr char32_t kReplacement = 0xFFFD;
  HDC dc = impl_->dc;
  // GDI addresses glyphs by one UTF-16 unit: a code point beyond it, or one the font lacks,
  // draws the replacement (or the font's default glyph when it has no replacement either).
  wchar_t unit = cp <= 0xFFFF ? static_cast<wchar_t>(cp) : static_cast<wchar_t>(kReplacement);
  WORD index = 0;
  if (GetGlyphIndicesW(dc, &unit, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR ||
      index == 0xFFFF) {
    unit = static_cast<wchar_t>(kReplacement);
  }
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics{};
  const DWORD size = GetGlyphOutlineW(dc, unit, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
  if (size == GDI_ERROR) return;
  g->advance = metrics.gmCellIncX;
  if (size == 0) return;  // no ink (a space)
  std::vector<std::uint8_t> raw(size);
  if (GetGlyphOutlineW(dc, unit, GGO_GRAY8_BITMAP, &metrics, size, raw.data(), &identity) ==
      GDI_ERROR) {
    return;
  }
  const int width = static_cast<int>(metrics.gmBlackBoxX);
  const int height = static_cast<int>(metrics.gmBlackBoxY);
  // Rows are padded to four bytes; levels run 0..64.
  const std::size_t pitch = (static_cast<std::size_t>(width) + 3) & ~static_cast<std::size_t>(3);
  if (width <= 0 || height <= 0 || pitch * static_cast<std::size_t>(height) > raw.size()) return;
  g->left = metrics.gmptGlyphOrigin.x;
  g->top = -metrics.gmptGlyphOrigin.y;
  g->width = width;
  g->height = height;
  g->coverage.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned level = raw[static_cast<std::size_t>(y) * pitch + x];
      g->coverage[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(level >= 64 ? 255 : level * 255 / 64);
    }
  }
}

}  // namespace vlt3::gfx
