// The life of a cell edit: which cells open, the editor over the cell, keeping it on its cell
// while the table changes, the keypad keys and the ways a session ends short of a commit.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/editability.h"
#include "model/event_editability.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "platform/winapi/winapi.h"
#include "ui/input_formatters.h"
#include "ui/theme_manager.h"
#include "ui/value_formats.h"
#include "views/view_container.h"

namespace vlt3 {

using ui::TableView;

namespace {

// Builds the string from the range that to_chars wrote, since it adds no terminating null. The
// buffer is ample: the longest 32-bit value, -2147483648, takes 11 characters.
std::string DecimalText(int value) {
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// The kinds that open a text editor over a cell. BeginEditSession treats 3 as a timecode, 4 as a
// duration and 2 as text that commits when focus leaves.
bool IsInlineEditorKind(int kind) { return kind == 2 || kind == 3 || kind == 4; }

// Column 7 skips the normal-edit check but still has to be listed in the switch. Columns 3 and 4,
// the end and the length, open only for an entry that is a region.
bool IsMarkerRegionColumnEditable(const NativeMarkerRegion& entry, int column) {
  if (column != 7 && !IsNativeMarkerRegionEditableForNormalEdit(entry)) return false;
  switch (column) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 9:
      return true;
    case 3:
    case 4:
      return entry.kind == NativeMarkerRegionKind::kRegion;
    default:
      return false;
  }
}

// The rules a markers/regions cell passes before it opens, for both kinds of row.
bool MarkerRegionCellAllowsEdit(const ShowProject& project, const std::string& id, int column) {
  // The id is tried as a native entry first; only an id that is not one falls through to the time
  // range rule.
  if (const NativeMarkerRegion* entry = FindNativeMarkerRegion(project, id)) {
    return IsMarkerRegionColumnEditable(*entry, column);
  }
  if (FindTimeRange(project, id) != nullptr && column != 7 && column != ui::kStateMarkerColumnId) {
    return IsTimeRangeEditableForNormalEdit(project, id);
  }
  // An id that names neither kind of row passes here too. It is refused later, when
  // PrepareMarkerRegionStart finds nothing to read the text from.
  return true;
}

// The cue an events cue cell (Fade, Cue Delay, Cue CMD, Cue name) writes to; empty elsewhere or
// without one.
std::string EventCellCueId(const ShowProject& project, const std::string& eventId, int column) {
  // The empty result matters to SessionTargetChange: for any other column both the stored and the
  // current id are empty, so they compare equal and no cue change is reported.
  if (column != 5 && column != 6 && column != 8 && column != 10) return {};
  const Event* event = FindEvent(project, eventId);
  if (event == nullptr) return {};
  const Cue* cue = ui::ResolveEventFadeCue(project, *event, FindTrackIdForEvent(project, eventId));
  return cue != nullptr ? cue->id : std::string();
}

// Decides whether a session still has something to write to. An event must also sit on a track,
// and a time range must also belong to a timecode, or it counts as gone.
bool EntityExists(const ShowProject& project, TableView view, const std::string& id) {
  switch (view) {
    case TableView::kEvents:
      return FindEvent(project, id) != nullptr && !FindTrackIdForEvent(project, id).empty();
    case TableView::kTracks:
      return FindTrack(project, id) != nullptr;
    case TableView::kMarkersRegions:
      return FindNativeMarkerRegion(project, id) != nullptr ||
             (FindTimeRange(project, id) != nullptr &&
              FindTimecodeForRange(project, id) != nullptr);
    case TableView::kTimecodes:
      return FindTimecode(project, id) != nullptr;
    case TableView::kSequences:
      return FindSequence(project, id) != nullptr;
    case TableView::kCues:
      return FindCue(project, id) != nullptr;
  }
  return false;
}

std::string FrameRateSuffix(double rate) { return "f/" + ui::FormatFrameRateValue(rate); }

// What a view's cell opens with, before the session is filled.
struct EditStart {
  std::string text;
  ui::CellCharFilter filter;
  // Stays 0.0 for a cell that takes no frame rate. ReconcileActiveEditAfterTableRefresh compares
  // this value with the session's.
  double frameRate = 0.0;
  std::string suffix;
  // True when the typed fade goes to the event itself, false when it goes to the cue. Only the
  // events view's column 5 sets it.
  bool fadeTargetsEvent = false;
};

// A rate of zero or less leaves both fields as they were, so the editor opens with rate 0.0 and no
// suffix.
void TakeFrameRate(double rate, EditStart& start) {
  if (rate > 0.0) {
    start.frameRate = rate;
    start.suffix = FrameRateSuffix(rate);
  }
}

bool PrepareEventStart(const ShowProject& project, const std::string& id, int column,
                       bool absoluteTimes, EditStart& start) {
  const Event* event = FindEvent(project, id);
  if (event == nullptr || !EventCellAllowsNormalEdit(project, id, column)) return false;
  const std::string trackId = FindTrackIdForEvent(project, id);
  // The rate has to be taken before the text is built, because GetEventCellEditText below receives
  // start.frameRate.
  if (column == 2) {
    const Timecode* timecode = FindTimecodeForTrack(project, trackId);
    if (timecode != nullptr) TakeFrameRate(timecode->frameRate, start);
  }
  if (column == 5) {
    // A stored overwrite of 0.0 or more is the event's own fade, so 0.0 counts as one. With a
    // negative overwrite the edit goes to the cue, unless no cue resolves, and then the event is
    // the one place left to write.
    start.fadeTargetsEvent =
        event->fadeOverwrite >= 0.0 || ui::ResolveEventFadeCue(project, *event, trackId) == nullptr;
  }
  start.text = ui::GetEventCellEditText(project, *event, column, start.frameRate, absoluteTimes);
  start.filter = ui::MakeEventCellCharFilter(column);
  return true;
}

bool PrepareMarkerRegionStart(const ShowProject& project, const std::string& id, int column,
                              EditStart& start) {
  if (const NativeMarkerRegion* entry = FindNativeMarkerRegion(project, id)) {
    if (!IsMarkerRegionColumnEditable(*entry, column)) return false;
    // Columns 2 and 3 hold the start and end times, the two texts here that depend on a frame
    // rate. An entry no timecode lists keeps rate 0.0.
    if (column == 2 || column == 3) {
      if (const Timecode* timecode = FindTimecodeForMarkerRegion(project, id)) {
        TakeFrameRate(timecode->frameRate, start);
      }
    }
    start.text = GetNativeMarkerRegionCellEditText(*entry, column, start.frameRate);
  } else {
    const TimeRange* region = FindTimeRange(project, id);
    const Timecode* owner = FindTimecodeForRange(project, id);
    if (region == nullptr || owner == nullptr) return false;
    // The same exemptions as in MarkerRegionCellAllowsEdit. They are tested again because a
    // session can begin, or be checked after a refresh, without passing through that function.
    if (column != 7 && column != ui::kStateMarkerColumnId &&
        !IsTimeRangeEditableForNormalEdit(project, id)) {
      return false;
    }
    if (column == 2 || column == 3) TakeFrameRate(owner->frameRate, start);
    start.text = ui::GetRegionCellEditText(*region, *owner, column);
  }
  start.filter = ui::MakeRegionCellCharFilter(column);
  return true;
}

// Reads what the cell would open with now and returns false when it may not be edited. It changes
// neither project nor session, so it serves both to open an editor and to check an open one
// against the current model.
bool PrepareEditStart(const ShowProject& project, TableView view, const std::string& id, int column,
                      bool absoluteTimes, EditStart& start) {
  switch (view) {
    case TableView::kEvents:
      return PrepareEventStart(project, id, column, absoluteTimes, start);
    case TableView::kTracks: {
      const TimecodeTrack* track = FindTrack(project, id);
      if (track == nullptr) return false;
      // The state marker column opens even on a track that is closed to normal editing; the
      // timecode case below does the same.
      if (column != ui::kStateMarkerColumnId && !IsTrackEditableForNormalEdit(project, id)) {
        return false;
      }
      start.text = ui::GetTrackCellEditText(*track, column);
      start.filter = ui::MakeTrackCellCharFilter(column);
      return true;
    }
    case TableView::kMarkersRegions:
      return PrepareMarkerRegionStart(project, id, column, start);
    case TableView::kTimecodes: {
      const Timecode* timecode = FindTimecode(project, id);
      if (timecode == nullptr) return false;
      if (column != ui::kStateMarkerColumnId && !IsTimecodeEditableForNormalEdit(project, id)) {
        return false;
      }
      if (column == 0 || column == 4) TakeFrameRate(timecode->frameRate, start);
      start.text = ui::GetTimecodeCellEditText(*timecode, column);
      start.filter = ui::MakeTimecodeCellCharFilter(column);
      return true;
    }
    case TableView::kSequences: {
      const Sequence* sequence = FindSequence(project, id);
      if (sequence == nullptr) return false;
      start.text = ui::GetSequenceCellEditText(*sequence, column);
      start.filter = ui::MakeSequenceCellCharFilter(column);
      return true;
    }
    case TableView::kCues: {
      const Cue* cue = FindCue(project, id);
      if (cue == nullptr) return false;
      start.text = ui::GetCueCellEditText(*cue, column);
      start.filter = ui::MakeCueCellCharFilter(column);
      return true;
    }
  }
  return false;
}

// What a session compares the editor's text with: the cell's opening text, a timecode cell's in
// the canonical form its commit produces.
bool PrepareSessionStart(const ShowProject& project, TableView view, const std::string& id,
                         int column, bool absoluteTimes, bool timecodeEdit, EditStart& start) {
  if (!PrepareEditStart(project, view, id, column, absoluteTimes, start)) return false;
  // The editor is filled with this text, and SessionCellChangedSinceOpen gets its text through
  // here as well. Both sides are therefore canonical, and a mere difference in formatting does not
  // look like a change.
  if (timecodeEdit) {
    start.text = ui::TimecodeInputFormatter::NormalizeCommitText(start.text, start.frameRate);
  }
  return true;
}

}  // namespace

// An entry can be listed by several timecodes, whose rates may differ. The active timecode wins if
// it lists the entry, otherwise the first in project order does; null means none lists it. The
// pointer refers into the project, so it must not be kept across a change to its timecodes.
const Timecode* FindTimecodeForMarkerRegion(const ShowProject& project, const std::string& id) {
  const auto lists = [&id](const Timecode& timecode) {
    return std::any_of(timecode.markerRegionMemberships.begin(),
                       timecode.markerRegionMemberships.end(),
                       [&id](const TimecodeMarkerRegionMembership& membership) {
                         return membership.nativeMarkerRegionId == id;
                       });
  };
  const Timecode* active = FindTimecode(project, GetActiveTimecodeId(project));
  if (active != nullptr && lists(*active)) return active;
  for (const Timecode& timecode : project.timecodes) {
    if (lists(timecode)) return &timecode;
  }
  return nullptr;
}

// Gives the text a native entry's cell opens with. Columns without a case here yield an empty
// string.
std::string GetNativeMarkerRegionCellEditText(const NativeMarkerRegion& entry, int column,
                                              double frameRate) {
  switch (column) {
    case 1:
      // A negative number means there is nothing to show, so the cell opens blank; 0 is shown as
      // "0". The lane number in column 6 follows the same rule.
      return entry.displayNumber >= 0 ? DecimalText(entry.displayNumber) : std::string();
    case 2:
      return ui::FormatTimecodeEditText(entry.startSeconds, frameRate);
    case 3:
      return ui::FormatTimecodeEditText(entry.endSeconds, frameRate);
    case 4: {
      // The length is derived, not stored: start 10.0 and end 12.5 give 2.5. An end before the
      // start, such as 10.0 and 8.0, gives 0 instead of a negative duration.
      const double length = entry.endSeconds - entry.startSeconds;
      return ui::DurationInputFormatter::FormatCanonical(length > 0.0 ? length : 0.0);
    }
    case 6:
      return entry.laneNumber >= 0 ? DecimalText(entry.laneNumber) : std::string();
    case 9:
      return entry.name;
    default:
      return {};
  }
}

// Checks run from cheap to costly. The state marker column passes at once and every other column
// needs an editable event. Columns 6 to 10 also need a target cue that exists, and column 4 needs
// a resolved target.
bool EventCellAllowsNormalEdit(const ShowProject& project, const std::string& eventId, int column) {
  if (column == ui::kStateMarkerColumnId) return true;
  if (!IsEventEditableForNormalEdit(project, eventId)) return false;
  const bool cueColumn = column >= 6 && column <= 10;
  if (!cueColumn && column != 4) return true;
  const Event* event = FindEvent(project, eventId);
  const TimecodeTrack* track = FindTrack(project, FindTrackIdForEvent(project, eventId));
  if (event == nullptr || track == nullptr) return false;
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, *track, *event);
  if (column == 4) return target.resolved;
  // A target can carry a cue id that the project does not hold, so the id is looked up as well as
  // tested for being empty.
  return !target.cueId.empty() && FindCue(project, target.cueId) != nullptr;
}

