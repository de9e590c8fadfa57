#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/show_project.h"

// The authored-field sets as the state text holds them: the stored names plus every name whose
// value differs from its default. The writer writes these and the reader loads them, so a loaded
// model always holds its effective sets.
namespace vlt3 {

// The names a record's values imply, without the stored set.
struct DerivedAuthoredFields {
  std::array<std::string_view, 9> names{};
  std::size_t count = 0;

  void AddWhen(std::string_view name, bool condition) {
    if (condition) names[count++] = name;
  }
};

DerivedAuthoredFields DeriveSequenceAuthoredFields(const Sequence& sequence);
DerivedAuthoredFields DeriveCueAuthoredFields(const Cue& cue);
DerivedAuthoredFields DeriveTimecodeAuthoredFields(const Timecode& timecode);
DerivedAuthoredFields DeriveTimeRangeAuthoredFields(const TimeRange& range);
DerivedAuthoredFields DeriveTrackAuthoredFields(const TimecodeTrack& track);
DerivedAuthoredFields DeriveEventAuthoredFields(const Event& event);

AuthoredFieldSet EffectiveSequenceAuthoredFields(const Sequence& sequence);
AuthoredFieldSet EffectiveCueAuthoredFields(const Cue& cue);
AuthoredFieldSet EffectiveTimecodeAuthoredFields(const Timecode& timecode);
AuthoredFieldSet EffectiveTimeRangeAuthoredFields(const TimeRange& range);
AuthoredFieldSet EffectiveTrackAuthoredFields(const TimecodeTrack& track);
AuthoredFieldSet EffectiveEventAuthoredFields(const Event& event);

}  // namespace vlt3
