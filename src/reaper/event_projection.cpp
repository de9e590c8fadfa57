/*
 * Works out from the show model which markers REAPER should hold for its events, and builds texts
 * that reveal whether the markers REAPER does hold have changed. BuildDesiredEventNativeProjection
 * resolves cue targets and sequence names, makes one artifact per eligible event and hands the
 * finished list to AssignProjectionLanes. Events are tied to their markers by GUIDs stored in
 * their bindings, while the model's own bindings record lanes and the start offset. The signature
 * functions use those GUIDs to separate the projection's markers from foreign ones. The model is
 * only read here.
 */
#include "reaper/event_projection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "reaper/projection_lanes.h"
#include "reaper/reaper_api.h"
#include "reaper/transport.h"
#include "reaper/utf8_cut.h"

namespace vlt3::reaper {
namespace {

// In seconds; events no further apart than this count as simultaneous when sorted.
constexpr double kPositionTolerance = 1e-9;

// The word "Empty" stands for no token. The comparison is exact, so "empty" is a real token.
bool IsEmptyToken(const std::string& token) { return token.empty() || token == "Empty"; }

// Both system and type must match, so bindings of other systems are passed over even when their
// type has the same name.
bool IsBinding(const ExternalBinding& binding, std::string_view type) {
  return binding.system == kReaperBindingSystem && binding.type == type;
}

// C's white-space class, without asking the process locale.
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only the first text is folded, so the second must already be lower case.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// "%.9f" in every locale.
void AppendFixed9(std::string& out, double value) {
  // The largest finite double has 309 digits before the point; with sign, point and nine decimals
  // that is 320 characters, so every finite value fits.
  char buffer[400];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 9);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

template <typename Integer>
void AppendInteger(std::string& out, Integer value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

// Sets the custom colour flag on every colour but zero, so a colour compares equal with and
// without the flag. Zero stays zero, since the flag would turn "no colour" into a custom one.
int32_t NormalizedColor(int32_t color) { return color == 0 ? 0 : color | kReaperCustomColorFlag; }

}  // namespace

// Lane and start offset bindings are not in this set: they belong to the model and not to an
// event.
const ExternalBindingTypeSet& ProjectionBindingTypes() {
  static const ExternalBindingTypeSet kTypes = {kProjectionMarkerGuidBinding,
                                                kProjectionRegionGuidBinding};
  return kTypes;
}

void AppendProjectionTextPart(std::vector<ProjectionTextPart>& parts, ProjectionTextField field,
                              std::string text) {
  // Skipping empty texts avoids doubled blanks when the parts are joined and lets an empty list
  // mean that nothing can be shown.
  if (text.empty()) return;
  parts.push_back(ProjectionTextPart{field, std::move(text)});
}

// The order of the checks is the order in the marker name, whatever the order of the flags: token
// "Go" on track "Lights" gives "Go" and then "Lights". The list returned is never empty.
std::vector<ProjectionTextPart> BuildProjectionTextParts(const Timecode& timecode,
                                                         const TimecodeTrack& track,
                                                         const Event& event,
                                                         const EffectiveEventTarget* target,
                                                         const std::string* sequenceName,
                                                         EventDisplayTextFields fields) {
  std::vector<ProjectionTextPart> parts;
  const bool emptyToken = IsEmptyToken(event.token);
  if ((fields & kEventTextToken) && !emptyToken) {
    AppendProjectionTextPart(parts, ProjectionTextField::kToken, event.token);
  }
  // Both cue fields need a resolved target; a null or unresolved one leaves them out without
  // affecting the others.
  const bool resolved = target != nullptr && target->resolved;
  if ((fields & kEventTextCueNumber) && resolved) {
    AppendProjectionTextPart(parts, ProjectionTextField::kCueNumber,
                             FormatCueNumber(target->cueNumber));
  }
  if ((fields & kEventTextCueName) && resolved) {
    AppendProjectionTextPart(parts, ProjectionTextField::kCueName, target->cueDisplayName);
  }
  if (fields & kEventTextTrackName) {
    AppendProjectionTextPart(parts, ProjectionTextField::kTrackName, track.name);
  }
  if ((fields & kEventTextSequenceName) && sequenceName != nullptr) {
    AppendProjectionTextPart(parts, ProjectionTextField::kSequenceName, *sequenceName);
  }
  if (fields & kEventTextTimecodeId) {
    AppendProjectionTextPart(parts, ProjectionTextField::kTimecode,
                             timecode.name.empty() ? timecode.id : timecode.name);
  }
  // Gives every marker a name. The token is used here even when its field is switched off, and
  // "Event" stands in when there is no token.
  if (parts.empty()) {
    AppendProjectionTextPart(parts, ProjectionTextField::kToken,
                             emptyToken ? std::string("Event") : event.token);
  }
  return parts;
}

std::string JoinProjectionTextParts(const std::vector<ProjectionTextPart>& parts) {
  std::string text;
  for (const ProjectionTextPart& part : parts) {
    if (!text.empty()) text += ' ';
    text += part.text;
  }
  // REAPER's names are read into buffers of this size, the terminating NUL included.
  constexpr std::size_t kMaxNameBytes = kReaperTextBufferSize - 1;
  // A longer name would come back from REAPER shortened and differ from the desired one. The cut
  // falls between characters, so the result may be a few bytes below the limit.
  if (text.size() > kMaxNameBytes) text.resize(CutAtUtf8Boundary(text, kMaxNameBytes).size());
  return text;
}

// Accepts the whole text or nothing, and sets the number only on success. "12.5", "+3" and "-0x10"
// (which is -16) pass; " 3", "3 ", "--3" and "12abc" do not.
bool ParseStrictCueNumber(std::string_view text, double& number) {
  if (text.empty() || IsCSpace(text.front()) || IsCSpace(text.back())) return false;
  // The forms C's strtod takes in the "C" locale, read without touching the process locale.
  std::string_view rest = text;
  bool negative = false;
  // from_chars accepts a minus but no plus, so the sign is taken off here and applied at the end.
  // A second sign must be refused by hand, or "+-3" would be read as -3.
  if (rest.front() == '+' || rest.front() == '-') {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') return false;
  }
  // from_chars would accept these words. For "nan" the first three characters decide, as forms
  // such as "nan(1)" exist too.
  if (EqualsIgnoringAsciiCase(rest, "inf") || EqualsIgnoringAsciiCase(rest, "infinity") ||
      EqualsIgnoringAsciiCase(rest.substr(0, 3), "nan")) {
    return false;  // never finite
  }
  std::chars_format format = std::chars_format::general;
  // from_chars takes no "0x" prefix in hex format. The length test leaves at least one character
  // after the prefix; a bare "0x" is read as decimal, stops at the "x" and is refused below.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    format = std::chars_format::hex;
    rest.remove_prefix(2);
    // from_chars would take a sign here; strtod takes none after the prefix.
    if (rest.front() == '+' || rest.front() == '-') return false;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
  // Stopping before the end means trailing characters, and a range error means a number too large
  // or too small for a double, such as "1e999".
  if (ec != std::errc() || end != rest.data() + rest.size() || !std::isfinite(value)) {
    return false;
  }
  number = negative ? -value : value;
  return true;
}

// Keeps the order in which the GUIDs first appear and drops empty and repeated ones. Region
// bindings are not included.
std::vector<std::string> FindProjectionGuids(const std::vector<ExternalBinding>& bindings) {
  std::vector<std::string> guids;
  for (const ExternalBinding& binding : bindings) {
    if (!IsBinding(binding, kProjectionMarkerGuidBinding) || binding.value.empty()) continue;
    if (std::find(guids.begin(), guids.end(), binding.value) == guids.end()) {
      guids.push_back(binding.value);
    }
  }
  return guids;
}

// Covers marker and region bindings of all events, disabled ones included. A GUID bound more than
// once is visited each time, so callers that need unique values remove duplicates themselves. The
// reference passed on points into the model.
void VisitEventProjectionNativeGuids(const ShowProject& model,
                                     const std::function<void(const std::string&)>& visit) {
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        for (const ExternalBinding& binding : event.bindings) {
          if (binding.value.empty()) continue;
          if (IsBinding(binding, kProjectionMarkerGuidBinding) ||
              IsBinding(binding, kProjectionRegionGuidBinding)) {
            visit(binding.value);
          }
        }
      }
    }
  }
}

