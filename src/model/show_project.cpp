#include "model/show_project.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace vlt3 {

namespace {

void CollectSuffix(std::vector<std::uint64_t>& numbers, std::string_view id,
                   std::uint64_t minimum) {
  if (const std::uint64_t number = NumericIdSuffix(id); number != 0 && number >= minimum) {
    numbers.push_back(number);
  }
}

}  // namespace

std::uint64_t NumericIdSuffix(std::string_view id) {
  const std::size_t hyphen = id.rfind('-');
  if (hyphen == std::string_view::npos || hyphen == 0 || hyphen + 1 >= id.size()) {
    return 0;
  }
  const std::string_view digits = id.substr(hyphen + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return 0;  // overflows 64 bits
  }
  return value;
}

std::vector<std::uint64_t> CollectIdSuffixes(const ShowProject& project, std::uint64_t minimum) {
  std::vector<std::uint64_t> numbers;
  // The project's id shares the records' id space: a stored one may have the generated form.
  CollectSuffix(numbers, project.project_id, minimum);
  for (const Sequence& sequence : project.sequences) {
    CollectSuffix(numbers, sequence.id, minimum);
    for (const Cue& cue : sequence.cues) {
      CollectSuffix(numbers, cue.id, minimum);
    }
  }
  for (const Timecode& timecode : project.timecodes) {
    CollectSuffix(numbers, timecode.id, minimum);
    for (const TimeRange& range : timecode.ranges) {
      CollectSuffix(numbers, range.id, minimum);
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      CollectSuffix(numbers, track.id, minimum);
      for (const Event& event : track.events) {
        CollectSuffix(numbers, event.id, minimum);
      }
    }
  }
  for (const NativeMarkerRegion& marker : project.native_marker_regions) {
    CollectSuffix(numbers, marker.id, minimum);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool IsAuthoredField(const AuthoredFieldSet& fields, std::string_view field) {
  return fields.contains(field);
}

bool SetAuthoredField(AuthoredFieldSet& fields, std::string_view field, bool authored) {
  if (authored) {
    return fields.insert(field).second;
  }
  return fields.erase(field) > 0;
}

ShowProject ShowProject::CreateEmpty() {
  ShowProject project;
  project.project_id = kDefaultProjectId;
  project.project_name = kDefaultProjectName;
  project.EnsureDefaults();
  return project;
}

void ShowProject::EnsureDefaults() {
  if (schema_version < 1) {
    schema_version = kShowSchemaVersion;
  }
  if (project_id.empty()) {
    project_id = kDefaultProjectId;
  }
  if (project_name.empty()) {
    project_name = kDefaultProjectName;
  }
  if (display_profiles.empty()) {
    DisplayProfile profile;
    profile.id = kDefaultDisplayProfileId;
    profile.name = kDefaultDisplayProfileName;
    display_profiles.push_back(std::move(profile));
  }
  if (active_display_profile_id.empty()) {
    active_display_profile_id = display_profiles.front().id;
  }
  for (std::uint64_t* counter :
       {&next_generated_id, &next_timecode_name_ordinal, &next_sequence_name_ordinal}) {
    if (*counter == 0) {
      *counter = 1;
    }
  }
}

std::string ShowProject::AllocateId(const char* prefix) {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  // The smallest number from `start` on that no id holds; none when every one up to the last is
  // held.
  const auto firstFree = [this](std::uint64_t start) -> std::optional<std::uint64_t> {
    std::uint64_t candidate = start;
    for (const std::uint64_t number : CollectIdSuffixes(*this, start)) {
      if (number > candidate) {
        break;
      }
      if (number == candidate) {
        if (candidate == kLast) {
          return std::nullopt;
        }
        ++candidate;
      }
    }
    return candidate;
  };
  const std::uint64_t start = next_generated_id == 0 ? 1 : next_generated_id;
  // A counter run up to the last number starts over from 1 rather than leave the show unable to
  // make any record: a model can never hold every number below it.
  std::optional<std::uint64_t> free = firstFree(start);
  if (!free) {
    free = firstFree(1);
  }
  if (!free) {
    return {};  // every number is held: handing one out again would make two records one
  }
  const std::uint64_t candidate = *free;
  std::string id = (prefix == nullptr || *prefix == '\0') ? "entity" : prefix;
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, candidate);
  id += '-';
  id.append(digits, result.ptr);
  // Past the last number the counter starts over: callers allocate several ids before adding any
  // record, so staying at the last number would hand it out twice.
  next_generated_id = candidate == kLast ? 1 : candidate + 1;
  return id;
}

std::size_t ShowProject::CountTracks() const {
  std::size_t count = 0;
  for (const Timecode& timecode : timecodes) {
    count += timecode.tracks.size();
  }
  return count;
}

std::size_t ShowProject::CountEvents() const {
  std::size_t count = 0;
  for (const Timecode& timecode : timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      count += track.events.size();
    }
  }
  return count;
}

std::size_t ShowProject::CountCues() const {
  std::size_t count = 0;
  for (const Sequence& sequence : sequences) {
    count += sequence.cues.size();
  }
  return count;
}

}  // namespace vlt3
