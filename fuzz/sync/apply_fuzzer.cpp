// Decodes bytes as the change section of a peer's TABLE and applies it to a fixed show. The
// apply never throws, never touches the show it was given, every candidate it accepts keeps
// the model's invariants, and both its REPLY and the next BOOTSTRAP of the stored mailbox can be
// sent and decode again as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../../tests/sync/sync_test_doubles.h"
#include "support/model_invariants.h"
#include "sync/sync_apply.h"
#include "sync/sync_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::reaper;
  static const vlt3::ShowProject show = test::ApplyShow();
  static std::uint64_t counter = 0;
  static const SyncRandomHook random = test::CountingRandom(&counter);
  const std::string rows(reinterpret_cast<const char*>(data), size);
  const SyncWireResult table = DecodeSyncWire(SyncSender::kPeer, test::TableBody({}, rows));
  if (table.tag != SyncWireTag::table) return 0;
  const SyncBufferApplyResult result = ApplySyncBuffer(
      show, *table.tableParentHead, *table.tableRequest, table.changeSection, random);
  if (result.status != SyncApplyStatus::kApplied || !result.candidate) std::abort();
  if (!vlt3::test::CollectModelInvariantViolations(*result.candidate).empty()) std::abort();
  // Every body the server writes must read back as what it is, whatever the build checks.
  const SyncEncodeResult reply =
      EncodeSyncReply(*result.appliedHead, std::string(22, 'n'), result.answerTree);
  const SyncEncodeResult bootstrap = test::NextBootstrap(*result.candidate);
  if (reply.status != 0 || bootstrap.status != 0 ||
      DecodeSyncWire(SyncSender::kServer, reply.text).tag != SyncWireTag::reply ||
      DecodeSyncWire(SyncSender::kServer, bootstrap.text).tag != SyncWireTag::bootstrap) {
    std::abort();
  }
  return 0;
}