// --- beginning ---

bool ViewContainer::IsShowingEditor() const {
  // The session and the visible editor are separate states. Callers that read or focus the editor
  // test this in addition to HasActiveEdit.
  return editorHost_.ActiveKind() != ui::kEditorKindNone;
}

// Finds the cell under the point and applies the edit rules of its view. Use hit only when this
// returns true, which also guarantees that project_ is set.
bool ViewContainer::TryResolveCellEditHit(POINT point, bool requireAffordance,
                                          VirtualTable::CellHitResult& hit) const {
  if (project_ == nullptr || !table_.TryHitTestCell(point, hit)) return false;
  if (!hit.editable || hit.entityId.empty()) return false;
  if (requireAffordance && !hit.onEditAffordance) return false;
  const ShowProject& project = *project_;
  switch (hit.view) {
    case TableView::kEvents:
      return EventCellAllowsNormalEdit(project, hit.entityId, hit.columnId);
    case TableView::kTracks:
      return hit.columnId == ui::kStateMarkerColumnId ||
             IsTrackEditableForNormalEdit(project, hit.entityId);
    case TableView::kMarkersRegions:
      return MarkerRegionCellAllowsEdit(project, hit.entityId, hit.columnId);
    case TableView::kTimecodes:
      return hit.columnId == ui::kStateMarkerColumnId ||
             IsTimecodeEditableForNormalEdit(project, hit.entityId);
    // Sequences and cues have no further rule here; the editable flag tested above decides for
    // them.
    default:
      return true;
  }
}

