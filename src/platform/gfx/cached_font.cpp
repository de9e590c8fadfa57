#include "platform/gfx/cached_font.h"

struct LICE_CachedFont::Impl {
  vlt3::gfx::FontSpec spec;
  std::string path;
};

LICE_CachedFont::LICE_CachedFont() : impl_(std::make_unique<Impl>()) {}
LICE_CachedFont::~LICE_CachedFont() = default;
bool LICE_CachedFont::SetFromSpec(const vlt3::gfx::FontSpec&) { return false; }
bool LICE_CachedFont::SetFromFile(const std::string&, int, int) { return false; }
void LICE_CachedFont::Clear() {}
bool LICE_CachedFont::HasFace() const { return false; }
const vlt3::gfx::FontSpec& LICE_CachedFont::GetSpec() const { return impl_->spec; }
const std::string& LICE_CachedFont::GetFacePath() const { return impl_->path; }
int LICE_CachedFont::GetLineHeight() const { return 0; }
int LICE_CachedFont::GetAscent() const { return 0; }
int LICE_CachedFont::GetDescent() const { return 0; }
bool LICE_CachedFont::GetGlyphMetrics(char32_t, LICE_GlyphMetrics*) { return false; }
int LICE_CachedFont::DrawText(LICE_IBitmap*, const char*, int, RECT*, unsigned) { return 0; }
