/*
 * Exercises the release manifest reader from the signed envelope down to its claims, then the
 * signature digest, the version order and the release addresses. The fixture holds one crypto
 * provider and one test signer; a test either has the signer wrap a payload in a fresh envelope or
 * reads a prepared one from disk, and Verify checks it against that signer's own trust. Where a
 * refusal is compared by exact error text, the text shows which check stopped the input. Several
 * tests hand in a filled manifest, because a refusal must also clear the output.
 */
#include "updates/release_manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/linux_crypto_provider.h"
#include "updates/base64url.h"
#include "updates/test_release_signer.h"

namespace vlt3::updates {
namespace {

// Binary mode keeps CR and LF bytes as they are stored, which the line-end fixtures depend on. A
// missing file records a failure but does not stop the test: the caller gets an empty string and
// goes on.
std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::filesystem::path(VLT3_FIXTURES_DIR) / "updates" / name, std::ios::binary);
  EXPECT_TRUE(file.good()) << "missing fixture " << name;
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// No field is empty, so a manifest that comes back empty was cleared by the call and not merely
// left untouched.
ReleaseManifest Filled() { return {"x", "x", "x", "x", "x"}; }

// One leftover claim is enough to make this false, so a half-cleared manifest does not count as
// empty.
bool IsEmpty(const ReleaseManifest& m) {
  return m.version.empty() && m.build.empty() && m.published_at.empty() && m.download_url.empty() &&
         m.sha256.empty();
}

class ReleaseManifestTest : public ::testing::Test {
 protected:
  bool Verify(const std::string& envelope, ReleaseManifest* manifest, std::string* error) const {
    return ParseAndVerifyReleaseManifest(envelope, signer_.Trust(), crypto_, manifest, error);
  }

