/*
 * Feeds scripted steps straight into a sync session, with no server, socket or clock in between,
 * and checks the event that comes back. The path runs from BeginConnection over HELLO, OPEN and
 * TABLE to CommitPending, while the project model is reached through hooks that a HookHost
 * supplies and single cases replace. RunSteps returns the event of the last step, so a scenario
 * has to end with the step it is about. Later tests look at the detail texts, the head after a
 * commit, undo points and whether a project is busy.
 */
#include "sync/sync_session.h"

#include <gtest/gtest.h>

#include <functional>

#include "persistence/project_state_codec.h"
#include "support/sync_test_peer.h"
#include "sync/sync_mailbox.h"
#include "sync_show_fixture.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

using test::GenerationKey;
using test::HookHost;
using test::kPeerId;
using test::Row;
using test::TableBody;
using test::TableHead;
using Kind = SyncServerEventKind;
using K = SyncNodeKind;

const std::string kOtherPeer = std::string(21, 'o') + "O-P";

// The stored state the tests start from: kPeerId has applied generation 4 with generation key g
// and result key r. kHeldTable and the reset cases repeat these values, so they have to be changed
// together.
ShowProject ShowWithMailbox() {
  ShowProject show = test::ApplyShow();
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 4;
  mailbox.generationKey = GenerationKey('g');
  mailbox.resultKey = std::string(22, 'r');
  show.release4_mailboxes[kPeerId] = mailbox;
  return show;
}

// Takes the counter and keys from the mailbox of kPeerId but puts them under the given id, so a
// head for kOtherPeer is wrong in its peer alone.
SyncAppliedHead MailboxHeadOf(const std::string& peer) {
  return MailboxHead(peer, ShowWithMailbox().release4_mailboxes.at(kPeerId));
}

enum class Op { kBegin, kFrame, kRaw, kFinish, kCommit, kReset };

struct Step {
  Op op = Op::kBegin;
  std::uint64_t handle = 1;
  std::string text;  // a body to frame, raw bytes, or the peer id to reset
  SyncAppliedHead head;
};

Step Begin(std::uint64_t handle = 1) { return {Op::kBegin, handle, {}, {}}; }
Step Frame(std::string body, std::uint64_t handle = 1) {
  return {Op::kFrame, handle, std::move(body), {}};
}
// Adds no length prefix, so a case can write broken or unfinished framing itself.
Step Raw(std::string bytes) { return {Op::kRaw, 1, std::move(bytes), {}}; }
Step Finish() { return {Op::kFinish, 1, {}, {}}; }
Step Commit(std::uint64_t handle = 1) { return {Op::kCommit, handle, {}, {}}; }
Step Reset(SyncAppliedHead head, std::string peer = kPeerId) {
  return {Op::kReset, 1, std::move(peer), std::move(head)};
}

const std::string kRename =
    Row(K::kSequence, "seq-a", {}) + Row(K::kCue, "cue-1", {{"name", "Cue 1|Renamed"}});
// The first table of a peer with nothing stored: applied counter 0 with empty keys, then request 1
// under key a. These strings are built from top to bottom at start-up, so kOtherPeer and kRename
// have to stay above the tables that use them.
const std::string kFreshTable = TableBody({0, {}, {}, 1, GenerationKey('a'), kOtherPeer}, kRename);
const std::string kEmptyHeadOfHeldPeer = TableBody({}, kRename);
// Continues the stored mailbox: 4, g and r repeat its head, and request 5 under key h is the
// generation that follows. Committing it moves the head from 4 to 5.
const std::string kHeldTable = TableBody(
    {4, GenerationKey('g'), std::string(22, 'r'), 5, GenerationKey('h'), kPeerId}, kRename);

// Fails for one purpose alone, so a case reaches the draw it names while the draws before it
// succeed. The counter is in a shared_ptr because the hook outlives this call and can be copied;
// copies then go on from the same count and do not repeat values.
SyncRandomHook BadFor(SyncRandomPurpose bad) {
  auto counter = std::make_shared<std::uint64_t>(0);
  return [bad, counter](SyncRandomPurpose purpose) {
    if (purpose == bad) return SyncRandomResult{1, {}, "no entropy"};
    return test::CountingRandom(counter.get())(purpose);
  };
}

