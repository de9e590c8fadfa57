// The console peer and the user on one REAPER session at once: peer TABLEs and BOOTSTRAPs
// interleaved with edits, undo and redo, saves, project tabs opened, switched and closed. The
// main window's part (the server's hooks, the product guard around each edit, the restore hook
// that folds an undo into the mailbox) is played here as the window plays it. After every step
// each open project holds what the user's history predicts, a file opened again holds what was
// saved, and a peer that has just been answered believes what the model holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_peer.h"
#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_session.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

using host::Host;
using host::HostProject;
using test::ConsolePeer;
using test::RandomTables;

std::uint64_t HandleOf(HostProject* project) {
  return reinterpret_cast<std::uint64_t>(Host::Handle(project));
}

// The show as REAPER's undo history keeps it: without the peer mailboxes and the sync identity,
// which undo and redo never roll back.
std::string Content(ShowProject model) {
  model.release4_mailboxes.clear();
  model.project_id = kDefaultProjectId;
  return ProjectStateCodec::Serialize(model);
}

// What the user should find in one open project: the show of each undo point since the show
// was stored and the sync identity. REAPER may hold a point from before the show was stored
// (history[0]); undoing to it keeps the show the project had.
struct ExpectedProject {
  HostProject* project = nullptr;
  std::vector<std::string> history;
  std::size_t position = 0;
  std::string id = kDefaultProjectId;
  bool before = false;
};

// A second console on the same show, with a mailbox of its own.
const std::string kSecondPeerId = "ZyXwVuTsRqPoNmLkJiHgFe-P";

class PeerAndUser {
 public:
  explicit PeerAndUser(std::uint32_t seed)
      : host_(host::HostOptions{"", host::kDefaultAppVersion, seed}),
        random_(seed),
        session_(Hooks()) {
    const auto model = [this] { return Stored(host_.CurrentProject()); };
    peers_.push_back(std::make_unique<ConsolePeer>(random_, session_, model, log_));
    peers_.push_back(
        std::make_unique<ConsolePeer>(random_, session_, model, log_, kSecondPeerId, 'K'));
    peer_ = peers_.front().get();
    InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::SetProjectConfigStateRestoreTransaction(
        [this](ReaProject* project, bool isUndo, ShowProject restored,
               ProjectConfigStatePersist persist) {
          return Restore(project, isUndo, std::move(restored), persist);
        });
    ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
    ExpectedProject first;
    first.project = host_.CurrentProject();
    first.history.push_back({});
    first.before = true;
    open_.push_back(first);
    const ShowProject show = test::ApplyShow();
    EXPECT_TRUE(CommitProjectStateChangeForProject(nullptr, show, "VLT3: Edit", nullptr));
    open_[0].history.push_back(Content(show));
    open_[0].position = 1;
  }
  ~PeerAndUser() {
    ProjectStateStore::SetProjectConfigStateRestoreTransaction(nullptr);
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    InitAPI(nullptr);
  }

  const std::string& Log() const { return log_; }

  // ---- the main window's part