  const LinuxCryptoProvider crypto_{};
  const test::TestReleaseSigner signer_;
};

TEST_F(ReleaseManifestTest, ValidEnvelopeGivesTheClaims) {
  ReleaseManifest manifest;
  std::string error;
  // ASSERT ends the test on a refusal, since the comparisons below would then add nothing but
  // noise.
  ASSERT_TRUE(Verify(signer_.BuildEnvelope(test::BuildTestPayload("6.1.2")), &manifest, &error))
      << error;
  EXPECT_EQ(manifest.version, "6.1.2");
  EXPECT_EQ(manifest.build, "6.1.2+build.42");
  EXPECT_EQ(manifest.published_at, "2025-03-01T12:00:00Z");
  EXPECT_EQ(manifest.download_url,
            "https://updates.veltrac3.test/releases/6.1.2/Veltrac3-6.1.2-windows-x64.zip");
  EXPECT_EQ(manifest.sha256, std::string(64, 'a'));

  // Without an output even a valid manifest is refused, not written through a null pointer.
  EXPECT_FALSE(Verify(signer_.BuildEnvelope(test::BuildTestPayload("6.1.2")), nullptr, &error));
  EXPECT_EQ(error, "update manifest file is invalid");
  EXPECT_FALSE(ParseReleaseManifestPayload(test::BuildTestPayload("6.1.2"), signer_.Trust(),
                                           nullptr, &error));
  EXPECT_EQ(error, "update-manifest payload is invalid");
}

TEST_F(ReleaseManifestTest, EveryOneByteChangeOfTheSignedLinesFails) {
  const std::string envelope = signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"));
  // The offset of the signature line is also the length of the text in front of it, so the loop
  // flips bytes of the signed lines and leaves the signature itself alone.
  const std::size_t signed_length = envelope.find("signature=");
  ASSERT_NE(signed_length, std::string::npos);
  for (std::size_t i = 0; i < signed_length; ++i) {
    // The three masks make different kinds of damage: 0x01 gives a neighbouring character ('b'
    // becomes 'c'), 0x20 swaps the case of a letter ('a' becomes 'A') and 0x80 leaves ASCII. XOR
    // with a nonzero mask changes the byte in each round, so the valid envelope is never tried by
    // accident.
    for (const std::uint8_t flip : {0x01, 0x20, 0x80}) {
      std::string changed = envelope;
      changed[i] = static_cast<char>(changed[i] ^ flip);
      ReleaseManifest manifest = Filled();
      std::string error;
      EXPECT_FALSE(Verify(changed, &manifest, &error)) << "byte " << i << " flip " << int(flip);
      // Which check refuses depends on the byte that was hit, a field name, the key id or the
      // payload, so just the presence of a text is asked for.
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(IsEmpty(manifest)) << "byte " << i;
    }
  }
}

// If (r, s) is a valid ECDSA signature, then (r, n - s) is valid over the same data, n being the
// order of the curve. Accepting both would let one release have two different envelopes, so only
// the low s is allowed. The exact text shows that this rule refused the twin and not the signature
// check, which the twin would pass.
TEST_F(ReleaseManifestTest, HighSTwinOfAValidSignatureIsRefusedBeforeTheDigest) {
  const std::string envelope = signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"));
  // The name and its equals sign take 10 characters, so this is the offset of the first character
  // of the value.
  const std::size_t at = envelope.find("signature=") + 10;
  std::vector<std::uint8_t> bytes;
  // 64 bytes take 86 characters without padding: 63 bytes fill 21 groups of four, 84 characters,
  // and the last byte needs two more. Asking for exactly 64 bytes also bounds the copy into the
  // signature array below.
  ASSERT_TRUE(DecodeBase64UrlUnpadded(envelope.substr(at, 86), 64, &bytes, nullptr));
  P256Signature signature{};
  std::copy(bytes.begin(), bytes.end(), signature.begin());
  const P256Signature high = test::ToHighS(signature);
  // The signed lines are kept byte for byte and just the value is exchanged. The line feed has to
  // be added again, or the envelope would fail for its missing line end instead.
  const std::string changed =
      envelope.substr(0, at) + EncodeBase64UrlUnpadded(high.data(), 64) + "\n";
  ReleaseManifest manifest;
  std::string error;
  EXPECT_FALSE(Verify(changed, &manifest, &error));
  EXPECT_EQ(error, "ECDSA signature is not normalized to low-S");
}

// The expected texts tell the checks apart: form of the whole file, field names and line ends, key
// and algorithm, Base64URL form, range of the signature numbers and last the signature itself.
// Moving one check in front of another can change the text for a file that is still refused, and
// this table then fails.
TEST_F(ReleaseManifestTest, MalformedEnvelopeFixturesGiveTheirError) {
  struct Case {
    const char* file;
    const char* error;
  };
  // The signature lengths show why neighbouring sizes give different texts. 85 characters leave a
  // remainder of 1 after groups of four, which no unpadded Base64 text can have. 87 leave 3, a
  // proper size, but decode to 65 bytes instead of 64. The right length, 86, carries 516 bits for
  // 512, so four bits are unused and must be zero.
  const Case cases[] = {
      {"envelope_empty_file.vlt3manifest", "update manifest file is invalid"},
      {"envelope_crlf_line_ends.vlt3manifest", "update manifest file is invalid"},
      {"envelope_fields_out_of_order.vlt3manifest",
       "update-manifest fields are missing, unknown, or out of order"},
      {"envelope_unknown_field.vlt3manifest",
       "update-manifest fields are missing, unknown, or out of order"},
      {"envelope_field_name_upper_case.vlt3manifest",
       "update-manifest fields are missing, unknown, or out of order"},
      {"envelope_missing_final_line_feed.vlt3manifest",
       "update-manifest fields must be LF-terminated"},
      {"envelope_extra_empty_line.vlt3manifest", "update manifest has trailing data"},
      // A repeated field is never read twice, so no later copy can stand in for the first.
      {"envelope_key_id_twice.vlt3manifest",
       "update-manifest fields are missing, unknown, or out of order"},
      {"envelope_signature_twice.vlt3manifest", "update manifest has trailing data"},
      {"envelope_untrusted_key_id.vlt3manifest", "update manifest envelope is not trusted"},
      {"envelope_unknown_algorithm.vlt3manifest", "update manifest envelope is not trusted"},
      {"envelope_payload_empty.vlt3manifest", "update-manifest base64url is invalid"},
      {"envelope_payload_padded.vlt3manifest", "Base64URL must be unpadded and canonically sized"},
      {"envelope_signature_padded.vlt3manifest",
       "Base64URL must be unpadded and canonically sized"},
      {"envelope_signature_85_characters.vlt3manifest",
       "Base64URL must be unpadded and canonically sized"},
      {"envelope_signature_87_characters.vlt3manifest", "Base64URL decoded length is not exact"},
      {"envelope_signature_plus_character.vlt3manifest",
       "Base64URL contains a non-alphabet character"},
      {"envelope_signature_nonzero_unused_bits.vlt3manifest", "Base64URL has nonzero unused bits"},
      {"envelope_signature_r_zero.vlt3manifest", "ECDSA r is outside the P-256 scalar range"},
      {"envelope_signature_high_s.vlt3manifest", "ECDSA signature is not normalized to low-S"},
      {"envelope_signature_from_another_key.vlt3manifest", "P-256 signature verification failed"},
  };
  for (const Case& c : cases) {
    ReleaseManifest manifest = Filled();
    std::string error;
    EXPECT_FALSE(Verify(ReadFixture(c.file), &manifest, &error)) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
    EXPECT_TRUE(IsEmpty(manifest)) << c.file;
    // The error text is optional.
    EXPECT_FALSE(Verify(ReadFixture(c.file), &manifest, nullptr)) << c.file;
  }
}

// Each payload is wrapped in a freshly signed envelope, so the signature holds and the expected
// refusals come from reading the payload. The first two rows must be accepted: they keep the rules
// from becoming too strict at their edges.
TEST_F(ReleaseManifestTest, SignedPayloadFixturesGiveTheirError) {
  // Bad claims share this one text, so a row that expects it cannot show which claim was refused.
  // Damage to the payload's form has texts of its own.
  constexpr char kClaims[] = "update-manifest payload claims are invalid";
  struct Case {
    const char* file;
    const char* error;  // empty: accepted
  };
  // A repeated field gives a text that depends on its place: a second version line stands where
  // another field name is due, while a second sha256 line comes after the last field and counts as
  // trailing data.
  const Case cases[] = {
      {"payload_published_at_leap_day_and_second.txt", ""},
      {"payload_build_and_sha256_edge_characters.txt", ""},
      {"payload_beta_version.txt", kClaims},
      {"payload_version_leading_zero.txt", kClaims},
      {"payload_version_two_parts.txt", kClaims},
      {"payload_version_four_parts.txt", kClaims},
      {"payload_version_trailing_blank.txt", kClaims},
      {"payload_version_over_32_bits.txt", kClaims},
      {"payload_published_at_offset.txt", kClaims},
      {"payload_published_at_without_zone.txt", kClaims},
      {"payload_published_at_blank_for_t.txt", kClaims},
      {"payload_published_at_letter_for_digit.txt", kClaims},
      {"payload_published_at_impossible_ranges.txt", kClaims},
      {"payload_published_at_month_13.txt", kClaims},
      {"payload_published_at_february_30.txt", kClaims},
      {"payload_published_at_february_29_not_leap.txt", kClaims},
      {"payload_published_at_hour_24.txt", kClaims},
      {"payload_published_at_minute_60.txt", kClaims},
      {"payload_published_at_second_61.txt", kClaims},
      {"payload_sha256_upper_case.txt", kClaims},
      {"payload_sha256_too_short.txt", kClaims},
      {"payload_channel_beta.txt", kClaims},
      {"payload_download_url_is_bundle.txt", kClaims},
      {"payload_download_url_other_host.txt", kClaims},
      {"payload_build_with_space.txt", kClaims},
      {"payload_build_too_long.txt", kClaims},
      {"payload_other_product.txt", kClaims},
      {"payload_other_domain.txt", kClaims},
      {"payload_crlf_line_ends.txt", "update-manifest payload is invalid"},
      {"payload_trailing_data.txt", "update-manifest payload has trailing data"},
      {"payload_sha256_twice.txt", "update-manifest payload has trailing data"},
      {"payload_version_twice.txt", "update-manifest fields are missing, unknown, or out of order"},
      {"payload_fields_out_of_order.txt",
       "update-manifest fields are missing, unknown, or out of order"},
      {"payload_missing_final_line_feed.txt", "update-manifest fields must be LF-terminated"},
  };
  for (const Case& c : cases) {
    ReleaseManifest manifest = Filled();
    std::string error;
    const bool ok = Verify(signer_.BuildEnvelope(ReadFixture(c.file)), &manifest, &error);
    // An empty expected text starts with its terminating zero, which marks the row as accepted.
    // Such a row needs a true result, an error that stayed empty and a filled manifest; the other
    // rows need the opposite of all three.
    EXPECT_EQ(ok, c.error[0] == '\0') << c.file << ": " << error;
    EXPECT_EQ(error, c.error) << c.file;
    EXPECT_EQ(IsEmpty(manifest), !ok) << c.file;
  }
}

// The download address is signed, but it must still name this version's Windows file on the
// trusted host and nothing else: no other platform, version, folder or scheme.
TEST_F(ReleaseManifestTest, DownloadAddressMustBeThisVersionsWindowsFile) {
  const std::string base = "https://" + std::string(test::kTestDownloadHost) + "/releases/";
  const std::string valid = base + "6.0.0/Veltrac3-6.0.0-windows-x64.zip";
  // Some rows are close on purpose. The 6.0.1 address is well formed but belongs to another
  // version than the payload's 6.0.0. The one with 6.0.0/../6.0.0 would resolve to the right file,
  // yet the text itself must match. In the scheme row, substr(5) cuts off "https" and keeps "://"
  // and the rest, so nothing but the scheme differs.
  for (const std::string& url : std::vector<std::string>{
           base + "6.0.0/Veltrac3-6.0.0-macos-universal.zip",
           base + "6.0.0/Veltrac3-6.0.0-windows-arm64.zip",
           base + "6.0.0/Veltrac3-6.0.0-linux-x64.zip",
           base + "6.0.0/Veltrac3-6.0.0-WINDOWS-X64.zip",
           base + "6.0.0/Veltrac3-6.0.0-windows-x64.exe",
           base + "6.0.1/Veltrac3-6.0.1-windows-x64.zip",
           base + "6.0.0/../6.0.0/Veltrac3-6.0.0-windows-x64.zip",
           base + "6.0.0/Veltrac3-6.0.0-windows-x64.zip?x=1",
           base + "6.0.0/sub/Veltrac3-6.0.0-windows-x64.zip",
           base + "../6.0.0/Veltrac3-6.0.0-windows-x64.zip",
           "http" + valid.substr(5),
           "file:///releases/6.0.0/Veltrac3-6.0.0-windows-x64.zip",
           std::string(),
       }) {
    std::string payload = test::BuildTestPayload("6.0.0");
    // The address has to be spelled here just as BuildTestPayload writes it. If the two drift
    // apart, the ASSERT fails the test, where otherwise an unchanged payload could be tried.
    const std::size_t at = payload.find(valid);
    ASSERT_NE(at, std::string::npos);
    payload.replace(at, valid.size(), url);
    ReleaseManifest manifest = Filled();
    std::string error;
    // The envelope is signed after the address was exchanged, so the signature is good and the
    // refusal rests on the address.
    EXPECT_FALSE(Verify(signer_.BuildEnvelope(payload), &manifest, &error)) << url;
    EXPECT_EQ(error, "update-manifest payload claims are invalid") << url;
    EXPECT_TRUE(IsEmpty(manifest)) << url;
  }
}

TEST_F(ReleaseManifestTest, SizeLimitsHoldBeforeDecoding) {
  std::string error;
  ReleaseManifest manifest;
  // 65537 is one more than 64 * 1024. The text has no manifest fields either, but the expected
  // error is the one for the whole file, not the one for missing fields.
  EXPECT_FALSE(Verify(std::string(65537, 'a'), &manifest, &error));
  EXPECT_EQ(error, "update manifest file is invalid");

  // 21847 characters of payload: one past the 16384-byte limit.
  std::string envelope = test::TestReleaseSigner::BuildSignedPrefix("x");
  // The one-byte payload "x" is encoded as two characters, which are the 2 replaced here, right
  // after the 8 characters of "payload=". 21847 is 5461 groups of four and 3 more characters, so
  // it stands for 5461 * 3 + 2 = 16385 bytes.
  envelope.replace(envelope.find("payload=") + 8, 2, std::string(21847, 'A'));
  // 86 times 'A' has the right length but decodes to zeros, and a zero r is refused with a text of
  // its own. The size error expected below therefore shows that the payload limit is met first.
  envelope += "signature=" + std::string(86, 'A') + "\n";
  EXPECT_FALSE(Verify(envelope, &manifest, &error));
  EXPECT_EQ(error, "update-manifest decoded field exceeds the safety limit");

  manifest = Filled();
  // The claims reader can be called without an envelope, so it has to hold the 16384-byte limit
  // itself; this input is one byte longer.
  EXPECT_FALSE(
      ParseReleaseManifestPayload(std::string(16385, 'a'), signer_.Trust(), &manifest, &error));
  EXPECT_EQ(error, "update-manifest payload is invalid");
  EXPECT_TRUE(IsEmpty(manifest));
}

// The envelope and the payload stay valid in each round, so the changed trust is the sole cause of
// the refusal. Both entry points must give the same text.
TEST_F(ReleaseManifestTest, UnconfiguredTrustRefusesEverything) {
  const std::string envelope = signer_.BuildEnvelope(test::BuildTestPayload("6.0.0"));
  ReleaseManifestTrust trust = signer_.Trust();
  std::string error;
  ReleaseManifest manifest;
  // Variants 0 to 8 each match one line below, and each works on a fresh copy so that changes do
  // not add up. Raising the bound without adding a line would test an unchanged trust, which is
  // accepted and fails the test.
  for (int variant = 0; variant < 9; ++variant) {
    ReleaseManifestTrust broken = trust;
    if (variant == 0) broken.configured = false;
    if (variant == 1) broken.key_id.clear();
    // Dropping or adding one character leaves a text that is not empty, so these variants show
    // that the trust check looks at more than emptiness.
    if (variant == 2) broken.signature_domain.pop_back();
    if (variant == 3) broken.download_host.clear();
    if (variant == 4) broken.signature_domain[0] = '\n';
    if (variant == 5) broken.payload_domain.pop_back();
    if (variant == 6) broken.payload_product += "x";
    // The host becomes the manifest and bundle addresses, so it must be a bare host name.
    if (variant == 7) broken.download_host += "/evil";
    // A leading dot leaves an empty first label, which no host name has.
    if (variant == 8) broken.download_host.insert(0, ".");
    EXPECT_FALSE(ParseAndVerifyReleaseManifest(envelope, broken, crypto_, &manifest, &error));
    EXPECT_EQ(error, "update manifest trust is not configured") << variant;
    // The claims reader checks the anchor on its own as well.
    EXPECT_FALSE(
        ParseReleaseManifestPayload(test::BuildTestPayload("6.0.0"), broken, &manifest, &error));
    EXPECT_EQ(error, "update manifest trust is not configured") << variant;
  }
}

// Pins the hashed bytes to a fixed result. If signing and checking both changed their layout in
// the same way, they would still agree with each other and the envelope tests would pass; this
// comparison would not.
TEST(ReleaseManifestDigest, HashesDomainZeroByteLengthAndPrefix) {
  const LinuxCryptoProvider crypto;
  Sha256Digest digest{};
  std::string error;
  ASSERT_TRUE(BuildReleaseManifestSignatureDigest(crypto, test::kTestSignatureDomain, "abc\n",
                                                  &digest, &error))
      << error;
  const Sha256Digest expected = {0xee, 0xc3, 0x1f, 0x85, 0x65, 0xbb, 0x1c, 0x5d, 0xac, 0x28, 0xa8,
                                 0x8e, 0x5e, 0x79, 0xfb, 0xea, 0xec, 0x9d, 0xf1, 0xe9, 0xaa, 0x85,
                                 0x26, 0xfd, 0x16, 0x17, 0xa8, 0x89, 0xe7, 0xdf, 0x2f, 0x23};
  EXPECT_EQ(digest, expected);
  // An empty prefix is an error and does not yield the digest of the domain and a zero length.
  EXPECT_FALSE(
      BuildReleaseManifestSignatureDigest(crypto, test::kTestSignatureDomain, "", &digest, &error));
  EXPECT_EQ(error, "update-manifest signed prefix is invalid");
}

// The three numbers are compared by value from left to right, and beta counts only when they are
// equal. 6.10.0 is above 6.9.9 because 10 is more than 9, though as text '1' sorts before '9'.
// 6.0.1-beta is above 6.0.0 because its last number decides first.
TEST(CompareReleaseVersions, OrdersNumbersThenBeta) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"6.0.0", "6.0.0-beta", 1},     {"6.0.0-beta", "6.0.0", -1}, {"6.0.0-beta", "6.0.0-beta", 0},
      {"6.10.0", "6.9.9", 1},         {"5.9.9", "6.0.0-beta", -1}, {"6.0.1-beta", "6.0.0", 1},
      {"4294967295.0.0", "0.0.0", 1},
  };
  for (const Case& c : cases) {
    // 99 is none of the possible results -1, 0 and 1, so a call that returns true without writing
    // the order is noticed.
    int order = 99;
    std::string error;
    ASSERT_TRUE(CompareReleaseVersions(c.a, c.b, &order, &error)) << c.a << " " << c.b;
    EXPECT_EQ(order, c.order) << c.a << " vs " << c.b;
  }
  // 4294967296 is one more than the largest 32-bit number, 4294967295, which the table above
  // accepts. It must be refused and not wrap to 0. The other texts are near misses: a part too few
  // or too many, a leading zero, a blank, a sign or the wrong case.
  for (const char* bad : {"-beta", "6.0", "6.0.0.1", "06.0.0", "6.0.0 ", "6.0.0-BETA", "v6.0.0",
                          "6..0", "4294967296.0.0", "", "+6.0.0"}) {
    int order = 0;
    std::string error;
    EXPECT_FALSE(CompareReleaseVersions(bad, "6.0.0", &order, &error)) << bad;
    EXPECT_EQ(error, "release version must be numeric major.minor.patch with optional -beta");
  }
  std::string error;
  // Both versions are valid and equal here, so the missing output is what makes the call fail.
  EXPECT_FALSE(CompareReleaseVersions("6.0.0", "6.0.0", nullptr, &error));
  EXPECT_EQ(error, "version comparison output is missing");
}

