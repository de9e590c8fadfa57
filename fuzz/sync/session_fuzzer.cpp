// Plays bytes as a peer's whole conversation with the MA update server, with the user's own edits
// between the peer's frames. The input is cut at each 0x1E byte. A part that starts with 0x1F
// (no message begins with a control byte) is a local edit read from the bytes after it, made on
// the model committed so far under the server's product guard and folded into the peer's mailbox
// as the window folds its own edits; every other part goes out as one frame. A complete TABLE is
// committed at once, and a closed connection is opened again on the model committed so far.
// Whatever the peer sends and the user edits, the server must be able to send what it means to
// (PROJECT, BOOTSTRAP, REPLY), every model it commits or folds must keep its invariants and read
// back from its own state text, and every peer's next BOOTSTRAP of a folded model must encode.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/sync/sync_show_fixture.h"
#include "../../tests/sync/sync_test_doubles.h"
#include "../fuzz_input.h"
#include "model/cue_creation.h"
#include "model/cue_deletion.h"
#include "model/cue_edits.h"
#include "model/cue_numbering.h"
#include "model/event_creation.h"
#include "model/event_edits.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/track_sequence_binding.h"
#include "persistence/project_state_codec.h"
#include "support/model_invariants.h"
#include "sync/sync_frames.h"
#include "sync/sync_server.h"
#include "sync/sync_transport.h"
#include "sync/wire_text.h"

