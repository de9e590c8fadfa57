/*
 * Builds a small fixed show in memory and writes it out as a REAPER project through a simulated
 * host. The show is stored into the host's project first, then the host saves the file, and last
 * the saved file is patched so that its header does not vary. The store's link to the host is set
 * up before the save and undone after it, whether or not the save worked.
 */
#include "demo_show/demo_show.h"

#include <fstream>
#include <iterator>

#include "host/reaper_host.h"
#include "model/event_creation.h"
#include "model/structure_creation.h"
#include "persistence/project_state_store.h"

namespace vlt3::demo {
namespace {

struct DemoEvent {
  double position;
  double cue;
};

// The track id is copied out of the returned pointer, so the steps after it do not rely on that
// pointer while the show is being edited. The sequence is ensured before the first event, because
// each event refers to a cue. When no track is created, the events are dropped silently.
void AddTrackWithEvents(ShowProject& show, const Timecode& timecode, const char* name,
                        std::initializer_list<DemoEvent> events) {
  TimecodeTrack* track = CreateTrack(show, timecode.id, name, "");
  if (!track) return;
  std::string trackId = track->id;
  EnsureTrackHasSequence(show, trackId);
  for (const DemoEvent& event : events) {
    AddEventWithCue(show, trackId, event.position, "Goto", event.cue);
  }
}

// REAPER stamps the save time into the header; the demo carries a fixed one so that the same
// program always writes the same file.
bool FixSaveTime(const std::string& path, std::string* error) {
  // Binary mode keeps the CR LF line ends intact in both directions. A file that cannot be opened
  // reads as empty text and ends in the header error below.
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t lineEnd = text.find('\r');
  // The stamp is whatever follows the last space before the first CR: in a first line ending in
  // `"7.0" 1700000000`, only the ten digits are replaced.
  std::size_t stamp = text.rfind(' ', lineEnd);
  if (lineEnd == std::string::npos || stamp == std::string::npos) {
    *error = "the saved project has no header line";
    return false;
  }
  text.replace(stamp + 1, lineEnd - stamp - 1, "1767225600");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

ShowProject BuildDemoShow() {
  ShowProject show = ShowProject::CreateEmpty();
  Timecode* song = CreateTimecode(show, "Opening song");
  std::string songId = song->id;
  AddTrackWithEvents(show, *song, "Front wash", {{0, 1}, {2, 2}, {8, 3}, {16, 4}});
  CreateTimeRange(show, songId, "Intro", 0, 8);
  CreateTimeRange(show, songId, "Verse", 16, 32);
  Timecode* encore = CreateTimecode(show, "Encore");
  std::string encoreId = encore->id;
  AddTrackWithEvents(show, *encore, "Movers", {{1, 1}, {5, 2}, {9, 3}});
  CreateTimeRange(show, encoreId, "Finale", 4, 12);
  return show;
}

bool WriteDemoProject(const std::string& path, std::string* error) {
  // A fixed seed: the same program writes the same file.
  host::Host host(host::HostOptions{"", host::kDefaultAppVersion, 20260101});
  ProjectStateStore::InitReaperAPI(host.Info());
  host.Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  host::HostProject* project = host.CurrentProject();
  host.AddTrack(project, "Music");
  host.AddTrack(project, "Click");
  host.AddMarker(project, false, 2, 2, "Lights up", 0, 0);
  host.AddMarker(project, true, 16, 48, "Verse", 0, 0);
  std::string status;
  // A failed store skips the file save, so the reason is then in status and not in error. For that
  // fallback to work, the caller must pass a non-null, empty error string.
  bool saved = ProjectStateStore::Save(host::Host::Handle(project), BuildDemoShow(), status) &&
               host.SaveProject(project, path, error);
  if (!saved && error->empty()) *error = status;
  if (saved) saved = FixSaveTime(path, error);
  // There is no early return above, so this cleanup also runs after a failure. It has to come
  // before the local host is destroyed, since the store was given that host's API.
  host.Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
  ProjectStateStore::InitReaperAPI(nullptr);
  return saved;
}

}  // namespace vlt3::demo
