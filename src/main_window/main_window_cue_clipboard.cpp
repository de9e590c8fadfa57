// The window's clipboard of cues copied from one sequence, pasted into the sequence the
// selection names. A paste that only selects cues the sequence already has makes no undo point;
// one that fails part-way leaves the model as it was.
#include <string>

#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_clipboard.h"
#include "model/model_lookups.h"

namespace vlt3 {

bool MainWindow::TryResolveCueClipboardSequenceId(std::string& sequenceId) const {
  sequenceId.clear();
  const std::string active = model_.selection.EffectivePrimaryId(SelectionEntityKind::kSequence);
  if (!active.empty() && FindSequence(model_, active) != nullptr) {
    sequenceId = active;
    return true;
  }
  const std::string cueId = model_.selection.EffectivePrimaryId(SelectionEntityKind::kCue);
  if (cueId.empty()) return false;
  for (const Sequence& sequence : model_.sequences) {
    for (const Cue& cue : sequence.cues) {
      if (cue.id == cueId) {
        sequenceId = sequence.id;
        return true;
      }
    }
  }
  return false;
}

bool MainWindow::CopySelectedCuesToClipboard() {
  std::string sequenceId;
  if (!TryResolveCueClipboardSequenceId(sequenceId)) {
    SetStatusMessage("Select a sequence before copying cues");
    return false;
  }
  CueClipboardPayload payload = BuildCueClipboardPayload(model_, model_.selection, sequenceId);
  if (payload.items.empty()) {
    SetStatusMessage("Select one or more cues to copy");
    return false;
  }
  cueClipboard_ = std::move(payload);
  const std::size_t count = cueClipboard_.items.size();
  const std::string status =
      count == 1 ? std::string("Copied 1 cue") : "Copied " + std::to_string(count) + " cues";
  SetStatusMessage(status.c_str());
  return true;
}

bool MainWindow::PasteCuesFromClipboard() {
  if (cueClipboard_.items.empty()) {
    SetStatusMessage("Copy one or more cues before pasting");
    return false;
  }
  LoadProjectModelForCommand();
  std::string sequenceId;
  if (!TryResolveCueClipboardSequenceId(sequenceId)) {
    SetStatusMessage("Select a sequence before pasting cues");
    return false;
  }
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  const CuePasteResult result = PasteCueClipboardPayload(model_, *scope.Context(), model_.selection,
                                                         sequenceId, cueClipboard_);
  if (!result.changed && result.selectedCueIds.empty()) {
    // A paste refused after its first change (an id that could not be published) leaves the
    // cues it added behind: the model goes back to where the paste began.
    if (const ShowProject* before = scope.BeforeProduct()) model_ = *before;
    SetStatusMessage(result.message.empty() ? "Unable to paste cues" : result.message.c_str());
    return false;
  }
  SetStatusMessage(result.message.c_str());
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  SyncViewContainers();
  if (!result.changed) {
    HandleViewContainerEditCommitted(nullptr, nullptr, nullptr);
    return true;
  }
  return HandleViewContainerEditCommitted("VLT3: Paste Cues", nullptr, nullptr);
}

}  // namespace vlt3
