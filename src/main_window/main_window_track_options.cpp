// REAPER's tracks as the options of the "Reaper Track" column and its popovers.

#include "main_window/main_window.h"
#include "reaper/tracks.h"
#include "reaper/utf8_cut.h"

namespace vlt3 {

// Builds one option per REAPER track from its GUID and a numbered label, skipping tracks that have
// no handle or GUID.
std::vector<ui::ReaperTrackOption> MainWindow::BuildReaperTrackOptions() const {
  constexpr std::size_t kMaxLabelBytes = 255;
  std::vector<ui::ReaperTrackOption> options;
  int count = reaper::CountTracks();
  for (int i = 0; i < count; ++i) {
    MediaTrack* track = reaper::GetTrack(i);
    if (!track) continue;
    std::string guid = reaper::GetTrackGUIDString(track);
    if (guid.empty()) continue;
    std::string name = reaper::GetTrackName(track);
    // The number follows the track's place in the project, so skipped tracks leave gaps; an
    // unnamed track at index 2 becomes "3: Track 3".
    std::string label = name.empty() ? std::to_string(i + 1) + ": Track " + std::to_string(i + 1)
                                     : std::to_string(i + 1) + ": " + name;
    label = std::string(reaper::CutAtUtf8Boundary(label, kMaxLabelBytes));
    options.push_back({std::move(guid), std::move(label)});
  }
  return options;
}

}  // namespace vlt3
