#pragma once

#include <string>
#include <vector>

#include "model/show_project.h"

// A sequence's cues in stored order, for comparing with what a test expects.
namespace vlt3::test {

inline std::vector<double> CueNumbersOf(const Sequence& sequence) {
  std::vector<double> numbers;
  for (const Cue& cue : sequence.cues) {
    numbers.push_back(cue.number);
  }
  return numbers;
}

inline std::vector<std::string> CueIdsOf(const Sequence& sequence) {
  std::vector<std::string> ids;
  for (const Cue& cue : sequence.cues) {
    ids.push_back(cue.id);
  }
  return ids;
}

}  // namespace vlt3::test
