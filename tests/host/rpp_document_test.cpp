/*
 * Checks the text layer of project files from single tokens up to whole documents. Small tables
 * pair an input with its exact result for tokenizing, quoting, numbers and base64, and several
 * tests feed the writer's output back to the reader to show that nothing changes on the way.
 * Larger cases parse or scan whole texts, and malformed fixture files must be refused with the
 * exact message and line number. The tests share no state, and the random generators have fixed
 * seeds, so each run sees the same inputs.
 */
#include "host/rpp_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/project_file.h"
#include "host_test_support.h"

namespace vlt3::host {
namespace {

// A quote character opens a quoted token only at the token's start. So hey" keeps its quote as
// plain text, while '"hey' loses the outer pair and yields "hey with the inner one.
TEST(RppDocumentTest, TokenizesByReapersQuoting) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"NAME Intro", {"NAME", "Intro"}}, {"NAME \"Verse 1\"", {"NAME", "Verse 1"}},
      {"NAME \"\"", {"NAME", ""}},       {"NAME '\"hey'", {"NAME", "\"hey"}},
      {"NAME hey\"", {"NAME", "hey\""}}, {"NAME `a \"b\" 'c'`", {"NAME", "a \"b\" 'c'"}},
      {"NAME <", {"NAME", "<"}},         {"MARKER 1 2   x\t0", {"MARKER", "1", "2", "x", "0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenizeRppLine(c.line), c.tokens) << c.line;
}

// The writer picks the first quote character that works: double quotes by default, single quotes
// for "hey, and backticks when the text holds both of the others. Empty text needs quotes too, or
// the token would vanish from the line.
TEST(RppDocumentTest, QuotesOnlyWhenNeededAndRoundTrips) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {{"Intro", "Intro"},
                        {"", "\"\""},
                        {"Verse 1", "\"Verse 1\""},
                        {"\"hey", "'\"hey'"},
                        {"hey\"", "hey\""},
                        {"a \"b\" 'c'", "`a \"b\" 'c'`"},
                        {"<>", "<>"},
                        {"|Beep Boop", "\"|Beep Boop\""}};
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteRppToken(c.text), c.quoted);
    // Token 0 is NAME, so the text must come back as token 1; at() throws if the quoting lost it.
    EXPECT_EQ(TokenizeRppLine("NAME " + QuoteRppToken(c.text)).at(1), c.text);
  }
  EXPECT_EQ(QuoteRppToken("two\nlines"), "\"two lines\"");  // never breaks the file's lines
}

// Whole numbers get no decimal point, negative zero loses its sign, and fractions keep the digits
// they need, up to the sixteen of 82.18899999999519.
TEST(RppDocumentTest, WritesNumbersAsReaperDoes) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {{0, "0"},
                        {15, "15"},
                        {2.5, "2.5"},
                        {-0.0, "0"},
                        {-1.25, "-1.25"},
                        {10.8834041282084, "10.8834041282084"},
                        {82.18899999999519, "82.18899999999519"}};
  for (const Case& c : cases) EXPECT_EQ(FormatRppNumber(c.value), c.text);
}

// Parsing and writing back must give the same bytes for either line ending, including the two
// blanks at the end of the note line.
TEST(RppDocumentTest, KeepsLineEndingsAndBytes) {
  for (std::string eol : {"\r\n", "\n"}) {
    std::string text = "<REAPER_PROJECT 0.1 \"7.71\" 1" + eol + "  <NOTES 0 2" + eol +
                       "    |note with two blanks  " + eol + "  >" + eol + "  NAME <" + eol + ">" +
                       eol;
    RppParseResult parsed = ParseRpp(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.document.lineEnding, eol);
    // Child 0 is the NOTES block, so child 1 is the NAME line. Its "<" is a value and not the
    // line's first character.
    EXPECT_FALSE(parsed.document.root.children[1].isBlock);  // "NAME <" opens nothing
    EXPECT_EQ(WriteRpp(parsed.document), text);
  }
}