NativeMarkerRegionGuidSet CollectEventProjectionNativeGuids(const ShowProject& model) {
  NativeMarkerRegionGuidSet guids;
  VisitEventProjectionNativeGuids(model, [&](const std::string& guid) { guids.insert(guid); });
  return guids;
}

// Lanes are recorded in the model's own bindings, so no events are searched.
NativeMarkerRegionGuidSet CollectRecordedLaneGuids(const ShowProject& model) {
  NativeMarkerRegionGuidSet guids;
  for (const ExternalBinding& binding : model.bindings) {
    if (IsBinding(binding, kProjectionLaneGuidBinding) && !binding.value.empty()) {
      guids.insert(binding.value);
    }
  }
  return guids;
}

// The first start offset binding decides, even if unreadable: "1.5s" or an empty value gives no
// result, and later bindings are not tried. No result differs from a recorded offset of 0.
std::optional<double> FindProjectionStartOffset(const ShowProject& model) {
  for (const ExternalBinding& binding : model.bindings) {
    if (!IsBinding(binding, kProjectionStartOffsetBinding)) continue;
    double seconds = 0;
    const char* end = binding.value.data() + binding.value.size();
    const auto [at, ec] = std::from_chars(binding.value.data(), end, seconds);
    if (ec != std::errc() || at != end || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
  }
  return std::nullopt;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// FindProjectionStartOffset recovers the exact value; 0.1 is stored as "0.1".
std::string FormatProjectionStartOffset(double seconds) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), seconds);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

