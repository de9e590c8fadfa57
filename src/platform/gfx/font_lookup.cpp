#include "platform/gfx/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

namespace vlt3::gfx {

namespace {

using LookupKey = std::tuple<std::string, int, int, bool, bool>;

// Our own fontconfig configuration, released at exit, rather than the library's implicit
// one, which it never frees.
struct LookupCache {
  std::mutex mutex;
  std::map<LookupKey, FontFaceLocation> found;
  FcConfig* config = nullptr;

  ~LookupCache() {
    if (config != nullptr) FcConfigDestroy(config);
  }
};

LookupCache& Cache() {
  static LookupCache cache;
  return cache;
}

bool TryMatch(FcConfig* config, const FontSpec& spec, FontFaceLocation* out) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (!spec.family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(spec.family.c_str()));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      FcWeightFromOpenType(spec.weight > 0 ? spec.weight : 400));
  FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (spec.fixed_pitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  if (spec.pixel_height > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, spec.pixel_height);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  bool found = false;
  if (FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        out->path = reinterpret_cast<const char*>(file);
        out->face_index = index;
        found = true;
      }
      FcPatternDestroy(match);
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

bool TryFindFontFace(const FontSpec& spec, FontFaceLocation* out) {
  if (out == nullptr) return false;
  const LookupKey key{spec.family, spec.pixel_height, spec.weight, spec.italic, spec.fixed_pitch};
  LookupCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const auto it = cache.found.find(key);
  if (it != cache.found.end()) {
    *out = it->second;
    return true;
  }
  if (cache.config == nullptr) cache.config = FcInitLoadConfigAndFonts();
  if (cache.config == nullptr) return false;
  FontFaceLocation location;
  if (!TryMatch(cache.config, spec, &location)) return false;
  cache.found.emplace(key, location);
  *out = location;
  return true;
}

}  // namespace vlt3::gfx
