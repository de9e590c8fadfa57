/*
 * Checks the P-256 constants against OpenSSL, then uses them to probe the edges of the signature
 * range check, and tests the public key header check. Signatures are assembled from plain 32-byte
 * numbers, so no key or signing is involved.
 */
#include "updates/crypto_provider.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <string>

namespace vlt3::updates {
namespace {

// Lays out r in bytes 0 to 31 and s in bytes 32 to 63.
P256Signature SignatureOf(const std::array<std::uint8_t, 32>& r,
                          const std::array<std::uint8_t, 32>& s) {
  P256Signature signature{};
  std::copy(r.begin(), r.end(), signature.begin());
  std::copy(s.begin(), s.end(), signature.begin() + 32);
  return signature;
}

std::array<std::uint8_t, 32> Plus(std::array<std::uint8_t, 32> value, int delta) {
  // Big-endian add of a small signed delta.
  int carry = delta;
  // Works from the last byte upwards until no carry is left. Adding 1 to 0xFF gives 256: the byte
  // becomes 0 and the carry 1. Adding -1 to 0 stores 0xFF and carries -1, a borrow. A carry out of
  // the first byte is dropped.
  for (int i = 31; i >= 0 && carry != 0; --i) {
    const int sum = value[i] + carry;
    value[i] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;
  }
  return value;
}

TEST(P256Constants, MatchTheCurveOrder) {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  ASSERT_NE(group, nullptr);
  std::array<std::uint8_t, 32> order{};
  ASSERT_EQ(BN_bn2binpad(EC_GROUP_get0_order(group), order.data(), 32), 32);
  // The order belongs to the group, so the halving works on a copy that is freed separately. The
  // order is odd, so the shift rounds down to (n - 1) / 2.
  BIGNUM* half = BN_dup(EC_GROUP_get0_order(group));
  ASSERT_EQ(BN_rshift1(half, half), 1);
  std::array<std::uint8_t, 32> half_order{};
  ASSERT_EQ(BN_bn2binpad(half, half_order.data(), 32), 32);
  BN_free(half);
  EC_GROUP_free(group);
  EXPECT_EQ(order, kP256Order);
  EXPECT_EQ(half_order, kP256HalfOrder);
}

TEST(IsCanonicalLowSP256Signature, ChecksRangeThenLowS) {
  const std::array<std::uint8_t, 32> zero{};
  const std::array<std::uint8_t, 32> one = Plus(zero, 1);
  struct Case {
    const char* name;
    P256Signature signature;
    const char* error;  // nullptr: accepted
  };
  // The second row holds the largest accepted r and s. An s of n fails the range check, while n -
  // 1 is in range and fails only as high-S, which fixes the order of the two checks.
  const Case cases[] = {
      {"smallest", SignatureOf(one, one), nullptr},
      {"r n-1, s half", SignatureOf(Plus(kP256Order, -1), kP256HalfOrder), nullptr},
      {"r zero", SignatureOf(zero, one), "ECDSA r is outside the P-256 scalar range"},
      {"r n", SignatureOf(kP256Order, one), "ECDSA r is outside the P-256 scalar range"},
      {"s zero", SignatureOf(one, zero), "ECDSA s is outside the P-256 scalar range"},
      {"s n", SignatureOf(one, kP256Order), "ECDSA s is outside the P-256 scalar range"},
      {"s half+1", SignatureOf(one, Plus(kP256HalfOrder, 1)),
       "ECDSA signature is not normalized to low-S"},
      {"s n-1", SignatureOf(one, Plus(kP256Order, -1)),
       "ECDSA signature is not normalized to low-S"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(IsCanonicalLowSP256Signature(c.signature, &error), c.error == nullptr) << c.name;
    EXPECT_EQ(error, c.error == nullptr ? "" : c.error) << c.name;
  }
}

TEST(HasP256PublicKeyBlobHeader, AcceptsOnlyThePublicP256Header) {
  // Sets only the eight header bytes, so acceptance says nothing about the point that follows
  // them.
  P256PublicKeyBlob blob{'E', 'C', 'S', '1', 32, 0, 0, 0};
  EXPECT_TRUE(HasP256PublicKeyBlobHeader(blob));
  blob[4] = 48;  // a P-384 length
  EXPECT_FALSE(HasP256PublicKeyBlobHeader(blob));
  // Restores the length so that the next refusal can come only from the changed magic byte.
  blob[4] = 32;
  blob[3] = '2';  // "ECS2": the private-blob magic
  EXPECT_FALSE(HasP256PublicKeyBlobHeader(blob));
}

}  // namespace
}  // namespace vlt3::updates
