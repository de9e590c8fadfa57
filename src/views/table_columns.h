// The six table views, their fixed column tables and which columns a view shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlt3::ui {

enum class TableView : std::int32_t {
  kEvents = 0,
  kTracks = 1,
  kMarkersRegions = 2,
  kTimecodes = 3,
  kSequences = 4,
  kCues = 5,
};

// How a pointer opens a cell and which editor types into it.
struct TableCellEditDescriptor {
  std::int32_t activationKind = 0;
  std::int32_t editorKind = 0;
};

enum ColumnValueKind : std::int32_t {
  kValueText = 0,
  kValueDuration = 1,
  kValueTimecode = 2,
  kValueNumber = 3,
  kValueStateMarker = 4,
  kValueTrack = 5,
  kValueRegion = 6,
  kValueColour = 7,
};

inline constexpr int kStateMarkerColumnId = 100;

struct ColumnDef {
  std::int32_t id = 0;
  const char* header = "";
  std::int32_t minChars = 0;
  std::int32_t maxChars = 0;  // below 1: same as minChars
  std::int32_t valueKind = kValueText;
  std::int32_t align = 0;  // 0 left, 1 centred, 2 right
  std::int32_t sortable = 0;
  TableCellEditDescriptor edit;
  std::int32_t flexible = 0;
};

// The user's optional events columns; `absoluteTime` hides nothing, it switches the Time column
// to project time.
struct EventTableColumnVisibility {
  bool region = true;
  bool duration = false;
  bool cueDelay = false;
  bool cueFollow = false;
  bool cueCommand = false;
  bool cueNotes = false;
  bool absoluteTime = false;

  friend bool operator==(const EventTableColumnVisibility&,
                         const EventTableColumnVisibility&) = default;
};

const ColumnDef* GetColumnsForView(TableView view, bool allTracks, std::size_t& count);
const ColumnDef* FindColumnDef(TableView view, int columnId);
bool IsEventColumnVisible(int columnId, const EventTableColumnVisibility& visibility);
const char* GetTableViewName(TableView view);

// Views outside 0-5 behave as the events view.
TableView NormalizeTableView(TableView view);

}  // namespace vlt3::ui
