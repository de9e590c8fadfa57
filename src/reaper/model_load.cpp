/*
 * Loads the stored show model of a project, brings it in line with REAPER's markers and then puts
 * it in place of the live model. The work is done on a candidate: the store is read, markers are
 * mirrored and imported, runtime state is carried over from the live model, marker edits are
 * adopted, and a changed result is saved. The live model is replaced only after the last step that
 * can fail. A table that outlives the single load remembers for which events each project's cues
 * were made, as the loaded model is given that knowledge from there.
 */
#include "reaper/model_load.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/structure_creation.h"
#include "persistence/project_state_store.h"
#include "reaper/event_projection.h"
#include "reaper/marker_import.h"
#include "reaper/native_markers.h"
#include "reaper/projection_adoption.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"
#include "reaper/reaper_functions.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

// Length in seconds of the first timecode when its own bounds give no positive length.
constexpr double kBootstrapTimecodeSeconds = 3600.0;

// The origins of one project's cues and what tells that another project file came into the
// same handle since.
struct ProjectCueOrigins {
  // Cue id -> the ids of the event it was made for, the latest last: a move between tracks gives
  // the event a new id, and an undo of the move brings the old one back.
  std::map<std::string, std::vector<std::string>> origins;
  // False until the first load through this handle. Without it the empty defaults below would look
  // like another file that has been replaced.
  bool seen = false;
  std::uint64_t fileLoadRevision = 0;
  std::string path;
  std::string projectId;
};

// Shared by all loads of the process, so switching between project tabs can bring back the origins
// of each one.
struct CueOriginTable {
  std::map<ReaProject*, ProjectCueOrigins> byProject;
  // The project the live model was last loaded from; its cues' origins are recorded there.
  ReaProject* liveProject = nullptr;
};

CueOriginTable& Origins() {
  static CueOriginTable table;
  return table;
}

// Makes an empty entry for a handle not seen before. References into the map stay valid when other
// entries are added, which LoadUiProjectModel needs: it holds one entry while it may create a
// second.
ProjectCueOrigins& CueOriginsForProject(ReaProject* project) {
  return Origins().byProject[project];
}

// The open projects and their file paths; nothing without REAPER's enumeration.
std::optional<std::map<ReaProject*, std::string>> ListOpenProjects() {
  // No list is different from an empty one: callers then know nothing about which projects are
  // open and must forget none.
  if (!g_reaper.EnumProjects) return std::nullopt;
  std::map<ReaProject*, std::string> open;
  std::vector<char> path(kReaperTextBufferSize, '\0');
  for (int index = 0;; ++index) {
    // Cleared for each project, so a path left from the previous one cannot be taken for this
    // one's.
    std::fill(path.begin(), path.end(), '\0');
    ReaProject* project = g_reaper.EnumProjects(index, path.data(), kReaperTextBufferSize);
    if (project == nullptr) break;
    open.emplace(project, std::string(path.data()));
  }
  return open;
}

// A null project means the current one. The origin table needs the real handle as its key, while
// the store is given the project as requested.
ReaProject* ResolveProjectHandle(ReaProject* project) {
  return project != nullptr ? project : GetCurrentProjectHandle();
}

// Handles that name no open project are forgotten, so a handle REAPER hands out again never
// brings along another project's cue ids.
void PruneClosedProjects(const std::optional<std::map<ReaProject*, std::string>>& open) {
  if (!open) return;
  CueOriginTable& table = Origins();
  std::erase_if(table.byProject, [&](const auto& entry) { return !open->contains(entry.first); });
  // The live project must not name a closed handle either; the next load then treats the live
  // model as belonging to the project it loads.
  if (table.liveProject != nullptr && !open->contains(table.liveProject)) {
    table.liveProject = nullptr;
  }
}

// Adds the live cues' event ids to the entry without removing cues the live model lacks, so an
// undo that brings a cue back still finds its origin.
void RecordLiveOrigins(const ShowProject& live, ProjectCueOrigins& entry) {
  for (const Sequence& sequence : live.sequences) {
    for (const Cue& cue : sequence.cues) {
      if (cue.madeForEventId.empty()) continue;
      std::vector<std::string>& ids = entry.origins[cue.id];
      if (!ids.empty() && ids.back() == cue.madeForEventId) continue;
      // An id seen before moves to the end instead of being listed twice: with e1, e2 recorded and
      // e1 current again after an undo, the list becomes e2, e1.
      std::erase(ids, cue.madeForEventId);
      ids.push_back(cue.madeForEventId);
    }
  }
}

