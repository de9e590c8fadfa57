// The event-target popover: which of its layouts the session and the model call for, what each
// shows, and the callbacks bound to it; rebuilt in place after every change of its inputs.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main_window/cue_loose_readers.h"
#include "main_window/event_target_controls.h"
#include "main_window/event_target_cue_plans.h"
#include "main_window/event_target_summaries.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/event_editability.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"

namespace vlt3 {
namespace {

// Builds the popover from the session, the selection and the model. Fewer than two selected events
// give the single or the not-found layout, more give a single-track or cross-track layout with
// previews and step presets. Callbacks carry the popover id by value and are checked against the
// live session when they run. A refresh runs the same build again and hands the result to the open
// popover, so whatever an input handler changes must be in the session or the popover state before
// it refreshes.
constexpr char kSingleTrackPrefix[] = "cue-target-multi";
constexpr char kCrossTrackPrefix[] = "cue-target-cross";

// Falls back from the sequence's name to the track's name, and to the plain word "Sequence" when
// neither is available.
std::string SequenceLabelForTrack(const ShowProject& model, const std::string& trackId) {
  const TimecodeTrack* track = trackId.empty() ? nullptr : FindTrack(model, trackId);
  if (track == nullptr) return "Sequence";
  if (!track->sequenceId.empty()) {
    const Sequence* sequence = FindSequence(model, track->sequenceId);
    if (sequence != nullptr && !sequence->name.empty()) return sequence->name;
  }
  return track->name.empty() ? "Sequence" : track->name;
}

std::vector<SpecificPopoverCueListItem> CueListRows(const EventTargetPopupState& popup) {
  std::vector<SpecificPopoverCueListItem> rows;
  rows.reserve(popup.items.size());
  for (std::size_t i = 0; i < popup.items.size(); ++i) {
    const EventTargetPopupItem& item = popup.items[i];
    // The generated id uses the item's index and has to match CueTargetSelectionValueForRowId,
    // which turns it back into a key. Items for a new or non-existing cue are shown but cannot be
    // picked.
    rows.push_back(SpecificPopoverCueListItem{
        .id = item.key.empty() ? "cue-target.item." + std::to_string(i) : item.key,
        .label = item.label.empty() ? item.key : item.label,
        .detail = {},
        .selected = static_cast<int>(i) == popup.selectedIndex,
        .disabled = item.kind == kEventTargetItemNewCue || !item.existing});
  }
  return rows;
}

// The distinct tracks of the selected events, one walk over the model.
std::set<std::string> TracksOfEvents(const ShowProject& model, const SelectionIdSet& eventIds) {
  std::set<std::string> tracks;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (!track.id.empty() && eventIds.contains(event.id)) {
          tracks.insert(track.id);
          // One matching event is enough to include the track, so its remaining events are
          // skipped.
          break;
        }
      }
    }
  }
  return tracks;
}

}  // namespace

// The fresh session has an empty popover id, which makes the handlers treat late callbacks as
// stale.
void MainWindow::ResetEventTargetSession() { eventTargetSession_ = EventTargetPopoverSession{}; }

