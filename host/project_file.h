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

// Models what the host knows from a parsed file; the document keeps the rest. Blocks inside
// <EXTENSIONS stay in the document for the project-config handlers.
ProjectFileReadResult ReadProjectDocument(RppDocument document, std::mt19937_64& random);
ProjectFileReadResult ReadProjectText(std::string_view text, std::mt19937_64& random);

// The file text of a project; extensionLines are the project-config savers' lines.
std::string WriteProjectText(const HostProject& project,
                             const std::vector<std::string>& extensionLines);

// Turns handler lines into nodes; unbalanced output is closed or dropped, never mis-nested.
std::vector<RppNode> NodesFromLines(const std::vector<std::string>& lines);

std::string EncodeBase64(std::string_view bytes);
bool TryDecodeBase64(std::string_view text, std::string* bytes);

}  // namespace vlt3::host
