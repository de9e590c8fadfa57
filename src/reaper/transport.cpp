/*
 * Translates between REAPER's timeline seconds and extension time: the project time offset is
 * added to cursor, play and selection positions on reading and subtracted on writing. With an
 * offset of 3600, REAPER's 5 is read as 3605 and written back as 5. The offset is fetched again
 * for each operation, so a changed project start takes effect at once. Undo and redo also go
 * through here.
 */
#include "reaper/transport.h"

#include <cmath>

#include "persistence/project_state_store.h"
#include "reaper/reaper_api.h"
#include "reaper/reaper_functions.h"
#include "reaper/undo_block.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

// Not rounded to a frame; 0 when REAPER cannot say.
double ProjectTimeOffset() {
  if (!g_reaper.GetProjectTimeOffset) return 0;
  double offset = g_reaper.GetProjectTimeOffset(nullptr, false);
  // A NaN or infinite offset would spoil every position it is added to.
  return std::isfinite(offset) ? offset : 0;
}

bool RunUndoStep(sdk::Undo_DoUndo2Fn step) {
  if (!step) return false;
  if (g_reaper.EnumProjects) {
    if (ReaProject* current = g_reaper.EnumProjects(-1, nullptr, 0)) {
      // The null project is tried only when the current one reported that nothing was done, so one
      // call never takes two successful steps.
      if (step(current) != 0) return true;
    }
  }
  return step(nullptr) != 0;
}

}  // namespace

double GetCursorPosition(double fallback) {
  if (!g_reaper.GetCursorPosition) return fallback;
  return g_reaper.GetCursorPosition() + ProjectTimeOffset();
}

double GetPlayPosition(double fallback) {
  if (!g_reaper.GetPlayPosition) return fallback;
  return g_reaper.GetPlayPosition() + ProjectTimeOffset();
}

int GetPlayState() { return g_reaper.GetPlayState ? g_reaper.GetPlayState() : 0; }

double GetCurrentMarkPosition(double fallback) {
  if (!g_reaper.GetCursorPosition) return fallback;
  double offset = ProjectTimeOffset();
  double cursor = g_reaper.GetCursorPosition() + offset;
  // Only bit 0 counts: state 5 (playing and recording) uses the play position, state 2 (paused)
  // the edit cursor.
  if (g_reaper.GetPlayPosition && (GetPlayState() & 1) != 0) {
    double play = g_reaper.GetPlayPosition() + offset;
    if (std::isfinite(play)) return play;
  }
  return cursor;
}

bool SetEditCursorPosition(double position, bool moveView, bool seekPlayback) {
  if (!g_reaper.SetEditCurPos) return false;
  g_reaper.SetEditCurPos(position - ProjectTimeOffset(), moveView, seekPlayback);
  return true;
}

double GetProjectStartOffset(bool roundedToFrame, double fallback) {
  if (!g_reaper.GetProjectTimeOffset) return fallback;
  double offset = g_reaper.GetProjectTimeOffset(nullptr, roundedToFrame);
  // Unlike ProjectTimeOffset, an unusable offset gives the caller's fallback rather than 0.
  return std::isfinite(offset) ? offset : fallback;
}

double SnapToGrid(double position, double fallback) {
  if (!g_reaper.SnapToGrid) return fallback;
  return g_reaper.SnapToGrid(nullptr, position);
}

int GetMeasureIndexAtTime(double position, int fallback) {
  if (!g_reaper.TimeMap2_timeToBeats) return fallback;
  // Preset, so that the fallback is returned if REAPER writes no measure.
  int measure = fallback;
  g_reaper.TimeMap2_timeToBeats(nullptr, position, &measure, nullptr, nullptr, nullptr);
  return measure;
}

double GetMeasureStartTime(int measure, double fallback) {
  if (!g_reaper.TimeMap_GetMeasureInfo || measure < 0) return fallback;
  // REAPER marks none of the outputs optional, so each gets a place to be written.
  double quarterNoteStart = 0.0;
  double quarterNoteEnd = 0.0;
  int numerator = 0;
  int denominator = 0;
  double tempo = 0.0;
  return g_reaper.TimeMap_GetMeasureInfo(nullptr, measure, &quarterNoteStart, &quarterNoteEnd,
                                         &numerator, &denominator, &tempo);
}

void FormatTime(double position, char* buffer, int bufferSize, int mode) {
  // Leaves an empty string rather than old content when REAPER cannot format.
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  if (!g_reaper.format_timestr_pos) return;
  g_reaper.format_timestr_pos(position, buffer, bufferSize, mode);
}

bool GetTimeSelection(double* start, double* end) {
  double first = 0, last = 0;
  bool has = false;
  if (g_reaper.GetSet_LoopTimeRange2) {
    g_reaper.GetSet_LoopTimeRange2(nullptr, false, false, &first, &last, false);
    has = first < last;
  }
  // Without a selection the offset is left out, so the outputs are 0 and not the project start.
  double offset = has ? ProjectTimeOffset() : 0;
  if (start) *start = has ? first + offset : 0;
  if (end) *end = has ? last + offset : 0;
  return has;
}

bool SetTimeSelection(double start, double end, bool loop) {
  if (!g_reaper.GetSet_LoopTimeRange2) return false;
  double offset = ProjectTimeOffset();
  double first = start - offset;
  double last = end - offset;
  g_reaper.GetSet_LoopTimeRange2(nullptr, true, loop, &first, &last, false);
  return true;
}

bool SetTimeSelectionWithUndo(const char* description, double start, double end) {
  if (!g_reaper.GetSet_LoopTimeRange2) return false;
  // A null or empty description opens no block; the selection is then set without an undo point
  // from here.
  ReaperUndoBlock block(nullptr, description != nullptr && *description != '\0');
  // Runs inside the open block and before the selection changes, so that both fall under the one
  // undo point.
  if (block.IsOpen()) ProjectStateStore::AdvanceSelectionUndoStep(nullptr);
  SetTimeSelection(start, end, false);
  if (block.IsOpen()) block.End(description);
  return true;
}

// Equal ends make an empty range, which GetTimeSelection reports as no selection because its start
// is not before its end.
bool ClearTimeSelection(double position) { return SetTimeSelection(position, position, false); }

bool DoUndo() {
  // An undo step can change markers, so it is noted as a marker write beforehand, even if REAPER
  // then has nothing to undo.
  NoteNativeMarkerRegionWrite();
  return RunUndoStep(g_reaper.Undo_DoUndo2);
}

bool DoRedo() {
  NoteNativeMarkerRegionWrite();
  return RunUndoStep(g_reaper.Undo_DoRedo2);
}

}  // namespace vlt3::reaper
