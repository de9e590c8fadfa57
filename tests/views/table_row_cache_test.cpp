/*
 * Builds row caches from a shared test show and checks the rows and cells read back through them.
 * One part prints the cells of six views as text and compares the result with a fixture file,
 * first plainly and then under a comma-decimal locale. The rest checks scopes, sorting, filters,
 * fades, out-of-range rows and stale caches case by case. The show and the cache are passed
 * separately to the cell reads, so a test can change the show after building and see what the old
 * cache still finds.
 */
#include "views/table_row_cache.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "support/comma_locale.h"
#include "ui/value_formats.h"
#include "views/table_columns.h"
#include "views_test_show.h"

namespace vlt3::ui {
namespace {

// std::to_chars ignores the locale and writes the shortest text that reads back as the same
// double, so the dump stays the same under the comma-decimal test. It adds no terminating null,
// hence the string is built from the returned end pointer.
std::string Number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// Writes six digits from the highest nibble (shift 20) down to the lowest, so 0x00FF00 becomes
// "#00FF00". Bits above the low 24 are ignored.
std::string Hex(std::uint32_t colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kHex[(colour >> shift) & 0xF]);
  return out;
}

// Writes one block per row: a line with id and state, a line with the text of each column, then
// timecode, colour and dimming lines. A change to this layout has to be made in the fixture file
// as well.
void DumpView(const ShowProject& show, TableView view, const TableRowCache& cache,
              std::ostringstream& out) {
  std::size_t count = 0;
  const ColumnDef* columns = GetColumnsForView(view, true, count);
  const int rows = GetTableRowCount(view, cache);
  for (int row = 0; row < rows; ++row) {
    std::string name = GetTableViewName(view);
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string line =
        name + " " + std::to_string(row) + " id=" + GetTableRowEntityId(view, row, cache) +
        " state=" + std::to_string(static_cast<int>(GetRowEntityState(show, view, row, cache)));
    if (view == TableView::kEvents || view == TableView::kTracks) {
      const TimecodeTrack* track = GetRowTrackForDisplay(show, view, row, cache);
      line += " track=" + (track != nullptr ? track->id : std::string("-"));
    }
    if (view == TableView::kEvents) {
      std::uint32_t colour = 0;
      line += " region=" + (GetRowRegionColorForDisplay(show, view, row, cache, colour)
                                ? Hex(colour)
                                : std::string("-"));
    }
    // Starts with one space and each cell adds another before its id, so the line is indented by
    // two, like the "  tc" lines below.
    std::string texts = " ", tcs, colours, dims;
    for (std::size_t c = 0; c < count; ++c) {
      const int id = columns[c].id;
      std::string text;
      EXPECT_TRUE(GetTableCellText(show, view, row, id, cache, text));
      texts += " " + std::to_string(id) + "=\"" + text + "\"";
      double seconds = 0, rate = 0;
      if (GetTableCellTimecodeValue(show, view, row, id, cache, seconds, rate, false)) {
        tcs += " " + std::to_string(id) + "=" + Number(seconds) + "@" + Number(rate);
      }
      std::uint32_t colour = 0;
      bool isSet = false;
      if (GetTableCellColorValue(show, view, row, id, cache, colour, isSet)) {
        colours += " " + std::to_string(id) + "=" + Hex(colour) + (isSet ? " set" : " unset");
      }
      if (IsTableCellTextDimmed(show, view, row, id, cache)) dims += " " + std::to_string(id);
    }
    out << line << "\n" << texts << "\n";
    // The three optional lines are left out when no column contributed to them, so the fixture has
    // no empty "tc", "colour" or "dim" line.
    if (!tcs.empty()) out << "  tc" << tcs << "\n";
    if (!colours.empty()) out << "  colour" << colours << "\n";
    if (!dims.empty()) out << "  dim" << dims << "\n";
  }
}

std::string DumpShow() {
  const ShowProject show = test::MakeViewsTestShow();
  std::ostringstream out;
  struct Section {
    const char* title;
    TableView view;
    const char* scope;
    double projectStart;
  };
  // Seven sections cover six views, as markers/regions is dumped once with an empty scope and once
  // for the unassigned scope. Their order is the order of the fixture file. Only the timecodes
  // section uses a project start other than zero.
  const Section sections[] = {
      {"[events]", TableView::kEvents, "", 0},
      {"[tracks]", TableView::kTracks, "", 0},
      {"[markers/regions]", TableView::kMarkersRegions, "", 0},
      {"[markers/regions unassigned]", TableView::kMarkersRegions, kUnassignedMarkerRegionScopeId,
       0},
      {"[timecodes]", TableView::kTimecodes, "", 12.0},
      {"[sequences]", TableView::kSequences, "", 0},
      {"[cues]", TableView::kCues, "", 0},
  };
  for (const Section& section : sections) {
    TableRowCache cache;
    BuildTableRowCache(show, section.view, section.scope, "", false, "", cache,
                       EventSortMode::kBuildOrder, true, true, test::ViewsTestTrackOptions(),
                       section.projectStart);
    out << section.title << "\n";
    DumpView(show, section.view, cache, out);
  }
  return out.str();
}

// Drops lines starting with '#', so the fixture can carry notes; dumped lines start with a
// bracket, a view name or a space and are not affected. Each kept line gets its newline back, so a
// missing one at the end of the file does not matter. A file that can't be opened gives an empty
// string.
std::string ReadExpected() {
  std::ifstream file(std::string(VLT3_FIXTURES_DIR) + "/views/cell_dump.expected");
  std::string line, text;
  while (std::getline(file, line)) {
    if (!line.empty() && line[0] == '#') continue;
    text += line + "\n";
  }
  return text;
}

TEST(TableCellDump, EveryCellOfTheSixViewsMatchesTheHandWrittenTable) {
  // Checks for the last cue row first, so a missing or cut-off fixture stops the test here instead
  // of producing a huge text difference.
  ASSERT_NE(ReadExpected().find("cues 3 id=c4"), std::string::npos);
  EXPECT_EQ(DumpShow(), ReadExpected());
}

// Compares against the same fixture as the plain run. The helpers here format numbers without the
// locale, so a difference points at the cell functions. Without such a locale installed the test
// is skipped, not passed.
TEST(TableCellDump, ACommaDecimalLocaleChangesNoCell) {
  test::ScopedCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  EXPECT_EQ(DumpShow(), ReadExpected());
}

}  // namespace
}  // namespace vlt3::ui