NativeMarkerRegionGuidSet CollectEventProjectionLaneGuids(const ShowProject& model) {
  return CollectRecordedLaneGuids(model);
}

std::vector<EventNativeProjectionArtifact> BuildDesiredEventNativeProjection(
    const ShowProject& model, const DisplayProfile& profile, double projectStartOffset) {
  std::vector<EventNativeProjectionArtifact> artifacts;
  // In any other mode no markers are wanted, so the list is empty.
  if (profile.projectionMode != EventProjectionMode::kMarkersAndRegions) return artifacts;
  const EffectiveEventTargetMap targets = ResolveEffectiveEventTargetsById(model);
  // The keys are views of the ids inside the model, which must stay unchanged while this map is
  // used. If two sequences share an id, the first keeps its name.
  std::unordered_map<std::string_view, std::string> sequenceNames;
  for (const Sequence& sequence : model.sequences) {
    sequenceNames.try_emplace(sequence.id, GetSequenceDisplayName(model, sequence));
  }
  if (!std::isfinite(projectStartOffset)) projectStartOffset = 0;
  const bool allTimecodes = profile.nativeEventScope == NativeProjectionEventScope::kAllTimecodes;
  const std::string activeTimecodeId = allTimecodes ? std::string() : GetActiveTimecodeId(model);

  // Counts every event in model order, including those skipped below, so an ordinal identifies an
  // event's place in the whole model. If a disabled first timecode has 3 events, the next timecode
  // starts at 3.
  std::size_t nextOrdinal = 0;
  for (const Timecode& timecode : model.timecodes) {
    if (timecode.state == EntityState::kDisabled) {
      for (const TimecodeTrack& track : timecode.tracks) nextOrdinal += track.events.size();
      continue;
    }
    // Timecodes outside the scope still produce artifacts, only marked hidden, so their markers
    // remain part of the desired state. Without an active timecode everything is in scope.
    const bool inScope =
        allTimecodes || activeTimecodeId.empty() || activeTimecodeId == timecode.id;
    for (const TimecodeTrack& track : timecode.tracks) {
      const std::size_t firstOrdinal = nextOrdinal;
      nextOrdinal += track.events.size();
      if (track.state == EntityState::kDisabled) continue;
      auto sequence = sequenceNames.find(track.sequenceId);
      const std::string* sequenceName =
          sequence == sequenceNames.end() ? nullptr : &sequence->second;
      // Pointers are sorted instead of copies because the ordinal is later computed from each
      // event's address within its track.
      std::vector<const Event*> events;
      events.reserve(track.events.size());
      for (const Event& event : track.events) {
        if (event.state != EntityState::kDisabled) events.push_back(&event);
      }
      // Orders by position, then by id for events at practically the same time: 5.0 and
      // 5.0000000005 are ordered by id. This keeps the result independent of the order in which
      // such events are stored.
      std::stable_sort(events.begin(), events.end(), [](const Event* a, const Event* b) {
        if (std::fabs(a->positionSeconds - b->positionSeconds) > kPositionTolerance) {
          return a->positionSeconds < b->positionSeconds;
        }
        return a->id < b->id;
      });
      for (const Event* event : events) {
        // Moves the event from timecode time to project time: offset 3600 plus position 10, with
        // the project starting at 3600, gives 10. With position -5 the result is -5, before the
        // project start, and the event gets no marker.
        const double time = timecode.offsetSeconds + event->positionSeconds - projectStartOffset;
        if (!std::isfinite(time) || time < 0) continue;
        auto target = targets.find(event->id);
        const std::vector<ProjectionTextPart> parts = BuildProjectionTextParts(
            timecode, track, *event, target == targets.end() ? nullptr : &target->second,
            sequenceName, profile.nativeTextFields);

        EventNativeProjectionArtifact artifact;
        artifact.timecodeId = timecode.id;
        artifact.trackId = track.id;
        artifact.eventId = event->id;
        // The index comes from the unsorted track: with a first ordinal of 3, the track's third
        // event gets 5 wherever sorting placed it.
        artifact.eventOrdinal =
            firstOrdinal + static_cast<std::size_t>(event - track.events.data());
        // The first marker binding counts and later ones are ignored. Without one the GUID stays
        // empty, which leaves the artifact tied to no existing marker.
        for (const ExternalBinding& binding : event->bindings) {
          if (IsBinding(binding, kProjectionMarkerGuidBinding)) {
            artifact.boundGuid = binding.value;
            break;
          }
        }
        NativeMarkerRegionProperties& desired = artifact.desired;
        desired.guid = artifact.boundGuid;
        desired.kind = NativeMarkerRegionKind::kMarker;
        desired.name = JoinProjectionTextParts(parts);
        // Number, index and lane are not decided in this loop, so they start at -1.
        desired.number = -1;
        desired.index = -1;
        desired.start = time;
        // A marker has no length, so its end equals its start.
        desired.end = time;
        desired.customColor = track.color;
        desired.displayedColor = track.color;
        desired.laneNumber = -1;
        desired.hidden = !inScope;
        desired.visible = inScope;
        desired.uiSelected = false;
        artifacts.push_back(std::move(artifact));
      }
    }
  }
  // Runs last because it is given the complete list, across all tracks and timecodes.
  AssignProjectionLanes(model, profile, nullptr, artifacts);
  return artifacts;
}

