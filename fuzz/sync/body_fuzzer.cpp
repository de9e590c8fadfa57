// Decodes bytes as a message body from either side. A refusal leaves a reason unless the body
// rules say otherwise; a decoded BOOTSTRAP or REPLY encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sync/sync_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::reaper;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const SyncSender sender : {SyncSender::kPeer, SyncSender::kServer}) {
    const SyncWireResult decoded = DecodeSyncWire(sender, body);
    switch (decoded.tag) {
      case SyncWireTag::bootstrap: {
        const SyncEncodeResult again = EncodeSyncBootstrap(
            decoded.bootstrapHead, decoded.nonce, decoded.fullSection, decoded.answerSection);
        if (again.status != 0 || again.text != body) std::abort();
        break;
      }
      case SyncWireTag::reply: {
        if (!decoded.replyHead) std::abort();
        const SyncEncodeResult again =
            EncodeSyncReply(*decoded.replyHead, decoded.nonce, decoded.answerSection);
        if (again.status != 0 || again.text != body) std::abort();
        break;
      }
      case SyncWireTag::table:
        if (!decoded.tableParentHead || !decoded.tableRequest) std::abort();
        if (decoded.tableRequest->counter != decoded.tableParentHead->appliedCounter + 1) {
          std::abort();
        }
        break;
      default:
        if (!decoded.nonce.empty() || !decoded.changeSection.empty()) std::abort();
        break;
    }
  }
  return 0;
}
