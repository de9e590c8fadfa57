/*
 * Tests the Windows crypto provider against known digests, refused inputs and the Wycheproof P-256
 * vectors. The hash tests stand alone; the signature tests share a fixture that loads the vector
 * file and skips when it is absent. Each vector message is hashed first, because the provider
 * verifies a finished digest and not a message. Signatures must also be in low-S form, so some
 * vectors that are mathematically valid are expected to be refused.
 */
#include "platform/windows/windows_crypto_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "updates/wycheproof_p1363.h"

namespace vlt3::updates {
namespace {

// Writes the high half of each byte first, so 0xba becomes "ba" and a digest gives 64 characters,
// in the lower case the expected strings use.
std::string Hex(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

TEST(WindowsCryptoProvider, HashesAndMacsKnownVectors) {
  const WindowsCryptoProvider crypto;
  // The key counts only when hmac is true; plain hash rows leave it empty.
  struct Case {
    const char* what;
    std::string key;
    bool hmac;
    std::string data;
    const char* digest;
  };
  const std::vector<Case> cases = {
      {"FIPS 180-2 abc", "", false, "abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"empty message", "", false, "",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"RFC 4231 case 2", "Jefe", true, "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"empty key and message", "", true, "",
       "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases) {
    Sha256Digest digest{};
    std::string error;
    // Empty inputs go in as null pointers: no key material reaches BCryptCreateHash.
    const void* data = c.data.empty() ? nullptr : c.data.data();
    const void* key = c.key.empty() ? nullptr : c.key.data();
    const bool ok = c.hmac
                        ? crypto.HmacSha256(key, c.key.size(), data, c.data.size(), &digest, &error)
                        : crypto.Sha256(data, c.data.size(), &digest, &error);
    ASSERT_TRUE(ok) << c.what << ": " << error;
    EXPECT_EQ(Hex(digest), c.digest) << c.what;
  }
}

TEST(WindowsCryptoProvider, RefusesMissingBuffersAndDrawsRandomBytes) {
  const WindowsCryptoProvider crypto;
  Sha256Digest digest{};
  std::string error;
  // A null pointer is refused here because the length is 1; with length 0 the vectors above show
  // it is accepted.
  EXPECT_FALSE(crypto.Sha256(nullptr, 1, &digest, &error));
  EXPECT_EQ(error, "invalid SHA-256 input");
  // Cleared before each call, since the next one expects the same text and a leftover would hide a
  // missing message.
  error.clear();
  EXPECT_FALSE(crypto.Sha256("a", 1, nullptr, &error));
  EXPECT_EQ(error, "invalid SHA-256 input");
  error.clear();
  EXPECT_FALSE(crypto.HmacSha256(nullptr, 4, "a", 1, &digest, &error));
  EXPECT_EQ(error, "invalid SHA-256 input");
  error.clear();
  EXPECT_FALSE(crypto.RandomBytes(nullptr, 16, &error));
  EXPECT_EQ(error, "invalid random-byte output");

  // Length 0 leaves the buffer untouched.
  std::uint8_t untouched[4] = {1, 2, 3, 4};
  EXPECT_TRUE(crypto.RandomBytes(untouched, 0, &error));
  // The sum 1 + 2 + 3 + 4 is 10, so it would show a write to the buffer in nearly every case.
  EXPECT_EQ(untouched[0] + untouched[1] + untouched[2] + untouched[3], 10);
  std::array<std::uint8_t, 32> first{}, second{};
  ASSERT_TRUE(crypto.RandomBytes(first.data(), first.size(), &error)) << error;
  ASSERT_TRUE(crypto.RandomBytes(second.data(), second.size(), &error)) << error;
  // Two honest 32-byte draws are equal with a chance of 1 in 2^256, so this does not fail by luck.
  EXPECT_NE(first, second);
  // Both calls must return a reference to the same object.
  EXPECT_EQ(&SystemCryptoProvider(), &SystemCryptoProvider());
}

// The cases of the Wycheproof file whose signature is exactly 64 bytes and valid in low-S form.
std::vector<test::WycheproofP1363Case> ValidLowSCases(
    const std::vector<test::WycheproofP1363Case>& cases) {
  std::vector<test::WycheproofP1363Case> valid;
  for (const test::WycheproofP1363Case& c : cases) {
    // The size test has to come before the copy, as the target array holds exactly 64 bytes and a
    // longer signature would run past its end.
    if (c.result != "valid" || c.signature.size() != 64) continue;
    P256Signature signature{};
    std::copy(c.signature.begin(), c.signature.end(), signature.begin());
    if (IsCanonicalLowSP256Signature(signature, nullptr)) valid.push_back(c);
  }
  return valid;
}

class WindowsCryptoWycheproof : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
    // rely on cases_ having been read.
    if (!std::filesystem::exists(test::WycheproofP1363Path())) {
      GTEST_SKIP() << "Wycheproof test data is absent: " << test::WycheproofP1363Path();
    }
    std::string error;
    ASSERT_TRUE(test::ReadWycheproofP1363Cases(&cases_, &error)) << error;
  }
  std::vector<test::WycheproofP1363Case> cases_;
};

TEST_F(WindowsCryptoWycheproof, RefusesBadKeysSignaturesAndDigests) {
  const std::vector<test::WycheproofP1363Case> valid = ValidLowSCases(cases_);
  ASSERT_FALSE(valid.empty());
  const test::WycheproofP1363Case& c = valid.front();
  const WindowsCryptoProvider crypto;
  Sha256Digest digest{};
  ASSERT_TRUE(crypto.Sha256(c.message.data(), c.message.size(), &digest, nullptr));
  P256Signature signature{};
  std::copy(c.signature.begin(), c.signature.end(), signature.begin());
  std::string error;
  // This accepted signature is the baseline: each check below changes one thing, so a refusal can
  // be put down to that change.
  ASSERT_TRUE(crypto.VerifyP256Sha256Prehash(c.key, digest, signature, &error)) << error;

  Sha256Digest wrong = digest;
  wrong[0] ^= 1;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(c.key, wrong, signature, &error));
  // The form checks pass here, so the error comes from the verification call itself.
  EXPECT_EQ(error, "BCryptVerifySignature failed with NTSTATUS 0xc000a000");

