// Text between UTF-8 and UTF-16, as pure functions usable on every platform. Offsets into one
// text are counted in two units: the portable UI counts characters (code points), as SWELL's
// Linux edit does; a Windows EDIT counts UTF-16 units.
#pragma once

#include <string>
#include <string_view>

namespace vlt3::winapi {

// Code points among the first `units` UTF-16 units (clamped to 0 .. text size). A surrogate pair
// counts once, also when `units` ends between its halves.
int CodePointsBeforeUnit(std::u16string_view text, int units);

// UTF-16 units taken by the first `codePoints` code points (clamped to 0 .. text end); -1 stays
// -1 (Win32's "to the end").
int UnitsBeforeCodePoint(std::u16string_view text, int codePoints);

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsStrictUtf8(std::string_view text);

// UTF-8 of UTF-16; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Decodes a text in a legacy code page; empty when it cannot.
using CodePageDecoder = std::u16string (*)(std::string_view text);

// Empty for empty text; well-formed UTF-8 unchanged; otherwise the text read with the decoder and
// given back as UTF-8, or unchanged when that gives nothing.
std::string RepairToUtf8(std::string_view text, CodePageDecoder fromCodePage);

}  // namespace vlt3::winapi