namespace {

// The model's projection GUIDs, sorted and unique as the GUID set orders them, without copying
// the texts out of the model.
std::vector<std::string_view> SortedProjectionGuids(const ShowProject& model) {
  // The views point into the model's bindings, so the result is valid only while the model lives
  // and its bindings do not change.
  std::vector<std::string_view> guids;
  VisitEventProjectionNativeGuids(model, [&](const std::string& guid) { guids.push_back(guid); });
  std::sort(guids.begin(), guids.end());
  // unique removes only neighbouring repeats and so relies on the sort before it.
  guids.erase(std::unique(guids.begin(), guids.end()), guids.end());
  return guids;
}

// The list must be sorted, as SortedProjectionGuids returns it; otherwise the binary search can
// miss a GUID.
bool ContainsGuid(const std::vector<std::string_view>& sorted, std::string_view guid) {
  return std::binary_search(sorted.begin(), sorted.end(), guid);
}

// The projection part of the signature, for the model's projection GUIDs.
void AppendProjectionObservationSignature(
    std::string& text, const std::vector<std::string_view>& guids,
    const std::vector<NativeMarkerRegionProperties>& observed) {
  std::unordered_map<std::string_view, const NativeMarkerRegionProperties*> byGuid;
  // Holds pointers into the observed list for the length of this call, and only for objects the
  // projection owns.
  byGuid.reserve(guids.size());
  for (const NativeMarkerRegionProperties& object : observed) {
    if (ContainsGuid(guids, object.guid)) byGuid[object.guid] = &object;  // the later one wins
  }
  // Going by the model's GUIDs instead of the observed list makes the text independent of REAPER's
  // order, and lets a deleted marker appear as "missing" instead of vanishing from the text.
  for (const std::string_view guid : guids) {
    text += "projection|";
    text += guid;
    text += '|';
    auto found = byGuid.find(guid);
    if (found == byGuid.end()) {
      text += "missing";
    } else {
      const NativeMarkerRegionProperties& object = *found->second;
      text += object.kind == NativeMarkerRegionKind::kRegion ? 'R' : 'M';
      text += '|';
      // Nine decimals ignore rounding noise far below a nanosecond, so such differences do not
      // look like a moved marker.
      AppendFixed9(text, object.start);
      text += '|';
      AppendInteger(text, object.laneNumber);
      text += '|';
      // Normalised so that a flag missing on one side does not look like a change of colour.
      AppendInteger(text, NormalizedColor(object.customColor));
      text += '|';
      text += object.hidden ? '1' : '0';
      text += '|';
      // The length comes before the name because a name may itself contain '|': "A|B" is written
      // as "3|A|B", so its end is known.
      AppendInteger(text, object.name.size());
      text += '|';
      text += object.name;
    }
    text += '\n';
  }
}

}  // namespace

