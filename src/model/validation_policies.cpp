/*
 * Decides which numbers, enum values and texts the model accepts, and brings numbers into range.
 * The clamping functions limit a value before rounding it to a step, and NaN becomes the lower
 * bound. The enum checks compare the raw value with a fixed bound. Text is checked a character at
 * a time: ASCII through a table filled from IsTextCharacterAllowed, the rest through DecodeUtf8
 * and that same function. KnownPolicyId maps an unknown policy id to the object-name policy before
 * a policy or table row is chosen.
 */
#include "model/validation_policies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vlt3 {

namespace {

// Beyond 2^52 every double is a whole number already.
constexpr double kWholeNumberLimit = 4503599627370496.0;

// Halves away from zero, without an integer cast that large values would overflow.
double RoundHalfAwayFromZero(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= kWholeNumberLimit) {
    return value;
  }
  // Adding a full 0.5 to 0.49999999999999994 would round up to 1.0 and give 1. With this constant
  // the sum stays below 1 and truncates to 0, while 0.5 and 2.5 still reach 1 and 3.
  constexpr double kJustBelowHalf = 0.49999999999999994;
  return std::trunc(value + std::copysign(kJustBelowHalf, value));
}

double RoundToStep(double value, double scale) {
  // Written as a negated less-than so that NaN, which fails every comparison, also returns here
  // unchanged.
  if (!(std::fabs(value) < kWholeNumberLimit / scale)) {
    return value;  // no finer step is representable; scaling could only overflow
  }
  // The scale is the number of steps per unit: 1.23456 at scale 1000 becomes 1234.56, then 1235,
  // then 1.235.
  return RoundHalfAwayFromZero(value * scale) / scale;
}

double ClampFinite(double value, double low, double high) {
  // std::clamp would hand NaN back, since both of its comparisons fail; infinities need no such
  // case and end on a bound.
  if (std::isnan(value)) {
    return low;
  }
  return std::clamp(value, low, high);
}

TextValidationPolicyId KnownPolicyId(TextValidationPolicyId id) {
  return (id == TextValidationPolicyId::kCueCommand || id == TextValidationPolicyId::kNotesFreeText)
             ? id
             : TextValidationPolicyId::kGrandMAObjectName;
}

