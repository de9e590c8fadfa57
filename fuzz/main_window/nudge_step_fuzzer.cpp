// The nudge step as a user may type it into the ribbon: any text at any frame rate is read
// without a crash, and a step that is taken is finite and above 0, at every locale.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "../fuzz_input.h"
#include "main_window/command_number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt3::FuzzInput input{data, size};
  // The first eight bytes choose the frame rate, any double included.
  double framesPerSecond = 0.0;
  std::uint8_t bytes[sizeof(double)] = {};
  for (std::uint8_t& byte : bytes) byte = input.Byte();
  std::memcpy(&framesPerSecond, bytes, sizeof bytes);
  if (input.Byte() % 2 == 0) framesPerSecond = std::fmod(std::fabs(framesPerSecond), 121.0);
  const std::string text(reinterpret_cast<const char*>(data) + input.at, size - input.at);
  const std::optional<double> step = vlt3::ParseNudgeStepSeconds(text, framesPerSecond);
  if (step && !(std::isfinite(*step) && *step > 0.0)) {
    vlt3::Finding("a step that is not finite and above 0 was taken", text);
  }
  return 0;
}
