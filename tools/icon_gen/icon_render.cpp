/*
 * Turns a line-based text description of shapes into a small white icon whose alpha holds the
 * coverage. Each line is stripped of its comment, split into words, checked against a table of
 * commands and drawn at once onto an enlarged canvas, so later lines paint over earlier ones. When
 * the text is used up, the canvas is averaged down to the icon size. The first bad line stops the
 * work and gives a result with no bitmap and an error.
 */
#include "icon_gen/icon_render.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/draw.h"

namespace vlt3::gfx {

namespace {

constexpr double kScale = kIconOversampling;
constexpr int kBig = kIconSide * kIconOversampling;
constexpr LICE_pixel kWhite = 0xFFFFFFFFu;

// For commands with max_args of -1 the values after the minimum come in x, y pairs, hence the
// parity rule: stroke takes 3, 5, 7 and so on (a width, then points), and 4 is refused.
struct Arity {
  const char* name;
  int min_args;
  int max_args;  // -1: any count of the same parity as min_args
};

constexpr Arity kCommands[] = {
    {"stroke", 3, -1}, {"closed", 7, -1}, {"fill", 6, -1}, {"disc", 3, 3},   {"ring", 4, 4},
    {"arc", 6, 6},     {"rect", 4, 4},    {"rrect", 5, 5}, {"rframe", 6, 6},
};

// The whole word must be a number: "3px" stops before the end and is refused, and so are "inf" and
// "nan", which from_chars itself accepts. A leading plus sign is refused too.
bool TryParseNumber(std::string_view word, double* out) {
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, *out);
  return ec == std::errc() && ptr == end && std::isfinite(*out);
}

// Icon units to whole canvas pixels, rounded to the nearest: 0.1 becomes 1.6 and then 2. Pf keeps
// the fraction, for the calls that take float coordinates.
int Px(double v) { return static_cast<int>(std::lround(v * kScale)); }
float Pf(double v) { return static_cast<float>(v * kScale); }

void DrawStroke(LICE_IBitmap* bm, const std::vector<double>& a, bool closed, LICE_pixel color) {
  const double width = a[0];
  const std::size_t points = (a.size() - 1) / 2;
  // The index wraps at the number of points, which lets a closed shape join its last point to its
  // first: with 3 points, segment 2 runs from point 2 to point 0.
  auto x = [&](std::size_t i) { return Pf(a[1 + 2 * (i % points)]); };
  auto y = [&](std::size_t i) { return Pf(a[2 + 2 * (i % points)]); };
  // A single point has no segments and would draw nothing, so it is drawn as a line of zero
  // length.
  if (points == 1) {
    LICE_ThickLine(bm, x(0), y(0), x(0), y(0), Pf(width), color, 1.0f, LICE_BLIT_MODE_COPY);
    return;
  }
  const std::size_t segments = closed ? points : points - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    LICE_ThickLine(bm, x(i), y(i), x(i + 1), y(i + 1), Pf(width), color, 1.0f, LICE_BLIT_MODE_COPY);
  }
}