// Every refusal comes before the session's popup is rebuilt, and the request is assigned only at
// the end, so a false result leaves both as they were.
bool MainWindow::BuildEventTargetPopoverRequest(PopoverOpenRequest& request) {
  EventTargetPopoverSession& session = eventTargetSession_;
  if (session.popoverId.empty() || session.container == nullptr) return false;
  RECT anchor{};
  // The popover hangs on the event's table cell, so without a rectangle for that cell there is
  // nothing to anchor it to.
  if (!session.container->Table().TryGetCellRectForEntity(session.row, session.column,
                                                          session.eventId, anchor)) {
    return false;
  }
  const Event* event = FindEvent(model_, session.eventId);
  if (event == nullptr) return false;
  const std::string_view token = CanonicalEventToken(event->token);
  if (token != "Go" && token != "Goto") return false;
  if (!IsEventEditableForNormalEdit(model_, session.eventId)) return false;
  const bool eventNamesCue = !event->cueId.empty();

  // Kept so that the end of the build can tell whether the layout switched.
  const bool notFoundBefore = session.notFoundShown;
  session.popup = BuildEventTargetPopup(model_, session.trackId, session.eventId,
                                        session.numberText, session.numberTyped);
  // The popup's version of the number is stored back and becomes the input of the next build.
  session.numberText = session.popup.numberText;

  CueTargetPopoverContext context;
  context.anchor = anchor;
  context.popoverId = session.popoverId;
  context.sequenceLabel = SequenceLabelForTrack(model_, session.trackId);
  context.cueNumberText = session.popup.numberText.empty() ? "-" : session.popup.numberText;
  context.pendingCueNumberText = context.cueNumberText;
  context.currentCueNumberText = session.popup.currentCueNumberText;
  // Renumbering depends on the popup's current cue, while clear and set depend on the event's own
  // cue id.
  context.canRenumber = !session.popup.currentCueId.empty();
  context.canClearTarget = eventNamesCue;
  context.canSetTarget = !eventNamesCue;
  context.cues = CueListRows(session.popup);

  // Copied because the callbacks outlive this call and the session may be reset in the meantime.
  const std::string popoverId = session.popoverId;
  const SelectionIdSet selected = GetSelectedEventIds(model_);
  PopoverOpenRequest built;
  if (selected.size() < 2) {
    // The not-found layout requires a number the user entered; a create action on an untouched
    // popover still shows the ordinary list.
    if (session.numberTyped && session.popup.primaryActionKey == kEventTargetCreateCueKey) {
      session.notFoundShown = true;
      built = BuildCueTargetNotFoundPopoverRequest(context);
    } else {
      session.notFoundShown = false;
      built = BuildCueTargetSinglePopoverRequest(context);
    }
    built.onInsetListRow = [this, popoverId](const std::string& listId, const std::string& rowId,
                                             PopoverPrimitiveState& state) {
      return HandleEventTargetListRow(popoverId, listId, rowId, state);
    };
    built.onFooterButton = [this, popoverId](const std::string& buttonId,
                                             PopoverPrimitiveState& state) {
      return HandleEventTargetSingleFooter(popoverId, buttonId, state);
    };
    built.onTextCommitted = [this, popoverId](const std::string& key, const std::string& text,
                                              PopoverPrimitiveState&) {
      HandleEventTargetNumberCommitted(popoverId, key, text);
    };
  } else {
    const std::vector<SelectedEventTimelineItem> items =
        BuildSelectedTargetCapableEvents(model_, selected, false);
    context.targetSummary = BuildTargetCueSummary(items);
    context.aggregateSummary = BuildTargetAggregateSummary(items);
    context.outOfOrder = context.offerReassign = TargetCueOrderIsOutOfOrder(items);
    context.canClearTarget = false;
    context.canSetTarget = false;
    // Both flags may end up true: with own cue ids of "" and "c1", the first event allows setting
    // and the second allows clearing.
    for (const auto& [eventId, cueId] : OwnCueIdsOfItems(model_, items)) {
      (cueId.empty() ? context.canSetTarget : context.canClearTarget) = true;
    }
    const std::string prefix =
        TracksOfEvents(model_, selected).size() > 1 ? kCrossTrackPrefix : kSingleTrackPrefix;

    // On a refresh the controls are configured from the choices the user has already made. On
    // first opening, or while another popover is open, there is no such state and null is passed.
    const PopoverPrimitiveState* live =
        popoverManager_.IsOpen() && popoverManager_.Request().id == popoverId
            ? &popoverManager_.State()
            : nullptr;
    ConfigureAssignCreateCueControls(model_, selected, prefix, live, context);
    ConfigureRenumberCueControls(model_, selected, prefix, live, context);
    // The initial preview texts are computed from an empty state; the providers below recompute
    // them from the state they are given.
    const PopoverPrimitiveState fresh;
    context.assignPreviewText =
        MultiTargetPreviewText(model_, selected, prefix, context, fresh, false);
    context.renumberPreviewText =
        MultiTargetPreviewText(model_, selected, prefix, context, fresh, true);
    // Snapshot taken before the providers are attached, so they capture the configured values and
    // not a context that holds the providers themselves. The model is still read live through
    // this.
    const CueTargetPopoverContext configured = context;
    context.assignPreviewProvider = [this, selected, prefix,
                                     configured](const PopoverPrimitiveState& state) {
      return MultiTargetPreviewText(model_, selected, prefix, configured, state, false);
    };
    context.renumberPreviewProvider = [this, selected, prefix,
                                       configured](const PopoverPrimitiveState& state) {
      return MultiTargetPreviewText(model_, selected, prefix, configured, state, true);
    };
    built = prefix == kCrossTrackPrefix ? BuildCueTargetCrossTrackMultiPopoverRequest(context)
                                        : BuildCueTargetSingleTrackMultiPopoverRequest(context);

    const std::string assignStart = prefix + ".assign.start";
    const std::string renumberStart = prefix + ".renumber.start";
    const std::string assignStep = prefix + ".assign.step";
    const std::string renumberStep = prefix + ".renumber.step";
    // The builders return bare controls, so behaviour is attached afterwards by matching ids. A
    // group whose id is none of these four keeps whatever the builder gave it.
    for (PopoverPrimitive& primitive : built.primitives) {
      if (auto* group = std::get_if<PopoverControlGroup>(&primitive.value)) {
        if (group->id == assignStart || group->id == renumberStart) {
          // The id is copied for the callback, which can run after this primitive has been moved
          // or replaced.
          const std::string groupId = group->id;
          group->onPresetSelected = [this, popoverId, selected, prefix,
                                     groupId](const std::string& chipId) {
            HandleEventTargetStartPreset(popoverId, selected, prefix, groupId, chipId);
          };
          group->onSecondaryPresetSelected = group->onPresetSelected;
        } else if (group->id == assignStep || group->id == renumberStep) {
          // A step choice needs no follow-up of its own; the refresh alone brings the controls and
          // previews up to date.
          group->onPresetSelected = [this, popoverId](const std::string&) {
            RefreshOpenEventTargetPopover(popoverId);
          };
          group->onSecondaryPresetSelected = group->onPresetSelected;
        }
      } else if (auto* footer = std::get_if<PopoverActionFooter>(&primitive.value)) {
        for (PopoverFooterButton& button : footer->buttons) {
          // Only the two applying buttons get the condition, so clear and cancel are unaffected by
          // the renumber mode.
          if (button.id != "apply" && button.id != "set") continue;
          button.disabledWhen = [this, selected, prefix,
                                 configured](const PopoverPrimitiveState& state) {
            return RenumberModeDisablesApply(model_, selected, prefix, configured, state);
          };
        }
      }
    }
    built.onFooterButton = [this, popoverId, selected, prefix, configured](
                               const std::string& buttonId, PopoverPrimitiveState& state) {
      return HandleEventTargetMultiFooter(popoverId, selected, prefix, configured, buttonId, state);
    };
  }

  built.id = popoverId;
  built.keepTextEditOnUpdate = true;
  // Scrolling restarts only when the single layout and the not-found layout trade places; an
  // ordinary refresh keeps the position.
  built.resetScrollOnUpdate = session.notFoundShown != notFoundBefore;
  built.onDismiss = [this, popoverId](PopoverDismissReason) {
    // The id check keeps the dismissal of an older popover from wiping a session that a newer one
    // has already started.
    if (eventTargetSession_.popoverId == popoverId) ResetEventTargetSession();
  };
  request = std::move(built);
  return true;
}