bool ViewContainer::TryBeginCellEdit(POINT point, bool requireAffordance) {
  VirtualTable::CellHitResult hit;
  if (!TryResolveCellEditHit(point, requireAffordance, hit)) return false;
  if (!IsInlineEditorKind(hit.edit.editorKind)) return false;
  // project_ can be dereferenced because the hit test above fails without a project. The pointer
  // handling runs before the session begins, so the click is dealt with before the editor appears.
  HandlePointerDown(point, *project_, false, false, true);
  return BeginEditSession(hit.view, hit.row, hit.columnId, hit.entityId, hit.cellRect, true, point,
                          nullptr);
}

// Opens an editor on a cell already resolved by the caller. A non-empty anchorResolver makes the
// session anchored: the editor then takes its place from the resolver instead of from the table
// cell.
bool ViewContainer::BeginCellEdit(const VirtualTable::CellHitResult& hit, bool caretAtPoint,
                                  POINT point, AnchorResolver anchorResolver) {
  return BeginEditSession(hit.view, hit.row, hit.columnId, hit.entityId, hit.cellRect, caretAtPoint,
                          point, std::move(anchorResolver));
}

// Works out the editor's rectangle from its cell. If Dpi leaves values unscaled, a table cell of
// 100,50 to 200,70 gives 105,53 to 199,69 with a text inset of 7; anchored, it gives 97,53 to
// 200,70 with no inset.
RECT ViewContainer::ComputeEditorRect(const RECT& cell, bool anchored, int* textInset) const {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const int inset = anchored ? 0 : theme.Dpi(1);
  const int leftExtra = anchored ? theme.Dpi(-3) : theme.Dpi(4);
  const int topExtra = anchored ? theme.Dpi(3) : theme.Dpi(2);
  if (textInset != nullptr) *textInset = anchored ? 0 : std::max(0, theme.Dpi(8) - theme.Dpi(1));
  // The maximums keep right and bottom from falling below the inset corner, but the extra offsets
  // can still pass them. A cell 4 wide starting at 100 gives left 105 and right 103, so
  // UpdateActiveEditorBounds checks for an empty result.
  return RECT{cell.left + inset + leftExtra, cell.top + inset + topExtra,
              std::max(cell.right - inset, cell.left + inset),
              std::max(cell.bottom - inset, cell.top + inset)};
}

