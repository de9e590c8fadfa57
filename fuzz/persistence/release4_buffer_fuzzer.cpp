// Decodes arbitrary bytes both as buffer hex and, hex-encoded, as raw buffer bytes. Accepted
// rows must encode back to bytes that decode to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/release4_buffer.h"

namespace {

void CheckRoundTrip(std::string_view hex) {
  std::vector<vlt3::Release4BufferRow> rows;
  std::string error;
  if (!vlt3::DecodeRelease4Buffer(hex, rows, error)) {
    if (error.empty()) std::abort();
    return;
  }
  std::string again;
  vlt3::AppendRelease4BufferHex(again, rows);
  std::vector<vlt3::Release4BufferRow> reread;
  if (!vlt3::DecodeRelease4Buffer(again, reread, error)) std::abort();
  if (vlt3::EncodeRelease4Buffer(reread) != vlt3::EncodeRelease4Buffer(rows)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(bytes);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(size * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex.push_back(kDigits[value >> 4]);
    hex.push_back(kDigits[value & 0x0F]);
  }
  CheckRoundTrip(hex);
  return 0;
}
