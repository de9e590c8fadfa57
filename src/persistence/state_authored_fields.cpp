/*
 * Works out which field names count as authored for sequences, timecodes, time ranges and tracks.
 * A Derive function looks at the values alone and builds a fresh set; the matching Effective
 * function merges that set with the one stored on the record. For cues and events the Effective
 * functions call derivations that are inline in the header. The record passed in stays unchanged,
 * so a caller has to store the result itself.
 */
#include "persistence/state_authored_fields.h"

#include <cmath>
#include <string_view>

#include "model/default_names.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

// Compared as views, which check the size first: a std::string compared with a literal calls
// memcmp for every event.
constexpr std::string_view kDefaultToken = "Goto";

// A difference of exactly kModelEpsilon still counts as the default, and so does NaN, because both
// make the comparison false.
bool Differs(double value, double reference) {
  return std::fabs(value - reference) > kModelEpsilon;
}

// The result is a union, so a stored name is not lost: a frame rate authored as 30 keeps
// "frameRate" although the value alone would not give it.
AuthoredFieldSet WithDerived(const AuthoredFieldSet& stored, AuthoredFieldSet derived) {
  derived.InsertAll(stored);
  return derived;
}

void AddWhen(AuthoredFieldSet& fields, AuthoredFieldSet::KnownField name, bool condition) {
  if (condition) fields.Add(name);
}

}  // namespace

AuthoredFieldSet DeriveSequenceAuthoredFields(const Sequence& sequence) {
  AuthoredFieldSet derived;
  AddWhen(derived, "name", IsSequenceNameAuthored(sequence));
  AddWhen(derived, "notes", !sequence.notes.empty());
  return derived;
}

// With frame rate 25, offset 0 and end 3600, the numbers yield just "frameRate". The name is
// judged by IsTimecodeNameAuthored, not by a plain test for empty text as in ranges and tracks.
AuthoredFieldSet DeriveTimecodeAuthoredFields(const Timecode& timecode) {
  AuthoredFieldSet derived;
  AddWhen(derived, "name", IsTimecodeNameAuthored(timecode));
  AddWhen(derived, "frameRate", Differs(timecode.frameRate, 30.0));
  AddWhen(derived, "offsetSeconds", Differs(timecode.offsetSeconds, 0.0));
  AddWhen(derived, "endSeconds", Differs(timecode.endSeconds, 3600.0));
  AddWhen(derived, "notes", !timecode.notes.empty());
  return derived;
}

AuthoredFieldSet DeriveTimeRangeAuthoredFields(const TimeRange& range) {
  AuthoredFieldSet derived;
  AddWhen(derived, "name", !range.name.empty());
  AddWhen(derived, "startSeconds", Differs(range.startSeconds, 0.0));
  AddWhen(derived, "durationSeconds", Differs(range.durationSeconds, 0.0));
  return derived;
}

// An empty default token differs from "Goto" and therefore counts as authored.
AuthoredFieldSet DeriveTrackAuthoredFields(const TimecodeTrack& track) {
  AuthoredFieldSet derived;
  AddWhen(derived, "name", !track.name.empty());
  AddWhen(derived, "sequenceId", !track.sequenceId.empty());
  AddWhen(derived, "defaultToken", std::string_view(track.defaultToken) != kDefaultToken);
  AddWhen(derived, "staticCueNumber", Differs(track.staticCueNumber, 1.0));
  AddWhen(derived, "notes", !track.notes.empty());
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
