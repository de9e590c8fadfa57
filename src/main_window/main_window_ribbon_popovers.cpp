// The popovers of ribbon actions: their requests with the callbacks bound to the window's ribbon
// tool state, the events table's columns, the duration keypads, the add footers and the active
// track's cue assignment; their rebuild in place; the columns popover at a point.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main_window/add_popover_fields.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_number_planning.h"
#include "model/cue_presets.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/validation_policies.h"
#include "reaper/transport.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_popover_presentations.h"
#include "ui/decimal_text.h"

namespace vlt3 {
namespace {

// Keys both the checkbox binding in BuildRibbonPopoverRequest and the lookup in
// ApplyEventColumnToggles. Unlike the other column ids it is looked up in checkboxValues, not
// toggleValues, so it needs its own binding and its own read.
constexpr char kEventColumnsAbsoluteTime[] = "event-table-columns.display-absolute-time";

// An id missing from the state yields the fallback, so callers pass the current setting to mean
// "unchanged".
bool PopoverToggleValue(const PopoverPrimitiveState& state, const std::string& toggleId,
                        bool fallback) {
  const auto found = state.toggleValues.find(toggleId);
  return found != state.toggleValues.end() ? found->second : fallback;
}

// Works by prefix, so a group id such as "add-events.multi.count" and its field id
// "add-events.multi.count.field" get the same limit, 100. Every id without that prefix gets 99.
int AddAmountLimitForControl(std::string_view controlId) {
  return controlId.starts_with("add-events.") ? 100 : 99;
}

// Matches an action id of either host.
bool MatchesRibbonActionId(const std::string& id, ui::TableView view, const char* name) {
  // The view must still match: the same action name under another view is a different id.
  return id == MakeRibbonActionId(RibbonHost::kMain, view, name) ||
         id == MakeRibbonActionId(RibbonHost::kSide, view, name);
}

// A number with an optional unit, as a sum of terms ("1m30s"), or colon-separated fields
// ("1:30"); the total in seconds, none when the text is not one. Frames count as seconds here:
// the step itself is read with the frame rate when it is used.
std::optional<double> NudgeStepTextSeconds(std::string_view text) {
  while (!text.empty() && ui::IsCWhiteSpace(text.front())) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Consumes the number from the front of the text, so each call continues where the last stopped.
  // No digits, or a magnitude at the double limit (infinity included), fails the whole parse.
  const auto readNumber = [&text](double& value) {
    const std::size_t used = ui::ReadDecimalPrefix(text, value);
    if (used == 0 || std::fabs(value) >= std::numeric_limits<double>::max()) return false;
    text.remove_prefix(used);
    return true;
  };
  const auto skipBlanks = [&text] {
    while (!text.empty() && ui::IsCWhiteSpace(text.front())) text.remove_prefix(1);
  };
  double total = 0.0;
  // A colon anywhere selects the clock form, where unit letters are not accepted: "1:30s" fails
  // because only a colon or the end may follow a field.
  if (text.find(':') != std::string_view::npos) {
    std::vector<double> fields;
    while (true) {
      double value = 0.0;
      // Also rejects a trailing colon: after "1:30:" the loop comes back here with empty text and
      // no number to read.
      if (!readNumber(value)) return std::nullopt;
      fields.push_back(value);
      skipBlanks();
      if (text.empty()) break;
      if (text.front() != ':') return std::nullopt;
      text.remove_prefix(1);
    }
    if (fields.size() < 2 || fields.size() > 4) return std::nullopt;
    const std::size_t n = fields.size();
    // Four fields end in frames, so seconds and minutes sit one place earlier than in the shorter
    // forms. "1:30" gives 30 + 60 = 90, "1:02:03" gives 3 + 120 + 3600 = 3723, and "1:02:03:04"
    // gives 3723 + 4 = 3727.
    total = fields[n == 4 ? 2 : n - 1] + fields[n == 4 ? 1 : n - 2] * 60.0;
    if (n >= 3) total += fields[0] * 3600.0;
    if (n == 4) total += fields[3];
  } else {
    // Each pass takes one number and its optional unit: "1m30s" adds 1 * 60, then 30 * 1, for 90.
    // A number without a unit counts as seconds, so "1 30" is 31.
    while (!text.empty()) {
      double value = 0.0;
      if (!readNumber(value)) return std::nullopt;
      skipBlanks();
      double scale = 1.0;
      // Tested before the single letters because an opening parenthesis would otherwise be refused
      // as an unknown unit.
      if (text.starts_with("(s)") || text.starts_with("(S)")) {
        text.remove_prefix(3);
      } else if (!text.empty()) {
        // The cast to unsigned char is required: std::tolower and std::isdigit are undefined for
        // negative values other than EOF, which a non-ASCII char can be.
        const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
        if (unit == 'h' || unit == 'm' || unit == 's' || unit == 'f') {
          scale = unit == 'h' ? 3600.0 : unit == 'm' ? 60.0 : 1.0;
          text.remove_prefix(1);
        } else if (!(text.front() == '+' || text.front() == '-' || text.front() == '.' ||
                     std::isdigit(static_cast<unsigned char>(text.front())))) {
          return std::nullopt;
        }
      }
      total += value * scale;
      skipBlanks();
    }
  }
  // Each number was below the double limit, but scaling by 3600 or summing can still overflow.
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Sets `callback` on every checkbox with the id, wherever an item carries it.
void BindCheckbox(std::vector<PopoverPrimitive>& items, const std::string& id,
                  const PopoverToggleCallback& callback) {
  for (PopoverPrimitive& item : items) {
    if (auto* box = std::get_if<PopoverCheckbox>(&item.value); box != nullptr && box->id == id) {
      box->onToggled = callback;
    } else if (auto* row = std::get_if<PopoverFieldRow>(&item.value);
               row != nullptr && row->hasCheckbox && row->checkbox.id == id) {
      row->checkbox.onToggled = callback;
    } else if (auto* settings = std::get_if<PopoverInlineSettingsRow>(&item.value);
               settings != nullptr && settings->hasCheckbox && settings->checkbox.id == id) {
      settings->checkbox.onToggled = callback;
    }
  }
}

}  // namespace

// Builds the presentation for an action, copies it into the request, then binds callbacks by
// action id, host and view. Used both to open a popover and to rebuild one in place, so every
// callback must be bound here or a rebuild would lose it. The callbacks outlive this call and
// therefore capture ids by value.
bool MainWindow::BuildRibbonPopoverRequest(const std::string& actionId, RibbonHost host,
                                           ui::TableView view, const RECT& anchor,
                                           PopoverOpenRequest& request) {
  // When this action's popover is already open, its state is passed to the presentation builder,
  // so a rebuild can take account of what the user has chosen or typed. A first opening passes
  // null.
  const PopoverPrimitiveState* live =
      popoverManager_.IsOpen() && popoverManager_.Request().id == actionId
          ? &popoverManager_.State()
          : nullptr;
  RibbonPopoverPresentation presentation;
  if (!TryBuildRibbonPopoverPresentation(model_, ribbonToolState_,
                                         centerContainer_.Table().EventColumnVisibility(), view,
                                         host, actionId, presentation, live)) {
    return false;
  }
  // Clears whatever the caller's object held, callbacks included, before filling it. On the
  // failure return above, the request is left untouched.
  request = PopoverOpenRequest{};
  request.id = presentation.popoverId;
  request.title = presentation.title;
  request.anchor = anchor;
  request.anchorGap = 4;
  request.preferredWidth = presentation.preferredWidth;
  request.preferredHeight = presentation.preferredHeight;
  request.primitives = std::move(presentation.items);
  request.initialValues.insert(presentation.initialValues.begin(),
                               presentation.initialValues.end());

  const bool mainEvents = host == RibbonHost::kMain && view == ui::TableView::kEvents;
  const bool addEvents = mainEvents && MatchesRibbonActionId(actionId, view, "add");
  // The cue add popover is bound in either ribbon, whereas the event add, copy, nudge step and
  // columns branches require the main one.
  const bool addCues = view == ui::TableView::kCues && MatchesRibbonActionId(actionId, view, "add");
  if (addEvents || addCues) {
    request.keepTextEditOnUpdate = true;
    if (addEvents) {
      request.onFooterButton = [this](const std::string& button, PopoverPrimitiveState& state) {
        return HandleAddEventsPopoverFooter(button, state);
      };
    } else {
      request.onFooterButton = [this](const std::string& button, PopoverPrimitiveState& state) {
        return HandleAddCuesPopoverFooter(button, state);
      };
    }
    request.onTextCommitted = [this, actionId](const std::string& field, const std::string& text,
                                               PopoverPrimitiveState&) {
      HandleAddPopoverTextCommitted(actionId, field, text);
    };
    request.onOptionSelected = [this, actionId](const std::string& option, const std::string& group,
                                                PopoverPrimitiveState&) {
      return HandleAddPopoverModeSelected(actionId, option, group);
    };
    // Chip groups routed to HandleAddPopoverChip; a group missing from this list keeps the
    // callbacks its presentation came with. The step groups are listed although the handler stores
    // nothing for them: their chips still need its rebuild and repaint.
    static constexpr std::string_view kChipGroups[] = {
        "add-events.single.cue",     "add-events.multi.start", "add-events.multi.count",
        "add-events.multi.interval", "add-events.multi.step",  "add-cues.single.cue",
        "add-cues.multi.start",      "add-cues.multi.count",   "add-cues.multi.step",
    };
    for (PopoverPrimitive& item : request.primitives) {
      auto* group = std::get_if<PopoverControlGroup>(&item.value);
      if (group == nullptr || std::find(std::begin(kChipGroups), std::end(kChipGroups),
                                        group->id) == std::end(kChipGroups)) {
        continue;
      }
      const bool eventsCue =
          group->id == "add-events.single.cue" || group->id == "add-events.multi.start";
      const bool cuesCue =
          group->id == "add-cues.single.cue" || group->id == "add-cues.multi.start";
      // The group id is copied because the group pointer refers into the request's primitives,
      // which the caller later moves away.
      PopoverActionCallback chip = [this, actionId, groupId = group->id, eventsCue,
                                    cuesCue](const std::string& chipId) {
        HandleAddPopoverChip(actionId, groupId, chipId, eventsCue, cuesCue);
      };
      // Copied for the primary chips first, then moved for the secondary ones; the reverse order
      // would leave the primary callback empty.
      group->onPresetSelected = chip;
      group->onSecondaryPresetSelected = std::move(chip);
    }
  } else if (mainEvents && MatchesRibbonActionId(actionId, view, "copy")) {
    request.onOptionSelected = [this](const std::string& option, const std::string& group,
                                      PopoverPrimitiveState&) {
      if (group != "copy-mode.mode") return false;
      // Any option other than the cursor one selects mode 0.
      const int mode = option == "copy-mode.cursor" ? 1 : 0;
      if (mode != ribbonToolState_.copyMode) {
        ribbonToolState_.copyMode = mode;
        InvalidateWindow();
      }
      return true;
    };
  } else if (mainEvents && MatchesRibbonActionId(actionId, view, "nudgestep")) {
    request.onTextCommitted = [this](const std::string& field, const std::string& text,
                                     PopoverPrimitiveState&) {
      if (field == "move-nudge.step.field") ApplyNudgeStepText(text);
    };
    for (PopoverPrimitive& item : request.primitives) {
      auto* group = std::get_if<PopoverControlGroup>(&item.value);
      if (group == nullptr || group->id != "move-nudge.step") continue;
      // The chips are copied into the callback, which maps the clicked id back to its label. The
      // label then goes through the same parsing as typed text, so it must be a valid step to have
      // any effect.
      group->onPresetSelected = [this, chips = group->presets](const std::string& chipId) {
        for (const PopoverChip& chip : chips) {
          if (chip.id == chipId) {
            ApplyNudgeStepText(chip.label);
            return;
          }
        }
      };
    }
  } else if (mainEvents && MatchesRibbonActionId(actionId, view, "columns")) {
    // The toggle's id is ignored: every column is read again from the state and compared with the
    // table.
    request.onToggle = [this](const std::string&, PopoverPrimitiveState& state) {
      ApplyEventColumnToggles(state);
      return false;
    };
    // A checkbox callback receives no popover state, so it reads the state from the manager.
    BindCheckbox(request.primitives, kEventColumnsAbsoluteTime, [this](const std::string&, bool) {
      ApplyEventColumnToggles(popoverManager_.State());
    });
  } else if (MatchesRibbonActionId(actionId, view, "fade") ||
             MatchesRibbonActionId(actionId, view, "delay")) {
    // The lower-cased chip label serves as the keypad key. The host captured at build time decides
    // which container receives it, so a keypad opened from the side ribbon acts on the side table.
    request.onTokenChip = [this, host](const std::string&, const std::string& label,
                                       PopoverPrimitiveState&) {
      const std::string key = LowerAscii(label);
      if (!key.empty()) {
        (host == RibbonHost::kSide ? sideContainer_ : centerContainer_)
            .HandleActiveDurationKeypadButton(key);
      }
      return false;
    };
  }
  return true;
}

// Rebuilds the open popover after a handler has changed what it shows. Returns false, changing
// nothing, when another popover or none is open, or when neither ribbon has a rectangle for the
// action.
bool MainWindow::RefreshOpenRibbonPopover(const std::string& actionId) {
  if (!popoverManager_.IsOpen() || popoverManager_.Request().id != actionId) return false;
  RECT anchor{0, 0, 0, 0};
  RibbonHost host = RibbonHost::kMain;
  ui::TableView view = centerContainer_.ActiveView();
  // The main ribbon is asked first. Host and view must switch together with the side ribbon,
  // because both decide which callbacks get bound.
  if (!mainRibbon_.TryGetActionRect(actionId, anchor)) {
    if (!sideRibbon_.TryGetActionRect(actionId, anchor)) return false;
    host = RibbonHost::kSide;
    view = sideContainer_.ActiveView();
  }
  PopoverOpenRequest request;
  if (!BuildRibbonPopoverRequest(actionId, host, view, anchor, request)) return false;
  return popoverManager_.UpdateOpenRequest(std::move(request));
}

void MainWindow::OpenEventColumnsPopoverAt(POINT point) {
  const std::string id = MakeRibbonActionId(RibbonHost::kMain, ui::TableView::kEvents, "columns");
  const RECT anchor{point.x, point.y, point.x + 1, point.y + 1};
  // Must precede the request, which is built from model_.
  LoadProjectModelForCommand();
  PopoverOpenRequest request;
  if (!BuildRibbonPopoverRequest(id, RibbonHost::kMain, ui::TableView::kEvents, anchor, request)) {
    return;
  }
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kRibbon);
  if (HWND window = GetHwnd()) SetFocus(window);
  // The popover belongs to a point and not to a ribbon button, so its anchor callback keeps
  // returning the same one-pixel rectangle.
  popoverManager_.Open(std::move(request), [anchor](RECT& out) {
    out = anchor;
    return true;
  });
  InvalidateWindow();
}

void MainWindow::ApplyNudgeStepText(const std::string& text) {
  const std::optional<double> seconds = NudgeStepTextSeconds(text);
  // The parsed seconds only act as a gate: unreadable, zero and negative steps are dropped and the
  // previous step stays. The text itself is stored, so "10f" keeps its unit for whoever reads it
  // with a frame rate.
  if (!seconds || !(*seconds > 0.0)) return;
  if (text == ribbonToolState_.nudgeStepText) return;
  ribbonToolState_.nudgeStepText = text;
  InvalidateWindow();
}

void MainWindow::ApplyEventColumnToggles(const PopoverPrimitiveState& state) {
  VirtualTable& table = centerContainer_.Table();
  const ui::EventTableColumnVisibility current = table.EventColumnVisibility();
  // Starts as a copy, so a column the popover state does not mention keeps its present visibility.
  ui::EventTableColumnVisibility next = current;
  next.region = PopoverToggleValue(state, "event-table-columns.region", current.region);
  next.duration = PopoverToggleValue(state, "event-table-columns.duration", current.duration);
  next.cueDelay = PopoverToggleValue(state, "event-table-columns.cue-delay", current.cueDelay);
  next.cueFollow = PopoverToggleValue(state, "event-table-columns.cue-follow", current.cueFollow);
  next.cueCommand =
      PopoverToggleValue(state, "event-table-columns.cue-command", current.cueCommand);
  next.cueNotes = PopoverToggleValue(state, "event-table-columns.cue-notes", current.cueNotes);
  const auto absolute = state.checkboxValues.find(kEventColumnsAbsoluteTime);
  if (absolute != state.checkboxValues.end()) next.absoluteTime = absolute->second;
  // Avoids saving and repainting when nothing differs.
  if (next == current) return;
  table.SetEventColumnVisibility(next);
  SaveUiState();
  InvalidateWindow();
}

bool MainWindow::HandleAddPopoverModeSelected(const std::string& actionId,
                                              const std::string& optionId,
                                              const std::string& groupId) {
  if (groupId != "add-cues.mode" && groupId != "add-events.mode") return false;
  if (groupId == "add-events.mode") {
    // Any option other than the multi one means single mode. The cue popover's mode is not stored
    // here; its rebuild relies on the live popover state.
    ribbonToolState_.addEventsMultiMode = optionId == "add-events.multi";
    SaveUiState();
  }
  RefreshOpenRibbonPopover(actionId);
  return false;
}

// Stores or interprets text from an add popover field, then rebuilds the popover even if nothing
// was stored. Cue fields change only which preset chip is overridden; the track's cue assignment
// is written in HandleAddPopoverChip.
void MainWindow::HandleAddPopoverTextCommitted(const std::string& actionId,
                                               const std::string& fieldId,
                                               const std::string& text) {
  const bool eventsCueField =
      fieldId == "add-events.single.cue.field" || fieldId == "add-events.multi.start.field";
  const bool cuesCueField =
      fieldId == "add-cues.single.cue.field" || fieldId == "add-cues.multi.start.field";
  if (eventsCueField || cuesCueField) {
    const std::string group = fieldId.substr(0, fieldId.size() - 6);  // without ".field"
    LoadProjectModelForCommand();
    // Stays empty when the typed text corresponds to no preset, which is also what is passed on
    // for it.
    std::string preset;
    if (eventsCueField) {
      if (text == "-") preset = "none";
    } else if (const Sequence* sequence = GetActiveSequence(model_);
               sequence != nullptr && !text.empty()) {
      const SelectionIdSet& cues = model_.selection.SelectedIds(SelectionEntityKind::kCue);
      const std::optional<double> insert =
          PlanCueInsertNumberAfterSelection(model_, sequence->id, cues);
      const std::optional<double> atEnd = PlanCueAtEndIntegerNumber(*sequence);
      const bool selectionAtEnd = IsCueSelectionAtSequenceEnd(model_, sequence->id, cues);
      // The two planned numbers can be equal, so order decides. If both are 5 and the user types
      // 5, a selection at the end of the sequence gives "next-num", any other selection gives
      // "auto". The last test catches an end number that differs from the insert number.
      if (atEnd && selectionAtEnd && text == FormatCueNumber(*atEnd)) {
        preset = "next-num";
      } else if (insert && text == FormatCueNumber(*insert)) {
        preset = "auto";
      } else if (atEnd && text == FormatCueNumber(*atEnd)) {
        preset = "next-num";
      }
    }
    popoverManager_.OverrideControlGroupPreset(group, preset, true, false);
  } else if (fieldId == "add-cues.multi.count.field" || fieldId == "add-events.multi.count.field") {
    // Both add popovers share addCount, while the limit depends on which one the field belongs to.
    const int count =
        ParseBatchCount(text, ribbonToolState_.addCount, AddAmountLimitForControl(fieldId));
    if (count != ribbonToolState_.addCount) {
      ribbonToolState_.addCount = count;
      SaveUiState();
    }
  } else if (fieldId == "add-events.multi.interval.field") {
    if (!text.empty() && text != ribbonToolState_.addEventsIntervalText) {
      ribbonToolState_.addEventsIntervalText = text;
      SaveUiState();
    }
  }
  RefreshOpenRibbonPopover(actionId);
}

// Handles a chip in three stages: store a count or interval, adjust the step group to suit a
// chosen start, then for event cue groups write the assignment to the active track. The later
// stages can stop early, but what the earlier ones stored remains.
void MainWindow::HandleAddPopoverChip(const std::string& actionId, const std::string& groupId,
                                      const std::string& chipId, bool eventsCueGroup,
                                      bool cuesCueGroup) {
  const std::string spec = PresetSpecFromChipId(chipId, groupId);
  if (groupId == "add-events.multi.count" || groupId == "add-cues.multi.count") {
    if (!spec.empty()) {
      ribbonToolState_.addCount =
          ParseBatchCount(spec, ribbonToolState_.addCount, AddAmountLimitForControl(groupId));
      SaveUiState();
    }
  } else if (groupId == "add-events.multi.interval") {
    const std::string secondaryPrefix = groupId + ".secondary-preset.";
    const std::string secondary =
        chipId.starts_with(secondaryPrefix) ? chipId.substr(secondaryPrefix.size()) : std::string();
    // This choice can arrive as a primary or a secondary chip, hence both tests. It is computed
    // from the model instead of being stored as text.
    if (spec == "prev-cur" || secondary == "prev-cur") {
      LoadProjectModelForCommand();
      if (const TimecodeTrack* track = GetActiveTrack(model_)) {
        const Timecode* timecode = FindTimecodeForTrack(model_, track->id);
        const double offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
        // The mark position is a fallback; an absolute position carried in the open popover's
        // initial values replaces it below.
        double absolute = reaper::GetCurrentMarkPosition(offset);
        if (popoverManager_.IsOpen()) {
          const auto& values = popoverManager_.State().initialValues;
          const auto found = values.find("add-events.absolute-position-seconds");
          double value = 0.0;
          // The number must use up the whole text: "12.5" is accepted, "12.5s" is not, as 4 of 5
          // characters are read. The emptiness test matters because empty text would otherwise
          // match with 0 of 0.
          if (found != values.end() &&
              ui::ReadDecimalPrefix(found->second, value) == found->second.size() &&
              !found->second.empty() && std::fabs(value) < std::numeric_limits<double>::max()) {
            absolute = value;
          }
        }
        // Subtracting the offset turns the absolute position into one relative to the track's
        // timecode: 100 with an offset of 10 becomes 90. Without an earlier position to measure
        // from, the stored interval is kept.
        if (const std::optional<double> previous =
                ResolveIntervalPresetPrevCur(model_, track->id, absolute - offset)) {
          ribbonToolState_.addEventsIntervalText = FormatIntervalSeconds(*previous);
          SaveUiState();
        }
      }
    } else if (!spec.empty()) {
      ribbonToolState_.addEventsIntervalText = spec;
      SaveUiState();
    }
  }

  if (eventsCueGroup || cuesCueGroup) {
    if (groupId == "add-cues.multi.start" && spec == "next-num") {
      popoverManager_.OverrideControlGroupPreset("add-cues.multi.step", "1", false, false);
    } else if (groupId == "add-events.multi.start") {
      // Optional because an empty string is itself a value to pass on, for "auto". A start preset
      // not listed here leaves the step group alone.
      std::optional<std::string> step;
      if (spec == "auto") {
        step = "";
      } else if (spec == "static" || spec == "next-in-seq") {
        step = "none";
      } else if (spec == "next-num") {
        step = "1";
      } else if (spec == "inc-0-1") {
        step = "0-1";
      } else if (spec == "inc-0-01") {
        step = "0-01";
      } else if (spec == "inc-0-001") {
        step = "0-001";
      }
      if (step)
        popoverManager_.OverrideControlGroupPreset("add-events.multi.step", *step, false, false);
    }
  }
  if (eventsCueGroup) {
    LoadProjectModelForCommand();
    TimecodeTrack* track = GetActiveTrack(model_);
    if (track == nullptr) {
      SetStatusMessage("Select a track before changing cue assignment");
    } else {
      // Starts from the track's current mode, so a chip that is not a primary preset keeps it and
      // can still lead to a new static number.
      TrackCueAssignmentMode mode = track->cueAssignmentMode;
      if (chipId.starts_with(groupId + ".preset.")) {
        mode = TrackCueAssignmentModeFromPresetSpec(spec, mode);
      }
      std::optional<double> staticNumber;
      bool refused = false;
      if (mode == TrackCueAssignmentMode::kStaticNumber && popoverManager_.IsOpen()) {
        const std::optional<std::string> field =
            ReadPopoverFieldText(popoverManager_.State(), groupId + ".field");
        const std::string_view trimmed = field ? TrimAsciiWhitespace(*field) : std::string_view();
        // A blank field or "-" means no number was given and is not an error; any other text must
        // parse as a cue number or the change is refused.
        if (!trimmed.empty() && trimmed != "-") {
          staticNumber = ParseCueNumberFieldText(trimmed);
          refused = !staticNumber;
        }
      }
      // Refused before the commit scope opens, so the model is still unmodified.
      if (refused) {
        SetStatusMessage(kEnterValidCueNumberText);
        RefreshOpenRibbonPopover(actionId);
        InvalidateWindow();
        return;
      }
      // Copied so that nothing after the scope opens depends on the track pointer into model_.
      const std::string trackId = track->id;
      ProductCommitScope scope(*this);
      if (!scope.Ok()) {
        SetStatusMessage(scope.Error().c_str());
        InvalidateWindow();
        return;
      }
      // Taken after the scope is open and before the edit. It either goes to the commit as the
      // earlier state or, when the edit reports no change, is moved back, so model_ ends as it
      // was.
      ShowProject before = model_;
      if (SetTrackCueAssignment(model_, trackId, mode, staticNumber).changed) {
        HandleViewContainerEditCommitted("VLT3: Set cue assignment", &before, nullptr);
      } else {
        model_ = std::move(before);
      }
    }
  }
  // Reached for every group, so the popover and ribbon also show changes that touched only the
  // tool state.
  RefreshOpenRibbonPopover(actionId);
  InvalidateWindow();
}

}  // namespace vlt3
