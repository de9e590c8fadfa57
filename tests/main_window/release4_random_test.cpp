/*
 * Checks how 16 random bytes become a text of 22 letters or digits, and what is reported when no
 * random bytes can be had. The conversion is tested alone with known numbers, then through the
 * default random source, then through a provider whose bytes and failure the test sets. A result
 * carries a status, a value and an error: status 0 comes with a value, status 1 with an empty
 * value and an error text.
 */
#include "main_window/release4_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace vlt3 {
namespace {

using Bytes = std::array<std::uint8_t, kRelease4RandomBytes>;

// Only RandomBytes does any work; the other operations return false, so a sampler that leaned on
// one of them would not get a result from it.
class FixedProvider final : public updates::CryptoProvider {
 public:
  Bytes bytes{};
  bool fail = false;
  std::string failText;

  bool Sha256(const void*, std::size_t, updates::Sha256Digest*, std::string*) const override {
    return false;
  }
  bool HmacSha256(const void*, std::size_t, const void*, std::size_t, updates::Sha256Digest*,
                  std::string*) const override {
    return false;
  }
  bool RandomBytes(void* buffer, std::size_t length, std::string* error) const override {
    if (fail) {
      if (error != nullptr) *error = failText;
      return false;
    }
    // The copy is capped at the 16 bytes held here; a longer request would leave the rest of the
    // buffer as it was.
    std::memcpy(buffer, bytes.data(), std::min(length, bytes.size()));
    return true;
  }
  bool VerifyP256Sha256Prehash(const updates::P256PublicKeyBlob&, const updates::Sha256Digest&,
                               const updates::P256Signature&, std::string*) const override {
    return false;
  }
};

// The cast is needed because isalnum is undefined for negative char values. An empty text also
// passes, so the length is checked separately.
bool IsAlphanumeric(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The last byte weighs least, so 62 there gives "10" after twenty zeros. 62^21 is below 2^128 and
// 62^22 is above it, so 22 digits hold any 16-byte value, and smaller numbers are padded with
// zeros on the left.
TEST(Release4RandomTextTest, Base62OfTheBigEndianNumber) {
  Bytes one{};
  one[15] = 1;
  Bytes sixtyTwo{};
  sixtyTwo[15] = 62;
  Bytes highByte{};
  highByte[0] = 0x80;  // 2^127
  Bytes all{};
  all.fill(0xFF);  // 2^128 - 1
  const struct {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {Bytes{}, std::string(22, '0')},         {one, std::string(21, '0') + "1"},
      {sixtyTwo, std::string(20, '0') + "10"}, {highByte, "3tX16dB2jpss4tZORYcqo4"},
      {all, "7n42DGM5Tflk9n8mt7Fhc7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Release4RandomText(c.bytes), c.text);
  }
}

TEST(SampleRelease4RandomTest, EveryPurposeGivesTwentyTwoLettersOrDigits) {
  std::set<std::string> seen;
  for (int round = 0; round < 50; ++round) {
    for (const reaper::SyncRandomPurpose purpose :
         {reaper::SyncRandomPurpose::bootstrap_nonce, reaper::SyncRandomPurpose::reply_nonce,
          reaper::SyncRandomPurpose::result_key, reaper::SyncRandomPurpose::product_id}) {
      const reaper::SyncRandomResult result = SampleRelease4Random(purpose);
      ASSERT_EQ(result.status, 0) << result.error;
      EXPECT_EQ(result.value.size(), 22u);
      EXPECT_TRUE(IsAlphanumeric(result.value)) << result.value;
      EXPECT_TRUE(reaper::IsUsableRandomResult(result));
      seen.insert(result.value);
    }
  }
  // 50 rounds of 4 purposes give 200 values. With 128 random bits a repeat is practically
  // impossible, so a smaller set means that values are being reused.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(SampleRelease4RandomTest, ProviderBytesAndFailures) {
  FixedProvider provider;
  const reaper::SyncRandomResult zero =
      SampleRelease4Random(provider, reaper::SyncRandomPurpose::product_id);
  EXPECT_EQ(zero.status, 0);
  // All-zero bytes are a valid draw, not a failure.
  EXPECT_EQ(zero.value, std::string(22, '0'));

  provider.fail = true;
  provider.failText = "RAND_bytes failed";
  const reaper::SyncRandomResult named =
      SampleRelease4Random(provider, reaper::SyncRandomPurpose::reply_nonce);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.value, "");
  EXPECT_EQ(named.error, "RAND_bytes failed");

  // When the provider fails without a text, the sampler supplies its own, so the error isn't
  // empty.
  provider.failText.clear();
  const reaper::SyncRandomResult unnamed =
      SampleRelease4Random(provider, reaper::SyncRandomPurpose::bootstrap_nonce);
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_EQ(unnamed.error, "Secure random source failed");
}

}  // namespace
}  // namespace vlt3
