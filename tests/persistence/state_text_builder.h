// Model texts for the reader's tests: the header and the meta lines every text needs, then the
// records a case is about.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vlt3::test {

inline std::string StateText(const std::vector<std::string>& lines,
                             std::string_view schema = "18") {
  std::string text = "VLT3_STATE_V1\nmeta|schema_version|";
  text += schema;
  text += "\nmeta|next_timecode_name_ordinal|1\nmeta|next_sequence_name_ordinal|1\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace vlt3::test
