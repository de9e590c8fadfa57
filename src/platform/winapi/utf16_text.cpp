/*
 * Converts UTF-16 to UTF-8, repairs byte strings that are not UTF-8, and translates offsets
 * between UTF-16 units and code points. RepairToUtf8 tests the bytes with IsStrictUtf8 first and
 * turns to the caller's decoder and Utf16ToUtf8 when they fail. The converter and both offset
 * functions use the same surrogate tests, so they agree on what counts as a pair.
 */
#include "platform/winapi/utf16_text.h"

#include "model/validation_policies.h"

namespace vlt3::winapi {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool IsStrictUtf8(std::string_view text) {
  std::size_t pos = 0;
  // The loop relies on DecodeUtf8 moving pos past each sequence it accepts; the first refusal
  // settles the answer. Empty text passes.
  while (pos < text.size()) {
    if (!DecodeUtf8(text, pos)) return false;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // The high unit gives the upper ten bits, the low unit the lower ten: D83D DE00 becomes
      // 0x10000 + 0xF400 + 0x200 = U+1F600.
      AppendUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00),
                 &out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(0xFFFD, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

std::string RepairToUtf8(std::string_view text, CodePageDecoder fromCodePage) {
  if (text.empty()) return {};
  if (IsStrictUtf8(text)) return std::string(text);
  std::string repaired = fromCodePage != nullptr ? Utf16ToUtf8(fromCodePage(text)) : std::string();
  // With a null decoder, or one that gives nothing, the original bytes come back, so the result
  // can still be malformed.
  return repaired.empty() ? std::string(text) : repaired;
}

int CodePointsBeforeUnit(std::u16string_view text, int units) {
  const int size = static_cast<int>(text.size());
  if (units <= 0) return 0;
  if (units > size) units = size;
  int codePoints = 0;
  for (int i = 0; i < units; ++i) {
    // A low half adds nothing because its high half was already counted: for D83D DE00, 1 unit and
    // 2 units both give 1.
    if (IsLowSurrogate(text[static_cast<std::size_t>(i)]) && i > 0 &&
        IsHighSurrogate(text[static_cast<std::size_t>(i) - 1])) {
      continue;
    }
    ++codePoints;
  }
  return codePoints;
}

int UnitsBeforeCodePoint(std::u16string_view text, int codePoints) {
  if (codePoints == -1) return -1;
  const int size = static_cast<int>(text.size());
  int unit = 0;
  for (int counted = 0; counted < codePoints && unit < size; ++counted) {
    const bool pair = IsHighSurrogate(text[static_cast<std::size_t>(unit)]) && unit + 1 < size &&
                      IsLowSurrogate(text[static_cast<std::size_t>(unit) + 1]);
    unit += pair ? 2 : 1;
  }
  return unit;
}

}  // namespace vlt3::winapi