// Blanks after a line's last token are no part of the file's structure, on a closing line too.
TEST(RppDocumentTest, ClosesBlocksOnLinesThatEndInBlanks) {
  RppParseResult parsed = ParseRpp("<REAPER_PROJECT 0.1 \t\n  <NOTES\n    |x\n  > \t\n> \n");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // The blank and the tab after 0.1 are cut from the stored line.
  EXPECT_EQ(parsed.document.root.line, "<REAPER_PROJECT 0.1");
  ASSERT_EQ(parsed.document.root.children.size(), 1u);
  // Only "|x" is a child; had "  > \t" not closed the block, it would have been counted here as
  // well.
  EXPECT_EQ(parsed.document.root.children[0].children.size(), 1u);
}

// Each reads its line alone: the lines are held in buffers of their exact size.
TEST(RppDocumentTest, FindsTheFirstTokenAndWhatFollowsItWithinTheLine) {
  struct Case {
    std::string line;
    std::string first;
    // Offset at which the text after the first token and its blanks begins. For "  NAME x y" that
    // is 2 + 4 + 1 = 7; when nothing follows, it is the length of the line.
    size_t rest;
  };
  const Case cases[] = {{"", "", 0},
                        {"  \t", "", 3},
                        {"NAME", "NAME", 4},
                        {"NAME  \t", "NAME", 7},
                        {"  NAME x y", "NAME", 7},
                        {"\"a b\" c", "a b", 6},
                        {"'open", "open", 5}};
  for (const Case& c : cases) {
    // A std::string keeps a NUL behind its last character, which could hide a read past the end.
    // The vector has no such spare byte.
    const std::vector<char> exact(c.line.begin(), c.line.end());
    const std::string_view line(exact.data(), exact.size());
    EXPECT_EQ(FirstRppToken(line), c.first) << c.line;
    EXPECT_EQ(RppRestAfterFirstToken(line), c.rest) << c.line;
  }
  // Only a block line has a tag, or a plain line could pass for a block on save.
  EXPECT_EQ(RppBlockTag(RppNode{"<TRACK {0}", true, {}, 1}), "TRACK");
  // This text would give TRACK if the first character were simply cut off, so the isBlock flag
  // must decide.
  EXPECT_EQ(RppBlockTag(RppNode{"XTRACK 1", false, {}, 1}), "");
}

