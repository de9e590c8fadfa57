/*
 * Checks how LICE_CachedFont finds faces, measures text and draws it. No pictures or pixel widths
 * are stored: expected widths are sums of the font's own glyph advances, and expected pixels come
 * from drawing an equivalent text or from a second font. With kDtCalcRect, DrawText measures into
 * the rectangle and needs no bitmap; without it, it draws, and the tests look at the box around
 * the ink or count differing pixels. Most tests need DejaVu Sans to be installed.
 */
#include "platform/gfx/cached_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gfx/gfx_test_support.h"
#include "platform/gfx/draw.h"

namespace {

using namespace vlt3::gfx;  // the kDt* flags

// FindInk counts anything but this exact value as ink, so a bitmap must be cleared to it before
// drawing. The zero pixels of an uncleared bitmap would count as ink.
constexpr LICE_pixel kPaper = LICE_RGBA(0, 0, 0, 255);
constexpr LICE_pixel kInk = LICE_RGBA(255, 255, 255, 255);

struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // exclusive right and bottom
  // While this is false the four sides are just zeros and mean nothing; test it before comparing
  // them.
  bool any = false;
};

InkBox FindInk(const LICE_IBitmap& bm) {
  InkBox box;
  for (int y = 0; y < bm.getHeight(); ++y) {
    for (int x = 0; x < bm.getWidth(); ++x) {
      if (LICE_GetPixel(&bm, x, y) == kPaper) continue;
      // The first ink pixel replaces the default box, whose zero left and top would otherwise win
      // each min below. A single pixel at (12, 7) gives 12, 7, 13, 8.
      if (!box.any) box = InkBox{x, y, x + 1, y + 1, true};
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

// A font with its face loaded and white text. A failed load is reported but still returns the
// font, without a face, so the failures that follow in the test stem from it.
std::unique_ptr<LICE_CachedFont> MakeFont(const std::string& family, int px, int weight = 400,
                                          bool mono = false) {
  auto font = std::make_unique<LICE_CachedFont>();
  FontRequest request;
  request.family = family;
  request.pixel_height = px;
  request.weight = weight;
  request.fixed_pitch = mono;
  EXPECT_TRUE(font->SetFromRequest(request)) << family;
  font->SetTextColor(kInk);
  return font;
}

// The font's own advance sum over the code points of valid UTF-8 (tests pass U+FFFD for bad
// bytes themselves).
int AdvanceSum(LICE_CachedFont& font, const std::u32string& text) {
  // A plain sum without kerning between pairs. Comparing it with DrawText holds the layout to the
  // same rule.
  int sum = 0;
  for (const char32_t cp : text) {
    LICE_GlyphMetrics m;
    EXPECT_TRUE(font.GetGlyphMetrics(cp, &m));
    sum += m.advance;
  }
  return sum;
}

// The same text twice: the bytes handed to DrawText and the code points its decoder must make of
// them. The two have to be changed together.
struct TextCase {
  const char* utf8;
  std::u32string code_points;
};

// Bad input counts one U+FFFD for each byte, not for each broken sequence: FF C0 AF gives three,
// and a character cut short after E2 96 gives two. The valid entries cover code points of one, two
// and three bytes.
const TextCase kTexts[] = {
    {"Cue 12 / Sequence", U"Cue 12 / Sequence"},
    {"Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m", U"Caf\u00E9 \u00C5ngstr\u00F6m"},
    {"\xE2\x96\xB8 Timecode", U"\u25B8 Timecode"},
    {"\xE2\x8A\x98", U"\u2298"},
    {"bad \xFF\xC0\xAF end \xE2\x96", U"bad \uFFFD\uFFFD\uFFFD end \uFFFD\uFFFD"},
    // An overlong slash and a surrogate: each byte is one replacement.
    {"x\xE0\x80\xAFy\xED\xA0\x80", U"x\uFFFD\uFFFD\uFFFDy\uFFFD\uFFFD\uFFFD"},
};

TEST(CachedFont, FindsTheThemeFacesThroughFontconfig) {
  FontFaceLocation sans, bold, mono;
  ASSERT_TRUE(TryFindFontFace({"DejaVu Sans", 13, 400}, &sans));
  ASSERT_TRUE(TryFindFontFace({"DejaVu Sans", 13, 700}, &bold));
  ASSERT_TRUE(TryFindFontFace({"DejaVu Sans Mono", 12, 400, false, true}, &mono));
  // Matching up to the extension tells the regular face from a file such as DejaVuSans-Bold.ttf,
  // which the family name alone would also match.
  EXPECT_NE(sans.path.find("DejaVuSans.ttf"), std::string::npos) << sans.path;
  EXPECT_NE(bold.path.find("Bold"), std::string::npos) << bold.path;
  EXPECT_NE(mono.path.find("Mono"), std::string::npos) << mono.path;
  // A family that is not installed still gets a face.
  FontFaceLocation fallback;
  EXPECT_TRUE(TryFindFontFace({"Helvetica Neue", 13, 400}, &fallback));
}

TEST(CachedFont, CalcRectIsTheAdvanceExtentAndHoldsTheInk) {
  auto font = MakeFont("DejaVu Sans", 13);
  for (const TextCase& text : kTexts) {
    SCOPED_TRACE(text.utf8);
    // Starts empty at (10, 10), away from the origin, so that the size has to be taken as a
    // difference and the corner can be shared with the drawing below.
    RECT calc{10, 10, 10, 10};
    const int height =
        font->DrawText(nullptr, text.utf8, -1, &calc, kDtCalcRect | kDtSingleLine | kDtNoPrefix);
    EXPECT_EQ(calc.right - calc.left, AdvanceSum(*font, text.code_points));
    EXPECT_EQ(calc.bottom - calc.top, font->GetLineHeight());
    EXPECT_EQ(height, font->GetLineHeight());
    LICE_MemBitmap bm(300, 40);
    LICE_Clear(&bm, kPaper);
    // The same corner as the measured rectangle but much wider, so clipping does not hide ink that
    // runs past the measured width.
    RECT draw{10, 10, 290, 30};
    font->DrawText(&bm, text.utf8, -1, &draw, kDtSingleLine | kDtNoPrefix);
    const InkBox ink = FindInk(bm);
    ASSERT_TRUE(ink.any);
    // A glyph may reach slightly outside its advance, so one pixel is allowed at the sides. Above
    // and below there is no allowance: lines stacked by the line height must not touch each
    // other's ink.
    EXPECT_GE(ink.left, calc.left - 1);
    EXPECT_LE(ink.right, calc.right + 1);
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.bottom, calc.bottom);
  }
}

TEST(CachedFont, AlignmentsPlaceTheTextAsMeasured) {
  auto font = MakeFont("DejaVu Sans", 13);
  for (const TextCase& text : kTexts) {
    SCOPED_TRACE(text.utf8);
    const int width = AdvanceSum(*font, text.code_points);
    const RECT box{4, 3, 204, 43};
    auto ink_for = [&](unsigned flags) {
      LICE_MemBitmap bm(210, 50);
      LICE_Clear(&bm, kPaper);
      // DrawText takes the rectangle by pointer and may write to it, so each call gets a fresh
      // copy of box.
      RECT r = box;
      font->DrawText(&bm, text.utf8, -1, &r, flags | kDtSingleLine | kDtNoPrefix);
      return FindInk(bm);
    };
    const InkBox left = ink_for(kDtLeft);
    const InkBox centre = ink_for(kDtCenter | kDtVCenter);
    const InkBox right = ink_for(kDtRight | kDtBottom);
    const int box_width = box.right - box.left;
    const int box_height = box.bottom - box.top;
    // Ink starts a little to the side of where the text is placed, by an amount that depends on
    // the first glyph. Taking the difference of two placements of the same text cancels it and
    // leaves the offset alone: in the 200-pixel box a width of 51 gives (200 - 51) / 2 = 74.
    EXPECT_EQ(centre.left - left.left, (box_width - width) / 2);
    EXPECT_EQ(right.left - left.left, box_width - width);
    EXPECT_EQ(centre.top - left.top, (box_height - font->GetLineHeight()) / 2);
    EXPECT_EQ(right.top - left.top, box_height - font->GetLineHeight());
  }
}

// Sides at opposite ends of the int range centre the text as a small rectangle with the same
// centre does, without overflowing on the way.
TEST(CachedFont, CentringInExtremeRectanglesMatchesASmallOne) {
  auto font = MakeFont("DejaVu Sans", 13);
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  // In each pair both rectangles have sides that add up to -1, so they share a centre, and both
  // widths are odd, so halving rounds alike. The difference kMax - kMin is 4294967295, which an
  // int cannot hold. The second pair has its sides swapped.
  const std::pair<RECT, RECT> cases[] = {
      {RECT{kMin, kMin, kMax, kMax}, RECT{-100, -100, 99, 99}},
      {RECT{kMax, kMax, kMin, kMin}, RECT{99, 99, -100, -100}},
  };
  for (const auto& [extreme, small] : cases) {
    SCOPED_TRACE(::testing::Message() << extreme.left << "," << extreme.top);
    auto ink_in = [&](RECT r) {
      LICE_MemBitmap bm(40, 20);
      LICE_Clear(&bm, kPaper);
      // The swapped rectangles enclose nothing, so clipping to them would leave no ink to compare.
      // The centre lies at the bitmap's corner, and just the part of the text right of and below
      // it is visible.
      font->DrawText(&bm, "Cue 7", -1, &r, kDtSingleLine | kDtCenter | kDtVCenter | kDtNoClip);
      return FindInk(bm);
    };
    const InkBox expected = ink_in(small);
    const InkBox got = ink_in(extreme);
    // Two empty boxes would compare equal and prove nothing.
    ASSERT_TRUE(expected.any);
    EXPECT_EQ(std::tie(got.left, got.top, got.right, got.bottom, got.any),
              std::tie(expected.left, expected.top, expected.right, expected.bottom, expected.any));
  }
}

// The longest whole-code-point prefix that fits with "..." after it, from the font's advances.
std::u32string ExpectedEllipsis(LICE_CachedFont& font, const std::u32string& text, int max) {
  // Text that fits is kept whole and gets no dots, even if it fills the width exactly.
  if (AdvanceSum(font, text) <= max) return text;
  const int dots = AdvanceSum(font, U"...");
  // If not even the dots fit, nothing is left, rather than one or two dots.
  if (dots > max) return U"";
  std::u32string kept;
  for (const char32_t cp : text) {
    // Room for the dots is counted before a code point is accepted. With advances of 8, dots of 12
    // together and a width of 30, two are kept (16 + 12 = 28), since a third would need 36.
    if (AdvanceSum(font, kept + cp) + dots > max) break;
    kept += cp;
  }
  return kept + U"...";
}

// Encodes code points up to U+FFFF, which the entries of kTexts stay within; there is no four-byte
// form here.
std::string ToUtf8(const std::u32string& text) {
  std::string out;
  for (const char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two bytes: U+00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes: U+25B8 becomes E2 96 B8.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

TEST(CachedFont, EllipsisFitsAndNeverSplitsACharacter) {
  auto font = MakeFont("DejaVu Sans", 13);
  for (const TextCase& text : kTexts) {
    const int full = AdvanceSum(*font, text.code_points);
    // From a width too small for the dots up to the exact width of the text; full - 1 is the
    // widest that still forces a cut.
    for (const int max : {1, full / 3, full / 2, full - 1, full}) {
      SCOPED_TRACE(std::string(text.utf8) + " in " + std::to_string(max));
      const std::u32string expected = ExpectedEllipsis(*font, text.code_points, max);
      const unsigned flags = kDtSingleLine | kDtNoPrefix;
      RECT calc{0, 0, max, 20};
      font->DrawText(nullptr, text.utf8, -1, &calc, flags | kDtEndEllipsis | kDtCalcRect);
      EXPECT_LE(calc.right, max);
      // The measured width is that of the shortened text, not the width that was offered. When
      // nothing fits it is 0.
      EXPECT_EQ(calc.right, AdvanceSum(*font, expected));
      LICE_MemBitmap drawn(200, 20), reference(200, 20);
      LICE_Clear(&drawn, kPaper);
      LICE_Clear(&reference, kPaper);
      RECT r{0, 0, max, 20};
      font->DrawText(&drawn, text.utf8, -1, &r, flags | kDtEndEllipsis);
      // As narrow as the rectangle above, so both drawings are clipped alike and the shortening is
      // the one thing that could differ.
      RECT wide{0, 0, max, 20};
      font->DrawText(&reference, ToUtf8(expected), &wide, flags);
      EXPECT_EQ(vlt3::gfx::testing::CountDifferences(drawn, reference), 0);
    }
  }
}

TEST(CachedFont, WordBreakHeightIsLinesTimesLineHeight) {
  auto font = MakeFont("DejaVu Sans", 13);
  const int word = AdvanceSum(*font, U"alpha");
  const int space = AdvanceSum(*font, U" ");
  const int lh = font->GetLineHeight();
  // The number of lines expected at this width, and the width of the widest of them, which the
  // measured rectangle must shrink or grow to.
  struct Case {
    const char* text;
    int width;
    int lines;
    int widest;
  };
  // The first three widths are exact fits, so a line as wide as the rectangle must not break. The
  // space at a break counts for neither line: at one word's width the widest line is one word. In
  // the last entry CR LF is a single break and the second line feed leaves an empty line, which
  // has full height.
  const Case cases[] = {
      {"alpha alpha alpha", 2 * word + space, 2, 2 * word + space},
      {"alpha alpha alpha", 3 * word + 2 * space, 1, 3 * word + 2 * space},
      {"alpha alpha alpha", word, 3, word},
      // A word longer than the width stands alone on its line.
      {"alpha alpha", word / 2, 2, word},
      {"alpha\nalpha alpha", 10 * word, 2, 2 * word + space},
      {"alpha\r\n\nalpha", 10 * word, 3, word},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    // The bottom starts at 0, so the height comes from the text and not from the rectangle.
    RECT r{0, 0, c.width, 0};
    const int height = font->DrawText(nullptr, c.text, -1, &r, kDtWordBreak | kDtCalcRect);
    EXPECT_EQ(height, c.lines * lh);
    EXPECT_EQ(r.bottom, c.lines * lh);
    EXPECT_EQ(r.right, c.widest);
  }
  // Without word breaks only line feeds break; single line keeps one line.
  RECT r{0, 0, 5, 0};
  // The rectangle is just 5 wide, yet without kDtWordBreak the width breaks nothing and the one
  // line feed makes two lines.
  EXPECT_EQ(font->DrawText(nullptr, "alpha alpha\nalpha", -1, &r, kDtCalcRect), 2 * lh);
  EXPECT_EQ(font->DrawText(nullptr, "alpha\nalpha", -1, &r, kDtCalcRect | kDtSingleLine), lh);
}

TEST(CachedFont, InvalidBytesDrawTheReplacementAndLengthIsHonoured) {
  auto font = MakeFont("DejaVu Sans", 13);
  auto draw = [&](const char* text, int length) {
    auto bm = std::make_unique<LICE_MemBitmap>(120, 20);
    LICE_Clear(bm.get(), kPaper);
    RECT r{0, 0, 120, 20};
    font->DrawText(bm.get(), text, length, &r, kDtSingleLine | kDtNoPrefix);
    return bm;
  };
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the b would become part of \xFF.
  const auto bad = draw(
      "a\xFF"
      "b",
      -1);
  const auto replaced = draw(
      "a\xEF\xBF\xBD"
      "b",
      -1);
  EXPECT_EQ(vlt3::gfx::testing::CountDifferences(*bad, *replaced), 0);
  // A buffer without a terminating zero, cut inside a character: read exactly its length.
  const std::string source = "x\xE2\x96\xB8";
  // Exactly three bytes on the heap: x and the first two bytes of a three-byte character. A
  // decoder that reads on for the third leaves the allocation, which a memory checker reports.
  auto exact = std::make_unique<char[]>(3);
  std::copy(source.begin(), source.begin() + 3, exact.get());
  const auto cut = draw(exact.get(), 3);
  // The two bytes left of the cut character become one replacement each.
  const auto two = draw("x\xEF\xBF\xBD\xEF\xBF\xBD", -1);
  EXPECT_EQ(vlt3::gfx::testing::CountDifferences(*cut, *two), 0);
}

TEST(CachedFont, PrefixAmpersandsUnlessNoPrefix) {
  auto font = MakeFont("DejaVu Sans", 13);
  RECT r{0, 0, 0, 0};
  // A single & is dropped and marks the next letter; && stands for one & in the text.
  font->DrawText(nullptr, "&File && more", -1, &r, kDtCalcRect | kDtSingleLine);
  EXPECT_EQ(r.right, AdvanceSum(*font, U"File & more"));
  font->DrawText(nullptr, "&File && more", -1, &r, kDtCalcRect | kDtSingleLine | kDtNoPrefix);
  EXPECT_EQ(r.right, AdvanceSum(*font, U"&File && more"));
  // A trailing ampersand prefixes nothing; the longer text just measured is still in the
  // font's scratch past this one's end.
  font->DrawText(nullptr, "Save &", -1, &r, kDtCalcRect | kDtSingleLine);
  EXPECT_EQ(r.right, AdvanceSum(*font, U"Save "));
  // The prefixed letter is underlined: more ink below the baseline than without the prefix.
  LICE_MemBitmap with(80, 20), without(80, 20);
  LICE_Clear(&with, kPaper);
  LICE_Clear(&without, kPaper);
  RECT a{0, 0, 80, 20}, b{0, 0, 80, 20};
  font->DrawText(&with, "&File", -1, &a, kDtSingleLine);
  font->DrawText(&without, "File", -1, &b, kDtSingleLine | kDtNoPrefix);
  EXPECT_GT(vlt3::gfx::testing::CountDifferences(with, without), 0);
  // The text starts at row 0, so the baseline is at GetAscent(). No letter of "File" goes below
  // it, so the underline is the lowest ink: it sits in row ascent + 1, and the exclusive bottom is
  // one more.
  EXPECT_EQ(FindInk(with).bottom, font->GetAscent() + 2);
}

// Nothing lands outside the rectangle: not a cut glyph, the opaque background of text that
// starts left of it, nor the prefix underline just below a cut baseline.
TEST(CachedFont, DrawingStaysInsideTheRectangle) {
  auto font = MakeFont("DejaVu Sans", 13);
  // The blue background differs from kPaper, so FindInk includes it and the checks below hold for
  // the background as well as the glyphs.
  font->SetBkMode(LICE_BKMODE_OPAQUE);
  font->SetBkColor(LICE_RGBA(0, 0, 90, 255));
  const int baseline = 5 + font->GetAscent();
  struct Case {
    RECT rect;
    unsigned flags;
    bool visible;
  };
  // In order: a rectangle too narrow for the text, one whose last row is the baseline so that the
  // underline falls just outside, right-aligned text that begins left of its rectangle, and text
  // that ends before the bitmap begins, which must leave no mark at all.
  const Case cases[] = {
      {RECT{10, 5, 15, 40}, 0, true},
      {RECT{10, 5, 110, baseline + 1}, 0, true},
      {RECT{30, 5, 60, 40}, kDtRight, true},
      {RECT{-300, 5, 100, 40}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                      << "," << c.rect.bottom);
    LICE_MemBitmap bm(120, 40);
    LICE_Clear(&bm, kPaper);
    RECT r = c.rect;
    font->DrawText(&bm, "&Wiggly cue", -1, &r, c.flags | kDtSingleLine);
    const InkBox ink = FindInk(bm);
    EXPECT_EQ(ink.any, c.visible);
    // Without ink the box is all zeros, and its top of 0 would fail against the rectangle's top of
    // 5.
    if (!ink.any) continue;
    EXPECT_GE(ink.left, std::max(0, c.rect.left));
    EXPECT_GE(ink.top, c.rect.top);
    EXPECT_LE(ink.right, c.rect.right);
    EXPECT_LE(ink.bottom, c.rect.bottom);
  }
}

TEST(CachedFont, ANewSizeRemeasuresEveryGlyph) {
  auto font = MakeFont("DejaVu Sans", 13);
  RECT small{0, 0, 0, 0};
  // Measuring at 13 pixels first makes the font look up these glyphs, so stale metrics would show
  // after the change of size.
  font->DrawText(nullptr, "Cue 12", -1, &small, kDtCalcRect | kDtSingleLine);
  FontRequest larger;
  larger.family = "DejaVu Sans";
  larger.pixel_height = 26;
  ASSERT_TRUE(font->SetFromRequest(larger));
  // The reference never had another size, so anything the first font kept from its old one appears
  // as a difference.
  auto fresh = MakeFont("DejaVu Sans", 26);
  RECT got{0, 0, 0, 0}, expected{0, 0, 0, 0};
  font->DrawText(nullptr, "Cue 12", -1, &got, kDtCalcRect | kDtSingleLine);
  fresh->DrawText(nullptr, "Cue 12", -1, &expected, kDtCalcRect | kDtSingleLine);
  EXPECT_GT(got.right, small.right);
  EXPECT_EQ(std::tie(got.right, got.bottom), std::tie(expected.right, expected.bottom));
  LICE_MemBitmap a(120, 40), b(120, 40);
  RECT ra{0, 0, 120, 40}, rb{0, 0, 120, 40};
  font->DrawText(&a, "Cue 12", -1, &ra, kDtSingleLine);
  fresh->DrawText(&b, "Cue 12", -1, &rb, kDtSingleLine);
  // Equal sizes do not prove equal glyph images, so the pixels are compared too. This also needs
  // the text colour, set before the change of size, to survive it.
  EXPECT_EQ(vlt3::gfx::testing::CountDifferences(a, b), 0);
}

TEST(CachedFont, ColourBackgroundAndCombineMode) {
  auto font = MakeFont("DejaVu Sans Mono", 12, 400, true);
  LICE_MemBitmap bm(60, 20);
  LICE_Clear(&bm, kPaper);
  font->SetBkMode(LICE_BKMODE_OPAQUE);
  font->SetBkColor(LICE_RGBA(0, 0, 90, 255));
  font->SetTextColor(LICE_RGBA(0, 200, 0, 255));
  RECT r{2, 2, 60, 20};
  font->DrawText(&bm, "ab", -1, &r, kDtSingleLine);
  const int width = AdvanceSum(*font, U"ab");
  // The background fills the advance width by the line height exactly: its first and last pixels
  // are blue, and the column right after it is still paper.
  EXPECT_EQ(LICE_GetPixel(&bm, 2, 2), LICE_RGBA(0, 0, 90, 255));
  EXPECT_EQ(LICE_GetPixel(&bm, 2 + width - 1, 2 + font->GetLineHeight() - 1),
            LICE_RGBA(0, 0, 90, 255));
  EXPECT_EQ(LICE_GetPixel(&bm, 2 + width, 2), kPaper);
  // Additive text at half alpha only ever adds half the colour.
  LICE_Clear(&bm, LICE_RGBA(100, 100, 100, 255));
  // With the background off, pixels between the glyphs keep their grey, and the text is the one
  // thing added.
  font->SetBkMode(LICE_BKMODE_TRANSPARENT);
  font->SetCombineMode(LICE_BLIT_MODE_ADD, 0.5f);
  font->DrawText(&bm, "ab", -1, &r, kDtSingleLine);
  unsigned most = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 60; ++x) {
      const LICE_pixel p = LICE_GetPixel(&bm, x, y);
      // The text colour has no red, so adding it must leave red alone everywhere.
      EXPECT_EQ(LICE_GETR(p), 100u);
      most = std::max(most, LICE_GETG(p));
    }
  }
  // A fully covered pixel gets 100 + 200 / 2 = 200. A lower maximum would mean no pixel was fully
  // covered or the alpha was applied twice; a higher one, that it was ignored.
  EXPECT_EQ(most, 200u);
}

TEST(CachedFont, KeepsItsOwnFaceWhateverHappensToOthers) {
  auto first = MakeFont("DejaVu Sans", 13);
  LICE_MemBitmap before(80, 20), after(80, 20);
  RECT r{0, 0, 80, 20};
  first->DrawText(&before, "Cue 7", -1, &r, kDtSingleLine);
  {
    // Another font of the same face comes and goes; a failed change keeps the face.
    auto second = MakeFont("DejaVu Sans", 13);
    // If clearing one font released something the other still uses, the drawing below would
    // change.
    second->Clear();
  }
  FontRequest impossible;
  impossible.family = "DejaVu Sans";
  impossible.pixel_height = 0;
  // A height of 0 and a file that does not exist are both refused. The font must then still draw
  // as before, so a new face may replace the old one only once it has loaded.
  EXPECT_FALSE(first->SetFromRequest(impossible));
  EXPECT_FALSE(first->SetFromFile("/nonexistent/font.ttf", 0, 13));
  EXPECT_TRUE(first->HasFace());
  first->DrawText(&after, "Cue 7", -1, &r, kDtSingleLine);
  EXPECT_EQ(vlt3::gfx::testing::CountDifferences(before, after), 0);
  // Without a face nothing is drawn or measured.
  first->Clear();
  RECT calc{0, 0, 0, 0};
  // The height returned is 0 and not an error value, so callers that add up heights need no
  // special case for a font without a face.
  EXPECT_EQ(first->DrawText(nullptr, "Cue 7", -1, &calc, kDtCalcRect), 0);
  EXPECT_EQ(first->GetLineHeight(), 0);
}

}  // namespace
