#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "support/test_sockets.h"

namespace vlt3::test {

struct TestHttpBehaviour {
  // Raw HTTP response written after the request head was read.
  std::string response;
  // After the response, one more body byte every this many milliseconds until stopped (0: none).
  int trickleEveryMs = 0;
};

// A plain HTTP server on 127.0.0.1 (ephemeral port) served by a thread of this process. Every
// wait is bounded; the destructor stops and joins the thread.
class TestHttpServer {
 public:
  explicit TestHttpServer(TestHttpBehaviour behaviour);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Request head of the last connection.
  std::string LastRequest() const;

 private:
  void Serve();
  void ServeConnection(TestSocket client);

  TestHttpBehaviour behaviour_;
  TestSocket listener_ = kNoTestSocket;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string lastRequest_;
  std::thread thread_;
};

// An HTTP/1.1 response with the status line's code and text, and the body with its length.
std::string HttpResponse(int status, const std::string& reason, const std::string& body);

}  // namespace vlt3::test