// Empty when the model has no projection GUIDs; otherwise one line per GUID, in sorted order.
std::string BuildEventProjectionNativeObservationSignature(
    const ShowProject& model, const std::vector<NativeMarkerRegionProperties>& observed) {
  const std::vector<std::string_view> guids = SortedProjectionGuids(model);
  std::string text;
  if (!guids.empty()) AppendProjectionObservationSignature(text, guids, observed);
  return text;
}

std::string BuildEventProjectionNativeObservationSignature(const ShowProject& model) {
  if (!IsNativeMarkerRegionApiAvailable()) return {};
  // Checked before enumerating, so REAPER's markers are not read when no event is bound to one.
  if (CollectEventProjectionNativeGuids(model).empty()) return {};
  return BuildEventProjectionNativeObservationSignature(model, EnumerateNativeMarkerRegions());
}

// Covers the project start, the projection's markers and all foreign markers and regions, so a
// change to any of the recorded values changes the text. Empty when the marker functions are
// unavailable.
std::string BuildNativeMarkerRegionSignature(const ShowProject& model) {
  if (!IsNativeMarkerRegionApiAvailable()) return {};
  // The signature compares only what REAPER stores for each object.
  bool complete = false;
  std::vector<NativeMarkerRegionProperties> observed =
      TakeKeptOrReadStoredNativeMarkerRegions(&complete);
  const std::vector<std::string_view> projectionGuids = SortedProjectionGuids(model);
  // Pointers into the observed list, which is moved away at the end, so the text must be finished
  // before that. Objects without a GUID cannot be matched to an event and count as foreign.
  std::vector<const NativeMarkerRegionProperties*> foreign;
  for (const NativeMarkerRegionProperties& object : observed) {
    if (object.guid.empty() || !ContainsGuid(projectionGuids, object.guid)) {
      foreign.push_back(&object);
    }
  }
  // Stable, so that objects with equal GUIDs keep REAPER's order and the text stays the same
  // while REAPER does not change.
  std::stable_sort(foreign.begin(), foreign.end(),
                   [](const auto* a, const auto* b) { return a->guid < b->guid; });

  std::string text = "projectStart|";
  // The start offset takes part in every projected marker's time, so a change to it must show even
  // if no marker has moved.
  AppendFixed9(text, GetProjectStartOffset(false, 0));
  text += '\n';
  if (!projectionGuids.empty())
    AppendProjectionObservationSignature(text, projectionGuids, observed);
  // Foreign objects also record their number and end, which the projection part leaves out, so
  // renumbering one or resizing a region is noticed.
  for (const NativeMarkerRegionProperties* object : foreign) {
    text += object->guid;
    text += '|';
    text += object->kind == NativeMarkerRegionKind::kRegion ? 'R' : 'M';
    text += '|';
    text += object->name;
    text += '|';
    AppendInteger(text, object->number);
    text += '|';
    AppendFixed9(text, object->start);
    text += '|';
    AppendFixed9(text, object->end);
    text += '|';
    AppendInteger(text, object->customColor);
    text += '|';
    AppendInteger(text, object->laneNumber);
    text += '|';
    text += object->hidden ? '1' : '0';
    text += '|';
  }
  // What REAPER holds now is what the next projection pass would read.
  if (complete) HandCompleteNativeMarkerRegionReadingToNextPass(std::move(observed));
  return text;
}

}  // namespace vlt3::reaper
