/*
 * Wraps REAPER's track functions, testing the function pointers it needs and answering zero, null,
 * false or an empty text when one is absent. Lookups pass a null project, meaning the current one.
 * Nothing is cached: the searches by GUID and by handle walk the track list anew on each call.
 */
#include "reaper/tracks.h"

#include <cstring>
#include <vector>

#include "reaper/reaper_api.h"
#include "reaper/reaper_functions.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

// A braced GUID takes 38 characters and a terminator. guidToString is not told the size, so the
// buffer has to be ample by itself.
constexpr int kGuidTextSize = 64;

}  // namespace

int CountTracks() { return g_reaper.CountTracks ? g_reaper.CountTracks(nullptr) : 0; }

MediaTrack* GetTrack(int index) {
  return g_reaper.GetTrack ? g_reaper.GetTrack(nullptr, index) : nullptr;
}

MediaTrack* GetSelectedTrack(int selectedIndex) {
  return g_reaper.GetSelectedTrack ? g_reaper.GetSelectedTrack(nullptr, selectedIndex) : nullptr;
}

bool SetOnlyTrackSelected(MediaTrack* track) {
  if (!g_reaper.SetOnlyTrackSelected || !track) return false;
  g_reaper.SetOnlyTrackSelected(track);
  return true;
}

double GetMediaTrackInfoValue(MediaTrack* track, const char* parameter) {
  // Zero is also a valid value for many parameters, so a caller cannot tell it from a failed read.
  if (!g_reaper.GetMediaTrackInfo_Value || !track || !parameter) return 0;
  return g_reaper.GetMediaTrackInfo_Value(track, parameter);
}

std::string GetTrackGUIDString(MediaTrack* track) {
  if (!g_reaper.GetTrackGUID || !g_reaper.guidToString || !track) return {};
  GUID* guid = g_reaper.GetTrackGUID(track);
  if (!guid) return {};
  char text[kGuidTextSize] = {};
  g_reaper.guidToString(guid, text);
  return std::string(text, strnlen(text, sizeof(text)));
}

std::string GetTrackName(MediaTrack* track) {
  if (!g_reaper.GetSetMediaTrackInfo_String || !track) return {};
  // REAPER fills name buffers without being told their size, so this one is as large as the
  // other text reads.
  std::vector<char> buffer(kReaperTextBufferSize, '\0');
  // The false makes this a read; true would set the name from the buffer.
  if (!g_reaper.GetSetMediaTrackInfo_String(track, "P_NAME", buffer.data(), false)) return {};
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

MediaTrack* FindReaperTrackByGUID(const std::string& guid) {
  // GetTrackGUIDString returns an empty text on failure, so an empty search text would match the
  // first track whose GUID cannot be read.
  if (guid.empty() || !g_reaper.CountTracks || !g_reaper.GetTrack) return nullptr;
  int count = g_reaper.CountTracks(nullptr);
  for (int index = 0; index < count; ++index) {
    MediaTrack* track = g_reaper.GetTrack(nullptr, index);
    if (track && GetTrackGUIDString(track) == guid) return track;
  }
  return nullptr;
}

int GetReaperTrackIndex(MediaTrack* track) {
  if (!track || !g_reaper.CountTracks || !g_reaper.GetTrack) return 0;
  int count = g_reaper.CountTracks(nullptr);
  for (int index = 0; index < count; ++index) {
    // The handle is only compared, never used, so one that is not in the list simply gives 0. A
    // match at index 2 returns 3.
    if (g_reaper.GetTrack(nullptr, index) == track) return index + 1;
  }
  return 0;
}

}  // namespace vlt3::reaper
