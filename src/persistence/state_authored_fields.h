#pragma once

#include "model/show_project.h"

// The authored-field sets as the state text holds them: the stored names plus every name whose
// value differs from its default. The writer writes these and the reader loads them, so a loaded
// model always holds its effective sets.
namespace vlt3 {

// The names a record's values imply, without the stored set.
AuthoredFieldSet DeriveSequenceAuthoredFields(const Sequence& sequence);
AuthoredFieldSet DeriveCueAuthoredFields(const Cue& cue);
AuthoredFieldSet DeriveTimecodeAuthoredFields(const Timecode& timecode);
AuthoredFieldSet DeriveTimeRangeAuthoredFields(const TimeRange& range);
AuthoredFieldSet DeriveTrackAuthoredFields(const TimecodeTrack& track);
AuthoredFieldSet DeriveEventAuthoredFields(const Event& event);

AuthoredFieldSet EffectiveSequenceAuthoredFields(const Sequence& sequence);
AuthoredFieldSet EffectiveCueAuthoredFields(const Cue& cue);
AuthoredFieldSet EffectiveTimecodeAuthoredFields(const Timecode& timecode);
AuthoredFieldSet EffectiveTimeRangeAuthoredFields(const TimeRange& range);
AuthoredFieldSet EffectiveTrackAuthoredFields(const TimecodeTrack& track);
AuthoredFieldSet EffectiveEventAuthoredFields(const Event& event);

}  // namespace vlt3
