// Project files are outside input: reading one must never crash, and what reads must write
// and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string_view>

#include "host/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::mt19937_64 random(1);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vlt3::host::ProjectFileReadResult read = vlt3::host::ReadProjectText(text, random);
  if (!read.ok) return 0;
  std::string written = vlt3::host::WriteProjectText(*read.project, {});
  vlt3::host::ProjectFileReadResult again = vlt3::host::ReadProjectText(written, random);
  if (!again.ok) std::abort();
  return 0;
}
