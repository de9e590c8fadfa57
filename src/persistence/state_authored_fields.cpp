#include "persistence/state_authored_fields.h"

#include <cmath>

#include "model/default_names.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

bool Differs(double value, double reference) {
  return std::fabs(value - reference) > kModelEpsilon;
}

AuthoredFieldSet WithDerived(const AuthoredFieldSet& stored, const DerivedAuthoredFields& derived) {
  AuthoredFieldSet fields = stored;
  for (std::size_t i = 0; i < derived.count; ++i) fields.emplace(derived.names[i]);
  return fields;
}

}  // namespace

DerivedAuthoredFields DeriveSequenceAuthoredFields(const Sequence& sequence) {
  DerivedAuthoredFields derived;
  derived.AddWhen("name", IsSequenceNameAuthored(sequence));
  derived.AddWhen("notes", !sequence.notes.empty());
  return derived;
}

DerivedAuthoredFields DeriveCueAuthoredFields(const Cue& cue) {
  DerivedAuthoredFields derived;
  derived.AddWhen("name", IsCueNameAuthored(cue));
  derived.AddWhen("fade", IsCueFadeAuthored(cue));
  derived.AddWhen("fadeOut", IsCueFadeOutAuthored(cue));
  derived.AddWhen("delay", IsCueDelayAuthored(cue));
  derived.AddWhen("delayOut", IsCueDelayOutAuthored(cue));
  derived.AddWhen("trigger", cue.trigger != CueTrigger::kGo);
  derived.AddWhen("followTime", Differs(cue.followTime, 0.0));
  derived.AddWhen("command", !cue.command.empty());
  derived.AddWhen("notes", !cue.notes.empty());
  return derived;
}

DerivedAuthoredFields DeriveTimecodeAuthoredFields(const Timecode& timecode) {
  DerivedAuthoredFields derived;
  derived.AddWhen("name", IsTimecodeNameAuthored(timecode));
  derived.AddWhen("frameRate", Differs(timecode.frameRate, 30.0));
  derived.AddWhen("offsetSeconds", Differs(timecode.offsetSeconds, 0.0));
  derived.AddWhen("endSeconds", Differs(timecode.endSeconds, 3600.0));
  derived.AddWhen("notes", !timecode.notes.empty());
  return derived;
}

DerivedAuthoredFields DeriveTimeRangeAuthoredFields(const TimeRange& range) {
  DerivedAuthoredFields derived;
  derived.AddWhen("name", !range.name.empty());
  derived.AddWhen("startSeconds", Differs(range.startSeconds, 0.0));
  derived.AddWhen("durationSeconds", Differs(range.durationSeconds, 0.0));
  return derived;
}

DerivedAuthoredFields DeriveTrackAuthoredFields(const TimecodeTrack& track) {
  DerivedAuthoredFields derived;
  derived.AddWhen("name", !track.name.empty());
  derived.AddWhen("sequenceId", !track.sequenceId.empty());
  derived.AddWhen("defaultToken", track.defaultToken != "Goto");
  derived.AddWhen("staticCueNumber", Differs(track.staticCueNumber, 1.0));
  derived.AddWhen("notes", !track.notes.empty());
  return derived;
}

DerivedAuthoredFields DeriveEventAuthoredFields(const Event& event) {
  DerivedAuthoredFields derived;
  derived.AddWhen("positionSeconds", Differs(event.positionSeconds, 0.0));
  derived.AddWhen("token", event.token != "Goto");
  derived.AddWhen("cueId", !event.cueId.empty() || event.cue_target_hint.has_value());
  derived.AddWhen("fadeOverwrite", event.fadeOverwrite >= 0.0);
  return derived;
}

AuthoredFieldSet EffectiveSequenceAuthoredFields(const Sequence& sequence) {
  return WithDerived(sequence.authoredFields, DeriveSequenceAuthoredFields(sequence));
}

AuthoredFieldSet EffectiveCueAuthoredFields(const Cue& cue) {
  return WithDerived(cue.authoredFields, DeriveCueAuthoredFields(cue));
}

AuthoredFieldSet EffectiveTimecodeAuthoredFields(const Timecode& timecode) {
  return WithDerived(timecode.authoredFields, DeriveTimecodeAuthoredFields(timecode));
}

AuthoredFieldSet EffectiveTimeRangeAuthoredFields(const TimeRange& range) {
  return WithDerived(range.authoredFields, DeriveTimeRangeAuthoredFields(range));
}

AuthoredFieldSet EffectiveTrackAuthoredFields(const TimecodeTrack& track) {
  return WithDerived(track.authoredFields, DeriveTrackAuthoredFields(track));
}

AuthoredFieldSet EffectiveEventAuthoredFields(const Event& event) {
  return WithDerived(event.authoredFields, DeriveEventAuthoredFields(event));
}

}  // namespace vlt3
