/*
 * Fetches the release manifest with one blocking GET and hands back its bytes or a reason. The
 * production entry point fills in the host, the size cap and the cancel flag, and the general one
 * then opens session, connection and request in turn, sends, checks the status and reads in
 * chunks. A single deadline, set on entry, limits the timeouts given to WinHTTP and is tested
 * again between steps and reads, together with the cancel flag. Failures go through one helper
 * that empties the body, so a caller never sees part of a manifest.
 */
#include "platform/windows/windows_manifest_fetch.h"

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <vector>

#include "updates/release_manifest.h"
#include "updates/update_check.h"

namespace vlt3::updates {
namespace {

constexpr int kResolveTimeoutMs = 3000;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kSendTimeoutMs = 5000;
constexpr int kReceiveTimeoutMs = 10000;
constexpr DWORD kReadChunk = 4096;
constexpr char kTooLarge[] = "update manifest exceeds the safety limit";

// Owns one WinHTTP handle and closes it on each return path. Copying is deleted because two owners
// would close the same handle twice.
class WinHttpHandleCloser {
 public:
  explicit WinHttpHandleCloser(HINTERNET handle) : handle_(handle) {}
  ~WinHttpHandleCloser() {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
  }
  WinHttpHandleCloser(const WinHttpHandleCloser&) = delete;
  WinHttpHandleCloser& operator=(const WinHttpHandleCloser&) = delete;
  HINTERNET Get() const { return handle_; }

 private:
  HINTERNET handle_;
};

// UTF-8 to UTF-16 in two calls, the first for the length. The size is passed explicitly, so no
// terminator is counted; the wstring supplies its own. Empty input or a failed conversion gives an
// empty string.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  if (text.empty()) return wide;
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.resize(static_cast<std::size_t>(std::max(length, 0)));
  if (length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
  }
  return wide;
}

// Returns false so that a caller can clear the body, set the reason and leave in one statement.
bool Fail(std::string* body, std::string* error, std::string text) {
  body->clear();
  if (error != nullptr) *error = std::move(text);
  return false;
}

// The error code is read before anything else, since later calls may overwrite the thread's last
// error.
bool FailStep(std::string* body, std::string* error, const char* step) {
  const DWORD code = ::GetLastError();
  return Fail(body, error, WinHttpStepError(step, code));
}

}  // namespace

std::string WinHttpStepError(const char* step, unsigned long code) {
  return std::string(step) + " failed (Windows error " + std::to_string(code) + ")";
}

bool FetchManifestOverWinHttp(const WinHttpFetchOptions& options, std::string* body,
                              std::string* error) {
  if (body == nullptr) return false;
  body->clear();
  using Clock = std::chrono::steady_clock;
  // A negative total counts as 0, so the first check between steps already ends the fetch.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(options.total_timeout_ms, 0L));
  // What is left of the whole fetch, for the next blocking step; 0 once it is over.
  const auto remaining_ms = [&](int step_ms) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // With 3000 ms left a 5000 ms step gets 3000, with 8000 left it gets its full 5000, and 50 ms
    // past the deadline it gets 0.
    return static_cast<int>(std::clamp<long long>(left, 0, step_ms));
  };
  // Between steps and reads: a cancel or the end of the deadline ends the fetch.
  const auto stopped = [&]() -> const char* {
    // The flag is only looked at here: a cancel during a blocking call takes effect once that call
    // returns.
    if (options.cancel != nullptr && options.cancel->load()) return "update check was cancelled";
    if (remaining_ms(1) == 0) return "update server did not deliver the manifest in time";
    return nullptr;
  };

  // Declared in the order session, connection, request, so the destructors close them in reverse,
  // children before parents.
  const WinHttpHandleCloser session(
      ::WinHttpOpen(L"Veltrac3 Update Checker", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.Get() == nullptr) return FailStep(body, error, "WinHTTP session creation");
  if (!::WinHttpSetTimeouts(session.Get(), remaining_ms(kResolveTimeoutMs),
                            remaining_ms(kConnectTimeoutMs), remaining_ms(kSendTimeoutMs),
                            remaining_ms(kReceiveTimeoutMs))) {
    return FailStep(body, error, "WinHTTP timeout setup");
  }
  const WinHttpHandleCloser connection(
      ::WinHttpConnect(session.Get(), Wide(options.host).c_str(), options.port, 0));
  if (connection.Get() == nullptr) return FailStep(body, error, "update host connection");
  const WinHttpHandleCloser request(::WinHttpOpenRequest(
      connection.Get(), L"GET", Wide(options.path).c_str(), nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES, options.secure ? WINHTTP_FLAG_SECURE : 0));
  if (request.Get() == nullptr) return FailStep(body, error, "update request creation");
  // With redirects off, a 302 arrives as an ordinary status and fails the 200 test below, so no
  // other host is contacted.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!::WinHttpSetOption(request.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy)) {
    return FailStep(body, error, "redirect policy setup");
  }
  if (const char* reason = stopped()) return Fail(body, error, reason);

  const std::wstring headers = L"Accept: " + Wide(std::string(kReleaseManifestMediaType)) +
                               L"\r\nCache-Control: no-cache\r\n";
  // A header length of -1 lets WinHTTP measure the null-terminated string itself.
  if (!::WinHttpSendRequest(request.Get(), headers.c_str(), static_cast<DWORD>(-1L),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !::WinHttpReceiveResponse(request.Get(), nullptr)) {
    // A cancel or the deadline is reported in preference to the Windows error of the call it
    // overtook.
    if (const char* reason = stopped()) return Fail(body, error, reason);
    return FailStep(body, error, "update HTTPS request");
  }
  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!::WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return FailStep(body, error, "update HTTP status query");
  }
  if (status != 200) {
    return Fail(body, error, "update server returned HTTP " + std::to_string(status));
  }

  // Only what has arrived is read: a read for more waits for a full buffer under Wine.
  std::vector<char> buffer(kReadChunk, '\0');
  for (;;) {
    if (const char* reason = stopped()) return Fail(body, error, reason);
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request.Get(), &available)) {
      if (const char* reason = stopped()) return Fail(body, error, reason);
      return FailStep(body, error, "update response read");
    }
    // Nothing available after a successful query means the response is complete.
    if (available == 0) break;
    DWORD read = 0;
    if (!::WinHttpReadData(request.Get(), buffer.data(), std::min(available, kReadChunk), &read)) {
      return FailStep(body, error, "update response read");
    }
    if (read == 0) break;
    // The body never exceeds the cap, so the unsigned subtraction cannot wrap. With a cap of 65536
    // and 61440 bytes held, a read of 4096 still fits; one byte after that fails.
    if (read > options.byte_cap - body->size()) return Fail(body, error, kTooLarge);
    body->append(buffer.data(), read);
  }
  if (body->empty()) return Fail(body, error, "update server returned an empty manifest");
  return true;
}

bool FetchProductionManifestWindows(std::string* body, std::string* error, std::size_t byte_cap,
                                    const std::atomic<bool>* cancel) {
  if (body == nullptr) return false;
  const ReleaseManifestTrust trust = ProductionReleaseManifestTrust();
  // Without a host the fetch ends before any network call. Port, path and HTTPS keep the defaults
  // of the options.
  if (trust.download_host.empty())
    return Fail(body, error, "update download server is not configured");
  WinHttpFetchOptions options;
  options.host = trust.download_host;
  options.byte_cap = byte_cap;
  options.cancel = cancel;
  return FetchManifestOverWinHttp(options, body, error);
}

}  // namespace vlt3::updates
