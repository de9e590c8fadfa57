/*
 * Copies the selected cues into a payload of number offsets, and pastes such a payload in one of
 * two forms. Both forms first run PreparePaste, which either refuses or returns the planned
 * numbers while the project is still unchanged. They then match planned numbers to cues within
 * kModelEpsilon and write item fields only into cues they created. The form without a
 * ModelMutationContext creates cues one at a time and fills them through the setters. The form
 * with a context creates them in one batch and writes the fields directly, so it applies the
 * clamping and the flag rules itself.
 */
#include "model/cue_clipboard.h"

#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "model/active_entities.h"
#include "model/cue_creation.h"
#include "model/cue_edits.h"
#include "model/cue_number_planning.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Keeps the payload's order, because number i of the resulting plan is later paired with item i.
std::vector<double> RelativeNumbers(const CueClipboardPayload& payload) {
  std::vector<double> numbers;
  numbers.reserve(payload.items.size());
  for (const CueClipboardItem& item : payload.items) {
    numbers.push_back(item.relativeNumber);
  }
  return numbers;
}

// Times are tested only for being finite, not for their range, so the default fadeOut and delayOut
// of -1 pass.
bool IsValidContextItem(const CueClipboardItem& item) {
  for (const double value :
       {item.relativeNumber, item.fade, item.fadeOut, item.delay, item.delayOut, item.followTime}) {
    if (!std::isfinite(value)) {
      return false;
    }
  }
  return IsValidEntityName(item.name) && IsValidCueCommand(item.command) &&
         IsValidCueTrigger(item.trigger) &&
         IsTextValidForPolicy(TextValidationPolicyId::kNotesFreeText, item.notes);
}

// Returns null for a good item and the refusal text otherwise. The number, name and command are
// tested first so that each gets its own message; the remaining fields share the general one.
const char* CheckPlainItem(const CueClipboardItem& item) {
  if (!std::isfinite(item.relativeNumber)) {
    return "Invalid clipboard cue number";
  }
  if (!IsValidEntityName(item.name)) {
    return "Invalid clipboard cue name";
  }
  if (!IsValidCueCommand(item.command)) {
    return "Invalid clipboard cue command";
  }
  // The setters would refuse any other bad value after the cue exists, leaving it without it.
  if (!IsValidContextItem(item)) {
    return "Invalid Cue clipboard payload";
  }
  return nullptr;
}

// Gives the context form its check in the shape PreparePaste takes, with a single text whichever
// field is bad.
const char* RefusalOfContextItem(const CueClipboardItem& item) {
  return IsValidContextItem(item) ? nullptr : "Invalid Cue clipboard payload";
}

// The steps both forms take before anything changes. Returns the plan (item i goes to number i),
// or nothing when the paste ends here with the result's message saying why.
std::optional<PastedCueNumberPlan> PreparePaste(
    const ShowProject& project, const SelectionModel& selection, const Sequence* sequence,
    std::string_view sequenceId, const CueClipboardPayload& payload,
    const char* (*refusalOf)(const CueClipboardItem&), CuePasteResult& result) {
  // Set ahead of the checks, so a refused paste still reports which sequence it was meant for.
  result.sequenceId = std::string(sequenceId);
  if (sequence == nullptr) {
    result.message = "Select a Sequence first";
    return std::nullopt;
  }
  if (payload.items.empty()) {
    result.message = "Cue clipboard is empty";
    return std::nullopt;
  }
  // Each item is checked before planning starts, so one bad item refuses the whole paste and no
  // cue is created for the good ones.
  for (const CueClipboardItem& item : payload.items) {
    if (const char* refusal = refusalOf(item)) {
      result.message = refusal;
      return std::nullopt;
    }
  }
  // The plan is made from the cue selection as it stands before the paste, which replaces that
  // selection when it succeeds.
  std::optional<PastedCueNumberPlan> plan =
      PlanPastedCueNumbers(project, sequenceId, selection.SelectedIds(SelectionEntityKind::kCue),
                           RelativeNumbers(payload));
  // Both callers read numbers[i] for each item i, so a shorter plan would be read past its end.
  if (!plan || plan->numbers.size() != payload.items.size()) {
    result.message = "Couldn't paste cues here";
    return std::nullopt;
  }
  result.placement = plan->placement;
  return plan;
}

void ApplyItemWithSetters(ShowProject& project, const std::string& cueId,
                          const CueClipboardItem& item) {
  const AuthoredFieldSet& authored = item.authoredFields;
  // Without the flag the name is left alone, and the cue keeps what CreateCue gave it.
  if (IsAuthoredField(authored, "name")) {
    SetCueName(project, cueId, item.name);
  }
  // The in and out times travel as a pair, and one flag is enough to set both: with only "fade"
  // flagged, a fade of 2 and a fadeOut of -1 both go to the setter. With neither flag the pair is
  // cleared, whatever values the item holds. The delays below follow the same rule.
  if (IsAuthoredField(authored, "fade") || IsAuthoredField(authored, "fadeOut")) {
    SetCueFadeInOut(project, cueId, item.fade, item.fadeOut);
  } else {
    ClearCueFadeInOut(project, cueId);
  }
  if (IsAuthoredField(authored, "delay") || IsAuthoredField(authored, "delayOut")) {
    SetCueDelayInOut(project, cueId, item.delay, item.delayOut);
  } else {
    ClearCueDelayInOut(project, cueId);
  }
  SetCueTrigger(project, cueId, item.trigger);
  SetCueFollowTime(project, cueId, item.followTime);
  SetCueCommand(project, cueId, item.command);
  SetCueNotes(project, cueId, item.notes);
}

