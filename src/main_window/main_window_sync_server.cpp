// Hosting the MA update server: start, stop, service passes and the hooks it calls back.
#include "main_window/main_window.h"

namespace vlt3 {

void MainWindow::StartPeerMailboxServerFromSettings() {}

void MainWindow::StopRelease4SyncServer() {}

void MainWindow::PollRelease4SyncServer() {}

bool MainWindow::SetPeerMailboxServerEnabled(bool /*enabled*/) { return false; }

bool MainWindow::SetPeerMailboxServerPortFromText(const std::string& /*text*/) { return false; }

std::string MainWindow::PeerMailboxServerStatusText() const { return "Stopped"; }

reaper::SyncServerHooks MainWindow::BuildRelease4SyncServerHooks() { return {}; }

bool MainWindow::Release4ProjectHandleMatches(ReaProject* /*project*/) const { return false; }

}  // namespace vlt3
