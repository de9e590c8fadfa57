// Plays bytes as a user's session in REAPER against the event projection: projection markers
// moved (alone or as a selection), renamed and deleted, markers of the user's own added, moved,
// renamed and deleted beside them, and the show edited in the extension. Each step is taken as
// the extension takes it (the user's edits adopted, then the projection reconciled with the
// previous model's markers known as the projection's) and checked: the model stays sound and
// storable; a clean pass leaves a projection at rest, with one marker of its own per projected
// event and none left over, in which an adoption finds nothing (but the user's markers on a lane
// the pass took for a track, returned once to the ordinary lane); and the user's own markers are
// never deleted, moved or renamed.
//
// Input: one opcode byte per operation, then its operands. The opcode's high bit holds the
// user's edit back so that the next operations' edits are adopted together with it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "marker_session_support.h"
#include "model/active_entities.h"
#include "model/event_batch_edits.h"
#include "model/event_creation.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "persistence/project_state_codec.h"
#include "reaper/event_projection.h"
#include "reaper/projection_adoption.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"

namespace {

using vlt3::Event;
using vlt3::ShowProject;
using vlt3::host::HostMarker;
using vlt3::reaper::NativeMarkerRegionGuidSet;

using vlt3::fuzz::CheckModel;
using vlt3::fuzz::ForeignMarker;
using vlt3::fuzz::kTokens;
using vlt3::fuzz::Pick;
using vlt3::fuzz::Reader;
using vlt3::fuzz::Trace;
using vlt3::fuzz::Tracing;

// Where every session starts: the show after its first reconcile, in the model and in REAPER,
// and the host's random numbers at that point. Made and checked by the first input only.
struct Start {
  ShowProject model;
  vlt3::host::ProjectSnapshot project;
  vlt3::host::ExtStateMap extState;
  std::mt19937_64 random;
};

class Session {
 public:
  Session() {
    vlt3::reaper::InitAPI(host_.Info());
    static std::optional<Start> start;
    if (start) {
      model_ = start->model;
      Project().RestoreSnapshot(start->project);
      Project().extState = start->extState;
      host_.Random() = start->random;
      return;
    }
    model_ = vlt3::fuzz::BuildShow();
    ReconcileAndCheck(ShowProject{});
    start = Start{model_, Project().TakeSnapshot(), Project().extState, host_.Random()};
  }
  ~Session() { vlt3::reaper::InitAPI(nullptr); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Play(Reader& in) {
    while (!in.Empty()) {
      const std::uint8_t opcode = in.Byte();
      const bool holdBack = opcode & 0x80;
      switch (opcode % 8) {
        case 0:
          MoveProjectionMarker(in);
          break;
        case 1:
          MoveSelection(in);
          break;
        case 2:
          RenameProjectionMarker(in);
          break;
        case 3:
          DeleteProjectionMarker(in);
          break;
        case 4:
        case 5:
          EditForeignMarker(in);
          break;
        default:
          EditModel(in);
          continue;
      }
      pendingUserEdits_ = true;
      if (!holdBack) UserStep();
    }
    if (pendingUserEdits_) UserStep();
  }

 private:
  vlt3::host::HostProject& Project() { return *host_.CurrentProject(); }

  HostMarker* Find(const std::string& guid) { return vlt3::fuzz::FindMarker(Project(), guid); }
  bool IsForeign(const HostMarker* marker) const { return vlt3::fuzz::IsForeign(foreign_, marker); }
  // The byte-chosen marker of the projection (any marker REAPER holds that is not the user's).
  HostMarker* PickProjectionMarker(std::uint8_t byte) {
    return vlt3::fuzz::PickMarker(Project(), foreign_, byte, false);
  }
  HostMarker* PickForeignMarker(std::uint8_t byte) {
    return vlt3::fuzz::PickMarker(Project(), foreign_, byte, true);
  }
  std::vector<Event*> Events() { return vlt3::fuzz::EventsOf(model_); }

  double NewStart(Reader& in, double start) { return vlt3::fuzz::NewStart(in, Project(), start); }
  std::string NewName(Reader& in, const std::string& current) {
    return vlt3::fuzz::NewName(in, Project(), current);
  }
  void MoveMarker(HostMarker* marker, double start) {
    vlt3::fuzz::MoveMarker(Project(), marker, start);
  }

  void MoveProjectionMarker(Reader& in) {
    HostMarker* marker = PickProjectionMarker(in.Byte());
    const double start = NewStart(in, marker ? marker->start : 0);
    if (marker) MoveMarker(marker, start);
  }

  // Selects events in the extension, then drags some of their markers: by one amount, or each
  // by its own.
  void MoveSelection(Reader& in) {
    const std::uint8_t selected = in.Byte();
    const std::uint8_t moved = in.Byte();
    const bool common = in.Byte() % 2 == 0;
    const std::vector<Event*> events = Events();
    vlt3::SelectionIdSet ids;
    for (std::size_t i = 0; i < events.size() && i < 8; ++i) {
      if (selected & (1u << i)) ids.insert(events[i]->id);
    }
    const std::string primary = ids.empty() ? std::string() : *ids.begin();
    model_.selection.SetSelection(vlt3::SelectionEntityKind::kEvent, ids, primary, primary);
    std::optional<double> amount;
    for (std::size_t i = 0; i < events.size() && i < 8; ++i) {
      if (!(moved & (1u << i))) continue;
      const std::vector<std::string> guids = vlt3::reaper::FindProjectionGuids(events[i]->bindings);
      HostMarker* marker = guids.empty() ? nullptr : Find(guids.front());
      if (!marker) continue;
      if (!amount || !common) amount = NewStart(in, marker->start) - marker->start;
      MoveMarker(marker, marker->start + *amount);
    }
  }

  void RenameProjectionMarker(Reader& in) {
    HostMarker* marker = PickProjectionMarker(in.Byte());
    const std::string name = NewName(in, marker ? marker->name : std::string());
    if (marker) marker->name = name;
  }

  void DeleteProjectionMarker(Reader& in) {
    HostMarker* marker = PickProjectionMarker(in.Byte());
    if (marker) {
      Project().EraseMarker(static_cast<std::size_t>(Project().FindMarkerIndex(marker)));
    }
  }

  // Another party's marker or region: added (maybe onto a projection marker's place, name or
  // lane), moved, renamed, put on another lane or deleted.
  void EditForeignMarker(Reader& in) {
    const std::uint8_t what = in.Byte();
    if (what % 5 == 0 || foreign_.empty()) {
      const bool region = in.Byte() % 3 == 0;
      HostMarker* near = PickProjectionMarker(in.Byte());
      const double start = std::max(0.0, NewStart(in, near ? near->start : 0));
      const double length = in.Byte() * 0.25;
      const std::string name = NewName(in, near ? near->name : std::string());
      const std::uint8_t lane = in.Byte();
      HostMarker* added =
          host_.AddMarker(&Project(), region, start, start + (region ? length : 0), name, -1, 0);
      if (!added) return;
      if (lane % 2 == 0) added->lane = lane / 2 % static_cast<int>(Project().lanes.size());
      Remember(added);
      return;
    }
    HostMarker* marker = PickForeignMarker(in.Byte());
    if (!marker) return;
    switch (what % 5) {
      case 1:
        MoveMarker(marker, std::max(0.0, NewStart(in, marker->start)));
        break;
      case 2:
        marker->name = NewName(in, marker->name);
        break;
      case 3:
        marker->lane = in.Byte() % static_cast<int>(Project().lanes.size());
        break;
      default:
        foreign_.erase(vlt3::host::FormatGuid(marker->guid));
        Project().EraseMarker(static_cast<std::size_t>(Project().FindMarkerIndex(marker)));
        return;
    }
    Remember(marker);
  }

  void Remember(const HostMarker* marker) {
    foreign_[vlt3::host::FormatGuid(marker->guid)] = {marker->isRegion, marker->name, marker->start,
                                                      marker->end,      marker->lane, marker->color,
                                                      marker->hidden};
  }

  // An edit made in the extension, committed with the projection like any action.
  void EditModel(Reader& in) {
    if (pendingUserEdits_) UserStep();
    const ShowProject previous = model_;
    const std::uint8_t what = in.Byte();
    const std::string eventId = vlt3::fuzz::PickEventId(model_, in.Byte());
    const std::uint8_t value = in.Byte();
    vlt3::DisplayProfile& profile = *vlt3::FindActiveDisplayProfile(model_);
    Trace("model edit", std::to_string(what % 13) + " " + eventId + " " + std::to_string(value));
    switch (what % 13) {
      case 0:
        vlt3::SetEventPosition(model_, eventId, value * 0.5);
        break;
      case 1:
        vlt3::DeleteEventById(model_, eventId);
        break;
      case 2: {
        if (Events().size() >= 12) break;
        const char* tracks[] = {"trk-1", "trk-2", "trk-3"};
        vlt3::fuzz::AddEventFromBytes(in, model_, Pick(tracks, value));
        break;
      }
      case 3:
        vlt3::SetEventToken(model_, eventId, Pick(kTokens, value));
        break;
      case 4: {
        const char* cues[] = {"", "cue-1", "cue-2", "cue-3", "cue-4", "cue-5"};
        vlt3::SetEventCueId(model_, eventId, Pick(cues, value));
        break;
      }
      case 5: {
        const char* timecodes[] = {"tc-a", "tc-b", ""};
        vlt3::SetActiveTimecode(model_, Pick(timecodes, value));
        break;
      }
      case 6:
        profile.nativeTextFields = value & 63;
        break;
      case 7:
        profile.nativeLaneMode = value % 2 ? vlt3::NativeProjectionLaneMode::kSharedLane
                                           : vlt3::NativeProjectionLaneMode::kLanePerTrack;
        break;
      case 8:
        profile.nativeEventScope = value % 2 ? vlt3::NativeProjectionEventScope::kActiveTimecode
                                             : vlt3::NativeProjectionEventScope::kAllTimecodes;
        break;
      case 9:
        profile.projectionMode = value % 4 == 0 ? vlt3::EventProjectionMode::kNone
                                                : vlt3::EventProjectionMode::kMarkersAndRegions;
        break;
      case 10:
        vlt3::SetEventState(model_, eventId, static_cast<vlt3::EntityState>(value % 3));
        break;
      case 11: {
        const char* tracks[] = {"trk-1", "trk-2", "trk-3"};
        vlt3::SetTrackState(model_, Pick(tracks, value),
                            static_cast<vlt3::EntityState>(value / 3 % 3));
        break;
      }
      default: {
        const char* timecodes[] = {"tc-a", "tc-b"};
        vlt3::SetTimecodeState(model_, Pick(timecodes, value),
                               static_cast<vlt3::EntityState>(value / 2 % 3));
        break;
      }
    }
    CheckModel(model_);
    ReconcileAndCheck(previous);
  }

  // The user's edits adopted, then the projection brought in line with the model.
  void UserStep() {
    pendingUserEdits_ = false;
    const ShowProject previous = model_;
    const vlt3::reaper::EventNativeProjectionAdoptionResult adopted =
        vlt3::reaper::AdoptEventNativeProjectionMarkerMoves(model_);
    Trace("adoption", adopted.status);
    CheckModel(model_);
    // An event goes only with its marker.
    for (const std::string& eventId : adopted.deletedEventIds) {
      const Event* event = vlt3::FindEvent(previous, eventId);
      CHECK(event != nullptr);
      for (const std::string& guid : vlt3::reaper::FindProjectionGuids(event->bindings)) {
        CHECK(Find(guid) == nullptr);
      }
    }
    CheckForeign(&adopted.returnedForeignMarkerGuids);
    ReconcileAndCheck(previous);
  }

  void ReconcileAndCheck(const ShowProject& previous) {
    const vlt3::reaper::EventNativeProjectionResult result =
        vlt3::reaper::ReconcileEventNativeProjection(
            model_, vlt3::reaper::CollectEventProjectionNativeGuids(previous), {});
    CheckModel(model_);
    CheckForeign(nullptr);
    Trace("reconcile", result.status);
    CHECK(result.status.empty());

    const vlt3::reaper::EventNativeProjectionResult preview =
        vlt3::reaper::PreviewEventNativeProjection(model_, {}, {});
    if (preview.changed) DumpState();
    CHECK(!preview.changed);
    CHECK(preview.status.empty());
    const vlt3::reaper::EventNativeProjectionResult again =
        vlt3::reaper::ReconcileEventNativeProjection(model_, {}, {});
    CHECK(!again.changed);
    CHECK(again.status.empty());
    CheckBindings();

    const std::string before = vlt3::ProjectStateCodec::Serialize(model_);
    for (int round = 0;; ++round) {
      const vlt3::reaper::EventNativeProjectionAdoptionResult idle =
          vlt3::reaper::AdoptEventNativeProjectionMarkerMoves(model_);
      Trace("idle adoption", idle.status);
      if (!idle.status.empty()) DumpState();
      CHECK(!idle.changed);
      CHECK(idle.status.empty());
      CHECK(idle.deletedEventIds.empty() && idle.refusedDeleteEventIds.empty());
      CHECK(idle.movedEventIds.empty() && idle.textEditedEventIds.empty());
      CHECK(idle.rejectedTextEditEventIds.empty());
      CHECK(vlt3::ProjectStateCodec::Serialize(model_) == before);
      if (idle.returnedForeignMarkerGuids.empty()) break;
      // The per-track mode may take a lane holding the user's markers for a track (the shared
      // lane, a retired lane): the first adoption returns them to the ordinary lane, and the
      // projection is at rest again.
      CHECK(round == 0);
      CHECK(vlt3::FindActiveDisplayProfile(model_)->nativeLaneMode ==
            vlt3::NativeProjectionLaneMode::kLanePerTrack);
      CheckForeign(&idle.returnedForeignMarkerGuids);
      CHECK(!vlt3::reaper::PreviewEventNativeProjection(model_, {}, {}).changed);
    }
  }

  // REAPER's lanes and markers and the model's events, when tracing.
  void DumpState() {
    if (!Tracing()) return;
    const std::vector<vlt3::host::HostRulerLane>& lanes = Project().lanes;
    const NativeMarkerRegionGuidSet recorded = vlt3::reaper::CollectRecordedLaneGuids(model_);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      const std::string guid = vlt3::host::FormatGuid(lanes[i].guid);
      std::fprintf(stderr, "  lane %zu \"%s\" hidden %d default %d%s\n", i, lanes[i].name.c_str(),
                   lanes[i].hidden, lanes[i].defaultFor, recorded.count(guid) ? " recorded" : "");
    }
    for (const HostMarker* marker : Project().markers) {
      std::fprintf(stderr, "  marker %s %.17g lane %d \"%s\"%s\n",
                   vlt3::host::FormatGuid(marker->guid).substr(0, 9).c_str(), marker->start,
                   marker->lane, marker->name.c_str(), IsForeign(marker) ? " foreign" : "");
    }
    for (const vlt3::Timecode& timecode : model_.timecodes) {
      for (const vlt3::TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          const std::vector<std::string> guids = vlt3::reaper::FindProjectionGuids(event.bindings);
          const HostMarker* marker = guids.empty() ? nullptr : Find(guids.front());
          std::fprintf(stderr, "  %s at %.17g+%.17g state %d marker %.17g \"%s\" lane %d\n",
                       event.id.c_str(), timecode.offsetSeconds, event.positionSeconds,
                       static_cast<int>(event.state), marker ? marker->start : -1.0,
                       marker ? marker->name.c_str() : "", marker ? marker->lane : -1);
        }
      }
    }
  }

