// Plays bytes as a user's session in REAPER against the window's project load: plain markers and
// regions of the user's added (their names looking like events or not, repeating other markers'
// numbers, places and names), moved, renamed, renumbered, put on other lanes and deleted; the
// projection's markers moved, renamed and deleted; the show edited in the extension and
// committed with its projection; and loads with the window's options. Every load is checked:
// one that succeeds leaves a sound model that was stored as it is (or, not persisting, touched
// neither the store nor REAPER), and a second load right after it changes nothing; one that
// fails leaves the live model alone and says why. Across loads the user's own markers stay as
// they were, a marker imported is one event and never two, and no event goes unless its marker
// was deleted in REAPER or the show was edited.
//
// Input: a setup byte (a stored show or a project without a model, the import switch, REAPER's
// time offset), then one opcode byte per operation and its operands.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
#include "persistence/project_state_store.h"
#include "reaper/action_transactions.h"
#include "reaper/event_projection.h"
#include "reaper/marker_import.h"
#include "reaper/model_load.h"
#include "reaper/reaper_api.h"

namespace {

using vlt3::Event;
using vlt3::ProjectStateCodec;
using vlt3::ProjectStateStore;
using vlt3::ShowProject;
using vlt3::fuzz::CheckModel;
using vlt3::fuzz::EventsOf;
using vlt3::fuzz::ForeignMarker;
using vlt3::fuzz::kNumbers;
using vlt3::fuzz::kTokens;
using vlt3::fuzz::Pick;
using vlt3::fuzz::Reader;
using vlt3::fuzz::Trace;
using vlt3::host::HostMarker;

constexpr const char* kCueNames[] = {"Intro", "", "Verse", "Marker 3", "a b", "\"q\""};
constexpr const char* kTrackNames[] = {"Main", "Lights", "Other", "", "main", "Nope"};

// Everything REAPER shows of a marker, in REAPER's order.
struct MarkerState {
  std::string guid;
  bool region;
  int number;
  double start;
  double end;
  std::string name;
  int color;
  int lane;
  bool hidden;
  bool operator==(const MarkerState&) const = default;
};

// Two model texts alike; when tracing, the lines that differ are told.
bool SameText(const std::string& before, const std::string& after) {
  if (before == after) return true;
  if (vlt3::fuzz::Tracing()) {
    std::size_t from = 0;
    while (from < before.size() && from < after.size()) {
      const std::size_t endBefore = before.find('\n', from);
      const std::size_t endAfter = after.find('\n', from);
      if (before.compare(from, endBefore - from, after, from, endAfter - from) != 0) {
        std::fprintf(stderr, "  was: %s\n  now: %s\n", before.substr(from).c_str(),
                     after.substr(from).c_str());
        break;
      }
      if (endBefore == std::string::npos) break;
      from = endBefore + 1;
    }
  }
  return false;
}

// A model text without what attaching a marker to a timecode changes: the attachments, the
// timecode's bounds it widens, the events' places relative to its start (their times stay) and
// the regions they lie in. Nor how the mirrored markers show: the projection pass between loads
// may name and colour a lane for a track, and a user's marker on it then shows the lane's colour.
std::string WithoutAttachments(const std::string& text) {
  ShowProject model;
  std::string status;
  CHECK(ProjectStateCodec::Deserialize(text, model, status));
  for (vlt3::NativeMarkerRegion& entry : model.native_marker_regions) {
    entry.displayedColor = 0;
    entry.visible = true;
  }
  for (vlt3::Timecode& timecode : model.timecodes) {
    for (vlt3::TimecodeTrack& track : timecode.tracks) {
      for (Event& event : track.events) {
        event.positionSeconds = std::round((event.positionSeconds + timecode.offsetSeconds) * 1e6);
        event.nativeRegionId.clear();
      }
    }
    timecode.offsetSeconds = 0;
    timecode.endSeconds = 0;
    timecode.markerRegionMemberships.clear();
  }
  return ProjectStateCodec::Serialize(model);
}

// Product ids from the window's one counter, as a source that serves every load; or one that
// runs dry after some.
vlt3::ProductIdGenerator CountedIds(const std::shared_ptr<int>& counter, int dryAfter) {
  const int dryAt = dryAfter >= 0 ? *counter + dryAfter : -1;
  return [counter, dryAt]() -> std::optional<std::string> {
    if (dryAt >= 0 && *counter >= dryAt) return std::nullopt;
    const std::string digits = std::to_string(++*counter);
    return "P" + std::string(21 - digits.size(), '0') + digits;
  };
}

class Session {
 public:
  Session() {
    vlt3::reaper::InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    vlt3::reaper::ForgetAllCueOrigins();
  }
  ~Session() {
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    vlt3::reaper::InitAPI(nullptr);
    vlt3::reaper::ForgetAllCueOrigins();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Play(Reader& in) {
    const std::uint8_t setup = in.Byte();
    Project().timeOffset = (setup >> 2) % 4 * 5.0;
    if (setup % 2 == 0) {
      ShowProject show = vlt3::fuzz::BuildShow();
      vlt3::FindActiveDisplayProfile(show)->nativeImportEnabled = setup & 2;
      const vlt3::reaper::ProjectActionCommitReceipt receipt =
          vlt3::reaper::CommitActionCandidateWithEventProjection(show, ShowProject{},
                                                                 "VLT3: Create events");
      CHECK(receipt.committed && receipt.message.empty());
      Load(nullptr);
    } else {
      // The user's markers are there before the project's first load.
      for (int count = in.Byte() % 6; count > 0; --count) AddForeignMarker(in);
      Load(nullptr);
      if (setup & 2) {
        ShowProject candidate = live_;
        vlt3::FindActiveDisplayProfile(candidate)->nativeImportEnabled = true;
        CHECK(vlt3::reaper::CommitActionCandidateWithEventProjection(candidate, live_,
                                                                     "VLT3: Import markers")
                  .committed);
        live_ = std::move(candidate);
      }
    }
    while (!in.Empty()) {
      const std::uint8_t opcode = in.Byte();
      switch (opcode % 9) {
        case 0:
        case 1:
          AddForeignMarker(in);
          break;
        case 2:
          EditForeignMarker(in);
          break;
        case 3:
          EditProjectionMarker(in);
          break;
        case 4:
          EditModel(in);
          break;
        case 5:
          ProjectEvents();
          break;
        default:
          LoadWithOptions(in);
          break;
      }
    }
    Load(nullptr);
  }

 private:
  vlt3::host::HostProject& Project() { return *host_.CurrentProject(); }

  HostMarker* Find(const std::string& guid) { return vlt3::fuzz::FindMarker(Project(), guid); }
  bool IsForeign(const HostMarker* marker) const { return vlt3::fuzz::IsForeign(foreign_, marker); }
  HostMarker* PickMarker(std::uint8_t byte, bool foreign) {
    return vlt3::fuzz::PickMarker(Project(), foreign_, byte, foreign);
  }
  HostMarker* AnyMarker(std::uint8_t byte) {
    const std::vector<HostMarker*>& markers = Project().markers;
    return markers.empty() ? nullptr : markers[byte % markers.size()];
  }
  std::string PickTrackId(const ShowProject& model, std::uint8_t byte) {
    std::vector<std::string> ids;
    for (const vlt3::Timecode& timecode : model.timecodes) {
      for (const vlt3::TimecodeTrack& track : timecode.tracks) ids.push_back(track.id);
    }
    return ids.empty() ? std::string() : ids[byte % ids.size()];
  }

  // A name as a user or the older generation of the product writes an event into a marker:
  // a token in angle brackets, a cue number, a cue name, a track in braces, fade and delay in
  // brackets or as a trailing pair, maybe quoted; or any name a marker could have.
  std::string EventLikeName(Reader& in, const std::string& near) {
    const std::uint8_t shape = in.Byte();
    if (shape % 8 == 7) return vlt3::fuzz::NewName(in, Project(), near);
    const std::uint8_t values = in.Byte();
    std::string name;
    if (shape & 8) name += std::string("<") + Pick(kTokens, values) + "> ";
    if (shape & 16) name += std::string(Pick(kNumbers, values >> 2)) + " ";
    if (shape & 1) name += std::string(Pick(kCueNames, values >> 4)) + " ";
    if (shape & 2) name += std::string("{") + Pick(kTrackNames, values >> 3) + "} ";
    if (shape & 32) name += "[fade=" + std::string(Pick(kNumbers, values >> 1)) + "] ";
    if (shape & 4) name += std::string(Pick(kNumbers, values >> 5)) + "/0.5";
    if (shape & 64) name = '"' + name + '"';
    if (shape & 128) name += in.Text();
    return name;
  }

  // A plain marker or region of the user's, maybe on another marker's place, with its name or
  // number, on another lane or in another colour.
  void AddForeignMarker(Reader& in) {
    const std::uint8_t how = in.Byte();
    const HostMarker* near = AnyMarker(in.Byte());
    const bool region = how % 5 == 0;
    const double start = std::max(0.0, vlt3::fuzz::NewStart(in, Project(), near ? near->start : 0));
    const double length = region ? in.Byte() * 0.25 : 0;
    const std::string name =
        (how & 8) && near ? near->name : EventLikeName(in, near ? near->name : "");
    const int color = (how & 16) ? 0x1000000 | (in.Byte() * 0x010203) : 0;
    HostMarker* added = host_.AddMarker(&Project(), region, start, start + length, name, -1, color);
    if (!added) return;
    if ((how & 32) && near) {
      Project().SetMarkerNumber(added, near->number);
    } else if (how & 64) {
      Project().SetMarkerNumber(added, in.Byte() % 12);
    }
    if (how & 128) added->lane = in.Byte() % static_cast<int>(Project().lanes.size());
    newest_ = vlt3::host::FormatGuid(added->guid);
    Remember(added);
  }

  void EditForeignMarker(Reader& in) {
    const std::uint8_t what = in.Byte();
    HostMarker* marker = PickMarker(in.Byte(), true);
    if (!marker) return;
    switch (what % 6) {
      case 0:
        vlt3::fuzz::MoveMarker(Project(), marker,
                               std::max(0.0, vlt3::fuzz::NewStart(in, Project(), marker->start)));
        break;
      case 1:
        marker->name = (what & 8) ? EventLikeName(in, marker->name)
                                  : vlt3::fuzz::NewName(in, Project(), marker->name);
        break;
      case 2: {
        const HostMarker* other = AnyMarker(in.Byte());
        Project().SetMarkerNumber(marker, (what & 8) && other ? other->number : in.Byte() % 12);
        break;
      }
      case 3:
        marker->lane = in.Byte() % static_cast<int>(Project().lanes.size());
        break;
      case 4:
        marker->color = (what & 8) ? 0 : 0x1000000 | (in.Byte() * 0x030201);
        break;
      default:
        foreign_.erase(vlt3::host::FormatGuid(marker->guid));
        Project().EraseMarker(static_cast<std::size_t>(Project().FindMarkerIndex(marker)));
        return;
    }
    Remember(marker);
  }

  void EditProjectionMarker(Reader& in) {
    const std::uint8_t what = in.Byte();
    HostMarker* marker = PickMarker(in.Byte(), false);
    if (!marker) return;
    switch (what % 3) {
      case 0:
        vlt3::fuzz::MoveMarker(Project(), marker,
                               vlt3::fuzz::NewStart(in, Project(), marker->start));
        break;
      case 1:
        marker->name = vlt3::fuzz::NewName(in, Project(), marker->name);
        break;
      default:
        Project().EraseMarker(static_cast<std::size_t>(Project().FindMarkerIndex(marker)));
        break;
    }
  }

  void Remember(const HostMarker* marker) {
    foreign_[vlt3::host::FormatGuid(marker->guid)] = {
        marker->isRegion, marker->name,  marker->start,  marker->end,
        marker->lane,     marker->color, marker->hidden, marker->number};
  }

  // An edit made in the extension, committed with the projection as an action is; selection
  // changes are the window's own and committed with nothing.
  void EditModel(Reader& in) {
    const std::uint8_t what = in.Byte();
    const std::uint8_t value = in.Byte();
    ShowProject candidate = live_;
    const std::string eventId = vlt3::fuzz::PickEventId(candidate, value);
    vlt3::DisplayProfile* profile = vlt3::FindActiveDisplayProfile(candidate);
    Trace("model edit", std::to_string(what % 12) + " " + eventId + " " + std::to_string(value));
    switch (what % 12) {
      case 0:
        vlt3::SetEventPosition(candidate, eventId, in.Byte() * 0.5);
        break;
      case 1:
        vlt3::DeleteEventById(candidate, eventId);
        break;
      case 2: {
        if (EventsOf(candidate).size() >= 16) return;
        vlt3::fuzz::AddEventFromBytes(in, candidate, PickTrackId(candidate, value));
        break;
      }
      case 3:
        if (profile == nullptr) return;
        profile->nativeImportEnabled = !profile->nativeImportEnabled;
        break;
      case 4:
        if (profile == nullptr) return;
        profile->projectionMode = value % 4 == 0 ? vlt3::EventProjectionMode::kNone
                                                 : vlt3::EventProjectionMode::kMarkersAndRegions;
        break;
      case 5:
        if (profile == nullptr) return;
        profile->nativeLaneMode = value % 2 ? vlt3::NativeProjectionLaneMode::kSharedLane
                                            : vlt3::NativeProjectionLaneMode::kLanePerTrack;
        break;
      case 6:
        vlt3::SetEventState(candidate, eventId, static_cast<vlt3::EntityState>(value % 3));
        break;
      case 7:
        vlt3::SetTrackState(candidate, PickTrackId(candidate, value),
                            static_cast<vlt3::EntityState>(value / 3 % 3));
        break;
      case 8:
        if (candidate.timecodes.empty()) return;
        vlt3::SetActiveTimecode(live_, candidate.timecodes[value % candidate.timecodes.size()].id);
        return;
      case 9:
        vlt3::SetActiveTrack(live_, PickTrackId(live_, value));
        return;
      case 10: {
        const auto events = EventsOf(live_);
        vlt3::SelectionIdSet ids;
        for (std::size_t i = 0; i < events.size() && i < 8; ++i) {
          if (value & (1u << i)) ids.insert(events[i]->id);
        }
        const std::string primary = ids.empty() ? std::string() : *ids.begin();
        live_.selection.SetSelection(vlt3::SelectionEntityKind::kEvent, ids, primary, primary);
        return;
      }
      default:
        if (profile == nullptr) return;
        profile->nativeEventScope = value % 2 ? vlt3::NativeProjectionEventScope::kActiveTimecode
                                              : vlt3::NativeProjectionEventScope::kAllTimecodes;
        break;
    }
    CheckModel(candidate);
    const vlt3::reaper::ProjectActionCommitReceipt receipt =
        vlt3::reaper::CommitActionCandidateWithEventProjection(candidate, live_, "VLT3: Edit");
    Trace("commit", receipt.message);
    CHECK(receipt.committed);
    live_ = std::move(candidate);
    CheckModel(live_);
    CheckForeign(nullptr);
  }

  // The window's projection pass after a load: the model's events written as markers and
  // their bindings stored with no undo point of their own.
  void ProjectEvents() {
    const ShowProject previous = live_;
    const vlt3::reaper::ProjectActionProjectionReceipt receipt =
        vlt3::reaper::ProjectCommittedActionEventProjection(nullptr, live_, previous);
    Trace("projection", receipt.message);
    CHECK(receipt.committed);
    CheckModel(live_);
    CheckForeign(nullptr);
  }

  void LoadWithOptions(Reader& in) {
    const std::uint8_t flags = in.Byte();
    const std::uint8_t more = in.Byte();
    vlt3::reaper::LoadUiProjectModelOptions options;
    options.persistChanges = !(flags & 1);
    options.adoptNativeMarkerMoves = !(flags & 2);
    options.preserveRuntimeState = !(flags & 4);
    options.keepModelWhenStateMissing = flags & 8;
    options.resetCueOrigins = flags & 16;
    if (flags & 32) options.productIdGenerator = CountedIds(ids_, more & 1 ? more >> 1 : -1);
    if (flags & 64 && !newest_.empty()) options.pendingNativeGuids.insert(newest_);
    // The stored model lost, as in a project file saved without it.
    if (more & 128) ProjectStateStore::ClearProjectState(nullptr);
    if (flags & 128) {
      if (const HostMarker* marker = AnyMarker(more)) {
        options.pendingNativeGuids.insert(vlt3::host::FormatGuid(marker->guid));
      }
    }
    Load(&options);
  }

  std::vector<MarkerState> Markers() {
    std::vector<MarkerState> states;
    for (const HostMarker* marker : Project().markers) {
      states.push_back({vlt3::host::FormatGuid(marker->guid), marker->isRegion, marker->number,
                        marker->start, marker->end, marker->name, marker->color, marker->lane,
                        marker->hidden});
    }
    return states;
  }
  // The stored model's text; empty when the project holds none.
  static std::string StoredText() {
    ShowProject stored;
    std::string status;
    bool missing = false;
    CHECK(ProjectStateStore::Load(nullptr, stored, status, &missing));
    return missing ? std::string() : ProjectStateCodec::Serialize(stored);
  }

  // Without options, a load as the window's poll makes it.
  void Load(vlt3::reaper::LoadUiProjectModelOptions* given) {
    vlt3::reaper::LoadUiProjectModelOptions defaults;
    vlt3::reaper::LoadUiProjectModelOptions* options = given != nullptr ? given : &defaults;
    std::vector<std::string> heldBack;
    bool importChanged = false;
    options->heldBackNativeGuids = &heldBack;
    options->nativeImportChanged = &importChanged;
    const bool persist = options->persistChanges;
    const bool adopt = persist && options->adoptNativeMarkerMoves;
    const std::string storedBefore = StoredText();
    const std::string liveBefore = ProjectStateCodec::Serialize(live_);
    const std::vector<MarkerState> markersBefore = Markers();
    const std::size_t undoBefore = Project().undo.size();
    ShowProject stored;
    if (!storedBefore.empty()) {
      std::string status;
      CHECK(ProjectStateCodec::Deserialize(storedBefore, stored, status));
    }
    const vlt3::reaper::NativeMarkerRegionGuidSet projectionLanes =
        vlt3::reaper::CollectRecordedLaneGuids(stored);

    DumpState();
    std::string message;
    const bool loaded = vlt3::reaper::LoadUiProjectModel(live_, &message, options);
    Trace(loaded ? "load" : "load failed", message);
    CHECK(Project().undo.size() == undoBefore);
    if (!loaded) {
      CHECK(!message.empty());
      CHECK(ProjectStateCodec::Serialize(live_) == liveBefore);
      CHECK(StoredText() == storedBefore);
      CHECK(Markers() == markersBefore);
      return;
    }
    CheckModel(live_);
    const std::string liveText = ProjectStateCodec::Serialize(live_);
    const bool keptLive = options->keepModelWhenStateMissing && storedBefore.empty();
    if (persist) {
      CHECK(SameText(liveText, StoredText()));
    } else {
      CHECK(StoredText() == storedBefore);
      CHECK(Markers() == markersBefore);
    }
    CheckForeign(adopt ? &projectionLanes : nullptr);
    CheckImports();
    if (!storedBefore.empty() && !keptLive) CheckEventsKept(stored);

    // What the load took into the model is written back to REAPER by the window's projection
    // pass; the projection of one event may show what an edit of another changed.
    bool changed = liveText != storedBefore || importChanged;
    if (!persist && changed) return;
    std::string text = liveText;
    if (changed) {
      ProjectEvents();
      text = ProjectStateCodec::Serialize(live_);
    }
    // A project that lost its model gets the live model back untouched, and the next load
    // does a load's work; or it gets a new model, whose mirror leaves out the markers the live
    // model projected only while the live model knows them: the next load mirrors them as the
    // user's.
    const bool unmirrored =
        storedBefore.empty() &&
        (keptLive ||
         liveBefore.find(vlt3::reaper::kProjectionMarkerGuidBinding) != std::string::npos);
    // Nothing changed in REAPER since: a load after one that changed nothing changes nothing.
    // One that changed the model may leave the next a little to do, as its mirror and import
    // ran before its adoption, whose moves may widen a timecode: the mirror then attaches the
    // markers the timecode now touches, and the import takes a marker it skipped before.
    for (int round = 0;; ++round) {
      const std::vector<MarkerState> markersAfter = Markers();
      const std::size_t undoAfter = Project().undo.size();
      ShowProject before;
      std::string status;
      CHECK(ProjectStateCodec::Deserialize(text, before, status));
      std::string again;
      const bool reloaded = vlt3::reaper::LoadUiProjectModel(live_, &again, options);
      Trace("next load", again);
      if (!reloaded) {
        // Only an id source that ran dry fails a load of nothing new, and changes nothing.
        CHECK(options->productIdGenerator &&
              again == "Product identity source failed during native marker import");
        CHECK(ProjectStateCodec::Serialize(live_) == text && Markers() == markersAfter);
        break;
      }
      const bool markersKept = Markers() == markersAfter;
      CHECK(Project().undo.size() == undoAfter);
      const std::string now = ProjectStateCodec::Serialize(live_);
      CHECK(StoredText() == (persist ? now : storedBefore));
      if (now == text && !importChanged && markersKept) break;
      CHECK(round < 3 && (changed || unmirrored));
      // A load that took marker edits in projects them at once (the other markers of a moved
      // group or a renamed cue follow); one that took nothing leaves REAPER alone.
      CHECK(markersKept || unmirrored || now != text);
      CHECK(importChanged || unmirrored ||
            SameText(WithoutAttachments(text), WithoutAttachments(now)));
      CheckModel(live_);
      CheckImports();
      const vlt3::reaper::NativeMarkerRegionGuidSet lanes =
          vlt3::reaper::CollectRecordedLaneGuids(before);
      CheckForeign(&lanes);
      CheckEventsKept(before);
      ProjectEvents();
      text = ProjectStateCodec::Serialize(live_);
    }
  }

  // REAPER's lanes and markers, when tracing.
  void DumpState() {
    if (!vlt3::fuzz::Tracing()) return;
    const std::vector<vlt3::host::HostRulerLane>& lanes = Project().lanes;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      std::fprintf(stderr, "  lane %zu \"%s\" colour %x hidden %d default %d\n", i,
                   lanes[i].name.c_str(), lanes[i].color, lanes[i].hidden, lanes[i].defaultFor);
    }
    for (const HostMarker* marker : Project().markers) {
      std::fprintf(stderr, "  %s %s %d %.17g-%.17g lane %d colour %x \"%s\"%s\n",
                   marker->isRegion ? "region" : "marker",
                   vlt3::host::FormatGuid(marker->guid).substr(0, 9).c_str(), marker->number,
                   marker->start, marker->end, marker->lane, marker->color, marker->name.c_str(),
                   IsForeign(marker) ? " foreign" : "");
    }
  }

