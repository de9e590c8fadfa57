#pragma once

#include <string>
#include <string_view>

#include "model/show_project.h"

namespace vlt3 {

inline constexpr std::string_view kProjectStateHeader = "VLT3_STATE_V1";
inline constexpr std::string_view kProjectStateLoadedStatus =
    "Loaded project model from REAPER project state";

// The model state text: the whole show as one line-oriented text (schema 18).
class ProjectStateCodec {
 public:
  // Never fails and never changes the model. A mailbox that the reader would omit is left out.
  static std::string Serialize(const ShowProject& project);
  // 16 lower-case hex digits of the FNV-1a 64 hash of the text without peer mailboxes.
  static std::string ComputeFingerprint(const ShowProject& project);
  // On success replaces `project` (its selection ends empty) and reports the load, with every
  // omitted mailbox line; on failure leaves `project` untouched and reports the first error.
  static bool Deserialize(std::string_view text, ShowProject& project, std::string& status);
};

}  // namespace vlt3