// Begins an edit in a fixed order: check the new cell, end the old session, fill the new one, set
// up the editor host, then show it. The editor host is reused between edits, so each setting left
// by an earlier one has to be replaced here.
bool ViewContainer::BeginEditSession(TableView view, int row, int column,
                                     const std::string& entityId, const RECT& cellRect,
                                     bool caretAtPoint, POINT point,
                                     AnchorResolver anchorResolver) {
  if (project_ == nullptr || entityId.empty()) return false;
  const ui::ColumnDef* def = ui::FindColumnDef(view, column);
  if (def == nullptr || !IsInlineEditorKind(def->edit.editorKind)) return false;
  const int kind = def->edit.editorKind;
  EditStart start;
  const bool absoluteTimes = table_.EventColumnVisibility().absoluteTime;
  // Everything that can refuse the cell comes before the abort below, so a refused cell leaves the
  // running edit untouched.
  if (!PrepareSessionStart(*project_, view, entityId, column, absoluteTimes, kind == 3, start)) {
    return false;
  }
  // The id is copied first: it may belong to the session that the abort below resets.
  const std::string id = entityId;
  AbortActiveEdit();
  session_.view = view;
  session_.descriptor = def->edit;
  session_.row = row;
  session_.column = column;
  session_.entityId = id;
  session_.frameRate = start.frameRate;
  session_.timecodeEdit = kind == 3;
  session_.durationEdit = kind == 4;
  // Timecode and duration edits are dropped when focus leaves, while kind 2 commits.
  // CloseActiveEditForFocusLoss reads this flag, and the editor host is given the matching
  // behaviour below.
  session_.commitOnFocusLoss = kind == 2;
  session_.fadeTargetsEvent = start.fadeTargetsEvent;
  session_.absoluteTimes = absoluteTimes;
  session_.anchorResolver = std::move(anchorResolver);
  // The two start values are what CommitActiveEdit compares with to recognise an untouched editor.
  // They stay fixed while fadeTargetsEvent can change during the edit.
  session_.startText = start.text;
  session_.startFadeTargetsEvent = start.fadeTargetsEvent;
  if (view == TableView::kEvents) session_.startCueId = EventCellCueId(*project_, id, column);

  // Read from the session because the parameter was moved from above and can no longer be tested.
  const bool anchored = static_cast<bool>(session_.anchorResolver);
  int textInset = 0;
  const RECT editorRect = ComputeEditorRect(cellRect, anchored, &textInset);
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  editorHost_.SetVisualContext(anchored ? ui::ControlContext::kRibbonPill
                                        : ui::ControlContext::kTableCell);
  editorHost_.SetReservedKeyPolicy(ui::TableCellEditorReservedKeyPolicy::kEditorHandles);
  editorHost_.SetFocusLossBehavior(session_.commitOnFocusLoss
                                       ? ui::TableCellEditorFocusLossBehavior::kCommit
                                       : ui::TableCellEditorFocusLossBehavior::kCancel);
  editorHost_.SetFont(
      theme.GetNativeFont(anchored ? ui::BackendFontRole::kEmphasis : ui::BackendFontRole::kBody));
  if (start.filter) {
    ui::CellCharFilter filter = start.filter;
    editorHost_.SetCharFilter([filter](unsigned ch) { return filter(ch); });
  } else {
    // CloseSessionQuietly does not reset the character filter, so a cell without one must clear
    // the filter of an earlier edit here.
    editorHost_.SetCharFilter(nullptr);
  }
  if (session_.timecodeEdit) {
    // The rate is copied into the handler, which therefore does not depend on session_ still being
    // filled when a character arrives.
    const double rate = session_.frameRate;
    editorHost_.SetCharInputHandler([rate](HWND editor, unsigned ch) {
      return ui::TimecodeInputFormatter::HandleEditChar(editor, ch, rate);
    });
  } else if (session_.durationEdit) {
    editorHost_.SetCharInputHandler([](HWND editor, unsigned ch) {
      return ui::DurationInputFormatter::HandleEditChar(editor, ch);
    });
  } else {
    editorHost_.SetCharInputHandler(nullptr);
  }
  editorHost_.ShowTextEditor(editorRect, start.text.c_str(), textInset, textInset, false, "",
                             start.suffix.c_str(), caretAtPoint, point);
  // An anchored editor does not lie over its table cell, so that cell is not marked as being
  // edited.
  if (!anchored) table_.SetEditingCell(row, column);
  MakeFocusSurfaceCurrent(*project_);
  return true;
}