// Joins the parts with "; "; an empty part adds no separator.
void AppendStatusMessage(std::string& message, const std::string& text) {
  if (text.empty()) return;
  if (!message.empty()) message += "; ";
  message += text;
}

// Two imported and three skipped give "Imported 2 native marker event(s); skipped 3 native
// marker(s)". With both counts at zero the text is empty and adds nothing to the status.
std::string FormatNativeImportStatus(const NativeMarkerEventImportResult& result) {
  std::string text;
  if (result.importedCount >= 1) {
    text = "Imported " + std::to_string(result.importedCount) + " native marker event(s)";
  }
  if (result.skippedCount >= 1) {
    AppendStatusMessage(text,
                        "skipped " + std::to_string(result.skippedCount) + " native marker(s)");
  }
  return text;
}

std::vector<NativeMarkerRegion> ReadObservedNativeMarkerRegions(
    const std::vector<NativeMarkerRegionProperties>& properties) {
  std::vector<NativeMarkerRegion> observed;
  observed.reserve(properties.size());
  // Holds views of the GUIDs in `properties`, which outlives the set.
  std::unordered_set<std::string_view> seen;
  seen.reserve(properties.size());
  for (const NativeMarkerRegionProperties& item : properties) {
    // The GUID is entered as the last of the tests, so an unusable reading does not claim it and a
    // later good one with the same GUID is still taken. Of several good ones the first wins.
    if (item.guid.empty() || !std::isfinite(item.start) || item.start < 0 ||
        !std::isfinite(item.end) || item.end < item.start || !seen.insert(item.guid).second) {
      continue;
    }
    NativeMarkerRegion& entry = observed.emplace_back();
    entry.guid = item.guid;
    entry.kind = item.kind;
    entry.name = item.name;
    entry.displayNumber = item.number;
    entry.startSeconds = item.start;
    // A marker has no length, so its end is set to its start whatever was read.
    entry.endSeconds = item.kind == NativeMarkerRegionKind::kMarker ? item.start : item.end;
    entry.customColor = item.customColor;
    entry.displayedColor = item.displayedColor;
    entry.laneNumber = item.laneNumber;
    entry.hidden = item.hidden;
    entry.visible = item.visible;
    entry.uiSelected = item.uiSelected;
  }
  return observed;
}

// Ids of every record a selection kind can name.
struct ModelIds {
  // Views of the model's own id strings, so the records must stay in place while this object is
  // used.
  std::unordered_set<std::string_view> byKind[kSelectionEntityKindCount];

  explicit ModelIds(const ShowProject& model) {
    auto add = [this](SelectionEntityKind kind, const std::string& id) {
      byKind[SelectionModel::Index(kind)].insert(id);
    };
    for (const Timecode& timecode : model.timecodes) {
      add(SelectionEntityKind::kTimecode, timecode.id);
      for (const TimeRange& range : timecode.ranges) add(SelectionEntityKind::kRegion, range.id);
      for (const TimecodeTrack& track : timecode.tracks) {
        add(SelectionEntityKind::kTrack, track.id);
        for (const Event& event : track.events) add(SelectionEntityKind::kEvent, event.id);
      }
    }
    for (const NativeMarkerRegion& entry : model.native_marker_regions) {
      add(SelectionEntityKind::kNativeMarkerRegion, entry.id);
    }
    for (const Sequence& sequence : model.sequences) {
      add(SelectionEntityKind::kSequence, sequence.id);
      for (const Cue& cue : sequence.cues) add(SelectionEntityKind::kCue, cue.id);
    }
  }
  SelectionIdSet Existing(SelectionEntityKind kind, const SelectionIdSet& ids) const {
    const auto& known = byKind[SelectionModel::Index(kind)];
    SelectionIdSet kept;
    for (const std::string& id : ids) {
      if (known.contains(id)) kept.insert(kept.end(), id);
    }
    return kept;
  }
};

// When none of the copied ids exists any more, the loaded model's own selection of this kind is
// left alone instead of being emptied.
void RestoreSelectionBucket(ShowProject& model, const SelectionModel& copied, const ModelIds& ids,
                            SelectionEntityKind kind) {
  SelectionIdSet kept = ids.Existing(kind, copied.SelectedIds(kind));
  if (kept.empty()) return;
  model.selection.SetSelection(kind, std::move(kept), copied.PrimaryId(kind),
                               copied.AnchorId(kind));
}

