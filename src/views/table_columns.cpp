/*
 * Holds the column tables of the six table views and answers lookups in them. Callers either take
 * a view's whole table with its length, in display order, or ask for one column by view and id.
 * Ids are unique only within a view: 2 is the name of a track, the start of a region and the fade
 * of a cue. The edit pair in a row feeds the gates of the cell editing code, so a change here also
 * changes which cells can be edited. The tables are constant, so returned pointers stay valid for
 * the whole run.
 */
#include "views/table_columns.h"

#include <iterator>

namespace vlt3::ui {
namespace {

// The first number in a row is the column id, which need not follow the order of the rows: id 8
// stands before 6 here. Handlers and filters are keyed by id, so rows of this table can be moved,
// but renumbering one breaks its editing.
constexpr ColumnDef kTrackColumns[] = {
    {100, "", 2, 2, kValueStateMarker, 1, 0, {1, 1}, 0},
    {0, "#", 2, 3, kValueNumber, 1, 0, {0, 0}, 0},
    {1, "Color", 4, 4, kValueColour, 1, 0, {5, 5}, 0},
    {2, "Name", 10, 64, kValueText, 0, 1, {2, 2}, 1},
    {4, "Sequence", 8, 30, kValueText, 0, 1, {1, 1}, 0},
    {8, "New cue #", 5, 7, kValueText, 0, 0, {1, 1}, 0},
    {6, "Token", 4, 6, kValueText, 0, 1, {1, 1}, 0},
    {3, "Events", 6, 6, kValueNumber, 1, 0, {0, 0}, 0},
    {5, "Cues", 3, 5, kValueNumber, 1, 0, {0, 0}, 0},
    {7, "Reaper Track", 8, 44, kValueText, 0, 0, {1, 1}, 0},
    {9, "Extend", 7, 9, kValueText, 0, 0, {1, 1}, 0},
};

// Start and end carry the pair {3, 3} and the length {4, 4}. All three are editable although a
// region stores only start and length.
constexpr ColumnDef kRegionColumns[] = {
    {0, "Kind", 6, 8, kValueText, 0, 1, {0, 0}, 0},
    {1, "#", 3, 5, kValueNumber, 1, 1, {2, 2}, 0},
    {5, "Color", 4, 4, kValueColour, 1, 0, {5, 5}, 0},
    {2, "Start", 9, 11, kValueTimecode, 0, 1, {3, 3}, 0},
    {3, "End", 9, 11, kValueTimecode, 0, 1, {3, 3}, 0},
    {9, "Name", 10, 64, kValueText, 0, 1, {2, 2}, 1},
    {4, "Length", 5, 9, kValueDuration, 0, 1, {4, 4}, 0},
    {6, "Lane", 2, 4, kValueNumber, 1, 1, {2, 2}, 0},
    {7, "State", 7, 12, kValueText, 0, 1, {1, 1}, 0},
    {10, "Events", 6, 6, kValueNumber, 1, 0, {0, 0}, 0},
};

// Ids 0, 4 and 1 are the ones the cell editing code handles for timecodes; the two counts have {0,
// 0} and are refused by its gates.
constexpr ColumnDef kTimecodeColumns[] = {
    {100, "", 2, 2, kValueStateMarker, 1, 0, {1, 1}, 0},
    {0, "Start", 9, 11, kValueTimecode, 0, 1, {3, 3}, 0},
    {4, "End", 9, 11, kValueTimecode, 0, 1, {3, 3}, 0},
    {1, "Name", 10, 64, kValueText, 0, 1, {2, 2}, 1},
    {2, "Tracks", 7, 7, kValueNumber, 1, 0, {0, 0}, 0},
    {3, "Events", 6, 6, kValueNumber, 1, 0, {0, 0}, 0},
};

constexpr ColumnDef kSequenceColumns[] = {
    {0, "Name", 10, 64, kValueText, 0, 1, {2, 2}, 1},
    {1, "Cues", 3, 5, kValueNumber, 1, 1, {0, 0}, 0},
    {4, "Ref. Tracks", 6, 32, kValueText, 0, 0, {0, 0}, 0},
};

// These ids differ from the ones the event table uses for the same cue data: the fade is 2 here
// and 5 there, the command 6 here and 8 there.
constexpr ColumnDef kCueColumns[] = {
    {0, "#", 3, 5, kValueNumber, 0, 1, {2, 2}, 0},
    {1, "Name", 10, 64, kValueText, 0, 1, {2, 2}, 1},
    {2, "Fade", 3, 5, kValueDuration, 0, 1, {4, 4}, 0},
    {3, "Delay", 4, 5, kValueDuration, 0, 1, {4, 4}, 0},
    {4, "Follow", 6, 10, kValueText, 0, 0, {1, 1}, 0},
    {6, "Cmd", 8, 64, kValueText, 0, 1, {2, 2}, 1},
    {7, "Notes", 8, 64, kValueText, 0, 1, {1, 6}, 1},
    {8, "Refs", 3, 5, kValueNumber, 1, 0, {0, 0}, 0},
};

// One list feeds both event tables, so they cannot drift apart. The order of the rows is also
// fixed in the switch of FindColumnDef: inserting or moving a row here means renumbering the rows
// there, or a lookup returns the wrong column.
#define VLT3_EVENT_COLUMNS                                     \
  {100, "", 2, 2, kValueStateMarker, 1, 0, {1, 1}, 0},         \
      {0, "REGION", 7, 14, kValueRegion, 0, 1, {0, 0}, 0},     \
      {1, "Track", 8, 12, kValueTrack, 0, 1, {1, 1}, 0},       \
      {2, "Time", 9, 11, kValueTimecode, 0, 1, {3, 3}, 0},     \
      {3, "Token", 4, 6, kValueText, 0, 1, {1, 1}, 0},         \
      {4, "Target", 5, 7, kValueText, 0, 1, {1, 2}, 0},        \
      {11, "Duration", 5, 9, kValueDuration, 0, 1, {4, 4}, 0}, \
      {10, "Cue name", 10, 64, kValueText, 0, 1, {2, 2}, 1},   \
      {5, "Fade", 3, 5, kValueDuration, 0, 1, {4, 4}, 0},      \
      {6, "Cue Delay", 4, 5, kValueDuration, 0, 1, {4, 4}, 0}, \
      {7, "Cue Follow", 6, 10, kValueText, 0, 0, {1, 1}, 0},   \
      {8, "Cue CMD", 8, 64, kValueText, 0, 1, {2, 2}, 1}, {    \
    9, "Cue Notes", 8, 64, kValueText, 0, 1, {1, 6}, 1         \
  }

// Two separate arrays with equal content. The same column has a different address in each, so
// compare columns by id and not by pointer.
constexpr ColumnDef kEventColumnsAllTracks[] = {VLT3_EVENT_COLUMNS};
constexpr ColumnDef kEventColumnsActiveTrack[] = {VLT3_EVENT_COLUMNS};
#undef VLT3_EVENT_COLUMNS

// Returns null when no row has the id.
const ColumnDef* SearchTable(const ColumnDef* table, std::size_t count, int id) {
  for (std::size_t i = 0; i < count; ++i) {
    if (table[i].id == id) return &table[i];
  }
  return nullptr;
}

}  // namespace

// Values 0 to 5 pass unchanged; anything else, such as -1 or 6 from stored data, becomes the
// events view.
TableView NormalizeTableView(TableView view) {
  const auto v = static_cast<std::int32_t>(view);
  return v >= 0 && v <= 5 ? view : TableView::kEvents;
}

// Sets count on every path. The allTracks flag matters for the events view only, and an unknown
// view is treated as events.
const ColumnDef* GetColumnsForView(TableView view, bool allTracks, std::size_t& count) {
  switch (view) {
    case TableView::kTracks:
      count = std::size(kTrackColumns);
      return kTrackColumns;
    case TableView::kMarkersRegions:
      count = std::size(kRegionColumns);
      return kRegionColumns;
    case TableView::kTimecodes:
      count = std::size(kTimecodeColumns);
      return kTimecodeColumns;
    case TableView::kSequences:
      count = std::size(kSequenceColumns);
      return kSequenceColumns;
    case TableView::kCues:
      count = std::size(kCueColumns);
      return kCueColumns;
    default:
      // One length serves both event tables because they expand from the same macro.
      count = std::size(kEventColumnsAllTracks);
      return allTracks ? kEventColumnsAllTracks : kEventColumnsActiveTrack;
  }
}

const ColumnDef* FindColumnDef(TableView view, int columnId) {
  // Negative ids are turned away early, as no table contains one.
  if (columnId < 0) return nullptr;
  if (view == TableView::kEvents) {
    // For events the id is mapped straight to a row number instead of being searched. Id 11, for
    // example, is row 6, since "Duration" stands seventh in the list.
    int row = -1;
    switch (columnId) {
      case 100:
        row = 0;
        break;
      case 0:
        row = 1;
        break;
      case 1:
        row = 2;
        break;
      case 2:
        row = 3;
        break;
      case 3:
        row = 4;
        break;
      case 4:
        row = 5;
        break;
      case 11:
        row = 6;
        break;
      case 10:
        row = 7;
        break;
      case 5:
        row = 8;
        break;
      case 6:
        row = 9;
        break;
      case 7:
        row = 10;
        break;
      case 8:
        row = 11;
        break;
      case 9:
        row = 12;
        break;
      default:
        return nullptr;
    }
    // The table for all tracks serves both modes, which is correct as long as the two have the
    // same content.
    return &kEventColumnsAllTracks[row];
  }
  std::size_t count = 0;
  // An out-of-range view also lands here and is searched in the events table, the fallback of
  // GetColumnsForView.
  const ColumnDef* table = GetColumnsForView(view, true, count);
  return SearchTable(table, count, columnId);
}

// Six columns can be switched off. Any other id counts as visible, including one that is not in
// the table, so this does not tell whether a column exists.
bool IsEventColumnVisible(int columnId, const EventTableColumnVisibility& visibility) {
  switch (columnId) {
    case 0:
      return visibility.region;
    case 11:
      return visibility.duration;
    case 6:
      return visibility.cueDelay;
    case 7:
      return visibility.cueFollow;
    case 8:
      return visibility.cueCommand;
    case 9:
      return visibility.cueNotes;
    default:
      return true;
  }
}

// Unknown views are named "Events", in line with the fallback of NormalizeTableView and
// GetColumnsForView.
const char* GetTableViewName(TableView view) {
  switch (view) {
    case TableView::kTracks:
      return "Tracks";
    case TableView::kMarkersRegions:
      return "Markers/Regions";
    case TableView::kTimecodes:
      return "Timecodes";
    case TableView::kSequences:
      return "Sequences";
    case TableView::kCues:
      return "Cues";
    default:
      return "Events";
  }
}

}  // namespace vlt3::ui
