/*
 * Turns a cue number typed for an event into an offered action, then carries that action out on
 * the model. BuildEventTargetPopup picks a number, matches it against the cues of the track's
 * sequence, and fills the rows and the primary button, whose key is a cue id or one of the action
 * keys. ApplyEventTargetRibbonEdit takes such a key with the ids and the text, looks everything up
 * afresh, creates a cue or sequence if needed, and ends in one shared step that sets or clears the
 * target. Both halves share the number parser and the tolerant number match, so they read the same
 * text as the same cue.
 */
#include "model/event_target_popup.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/cue_creation.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/event_deletion.h"
#include "model/event_edits.h"
#include "model/event_targets.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/track_sequence_binding.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kCannotTargetText[] = "Event token cannot target cues";
constexpr char kNoAvailableNumberText[] = "No available cue number";

// A valid cue number written with a '.' decimal point whatever the process locale, with blanks
// around it allowed; the result is rounded to three decimals.
bool TryParseCueNumberText(std::string_view text, double& number) {
  // std::from_chars accepts no leading plus sign, so one is dropped here: " +5 " is read as 5.
  std::string_view trimmed = TrimTypedText(text);
  if (!trimmed.empty() && trimmed.front() == '+') {
    trimmed.remove_prefix(1);
  }
  if (trimmed.empty()) {
    return false;
  }
  double value = 0.0;
  // The whole text has to be consumed: "1,5" stops at the comma and is rejected, while "1e2" is
  // read as 100 before the range check. On failure the caller's number is left untouched.
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || !IsValidCueNumber(value)) {
    return false;
  }
  number = ClampCueNumber(value);
  return true;
}

// Cue numbers are doubles that went through rounding, so they are compared within the model's
// tolerance and not with ==.
bool IsSameCueNumber(double a, double b) { return std::fabs(a - b) <= kModelEpsilon; }

// Returns the first cue with the number, or null when there is none or the sequence is null. The
// result is a pointer to const when the sequence is const, so one body serves both kinds of
// caller.
template <typename SequenceRecord>
auto* FindCueByNumber(SequenceRecord* sequence, double number) {
  using CueRecord = std::remove_reference_t<decltype(sequence->cues.front())>;
  if (sequence != nullptr) {
    for (CueRecord& cue : sequence->cues) {
      if (IsSameCueNumber(cue.number, number)) {
        return &cue;
      }
    }
  }
  // The cast gives both returns the same type, which the deduced return type requires; a bare
  // nullptr would not compile.
  return static_cast<CueRecord*>(nullptr);
}

// A generated default name comes back empty, so callers can tell it from a name someone entered.
std::string AuthoredNameOf(const Cue& cue) { return IsCueNameAuthored(cue) ? cue.name : ""; }

std::string CueRowLabel(const Cue& cue) {
  std::string label = FormatCueNumber(cue.number);
  if (IsCueNameAuthored(cue) && !cue.name.empty()) {
    label += " " + cue.name;
  }
  return label;
}

// Builds a fresh result, so a change made by an earlier step is lost unless the caller passes it
// in as `changed`.
EventTargetEditResult Refused(std::string message, bool changed = false) {
  EventTargetEditResult result;
  result.changed = changed;
  result.refused = true;
  result.message = std::move(message);
  return result;
}

