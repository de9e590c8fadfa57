// Decodes bytes as a control message from either side; whatever decodes must encode back to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sync/sync_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::reaper;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const SyncSender sender : {SyncSender::kPeer, SyncSender::kServer}) {
    const SyncControlResult decoded = DecodeSyncControl(sender, body);
    if (decoded.tag == SyncControlTag::malformed_control) continue;
    const SyncEncodeResult encoded = EncodeSyncControl(decoded);
    if (encoded.status != 0 || encoded.text != body) std::abort();
  }
  return 0;
}
