#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Copying cues as a self-contained payload (numbers as offsets from a whole base number) and
// pasting it into a sequence. A paste never overwrites an existing cue: a planned number that has
// a cue selects it.
namespace vlt3 {

struct CueClipboardItem {
  double relativeNumber = 0.0;  // the clamped number minus the payload's base number
  std::string name;
  double fade = 0.0;
  double fadeOut = -1.0;
  double delay = 0.0;
  double delayOut = -1.0;
  CueTrigger trigger = CueTrigger::kGo;
  double followTime = 0.0;
  std::string command;
  std::string notes;
  // The cue's own set, with "name", "fade", "fadeOut", "delay" and "delayOut" set from the cue's
  // authored state, so a paste can rely on these flags alone.
  AuthoredFieldSet authoredFields;
};

struct CueClipboardPayload {
  double baseNumber = 0.0;              // the floor of the first copied cue's clamped number
  std::vector<CueClipboardItem> items;  // in cue number order
};

struct CuePasteResult {
  bool changed = false;
  std::string sequenceId;
  std::int32_t placement = 0;  // see PastedCueNumberPlan
  std::vector<std::string> pastedCueIds;
  std::vector<std::string> selectedCueIds;  // created or existing, in clipboard order
  std::string message;
};

// The selected cues of the sequence; empty for an empty or unknown sequence id or no selected cue.
CueClipboardPayload BuildCueClipboardPayload(const ShowProject& project,
                                             const SelectionModel& selection,
                                             std::string_view sequenceId);

// The planned numbers follow the selection: after the last selected cue, stepped after it, or at
// the end of the sequence. The pasted cues become the selection.
CuePasteResult PasteCueClipboardPayload(ShowProject& project, SelectionModel& selection,
                                        std::string_view sequenceId,
                                        const CueClipboardPayload& payload);
CuePasteResult PasteCueClipboardPayload(ShowProject& project, ModelMutationContext& context,
                                        SelectionModel& selection, std::string_view sequenceId,
                                        const CueClipboardPayload& payload);

}  // namespace vlt3
