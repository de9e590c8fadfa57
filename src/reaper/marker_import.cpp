/*
 * Turns plain markers into events and cues of the show model by reading what their names describe.
 * For each marker the import loop parses the name, chooses a track whose timecode covers the
 * marker's time, creates the event, binds the marker's GUID to it and then applies the parsed cue
 * values. The GUIDs already bound in the project are gathered first and added to during the run,
 * which keeps one marker from becoming two events. The entry points that take a mutation context
 * run the loop on copies and hand them back when the id source has not failed.
 */
#include "reaper/marker_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "model/active_entities.h"
#include "model/cue_edits.h"
#include "model/event_bindings.h"
#include "model/event_creation.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/validation_policies.h"
#include "model/visible_events.h"
#include "reaper/event_projection.h"

namespace vlt3::reaper {
namespace {

// Holds ids instead of pointers, because the list is built once and the project is edited between
// its uses; the records are looked up again for each marker.
struct ImportTarget {
  std::string timecodeId;
  std::string trackId;
};

// The C library's space class, without asking the process locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result is a view into the caller's characters and lives no longer than they do.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  // Touches A to Z alone, so the bytes of other UTF-8 characters pass through unchanged.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The whole text as one number, the same in every locale; an empty text reads as 0.
std::optional<double> ReadWholeNumber(std::string_view text) {
  if (text.empty()) return 0.0;
  // from_chars takes no leading plus, so it is removed here; a second sign after it is refused,
  // otherwise "+-1" would read as -1.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number followed by anything else is no number: "1.5s" stops at the "s" and is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ReadTimeValue(std::string_view text) {
  const std::optional<double> value = ReadWholeNumber(text);
  // from_chars also accepts "inf" and "nan", hence the finite test. An empty text passes as 0, so
  // "[fade=]" sets a fade of 0 and "/2" means fade 0, delay 2.
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return value;
}

// Reads one [..] segment. Without an equals sign the whole segment is the command; with one, fade,
// delay and cmd are known keys and other keys change nothing. A time that cannot be read leaves
// the earlier value in place.
void ApplyBracketSegment(std::string_view segment, NativeMarkerEventParseResult& result) {
  const std::size_t equals = segment.find('=');
  if (equals == std::string_view::npos) {
    result.command = std::string(segment);
    return;
  }
  const std::string key = ToLower(Trim(segment.substr(0, equals)));
  // The split is at the first equals sign, so a command given with "cmd=" may contain further
  // ones.
  const std::string_view value = Trim(segment.substr(equals + 1));
  if (key == "fade" || key == "delay") {
    if (const std::optional<double> seconds = ReadTimeValue(value)) {
      (key == "fade" ? result.fade : result.delay) = *seconds;
    }
  } else if (key == "cmd") {
    result.command = std::string(value);
  }
}

// Where a leading cue number ends; 0 when the text does not start with one.
std::size_t LeadingCueNumberLength(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  // At most four digits before the dot and one to three after it, ended by a space or the end of
  // the text. "12.5 Intro" gives 4; "12.", "12a" and "12345 Intro" give 0, and their digits stay
  // part of the name.
  if (i == 0 || i > 4) return 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j == i + 1 || j - i - 1 > 3) return 0;
    i = j;
  }
  if (i < text.size() && !IsSpace(text[i])) return 0;
  return i;
}

// An unknown or empty token falls back to Goto. The returned views point at string literals, so
// they outlive the local lower-case copy.
std::string_view CanonicalImportToken(std::string_view tokenText) {
  const std::string lower = ToLower(tokenText);
  if (lower == "go") return "Go";
  if (lower == "goto") return "Goto";
  if (lower == "top") return "Top";
  if (lower == "off") return "Off";
  if (lower == "kill") return "Kill";
  if (lower == "on") return "On";
  return "Goto";
}

