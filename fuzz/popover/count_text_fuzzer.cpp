// Typed add-count texts: the stored value is empty or a plain number from 1 to the field's
// bound, whatever was typed or pasted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "popover/popover_text_edit.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const int bound : {100, 99}) {
    const std::string stored = vlt3::NormalizePopoverCountText(text, bound);
    if (stored.empty()) continue;
    Require(stored.size() <= 3 && stored[0] != '0');
    int value = 0;
    for (const char c : stored) {
      Require(c >= '0' && c <= '9');
      value = value * 10 + (c - '0');
    }
    Require(value >= 1 && value <= bound);
    // Normalising again changes nothing.
    Require(vlt3::NormalizePopoverCountText(stored, bound) == stored);
  }
  return 0;
}
