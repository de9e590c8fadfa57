/*
 * Checks a signed update manifest and extracts its release claims, and also compares versions and
 * builds or recognizes release addresses. An envelope goes through exact field reading, comparison
 * with the anchor, Base64url decoding, the signature form check, hashing and verification; only
 * then is the payload parsed, with the same line reader. No state is kept between calls: the
 * caller passes in the anchor and the crypto provider. Fields stay views into the input until the
 * claims have passed, and are then copied into the manifest.
 */
#include "updates/release_manifest.h"

#include <algorithm>
#include <array>
#include <vector>

#include "updates/base64url.h"

namespace vlt3::updates {

namespace {

// These texts are matched byte for byte against manifest fields, so changing one makes manifests
// with the former text fail.
constexpr std::string_view kEnvelopeSchema = "vlt3-update-manifest-envelope-v1";
constexpr std::string_view kEnvelopeAlgorithm = "ecdsa-p256-sha256-p1363";
constexpr std::string_view kPayloadSchema = "vlt3-update-manifest-v1";
constexpr std::string_view kPayloadChannel = "stable";
constexpr std::string_view kBetaSuffix = "-beta";

constexpr const char kFileInvalid[] = "update manifest file is invalid";
constexpr const char kTrustNotConfigured[] = "update manifest trust is not configured";
constexpr const char kPayloadInvalid[] = "update-manifest payload is invalid";
constexpr const char kClaimsInvalid[] = "update-manifest payload claims are invalid";

bool Fail(std::string* error, std::string_view text) {
  if (error != nullptr) error->assign(text);
  return false;
}

// Takes one "name=value" line at *offset and moves past its LF. Calling it in a fixed sequence
// enforces the field order, so a repeated line fails at the next expected name. The value may be
// empty or contain further '=' characters; judging it is left to the caller. It is a view into
// `text`, which must outlive it. On failure neither the offset nor the value changes.
bool ReadExactField(std::string_view text, std::size_t* offset, std::string_view name,
                    std::string_view* value, std::string* error) {
  if (*offset > text.size()) return Fail(error, "invalid update-manifest parser state");
  const std::size_t line_end = text.find('\n', *offset);
  if (*offset == text.size() || line_end == std::string_view::npos) {
    return Fail(error, "update-manifest fields must be LF-terminated");
  }
  const std::string_view line = text.substr(*offset, line_end - *offset);
  // The size test keeps line[name.size()] in range, and the '=' test stops a longer name with the
  // same start, such as "schemas" for "schema".
  if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
      line[name.size()] != '=') {
    return Fail(error, "update-manifest fields are missing, unknown, or out of order");
  }
  *value = line.substr(name.size() + 1);
  *offset = line_end + 1;
  return true;
}

// Works out the exact size the strict decoder demands for a field of unknown length: 7 characters
// give 42 / 8 = 5 bytes, matching the decoder's own 3 + 2.
bool DecodeVariableBase64Url(std::string_view text, std::vector<std::uint8_t>* out,
                             std::string* error) {
  if (text.empty() || text.size() % 4 == 1) {
    return Fail(error, "update-manifest base64url is invalid");
  }
  // The limit of 21846 characters decodes to 5461 * 3 + 1 = 16384 bytes, which is
  // kMaxPayloadBytes; the two constants must move together.
  if (text.size() > kMaxPayloadBase64Chars) {
    return Fail(error, "update-manifest decoded field exceeds the safety limit");
  }
  return DecodeBase64UrlUnpadded(text, text.size() * 6 / 8, out, error);
}

// The loop runs one step past the end so that the last number is stored by the same branch as
// those ended by a dot. "1.02.3" fails at the 2, because no digit may follow a leading zero, while
// a lone "0" passes. On failure some of the numbers may already have been written.
bool ParseVersion(std::string_view text, std::array<std::uint32_t, 3>* numbers) {
  std::size_t part = 0;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  bool leading_zero = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0 || part >= 3) return false;
      (*numbers)[part++] = static_cast<std::uint32_t>(value);
      value = 0;
      digits = 0;
      leading_zero = false;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9' || leading_zero) return false;
    if (digits == 0 && c == '0') leading_zero = true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after every digit rules out 64-bit overflow, since the value was at most 4294967295
    // before being multiplied by ten.
    if (++digits > 10 || value > 0xFFFFFFFFull) return false;
  }
  return part == 3;
}

