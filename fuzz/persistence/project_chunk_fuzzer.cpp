// Hands arbitrary lines to the project chunk's handlers as a block of a project file and of an
// undo state. Whatever a file load stored must come back unchanged from a save and a reload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/project_state_store.h"
#include "persistence/project_state_test_support.h"

namespace {

using vlt3::test::FakeProjectStateReaper;

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FakeProjectStateReaper* reaper = new FakeProjectStateReaper();
  vlt3::ProjectStateStore::InitReaperAPI(reaper->Info());
  reaper->extState.clear();
  ReaProject* const loaded = FakeProjectStateReaper::Project(1);
  ReaProject* const reloaded = FakeProjectStateReaper::Project(2);

  const std::vector<std::string> block =
      SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  reaper->LoadChunk(loaded, true, block);
  reaper->LoadChunk(loaded, false, block);

  if (vlt3::ProjectStateStore::IsProjectStateLoadPending(loaded)) return 0;
  const std::string stored = reaper->Value(loaded, vlt3::kProjectStateKey);
  const std::string ui = reaper->Value(loaded, vlt3::kProjectUiStateKey);
  if (!reaper->LoadChunk(reloaded, false, reaper->SaveChunk(loaded, false))) std::abort();
  if (vlt3::ProjectStateStore::IsProjectStateLoadPending(reloaded)) std::abort();
  if (reaper->Value(reloaded, vlt3::kProjectStateKey) != stored) std::abort();
  if (reaper->Value(reloaded, vlt3::kProjectUiStateKey) != ui) std::abort();
  return 0;
}