struct Case {
  const char* what;
  std::vector<Step> steps;
  Kind kind;
  std::string reason;
  std::function<void(HookHost&, SyncServerHooks&)> arrange = nullptr;
};

// Feeds each framed body one byte at a time, as the server does; a step's event is the first
// non-zero one or the last.
SyncServerEvent RunSteps(SyncServerSession& session, const SyncServerHooks& hooks,
                         const std::vector<Step>& steps) {
  SyncServerEvent event;
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::kBegin:
        event = session.BeginConnection(step.handle);
        break;
      case Op::kFrame:
      case Op::kRaw: {
        const std::string bytes =
            step.op == Op::kFrame ? vlt3::test::SyncTestPeer::Frame(step.text) : step.text;
        for (const char byte : bytes) {
          event = session.ReceiveBytes(step.handle, std::string_view(&byte, 1));
          // Leaves the byte loop only and drops the rest of this step's bytes. The next step still
          // runs and replaces the event, so a failure in an early step is lost once a later step
          // gives its own.
          if (event.kind != Kind::kNothing) break;
        }
        break;
      }
      case Op::kFinish:
        event = session.FinishInput(step.handle);
        break;
      case Op::kCommit:
        event = session.CommitPending(step.handle);
        break;
      case Op::kReset:
        event = session.ResetPeerState(step.handle, step.text, step.head, hooks);
        break;
    }
  }
  return event;
}