// Compares the complete message, because the line number and the quoted value are what lead a user
// to the fault in the file.
TEST(RppDocumentTest, RefusesMalformedFilesWithExactReasons) {
  struct Case {
    const char* file;
    const char* error;
  };
  // Some values sit just past a limit: 4294967296 is 2 to the 32nd, and 1e309 is above the largest
  // double. The cases with every quote character are refused on reading, since the writer would
  // have no quote left to put around such a text.
  const Case cases[] = {
      {"empty.rpp", "the file is empty"},
      {"blank_lines_only.rpp", "the file is empty"},
      {"not_a_project.rpp",
       "line 1: not a REAPER project file: the first line must open <REAPER_PROJECT"},
      {"unclosed_track_block.rpp", "line 2: block <TRACK is never closed"},
      {"text_after_end.rpp", "line 3: text after the end of the project"},
      {"nul_byte.rpp", "line 2: the line holds a NUL byte"},
      {"marker_position_not_number.rpp", "line 2: MARKER position is not a number: 'ten'"},
      {"marker_too_few_fields.rpp", "line 2: MARKER needs an index, a position, a name and flags"},
      {"region_without_end.rpp", "line 2: region 1 has no end line"},
      {"region_end_before_start.rpp", "line 3: region 1 ends before it starts"},
      {"marker_guid_malformed.rpp", "line 2: MARKER GUID is malformed: '{1234}'"},
      {"marker_lane_beyond_lanes.rpp",
       "line 2: marker 1 lies on ruler lane 5, but the project has 2 lane(s)"},
      {"extstate_bad_base64.rpp", "line 4: ext-state value TEST/KEY is not valid base64"},
      {"rulerlane_bad_index.rpp", "line 2: RULERLANE needs a whole-number index and flags"},
      {"cursor_nan.rpp", "line 2: CURSOR position is not a number: 'nan'"},
      {"cursor_not_a_number.rpp", "line 2: CURSOR position is not a number: 'abc'"},
      {"cursor_out_of_range.rpp", "line 2: CURSOR position is out of range: '1e309'"},
      {"marker_index_out_of_range.rpp", "line 2: MARKER index is out of range: '4294967296'"},
      {"projoffs_infinite.rpp", "line 2: PROJOFFS start time is not a number: 'inf'"},
      {"projoffs_nan.rpp", "line 2: PROJOFFS start time is not a number: 'nan'"},
      {"tempo_nan.rpp", "line 2: TEMPO bpm is not a number: 'nan'"},
      {"tempo_beat_unit_zero.rpp", "line 2: TEMPO beat unit must be above 0: '0'"},
      {"timemode_unknown_preset.rpp",
       "line 2: TIMEMODE frame-rate preset 99 is none of REAPER's (0 to 9, or -1)"},
      {"selection_reversed.rpp", "line 2: SELECTION ends before it starts"},
      {"extstate_keys_differing_in_case.rpp",
       "line 5: ext-state key S/KEY repeats the key of line 4 (names ignore case)"},
      {"line_ends_carriage_return_only.rpp",
       "line 1: lines end in a carriage return alone; a project file ends its lines in LF or CR "
       "LF"},
      {"marker_unclosed_quote.rpp", "line 2: MARKER has a quote that is never closed"},
      {"line_ends_in_two_carriage_returns.rpp", "line 2: the line ends in a stray carriage return"},
      {"extstate_section_name_with_carriage_return.rpp",
       "line 3: ext-state section name holds a carriage return"},
      {"extstate_key_repeated_in_second_block.rpp",
       "line 9: ext-state key s/k repeats a key of an earlier <EXTSTATE block (names ignore "
       "case)"},
      {"extstate_key_with_every_quote.rpp",
       "line 4: ext-state key S/k\"'`\rk needs quotes but holds all three quote characters, so "
       "no saved line can hold it"},
      {"marker_name_with_every_quote.rpp",
       "line 2: MARKER name needs quotes but holds all three quote characters, so no saved line "
       "can hold it: 'k\"'`\rk'"},
      {"track_name_with_every_quote.rpp",
       "line 3: track name needs quotes but holds all three quote characters, so no saved line "
       "can hold it: 'k\"'`\rk'"},
      {"rulerlane_name_with_every_quote.rpp",
       "line 2: RULERLANE name needs quotes but holds all three quote characters, so no saved "
       "line can hold it: 'k\"'`\rk'"},
      {"rulerlane_field_with_every_quote.rpp",
       "line 2: RULERLANE field needs quotes but holds all three quote characters, so no saved "
       "line can hold it: 'k\"'`\rk'"},
  };
  // ReadProjectText needs a generator; the fixed seed keeps runs alike.
  std::mt19937_64 random(1);
  for (const Case& c : cases) {
    std::string text = test::ReadWholeFile(std::string(VLT3_FIXTURES_DIR) + "/host/" + c.file);
    ProjectFileReadResult result = ReadProjectText(text, random);
    // EXPECT rather than ASSERT, so one wrong file does not keep the rest of the table from being
    // checked.
    EXPECT_FALSE(result.ok) << c.file;
    EXPECT_EQ(result.error, c.error) << c.file;
  }
}

// Lengths 0, 1, 2 and 6 cover each kind of padding: "a" encodes to "YQ==", "ab" to "YWI=", and six
// bytes fill two groups exactly. The last input needs its explicit length because it contains a
// NUL.
TEST(RppDocumentTest, Base64RoundTripsAndRefusesJunk) {
  for (std::string bytes :
       {std::string(), std::string("a"), std::string("ab"), std::string("abc\n\0\xff", 6)}) {
    std::string decoded;
    ASSERT_TRUE(TryDecodeBase64(EncodeBase64(bytes), &decoded));
    EXPECT_EQ(decoded, bytes);
  }
  std::string decoded;
  // The exclamation mark is outside the base64 alphabet; the next input carries on after its
  // padding has ended the data.
  EXPECT_FALSE(TryDecodeBase64("ab!d", &decoded));
  EXPECT_FALSE(TryDecodeBase64("YQ==YQ", &decoded));
}

