/*
 * Lets the sync code run in tests without a host window or a socket. HookHost answers the server's
 * hooks from a map of projects, and a commit overwrites the stored project, so the next read
 * returns the committed state. ScriptedTransport hands out queued polls and send results in order
 * and collects what was sent. On the peer's side, Row lines go into TableBody after its header,
 * and SyncTestPeerFrame puts the length in front. The hooks keep pointers into the HookHost that
 * made them, so that object has to outlive them and stay where it is.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "sync/sync_bodies.h"
#include "sync/sync_hooks.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_transport.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

// Hook doubles over an in-memory model, the small show the apply and session tests edit, and
// builders for the peer's TABLE bodies.
namespace vlt3::reaper::test {

inline const std::string kKeyBase = "AbCdEfGhIjKlMnOpQrStUv";
inline const std::string kPeerId = kKeyBase + "-P";
// 21 copies of the tag and an 'x' make 22 characters before "-G", so two tags give two different
// keys of the same length.
inline std::string GenerationKey(char tag) { return std::string(21, tag) + "x-G"; }

// 22 alphanumerics that differ per call.
inline SyncRandomHook CountingRandom(std::uint64_t* counter) {
  // The lambda holds the caller's pointer, so the counter must outlive the hook. The purpose is
  // ignored, and one count runs through all requests.
  return [counter](SyncRandomPurpose) {
    std::string text = std::to_string(++*counter);
    // The first call gives 21 'R's and "1", the twelfth 20 'R's and "12". A 64-bit count has at
    // most 20 digits, so the subtraction cannot wrap.
    return SyncRandomResult{0, std::string(22 - text.size(), 'R') + text, {}};
  };
}

inline ShowProject ApplyShow() {
  ShowProject show = ShowProject::CreateEmpty();
  Sequence main;
  main.id = "seq-a";
  main.name = "Main";
  for (int n = 1; n <= 3; ++n) {
    Cue cue;
    cue.id = "cue-" + std::to_string(n);
    cue.number = n;
    cue.name = "Cue " + std::to_string(n);
    main.cues.push_back(cue);
  }
  show.sequences.push_back(main);
  Sequence spare;
  spare.id = "seq-b";
  spare.name = "Spare";
  // The spare sequence has no cues, while cues 1 to 3 all belong to "seq-a".
  show.sequences.push_back(spare);

  Timecode timecode;
  timecode.id = "tc-a";
  timecode.name = "Song";
  TimecodeTrack bound;
  bound.id = "tr-a";
  bound.name = "Lights";
  bound.sequenceId = "seq-a";
  Event event;
  event.id = "ev-a";
  event.positionSeconds = 1;
  event.token = "Go";
  event.cueId = "cue-1";
  bound.events.push_back(event);
  timecode.tracks.push_back(bound);
  // The second track names no sequence and its event no cue, in contrast to "tr-a", whose event
  // points at "cue-1".
  TimecodeTrack loose;
  loose.id = "tr-b";
  loose.name = "Loose";
  Event looseEvent;
  looseEvent.id = "ev-b";
  looseEvent.positionSeconds = 2;
  looseEvent.token = "Go";
  loose.events.push_back(looseEvent);
  timecode.tracks.push_back(loose);
  show.timecodes.push_back(timecode);
  return show;
}

// The BOOTSTRAP the peer would get on opening with the model as it is, as the session builds it.
inline SyncEncodeResult NextBootstrap(const ShowProject& model, const std::string& peer = kPeerId) {
  const SyncBootstrapSnapshot snapshot = SnapshotSyncBootstrap(model, peer);
  // The 22 'n's are a fixed text, so no random hook is needed to build this section.
  return EncodeSyncBootstrapSection(snapshot.head, std::string(22, 'n'), snapshot.fullRows,
                                    snapshot.mailbox);
}

// "<length>\n<body>", as the peer frames a message.
inline std::string SyncTestPeerFrame(const std::string& body) {
  // The length counts bytes, not characters: a body holding only "é" in UTF-8 is framed with 2.
  return std::to_string(body.size()) + "\n" + body;
}

// One row of a change section; cells by field name, presence under "".
inline std::string Row(SyncNodeKind kind, const std::string& id,
                       const std::map<std::string, std::string>& cells) {
  // The indent carries the depth, one space per level. The id is escaped here but the cells are
  // not, so callers pass them already in wire form.
  std::string row(static_cast<std::size_t>(KindDepth(kind)), ' ');
  row += std::string(RowCode(kind)) + EncodeEscaped(id);
  // Slots that no cell names stay empty but still get their tab, which keeps the field count the
  // parser checks.
  std::vector<std::string> slots(SlotCount(kind));
  for (const auto& [field, cell] : cells) {
    slots[field.empty() ? 0 : FieldSlot(kind, field)] = cell;
  }
  for (const std::string& cell : slots) row += "\t" + cell;
  return row + "\n";
}

// The defaults describe a table with counter 1 and no parent.
struct TableHead {
  std::uint64_t parentCounter = 0;
  std::string parentGeneration;  // empty: "~n"
  std::string parentResult;      // empty: "~n"
  std::uint64_t counter = 1;
  std::string generation = GenerationKey('a');
  std::string peer = kPeerId;
};

// The header ends in the one newline added here, so rows must bring their own, as Row does.
inline std::string TableBody(const TableHead& head, const std::string& rows) {
  const auto orNull = [](const std::string& text) {
    return text.empty() ? std::string("~n") : text;
  };
  return "TABLE\t" + head.peer + "\t" + std::to_string(head.parentCounter) + "\t" +
         orNull(head.parentGeneration) + "\t" + orNull(head.parentResult) + "\t" +
         std::to_string(head.counter) + "\t" + head.generation + "\n" + rows;
}

// The in-memory side of the main window: one project per handle, commits recorded.
struct HookHost {
  std::map<std::uint64_t, ShowProject> projects;
  std::uint64_t randomCounter = 0;
  int commits = 0;
  // Counts just the commits flagged as changed, so a test can tell a commit that altered the model
  // from one that did not.
  int undoPoints = 0;

  SyncServerHooks Hooks() {
    SyncServerHooks hooks;
    hooks.projectIdentity = [this](std::uint64_t handle) {
      if (projects.count(handle) == 0) return SyncProjectIdentityResult{1, {}, "no project"};
      return SyncProjectIdentityResult{0, "project-" + std::to_string(handle), {}};
    };
    // Returns a copy, so edits made by the caller reach the map only through candidateCommit.
    hooks.currentProduct = [this](std::uint64_t handle) -> std::optional<ShowProject> {
      const auto found = projects.find(handle);
      if (found == projects.end()) return std::nullopt;
      return found->second;
    };
    hooks.randomText = CountingRandom(&randomCounter);
    hooks.candidateCommit = [this](std::uint64_t handle, ShowProject candidate, bool changed) {
      projects[handle] = std::move(candidate);
      ++commits;
      if (changed) ++undoPoints;
      return SyncCandidateCommitResult{0, {}};
    };
    return hooks;
  }
};

// Plays back scripted polls and send results.
class ScriptedTransport final : public sync_server_detail::Transport {
 public:
  std::deque<sync_server_detail::TransportPoll> polls;
  std::deque<sync_server_detail::TransportSend> sends;  // empty: every byte is taken
  std::string sent;
  bool client = false;
  bool listening = false;

  bool Open(std::uint16_t, SyncBindAddress, std::string&) override { return listening = true; }
  void Close() override { listening = client = false; }
  bool Listening() const override { return listening; }
  std::uint16_t BoundPort() const override { return 1; }
  // An exhausted script gives a default poll. In a poll marked both accepted and closed, the close
  // is applied last and leaves no client.
  sync_server_detail::TransportPoll Poll(std::uint64_t) override {
    if (polls.empty()) return {};
    sync_server_detail::TransportPoll poll = std::move(polls.front());
    polls.pop_front();
    if (poll.accepted) client = true;
    if (poll.closed) client = false;
    return poll;
  }
  bool ClientConnected() const override { return client; }
  // With no scripted result the whole text is taken and appended to sent. A scripted result is
  // returned as it stands, and those bytes are not recorded.
  sync_server_detail::TransportSend Send(std::string_view bytes) override {
    if (sends.empty()) {
      sent.append(bytes);
      return {bytes.size(), {}};
    }
    sync_server_detail::TransportSend result = sends.front();
    sends.pop_front();
    return result;
  }
  void CloseClient() override { client = false; }
};

}  // namespace vlt3::reaper::test
