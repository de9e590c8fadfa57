/*
 * Turns a JSON file of signature test vectors into a flat list of cases for tests to loop over.
 * ReadWycheproofP1363Cases loads the text, JsonReader parses it into a tree of JsonValue, and each
 * test in the tree becomes one entry with its hex fields decoded. The lookup methods of JsonValue
 * do not fail: what is missing reads as null, an empty array or an empty string. The file gives a
 * public key once per group, and it is copied into each case of that group.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "updates/crypto_provider.h"

// The Wycheproof ECDSA P-256 SHA-256 P1363 vectors, read for every build's crypto provider.
namespace vlt3::test {

using updates::P256PublicKeyBlob;

// Takes two digits per byte, so "0aff" gives 0x0A and 0xFF. An odd last digit is dropped, an empty
// string gives no bytes, and std::stoi throws on a pair it cannot parse.
inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// A small JSON reader, enough for the Wycheproof files.
struct JsonValue {
  using Object = std::map<std::string, JsonValue>;
  using Array = std::vector<JsonValue>;
  // Null is the first alternative, so a default-built value is null.
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  // A missing key, or a value that is not an object, gives a shared null, so lookups can be
  // chained: group["publicKey"]["wx"] is null when publicKey is absent. The reference points into
  // the tree and must not outlive it.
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
  // Keeps a reference to the text, not a copy, so the string must live until Read has returned.
  explicit JsonReader(const std::string& text) : text_(text) {}

  bool Read(JsonValue* out) {
    const bool ok = ReadValue(out, 0);
    // Blanks may follow the value, but anything else left over makes the read fail: "{} x" is
    // refused.
    SkipBlanks();
    return ok && at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // On a miss the blanks stay skipped but the character stays unread, so a caller can go on to try
  // another one.
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Unescapes while copying. An escape without a branch of its own gives the character after the
  // backslash, as for an escaped quote, which therefore does not end the string.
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
    // Bounds the recursion: the outermost value has depth 0, and one nested 33 levels down is
    // refused.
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
          // When a key appears twice, emplace keeps the first member.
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
          // A value must follow each comma, so "[1,]" fails: the number branch finds nothing to
          // read at the closing bracket.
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
    // Only a number is still possible here. An empty run of number characters means that the text
    // holds no value at this place.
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

inline P256PublicKeyBlob BlobFromCoordinates(const std::string& wx, const std::string& wy) {
  P256PublicKeyBlob blob{'E', 'C', 'S', '1', 32, 0, 0, 0};
  // Wycheproof writes coordinates as minimal signed integers: strip or pad to 32 bytes.
  for (int part = 0; part < 2; ++part) {
    std::vector<std::uint8_t> bytes = FromHex(part == 0 ? wx : wy);
    while (bytes.size() > 32 && bytes.front() == 0) bytes.erase(bytes.begin());
    EXPECT_LE(bytes.size(), 32u);
    // Aligns the coordinate to the right of its 32-byte slot. X starts at byte 8 and Y at byte 40,
    // so a 31-byte Y is copied to byte 41, and the byte before it keeps the blob's initial value.
    std::copy(bytes.begin(), bytes.end(), blob.begin() + 8 + part * 32 + (32 - bytes.size()));
  }
  return blob;
}

struct WycheproofP1363Case {
  std::string id;
  std::string result;  // "valid", "invalid" or "acceptable"
  P256PublicKeyBlob key{};
  std::vector<std::uint8_t> message;
  std::string signatureHex;
  std::vector<std::uint8_t> signature;
};

inline std::filesystem::path WycheproofP1363Path() {
  return std::filesystem::path(VLT3_TESTDATA_DIR) / "wycheproof" /
         "ecdsa_secp256r1_sha256_p1363_test.json";
}

// Every case of the file; false with a reason when it cannot be read.
inline bool ReadWycheproofP1363Cases(std::vector<WycheproofP1363Case>* cases, std::string* error) {
  std::ifstream file(WycheproofP1363Path(), std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  JsonValue root;
  // A file that did not open leaves the stream in a failed state; text that does not parse to its
  // end is refused with the same reason.
  if (!file || !JsonReader(text).Read(&root)) {
    *error = "the Wycheproof file could not be read";
    return false;
  }
  for (const JsonValue& group : root["testGroups"].AsArray()) {
    if (group["sha"].AsString() != "SHA-256") {
      *error = "a Wycheproof group is not SHA-256";
      // The list is only appended to, so cases of earlier groups stay in it after this return.
      return false;
    }
    const P256PublicKeyBlob key = BlobFromCoordinates(group["publicKey"]["wx"].AsString(),
                                                      group["publicKey"]["wy"].AsString());
    for (const JsonValue& test : group["tests"].AsArray()) {
      WycheproofP1363Case entry;
      // JSON numbers are held as double; the cast makes the id read "12" and not "12.000000".
      // Unlike the lookups around it, std::get throws when tcId is missing or not a number.
      entry.id = std::to_string(static_cast<int>(std::get<double>(test["tcId"].value)));
      entry.result = test["result"].AsString();
      entry.key = key;
      entry.message = FromHex(test["msg"].AsString());
      entry.signatureHex = test["sig"].AsString();
      entry.signature = FromHex(entry.signatureHex);
      cases->push_back(std::move(entry));
    }
  }
  return true;
}

}  // namespace vlt3::test
