#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vlt3::updates {

struct WinHttpFetchOptions {
  std::string host;
  std::uint16_t port = 443;
  bool secure = true;  // HTTPS; tests serve plain HTTP on 127.0.0.1
  std::string path = "/releases/latest.vlt3manifest";
  std::size_t byte_cap = 65536;
  // Bounds the whole fetch, each step and read included.
  long total_timeout_ms = 20000;
  // Ends the fetch between steps and reads when it becomes true; may be null.
  const std::atomic<bool>* cancel = nullptr;
};

// One GET of the release manifest over WinHTTP: redirects refused, status 200 only, the body
// capped at `byte_cap`. False with a user-facing reason in `error` (may be null); the body is
// left empty on failure.
bool FetchManifestOverWinHttp(const WinHttpFetchOptions& options, std::string* body,
                              std::string* error);

// The fetch from the production download server (a build setting), over HTTPS.
bool FetchProductionManifestWindows(std::string* body, std::string* error, std::size_t byte_cap,
                                    const std::atomic<bool>* cancel);

// "<step> failed (Windows error <code>)".
std::string WinHttpStepError(const char* step, unsigned long code);

}  // namespace vlt3::updates