// `cue` is a cue the paste has just created, with every pair unset.
void CopyItemInto(Cue& cue, const CueClipboardItem& item) {
  const AuthoredFieldSet& authored = item.authoredFields;
  // A name the source cue did not author is its old default name; the new cue shows its own.
  cue.name = IsAuthoredField(authored, "name") ? item.name : std::string();
  // A pair whose flags are both missing stays unset, whatever values came with it.
  if (IsAuthoredField(authored, "fade") || IsAuthoredField(authored, "fadeOut")) {
    cue.fade = ClampTimeValue(item.fade);
    // Normalised against the fade already clamped on the line before, not against the item's raw
    // value, so the two assignments have to stay in this order.
    cue.fadeOut = NormalizeOutTimeValue(cue.fade, item.fadeOut);
  }
  if (IsAuthoredField(authored, "delay") || IsAuthoredField(authored, "delayOut")) {
    cue.delay = ClampTimeValue(item.delay);
    cue.delayOut = NormalizeOutTimeValue(cue.delay, item.delayOut);
  }
  cue.trigger = item.trigger;
  // A kGo cue stores no follow time: an item with followTime 3.5 gets 0.0 here, while another
  // trigger keeps the clamped value.
  const bool isGo = item.trigger == CueTrigger::kGo;
  cue.followTime = isGo ? 0.0 : ClampTimeValue(item.followTime);
  cue.command = item.command;
  cue.notes = item.notes;
  cue.authoredFields = item.authoredFields;
  // Has to come after the whole flag set is copied, since that assignment would bring the
  // "followTime" flag back for a time that was zeroed.
  if (isGo) {
    SetAuthoredField(cue.authoredFields, "followTime", false);
  }
}

}  // namespace

CueClipboardPayload BuildCueClipboardPayload(const ShowProject& project,
                                             const SelectionModel& selection,
                                             std::string_view sequenceId) {
  CueClipboardPayload payload;
  if (sequenceId.empty()) {
    return payload;
  }
  const std::vector<std::string> ids =
      OrderedSelectedCueIds(project, sequenceId, selection.SelectedIds(SelectionEntityKind::kCue));
  const Sequence* sequence = FindSequence(project, sequenceId);
  if (ids.empty() || sequence == nullptr) {
    return payload;
  }
  // The keys are views into the cues' own ids, so the map is good only while the sequence's cues
  // stay as they are; the project is const here.
  std::unordered_map<std::string_view, const Cue*> cuesById;
  for (const Cue& cue : sequence->cues) {
    cuesById.emplace(cue.id, &cue);
  }
  // The base is a whole number so that the offsets keep their fractions: cues 2.5, 3 and 4.25 give
  // base 2 and offsets 0.5, 1 and 2.25.
  payload.baseNumber = std::floor(ClampCueNumber(cuesById.at(ids.front())->number));
  for (const std::string& id : ids) {
    const auto found = cuesById.find(id);
    if (found == cuesById.end()) {
      continue;
    }
    const Cue& cue = *found->second;
    CueClipboardItem& item = payload.items.emplace_back();
    item.relativeNumber = ClampCueNumber(cue.number) - payload.baseNumber;
    item.name = cue.name;
    item.fade = cue.fade;
    item.fadeOut = cue.fadeOut;
    item.delay = cue.delay;
    item.delayOut = cue.delayOut;
    item.trigger = cue.trigger;
    item.followTime = cue.followTime;
    item.command = cue.command;
    item.notes = cue.notes;
    item.authoredFields = cue.authoredFields;
    // These five flags are written after the set is copied, because the copy would replace them.
    SetAuthoredField(item.authoredFields, "name", IsCueNameAuthored(cue));
    SetAuthoredField(item.authoredFields, "fade", IsCueFadeAuthored(cue));
    SetAuthoredField(item.authoredFields, "fadeOut", IsCueFadeOutAuthored(cue));
    SetAuthoredField(item.authoredFields, "delay", IsCueDelayAuthored(cue));
    SetAuthoredField(item.authoredFields, "delayOut", IsCueDelayOutAuthored(cue));
  }
  return payload;
}

