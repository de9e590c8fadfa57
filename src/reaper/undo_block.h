// One REAPER undo block, begun when REAPER offers it and always ended, on every way out.
#pragma once

#include <string>

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper {

// Every undo point of the extension carries the miscellaneous project configuration, where
// REAPER keeps the extension's project chunk.
inline constexpr int kUndoStateFlags = UNDO_STATE_MISCCFG;

class ReaperUndoBlock {
 public:
  // Does nothing unless `begin` is set and REAPER offers both Undo_BeginBlock2 and
  // Undo_EndBlock2.
  ReaperUndoBlock(ReaProject* project, bool begin);
  // A block still open is ended with the abandon label.
  ~ReaperUndoBlock();
  ReaperUndoBlock(const ReaperUndoBlock&) = delete;
  ReaperUndoBlock& operator=(const ReaperUndoBlock&) = delete;

  // Begins the block now when it is not open yet; true when it is open afterwards.
  bool Begin();
  bool IsOpen() const { return open_; }
  // The label used when the block is left without End, e.g. through an exception.
  void SetAbandonLabel(std::string label) { abandonLabel_ = std::move(label); }
  // Ends an open block with the label and the extension's undo flags.
  void End(const char* label);

 private:
  ReaProject* project_ = nullptr;
  bool open_ = false;
  std::string abandonLabel_;
};

}  // namespace vlt3::reaper