// Returns the notice to show when the session's target is gone or now writes to another cue, and
// null when it still stands. Without a project it also returns null, so callers test project_
// themselves.
const char* ViewContainer::SessionTargetChange() const {
  if (project_ == nullptr) return nullptr;
  if (!EntityExists(*project_, session_.view, session_.entityId)) return kEditDiscardedGoneText;
  // A fade written to the event itself does not depend on the cue, so a change of cue does not end
  // that edit.
  if (session_.view == TableView::kEvents && !(session_.column == 5 && session_.fadeTargetsEvent) &&
      EventCellCueId(*project_, session_.entityId, session_.column) != session_.startCueId) {
    return kEditDiscardedCueChangedText;
  }
  return nullptr;
}

// Lets a commit tell retyped text from untouched text. If a cell opened at "2", became "3"
// meanwhile and the user types "2" again, the text equals the start text but the cell does not, so
// the "2" is applied.
bool ViewContainer::SessionCellChangedSinceOpen() const {
  if (project_ == nullptr) return false;
  EditStart now;
  if (!PrepareSessionStart(*project_, session_.view, session_.entityId, session_.column,
                           session_.absoluteTimes, session_.timecodeEdit, now)) {
    // A cell that can no longer be opened counts as changed. The commit then goes on to
    // SessionTargetChange, which can name the reason.
    return true;
  }
  return now.text != session_.startText;
}

// --- ending short of a commit ---

void ViewContainer::CloseSessionQuietly() {
  // The session is emptied before the editor is hidden, so a focus change caused by hiding finds
  // no edit left to commit. Callers must copy whatever they still need from session_ first.
  session_ = CellEditSession{};
  if (IsShowingEditor()) editorHost_.Hide(false);
  editorHost_.SetCharInputHandler(nullptr);
  // BeginEditSession gives the reserved keys to the editor for the length of a session; this hands
  // them back to the owner.
  editorHost_.SetReservedKeyPolicy(ui::TableCellEditorReservedKeyPolicy::kOwnerHandles);
  editorHost_.SetCommitOnFocusLoss(true);
  table_.ClearEditingCell();
}

