#include "platform/linux/linux_crypto_provider.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "updates/base64url.h"
#include "updates/release_manifest.h"
#include "updates/test_release_signer.h"

namespace vlt3::updates {
namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(LinuxCryptoProvider, HashesAndMacsKnownVectors) {
  const LinuxCryptoProvider crypto;
  Sha256Digest digest{};
  std::string error;
  ASSERT_TRUE(crypto.Sha256("abc", 3, &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_TRUE(crypto.Sha256(nullptr, 0, &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // RFC 4231 test case 2.
  const std::string data = "what do ya want for nothing?";
  ASSERT_TRUE(crypto.HmacSha256("Jefe", 4, data.data(), data.size(), &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  ASSERT_TRUE(crypto.HmacSha256(nullptr, 0, nullptr, 0, &digest, &error)) << error;
  EXPECT_EQ(Hex(digest.data(), 32),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(LinuxCryptoProvider, RefusesMissingBuffers) {
  const LinuxCryptoProvider crypto;
  Sha256Digest digest{};
  std::string error;
  EXPECT_FALSE(crypto.Sha256(nullptr, 1, &digest, &error));
  EXPECT_EQ(error, "invalid SHA-256 input");
  EXPECT_FALSE(crypto.Sha256("a", 1, nullptr, &error));
  EXPECT_FALSE(crypto.HmacSha256(nullptr, 4, "a", 1, &digest, &error));
  EXPECT_EQ(error, "invalid HMAC-SHA-256 input");
  error.clear();
  EXPECT_FALSE(crypto.HmacSha256("k", 1, nullptr, 4, &digest, &error));
  EXPECT_EQ(error, "invalid HMAC-SHA-256 input");
  EXPECT_FALSE(crypto.RandomBytes(nullptr, 16, &error));
  EXPECT_EQ(error, "invalid random-byte output");
  EXPECT_TRUE(crypto.RandomBytes(nullptr, 0, &error));
  std::array<std::uint8_t, 32> first{}, second{};
  ASSERT_TRUE(crypto.RandomBytes(first.data(), first.size(), &error));
  ASSERT_TRUE(crypto.RandomBytes(second.data(), second.size(), &error));
  EXPECT_NE(first, second);
  // Every byte asked for is drawn, down to a one-byte request.
  std::array<std::uint8_t, 32> singles{};
  for (std::uint8_t& byte : singles) ASSERT_TRUE(crypto.RandomBytes(&byte, 1, &error));
  EXPECT_NE(singles, (std::array<std::uint8_t, 32>{}));
}

TEST(LinuxCryptoProvider, VerifiesOnlyCanonicalSignaturesOfTheKey) {
  const LinuxCryptoProvider crypto;
  const test::TestReleaseSigner signer;
  const P256PublicKeyBlob key = signer.Trust().public_key;
  Sha256Digest digest{};
  ASSERT_TRUE(crypto.Sha256("release", 7, &digest, nullptr));
  const P256Signature signature = signer.SignDigest(digest);
  std::string error;
  EXPECT_TRUE(crypto.VerifyP256Sha256Prehash(key, digest, signature, &error)) << error;

  // The high-S twin is mathematically valid but refused by form.
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(key, digest, test::ToHighS(signature), &error));
  EXPECT_EQ(error, "ECDSA signature is not normalized to low-S");

  Sha256Digest other = digest;
  other[0] ^= 1;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(key, other, signature, &error));
  EXPECT_EQ(error, "P-256 signature verification failed");

  P256PublicKeyBlob bad_header = key;
  bad_header[4] = 48;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(bad_header, digest, signature, &error));
  EXPECT_EQ(error, "public key is not an exact P-256 ECDSA public blob");

  P256PublicKeyBlob off_curve = key;
  off_curve[71] ^= 1;
  EXPECT_FALSE(crypto.VerifyP256Sha256Prehash(off_curve, digest, signature, &error));
  EXPECT_EQ(error, "P-256 public key could not be imported");
}

// A small JSON reader, enough for the Wycheproof files.
struct JsonValue {
  using Object = std::map<std::string, JsonValue>;
  using Array = std::vector<JsonValue>;
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  const JsonValue& operator[](const std::string& key) const {
    static const JsonValue kNull;
    const auto* object = std::get_if<Object>(&value);
    if (object == nullptr) return kNull;
    const auto it = object->find(key);
    return it == object->end() ? kNull : it->second;
  }
  const Array& AsArray() const {
    static const Array kEmpty;
    const auto* array = std::get_if<Array>(&value);
    return array != nullptr ? *array : kEmpty;
  }
  std::string AsString() const {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : std::string();
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  bool Read(JsonValue* out) {
    const bool ok = ReadValue(out, 0);
    SkipBlanks();
    return ok && at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool ReadString(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        c = text_[at_++];
        if (c == 'u') {
          if (at_ + 4 > text_.size()) return false;
          const int code = std::stoi(text_.substr(at_, 4), nullptr, 16);
          at_ += 4;
          c = code < 0x80 ? static_cast<char>(code) : '?';  // only comments hold such text
        } else if (c == 'n') {
          c = '\n';
        } else if (c == 't') {
          c = '\t';
        }
      }
      out->push_back(c);
    }
    return Take('"');
  }
  bool ReadValue(JsonValue* out, int depth) {
    if (depth > 32) return false;
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      JsonValue::Object object;
      if (!Take('}')) {
        do {
          std::string key;
          JsonValue member;
          if (!ReadString(&key) || !Take(':') || !ReadValue(&member, depth + 1)) return false;
          object.emplace(std::move(key), std::move(member));
        } while (Take(','));
        if (!Take('}')) return false;
      }
      out->value = std::move(object);
      return true;
    }
    if (c == '[') {
      ++at_;
      JsonValue::Array array;
      if (!Take(']')) {
        do {
          JsonValue item;
          if (!ReadValue(&item, depth + 1)) return false;
          array.push_back(std::move(item));
        } while (Take(','));
        if (!Take(']')) return false;
      }
      out->value = std::move(array);
      return true;
    }
    if (c == '"') {
      std::string text;
      if (!ReadString(&text)) return false;
      out->value = std::move(text);
      return true;
    }
    for (const auto& [word, value] : {std::pair<const char*, int>{"true", 1}, {"false", 0}}) {
      if (text_.compare(at_, std::strlen(word), word) == 0) {
        at_ += std::strlen(word);
        out->value = value == 1;
        return true;
      }
    }
    if (text_.compare(at_, 4, "null") == 0) {
      at_ += 4;
      out->value = nullptr;
      return true;
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) ||
                                  std::strchr("+-.eE", text_[at_]) != nullptr)) {
      ++at_;
    }
    if (at_ == start) return false;
    out->value = std::stod(text_.substr(start, at_ - start));
    return true;
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

P256PublicKeyBlob BlobFromCoordinates(const std::string& wx, const std::string& wy) {
  P256PublicKeyBlob blob{'E', 'C', 'S', '1', 32, 0, 0, 0};
  // Wycheproof writes coordinates as minimal signed integers: strip or pad to 32 bytes.
  for (int part = 0; part < 2; ++part) {
    std::vector<std::uint8_t> bytes = FromHex(part == 0 ? wx : wy);
    while (bytes.size() > 32 && bytes.front() == 0) bytes.erase(bytes.begin());
    EXPECT_LE(bytes.size(), 32u);
    std::copy(bytes.begin(), bytes.end(), blob.begin() + 8 + part * 32 + (32 - bytes.size()));
  }
  return blob;
}

TEST(LinuxCryptoProvider, RunsEveryWycheproofP1363Vector) {
  const std::filesystem::path path = std::filesystem::path(VLT3_TESTDATA_DIR) / "wycheproof" /
                                     "ecdsa_secp256r1_sha256_p1363_test.json";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "Wycheproof test data is absent: " << path;
  }
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  JsonValue root;
  ASSERT_TRUE(JsonReader(text).Read(&root)) << "the Wycheproof file could not be read";

  const LinuxCryptoProvider crypto;
  const test::TestReleaseSigner signer;
  const std::string payload = test::BuildTestPayload("6.0.0");
  int invalid_refused = 0, invalid_by_size = 0, valid_low_s_accepted = 0, valid_high_s_refused = 0,
      total = 0;
  for (const JsonValue& group : root["testGroups"].AsArray()) {
    ASSERT_EQ(group["sha"].AsString(), "SHA-256");
    const P256PublicKeyBlob key = BlobFromCoordinates(group["publicKey"]["wx"].AsString(),
                                                      group["publicKey"]["wy"].AsString());
    for (const JsonValue& test : group["tests"].AsArray()) {
      ++total;
      const std::string id = std::to_string(static_cast<int>(std::get<double>(test["tcId"].value)));
      const std::string result = test["result"].AsString();
      const std::vector<std::uint8_t> message = FromHex(test["msg"].AsString());
      const std::vector<std::uint8_t> signature_bytes = FromHex(test["sig"].AsString());
      Sha256Digest digest{};
      ASSERT_TRUE(crypto.Sha256(message.data(), message.size(), &digest, nullptr));
      if (signature_bytes.size() != 64 || test["sig"].AsString().size() != 128) {
        // The interface takes exactly 64 bytes; the manifest reader must refuse any other size
        // while decoding, before anything reaches the key.
        EXPECT_EQ(result, "invalid") << "tcId " << id;
        const std::string envelope =
            test::TestReleaseSigner::BuildSignedPrefix(payload) +
            "signature=" + EncodeBase64UrlUnpadded(signature_bytes.data(), signature_bytes.size()) +
            "\n";
        ReleaseManifest manifest;
        std::string error;
        EXPECT_FALSE(
            ParseAndVerifyReleaseManifest(envelope, signer.Trust(), crypto, &manifest, &error))
            << "tcId " << id;
        EXPECT_EQ(error.rfind("Base64URL ", 0), 0u) << "tcId " << id << ": " << error;
        EXPECT_TRUE(manifest.version.empty()) << "tcId " << id;
        ++invalid_by_size;
        continue;
      }
      P256Signature signature{};
      std::copy(signature_bytes.begin(), signature_bytes.end(), signature.begin());
      std::string error;
      const bool accepted = crypto.VerifyP256Sha256Prehash(key, digest, signature, &error);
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
  }
  std::printf(
      "Wycheproof P-256 P1363: %d cases; invalid refused %d (+%d by size); valid low-S accepted "
      "%d; valid high-S refused %d\n",
      total, invalid_refused, invalid_by_size, valid_low_s_accepted, valid_high_s_refused);
  EXPECT_EQ(total, invalid_refused + invalid_by_size + valid_low_s_accepted + valid_high_s_refused);
  EXPECT_GT(valid_low_s_accepted, 0);
  EXPECT_GT(valid_high_s_refused, 0);
  EXPECT_GT(invalid_refused, 0);
}

}  // namespace
}  // namespace vlt3::updates