bool IsAsciiLetterOrDigit(std::uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Decodes the character at pos and moves pos past it; on malformed input pos stays where it was.
// The caller must make sure that pos is inside the text, because the lead byte is read without a
// check.
std::optional<std::uint32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t minimum = 0;
  // Lead bytes 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms,
  // and those above 0xF4 would pass 0x10FFFF, so none of them has a branch of its own.
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Has to come before the loop, which reads the following bytes without a bounds check.
  if (text.size() - pos < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // The minimum refuses overlong forms, such as E0 80 80, which decodes to 0. F4 90 80 80 gives
  // 0x110000 and is too large, and surrogates are not characters.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return code;
}

bool IsValidCueNumber(double number) {
  return std::isfinite(number) && number >= kCueNumberPolicy.minimum &&
         number <= kCueNumberPolicy.maximum;
}

double ClampCueNumber(double number) {
  const double clamped = ClampFinite(number, kCueNumberPolicy.minimum, kCueNumberPolicy.maximum);
  // The second clamp catches a value that rounding to thousandths has carried past a bound.
  return ClampFinite(RoundToStep(clamped, 1000.0), kCueNumberPolicy.minimum,
                     kCueNumberPolicy.maximum);
}

// Rounds to hundredths without clamping: 12.346 becomes 12.35, and negative values stay negative.
double QuantizeModelTimeSeconds(double seconds) { return RoundToStep(seconds, 100.0); }

double ClampTimeValue(double seconds) {
  return QuantizeModelTimeSeconds(ClampFinite(seconds, 0.0, kMaxTimeSeconds));
}

// Returns -1 for an out time that is negative, NaN or no different from the in time. The
// comparison follows the rounding, so in 2.0 with out 2.001 gives -1, because 2.001 has become
// 2.0.
double NormalizeOutTimeValue(double inValue, double outValue) {
  if (outValue < 0.0 || std::isnan(outValue)) {
    return -1.0;
  }
  const double clamped = ClampTimeValue(outValue);
  if (std::fabs(clamped - inValue) <= kModelEpsilon) {
    return -1.0;
  }
  return clamped;
}

CueNumberValidationPolicy GetCueNumberValidationPolicy() { return kCueNumberPolicy; }

SequenceNumberValidationPolicy GetSequenceNumberValidationPolicy() { return kSequenceNumberPolicy; }

TrackNumberingPolicy GetGrandMA2TrackNumberingPolicy() { return TrackNumberingPolicy::kGrandMA2; }

TrackNumberingPolicy GetGrandMA3TrackNumberingPolicy() { return TrackNumberingPolicy::kGrandMA3; }

// Raw values 0 to 2 pass. As with the checks below, an enumerator added at the end is refused
// until the bound is raised.
bool IsValidEntityState(EntityState value) { return static_cast<std::uint8_t>(value) < 3; }

bool IsValidCueTrigger(CueTrigger value) { return static_cast<std::uint8_t>(value) < 3; }

bool IsValidTrackCueAssignmentMode(TrackCueAssignmentMode value) {
  return static_cast<std::uint8_t>(value) < 9;
}

bool IsValidNativeMarkerRegionKind(NativeMarkerRegionKind value) {
  return static_cast<std::uint8_t>(value) < 2;
}

bool IsValidEventProjectionMode(EventProjectionMode value) {
  return static_cast<std::uint8_t>(value) < 2;
}

bool IsValidOverlayDurationStyle(OverlayDurationStyle value) {
  return static_cast<std::uint8_t>(value) < 3;
}

bool IsValidEventOverlayTextSizePolicy(EventOverlayTextSizePolicy value) {
  return static_cast<std::uint8_t>(value) < 2;
}

bool IsValidNativeProjectionLaneMode(NativeProjectionLaneMode value) {
  return static_cast<std::uint8_t>(value) < 2;
}

bool IsValidNativeProjectionEventScope(NativeProjectionEventScope value) {
  return static_cast<std::uint8_t>(value) < 2;
}

// Allows the low six bits in any combination: 63 passes, 64 does not.
bool IsValidEventDisplayTextFields(EventDisplayTextFields value) { return value < 64; }

const TextValidationPolicy& GetTextValidationPolicy(TextValidationPolicyId id) {
  switch (KnownPolicyId(id)) {
    case TextValidationPolicyId::kCueCommand:
      return kCueCommandPolicy;
    case TextValidationPolicyId::kNotesFreeText:
      return kNotesFreeTextPolicy;
    default:
      return kGrandMAObjectNamePolicy;
  }
}

bool IsTextCharacterAllowed(TextValidationPolicyId id, std::uint32_t character) {
  id = KnownPolicyId(id);
  const TextValidationPolicy& policy = GetTextValidationPolicy(id);
  if (character >= 0x80) {
    return policy.allowNonAscii;
  }
  // Tab and line breaks have their own flags, so they must be answered before the general control
  // character test, which would otherwise decide for them.
  if (character == '\t') {
    return policy.allowTab;
  }
  if (character == '\n' || character == '\r') {
    return policy.allowLineBreaks;
  }
  if (character < 0x20 || character == 0x7F) {
    return !policy.rejectControlCharacters;
  }
  if (character == ' ') {
    return policy.allowSpace;
  }
  if (policy.allowLettersAndDigits && IsAsciiLetterOrDigit(character)) {
    return true;
  }
  // Only 0x21 to 0x7E get this far, so the cast to char loses nothing.
  if (policy.allowedSymbols.find(static_cast<char>(character)) != std::string_view::npos) {
    return true;
  }
  // Other printable ASCII is refused for object names only; under the other two policies it passes
  // even when allowedSymbols does not list it.
  return id != TextValidationPolicyId::kGrandMAObjectName;
}

// Empty text passes under every policy, so a caller that needs some content must check for that
// itself.
bool IsTextValidForPolicy(TextValidationPolicyId id, std::string_view text) {
  // The answers for the ASCII bytes, worked out once per policy: a load checks the names and
  // commands of every cue a byte at a time.
  using AsciiAnswers = std::array<bool, 0x80>;
  // One table per id that KnownPolicyId can answer, the last policy's included.
  constexpr std::size_t kPolicyCount =
      static_cast<std::size_t>(TextValidationPolicyId::kNotesFreeText) + 1;
  static const std::array<AsciiAnswers, kPolicyCount> kAsciiAllowed = [] {
    std::array<AsciiAnswers, kPolicyCount> answers{};
    for (std::size_t policy = 0; policy < answers.size(); ++policy) {
      for (std::uint32_t c = 0; c < 0x80; ++c) {
        answers[policy][c] = IsTextCharacterAllowed(static_cast<TextValidationPolicyId>(policy), c);
      }
    }
    return answers;
  }();
  // KnownPolicyId keeps the index inside the table even for an id cast from an unknown number.
  const AsciiAnswers& ascii = kAsciiAllowed[static_cast<std::size_t>(KnownPolicyId(id))];
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const auto byte = static_cast<unsigned char>(text[pos]); byte < 0x80) {
      if (!ascii[byte]) return false;
      ++pos;
      continue;
    }
    // A successful decode moves pos on, and a failed one ends the check, so the loop cannot stall.
    // Malformed UTF-8 fails even where the policy allows non-ASCII text.
    const std::optional<std::uint32_t> character = DecodeUtf8(text, pos);
    if (!character || !IsTextCharacterAllowed(id, *character)) {
      return false;
    }
  }
  return true;
}

bool IsValidEntityName(std::string_view name) {
  return IsTextValidForPolicy(TextValidationPolicyId::kGrandMAObjectName, name);
}

bool IsValidCueCommand(std::string_view command) {
  return IsTextValidForPolicy(TextValidationPolicyId::kCueCommand, command);
}

// Returns a view into the caller's text, which must outlive it. Blanks inside the text stay, and
// text of nothing but blanks gives an empty view.
std::string_view TrimTypedText(std::string_view text) {
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace vlt3
