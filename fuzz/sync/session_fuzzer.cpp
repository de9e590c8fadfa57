// Plays bytes as a peer's whole conversation with one session: the input is cut at each 0x1E
// byte and every part goes out as one frame; a complete TABLE is committed at once, and a
// closed connection is opened again on the model committed so far. Whatever the peer sends,
// the server must be able to send what it means to (PROJECT, BOOTSTRAP, REPLY), and every
// model it commits must keep its invariants and read back from its own state text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../../tests/sync/sync_show_fixture.h"
#include "../../tests/sync/sync_test_doubles.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "support/model_invariants.h"
#include "sync/sync_frames.h"
#include "sync/sync_session.h"

namespace {

using namespace vlt3::reaper;

constexpr char kFrameSeparator = '\x1e';
constexpr std::uint64_t kHandle = 1;

// A REPLY that cannot be encoded still commits its table, so the kind does not tell.
bool IsEncodeFailure(const SyncServerEvent& event) { return event.reason.ends_with("_encode"); }

void CheckCommitted(const vlt3::ShowProject& model) {
  if (!vlt3::test::CollectModelInvariantViolations(model).empty()) std::abort();
  vlt3::ShowProject reloaded;
  std::string status;
  if (!vlt3::ProjectStateCodec::Deserialize(vlt3::ProjectStateCodec::Serialize(model), reloaded,
                                            status)) {
    std::abort();
  }
}

// The projection tests' show (shared and unprojected sequences, a track without one, a held
// peer mailbox), made a model that could have been saved: no two cues share a number's text
// and no event targets another sequence's cue.
vlt3::ShowProject FuzzShow() {
  vlt3::ShowProject show = test::SyncShow();
  vlt3::FindCue(show, "cue-2b")->number = 1.6;
  vlt3::FindEvent(show, "ev-2")->cueId = "cue-2b";
  return show;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vlt3::ShowProject show = FuzzShow();
  test::HookHost host;
  host.projects[kHandle] = show;
  SyncServerSession session(host.Hooks());
  session.BeginConnection(kHandle);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::size_t cut = std::min(input.find(kFrameSeparator), input.size());
    const SyncEncodeResult frame = EncodeFrame(input.substr(0, cut));
    input.remove_prefix(std::min(cut + 1, input.size()));
    if (frame.status != 0) continue;
    SyncServerEvent event = session.ReceiveBytes(kHandle, frame.text);
    if (event.kind == SyncServerEventKind::kCommitPending) {
      const int commits = host.commits;
      event = session.CommitPending(kHandle);
      if (host.commits != commits) CheckCommitted(host.projects[kHandle]);
    }
    if (IsEncodeFailure(event)) std::abort();
    if (session.Phase() == SyncSessionPhase::kClosed) session.BeginConnection(kHandle);
  }
  return 0;
}
