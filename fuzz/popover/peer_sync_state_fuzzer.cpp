// Any peer ids, one per line: every label that comes from a valid UTF-8 id is valid UTF-8, and
// the row id, the button id and the reset callback carry the whole id.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "popover/peer_sync_state_popover.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // 0xC0 and 0xC1 could only begin overlong forms, so starting at 0xC2 leaves two-byte
      // sequences no range check to fail later.
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid; this also keeps text[i + k] below in
    // bounds.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The decoded value exposes what the lead byte alone lets through: E0 80 80 gives 0
    // (overlong), ED A0 80 gives 0xD800 (surrogate), F4 90 80 80 gives 0x110000 (too large).
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  vlt3::PeerSyncStatePopoverContext context;
  std::size_t start = 0;
  // With <=, empty input still makes one row with an empty id, and "a\n" makes two, "a" and "".
  while (start <= input.size() && context.rows.size() < 64) {
    const std::size_t end = input.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? input.size() : end;
    // The counter comes from the line's end offset, so it differs per row: "ab\ncd" gives 62 and
    // 155.
    context.rows.push_back(
        {std::string(input.substr(start, stop - start)), static_cast<std::uint64_t>(stop) * 31});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<std::string> resets;
  context.onResetPeer = [&resets](const std::string& id) { resets.push_back(id); };
  // Copied first, because the context is moved into the builder on the next line.
  const std::vector<vlt3::PeerSyncStateRow> rows = context.rows;
  vlt3::PopoverOpenRequest request = vlt3::BuildPeerSyncStatePopoverRequest(std::move(context));

  Require(request.primitives.size() == rows.size());
  vlt3::PopoverPrimitiveState state;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& id = rows[i].peerId;
    const auto& row = std::get<vlt3::PopoverInlineSettingsRow>(request.primitives[i].value);
    Require(row.id == "peer-sync-state.row." + id);
    Require(row.button.id == "peer-sync-state.reset." + id);
    const std::string suffix = "  #" + std::to_string(rows[i].appliedCounter);
    Require(row.label.ends_with(suffix));
    // Cut by length from the end, since an id may itself contain "  #".
    const std::string shown = row.label.substr(0, row.label.size() - suffix.size());
    Require(shown == vlt3::ShortPeerLabel(id));
    if (id.size() <= 8) {
      Require(shown == id);
    } else {
      // At most 8 bytes of the id plus three dots; fewer are accepted, which leaves room to cut
      // before a split character.
      Require(shown.ends_with("...") && shown.size() <= 11 &&
              id.starts_with(shown.substr(0, shown.size() - 3)));
    }
    if (IsValidUtf8(id)) Require(IsValidUtf8(row.label));
    // Emptied per row, so the size check counts this call's resets alone.
    resets.clear();
    Require(request.onFieldAction(row.id, row.button.id, state));
    Require(resets.size() == 1 && resets[0] == id);
  }
  // Shorter than the button id prefix, so it must be refused rather than read as a peer id.
  Require(!request.onFieldAction("x", "peer-sync-state.rese", state));
  return 0;
}
