#pragma once

#include <cmath>
#include <string_view>

#include "model/default_names.h"
#include "model/show_project.h"
#include "model/validation_policies.h"

// The authored-field sets as the state text holds them: the stored names plus every name whose
// value differs from its default. The writer writes these and the reader loads them, so a loaded
// model always holds its effective sets.
namespace vlt3 {

// The names a record's values imply, without the stored set.
AuthoredFieldSet DeriveSequenceAuthoredFields(const Sequence& sequence);
inline AuthoredFieldSet DeriveCueAuthoredFields(const Cue& cue);
AuthoredFieldSet DeriveTimecodeAuthoredFields(const Timecode& timecode);
AuthoredFieldSet DeriveTimeRangeAuthoredFields(const TimeRange& range);
AuthoredFieldSet DeriveTrackAuthoredFields(const TimecodeTrack& track);
inline AuthoredFieldSet DeriveEventAuthoredFields(const Event& event);

AuthoredFieldSet EffectiveSequenceAuthoredFields(const Sequence& sequence);
AuthoredFieldSet EffectiveCueAuthoredFields(const Cue& cue);
AuthoredFieldSet EffectiveTimecodeAuthoredFields(const Timecode& timecode);
AuthoredFieldSet EffectiveTimeRangeAuthoredFields(const TimeRange& range);
AuthoredFieldSet EffectiveTrackAuthoredFields(const TimecodeTrack& track);
AuthoredFieldSet EffectiveEventAuthoredFields(const Event& event);

// Inline: the writer and the reader derive the sets of every cue and event.
inline AuthoredFieldSet DeriveCueAuthoredFields(const Cue& cue) {
  AuthoredFieldSet derived;
  if (IsCueNameAuthored(cue)) derived.Add("name");
  if (IsCueFadeAuthored(cue)) derived.Add("fade");
  if (IsCueFadeOutAuthored(cue)) derived.Add("fadeOut");
  if (IsCueDelayAuthored(cue)) derived.Add("delay");
  if (IsCueDelayOutAuthored(cue)) derived.Add("delayOut");
  if (cue.trigger != CueTrigger::kGo) derived.Add("trigger");
  if (std::fabs(cue.followTime) > kModelEpsilon) derived.Add("followTime");
  if (!cue.command.empty()) derived.Add("command");
  if (!cue.notes.empty()) derived.Add("notes");
  return derived;
}

inline AuthoredFieldSet DeriveEventAuthoredFields(const Event& event) {
  // Compared as views, which check the size first: a std::string compared with a literal calls
  // memcmp for every event.
  constexpr std::string_view kDefaultToken = "Goto";
  AuthoredFieldSet derived;
  if (std::fabs(event.positionSeconds) > kModelEpsilon) derived.Add("positionSeconds");
  if (std::string_view(event.token) != kDefaultToken) derived.Add("token");
  if (!event.cueId.empty() || event.cue_target_hint.has_value()) derived.Add("cueId");
  if (event.fadeOverwrite >= 0.0) derived.Add("fadeOverwrite");
  return derived;
}

}  // namespace vlt3