bool TimecodeContainsImportTime(const Timecode& timecode, double seconds) {
  // Both ends are widened by a microsecond against rounding, so a marker exactly on the end still
  // belongs to the timecode.
  return timecode.offsetSeconds - 1e-6 <= seconds && seconds < timecode.endSeconds + 1e-6;
}

// The active timecode is preferred; when it is missing or disabled, the first one that is not
// disabled is taken.
const Timecode* FindImportTimecode(const ShowProject& project) {
  const Timecode* active = FindTimecode(project, GetActiveTimecodeId(project));
  if (active != nullptr && active->state != EntityState::kDisabled) return active;
  for (const Timecode& timecode : project.timecodes) {
    if (timecode.state != EntityState::kDisabled) return &timecode;
  }
  return nullptr;
}

// All targets belong to one timecode and stand in its track order, which ChooseTarget relies on
// when it falls back to the first. Without a usable timecode the list is empty and the import
// skips its markers.
std::vector<ImportTarget> CollectImportTargets(const ShowProject& project) {
  std::vector<ImportTarget> targets;
  const Timecode* timecode = FindImportTimecode(project);
  if (timecode == nullptr) return targets;
  for (const TimecodeTrack& track : timecode->tracks) {
    if (IsTrackVisible(project, track)) targets.push_back({timecode->id, track.id});
  }
  return targets;
}

// Tries the track named in the marker, then the active track, then the first target. A named track
// that is unknown, hidden or does not cover the time falls through to the next choice. The result
// points into the target list, so that list must not change while it is used.
const ImportTarget* ChooseTarget(const ShowProject& project,
                                 const std::vector<ImportTarget>& targets,
                                 const std::string& trackName, double seconds) {
  auto contains = [&](const ImportTarget& target) {
    const Timecode* timecode = FindTimecode(project, target.timecodeId);
    return timecode != nullptr && TimecodeContainsImportTime(*timecode, seconds);
  };
  if (!trackName.empty()) {
    for (const ImportTarget& target : targets) {
      const TimecodeTrack* track = FindTrack(project, target.trackId);
      if (track != nullptr && track->name == trackName && contains(target)) return &target;
    }
  }
  const std::string activeTrackId = GetActiveTrackId(project);
  if (!activeTrackId.empty()) {
    for (const ImportTarget& target : targets) {
      // A set active track is binding: if it does not cover the time or is not among the visible
      // targets, the marker gets no target instead of landing on the first track.
      if (target.trackId == activeTrackId) return contains(target) ? &target : nullptr;
    }
    return nullptr;
  }
  if (!targets.empty() && contains(targets.front())) return &targets.front();
  return nullptr;
}

bool IsImportBinding(const ExternalBinding& binding) {
  return binding.system == kReaperBindingSystem && binding.type == kNativeMarkerImportGuidBinding;
}

// Looks in the project's own bindings as well as in those of its events, since an event deleted
// later leaves its GUID only in the project's list.
std::set<std::string, std::less<>> CollectImportedGuids(const ShowProject& project) {
  std::set<std::string, std::less<>> guids;
  for (const ExternalBinding& binding : project.bindings) {
    if (IsImportBinding(binding)) guids.insert(binding.value);
  }
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        for (const ExternalBinding& binding : event.bindings) {
          if (IsImportBinding(binding)) guids.insert(binding.value);
        }
      }
    }
  }
  return guids;
}

// The name a cue takes from a marker that gives none of its own.
std::string NumberedMarkerCueName(int markerNumber) {
  return "Marker " + std::to_string(markerNumber);
}