CuePasteResult PasteCueClipboardPayload(ShowProject& project, SelectionModel& selection,
                                        std::string_view sequenceId,
                                        const CueClipboardPayload& payload) {
  CuePasteResult result;
  Sequence* sequence = FindSequence(project, sequenceId);
  const std::optional<PastedCueNumberPlan> plan =
      PreparePaste(project, selection, sequence, sequenceId, payload, CheckPlainItem, result);
  if (!plan) {
    return result;
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < payload.items.size(); ++i) {
    const double number = ClampCueNumber(plan->numbers[i]);
    std::string cueId;
    // The search runs again for each item because CreateCue adds to the list and sorts it again.
    // It also finds cues made earlier in this paste, so a second item with the same number selects
    // that cue instead of asking for another.
    for (const Cue& cue : sequence->cues) {
      if (std::fabs(cue.number - number) <= kModelEpsilon) {
        cueId = cue.id;
        break;
      }
    }
    if (cueId.empty()) {
      // A name the source cue did not author is its old default name; the new cue shows its own.
      const CueClipboardItem& item = payload.items[i];
      const Cue* created = CreateCue(project, sequenceId, number,
                                     IsAuthoredField(item.authoredFields, "name") ? item.name : "");
      // The cues made in earlier rounds stay, and result.changed and pastedCueIds already list
      // them. The selection has not been touched at this point.
      if (created == nullptr) {
        result.message = "Couldn't create a cue";
        return result;
      }
      // The id is carried on rather than the pointer, which would not survive the next insertion
      // into the sequence.
      cueId = created->id;
      ApplyItemWithSetters(project, cueId, item);
      result.pastedCueIds.push_back(cueId);
      result.changed = true;
    }
    // Two items can end at the same cue, which is then listed once, at its first place in
    // clipboard order. The front of this list becomes the first cue of the new selection.
    if (seen.insert(cueId).second) {
      result.selectedCueIds.push_back(cueId);
    }
  }
  if (result.selectedCueIds.empty()) {
    result.message = "Nothing to paste";
    return result;
  }
  const std::string id(sequenceId);
  SetActiveSequence(project, selection, id);
  const std::string& first = result.selectedCueIds.front();
  selection.SetSelection(SelectionEntityKind::kCue,
                         SelectionIdSet(result.selectedCueIds.begin(), result.selectedCueIds.end()),
                         first, first);
  RememberSelectedCueForActiveSequence(project, selection);
  ClearActiveTrack(selection);
  ClearActiveTimeRange(selection);
  ClearSelectedEvents(selection);
  // The difference of the two counts is the number of existing cues that were only selected. Three
  // items of which one meets a taken number give pasted 2 and selectedCount 3, so the text is
  // "Pasted 2 cue(s); selected 1 existing cue(s)".
  const std::size_t pasted = result.pastedCueIds.size();
  const std::size_t selectedCount = result.selectedCueIds.size();
  if (pasted == 0) {
    result.message = selectedCount == 1 ? "Selected cue" : "Selected cues";
  } else if (selectedCount == pasted) {
    result.message = "Pasted " + std::to_string(pasted) + " cue(s)";
  } else {
    result.message = "Pasted " + std::to_string(pasted) + " cue(s); selected " +
                     std::to_string(selectedCount - pasted) + " existing cue(s)";
  }
  return result;
}

// Leaves the selection to AddMultipleCuesAtPlannedNumbers, which also creates the missing cues,
// and afterwards only fills in the new ones.
CuePasteResult PasteCueClipboardPayload(ShowProject& project, ModelMutationContext& context,
                                        SelectionModel& selection, std::string_view sequenceId,
                                        const CueClipboardPayload& payload) {
  CuePasteResult result;
  Sequence* sequence = FindSequence(project, context, sequenceId);
  const std::optional<PastedCueNumberPlan> plan =
      PreparePaste(project, selection, sequence, sequenceId, payload, RefusalOfContextItem, result);
  if (!plan) {
    return result;
  }
  CueMultiAddResult added =
      AddMultipleCuesAtPlannedNumbers(project, context, selection, sequenceId, plan->numbers);
  // An empty list means failure: the batch call fills it in its last step, after all its early
  // returns, and the payload is known to hold an item. Its message is passed on as the reason.
  if (added.selectedCueIds.empty()) {
    result.message = added.message;
    return result;
  }
  // Tells the new cues from those that already stood at a planned number, whose fields must not be
  // overwritten.
  const std::set<std::string> created(added.addedCueIds.begin(), added.addedCueIds.end());
  for (std::size_t i = 0; i < payload.items.size(); ++i) {
    const double number = ClampCueNumber(plan->numbers[i]);
    // The batch was sorted into the sequence, so the cue is found by its number and not by its
    // position. CopyItemInto changes neither id nor number, so the order still holds afterwards
    // and no new sort is needed.
    for (Cue& cue : sequence->cues) {
      if (std::fabs(cue.number - number) <= kModelEpsilon) {
        if (created.contains(cue.id)) {
          CopyItemInto(cue, payload.items[i]);
        }
        break;
      }
    }
  }
  result.changed = added.changed;
  result.pastedCueIds = std::move(added.addedCueIds);
  result.selectedCueIds = std::move(added.selectedCueIds);
  result.message = result.pastedCueIds.empty() ? "Selected cues" : "Pasted cues";
  return result;
}

}  // namespace vlt3
