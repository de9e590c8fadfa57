#include "platform/gfx/png_io.h"

namespace vlt3::gfx {
PngReadResult ReadPng(const void*, std::size_t, int) { return {nullptr, "not yet"}; }
PngReadResult ReadPngFile(const std::string&, int) { return {nullptr, "not yet"}; }
bool TryEncodePng(const LICE_IBitmap&, std::vector<std::uint8_t>*) { return false; }
PngWriteResult WritePngFile(const std::string&, const LICE_IBitmap&) { return {}; }
}  // namespace vlt3::gfx
