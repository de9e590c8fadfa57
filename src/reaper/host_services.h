// REAPER's version and message boxes.
#pragma once

namespace vlt3::reaper {

// Compares the leading "major.minor" of REAPER's version text; the minor part as a whole
// number, so "7.71" satisfies 7.71 and "7.8" does not.
bool IsReaperVersionAtLeast(int major, int minor);
// Native markers, regions and ruler lanes need REAPER 7.71 or newer.
bool IsSupportedReaperVersion();

int ShowMessageBox(const char* text, const char* title);
// True only when the user answered Yes.
bool AskYesNo(const char* text, const char* title);

}  // namespace vlt3::reaper