// Fade and delay are tested for presence, not for value, so a typed 0 is applied while an absent
// one leaves the cue as it is. The same edits exist with and without a mutation context, and both
// branches must stay alike.
void ApplyParsedCue(ShowProject& project, ModelMutationContext* context, const std::string& cueId,
                    const NativeMarkerEventParseResult& parsed, bool named) {
  if (cueId.empty()) return;
  // Refusals leave the cue as the event's creation made it; the event stays.
  if (context != nullptr) {
    if (named) SetCueName(project, *context, cueId, parsed.cueName);
    if (parsed.fade) SetCueFade(project, *context, cueId, *parsed.fade);
    if (parsed.delay) SetCueDelay(project, *context, cueId, *parsed.delay);
    if (!parsed.command.empty()) SetCueCommand(project, *context, cueId, parsed.command);
    return;
  }
  if (named) SetCueName(project, cueId, parsed.cueName);
  if (parsed.fade) SetCueFade(project, cueId, *parsed.fade);
  if (parsed.delay) SetCueDelay(project, cueId, *parsed.delay);
  if (!parsed.command.empty()) SetCueCommand(project, cueId, parsed.command);
}

// The skipped count and the failure flag are kept; only what was rolled back with the copies is
// taken out of the result.
NativeMarkerEventImportResult DiscardedRun(NativeMarkerEventImportResult result) {
  result.changed = false;
  result.importedCount = 0;
  return result;
}

}  // namespace

NativeMarkerEventParseResult ParseVeltracMarkerText(std::string_view name, int markerNumber) {
  NativeMarkerEventParseResult result;
  std::string_view text = Trim(name);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }

  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // The closing character that belongs to this opening one, or a null character for ordinary
    // text.
    const char close = c == '<' ? '>' : c == '{' ? '}' : c == '[' ? ']' : '\0';
    if (close == '\0') {
      plain.push_back(c);
      ++i;
      continue;
    }
    const std::size_t end = text.find(close, i + 1);
    // An opening character without its partner is ordinary text, so a name such as "a < b"
    // survives whole.
    if (end == std::string_view::npos) {
      plain.push_back(c);
      ++i;
      continue;
    }
    // A segment ends at the first closing character, so segments do not nest. Of two segments of
    // the same kind the later one replaces the earlier.
    const std::string_view segment = Trim(text.substr(i + 1, end - i - 1));
    if (c == '<') {
      result.tokenText = std::string(segment);
    } else if (c == '{') {
      result.trackName = std::string(segment);
    } else {
      ApplyBracketSegment(segment, result);
    }
    i = end + 1;
  }

  std::string_view rest = Trim(plain);
  const std::size_t lastSpace = rest.find_last_of(" \t\r\n");
  const std::string_view lastWord =
      lastSpace == std::string_view::npos ? rest : rest.substr(lastSpace + 1);
  const std::size_t slash = lastWord.find('/');
  // Exactly one slash makes a pair; "1/2/3" stays in the name.
  if (slash != std::string_view::npos && lastWord.find('/', slash + 1) == std::string_view::npos) {
    const std::optional<double> fade = ReadTimeValue(lastWord.substr(0, slash));
    const std::optional<double> delay = ReadTimeValue(lastWord.substr(slash + 1));
    // Both sides must be times, which leaves words such as "and/or" in the name.
    if (fade && delay) {
      result.fade = fade;
      result.delay = delay;
      rest = lastSpace == std::string_view::npos ? std::string_view() : rest.substr(0, lastSpace);
      rest = Trim(rest);
    }
  }

  const std::size_t numberLength = LeadingCueNumberLength(rest);
  double number = 0;
  bool leading = false;
  if (numberLength > 0) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + numberLength, number);
    // A number the model does not accept is not cut off: its digits remain in the name and the
    // marker's own number is tried instead.
    leading = error == std::errc() && end == rest.data() + numberLength && IsValidCueNumber(number);
  }
  if (leading) {
    result.cueNumber = ClampCueNumber(number);
    rest = Trim(rest.substr(numberLength));
  } else if (markerNumber >= 1 && markerNumber <= 9999) {
    result.cueNumber = static_cast<double>(markerNumber);
  }

  result.cueName = std::string(Trim(rest));
  if (result.cueName.empty() && markerNumber > 0) {
    result.cueName = NumberedMarkerCueName(markerNumber);
  }
  result.token = std::string(CanonicalImportToken(result.tokenText));
  const std::string_view canonical = CanonicalEventToken(result.token);
  // Other tokens carry no cue data, so a number, name, command or time typed beside them is
  // dropped. The track name stays, because it still decides where the event goes.
  if (canonical != "Go" && canonical != "Goto") {
    result.cueNumber.reset();
    result.cueName.clear();
    result.command.clear();
    result.fade.reset();
    result.delay.reset();
  }
  return result;
}

