/*
 * Checks the text block in which a project's state is kept: its hex encoding, its lines, its first
 * line and its end. State text is hex-encoded, cut into prefixed lines and closed by a line
 * holding >, and the reader joins the hex of those lines again without decoding it. A recording
 * context takes the host's place, so the tests can see which lines were written and how many were
 * read.
 */
#include "persistence/project_chunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/project_state_test_support.h"

namespace vlt3 {
namespace {

TEST(ProjectChunkHex, EncodesUpperCaseAndDecodesEitherCase) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  const std::string hex = HexEncode(bytes);
  EXPECT_EQ(hex.substr(0, 6), "000102");
  EXPECT_EQ(hex.substr(hex.size() - 4), "FEFF");

  std::string decoded;
  ASSERT_TRUE(HexDecode(hex, decoded));
  EXPECT_EQ(decoded, bytes);
  ASSERT_TRUE(HexDecode("c3a9Ab", decoded));
  EXPECT_EQ(decoded, "\xC3\xA9\xAB");
}

TEST(ProjectChunkHex, RefusesOddLengthAndNonHexDigits) {
  std::string decoded;
  EXPECT_FALSE(HexDecode("ABC", decoded));
  EXPECT_FALSE(HexDecode("4G", decoded));
  EXPECT_FALSE(HexDecode("41 2", decoded));
  EXPECT_TRUE(HexDecode("", decoded));
  EXPECT_EQ(decoded, "");
}

// The 1025 letters make 2050 hex digits. The first state line takes 2048 of them, which is 1024
// bytes, and the last byte goes to a second line as 61.
TEST(ProjectChunkLines, SplitsHexAt2048CharactersAndWritesTheBlockInOrder) {
  ProjectChunkSpec chunk;
  chunk.selectionUndoStep = 7;
  chunk.stateText = std::string(1025, 'a');
  chunk.uiText = "ui";
  const std::vector<std::string> lines = BuildProjectChunkLines(chunk);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "<VELTRAC3");
  EXPECT_EQ(lines[1], "SELECTION_UNDO_STEP 7");
  EXPECT_EQ(lines[2], "PROJECT_STATE_HEX " + HexEncode(std::string(1024, 'a')));
  EXPECT_EQ(lines[3], "PROJECT_STATE_HEX 61");
  EXPECT_EQ(lines[4], "PROJECT_UI_STATE_HEX 7569");
  EXPECT_EQ(lines[5], ">");
}

// Lines written from the bytes are the lines of their hex text, at every line boundary.
TEST(ProjectChunkLines, LinesFromBytesAreTheLinesOfTheirHex) {
  // The lengths lie around 1024 bytes, where a line is full, with 2048 for two full lines and 0
  // for none.
  for (const std::size_t length : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 3000u}) {
    std::string bytes(length, '\0');
    // 37 is odd, so the pattern passes through 256 different bytes before it repeats, and a lost
    // or shifted byte shows.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 37) & 0xFF);
    std::vector<std::string> fromHex = {"first"};
    std::vector<std::string> fromBytes = fromHex;
    AppendHexChunkLines(fromHex, "P ", HexEncode(bytes));
    AppendHexEncodedChunkLines(fromBytes, "P ", bytes);
    EXPECT_EQ(fromBytes, fromHex) << length;
  }
}

TEST(ProjectChunkLines, EmptyStateIsThePrefixAloneAndUiLinesOnlyWhenKnown) {
  ProjectChunkSpec chunk;
  EXPECT_EQ(BuildProjectChunkLines(chunk),
            (std::vector<std::string>{"<VELTRAC3", "PROJECT_STATE_HEX ", ">"}));

  test::RecordingStateContext context;
  AppendHexChunks(&context, "PROJECT_STATE_HEX ", "");
  // An empty prefix or a null context writes nothing; empty text under a real prefix still writes
  // one line.
  AppendHexChunks(&context, "", "ignored");
  AppendHexChunks(nullptr, "PROJECT_STATE_HEX ", "ignored");
  EXPECT_EQ(context.lines, (std::vector<std::string>{"PROJECT_STATE_HEX "}));
}

TEST(ProjectChunkFirstLine, RecognisesOnlyThisExtensionsBlock) {
  struct Case {
    const char* line;
    bool ours;
  };
  const Case cases[] = {
      {"<VELTRAC3", true},  {"<VELTRAC3 1 2", true}, {"<VELTRAC3\t", true}, {"<VELTRAC3\r\n", true},
      {"<VELTRAC3>", true}, {"<VELTRAC3X", false},   {"<VELTRAC", false},   {" <VELTRAC3", false},
      {"<veltrac3", false}, {"<VELTRAC30", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsProjectChunkFirstLine(c.line), c.ours) << c.line;
  }
}

TEST(ProjectChunkSelectionUndoStep, AcceptsOnlyPlainDigitsWithin64Bits) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t step;
  };
  const Case cases[] = {
      {"0042", true, 42},
      {"0", true, 0},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"42x", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // After a refusal the step must read 0, so 18446744073709551616, one past the largest 64-bit
    // value, gives 0 and not a wrapped number.
    std::uint64_t step = 0;
    EXPECT_EQ(TryParseSelectionUndoStep(c.text, step), c.ok) << c.text;
    EXPECT_EQ(step, c.step) << c.text;
  }
}

TEST(ProjectChunkReader, ReadsToTheEndLineWithCrLfAndSkipsUnknownLines) {
  test::RecordingStateContext context({
      "SELECTION_UNDO_STEP 0042\r\n",
      "PROJECT_STATE_HEX 4142\r\n",
      "SOMETHING_NEWER 1",
      "PROJECT_STATE_HEX 43\r\r\n",
      "PROJECT_UI_STATE_HEX 7569",
      "  >  \r\n",
      "PROJECT_STATE_HEX 44",
  });
  // Carriage returns and the blanks around > are dropped, 4142 and 43 are joined, and reading
  // stops at the sixth line, so the 44 after it stays unread.
  const ProjectChunkContents contents = ReadProjectChunk(context, true);
  EXPECT_EQ(contents.stateHex, "414243");
  EXPECT_EQ(contents.uiHex, "7569");
  EXPECT_EQ(contents.selectionUndoStep, 42u);
  EXPECT_EQ(context.LinesRead(), 6u) << "a line after the block's end was read";
}

TEST(ProjectChunkReader, StepCountsOnlyInUndoStatesAndOnlyWhenValid) {
  struct Case {
    const char* line;
    bool isUndo;
    std::uint64_t step;
  };
  const Case cases[] = {
      {"SELECTION_UNDO_STEP 0042", true, 42},
      {"SELECTION_UNDO_STEP 42x", true, 0},
      {"SELECTION_UNDO_STEP -1", true, 0},
      {"SELECTION_UNDO_STEP 42", false, 0},
  };
  for (const Case& c : cases) {
    // With the undo flag off, even a well-formed 42 is left at 0.
    test::RecordingStateContext context({c.line, ">"});
    EXPECT_EQ(ReadProjectChunk(context, c.isUndo).selectionUndoStep, c.step) << c.line;
  }
}

}  // namespace
}  // namespace vlt3