// Indexes the values without checking their number, so the caller must have matched them against
// kCommands first. A new command needs both a table row and a branch here; with the row alone it
// would be accepted and draw nothing.
void Draw(LICE_IBitmap* bm, std::string_view name, const std::vector<double>& a, LICE_pixel color) {
  constexpr int kCopy = LICE_BLIT_MODE_COPY;
  if (name == "stroke" || name == "closed") {
    DrawStroke(bm, a, name == "closed", color);
  } else if (name == "fill") {
    std::vector<float> xs, ys;
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
      xs.push_back(Pf(a[i]));
      ys.push_back(Pf(a[i + 1]));
    }
    LICE_FillPolygon(bm, xs.data(), ys.data(), static_cast<int>(xs.size()), color, 1.0f, kCopy,
                     LICE_FILL_WINDING);
  } else if (name == "disc") {
    // The circle call puts pixel centres on whole numbers; the canvas puts them on halves.
    LICE_FillCircle(bm, Pf(a[0]) - 0.5f, Pf(a[1]) - 0.5f, Pf(a[2]), color, 1.0f, kCopy, false);
  } else if (name == "ring") {
    // The given radius is that of the middle of the line, so the box grows by half the width:
    // radius 6 and width 2 give an outer radius of 7.
    const double outer = a[2] + a[3] / 2;
    LICE_FrameEllipse(bm, Px(a[0] - outer), Px(a[1] - outer), Px(a[0] + outer), Px(a[1] + outer),
                      Px(a[3]), color, 1.0f, kCopy);
  } else if (name == "arc") {
    const double step = 2.0;
    const double a0 = a[4];
    const double a1 = a[5];
    // The arc is drawn as straight pieces of at most 2 degrees: a sweep of 90 takes 45 pieces, one
    // of 91 takes 46. Taking the absolute value allows an end angle below the start, and the
    // minimum of 1 avoids dividing by zero when both are equal.
    const int count = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / step)));
    auto point = [&](int i, float* px, float* py) {
      const double t = (a0 + (a1 - a0) * i / count) * std::numbers::pi / 180.0;
      *px = Pf(a[0] + a[2] * std::cos(t));
      *py = Pf(a[1] + a[2] * std::sin(t));
    };
    for (int i = 0; i < count; ++i) {
      float x1, y1, x2, y2;
      point(i, &x1, &y1);
      point(i + 1, &x2, &y2);
      LICE_ThickLine(bm, x1, y1, x2, y2, Pf(a[3]), color, 1.0f, kCopy);
    }
  } else if (name == "rect") {
    // Width and height are differences of rounded edges, not rounded sizes, so two rectangles that
    // share an edge coordinate meet without a gap or overlap.
    LICE_FillRect(bm, Px(a[0]), Px(a[1]), Px(a[2]) - Px(a[0]), Px(a[3]) - Px(a[1]), color, 1.0f,
                  kCopy);
  } else if (name == "rrect") {
    LICE_FillRoundRect(bm, Px(a[0]), Px(a[1]), Px(a[2]), Px(a[3]), Px(2 * a[4]), Px(2 * a[4]),
                       color, 1.0f, kCopy);
  } else if (name == "rframe") {
    // As with the ring, the values describe the middle of the line. The outer corner radius grows
    // by the same half width, and is doubled because the call takes corner diameters: radius 2 and
    // width 1 give 5 units, or 80 canvas pixels.
    const double half = a[5] / 2;
    LICE_FrameRoundRect(bm, Px(a[0] - half), Px(a[1] - half), Px(a[2] + half), Px(a[3] + half),
                        Px(2 * (a[4] + half)), Px(2 * (a[4] + half)), Px(a[5]), color, 1.0f, kCopy);
  }
}

// The words are views into the given line, so the source text must outlive them. Carriage returns
// count as blanks, which makes CR LF files work.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

IconRenderResult RenderIconSource(std::string_view source) {
  IconRenderResult result;
  LICE_MemBitmap big(kBig, kBig);
  int line_number = 0;
  int shapes = 0;
  while (!source.empty()) {
    // Counted before blank and comment lines are skipped, so that error messages match the line
    // numbers of an editor.
    ++line_number;
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    LICE_pixel color = kWhite;
    if (words[0] == "erase") {
      // Drawn in copy mode, a zero colour replaces what is there, alpha included, and so cuts a
      // hole in the shapes drawn before it. Dropping the word lets the rest of the line parse like
      // any other shape.
      color = 0;
      words.erase(words.begin());
      if (words.empty()) return {nullptr, where + "erase needs a shape"};
    }
    const Arity* arity = nullptr;
    for (const Arity& a : kCommands) {
      if (words[0] == a.name) arity = &a;
    }
    if (arity == nullptr) return {nullptr, where + "unknown command " + std::string(words[0])};
    std::vector<double> args;
    for (std::size_t i = 1; i < words.size(); ++i) {
      double v = 0;
      if (!TryParseNumber(words[i], &v)) {
        return {nullptr, where + "not a number: " + std::string(words[i])};
      }
      args.push_back(v);
    }
    const int count = static_cast<int>(args.size());
    const bool fits = arity->max_args < 0
                          ? count >= arity->min_args && (count - arity->min_args) % 2 == 0
                          : count == arity->min_args;
    if (!fits) return {nullptr, where + "wrong number of values for " + std::string(words[0])};
    Draw(&big, words[0], args, color);
    ++shapes;
  }
  if (shapes == 0) return {nullptr, "no shapes"};
  // Average each block of the large drawing into one pixel's coverage.
  auto small = std::make_unique<LICE_MemBitmap>(kIconSide, kIconSide);
  const LICE_pixel* bits = big.getBits();
  for (int y = 0; y < kIconSide; ++y) {
    for (int x = 0; x < kIconSide; ++x) {
      unsigned sum = 0;
      for (int by = 0; by < kIconOversampling; ++by) {
        // Steps through the canvas with its width as the row stride, so this relies on rows
        // without padding.
        const LICE_pixel* row = bits + (y * kIconOversampling + by) * kBig + x * kIconOversampling;
        for (int bx = 0; bx < kIconOversampling; ++bx) sum += LICE_GETA(row[bx]);
      }
      const unsigned count = kIconOversampling * kIconOversampling;
      // Adding half the count rounds to the nearest: 128 of 256 samples at full alpha sum to
      // 32640, which gives 128 instead of 127.
      const unsigned alpha = (sum + count / 2) / count;
      small->getBits()[y * kIconSide + x] = alpha == 0 ? 0u : LICE_RGBA(255, 255, 255, alpha);
    }
  }
  result.bitmap = std::move(small);
  return result;
}

}  // namespace vlt3::gfx