NativeMarkerEventImportResult ImportNativeMarkersAsEventsWithBinding(
    ShowProject& project, const std::vector<NativeMarkerRegion>& markers,
    const DisplayProfile& profile, const NativeMarkerRegionGuidSet& excludedGuids,
    double timeOffsetSeconds, std::string_view bindingSystem, std::string_view bindingType,
    ModelMutationContext* context) {
  NativeMarkerEventImportResult result;
  if (!profile.nativeImportEnabled) return result;
  const std::vector<ImportTarget> targets = CollectImportTargets(project);
  // These are the GUIDs under the import binding, whatever binding this run writes, so a
  // conversion also passes over markers that were imported before.
  std::set<std::string, std::less<>> imported = CollectImportedGuids(project);
  const double offset = std::isfinite(timeOffsetSeconds) ? timeOffsetSeconds : 0.0;

  for (const NativeMarkerRegion& marker : markers) {
    // Regions and markers already imported count as skipped too, so the count is not a count of
    // failures.
    if (marker.kind == NativeMarkerRegionKind::kRegion || marker.guid.empty() ||
        excludedGuids.contains(marker.guid) || imported.contains(marker.guid)) {
      ++result.skippedCount;
      continue;
    }
    const NativeMarkerEventParseResult parsed =
        ParseVeltracMarkerText(marker.name, marker.displayNumber);
    // Moves the marker's time onto the timecodes' scale: with an offset of 3600, a marker at 10 is
    // at 3610, and in a timecode starting at 3600 its event lands at 10.
    const double seconds = marker.startSeconds + offset;
    const ImportTarget* target = ChooseTarget(project, targets, parsed.trackName, seconds);
    const Timecode* timecode =
        target == nullptr ? nullptr : FindTimecode(project, target->timecodeId);
    if (timecode == nullptr) {
      ++result.skippedCount;
      continue;
    }
    // A time let in just before the start is the start: placed before it, the event would pull
    // the timecode's start back and shift everything already on it.
    const double relative = std::max(0.0, seconds - timecode->offsetSeconds);
    const std::string trackId = target->trackId;
    bool cueCreated = false;
    Event* event = context != nullptr ? AddEventWithCue(project, *context, trackId, relative,
                                                        parsed.token, parsed.cueNumber, &cueCreated)
                                      : AddEventWithCue(project, trackId, relative, parsed.token,
                                                        parsed.cueNumber, &cueCreated);
    if (event == nullptr) {
      ++result.skippedCount;
      // A locked track or an uneditable place only skips this marker. Whether the id source
      // itself failed is asked of it once more: only that fails the run.
      if (context != nullptr &&
          (!context->IsValid() || !context->ReserveProductId(ProductObjectKind::kEvent, trackId))) {
        result.eventCreationFailed = true;
      }
      continue;
    }
    const std::string cueId = event->cueId;
    SetEventExternalBinding(*event, bindingSystem, bindingType, marker.guid);
    // Entered at once, so a GUID that occurs twice in the marker list yields one event.
    imported.insert(marker.guid);
    // The show keeps the GUIDs it imported (the set above holds them, so none is recorded
    // twice), so that an event the user deleted does not come back with the next load's import.
    if (bindingSystem == kReaperBindingSystem && bindingType == kNativeMarkerImportGuidBinding) {
      project.bindings.push_back(
          {kReaperBindingSystem, kNativeMarkerImportGuidBinding, marker.guid});
    }
    // A name made from the marker's number would replace the name the user gave an existing cue.
    const bool named =
        !parsed.cueName.empty() &&
        (cueCreated || parsed.cueName != NumberedMarkerCueName(marker.displayNumber));
    ApplyParsedCue(project, context, cueId, parsed, named);
    ++result.importedCount;
    result.changed = true;
  }
  return result;
}