// Creates a sequence named after the track with one cue at the number, binds it to the track and
// returns the cue's id; empty with the refusal written when that cannot be done.
std::string CreateSequenceWithCue(ShowProject& project, ModelMutationContext& context,
                                  const std::string& trackId, const std::string& eventId,
                                  double number, EventTargetEditResult& result) {
  // The timecode is reached through the track's identity record, whose owner it is. It, the track
  // and the event must all exist and be in the normal state before anything is reserved or
  // written.
  const ProductIdentityRecord* trackRecord = context.Find(trackId);
  const Timecode* timecode =
      trackRecord == nullptr ? nullptr : FindTimecode(project, context, trackRecord->ownerId);
  const TimecodeTrack* track = FindTrack(project, context, trackId);
  const Event* event = FindEvent(project, context, eventId);
  if (timecode == nullptr || track == nullptr || event == nullptr ||
      timecode->state != EntityState::kNormal || track->state != EntityState::kNormal ||
      event->state != EntityState::kNormal) {
    result = Refused("Selected event is not editable", result.changed);
    return {};
  }
  // Both ids are reserved before the model is touched, so a failed reservation leaves no half-made
  // sequence behind. They are read back in request order, the sequence first.
  const std::optional<std::vector<std::string>> ids =
      context.ReserveProductIds({ProductIdentityReservation{ProductObjectKind::kSequence, {}, {}},
                                 ProductIdentityReservation{ProductObjectKind::kCue, {}, 0}});
  if (!ids || ids->size() != 2) {
    result = Refused("Unable to reserve Product ids", result.changed);
    return {};
  }
  const std::string& sequenceId = (*ids)[0];
  const std::string& cueId = (*ids)[1];
  Sequence& sequence = project.sequences.emplace_back();
  sequence.id = sequenceId;
  sequence.name = "Seq: " + track->name;
  context.MarkCreated(project, sequenceId, ProductObjectKind::kSequence, "");
  // From here on the model holds the new sequence, so a refused binding below still reports a
  // change.
  result.changed = true;
  const ModelMutationResult bound = SetTrackSequenceId(project, context, trackId, sequenceId);
  if (!bound.error.empty()) {
    result = Refused(bound.error, true);
    return {};
  }
  // Looked up again by id after the binding, which was handed the whole project, instead of
  // relying on the earlier reference.
  Sequence* created = FindSequence(project, context, sequenceId);
  Cue& cue = created->cues.emplace_back();
  cue.id = cueId;
  cue.number = ClampCueNumber(number);
  cue.name = GetCueDefaultDisplayName(number);
  ClearDefaultCueNameStorage(cue);  // stored as a generated default, like every new cue
  cue.madeForEventId = eventId;
  SortSequenceCuesByNumber(*created);
  context.MarkCreated(project, cueId, ProductObjectKind::kCue, sequenceId);
  return cueId;
}

}  // namespace

