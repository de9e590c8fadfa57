#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace vlt3::updates {

struct ManifestFetchOptions {
  std::string url;
  // PEM certificates to trust instead of the system's store; empty uses the system's store.
  std::string ca_pem;
  long connect_timeout_ms = 10000;
  // A transfer that moves no byte for this long is abandoned.
  long idle_timeout_ms = 10000;
  long total_timeout_ms = 20000;
  std::size_t byte_cap = 65536;
  // Ends the request early when it becomes true; may be null.
  const std::atomic<bool>* cancel = nullptr;
};

// One HTTPS GET of the release manifest over libcurl: certificate verification on, redirects
// refused, status 200 only, the body capped at `byte_cap`. False with a user-facing reason in
// `error` (may be null); the body is left empty on failure.
bool FetchManifestOverHttps(const ManifestFetchOptions& options, std::string* body,
                            std::string* error);

// The fetch from the production download server (a build setting).
bool FetchProductionManifestLinux(std::string* body, std::string* error, std::size_t byte_cap,
                                  const std::atomic<bool>* cancel);

}  // namespace vlt3::updates