  ShowProject Stored(HostProject* project) {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateStore::Load(Host::Handle(project), model, status)) << status << "\n"
                                                                               << log_;
    return model;
  }

  // The project the window has loaded, when the handle names it.
  HostProject* Loaded(std::uint64_t handle) {
    HostProject* current = host_.CurrentProject();
    if (HandleOf(current) != handle) return nullptr;
    if (ProjectStateStore::IsProjectStateLoadPending(Host::Handle(current))) return nullptr;
    return current;
  }

  ExpectedProject& Expected(HostProject* project) {
    for (ExpectedProject& e : open_) {
      if (e.project == project) return e;
    }
    ADD_FAILURE() << "no open project";
    return open_.front();
  }

  SyncServerHooks Hooks() {
    SyncServerHooks hooks;
    hooks.projectIdentity = [this](std::uint64_t handle) -> SyncProjectIdentityResult {
      HostProject* project = Loaded(handle);
      if (project == nullptr) return {1, {}, "active REAPER project changed"};
      ShowProject model = Stored(project);
      std::string status;
      bool staged = false;
      const auto generate = [this]() -> std::optional<std::string> {
        return "Id" +
               test::CountingRandom(&randomCounter_)(SyncRandomPurpose::product_id).value.substr(2);
      };
      if (!ProjectStateStore::EnsureProjectSyncIdentity(Host::Handle(project), model, generate,
                                                        status, &staged)) {
        return {1, {}, status};
      }
      window_[handle] = model;
      if (staged) {
        log_ += "identity " + model.project_id + "\n";
        Expected(project).id = model.project_id;
      }
      return {0, model.project_id, {}};
    };
    hooks.currentProduct = [this](std::uint64_t handle) -> std::optional<ShowProject> {
      HostProject* project = Loaded(handle);
      if (project == nullptr) return std::nullopt;
      return Stored(project);
    };
    hooks.randomText = test::CountingRandom(&randomCounter_);
    hooks.candidateCommit = [this](std::uint64_t handle, ShowProject candidate,
                                   bool changed) -> SyncCandidateCommitResult {
      HostProject* project = Loaded(handle);
      if (project == nullptr) return {1, "active REAPER project changed"};
      ShowProject live = Stored(project);
      ShowProject baseline = live;
      const ProjectModelCommitResult result = CommitProjectModelCandidate(
          Host::Handle(project), live, baseline, candidate,
          changed ? ProjectModelUndoMode::kUndoPoint : ProjectModelUndoMode::kMaintenance);
      if (result.status != kProjectModelCommitted) return {1, result.message};
      window_[handle] = live;
      ExpectedProject& e = Expected(project);
      if (changed) {
        log_ += "applied with an undo point\n";
        e.history.resize(e.position + 1);
        e.history.push_back(Content(candidate));
        e.position = e.history.size() - 1;
      } else {
        // Only mailbox state: REAPER's undo history has no point for it.
        EXPECT_EQ(Content(candidate), e.history[e.position])
            << "a commit without an undo point changed the show\n"
            << log_;
      }
      return {0, {}};
    };
    return hooks;
  }

  // Opening the guard for the current project ends a client bound to another one.
  void GuardOpens() {
    if (peer_->Connected() && bound_ != HandleOf(host_.CurrentProject())) {
      log_ += "the guard ends a session of another tab\n";
      peer_->EndedByTheGuard();
    }
  }

  // REAPER restores an undo state or loads a file. The window acts for its current project
  // only: an undo is folded into the peer's mailbox as a product change.
  bool Restore(ReaProject* project, bool isUndo, ShowProject restored,
               const ProjectConfigStatePersist& persist) {
    if (!isUndo) return persist(restored);
    if (project != Host::Handle(host_.CurrentProject())) return false;
    GuardOpens();
    const std::uint64_t handle = reinterpret_cast<std::uint64_t>(project);
    test::GuardedEdit edit =
        test::FoldAsTheGuardDoes(session_, handle, window_.at(handle), restored);
    if (!persist(edit.model)) return false;
    window_[handle] = edit.model;
    if (edit.endsSession && peer_->Connected()) peer_->EndedByTheGuard();
    return true;
  }

  // The window's own copy of each project's model, as its polls keep it.
  void Poll() {
    window_.clear();
    for (const ExpectedProject& e : open_) window_[HandleOf(e.project)] = Stored(e.project);
    // A service pass for another tab than the client's ends the client.
    if (peer_->Connected() && bound_ != HandleOf(host_.CurrentProject())) {
      log_ += "the server ends the session of another tab\n";
      const SyncServerEvent ended = session_.FinishInput(HandleOf(host_.CurrentProject()));
      EXPECT_EQ(ended.reason, "exact_tab_mismatch") << log_;
      peer_->Dropped();
    }
  }

  // ---- the user

  void Edit() {
    HostProject* project = host_.CurrentProject();
    const ShowProject before = Stored(project);
    std::optional<ShowProject> after = test::RandomUserEdit(random_, before, created_);
    if (!after) return;
    log_ += "edit\n";
    GuardOpens();
    test::GuardedEdit edit = test::FoldAsTheGuardDoes(session_, HandleOf(project), before, *after);
    std::string message;
    const bool committed = CommitProjectStateChangeForProject(Host::Handle(project), edit.model,
                                                              "VLT3: Edit", nullptr, &message);
    ExpectedProject& e = Expected(project);
    e.history.resize(e.position + 1);
    // A refused edit still leaves its undo point, holding the show as it was.
    e.history.push_back(committed ? Content(edit.model) : e.history.back());
    e.position = e.history.size() - 1;
    if (!committed) log_ += "refused: " + message + "\n";
    if (committed) window_[HandleOf(project)] = edit.model;
    if (committed && edit.endsSession && peer_->Connected()) peer_->EndedByTheGuard();
  }

  // REAPER undoes per project: mostly the user's tab, now and then another one.
  ExpectedProject& UndoTab() {
    if (open_.size() > 1 && random_.Chance(25)) {
      return open_[static_cast<std::size_t>(random_.Pick(static_cast<int>(open_.size())))];
    }
    return Expected(host_.CurrentProject());
  }

  std::string TabName(const ExpectedProject& e) {
    return e.project == host_.CurrentProject() ? std::string()
                                               : " tab " + std::to_string(&e - open_.data());
  }

  // The window's undo code ends a load whose undo state carried no model block.
  void Restored(const ExpectedProject& e) {
    ProjectStateStore::ResolvePendingProjectStateAsMissing(Host::Handle(e.project));
  }

  void Undo() {
    ExpectedProject& e = UndoTab();
    if (e.position == 0 || (e.position == 1 && !e.before)) return;
    log_ += "undo" + TabName(e) + "\n";
    ASSERT_TRUE(host_.Undo(e.project));
    Restored(e);
    --e.position;
    // The point from before the show holds none: the project keeps the show it had.
    if (e.position == 0) e.history[0] = e.history[1];
  }

  void Redo() {
    ExpectedProject& e = UndoTab();
    log_ += "redo" + TabName(e) + "\n";
    const bool did = host_.Redo(e.project);
    ASSERT_EQ(did, e.position + 1 < e.history.size()) << log_;
    Restored(e);
    if (did) ++e.position;
  }

  // Many edits, undos and redos with no REPLY between them.
  void Burst() {
    const int count = 3 + random_.Pick(10);
    log_ += "burst of " + std::to_string(count) + "\n";
    for (int i = 0; i < count && !testing::Test::HasFatalFailure(); ++i) {
      const int pick = random_.Pick(4);
      if (pick < 2) {
        Edit();
      } else if (pick < 3) {
        Undo();
      } else {
        Redo();
      }
    }
  }

  void Save(bool saveAs) {
    HostProject* project = host_.CurrentProject();
    std::string path = project->path;
    if (saveAs || path.empty()) path = folder_.File("show" + std::to_string(++files_) + ".rpp");
    log_ += "save " + path + "\n";
    std::string error;
    ASSERT_TRUE(host_.SaveProject(project, path, &error)) << error;
    saved_[project->path] = ProjectStateCodec::Serialize(Stored(project));
  }

  void Open(bool newTab) {
    if (saved_.empty()) return;
    auto it = saved_.begin();
    std::advance(it, static_cast<long>(random_.Pick(static_cast<int>(saved_.size()))));
    log_ += std::string(newTab ? "open " : "open here ") + it->first + "\n";
    HostProject* replaced = host_.CurrentProject();
    std::string error;
    ASSERT_TRUE(host_.OpenProject(it->first, newTab, &error)) << error;
    ExpectedProject e;
    e.project = host_.CurrentProject();
    ShowProject loaded = Stored(e.project);
    ASSERT_EQ(ProjectStateCodec::Serialize(loaded), it->second) << log_;
    e.history = {{}, Content(loaded)};
    e.position = 1;
    e.id = loaded.project_id;
    if (newTab) {
      open_.push_back(e);
    } else {
      Expected(replaced) = e;
      // Another show in the client's tab: the window ends the session.
      if (peer_->Connected() && bound_ == HandleOf(e.project)) {
        log_ += "the window ends the session of the replaced show\n";
        peer_->EndedByTheGuard();
      }
    }
  }

  void Close() {
    if (open_.size() < 2) return;
    const int index = host_.CurrentProjectIndex();
    log_ += "close " + std::to_string(index) + "\n";
    std::string error;
    ASSERT_TRUE(host_.CloseProject(index, &error)) << error;
    open_.erase(open_.begin() + index);
  }

  void Switch() {
    const int index = random_.Pick(static_cast<int>(open_.size()));
    log_ += "tab " + std::to_string(index) + "\n";
    ASSERT_TRUE(host_.SelectProject(index));
  }

  // ---- the peer

  void Connect() {
    bound_ = HandleOf(host_.CurrentProject());
    peer_->SetHandle(bound_);
    peer_->Connect();
  }

  // Empty, or how the peer's picture differs from the model after its REPLY.
  std::string Table() {
    const ShowProject model = Stored(host_.CurrentProject());
    const std::string& id = peer_->Id();
    const auto mailbox = model.release4_mailboxes.find(id);
    const SyncAppliedHead held = mailbox == model.release4_mailboxes.end()
                                     ? SyncAppliedHead{id, 0, {}, {}}
                                     : MailboxHead(id, mailbox->second);
    return peer_->Table(!(held == peer_->Head()));
  }

  // The peer comes back at once with the same id: over a new connection, or to a server started
  // again, whose session knows nothing of the last one.
  void Reconnect() {
    if (!peer_->Connected()) return;
    if (random_.Chance(50)) {
      log_ += "the server starts again\n";
      session_.Stop();
      session_ = SyncServerSession(Hooks());
      peer_->Dropped();
    } else {
      peer_->Disconnect();
    }
    Connect();
  }

  void Step() {
    if (!peer_->Connected() && random_.Chance(40)) {
      peer_ = peers_[static_cast<std::size_t>(random_.Pick(static_cast<int>(peers_.size())))].get();
      log_ += "peer " + peer_->Id() + "\n";
      if (random_.Chance(10)) peer_->ResetPeer(Hooks());
      Connect();
      if (testing::Test::HasFatalFailure()) return;
    } else if (peer_->Connected() && random_.Chance(5)) {
      // The other console forgets its mailbox while this one is on.
      for (const auto& other : peers_) {
        if (other.get() != peer_) other->ResetPeer(Hooks());
      }
    }
    const int pick = random_.Pick(24);
    if (pick < 5) {
      if (!peer_->Connected()) return;
      const std::string difference = Table();
      if (peer_->Connected()) {
        EXPECT_EQ(difference, "") << log_;
      }
    } else if (pick < 9) {
      Edit();
    } else if (pick < 12) {
      Undo();
    } else if (pick < 14) {
      Redo();
    } else if (pick < 15) {
      Save(random_.Chance(30));
    } else if (pick < 16) {
      Open(random_.Chance(60));
    } else if (pick < 17) {
      Close();
    } else if (pick < 19) {
      Switch();
    } else if (pick < 20) {
      if (peer_->Connected()) peer_->Disconnect();
    } else if (pick < 22) {
      Burst();
    } else {
      Reconnect();
    }
  }

  // Every open project holds the show of its undo position and its identity.
  void Check() {
    ASSERT_EQ(open_.size(), host_.Projects().size()) << log_;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      ASSERT_EQ(open_[i].project, host_.Projects()[i].get()) << "tab " << i << "\n" << log_;
    }
    for (const ExpectedProject& e : open_) {
      const ShowProject model = Stored(e.project);
      ASSERT_EQ(Content(model), e.history[e.position])
          << "tab " << (&e - open_.data()) << " of " << open_.size() << "\n"
          << log_;
      ASSERT_EQ(model.project_id, e.id) << log_;
    }
  }

 private:
  Host host_;
  RandomTables random_;
  std::uint64_t randomCounter_ = 0;
  SyncServerSession session_;
  std::string log_;
  std::vector<std::unique_ptr<ConsolePeer>> peers_;
  ConsolePeer* peer_ = nullptr;  // the one connected, or the last one that was
  std::uint64_t bound_ = 0;
  std::vector<ExpectedProject> open_;
  std::map<std::uint64_t, ShowProject> window_;
  std::map<std::string, std::string> saved_;  // path -> stored model text at its last save
  vlt3::test::ScratchFolder folder_;
  std::uint64_t created_ = 0;
  int files_ = 0;
};

