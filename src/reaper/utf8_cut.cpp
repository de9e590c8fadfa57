#include "reaper/utf8_cut.h"

namespace vlt3::reaper {
namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte starts; 1 for anything else.
std::size_t SequenceLength(unsigned char byte) {
  if (byte >= 0xF0 && byte <= 0xF7) return 4;
  if (byte >= 0xE0) return byte <= 0xEF ? 3 : 1;
  if (byte >= 0xC0) return 2;
  return 1;
}

constexpr std::size_t kMaxContinuationBytes = 3;

}  // namespace

std::string_view CutAtUtf8Boundary(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t start = maxBytes;
  for (std::size_t steps = 0;
       steps < kMaxContinuationBytes && start > 0 && IsContinuationByte(byteAt(start)); ++steps) {
    --start;
  }
  // Cut before the character only when it really is a sequence that reaches past the cut.
  if (start < maxBytes && SequenceLength(byteAt(start)) > maxBytes - start) {
    return text.substr(0, start);
  }
  return text.substr(0, maxBytes);
}

std::string_view DropCutUtf8Tail(std::string_view text) {
  std::size_t start = text.size();
  for (std::size_t steps = 0; steps < kMaxContinuationBytes && start > 0 &&
                              IsContinuationByte(static_cast<unsigned char>(text[start - 1]));
       ++steps) {
    --start;
  }
  if (start == 0) return text;
  const std::size_t lead = start - 1;
  if (SequenceLength(static_cast<unsigned char>(text[lead])) > text.size() - lead) {
    return text.substr(0, lead);
  }
  return text;
}

}  // namespace vlt3::reaper