EventTargetPopupState BuildEventTargetPopup(const ShowProject& project, std::string_view trackId,
                                            std::string_view eventId, std::string_view numberText,
                                            bool useTypedNumber) {
  EventTargetPopupState state;
  const TimecodeTrack* track = trackId.empty() ? nullptr : FindTrack(project, trackId);
  const Sequence* sequence = (track == nullptr || track->sequenceId.empty())
                                 ? nullptr
                                 : FindSequence(project, track->sequenceId);
  const Event* event = eventId.empty() ? nullptr : FindEvent(project, eventId);

  EffectiveEventTarget target;
  const Cue* current = nullptr;
  if (event != nullptr) {
    // Ends with no rows and the button disabled. A missing event, in contrast, still gets the
    // track's rows and is reported only at the button.
    if (!EventTokenCanTargetCue(event->token)) {
      state.primaryText = kCannotTargetText;
      return state;
    }
    if (track != nullptr) {
      // The current cue is the one the event fires in the sequence's timeline, so it may be
      // implied by the chain and not set on the event itself.
      target = ResolveEffectiveEventTarget(project, *track, *event);
      if (target.resolved && !target.cueId.empty()) {
        current = FindCue(project, target.cueId);
      }
    }
  }
  if (current != nullptr) {
    state.currentCueId = current->id;
    state.currentCueNumberText = FormatCueNumber(current->number);
  }

  std::optional<double> number;
  bool noAvailableNumber = false;
  if (useTypedNumber) {
    // The trimmed text stays in the field when it is no number; a valid one is replaced by its
    // canonical form, so 1.23456 is shown from the rounded 1.235.
    state.numberText = std::string(TrimTypedText(numberText));
    if (double parsed = 0.0; TryParseCueNumberText(numberText, parsed)) {
      number = parsed;
      state.numberText = FormatCueNumber(parsed);
    } else if (current != nullptr) {
      // Without a number the matching below is skipped, so the current cue's name is kept here
      // while the typed text is incomplete.
      state.cueNameText = AuthoredNameOf(*current);
    }
  } else {
    if (current != nullptr) {
      number = current->number;
    } else if (sequence != nullptr) {
      const double next = NextCueNumber(*sequence);
      if (IsValidCueNumber(next)) {
        number = next;
      } else {
        noAvailableNumber = true;
      }
    } else if (track != nullptr) {
      // A track without a sequence starts at 1, the same number the create action falls back to.
      number = 1.0;
    }
    if (number && IsValidCueNumber(*number)) {
      state.numberText = FormatCueNumber(*number);
    }
  }

  const Cue* matched = number ? FindCueByNumber(sequence, *number) : nullptr;
  if (matched != nullptr) {
    state.cueNameText = AuthoredNameOf(*matched);
  } else if (number) {
    // A number that no cue in the track's sequence has gets a blank name, unless it is the current
    // cue's own number.
    const bool currentHasNumber = current != nullptr && IsSameCueNumber(current->number, *number);
    state.cueNameText = currentHasNumber ? AuthoredNameOf(*current) : "";
  }

  state.items.push_back({kEventTargetItemExisting, "", "<None>", true});
  // 0 is the no-target row; -1 means the current cue's row is still to be found, and stays if the
  // sequence does not list it.
  state.selectedIndex = current != nullptr ? -1 : 0;
  if (sequence != nullptr) {
    for (const Cue& cue : sequence->cues) {
      if (current != nullptr && state.selectedIndex < 0 && cue.id == current->id) {
        // The size before the push is the index of the row about to be added: the first cue gets
        // 1, after the no-target row.
        state.selectedIndex = static_cast<std::int32_t>(state.items.size());
      }
      state.items.push_back({kEventTargetItemExisting, cue.id, CueRowLabel(cue), true});
    }
    // Offered only beside a sequence's cues. A track without a sequence lists just the no-target
    // row, though the button can still offer to create the cue.
    if (number && matched == nullptr) {
      state.items.push_back(
          {kEventTargetItemNewCue, "", FormatCueNumber(*number) + " (new)", false});
    }
  }

  // The order matters: each branch relies on the earlier ones having ruled out a missing event,
  // unusable typed text and an exhausted sequence, so the later ones can read the number.
  if (event == nullptr) {
    state.primaryText = "Event unavailable";
  } else if (useTypedNumber && !number) {
    state.primaryText = "Enter cue number";
  } else if (noAvailableNumber) {
    state.primaryText = kNoAvailableNumberText;
  } else if (!number) {
    // Reached only when nothing was typed and there is no current cue, sequence or track to take a
    // number from.
    state.primaryActionKey = "";
    state.primaryText = "Clear target";
    state.primaryEnabled = true;
  } else if (matched == nullptr) {
    if (track == nullptr) {
      state.primaryText = "Target cue requires an active track";
    } else {
      state.primaryActionKey = kEventTargetCreateCueKey;
      state.primaryText = "Create cue " + FormatCueNumber(*number);
      state.primaryEnabled = true;
    }
  } else {
    // Choosing the cue the event already fires by implication must not turn it into an explicit
    // target. The rename key does that, since applying it with a current cue present writes
    // nothing.
    const bool keepsImpliedTarget =
        current != nullptr && matched->id == current->id && !target.explicitTarget;
    state.primaryActionKey = keepsImpliedTarget ? kEventTargetRenameCueKey : matched->id;
    state.primaryText = "Assign cue " + FormatCueNumber(*number);
    state.primaryEnabled = true;
  }
  return state;
}