void RunSessions(std::uint32_t first, std::uint32_t count, int steps) {
  for (std::uint32_t seed = first; seed < first + count; ++seed) {
    SCOPED_TRACE(seed);
    PeerAndUser session(seed);
    for (int step = 0; step < steps; ++step) {
      session.Poll();
      session.Step();
      if (testing::Test::HasFailure()) {
        ADD_FAILURE() << session.Log();
        return;
      }
      session.Poll();
      session.Check();
      if (testing::Test::HasFailure()) return;
    }
  }
}

// The test console's own bookkeeping, which every session below relies on: the event stood
// under tr-b; the table deletes tr-b and moves the event under tr-a, where it is deleted, or goes
// with tr-a when the table deletes that too. An answer that brings the tracks back and drops the
// event leaves it gone, not back under the track it came from.
TEST(PeerAndUserSessionTest, AnEventTheTableMovedStaysGoneWhenItsOldTrackComesBack) {
  const auto node = [](SyncNodeKind kind, std::string id, SyncSlot presence,
                       std::vector<SyncTreeNode> children = {}) {
    SyncTreeNode made{
        kind, std::move(id), {}, std::vector<SyncSlot>(SlotCount(kind)), std::move(children)};
    made.slots[0] = std::move(presence);
    return made;
  };
  const auto change = [](SyncAtomKind from, SyncAtomKind to) {
    return SyncSlot::Change(SyncAtom::Of(from), SyncAtom::Of(to));
  };
  const auto held = [](SyncNodeKind kind, std::string parent) {
    return test::PeerNode{kind, std::move(parent),
                          std::vector<std::optional<SyncAtom>>(SlotCount(kind) - 1)};
  };
  const SyncSlot gone = change(SyncAtomKind::kObject, SyncAtomKind::kNull);
  const SyncSlot stands = change(SyncAtomKind::kNull, SyncAtomKind::kObject);
  struct Case {
    const char* name;
    SyncSlot trackA;  // what the table and the answer say of tr-a
    SyncSlot eventInTable;
  };
  const Case cases[] = {
      {"moved under tr-a, which the table deletes too", gone, {}},
      {"moved under tr-a and deleted there", {}, gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PeerShow show{{"tc", held(SyncNodeKind::kTimecode, "")},
                        {"tr-a", held(SyncNodeKind::kTrack, "tc")},
                        {"tr-b", held(SyncNodeKind::kTrack, "tc")},
                        {"ev", held(SyncNodeKind::kEvent, "tr-b")}};
    const std::vector<SyncTreeNode> table{
        node(SyncNodeKind::kTimecode, "tc", {},
             {node(SyncNodeKind::kTrack, "tr-a", c.trackA,
                   {node(SyncNodeKind::kEvent, "ev", c.eventInTable)}),
              node(SyncNodeKind::kTrack, "tr-b", gone)})};
    const std::vector<SyncTreeNode> answer{
        node(SyncNodeKind::kTimecode, "tc", {},
             {node(SyncNodeKind::kTrack, "tr-a", c.trackA.IsChange() ? stands : SyncSlot{},
                   {node(SyncNodeKind::kEvent, "ev", gone)}),
              node(SyncNodeKind::kTrack, "tr-b", stands)})};

    test::PeerShow deleted;
    test::TakeChange(table, {}, show, deleted);
    test::TakeAnswer(answer, {}, show, deleted);
    EXPECT_EQ(show.count("ev"), 0u);
    EXPECT_EQ(show.count("tr-a"), 1u);
    EXPECT_EQ(show.count("tr-b"), 1u);
  }
}

TEST(PeerAndUserSessionTest, EveryStepKeepsTheProjectAndThePeersPicture) {
  RunSessions(1, 12, 120);
}

// Many more seeds, outside the suite: VLT3_PEER_USER_SEEDS=<first>:<count>[:<steps>], 200 steps
// unless given.
TEST(PeerAndUserSessionTest, SeedsFromTheEnvironment) {
  const char* seeds = std::getenv("VLT3_PEER_USER_SEEDS");
  if (seeds == nullptr) GTEST_SKIP() << "VLT3_PEER_USER_SEEDS not set";
  const std::string text(seeds);
  const std::size_t colon = text.find(':');
  const std::size_t second = text.find(':', colon + 1);
  const int steps = second == std::string::npos ? 200 : std::stoi(text.substr(second + 1));
  RunSessions(static_cast<std::uint32_t>(std::stoul(text.substr(0, colon))),
              static_cast<std::uint32_t>(std::stoul(text.substr(colon + 1, second - colon - 1))),
              steps);
}

}  // namespace
}  // namespace vlt3::reaper