// Accepts only the shape YYYY-MM-DDThh:mm:ssZ. The loop proves every position that is not a
// separator to be a digit, which the arithmetic of `field` relies on.
bool IsUtcTimestamp(std::string_view text) {
  if (text.size() != 20) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char expected = 0;
    switch (i) {
      case 4:
      case 7:
        expected = '-';
        break;
      case 10:
        expected = 'T';
        break;
      case 13:
      case 16:
        expected = ':';
        break;
      case 19:
        expected = 'Z';
        break;
      default:
        break;
    }
    if (expected != 0 ? text[i] != expected : (text[i] < '0' || text[i] > '9')) return false;
  }
  // A time that can be: each field in its range, the day within its month; a second of 60 is a
  // leap second.
  auto field = [&](std::size_t at, std::size_t digits) {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = field(0, 4);
  const int month = field(5, 2);
  const int day = field(8, 2);
  // Must precede the table lookup, where month - 1 is the index.
  if (month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is divisible by 100 but not by 400, so its February ends at 28; in 2000 it ends at 29.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  return field(11, 2) <= 23 && field(14, 2) <= 59 && field(17, 2) <= 60;
}

bool IsBuildLabel(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Uppercase digits are refused, so a digest has just one accepted spelling.
bool IsLowerHexSha256(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7E.
// Empty text passes, so the anchor check tests the length as well.
bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Tests characters and length, not the structure of the labels. With ':', '/' and '@' refused, the
// host cannot bring a port, path or user part into the addresses built from it.
bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-') {
    return false;
  }
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The result ends in '/', so callers append a version or file name directly.
std::string ReleasesBase(std::string_view download_host) {
  std::string base = "https://";
  base.append(download_host);
  base.append("/releases/");
  return base;
}

// The "-windows-x64" ending sets this address apart from that of ReleaseBundleUrl, so
// IsReleaseBundleUrl does not accept it.
std::string ExpectedDownloadUrl(std::string_view download_host, std::string_view version) {
  std::string url = ReleasesBase(download_host);
  url.append(version).append("/Veltrac3-").append(version).append("-windows-x64.zip");
  return url;
}

void ClearManifest(ReleaseManifest* manifest) { *manifest = ReleaseManifest{}; }

}  // namespace

// The flag alone is not enough: both parsers call this before reading any field, so a partly
// filled anchor is refused as a whole. The bytes of the public key are not examined here.
bool IsReleaseManifestTrustConfigured(const ReleaseManifestTrust& trust) {
  return trust.configured && !trust.key_id.empty() &&
         trust.signature_domain.size() == kSignatureDomainLength &&
         IsPrintableAscii(trust.signature_domain) &&
         trust.payload_domain.size() == kPayloadDomainLength &&
         IsPrintableAscii(trust.payload_domain) &&
         trust.payload_product.size() == kPayloadProductLength &&
         IsPrintableAscii(trust.payload_product) && IsHostName(trust.download_host);
}

// Claims reach `manifest` only through ParseReleaseManifestPayload, which runs after the signature
// has verified.
bool ParseAndVerifyReleaseManifest(std::string_view envelope, const ReleaseManifestTrust& trust,
                                   const CryptoProvider& crypto, ReleaseManifest* manifest,
                                   std::string* error) {
  if (manifest == nullptr) return Fail(error, kFileInvalid);
  // Cleared before the first check so that no failure leaves an earlier manifest behind.
  ClearManifest(manifest);
  // ReadExactField splits at LF alone, so a CR would otherwise end up inside a value.
  if (envelope.empty() || envelope.size() > kMaxEnvelopeBytes ||
      envelope.find('\r') != std::string_view::npos) {
    return Fail(error, kFileInvalid);
  }
  if (!IsReleaseManifestTrustConfigured(trust)) return Fail(error, kTrustNotConfigured);

  std::size_t offset = 0;
  std::string_view schema, algorithm, key_id, payload_text, signature_text;
  if (!ReadExactField(envelope, &offset, "schema", &schema, error) ||
      !ReadExactField(envelope, &offset, "algorithm", &algorithm, error) ||
      !ReadExactField(envelope, &offset, "key_id", &key_id, error) ||
      !ReadExactField(envelope, &offset, "payload", &payload_text, error)) {
    return false;
  }
  // The signature covers everything read so far, including the LF after the payload. The view must
  // be taken before the next read moves the offset past the signature line.
  const std::string_view signed_prefix = envelope.substr(0, offset);
  if (!ReadExactField(envelope, &offset, "signature", &signature_text, error)) return false;
  if (offset != envelope.size()) return Fail(error, "update manifest has trailing data");
  // The envelope cannot choose its algorithm or key: both must equal what is fixed here and in the
  // anchor.
  if (schema != kEnvelopeSchema || algorithm != kEnvelopeAlgorithm || key_id != trust.key_id) {
    return Fail(error, "update manifest envelope is not trusted");
  }

  std::vector<std::uint8_t> payload;
  if (!DecodeVariableBase64Url(payload_text, &payload, error)) return false;
  std::vector<std::uint8_t> signature_bytes;
  // The exact size of 64 makes the copy below fit the array. The payload is already decoded at
  // this point, so this return has to erase it itself.
  if (!DecodeBase64UrlUnpadded(signature_text, 64, &signature_bytes, error)) {
    SecureErase(payload.data(), payload.size());
    return false;
  }
  P256Signature signature{};
  std::copy(signature_bytes.begin(), signature_bytes.end(), signature.begin());

  Sha256Digest digest{};
  // The chain stops at the first failure, so a later step cannot replace its message. What gets
  // hashed is the payload's Base64url text within the prefix, not the decoded bytes.
  bool ok = IsCanonicalLowSP256Signature(signature, error) &&
            BuildReleaseManifestSignatureDigest(crypto, trust.signature_domain, signed_prefix,
                                                &digest, error) &&
            crypto.VerifyP256Sha256Prehash(trust.public_key, digest, signature, error);
  if (ok) {
    // This view borrows `payload`, so parsing has to finish before the erase below; the claims
    // survive because they are assigned to the manifest's own strings.
    const std::string_view payload_view(reinterpret_cast<const char*>(payload.data()),
                                        payload.size());
    ok = ParseReleaseManifestPayload(payload_view, trust, manifest, error);
  }
  SecureErase(payload.data(), payload.size());
  return ok;
}

// Makes its own size, CR and anchor checks, as it can also be called without an envelope. The
// manifest is filled after the last check, so a failure leaves it empty.
bool ParseReleaseManifestPayload(std::string_view payload, const ReleaseManifestTrust& trust,
                                 ReleaseManifest* manifest, std::string* error) {
  if (manifest == nullptr) return Fail(error, kPayloadInvalid);
  ClearManifest(manifest);
  if (payload.empty() || payload.size() > kMaxPayloadBytes ||
      payload.find('\r') != std::string_view::npos) {
    return Fail(error, kPayloadInvalid);
  }
  if (!IsReleaseManifestTrustConfigured(trust)) return Fail(error, kTrustNotConfigured);
  std::size_t offset = 0;
  std::string_view schema, domain, product, channel, version, build, published_at, download_url,
      sha256;
  if (!ReadExactField(payload, &offset, "schema", &schema, error) ||
      !ReadExactField(payload, &offset, "domain", &domain, error) ||
      !ReadExactField(payload, &offset, "product", &product, error) ||
      !ReadExactField(payload, &offset, "channel", &channel, error) ||
      !ReadExactField(payload, &offset, "version", &version, error) ||
      !ReadExactField(payload, &offset, "build", &build, error) ||
      !ReadExactField(payload, &offset, "published_at", &published_at, error) ||
      !ReadExactField(payload, &offset, "download_url", &download_url, error) ||
      !ReadExactField(payload, &offset, "sha256", &sha256, error)) {
    return false;
  }
  if (offset != payload.size()) return Fail(error, "update-manifest payload has trailing data");
  // The version is validated before the expected address is built from it, and the address must
  // then match as a whole, so a payload cannot name another host or another version's file.
  // IsReleaseVersion takes no suffix: "1.2.3-beta" fails here although CompareReleaseVersions
  // accepts it.
  const bool claims_ok =
      schema == kPayloadSchema && domain == trust.payload_domain &&
      product == trust.payload_product && channel == kPayloadChannel && IsReleaseVersion(version) &&
      IsBuildLabel(build) && IsUtcTimestamp(published_at) &&
      download_url == ExpectedDownloadUrl(trust.download_host, version) && IsLowerHexSha256(sha256);
  if (!claims_ok) return Fail(error, kClaimsInvalid);
  manifest->version.assign(version);
  manifest->build.assign(build);
  manifest->published_at.assign(published_at);
  manifest->download_url.assign(download_url);
  manifest->sha256.assign(sha256);
  return true;
}

bool BuildReleaseManifestSignatureDigest(const CryptoProvider& crypto,
                                         std::string_view signature_domain,
                                         std::string_view signed_prefix, Sha256Digest* digest,
                                         std::string* error) {
  if (digest == nullptr || signed_prefix.empty() || signed_prefix.size() > kMaxEnvelopeBytes) {
    return Fail(error, "update-manifest signed prefix is invalid");
  }
  if (signature_domain.size() != kSignatureDomainLength) {
    return Fail(error, kTrustNotConfigured);
  }
  // The size check above makes this narrowing lossless.
  const auto length = static_cast<std::uint32_t>(signed_prefix.size());
  std::vector<std::uint8_t> message;
  message.reserve(kSignatureDomainLength + 1 + 4 + signed_prefix.size());
  message.insert(message.end(), signature_domain.begin(), signature_domain.end());
  message.push_back(0);
  // Most significant byte first: a prefix of 300 bytes is written as 0, 0, 1, 44.
  message.push_back(static_cast<std::uint8_t>(length >> 24));
  message.push_back(static_cast<std::uint8_t>(length >> 16));
  message.push_back(static_cast<std::uint8_t>(length >> 8));
  message.push_back(static_cast<std::uint8_t>(length));
  message.insert(message.end(), signed_prefix.begin(), signed_prefix.end());
  return crypto.Sha256(message.data(), message.size(), digest, error);
}

bool IsReleaseVersion(std::string_view text) {
  std::array<std::uint32_t, 3> numbers{};
  return ParseVersion(text, &numbers);
}

// Parts are compared as numbers, so 1.10.0 is newer than 1.9.0, where a text comparison would say
// the opposite. `order` is not written on failure, so check the return value before reading it.
bool CompareReleaseVersions(std::string_view a, std::string_view b, int* order,
                            std::string* error) {
  if (order == nullptr) return Fail(error, "version comparison output is missing");
  std::array<std::uint32_t, 3> numbers[2]{};
  bool beta[2] = {false, false};
  const std::string_view texts[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    std::string_view text = texts[i];
    if (text.size() >= kBetaSuffix.size() && text.ends_with(kBetaSuffix)) {
      text.remove_suffix(kBetaSuffix.size());
      beta[i] = true;
    }
    if (!ParseVersion(text, &numbers[i])) {
      return Fail(error, "release version must be numeric major.minor.patch with optional -beta");
    }
  }
  // The suffix counts only when all three numbers are equal: 1.2.4-beta is newer than 1.2.3 but
  // older than 1.2.4.
  for (std::size_t part = 0; part < 3; ++part) {
    if (numbers[0][part] != numbers[1][part]) {
      *order = numbers[0][part] < numbers[1][part] ? -1 : 1;
      return true;
    }
  }
  *order = beta[0] == beta[1] ? 0 : (beta[0] ? -1 : 1);
  return true;
}

// Joins host and version as given; IsReleaseBundleUrl validates both before it calls this.
std::string ReleaseBundleUrl(std::string_view download_host, std::string_view version) {
  std::string url = ReleasesBase(download_host);
  url.append(version).append("/Veltrac3-").append(version).append(".zip");
  return url;
}

// Takes the version from between the base and the next slash, rebuilds the whole address from it
// and compares. A query, an extra path part or a different version in the file name therefore
// fails, as does a host in different letter case.
bool IsReleaseBundleUrl(std::string_view download_host, std::string_view url) {
  if (!IsHostName(download_host)) return false;
  const std::string base = ReleasesBase(download_host);
  if (!url.starts_with(base)) return false;
  const std::string_view rest = url.substr(base.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view version = rest.substr(0, slash);
  // The version test is needed because the expected address is built from the candidate's own
  // text: without it, any folder name repeated in the file name would match.
  return IsReleaseVersion(version) && url == ReleaseBundleUrl(download_host, version);
}

// The file name carries no version, so the address depends on the host alone.
std::string ReleaseManifestUrl(std::string_view download_host) {
  return ReleasesBase(download_host) + "latest.vlt3manifest";
}

}  // namespace vlt3::updates
