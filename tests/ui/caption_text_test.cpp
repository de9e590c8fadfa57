/*
 * Checks how captions are turned into text, measured and laid out glyph by glyph. Text is
 * upper-cased in ASCII, split into code points and drawn through a RecordingBackend, which keeps
 * the calls so that a test can compare text, rectangle, colour and flags. The expected positions
 * rest on a glyph width of 6 and a spacing that depends on the DPI. Several backends appear in one
 * test because each one accumulates its calls.
 */
#include "ui/caption_text.h"

#include <gtest/gtest.h>

#include "support/recording_backend.h"

namespace vlt3::ui {
namespace {

using test::RecordingBackend;
constexpr int kSmall = 6;  // recording width of one small glyph

TEST(CaptionTextTest, UpperCasesAsciiOnlyAndSplitsCodePoints) {
  EXPECT_EQ(MakeCaptionTextUtf8("Cue \xC3\xA4"), "CUE \xC3\xA4");
  const std::vector<std::string> glyphs = SplitCodePointsUtf8(MakeCaptionTextUtf8("Cue \xC3\xA4"));
  // Six bytes give five entries, since the two bytes of the last character stay together and are
  // not upper-cased.
  EXPECT_EQ(glyphs, (std::vector<std::string>{"C", "U", "E", " ", "\xC3\xA4"}));
  // The lead byte ranges at their edges: U+07FF, U+0905, U+FFFD, U+1F3B5.
  EXPECT_EQ(SplitCodePointsUtf8("\xDF\xBF\xE0\xA4\x85\xEF\xBF\xBD\xF0\x9F\x8E\xB5").size(), 4u);
  // A sequence running past the end counts as single bytes.
  EXPECT_EQ(SplitCodePointsUtf8("a\xE2\x96"), (std::vector<std::string>{"a", "\xE2", "\x96"}));
  EXPECT_EQ(MakeCaptionTextUtf8(nullptr), "");
}

TEST(CaptionTextTest, LetterSpacingGrowsWithTheDpi) {
  // The spacing does not round up at one and a half: 144 / 96 = 1.5 still gives 1, while 180 / 96
  // = 1.875 gives 2. A DPI of 0 falls back to 1 pixel.
  const std::pair<int, int> cases[] = {{96, 1}, {144, 1}, {180, 2}, {192, 2}, {300, 3}, {0, 1}};
  for (const auto& [dpi, spacing] : cases) EXPECT_EQ(CaptionLetterSpacing(dpi), spacing) << dpi;
  RecordingBackend backend;
  // Spacing lies between glyphs and not after the last one: 3 * 6 + 2 * 1 = 20.
  EXPECT_EQ(MeasureCaptionTextWidthUtf8(backend, "abc", 96), 3 * kSmall + 2);
  EXPECT_EQ(MeasureCaptionTextWidthUtf8(backend, "abc", 192), 3 * kSmall + 4);
  EXPECT_EQ(MeasureCaptionTextWidthUtf8(backend, "", 96), 0);
  EXPECT_EQ(MeasureCaptionTextWidthUtf8(backend, nullptr, 96), 0);
}

TEST(CaptionTextTest, GlyphsAreLaidOutOneByOneWithAlignment) {
  RecordingBackend backend;
  DrawCaptionTextUtf8(backend, "ab", RECT{10, 0, 100, 20}, DT_VCENTER, 0x123456, 96, false);
  auto texts = backend.Of(RecordingBackend::Op::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "A");
  EXPECT_EQ(texts[0].rect.left, 10);
  // A glyph's rectangle includes the spacing after it, so the next glyph starts exactly at its
  // right edge, 17.
  EXPECT_EQ(texts[0].rect.right, 10 + kSmall + 1);
  EXPECT_EQ(texts[1].rect.left, 10 + kSmall + 1);
  EXPECT_EQ(texts[0].flags, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(texts[0].role, BackendFontRole::kSmall);
  EXPECT_EQ(texts[0].color, 0x123456u);

  RecordingBackend right;
  DrawCaptionTextUtf8(right, "ab", RECT{10, 0, 100, 20}, DT_RIGHT | DT_BOTTOM, 0, 96, false);
  texts = right.Of(RecordingBackend::Op::kText);
  // The whole run is 13 wide and ends at the right edge, so it starts at 87. DT_RIGHT is dropped
  // from the glyph flags because the position already accounts for it.
  EXPECT_EQ(texts[0].rect.left, 100 - (2 * kSmall + 1));
  EXPECT_EQ(texts[0].flags, DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);

  RecordingBackend centred;
  DrawCaptionTextUtf8(centred, "ab", RECT{10, 0, 100, 20}, DT_CENTER, 0, 96, false);
  EXPECT_EQ(centred.Of(RecordingBackend::Op::kText)[0].rect.left, 10 + (90 - 13) / 2);
}

TEST(CaptionTextTest, EllipsisNeverShowsAPartialGlyph) {
  // 10 glyphs of 6 with spacing 1 need 69 pixels; 40 are available, "..." takes 20 and a gap.
  RecordingBackend backend;
  DrawCaptionTextUtf8(backend, "abcdefghij", RECT{0, 0, 40, 20}, DT_END_ELLIPSIS, 0, 96, false);
  // The dots and the gap leave 40 - 20 - 1 = 19 pixels. "AB" takes 13, a third glyph would need
  // 20.
  EXPECT_EQ(backend.JoinedTexts(), "AB...");
  for (const auto& call : backend.Of(RecordingBackend::Op::kText)) {
    EXPECT_LE(call.rect.left + kSmall, 40) << call.text;
  }
  RecordingBackend fit;
  DrawCaptionTextUtf8(fit, "abcdefghij", RECT{0, 0, 40, 20}, 0, 0, 96, true);
  EXPECT_EQ(fit.JoinedTexts(), "AB...");
  // Without ellipsis and fit the glyphs run to the edge; the last is cut by its rectangle.
  RecordingBackend cut;
  DrawCaptionTextUtf8(cut, "abcdefghij", RECT{0, 0, 40, 20}, 0, 0, 96, false);
  // Glyphs start every 7 pixels: F at 35 is still inside, G would start at 42. F's rectangle ends
  // at 40 instead of 42.
  EXPECT_EQ(cut.JoinedTexts(), "ABCDEF");
  EXPECT_EQ(cut.calls.back().rect.right, 40);
  // Narrower than the ellipsis itself: nothing.
  RecordingBackend narrow;
  DrawCaptionTextUtf8(narrow, "abcdefghij", RECT{0, 0, 19, 20}, DT_END_ELLIPSIS, 0, 96, false);
  EXPECT_TRUE(narrow.calls.empty());
  RecordingBackend dotsOnly;
  DrawCaptionTextUtf8(dotsOnly, "abcdefghij", RECT{0, 0, 21, 20}, DT_END_ELLIPSIS, 0, 96, false);
  EXPECT_EQ(dotsOnly.JoinedTexts(), "...");
}

TEST(CaptionTextTest, ClippedCaptionPairsItsClip) {
  RecordingBackend backend;
  DrawCaptionTextUtf8Clipped(backend, "ab", RECT{0, 0, 50, 10}, RECT{0, 0, 8, 10}, 0, 0, 96, false);
  EXPECT_EQ(backend.calls.front().op, RecordingBackend::Op::kPushClip);
  EXPECT_EQ(backend.calls.back().op, RecordingBackend::Op::kPopClip);
  EXPECT_EQ(backend.clipDepth, 0);
  RecordingBackend empty;
  // A clip of zero width draws nothing and does not push a clip either.
  DrawCaptionTextUtf8Clipped(empty, "ab", RECT{0, 0, 50, 10}, RECT{4, 0, 4, 10}, 0, 0, 96, false);
  EXPECT_TRUE(empty.calls.empty());
}

}  // namespace
}  // namespace vlt3::ui