  // Every projected event has a marker of its own, and every marker that is not the user's
  // belongs to a projected event.
  void CheckBindings() {
    const vlt3::DisplayProfile& profile = *vlt3::FindActiveDisplayProfile(model_);
    const bool projecting = profile.projectionMode == vlt3::EventProjectionMode::kMarkersAndRegions;
    std::map<std::string, bool> owners;  // GUID -> whether its event is projected
    for (const vlt3::Timecode& timecode : model_.timecodes) {
      for (const vlt3::TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          const bool projected = projecting && timecode.state != vlt3::EntityState::kDisabled &&
                                 track.state != vlt3::EntityState::kDisabled &&
                                 event.state != vlt3::EntityState::kDisabled;
          const std::vector<std::string> guids = vlt3::reaper::FindProjectionGuids(event.bindings);
          for (const std::string& guid : guids) CHECK(owners.emplace(guid, projected).second);
          if (!projected) continue;
          CHECK(guids.size() == 1);
          const HostMarker* marker = Find(guids.front());
          CHECK(marker != nullptr && !marker->isRegion);
          CHECK(!Project().IsMarkerGuidShared(marker->guid));
        }
      }
    }
    for (const HostMarker* marker : Project().markers) {
      if (IsForeign(marker)) continue;
      const auto owner = owners.find(vlt3::host::FormatGuid(marker->guid));
      CHECK(owner != owners.end() && owner->second);
    }
  }

  // The user's markers are all there as they were left; an adoption may only return one from a
  // projection lane to the ordinary lane.
  void CheckForeign(const std::vector<std::string>* returned) {
    for (auto& [guid, expected] : foreign_) {
      const HostMarker* marker = Find(guid);
      CHECK(marker != nullptr);
      CHECK(marker->isRegion == expected.region && marker->name == expected.name);
      CHECK(marker->start == expected.start && marker->end == expected.end);
      CHECK(marker->color == expected.color && marker->hidden == expected.hidden);
      if (marker->lane == expected.lane) continue;
      CHECK(returned != nullptr && marker->lane == 0 &&
            std::count(returned->begin(), returned->end(), guid) == 1);
      expected.lane = 0;
    }
  }

  vlt3::host::Host host_{vlt3::host::HostOptions{"", vlt3::host::kDefaultAppVersion, 7}};
  ShowProject model_;
  std::map<std::string, ForeignMarker> foreign_;
  bool pendingUserEdits_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{{data, size}};
  Session session;
  session.Play(in);
  return 0;
}
