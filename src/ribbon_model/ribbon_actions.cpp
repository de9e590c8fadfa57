/*
 * Builds the actions of a ribbon and the ids that tie them to their popovers. An id is put
 * together from host, view and name, and the button and split makers compare it with the id of the
 * open popover to decide whether they are drawn pressed. Code that handles an action rebuilds the
 * same id and compares the strings, so a changed word here must stay the same for maker and
 * handler. Two lookups turn a view into a selection kind, and a pill id with its view into a table
 * column.
 */
#include "ribbon_model/ribbon_actions.h"

#include <utility>

namespace vlt3 {

// The default branch serves the events view as well as values outside the enum, so an unknown view
// yields events ids instead of an empty word.
const char* RibbonViewWord(ui::TableView view) {
  switch (view) {
    case ui::TableView::kTracks:
      return "tracks";
    case ui::TableView::kMarkersRegions:
      return "regions";
    case ui::TableView::kTimecodes:
      return "timecodes";
    case ui::TableView::kSequences:
      return "sequences";
    case ui::TableView::kCues:
      return "cues";
    default:
      return "events";
  }
}

// For the main host, the events view and the name "add" the result is "ribbon.main.events.add". An
// empty name is kept as it is, which leaves a trailing dot.
std::string MakeRibbonActionId(RibbonHost host, ui::TableView view, const char* name) {
  std::string id = "ribbon.";
  id += host == RibbonHost::kSide ? "side" : "main";
  id += '.';
  id += RibbonViewWord(view);
  id += '.';
  id += name != nullptr ? name : "action";
  return id;
}

RibbonAction MakeRibbonAction(RibbonHost host, ui::TableView view, const char* name,
                              const char* label, bool hasPopover,
                              const std::string& openPopoverActionId, PrimitiveButtonStyle style,
                              RibbonActionVisual visual, const char* glyph, std::int32_t iconId) {
  RibbonAction action;
  action.id = MakeRibbonActionId(host, view, name);
  action.label = label != nullptr ? label : "";
  // The fallback reads the label already stored in the action, so the label has to be set first; a
  // null label then gives an empty glyph instead of a null read.
  action.glyph = glyph != nullptr && *glyph != '\0' ? glyph : action.label;
  action.style = style;
  action.compact = visual == RibbonActionVisual::kSmall;
  action.iconOnly = visual == RibbonActionVisual::kCompact;
  action.iconId = iconId;
  action.dropArrow = hasPopover;
  action.opensPopover = hasPopover;
  // A button without a popover stays unpressed even if its id equals the open one.
  action.pressed = hasPopover && action.id == openPopoverActionId;
  return action;
}

RibbonAction MakeRibbonSplitAction(RibbonHost host, ui::TableView view, const char* name,
                                   const char* label, const std::string& openPopoverActionId,
                                   bool hasStripe, std::uint32_t stripeColor, std::int32_t iconId,
                                   RibbonActionVisual visual) {
  RibbonAction action;
  action.id = MakeRibbonActionId(host, view, name);
  action.label = label != nullptr ? label : "";
  action.kind = static_cast<std::int32_t>(RibbonActionKind::kSplit);
  action.accentBar = hasStripe;
  action.accentColor = stripeColor;
  action.iconId = iconId;
  // No popover flag is tested here, unlike in MakeRibbonAction: a matching id is enough.
  action.pressed = action.id == openPopoverActionId;
  if (visual == RibbonActionVisual::kCompact) {
    action.iconOnly = true;
    action.glyph = std::move(action.label);
    // A moved-from string has an unspecified value, so the label is cleared explicitly to be sure
    // that no text is left beside the icon.
    action.label.clear();
  }
  return action;
}

RibbonAction MakePlainRibbonAction(RibbonHost host, ui::TableView view, const char* name,
                                   const char* label) {
  RibbonAction action;
  action.id = MakeRibbonActionId(host, view, name);
  // The label must not be null here; the two makers above turn null into an empty string, this one
  // assigns it directly.
  action.label = label;
  action.glyph = action.label;
  return action;
}

RibbonAction MakeRibbonSeparator() {
  RibbonAction action;
  action.kind = static_cast<std::int32_t>(RibbonActionKind::kSeparator);
  return action;
}

namespace {

struct PillColumn {
  ui::TableView view;
  const char* pillId;
  int columnId;
};

// Column ids are counted per view, so the same number recurs: 2 belongs to "events.time",
// "tracks.name", "regions.start" and "cues.fade".
constexpr PillColumn kPillColumns[] = {
    {ui::TableView::kEvents, "events.track", 1},
    {ui::TableView::kEvents, "events.time", 2},
    {ui::TableView::kEvents, "events.token", 3},
    {ui::TableView::kEvents, "events.target", 4},
    {ui::TableView::kEvents, "events.fade", 5},
    {ui::TableView::kEvents, "events.cuename", 10},
    {ui::TableView::kTracks, "tracks.name", 2},
    {ui::TableView::kTracks, "tracks.sequence", 4},
    {ui::TableView::kMarkersRegions, "regions.start", 2},
    {ui::TableView::kMarkersRegions, "regions.length", 4},
    {ui::TableView::kMarkersRegions, "regions.color", 5},
    {ui::TableView::kMarkersRegions, "regions.name", 9},
    {ui::TableView::kTimecodes, "timecodes.offset", 0},
    {ui::TableView::kTimecodes, "timecodes.name", 1},
    {ui::TableView::kSequences, "sequences.name", 0},
    {ui::TableView::kCues, "cues.number", 0},
    {ui::TableView::kCues, "cues.name", 1},
    {ui::TableView::kCues, "cues.fade", 2},
};

}  // namespace

// View and pill id must both match: "tracks.name" gives 2 in the tracks view and no column in the
// events view.
std::optional<int> RibbonPillColumnId(const std::string& pillId, ui::TableView view) {
  for (const PillColumn& entry : kPillColumns) {
    if (entry.view == view && pillId == entry.pillId) return entry.columnId;
  }
  return std::nullopt;
}

SelectionEntityKind SelectionKindOfView(ui::TableView view) {
  switch (view) {
    case ui::TableView::kTracks:
      return SelectionEntityKind::kTrack;
    case ui::TableView::kMarkersRegions:
      return SelectionEntityKind::kNativeMarkerRegion;
    case ui::TableView::kTimecodes:
      return SelectionEntityKind::kTimecode;
    case ui::TableView::kSequences:
      return SelectionEntityKind::kSequence;
    case ui::TableView::kCues:
      return SelectionEntityKind::kCue;
    default:
      return SelectionEntityKind::kEvent;
  }
}

}  // namespace vlt3