// Checks the event of each case's last step. kRefused turns down one call, kFailed ends the
// session, and kGenerationCommitted with a reason says that the model was changed although
// something afterwards went wrong.
TEST(SyncSessionTest, EveryReasonCodeFromScriptedInput) {
  const Step hello = Frame("HELLO\t1");
  const Step open = Frame("OPEN\t~n");
  const Step openPeer = Frame("OPEN\t" + kPeerId);
  const Step table = Frame(kFreshTable);
  const std::vector<Case> cases = {
      {"second connection", {Begin(), hello, Begin()}, Kind::kRefused, "busy"},
      {"bytes while a commit waits",
       {Begin(), hello, open, table, Raw("1")},
       Kind::kRefused,
       "commit_pending"},
      {"bytes without a connection", {Frame("HELLO\t1", 0)}, Kind::kRefused, "session_closed"},
      {"commit without a table", {Begin(), hello, Commit()}, Kind::kRefused, "no_complete_table"},
      {"reset with another peer's head",
       {Reset(MailboxHeadOf(kOtherPeer))},
       Kind::kRefused,
       "expected_head_peer"},
      {"reset of the open peer",
       {Begin(), hello, openPeer, Reset(MailboxHeadOf(kPeerId))},
       Kind::kRefused,
       "peer_active"},
      {"reset with a stale head",
       {Reset(SyncAppliedHead{kPeerId, 3, GenerationKey('g'), {}})},
       Kind::kRefused,
       "head_mismatch"},
      {"reset", {Reset(MailboxHeadOf(kPeerId))}, Kind::kPeerReset, ""},
      {"bytes for another project",
       {Begin(), Frame("HELLO\t1", 2)},
       Kind::kFailed,
       "exact_tab_mismatch"},
      {"commit for another project",
       {Begin(), hello, open, table, Commit(2)},
       Kind::kFailed,
       "exact_tab_mismatch"},
      {"framing error", {Begin(), Raw("x\n")}, Kind::kFailed, "malformed_frame"},
      {"a frame that starts badly after a body",
       {Begin(), hello, Raw("X\n")},
       Kind::kFailed,
       "malformed_frame"},
      {"input ends inside a frame",
       {Begin(), Raw("9\nHEL"), Finish()},
       Kind::kFailed,
       "malformed_frame"},
      {"OPEN first", {Begin(), open}, Kind::kFailed, "expected_hello"},
      {"no identity hook",
       {Begin(), hello},
       Kind::kFailed,
       "project_identity_hook",
       [](HookHost&, SyncServerHooks& hooks) { hooks.projectIdentity = nullptr; }},
      {"no identity", {Begin(7), Frame("HELLO\t1", 7)}, Kind::kFailed, "project_identity"},
      {"identity the wire cannot carry",
       {Begin(), hello},
       Kind::kFailed,
       "control_encode",
       [](HookHost&, SyncServerHooks& hooks) {
         // The hook reports success, but the byte 0xff can never occur in valid UTF-8, so the
         // failure comes only when the answer to HELLO is encoded.
         hooks.projectIdentity = [](std::uint64_t) {
           return SyncProjectIdentityResult{0, "\xff", {}};
         };
       }},
      {"HELLO twice", {Begin(), hello, hello}, Kind::kFailed, "expected_open"},
      {"schema ahead", {Begin(), Frame("HELLO\t2"), open}, Kind::kFailed, "schema_ahead"},
      {"no model at OPEN",
       {Begin(), hello, open},
       Kind::kFailed,
       "current_product",
       [](HookHost&, SyncServerHooks& hooks) {
         // The identity hook is left working, so HELLO still passes and the lack of a model first
         // shows at OPEN.
         hooks.currentProduct = [](std::uint64_t) { return std::optional<ShowProject>(); };
       }},
      {"bootstrap nonce",
       {Begin(), hello, open},
       Kind::kFailed,
       "bootstrap_nonce",
       [](HookHost&, SyncServerHooks& hooks) {
         hooks.randomText = BadFor(SyncRandomPurpose::bootstrap_nonce);
       }},
      {"stored rows the BOOTSTRAP cannot carry",
       {Begin(), hello, openPeer},
       Kind::kFailed,
       "bootstrap_encode",
       [](HookHost& host, SyncServerHooks&) {
         Release4BufferRow row;
         row.kind = ProductObjectKind::kSequence;
         row.identity = "seq-a";
         row.presence = Release4BufferCell{"object", "object"};
         host.projects[1].release4_mailboxes[kPeerId].rows.push_back(row);
       }},
      {"HELLO instead of TABLE", {Begin(), hello, open, hello}, Kind::kFailed, "expected_table"},
      {"fresh session, held head",
       {Begin(), hello, open, Frame(kHeldTable)},
       Kind::kFailed,
       "fresh_peer"},
      {"TABLE of another peer",
       {Begin(), hello, openPeer,
        Frame(TableBody(
            {4, GenerationKey('g'), std::string(22, 'r'), 5, GenerationKey('h'), kOtherPeer},
            kRename))},
       Kind::kFailed,
       "session_peer"},
      {"no commit hook",
       {Begin(), hello, open, table, Commit()},
       Kind::kFailed,
       "product_hooks",
       [](HookHost&, SyncServerHooks& hooks) { hooks.candidateCommit = nullptr; }},
      {"model gone before the commit",
       {Begin(), hello, open, table, Commit()},
       Kind::kFailed,
       "current_product",
       [](HookHost& host, SyncServerHooks& hooks) {
         // The first call, made for OPEN, gets the project and later ones get nothing, so the loss
         // shows at the commit. The count is shared because the hook may be copied, and each copy
         // has to see the same number.
         auto calls = std::make_shared<int>(0);
         hooks.currentProduct = [&host, calls](std::uint64_t handle) -> std::optional<ShowProject> {
           if ((*calls)++ > 0) return std::nullopt;
           return host.projects.at(handle);
         };
       }},
      {"result key",
       {Begin(), hello, open, table, Commit()},
       Kind::kFailed,
       "result_key",
       [](HookHost&, SyncServerHooks& hooks) {
         hooks.randomText = BadFor(SyncRandomPurpose::result_key);
       }},
      {"empty head on a held mailbox",
       {Begin(), hello, openPeer, Frame(kEmptyHeadOfHeldPeer), Commit()},
       Kind::kFailed,
       "invalid_parent_or_request_lineage"},
      {"commit refused",
       {Begin(), hello, open, table, Commit()},
       Kind::kFailed,
       "generation_commit",
       [](HookHost&, SyncServerHooks& hooks) {
         hooks.candidateCommit = [](std::uint64_t, ShowProject, bool) {
           return SyncCandidateCommitResult{1, "disk full"};
         };
       }},
      {"reply nonce",
       {Begin(), hello, open, table, Commit()},
       Kind::kGenerationCommitted,
       "reply_nonce",
       [](HookHost&, SyncServerHooks& hooks) {
         // This nonce is drawn after the commit hook has succeeded, unlike the result key, whose
         // failure ends as kFailed. The client gets no REPLY, but the show has changed, so the
         // event has to say so and leave the trouble to its reason.
         hooks.randomText = BadFor(SyncRandomPurpose::reply_nonce);
       }},
      {"client gone after its TABLE",
       {Begin(), hello, open, table, Finish(), Commit()},
       Kind::kGenerationCommitted,
       ""},
      {"reply", {Begin(), hello, open, table, Commit()}, Kind::kSend, ""},
      {"repeated table still answered",
       {Begin(), hello, openPeer, Frame(kHeldTable), Commit()},
       Kind::kSend,
       ""},
  };
  for (const Case& c : cases) {
    HookHost host;
    host.projects[1] = ShowWithMailbox();
    SyncServerHooks hooks = host.Hooks();
    if (c.arrange) c.arrange(host, hooks);
    SyncServerSession session(hooks);
    const SyncServerEvent event = RunSteps(session, hooks, c.steps);
    EXPECT_EQ(event.kind, c.kind) << c.what << ": " << event.reason << " " << event.detail;
    EXPECT_EQ(event.reason, c.reason) << c.what << ": " << event.detail;
    // A failure has to drop the waiting table as well as close the session, so that a later
    // CommitPending cannot write it. Refusals are not checked here, as they need not end the
    // session.
    if (event.kind == Kind::kFailed) {
      EXPECT_EQ(session.Phase(), SyncSessionPhase::kClosed) << c.what;
      EXPECT_FALSE(session.HasCommitPending()) << c.what;
    }
  }
}