// Carries the live selection over to the loaded model, limited to records that still exist there.
// Events are set even when none is left, unlike the other kinds. With an event selected, the
// cascade is run from it and the copied cue selection is not used; cues are restored directly only
// when there is no primary event.
void RestoreSelection(ShowProject& model, const SelectionModel& copied) {
  const ModelIds ids(model);
  for (const SelectionEntityKind kind :
       {SelectionEntityKind::kTimecode, SelectionEntityKind::kRegion,
        SelectionEntityKind::kNativeMarkerRegion, SelectionEntityKind::kTrack,
        SelectionEntityKind::kSequence}) {
    RestoreSelectionBucket(model, copied, ids, kind);
  }
  model.selection.SetSelection(
      SelectionEntityKind::kEvent,
      ids.Existing(SelectionEntityKind::kEvent, copied.SelectedIds(SelectionEntityKind::kEvent)),
      copied.PrimaryId(SelectionEntityKind::kEvent), copied.AnchorId(SelectionEntityKind::kEvent));
  const std::string primary = model.selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
  if (!primary.empty()) {
    const std::string& anchor = model.selection.AnchorId(SelectionEntityKind::kEvent);
    // The anchor is preferred as the starting point; the primary event serves when no anchor is
    // set.
    ApplyEventSelectionCascade(model, model.selection, anchor.empty() ? primary : anchor);
  } else {
    RestoreSelectionBucket(model, copied, ids, SelectionEntityKind::kCue);
  }
  model.selection.SetFocusedSurface(copied.FocusedSurface());
}

// Acts only when neither a track nor a sequence is selected, and takes the first track of the
// first timecode that has one. It must run after the selection has been restored, or it would
// stand in for a selection about to come back.
void RestoreDefaultRuntimeTrackSelection(ShowProject& model) {
  if (!model.selection.EffectivePrimaryId(SelectionEntityKind::kTrack).empty() ||
      !model.selection.EffectivePrimaryId(SelectionEntityKind::kSequence).empty()) {
    return;
  }
  for (const Timecode& timecode : model.timecodes) {
    if (!timecode.tracks.empty()) {
      // The id is copied because the call edits the model the reference points into.
      SetActiveTrack(model, std::string(timecode.tracks.front().id));
      return;
    }
  }
}

// Remembered ids are taken over only where their record still exists, a cue within the same
// sequence and a track within the same timecode. Anything else keeps what the load gave it.
void RestoreRememberedState(ShowProject& model,
                            const std::vector<std::pair<std::string, std::string>>& cues,
                            const std::vector<std::pair<std::string, std::string>>& tracks,
                            const std::map<std::string, std::vector<std::string>>& origins) {
  for (const auto& [sequenceId, cueId] : cues) {
    Sequence* sequence = FindSequence(model, sequenceId);
    if (sequence != nullptr && FindCueInSequence(*sequence, cueId) != nullptr) {
      sequence->rememberedCueId = cueId;
    }
  }
  for (const auto& [timecodeId, trackId] : tracks) {
    Timecode* timecode = FindTimecode(model, timecodeId);
    if (timecode == nullptr) continue;
    for (const TimecodeTrack& track : timecode->tracks) {
      if (track.id == trackId) {
        timecode->rememberedTrackId = trackId;
        break;
      }
    }
  }
  if (origins.empty()) return;
  // Only a cue whose event changed its id needs to know which ids the model holds.
  std::unordered_set<std::string_view> eventIds;
  // With a single id per cue the set stays empty, the search below finds nothing and the last id
  // is used, which is that single one.
  if (std::any_of(origins.begin(), origins.end(),
                  [](const auto& entry) { return entry.second.size() > 1; })) {
    for (const Timecode& timecode : model.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) eventIds.insert(event.id);
      }
    }
  }
  for (Sequence& sequence : model.sequences) {
    for (Cue& cue : sequence.cues) {
      const auto found = origins.find(cue.id);
      if (found == origins.end() || found->second.empty()) continue;
      // The latest id the loaded model holds; an event it lacks leaves the latest.
      const std::vector<std::string>& ids = found->second;
      // Searches from the latest id backwards: with e1, e2 recorded and a loaded model that holds
      // e1 alone, as after undoing a move, the cue gets e1.
      const auto held = std::find_if(ids.rbegin(), ids.rend(),
                                     [&](const std::string& id) { return eventIds.contains(id); });
      cue.madeForEventId = held != ids.rend() ? *held : ids.back();
    }
  }
}

