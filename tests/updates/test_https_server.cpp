/*
 * Gives download tests a real TLS peer on the loopback address: a throwaway authority with one
 * server certificate, an HTTPS server that presents it, and a CONNECT proxy that leads its tunnels
 * to one local port. Both servers open their listener in the constructor, so the port is known
 * before a client needs it, and then start one thread. That thread polls in short slices to notice
 * stop_; the destructor sets it, joins, and closes the listener last because the thread still uses
 * it. What a client sent reaches the test's thread under a mutex.
 */
#include "updates/test_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "updates/test_release_signer.h"

namespace vlt3::test {

namespace {

// Turns a failed setup step into an exception that names it, so a test does not go on with a
// half-built server.
void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Some values are computed from these certificates: "hash" from the subject's public key and
  // "keyid:always" from the issuer's key identifier. Both must be set before the extension that
  // needs them.
  X509V3_set_ctx(&ctx, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Require(extension != nullptr, "X509V3_EXT_conf_nid");
  // The certificate stores a copy, so the extension is still owned here and has to be freed.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Without an issuer the certificate names itself as issuer, and issuer_key must then belong to
// subject_key. The caller owns the result.
X509* MakeCertificate(const std::string& common_name, EVP_PKEY* subject_key, X509* issuer,
                      EVP_PKEY* issuer_key, long serial, bool is_authority) {
  X509* certificate = X509_new();
  Require(certificate != nullptr, "X509_new");
  // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  // Starting an hour in the past keeps the certificate valid for a client whose clock is slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, subject_key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : certificate;
  if (is_authority) {
    AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificate's authority key identifier is taken from this value, so it has to be
    // present before that certificate is made.
    AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    // The host name lets a client reach this server through a proxy, which 127.0.0.1 bypasses.
    // Wine's name check reads DNS names only, so the address is named that way too.
    const std::string names =
        "IP:127.0.0.1,DNS:" + std::string(kTestDownloadHost) + ",DNS:127.0.0.1";
    AddExtension(certificate, signer, NID_subject_alt_name, names.c_str());
    AddExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
  }
  // The signature covers everything set above and so comes last. X509_sign returns the signature's
  // size, hence the test for a positive value and not for 1.
  Require(X509_sign(certificate, issuer_key, EVP_sha256()) > 0, "X509_sign");
  return certificate;
}

// Limits each blocking call, not the whole exchange: a peer that goes quiet ends the current read
// or write after this time, and the thread can get back to its stop flag.
void SetTimeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// A listening socket on 127.0.0.1 at a port the system picks.
int ListenOnLoopback(std::uint16_t* port) {
  // SOCK_CLOEXEC keeps the socket out of programs this process starts; a copy there would hold the
  // port open after the close here.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Require(fd >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Require(
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, 4) == 0,
      "bind/listen");
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

// send may take just part of the data, so the rest is offered again. MSG_NOSIGNAL turns a closed
// peer into an error result; the proxy's thread needs that, as it does not block SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& name) {
  ca_key_ = EVP_EC_gen("P-256");
  server_key_ = EVP_EC_gen("P-256");
  Require(ca_key_ != nullptr && server_key_ != nullptr, "EVP_EC_gen");
  // The authority signs itself and then the server certificate, so a client that trusts the
  // authority's PEM accepts the server. The serials 1 and 2 differ because one issuer must not use
  // a number twice.
  ca_certificate_ = MakeCertificate(name, ca_key_, nullptr, ca_key_, 1, true);
  server_certificate_ =
      MakeCertificate("127.0.0.1", server_key_, ca_certificate_, ca_key_, 2, false);
}

TestCertificateAuthority::~TestCertificateAuthority() {
  X509_free(server_certificate_);
  X509_free(ca_certificate_);
  EVP_PKEY_free(server_key_);
  EVP_PKEY_free(ca_key_);
}

std::string TestCertificateAuthority::CertificatePem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  Require(bio != nullptr && PEM_write_bio_X509(bio, ca_certificate_) == 1, "PEM_write_bio_X509");
  char* data = nullptr;
  // data points into the BIO's own memory and has no terminating zero, so the text is copied by
  // length before the BIO is freed.
  const long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return pem;
}

void TestHttpsServer::SslCtxFree::operator()(ssl_ctx_st* ctx) const { SSL_CTX_free(ctx); }

TestHttpsServer::TestHttpsServer(const TestCertificateAuthority& authority,
                                 TestHttpsBehaviour behaviour)
    : behaviour_(std::move(behaviour)), ctx_(SSL_CTX_new(TLS_server_method())) {
  Require(ctx_ != nullptr, "SSL_CTX_new");
  // The context takes its own references to both. The certificate goes first, so that the key is
  // checked against it when it is set.
  Require(SSL_CTX_use_certificate(ctx_.get(), authority.server_certificate()) == 1 &&
              SSL_CTX_use_PrivateKey(ctx_.get(), authority.server_key()) == 1,
          "server credentials");
  listen_fd_ = ListenOnLoopback(&port_);
  thread_ = std::thread([this] { Serve(); });
}

