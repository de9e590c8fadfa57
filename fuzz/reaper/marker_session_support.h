// The pieces the REAPER session fuzzers share: the byte reader with REAPER's texts, the show
// they start from, the model check, the user's markers as they must stay, and the ways a user
// drags and renames a marker.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz_input.h"
#include "host/host_project.h"
#include "model/active_entities.h"
#include "model/event_creation.h"
#include "model/show_fixture.h"
#include "persistence/project_state_codec.h"
#include "support/model_invariants.h"

namespace vlt3::fuzz {

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "marker session check failed: %s\n", what);
  std::abort();
}
#define CHECK(condition) ::vlt3::fuzz::Check(condition, #condition)

// With VLT3_FUZZ_TRACE set, each step says what it found, for reading a finding.
inline bool Tracing() {
  static const bool enabled = std::getenv("VLT3_FUZZ_TRACE") != nullptr;
  return enabled;
}
inline void Trace(const char* what, const std::string& status) {
  if (Tracing()) std::fprintf(stderr, "%s: \"%s\"\n", what, status.c_str());
}

struct Reader : FuzzInput {
  // A length byte, then that many bytes, cut at a NUL as REAPER's C texts are.
  std::string Text() {
    // The length byte is taken before the room left is measured: the two as arguments of one
    // call may be read in either order.
    const std::size_t wanted = Byte();
    const std::size_t length = std::min(wanted, size - at);
    std::string text(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return text.substr(0, text.find('\0'));
  }
};

inline constexpr const char* kTokens[] = {"Go",  "Goto", "Off",   "Top", "Black On", "go",
                                          "Go+", "Load", "Empty", "",    "Goto Goto"};
inline constexpr const char* kNumbers[] = {"1",  "2.5", "3",   "7",   "8",   "9",  "1.0", "01",
                                           "-1", "1e2", "nan", "inf", "2,5", " 3", "0x1", "8.000"};

template <typename T, std::size_t N>
const T& Pick(const T (&table)[N], std::uint8_t byte) {
  return table[byte % N];
}

// "tc-a" (active, offset 10 s) holds "trk-1" on sequence "seq-1": ev-1 (Goto cue-1 "Intro"),
// ev-2 and ev-6 at one position, ev-3 (Go without a cue) and the locked ev-7; and "trk-2"
// without a sequence: ev-4, at the same absolute time as tc-b's ev-5 on "trk-3".
inline ShowProject BuildShow() {
  using test::AddEvent;
  using test::AddSequence;
  using test::AddTimecode;
  using test::AddTrack;
  ShowProject show = ShowProject::CreateEmpty();
  show.EnsureDefaults();
  Sequence& sequence = AddSequence(
      show, "seq-1", {{"cue-1", 1}, {"cue-2", 2.5}, {"cue-3", 3}, {"cue-4", 7}, {"cue-5", 8}});
  sequence.name = "Front";
  sequence.cues[0].name = "Intro";
  sequence.cues[1].name = "Verse";
  sequence.cues[4].madeForEventId = "ev-6";
  Timecode& a = AddTimecode(show, "tc-a", 10, 600);
  a.name = "Main";
  TimecodeTrack& main = AddTrack(a, "trk-1", "seq-1");
  main.name = "Main";
  main.color = 0x112233;
  AddEvent(main, "ev-1", 1.0, "Goto", "cue-1");
  AddEvent(main, "ev-2", 4.0, "Goto", "cue-2");
  AddEvent(main, "ev-3", 6.0, "Go");
  AddEvent(main, "ev-6", 4.0, "Goto", "cue-5");
  AddEvent(main, "ev-7", 8.0, "Goto", "cue-4", EntityState::kLocked);
  TimecodeTrack& lights = AddTrack(a, "trk-2");
  lights.name = "Lights";
  AddEvent(lights, "ev-4", 95.0, "Go");
  Timecode& b = AddTimecode(show, "tc-b", 100, 700);
  TimecodeTrack& other = AddTrack(b, "trk-3");
  other.name = "Other";
  AddEvent(other, "ev-5", 5.0, "Off");
  SetActiveTimecode(show, "tc-a");
  return show;
}

// An event added to the track as the window adds one: a cue number or none, a position and a
// token, read in that order.
inline void AddEventFromBytes(Reader& in, ShowProject& model, std::string_view trackId) {
  const std::uint8_t number = in.Byte();
  std::optional<double> cueNumber;
  if (number % 4 != 0) cueNumber = number % 16 * 0.5;
  const double position = in.Byte() * 0.5;
  AddEventWithCue(model, trackId, position, Pick(kTokens, in.Byte()), cueNumber);
}

// The model keeps its invariants and reads back from its stored text as the same text.
inline void CheckModel(const ShowProject& model) {
  CHECK(test::CollectModelInvariantViolations(model).empty());
  const std::string text = ProjectStateCodec::Serialize(model);
  // A read depends on the text alone: the text last read back needs no second read.
  static std::string lastReadBack;
  if (text == lastReadBack) return;
  ShowProject reloaded;
  std::string status;
  CHECK(ProjectStateCodec::Deserialize(text, reloaded, status));
  CHECK(ProjectStateCodec::Serialize(reloaded) == text);
  lastReadBack = text;
}

// A marker or region of the user's, as it must stay.
struct ForeignMarker {
  bool region = false;
  std::string name;
  double start = 0;
  double end = 0;
  int lane = 0;
  int color = 0;
  bool hidden = false;
  int number = 0;  // checked only where REAPER's numbers are part of the session
};

// The marker REAPER holds under the GUID, or null.
inline host::HostMarker* FindMarker(host::HostProject& project, const std::string& guid) {
  GUID parsed{};
  if (!host::TryParseGuid(guid, &parsed)) return nullptr;
  return project.FindMarkerByGuid(parsed);
}

inline bool IsForeign(const std::map<std::string, ForeignMarker>& foreign,
                      const host::HostMarker* marker) {
  return foreign.count(host::FormatGuid(marker->guid)) > 0;
}

// The byte-chosen marker among the user's (`ofUser`) or the others REAPER holds; null for none.
inline host::HostMarker* PickMarker(host::HostProject& project,
                                    const std::map<std::string, ForeignMarker>& foreign,
                                    std::uint8_t byte, bool ofUser) {
  std::vector<host::HostMarker*> markers;
  for (host::HostMarker* marker : project.markers) {
    if (IsForeign(foreign, marker) == ofUser) markers.push_back(marker);
  }
  return markers.empty() ? nullptr : markers[byte % markers.size()];
}

// The model's events in model order.
template <typename Model>
auto EventsOf(Model& model) {
  std::vector<decltype(&model.timecodes.front().tracks.front().events.front())> events;
  for (auto& timecode : model.timecodes) {
    for (auto& track : timecode.tracks) {
      for (auto& event : track.events) events.push_back(&event);
    }
  }
  return events;
}

inline std::string PickEventId(const ShowProject& model, std::uint8_t byte) {
  const auto events = EventsOf(model);
  return events.empty() ? std::string() : events[byte % events.size()]->id;
}

// A start for a marker now at `start`: dragged a little or far, to 0, before 0, very far, onto
// another marker, or by less than the placement tolerance.
inline double NewStart(Reader& in, const host::HostProject& project, double start) {
  const std::uint8_t mode = in.Byte();
  const std::uint8_t value = in.Byte();
  switch (mode % 8) {
    case 0:
      return start + static_cast<std::int8_t>(value) * 0.01;
    case 1:
      return start + static_cast<std::int8_t>(value);
    case 2:
      return 0;
    case 3:
      return -(value + 1) * 0.25;
    case 4: {
      constexpr double kFar[] = {3599.99, 3600, 86400, 1e7, 1e9, 1e12, 1e15, 1e300};
      return Pick(kFar, value);
    }
    case 5: {
      const std::vector<host::HostMarker*>& markers = project.markers;
      return markers.empty() ? start : markers[value % markers.size()]->start;
    }
    case 6:
      return start + (value % 16) * 0.001;
    default:
      return value * 0.5;
  }
}

// The name typed over `current`: any text, one word of it replaced (by any text, a token or
// a number), another marker's name, or a long text.
inline std::string NewName(Reader& in, const host::HostProject& project,
                           const std::string& current) {
  const std::uint8_t mode = in.Byte();
  std::string name;
  if (mode % 6 == 0) {
    name = in.Text();
  } else if (mode % 6 == 4) {
    const std::vector<host::HostMarker*>& markers = project.markers;
    const std::uint8_t which = in.Byte();
    name = markers.empty() ? current : markers[which % markers.size()]->name;
  } else if (mode % 6 == 5) {
    const std::string unit = in.Text();
    const std::size_t length = 3900 + in.Byte();
    name = current + ' ';
    while (!unit.empty() && name.size() < length) name += unit;
  } else {
    std::vector<std::string> words;
    std::size_t from = 0;
    while (true) {
      const std::size_t space = current.find(' ', from);
      words.push_back(current.substr(from, space - from));
      if (space == std::string::npos) break;
      from = space + 1;
    }
    const std::size_t which = in.Byte() % words.size();
    words[which] = mode % 6 == 1   ? in.Text()
                   : mode % 6 == 2 ? std::string(Pick(kTokens, in.Byte()))
                                   : std::string(Pick(kNumbers, in.Byte()));
    for (const std::string& word : words) {
      if (!name.empty()) name += ' ';
      name += word;
    }
  }
  // REAPER reads names into 4096-byte buffers.
  if (name.size() > 4095) name.resize(4095);
  return name;
}

inline void MoveMarker(host::HostProject& project, host::HostMarker* marker, double start) {
  if (!std::isfinite(start)) return;
  marker->start = start;
  if (!marker->isRegion || marker->end < start) marker->end = start;
  project.RepositionMarker(marker);
}

}  // namespace vlt3::fuzz
