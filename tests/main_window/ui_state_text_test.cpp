// The readers and writers of the window's stored UI state, against hand-edited and hostile texts.
#include "main_window/ui_state_text.h"

#include <gtest/gtest.h>

namespace vlt3 {
namespace {

using ui::TableView;

// Stored order is navigator shown, navigator width, cue table shown, cue table width, layout mode,
// two pane shares, status bar mode. Widths clamp to 220..420 and 300..640, and both shares to
// 200..800.
TEST(LayoutText, ReadsClampsAndFallsBack) {
  struct Case {
    const char* text;
    MainWindowLayoutPrefs expected;
  };
  MainWindowLayoutPrefs defaults;
  // Four numbers are the least that counts; the fields after them keep their defaults when the
  // text ends early. In "1,300,0,400,2,900,100,5" the shares 900 and 100 clamp to 800 and 200, and
  // status bar mode 5 clamps to 1. Any nonzero number turns a pane on, which is why -2147483648
  // reads as true.
  const Case cases[] = {
      {"1,340,1,320,0,500,500,-1", defaults},
      {"0,100,1,999", {false, 220, true, 640, 0, 500, 500, -1}},
      {"1,300,0,400,2,900,100,5", {true, 300, false, 400, 2, 800, 200, 1}},
      // A layout mode outside 0..2, also a negative one, is automatic.
      {"1,300,1,400,-1,500,500,0", {true, 300, true, 400, 0, 500, 500, 0}},
      {"1,300,1,400,3", {true, 300, true, 400, 0, 500, 500, -1}},
      // Fewer than four numbers: the defaults.
      {"0,250,0", defaults},
      {"", defaults},
      {"garbage", defaults},
      // An overflowing number is no number: the scan stops before it.
      {"0,250,0,99999999999999999999", defaults},
      {"0,250,0,400,99999999999", {false, 250, false, 400, 0, 500, 500, -1}},
      {"-2147483648,-2147483648,1,2147483647", {true, 220, true, 640, 0, 500, 500, -1}},
      // A piece with trailing text is not read in part.
      {"0,250,0,400x,2", defaults},
      {" 0, 250, 0, +400", {false, 250, false, 400, 0, 500, 500, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLayoutPrefs(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(SerializeLayoutPrefs(defaults), "1,340,1,320,0,500,500,-1");
  // The writer clamps as the reader does, so a struct holding wild values still produces a text
  // within the ranges: 5000 becomes 420, -3 becomes 300, and mode -7 becomes -1.
  MainWindowLayoutPrefs wild{false, 5000, true, -3, 2, 1, 9000, -7};
  EXPECT_EQ(SerializeLayoutPrefs(wild), "0,420,1,300,2,200,800,-1");
  // The round trip yields the clamped struct and not `wild`, because the limits were already
  // applied while writing.
  EXPECT_EQ(ParseLayoutPrefs(SerializeLayoutPrefs(wild)),
            (MainWindowLayoutPrefs{false, 420, true, 300, 2, 200, 800, -1}));
}

// Leading blanks, a plus sign and leading zeros are accepted, with "080" read as decimal 80.
// Anything after the digits, even one blank, refuses the whole text, and so does port 0.
TEST(ListenerPort, AcceptsOnlyWholePortsInRange) {
  struct Case {
    const char* text;
    bool ok;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"48003", true, 48003}, {"080", true, 80},
      {" +1", true, 1},       {"65535", true, 65535},
      {"0", false, 0},        {"65536", false, 0},
      {"-1", false, 0},       {"", false, 0},
      {" ", false, 0},        {"48003 ", false, 0},
      {"48003x", false, 0},   {"+", false, 0},
      {"4.5", false, 0},      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The 7 is a marker that no row expects as a port. It shows that a refused text leaves the
    // caller's value alone instead of storing 0.
    std::uint16_t port = 7;
    EXPECT_EQ(TryParseListenerPort(c.text, port), c.ok) << c.text;
    EXPECT_EQ(port, c.ok ? c.port : 7) << c.text;
  }
}

TEST(WholeNumbers, EpochsAndOverflow) {
  std::int64_t value = 0;
  EXPECT_TRUE(TryParseWholeInt64("1767225600", value));
  EXPECT_EQ(value, 1767225600);
  // The lowest value has no positive counterpart in 64 bits, so a reader that collects the digits
  // first and negates afterwards would fail here.
  EXPECT_TRUE(TryParseWholeInt64("-9223372036854775808", value));
  EXPECT_EQ(value, INT64_MIN);
  // One above INT64_MAX must be refused, not wrapped or clamped.
  EXPECT_FALSE(TryParseWholeInt64("9223372036854775808", value));
  EXPECT_FALSE(TryParseWholeInt64("12 ", value));
  int small = 0;
  // This fits 64 bits but is one above INT32_MAX, so the narrower reader needs its own range
  // check.
  EXPECT_FALSE(TryParseWholeInt("2147483648", small));
  EXPECT_TRUE(TryParseWholeInt("-2147483648", small));
  EXPECT_EQ(small, INT32_MIN);
}

TEST(ColumnState, WidthsUnderAPrefix) {
  // Entries are separated by semicolons after the version. Unknown views, an empty view name, an
  // empty list, a piece without "=" and the ".sort" entry all give no widths, which leaves five
  // "center." entries in text order.
  const std::string text =
      "v3;center.events=0,-5,abc,80;center.tracks=99999999999,120;center.events.sort=track;"
      "side.cues=40,50;center.bogus=10;center.=10;center.timecodes=;noequals;"
      "center.regions=1,2,3,4,5,6,7,8,9,10,11;center.regions.name-first=1,2,3,4,5,6,7,8,9,10,11;"
      "center.regions.color-name=1,2,3,4,5,6,7,8,9,10,11;side.sequences=1,2,3,4,5,6,7,8,9,10";
  std::vector<SerializedColumnWidths> center = ReadSerializedColumnWidths(text, "center.");
  ASSERT_EQ(center.size(), 5u);
  EXPECT_EQ(center[0].view, TableView::kEvents);
  // Zero, negative and unreadable widths are dropped and the rest close up, so the fourth number
  // in the text becomes the first width.
  EXPECT_EQ(center[0].widths, std::vector<int>{80});
  EXPECT_EQ(center[1].view, TableView::kTracks);
  EXPECT_EQ(center[1].widths, std::vector<int>{120});
  // Eleven widths of an older order: 9 moves to 4, then 6 to 2; "regions.color-name" stays.
  EXPECT_EQ(center[2].widths, (std::vector<int>{1, 2, 6, 3, 4, 10, 5, 7, 8, 9, 11}));
  // The "name-first" order needs just the second of the two moves: the width at index 6, here 7,
  // goes to index 2.
  EXPECT_EQ(center[3].widths, (std::vector<int>{1, 2, 7, 3, 4, 5, 6, 8, 9, 10, 11}));
  EXPECT_EQ(center[4].widths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  std::vector<SerializedColumnWidths> side = ReadSerializedColumnWidths(text, "side.");
  ASSERT_EQ(side.size(), 2u);
  EXPECT_EQ(side[0].view, TableView::kCues);
  EXPECT_EQ(side[1].widths.size(), 10u);  // ten widths are taken as they are

  // "weird" is no sort mode and "center.sort" names no view, so both are skipped, as is the
  // "side." entry under the other prefix.
  std::vector<SerializedSortMode> sorts = ReadSerializedEventSortModes(
      "v3;center.events.sort=track;center.tracks.sort=time;center.cues.sort=weird;center.sort=x;"
      "side.events.sort=time",
      "center.");
  ASSERT_EQ(sorts.size(), 2u);
  EXPECT_TRUE(sorts[0].byTrack);
  EXPECT_EQ(sorts[1].view, TableView::kTracks);
  EXPECT_FALSE(sorts[1].byTrack);
}

TEST(ColumnState, EventColumnLists) {
  ui::EventTableColumnVisibility visibility;
  // Widths alone are no column list. The false result lets a caller tell "nothing stored" from a
  // stored "none".
  EXPECT_FALSE(TryReadSerializedEventColumns("v3;center.events=1", visibility));
  // The key appears twice, and the later "none" does not clear what the first entry turned on.
  // "command" is read as well as "cmd", the word the writer uses.
  ASSERT_TRUE(TryReadSerializedEventColumns(
      "v3;center.events.cuecols=command,absolute-time;center.events.cuecols=none", visibility));
  ui::EventTableColumnVisibility expected;
  expected.cueCommand = true;
  expected.absoluteTime = true;
  EXPECT_EQ(visibility, expected);
  EXPECT_EQ(ReadEventColumnList("none"), ui::EventTableColumnVisibility{});
  // The region column is the one shown by default, so the text names it when it is off, as
  // "no-region"; the other words name columns that are on.
  ui::EventTableColumnVisibility all{false, true, true, true, true, true, true};
  EXPECT_EQ(EventColumnListText(all), "no-region,duration,delay,follow,cmd,notes,absolute-time");
  EXPECT_EQ(ReadEventColumnList(EventColumnListText(all)), all);
  EXPECT_EQ(EventColumnListText({}), "none");
  EXPECT_TRUE(IsColumnStateText("v3"));
  EXPECT_FALSE(IsColumnStateText("v2;center.events=80"));
}

TEST(ProjectUiState, EscapesRoundTrip) {
  ProjectUiSettings settings;
  settings.addEventsMultiMode = true;
  // Holds each character the format must escape: the separators ";" and "=", the backslash itself,
  // and both line breaks.
  settings.addEventsIntervalText = "a;b=c\\d\ne\rf";
  settings.addCount = 250;
  std::string text = BuildProjectUiStateText(settings);
  // The count of 250 is written as 100, so the upper limit applies on writing too.
  EXPECT_EQ(text,
            "v1;add.events.mode=multi;add.events.interval=a\\;b\\=c\\\\d\\ne\\rf;add.count=100");
  ProjectUiSettings read;
  ApplyProjectUiStateText(text, read);
  EXPECT_TRUE(read.addEventsMultiMode);
  EXPECT_EQ(read.addEventsIntervalText, settings.addEventsIntervalText);
  EXPECT_EQ(read.addCount, 100);
  // An escaped "=" belongs to the key; a trailing lone backslash is kept.
  std::vector<ProjectUiStatePair> pairs = ParseProjectUiStateText(";;v1;a\\=b=c\\;x=y\\");
  ASSERT_EQ(pairs.size(), 1u);
  // The key keeps its backslash as stored, while the value is unescaped. After the first bare "=",
  // further ones are plain text of the value.
  EXPECT_EQ(pairs[0].key, "a\\=b");
  EXPECT_EQ(pairs[0].value, "c;x=y\\");
}

TEST(ProjectUiState, HostileStoredValues) {
  struct Case {
    const char* name;
    std::string text;
    ProjectUiSettings expected;
  };
  ProjectUiSettings start;  // single, "1s", 8
  auto with = [&](auto change) {
    ProjectUiSettings s = start;
    change(s);
    return s;
  };
  // A readable number out of range is clamped, so -5 becomes 1, but an unreadable one keeps the
  // earlier setting. A missing version does not stop the pairs from being applied.
  const Case cases[] = {
      {"huge count", "v1;add.count=99999999999999999999", start},
      {"negative count", "v1;add.count=-5", with([](ProjectUiSettings& s) { s.addCount = 1; })},
      {"non-numeric count", "v1;add.count=eight", start},
      {"count with text", "v1;add.count=8 apples", start},
      {"unknown mode", "v1;add.events.mode=many", start},
      {"empty interval", "v1;add.events.interval=", start},
      {"1 MB interval", "v1;add.events.interval=" + std::string(1 << 20, '5'), start},
      {"no version", "add.count=12", with([](ProjectUiSettings& s) { s.addCount = 12; })},
      {"not a pair", "v1;add.count", start},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh copy, so a refused value shows up as an unchanged field.
    ProjectUiSettings settings = start;
    ApplyProjectUiStateText(c.text, settings);
    EXPECT_EQ(settings.addCount, c.expected.addCount) << c.name;
    EXPECT_EQ(settings.addEventsMultiMode, c.expected.addEventsMultiMode) << c.name;
    EXPECT_EQ(settings.addEventsIntervalText, c.expected.addEventsIntervalText) << c.name;
  }
}

}  // namespace
}  // namespace vlt3
