/*
 * Asks REAPER for its version and shows its message boxes through the loaded function table. Each
 * call checks its function pointer first, so without the function the version test fails, a box
 * returns 0 and a question counts as not answered Yes.
 */
#include "reaper/host_services.h"

#include <cstdint>

#include "reaper/reaper_functions.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

constexpr int kMessageBoxOk = 0;
constexpr int kMessageBoxYesNo = 4;
constexpr int kAnswerYes = 6;

// Reads leading decimal digits; false when there are none. Saturates instead of overflowing.
bool ReadNumber(const char*& text, int64_t* value) {
  if (*text < '0' || *text > '9') return false;
  int64_t number = 0;
  while (*text >= '0' && *text <= '9') {
    // Once the value reaches INT32_MAX no further digit is added, though the digits are still
    // consumed, so the caller goes on at the character after the number.
    if (number < INT32_MAX) number = number * 10 + (*text - '0');
    ++text;
  }
  *value = number;
  return true;
}

}  // namespace

bool IsReaperVersionAtLeast(int major, int minor) {
  if (!g_reaper.GetAppVersion) return false;
  const char* text = g_reaper.GetAppVersion();
  if (!text) return false;
  int64_t hostMajor = 0;
  int64_t hostMinor = 0;
  if (!ReadNumber(text, &hostMajor)) return false;
  // Without a dot the minor part stays 0, so "7" is compared as 7.0; text after the minor digits
  // is not looked at.
  if (*text == '.') {
    ++text;
    ReadNumber(text, &hostMinor);
  }
  if (hostMajor != major) return hostMajor > major;
  return hostMinor >= minor;
}

bool IsSupportedReaperVersion() { return IsReaperVersionAtLeast(7, 71); }

int ShowMessageBox(const char* text, const char* title) {
  return g_reaper.ShowMessageBox ? g_reaper.ShowMessageBox(text, title, kMessageBoxOk) : 0;
}

bool AskYesNo(const char* text, const char* title) {
  return g_reaper.ShowMessageBox &&
         g_reaper.ShowMessageBox(text, title, kMessageBoxYesNo) == kAnswerYes;
}

}  // namespace vlt3::reaper
