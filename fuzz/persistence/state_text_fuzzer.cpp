// Reads arbitrary bytes as a model state text. A refused text must leave the caller's model
// exactly as it was; an accepted one must write a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/project_state_codec.h"

namespace {

const std::string& CallerText() {
  static const std::string text =
      vlt3::ProjectStateCodec::Serialize(vlt3::ShowProject::CreateEmpty());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vlt3::ShowProject project = vlt3::ShowProject::CreateEmpty();
  std::string status;
  if (!vlt3::ProjectStateCodec::Deserialize(text, project, status)) {
    if (status.empty() || vlt3::ProjectStateCodec::Serialize(project) != CallerText()) std::abort();
    return 0;
  }
  const std::string written = vlt3::ProjectStateCodec::Serialize(project);
  vlt3::ShowProject reloaded;
  if (!vlt3::ProjectStateCodec::Deserialize(written, reloaded, status)) std::abort();
  if (vlt3::ProjectStateCodec::Serialize(reloaded) != written) std::abort();
  return 0;
}
