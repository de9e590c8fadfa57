/*
 * Turns each drawing call into a Call record appended to one list, so the list keeps the order
 * across different kinds of operation. Of, Texts and JoinedTexts filter that list afterwards and
 * leave it unchanged. The measuring methods leave no record and work from their arguments alone,
 * so the same text gives the same size on every run. Clip pushes and pops also move a depth
 * counter, which tells a test whether they were balanced.
 */
#include "support/recording_backend.h"

namespace vlt3::test {

// kBody and kMonospace share a width, so a test that must tell them apart has to look at the
// recorded role, not at a measured size.
int RecordingBackend::GlyphWidth(ui::BackendFontRole role) {
  switch (role) {
    case ui::BackendFontRole::kSmall:
      return 6;
    case ui::BackendFontRole::kBody:
      return 7;
    case ui::BackendFontRole::kEmphasis:
      return 8;
    case ui::BackendFontRole::kMonospace:
      return 7;
  }
  return 0;
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). For the bytes C3 A9,
// C3 masks to C0 and counts, A9 masks to 80 and does not, so the result is 1. Null gives 0.
int RecordingBackend::CountCodePoints(const char* text) {
  int count = 0;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;
  }
  return count;
}

void RecordingBackend::FillRectSolid(const RECT& rect, ui::ColorWord color) {
  // Members not named here keep the defaults from Call, so a zero in a record can also mean that
  // the operation has no such argument. Designated initialisers must follow the order in which
  // Call declares its members.
  calls.push_back({.op = Op::kFillRect, .rect = rect, .color = color});
}

void RecordingBackend::ApplyHoverWash(const RECT& rect, ui::ColorWord color, float alpha) {
  calls.push_back({.op = Op::kWash, .rect = rect, .color = color, .alpha = alpha});
}

void RecordingBackend::DrawRectOutline(const RECT& rect, ui::ColorWord color, int thickness) {
  calls.push_back({.op = Op::kOutline, .rect = rect, .color = color, .a = thickness});
}

void RecordingBackend::DrawLine(int x1, int y1, int x2, int y2, ui::ColorWord color,
                                int thickness) {
  calls.push_back(
      {.op = Op::kLine, .color = color, .a = thickness, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2});
}

void RecordingBackend::PushClipRect(const RECT& rect) {
  calls.push_back({.op = Op::kPushClip, .rect = rect});
  ++clipDepth;
  // The maximum outlives the pops: push, push, pop, pop ends with depth 0 and maximum 2.
  if (clipDepth > maxClipDepth) maxClipDepth = clipDepth;
}

void RecordingBackend::PopClipRect() {
  calls.push_back({.op = Op::kPopClip});
  // Not clamped at 0, so a pop without a push leaves -1 and stays visible to the test.
  --clipDepth;
}

void RecordingBackend::DrawTextUtf8(const char* text, RECT rect, unsigned int flags,
                                    ui::ColorWord color, ui::BackendFontRole role, bool fit) {
  // The text is copied into the record, so the caller's buffer may go away after the call. A
  // std::string cannot be built from a null pointer, so null is stored as an empty text and looks
  // the same as one.
  calls.push_back({.op = Op::kText,
                   .rect = rect,
                   .color = color,
                   .text = text != nullptr ? text : "",
                   .flags = flags,
                   .role = role,
                   .fit = fit});
}

void RecordingBackend::DrawTextUtf8Clipped(const char* text, RECT rect, const RECT& clip,
                                           unsigned int flags, ui::ColorWord color,
                                           ui::BackendFontRole role, bool fit) {
  // The clip belongs to this one record and does not touch clipDepth, which follows only
  // PushClipRect and PopClipRect.
  calls.push_back({.op = Op::kTextClipped,
                   .rect = rect,
                   .clip = clip,
                   .color = color,
                   .text = text != nullptr ? text : "",
                   .flags = flags,
                   .role = role,
                   .fit = fit});
}

int RecordingBackend::MeasureTextWidthUtf8(const char* text, ui::BackendFontRole role) {
  return CountCodePoints(text) * GlyphWidth(role);
}

int RecordingBackend::MeasureTextHeightUtf8(const char* text, int width, unsigned int /*flags*/,
                                            ui::BackendFontRole role) {
  if (width <= 0 || CountCodePoints(text) == 0) return 0;
  // The height does not model wrapping: a non-empty kBody text gives 2 * 7 = 14 at any positive
  // width.
  return 2 * GlyphWidth(role);
}

bool RecordingBackend::DrawIcon(int centerX, int centerY, int size, int iconId,
                                ui::ColorWord color) {
  // Recorded whatever the answer, so with iconsDrawable false a test finds both the attempt and
  // what the caller drew instead.
  calls.push_back(
      {.op = Op::kIcon, .color = color, .a = size, .b = iconId, .x1 = centerX, .y1 = centerY});
  return iconsDrawable;
}

void RecordingBackend::FillRoundedRect(const RECT& rect, ui::ColorWord color, int radius) {
  calls.push_back({.op = Op::kRoundedFill, .rect = rect, .color = color, .a = radius});
}

void RecordingBackend::FillRoundedRectClipped(const RECT& rect, const RECT& clip,
                                              ui::ColorWord color, int radius) {
  calls.push_back(
      {.op = Op::kRoundedFillClipped, .rect = rect, .clip = clip, .color = color, .a = radius});
}

void RecordingBackend::FillCircle(int centerX, int centerY, int diameter, ui::ColorWord color) {
  calls.push_back({.op = Op::kCircle, .color = color, .a = diameter, .x1 = centerX, .y1 = centerY});
}

void RecordingBackend::DrawRoundedRectOutline(const RECT& rect, ui::ColorWord borderColor,
                                              ui::ColorWord fillColor, int radius, int thickness) {
  // Here `a` is the radius and `b` the outline thickness, unlike DrawRectOutline, which puts the
  // thickness in `a`.
  calls.push_back({.op = Op::kRoundedOutline,
                   .rect = rect,
                   .color = borderColor,
                   .fillColor = fillColor,
                   .a = radius,
                   .b = thickness});
}

std::vector<RecordingBackend::Call> RecordingBackend::Of(Op op) const {
  std::vector<Call> found;
  for (const Call& call : calls) {
    if (call.op == op) found.push_back(call);
  }
  return found;
}

std::vector<RecordingBackend::Call> RecordingBackend::Texts(const std::string& text) const {
  std::vector<Call> found;
  for (const Call& call : calls) {
    // Compares the whole text byte for byte, so "Go" does not find "Go+".
    if ((call.op == Op::kText || call.op == Op::kTextClipped) && call.text == text) {
      found.push_back(call);
    }
  }
  return found;
}

std::string RecordingBackend::JoinedTexts() const {
  std::string joined;
  for (const Call& call : calls) {
    // No separator is added: "A" then "BC" gives the same result as "AB" then "C".
    if (call.op == Op::kText || call.op == Op::kTextClipped) joined += call.text;
  }
  return joined;
}

}  // namespace vlt3::test
