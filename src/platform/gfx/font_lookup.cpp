/*
 * Resolves a font request to a font file and a face index through fontconfig, and remembers each
 * success. TryFindFontFace answers a repeated request from the map; otherwise it loads the
 * configuration on first need and lets TryMatch build and run the query. The cache's mutex is held
 * throughout, so concurrent lookups run one after another.
 */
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

// Writes to out only once the match has named a file. The pattern and the match belong to this
// function, and both are destroyed before it returns.
bool TryMatch(FcConfig* config, const FontRequest& request, FontFaceLocation* out) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (!request.family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(request.family.c_str()));
  }
  // A weight of 0 or below counts as 400. Fontconfig has its own weight scale, so a request for
  // 700 goes in as 200.
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      FcWeightFromOpenType(request.weight > 0 ? request.weight : 400));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (request.fixed_pitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  if (request.pixel_height > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixel_height);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  bool found = false;
  if (FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        // The string belongs to the match, so it is copied before the match is destroyed.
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

bool TryFindFontFace(const FontRequest& request, FontFaceLocation* out) {
  if (out == nullptr) return false;
  const LookupKey key{request.family, request.pixel_height, request.weight, request.italic,
                      request.fixed_pitch};
  LookupCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const auto it = cache.found.find(key);
  if (it != cache.found.end()) {
    *out = it->second;
    return true;
  }
  // A failed load leaves the pointer null, so the next lookup tries again.
  if (cache.config == nullptr) cache.config = FcInitLoadConfigAndFonts();
  if (cache.config == nullptr) return false;
  FontFaceLocation location;
  if (!TryMatch(cache.config, request, &location)) return false;
  cache.found.emplace(key, location);
  *out = location;
  return true;
}

}  // namespace vlt3::gfx
