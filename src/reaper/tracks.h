// REAPER track wrappers over the current project. Track handles are REAPER's opaque pointers.
#pragma once

#include <string>

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper {

int CountTracks();
MediaTrack* GetTrack(int index);
MediaTrack* GetSelectedTrack(int selectedIndex);
bool SetOnlyTrackSelected(MediaTrack* track);
double GetMediaTrackInfoValue(MediaTrack* track, const char* parameter);
std::string GetTrackGUIDString(MediaTrack* track);
std::string GetTrackName(MediaTrack* track);
// Compares GUID texts byte for byte.
MediaTrack* FindReaperTrackByGUID(const std::string& guid);
// 1-based, as REAPER numbers tracks; 0 when not found. A flat 0-based track index is this
// minus 1.
int GetReaperTrackIndex(MediaTrack* track);

}  // namespace vlt3::reaper