// Handlers may emit unbalanced lines. Here the second ">" has no open block and is dropped, while
// <B and the <C inside it are closed by the end of the input. Indentation goes too, so "  x" is
// stored as "x".
TEST(RppDocumentTest, HandlerOutputNeverMisnests) {
  std::vector<RppNode> nodes = NodesFromLines({"<A", "  x", ">", ">", "<B", "<C"});
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].line, "<A");
  ASSERT_EQ(nodes[0].children.size(), 1u);
  EXPECT_EQ(nodes[0].children[0].line, "x");
  EXPECT_EQ(nodes[1].line, "<B");
  ASSERT_EQ(nodes[1].children.size(), 1u);
  EXPECT_TRUE(nodes[1].children[0].isBlock);
}

TEST(RppDocumentTest, ReadsNumbersExactlyAndRefusesAnythingElse) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {{"5", 5},         {"+2.5", 2.5},
                        {"-0.25", -0.25}, {"1e3", 1000},
                        {".5", 0.5},      {"5.", 5},
                        {"0.1", 0.1},     {"82.18899999999519", 82.18899999999519},
                        {"1e50", 1e50},   {"123456789012345678", 123456789012345678.0}};
  for (const Case& c : cases) {
    double value = 0;
    ASSERT_TRUE(TryParseRppDouble(c.text, &value)) << c.text;
    // Compares with ==, not with a tolerance: the parsed double must be the very one the compiler
    // makes from the same digits.
    EXPECT_EQ(value, c.value) << c.text;
  }
  double negativeZero = 1;
  ASSERT_TRUE(TryParseRppDouble("-0", &negativeZero));
  // Negative zero equals zero under ==, so only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(negativeZero));

  // What the writer puts out reads back to the very same number, the longest texts included.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> seconds(0, 100000);
  for (int i = 0; i < 1000; ++i) {
    // Even rounds take random values and odd rounds multiples of a long fraction, so that texts
    // with many digits occur in number.
    const double written = i % 2 == 0 ? seconds(random) : i * 0.48193277310924;
    // No written value is negative, so a parser that reports success without storing a result
    // fails the comparison.
    double read = -1;
    ASSERT_TRUE(TryParseRppDouble(FormatRppNumber(written), &read)) << FormatRppNumber(written);
    EXPECT_EQ(read, written) << FormatRppNumber(written);
  }

  // Several of these pass the C library's strtod, such as "nan", "inf", "0x10" and " 1", but are
  // refused here.
  for (const char* text : {"", "+", "-", "abc", "1,5", "nan", "inf", "-inf", "1e400", "0x10", " 1",
                           "1 ", "++1", "1e"}) {
    double untouched = 42;
    EXPECT_FALSE(TryParseRppDouble(text, &untouched)) << text;
    // A refused text must leave the caller's variable as it was.
    EXPECT_EQ(untouched, 42) << text;
  }
}

TEST(RppDocumentTest, TokenizesLongLinesAcrossEvery64ByteStep) {
  // Lines of every length up to a few hundred bytes, with tokens, quotes and blanks placed across
  // the 64-byte steps the tokenizer takes.
  const std::string a(63, 'a');
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
    bool unclosed = false;
  };
  // A closing quote ends its token even without a blank, so "q"r gives q and r. A quote after
  // plain text opens nothing, so 64 letters followed by "b" stay one token.
  const std::vector<Case> cases = {
      {a, {a}},
      {"\"q\"r s", {"q", "r", "s"}},
      {"\"a\"\"b\" c", {"a", "b", "c"}},
      {"'x' 'y'  z", {"x", "y", "z"}},
      {"\"a b\"\t\"\" c `d", {"a b", "", "c", "d"}, true},
      {"x \"" + a + "\"" + a, {"x", a, a}},
      {a + "b", {a + "b"}},
      {a + " b", {a, "b"}},
      {a + "bc d", {a + "bc", "d"}},
      {" " + a + "\t", {a}},
      {std::string(64, ' ') + "x", {"x"}},
      {std::string(200, '\t') + "x" + std::string(70, ' '), {"x"}},
      {std::string(62, 'a') + " \"q r\"s", {std::string(62, 'a'), "q r", "s"}},
      {std::string(62, 'a') + " 'q", {std::string(62, 'a'), "q"}, true},
      {"\"" + std::string(100, ' ') + "\" x", {std::string(100, ' '), "x"}},
      {"x `" + a + a + "` y", {"x", a + a, "y"}},
      {std::string(64, 'a') + "\"b\"", {std::string(64, 'a') + "\"b\""}},
      {std::string(300, 'g') + " h", {std::string(300, 'g'), "h"}},
      {"MARKER 1 2 \"" + a + "\" 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0 1",
       {"MARKER", "1", "2", a, "0", "0", "1", "B", "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}", "0",
        "1"}},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the tokenizer has to write the flag in
    // both cases.
    bool unclosed = !c.unclosed;
    EXPECT_EQ(TokenizeRppLine(c.line, &unclosed), c.tokens) << c.line;
    EXPECT_EQ(unclosed, c.unclosed) << c.line;
  }
  // One token of each length, shifted through every place in the first windows.
  for (size_t before = 0; before < 70; ++before) {
    // Lengths run 1, 8, 15 and so on to 134, so the longest tokens span more than two steps.
    for (size_t length = 1; length < 140; length += 7) {
      const std::string token(length, 'k');
      // The token begins at offset before + 2; with 62 blanks it starts exactly at byte 64.
      const std::string line = std::string(before, ' ') + "x" + " " + token + " y";
      const std::vector<std::string> expected = {"x", token, "y"};
      ASSERT_EQ(TokenizeRppLine(line), expected) << before << " " << length;
    }
  }
}

