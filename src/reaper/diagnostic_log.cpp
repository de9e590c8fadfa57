/*
 * Turns the show model and REAPER's current state into one line of text, appends it to a log in
 * the resource folder, and outside Windows joins the older and current log into one report.
 * WriteDiagnosticLog takes the time first, has FormatLine gather the fields, moves a full log
 * aside and then appends. Texts from the model, REAPER and the caller pass through
 * SanitizeDiagnosticText, so tabs and the closing newline stay reliable separators. The state kept
 * between calls is the duration of the last completed write, which the next line reports.
 */
#include "reaper/diagnostic_log.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "model/selection_model.h"
#include "persistence/project_state_store.h"
#include "platform/files/atomic_file.h"
#include "reaper/native_markers.h"
#include "reaper/reaper_functions.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"
#include "reaper/utf8_cut.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;
namespace fs = std::filesystem;

// Microseconds. A line cannot contain its own cost, so FormatLine prints the cost of the write
// before it. A write that returns early leaves the old value in place.
std::int64_t s_previousWriteMicros = 0;

// Empty when REAPER lacks the function or returns null; callers take an empty folder as a reason
// to stop.
std::string ResourceFolder() {
  if (!g_reaper.GetResourcePath) return {};
  const char* path = g_reaper.GetResourcePath();
  return path == nullptr ? std::string() : std::string(path);
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
  // A 64-bit integer needs at most 20 characters. to_chars writes no terminating NUL, so the end
  // pointer sets the length.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error == std::errc()) out.append(buffer, end);
}

// Six decimals, so 1.5 becomes "1.500000". A value too long for the buffer, such as 1e60, appends
// nothing and leaves its field empty.
void AppendSeconds(std::string& out, double seconds) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
  out.append(buffer, error == std::errc() ? end : buffer);
}

