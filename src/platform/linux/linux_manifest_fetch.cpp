/*
 * Downloads the release manifest with one blocking libcurl request and hands back its body or a
 * reason for failure. The request's options are set first, then libcurl calls back for header
 * lines, body pieces and progress while it runs. The callbacks share one TransferState: they
 * append to the caller's body, or record an error and stop the transfer. Afterwards a recorded
 * error is reported ahead of libcurl's own code. The production entry point only fills in the
 * address, cap and cancel flag.
 */
#include "platform/linux/linux_manifest_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "updates/release_manifest.h"
#include "updates/update_check.h"

namespace vlt3::updates {

namespace {

constexpr char kTooLarge[] = "update manifest exceeds the safety limit";

// Lives on the stack of FetchManifestOverHttps, and the callbacks reach it through a raw pointer,
// so it must outlast curl_easy_perform.
struct TransferState {
  CURL* curl = nullptr;
  std::string* body = nullptr;
  std::size_t byte_cap = 0;
  const std::atomic<bool>* cancel = nullptr;
  // First failure; never replaced by a later one.
  std::string error;
};

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void EnsureCurlInitialized() {
  static const CURLcode kInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)kInit;
}

void SetErrorOnce(TransferState* state, std::string text) {
  if (state->error.empty()) state->error = std::move(text);
}

// Judges the response once its headers are complete: status 200 only, and a declared length
// within the cap.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  // libcurl passes one header line per call, and the blank line marks the end of a header block.
  // Returning anything but the byte count aborts the transfer.
  auto* state = static_cast<TransferState*>(user);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  if (line != "\r\n" && line != "\n") return bytes;
  long status = 0;
  curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return bytes;  // interim response; the real one follows
  if (status != 200) {
    SetErrorOnce(state, "update server returned HTTP " + std::to_string(status));
    return 0;
  }
  curl_off_t declared = -1;
  curl_easy_getinfo(state->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
  // An undeclared length stays -1 and passes, leaving the cap to OnBody. With a cap of 65536, a
  // declared 65536 passes and 65537 is refused.
  if (declared > 0 && static_cast<std::uint64_t>(declared) > state->byte_cap) {
    SetErrorOnce(state, kTooLarge);
    return 0;
  }
  return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t bytes = size * count;
  if (!state->error.empty()) return 0;
  // Each append has passed this test, so the body never exceeds the cap and the subtraction cannot
  // wrap. With 65000 of 65536 bytes held, a piece of 536 fits and 537 does not.
  if (bytes > state->byte_cap - state->body->size()) {
    SetErrorOnce(state, kTooLarge);
    return 0;
  }
  state->body->append(data, bytes);
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<TransferState*>(user);
  // libcurl also calls this while no data moves, so a cancel takes effect during a stalled
  // transfer.
  if (state->cancel != nullptr && state->cancel->load()) {
    SetErrorOnce(state, "update check was cancelled");
    return 1;
  }
  return 0;
}

bool Fail(std::string* body, std::string* error, std::string text) {
  if (body != nullptr) body->clear();
  if (error != nullptr) *error = std::move(text);
  return false;
}

}  // namespace

bool FetchManifestOverHttps(const ManifestFetchOptions& options, std::string* body,
                            std::string* error) {
  if (body == nullptr) return false;
  body->clear();
  EnsureCurlInitialized();
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return Fail(body, error, "update HTTPS request failed: libcurl is unavailable");

  const std::string accept = "Accept: " + std::string(kReleaseManifestMediaType);
  std::unique_ptr<curl_slist, SlistFree> headers;
  for (const char* line : {accept.c_str(), "Cache-Control: no-cache"}) {
    curl_slist* next = curl_slist_append(headers.get(), line);
    if (next == nullptr) return Fail(body, error, "update HTTPS request failed: out of memory");
    // curl_slist_append returns the head of the whole list, the same pointer from the second line
    // on. Without the release, reset would free the list it is about to keep.
    headers.release();
    headers.reset(next);
  }

  TransferState state;
  state.curl = curl.get();
  state.body = body;
  state.byte_cap = options.byte_cap;
  state.cancel = options.cancel;
  char library_error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, options.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect therefore arrives as an ordinary non-200 status, which OnHeader turns into an
  // error.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Veltrac3 Update Checker");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // A proxy's answer to CONNECT is not the server's; judging it as one fails every proxied check.
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // libcurl takes whole seconds here, so the value is rounded up: 10000 ms gives 10 and 10001
  // gives 11. Rounding down would turn 500 ms into 0, which switches the idle check off.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, (options.idle_timeout_ms + 999) / 1000);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, library_error);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
  // XFERINFOFUNCTION is called only while NOPROGRESS is 0, so cancelling depends on this line.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
  if (!options.ca_pem.empty()) {
    curl_blob ca{const_cast<char*>(options.ca_pem.data()), options.ca_pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
  }

  const CURLcode code = curl_easy_perform(c);
  // A callback that stops the transfer makes libcurl return only a general abort code; the
  // recorded text says why.
  if (!state.error.empty()) return Fail(body, error, state.error);
  if (code != CURLE_OK) {
    const std::string detail = library_error[0] != '\0' ? library_error : curl_easy_strerror(code);
    return Fail(body, error, "update HTTPS request failed: " + detail);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    return Fail(body, error, "update server returned HTTP " + std::to_string(status));
  }
  if (body->empty()) return Fail(body, error, "update server returned an empty manifest");
  return true;
}

bool FetchProductionManifestLinux(std::string* body, std::string* error, std::size_t byte_cap,
                                  const std::atomic<bool>* cancel) {
  if (body == nullptr) return false;
  const ReleaseManifestTrust trust = ProductionReleaseManifestTrust();
  if (trust.download_host.empty()) {
    body->clear();
    if (error != nullptr) *error = "update download server is not configured";
    return false;
  }
  // Timeouts keep their defaults, and the empty `ca_pem` selects the system's certificate store.
  ManifestFetchOptions options;
  options.url = ReleaseManifestUrl(trust.download_host);
  options.byte_cap = byte_cap;
  options.cancel = cancel;
  return FetchManifestOverHttps(options, body, error);
}

}  // namespace vlt3::updates
