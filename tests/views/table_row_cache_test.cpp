#include "views/table_row_cache.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "support/comma_locale.h"
#include "views/table_columns.h"
#include "views_test_show.h"

namespace vlt3::ui {
namespace {

std::string Number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string Hex(std::uint32_t colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kHex[(colour >> shift) & 0xF]);
  return out;
}

void DumpView(const ShowProject& show, TableView view, const TableRowCache& cache,
              std::ostringstream& out) {
  std::size_t count = 0;
  const ColumnDef* columns = GetColumnsForView(view, true, count);
  const int rows = GetTableRowCount(view, cache);
  for (int row = 0; row < rows; ++row) {
    std::string name = GetTableViewName(view);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string line = name + " " + std::to_string(row) +
                       " id=" + GetTableRowEntityId(view, row, cache) +
                       " state=" +
                       std::to_string(static_cast<int>(GetRowEntityState(show, view, row, cache)));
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
  ASSERT_NE(ReadExpected().find("cues 3 id=c4"), std::string::npos);
  EXPECT_EQ(DumpShow(), ReadExpected());
}

TEST(TableCellDump, ACommaDecimalLocaleChangesNoCell) {
  test::ScopedCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  EXPECT_EQ(DumpShow(), ReadExpected());
}

}  // namespace
}  // namespace vlt3::ui
