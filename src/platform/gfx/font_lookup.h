#pragma once

#include <string>

namespace vlt3::gfx {

// What a font is asked for: a family, a character (em) height in pixels, a CSS-style weight
// (400 regular, 700 bold) and the style bits that pick the face.
struct FontRequest {
  std::string family;
  int pixel_height = 0;
  int weight = 400;
  bool italic = false;
  bool fixed_pitch = false;
};

struct FontFaceLocation {
  std::string path;
  int face_index = 0;
};

// Finds the installed face that fontconfig matches best for the family, weight, style and
// size (a family that is not installed falls back as fontconfig decides). Results are kept
// per request for the life of the process.
bool TryFindFontFace(const FontRequest& request, FontFaceLocation* out);

}  // namespace vlt3::gfx
