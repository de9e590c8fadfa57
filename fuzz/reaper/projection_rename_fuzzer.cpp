// Reads arbitrary bytes as the name a user gave a projection marker in REAPER. The reading
// finds texts that replace exactly one token, cue-number or cue-name part, a typed cue number
// is read strictly, and the adoption changes at most one part of the event and never its time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "reaper/event_projection.h"
#include "reaper/projection_adoption.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"

namespace {

using vlt3::reaper::NativeMarkerRegionProperties;
using vlt3::reaper::ProjectionTextField;
using vlt3::reaper::ProjectionTextPart;

// Sequence "seq" with cues 1 "Intro", 2.5 "Verse", 3 and two cues numbered 7; track "Main" with
// ev-1 (Goto cue 1) and ev-2 (Go, firing the cue after ev-1's).
struct Projected {
  vlt3::host::Host host{vlt3::host::HostOptions{"", vlt3::host::kDefaultAppVersion, 7}};
  vlt3::ShowProject model;
  std::vector<NativeMarkerRegionProperties> observed;
  std::vector<ProjectionTextPart> parts;  // of ev-1
  std::size_t ev1Marker = 0;

  Projected() {
    vlt3::reaper::InitAPI(host.Info());
    host.NewProject();
    model = vlt3::ShowProject::CreateEmpty();
    model.EnsureDefaults();
    vlt3::FindActiveDisplayProfile(model)->nativeTextFields =
        vlt3::kEventTextToken | vlt3::kEventTextCueNumber | vlt3::kEventTextCueName |
        vlt3::kEventTextTrackName;
    vlt3::Sequence& sequence = model.sequences.emplace_back();
    sequence.id = "seq";
    const std::pair<const char*, double> cues[] = {
        {"cue-1", 1}, {"cue-2", 2.5}, {"cue-3", 3}, {"cue-4", 7}, {"cue-5", 7}};
    for (const auto& [id, number] : cues) {
      vlt3::Cue& cue = sequence.cues.emplace_back();
      cue.id = id;
      cue.number = number;
    }
    sequence.cues[0].name = "Intro";
    sequence.cues[1].name = "Verse";
    vlt3::Timecode& timecode = model.timecodes.emplace_back();
    timecode.id = "tc";
    timecode.offsetSeconds = 10;
    timecode.endSeconds = 600;
    vlt3::TimecodeTrack& track = timecode.tracks.emplace_back();
    track.id = "trk";
    track.name = "Main";
    track.sequenceId = "seq";
    for (const auto& [id, token, cue, at] :
         {std::tuple{"ev-1", "Goto", "cue-1", 1.0}, std::tuple{"ev-2", "Go", "", 4.0}}) {
      vlt3::Event& event = track.events.emplace_back();
      event.id = id;
      event.token = token;
      event.cueId = cue;
      event.positionSeconds = at;
    }
    vlt3::SetActiveTimecode(model, "tc");
    if (!vlt3::reaper::ReconcileEventNativeProjection(model, {}, {}).status.empty()) std::abort();
    bool allRead = false;
    observed = vlt3::reaper::EnumerateNativeMarkerRegions(&allRead);
    const vlt3::Event& ev1 = *vlt3::FindEvent(model, "ev-1");
    std::string guid;
    for (const vlt3::ExternalBinding& binding : ev1.bindings) {
      if (binding.type == vlt3::reaper::kProjectionMarkerGuidBinding) guid = binding.value;
    }
    while (ev1Marker < observed.size() && observed[ev1Marker].guid != guid) ++ev1Marker;
    if (!allRead || ev1Marker == observed.size()) std::abort();
    const vlt3::EffectiveEventTarget target = vlt3::ResolveEffectiveEventTarget(model, track, ev1);
    parts = vlt3::reaper::BuildProjectionTextParts(
        timecode, track, ev1, &target, nullptr,
        vlt3::FindActiveDisplayProfile(model)->nativeTextFields);
  }
};

std::string Join(const std::vector<ProjectionTextPart>& parts, std::size_t replaced,
                 const std::string& text) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!joined.empty()) joined += ' ';
    joined += i == replaced ? text : parts[i].text;
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Projected projected;
  std::string name(reinterpret_cast<const char*>(data), size);
  // REAPER's names are C texts read into 4096-byte buffers.
  name = name.substr(0, name.find('\0'));
  if (name.size() >= 4096) name.resize(4095);

  double number = 0;
  if (vlt3::reaper::ParseStrictCueNumber(name, number) && !std::isfinite(number)) std::abort();

  // Every reading is the projected text with one readable part replaced by another text.
  for (const vlt3::reaper::ParsedProjectionTextEdit& reading :
       vlt3::reaper::FindProjectionTextEditCandidates(projected.parts, name)) {
    std::size_t index = 0;
    while (index < projected.parts.size() && projected.parts[index].field != reading.field) ++index;
    if (index == projected.parts.size() || reading.field == ProjectionTextField::kTrackName ||
        reading.text == projected.parts[index].text ||
        Join(projected.parts, index, reading.text) != name) {
      std::abort();
    }
  }

  vlt3::ShowProject model = projected.model;
  std::vector<NativeMarkerRegionProperties> observed = projected.observed;
  observed[projected.ev1Marker].name = name;
  const vlt3::reaper::EventNativeProjectionAdoptionResult result =
      vlt3::reaper::AdoptEventNativeProjectionMarkerMoves(model, observed, true);
  if (result.textEditedEventIds.size() > 1 || !result.movedEventIds.empty() ||
      !result.deletedEventIds.empty()) {
    std::abort();
  }
  const vlt3::Event& before = *vlt3::FindEvent(projected.model, "ev-1");
  const vlt3::Event& after = *vlt3::FindEvent(model, "ev-1");
  int partsChanged = 0;
  if (after.token != before.token) ++partsChanged;
  // A token that cannot fire a cue drops the target with it: still one part.
  if (after.cueId != before.cueId && !(after.token != before.token && after.cueId.empty())) {
    ++partsChanged;
  }
  const vlt3::Sequence& sequenceBefore = projected.model.sequences[0];
  const vlt3::Sequence& sequenceAfter = model.sequences[0];
  for (std::size_t i = 0; i < sequenceBefore.cues.size(); ++i) {
    if (sequenceAfter.cues[i].name != sequenceBefore.cues[i].name) ++partsChanged;
  }
  if (partsChanged > 1 || after.positionSeconds != before.positionSeconds ||
      (partsChanged == 1) != (result.textEditedEventIds.size() == 1)) {
    std::abort();
  }
  return 0;
}