TEST(SyncSessionTest, ReasonDetails) {
  HookHost host;
  host.projects[1] = ShowWithMailbox();
  SyncServerHooks hooks = host.Hooks();
  SyncServerSession session(hooks);
  // The schema number comes with HELLO, but the failure is the event of the OPEN step, so a
  // connection with a higher schema lives on past its HELLO.
  const SyncServerEvent ahead =
      RunSteps(session, hooks, {Begin(), Frame("HELLO\t2"), Frame("OPEN\t~n")});
  EXPECT_EQ(ahead.detail, "MA reads schema 2, this build reads 1");
}

// The user sees what was wrong with a frame, not a bare reason code.
TEST(SyncSessionTest, MalformedFrameSaysWhy) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string detail;
  };
  // The prefix 9 promises nine bytes and HEL delivers three, hence 3 of the 9. In the last case no
  // newline follows 12, so the length itself is unfinished and no count can be given.
  const std::vector<Case> cases = {
      {"a letter in the length",
       {Begin(), Raw("x\n")},
       "the length prefix holds a byte that is not a digit"},
      {"a length of zero after a body",
       {Begin(), Frame("HELLO\t1"), Raw("0\n")},
       "the frame announces 0 bytes"},
      {"input ends inside a frame",
       {Begin(), Raw("9\nHEL"), Finish()},
       "the input ended after 3 of the 9 bytes the frame announces"},
      {"input ends inside the length",
       {Begin(), Raw("12"), Finish()},
       "the input ended inside the length prefix"},
  };
  for (const Case& c : cases) {
    HookHost host;
    host.projects[1] = ShowWithMailbox();
    SyncServerHooks hooks = host.Hooks();
    SyncServerSession session(hooks);
    const SyncServerEvent event = RunSteps(session, hooks, c.steps);
    EXPECT_EQ(event.reason, "malformed_frame") << c.what;
    EXPECT_EQ(event.detail, c.detail) << c.what;
  }
  // Bytes handed over together with a whole frame are more than one frame.
  HookHost host;
  host.projects[1] = ShowWithMailbox();
  SyncServerHooks hooks = host.Hooks();
  SyncServerSession session(hooks);
  // Calls the session directly, because RunSteps hands over single bytes and so cannot put a frame
  // and more into one call. The prefix 7 covers HELLO, the tab and the 1, which leaves X and Y as
  // the 2 extra bytes.
  session.BeginConnection(1);
  const SyncServerEvent event = session.ReceiveBytes(1, "7\nHELLO\t1XY");
  EXPECT_EQ(event.reason, "malformed_frame");
  EXPECT_EQ(event.detail, "2 bytes came with the frame after its body");
}

