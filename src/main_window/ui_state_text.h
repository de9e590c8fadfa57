// The texts the main window keeps its UI state in: the pane layout, the column state of its two
// tables, the per-project add-events settings, and the MA update server's port. Pure readers and
// writers; stored texts come from files a user can edit, so every reader takes any input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "views/table_columns.h"

namespace vlt3 {

// Pane layout preferences; widths in 96-DPI units, splits in per mille.
struct MainWindowLayoutPrefs {
  bool navigatorVisible = true;
  int navigatorWidth = 340;
  bool sidePaneVisible = true;
  int sidePaneWidth = 320;
  int layoutMode = 0;  // 0 automatic, 1 horizontal, 2 vertical
  int portraitPaneSplit = 500;
  int portraitColumnSplit = 500;
  int statusBarMode = -1;  // -1 automatic, 0 hidden, 1 shown

  friend bool operator==(const MainWindowLayoutPrefs&, const MainWindowLayoutPrefs&) = default;
};

inline constexpr int kNavigatorMinWidth = 220;
inline constexpr int kNavigatorMaxWidth = 420;
inline constexpr int kSidePaneMinWidth = 300;
inline constexpr int kSidePaneMaxWidth = 640;
inline constexpr int kPortraitSplitMin = 200;
inline constexpr int kPortraitSplitMax = 800;
inline constexpr std::uint16_t kDefaultListenerPort = 48003;
// A stored add-events interval longer than this is not an interval anyone typed.
inline constexpr std::size_t kMaxStoredIntervalBytes = 64;

// A whole decimal number: optional leading white space and sign, then digits to the end. An
// overflowing number is not a number.
bool TryParseWholeInt(std::string_view text, int& value);
bool TryParseWholeInt64(std::string_view text, std::int64_t& value);

// A listener port 1..65535; leading white space, a sign and leading zeros are accepted.
bool TryParseListenerPort(std::string_view text, std::uint16_t& port);

std::string SerializeLayoutPrefs(const MainWindowLayoutPrefs& prefs);
// Up to eight numbers joined by ","; fewer than four readable numbers give the defaults, values
// are clamped to their ranges.
MainWindowLayoutPrefs ParseLayoutPrefs(std::string_view text);

// The column-state text ("v3" then ";key=value" tokens).
bool TryParseColumnViewToken(std::string_view text, ui::TableView& view);
const char* ColumnViewToken(ui::TableView view);
std::string EventColumnListText(const ui::EventTableColumnVisibility& visibility);
ui::EventTableColumnVisibility ReadEventColumnList(std::string_view list);
bool IsColumnStateText(std::string_view text);

struct SerializedColumnWidths {
  ui::TableView view = ui::TableView::kEvents;
  std::vector<int> widths;
};
struct SerializedSortMode {
  ui::TableView view = ui::TableView::kEvents;
  bool byTrack = false;
};

// The first "center.events.cuecols" list; false when there is none.
bool TryReadSerializedEventColumns(std::string_view text, ui::EventTableColumnVisibility& out);
// The width lists under a prefix ("center." or "side."), positive widths only, older orders
// migrated; lists left empty are dropped.
std::vector<SerializedColumnWidths> ReadSerializedColumnWidths(std::string_view text,
                                                               std::string_view prefix);
std::vector<SerializedSortMode> ReadSerializedEventSortModes(std::string_view text,
                                                             std::string_view prefix);

// The per-project UI-state text ("v1" then ";key=escaped value" pairs).
std::string EscapeProjectUiStateValue(std::string_view value);
void AppendProjectUiStateValue(std::string& text, std::string_view key, std::string_view value);

struct ProjectUiSettings {
  bool addEventsMultiMode = false;
  std::string addEventsIntervalText = "1s";
  int addCount = 8;
};
std::string BuildProjectUiStateText(const ProjectUiSettings& settings);
struct ProjectUiStatePair {
  std::string key;
  std::string value;
};
std::vector<ProjectUiStatePair> ParseProjectUiStateText(std::string_view text);
// Applies what the text holds; values it cannot use leave the setting as it is.
void ApplyProjectUiStateText(std::string_view text, ProjectUiSettings& settings);

}  // namespace vlt3
