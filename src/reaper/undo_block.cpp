#include "reaper/undo_block.h"

#include "reaper/native_markers.h"
#include "reaper/reaper_functions.h"
#include "reaper/state_commit.h"

namespace vlt3::reaper {

using detail::g_reaper;

ReaperUndoBlock::ReaperUndoBlock(ReaProject* project, bool begin) : project_(project) {
  if (begin) Begin();
}

ReaperUndoBlock::~ReaperUndoBlock() {
  if (!open_) return;
  End(abandonLabel_.c_str());
}

bool ReaperUndoBlock::Begin() {
  if (open_) return true;
  // A block REAPER could never close would leave its undo history open for good.
  if (!g_reaper.Undo_BeginBlock2 || !g_reaper.Undo_EndBlock2) return false;
  g_reaper.Undo_BeginBlock2(project_);
  open_ = true;
  return true;
}

void ReaperUndoBlock::End(const char* label) {
  if (!open_) return;
  open_ = false;
  // The undo point changes no marker: a reading kept before it stays good.
  const bool carry = HasKeptNativeMarkerRegionReading();
  const int32_t before = carry ? GetProjectStateChangeCount(nullptr) : -1;
  g_reaper.Undo_EndBlock2(project_, label ? label : "", kUndoStateFlags);
  if (carry) CarryKeptNativeMarkerRegionReadingOver(before);
}

}  // namespace vlt3::reaper