TEST(RppDocumentTest, ReadsWholeNumbersInRangeAndRefusesAnythingElse) {
  struct Case {
    std::string text;
    int value;
  };
  // Leading zeros do not count towards the range, so thirteen digits can still mean 12. The
  // smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {{"0", 0},
                        {"7", 7},
                        {"007", 7},
                        {"123456789", 123456789},
                        {"999999999", 999999999},
                        {"1234567890", 1234567890},
                        {"2147483647", 2147483647},
                        {"-5", -5},
                        {"-2147483648", -2147483647 - 1},
                        {"0000000000012", 12}};
  for (const Case& c : cases) {
    int value = -1;
    ASSERT_TRUE(TryParseRppInt(c.text, &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Unlike the reader for doubles, this one refuses a leading plus. The slash and the colon are
  // the ASCII neighbours of 0 and 9, which catches a digit test that is off by one.
  for (const char* text : {"", "+5", "-", "2147483648", "-2147483649", "99999999999", "1a", "a1",
                           " 1", "1 ", "1.5", "1e3", "12345678/", "/", ":"}) {
    int untouched = 42;
    EXPECT_FALSE(TryParseRppInt(text, &untouched)) << text;
    EXPECT_EQ(untouched, 42) << text;
  }
}

// The count only makes room before reading, but it must be the project block's own MARKER
// lines: those inside other blocks, indented lines among them, are none of them.
TEST(RppDocumentTest, CountsTheProjectBlocksMarkerLinesAsItScans) {
  // Mixes indentation by blanks and by a tab, a longer word that starts with MARKER, a marker line
  // and a MARKER block inside a track, and MARKER as a mere value.
  const std::string text =
      "<REAPER_PROJECT 0.1\n"
      "  MARKER 1 0 a 0\n"
      "\tMARKER 1 1 \"\" 1\n"
      "  MARKERX 3\n"
      "  <TRACK\n    MARKER 2 5 b 0\n    <MARKER\n    >\n  >\n"
      "  NAME MARKER\n"
      "  MARKER 2 2 c 1\n"
      ">\n";
  RppScanResult scan = ScanRpp(text);
  ASSERT_TRUE(scan.ok) << scan.error;
  size_t expected = 0;
  // Starts behind the root line and jumps by end, the index after a line or its whole block, so
  // the contents of <TRACK are never visited.
  for (size_t i = 1; i < scan.lines.size(); i = scan.lines[i].end) {
    if (!scan.lines[i].isBlock && scan.lines[i].text.starts_with("MARKER")) ++expected;
  }
  // Three MARKER lines and "MARKERX 3", which the prefix test counts too. The fixed number keeps
  // the comparison below from passing with two zeros.
  EXPECT_EQ(expected, 4u);
  EXPECT_EQ(scan.rootMarkerLines, expected);
}

}  // namespace
}  // namespace vlt3::host
