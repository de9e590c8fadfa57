// The timecode and duration keypads that sit under a time or duration cell while it is edited,
// the multi-event time popover that takes the keypad's place for several selected events, and
// the apply of its plan as one previewed transaction.
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "main_window/main_window.h"
#include "main_window/multi_time_plan.h"
#include "popover/time_keypad_popovers.h"
#include "reaper/action_transactions.h"
#include "reaper/event_projection.h"
#include "reaper/state_commit.h"
#include "ui/value_formats.h"

namespace vlt3 {

namespace {

// Opens a popover over a cell edit that is already running and routes its input. In the single
// keypads, chips are passed to the container's active edit. When several events are selected, the
// popover instead works on a shared plan built at opening, and its footer button applies that plan
// to all planned events in one transaction. The anchor and key captured at opening go back into
// that transaction, so the apply is checked against the state the user saw. A shared flag tells
// the dismiss handler whether the apply succeeded, and with it whether the cell's own edit has to
// be dropped.
constexpr char kKeypadPrefix[] = "cell-keypad-";
constexpr char kMultiStartGroup[] = "timecode-multi.start";
constexpr char kMultiFieldPrefix[] = "timecode-multi.";
constexpr int kEventTimeColumn = 2;
constexpr int kEventFadeColumn = 5;

// The chip's text in lower case is the key the container understands ("S" -> "s").
std::string KeypadButtonIdFromChipText(const std::string& text) {
  std::string id = text;
  // The cast to unsigned char is required: std::tolower is undefined for a negative value other
  // than EOF, and a plain char can be negative for bytes outside ASCII.
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

std::string KeypadFormatText(double frameRate) {
  // The negated comparison also catches NaN, for which every ordering test is false, and isfinite
  // catches infinity. Neither may reach the integer cast below, which is undefined for them.
  if (!(frameRate > 0.0) || !std::isfinite(frameRate)) return "seconds";
  // Rounds to the nearest whole rate: 29.97 becomes floor(30.47), shown as "30 frames", and 23.976
  // is shown as "24 frames".
  return std::to_string(static_cast<long long>(std::floor(frameRate + 0.5))) + " frames";
}

PopoverManager::AnchorResolver ActiveEditAnchor(ViewContainer& container) {
  // Asks for the rectangle at each call instead of keeping the one from opening. The container is
  // captured by reference and must outlive the popover that holds this resolver.
  return [&container](RECT& anchor) { return container.TryGetActiveEditCellRect(anchor); };
}

// The multi-event popover outlives the cell's edit once its own fields take the focus: it then
// follows the edited event's cell.
PopoverManager::AnchorResolver MultiTimeAnchor(ViewContainer& container, const std::string& eventId,
                                               int column) {
  // The event id and column are copied because they come from a snapshot local to the opening
  // method, which is gone by the time the resolver runs. The container is held by reference.
  return [&container, eventId, column](RECT& anchor) {
    if (container.HasActiveEdit()) return container.TryGetActiveEditCellRect(anchor);
    VirtualTable::CellHitResult hit;
    // If the event's cell cannot be resolved, the anchor is left as it was and the caller gets
    // false.
    if (!container.Table().TryResolveCellForEntity(column, eventId, hit, true)) return false;
    anchor = hit.cellRect;
    return true;
  };
}

// The start field holds a whole timecode: it takes the row's width rather than the narrow
// fixed field, so the text is not cut at any scale.
void WidenMultiStartField(PopoverOpenRequest& request) {
  for (PopoverPrimitive& primitive : request.primitives) {
    if (auto* group = std::get_if<PopoverControlGroup>(&primitive.value);
        group != nullptr && group->id == kMultiStartGroup) {
      group->fieldWidth = kPopoverFieldAuto;
    }
  }
}

std::string SetTimesSummary(const EventBatchMutationResult& batch) {
  // A status set by the batch wins over the counted text. Without one, one updated id gives "Set
  // time for 1 event" and three give "Set times for 3 events".
  if (!batch.status.empty()) return batch.status;
  const std::size_t changed = batch.updatedIds.size();
  if (changed == 1) return "Set time for 1 event";
  return "Set times for " + std::to_string(changed) + " events";
}

}  // namespace

bool MainWindow::OpenCellKeypadForViewContainer(ViewContainer& container, const char* host) {
  // The duration keypad is tried only if the timecode opener returned false. Both openers first
  // ask what the active edit uses, so an edit that uses neither opens nothing and the result is
  // false.
  return OpenTimecodeKeypadForViewContainer(container, host) ||
         OpenDurationKeypadForViewContainer(container, host);
}

void MainWindow::CloseOpenCellKeypadPopover() {
  // Searching with rfind from position 0 is a starts-with test. It keeps this call from closing a
  // popover that has nothing to do with a cell keypad.
  if (!popoverManager_.IsOpen() || popoverManager_.Request().id.rfind(kKeypadPrefix, 0) != 0) {
    return;
  }
  // A click into the multi-event popover's own fields takes the focus from the cell's editor,
  // which ends its edit; the popover sets the times from its own fields and stays.
  if (popoverManager_.ActiveEditKey().rfind(kMultiFieldPrefix, 0) == 0) return;
  // The reason matters: the dismiss handlers below abort the cell's edit on kOutsideOrCancel,
  // while kProgram leaves it alone unless a multi-event apply has already succeeded.
  popoverManager_.Close(PopoverDismissReason::kProgram);
}

bool MainWindow::OpenTimecodeKeypadForViewContainer(ViewContainer& container, const char* host) {
  if (!container.ActiveEditUsesTimecodeKeypad()) return false;
  const std::string id = container.ActiveEditKeypadPopoverId(host);
  RECT cell{};
  ViewContainer::ActiveEditSnapshot snapshot;
  // The id, the rectangle and the snapshot are all needed here, as the snapshot decides between
  // the single and the multi-event popover. The duration keypad can do without the snapshot.
  if (id.empty() || !container.TryGetActiveEditCellRect(cell) ||
      !container.TryGetActiveEditSnapshot(snapshot)) {
    return false;
  }
  TimecodeInputPopoverContext context;
  context.anchor = cell;
  context.popoverId = id;
  context.formatText = KeypadFormatText(snapshot.frameRate);
  context.stepPresetLabel = "None";

  const SelectionIdSet& selected = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  // The edited event must itself be part of a selection of at least two. Editing event A while
  // only B and C are selected gives the single keypad, and so does a selection of A alone.
  const bool multi = snapshot.view == ui::TableView::kEvents &&
                     snapshot.column == kEventTimeColumn && selected.size() > 1 &&
                     selected.contains(snapshot.entityId);
  // Held on the heap because the footer handler writes it and the dismiss handler reads it, both
  // after this method has returned.
  auto applied = std::make_shared<bool>(false);
  PopoverOpenRequest request;
  if (multi) {
    // Shared by the preview provider and the footer handler, so the preview and the apply work
    // from the same items, rate and display mode, as they were at opening.
    auto plan = std::make_shared<MultiTimeContext>();
    plan->items = BuildMultiTimeItems(model_, selected);
    plan->frameRate = snapshot.frameRate;
    plan->absoluteDisplay = container.Session().absoluteTimes;
    context.startText = snapshot.text;
    // An empty editor would leave the start field blank, so the edited event's own time is used.
    // With a position of 12.5 s and an offset of 3600 s, absolute display formats 3612.5 and
    // relative display 12.5.
    if (context.startText.empty()) {
      for (const MultiTimeItem& item : plan->items) {
        if (item.eventId != snapshot.entityId) continue;
        const double shown =
            item.positionSeconds + (plan->absoluteDisplay ? item.offsetSeconds : 0.0);
        context.startText = ui::FormatTimecodeEditText(shown, snapshot.frameRate);
      }
    }
    // Must follow the fallback above, since the default start has to equal the text that the field
    // is given.
    plan->defaults = MultiTimeDefaults{context.startText, "", "None", ""};
    // Key and binding both take the rate the popover opened with: REAPER's project rate may
    // differ from the edited timecode's, and would make every apply look stale.
    const std::string key = reaper::BuildMultiEventTimeActionKey(snapshot.frameRate);
    const reaper::ActionTransactionAnchor anchor =
        reaper::CaptureActionTransactionAnchor(model_, reaper::GetCurrentProjectIdentity(), key);
    // The first preview is computed from an empty field state; later ones come from the provider
    // with the state of the fields at that time.
    context.previewText = MultiTimePreviewText(*plan, PopoverPrimitiveState{});
    context.previewProvider = [plan](const PopoverPrimitiveState& state) {
      return MultiTimePreviewText(*plan, state);
    };
    request = BuildTimecodeInputMultiPopoverRequest(context);
    WidenMultiStartField(request);
    // Has to match the button id that ApplyMultiEventTimePlan accepts; it ignores all others.
    request.submitButtonId = "set";
    // The anchor and key are copied into the handler, because the apply must present the values
    // from opening and not ones captured at the time of the click.
    request.onFooterButton = [this, plan, anchor, key, applied](const std::string& button,
                                                                PopoverPrimitiveState& state) {
      return ApplyMultiEventTimePlan(*plan, anchor, key, *applied, button, state);
    };
  } else {
    request = BuildTimecodeInputSinglePopoverRequest(context);
    request.onTokenChip = [&container](const std::string&, const std::string& chip,
                                       PopoverPrimitiveState&) {
      const std::string key = KeypadButtonIdFromChipText(chip);
      if (!key.empty()) container.HandleActiveTimecodeKeypadButton(key);
      return false;
    };
  }
  request.id = id;
  // A cancel aborts the edit, and so does a program close after a successful apply, because the
  // model then already has its new times and the text in the cell's editor is out of date. On
  // other reasons the edit is left as it is.
  request.onDismiss = [&container, applied](PopoverDismissReason reason) {
    if (reason == PopoverDismissReason::kOutsideOrCancel ||
        (reason == PopoverDismissReason::kProgram && *applied)) {
      container.AbortActiveEdit();
    }
  };
  return popoverManager_.Open(std::move(request),
                              multi ? MultiTimeAnchor(container, snapshot.entityId, snapshot.column)
                                    : ActiveEditAnchor(container));
}

bool MainWindow::OpenDurationKeypadForViewContainer(ViewContainer& container, const char* host) {
  if (!container.ActiveEditUsesDurationKeypad()) return false;
  const std::string id = container.ActiveEditKeypadPopoverId(host);
  RECT cell{};
  if (id.empty() || !container.TryGetActiveEditCellRect(cell)) return false;
  FadeDelayInputPopoverContext context;
  context.anchor = cell;
  context.popoverId = id;
  context.sectionTitle = "Duration";
  ViewContainer::ActiveEditSnapshot snapshot;
  // Only the fade column of the events view offers the choice between the cue's fade and an
  // override. If no snapshot is available the keypad still opens, just without that choice.
  if (container.TryGetActiveEditSnapshot(snapshot) && snapshot.view == ui::TableView::kEvents &&
      snapshot.column == kEventFadeColumn) {
    context.hasSourceChoice = true;
    context.overridesCueFade = snapshot.fadeTargetsEvent;
  }
  PopoverOpenRequest request = BuildFadeDelayInputPopoverRequest(context);
  request.id = id;
  request.onTokenChip = [&container](const std::string&, const std::string& chip,
                                     PopoverPrimitiveState&) {
    const std::string key = KeypadButtonIdFromChipText(chip);
    if (!key.empty()) container.HandleActiveDurationKeypadButton(key);
    return false;
  };
  if (context.hasSourceChoice) {
    request.onOptionSelected = [&container](const std::string& option, const std::string&,
                                            PopoverPrimitiveState&) {
      // The option ids are matched exactly: the cue source turns the override off, the override
      // source turns it on, and other options change nothing.
      if (option == "fade-delay.source.cue") container.HandleActiveEventFadeSourceOverride(false);
      if (option == "fade-delay.source.override") {
        container.HandleActiveEventFadeSourceOverride(true);
      }
      return false;
    };
  }
  request.onDismiss = [&container](PopoverDismissReason reason) {
    // No applied flag is needed here: this popover commits nothing itself, so a program close can
    // leave the edit to its owner.
    if (reason == PopoverDismissReason::kOutsideOrCancel) container.AbortActiveEdit();
  };
  return popoverManager_.Open(std::move(request), ActiveEditAnchor(container));
}

// Returns true, and sets the applied flag, only when the times were committed or were already as
// asked. A failure on the way shows a message and returns false with the flag untouched; a button
// other than "set" returns false without a message.
bool MainWindow::ApplyMultiEventTimePlan(const MultiTimeContext& context,
                                         const reaper::ActionTransactionAnchor& anchor,
                                         const std::string& key, bool& applied,
                                         const std::string& button,
                                         const PopoverPrimitiveState& state) {
  if (button != "set") return false;
  // Built before the commit scope opens, so that unusable field input ends with a message and
  // without a commit having been started.
  const MultiTimeEditPlan plan = BuildMultiTimeEditPlan(context, state);
  if (!plan.ok) {
    SetStatusMessage(plan.error.c_str());
    return false;
  }
  ProductCommitScope scope(*this);
  if (!scope.Ok() || scope.Context() == nullptr) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  // Copied before the commit, because both the native projection and the undo point need the state
  // from before the change.
  const ShowProject before = model_;
  EventBatchMutationResult batch;
  reaper::PreparedActionTransaction prepared;
  const reaper::ActionTransactionResult preparation = reaper::PrepareActionTransaction(
      anchor, model_, reaper::GetCurrentProjectIdentity(), key, *scope.Context(),
      [&](ShowProject& candidate, ModelMutationContext& mutation) {
        batch = SetSelectedEventPositions(candidate, mutation, plan.edits);
        // One skipped event is enough to reject the whole candidate: with five edits and one
        // skipped id, accepted is false. The first error is preferred as the message, as it names
        // the cause.
        return reaper::ActionCandidateMutationResult{
            .accepted = batch.skippedIds.empty(),
            .changed = batch.changed,
            .message = batch.firstError.empty() ? batch.status : batch.firstError};
      },
      prepared);
  // Nothing to change counts as success, so the applied flag is set and the dismiss handler drops
  // the cell's edit as it does after a commit.
  if (preparation.status == reaper::ActionTransactionStatus::kNoChanges) {
    SetStatusMessage(preparation.message.empty() ? "Selected event times are already set"
                                                 : preparation.message.c_str());
    applied = true;
    return true;
  }
  if (preparation.status != reaper::ActionTransactionStatus::kPrepared) {
    SetStatusMessage(preparation.message.empty()
                         ? "Event-time preview changed; reopen it before applying"
                         : preparation.message.c_str());
    return false;
  }

  bool folded = false;
  reaper::ProjectActionCommitReceipt receipt;
  const reaper::ActionTransactionResult commit = reaper::CommitActionTransaction(
      prepared, model_, reaper::GetCurrentProjectIdentity(), key, CurrentRelease4ProjectHandle(),
      [&](void*, const ShowProject&, ShowProject& candidate, std::string& message) {
        std::string error;
        // Folding comes first because the projection commit below writes the candidate it is
        // given. If folding fails, the error is handed out and nothing is projected.
        std::optional<ShowProject> folding = FoldRelease4ProductCandidate(candidate, folded, error);
        if (!folding) {
          message = error;
          return false;
        }
        candidate = std::move(*folding);
        receipt = reaper::CommitActionCandidateWithEventProjection(candidate, before,
                                                                   reaper::kSetEventTimesUndoLabel);
        message = receipt.message;
        return receipt.committed;
      });
  const bool committed = commit.status == reaper::ActionTransactionStatus::kCommitted;
  // Runs before the failure return, so that a commit owned by this scope is ended on both
  // outcomes. The folded flag is passed on only together with a successful commit.
  if (scope.Owns()) EndRelease4ProductCommit(committed, committed && folded);
  if (!committed) {
    SetStatusMessage(commit.message.empty() ? "Event-time transaction failed"
                                            : commit.message.c_str());
    return false;
  }
  // LoadProjectModel hands these guids to the loader as pending, so a reload soon after this
  // commit can tell them from other native markers.
  for (const std::string& guid : receipt.texts) {
    pendingCreationGuids_.insert(guid);
    pendingCreations_.push_back({guid, reaper::kSetEventTimesUndoLabel});
  }
  // A negative count means none was reported, and the last known one is kept.
  if (receipt.changeCount >= 0) lastChangeCount_ = receipt.changeCount;
  lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
  RecordVeltracUndoPoint(reaper::kSetEventTimesUndoLabel, std::nullopt, std::nullopt, &before, 0,
                         false);
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  SetStatusMessage(SetTimesSummary(batch).c_str());
  applied = true;
  return true;
}

}  // namespace vlt3
