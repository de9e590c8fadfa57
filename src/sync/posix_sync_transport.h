#pragma once

#include <cstdint>
#include <string>

#include "sync/sync_transport.h"

// The sync transport over BSD sockets.
namespace vlt3::reaper {

// "<call> failed with errno <n>" and the system's text for it when there is one.
std::string PosixSyncServerSocketError(const char* call, int error);

class PosixSyncServerTransport final : public sync_server_detail::Transport {
 public:
  PosixSyncServerTransport() = default;
  ~PosixSyncServerTransport() override;
  PosixSyncServerTransport(const PosixSyncServerTransport&) = delete;
  PosixSyncServerTransport& operator=(const PosixSyncServerTransport&) = delete;

  bool Open(std::uint16_t port, SyncBindAddress address, std::string& error) override;
  void Close() override;
  bool Listening() const override { return listener_ >= 0; }
  std::uint16_t BoundPort() const override { return port_; }
  sync_server_detail::TransportPoll Poll(std::uint64_t receiveLimit) override;
  bool ClientConnected() const override { return client_ >= 0; }
  sync_server_detail::TransportSend Send(std::string_view bytes) override;
  void CloseClient() override;

 private:
  int listener_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vlt3::reaper
