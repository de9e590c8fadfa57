// The cue renumber popover: the selected cues of the active sequence get new numbers from a
// start and a step, with a live preview of old and new numbers, in one product commit and one
// undo point.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "main_window/cell_popover_routes.h"
#include "main_window/cue_loose_readers.h"
#include "main_window/cue_renumber_preview.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "popover/cue_edit_popovers.h"

namespace vlt3 {

namespace {

// Opening a popover gathers the active sequence's selected cues into a setup held by a shared
// session, and the request built from it carries callbacks that capture that session. A chip click
// writes into the setup and has the request rebuilt, while the preview, the Apply button's
// disabled test and Apply itself read the setup together with the popover's field state. Apply
// resolves start and step first, opens a commit scope only when they hold, renumbers the live
// model and passes it on to HandleViewContainerEditCommitted.
constexpr int kCuesNumberColumn = 0;
constexpr char kRenumberApply[] = "cue-renumber.apply";

// Shared by the open request's callbacks; the chips change the setup in place and every rebuild
// reads it again.
struct CueRenumberSession {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  CueRenumberSetup setup;
};

// Declared ahead because a refresh builds a new request, and the chip callbacks of that request
// refresh again.
PopoverOpenRequest BuildRenumberRequest(MainWindow& window,
                                        const std::shared_ptr<CueRenumberSession>& session);

void RefreshRenumberPopover(MainWindow& window,
                            const std::shared_ptr<CueRenumberSession>& session) {
  PopoverManager& popovers = window.Popovers();
  // A different popover may be open by now; comparing ids keeps this request from replacing that
  // one.
  if (!popovers.IsOpen() || popovers.Request().id != session->popoverId) return;
  popovers.UpdateOpenRequest(BuildRenumberRequest(window, session));
}

// Changes the preset of one group and rewrites its field text from it. A chip id that yields no
// spec keeps the earlier preset, but the text is still derived again from that preset.
void ChooseRenumberChip(MainWindow& window, const std::shared_ptr<CueRenumberSession>& session,
                        const std::string& chipId, bool start) {
  CueRenumberSetup& setup = session->setup;
  const std::string group = start ? kRenumberStartGroup : kRenumberStepGroup;
  const std::string spec = PresetSpecFromControlChipId(chipId, group);
  if (start) {
    if (!spec.empty()) setup.startPresetSpec = spec;
    if (!setup.sequenceId.empty() && !setup.renumbered.empty()) {
      // Start presets depend on the model, so they are resolved at the click. One that gives no
      // number leaves the previous start text in the field.
      if (const std::optional<double> number = ResolveCueRenumberStartPreset(
              window.Model(), setup.sequenceId, setup.renumbered,
              CueRenumberStartPresetFromSpec(setup.startPresetSpec))) {
        setup.startFieldText = FormatCueNumber(*number);
      }
    }
  } else {
    if (!spec.empty()) setup.stepPresetSpec = spec;
    setup.stepFieldText = CueRenumberStepFieldTextFromSpec(setup.stepPresetSpec);
  }
  window.Popovers().OverrideControlGroupPreset(
      group, start ? setup.startPresetSpec : setup.stepPresetSpec, false, false);
  RefreshRenumberPopover(window, session);
}

// Returns true for cancel, for a change that was made, and for a run that changed nothing and has
// nothing to report. Failed checks return false with a status text, and an unknown button returns
// false without one.
bool ApplyRenumber(MainWindow& window, const CueRenumberSetup& setup, const std::string& button,
                   const PopoverPrimitiveState& state) {
  if (button == "cancel") return true;
  if (button != kRenumberApply) return false;
  if (setup.sequenceId.empty()) {
    window.SetStatusMessage("No active sequence");
    return false;
  }
  if (setup.renumbered.empty()) {
    window.SetStatusMessage("Select one or more cues");
    return false;
  }
  const CueRenumberStart start = ResolveCueRenumberStart(window.Model(), setup, state);
  if (!start.number) {
    window.SetStatusMessage(start.message.c_str());
    return false;
  }
  // A single cue needs no step, so the step is not even resolved then and its contents cannot
  // block Apply.
  const bool several = setup.renumbered.size() > 1;
  CueRenumberStep step;
  if (several) {
    step = ResolveCueRenumberStep(setup, state);
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (!step.step || !(*step.step > 0.0)) {
      window.SetStatusMessage("Enter a valid step");
      return false;
    }
  }
  // Opened only after start and step are known to be usable, so bad input never begins a commit.
  MainWindow::ProductCommitScope scope(window);
  if (!scope.Ok() || scope.Context() == nullptr) {
    window.SetStatusMessage(scope.Error().c_str());
    return false;
  }
  // Works on a copy of the selection narrowed to the cues captured at opening. Those cues get
  // renumbered even if the live selection has changed since, and the live selection is not altered
  // here.
  SelectionModel selection = window.Model().selection;
  selection.SetSelection(SelectionEntityKind::kCue, setup.renumbered, {}, {});
  // A typed step is passed as its number, a chip's step as a preset kind through the other
  // overload. One cue takes the first branch with no step at all.
  const CueRenumberResult result =
      !several || step.typed
          ? RenumberSelectedCues(window.Model(), *scope.Context(), selection, setup.sequenceId,
                                 *start.number, several ? step.step : std::nullopt)
          : RenumberSelectedCues(window.Model(), *scope.Context(), selection, setup.sequenceId,
                                 *start.number, CueRenumberStepPresetKindFromSpec(step.spec));
  if (!result.status.empty()) window.SetStatusMessage(result.status.c_str());
  if (result.changed) {
    // With no before-model given, the baseline acts as the previous state and is also what a
    // failed commit restores, with the current selection kept.
    window.HandleViewContainerEditCommitted("VLT3: Renumber cues", nullptr, nullptr);
    return true;
  }
  return result.status.empty();
}

PopoverOpenRequest BuildRenumberRequest(MainWindow& window,
                                        const std::shared_ptr<CueRenumberSession>& session) {
  const CueRenumberSetup& setup = session->setup;
  MainWindow* owner = &window;
  // Reads the setup through the session at each call, so chip changes show up without a new
  // lambda. The window is held as a plain pointer and must outlive the request.
  auto preview = [owner, session](const PopoverPrimitiveState& state) {
    return CueRenumberPreviewText(owner->Model(), session->setup, state);
  };
  CueRenumberPopoverContext context;
  context.anchor = session->anchor;
  context.popoverId = session->popoverId;
  context.preferredSize = {380, 180};
  // Matches the test in ApplyRenumber, as both id collections come from the same list: the step is
  // shown exactly when it would be used.
  context.showStep = setup.ordered.size() > 1;
  context.startPresetId = setup.startPresetSpec;
  context.startText = setup.startFieldText;
  context.stepPresetId = setup.stepPresetSpec;
  context.stepText = setup.stepFieldText;
  context.previewText = preview(PopoverPrimitiveState{});
  context.previewProvider = preview;
  PopoverOpenRequest request = BuildCueRenumberPopoverRequest(context);
  // RefreshRenumberPopover recognises its popover by this id, so it has to equal the session's.
  request.id = session->popoverId;
  request.keepTextEditOnUpdate = true;
  for (PopoverPrimitive& primitive : request.primitives) {
    if (auto* footer = std::get_if<PopoverActionFooter>(&primitive.value)) {
      for (PopoverFooterButton& button : footer->buttons) {
        if (button.id != kRenumberApply) continue;
        // Derived from the same preview text the user sees, so button and preview follow a single
        // computation.
        button.disabledWhen = [preview](const PopoverPrimitiveState& state) {
          return CueRenumberApplyDisabled(preview(state));
        };
      }
    } else if (auto* group = std::get_if<PopoverControlGroup>(&primitive.value)) {
      const bool start = group->id == kRenumberStartGroup;
      // Control groups other than start and step keep whatever handler the builder gave them.
      if (!start && group->id != kRenumberStepGroup) continue;
      group->onPresetSelected = [owner, session, start](const std::string& chipId) {
        ChooseRenumberChip(*owner, session, chipId, start);
      };
    }
  }
  request.onFooterButton = [owner, session](const std::string& button,
                                            PopoverPrimitiveState& state) {
    return ApplyRenumber(*owner, session->setup, button, state);
  };
  // Holds the session until the popover's callbacks are released.
  request.onDismiss = [session](PopoverDismissReason) {};
  return request;
}

}  // namespace

// Takes only hits on the number column of the cues table; other cells return false before anything
// is resolved.
bool MainWindow::OpenCueRenumberPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                       const VirtualTable::CellHitResult& hit) {
  if (hit.view != ui::TableView::kCues || hit.columnId != kCuesNumberColumn) return false;
  RECT anchor{};
  if (!TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  // The anchor can be resolved again later. The hit is copied for that, but the container is
  // captured by reference and has to live as long as the resolver may be called.
  return OpenCueRenumberPopoverAtAnchor(
      anchor, CellPopoverIdForHit(host, hit), [this, &container, hit](RECT& rect) {
        return TryResolveTableCellPopoverAnchor(container, hit, rect);
      });
}

bool MainWindow::OpenCueRenumberPopoverAtAnchor(const RECT& anchor, const std::string& popoverId,
                                                std::function<bool(RECT&)> resolveAnchor) {
  const std::string sequenceId = GetActiveSequenceId(model_);
  if (sequenceId.empty()) {
    SetStatusMessage("Select a sequence before renumbering cues");
    return false;
  }
  const SelectionIdSet selected = model_.selection.SelectedIds(SelectionEntityKind::kCue);
  if (selected.empty()) {
    SetStatusMessage("Select one or more cues to renumber");
    return false;
  }
  std::vector<std::string> ordered = OrderedSelectedCueIds(model_, sequenceId, selected);
  // Cues are selected but none came back for this sequence; unlike the checks above, this ends
  // without a status text.
  if (ordered.empty()) return false;
  // Reset only after the checks, so a refused opening leaves the event target session as it was.
  eventTargetSession_ = EventTargetPopoverSession{};

  auto session = std::make_shared<CueRenumberSession>();
  session->anchor = anchor;
  session->popoverId = popoverId;
  CueRenumberSetup& setup = session->setup;
  setup.sequenceId = sequenceId;
  // The set has to be filled before the next line moves the list away.
  setup.renumbered = SelectionIdSet(ordered.begin(), ordered.end());
  setup.ordered = std::move(ordered);
  // The first cue in order supplies the proposed start, so its own number is prefilled. If it is
  // not found, the setup's default start text and step preset remain.
  if (const Cue* first = FindCue(model_, setup.ordered.front())) {
    setup.startFieldText = FormatCueNumber(first->number);
    setup.stepPresetSpec = ChooseDefaultCueRenumberStepSpec(model_, sequenceId, setup.renumbered,
                                                            first->number, setup.ordered.size());
  }
  // Must follow the choice of the step preset above, because the text is derived from it.
  setup.stepFieldText = CueRenumberStepFieldTextFromSpec(setup.stepPresetSpec);
  return popoverManager_.Open(BuildRenumberRequest(*this, session), std::move(resolveAnchor));
}

}  // namespace vlt3
