/*
 * Turns an item id and an optional part id into a point, hit-tests the layout there and passes the
 * hit to Route, which picks a request callback or the default activation. Press and the Visible
 * queries lay the items out again first, because an earlier press or a test may have changed the
 * state. The request, state and layout are public for that reason. Closing is merely recorded in
 * closeReason, and later presses are still routed.
 */
#pragma once

// A built request laid out with fixed text metrics and pressed part by part. Presses are routed
// to the request's callbacks the way the popover manager routes them (minus text editing,
// painting and placement), so builders can be checked end to end before the manager exists.

#include <optional>
#include <string>
#include <vector>

#include "popover/popover_interaction.h"
#include "popover/popover_item_rules.h"
#include "popover/popover_layout.h"
#include "popover/popover_request.h"
#include "popover/popover_state.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3::testing {

class PopoverPressDriver {
 public:
  explicit PopoverPressDriver(PopoverOpenRequest request, int dpi = 96)
      : request(std::move(request)), dpi_(dpi) {
    // Inside the constructor the plain name request means the parameter, which has already been
    // moved from, so the member needs this->.
    state = SeedPopoverPrimitiveState(this->request.initialValues);
    Relayout();
  }

  // The order matters: the state shapes the layout, and the scroll ranges are then worked out from
  // that new layout.
  void Relayout() {
    layout =
        LayoutPopoverPrimitives(backend_, request.primitives, RECT{0, 0, 360, 4000}, state, dpi_);
    UpdatePopoverPrimitiveScrollRanges(backend_, request.primitives, layout, state, dpi_);
  }

  // Replaces the request in place, keeping the user's choices.
  void Update(PopoverOpenRequest replacement) {
    // The merge reads the replacement and so must come before the move. The layout still describes
    // the old request until the next Press or Visible query, and an earlier closeReason is kept.
    MergePopoverPrimitiveStateForUpdate(state, replacement.primitives, replacement.initialValues);
    request = std::move(replacement);
  }

  std::vector<std::string> VisibleIds() {
    Relayout();
    std::vector<std::string> ids;
    for (const auto& item : layout.items) ids.push_back(item.id);
    return ids;
  }

  // Part ids of one kind in a laid-out item, such as the rows an inset list shows.
  std::vector<std::string> VisibleParts(const std::string& itemId, PopoverPrimitivePart part) {
    Relayout();
    std::vector<std::string> ids;
    if (const auto* item = Laid(itemId)) {
      // parts, partIds and partRects are parallel lists, so one index describes one part. An
      // unknown item gives an empty result.
      for (std::size_t i = 0; i < item->partIds.size(); ++i) {
        if (item->parts[i] == part) ids.push_back(item->partIds[i]);
      }
    }
    return ids;
  }

  // Presses the part with that id, or the item's body when partId is empty. False when the
  // part is not laid out.
  bool Press(const std::string& itemId, const std::string& partId = "") {
    Relayout();
    const auto* item = Laid(itemId);
    if (item == nullptr) return false;
    // The body point is 40 pixels in and 2 down: an item at (0, 28) is pressed at (40, 30). The
    // hit test still decides which part lies there.
    POINT point{item->rect.left + 40, item->rect.top + 2};
    if (!partId.empty()) {
      bool found = false;
      for (std::size_t i = 0; i < item->partIds.size() && !found; ++i) {
        if (item->partIds[i] != partId) continue;
        const RECT& r = item->partRects[i];
        point = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        found = true;
      }
      if (!found) return false;
    }
    Route(HitTestPopoverPrimitives(layout, point));
    // True means that the press was routed, not that it had an effect. A disabled part that is
    // laid out also gives true.
    return true;
  }

  bool Closed() const { return closeReason.has_value(); }

  PopoverOpenRequest request;
  PopoverPrimitiveState state;
  PopoverPrimitiveLayout layout;
  std::optional<PopoverDismissReason> closeReason;

 private:
  const PopoverPrimitiveLayoutItem* Laid(const std::string& id) const {
    for (const auto& item : layout.items) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }

  // A false result leaves an earlier close reason in place.
  void CloseIf(bool done) {
    if (done) closeReason = PopoverDismissReason::kProgram;
  }

  // Tries the request's callbacks by item kind first. A hit that no branch finishes falls through
  // to ActivatePopoverPrimitive at the end.
  void Route(const PopoverPrimitiveHitResult& hit) {
    using popover_internal::ActionFooterButtonCanActivate;
    if (!hit.hit) return;
    auto& items = request.primitives;
    const std::string itemId = hit.primitiveId;
    const std::string partId = hit.partId;
    const PopoverPrimitivePart part = hit.part;
    const bool button = part == PopoverPrimitivePart::kButton && !partId.empty();
    if ((hit.kind == PopoverPrimitiveKind::kFieldRow ||
         hit.kind == PopoverPrimitiveKind::kInlineSettingsRow) &&
        button && request.onFieldAction) {
      // The callback is copied here and in the branches below, so it stays alive while it runs
      // even if it replaces the request, for instance through Update.
      const auto onFieldAction = request.onFieldAction;
      // True means the callback dealt with the press. On false the row gets its normal activation.
      if (onFieldAction(itemId, partId, state)) return;
    }
    if (hit.kind == PopoverPrimitiveKind::kActionFooter && button) {
      // The id "cancel" is reserved: it never reaches onFooterButton, and the press ends here even
      // when the button cannot be activated.
      if (partId == "cancel") {
        if (ActionFooterButtonCanActivate(items, state, itemId, "cancel")) {
          closeReason = PopoverDismissReason::kOutsideOrCancel;
        }
        return;
      }
      if (request.onFooterButton) {
        if (!ActionFooterButtonCanActivate(items, state, itemId, partId)) return;
        const auto onFooterButton = request.onFooterButton;
        CloseIf(onFooterButton(partId, state));
        return;
      }
    }
    if (hit.kind == PopoverPrimitiveKind::kTokenChipRow && part == PopoverPrimitivePart::kChip &&
        !partId.empty() && request.onTokenChip) {
      const PopoverChip* chip = popover_internal::FindTokenChipById(items, partId);
      if (chip == nullptr || chip->disabled) return;
      // chip points into request.primitives, which the activation and the callback may change, so
      // the label is copied first.
      const std::string label = chip->label;
      // Activation comes before the callback, so the callback sees the state with this press
      // applied. The inset list below keeps the same order.
      ActivatePopoverPrimitive(items, state, hit);
      const auto onTokenChip = request.onTokenChip;
      CloseIf(onTokenChip(partId, label, state));
      return;
    }
    if (hit.kind == PopoverPrimitiveKind::kInsetList && part == PopoverPrimitivePart::kListRow &&
        !partId.empty() && request.onInsetListRow) {
      const PopoverInsetListRow* row =
          popover_internal::FindPrimitiveInsetListRow(items, itemId, partId);
      // A disabled row neither changes the state nor calls back.
      if (row == nullptr || row->disabled) return;
      ActivatePopoverPrimitive(items, state, hit);
      const auto onInsetListRow = request.onInsetListRow;
      CloseIf(onInsetListRow(itemId, partId, state));
      return;
    }
    ActivatePopoverPrimitive(items, state, hit);
  }

  FixedMetricsDrawingBackend backend_;
  int dpi_;
};

}  // namespace vlt3::testing