// A failure whose cause left no refusal text must not carry the text that an earlier, unrelated
// body left behind.
TEST(SyncSessionTest, FailuresCarryNoEarlierRefusal) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string reason;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"garbage for HELLO", {Begin(), Frame("HELO\t1")}, "expected_hello", ""},
      {"garbage for OPEN", {Begin(), Frame("HELLO\t1"), Frame("OPEN")}, "expected_open", ""},
      {"a name the wire cannot carry",
       {Begin(2), Frame("HELLO\t1", 2), Frame("OPEN\t~n", 2)},
       "bootstrap_encode",
       "the body is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    HookHost host;
    host.projects[1] = ShowWithMailbox();
    host.projects[2] = ShowWithMailbox();
    // Only project 2 gets the bad name. The first run uses project 1 and still reaches its TABLE,
    // while the third case meets the name when the BOOTSTRAP is encoded at OPEN.
    host.projects[2].sequences[0].name = "Main\xff";
    SyncServerHooks hooks = host.Hooks();
    SyncServerSession session(hooks);
    // Leaves a refusal text behind in the session that the second run uses again. The two
    // assertions make sure there is a text that could be carried over, and the failure has closed
    // the session, so the next Begin is not refused as busy.
    const SyncServerEvent table = RunSteps(
        session, hooks, {Begin(), Frame("HELLO\t1"), Frame("OPEN\t~n"), Frame("TABLE\t1\n")});
    ASSERT_EQ(table.reason, "expected_table");
    ASSERT_FALSE(table.detail.empty());
    const SyncServerEvent event = RunSteps(session, hooks, c.steps);
    EXPECT_EQ(event.reason, c.reason) << c.what;
    EXPECT_EQ(event.detail, c.detail) << c.what;
  }
}

TEST(SyncSessionTest, CommitAndReplyCarryTheHead) {
  HookHost host;
  host.projects[1] = ShowWithMailbox();
  SyncServerHooks hooks = host.Hooks();
  SyncServerSession session(hooks);
  const SyncServerEvent sent = RunSteps(
      session, hooks,
      {Begin(), Frame("HELLO\t1"), Frame("OPEN\t" + kPeerId), Frame(kHeldTable), Commit()});
  ASSERT_EQ(sent.kind, Kind::kSend);
  ASSERT_TRUE(sent.head.has_value());
  EXPECT_EQ(sent.head->appliedCounter, 5u);
  EXPECT_EQ(host.commits, 1);
  EXPECT_EQ(host.undoPoints, 1);
  EXPECT_EQ(session.Phase(), SyncSessionPhase::kAwaitingTable);
  // The open peer's mailbox cannot be reset while the session works on it; once it closes it can.
  const SyncAppliedHead head = *sent.head;
  EXPECT_EQ(session.ResetPeerState(1, kPeerId, head, hooks).reason, "peer_active");
  EXPECT_EQ(session.CloseConnection().kind, Kind::kSessionClosed);
  EXPECT_EQ(session.ResetPeerState(1, kPeerId, head, hooks).kind, Kind::kPeerReset);
  EXPECT_EQ(host.projects[1].release4_mailboxes.count(kPeerId), 0u);
}