bool MainWindow::RefreshOpenEventTargetPopover(const std::string& popoverId) {
  // Both sides must agree: the session has to belong to this id and the manager has to be showing
  // it, otherwise the update could land in a different popover.
  if (eventTargetSession_.popoverId.empty() || eventTargetSession_.popoverId != popoverId ||
      !popoverManager_.IsOpen() || popoverManager_.Request().id != popoverId) {
    return false;
  }
  PopoverOpenRequest request;
  if (!BuildEventTargetPopoverRequest(request)) return false;
  return popoverManager_.UpdateOpenRequest(std::move(request));
}

// Picking a start preset also resets the matching step to the default that goes with it.
void MainWindow::HandleEventTargetStartPreset(const std::string& popoverId,
                                              const SelectionIdSet& eventIds,
                                              const std::string& prefix, const std::string& groupId,
                                              const std::string& chipId) {
  if (eventTargetSession_.popoverId.empty() || eventTargetSession_.popoverId != popoverId) return;
  std::string spec = PresetSpecFromControlChipId(chipId, groupId);
  // A chip that yields no spec is handled as "auto".
  if (spec.empty()) spec = "auto";
  const std::string step = DefaultAssignStepSpecForStartPreset(model_, eventIds, spec);
  // The group id tells which half was used: "cue-target-multi.renumber.start" leads to
  // "cue-target-multi.renumber.step", and ids without ".renumber." lead to the assign step.
  const std::string stepGroup =
      prefix +
      (groupId.find(".renumber.") != std::string::npos ? ".renumber.step" : ".assign.step");
  // Done before the refresh, because the rebuild reads the popover's current state to configure
  // the controls.
  popoverManager_.OverrideControlGroupPreset(stepGroup, step, false, false);
  RefreshOpenEventTargetPopover(popoverId);
}

}  // namespace vlt3
