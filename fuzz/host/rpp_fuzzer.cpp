// Project files are outside input: reading one must never crash, and a file that reads must
// save to text that reads back to the same project and saves again to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::mt19937_64 random(1);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vlt3::host::ProjectFileReadResult read = vlt3::host::ReadProjectText(text, random);
  if (!read.ok) return 0;
  std::string written = Save(read);
  vlt3::host::ProjectFileReadResult again = vlt3::host::ReadProjectText(written, random);
  if (!again.ok) Fail("a saved file does not reopen:", again.error);
  std::string before = vlt3::test::DescribeModelledProject(*read.project, read.fileExtState);
  std::string after = vlt3::test::DescribeModelledProject(*again.project, again.fileExtState);
  if (before != after) Fail("the saved file reopens different:", before + "---\n" + after);
  if (Save(again) != written) Fail("a second save differs from the first:", written);
  return 0;
}
