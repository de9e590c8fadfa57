// Helpers shared by the host's tests: a scratch folder, file reading and typed GetFunc.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/reaper_host.h"

namespace vlt3::test {

// A folder in the system's temporary directory that lives as long as the object. The process id
// keeps test processes running at the same time apart, and the counter does so for several folders
// within one process.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vlt3-host-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder left by a run that was cut short may have this
    // name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    // With an error code the removal reports failure instead of throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Binary mode keeps line endings as they are. A file that cannot be opened gives an empty string,
// just as an empty file does.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A REAPER function fetched by name, as an extension would.
template <typename Fn>
Fn Fetch(vlt3::host::Host& host, const char* name) {
  // Nothing checks the cast: Fn must be the function's real pointer type.
  return reinterpret_cast<Fn>(host.Info()->GetFunc(name));
}

inline std::string SampleProjectPath(const std::string& name) {
  return std::string(VLT3_TESTDATA_DIR) + "/rpp/" + name;
}

inline bool HasSampleProjects() {
  return std::filesystem::exists(std::string(VLT3_TESTDATA_DIR) + "/rpp");
}

}  // namespace vlt3::test