// A table that changes the show where the projection does not look (a cue of a sequence no track
// shows) still changes the show, so its commit is an undo point: else REAPER's undo history never
// holds the change, and an undo and redo would silently drop it. A table that changes only the
// mailbox records none.
TEST(SyncSessionTest, EveryChangeOfTheShowIsAnUndoPoint) {
  struct Change {
    const char* what;
    std::function<void(ShowProject&)> arrange;
    std::string rows;
    int undoPoints;
  };
  // A cell holds the old value, a bar and the new one. B is the current name of cue-b, so the
  // first edit applies. Stale is not the name of cue-1, so the second leaves the cue alone and
  // only the mailbox moves on.
  const std::vector<Change> cases = {
      {"a cue of a sequence no track shows",
       [](ShowProject& show) { show.sequences[1].cues.push_back(test::MakeCue("cue-b", 1, "B")); },
       Row(K::kSequence, "seq-b", {}) + Row(K::kCue, "cue-b", {{"name", "B|Renamed"}}), 1},
      {"a stale cell: only the mailbox", [](ShowProject&) {},
       Row(K::kSequence, "seq-a", {}) + Row(K::kCue, "cue-1", {{"name", "Stale|Renamed"}}), 0},
  };
  for (const Change& c : cases) {
    HookHost host;
    host.projects[1] = ShowWithMailbox();
    c.arrange(host.projects[1]);
    // Copied after arrange, so the cue added for the case does not count as a change made by the
    // table.
    const ShowProject before = host.projects[1];
    SyncServerHooks hooks = host.Hooks();
    SyncServerSession session(hooks);
    const std::string table = TableBody(
        {4, GenerationKey('g'), std::string(22, 'r'), 5, GenerationKey('h'), kPeerId}, c.rows);
    const SyncServerEvent sent =
        RunSteps(session, hooks,
                 {Begin(), Frame("HELLO\t1"), Frame("OPEN\t" + kPeerId), Frame(table), Commit()});
    ASSERT_EQ(sent.kind, Kind::kSend) << c.what << " " << sent.reason;
    EXPECT_EQ(host.commits, 1) << c.what;
    EXPECT_EQ(host.undoPoints, c.undoPoints) << c.what;
    ShowProject after = host.projects[1];
    // The mailbox moves on with either table, so the old ones are put back before comparing. What
    // still differs in the serialized text is the show itself, and that has to agree with the
    // expected undo point.
    after.release4_mailboxes = before.release4_mailboxes;
    EXPECT_EQ(ProjectStateCodec::Serialize(after) != ProjectStateCodec::Serialize(before),
              c.undoPoints == 1)
        << c.what;
  }
}

// A session opened for a known peer names that peer for its own project and is not busy there, but
// it is busy for handle 2. Opened with ~n it has no peer to name yet, so even its own project is
// busy. A session that never began a connection blocks nothing.
TEST(SyncSessionTest, ProductDisposition) {
  HookHost host;
  host.projects[1] = ShowWithMailbox();
  SyncServerHooks hooks = host.Hooks();
  SyncServerSession held(hooks);
  RunSteps(held, hooks, {Begin(), Frame("HELLO\t1"), Frame("OPEN\t" + kPeerId)});
  EXPECT_EQ(held.ProductDisposition(1).peerId, kPeerId);
  EXPECT_FALSE(held.ProductDisposition(1).busy);
  EXPECT_TRUE(held.ProductDisposition(2).busy);
  SyncServerSession fresh(hooks);
  RunSteps(fresh, hooks, {Begin(), Frame("HELLO\t1"), Frame("OPEN\t~n")});
  EXPECT_TRUE(fresh.ProductDisposition(1).busy);
  EXPECT_FALSE(fresh.ProductDisposition(1).peerId.has_value());
  SyncServerSession idle(hooks);
  EXPECT_FALSE(idle.ProductDisposition(1).busy);
}

}  // namespace
}  // namespace vlt3::reaper
