/*
 * Builds the ordered button lists for the main and the side ribbon, picking the set by table view.
 * Each public builder creates one ActionRow, hands it to the function for the view and takes the
 * finished vector at the end. Enabled and pressed states are copied from flags in
 * RibbonRuntimeState instead of being worked out here, while the add labels and the stripe colour
 * are derived from the project. The row functions work on references into a growing vector, so a
 * button must be finished before the next one is added.
 */
#include "ribbon_model/ribbon_shell_actions.h"

#include <cmath>
#include <optional>

#include "model/active_entities.h"
#include "model/cue_number_planning.h"
#include "model/cue_presets.h"
#include "model/default_names.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "reaper/shortcuts.h"
#include "reaper/transport.h"
#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_pill_makers.h"

namespace vlt3 {
namespace {

constexpr std::int32_t kIconPlus = 3001;
constexpr std::int32_t kIconDuplicate = 3002;
constexpr std::int32_t kIconCopy = 3003;
constexpr std::int32_t kIconTrash = 3004;
constexpr std::int32_t kIconLeft = 3013;
constexpr std::int32_t kIconRight = 3014;
constexpr std::int32_t kIconUp = 3015;
constexpr std::int32_t kIconDown = 3016;
constexpr std::int32_t kIconLock = 3018;
constexpr std::int32_t kIconProhibited = 3020;
// Serves two buttons, Cursor and the Copy split button while `copyMode` is 1, so a new value
// changes both.
constexpr std::int32_t kIconToBar = 3022;
constexpr std::int32_t kIconClipboard = 3023;
constexpr std::int32_t kIconList = 3030;
constexpr std::int32_t kIconRenumber = 3033;

constexpr char kProhibitedGlyph[] = "\xE2\x8A\x98";  // U+2298

// Builds one row of actions for a host and view.
class ActionRow {
 public:
  // Keeps a reference to the popover id, not a copy, so the string must outlive the row. The
  // builders pass on their own parameter, which does.
  ActionRow(RibbonHost host, ui::TableView view, const std::string& openPopoverActionId)
      : host_(host), view_(view), open_(openPopoverActionId) {}

  // A button of the normal size with its label as glyph.
  RibbonAction& Button(const char* name, const char* label, std::int32_t iconId) {
    return Add(name, label, nullptr, iconId, RibbonActionVisual::kNormal,
               PrimitiveButtonStyle::kRaised);
  }
  // An icon-only button.
  RibbonAction& Compact(const char* name, const char* label, const char* glyph, std::int32_t iconId,
                        PrimitiveButtonStyle style = PrimitiveButtonStyle::kRaised) {
    return Add(name, label, glyph, iconId, RibbonActionVisual::kCompact, style);
  }
  // A quiet icon-only button: lock, disable, delete.
  RibbonAction& Quiet(const char* name, const char* label, const char* glyph, std::int32_t iconId) {
    return Compact(name, label, glyph, iconId, PrimitiveButtonStyle::kBase);
  }
  // Differs from Add in the flag after the label, true here and false there, and passes neither a
  // glyph nor an icon id.
  RibbonAction& Popover(const char* name, const std::string& label) {
    actions_.push_back(MakeRibbonAction(host_, view_, name, label.c_str(), true, open_,
                                        PrimitiveButtonStyle::kRaised, RibbonActionVisual::kNormal,
                                        nullptr, 0));
    return actions_.back();
  }
  // The stripe goes to the maker together with `hasStripe`; a caller without a stripe passes false
  // and 0, as the event Copy button does.
  RibbonAction& Split(const char* name, const std::string& label, bool hasStripe,
                      ui::ColorWord stripe, std::int32_t iconId, RibbonActionVisual visual) {
    actions_.push_back(MakeRibbonSplitAction(host_, view_, name, label.c_str(), open_, hasStripe,
                                             stripe, iconId, visual));
    return actions_.back();
  }
  void Separator() { actions_.push_back(MakeRibbonSeparator()); }

