/*
 * Turns a table cell into the text its editor opens with, and a committed text back into a change
 * of the show. A call first passes a gate that looks up the column's editor kind in the column
 * tables, then a small static table picks the handler for that column id. The handler gets its
 * inputs bundled in a context of references and leaves the actual edit to a model function, whose
 * outcome comes back as a changed flag and a message. A column without a handler gives empty text
 * or an unchanged result. Nothing is remembered between calls.
 */
#include "views/table_cell_edit.h"

#include <cctype>
#include <iterator>
#include <string_view>

#include "model/active_entities.h"
#include "model/cue_edits.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/event_target_popup.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/regions.h"
#include "model/validation_policies.h"
#include "ui/decimal_text.h"
#include "ui/input_formatters.h"
#include "ui/value_formats.h"
#include "views/cell_edit_commit.h"

namespace vlt3::ui {
namespace {

// The contexts hold references only. They are built for one handler call and must not be stored,
// or they would outlive the objects they point at.
struct EventTextContext {
  const ShowProject& project;
  const Event& event;
  // Supplied by the caller for formatting, whereas ApplyEventTime takes the rate from the track's
  // timecode.
  double frameRate;
  bool absoluteTimes;
};
// Handlers take this as a const reference yet can still change the show: const applies to the
// struct, not to what its reference members refer to.
struct EventApplyContext {
  ShowProject& project;
  ModelMutationContext& mutation;
  Event& event;
  const std::string& trackId;
  bool absoluteTimes;
};
struct CueTextContext {
  const Cue& cue;
};
struct CueApplyContext {
  ShowProject& project;
  Cue& cue;
};
struct TrackTextContext {
  const TimecodeTrack& track;
};
struct TimecodeTextContext {
  const Timecode& timecode;
};
struct TimecodeApplyContext {
  ShowProject& project;
  Timecode& timecode;
};
// The timecode is the region's owner and is needed for its frame rate, which a region's own fields
// are not asked for here.
struct RegionTextContext {
  const TimeRange& region;
  const Timecode& timecode;
};
struct RegionApplyContext {
  ShowProject& project;
  Timecode& timecode;
  TimeRange& region;
};
struct SequenceApplyContext {
  ShowProject& project;
  Sequence& sequence;
};

// Pairs a column id with its handler. The id is the one from the column tables, not a position on
// screen, and the same id means different columns in different views, so a table serves one view
// only.
template <typename Handler>
struct HandlerEntry {
  int column;
  Handler handler;
};

// Returns the first entry for the column, or null when there is none. The result points into the
// table passed in, which is why the callers keep their tables static.
template <typename Entry, std::size_t N>
const Entry* FindHandler(const Entry (&table)[N], int column) {
  for (const Entry& entry : table) {
    if (entry.column == column) return &entry;
  }
  return nullptr;
}

// Gate for the start texts. The track column "Name" has the edit pair {2, 2} and passes, while
// "Events" with {0, 0} and "Sequence" with {1, 1} are refused. A column id that the view does not
// have is refused too.
bool AllowsStartText(TableView view, int column) {
  const ColumnDef* def = FindColumnDef(view, column);
  if (def == nullptr) return false;
  const int kind = def->edit.editorKind;
  return kind != 0 && kind != 1 && kind != 7;
}

// Gate for commits, wider than AllowsStartText by kind 1. The cue column "Follow" with {1, 1}
// passes here, but still changes nothing in ApplyCueCellValue because it has no handler there.
bool AllowsApply(TableView view, int column) {
  const ColumnDef* def = FindColumnDef(view, column);
  if (def == nullptr) return false;
  const int kind = def->edit.editorKind;
  return kind != 0 && kind != 7;
}

// The model's error text becomes the message, so a refused edit reports the model's own reason.
TableCellApplyResult FromModel(const ModelMutationResult& result) {
  return {result.changed, result.error};
}

// Gives text only when at least one of the two delays was authored, so a defaulted delay opens an
// empty editor instead of looking like a value someone entered.
std::string FormatCueDelayEditText(const Cue& cue) {
  const bool in = IsCueDelayAuthored(cue);
  const bool out = IsCueDelayOutAuthored(cue);
  if (!in && !out) return {};
  std::string text = FormatDefaultableDelayColumn(cue.delay, cue.delayOut, in, out);
  // The column formatter can answer with a dash as its placeholder. That must not land in the
  // editor, where it would be read as input on commit.
  return text == "-" ? std::string() : text;
}

// --- start texts ---

using EventTextHandler = std::string (*)(const EventTextContext&);

// Positions are stored relative to the timecode. With absolute times on, its offset is added: a
// position of 5 s under an offset of 3600 s is edited as 3605 s, and ApplyEventTime subtracts the
// same offset again. Without a timecode the stored position is shown as it is.
std::string EventTimeText(const EventTextContext& c) {
  double seconds = c.event.positionSeconds;
  if (c.absoluteTimes) {
    const Timecode* timecode =
        FindTimecodeForTrack(c.project, FindTrackIdForEvent(c.project, c.event.id));
    if (timecode != nullptr) seconds += timecode->offsetSeconds;
  }
  return FormatTimecodeEditText(seconds, c.frameRate);
}

// Shows the number of the effective target, which the model resolves from the event and its track,
// so it need not be a value stored on the event itself. No track or no resolved cue gives empty
// text.
std::string EventTargetText(const EventTextContext& c) {
  const TimecodeTrack* track = FindTrack(c.project, FindTrackIdForEvent(c.project, c.event.id));
  if (track == nullptr) return {};
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(c.project, *track, c.event);
  return target.cueId.empty() ? std::string() : vlt3::FormatCueNumber(target.cueNumber);
}

// The cue behind the event's fade, delay, name and command texts. It can be null, so a caller has
// to test it before use.
const Cue* CueOfEvent(const EventTextContext& c) {
  return ResolveEventFadeCue(c.project, c.event, FindTrackIdForEvent(c.project, c.event.id));
}

std::string EventFadeText(const EventTextContext& c) {
  // An overwrite on the event wins over the cue's fade. Zero counts as an overwrite; only a
  // negative value falls through to the cue, and there only an authored fade is shown.
  if (c.event.fadeOverwrite >= 0.0) return FormatEditableTimeValue(c.event.fadeOverwrite);
  const Cue* cue = CueOfEvent(c);
  if (cue != nullptr && (IsCueFadeAuthored(*cue) || IsCueFadeOutAuthored(*cue))) {
    return FormatFadeColumn(cue->fade, cue->fadeOut);
  }
  return {};
}

// The effective duration is worked out from the event together with its track, so without a track
// there is nothing to show.
std::string EventDurationText(const EventTextContext& c) {
  const TimecodeTrack* track = FindTrack(c.project, FindTrackIdForEvent(c.project, c.event.id));
  if (track == nullptr) return {};
  return DurationInputFormatter::FormatCanonical(
      GetEventEffectiveDuration(c.project, *track, c.event));
}

std::string EventCueDelayText(const EventTextContext& c) {
  const Cue* cue = CueOfEvent(c);
  return cue != nullptr ? FormatCueDelayEditText(*cue) : std::string();
}

// A name that was not authored opens as empty text, so committing the editor untouched does not
// turn a default name into an authored one.
std::string EventCueNameText(const EventTextContext& c) {
  const Cue* cue = CueOfEvent(c);
  return cue != nullptr && IsCueNameAuthored(*cue) ? cue->name : std::string();
}

std::string EventCueCommandText(const EventTextContext& c) {
  const Cue* cue = CueOfEvent(c);
  return cue != nullptr ? cue->command : std::string();
}

// --- appliers ---

TableCellApplyResult CheckEventNormalEditability(const EventApplyContext& c, bool& ok) {
  // The outcome travels through ok; the returned result has meaning only when ok is false. The
  // fixed sentence stands in when the model gives no reason, so a refusal is never silent.
  std::string reason;
  ok = IsEventEditableForNormalEdit(c.project, c.event.id, &reason);
  if (ok) return {};
  return {false, reason.empty() ? "Event is locked or disabled" : reason};
}

// Checks editability, converts the text to a position relative to the timecode, lets the model
// move the event and reports the old and new positions.
TableCellApplyResult ApplyEventTime(const EventApplyContext& c, const std::string& text) {
  bool ok = false;
  TableCellApplyResult refusal = CheckEventNormalEditability(c, ok);
  if (!ok) return refusal;
  const Timecode* timecode = FindTimecodeForTrack(c.project, c.trackId);
  // Without a timecode the text is parsed at rate 0.0 and, below, no offset is taken off.
  const double rate = timecode != nullptr ? timecode->frameRate : 0.0;
  double position = ParseEditableTimeValue(text.c_str(), rate);
  // Reverses the shift made by EventTimeText. With an offset of 3600 s, a typed 3605 s is stored
  // as 5 s. The flag must match the one the start text was made with, or the event moves by the
  // whole offset.
  if (c.absoluteTimes && timecode != nullptr) position -= timecode->offsetSeconds;
  // Id and old position are copied before the edit, so neither is read through c.event once the
  // model has changed.
  const std::string eventId = c.event.id;
  const double before = c.event.positionSeconds;
  const ModelMutationResult result = SetEventPosition(c.project, eventId, position);
  if (!result.changed) return FromModel(result);
  // The event is looked up again by id, so the message names the position the model stored, which
  // may differ from the one requested. The requested position is used only if the lookup fails.
  const Event* moved = FindEvent(c.project, eventId);
  // Formatted into a string: a far position must never overrun a fixed buffer.
  std::string message = "Event moved ";
  // Both numbers are stored positions without the timecode offset, even when the table shows
  // absolute times.
  AppendFixed(message, before, 3);
  message += " -> ";
  AppendFixed(message, moved != nullptr ? moved->positionSeconds : position, 3);
  return {true, std::move(message)};
}

TableCellApplyResult ApplyEventTarget(const EventApplyContext& c, const std::string& text) {
  // Checked before anything is created: a new cue would otherwise stay in the show while the
  // target itself is refused.
  bool ok = false;
  TableCellApplyResult refusal = CheckEventNormalEditability(c, ok);
  if (!ok) return refusal;
  const std::string eventId = c.event.id;
  // Blank text is a commit of its own: it goes to the model with an empty action key and empty
  // text instead of through the popup lookup.
  if (IsBlankText(text)) {
    const EventTargetEditResult result =
        ApplyEventTargetRibbonEdit(c.project, c.mutation, c.trackId, eventId, true, "", "");
    return {result.changed, result.message};
  }
  // The popup state is built from the typed text just as the target popup would show it, and its
  // primary action is then carried out. This keeps typing in the cell and choosing in the popup
  // under the same rules.
  const EventTargetPopupState popup =
      BuildEventTargetPopup(c.project, c.trackId, eventId, text, true);
  if (popup.primaryEnabled) {
    const EventTargetEditResult result = ApplyEventTargetRibbonEdit(
        c.project, c.mutation, c.trackId, eventId, true, popup.primaryActionKey, text);
    return {result.changed, result.message};
  }
  // With no primary action available, the popup's own wording explains why; the fixed prompt
  // covers the case where it has none.
  return {false, popup.primaryText.empty() ? "Enter cue number" : popup.primaryText};
}

TableCellApplyResult ApplyEventDuration(const EventApplyContext& c, const std::string& text) {
  bool ok = false;
  TableCellApplyResult refusal = CheckEventNormalEditability(c, ok);
  if (!ok) return refusal;
  // Only the first part of an in/out text counts, because an event has a single duration here. An
  // out part is parsed and ignored.
  const DurationInOutValue value = DurationInputFormatter::ParseInOutText(text);
  return FromModel(SetEventEffectiveDuration(c.project, c.event.id, value.inSeconds));
}

TableCellApplyResult ApplyCueNumber(const CueApplyContext& c, const std::string& text) {
  // Read as "." decimals whatever the process locale; "nan", "inf" and hex are no numbers.
  double number = 0.0;
  const std::size_t used = ReadDecimalPrefix(text, number);
  // White space after the number is tolerated. For "12.5 " the number ends at 4, the loop moves
  // end to 5, the length of the text, and the edit goes ahead.
  std::size_t end = used;
  while (end < text.size() && IsCWhiteSpace(text[end])) ++end;
  // Refuses text without a number and text with anything left over. "12x" stops at 2 of 3
  // characters, so it is rejected instead of being taken as 12.
  if (used == 0 || end != text.size()) return {false, "Invalid cue number"};
  return FromModel(SetCueNumber(c.project, c.cue.id, number));
}

TableCellApplyResult ApplyCueFade(const CueApplyContext& c, const std::string& text) {
  // Blank text clears the fade instead of setting it to zero, two states that EventFadeText and
  // GetCueCellEditText tell apart through the authored checks.
  if (IsBlankText(text)) return FromModel(ClearCueFadeInOut(c.project, c.cue.id));
  const DurationInOutValue v = DurationInputFormatter::ParseInOutText(text);
  // An out time that was not typed is passed as -1, which keeps it distinct from a typed out time
  // of 0.
  return FromModel(SetCueFadeInOut(c.project, c.cue.id, v.inSeconds, v.hasOut ? v.outSeconds : -1));
}

TableCellApplyResult ApplyCueDelay(const CueApplyContext& c, const std::string& text) {
  // Same rule as for the fade: blank clears the delay, and a missing out part is sent as -1.
  if (IsBlankText(text)) return FromModel(ClearCueDelayInOut(c.project, c.cue.id));
  const DurationInOutValue v = DurationInputFormatter::ParseInOutText(text);
  return FromModel(
      SetCueDelayInOut(c.project, c.cue.id, v.inSeconds, v.hasOut ? v.outSeconds : -1));
}

// --- character filters ---

bool IsCueNumberChar(std::uint32_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
// These filters judge one character at a time, so they cannot enforce a format. "1.2.3" gets
// through IsCueNumberChar and is refused only by ApplyCueNumber.
bool IsLaneChar(std::uint32_t c) { return (c >= '0' && c <= '9') || c == '-' || c == ' '; }
bool IsObjectNameChar(std::uint32_t c) {
  return IsTextCharacterAllowed(TextValidationPolicyId::kGrandMAObjectName, c);
}
bool IsCueCommandChar(std::uint32_t c) {
  return IsTextCharacterAllowed(TextValidationPolicyId::kCueCommand, c);
}

}  // namespace

// Empty text counts as blank because the loop finds nothing to object to. The cue fade, cue delay
// and event target appliers rely on this to recognise a clear.
bool IsBlankText(std::string_view text) {
  for (char c : text) {
    // The cast is required: isspace is undefined for negative values, which bytes of non-ASCII
    // text have where char is signed.
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsDurationEditChar(std::uint32_t c) {
  // Codes 45 to 58 are the minus sign, the dot, the slash, the ten digits and the colon. The test
  // against 128 must come before the cast: U+0173 cut down to one byte would turn into the letter
  // "s".
  return (c >= 45 && c <= 58) || c == ' ' || (c < 128 && IsUnitLetter(static_cast<char>(c)));
}

// An unknown column gets {0, 0}, the same pair as a column that cannot be edited, so callers need
// no separate check.
TableCellEditDescriptor GetTableCellEditDescriptor(TableView view, int column) {
  const ColumnDef* def = FindColumnDef(view, column);
  return def != nullptr ? def->edit : TableCellEditDescriptor{0, 0};
}

std::string GetEventCellEditText(const ShowProject& project, const Event& event, int column,
                                 double frameRate, bool absoluteTimes) {
  // The order of the entries does not matter, as the lookup goes by id. Captureless lambdas and
  // plain functions both fit these tables because the handlers are function pointers; a lambda
  // with a capture would not compile.
  static const HandlerEntry<EventTextHandler> kHandlers[] = {
      {2, EventTimeText},       {4, EventTargetText},   {5, EventFadeText},
      {11, EventDurationText},  {6, EventCueDelayText}, {10, EventCueNameText},
      {8, EventCueCommandText},
  };
  // The gate comes first, so changing a column's editor kind in the column tables can switch its
  // start text off even though a handler exists.
  if (!AllowsStartText(TableView::kEvents, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  if (entry == nullptr) return {};
  return entry->handler(EventTextContext{project, event, frameRate, absoluteTimes});
}

std::string GetCueCellEditText(const Cue& cue, int column) {
  using Handler = std::string (*)(const CueTextContext&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {0, [](const CueTextContext& c) { return FormatCueNumber(c.cue.number); }},
      {1,
       [](const CueTextContext& c) {
         return IsCueNameAuthored(c.cue) ? c.cue.name : std::string();
       }},
      {2,
       [](const CueTextContext& c) {
         // One authored side is enough to show the pair; with neither authored the editor opens
         // empty.
         return IsCueFadeAuthored(c.cue) || IsCueFadeOutAuthored(c.cue)
                    ? FormatFadeColumn(c.cue.fade, c.cue.fadeOut)
                    : std::string();
       }},
      {3, [](const CueTextContext& c) { return FormatCueDelayEditText(c.cue); }},
      {6, [](const CueTextContext& c) { return c.cue.command; }},
  };
  if (!AllowsStartText(TableView::kCues, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(CueTextContext{cue}) : std::string();
}

std::string GetTrackCellEditText(const TimecodeTrack& track, int column) {
  using Handler = std::string (*)(const TrackTextContext&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {2, [](const TrackTextContext& c) { return c.track.name; }},
  };
  if (!AllowsStartText(TableView::kTracks, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(TrackTextContext{track}) : std::string();
}

std::string GetTimecodeCellEditText(const Timecode& timecode, int column) {
  using Handler = std::string (*)(const TimecodeTextContext&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {0,
       [](const TimecodeTextContext& c) {
         // The "Start" column of a timecode is its offset, the value that event times are shifted
         // by when they are shown as absolute.
         return FormatTimecodeEditText(c.timecode.offsetSeconds, c.timecode.frameRate);
       }},
      {4,
       [](const TimecodeTextContext& c) {
         return FormatTimecodeEditText(c.timecode.endSeconds, c.timecode.frameRate);
       }},
      {1, [](const TimecodeTextContext& c) { return c.timecode.name; }},
  };
  if (!AllowsStartText(TableView::kTimecodes, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(TimecodeTextContext{timecode}) : std::string();
}

std::string GetRegionCellEditText(const TimeRange& region, const Timecode& owner, int column) {
  using Handler = std::string (*)(const RegionTextContext&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {2,
       [](const RegionTextContext& c) {
         return FormatTimecodeEditText(c.region.startSeconds, c.timecode.frameRate);
       }},
      {3,
       [](const RegionTextContext& c) {
         // A region stores start and length, so its end is derived: a start of 10 s and a length
         // of 5 s open the editor at 15 s.
         return FormatTimecodeEditText(c.region.startSeconds + c.region.durationSeconds,
                                       c.timecode.frameRate);
       }},
      {4,
       [](const RegionTextContext& c) {
         return DurationInputFormatter::FormatCanonical(c.region.durationSeconds);
       }},
      {9, [](const RegionTextContext& c) { return c.region.name; }},
  };
  if (!AllowsStartText(TableView::kMarkersRegions, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(RegionTextContext{region, owner}) : std::string();
}

std::string GetSequenceCellEditText(const Sequence& sequence, int column) {
  // The name in column 0 is the only editable text here, so a plain comparison replaces the
  // handler table.
  if (!AllowsStartText(TableView::kSequences, column) || column != 0) return {};
  return sequence.name;
}

TableCellApplyResult ApplyEventCellValue(ShowProject& project, ModelMutationContext& context,
                                         Event& event, const std::string& trackId, int column,
                                         const std::string& text, bool absoluteTimes) {
  using Handler = TableCellApplyResult (*)(const EventApplyContext&, const std::string&);
  // Only these three columns are written here. Any other event column returns an unchanged result
  // with no message.
  static const HandlerEntry<Handler> kHandlers[] = {
      {4, ApplyEventTarget},
      {2, ApplyEventTime},
      {11, ApplyEventDuration},
  };
  if (!AllowsApply(TableView::kEvents, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  if (entry == nullptr) return {};
  return entry->handler(EventApplyContext{project, context, event, trackId, absoluteTimes}, text);
}

TableCellApplyResult ApplyCueCellValue(ShowProject& project, Cue& cue, int column,
                                       const std::string& text) {
  using Handler = TableCellApplyResult (*)(const CueApplyContext&, const std::string&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {0, ApplyCueNumber},
      {1,
       [](const CueApplyContext& c, const std::string& t) {
         // The id is passed as a copy, so the string the setter works with is not part of the cue
         // it is changing. The timecode, region and sequence setters below are called the same
         // way.
         return FromModel(SetCueName(c.project, std::string(c.cue.id), t));
       }},
      {2, ApplyCueFade},
      {3, ApplyCueDelay},
      {6,
       [](const CueApplyContext& c, const std::string& t) {
         return FromModel(SetCueCommand(c.project, std::string(c.cue.id), t));
       }},
  };
  if (!AllowsApply(TableView::kCues, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(CueApplyContext{project, cue}, text)
                          : TableCellApplyResult{};
}

TableCellApplyResult ApplyTimecodeCellValue(ShowProject& project, Timecode& timecode, int column,
                                            const std::string& text) {
  using Handler = TableCellApplyResult (*)(const TimecodeApplyContext&, const std::string&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {0,
       [](const TimecodeApplyContext& c, const std::string& t) {
         // Parsed at the timecode's own frame rate, the one GetTimecodeCellEditText formats with,
         // so the frames in the text mean the same in both directions.
         const double seconds = ParseEditableTimeValue(t.c_str(), c.timecode.frameRate);
         return FromModel(
             SetTimecodeOffsetPreserveLocalContent(c.project, std::string(c.timecode.id), seconds));
       }},
      {4,
       [](const TimecodeApplyContext& c, const std::string& t) {
         const double seconds = ParseEditableTimeValue(t.c_str(), c.timecode.frameRate);
         return FromModel(SetTimecodeEnd(c.project, std::string(c.timecode.id), seconds));
       }},
      {1,
       [](const TimecodeApplyContext& c, const std::string& t) {
         return FromModel(SetTimecodeName(c.project, std::string(c.timecode.id), t));
       }},
  };
  if (!AllowsApply(TableView::kTimecodes, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(TimecodeApplyContext{project, timecode}, text)
                          : TableCellApplyResult{};
}

TableCellApplyResult ApplyRegionCellValue(ShowProject& project, Timecode& owner, TimeRange& region,
                                          int column, const std::string& text) {
  using Handler = TableCellApplyResult (*)(const RegionApplyContext&, const std::string&);
  static const HandlerEntry<Handler> kHandlers[] = {
      {2,
       [](const RegionApplyContext& c, const std::string& t) {
         // Regions have no rate of their own; the owner's is used for parsing as it was for the
         // start text.
         const double seconds = ParseEditableTimeValue(t.c_str(), c.timecode.frameRate);
         return FromModel(SetTimeRangeStart(c.project, std::string(c.region.id), seconds));
       }},
      {3,
       [](const RegionApplyContext& c, const std::string& t) {
         // The typed value is the end itself, not a length. The model function gets it as a point
         // in time and works out what changes.
         const double seconds = ParseEditableTimeValue(t.c_str(), c.timecode.frameRate);
         return FromModel(SetTimeRangeEnd(c.project, std::string(c.region.id), seconds));
       }},
      {4,
       [](const RegionApplyContext& c, const std::string& t) {
         // A length is parsed as a duration, not as a timecode, and an out part is ignored.
         const DurationInOutValue v = DurationInputFormatter::ParseInOutText(t);
         return FromModel(SetTimeRangeDuration(c.project, std::string(c.region.id), v.inSeconds));
       }},
      {9,
       [](const RegionApplyContext& c, const std::string& t) {
         return FromModel(SetTimeRangeName(c.project, std::string(c.region.id), t));
       }},
  };
  if (!AllowsApply(TableView::kMarkersRegions, column)) return {};
  const auto* entry = FindHandler(kHandlers, column);
  return entry != nullptr ? entry->handler(RegionApplyContext{project, owner, region}, text)
                          : TableCellApplyResult{};
}

TableCellApplyResult ApplySequenceCellValue(ShowProject& project, Sequence& sequence, int column,
                                            const std::string& text) {
  // Passing the gate is not enough: any column but 0 returns an unchanged result before the
  // context is built.
  if (!AllowsApply(TableView::kSequences, column) || column != 0) return {};
  const SequenceApplyContext c{project, sequence};
  return FromModel(SetSequenceName(c.project, std::string(c.sequence.id), text));
}

// A column without a case gets an empty std::function, which means no filter. Callers must test
// for it, since calling an empty one throws std::bad_function_call.
CellCharFilter MakeEventCellCharFilter(int column) {
  switch (column) {
    case 4:
      return IsCueNumberChar;
    case 6:
    case 11:
      return IsDurationEditChar;
    case 8:
      return IsCueCommandChar;
    case 10:
      return IsObjectNameChar;
    default:
      return {};
  }
}

// Fade and delay share the duration filter because ApplyCueFade and ApplyCueDelay use the same
// in/out parser.
CellCharFilter MakeCueCellCharFilter(int column) {
  switch (column) {
    case 0:
      return IsCueNumberChar;
    case 1:
      return IsObjectNameChar;
    case 2:
    case 3:
      return IsDurationEditChar;
    case 6:
      return IsCueCommandChar;
    default:
      return {};
  }
}

CellCharFilter MakeTrackCellCharFilter(int column) {
  return column == 2 ? CellCharFilter(IsObjectNameChar) : CellCharFilter();
}

// Start and end accept duration characters, which include the colon and the dot that time texts
// need.
CellCharFilter MakeTimecodeCellCharFilter(int column) {
  switch (column) {
    case 0:
    case 4:
      return IsDurationEditChar;
    case 1:
      return IsObjectNameChar;
    default:
      return {};
  }
}

// Start, end and length share one filter although the first two are parsed as times and the length
// as a duration.
CellCharFilter MakeRegionCellCharFilter(int column) {
  switch (column) {
    case 1:
    case 6:
      return IsLaneChar;
    case 2:
    case 3:
    case 4:
      return IsDurationEditChar;
    case 9:
      return IsCueCommandChar;
    default:
      return {};
  }
}

CellCharFilter MakeSequenceCellCharFilter(int column) {
  return column == 0 ? CellCharFilter(IsObjectNameChar) : CellCharFilter();
}

}  // namespace vlt3::ui
