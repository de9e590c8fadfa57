#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/show_project.h"

namespace vlt3 {

// Two times or numbers within this distance count as equal.
inline constexpr double kModelEpsilon = 1e-9;
inline constexpr double kTimeQuantumSeconds = 0.01;
inline constexpr double kMaxTimeSeconds = 1209600.0;  // 14 days

enum class TextValidationPolicyId : std::uint8_t {
  kGrandMAObjectName = 0,
  kCueCommand = 1,
  kNotesFreeText = 2,
};

// Decodes one well-formed UTF-8 sequence at `pos` (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF) and advances `pos`; nothing for a malformed one.
std::optional<std::uint32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

struct TextValidationPolicy {
  bool allowLettersAndDigits = false;
  bool allowSpace = false;
  bool allowNonAscii = false;
  bool allowLineBreaks = false;
  bool allowTab = false;
  bool rejectControlCharacters = true;
  std::string_view allowedSymbols;  // extra printable ASCII characters
};

inline constexpr TextValidationPolicy kGrandMAObjectNamePolicy = {
    true, true, true, false, false, true, "!@#%()_+:><'/=-`."};
inline constexpr TextValidationPolicy kCueCommandPolicy = {false, true, true, false,
                                                           false, true, ""};
inline constexpr TextValidationPolicy kNotesFreeTextPolicy = {false, true, true, true,
                                                              false, true, ""};

struct CueNumberValidationPolicy {
  double minimum = 0.0;
  double maximum = 0.0;
  int decimals = 0;
};

inline constexpr CueNumberValidationPolicy kCueNumberPolicy = {0.001, 9999.999, 3};

struct SequenceNumberValidationPolicy {
  int minimum = 0;
  int maximum = 0;
};

inline constexpr SequenceNumberValidationPolicy kSequenceNumberPolicy = {1, 999};

enum class TrackNumberingPolicy : std::uint8_t { kGrandMA2 = 0, kGrandMA3 = 1 };

// Numbers and times. Rounding is half away from zero; non-finite inputs clamp to the nearer bound
// (NaN to the lower one).
bool IsValidCueNumber(double number);
double ClampCueNumber(double number);
double QuantizeModelTimeSeconds(double seconds);  // no clamping
double ClampTimeValue(double seconds);
// An out time below 0, or equal to the in time, is stored as -1 (not set).
double NormalizeOutTimeValue(double inValue, double outValue);

CueNumberValidationPolicy GetCueNumberValidationPolicy();
SequenceNumberValidationPolicy GetSequenceNumberValidationPolicy();
TrackNumberingPolicy GetGrandMA2TrackNumberingPolicy();
TrackNumberingPolicy GetGrandMA3TrackNumberingPolicy();

// Enumeration validators: true when the stored byte is below the count.
bool IsValidEntityState(EntityState value);
bool IsValidCueTrigger(CueTrigger value);
bool IsValidTrackCueAssignmentMode(TrackCueAssignmentMode value);
bool IsValidNativeMarkerRegionKind(NativeMarkerRegionKind value);
bool IsValidEventProjectionMode(EventProjectionMode value);
bool IsValidOverlayDurationStyle(OverlayDurationStyle value);
bool IsValidEventOverlayTextSizePolicy(EventOverlayTextSizePolicy value);
bool IsValidNativeProjectionLaneMode(NativeProjectionLaneMode value);
bool IsValidNativeProjectionEventScope(NativeProjectionEventScope value);
bool IsValidEventDisplayTextFields(EventDisplayTextFields value);

// An id other than the cue command or notes policy means the grandMA object name policy.
const TextValidationPolicy& GetTextValidationPolicy(TextValidationPolicyId id);
// `character` is a Unicode code point.
bool IsTextCharacterAllowed(TextValidationPolicyId id, std::uint32_t character);
// Empty text is valid. Bytes of 0x80 and above must form well-formed UTF-8.
bool IsTextValidForPolicy(TextValidationPolicyId id, std::string_view text);
bool IsValidEntityName(std::string_view name);
bool IsValidCueCommand(std::string_view command);

// Strips the C library's white space (classic locale: space, tab, line feed, vertical tab, form
// feed, carriage return) from both ends of a typed value.
std::string_view TrimTypedText(std::string_view text);

}  // namespace vlt3