  // The high-S twin (s replaced by n - s) is valid mathematically but refused by form.
  P256Signature high = signature;
  int borrow = 0;
  // Long subtraction on big-endian numbers, from the last byte to the first. With an order byte of
  // 5, an s byte of 9 and no borrow, value is -4, so 252 is stored and 1 is borrowed from the next
  // byte to the left.
  for (int i = 31; i >= 0; --i) {
    const int value = kP256Order[i] - signature[32 + i] - borrow;
    borrow = value < 0 ? 1 : 0;
    high[32 + i] = static_cast<std::uint8_t>(value + (borrow ? 256 : 0));
  }
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(c.key, digest, high, &error));
  EXPECT_EQ(error, "ECDSA signature is not normalized to low-S");

  P256PublicKeyBlob wide_key = c.key;
  // Byte 4 is the low byte of the coordinate length, which is 32 for P-256. The array keeps its
  // size; only the header now disagrees.
  wide_key[4] = 48;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(wide_key, digest, signature, &error));
  EXPECT_EQ(error, "public key is not an exact P-256 ECDSA public blob");

  P256PublicKeyBlob off_curve = c.key;
  // Byte 71 is the last byte of Y (8 header bytes + 64 - 1). The header stays correct, so the blob
  // passes the form check and the refusal has to come from a BCrypt call, whose name starts the
  // error.
  off_curve[71] ^= 1;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(off_curve, digest, signature, &error));
  EXPECT_EQ(error.rfind("BCrypt", 0), 0u) << error;
}

TEST_F(WindowsCryptoWycheproof, RunsEveryP1363VectorWithTheLinuxCounts) {
  const WindowsCryptoProvider crypto;
  // Each case adds to exactly one counter according to its class, while the EXPECT next to it
  // judges the outcome.
  int invalid_refused = 0, invalid_by_size = 0, valid_low_s_accepted = 0, valid_high_s_refused = 0;
  for (const test::WycheproofP1363Case& c : cases_) {
    Sha256Digest digest{};
    ASSERT_TRUE(crypto.Sha256(c.message.data(), c.message.size(), &digest, nullptr));
    // Leaving the loop early here also protects the copy below, which needs a signature of exactly
    // 64 bytes.
    if (c.signature.size() != 64 || c.signatureHex.size() != 128) {
      // The manifest reader refuses these while decoding; they never reach a provider.
      EXPECT_EQ(c.result, "invalid") << "tcId " << c.id;
      ++invalid_by_size;
      continue;
    }
    P256Signature signature{};
    std::copy(c.signature.begin(), c.signature.end(), signature.begin());
    std::string error;
    const bool accepted = crypto.VerifyP256Sha256Prehash(c.key, digest, signature, &error);
    // Any result other than "invalid" is handled as valid in the branches below.
    if (c.result == "invalid") {
      EXPECT_FALSE(accepted) << "tcId " << c.id;
      ++invalid_refused;
    } else if (IsCanonicalLowSP256Signature(signature, nullptr)) {
      EXPECT_TRUE(accepted) << "tcId " << c.id << ": " << error;
      ++valid_low_s_accepted;
    } else {
      EXPECT_FALSE(accepted) << "tcId " << c.id;
      EXPECT_EQ(error, "ECDSA signature is not normalized to low-S") << "tcId " << c.id;
      ++valid_high_s_refused;
    }
  }
  std::printf(
      "Wycheproof P-256 P1363: %zu cases; invalid refused %d (+%d by size); valid low-S accepted "
      "%d; valid high-S refused %d\n",
      cases_.size(), invalid_refused, invalid_by_size, valid_low_s_accepted, valid_high_s_refused);
  EXPECT_EQ(static_cast<int>(cases_.size()),
            invalid_refused + invalid_by_size + valid_low_s_accepted + valid_high_s_refused);
  // The Linux provider's counts for the same file.
  EXPECT_EQ(invalid_refused, 68);
  // The four counts add up to 68 + 21 + 103 + 70 = 262 cases. They belong to one state of the
  // vector file, so replacing that file means counting again for both providers.
  EXPECT_EQ(invalid_by_size, 21);
  EXPECT_EQ(valid_low_s_accepted, 103);
  EXPECT_EQ(valid_high_s_refused, 70);
}

}  // namespace
}  // namespace vlt3::updates