// Pads on the left and never shortens: 7 at width 3 gives "007", while 1234 at width 3 stays
// "1234".
void AppendPadded(std::string& out, long value, int width) {
  std::string digits;
  AppendNumber(digits, value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// "%Y-%m-%dT%H:%M:%S.mmmZ" without asking the process locale; false when the time cannot be
// broken down.
bool AppendUtcTime(std::string& out, std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
#if defined(_WIN32)
  if (gmtime_s(&utc, &seconds) != 0) return false;
#else
  if (gmtime_r(&seconds, &utc) == nullptr) return false;
#endif
  const auto sinceEpoch = now.time_since_epoch();
  // The remainder keeps the sign of a time before 1970, so -250 becomes 750 and the field stays
  // within 0 to 999.
  long millis = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
  if (millis < 0) millis += 1000;
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  AppendPadded(out, utc.tm_year + 1900L, 4);
  out += '-';
  AppendPadded(out, utc.tm_mon + 1L, 2);
  out += '-';
  AppendPadded(out, utc.tm_mday, 2);
  out += 'T';
  AppendPadded(out, utc.tm_hour, 2);
  out += ':';
  AppendPadded(out, utc.tm_min, 2);
  out += ':';
  AppendPadded(out, utc.tm_sec, 2);
  out += '.';
  AppendPadded(out, millis, 3);
  out += 'Z';
  return true;
}

// The limit is tested before an id is written: exactly 100 ids end without a mark, and the 101st
// is replaced by ",...".
template <typename Ids>
void AppendIdList(std::string& out, const Ids& ids) {
  std::size_t written = 0;
  for (const auto& id : ids) {
    if (written == kDiagnosticIdListLimit) {
      out += ",...";
      return;
    }
    if (written > 0) out += ',';
    out += SanitizeDiagnosticText(id);
    ++written;
  }
}

// The count is that of the whole list even when the ids are cut off, so "250:" followed by 100 ids
// shows how many are left out. An empty list gives "0:".
template <typename Ids>
void AppendCountedIds(std::string& out, const Ids& ids) {
  AppendNumber(out, ids.size());
  out += ':';
  AppendIdList(out, ids);
}

// Seconds to add to a position counted from the project start. A missing function or a non-finite
// answer counts as no offset.
double ProjectTimeOffset() {
  if (!g_reaper.GetProjectTimeOffset) return 0;
  const double offset = g_reaper.GetProjectTimeOffset(nullptr, false);
  return std::isfinite(offset) ? offset : 0;
}

std::string FormatLine(const std::string& time, const char* tag, const ShowProject& model,
                       const std::string& detail) {
  const SelectionModel& selection = model.selection;
  std::size_t eventCount = 0;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) eventCount += track.events.size();
  }
  std::string line = time;
  line += '\t';
  // A string_view must not be built from a null pointer, so a null tag becomes an empty field.
  line += SanitizeDiagnosticText(tag == nullptr ? std::string_view() : std::string_view(tag));
  line += "\tproject=";
  line += SanitizeDiagnosticText(model.project_id);
  line += "\tmodel=";
  // Five counts in the order that the exported report's header names; keep the two in step.
  AppendNumber(line, model.timecodes.size());
  line += ':';
  AppendNumber(line, model.CountTracks());
  line += ':';
  AppendNumber(line, eventCount);
  line += ':';
  AppendNumber(line, model.sequences.size());
  line += ':';
  AppendNumber(line, model.CountCues());
  line += "\tevents=";
  AppendCountedIds(line, selection.SelectedIds(SelectionEntityKind::kEvent));
  line += "\tprimary=";
  line += SanitizeDiagnosticText(selection.EffectivePrimaryId(SelectionEntityKind::kEvent));
  line += "\ttrack=";
  line += SanitizeDiagnosticText(selection.EffectivePrimaryId(SelectionEntityKind::kTrack));
  line += "\ttracks=";
  AppendCountedIds(line, selection.SelectedIds(SelectionEntityKind::kTrack));
  line += "\tcues=";
  AppendCountedIds(line, selection.SelectedIds(SelectionEntityKind::kCue));
  line += "\tprimary_cue=";
  line += SanitizeDiagnosticText(selection.EffectivePrimaryId(SelectionEntityKind::kCue));
  line += "\tfocus=";
  AppendNumber(line, static_cast<int>(selection.FocusedSurface()));
  line += "\tnative=";
  NativeMarkerRegionGuidSet nativeSelection;
  // A selection that cannot be read is written differently from an empty one, which appears as
  // "0:".
  if (GetNativeMarkerRegionSelection(nativeSelection)) {
    AppendCountedIds(line, nativeSelection);
  } else {
    line += "unavailable";
  }
  const double offset = ProjectTimeOffset();
  line += "\tcursor=";
  // The offset is added only to a position REAPER supplied; without the function the field is a
  // plain zero.
  AppendSeconds(line, g_reaper.GetCursorPosition ? g_reaper.GetCursorPosition() + offset : 0.0);
  line += "\tplay=";
  AppendNumber(line, GetPlayState());
  line += ':';
  AppendSeconds(line, g_reaper.GetPlayPosition ? g_reaper.GetPlayPosition() + offset : 0.0);
  line += "\tstate=";
  AppendNumber(line, GetProjectStateChangeCount());
  line += "\trestore=";
  AppendNumber(line, ProjectStateStore::ProjectConfigRestoreRevision());
  line += "\tload=";
  AppendNumber(line, ProjectStateStore::ProjectFileLoadRevision());
  line += "\tundo=";
  line += SanitizeDiagnosticText(GetUndoDescription());
  line += "\tredo=";
  line += SanitizeDiagnosticText(GetRedoDescription());
  line += "\tprevious_log_us=";
  AppendNumber(line, s_previousWriteMicros);
  line += "\tdetail=";
  line += SanitizeDiagnosticText(detail);
  line += '\n';
  return line;
}

#if !defined(_WIN32)
// Whether the two paths name one file, also when that file does not exist yet.
bool IsSameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Compares the files themselves, so links to the same file match. It cannot match files that do
  // not exist, which the path comparison below covers.
  if (fs::equivalent(a, b, error) && !error) return true;
  std::error_code errorA;
  std::error_code errorB;
  // Resolves the part of the path that exists and normalises the rest, so "logs/../a.log" and
  // "a.log" in one folder compare equal. If either path fails to resolve, they count as different.
  const fs::path canonicalA = fs::weakly_canonical(a, errorA);
  const fs::path canonicalB = fs::weakly_canonical(b, errorB);
  return !errorA && !errorB && canonicalA == canonicalB;
}

