/*
 * Turns the event selection into ribbon pills. Two or more selected events give one pill per
 * shared property, where equal texts show as one value and differing ones as mixed; one event
 * gives its own editable pills; with none selected, the fallback event goes through the one-event
 * builder, which then strips ids and editing. An event the model lacks leads to a pill for the
 * active track. In the many-event path each id is looked up once, and the effective target is
 * worked out on first need and then shared by the Target, Cue name and Fade rows.
 */
#include "ribbon_model/event_ribbon_pills.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/active_entities.h"
#include "model/cached_event_index.h"
#include "model/default_names.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "ribbon_model/ribbon_pill_makers.h"
#include "ui/value_formats.h"

namespace vlt3 {
namespace {

// Stored in a pill's `group` together with `collapsible`. The one-event and many-event builders
// share these values, so a row keeps its rank when the selection grows.
constexpr int kRankToken = 40;
constexpr int kRankTarget = 30;
constexpr int kRankCueName = 20;
constexpr int kRankFade = 10;

// Without a timecode the frame rate passed on is 0. Both builders pass null when the event's track
// is unknown, so their time texts agree.
std::string TimeText(const Event& event, const Timecode* timecode) {
  return ui::FormatTimecodeEditText(event.positionSeconds,
                                    timecode != nullptr ? timecode->frameRate : 0.0);
}

// An empty token and a literal "Go" give the same text, so a selection holding both counts as
// sharing one token.
std::string TokenText(const Event& event) { return event.token.empty() ? "Go" : event.token; }

// Any override from 0 up wins, so 0.0 is a real override and only a negative value falls through
// to the cue's fade. Past that point both a track and a cue are needed, else the text is empty and
// the callers drop the row.
std::string FadeText(const Event& event, const TimecodeTrack* track, const Cue* targetCue) {
  if (event.fadeOverwrite >= 0.0) return ui::FormatEventFadeOverrideColumn(event.fadeOverwrite);
  if (track == nullptr || targetCue == nullptr) return {};
  return ui::FormatDefaultableFadeColumn(targetCue->fade, targetCue->fadeOut,
                                         IsCueFadeAuthored(*targetCue),
                                         IsCueFadeOutAuthored(*targetCue));
}

// The cue an effective target names, when the model still has it.
const Cue* TargetCue(const ShowProject& project, const EffectiveEventTarget& target) {
  return target.resolved ? FindCue(project, target.cueId) : nullptr;
}

PrimitiveIndicatorSpec TrackDot(const TimecodeTrack& track, const ui::ThemeColors& colors) {
  return {PrimitiveIndicatorKind::kDot, RibbonTrackColor(track.color, colors)};
}

// Serves both an empty id and an id the model no longer has. With no active track either, the
// ribbon gets no pills at all.
std::vector<RibbonPill> BuildNoEventPills(const ShowProject& project,
                                          const ui::ThemeColors& colors) {
  const TimecodeTrack* track = FindTrack(project, GetActiveTrackId(project));
  if (track == nullptr) return {};
  RibbonPill pill;
  pill.label = "Track";
  pill.value = track->name;
  pill.indicator = TrackDot(*track, colors);
  pill.widthHint = 1;
  pill.boldValue = true;
  return {std::move(pill)};
}

std::vector<RibbonPill> BuildOneEventPills(const ShowProject& project,
                                           const ui::ThemeColors& colors, const std::string& id,
                                           bool informative) {
  const Event* event = id.empty() ? nullptr : FindEvent(project, id);
  if (event == nullptr) return BuildNoEventPills(project, colors);
  const std::string trackId = FindTrackIdForEvent(project, id);
  const TimecodeTrack* track = trackId.empty() ? nullptr : FindTrack(project, trackId);
  const Timecode* timecode = trackId.empty() ? nullptr : FindTimecodeForTrack(project, trackId);

  std::vector<RibbonPill> pills;
  if (track != nullptr) {
    pills.push_back(MakeEditableRibbonPill("events.track", "Track", track->name,
                                           TrackDot(*track, colors), 1, true));
  }
  // The timecode counts only when the track itself was found. The maker gets just a label and a
  // value, so the id and the editable state are set by hand afterwards.
  RibbonPill time = MakeNumericRibbonPill("Time", TimeText(*event, track ? timecode : nullptr));
  time.id = "events.time";
  time.editable = true;
  time.disabled = false;
  pills.push_back(std::move(time));
  RibbonPill token =
      MakeEditableRibbonPill("events.token", "Token", TokenText(*event), {}, 5, true);
  token.collapsible = true;
  token.group = kRankToken;
  pills.push_back(std::move(token));
  // The target is resolved from the event's track, so without one the Target, Cue name and Fade
  // rows are left out.
  if (track != nullptr) {
    const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, *track, *event);
    const Cue* cue = TargetCue(project, target);
    std::string label = BuildEventTargetLabel(target);
    if (!label.empty()) {
      // The row can be shown yet not editable: that follows from whether the event's token can
      // target a cue, not from the label.
      RibbonPill pill = MakeEditableRibbonPill("events.target", "Target", std::move(label), {}, 7,
                                               target.tokenCanTargetCue);
      pill.collapsible = true;
      pill.group = kRankTarget;
      pills.push_back(std::move(pill));
    }
    if (cue != nullptr) {
      RibbonPill pill = MakeEditableRibbonPill("events.cuename", "Cue name",
                                               GetCueDisplayName(*cue), {}, 2, true);
      pill.collapsible = true;
      pill.group = kRankCueName;
      pills.push_back(std::move(pill));
    }
    std::string fade = FadeText(*event, track, cue);
    if (!fade.empty()) {
      RibbonPill pill = MakeEditableRibbonPill("events.fade", "Fade", std::move(fade), {}, 8, true);
      pill.collapsible = true;
      pill.group = kRankFade;
      pills.push_back(std::move(pill));
    }
  }
  // Done last so that it covers every pill pushed above, including Time, whose id and flag were
  // set by hand.
  if (informative) {
    for (RibbonPill& pill : pills) {
      pill.id.clear();
      pill.editable = false;
    }
  }
  return pills;
}

// The effective targets of many events, one timeline per sequence they name, built when first
// asked for: the same answers as ResolveEffectiveEventTarget without a timeline per event.
class EventTargets {
 public:
  explicit EventTargets(const ShowProject& project) : project_(project) {}

