// The rows of a table view as record ids, and every cell's text, timecode value, colour,
// dimming and row state computed from the model at the time it is asked.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/event_targets.h"
#include "model/show_project.h"
#include "views/table_columns.h"

namespace vlt3::ui {

inline constexpr char kUnassignedMarkerRegionScopeId[] = "__vlt3_unassigned_marker_regions";
inline constexpr std::uint32_t kDefaultRegionColor = 0x5A80A0;

struct EventTableRow {
  std::string trackId;
  std::string eventId;
};

struct RegionTableRow {
  std::string timecodeId;  // empty for an unassigned entry
  std::string secondId;    // always empty here
  std::string nativeId;
  bool unassigned = false;
};

struct CueTableRow {
  std::string sequenceId;
  std::string cueId;
};

struct ReaperTrackOption {
  std::string guid;
  std::string name;
};

enum class EventSortMode : std::int32_t { kBuildOrder = 0, kTrackName = 1 };

// Where each row's records sat when the rows were built, plus what that generation resolved
// once for all rows. Positions are checked against the ids on every use: a model changed since
// costs a search, never a wrong record.
struct TableRowIndex {
  struct Place {
    std::uint32_t a = 0;  // timecode, sequence or native entry
    std::uint32_t b = 0;  // track or cue
    std::uint32_t c = 0;  // event
  };
  std::vector<Place> rows;
  std::vector<std::int32_t> rowTimecodes;  // markers/regions rows: the row's timecode, -1 none
  bool targetsResolved = false;
  EffectiveEventTargetMap targets;                   // event id -> target
  std::unordered_map<std::string, Place> cuePlaces;  // cue id -> (sequence, cue)
  std::vector<std::string> countTexts;  // tracks Cues, cues Refs, markers/regions Events
};

struct TableRowCache {
  std::vector<EventTableRow> events;
  std::vector<std::string> tracks;
  std::vector<RegionTableRow> regions;
  std::vector<std::string> timecodes;
  std::vector<std::string> sequences;
  std::vector<CueTableRow> cues;
  std::vector<ReaperTrackOption> reaperTrackOptions;
  double projectStartSeconds = 0.0;
  TableView view = TableView::kEvents;
  TableRowIndex index;
};

void BuildTableRowCache(const ShowProject& model, TableView view, const std::string& scopeId,
                        const std::string& sequenceId, bool trackFilter, const std::string& trackId,
                        TableRowCache& out, EventSortMode mode, bool showMarkers, bool showRegions,
                        std::vector<ReaperTrackOption> options, double projectStart);

int GetTableRowCount(TableView view, const TableRowCache& cache);
int FindEventRowById(const TableRowCache& cache, const std::string& eventId);
std::string GetTableRowEntityId(TableView view, int row, const TableRowCache& cache);

const TimecodeTrack* GetRowTrackForDisplay(const ShowProject& model, TableView view, int row,
                                           const TableRowCache& cache);
bool GetRowRegionColorForDisplay(const ShowProject& model, TableView view, int row,
                                 const TableRowCache& cache, std::uint32_t& color);
EntityState GetRowEntityState(const ShowProject& model, TableView view, int row,
                              const TableRowCache& cache);
bool GetTableCellText(const ShowProject& model, TableView view, int row, int column,
                      const TableRowCache& cache, std::string& out);
bool GetTableCellTimecodeValue(const ShowProject& model, TableView view, int row, int column,
                               const TableRowCache& cache, double& seconds, double& frameRate,
                               bool absolute);
bool GetTableCellColorValue(const ShowProject& model, TableView view, int row, int column,
                            const TableRowCache& cache, std::uint32_t& color, bool& isSet);
bool IsTableCellTextDimmed(const ShowProject& model, TableView view, int row, int column,
                           const TableRowCache& cache);
bool IsEmptyCellPlaceholderText(const std::string& text);
bool IsEventFadeDimmed(const ShowProject& model, int row, const TableRowCache& cache);
std::string FormatReaperTrackBindingLabel(const std::string& guid,
                                          const std::vector<ReaperTrackOption>& options);

// The records of one row, found through the row index (or by id when it is stale); null members
// for what is missing.
struct LocatedEventRow {
  const Timecode* timecode = nullptr;
  const TimecodeTrack* track = nullptr;
  const Event* event = nullptr;
};
LocatedEventRow LocateEventRow(const ShowProject& model, int row, const TableRowCache& cache);
const TimecodeTrack* LocateTrackRow(const ShowProject& model, int row, const TableRowCache& cache);
const Timecode* LocateTimecodeRow(const ShowProject& model, int row, const TableRowCache& cache);
const NativeMarkerRegion* LocateRegionRow(const ShowProject& model, int row,
                                          const TableRowCache& cache,
                                          const Timecode** timecode = nullptr);
const Cue* LocateCueRow(const ShowProject& model, int row, const TableRowCache& cache);
// The event's effective target as this generation resolved it.
EffectiveEventTarget GetRowEventTarget(const ShowProject& model, const TableRowCache& cache,
                                       const TimecodeTrack& track, const Event& event);
// The cue the target names, when it exists.
const Cue* FindTargetCue(const ShowProject& model, const TableRowCache& cache,
                         const EffectiveEventTarget& target);

}  // namespace vlt3::ui