TestHttpsServer::~TestHttpsServer() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  close(listen_fd_);
}

std::string TestHttpsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestHttpsServer::LastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_request_;
}

void TestHttpsServer::Serve() {
  // A client that hangs up mid-body must give this thread EPIPE, not kill the test process.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // OpenSSL writes to the socket itself, without the MSG_NOSIGNAL that SendAll uses. The mask
  // applies to this thread alone.
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  // Polls in short slices so that the destructor's stop flag is seen within 50 ms.
  while (!stop_.load()) {
    pollfd entry{listen_fd_, POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Silent mode accepts clients but does not even answer the TLS handshake, so a client has to
    // reach its own timeout. The sockets are held until the stop, because closing one would end
    // the client's wait at once.
    if (behaviour_.silent) {
      std::vector<int> held{fd};
      while (!stop_.load()) {
        pollfd next{listen_fd_, POLLIN, 0};
        if (poll(&next, 1, 50) > 0) {
          const int extra = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (extra >= 0) held.push_back(extra);
        }
      }
      for (int held_fd : held) close(held_fd);
      return;
    }
    ServeConnection(fd);
    close(fd);
  }
}

void TestHttpsServer::ServeConnection(int fd) {
  SetTimeouts(fd, 5);
  SSL* ssl = SSL_new(ctx_.get());
  if (ssl == nullptr) return;
  // The SSL object does not own the descriptor: SSL_free leaves it open and Serve closes it.
  SSL_set_fd(ssl, fd);
  // A failed handshake, as with a client that rejects the certificate, goes straight to the
  // clean-up and leaves the stored request unchanged.
  if (SSL_accept(ssl) == 1) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      const int n = SSL_read(ssl, buffer, sizeof(buffer));
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last_request_ = request;
    }
    std::size_t sent = 0;
    while (sent < behaviour_.response.size()) {
      const int n = SSL_write(ssl, behaviour_.response.data() + sent,
                              static_cast<int>(behaviour_.response.size() - sent));
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Sends the TLS closing message, by which a client can tell a finished response from a cut one
    // when no length was declared.
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  // Errors from this client would otherwise stay in the thread's OpenSSL queue during the next
  // connection.
  ERR_clear_error();
}

TestConnectProxy::TestConnectProxy(std::uint16_t target_port) : target_port_(target_port) {
  listen_fd_ = ListenOnLoopback(&port_);
  thread_ = std::thread([this] { Serve(); });
}

TestConnectProxy::~TestConnectProxy() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  close(listen_fd_);
}

std::string TestConnectProxy::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string TestConnectProxy::LastConnect() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_connect_;
}

void TestConnectProxy::Serve() {
  while (!stop_.load()) {
    pollfd entry{listen_fd_, POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Tunnel(fd);
    close(fd);
  }
}

// The requested host is recorded but does not choose the target, which is always target_port_ on
// the loopback address. A client can thus ask for a name without a DNS entry and still reach the
// test server.
void TestConnectProxy::Tunnel(int client_fd) {
  SetTimeouts(client_fd, 5);
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
    const ssize_t n = recv(client_fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_connect_ = head.substr(0, head.find("\r\n"));
  }
  const int target_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (target_fd < 0) return;
  SetTimeouts(target_fd, 5);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(target_port_);
  constexpr char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
  // The 200 reply is sent once the target is connected. sizeof counts the terminating zero, and
  // without the - 1 that byte would arrive in front of the first TLS data.
  if (connect(target_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      SendAll(client_fd, kEstablished, sizeof(kEstablished) - 1)) {
    // Relays both ways until one side closes, at most 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool open = true;
    while (open && !stop_.load() && std::chrono::steady_clock::now() < deadline) {
      pollfd ends[2] = {{client_fd, POLLIN, 0}, {target_fd, POLLIN, 0}};
      if (poll(ends, 2, 50) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        // A hang-up or error also leads to recv, which hands out what is left and then returns 0
        // or -1, ending the relay.
        if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = recv(ends[i].fd, buffer, sizeof(buffer), 0);
        // 1 - i is the other end: data from the client (0) goes to the target (1) and the reverse.
        open = n > 0 && SendAll(ends[1 - i].fd, buffer, static_cast<std::size_t>(n));
      }
    }
  }
  close(target_fd);
}

// Without a declared length the client learns the end of the body from the closing connection, so
// it cannot know the size in advance.
std::string Http200(const std::string& body, bool declare_length) {
  std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.veltrac3.update-manifest\r\n";
  if (declare_length) {
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  response += "Connection: close\r\n\r\n" + body;
  return response;
}

}  // namespace vlt3::test
