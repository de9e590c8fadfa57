#include "persistence/state_text_schema.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_words.h"

namespace vlt3 {
namespace {

std::vector<std::string> Split(std::string_view line, bool* ok = nullptr) {
  StateLineFields fields;
  const bool split = fields.Split(line);
  if (ok != nullptr) *ok = split;
  std::vector<std::string> out;
  if (!split) return out;
  for (std::size_t i = 0; i < fields.Count(); ++i) out.emplace_back(fields[i]);
  return out;
}

TEST(StateTextSchemaTest, EscapesAndSplits) {
  std::string escaped;
  AppendEscapedStateText(escaped, "A|B\\C\n");
  EXPECT_EQ(escaped, "A\\|B\\\\C\\n");

  EXPECT_EQ(Split("a|b||"), (std::vector<std::string>{"a", "b", "", ""}));
  EXPECT_EQ(Split(""), (std::vector<std::string>{""}));
  EXPECT_EQ(Split("x\\|y|\\\\|\\n\\r"), (std::vector<std::string>{"x|y", "\\", "\n\r"}));
  for (const char* bad : {"a\\tb", "a|b\\", "\\x|y"}) {
    bool ok = true;
    Split(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

// Every byte value at every place of texts of every length the writer treats apart (short
// texts are checked a word or two at a time), against escaping one byte after another.
TEST(StateTextSchemaTest, EscapesEveryByteAtEveryPlace) {
  const auto escapeByByte = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c == '\\' || c == '|') {
        out += {'\\', c};
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else {
        out.push_back(c);
      }
    }
    return out;
  };
  for (std::size_t length = 0; length <= 34; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    std::string escaped;
    AppendEscapedStateText(escaped, text);
    ASSERT_EQ(escaped, text);
    for (std::size_t place = 0; place < length; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string changed = text;
        changed[place] = static_cast<char>(byte);
        // A second byte further on, which the first must not hide.
        if (place + 5 < length) changed[place + 5] = '|';
        escaped.clear();
        AppendEscapedStateText(escaped, changed);
        ASSERT_EQ(escaped, escapeByByte(changed)) << length << " " << place << " " << byte;
      }
    }
  }
}

TEST(StateTextSchemaTest, AnyFieldsSurviveEscapingAndSplitting) {
  std::mt19937 random(7);
  const std::string alphabet = std::string("ab|\\\n\r\t,:", 10) + std::string(1, '\0') + "\xff";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> fields(1 + round % 5);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      for (int n = length(random); n > 0; --n) fields[i].push_back(alphabet[pick(random)]);
      if (i > 0) line.push_back('|');
      AppendEscapedStateText(line, fields[i]);
    }
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(Split(line), fields);
  }
}

TEST(StateTextSchemaTest, PlainLinesSplitAtEveryBar) {
  std::mt19937 random(11);
  const std::string alphabet("ab|,:\t\xff\x7c\x80", 9);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 70);
  for (int round = 0; round < 500; ++round) {
    std::string line;
    for (int n = length(random); n > 0; --n) line.push_back(alphabet[pick(random)]);
    std::vector<std::string> expected(1);
    for (const char c : line) {
      if (c == '|') {
        expected.emplace_back();
      } else {
        expected.back().push_back(c);
      }
    }
    EXPECT_EQ(Split(line), expected) << line;
  }
  // Runs of bars past the room the fields start with, ending in every place of a chunk.
  for (std::size_t bars = 0; bars <= 200; ++bars) {
    EXPECT_EQ(Split(std::string(bars, '|')), std::vector<std::string>(bars + 1)) << bars;
  }
}

// Splitting the first line of a text gives the fields and the length that finding the line
// feed first and splitting the line would give, with escapes and bad escapes anywhere in the
// sixteen-byte steps.
TEST(StateTextSchemaTest, FirstLineSplitsAsItsLine) {
  std::mt19937 random(13);
  const std::string alphabet = "ab|\\\n\nrnx";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 90);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text.push_back(alphabet[pick(random)]);
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::string_view rest = std::string_view(text).substr(start);
      const std::string_view line = rest.substr(0, rest.find('\n'));
      bool lineOk = true;
      const std::vector<std::string> expected = Split(line, &lineOk);
      StateLineFields fields;
      bool wellFormed = false;
      EXPECT_EQ(fields.SplitFirstLine(rest, wellFormed), line.size()) << text;
      EXPECT_EQ(wellFormed, lineOk) << text;
      if (wellFormed) {
        std::vector<std::string> got;
        for (std::size_t i = 0; i < fields.Count(); ++i) got.emplace_back(fields[i]);
        EXPECT_EQ(got, expected) << text;
      }
      start += line.size() + 1;
    }
  }
}

TEST(StateTextSchemaTest, ColourBytesExchange) {
  EXPECT_EQ(ExchangeStateColorBytes(0x00FF0000), 0x000000FF);
  EXPECT_EQ(ExchangeStateColorBytes(0x01336699), 0x01996633);
  EXPECT_EQ(ExchangeStateColorBytes(0), 0);
  EXPECT_EQ(ExchangeStateColorBytes(ExchangeStateColorBytes(-123456789)), -123456789);
}

// The word loads overlap at the ends: a byte missed at any place of any length would make two
// ids one. Texts are read at odd offsets, as views into a line are.
TEST(TextWordsTest, EveryByteOfEveryLengthCounts) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string a = "#";
    std::string b = "##";
    for (std::size_t i = 0; i < size; ++i) {
      a.push_back(static_cast<char>('a' + i % 26));
      b.push_back(a.back());
    }
    const std::string_view x = std::string_view(a).substr(1);
    const std::string_view y = std::string_view(b).substr(2);
    EXPECT_TRUE(SameText(x, y)) << size;
    EXPECT_EQ(HashIdText(x), HashIdText(y)) << size;
    for (std::size_t place = 0; place < size; ++place) {
      b[2 + place] ^= 1;
      EXPECT_FALSE(SameText(x, y)) << size << " at " << place;
      EXPECT_NE(HashIdText(x), HashIdText(y)) << size << " at " << place;
      b[2 + place] ^= 1;
    }
    // One byte longer, the last a NUL.
    b.push_back('\0');
    const std::string_view longer = std::string_view(b).substr(2);
    EXPECT_FALSE(SameText(x, longer)) << size;
    EXPECT_NE(HashIdText(x), HashIdText(longer)) << size;
  }
}

}  // namespace
}  // namespace vlt3
