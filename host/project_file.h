// Reading and writing a HostProject in REAPER's project-file syntax.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host_project.h"
#include "rpp_document.h"

namespace vlt3::host {

struct ProjectFileReadResult {
  bool ok = false;
  std::string error;
  std::unique_ptr<HostProject> project;  // extState empty: the file's comes in fileExtState
  ExtStateMap fileExtState;
};

// Models what the host knows from a file; the document keeps the rest. Blocks inside
// <EXTENSIONS stay in the document for the project-config handlers.
ProjectFileReadResult ReadProjectText(std::string_view text, std::mt19937_64& random);

// Generous for real projects, whose text is a few megabytes; guards the host's memory.
inline constexpr size_t kMaxProjectFileBytes = size_t{1} << 30;
// A project file's bytes; folders, devices, pipes and files over the limit are refused by name.
bool ReadProjectFileBytes(const std::string& path, std::string* text, std::string* error);

// The file text of a project; extensionLines are the project-config savers' lines.
std::string WriteProjectText(const HostProject& project,
                             const std::vector<std::string>& extensionLines);

// Turns handler lines into nodes; unbalanced output is closed or dropped, never mis-nested.
std::vector<RppNode> NodesFromLines(const std::vector<std::string>& lines);

// A MARKER line's flags into the record: the bits modelled, the rest kept as read.
void SetMarkerFlags(int flags, HostMarker* marker);

// The usual shape of a MARKER line, read in one pass straight into the record: plain whole
// numbers, a position, a name bare or quoted, and after the flags only bare fields. False for any
// other line, the record left as it was: ReadMarkerLineText then reads it and words the error.
bool TryReadPlainMarkerLine(std::string_view line, HostMarker* marker, bool* hasGuid);
// A MARKER line by the general rules, as ReadProjectText reads those the above leaves.
bool ReadMarkerLineText(int sourceLine, std::string_view line, HostMarker* marker, bool* hasGuid,
                        std::string* error);

std::string EncodeBase64(std::string_view bytes);
bool TryDecodeBase64(std::string_view text, std::string* bytes);

}  // namespace vlt3::host
