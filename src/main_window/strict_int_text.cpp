/*
 * Reads a typed whole number by trimming it, stepping over a plus sign and parsing the rest as a
 * long long, whose range is checked before the int is stored.
 */
#include "main_window/strict_int_text.h"

#include <charconv>
#include <climits>

#include "model/validation_policies.h"

namespace vlt3 {

bool ParseStrictInt(std::string_view text, int minimum, int& value) {
  const std::string_view trimmed = TrimTypedText(text);
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  // from_chars reads a minus sign but no plus sign.
  if (first != last && *first == '+') {
    ++first;
    // Without this, "+-5" would be read as -5.
    if (first != last && *first == '-') return false;
  }
  if (first == last) return false;
  long long read = 0;
  const auto [end, error] = std::from_chars(first, last, read, 10);
  // Refuses "12a", where reading stops early, and digits too long for a long long.
  if (error != std::errc() || end != last) return false;
  if (read < minimum || read > INT_MAX) return false;
  value = static_cast<int>(read);
  return true;
}

}  // namespace vlt3