  // Moves the list out and leaves the row empty, so it has to be the last call on a row.
  std::vector<RibbonAction> Take() { return std::move(actions_); }

 private:
  // The returned reference points into `actions_` and is good only until the next button or
  // separator is added, because push_back may move the elements to new storage. Set every extra
  // field before adding anything else.
  RibbonAction& Add(const char* name, const char* label, const char* glyph, std::int32_t iconId,
                    RibbonActionVisual visual, PrimitiveButtonStyle style) {
    actions_.push_back(
        MakeRibbonAction(host_, view_, name, label, false, open_, style, visual, glyph, iconId));
    return actions_.back();
  }

  RibbonHost host_;
  ui::TableView view_;
  const std::string& open_;
  std::vector<RibbonAction> actions_;
};

// The disabled column: the action cannot run unless the flag holds.
void EnabledWhen(RibbonAction& action, bool flag) { action.disabled = !flag; }

// The quiet lock and disable buttons, pressed when the whole selection has that state.
void AddLockAndDisable(ActionRow& row, bool canLock, bool allLocked, bool canDisable,
                       bool allDisabled) {
  RibbonAction& lock = row.Quiet("lock", "Lock", "L", kIconLock);
  EnabledWhen(lock, canLock);
  lock.pressed = allLocked;
  // `lock` must be complete by now: adding this button can reallocate the vector and invalidate
  // that reference.
  RibbonAction& disable = row.Quiet("disable", "Disable", kProhibitedGlyph, kIconProhibited);
  EnabledWhen(disable, canDisable);
  disable.pressed = allDisabled;
}

// The add and copy buttons are split buttons here. The label and stripe of add follow the track
// that ResolveRibbonTrack finds, so they change with the selection and, for the cue number in the
// label, with the REAPER position.
void AddEventActions(ActionRow& row, const ShowProject& project, const ui::RibbonToolState& tools,
                     const RibbonRuntimeState& runtime, const ui::ThemeColors& colors) {
  RibbonAction& add = row.Split("add", BuildEventAddLabel(project), true,
                                ResolveEventAddStripeColor(project, colors), kIconPlus,
                                RibbonActionVisual::kNormal);
  // The text is looked up by the action's command name, so this string has to match the name the
  // action is registered under.
  add.secondaryText = reaper::GetActionShortcutText("_VLT3_CreateEventAtCursor");
  row.Separator();
  EnabledWhen(row.Compact("nudgeleft", "Nudge left", "<", kIconLeft), runtime.canNudgeEvents);
  row.Popover("nudgestep", RibbonNudgeStepLabel(tools.nudgeStepText));
  EnabledWhen(row.Compact("nudgeright", "Nudge right", ">", kIconRight), runtime.canNudgeEvents);
  EnabledWhen(row.Compact("cursor", "Cursor", "Cursor", kIconToBar), runtime.canMoveEventsToCursor);
  // The button exists only while two or more events are selected. It is left out otherwise, not
  // disabled, so the buttons after it shift by one place.
  if (project.selection.SelectedIds(SelectionEntityKind::kEvent).size() >= 2) {
    row.Button("timeselection", "Select", 0);
  }
  row.Separator();
  // The icon shows the current copy mode: mode 1 takes the bar icon, any other value the plain
  // copy icon.
  EnabledWhen(row.Split("copy", "Copy", false, 0, tools.copyMode == 1 ? kIconToBar : kIconCopy,
                        RibbonActionVisual::kCompact),
              runtime.canCopyEvents);
  EnabledWhen(row.Compact("paste", "Paste", "P", kIconClipboard), runtime.canPasteEvents);
  row.Separator();
  // Lock and disable have no runtime flag for events, so both get true and stay enabled; only
  // their pressed state varies.
  AddLockAndDisable(row, true, runtime.allEventsLocked, true, runtime.allEventsDisabled);
  EnabledWhen(row.Quiet("delete", "Delete", "X", kIconTrash), runtime.canDeleteEvents);
}

// Adding, locking and disabling tracks are not tied to a runtime flag; moving, duplicating and
// deleting are.
void AddTrackActions(ActionRow& row, const RibbonRuntimeState& runtime) {
  row.Button("add", "Track", kIconPlus);
  row.Separator();
  EnabledWhen(row.Compact("moveup", "Move up", "^", kIconUp), runtime.canMoveTracksUp);
  EnabledWhen(row.Compact("movedown", "Move down", "v", kIconDown), runtime.canMoveTracksDown);
  row.Separator();
  EnabledWhen(row.Button("duplicate", "Duplicate", kIconDuplicate), runtime.canDuplicateTracks);
  row.Separator();
  AddLockAndDisable(row, true, runtime.allTracksLocked, true, runtime.allTracksDisabled);
  EnabledWhen(row.Quiet("delete", "Delete", "X", kIconTrash), runtime.canDeleteTracks);
}

// This view has two add commands, so their names are "addregion" and "addmarker" instead of the
// plain "add" used by the other rows.
void AddRegionActions(ActionRow& row, const RibbonRuntimeState& runtime) {
  row.Button("addregion", "Region", kIconPlus);
  row.Button("addmarker", "Marker", kIconPlus);
  row.Separator();
  EnabledWhen(row.Compact("copy", "Copy", "C", kIconCopy), runtime.canCopyRegions);
  EnabledWhen(row.Button("selectevents", "Select Events Only", kIconList),
              runtime.canSelectEventsInRegions);
  EnabledWhen(row.Button("eventsatmarkers", "events at markers", kIconPlus),
              runtime.canAddEventsAtMarkers);
  EnabledWhen(row.Compact("paste", "Paste", "P", kIconClipboard), runtime.canPasteRegions);
  row.Separator();
  // For markers and regions the disable button reads as pressed when all of them are hidden; there
  // is no separate disabled flag for them.
  AddLockAndDisable(row, runtime.canLockMarkerRegions, runtime.allMarkerRegionsLocked,
                    runtime.canDisableMarkerRegions, runtime.allMarkerRegionsHidden);
  EnabledWhen(row.Quiet("delete", "Delete", "X", kIconTrash), runtime.canDeleteRegions);
}

// Unlike the event and track rows, this one gates every button, including add, lock and disable,
// by a flag of its own.
void AddTimecodeActions(ActionRow& row, const RibbonRuntimeState& runtime) {
  EnabledWhen(row.Button("add", "Timecode", kIconPlus), runtime.canAddTimecode);
  row.Separator();
  EnabledWhen(row.Button("duplicate", "Duplicate", kIconDuplicate), runtime.canDuplicateTimecodes);
  row.Separator();
  AddLockAndDisable(row, runtime.canLockTimecodes, runtime.allTimecodesLocked,
                    runtime.canDisableTimecodes, runtime.allTimecodesDisabled);
  EnabledWhen(row.Quiet("delete", "Delete", "X", kIconTrash), runtime.canDeleteTimecodes);
}

// Names the cue number the add button is expected to create. The primary selected sequence wins
// over the active one, and the number is planned from the selected cues. With a planned number of
// 12.5 the label is "Cue 12.5"; without a sequence or a number it is plain "Cue".
std::string CueAddLabel(const ShowProject& project) {
  std::string sequenceId = project.selection.EffectivePrimaryId(SelectionEntityKind::kSequence);
  // The active sequence is tried only when no sequence is selected. A selected id that cannot be
  // found gives "Cue", not the active sequence's number.
  if (sequenceId.empty()) sequenceId = GetActiveSequenceId(project);
  const Sequence* sequence = sequenceId.empty() ? nullptr : FindSequence(project, sequenceId);
  if (sequence == nullptr) return "Cue";
  const std::optional<double> number = PlanCueInsertNumberAfterSelection(
      project, sequence->id, project.selection.SelectedIds(SelectionEntityKind::kCue));
  // Tests whether a number is present, not its value, so a planned 0 would still be shown.
  return number ? "Cue " + FormatCueNumber(*number) : "Cue";
}

void AddCueActions(ActionRow& row, const ShowProject& project, const RibbonRuntimeState& runtime,
                   const ui::ThemeColors& colors) {
  EnabledWhen(row.Split("add", CueAddLabel(project), true, colors[ui::kStrongSeam], kIconPlus,
                        RibbonActionVisual::kNormal),
              runtime.canAddCue);
  row.Separator();
  // Renumber is the one button in these rows that is marked collapsible. All its fields are set
  // through the reference before the separator below is added.
  RibbonAction& renumber = row.Button("renumber", "Renumber", kIconRenumber);
  renumber.collapsible = true;
  renumber.group = 10;
  EnabledWhen(renumber, runtime.canRenumberCues);
  row.Separator();
  EnabledWhen(row.Compact("copy", "Copy", "C", kIconCopy), runtime.canCopyCues);
  EnabledWhen(row.Compact("paste", "Paste", "P", kIconClipboard), runtime.canPasteCues);
  row.Separator();
  EnabledWhen(row.Quiet("delete", "Delete", "X", kIconTrash), runtime.canDeleteCues);
}

void AddSequenceActions(ActionRow& row, const RibbonRuntimeState& runtime) {
  EnabledWhen(row.Button("add", "Sequence", kIconPlus), runtime.canAddSequence);
  row.Separator();
  EnabledWhen(row.Button("duplicate", "Duplicate", kIconDuplicate), runtime.canDuplicateSequences);
  row.Separator();
  EnabledWhen(row.Quiet("delete", "Delete", "X", kIconTrash), runtime.canDeleteSequences);
}

// Takes no runtime state, so no button here is passed through EnabledWhen and the label carries no
// cue number.
void AddGenericCueActions(ActionRow& row, const ui::ThemeColors& colors) {
  row.Split("add", "Cue", true, colors[ui::kStrongSeam], kIconPlus, RibbonActionVisual::kNormal);
  row.Separator();
  row.Compact("moveup", "Move up", "^", kIconUp);
  row.Compact("movedown", "Move down", "v", kIconDown);
  row.Separator();
  row.Compact("copy", "Copy", "C", kIconCopy);
  row.Compact("paste", "Paste", "P", kIconClipboard);
  row.Separator();
  row.Quiet("lock", "Lock", "L", kIconLock);
  row.Quiet("delete", "Delete", "X", kIconTrash);
}

}  // namespace

// Names such as "add" and "delete" recur from view to view; the row passes the host and view to
// the maker along with each name.
std::vector<RibbonAction> BuildMainShellActions(const ShowProject& project,
                                                const ui::RibbonToolState& tools,
                                                const RibbonRuntimeState& runtime, RibbonHost host,
                                                ui::TableView view, const ui::ThemeColors& colors,
                                                const std::string& openPopoverActionId) {
  ActionRow row(host, view, openPopoverActionId);
  switch (view) {
    case ui::TableView::kEvents:
      AddEventActions(row, project, tools, runtime, colors);
      break;
    case ui::TableView::kTracks:
      AddTrackActions(row, runtime);
      break;
    case ui::TableView::kMarkersRegions:
      AddRegionActions(row, runtime);
      break;
    case ui::TableView::kTimecodes:
      AddTimecodeActions(row, runtime);
      break;
    // Leaves the row empty, so the caller gets an empty vector, not an error.
    default:
      break;
  }
  return row.Take();
}

std::vector<RibbonAction> BuildSideShellActions(const ShowProject& project,
                                                const RibbonRuntimeState& runtime, RibbonHost host,
                                                ui::TableView view, const ui::ThemeColors& colors,
                                                const std::string& openPopoverActionId) {
  ActionRow row(host, view, openPopoverActionId);
  switch (view) {
    case ui::TableView::kCues:
      AddCueActions(row, project, runtime, colors);
      break;
    case ui::TableView::kSequences:
      AddSequenceActions(row, runtime);
      break;
    default:
      // Catches every view except cues and sequences, so the side ribbon does not end up without
      // buttons, unlike the main one.
      AddGenericCueActions(row, colors);
      break;
  }
  return row.Take();
}

// The choice is made by id before the lookup: a selected id that matches no track is not replaced
// by the active track. The pointer refers into `project`.
const TimecodeTrack* ResolveRibbonTrack(const ShowProject& project) {
  std::string id = project.selection.EffectivePrimaryId(SelectionEntityKind::kTrack);
  if (id.empty()) id = GetActiveTrackId(project);
  return id.empty() ? nullptr : FindTrack(project, id);
}

ui::ColorWord ResolveEventAddStripeColor(const ShowProject& project,
                                         const ui::ThemeColors& colors) {
  if (const TimecodeTrack* track = ResolveRibbonTrack(project)) {
    return RibbonTrackColor(track->color, colors);
  }
  // Reached only when there is neither a selected nor an active track to be found. The event must
  // still exist before its track is looked up, and any miss on the way ends at the focus outline
  // colour.
  const std::string eventId = project.selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
  if (!eventId.empty() && FindEvent(project, eventId) != nullptr) {
    const std::string trackId = FindTrackIdForEvent(project, eventId);
    const TimecodeTrack* track = trackId.empty() ? nullptr : FindTrack(project, trackId);
    if (track != nullptr) return RibbonTrackColor(track->color, colors);
  }
  return colors[ui::kFocusOutline];
}

// Works out the cue that an event added now would be given, then checks whether the track's
// sequence already holds it. Each step that finds nothing falls back to plain "Event".
std::string BuildEventAddLabel(const ShowProject& project) {
  const TimecodeTrack* track = ResolveRibbonTrack(project);
  if (track == nullptr) return "Event";
  const std::string_view token =
      CanonicalEventToken(track->defaultToken.empty() ? "Goto" : track->defaultToken);
  // A cue belongs in the label only if the track assigns cues and its default token is Go or Goto.
  if (track->cueAssignmentMode == TrackCueAssignmentMode::kNone ||
      (token != "Go" && token != "Goto")) {
    return "Event";
  }
  const Timecode* timecode = FindTimecodeForTrack(project, track->id);
  const double offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
  // Takes the timecode offset off, so the position is relative to the timecode. With an offset of
  // 10 s and a mark position of 12.5 s the cue is resolved at 2.5 s; a track without a timecode
  // uses offset 0.
  const double position = reaper::GetCurrentMarkPosition(offset) - offset;
  const std::optional<double> number = ResolveTrackCueAssignment(project, track->id, position);
  if (!number) return "Event";
  const std::string text = FormatCueNumber(*number);
  const Sequence* sequence =
      track->sequenceId.empty() ? nullptr : FindSequence(project, track->sequenceId);
  if (sequence != nullptr) {
    for (const Cue& cue : sequence->cues) {
      // Cue numbers are doubles, so they match within a small tolerance instead of exactly. If the
      // cue resolves to 12.5 and the sequence holds 12.5 the text is "Event [Cue 12.5]"; if it
      // holds only 12 and 13 the loop runs out and the "+" form is returned.
      if (std::fabs(cue.number - *number) <= 1e-9) return "Event [Cue " + text + "]";
    }
  }
  return "Event [+ Cue " + text + "]";
}

// Drops just the leading zero and keeps the point and the unit: "0.5s" becomes ".5s", while "1.5s"
// and "10.5s" come back unchanged because they do not start with "0.".
std::string RibbonNudgeStepLabel(const std::string& nudgeStepText) {
  if (nudgeStepText.size() >= 2 && nudgeStepText.starts_with("0.")) {
    return nudgeStepText.substr(1);
  }
  return nudgeStepText;
}

}  // namespace vlt3