// Keeps the mirror's entries of markers the reading could not reach, with their state, track
// and memberships, instead of letting the reconcile take them for deleted ones.
void KeepUnreadEntries(const ShowProject& model,
                       const std::vector<NativeMarkerRegionProperties>& read,
                       std::vector<NativeMarkerRegion>& kept) {
  std::unordered_set<std::string_view> readGuids;
  readGuids.reserve(read.size());
  for (const NativeMarkerRegionProperties& item : read) readGuids.insert(item.guid);
  for (const NativeMarkerRegion& entry : model.native_marker_regions) {
    // An entry whose GUID was read is left to the reading, so the two lists do not both supply it.
    if (!entry.guid.empty() && !readGuids.contains(entry.guid)) kept.push_back(entry);
  }
}

// An error comes before everything else, and a run that skipped nothing reports nothing.
std::string MirrorStatus(const NativeMarkerRegionReconcileResult& result) {
  if (!result.error.empty()) return "Native marker/region mirror not updated: " + result.error;
  return result.skippedCount > 0 ? result.status : std::string();
}

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string* message, std::string text) {
  if (message != nullptr) *message = std::move(text);
  return false;
}

}  // namespace

// Resets the live project along with the entries, so the next load starts as if none had gone
// before.
void ForgetAllCueOrigins() { Origins() = CueOriginTable{}; }

