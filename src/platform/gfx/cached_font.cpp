/*
 * Lays out UTF-8 text and paints it into a bitmap from glyphs that are rendered on first use and
 * then kept. A draw call decodes the text to code points, turns them into items with prefix marks
 * resolved, breaks the items into lines, shortens lines if asked, and then either reports the size
 * or paints line by line. The stages hand their results on through vectors kept in the font's
 * Impl, so they must run in that order, and even a measuring call changes the font's state.
 * Changing the face drops the cached glyphs, since they belong to the old one.
 */
#include "platform/gfx/cached_font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gfx/draw.h"
#include "platform/gfx/glyph_face.h"
#include "platform/gfx/pixel_ops.h"

using vlt3::gfx::kDtBottom;
using vlt3::gfx::kDtCalcRect;
using vlt3::gfx::kDtCenter;
using vlt3::gfx::kDtEndEllipsis;
using vlt3::gfx::kDtNoClip;
using vlt3::gfx::kDtNoPrefix;
using vlt3::gfx::kDtRight;
using vlt3::gfx::kDtSingleLine;
using vlt3::gfx::kDtVCenter;
using vlt3::gfx::kDtWordBreak;
using vlt3::gfx::detail::AlphaWeight;
using vlt3::gfx::detail::Combine;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// `loaded` means a lookup was made, not that there is a picture, so a code point without one is
// not rendered again at every use.
struct Glyph : vlt3::gfx::RasterGlyph {
  bool loaded = false;
};

// One laid-out code point: what to draw and whether it carries a prefix underline.
struct Item {
  char32_t cp;
  bool underline;
};

// A half-open range of items with its width stored, so that alignment need not add up the advances
// again.
struct Line {
  std::size_t begin = 0;  // into Impl::items
  std::size_t end = 0;
  int width = 0;
};

