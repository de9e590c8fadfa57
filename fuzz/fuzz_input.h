// Reads a fuzz input front to back; past its end every read gives zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vlt3 {

struct FuzzInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<std::int32_t>(v);
  }
  // A text of up to maxLength - 1 bytes, its length taken from the next byte.
  std::string Text(std::size_t maxLength) {
    const std::size_t n = Byte() % maxLength;
    std::string text;
    for (std::size_t i = 0; i < n && at < size; ++i) text.push_back(static_cast<char>(Byte()));
    return text;
  }
};

// A broken rule: said with its detail, then the run stops so the input is kept.
[[noreturn]] inline void Finding(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "finding: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace vlt3
