#pragma once

#include <memory>
#include <string>

#include "sync/sync_transport.h"

// The sync transport over WinSock 2.
namespace vlt3::reaper {

// "<call> failed with WSA error <code>".
std::string WinSockSyncServerSocketError(const char* call, int code);

std::unique_ptr<sync_server_detail::Transport> MakeWinSockSyncServerTransport();

}  // namespace vlt3::reaper