// Null options mean: preserve the runtime state, save changes and adopt marker moves. On false the
// live model is as it was, because the edits go to a copy; the origin table may have been updated
// by then.
bool LoadUiProjectModel(ShowProject& live, std::string* message,
                        const LoadUiProjectModelOptions* options) {
  if (options != nullptr && options->nativeImportChanged != nullptr) {
    *options->nativeImportChanged = false;
  }
  // Taken now, since the selection is needed after the candidate has been loaded and changed.
  const SelectionModel copiedSelection = live.selection;
  const bool preserve = options == nullptr || options->preserveRuntimeState;
  const bool persist = options == nullptr || options->persistChanges;
  // A load that starts afresh (another project, a first load, a restored state) knows nothing of
  // what happened to REAPER's markers before it, so it trusts no reading kept from then.
  if (!preserve) DropKeptNativeMarkerRegionReadings();
  std::vector<std::pair<std::string, std::string>> rememberedCues;
  std::vector<std::pair<std::string, std::string>> rememberedTracks;
  if (preserve) {
    for (const Sequence& sequence : live.sequences) {
      if (!sequence.rememberedCueId.empty()) {
        rememberedCues.emplace_back(sequence.id, sequence.rememberedCueId);
      }
    }
    for (const Timecode& timecode : live.timecodes) {
      if (!timecode.rememberedTrackId.empty()) {
        rememberedTracks.emplace_back(timecode.id, timecode.rememberedTrackId);
      }
    }
  }
  if (!ProjectStateStore::IsAvailable()) return Fail(message, "Project model unavailable");

  // Null here stands for the current project and is passed on as such to the store.
  ReaProject* requested = options != nullptr ? options->project : nullptr;
  ReaProject* project = ResolveProjectHandle(requested);
  ShowProject candidate = live;
  // Markers the live model projects its events through. The stored model may not know them, and
  // without this set they could be taken for the user's own markers.
  const NativeMarkerRegionGuidSet liveProjectionGuids = CollectEventProjectionNativeGuids(live);

  std::string loadStatus;
  bool noStoredModel = false;
  if (!ProjectStateStore::Load(requested, candidate, loadStatus, &noStoredModel)) {
    return Fail(message, loadStatus.empty() ? "Project model load failed" : loadStatus);
  }

  // Cue origins: the project's own table entry, forgotten when another project file came into
  // its handle; the live model's origins go to the project it was loaded from.
  const auto openProjects = ListOpenProjects();
  // Must come before the reference to this project's entry is taken, because pruning may erase
  // entries.
  PruneClosedProjects(openProjects);
  CueOriginTable& table = Origins();
  ProjectCueOrigins& origins = CueOriginsForProject(project);
  const std::uint64_t fileLoadRevision = ProjectStateStore::ProjectFileLoadRevision();
  std::string path;
  if (openProjects) {
    const auto found = openProjects->find(project);
    if (found != openProjects->end()) path = found->second;
  }
  // A project load happened somewhere since; it was into this handle when the handle now
  // holds another file, no model at all, or another model.
  const bool fileLoadedInto =
      origins.seen && origins.fileLoadRevision != fileLoadRevision &&
      (origins.path != path || noStoredModel || origins.projectId != candidate.project_id);
  // An example: the load revision rose from 4 to 5, but path and project id are the same and a
  // model is stored. The file then went into another tab, and the origins of this one are kept.
  if (fileLoadedInto || (options != nullptr && options->resetCueOrigins)) origins.origins.clear();
  // Another file opened into the tab the live model came from.
  const bool otherFileInTab =
      origins.seen && origins.fileLoadRevision != fileLoadRevision && origins.path != path;
  // Before the first successful load no project is recorded, so the live model is counted as this
  // project's.
  ReaProject* liveProject = table.liveProject != nullptr ? table.liveProject : project;
  // When another file has replaced the one the live model came from, its cues belong to the old
  // file and must not enter the list just cleared. In a change of tabs the handles differ, and the
  // origins go to the tab being left.
  if (!(fileLoadedInto && liveProject == project)) {
    RecordLiveOrigins(live, CueOriginsForProject(liveProject));
  }
  // Brought up to date after the comparisons above, which need the values of the previous load.
  origins.seen = true;
  origins.fileLoadRevision = fileLoadRevision;
  origins.path = path;

  // The live model is kept only for the project file it came from: another project never gets
  // a copy of its show.
  if (noStoredModel && options != nullptr && options->keepModelWhenStateMissing &&
      liveProject == project && !otherFileInTab) {
    // A load that may not save reports the missing state and writes nothing.
    if (!persist) {
      if (message != nullptr) *message = "Project model state missing; preserved current model";
      return true;
    }
    std::string saveStatus;
    // Saves the live model, not the candidate: the store held no model for the candidate to take.
    if (!ProjectStateStore::Save(requested, live, saveStatus)) {
      return Fail(message, saveStatus.empty()
                               ? "Project model state missing; failed to restore current model"
                               : saveStatus);
    }
    if (message != nullptr) *message = "Project model state missing; restored current model";
    return true;
  }
  const bool bootstrap = noStoredModel;
  // Refused before any default structure is made, so the live model stays and a later load can do
  // the bootstrap.
  if (bootstrap && options != nullptr && options->deferBootstrapDuringSync) {
    return Fail(message, "Project model bootstrap deferred while an MA session is in flight");
  }

  ShowProject& loaded = candidate;
  // The marker and time offset reads go to the current project only.
  const bool readsReaper = IsCurrentProject(requested);
  bool changed = false;
  // Before anything compares REAPER's markers with the timecodes. The stored text cannot tell
  // which native region holds an event without this offset, so the regions are settled here.
  if (readsReaper) {
    // The offset must be set before the memberships are refreshed, because they are worked out
    // from it.
    loaded.native_time_offset_seconds = GetProjectStartOffset(false, 0.0);
    changed = RefreshEventNativeRegionMemberships(loaded);
  }
  const bool markerApi = readsReaper && IsNativeMarkerRegionApiAvailable();
  // Stays false when the markers are not read at all, so that case is not mistaken for a complete
  // reading without markers.
  bool allRead = false;
  std::vector<NativeMarkerRegionProperties> reaperMarkers;
  if (markerApi) reaperMarkers = EnumerateNativeMarkerRegions(&allRead);
  // Made only when the caller supplies an id generator; without one the edits below use their
  // forms that take no context.
  std::optional<ModelMutationContext> context;
  if (options != nullptr && options->productIdGenerator) {
    context.emplace(loaded, options->productIdGenerator);
  }
  std::string mirrorStatus;
  std::optional<NativeMarkerEventImportResult> import;
  // Filled only when an import changed the model; the adoption step uses it to compare marker
  // texts.
  std::optional<ShowProject> beforeImport;

  // Two sets are kept apart: the loaded model's own projection markers, and those joined with the
  // live model's. The filter below treats a marker differently when only the live model projects
  // through it.
  const NativeMarkerRegionGuidSet loadedProjectionGuids = CollectEventProjectionNativeGuids(loaded);
  NativeMarkerRegionGuidSet projectionGuids = loadedProjectionGuids;
  projectionGuids.insert(liveProjectionGuids.begin(), liveProjectionGuids.end());

  if (bootstrap) {
    const bool created = context ? EnsureDefaultProjectStructure(loaded, *context)
                                 : EnsureDefaultProjectStructure(loaded);
    // No structure and still no timecode, with a context in use, is taken as a failure of the id
    // source. Not having created anything is fine when a timecode exists.
    if (context && !created && loaded.timecodes.empty()) {
      return Fail(message, "Product identity source failed while bootstrapping the project");
    }
    changed = created || changed;
    if (!loaded.timecodes.empty()) {
      const Timecode& first = loaded.timecodes.front();
      const double startOffset =
          readsReaper ? GetProjectStartOffset(false, first.offsetSeconds) : first.offsetSeconds;
      // A start offset that is negative or not finite is replaced by the timecode's own. The
      // length is kept: bounds of 0 to 600 with a project start of 3600 become 3600 to 4200.
      const double offset =
          std::isfinite(startOffset) && startOffset >= 0 ? startOffset : first.offsetSeconds;
      const double length = first.endSeconds > first.offsetSeconds
                                ? first.endSeconds - first.offsetSeconds
                                : kBootstrapTimecodeSeconds;
      // The id is passed as a copy because `first` refers into the model being edited.
      changed = SetTimecodeBounds(loaded, std::string(first.id), offset, offset + length, false)
                    .changed ||
                changed;
    }
    if (markerApi) {
      std::vector<NativeMarkerRegion> observed = ReadObservedNativeMarkerRegions(reaperMarkers);
      if (!projectionGuids.empty()) {
        // The mirror holds the user's markers; those written for events are left out of it.
        std::erase_if(observed, [&](const NativeMarkerRegion& entry) {
          return projectionGuids.contains(entry.guid);
        });
      }
      const NativeMarkerRegionReconcileResult mirrored =
          ReconcileNativeMarkerRegions(loaded, observed);
      changed = mirrored.changed || changed;
      mirrorStatus = MirrorStatus(mirrored);
      if (!loaded.timecodes.empty()) {
        const std::string firstId = loaded.timecodes.front().id;
        // In a new project the first timecode takes in all markers the mirror now holds from this
        // reading. The ids are copied, since each call edits the model they come from.
        for (const NativeMarkerRegion& entry : observed) {
          if (const NativeMarkerRegion* held = FindNativeMarkerRegionByGuid(loaded, entry.guid)) {
            changed =
                AddNativeMarkerRegionToTimecode(loaded, firstId, std::string(held->id)).changed ||
                changed;
          }
        }
      }
    }
  } else if (markerApi) {
    std::vector<NativeMarkerRegion> observed = ReadObservedNativeMarkerRegions(reaperMarkers);
    // The reference keeps the set alive even when there are no options and an empty temporary is
    // used.
    const auto& pending =
        options != nullptr ? options->pendingNativeGuids : std::set<std::string, std::less<>>{};
    if (!projectionGuids.empty() || !pending.empty()) {
      std::erase_if(observed, [&](const NativeMarkerRegion& entry) {
        // A marker that only the live model projects through while the loaded one mirrors it
        // (an undone conversion) is the user's again: dropping it would lose its entry.
        if (loadedProjectionGuids.contains(entry.guid)) return true;
        if (projectionGuids.contains(entry.guid)) {
          return FindNativeMarkerRegionByGuid(loaded, entry.guid) == nullptr;
        }
        // A pending marker the mirror already knows passes through. One it does not know is held
        // back from mirror and import alike, and its GUID is reported to the caller if a list was
        // given.
        if (!pending.contains(entry.guid) ||
            FindNativeMarkerRegionByGuid(loaded, entry.guid) != nullptr) {
          return false;
        }
        if (options->heldBackNativeGuids != nullptr) {
          options->heldBackNativeGuids->push_back(entry.guid);
        }
        return true;
      });
    }
    // A separate copy, because entries kept for unread markers may go to the mirror but must not
    // reach the import, which works on what was really read.
    std::vector<NativeMarkerRegion> mirroredInput = observed;
    if (!allRead) KeepUnreadEntries(loaded, reaperMarkers, mirroredInput);
    const NativeMarkerRegionReconcileResult mirrored =
        ReconcileNativeMarkerRegions(loaded, mirroredInput);
    changed = mirrored.changed || changed;
    mirrorStatus = MirrorStatus(mirrored);

    if (const DisplayProfile* profile = FindActiveDisplayProfile(loaded)) {
      NativeMarkerRegionGuidSet excluded = projectionGuids;
      excluded.insert(pending.begin(), pending.end());
      // Copied because a successful import replaces the whole model, and the profile would go with
      // it.
      const DisplayProfile profileCopy = *profile;
      const double startOffset = GetProjectStartOffset(false, 0.0);
      // The projection's markers still carry the texts written before the import.
      if (profileCopy.nativeImportEnabled) beforeImport = loaded;
      import = context ? ImportNativeMarkersAsEvents(loaded, *context, observed, profileCopy,
                                                     excluded, startOffset)
                       : ImportNativeMarkersAsEvents(loaded, observed, profileCopy, excluded,
                                                     startOffset);
      // Leaves before anything is saved or handed to the live model, so the mirror changes made
      // above are dropped with the candidate.
      if (import->eventCreationFailed) {
        return Fail(message, "Product identity source failed during native marker import");
      }
      changed = import->changed || changed;
      if (!import->changed) beforeImport.reset();
    }
  }

  // Comes after mirror and import, so the ids are checked against the records they left. Neither
  // this nor the selection sets `changed`: runtime state alone causes no save.
  RestoreRememberedState(loaded, rememberedCues, rememberedTracks, origins.origins);
  if (preserve) RestoreSelection(loaded, copiedSelection);
  // The call stands before `||` so that an earlier change cannot skip it. The bootstrap has
  // already built its structure above.
  if (!bootstrap) changed = EnsureDefaultProjectStructure(loaded) || changed;
  RestoreDefaultRuntimeTrackSelection(loaded);

  std::string adoptionStatus;
  // Adopting turns marker edits into model edits, so it is left out when the load may not save
  // them. A bootstrapped model is left out too, as it has just been created.
  const bool adopt =
      options == nullptr || (options->persistChanges && options->adoptNativeMarkerMoves);
  if (!bootstrap && adopt && readsReaper) {
    // Completeness is passed along because after a partial reading a marker that is absent need
    // not have been deleted.
    const EventNativeProjectionAdoptionResult adopted = AdoptEventNativeProjectionMarkerMoves(
        loaded, reaperMarkers, markerApi && allRead, beforeImport ? &*beforeImport : nullptr);
    changed = adopted.changed || changed;
    adoptionStatus = adopted.status;
    // A common move carries selected events whose markers stayed put, a cue renamed through
    // one marker is the cue of other events too, and a moved or deleted event changes the cue
    // that a later "Go" fires: without projecting them again the next load reads those markers
    // as edits back.
    const bool adoptedEdits = !adopted.movedEventIds.empty() ||
                              !adopted.textEditedEventIds.empty() ||
                              !adopted.deletedEventIds.empty();
    if (adoptedEdits && markerApi) {
      // The GUID set from before the adoption is passed, so markers of events just deleted are
      // still known as the projection's.
      const EventNativeProjectionResult reprojected =
          ReconcileEventNativeProjection(loaded, projectionGuids, {});
      changed = reprojected.changed || changed;
      AppendStatusMessage(adoptionStatus, reprojected.status);
    }
  }

  // The one save for all steps above; if it fails, the live model is not replaced and the caller
  // gets the error.
  if (changed && persist) {
    std::string saveStatus;
    if (!ProjectStateStore::Save(requested, loaded, saveStatus)) {
      return Fail(message, saveStatus.empty()
                               ? "Project model changed during load but could not be saved"
                               : saveStatus);
    }
  }

  // Recorded only now, when no failing return can follow, so the table names the model that really
  // becomes the live one.
  origins.projectId = loaded.project_id;
  table.liveProject = project;
  // `loaded` must not be read after this; the status texts and the import result below are held
  // apart from it.
  live = std::move(loaded);
  if (options != nullptr && options->nativeImportChanged != nullptr) {
    *options->nativeImportChanged = import.has_value() && import->changed;
  }
  if (message != nullptr) {
    // The parts follow the order of the steps: load, mirror, import, adoption. Steps that had
    // nothing to tell leave no trace.
    std::string text = loadStatus;
    AppendStatusMessage(text, mirrorStatus);
    if (import) AppendStatusMessage(text, FormatNativeImportStatus(*import));
    AppendStatusMessage(text, adoptionStatus);
    *message = std::move(text);
  }
  return true;
}

}  // namespace vlt3::reaper
