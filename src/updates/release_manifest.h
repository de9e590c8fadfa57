#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "updates/crypto_provider.h"

namespace vlt3::updates {

// The verified release claims.
struct ReleaseManifest {
  std::string version;
  std::string build;
  std::string published_at;
  // The manifest's download address; in an update-check result, the release bundle address.
  std::string download_url;
  std::string sha256;
};

inline constexpr std::size_t kSignatureDomainLength = 42;
inline constexpr std::size_t kPayloadDomainLength = 32;
inline constexpr std::size_t kPayloadProductLength = 13;
inline constexpr std::size_t kMaxEnvelopeBytes = 65536;
inline constexpr std::size_t kMaxPayloadBytes = 16384;
inline constexpr std::size_t kMaxPayloadBase64Chars = 21846;
inline constexpr std::string_view kProductionReleaseKeyId = "release-manifest-production-v1";

// The trust anchor with everything that belongs to the release signer and publisher. The
// production values are build settings; without them the anchor is not configured.
struct ReleaseManifestTrust {
  bool configured = false;
  std::string key_id;
  P256PublicKeyBlob public_key{};
  // 42 printable ASCII characters; the digest appends one zero byte.
  std::string signature_domain;
  // The payload's "domain" (32 characters) and "product" (13 characters) claims.
  std::string payload_domain;
  std::string payload_product;
  // Host name of the download server (its "/releases/" folder holds the manifest and bundles).
  std::string download_host;
};

// Verifies the envelope's signature, then reads the payload's claims. On failure `manifest` is
// left empty and `error` holds the first failure.
bool ParseAndVerifyReleaseManifest(std::string_view envelope, const ReleaseManifestTrust& trust,
                                   const CryptoProvider& crypto, ReleaseManifest* manifest,
                                   std::string* error);

// Reads a decoded payload (the claims only; no signature involved).
bool ParseReleaseManifestPayload(std::string_view payload, const ReleaseManifestTrust& trust,
                                 ReleaseManifest* manifest, std::string* error);

// SHA-256 of the signature domain, its zero byte, the prefix length (32-bit big-endian) and the
// signed prefix.
bool BuildReleaseManifestSignatureDigest(const CryptoProvider& crypto,
                                         std::string_view signature_domain,
                                         std::string_view signed_prefix, Sha256Digest* digest,
                                         std::string* error);

// `order` is -1 when a is older than b, 0 when equal, +1 when newer. "-beta" sorts before its
// release.
bool CompareReleaseVersions(std::string_view a, std::string_view b, int* order, std::string* error);

// True for "major.minor.patch" with canonical numbers up to 4294967295.
bool IsReleaseVersion(std::string_view text);

// https://<host>/releases/<v>/Veltrac3-<v>.zip
std::string ReleaseBundleUrl(std::string_view download_host, std::string_view version);

// True when `url` is exactly the bundle address of some valid release version on `download_host`;
// the only kind of address the download action may open.
bool IsReleaseBundleUrl(std::string_view download_host, std::string_view url);

// https://<host>/releases/latest.vlt3manifest
std::string ReleaseManifestUrl(std::string_view download_host);

// True when the anchor can verify anything: configured, a key id, and every signer and publisher
// value in its fixed form.
bool IsReleaseManifestTrustConfigured(const ReleaseManifestTrust& trust);

// The built-in anchor from the build settings; not configured when they are absent.
ReleaseManifestTrust ProductionReleaseManifestTrust();

}  // namespace vlt3::updates
