/*
 * Answers each connection with the same prepared bytes, from a thread that takes one client at a
 * time. The constructor opens the listener and starts Serve, which hands each client to
 * ServeConnection: read the request head, store it for LastRequest, send the response, then
 * trickle if asked. stop_ ends the loops, and mutex_ guards the stored request between the two
 * threads.
 */
#include "updates/test_http_server.h"

namespace vlt3::test {
namespace {

constexpr int kWaitMs = 20;
constexpr std::size_t kMostRequestBytes = 65536;
// A served connection ends after this long whatever it does.
constexpr int kMostConnectionMs = 60000;

}  // namespace

std::string HttpResponse(int status, const std::string& reason, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TestHttpServer::TestHttpServer(TestHttpBehaviour behaviour) : behaviour_(std::move(behaviour)) {
  listener_ = OpenTestSocket();
  // After a failed setup port_ stays 0 and no thread runs.
  if (listener_ == kNoTestSocket) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in address is 0, so the system picks one and getsockname writes it back.
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseTestSocket(listener_);
    listener_ = kNoTestSocket;
    return;
  }
  // The wait can end without a client; a blocking accept would then keep the destructor's join
  // waiting.
  SetTestSocketNonBlocking(listener_);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != kNoTestSocket) CloseTestSocket(listener_);
}

std::string TestHttpServer::LastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastRequest_;
}

void TestHttpServer::Serve() {
  while (!stop_) {
    WaitForTestSocket(listener_, false, kWaitMs);
    const TestSocket client = ::accept(listener_, nullptr, nullptr);
    if (client == kNoTestSocket) continue;
    ServeConnection(client);
    CloseTestSocket(client);
  }
}

void TestHttpServer::ServeConnection(TestSocket client) {
  SetTestSocketNonBlocking(client);
  std::string request;
  char buffer[4096];
  // Shared by the three loops below. It adds a whole slice per wait, even for one that ended
  // early.
  int waited = 0;
  while (!stop_ && waited < kMostConnectionMs && request.find("\r\n\r\n") == std::string::npos &&
         request.size() < kMostRequestBytes) {
    WaitForTestSocket(client, false, kWaitMs);
    waited += kWaitMs;
    const long got = ReceiveTestBytes(client, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && !TestSocketWouldBlock())) return;
    if (got > 0) request.append(buffer, static_cast<std::size_t>(got));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An incomplete head is stored too if a limit ended the loop, but a client that closed early
    // leaves the previous request in place.
    lastRequest_ = request;
  }
  std::string_view rest = behaviour_.response;
  while (!stop_ && waited < kMostConnectionMs && !rest.empty()) {
    const long sent = SendTestBytes(client, rest.data(), rest.size());
    if (sent < 0 && !TestSocketWouldBlock()) return;
    if (sent > 0) rest.remove_prefix(static_cast<std::size_t>(sent));
    if (!rest.empty()) {
      WaitForTestSocket(client, true, kWaitMs);
      waited += kWaitMs;
    }
  }
  while (behaviour_.trickleEveryMs > 0 && !stop_ && waited < kMostConnectionMs) {
    if (SendTestBytes(client, "x", 1) < 0 && !TestSocketWouldBlock()) return;
    // The pause is made of whole slices: 50 ms takes three waits of up to 20 ms.
    for (int slept = 0; slept < behaviour_.trickleEveryMs && !stop_; slept += kWaitMs) {
      // Waiting for the client's close doubles as the pause.
      WaitForTestSocket(client, false, kWaitMs);
      const long got = ReceiveTestBytes(client, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && !TestSocketWouldBlock())) return;
    }
    waited += behaviour_.trickleEveryMs;
  }
}

}  // namespace vlt3::test
