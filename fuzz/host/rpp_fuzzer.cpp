// Project files are outside input: reading one must never crash, and a file that reads must
// save to text that keeps every field the host does not model as it was, reads back to the same
// project and saves again to the very same bytes.
// MARKER lines the one-pass reader takes must read the same by the general rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "host/first_save_check.h"
#include "host/modelled_project.h"
#include "host/project_file.h"

namespace {

// The file's ext-state joins the project before it is written, as when the host opens it.
std::string Save(vlt3::host::ProjectFileReadResult& read) {
  read.project->extState = read.fileExtState;
  return vlt3::host::WriteProjectText(*read.project, {});
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool SameMarker(const vlt3::host::HostMarker& a, const vlt3::host::HostMarker& b) {
  using vlt3::host::operator==;  // GUID is REAPER's global type
  return a.guid == b.guid && a.isRegion == b.isRegion && a.number == b.number &&
         a.start == b.start && a.end == b.end && a.name == b.name && a.color == b.color &&
         a.lane == b.lane && a.selected == b.selected && a.hidden == b.hidden &&
         a.colorOrder == b.colorOrder && a.otherFlags == b.otherFlags &&
         a.hasFieldAfterGuid == b.hasFieldAfterGuid && !a.kept == !b.kept &&
         (!a.kept ||
          (a.kept->afterColor == b.kept->afterColor && a.kept->afterGuid == b.kept->afterGuid &&
           a.kept->afterLane == b.kept->afterLane && a.kept->endLine == b.kept->endLine));
}

// Every line the one-pass MARKER reader takes must read the same by the general rules.
void CheckPlainMarkerLines(std::string_view text) {
  vlt3::host::RppScanResult scan = vlt3::host::ScanRpp(text);
  if (!scan.ok) return;
  // The scan's count of the project block's MARKER lines, which the reader makes room by.
  size_t rootMarkerLines = 0;
  for (size_t i = 1; i < scan.lines.size(); i = scan.lines[i].end) {
    if (!scan.lines[i].isBlock && scan.lines[i].text.starts_with("MARKER")) ++rootMarkerLines;
  }
  if (rootMarkerLines != scan.rootMarkerLines) {
    Fail("the scan miscounts the project's MARKER lines:", std::to_string(scan.rootMarkerLines));
  }
  for (const vlt3::host::RppLine& line : scan.lines) {
    if (line.isBlock) continue;
    vlt3::host::HostMarker onePass;
    bool onePassGuid = false;
    if (!vlt3::host::TryReadPlainMarkerLine(line.text, &onePass, &onePassGuid)) continue;
    vlt3::host::HostMarker general;
    bool generalGuid = false;
    std::string error;
    if (!vlt3::host::ReadMarkerLineText(line.sourceLine, line.text, &general, &generalGuid,
                                        &error)) {
      Fail("a MARKER line read in one pass is refused by the general rules:", error);
    }
    if (!SameMarker(onePass, general) || onePassGuid != generalGuid) {
      Fail("a MARKER line reads differently in one pass:", std::string(line.text));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::mt19937_64 random(1);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckPlainMarkerLines(text);
  vlt3::host::ProjectFileReadResult read = vlt3::host::ReadProjectText(text, random);
  if (!read.ok) return 0;
  std::string written = Save(read);
  const std::string lost = vlt3::test::FirstSaveDifference(text, written);
  if (!lost.empty()) Fail("the first save changes a field the host does not model:", lost);
  vlt3::host::ProjectFileReadResult again = vlt3::host::ReadProjectText(written, random);
  if (!again.ok) Fail("a saved file does not reopen:", again.error);
  std::string before = vlt3::test::DescribeModelledProject(*read.project, read.fileExtState);
  std::string after = vlt3::test::DescribeModelledProject(*again.project, again.fileExtState);
  if (before != after) Fail("the saved file reopens different:", before + "---\n" + after);
  if (Save(again) != written) Fail("a second save differs from the first:", written);
  return 0;
}