// Appends the whole file; false, with nothing appended, when it does not open or cannot be read
// to its end. The stream's own read marks a read error instead of throwing it.
bool AppendFileContent(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string content;
  char chunk[65536];
  // The last read usually comes up short and sets the fail state, yet its bytes count, so the loop
  // goes by gcount: 70000 bytes arrive as 65536, then 4464, then 0.
  while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  out += content;
  return true;
}
#endif

}  // namespace

std::string SanitizeDiagnosticText(std::string_view text) {
  std::string result;
  if (text.size() > kDiagnosticTextLimitBytes) {
    // text[cut] is the first byte to drop. While it is a UTF-8 continuation byte the cut moves
    // back: a character on bytes 511 to 513 moves it from 512 to 511, dropping that character
    // whole. The "..." comes on top of the limit.
    std::size_t cut = kDiagnosticTextLimitBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    result.assign(text.substr(0, cut));
    result += "...";
  } else {
    result.assign(text);
  }
  for (char& c : result) {
    // Without the cast, bytes of non-ASCII characters could be negative where char is signed, and
    // would be blanked as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return result;
}

void WriteDiagnosticLog(const char* tag, const ShowProject& model, const std::string& detail) {
  // The steady clock measures the duration, as the system clock may be set while the line is being
  // written.
  const auto started = std::chrono::steady_clock::now();
  const std::string folder = ResourceFolder();
  if (folder.empty()) return;
  std::string time;
  if (!AppendUtcTime(time, std::chrono::system_clock::now())) return;
  const std::string line = FormatLine(time, tag, model, detail);

  const fs::path log = fs::path(folder) / kDiagnosticLogFileName;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(log, error);
  // A missing log sets the error and skips rotation. The new line counts too: 1048500 bytes plus a
  // line of 100 exceeds 1048576 and rotates first, so a line is not split between files.
  if (!error && size + line.size() > kDiagnosticLogRotationBytes) {
    const fs::path previous = fs::path(folder) / kPreviousDiagnosticLogFileName;
    std::error_code ignored;
    // Only one older log is kept, so it makes way for the current one. Its absence is normal and
    // the result is ignored.
    fs::remove(previous, ignored);
    std::error_code renameError;
    fs::rename(log, previous, renameError);
    // Appending anyway would let the log grow past its limit, so this line is given up.
    if (renameError) return;
  }
  files::AppendToFile(log.string(), line);
  s_previousWriteMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
}

void ResetDiagnosticLogWriteTime() { s_previousWriteMicros = 0; }

std::string GetAppVersionString() {
  if (!g_reaper.GetAppVersion) return {};
  const char* version = g_reaper.GetAppVersion();
  return version == nullptr ? std::string() : std::string(version);
}

#if !defined(_WIN32)
// Builds the whole report in memory and checks it before the destination is written, so each
// refusal leaves the destination untouched.
bool ExportDiagnosticLog(const std::string& destination, std::string& error) {
  error.clear();
  const std::string folder = ResourceFolder();
  if (folder.empty()) {
    error = "REAPER's resource folder is unavailable";
    return false;
  }
  std::string report = "Veltrac3 REAPER diagnostics\nExtension ";
  report += kExtensionDisplayVersion;
  report += "\nREAPER ";
  report += GetAppVersionString();
  report += "\nmodel counts: Timecodes:Tracks:Events:Sequences:Cues\n";
  // Remembered to tell later whether either log added anything; missing and empty logs both leave
  // the report at this size.
  const std::size_t headerSize = report.size();

  const fs::path target(destination);
  // The previous log comes first, so the report runs from older to newer lines.
  for (const char* name : {kPreviousDiagnosticLogFileName, kDiagnosticLogFileName}) {
    const fs::path source = fs::path(folder) / name;
    // Writing the report over a log would replace the live file, so both names are checked, even
    // if that log does not exist yet.
    if (IsSameFile(target, source)) {
      error = "Choose a destination outside the live diagnostic log files";
      return false;
    }
    // The result is ignored because either log may be absent, as the previous one is before the
    // first rotation.
    AppendFileContent(source, report);
  }
  if (report.size() == headerSize) {
    error = "No diagnostic entries yet; open Veltrac3 and repeat the problem first";
    return false;
  }

  const files::FileWriteResult written = files::WriteFileAtomically(destination, report);
  if (!written.ok) {
    error = "The diagnostic log could not be saved: " + written.error;
    return false;
  }
  return true;
}
#endif

}  // namespace vlt3::reaper
