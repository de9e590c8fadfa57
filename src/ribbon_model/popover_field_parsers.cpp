/*
 * Reads the numbers typed into popover fields and translates preset chip ids to kinds, texts and
 * steps. The parsers share ReadWholeNumber and then apply their own range or unit rules, returning
 * nullopt for whatever they refuse. The step chip functions all read one table, so a new step chip
 * needs one row there, plus a start row if it is offered as a start too.
 */
#include "ribbon_model/popover_field_parsers.h"

#include <cmath>
#include <limits>

#include "model/validation_policies.h"
#include "ui/decimal_text.h"

namespace vlt3 {
namespace {

// The number that makes up all of `text` but for white space after it. A number beyond the
// double range (which the reader saturates to the largest double) counts as unreadable.
std::optional<double> ReadWholeNumber(std::string_view text, std::string_view* rest = nullptr) {
  double value = 0.0;
  const std::size_t used = ui::ReadDecimalPrefix(text, value);
  if (used == 0 || std::fabs(value) >= std::numeric_limits<double>::max()) return std::nullopt;
  std::string_view after = text.substr(used);
  while (!after.empty() && ui::IsCWhiteSpace(after.front())) after.remove_prefix(1);
  // With `rest`, the caller gets what follows the number and must judge it; without it, leftovers
  // refuse the text. "12 x" hands out "x" in the first case and gives nullopt in the second.
  if (rest != nullptr) {
    *rest = after;
  } else if (!after.empty()) {
    return std::nullopt;
  }
  return value;
}

struct StepPresetRow {
  std::string_view id;
  std::string_view text;
  double step;  // 0: no step
  CuePresetKind kind;
};

constexpr StepPresetRow kStepPresets[] = {
    {"none", "None", 0.0, CuePresetKind::kNone},
    {"0-001", "0.001", 0.001, CuePresetKind::kStepThousandth},
    {"0-01", "0.01", 0.01, CuePresetKind::kStepHundredth},
    {"0-1", "0.1", 0.1, CuePresetKind::kStepTenth},
    {"0-5", "0.5", 0.5, CuePresetKind::kStepHalf},
    {"1", "1", 1.0, CuePresetKind::kStepOne},
    {"10", "10", 10.0, CuePresetKind::kStepTen},
};
// Picked by position: a row inserted before "1" must move this index too, or the fallback for
// unknown ids changes.
constexpr const StepPresetRow& kStepOneRow = kStepPresets[5];

const StepPresetRow& StepPresetRowOf(std::string_view presetId) {
  for (const StepPresetRow& row : kStepPresets) {
    if (row.id == presetId) return row;
  }
  return kStepOneRow;
}

}  // namespace

std::string_view TrimAsciiWhitespace(std::string_view text) { return TrimTypedText(text); }

std::optional<double> ParseCueNumberFieldText(std::string_view text) {
  const std::string_view trimmed = TrimAsciiWhitespace(text);
  if (trimmed.empty() || trimmed == "-") return std::nullopt;
  const std::optional<double> value = ReadWholeNumber(trimmed);
  // Validity comes before the clamp, so a number out of range is refused and not pulled to the
  // nearest limit.
  if (!value || !IsValidCueNumber(*value)) return std::nullopt;
  return ClampCueNumber(*value);
}

bool CueNumberFieldTextIsInvalid(std::string_view text) {
  const std::string_view trimmed = TrimAsciiWhitespace(text);
  if (trimmed.empty() || trimmed == "-") return false;
  return !ParseCueNumberFieldText(trimmed).has_value();
}

std::optional<double> ParseIntervalSecondsStrict(std::string_view text) {
  const std::string_view trimmed = TrimAsciiWhitespace(text);
  if (trimmed.empty()) return std::nullopt;
  std::string_view unit;
  // "250 ms" gives 250 with the unit "ms" and so 0.25 seconds; "1.5m" gives 90.
  const std::optional<double> value = ReadWholeNumber(trimmed, &unit);
  if (!value) return std::nullopt;
  double seconds = 0.0;
  if (unit.empty() || unit == "s") {
    seconds = *value;
  } else if (unit == "ms") {
    seconds = *value / 1000.0;
  } else if (unit == "m") {
    seconds = *value * 60.0;
  } else if (unit == "h") {
    seconds = *value * 3600.0;
  } else {
    return std::nullopt;
  }
  // A readable number can still overflow in the multiplication: 1e308 with "h" becomes infinite.
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::optional<double> ParseCueStepFieldText(std::string_view text) {
  const std::optional<double> value = ReadWholeNumber(TrimAsciiWhitespace(text));
  if (!value || !(*value > 0.0)) return std::nullopt;
  return value;
}

std::string FormatIntervalSeconds(double seconds) {
  std::string text;
  ui::AppendTrimmedFixed3(text, std::isnan(seconds) ? 0.0 : std::fmax(seconds, 0.0));
  text += 's';
  return text;
}

CuePresetKind StartPresetKind(std::string_view presetId) {
  struct Row {
    std::string_view id;
    CuePresetKind kind;
  };
  // Start chips have ids of their own: a tenth is "inc-0-1" here but "0-1" in the step table, with
  // the same kind.
  static constexpr Row kRows[] = {
      {"none", CuePresetKind::kNone},
      {"auto", CuePresetKind::kAuto},
      {"repeat", CuePresetKind::kRepeat},
      {"next-in-seq", CuePresetKind::kNextInSequence},
      {"next-num", CuePresetKind::kNextNumber},
      {"inc-0-1", CuePresetKind::kStepTenth},
      {"inc-0-01", CuePresetKind::kStepHundredth},
      {"inc-0-001", CuePresetKind::kStepThousandth},
  };
  for (const Row& row : kRows) {
    if (row.id == presetId) return row.kind;
  }
  return CuePresetKind::kAuto;
}

CuePresetKind StepPresetKind(std::string_view presetId) { return StepPresetRowOf(presetId).kind; }

std::string_view CueStepSpecFromPresetKind(CuePresetKind kind) {
  for (const StepPresetRow& row : kStepPresets) {
    if (row.kind == kind) return row.id;
  }
  return kStepOneRow.id;
}

std::optional<CuePresetKind> StepPresetKindForStep(double step) {
  for (const StepPresetRow& row : kStepPresets) {
    // The test for a step above 0 keeps the "none" row from matching a step of 0. The tolerance is
    // far below the smallest gap between rows, so at most one can match.
    if (row.step > 0.0 && std::fabs(row.step - step) <= 1e-9) return row.kind;
  }
  return std::nullopt;
}

StepPresetValue StepPresetText(std::string_view presetId) {
  const StepPresetRow& row = StepPresetRowOf(presetId);
  // "none" keeps its text but reports no step, so callers never receive 0 as a step.
  if (row.step <= 0.0) return {row.text, std::nullopt};
  return {row.text, row.step};
}

}  // namespace vlt3