  // `cue` receives the target's cue, or null.
  EffectiveEventTarget Of(const TimecodeTrack& track, const Event& event, const Cue*& cue) {
    // Cleared first so that each early return below leaves the caller with null and not with a cue
    // from an earlier event.
    cue = nullptr;
    EffectiveEventTarget target;
    target.tokenCanTargetCue = EventTokenCanTargetCue(event.token);
    if (!target.tokenCanTargetCue || track.sequenceId.empty()) return target;
    // The entry is added before the sequence is looked up. A sequence the model lacks thus leaves
    // an empty map behind, and later events on it find nothing without a second lookup.
    auto [slot, added] = sequences_.try_emplace(track.sequenceId);
    if (added) {
      const Sequence* sequence = FindSequence(project_, track.sequenceId);
      if (sequence != nullptr) slot->second = ResolveSequenceEventCues(project_, *sequence);
    }
    // The key is the event's address, so the caller must pass the model's own Event; a copy would
    // not be found.
    const auto found = slot->second.find(&event);
    if (found == slot->second.end() || found->second.cue == nullptr) return target;
    cue = found->second.cue;
    target.resolved = true;
    target.explicitTarget = found->second.explicitTarget;
    target.cueId = cue->id;
    target.cueNumber = cue->number;
    return target;
  }

