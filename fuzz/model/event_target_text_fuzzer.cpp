// Reads arbitrary bytes as the text typed into an event's target field. The popup and the apply
// answer every text with a state or a refusal text; a number the popup accepts is a valid cue
// number, and a cue creation it offers is carried out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/event_target_popup.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace {

vlt3::ShowProject BuildShow() {
  vlt3::ShowProject project = vlt3::ShowProject::CreateEmpty();
  vlt3::Sequence& sequence = project.sequences.emplace_back();
  sequence.id = "seq";
  for (double number : {1.0, 2.5, 9999.999}) {
    vlt3::Cue& cue = sequence.cues.emplace_back();
    cue.id = "cue-" + std::to_string(sequence.cues.size());
    cue.number = number;
  }
  vlt3::Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = "tc";
  vlt3::TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = "trk";
  track.sequenceId = "seq";
  vlt3::Event& event = track.events.emplace_back();
  event.id = "evt";
  event.positionSeconds = 1.0;
  event.token = "Go";
  return project;
}

std::optional<std::string> NextId() {
  static int counter = 0;
  std::string digits = std::to_string(++counter % 1000000);
  return "P" + std::string(21 - digits.size(), '0') + digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vlt3::ShowProject kShow = BuildShow();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vlt3::EventTargetPopupState state =
      vlt3::BuildEventTargetPopup(kShow, "trk", "evt", text, true);
  if (state.primaryEnabled && state.primaryText.empty()) {
    std::abort();
  }
  vlt3::ShowProject project = kShow;
  vlt3::ModelMutationContext context(project, [] { return NextId(); });
  const vlt3::EventTargetEditResult result = vlt3::ApplyEventTargetRibbonEdit(
      project, context, "trk", "evt", true, state.primaryActionKey, text);
  if (result.refused == result.message.empty()) {
    std::abort();
  }
  if (state.primaryEnabled && state.primaryActionKey == vlt3::kEventTargetCreateCueKey) {
    const vlt3::Cue* cue = vlt3::FindCue(project, vlt3::FindEvent(project, "evt")->cueId);
    if (result.refused || cue == nullptr || !vlt3::IsValidCueNumber(cue->number)) {
      std::abort();
    }
  }
  return 0;
}
