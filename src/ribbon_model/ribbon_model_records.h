// The records the ribbon presentation model works with: which ribbon is built, the tool settings
// the main window keeps for the ribbons, the availability of every ribbon action, and the content
// of a ribbon popover.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "popover/popover_items.h"

namespace vlt3 {

// In action ids host 1 is spelled "side", every other value "main".
enum class RibbonHost : std::int32_t {
  kMain = 0,
  kSide = 1,
};

// The kind of a `RibbonAction`.
enum class RibbonActionKind : std::int32_t {
  kButton = 0,
  kSplit = 1,
  kSeparator = 2,
};

// How an action maker draws its button.
enum class RibbonActionVisual : std::int32_t {
  kNormal = 0,
  kCompact = 1,
  kSmall = 2,
};

struct RibbonPopoverPresentation {
  std::string popoverId;  // the id of the action that opened it
  std::string title;
  std::int32_t preferredWidth = 280;
  std::int32_t preferredHeight = 148;
  std::vector<PopoverPrimitive> items;
  std::map<std::string, std::string> initialValues;
};

// What can run now, computed once per paint by the main window: an action whose flag is false is
// drawn disabled, and lock/disable are drawn pressed when the whole selection has that state.
struct RibbonRuntimeState {
  std::string pillEventId;  // the event the event pills show when no event is selected
  bool hasEventClipboard = false;
  bool canCopyEvents = false;
  bool canPasteEvents = false;
  bool canCopyRegions = false;
  bool canPasteRegions = false;
  bool canDeleteRegions = false;
  bool canLockMarkerRegions = false;
  bool canDisableMarkerRegions = false;
  bool canSelectEventsInRegions = false;
  bool canAddEventsAtMarkers = false;
  bool allEventsLocked = false;
  bool allEventsDisabled = false;
  bool allTracksLocked = false;
  bool allTracksDisabled = false;
  bool allTimecodesLocked = false;
  bool allTimecodesDisabled = false;
  bool allMarkerRegionsLocked = false;
  bool allMarkerRegionsHidden = false;
  bool markersShown = true;
  bool regionsShown = true;
  bool hasNudgeStep = false;
  bool canNudgeEvents = false;
  bool canMoveEventsToCursor = false;
  bool canDeleteEvents = false;
  bool canMoveTracksUp = false;
  bool canMoveTracksDown = false;
  bool canDuplicateTracks = false;
  bool canDeleteTracks = false;
  bool canAddTimecode = false;
  bool canDuplicateTimecodes = false;
  bool canDeleteTimecodes = false;
  bool canLockTimecodes = false;
  bool canDisableTimecodes = false;
  bool canAddSequence = false;
  bool canDuplicateSequences = false;
  bool canDeleteSequences = false;
  bool hasCueClipboard = false;
  bool canAddCue = false;
  bool canCopyCues = false;
  bool canRenumberCues = false;
  bool canPasteCues = false;
  bool canDeleteCues = false;

  friend bool operator==(const RibbonRuntimeState&, const RibbonRuntimeState&) = default;
};

namespace ui {

// The ribbon's tool settings, owned by the main window; add count, add-events mode and interval
// are stored with the project.
struct RibbonToolState {
  std::int32_t addCount = 4;
  std::string nudgeStepText = "1f";
  std::int32_t copyMode = 0;  // 1: copies are placed relative to the edit cursor
  bool addEventsMultiMode = false;
  std::string addEventsIntervalText = "1s";

  friend bool operator==(const RibbonToolState&, const RibbonToolState&) = default;
};

}  // namespace ui
}  // namespace vlt3
