// Writing the files the extension and the host own: project files, screenshots, the diagnostic
// log and the ext-state ini.
#pragma once

#include <string>
#include <string_view>

namespace vlt3::files {

struct FileWriteResult {
  bool ok = false;
  std::string error;  // names the path as the caller gave it, and the system's reason
};

// Replaces the file at path with bytes, so that a reader sees the old file or the new one whole.
// A link is followed and the file it names is replaced, the link kept. A target that exists and
// is no regular file (a folder, device, pipe or socket) is refused untouched. The new text goes
// first into a temporary file made beside the target under a fresh random name, created
// exclusively so that nothing already there (a pipe, a link) is ever opened, then renamed over
// it; a replaced file keeps its permission bits.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

// Appends bytes to the file at path, made when missing; a target that is no regular file is
// refused without blocking on it.
FileWriteResult AppendToFile(const std::string& path, std::string_view bytes);

}  // namespace vlt3::files