EventTargetEditResult ApplyEventTargetRibbonEdit(ShowProject& project,
                                                 ModelMutationContext& context,
                                                 std::string_view trackIdView,
                                                 std::string_view eventIdView, bool applyActionKey,
                                                 std::string_view actionKey,
                                                 std::string_view numberText) {
  // The views may point into records this edit changes.
  const std::string trackId(trackIdView);
  const std::string eventId(eventIdView);
  const std::string key(actionKey);
  const Event* event = FindEvent(project, context, eventId);
  const TimecodeTrack* track = FindTrack(project, context, trackId);
  // The event must also belong to the given track according to the identity index, so a mismatched
  // pair of ids is refused like a missing event.
  const ProductIdentityRecord* eventRecord = context.Find(eventId);
  if (event == nullptr || track == nullptr || eventRecord == nullptr ||
      eventRecord->ownerId != trackId) {
    return Refused("Selected event no longer exists");
  }
  if (!EventTokenCanTargetCue(event->token)) {
    return Refused(kCannotTargetText);
  }
  // Blank text means no number and is allowed; other text that does not parse is refused whatever
  // the action key.
  std::optional<double> number;
  if (double parsed = 0.0; TryParseCueNumberText(numberText, parsed)) {
    number = parsed;
  } else if (!TrimTypedText(numberText).empty()) {
    return Refused("Enter a cue number between 0.001 and 9999.999");
  }
  // The event's own cue comes first; if it has none, or its id no longer finds a cue, the cue it
  // fires by implication is used. The id is copied, as the edits below may move the records.
  std::string currentCueId;
  if (const Cue* own = event->cueId.empty() ? nullptr : FindCue(project, context, event->cueId)) {
    currentCueId = own->id;
  } else if (const EffectiveEventTarget target =
                 ResolveEffectiveEventTarget(project, *track, *event);
             target.resolved) {
    if (const Cue* implied = FindCue(project, context, target.cueId)) {
      currentCueId = implied->id;
    }
  }

  EventTargetEditResult result;
  std::optional<std::string> newTargetId;  // none: nothing to set; empty: clear the target
  // Without an action key no cue is created or assigned: an event with a current cue stays as it
  // is, a number without one is refused, and blank text clears the target.
  if (!applyActionKey) {
    if (!currentCueId.empty()) {
      return result;
    }
    if (number) {
      return Refused("Use Add cue to create a cue");
    }
    newTargetId = "";
  } else if (key == kEventTargetCreateCueKey) {
    const Sequence* sequence =
        track->sequenceId.empty() ? nullptr : FindSequence(project, context, track->sequenceId);
    double wanted = 1.0;
    if (number) {
      wanted = *number;
    } else if (sequence != nullptr) {
      wanted = NextCueNumber(*sequence);
    }
    if (!IsValidCueNumber(wanted)) {
      return Refused(kNoAvailableNumberText);
    }
    if (sequence != nullptr) {
      // A cue already at the number is targeted instead of adding a second one, and is not marked
      // as made for this event.
      if (const Cue* existing = FindCueByNumber(sequence, wanted)) {
        newTargetId = existing->id;
      } else {
        // Copied because the sequence pointer refers into the project that CreateCue is about to
        // change.
        const std::string sequenceId = sequence->id;
        Cue* created = CreateCue(project, context, sequenceId, wanted,
                                 GetCueDefaultDisplayName(ClampCueNumber(wanted)));
        if (created == nullptr) {
          return Refused("Unable to create cue " + FormatCueNumber(wanted));
        }
        created->madeForEventId = eventId;
        result.changed = true;
        newTargetId = created->id;
      }
    } else {
      const std::string cueId =
          CreateSequenceWithCue(project, context, trackId, eventId, wanted, result);
      if (result.refused) {
        return result;
      }
      newTargetId = cueId;
    }
  } else if (key == kEventTargetRenumberCueKey) {
    if (currentCueId.empty() || !number) {
      return Refused("No current cue to renumber");
    }
    // Changes the cue itself, even one that is only implied, and returns before the target step,
    // so the event's target is not written.
    const ModelMutationResult renumbered = SetCueNumber(project, context, currentCueId, *number);
    if (!renumbered.error.empty()) {
      return Refused(renumbered.error);
    }
    result.changed = renumbered.changed;
    return result;
  } else if (key == kEventTargetRenameCueKey) {
    if (!currentCueId.empty()) {
      return result;
    }
    newTargetId = "";
  } else if (key.empty()) {
    // An empty key clears the target. Any other key that is not an action key is taken as a cue id
    // and must still find a cue.
    newTargetId = "";
  } else if (FindCue(project, context, key) == nullptr) {
    return Refused("Selected cue no longer exists");
  } else {
    newTargetId = key;
  }

  // Every branch that gets here has set newTargetId. The event is looked up again because a
  // creation may have changed the model, and its old cue id is copied before the next call
  // overwrites it.
  const Event* edited = FindEvent(project, context, eventId);
  const std::string keptCueId = edited == nullptr ? std::string() : edited->cueId;
  const ModelMutationResult set = newTargetId->empty()
                                      ? ClearEventTarget(project, context, eventId)
                                      : SetEventCueId(project, context, eventId, *newTargetId);
  // Passes on the change made by a cue or sequence created above, which stays in the model despite
  // the refusal.
  if (!set.error.empty()) {
    return Refused(set.error, result.changed);
  }
  result.changed = result.changed || set.changed;
  // True only when an own cue was given up: going from cue A to cue B or to no target counts,
  // while gaining a first target or setting A again does not.
  result.targetReplaced = set.changed && !keptCueId.empty() && keptCueId != *newTargetId;
  // Runs after the new target is written, with the cue id the event held before, which may be
  // empty or the same as the new one.
  RetireCueMadeForEvent(project, context, eventId, keptCueId);
  return result;
}

}  // namespace vlt3
