// The main window in the simulated REAPER host, its MA update server on 127.0.0.1, and a show
// stored in the host's project before the window loads it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "main_window/main_window.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/diagnostic_log.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "support/sync_test_peer.h"
#include "sync/sync_test_doubles.h"

namespace vlt3::test {

// A port the system just gave out on 127.0.0.1 and took back.
inline std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// The apply tests' small show, with cue names the state text keeps.
inline ShowProject StorableShow() {
  ShowProject show = reaper::test::ApplyShow();
  for (Sequence& sequence : show.sequences) {
    for (Cue& cue : sequence.cues) SetAuthoredField(cue.authoredFields, "name", true);
  }
  return show;
}

// A listener on 127.0.0.1 that holds a port for as long as it is open.
class LoopbackListener {
 public:
  ~LoopbackListener() { Close(); }
  bool Open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    port_ = ntohs(address.sin_port);
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class WindowSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reaper::InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  }

  void TearDown() override {
    window_.reset();
    host_.Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::SetProjectConfigStateRestoreTransaction({});
    ProjectStateStore::InitReaperAPI(nullptr);
    reaper::InitAPI(nullptr);
  }

  ReaProject* Current() { return host::Host::Handle(host_.CurrentProject()); }

  // Stores the show in the current project, then opens the window on it with the server on
  // loopback.
  void OpenWindow(const ShowProject& show) {
    // Through an undo point of its own, so that REAPER's undo has a state with the show to go
    // back to.
    std::int32_t changeCount = -1;
    std::string status;
    ASSERT_TRUE(reaper::CommitProjectStateChangeForProject(Current(), show, "Seed show",
                                                           &changeCount, &status))
        << status;
    OpenWindowOnStoredState();
  }

  void OpenWindowOnStoredState() {
    window_ = std::make_unique<MainWindow>(MainWindowConfig{});
    window_->LoadProjectModel(false, false, false);
    window_->SetPeerMailboxServerBindAddress(reaper::SyncBindAddress::kLoopback);
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(window_->SetPeerMailboxServerPortFromText(std::to_string(port_)));
    ASSERT_TRUE(window_->SyncServerObject() != nullptr);
    ASSERT_TRUE(window_->SyncServerObject()->Listening()) << window_->StatusMessage();
  }

  MainWindow& Window() { return *window_; }

  std::string StoredText() {
    return host_.CurrentProject()->extState[kProjectStateSection][kProjectStateKey];
  }
  ShowProject StoredModel() {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(StoredText(), model, status)) << status;
    return model;
  }
  std::string GlobalExtState(const std::string& key) {
    const auto section = host_.GlobalExtState().find("Veltrac3");
    if (section == host_.GlobalExtState().end()) return "";
    const auto value = section->second.find(key);
    return value == section->second.end() ? "" : value->second;
  }
  // Lines of the diagnostic log with the tag.
  std::size_t LogLines(const std::string& tag) {
    std::ifstream in(folder_.File(reaper::kDiagnosticLogFileName));
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
      const std::size_t first = line.find('\t');
      if (first != std::string::npos && line.compare(first + 1, tag.size() + 1, tag + "\t") == 0) {
        ++count;
      }
    }
    return count;
  }
  // Whether the next REAPER state poll takes the project for changed and loads the model again.
  bool ReloadsAtNextPoll() {
    const int loads = window_->LoadCount();
    window_->PollReaperState();
    return window_->LoadCount() != loads;
  }
  std::function<void()> Serve() {
    return [this] { window_->PollRelease4SyncServer(); };
  }

  // HELLO and OPEN; the BOOTSTRAP decoded.
  reaper::SyncWireResult Handshake(SyncTestPeer& peer, std::string* projectFrame = nullptr) {
    EXPECT_TRUE(peer.Connect(port_));
    EXPECT_TRUE(peer.SendFrame("HELLO\t1"));
    const std::optional<std::string> project = peer.ServeUntilFrame(Serve());
    EXPECT_TRUE(project.has_value());
    if (projectFrame != nullptr) *projectFrame = project.value_or("");
    EXPECT_TRUE(peer.SendFrame("OPEN\t~n"));
    const std::optional<std::string> bootstrap = peer.ServeUntilFrame(Serve());
    EXPECT_TRUE(bootstrap.has_value());
    return reaper::DecodeSyncWire(reaper::SyncSender::kServer, bootstrap.value_or(""));
  }

  ScratchFolder folder_;
  host::Host host_{host::HostOptions{folder_.Path().string(), host::kDefaultAppVersion, 11}};
  std::unique_ptr<MainWindow> window_;
  std::uint16_t port_ = 0;
};

}  // namespace vlt3::test
