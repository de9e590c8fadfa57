// The add popovers' typed texts and chip ids, as a user may type or a rebuilt popover may carry
// them: the loose and strict number readers take any text without reading past it, and what they
// give obeys their documented ranges; chip specs come only from ids of their own group.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../fuzz_input.h"
#include "main_window/add_popover_fields.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {
namespace {

// Checks the readers against rules that hold for any input, not against expected values. The first
// byte picks the path: even sends the remaining bytes as one raw text to the number readers, odd
// has CheckChips draw its texts and numbers from them in turn. A reader may refuse a text by
// giving nothing, and only a value it does give is tested. A broken rule ends the process through
// Finding.
void CheckNumbers(const std::string& text) {
  if (const std::optional<double> loose = ParseDeltaLoose(text); loose && !std::isfinite(*loose)) {
    Finding("loose number not finite", text);
  }
  if (const std::optional<double> cue = ParseCueNumberFieldText(text)) {
    // Written as a negated range so that NaN, which fails every comparison, is reported too.
    if (!(*cue >= 0.001 && *cue <= 9999.999)) Finding("cue number out of range", text);
    if (CueNumberFieldTextIsInvalid(text)) Finding("a read cue number called invalid", text);
  }
  if (const std::optional<double> step = ParseCueStepFieldText(text);
      step && !(*step > 0.0 && std::isfinite(*step))) {
    Finding("cue step not above 0", text);
  }
  if (const std::optional<double> interval = ParseIntervalSecondsStrict(text);
      interval && !std::isfinite(*interval)) {
    Finding("interval not finite", text);
  }
}

void CheckChips(FuzzInput& in) {
  const std::string group = in.Text(24);
  const std::string chip = in.Text(48);
  const std::string spec = PresetSpecFromChipId(chip, group);
  // The spec must rebuild the id exactly: with group "g", the chip "g.preset.1" may give "1" or
  // nothing.
  if (!spec.empty() && chip != group + ".preset." + spec) Finding("spec of another group", chip);
  const auto fallback = static_cast<TrackCueAssignmentMode>(in.Byte() % 9);
  const TrackCueAssignmentMode mode = TrackCueAssignmentModeFromPresetSpec(spec, fallback);
  // A result equal to the fallback is skipped, as it doesn't show whether the spec was recognised.
  if (mode != fallback && AddPresetSpecFromTrackCueAssignmentMode(mode) != spec) {
    Finding("mode does not map back to its spec", spec);
  }
  PopoverPrimitiveState state;
  state.selectedChoices[group + ".presets"] = chip;
  state.textValues[group + ".field"] = in.Text(16);
  // Only the primary key is set, so the chip must come back unchanged, even when empty.
  if (ReadSelectedPresetChip(state, group + ".presets", group + ".secondary-presets") !=
      (chip.empty() ? std::string() : chip)) {
    Finding("primary chip not read", chip);
  }
  const std::optional<std::string> typed =
      in.Byte() % 2 ? std::optional<std::string>(in.Text(16)) : std::nullopt;
  const double start = 0.001 + (in.Byte() % 200) * 0.5;
  const CueSeriesNumbers numbers = PlanCueSeriesNumbers(start, 1 + in.Byte() % 99, spec, typed);
  for (double number : numbers.numbers) {
    if (!(number >= 0.001 && number <= 9999.999)) Finding("series number out of range", spec);
  }
  // Exactly one of the two must be filled: a refusal without numbers, or numbers without a
  // refusal.
  if (numbers.refusal.empty() == numbers.numbers.empty())
    Finding("series neither planned nor refused");
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The selector byte below needs at least one byte of input.
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    vlt3::CheckNumbers(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } else {
    vlt3::FuzzInput in{data + 1, size - 1};
    vlt3::CheckChips(in);
  }
  return 0;
}