void ViewContainer::NotifyClosedAndInvalidate() {
  if (onEditClosed_) {
    // The handler is called through a copy, so it may replace onEditClosed_ while it runs.
    // ShowStatus and the anchor resolver calls do the same.
    EditClosedHandler closed = onEditClosed_;
    closed();
  }
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

// An empty text is passed on as well, which lets a caller clear an earlier message; null is sent
// as an empty text.
void ViewContainer::ShowStatus(const char* text) const {
  if (!onStatusMessage_) return;
  StatusMessageHandler status = onStatusMessage_;
  status(text != nullptr ? text : "");
}

// Drops the typed text without a word. The session is closed before the handler is told, so a
// handler that looks at the container finds the edit over. Without an active edit the handler is
// not called.
void ViewContainer::AbortActiveEdit() {
  if (!HasActiveEdit()) return;
  CloseSessionQuietly();
  NotifyClosedAndInvalidate();
}

// Picks the notice by cause: a cell still in the table has become locked, any other is no longer
// shown.
void ViewContainer::DiscardActiveEdit(bool cellStillListed) {
  DiscardActiveEditSaying(cellStillListed ? kEditDiscardedLockedText : kEditDiscardedHiddenText);
}

void ViewContainer::DiscardActiveEditSaying(const char* typedNotice) {
  if (!HasActiveEdit()) return;
  // Must be read before the abort, which empties startText and hides the editor. An edit whose
  // text still equals the start text is closed without a notice, as nothing typed is lost.
  const bool typed = IsShowingEditor() && editorHost_.CurrentText() != session_.startText;
  AbortActiveEdit();
  if (typed) ShowStatus(typedNotice);
}

// Returns true when no edit is left open. A commit whose value is rejected keeps the editor for
// correction, and the result is then false.
bool ViewContainer::CloseActiveEditForFocusLoss() {
  if (!HasActiveEdit()) return true;
  if (session_.commitOnFocusLoss) {
    CommitActiveEdit();
  } else {
    DiscardActiveEditSaying(kEditDiscardedLeftText);
  }
  return !HasActiveEdit();
}

// Returns true when the key was used up, even if Enter or Tab led to a rejected commit that left
// the editor open. Keys from windows that are not the editor's are left to their owner.
bool ViewContainer::HandleActiveEditReservedKeyFrom(HWND window, unsigned key) {
  if (!HasActiveEdit()) return false;
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
  if (!editorHost_.OwnsEditorWindow(window)) return false;
  if (key == VK_ESCAPE) {
    AbortActiveEdit();
  } else if (key == VK_RETURN) {
    CommitActiveEdit();
  } else {
    // The high bit of GetAsyncKeyState is set while the key is held down, so Shift+Tab moves
    // backwards.
    CommitActiveEditAndMove((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0);
  }
  return true;
}

void ViewContainer::CommitActiveEditAndMove(bool backwards) {
  if (!HasActiveEdit() || project_ == nullptr) return;
  // These are copied because the commit empties the session.
  const int row = session_.row;
  const int column = session_.column;
  const std::string entityId = session_.entityId;
  const bool anchored = static_cast<bool>(session_.anchorResolver);
  // The neighbour is found on the geometry the user sees now and followed by its id: a commit
  // that changes the model rebuilds and may reorder the rows, and a paint during the commit
  // places the new order under the old row index.
  VirtualTable::CellHitResult before;
  const bool foundBefore =
      !anchored && table_.TryFindAdjacentEditableCell(row, column, *project_, backwards, before);
  CommitActiveEdit();
  // An edit still active here means that the commit kept its editor for correction or that the
  // close handler opened another; neither may be replaced. An anchored editor has no neighbour in
  // the table to move to.
  if (anchored || HasActiveEdit() || project_ == nullptr) return;
  VirtualTable::CellHitResult next;
  if (foundBefore &&
      table_.TryResolveCellForEntity(before.columnId, before.entityId, next, false)) {
    BeginCellEdit(next, false, POINT{0, 0}, nullptr);
    return;
  }
  // Reached when no neighbour was found beforehand or it is gone from the table. The search starts
  // again from the edited cell's present row, or from its old row index if the lookup gives no
  // row.
  VirtualTable::CellHitResult edited;
  table_.TryResolveCellForEntity(column, entityId, edited, false);
  const int from = edited.row >= 0 ? edited.row : row;
  if (table_.TryFindAdjacentEditableCell(from, column, *project_, backwards, next)) {
    BeginCellEdit(next, false, POINT{0, 0}, nullptr);
  }
}

// --- keeping the editor on its cell ---

bool ViewContainer::FindSessionCell(bool requireVisible, VirtualTable::CellHitResult& hit) const {
  // On false, hit may still describe a row. Callers read its row and editable fields afterwards to
  // tell a locked cell from a vanished one.
  return table_.TryResolveCellForEntity(session_.column, session_.entityId, hit, requireVisible) &&
         hit.view == session_.view && hit.editable;
}

// Run after the table's rows may have changed. It drops the edit if its view, cell, editability or
// frame rate no longer fits, and otherwise adopts the cell's new row and moves the editor.
void ViewContainer::ReconcileActiveEditAfterTableRefresh(int dpi) {
  if (!HasActiveEdit()) return;
  if (project_ == nullptr || session_.view != activeView_) {
    DiscardActiveEdit(false);
    return;
  }
  VirtualTable::CellHitResult hit;
  // Visibility is not required here, so an edit whose cell is merely scrolled out of view survives
  // a refresh.
  if (!FindSessionCell(false, hit)) {
    DiscardActiveEdit(hit.row >= 0 && !hit.editable);
    return;
  }
  // Typed frames count at the rate the editor showed; under another rate the model would read
  // them as another time.
  EditStart now;
  if (!PrepareEditStart(*project_, session_.view, session_.entityId, session_.column,
                        session_.absoluteTimes, now)) {
    DiscardActiveEdit(true);
    return;
  }
  // For example, 12 typed frames are 0.5 s at 24 frames per second but 0.4 s at 30. Cells without
  // a rate compare 0.0 with 0.0 and pass.
  if (now.frameRate != session_.frameRate) {
    DiscardActiveEditSaying(kEditDiscardedFrameRateText);
    return;
  }
  session_.row = hit.row;
  session_.descriptor = hit.edit;
  const bool anchored = static_cast<bool>(session_.anchorResolver);
  if (!anchored) table_.SetEditingCell(hit.row, session_.column);
  // A table cell with an empty rectangle is skipped because UpdateActiveEditorBounds asks for a
  // visible cell and would discard the edit. An anchored editor does not depend on that rectangle.
  if (anchored || !ui::IsRectEmpty(hit.cellRect)) UpdateActiveEditorBounds(dpi);
}

// Places the editor over its cell again, or discards the edit when no usable place is left. Unlike
// the refresh above, it requires a table cell to be visible.
void ViewContainer::UpdateActiveEditorBounds(int dpi) {
  if (!HasActiveEdit() || !IsShowingEditor()) return;
  const bool anchored = static_cast<bool>(session_.anchorResolver);
  VirtualTable::CellHitResult hit;
  bool found = session_.view == activeView_ && FindSessionCell(!anchored, hit);
  RECT cell = hit.cellRect;
  if (found) {
    session_.row = hit.row;
    session_.descriptor = hit.edit;
    if (anchored) {
      AnchorResolver resolver = session_.anchorResolver;
      // The resolver overwrites cell with the anchor's rectangle; false means there is no anchor,
      // and the edit is discarded below.
      found = resolver(cell);
    } else {
      table_.SetEditingCell(hit.row, session_.column);
    }
  }
  if (found) {
    const RECT editorRect = ComputeEditorRect(cell, anchored, nullptr);
    if (editorRect.left < editorRect.right && editorRect.top < editorRect.bottom) {
      const ui::ThemeManager& theme = ui::ThemeManager::Get();
      editorHost_.SetFont(theme.GetNativeFont(anchored ? ui::BackendFontRole::kEmphasis
                                                       : ui::BackendFontRole::kBody));
      // Scales 26 to the given dpi, where adding 48 rounds to the nearest whole: 120 dpi gives
      // 3168 / 96 = 33. A dpi below 1 is read as 96 and gives 26.
      const int scaled = ((26 * (dpi < 1 ? 96 : dpi)) + 48) / 96;
      editorHost_.UpdateEditorBounds(editorRect, scaled);
      editorHost_.RefreshEditAdornmentLayout();
      return;
    }
  }
  DiscardActiveEdit(hit.row >= 0 && !hit.editable);
}

// --- keypad support ---

bool ViewContainer::ActiveEditUsesTimecodeKeypad() const {
  return HasActiveEdit() && session_.descriptor.editorKind == 3 && IsShowingEditor();
}

bool ViewContainer::ActiveEditUsesDurationKeypad() const {
  return HasActiveEdit() && session_.descriptor.editorKind == 4 && IsShowingEditor();
}

// Builds an id that names the cell being edited. A null prefix, view value 0, row 5 and column 2
// give "cell-keypad-table-0-5-2". The row is part of it, so the id changes when a refresh moves
// the cell.
std::string ViewContainer::ActiveEditKeypadPopoverId(const char* prefix) const {
  if (!ActiveEditUsesTimecodeKeypad() && !ActiveEditUsesDurationKeypad()) return {};
  std::string id = "cell-keypad-";
  id += prefix != nullptr ? prefix : "table";
  id += "-" + DecimalText(static_cast<int>(session_.view));
  id += "-" + DecimalText(session_.row);
  id += "-" + DecimalText(session_.column);
  return id;
}

// Copies the session's target and the text as it stands in the editor, not the text it opened
// with. On false the snapshot is left untouched.
bool ViewContainer::TryGetActiveEditSnapshot(ActiveEditSnapshot& snapshot) const {
  if (!HasActiveEdit()) return false;
  snapshot.view = session_.view;
  snapshot.column = session_.column;
  snapshot.entityId = session_.entityId;
  snapshot.frameRate = session_.frameRate;
  snapshot.fadeTargetsEvent = session_.fadeTargetsEvent;
  snapshot.text = IsShowingEditor() ? editorHost_.CurrentText() : std::string();
  return true;
}

bool ViewContainer::TryGetActiveEditCellRect(RECT& rect) const {
  if (!HasActiveEdit()) return false;
  if (session_.anchorResolver) {
    RECT anchor{0, 0, 0, 0};
    AnchorResolver resolver = session_.anchorResolver;
    // An anchor that is missing or empty gives no rectangle, and rect keeps the caller's value.
    if (!resolver(anchor) || ui::IsRectEmpty(anchor)) return false;
    rect = anchor;
    return true;
  }
  VirtualTable::CellHitResult hit;
  if (!FindSessionCell(true, hit)) return false;
  rect = hit.cellRect;
  return true;
}

bool ViewContainer::HandleActiveKeypadButton(const std::string& key, int editorKind) {
  if (!HasActiveEdit() || session_.descriptor.editorKind != editorKind || !IsShowingEditor()) {
    return false;
  }
  HWND editor = editorHost_.SingleLineEditor();
  // The editor takes the focus back first, so that typing can go on there after a keypad button is
  // used.
  SetFocus(editor);
  if (key == "backspace") {
    // Character 8 is backspace. Sent as WM_CHAR, it reaches the editor as a typed key would,
    // including the session's character handling.
    SendMessage(editor, WM_CHAR, 8, 0);
    return true;
  }
  if (key == "clear") {
    // Selects the whole text, so that inserting an empty string replaces it all.
    SendMessage(editor, EM_SETSEL, 0, -1);
    editorHost_.InsertTextAtCaret("");
    return true;
  }
  static const char* const kTimecodeKeys[] = {"h", "m", "s", "f", ":", "."};
  static const char* const kDurationKeys[] = {"h", "m", "s", "ms", "f", ":", ".", "/"};
  const auto matches = [&key](const char* candidate) { return key == candidate; };
  const bool inserted =
      editorKind == 3 ? std::any_of(std::begin(kTimecodeKeys), std::end(kTimecodeKeys), matches)
                      : std::any_of(std::begin(kDurationKeys), std::end(kDurationKeys), matches);
  if (!inserted) return false;
  editorHost_.InsertTextAtCaret(key.c_str());
  return true;
}

bool ViewContainer::HandleActiveTimecodeKeypadButton(const std::string& key) {
  return HandleActiveKeypadButton(key, 3);
}

bool ViewContainer::HandleActiveDurationKeypadButton(const std::string& key) {
  return HandleActiveKeypadButton(key, 4);
}

// Switches an open events fade cell between the event's own fade and the cue's, replacing the
// editor's text to match. Nothing is stored until the commit, which takes its target from
// fadeTargetsEvent.
bool ViewContainer::HandleActiveEventFadeSourceOverride(bool eventOverride) {
  if (!HasActiveEdit() || !session_.durationEdit || session_.view != TableView::kEvents ||
      session_.column != 5 || !IsShowingEditor() || project_ == nullptr) {
    return false;
  }
  const Event* event = FindEvent(*project_, session_.entityId);
  if (event == nullptr) return false;
  const Cue* cue =
      ui::ResolveEventFadeCue(*project_, *event, FindTrackIdForEvent(*project_, event->id));
  std::string text;
  if (eventOverride) {
    const ui::DurationInOutValue value =
        ui::DurationInputFormatter::ParseInOutText(editorHost_.CurrentText());
    // Going over to the event keeps the in time already in the editor and drops any out time. If
    // there is none, the cue's fade is the starting value, and without a cue the text is blank.
    if (value.inSeconds >= 0.0) {
      text = ui::FormatEditableTimeValue(value.inSeconds);
    } else if (cue != nullptr) {
      text = ui::FormatEditableTimeValue(cue->fade);
    }
  } else if (cue != nullptr && (IsCueFadeAuthored(*cue) || IsCueFadeOutAuthored(*cue))) {
    // Going back to the cue replaces what was typed with the cue's own fade, or with a blank when
    // neither of its fades is authored.
    text = ui::FormatFadeColumn(cue->fade, cue->fadeOut);
  }
  // Changing this flag is enough for the commit to see an edit: it differs from
  // startFadeTargetsEvent even when the text equals the start text.
  session_.fadeTargetsEvent = eventOverride;
  // The text now comes from the cue the event plays at this moment.
  session_.startCueId = cue != nullptr ? cue->id : std::string();
  HWND editor = editorHost_.SingleLineEditor();
  SendMessage(editor, EM_SETSEL, 0, -1);
  editorHost_.InsertTextAtCaret(text.c_str());
  // The new text is left selected, so the next character typed replaces it.
  SendMessage(editor, EM_SETSEL, 0, -1);
  return true;
}

}  // namespace vlt3
