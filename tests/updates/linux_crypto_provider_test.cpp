/*
 * Tests the Linux crypto provider: hashing, HMAC, random bytes and P-256 verification. Known
 * answers and missing buffers come first, then signatures from a test signer with one thing
 * altered at a time. Last, the Wycheproof vectors go through the provider, or through the manifest
 * reader when the signature has the wrong size. Those vectors are sorted into counters that must
 * add up to the total.
 */
#include "platform/linux/linux_crypto_provider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "updates/base64url.h"
#include "updates/release_manifest.h"
#include "updates/test_release_signer.h"
#include "updates/wycheproof_p1363.h"

namespace vlt3::updates {
namespace {

// Writes the high half of a byte first, so 0xBA becomes "ba", in lower case to match the expected
// digests.
std::string Hex(const std::uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

TEST(LinuxCryptoProvider, HashesAndMacsKnownVectors) {
  const LinuxCryptoProvider crypto;
  Sha256Digest digest{};
  std::string error;
  ASSERT_TRUE(crypto.Sha256("abc", 3, &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A null pointer is valid input when the length is zero, and gives the digest of the empty
  // message.
  ASSERT_TRUE(crypto.Sha256(nullptr, 0, &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // RFC 4231 test case 2.
  const std::string data = "what do ya want for nothing?";
  ASSERT_TRUE(crypto.HmacSha256("Jefe", 4, data.data(), data.size(), &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // The same rule holds for HMAC, for the key and the data alike.
  ASSERT_TRUE(crypto.HmacSha256(nullptr, 0, nullptr, 0, &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(LinuxCryptoProvider, RefusesMissingBuffers) {
  const LinuxCryptoProvider crypto;
  Sha256Digest digest{};
  std::string error;
  // Null with a length above zero is refused, unlike the empty input accepted in the test above.
  EXPECT_FALSE(crypto.Sha256(nullptr, 1, &digest, &error));
  EXPECT_EQ(error, "invalid SHA-256 input");
  EXPECT_FALSE(crypto.Sha256("a", 1, nullptr, &error));
  EXPECT_FALSE(crypto.HmacSha256(nullptr, 4, "a", 1, &digest, &error));
  EXPECT_EQ(error, "invalid HMAC-SHA-256 input");
  // The next refusal has the same text as the last one, so the string is cleared to prove that the
  // second call sets it.
  error.clear();
  EXPECT_FALSE(crypto.HmacSha256("k", 1, nullptr, 4, &digest, &error));
  EXPECT_EQ(error, "invalid HMAC-SHA-256 input");
  EXPECT_FALSE(crypto.RandomBytes(nullptr, 16, &error));
  EXPECT_EQ(error, "invalid random-byte output");
  // A request for no bytes needs no buffer and succeeds.
  EXPECT_TRUE(crypto.RandomBytes(nullptr, 0, &error));
  std::array<std::uint8_t, 32> first{}, second{};
  ASSERT_TRUE(crypto.RandomBytes(first.data(), first.size(), &error));
  ASSERT_TRUE(crypto.RandomBytes(second.data(), second.size(), &error));
  // Two equal 32-byte draws have a chance of one in 2^256, so equality would mean the output is
  // not random.
  EXPECT_NE(first, second);
  // Every byte asked for is drawn, down to a one-byte request.
  std::array<std::uint8_t, 32> singles{};
  for (std::uint8_t& byte : singles) ASSERT_TRUE(crypto.RandomBytes(&byte, 1, &error));
  // Catches one-byte requests that report success without writing, which would leave the array at
  // its initial zeros.
  EXPECT_NE(singles, (std::array<std::uint8_t, 32>{}));
}

TEST(LinuxCryptoProvider, VerifiesOnlyCanonicalSignaturesOfTheKey) {
  const LinuxCryptoProvider crypto;
  const test::TestReleaseSigner signer;
  const P256PublicKeyBlob key = signer.Trust().public_key;
  Sha256Digest digest{};
  // The error pointer may be null when the caller does not want the text.
  ASSERT_TRUE(crypto.Sha256("release", 7, &digest, nullptr));
  const P256Signature signature = signer.SignDigest(digest);
  std::string error;
  EXPECT_TRUE(crypto.VerifyP256Sha256Prehash(key, digest, signature, &error)) << error;

  // The high-S twin is mathematically valid but refused by form.
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(key, digest, test::ToHighS(signature), &error));
  EXPECT_EQ(error, "ECDSA signature is not normalized to low-S");

  // Changes one bit of the digest while key and signature stay well formed, so the refusal has to
  // come from the verification itself.
  Sha256Digest other = digest;
  other[0] ^= 1;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(key, other, signature, &error));
  EXPECT_EQ(error, "P-256 signature verification failed");

  P256PublicKeyBlob bad_header = key;
  // Byte 4 starts the length field, so the blob is turned away by its header before the point
  // matters.
  bad_header[4] = 48;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(bad_header, digest, signature, &error));
  EXPECT_EQ(error, "public key is not an exact P-256 ECDSA public blob");

  P256PublicKeyBlob off_curve = key;
  // The blob is 8 header bytes, then 32 of X and 32 of Y, so index 71 is the last byte of Y. With
  // X unchanged, the altered Y no longer gives a point on the curve, and the import fails.
  off_curve[71] ^= 1;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(off_curve, digest, signature, &error));
  EXPECT_EQ(error, "P-256 public key could not be imported");
}

TEST(LinuxCryptoProvider, RunsEveryWycheproofP1363Vector) {
  // The vectors are external data, so a machine without them skips the test rather than failing
  // it.
  if (!std::filesystem::exists(test::WycheproofP1363Path())) {
    GTEST_SKIP() << "Wycheproof test data is absent: " << test::WycheproofP1363Path();
  }
  std::vector<test::WycheproofP1363Case> cases;
  std::string read_error;
  ASSERT_TRUE(test::ReadWycheproofP1363Cases(&cases, &read_error)) << read_error;

  const LinuxCryptoProvider crypto;
  // The signer and payload serve only the vectors of the wrong size, which are wrapped in a
  // manifest envelope.
  const test::TestReleaseSigner signer;
  const std::string payload = test::BuildTestPayload("6.0.0");
  int invalid_refused = 0, invalid_by_size = 0, valid_low_s_accepted = 0, valid_high_s_refused = 0,
      total = 0;
  for (const test::WycheproofP1363Case& c : cases) {
    ++total;
    const std::string& id = c.id;
    const std::string& result = c.result;
    const std::vector<std::uint8_t>& signature_bytes = c.signature;
    const P256PublicKeyBlob& key = c.key;
    Sha256Digest digest{};
    ASSERT_TRUE(crypto.Sha256(c.message.data(), c.message.size(), &digest, nullptr));
    if (signature_bytes.size() != 64 || c.signatureHex.size() != 128) {
      // The interface takes exactly 64 bytes; the manifest reader must refuse any other size
      // while decoding, before anything reaches the key.
      EXPECT_EQ(result, "invalid") << "tcId " << id;
      // The prefix is a normal one for this payload, and only the signature line carries the
      // vector's bytes, so the signature is what the reader has to object to.
      const std::string envelope =
          test::TestReleaseSigner::BuildSignedPrefix(payload) +
          "signature=" + EncodeBase64UrlUnpadded(signature_bytes.data(), signature_bytes.size()) +
          "\n";
      ReleaseManifest manifest;
      std::string error;
      EXPECT_FALSE(
          ParseAndVerifyReleaseManifest(envelope, signer.Trust(), crypto, &manifest, &error))
          << "tcId " << id;
      // A search limited to position 0 is a starts-with test. The prefix shows that the refusal
      // came from the Base64URL decoder and not from a later step.
      EXPECT_EQ(error.rfind("Base64URL ", 0), 0u) << "tcId " << id << ": " << error;
      EXPECT_TRUE(manifest.version.empty()) << "tcId " << id;
      ++invalid_by_size;
      continue;
    }
    P256Signature signature{};
    // Exactly 64 bytes are left here, because other sizes have already moved on to the next case.
    std::copy(signature_bytes.begin(), signature_bytes.end(), signature.begin());
    std::string error;
    const bool accepted = crypto.VerifyP256Sha256Prehash(key, digest, signature, &error);
    // Vectors not marked invalid are split by form: low-S ones must verify, and high-S ones must
    // be refused with the low-S message although the vector set does not call them invalid.
    if (result == "invalid") {
      EXPECT_FALSE(accepted) << "tcId " << id;
      ++invalid_refused;
    } else if (IsCanonicalLowSP256Signature(signature, nullptr)) {
      EXPECT_TRUE(accepted) << "tcId " << id << ": " << error;
      ++valid_low_s_accepted;
    } else {
      EXPECT_FALSE(accepted) << "tcId " << id;
      EXPECT_EQ(error, "ECDSA signature is not normalized to low-S") << "tcId " << id;
      ++valid_high_s_refused;
    }
  }
  std::printf(
      "Wycheproof P-256 P1363: %d cases; invalid refused %d (+%d by size); valid low-S accepted "
      "%d; valid high-S refused %d\n",
      total, invalid_refused, invalid_by_size, valid_low_s_accepted, valid_high_s_refused);
  // A case lands in exactly one of the four counters, so the sum must match.
  EXPECT_EQ(total, invalid_refused + invalid_by_size + valid_low_s_accepted + valid_high_s_refused);
  // An empty case list would satisfy the sum with 0 = 0, so the three main groups must also
  // contain something.
  EXPECT_GT(valid_low_s_accepted, 0);
  EXPECT_GT(valid_high_s_refused, 0);
  EXPECT_GT(invalid_refused, 0);
}

}  // namespace
}  // namespace vlt3::updates
