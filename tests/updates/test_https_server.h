#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vlt3::test {

// A certificate authority made at test time, and a server certificate for 127.0.0.1 it signed.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& name);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  std::string CertificatePem() const;
  EVP_PKEY* server_key() const { return server_key_; }
  X509* server_certificate() const { return server_certificate_; }

 private:
  EVP_PKEY* ca_key_ = nullptr;
  X509* ca_certificate_ = nullptr;
  EVP_PKEY* server_key_ = nullptr;
  X509* server_certificate_ = nullptr;
};

// What the server does with each connection.
struct TestHttpsBehaviour {
  // Raw HTTP response written after the request headers were read.
  std::string response;
  // Accept the TCP connection and never start TLS or answer.
  bool silent = false;
};

// An HTTPS server on 127.0.0.1 (ephemeral port) served by a thread of this process. Every
// blocking call is bounded; the destructor stops and joins the thread.
class TestHttpsServer {
 public:
  TestHttpsServer(const TestCertificateAuthority& authority, TestHttpsBehaviour behaviour);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string Url(const std::string& path) const;
  // Request head of the last connection that got that far.
  std::string LastRequest() const;

 private:
  void Serve();
  void ServeConnection(int fd);

  TestHttpsBehaviour behaviour_;
  struct SslCtxFree {
    void operator()(struct ssl_ctx_st* ctx) const;
  };
  std::unique_ptr<struct ssl_ctx_st, SslCtxFree> ctx_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string last_request_;
  std::thread thread_;
};

// An HTTP proxy on 127.0.0.1 that answers CONNECT and tunnels the connection to `target_port`
// on 127.0.0.1, whatever host the client names. Bounded like the server; the destructor joins.
class TestConnectProxy {
 public:
  explicit TestConnectProxy(std::uint16_t target_port);
  ~TestConnectProxy();
  TestConnectProxy(const TestConnectProxy&) = delete;
  TestConnectProxy& operator=(const TestConnectProxy&) = delete;

  std::string Url() const;
  // Request line of the last CONNECT.
  std::string LastConnect() const;

 private:
  void Serve();
  void Tunnel(int client_fd);

  std::uint16_t target_port_ = 0;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string last_connect_;
  std::thread thread_;
};

// An HTTP/1.1 200 response; without a length it ends the body by closing the connection.
std::string Http200(const std::string& body, bool declare_length);

}  // namespace vlt3::test
