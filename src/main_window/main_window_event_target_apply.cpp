// What the event-target popover's rows, buttons and number field do: each callback first checks
// that its popover is still the session's, then applies inside a product commit and commits one
// undo point when the show changed.
#include <string>
#include <utility>

#include "main_window/event_target_apply.h"
#include "main_window/event_target_cue_plans.h"
#include "main_window/main_window.h"

namespace vlt3 {
namespace {

// Carries the user's choice in the event-target popover into the model. List rows and footer
// buttons for a single event are reduced to one value, or to the popup's primary action, and meet
// in ApplySingleEventTarget; the footer for several events picks a mode, builds a plan where one
// is needed and applies it. A committed number only updates the session and redraws. Handlers with
// a result return true for a stale popover without acting, and false for a refusal or an id they
// do not handle.
constexpr char kListId[] = "cue-target.list";
constexpr char kNotFoundListId[] = "cue-target-new.list";
constexpr char kNumberField[] = "cue-target.number";
constexpr char kNotFoundNumberField[] = "cue-target-new.number";

// Null means the field is absent; a field that was emptied still returns a pointer, so clearing
// the number is noticed. The pointer is valid only as long as the state's map entry.
const std::string* FindText(const PopoverPrimitiveState& state, const char* key) {
  const auto found = state.textValues.find(key);
  return found == state.textValues.end() ? nullptr : &found->second;
}

// Unlike FindText, an empty entry counts as no choice.
const std::string* FindChoice(const PopoverPrimitiveState& state, const std::string& key) {
  const auto found = state.selectedChoices.find(key);
  return found == state.selectedChoices.end() || found->second.empty() ? nullptr : &found->second;
}

// The popup row's action key for a list row id; the row id itself when no row has it.
std::string CueTargetSelectionValueForRowId(const EventTargetPopupState& popup,
                                            const std::string& rowId) {
  for (std::size_t i = 0; i < popup.items.size(); ++i) {
    const std::string& key = popup.items[i].key;
    // Must form ids exactly as CueListRows does. An item at index 2 without a key is listed as
    // "cue-target.item.2", and that row id maps back to its empty key.
    const std::string listId = key.empty() ? "cue-target.item." + std::to_string(i) : key;
    if (listId == rowId) return key;
  }
  return rowId;
}

}  // namespace

// With useValue the given value is applied as it is, and an empty one is what the clear button
// sends. Without it, the value is taken from the popup's primary action.
bool MainWindow::ApplySingleEventTarget(const std::string& popoverId, bool useValue,
                                        std::string value, const PopoverPrimitiveState& state) {
  EventTargetPopoverSession& session = eventTargetSession_;
  if (session.popoverId.empty() || session.popoverId != popoverId) return true;
  // Only one of the two layouts is showing, so its field is taken from whichever key exists. With
  // neither present, the session keeps its earlier number.
  const std::string* typed = FindText(state, kNumberField);
  if (typed == nullptr) typed = FindText(state, kNotFoundNumberField);
  if (typed != nullptr) session.numberText = *typed;
  session.numberTyped = true;
  // Rebuilt from the text just read, because the number may have changed since the popup was last
  // built and the primary action depends on it.
  session.popup =
      BuildEventTargetPopup(model_, session.trackId, session.eventId, session.numberText, true);
  if (!useValue) {
    if (!session.popup.primaryEnabled) {
      if (!session.popup.primaryText.empty()) SetStatusMessage(session.popup.primaryText.c_str());
      return false;
    }
    // Applying a number that has no cue does not create one at once. The refresh brings up the
    // not-found layout, and a later apply there passes an explicit create or renumber value.
    if (session.popup.primaryActionKey == kEventTargetCreateCueKey && !session.notFoundShown) {
      RefreshOpenEventTargetPopover(popoverId);
      return false;
    }
    value = session.popup.primaryActionKey;
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  // The model may refuse after an earlier step created something: a refusal puts it back.
  ShowProject before = model_;
  const EventTargetEditResult result = ApplyEventTargetRibbonEdit(
      model_, *scope.Context(), session.trackId, session.eventId, true, value, session.numberText);
  // A message is shown in either case, but only a refusal returns false; an edit that changes
  // nothing still returns true and makes no commit.
  if (result.refused) {
    model_ = std::move(before);
    if (!result.message.empty()) SetStatusMessage(result.message.c_str());
    return false;
  }
  if (!result.message.empty()) SetStatusMessage(result.message.c_str());
  if (result.changed) HandleViewContainerEditCommitted("VLT3: Edit event target", nullptr, nullptr);
  return true;
}

bool MainWindow::HandleEventTargetListRow(const std::string& popoverId, const std::string& listId,
                                          const std::string& rowId,
                                          const PopoverPrimitiveState& state) {
  if (listId != kListId && listId != kNotFoundListId) return false;
  // Checked here as well as in ApplySingleEventTarget, since the row id is translated through the
  // session's popup before that call.
  if (eventTargetSession_.popoverId.empty() || eventTargetSession_.popoverId != popoverId) {
    return true;
  }
  // A row applies at once.
  return ApplySingleEventTarget(
      popoverId, true, CueTargetSelectionValueForRowId(eventTargetSession_.popup, rowId), state);
}

// Precedence after clear: a selected list row, then the create or renumber choice of the not-found
// layout, then the popup's primary action.
bool MainWindow::HandleEventTargetSingleFooter(const std::string& popoverId,
                                               const std::string& buttonId,
                                               const PopoverPrimitiveState& state) {
  const EventTargetPopoverSession& session = eventTargetSession_;
  if (session.popoverId.empty() || session.popoverId != popoverId) return true;
  if (buttonId == "clear") return ApplySingleEventTarget(popoverId, true, std::string(), state);
  if (buttonId != "apply" && buttonId != "set") return false;
  const std::string* row = FindChoice(state, kListId);
  if (row == nullptr) row = FindChoice(state, kNotFoundListId);
  const std::string value =
      row == nullptr ? std::string() : CueTargetSelectionValueForRowId(session.popup, *row);
  // A row with an empty key must not take this path, because an empty value passed with useValue
  // would act as a clear.
  if (!value.empty()) return ApplySingleEventTarget(popoverId, true, value, state);
  if (session.notFoundShown && session.popup.primaryActionKey == kEventTargetCreateCueKey) {
    const auto mode = state.selectedOptions.find("cue-target-new.mode");
    // Create is the default when no mode has been stored; a stored value other than create means
    // renumber.
    const bool create = mode == state.selectedOptions.end() || mode->second.empty() ||
                        mode->second == "cue-target-new.create";
    return ApplySingleEventTarget(
        popoverId, true, create ? kEventTargetCreateCueKey : kEventTargetRenumberCueKey, state);
  }
  return ApplySingleEventTarget(popoverId, false, std::string(), state);
}

void MainWindow::HandleEventTargetNumberCommitted(const std::string& popoverId,
                                                  const std::string& fieldId,
                                                  const std::string& text) {
  EventTargetPopoverSession& session = eventTargetSession_;
  if (session.popoverId.empty() || session.popoverId != popoverId) return;
  if (fieldId != kNumberField && fieldId != kNotFoundNumberField) return;
  // Stored before the refresh, which rebuilds the popup from the session's number. The model is
  // not edited here.
  session.numberText = text;
  session.numberTyped = true;
  RefreshOpenEventTargetPopover(popoverId);
}

bool MainWindow::HandleEventTargetMultiFooter(const std::string& popoverId,
                                              const SelectionIdSet& eventIds,
                                              const std::string& prefix,
                                              const CueTargetPopoverContext& context,
                                              const std::string& buttonId,
                                              const PopoverPrimitiveState& state) {
  if (eventTargetSession_.popoverId.empty() || eventTargetSession_.popoverId != popoverId) {
    return true;
  }
  if (buttonId == "cancel") return false;
  if (buttonId != "clear" && buttonId != "apply" && buttonId != "set") return false;

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  ModelMutationContext& mutation = *scope.Context();
  EventTargetApplyOutcome outcome;
  // Stays null for a mode that matches no branch; the outcome is then empty too, and nothing is
  // committed.
  const char* label = nullptr;
  if (buttonId == "clear") {
    outcome = ClearSelectedEventTargets(model_, mutation, eventIds);
    label = "VLT3: Clear event targets";
  } else {
    const auto chosen = state.selectedOptions.find(prefix + ".mode");
    // Without a stored mode, reassign is assumed when the context offers it, otherwise assign. For
    // the prefix "cue-target-multi" that gives "cue-target-multi.reassign" or
    // "cue-target-multi.assign".
    const std::string mode = chosen != state.selectedOptions.end() && !chosen->second.empty()
                                 ? chosen->second
                                 : prefix + (context.offerReassign ? ".reassign" : ".assign");
    if (mode == prefix + ".assign") {
      // The plan is worked out in full before anything is applied, so a failed plan can return
      // without a rollback. Renumbering follows the same pattern.
      const MultiTargetCuePlan plan =
          BuildAssignCreateCuePlan(model_, eventIds, prefix, context, state);
      if (!plan.ok) {
        SetStatusMessage(plan.message.c_str());
        return false;
      }
      outcome = ApplyAssignCuePlan(model_, mutation, plan);
      label = buttonId == "set" ? "VLT3: Set event targets" : "VLT3: Assign event targets";
    } else if (mode == prefix + ".reassign") {
      outcome = ApplyReassignTargetsInTimelineOrder(model_, mutation, eventIds);
      label = "VLT3: Reassign event targets";
    } else if (mode == prefix + ".renumber") {
      const MultiTargetCuePlan plan =
          BuildRenumberCuePlan(model_, eventIds, prefix, context, state);
      if (!plan.ok) {
        SetStatusMessage(plan.message.c_str());
        return false;
      }
      outcome = ApplyRenumberCuePlan(model_, mutation, plan);
      label = "VLT3: Renumber target cues";
    }
  }
  if (!outcome.status.empty()) SetStatusMessage(outcome.status.c_str());
  if (outcome.changed && label != nullptr)
    HandleViewContainerEditCommitted(label, nullptr, nullptr);
  return true;
}

}  // namespace vlt3
