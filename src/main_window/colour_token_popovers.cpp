// The colour popover of the "Color" cells and the event token popover of the "Token" cells.
#include <cstdint>
#include <variant>

#include "main_window/cell_popover_routes.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/colour_palettes.h"
#include "model/event_batch_edits.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/track_batch_edits.h"
#include "platform/winapi/color_dialog.h"
#include "popover/color_and_cue_number_popovers.h"
#include "popover/edit_setting_popovers.h"

namespace vlt3 {
namespace {

constexpr int kGeneratedDefaultColors = 15;

std::vector<std::uint32_t> ToColorRefs(const std::vector<int>& colors) {
  return std::vector<std::uint32_t>(colors.begin(), colors.end());
}

// What a colour applies to, captured when the popover opens.
struct ColorTarget {
  bool track = false;
  bool nativeMarkerRegion = false;
  std::string entityId;
  // Filled for track targets alone; the other two kinds go by entityId.
  std::vector<std::string> trackIds;
};

// Opens the commit scope before anything is edited and gives up with its error if that fails.
// Track and time range edits change the model here and are then committed under an undo label; a
// native marker or region goes through its own edit method, which hands back only a message to
// show.
void ApplyColor(MainWindow& window, const ColorTarget& target, int color) {
  MainWindow::ProductCommitScope scope(window);
  if (!scope.Ok()) {
    window.SetStatusMessage(scope.Error().c_str());
    return;
  }
  std::string message;
  if (target.nativeMarkerRegion) {
    message = window.ApplyNativeMarkerRegionColorEdit(target.entityId, static_cast<unsigned>(color))
                  .message;
  } else {
    bool changed = false;
    const char* label = nullptr;
    if (target.track) {
      TrackBatchMutationResult batch =
          SetSelectedTrackColors(window.Model(), target.trackIds, color);
      changed = batch.changed;
      message = std::move(batch.status);
      label = "VLT3: Set track color";
    } else {
      ModelMutationResult result = SetTimeRangeColor(window.Model(), target.entityId, color);
      changed = result.changed;
      message = std::move(result.error);
      label = "VLT3: Set region color";
    }
    // An edit that changed nothing is not committed. The message below is shown either way,
    // because a batch can change some tracks and still have something to report.
    if (changed) window.HandleViewContainerEditCommitted(label, nullptr, nullptr);
  }
  if (!message.empty()) window.SetStatusMessage(message.c_str());
}

}  // namespace

// Reads the cell's current colour, title and timecode first, then finds the anchor, builds the
// palette and attaches the callbacks that apply a choice. It returns false for any other column,
// for an entity that no longer exists and for a cell without an anchor.
bool MainWindow::OpenColorPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                 const VirtualTable::CellHitResult& hit) {
  ColorTarget target;
  target.entityId = hit.entityId;
  int current = 0;
  // Stays empty for native markers and regions, and when no timecode is found for the track or
  // range.
  std::string timecodeId;
  const char* title = nullptr;
  if (hit.view == ui::TableView::kTracks && hit.columnId == 1) {
    const TimecodeTrack* track = FindTrack(model_, hit.entityId);
    if (track == nullptr) return false;
    target.track = true;
    current = track->color;
    if (const Timecode* timecode = FindTimecodeForTrack(model_, hit.entityId)) {
      timecodeId = timecode->id;
    }
    title = "Track Color";
  } else if (hit.view == ui::TableView::kMarkersRegions && hit.columnId == 5) {
    // Native records are tried before time ranges, so an id known to both opens as the native one.
    if (const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, hit.entityId)) {
      target.nativeMarkerRegion = true;
      // The displayed colour wins and the custom colour serves when it is 0. The mask keeps the
      // low 24 bits, so 0x01FF8000 becomes 0xFF8000 and any flag above the colour is dropped.
      current =
          (record->displayedColor != 0 ? record->displayedColor : record->customColor) & 0xFFFFFF;
      title = "Marker/Region Color";
    } else if (const TimeRange* range = FindTimeRange(model_, hit.entityId)) {
      current = range->color;
      if (const Timecode* timecode = FindTimecodeForRange(model_, hit.entityId)) {
        timecodeId = timecode->id;
      }
      title = "Region Color";
    } else {
      return false;
    }
  } else {
    return false;
  }
  ColorPickerPopoverContext context;
  if (!TryResolveTableCellPopoverAnchor(container, hit, context.anchor)) return false;
  // Cleared only once the anchor is known, so the early returns above leave the session as it was.
  eventTargetSession_ = {};
  context.popoverId = MakeCellPopoverId("cell-color", host, hit.row, hit.columnId);
  // Resolved now and captured below, so a later change of selection does not redirect the edit.
  // With A, B and C selected, a click on B targets all three, while a click on D targets D alone.
  if (target.track) {
    target.trackIds =
        ResolveTrackTargetsForCell(ResolveSelectedTrackIdsInVisualOrder(), hit.entityId);
  }
  const TimecodeColorPalette palette =
      BuildTimecodeColorPalette(model_, timecodeId, kGeneratedDefaultColors);
  context.currentColor = static_cast<std::uint32_t>(current);
  context.usedColors = ToColorRefs(palette.usedColors);
  context.saturatedColors = ToColorRefs(palette.saturatedColors);
  context.pastelColors = ToColorRefs(palette.pastelColors);

  PopoverOpenRequest request = BuildColorPickerPopoverRequest(std::move(context));
  request.title = title;
  // The builder decides the layout, so every swatch grid among the primitives gets the handler. It
  // captures the target by value because it runs after this method has returned.
  for (PopoverPrimitive& primitive : request.primitives) {
    if (auto* grid = std::get_if<PopoverSwatchGrid>(&primitive.value)) {
      grid->onSwatchSelected = [this, target](const std::string&, std::uint32_t color) {
        ApplyColor(*this, target, static_cast<int>(color));
      };
    }
  }
  // True only when a colour was chosen and handed on; another button or a cancelled dialog returns
  // false. The dialog starts from the colour the cell had when the popover opened, not from one
  // picked since.
  request.onFooterButton = [this, target, current](const std::string& buttonId,
                                                   PopoverPrimitiveState&) {
    if (buttonId != "custom") return false;
    int chosen = 0;
    if (!platform::ChooseColorDialog(GetHwnd(), current, chosen)) return false;
    ApplyColor(*this, target, chosen);
    return true;
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

// Serves two cells with one popover: the token of an event and the default token of a track. The
// targets are settled on opening, and the chip callback then picks the track batch, the event
// batch or the single event edit.
bool MainWindow::OpenTokenPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                 const VirtualTable::CellHitResult& hit) {
  const bool isEvent = hit.view == ui::TableView::kEvents && hit.columnId == 3;
  const bool isTrack = hit.view == ui::TableView::kTracks && hit.columnId == 6;
  std::string current;
  if (isEvent) {
    const Event* event = FindEvent(model_, hit.entityId);
    if (event == nullptr) return false;
    // An empty token is shown as "Go" here and as "Goto" for a track; this only marks the current
    // chip and writes nothing to the model.
    current = event->token.empty() ? "Go" : event->token;
  } else if (isTrack) {
    const TimecodeTrack* track = FindTrack(model_, hit.entityId);
    if (track == nullptr) return false;
    current = track->defaultToken.empty() ? "Goto" : track->defaultToken;
  } else {
    return false;
  }
  EventTokenPopoverContext context;
  if (!TryResolveTableCellPopoverAnchor(container, hit, context.anchor)) return false;
  eventTargetSession_ = {};
  context.popoverId = MakeCellPopoverId("cell-token", host, hit.row, hit.columnId);
  context.currentToken = current;
  context.frequentTokens = {"Go", "Goto", "Off", "Top"};
  context.allTokens.assign(kEventTokens.begin(), kEventTokens.end());
  PopoverOpenRequest request = BuildEventTokenPopoverRequest(std::move(context));
  request.title = isEvent ? "Event Token" : "Default Token";

  const SelectionIdSet& selected = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  // The selection counts only when the clicked event belongs to it and is not alone; otherwise the
  // click edits its own event and leaves the selected ones untouched.
  const bool multiEvent = isEvent && selected.size() >= 2 && selected.contains(hit.entityId);
  // A copy, because `selected` refers to the model's live selection, which may differ by the time
  // a chip is pressed.
  SelectionIdSet selectedEvents = multiEvent ? selected : SelectionIdSet{};
  std::vector<std::string> trackIds;
  if (isTrack) {
    trackIds = ResolveTrackTargetsForCell(ResolveSelectedTrackIdsInVisualOrder(), hit.entityId);
  }
  // Returns true on every path, refusals included; the user learns the outcome from the status
  // message.
  request.onTokenChip = [this, id = hit.entityId, isEvent, multiEvent, selectedEvents, trackIds](
                            const std::string&, const std::string& token, PopoverPrimitiveState&) {
    if (id.empty()) return true;
    ProductCommitScope scope(*this);
    if (!scope.Ok()) {
      SetStatusMessage(scope.Error().c_str());
      return true;
    }
    bool changed = false;
    std::string message;
    const char* label = nullptr;
    // Can only be a track here, as every other kind of cell was turned away before the popover was
    // built.
    if (!isEvent) {
      TrackBatchMutationResult batch = SetSelectedTrackDefaultTokens(model_, trackIds, token);
      changed = batch.changed;
      message = std::move(batch.status);
      label = "VLT3: Set default token";
    } else if (multiEvent) {
      EventBatchMutationResult batch = SetSelectedEventTokens(model_, selectedEvents, token);
      changed = batch.changed;
      message = std::move(batch.status);
      label = "VLT3: Set event tokens";
    } else {
      std::string refusal;
      // Checked before the edit so that a refusal can name its reason; the fixed sentence serves
      // when the check gives none.
      if (!IsEventEditableForNormalEdit(model_, id, &refusal)) {
        SetStatusMessage(refusal.empty() ? "Event is locked or disabled" : refusal.c_str());
        return true;
      }
      // The context is dereferenced only after scope.Ok() has held above.
      ModelMutationResult result = SetEventToken(model_, *scope.Context(), id, token);
      changed = result.changed;
      message = std::move(result.error);
      label = "VLT3: Set event token";
    }
    // Committed before the message is set, so the edit's own text is the last status written here.
    if (changed) HandleViewContainerEditCommitted(label, nullptr, nullptr);
    if (!message.empty()) SetStatusMessage(message.c_str());
    return true;
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

}  // namespace vlt3