 private:
  const ShowProject& project_;
  // The keys are views of the tracks' own sequenceId strings, so the project must stay alive and
  // unchanged while this object is in use.
  std::unordered_map<std::string_view, SequenceEventCues> sequences_;
};

// One selected id as the rows read it; null pointers where the model lacks a record.
struct SelectedEvent {
  // Event, track and timecode are copied together from one index place, or all stay null when the
  // id is not in the index.
  const Event* event = nullptr;
  const TimecodeTrack* track = nullptr;
  const Timecode* timecode = nullptr;
  std::optional<EffectiveEventTarget> target;  // filled when a row first needs it
  // Means something only once `target` is filled; after that, null says that the event has no
  // target cue.
  const Cue* cue = nullptr;
};

// Tracks are counted once each, but events are counted by selected id, found or not. Five events
// on two tracks read "2 tracks · 5 events" with two dots; with four tracks the text says 4 and the
// dots stop at 3.
RibbonPill BuildTracksSummaryPill(const ShowProject& project, const ui::ThemeColors& colors,
                                  const std::vector<SelectedEvent>& selected) {
  std::unordered_set<std::string_view> trackIds;
  for (const SelectedEvent& item : selected) {
    if (item.track != nullptr) trackIds.insert(item.track->id);
  }
  std::vector<const TimecodeTrack*> tracks;
  if (!trackIds.empty()) {
    // Walking the project and not the id set puts the tracks, and so the dot colours, in model
    // order whatever the order of the selection.
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        if (trackIds.contains(track.id)) tracks.push_back(&track);
      }
    }
  }
  const std::size_t n = tracks.size();
  const std::size_t m = selected.size();
  // Two 20-digit counts, the longest words, the spaces and the two-byte dot come to 58 bytes, 59
  // with the terminator, so 64 is enough.
  char value[64];
  std::snprintf(value, sizeof value, "%zu %s \xC2\xB7 %zu %s", n, n == 1 ? "track" : "tracks", m,
                m == 1 ? "event" : "events");
  RibbonPill pill;
  pill.id = "events.track";
  pill.label = "Tracks";
  pill.value = value;
  pill.widthHint = 3;
  pill.editable = true;
  pill.mutedValue = true;
  pill.dotCount = static_cast<std::int32_t>(n < 3 ? n : 3);
  pill.dotColor = colors[ui::kFocusOutline];
  if (n >= 1) {
    pill.perDotColors = true;
    for (std::size_t i = 0; i < 3 && i < n; ++i) {
      pill.dotColors[i] = RibbonTrackColor(tracks[i]->color, colors);
    }
  }
  return pill;
}

void AddCollapsible(std::vector<RibbonPill>& pills, RibbonPill pill, int rank) {
  pill.collapsible = true;
  pill.group = rank;
  pills.push_back(std::move(pill));
}

// A mixed result counts as text even if some events have none. Only a common empty text, as when
// no selected event has a cue, drops the row.
bool HasText(const RibbonCommonText& common) {
  return common.state == RibbonCommonText::State::kMixed ||
         (common.state == RibbonCommonText::State::kCommon && !common.text.empty());
}