// The bundle address has no platform part, so it differs from the -windows-x64 name that a
// manifest must carry. What ReleaseBundleUrl makes for a host and version, IsReleaseBundleUrl must
// accept for the same host.
TEST(ReleaseBundleUrl, IsTheOnlyAddressTheDownloadMayOpen) {
  EXPECT_EQ(ReleaseBundleUrl("dl.example.test", "6.1.0"),
            "https://dl.example.test/releases/6.1.0/Veltrac3-6.1.0.zip");
  EXPECT_EQ(ReleaseManifestUrl("dl.example.test"),
            "https://dl.example.test/releases/latest.vlt3manifest");
  EXPECT_TRUE(IsReleaseBundleUrl("dl.example.test",
                                 "https://dl.example.test/releases/6.1.0/Veltrac3-6.1.0.zip"));
  // Every kind of host name character, at the ends of its ranges.
  EXPECT_TRUE(
      IsReleaseBundleUrl("AZaz09-dl.example.test",
                         "https://AZaz09-dl.example.test/releases/6.1.0/Veltrac3-6.1.0.zip"));
  // Some rows contain the accepted address or resolve to it: one goes on after ".zip", one
  // lengthens the host and one takes a detour through "..". Comparing just the beginning, or
  // tidying the path first, would let them through. The version must also be the same in the
  // folder and the file name, and a beta has no bundle address.
  for (const char* url : {
           "https://dl.example.test/releases/6.1.0/Veltrac3-6.1.1.zip",
           "https://dl.example.test/releases/6.1/Veltrac3-6.1.zip",
           "http://dl.example.test/releases/6.1.0/Veltrac3-6.1.0.zip",
           "https://dl.example.test.evil/releases/6.1.0/Veltrac3-6.1.0.zip",
           "https://dl.example.test/releases/6.1.0/Veltrac3-6.1.0.zip\"; rm -rf ~",
           "https://dl.example.test/releases/6.1.0/../6.1.0/Veltrac3-6.1.0.zip",
           "https://dl.example.test/releases/../6.1.0/Veltrac3-6.1.0.zip",
           "file:///etc/passwd",
           "https://dl.example.test/releases/latest.vlt3manifest",
           "https://dl.example.test/releases/6.1.0-beta/Veltrac3-6.1.0-beta.zip",
           "",
       }) {
    EXPECT_FALSE(IsReleaseBundleUrl("dl.example.test", url)) << url;
  }
  // This is exactly the text that joining an empty host with the path would give, so comparing
  // texts is not enough and the host has to be checked by itself.
  EXPECT_FALSE(IsReleaseBundleUrl("", "https:///releases/6.1.0/Veltrac3-6.1.0.zip"));
}

}  // namespace
}  // namespace vlt3::updates
