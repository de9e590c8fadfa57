// Parses bytes as a tree section in the mode named by the first byte. An accepted section is
// written back byte for byte, and an accepted answer survives storage as mailbox rows that the
// state validator accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/release4_buffer.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::reaper;
  if (size == 0) return 0;
  const auto mode = static_cast<TreeMode>(data[0] % 3);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<SyncTreeNode> nodes;
  Refuse("");
  if (!ParseTree(text, mode, nodes)) {
    if (LastSyncWireRefusal().empty()) std::abort();
    return 0;
  }
  std::string written;
  SerializeTreeNodes(nodes, 0, false, written);
  if (written != text) std::abort();
  if (mode == TreeMode::kAnswer) {
    const std::vector<vlt3::Release4BufferRow> rows = StoreMailboxTree(nodes);
    std::string error;
    if (!vlt3::ValidateRelease4Buffer(rows, error)) std::abort();
  }
  return 0;
}
