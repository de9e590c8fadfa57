// The support log in REAPER's resource folder: one tab-separated line per noteworthy moment
// (a snapshot of the project, model, selection, transport, undo position and store revisions,
// then a free detail), rotated past 1 MiB into one previous file; and the export of both files
// into a file the user picks. Writing never reports failure: a line that cannot be written is
// lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/show_project.h"

namespace vlt3::reaper {

inline constexpr char kDiagnosticLogFileName[] = "vlt3_reaper.log";
inline constexpr char kPreviousDiagnosticLogFileName[] = "vlt3_reaper.previous.log";
inline constexpr std::uintmax_t kDiagnosticLogRotationBytes = 1048576;
inline constexpr std::size_t kDiagnosticTextLimitBytes = 512;
inline constexpr std::size_t kDiagnosticIdListLimit = 100;
inline constexpr char kExtensionDisplayVersion[] = "r6e Beta";

// At most 512 bytes (never ending inside a UTF-8 character) with "..." when cut; every control
// character becomes a blank, so a field stays one line of plain text.
std::string SanitizeDiagnosticText(std::string_view text);

// `tag` may be null.
void WriteDiagnosticLog(const char* tag, const ShowProject& model, const std::string& detail);

// Forgets the previous write's duration, as when REAPER loads the extension.
void ResetDiagnosticLogWriteTime();

// REAPER's version text; empty when REAPER does not say.
std::string GetAppVersionString();

#if !defined(_WIN32)
// Writes a header and both log files to the destination through a new "<destination>.part", so a
// failed export leaves an existing destination as it was. False with the reason otherwise.
bool ExportDiagnosticLog(const std::string& destination, std::string& error);
#endif

}  // namespace vlt3::reaper