namespace {

using namespace vlt3::reaper;

constexpr char kFrameSeparator = '\x1e';
constexpr char kLocalEdit = '\x1f';
constexpr std::uint64_t kHandle = 1;
// Enough passes for any one frame: it arrives whole in one poll and is answered in the next round.
constexpr int kPassesPerFrame = 4;

// A REPLY that cannot be encoded still commits its table, so the kind does not tell.
bool IsEncodeFailure(const SyncServerEvent& event) { return event.reason.ends_with("_encode"); }

void CheckStorable(const vlt3::ShowProject& model) {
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

// The bytes of one local edit; past the end every read is 0.
class EditReader : public vlt3::FuzzInput {
 public:
  explicit EditReader(std::string_view bytes)
      : FuzzInput{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()} {}

  // Quarter seconds from -1 to 30.75, or a value that sits on an edge of the model's rules.
  double Number() {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr std::array<double, 24> kEdges = {
        0,      -1,  -0.5, 0.001, 0.004, 0.005,    0.0049, 0.01,    1,    1.0005, 1.4995,    1.5,
        1.5004, 1.6, 2.5,  7,     3600,  9999.999, 10000,  1209600, 1e12, -1e12,  kInfinity, kNaN};
    const std::uint8_t byte = Byte();
    if (byte & 0x80) return kEdges[byte % kEdges.size()];
    return byte * 0.25 - 1.0;
  }

  // A text the wire or the model treats apart, or up to seven bytes of the input as they are.
  std::string Text() {
    static constexpr std::array<std::string_view, 14> kTexts = {
        "",       "Edited", "Cue 1", "Cue 1.5", "~n",  "~e",        "object",
        "paused", "Lights", "Old",   "Loser",   "a|b", "Go+ Seq 2", "Main"};
    const std::uint8_t byte = Byte();
    if (byte < 0x80) return std::string(kTexts[byte % kTexts.size()]);
    std::string text;
    for (int count = byte % 8; count > 0 && !Empty(); --count) {
      text += static_cast<char>(Byte());
    }
    return text;
  }

  // One of the ids, or an empty id when there are none.
  std::string Pick(const std::vector<std::string>& ids) {
    const std::uint8_t byte = Byte();
    return ids.empty() ? std::string() : ids[byte % ids.size()];
  }
};

struct ModelIds {
  std::vector<std::string> timecodes, tracks, events, sequences, cues;
};

ModelIds CollectIds(const vlt3::ShowProject& model) {
  ModelIds ids;
  for (const vlt3::Timecode& timecode : model.timecodes) {
    ids.timecodes.push_back(timecode.id);
    for (const vlt3::TimecodeTrack& track : timecode.tracks) {
      ids.tracks.push_back(track.id);
      for (const vlt3::Event& event : track.events) ids.events.push_back(event.id);
    }
  }
  for (const vlt3::Sequence& sequence : model.sequences) {
    ids.sequences.push_back(sequence.id);
    for (const vlt3::Cue& cue : sequence.cues) ids.cues.push_back(cue.id);
  }
  return ids;
}

std::string Token(EditReader& reader) {
  static constexpr std::array<std::string_view, 5> kTokens = {"Go", "Goto", "Top", "Off", ""};
  return std::string(kTokens[reader.Byte() % kTokens.size()]);
}

// Flips whether the user set one of a cue's fields; the value stays.
bool ToggleCueAuthored(vlt3::Cue* cue, EditReader& reader) {
  static constexpr std::array<std::string_view, 5> kFields = {"fade", "fadeOut", "delay",
                                                              "delayOut", "name"};
  if (cue == nullptr) return false;
  const std::string_view field = kFields[reader.Byte() % kFields.size()];
  return vlt3::SetAuthoredField(cue->authoredFields, field,
                                !vlt3::IsAuthoredField(cue->authoredFields, field));
}

// Makes one edit a user could make, through the model's own operations where it has them.
// False when the edit was refused: the caller drops its copy then.
bool ApplyLocalEdit(vlt3::ShowProject& model, vlt3::ModelMutationContext& context,
                    EditReader& reader) {
  const ModelIds ids = CollectIds(model);
  const std::uint8_t op = reader.Byte();
  vlt3::ModelMutationResult result;
  switch (op % 22) {
    case 0: {
      const std::string event = reader.Pick(ids.events);
      result = vlt3::SetEventPosition(model, context, event, reader.Number());
      break;
    }
    case 1: {
      const std::string event = reader.Pick(ids.events);
      result = vlt3::SetEventToken(model, context, event, Token(reader));
      break;
    }
    case 2: {
      const std::string event = reader.Pick(ids.events);
      std::vector<std::string> cues = ids.cues;
      cues.push_back({});
      result = vlt3::SetEventCueId(model, context, event, reader.Pick(cues));
      break;
    }
    case 3: {
      const std::string event = reader.Pick(ids.events);
      result = vlt3::SetEventFadeOverride(model, context, event, reader.Number());
      break;
    }
    case 4:
      result = vlt3::DeleteEventById(model, context, reader.Pick(ids.events));
      break;
    case 5: {
      const std::string track = reader.Pick(ids.tracks);
      const double position = reader.Number();
      const std::string token = Token(reader);
      std::optional<double> number;
      if (reader.Byte() & 1) number = reader.Number();
      return vlt3::AddEventWithCue(model, context, track, position, token, number) != nullptr;
    }
    case 6: {
      const std::string event = reader.Pick(ids.events);
      return !vlt3::MoveEventToTrack(model, context, event, reader.Pick(ids.tracks)).refused;
    }
    case 7: {
      const std::string cue = reader.Pick(ids.cues);
      result = vlt3::SetCueNumber(model, context, cue, reader.Number());
      break;
    }
    case 8: {
      const std::string cue = reader.Pick(ids.cues);
      result = vlt3::SetCueName(model, context, cue, reader.Text());
      break;
    }
    case 9: {
      const std::string cue = reader.Pick(ids.cues);
      result = vlt3::SetCueFade(model, context, cue, reader.Number());
      break;
    }
    case 10: {
      const std::string cue = reader.Pick(ids.cues);
      result = vlt3::SetCueFadeOut(model, context, cue, reader.Number());
      break;
    }
    case 11: {
      const std::string cue = reader.Pick(ids.cues);
      result = vlt3::SetCueDelay(model, context, cue, reader.Number());
      break;
    }
    case 12: {
      const std::string cue = reader.Pick(ids.cues);
      result = vlt3::SetCueDelayOut(model, context, cue, reader.Number());
      break;
    }
    case 13: {
      const std::string cue = reader.Pick(ids.cues);
      result = reader.Byte() & 1 ? vlt3::ClearCueFadeInOut(model, cue)
                                 : vlt3::ClearCueDelayInOut(model, cue);
      break;
    }
    case 14: {
      const std::string cue = reader.Pick(ids.cues);
      switch (reader.Byte() % 4) {
        case 0:
          result = vlt3::SetCueTrigger(model, context, cue,
                                       static_cast<vlt3::CueTrigger>(reader.Byte() % 3));
          break;
        case 1:
          result = vlt3::SetCueFollowTime(model, context, cue, reader.Number());
          break;
        case 2:
          result = vlt3::SetCueCommand(model, context, cue, reader.Text());
          break;
        default:
          result = vlt3::SetCueNotes(model, context, cue, reader.Text());
          break;
      }
      break;
    }
    case 15:
      result = vlt3::DeleteCueById(model, context, reader.Pick(ids.cues));
      break;
    case 16: {
      const std::string sequence = reader.Pick(ids.sequences);
      const double number = reader.Number();
      return vlt3::CreateCue(model, context, sequence, number, reader.Text()) != nullptr;
    }
    case 17: {
      const std::string track = reader.Pick(ids.tracks);
      std::vector<std::string> sequences = ids.sequences;
      sequences.push_back({});
      result = vlt3::SetTrackSequenceId(model, context, track, reader.Pick(sequences));
      break;
    }
    case 18: {
      const std::string track = reader.Pick(ids.tracks);
      result = vlt3::SetTrackName(model, context, track, reader.Text());
      break;
    }
    case 19: {
      switch (reader.Byte() % 5) {
        case 0: {
          const std::string sequence = reader.Pick(ids.sequences);
          result = vlt3::SetSequenceName(model, context, sequence, reader.Text());
          break;
        }
        case 1: {
          const std::string timecode = reader.Pick(ids.timecodes);
          result = vlt3::SetTimecodeName(model, context, timecode, reader.Text());
          break;
        }
        case 2: {
          const std::string timecode = reader.Pick(ids.timecodes);
          result = vlt3::SetTimecodeOffsetPreserveLocalContent(model, context, timecode,
                                                               reader.Number());
          break;
        }
        case 3: {
          const std::string timecode = reader.Pick(ids.timecodes);
          const std::string sequence = reader.Pick(ids.sequences);
          return vlt3::CreateTrack(model, context, timecode, reader.Text(), sequence) != nullptr;
        }
        default:
          result = vlt3::DeleteTrackById(model, context, reader.Pick(ids.tracks));
          break;
      }
      break;
    }
    case 20:
      result = vlt3::DeleteSequenceById(model, reader.Pick(ids.sequences));
      break;
    default:
      return ToggleCueAuthored(vlt3::FindCue(model, reader.Pick(ids.cues)), reader);
  }
  return result.error.empty();
}

// What the window does around one of its own edits while the server runs: open the product
// guard, edit a copy, fold the change into the peer's mailbox, commit the folded model and close
// the guard, which ends a connection whose peer must start again from a fresh BOOTSTRAP.
void EditLocally(SyncServer& server, test::HookHost& host, std::string_view bytes) {
  SyncServerProductGuardResult opened = BeginSyncServerProductCommit(server, kHandle, nullptr);
  if (opened.status != 0) std::abort();
  const vlt3::ShowProject before = host.projects[kHandle];
  vlt3::ShowProject after = before;
  EditReader reader(bytes);
  const bool edited = ApplyLocalEdit(after, *opened.context, reader);
  // Fields written directly may leave a model no user could make; such an edit is no finding.
  if (!edited || !vlt3::test::CollectModelInvariantViolations(after).empty()) {
    if (EndSyncServerProductCommit(server, opened.guard, false, false).status != 0) std::abort();
    return;
  }
  const SyncServerProductFoldResult folded =
      FoldSyncServerProductChange(server, opened.guard, before, before, after);
  if (folded.status != 0 || !folded.model) std::abort();
  CheckStorable(*folded.model);
  for (const auto& [peer, mailbox] : folded.model->release4_mailboxes) {
    if (test::NextBootstrap(*folded.model, peer).status != 0) {
      std::fprintf(stderr, "BOOTSTRAP for %s after a local edit: %s\n", peer.c_str(),
                   LastSyncWireRefusal().c_str());
      std::abort();
    }
  }
  host.projects[kHandle] = *folded.model;
  if (EndSyncServerProductCommit(server, opened.guard, true, folded.projectionChanged).status !=
      0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vlt3::ShowProject show = FuzzShow();
  test::HookHost host;
  host.projects[kHandle] = show;
  test::ScriptedTransport* transport = nullptr;
  SyncServerOptions options;
  options.clock = [] { return std::uint64_t{1000}; };
  options.makeTransport = [&transport] {
    auto made = std::make_unique<test::ScriptedTransport>();
    transport = made.get();
    return made;
  };
  SyncServerStartResult started =
      StartSyncServer({true, 1, SyncBindAddress::kLoopback}, host.Hooks(), std::move(options));
  if (!started.listening) std::abort();
  SyncServer& server = *started.server;

  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::size_t cut = std::min(input.find(kFrameSeparator), input.size());
    const std::string_view part = input.substr(0, cut);
    input.remove_prefix(std::min(cut + 1, input.size()));
    if (part.starts_with(kLocalEdit)) {
      EditLocally(server, host, part.substr(1));
      continue;
    }
    SyncEncodeResult frame = EncodeFrame(part);
    if (frame.status != 0) continue;
    // Each frame arrives whole in one poll, from a new client whenever none is connected.
    sync_server_detail::TransportPoll poll;
    poll.accepted = !transport->client;
    if (poll.accepted) poll.peerAddress = "127.0.0.1";
    poll.bytes = std::move(frame.text);
    transport->polls.push_back(std::move(poll));
    for (int pass = 0; pass < kPassesPerFrame; ++pass) {
      const int commits = host.commits;
      const SyncServerEvent event = ServeNext(server, kHandle);
      if (host.commits != commits) CheckStorable(host.projects[kHandle]);
      if (IsEncodeFailure(event)) std::abort();
      if (event.kind == SyncServerEventKind::kNothing && transport->polls.empty()) break;
    }
  }
  return 0;
}
