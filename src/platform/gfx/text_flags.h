#pragma once

namespace vlt3::gfx {

// The Win32 DrawText flag values that LICE_CachedFont::DrawText honours. Named here so this
// header can sit beside the Win32-style interface, which defines the DT_* names themselves.
inline constexpr unsigned kDtLeft = 0x0;
inline constexpr unsigned kDtCenter = 0x1;
inline constexpr unsigned kDtRight = 0x2;
inline constexpr unsigned kDtVCenter = 0x4;  // single line only, as Win32
inline constexpr unsigned kDtBottom = 0x8;   // single line only, as Win32
inline constexpr unsigned kDtWordBreak = 0x10;
inline constexpr unsigned kDtSingleLine = 0x20;
inline constexpr unsigned kDtNoClip = 0x100;
inline constexpr unsigned kDtCalcRect = 0x400;
inline constexpr unsigned kDtNoPrefix = 0x800;
inline constexpr unsigned kDtEndEllipsis = 0x8000;

}  // namespace vlt3::gfx
