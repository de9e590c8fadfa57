// Turning navigator clicks into selection changes, state toggles and creations on the model.
// Pure model operations: the main window runs them inside its own edit and shows the texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/selection_model.h"
#include "model/show_project.h"
#include "views/table_columns.h"

namespace vlt3 {
class ModelMutationContext;
}

namespace vlt3::ui {

// Nodes name their targets by id string, so a copy holds no pointer into the project.
struct NavigatorNode {
  // 0 not selectable, 1 track, 2 timecode, 3 region or native marker/region, 4 unassigned
  // markers/regions.
  std::int32_t kind = 0;
  std::string timecodeId;
  std::string trackId;
  std::string regionId;
  std::string markerRegionId;
};

// visibleNodes is held by value, so a request owns its nodes and stays usable after the navigator
// replaces its rows.
struct NavigatorSelectionRequest {
  NavigatorNode node;
  bool toggle = false;
  bool range = false;
  std::vector<NavigatorNode> visibleNodes;
  TableView currentView = TableView::kEvents;
};

// A default result says kEvents, not the view that was current, so keeping another view means
// copying it in even when changed stays false.
struct NavigatorSelectionResult {
  bool changed = false;
  TableView view = TableView::kEvents;
};

// The underlying type and both numbers are fixed, so reordering the enumerators leaves their
// values alone.
enum class NavigatorRowStateAction : std::int32_t {
  kToggleDisabled = 0,
  kToggleLocked = 1,
};

struct NavigatorActionResult {
  bool changed = false;
  std::string message;
};

struct NavigatorCreateResult {
  bool created = false;
  std::string id;
  std::string message;
};

// Project and selection are both taken by mutable reference, so a selection change may write to
// either one.
NavigatorSelectionResult ApplyNavigatorSelection(ShowProject& project, SelectionModel& selection,
                                                 const NavigatorNode& node, TableView current);
NavigatorSelectionResult ApplyNavigatorSelectionRequest(ShowProject& project,
                                                        SelectionModel& selection,
                                                        const NavigatorSelectionRequest& request);
NavigatorActionResult ApplyNavigatorRowStateAction(ShowProject& project, const NavigatorNode& node,
                                                   NavigatorRowStateAction action);
NavigatorCreateResult CreateNavigatorTimecode(ShowProject& project, ModelMutationContext& context,
                                              SelectionModel& selection);
NavigatorCreateResult CreateNavigatorTrack(ShowProject& project, ModelMutationContext& context,
                                           SelectionModel& selection,
                                           const std::string& timecodeId);
// Unlike the two creators above, this takes no ModelMutationContext; the caller supplies the
// placement and colour instead.
NavigatorCreateResult CreateNavigatorRegion(ShowProject& project, SelectionModel& selection,
                                            const std::string& timecodeId, double start,
                                            double duration, int color);

}  // namespace vlt3::ui