// Decodes UTF-8; every byte that does not start a well-formed sequence (overlong forms,
// surrogates, values above U+10FFFF, cut sequences) becomes one U+FFFD.
void DecodeUtf8(const unsigned char* s, std::size_t n, std::vector<char32_t>* out) {
  out->clear();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out->push_back(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest value a sequence of this length may encode; anything lower is an overlong form.
    char32_t min = 0;
    // Lead bytes C0 and C1 could only start overlong forms, and those above F4 only values past
    // U+10FFFF, so both fall through to the replacement. As an example, E2 82 AC starts with 2,
    // becomes 0x82 and then 0x20AC.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
      min = 0x10000;
    } else {
      out->push_back(kReplacement);
      ++i;
      continue;
    }
    // The lead byte counts too: with three bytes left a sequence may have at most two more. This
    // also keeps the loop below inside the text.
    bool ok = n - i > static_cast<std::size_t>(extra);
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char c = s[i + static_cast<std::size_t>(k)];
      if ((c & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    // Only the lead byte is used up on failure, and the bytes after it are looked at afresh: E2 41
    // gives U+FFFD and then "A".
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out->push_back(kReplacement);
      ++i;
      continue;
    }
    out->push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
}

// Rounds down for negative values too, where plain division would round toward zero: 3 gives 1 and
// -3 gives -2. Text larger than its box is thus centred with the same rounding direction as text
// that fits.
long long FloorHalf(long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

struct LICE_CachedFont::Impl {
  std::unique_ptr<vlt3::gfx::GlyphFace> face;
  vlt3::gfx::FontRequest request;
  std::string path;
  int ascent = 0;
  int descent = 0;
  // Code points below 128 are found by index, the rest through the map. References into either
  // stay valid while other glyphs are added, because an unordered_map does not move its elements.
  std::array<Glyph, 128> ascii;
  std::unordered_map<char32_t, Glyph> others;
  // Scratch of one DrawText call, kept to spare allocations.
  std::vector<char32_t> decoded;
  std::vector<Item> items;
  std::vector<Line> lines;
  std::vector<Item> scratch;

  ~Impl() { Release(); }

  // Drops the face together with what was derived from it. `request` and `path` are left alone, so
  // callers set or clear those themselves.
  void Release() {
    face.reset();
    for (Glyph& g : ascii) g = Glyph{};
    others.clear();
    ascent = descent = 0;
  }

  static bool IsInvisible(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
  }

  const Glyph& GetGlyph(char32_t cp) {
    // Done before the lookup, since a tab is itself below 0x20 and would otherwise count as
    // invisible. It shares the space's cache entry.
    if (cp == '\t') cp = ' ';
    Glyph* g = nullptr;
    if (cp < 128) {
      g = &ascii[cp];
    } else {
      g = &others[cp];
    }
    if (g->loaded) return *g;
    // Set before the checks, so control characters and a missing face leave a default glyph in the
    // cache. Release clears such entries when a new face is set.
    g->loaded = true;
    if (face == nullptr || IsInvisible(cp)) return *g;
    face->Render(cp, g);
    return *g;
  }

  int Advance(char32_t cp) { return GetGlyph(cp).advance; }

  // The width is the plain sum of advances, with no kerning between pairs, and painting moves the
  // pen the same way. Measuring and drawing therefore agree.
  int Width(std::size_t begin, std::size_t end) {
    int w = 0;
    for (std::size_t i = begin; i < end; ++i) w += Advance(items[i].cp);
    return w;
  }

  // Fills `items` from the decoded text, taking out prefix ampersands unless told not to.
  void BuildItems(bool prefix) {
    items.clear();
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      const char32_t cp = decoded[i];
      // "&&" gives one plain ampersand, "&F" gives an underlined F, and a lone ampersand at the
      // end disappears. A line feed after an ampersand stays a line break and gets no underline.
      if (prefix && cp == '&') {
        if (i + 1 < decoded.size() && decoded[i + 1] == '&') {
          items.push_back({'&', false});
          ++i;
        } else if (i + 1 < decoded.size()) {
          items.push_back({decoded[i + 1], decoded[i + 1] != '\n'});
          ++i;
        }
        continue;
      }
      items.push_back({cp, false});
    }
  }

  // Breaks `items` into lines: at line feeds unless single line; with word breaks also at
  // spaces so that each line fits the width (a longer word stands alone).
  void BreakLines(unsigned flags, int max_width) {
    lines.clear();
    // Empty text has no lines at all, so its height is 0 and not one line.
    if (items.empty()) return;
    if (flags & kDtSingleLine) {
      lines.push_back({0, items.size(), Width(0, items.size())});
      return;
    }
    std::size_t para = 0;
    // The <= lets text that ends in a line feed produce a last, empty line: "a" plus a line feed
    // makes two lines.
    while (para <= items.size()) {
      std::size_t para_end = para;
      while (para_end < items.size() && items[para_end].cp != '\n') ++para_end;
      std::size_t content_end = para_end;
      // The carriage return of a CR LF pair, or one at the very end of the text, is left out of
      // the line and its width.
      if (content_end > para && items[content_end - 1].cp == '\r') --content_end;
      if (!(flags & kDtWordBreak)) {
        lines.push_back({para, content_end, Width(para, content_end)});
      } else {
        BreakParagraph(para, content_end, max_width);
      }
      if (para_end >= items.size()) break;
      para = para_end + 1;
    }
  }

  void BreakParagraph(std::size_t begin, std::size_t end, int max_width) {
    std::size_t line_begin = begin;
    while (true) {
      // Take words while they fit; the first word of a line is always taken.
      std::size_t pos = line_begin;
      std::size_t line_end = line_begin;
      int width = 0;
      bool first = true;
      // A word is measured with the spaces before it. With advances of 10 and max_width 50, "aa bb
      // cc" takes "aa" (20) and " bb" (50), but " cc" would make 80, so the line is "aa bb" and
      // the next starts at "cc".
      while (pos < end) {
        std::size_t word_end = pos;
        while (word_end < end && items[word_end].cp == ' ') ++word_end;
        while (word_end < end && items[word_end].cp != ' ') ++word_end;
        const int candidate = width + Width(pos, word_end);
        // Taking the first word regardless guarantees progress, so the outer loop ends even when
        // max_width is 0.
        if (!first && candidate > max_width) break;
        width = candidate;
        line_end = word_end;
        pos = word_end;
        first = false;
      }
      // An empty paragraph also gets its line here, which keeps blank lines in the text height.
      lines.push_back({line_begin, line_end, Width(line_begin, line_end)});
      // Spaces at the break belong to neither line.
      std::size_t next = line_end;
      while (next < end && items[next].cp == ' ') ++next;
      // Trailing spaces that did not fit are dropped here and do not start a line of their own.
      if (next >= end) break;
      line_begin = next;
    }
  }

  // Shortens a line that is wider than max_width: whole code points come off the end and
  // "..." goes on until it fits; the ellipsis alone when nothing fits, nothing when even the
  // ellipsis does not. The shortened line is moved to the end of `items`.
  void Ellipsize(Line* line, int max_width) {
    if (line->width <= max_width) return;
    const int dots = 3 * Advance('.');
    // Copied out first because the insertion below may reallocate `items`, and a vector must not
    // insert a range of itself.
    scratch.assign(items.begin() + static_cast<std::ptrdiff_t>(line->begin),
                   items.begin() + static_cast<std::ptrdiff_t>(line->end));
    std::size_t keep = 0;
    int kept_width = 0;
    if (dots <= max_width) {
      int prefix = 0;
      for (std::size_t i = 0; i < scratch.size(); ++i) {
        prefix += Advance(scratch[i].cp);
        // Room for the dots is counted at each step. With advances of 10, dots of 30 and max_width
        // 65, three code points are kept (30 + 30 = 60), as a fourth would make 70.
        if (prefix + dots > max_width) break;
        keep = i + 1;
        kept_width = prefix;
      }
    }
    // Appending leaves the ranges of the other lines valid; overwriting in place would not, as the
    // dots may need more items than were taken off.
    line->begin = items.size();
    if (dots <= max_width) {
      items.insert(items.end(), scratch.begin(),
                   scratch.begin() + static_cast<std::ptrdiff_t>(keep));
      for (int i = 0; i < 3; ++i) items.push_back({'.', false});
      line->width = kept_width + dots;
    } else {
      // The line becomes an empty range but stays in `lines`, so the text height does not change.
      line->width = 0;
    }
    line->end = items.size();
  }

  // Blends one glyph's coverage into the bitmap, cut to `clip`. The caller must keep `clip` within
  // the bitmap, because the pixel writes rely on it alone.
  void DrawGlyph(LICE_pixel* bits, int span, const RECT& clip, int pen_x, int baseline,
                 const Glyph& g, LICE_pixel color, int weight, int mode) {
    if (g.coverage.empty()) return;
    // `left` and `top` are offsets from the pen and the baseline, with y growing downward. The
    // sums are 64-bit because the pen may be near the int limits.
    const long long gx = static_cast<long long>(pen_x) + g.left;
    const long long gy = static_cast<long long>(baseline) + g.top;
    const long long x0 = std::max<long long>(gx, clip.left);
    const long long y0 = std::max<long long>(gy, clip.top);
    const long long x1 = std::min<long long>(gx + g.width, clip.right);
    const long long y1 = std::min<long long>(gy + g.height, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const bool copy_mode = (mode & LICE_BLIT_MODE_MASK) != LICE_BLIT_MODE_ADD;
    const vlt3::gfx::detail::SplitColor split(color);
    const int columns = static_cast<int>(x1 - x0);
    const std::uint32_t w_all = static_cast<std::uint32_t>(weight);
    for (long long y = y0; y < y1; ++y) {
      // Coverage is one byte a pixel in rows of g.width, so columns and rows cut off by the clip
      // are skipped in the start index.
      const std::uint8_t* cov =
          g.coverage.data() + static_cast<std::size_t>((y - gy) * g.width + (x0 - gx));
      LICE_pixel* out = bits + y * span + x0;
      if (copy_mode && weight >= 256) {
        for (int i = 0; i < columns; ++i) {
          const std::uint32_t c = cov[i];
          if (c == 0) continue;
          // Full coverage stores the colour word as it is. Otherwise c + (c >> 7) stretches 0..255
          // to 0..256.
          out[i] = c == 255 ? color : vlt3::gfx::detail::BlendToward(out[i], split, c + (c >> 7));
        }
      } else {
        for (int i = 0; i < columns; ++i) {
          const std::uint32_t c = cov[i];
          if (c == 0) continue;
          // Coverage and overall weight are multiplied: c = 255 at weight 128 gives (256 * 128) >>
          // 8 = 128, and c = 128 gives 64.
          const std::uint32_t w = ((c + (c >> 7)) * w_all) >> 8;
          out[i] = copy_mode ? vlt3::gfx::detail::BlendToward(out[i], split, w)
                             : Combine(out[i], color, static_cast<int>(w), mode);
        }
      }
    }
  }
};

LICE_CachedFont::LICE_CachedFont() : impl_(std::make_unique<Impl>()) {}

LICE_CachedFont::~LICE_CachedFont() = default;

bool LICE_CachedFont::SetFromRequest(const vlt3::gfx::FontRequest& request) {
#ifdef _WIN32
  std::unique_ptr<vlt3::gfx::GlyphFace> face = vlt3::gfx::GlyphFace::OpenFromRequest(request);
  // The new face is opened before the old one is released, so a failure leaves the font usable as
  // it was.
  if (face == nullptr) return false;
  impl_->Release();
  impl_->face = std::move(face);
  impl_->path.clear();
  impl_->ascent = impl_->face->Ascent();
  impl_->descent = impl_->face->Descent();
#else
  vlt3::gfx::FontFaceLocation location;
  if (request.pixel_height <= 0 || !vlt3::gfx::TryFindFontFace(request, &location)) return false;
  if (!SetFromFile(location.path, location.face_index, request.pixel_height)) return false;
#endif
  // SetFromFile has stored the face's own description by now; this puts the caller's request back
  // over it for GetRequest.
  impl_->request = request;
  return true;
}

#ifndef _WIN32
bool LICE_CachedFont::SetFromFile(const std::string& path, int face_index, int pixel_height) {
  std::unique_ptr<vlt3::gfx::GlyphFace> face =
      vlt3::gfx::GlyphFace::OpenFromFile(path, face_index, pixel_height);
  if (face == nullptr) return false;
  // Release must come before the new metrics are stored, since it sets ascent and descent to 0.
  impl_->Release();
  impl_->face = std::move(face);
  impl_->path = path;
  impl_->request = impl_->face->Described();
  impl_->ascent = impl_->face->Ascent();
  impl_->descent = impl_->face->Descent();
  return true;
}
#endif

void LICE_CachedFont::Clear() {
  impl_->Release();
  impl_->request = vlt3::gfx::FontRequest{};
  impl_->path.clear();
}

bool LICE_CachedFont::HasFace() const { return impl_->face != nullptr; }

const vlt3::gfx::FontRequest& LICE_CachedFont::GetRequest() const { return impl_->request; }

const std::string& LICE_CachedFont::GetFacePath() const { return impl_->path; }

int LICE_CachedFont::GetLineHeight() const { return impl_->ascent + impl_->descent; }

int LICE_CachedFont::GetAscent() const { return impl_->ascent; }

int LICE_CachedFont::GetDescent() const { return impl_->descent; }

bool LICE_CachedFont::GetGlyphMetrics(char32_t code_point, LICE_GlyphMetrics* out) {
  if (impl_->face == nullptr || out == nullptr) return false;
  const Glyph& g = impl_->GetGlyph(code_point);
  *out = LICE_GlyphMetrics{g.advance, g.left, g.top, g.width, g.height};
  return true;
}

// Returns the distance from the rectangle's top to the bottom of the text, or 0 without a face,
// text or rectangle. A negative length means the text ends at its null byte.
int LICE_CachedFont::DrawText(LICE_IBitmap* bitmap, const char* text, int length, RECT* rect,
                              unsigned flags) {
  Impl& m = *impl_;
  if (m.face == nullptr || rect == nullptr || text == nullptr) return 0;
  const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  DecodeUtf8(reinterpret_cast<const unsigned char*>(text), n, &m.decoded);
  m.BuildItems((flags & kDtNoPrefix) == 0);
  const long long rect_width = static_cast<long long>(rect->right) - rect->left;
  // A rectangle with right before left counts as width 0, and the cap keeps the value within an
  // int.
  const int max_width = static_cast<int>(std::clamp<long long>(rect_width, 0, 1 << 30));
  m.BreakLines(flags, max_width);
  if (flags & kDtEndEllipsis) {
    // Runs after line breaking because it needs the finished widths, and before measuring so that
    // the text width reflects the shortened lines.
    for (Line& line : m.lines) m.Ellipsize(&line, max_width);
  }
  const int line_height = m.ascent + m.descent;
  int text_width = 0;
  for (const Line& line : m.lines) text_width = std::max(text_width, line.width);
  const int text_height = static_cast<int>(m.lines.size()) * line_height;
  if (flags & kDtCalcRect) {
    // Measuring moves only the right and bottom edges, keeps the origin, and returns before any
    // painting.
    rect->right = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(rect->left) + text_width, INT32_MIN, INT32_MAX));
    rect->bottom = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(rect->top) + text_height, INT32_MIN, INT32_MAX));
    return text_height;
  }
  long long top = rect->top;
  const long long rect_height = static_cast<long long>(rect->bottom) - rect->top;
  // Vertical alignment applies to single-line text only; other text starts at the rectangle's top.
  if (flags & kDtSingleLine) {
    if (flags & kDtVCenter) {
      top = rect->top + FloorHalf(rect_height - line_height);
    } else if (flags & kDtBottom) {
      top = static_cast<long long>(rect->bottom) - line_height;
    }
  }
  // The alignment offset is part of the result: a 16-pixel line centred in a height of 40 starts
  // at 12 and gives 28.
  const int result =
      static_cast<int>(std::clamp<long long>(top - rect->top + text_height, INT32_MIN, INT32_MAX));
  // The result is already known here, so a call without a usable bitmap still returns it.
  if (bitmap == nullptr || m.lines.empty()) return result;
  LICE_pixel* bits = bitmap->getBits();
  const int bw = bitmap->getWidth();
  const int bh = bitmap->getHeight();
  if (bits == nullptr || bw <= 0 || bh <= 0) return result;
  RECT clip{0, 0, bw, bh};
  // The no-clip flag lifts only the rectangle's limits. The bitmap's own bounds stay in `clip`,
  // which keeps the writes inside its pixels.
  if (!(flags & kDtNoClip)) {
    clip.left = std::max(clip.left, rect->left);
    clip.top = std::max(clip.top, rect->top);
    clip.right = std::min(clip.right, rect->right);
    clip.bottom = std::min(clip.bottom, rect->bottom);
  }
  if (clip.left >= clip.right || clip.top >= clip.bottom) return result;
  const int span = bitmap->getRowSpan();
  const int weight = AlphaWeight(combine_alpha_);
  for (std::size_t li = 0; li < m.lines.size(); ++li) {
    const Line& line = m.lines[li];
    long long x = rect->left;
    if (flags & kDtRight) {
      x = static_cast<long long>(rect->right) - line.width;
    } else if (flags & kDtCenter) {
      // A line wider than the rectangle gets a negative offset and sticks out on both sides, to be
      // cut by the clip.
      x = rect->left + FloorHalf(rect_width - line.width);
    }
    const long long line_top = top + static_cast<long long>(li) * line_height;
    // Lines run downward, so the first one below the clip ends the work, while one above it is
    // merely skipped.
    if (line_top >= clip.bottom) break;
    if (line_top + line_height <= clip.top) continue;
    // The background is filled before the glyphs of its line, and also when the text weight is 0.
    // It covers the line's own width, not the whole rectangle.
    if (bk_mode_ == LICE_BKMODE_OPAQUE) {
      const long long l = std::max<long long>(x, clip.left);
      const long long r = std::min<long long>(x + line.width, clip.right);
      const long long t = std::max<long long>(line_top, clip.top);
      const long long b = std::min<long long>(line_top + line_height, clip.bottom);
      for (long long y = t; y < b && l < r; ++y) {
        std::fill(bits + y * span + l, bits + y * span + r, bk_color_);
      }
    }
    if (weight <= 0) continue;
    const long long baseline = line_top + m.ascent;
    long long pen = x;
    for (std::size_t i = line.begin; i < line.end && pen < clip.right; ++i) {
      const Glyph& g = m.GetGlyph(m.items[i].cp);
      // Skips glyphs that end left of the clip. The range test keeps the pen's cast to int from
      // changing its value.
      if (pen + g.left + g.width > clip.left && pen > INT32_MIN && pen < INT32_MAX) {
        m.DrawGlyph(bits, span, clip, static_cast<int>(pen), static_cast<int>(baseline), g,
                    text_color_, weight, combine_mode_);
      }
      if (m.items[i].underline) {
        // The underline lies one row below the baseline and spans the glyph's advance. It is
        // clipped on its own, so it can show where the glyph itself is cut off.
        const long long uy = baseline + 1;
        if (uy >= clip.top && uy < clip.bottom) {
          const long long l = std::max<long long>(pen, clip.left);
          const long long r = std::min<long long>(pen + g.advance, clip.right);
          for (long long ux = l; ux < r; ++ux) {
            bits[uy * span + ux] =
                Combine(bits[uy * span + ux], text_color_, weight, combine_mode_);
          }
        }
      }
      // The pen also moves past glyphs that were not drawn, so clipping on the left does not shift
      // the rest of the line.
      pen += g.advance;
    }
  }
  return result;
}