NativeMarkerEventImportResult ImportNativeMarkersAsEvents(
    ShowProject& project, const std::vector<NativeMarkerRegion>& markers,
    const DisplayProfile& profile, const NativeMarkerRegionGuidSet& excludedGuids,
    double timeOffsetSeconds) {
  // Without a context the project is edited in place and `eventCreationFailed` stays false, as
  // that flag is set only for a failing context.
  return ImportNativeMarkersAsEventsWithBinding(project, markers, profile, excludedGuids,
                                                timeOffsetSeconds, kReaperBindingSystem,
                                                kNativeMarkerImportGuidBinding, nullptr);
}

NativeMarkerEventImportResult ImportNativeMarkersAsEvents(
    ShowProject& project, ModelMutationContext& context,
    const std::vector<NativeMarkerRegion>& markers, const DisplayProfile& profile,
    const NativeMarkerRegionGuidSet& excludedGuids, double timeOffsetSeconds) {
  // Project and context are copied together and handed back together, so the ids the context knows
  // match the records in the project.
  ShowProject work = project;
  ModelMutationContext workContext = context;
  NativeMarkerEventImportResult result = ImportNativeMarkersAsEventsWithBinding(
      work, markers, profile, excludedGuids, timeOffsetSeconds, kReaperBindingSystem,
      kNativeMarkerImportGuidBinding, &workContext);
  // Tested before `changed`, because events made ahead of the failure have already set that flag.
  if (result.eventCreationFailed) return DiscardedRun(result);
  if (result.changed) {
    project = std::move(work);
    context = std::move(workContext);
  }
  return result;
}

}  // namespace vlt3::reaper

namespace vlt3::reaper::compat::vltr2 {

NativeMarkerEventImportResult ConvertMarkersToEvents(ShowProject& project,
                                                     ModelMutationContext& context,
                                                     const std::vector<NativeMarkerRegion>& markers,
                                                     const DisplayProfile& profile,
                                                     double timeOffsetSeconds) {
  DisplayProfile enabled = profile;
  // The switch is turned on in a copy, so the caller's profile keeps its setting.
  enabled.nativeImportEnabled = true;
  // Markers that already project an event are excluded; otherwise each would be read back as a
  // second event. The same set later tells the newly converted ones apart.
  const NativeMarkerRegionGuidSet before = CollectEventProjectionNativeGuids(project);
  ShowProject work = project;
  ModelMutationContext workContext = context;
  NativeMarkerEventImportResult result = ImportNativeMarkersAsEventsWithBinding(
      work, markers, enabled, before, timeOffsetSeconds, kReaperBindingSystem,
      kProjectionMarkerGuidBinding, &workContext);
  if (result.eventCreationFailed) return DiscardedRun(result);
  project = std::move(work);
  context = std::move(workContext);
  if (result.changed) {
    const NativeMarkerRegionGuidSet after = CollectEventProjectionNativeGuids(project);
    std::vector<NativeMarkerRegion> remaining;
    remaining.reserve(markers.size());
    for (const NativeMarkerRegion& marker : markers) {
      // Leaves out exactly the markers that became projection markers in this run. The reconcile
      // takes the list as the full set of plain markers, so the mirror entries of those left out
      // go away.
      if (!after.contains(marker.guid) || before.contains(marker.guid)) {
        remaining.push_back(marker);
      }
    }
    ReconcileNativeMarkerRegions(project, remaining);
  }
  return result;
}

}  // namespace vlt3::reaper::compat::vltr2
