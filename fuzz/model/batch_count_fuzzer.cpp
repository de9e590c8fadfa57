// Reads arbitrary bytes as a typed batch count: the first eight bytes give the fallback and the
// maximum, the rest is the text. The count must always lie between 1 and the maximum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/cue_presets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) {
    return 0;
  }
  std::int32_t fallback = 0;
  std::int32_t maximum = 0;
  std::memcpy(&fallback, data, 4);
  std::memcpy(&maximum, data + 4, 4);
  const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
  const int count = vlt3::ParseBatchCount(text, fallback, maximum);
  const int ceiling = maximum < 2 ? 1 : maximum;
  if (count < 1 || count > ceiling) {
    std::abort();
  }
  return 0;
}