std::vector<RibbonPill> BuildManyEventPills(const ShowProject& project,
                                            const ui::ThemeColors& colors,
                                            const SelectionIdSet& ids) {
  // The model's kept index, checked against the model, costs far less per paint on a large show
  // than hashing every event again.
  const std::shared_ptr<CachedEventIndex> cached = IndexEveryEvent(project);
  const EventIdIndex& index = cached->Index();
  std::vector<SelectedEvent> selected;
  selected.reserve(ids.size());
  const EventPlace* previous = nullptr;
  for (const std::string& id : ids) {
    // `previous` moves only on a hit, so an unknown id leaves the last found place as the start
    // for the next lookup.
    const EventPlace* place = index.FindAfter(previous, id);
    SelectedEvent item;
    if (place != nullptr) {
      previous = place;
      item.event = place->event;
      item.track = place->track;
      item.timecode = place->timecode;
    }
    // Pushed for unknown ids too, which keeps `selected` the same size as the selection for the
    // summary's event count.
    selected.push_back(item);
  }
  EventTargets targets(project);
  // Dereferences the track and the event unchecked, so a caller must test both for null first. It
  // writes `target` and `cue` into the item, which is why the rows that use it take the item by
  // non-const reference.
  auto targetOf = [&](SelectedEvent& item) -> const EffectiveEventTarget& {
    if (!item.target) {
      item.target = targets.Of(*item.track, *item.event, item.cue);
    }
    return *item.target;
  };

  std::vector<RibbonPill> pills;
  pills.push_back(BuildTracksSummaryPill(project, colors, selected));

  const RibbonCommonText time =
      FindRibbonCommonText(selected, [](const SelectedEvent& item) -> std::optional<std::string> {
        if (item.event == nullptr) return std::nullopt;
        return TimeText(*item.event, item.track != nullptr ? item.timecode : nullptr);
      });
  if (time.state != RibbonCommonText::State::kNone) {
    pills.push_back(MakeCommonValueRibbonPill("Time", time, 4, "events.time", true));
  }

  const RibbonCommonText token =
      FindRibbonCommonText(selected, [](const SelectedEvent& item) -> std::optional<std::string> {
        if (item.event == nullptr) return std::nullopt;
        return TokenText(*item.event);
      });
  // TokenText is never empty, so testing for kNone is enough here; the rows below can yield empty
  // texts and use HasText.
  if (token.state != RibbonCommonText::State::kNone) {
    AddCollapsible(pills, MakeCommonValueRibbonPill("Token", token, 5, "events.token"), kRankToken);
  }

  bool anyTargetable = false;
  const RibbonCommonText target =
      FindRibbonCommonText(selected, [&](SelectedEvent& item) -> std::optional<std::string> {
        if (item.event == nullptr || item.track == nullptr) return std::nullopt;
        const EffectiveEventTarget& resolved = targetOf(item);
        anyTargetable = anyTargetable || resolved.tokenCanTargetCue;
        return BuildEventTargetLabel(resolved);
      });
  if (HasText(target)) {
    // A mixed result stops the walk early; whether any event can target a cue is still asked
    // of every event with a track.
    for (SelectedEvent& item : selected) {
      if (anyTargetable) break;
      if (item.event != nullptr && item.track != nullptr) {
        anyTargetable = EventTokenCanTargetCue(item.event->token);
      }
    }
    AddCollapsible(
        pills, MakeCommonValueRibbonPill("Target", target, 7, anyTargetable ? "events.target" : ""),
        kRankTarget);
  }

  const RibbonCommonText cueName =
      FindRibbonCommonText(selected, [&](SelectedEvent& item) -> std::optional<std::string> {
        if (item.event == nullptr || item.track == nullptr) return std::nullopt;
        // Called only for its effect of filling `item.cue`. An event without a cue then returns an
        // empty text and not nullopt, so it still takes part in the comparison.
        targetOf(item);
        return item.cue != nullptr ? GetCueDisplayName(*item.cue) : std::string();
      });
  if (HasText(cueName)) {
    AddCollapsible(pills, MakeCommonValueRibbonPill("Cue name", cueName, 2, "events.cuename"),
                   kRankCueName);
  }

  const RibbonCommonText fade =
      FindRibbonCommonText(selected, [&](SelectedEvent& item) -> std::optional<std::string> {
        if (item.event == nullptr) return std::nullopt;
        // With no track there is no cue to take a fade from, but the event's own override still
        // gives a text.
        if (item.track == nullptr) return FadeText(*item.event, nullptr, nullptr);
        targetOf(item);
        return FadeText(*item.event, item.track, item.cue);
      });
  if (HasText(fade)) {
    // The empty id sets this row apart from the one-event Fade pill, which carries "events.fade".
    AddCollapsible(pills, MakeCommonValueRibbonPill("Fade", fade, 8, ""), kRankFade);
  }
  return pills;
}

}  // namespace

std::vector<RibbonPill> BuildEventRibbonPills(const ShowProject& project,
                                              const ui::ThemeColors& colors,
                                              const std::string& fallbackEventId) {
  const SelectionIdSet& ids = project.selection.SelectedIds(SelectionEntityKind::kEvent);
  // The fallback id is used only for an empty selection. A single selected id that the model lacks
  // ends in the active track pill instead.
  if (ids.size() >= 2) return BuildManyEventPills(project, colors, ids);
  if (ids.size() == 1) {
    return BuildOneEventPills(
        project, colors, project.selection.EffectivePrimaryId(SelectionEntityKind::kEvent), false);
  }
  return BuildOneEventPills(project, colors, fallbackEventId, true);
}

std::string BuildEventTargetLabel(const EffectiveEventTarget& target) {
  if (!target.resolved || target.cueId.empty()) return {};
  std::string label = "Cue " + ui::FormatCueNumber(target.cueNumber);
  return target.explicitTarget ? label : "(" + label + ")";
}

std::string BuildEventFadeLabel(const ShowProject& project, const TimecodeTrack* track,
                                const Event& event) {
  // An override or a missing track settles the text without a cue, so the target is not resolved
  // in those cases.
  if (event.fadeOverwrite >= 0.0 || track == nullptr) return FadeText(event, track, nullptr);
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, *track, event);
  return FadeText(event, track, TargetCue(project, target));
}

}  // namespace vlt3