  // Every marker imported is bound to one event.
  void CheckImports() {
    std::set<std::string> imported;
    for (const Event* event : EventsOf(live_)) {
      for (const vlt3::ExternalBinding& binding : event->bindings) {
        if (binding.type == vlt3::reaper::kNativeMarkerImportGuidBinding) {
          CHECK(imported.insert(binding.value).second);
        }
      }
    }
  }

  // An event of the stored model goes only with its projection marker.
  void CheckEventsKept(const ShowProject& stored) {
    for (const Event* event : EventsOf(stored)) {
      if (vlt3::FindEvent(live_, event->id) != nullptr) continue;
      const std::vector<std::string> guids = vlt3::reaper::FindProjectionGuids(event->bindings);
      if (vlt3::fuzz::Tracing()) std::fprintf(stderr, "event %s gone\n", event->id.c_str());
      CHECK(!guids.empty());
      for (const std::string& guid : guids) CHECK(Find(guid) == nullptr);
    }
  }

  // The user's markers are all there as they were left; an adoption may only return one from a
  // projection lane to the ordinary lane.
  void CheckForeign(const vlt3::reaper::NativeMarkerRegionGuidSet* projectionLanes) {
    for (auto& [guid, expected] : foreign_) {
      const HostMarker* marker = Find(guid);
      CHECK(marker != nullptr);
      CHECK(marker->isRegion == expected.region && marker->name == expected.name);
      CHECK(marker->start == expected.start && marker->end == expected.end);
      CHECK(marker->color == expected.color && marker->hidden == expected.hidden);
      CHECK(marker->number == expected.number);
      if (marker->lane == expected.lane) continue;
      CHECK(projectionLanes != nullptr && marker->lane == 0 && expected.lane > 0 &&
            expected.lane < static_cast<int>(Project().lanes.size()) &&
            projectionLanes->contains(vlt3::host::FormatGuid(
                Project().lanes[static_cast<std::size_t>(expected.lane)].guid)));
      expected.lane = 0;
    }
  }

  vlt3::host::Host host_{vlt3::host::HostOptions{"", vlt3::host::kDefaultAppVersion, 11}};
  ShowProject live_ = ShowProject::CreateEmpty();
  std::map<std::string, ForeignMarker> foreign_;
  std::string newest_;
  std::shared_ptr<int> ids_ = std::make_shared<int>(0);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{{data, size}};
  Session session;
  session.Play(in);
  return 0;
}