namespace vlt3::ui {
namespace {

// Shortens the long argument list for tests that need no filters, track options or project start.
// Note that the sequence comes after the sort mode here but before it in BuildTableRowCache.
TableRowCache Build(const ShowProject& show, TableView view, const std::string& scope,
                    EventSortMode mode = EventSortMode::kBuildOrder,
                    const std::string& sequence = "") {
  TableRowCache cache;
  BuildTableRowCache(show, view, scope, sequence, false, "", cache, mode, true, true, {}, 0);
  return cache;
}

std::vector<std::string> EventIds(const TableRowCache& cache) {
  std::vector<std::string> ids;
  for (const EventTableRow& row : cache.events) ids.push_back(row.eventId);
  return ids;
}

// An unknown scope means different things per view: the events view lists nothing, while the
// tracks view falls back to every track.
TEST(TableRowCache, ScopesOfTheEventsAndTracksViews) {
  const ShowProject show = test::MakeViewsTestShow();
  EXPECT_EQ(Build(show, TableView::kEvents, "").events.size(), 6u);
  EXPECT_TRUE(Build(show, TableView::kEvents, "nope").events.empty());
  EXPECT_EQ(EventIds(Build(show, TableView::kEvents, "tc2")), (std::vector<std::string>{"e4"}));
  EXPECT_EQ(Build(show, TableView::kTracks, "nope").tracks,
            (std::vector<std::string>{"trA", "trB", "trC"}));
  // A known timecode without tracks must stay empty; the fallback to all tracks is for unknown
  // scopes only.
  ShowProject empty = show;
  empty.timecodes[1].tracks.clear();
  EXPECT_TRUE(Build(empty, TableView::kTracks, "tc2").tracks.empty());
}

TEST(TableRowCache, TrackNameSortIsByteOrderAndStable) {
  ShowProject show = test::MakeViewsTestShow();
  // Adds a copy of a track of timecode `tc`, holding one copy of that track's first event.
  const auto addCopy = [&show](std::size_t tc, std::size_t track, const char* id, const char* name,
                               const char* eventId, double position) {
    // Works on a copy, not a reference, because push_back below may reallocate the vector that
    // holds the source track. The source track must have at least one event.
    TimecodeTrack copy = show.timecodes[tc].tracks[track];
    copy.id = id;
    copy.name = name;
    copy.events = {copy.events[0]};
    copy.events[0].id = eventId;
    copy.events[0].positionSeconds = position;
    show.timecodes[tc].tracks.push_back(std::move(copy));
  };
  // A second track named like the first, with an event at the same position as e1.
  addCopy(0, 1, "trD", "Lights", "e7", 1.0);
  // The new track shares its name with the first one, so their events mix by position instead of
  // grouping by track: e7 lands between e1 and e5, which both belong to the first track.
  const TableRowCache cache = Build(show, TableView::kEvents, "", EventSortMode::kTrackName);
  // "Lights" < "Video" < "lights" in byte order; e1 and e7 tie and keep their build order.
  EXPECT_EQ(EventIds(cache), (std::vector<std::string>{"e1", "e7", "e5", "e2", "e6", "e4", "e3"}));
  // The index still finds every row's records after the sort.
  for (int row = 0; row < 7; ++row) {
    const LocatedEventRow located = LocateEventRow(show, row, cache);
    ASSERT_NE(located.event, nullptr);
    EXPECT_EQ(located.event->id, cache.events[static_cast<std::size_t>(row)].eventId);
  }
  // Two rows are sorted too.
  addCopy(1, 0, "trE", "Audio", "e8", 5.0);
  // "Audio" sorts before "Video", the name of e4's track, so the added e8 comes first.
  EXPECT_EQ(EventIds(Build(show, TableView::kEvents, "tc2", EventSortMode::kTrackName)),
            (std::vector<std::string>{"e8", "e4"}));
}

// The sequence argument decides first: "sq2" gives its single cue, while an id that no longer
// exists gives all four. With no sequence given, the selected cues choose which sequences are
// listed.
TEST(TableRowCache, CuesOfADeletedActiveSequenceListEverySequence) {
  const ShowProject show = test::MakeViewsTestShow();
  EXPECT_EQ(Build(show, TableView::kCues, "", EventSortMode::kBuildOrder, "gone").cues.size(), 4u);
  EXPECT_EQ(Build(show, TableView::kCues, "", EventSortMode::kBuildOrder, "sq2").cues.size(), 1u);
  ShowProject selected = show;
  selected.selection.SetSingle(SelectionEntityKind::kCue, "c4");
  EXPECT_EQ(Build(selected, TableView::kCues, "").cues.size(), 1u);
  // A sequence holding several selected cues is listed once.
  selected.selection.SetSelection(SelectionEntityKind::kCue, SelectionIdSet{"c1", "c2"}, "c1",
                                  "c1");
  // c1 and c2 share a sequence of three cues; listing it once per selected cue would give six
  // rows.
  EXPECT_EQ(Build(selected, TableView::kCues, "").cues.size(), 3u);
}

TEST(TableRowCache, MarkerAndRegionFiltersListOnlyTheirKind) {
  const ShowProject show = test::MakeViewsTestShow();
  struct Case {
    const char* scope;
    bool markers;
    bool regions;
    std::vector<std::string> ids;
  };
  // The flags filter by kind: nr1 needs the regions flag and nm1 the markers flag. An existing
  // timecode without memberships (tc2) lists nothing, but the unknown "nope" gives the same rows
  // as tc1, and the unassigned nu1 and nu2 appear only under their own scope.
  const Case cases[] = {
      {"tc1", true, true, {"nr1", "nm1"}},
      {"tc1", true, false, {"nm1"}},
      {"tc1", false, true, {"nr1"}},
      {"tc2", true, true, {}},
      {"nope", true, true, {"nr1", "nm1"}},
      {kUnassignedMarkerRegionScopeId, true, false, {"nu1"}},
      {kUnassignedMarkerRegionScopeId, false, true, {"nu2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scope) + (c.markers ? " markers" : "") +
                 (c.regions ? " regions" : ""));
    TableRowCache cache;
    BuildTableRowCache(show, TableView::kMarkersRegions, c.scope, "", false, "", cache,
                       EventSortMode::kBuildOrder, c.markers, c.regions, {}, 0);
    std::vector<std::string> ids;
    for (const RegionTableRow& row : cache.regions) ids.push_back(row.nativeId);
    EXPECT_EQ(ids, c.ids);
  }
}

// An override of zero is the event's own snap, not a missing override.
TEST(TableRowCache, AZeroFadeOverrideIsTheEventsOwnFade) {
  ShowProject show = test::MakeViewsTestShow();
  show.timecodes[0].tracks[0].events[1].fadeOverwrite = 0.0;
  const TableRowCache events = Build(show, TableView::kEvents, "");
  // Makes sure row 1 is the event changed above; otherwise the fade checks would look at a
  // different row.
  ASSERT_EQ(GetTableRowEntityId(TableView::kEvents, 1, events), "e5");
  std::string text;
  ASSERT_TRUE(GetTableCellText(show, TableView::kEvents, 1, 5, events, text));
  EXPECT_EQ(text, FormatEventFadeOverrideColumn(0.0));
  EXPECT_FALSE(IsEventFadeDimmed(show, 1, events));
}

TEST(TableRowCache, SmallCases) {
  // Both "*" and an empty binding stand for all tracks, whereas an id not found among the given
  // options is shown as missing.
  EXPECT_EQ(FormatReaperTrackBindingLabel("*", {}), "All");
  EXPECT_EQ(FormatReaperTrackBindingLabel("", {}), "All");
  EXPECT_EQ(FormatReaperTrackBindingLabel("{X}", test::ViewsTestTrackOptions()), "(missing)");
  EXPECT_TRUE(IsEmptyCellPlaceholderText("-"));
  EXPECT_FALSE(IsEmptyCellPlaceholderText("--"));

  ShowProject show = test::MakeViewsTestShow();
  // A region whose end equals its start shows an empty End and a zero Length.
  show.native_marker_regions[0].endSeconds = show.native_marker_regions[0].startSeconds;
  const TableRowCache regions = Build(show, TableView::kMarkersRegions, "");
  std::string text;
  EXPECT_TRUE(GetTableCellText(show, TableView::kMarkersRegions, 0, 3, regions, text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(GetTableCellText(show, TableView::kMarkersRegions, 0, 4, regions, text));
  EXPECT_EQ(text, "0s");
  // Rows out of range and a view column that does not exist.
  EXPECT_FALSE(GetTableCellText(show, TableView::kMarkersRegions, 9, 0, regions, text));
  EXPECT_FALSE(GetTableCellText(show, TableView::kMarkersRegions, -1, 0, regions, text));
  // The return value tells whether the row exists, not the column: an unknown column on a valid
  // row succeeds with empty text.
  EXPECT_TRUE(GetTableCellText(show, TableView::kMarkersRegions, 0, 77, regions, text));
  EXPECT_EQ(text, "");
  // Rows past either end of any view, or of an empty cache, are no rows.
  for (const TableView view : {TableView::kEvents, TableView::kTracks, TableView::kMarkersRegions,
                               TableView::kTimecodes, TableView::kSequences, TableView::kCues}) {
    const TableRowCache cache = Build(show, view, "");
    const int rows = GetTableRowCount(view, cache);
    // An empty view would make the loop below pass without testing the edge behind a real last
    // row.
    ASSERT_GT(rows, 0);
    for (const int row : {-1, rows, rows + 100}) {
      EXPECT_FALSE(GetTableCellText(show, view, row, 0, cache, text))
          << GetTableViewName(view) << " " << row;
      EXPECT_EQ(text, "");
    }
    EXPECT_FALSE(GetTableCellText(show, view, 0, 0, TableRowCache{}, text))
        << GetTableViewName(view);
  }
  // Fades of events: dimmed when the effective cue has none authored.
  const TableRowCache events = Build(show, TableView::kEvents, "");
  EXPECT_FALSE(IsEventFadeDimmed(show, 0, events));  // cue 1 has a fade
  EXPECT_FALSE(IsEventFadeDimmed(show, 1, events));  // override
  EXPECT_TRUE(IsEventFadeDimmed(show, 3, events));   // cue 2 has none
  EXPECT_FALSE(IsEventFadeDimmed(show, 99, events));
  // A repeated membership lists its marker/region once.
  show.timecodes[0].markerRegionMemberships.push_back({"nr1"});
  // Still nr1 and nm1; a row per membership would make three.
  EXPECT_EQ(Build(show, TableView::kMarkersRegions, "tc1").regions.size(), 2u);
}

TEST(TableRowCache, AnEventAtARegionsEndIsOutsideItAsTheModelSays) {
  // 0.1 + 0.2 lies above 0.3: the region's end is where the model puts it, not where the sum lands.
  ShowProject show = test::MakeViewsTestShow();
  // With the native entries and memberships gone, the timecode's own range is what can give the
  // event its region.
  show.native_marker_regions.clear();
  show.timecodes[0].markerRegionMemberships.clear();
  TimeRange& verse = show.timecodes[0].ranges[0];
  verse.startSeconds = 0.1;
  verse.durationSeconds = 0.2;
  verse.color = 0x00FF00;
  Event& first = show.timecodes[0].tracks[0].events[0];
  // Built once, before the positions change. The cells read the event from the show on each call,
  // so the loop can move it without a rebuild and it stays in row 0.
  const TableRowCache cache = Build(show, TableView::kEvents, "");
  ASSERT_EQ(GetTableRowEntityId(TableView::kEvents, 0, cache), first.id);
  // The range includes its start and excludes its end. In doubles 0.1 + 0.2 is
  // 0.30000000000000004, so a plain comparison with that sum would wrongly count 0.3 as inside.
  for (const auto& [position, inside] : {std::pair{0.3, false}, {0.1, true}, {0.29, true}}) {
    first.positionSeconds = position;
    std::string region;
    std::uint32_t colour = 0;
    ASSERT_TRUE(GetTableCellText(show, TableView::kEvents, 0, 0, cache, region));
    EXPECT_EQ(region, inside ? "Verse" : "") << position;
    EXPECT_EQ(GetRowRegionColorForDisplay(show, TableView::kEvents, 0, cache, colour), inside)
        << position;
  }
}

// The cache keeps positions for quick lookup and ids to verify them. Each step changes the show
// under an existing cache, and later steps build on the earlier changes, so their order matters.
TEST(TableRowCache, AStaleIndexFindsTheRecordsByIdOrGivesEmptyCells) {
  ShowProject show = test::MakeViewsTestShow();
  const TableRowCache cache = Build(show, TableView::kEvents, "");
  std::string before;
  ASSERT_TRUE(GetTableCellText(show, TableView::kEvents, 0, 1, cache, before));
  // Reorder the tracks under the cache: positions no longer match, ids still do.
  std::swap(show.timecodes[0].tracks[0], show.timecodes[0].tracks[1]);
  std::string after;
  ASSERT_TRUE(GetTableCellText(show, TableView::kEvents, 0, 1, cache, after));
  EXPECT_EQ(after, before);
  // Delete the event: the cell is empty, never another record.
  show.timecodes[0].tracks[1].events.erase(show.timecodes[0].tracks[1].events.begin());
  // After the swap the event's track is at index 1, which is why the erase above goes there.
  EXPECT_FALSE(GetTableCellText(show, TableView::kEvents, 0, 1, cache, after));
  // The string still held the text of the earlier read, so this also checks that a failed read
  // clears its output.
  EXPECT_EQ(after, "");
  EXPECT_FALSE(IsEventFadeDimmed(show, 0, cache));  // its track is still there
  // The same for a marker/region row: a deleted record never lends its place to the next one.
  const TableRowCache regions = Build(show, TableView::kMarkersRegions, "tc1");
  ASSERT_EQ(GetTableRowEntityId(TableView::kMarkersRegions, 0, regions), "nr1");
  // The next record moves into the erased one's place, so a lookup by position alone would show
  // that record's name and colour in nr1's row.
  show.native_marker_regions.erase(show.native_marker_regions.begin());
  EXPECT_FALSE(GetTableCellText(show, TableView::kMarkersRegions, 0, 9, regions, after));
  EXPECT_EQ(after, "");
  std::uint32_t colour = 0;
  bool isSet = false;
  EXPECT_FALSE(
      GetTableCellColorValue(show, TableView::kMarkersRegions, 0, 5, regions, colour, isSet));
  // A timecode row follows its record when the timecodes are reordered.
  const TableRowCache timecodes = Build(show, TableView::kTimecodes, "");
  ASSERT_TRUE(GetTableCellText(show, TableView::kTimecodes, 0, 1, timecodes, before));
  std::swap(show.timecodes[0], show.timecodes[1]);
  // The record of row 0 is now at index 1, so the same text can only come from finding it by id.
  ASSERT_TRUE(GetTableCellText(show, TableView::kTimecodes, 0, 1, timecodes, after));
  EXPECT_EQ(after, before);
  // A cache of another view never reads its positions as events.
  const TableRowCache tracks = Build(show, TableView::kTracks, "");
  EXPECT_EQ(LocateEventRow(show, 0, tracks).event, nullptr);
}

}  // namespace
}  // namespace vlt3::ui
