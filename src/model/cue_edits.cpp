/*
 * Changes the name, times, trigger, follow time, command and notes of one cue or of the selected
 * cues in a sequence. The public setters look the cue up, through the project or through a
 * context, and pass the pointer to a shared Apply or Clear helper that checks the input, stores it
 * and updates the authored marks. The batch forms go through RunCueBatch, which calls the
 * single-cue setter for each listed id and merges the results. A change is reported when either a
 * value or a mark changed. Order matters in two places: an in time goes before its out time, and a
 * trigger other than Go before a follow time.
 */
#include "model/cue_edits.h"

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "model/cue_names.h"
#include "model/cue_number_planning.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kFadeText[] = "Cue fade must be a valid time";
constexpr char kDelayText[] = "Cue delay must be a valid time";
// The texts with -1 belong to the checks that also test the range of an out time, where -1 stands
// for no out time of its own.
constexpr char kFadeOrUnsetText[] = "Cue fade must be a valid time or -1";
constexpr char kDelayOrUnsetText[] = "Cue delay must be a valid time or -1";

ModelMutationResult Refused(const char* text) { return {false, text}; }

// Replaces a stored time that differs by more than the tolerance.
bool StoreTime(double& stored, double value) {
  // Within the tolerance the old value is kept and no change is reported, so setting the same time
  // again does not count as an edit. A NaN would fail this comparison and be stored, which is why
  // the callers that take a time from outside test it with isfinite first.
  if (std::fabs(stored - value) <= kModelEpsilon) {
    return false;
  }
  stored = value;
  return true;
}

bool StoreText(std::string& stored, const std::string& value) {
  if (stored == value) {
    return false;
  }
  stored = value;
  return true;
}

// The in and out members of one of the two time pairs, with their texts and authored names.
struct TimePair {
  double Cue::*in;
  double Cue::*out;
  const char* inField;
  const char* outField;
  // Used where only finiteness is tested; the next text is for ApplyOut, which also refuses values
  // below -1.
  const char* invalidText;
  const char* invalidOrUnsetText;
};

constexpr TimePair kFadePair = {&Cue::fade, &Cue::fadeOut, "fade",
                                "fadeOut",  kFadeText,     kFadeOrUnsetText};
constexpr TimePair kDelayPair = {&Cue::delay, &Cue::delayOut, "delay",
                                 "delayOut",  kDelayText,     kDelayOrUnsetText};

// A null cue, which is how a failed lookup arrives, gives a default result instead of a refusal
// text; the other Apply and Clear helpers do the same. The out time is left as it is, even though
// ApplyOut normalizes it against the in time.
ModelMutationResult ApplyIn(Cue* cue, const TimePair& pair, double seconds) {
  if (cue == nullptr) {
    return {};
  }
  if (!std::isfinite(seconds)) {
    return Refused(pair.invalidText);
  }
  bool changed = StoreTime(cue->*pair.in, ClampTimeValue(seconds));
  // The call stands left of `||` so that it runs even when the value already changed; the other
  // way round, the short circuit would skip updating the mark. The in time is marked authored even
  // when the stored value stays the same, so that alone can report a change.
  changed = SetAuthoredField(cue->authoredFields, pair.inField, true) || changed;
  return {changed, {}};
}

// Both inputs are tested before anything is stored, so a bad out time cannot leave a half-applied
// pair. A negative out time is not refused here: with 3 and -1 the in time is stored and marked,
// and the out mark is removed.
ModelMutationResult ApplyInOut(Cue* cue, const TimePair& pair, double inSeconds,
                               double outSeconds) {
  if (cue == nullptr) {
    return {};
  }
  if (!std::isfinite(inSeconds) || !std::isfinite(outSeconds)) {
    return Refused(pair.invalidText);
  }
  const double in = ClampTimeValue(inSeconds);
  bool changed = StoreTime(cue->*pair.in, in);
  // Normalized against the clamped in time just stored, not the raw input, so the two stored
  // values fit together.
  changed = StoreTime(cue->*pair.out, NormalizeOutTimeValue(in, outSeconds)) || changed;
  changed = SetAuthoredField(cue->authoredFields, pair.inField, true) || changed;
  // Tests the input and not the normalized value, because the input tells whether the user gave an
  // out time at all.
  changed = SetAuthoredField(cue->authoredFields, pair.outField, outSeconds >= 0.0) || changed;
  return {changed, {}};
}

// Accepts -1 and above. A value from -1 up to but not including 0 passes the check but removes the
// mark, so -0.5 counts as unset just like -1, while 0 is an authored out time and -2 is refused.
ModelMutationResult ApplyOut(Cue* cue, const TimePair& pair, double seconds) {
  if (cue == nullptr) {
    return {};
  }
  if (!std::isfinite(seconds) || seconds < -1.0) {
    return Refused(pair.invalidOrUnsetText);
  }
  // Reads the cue's stored in time, so a caller that changes both must set the in time first.
  bool changed = StoreTime(cue->*pair.out, NormalizeOutTimeValue(cue->*pair.in, seconds));
  changed = SetAuthoredField(cue->authoredFields, pair.outField, seconds >= 0.0) || changed;
  return {changed, {}};
}

// Writes -1 directly, without normalizing, and removes the mark. The in time keeps its value and
// its mark.
ModelMutationResult ClearOut(Cue* cue, const TimePair& pair) {
  if (cue == nullptr) {
    return {};
  }
  bool changed = StoreTime(cue->*pair.out, -1.0);
  changed = SetAuthoredField(cue->authoredFields, pair.outField, false) || changed;
  return {changed, {}};
}

// The two cleared values differ: 0 for the in time and -1 for the out time. Both marks go as well,
// so a cue that already held 0 and -1 still reports a change if it was marked.
ModelMutationResult ClearInOut(Cue* cue, const TimePair& pair) {
  if (cue == nullptr) {
    return {};
  }
  bool changed = StoreTime(cue->*pair.in, 0.0);
  changed = StoreTime(cue->*pair.out, -1.0) || changed;
  changed = SetAuthoredField(cue->authoredFields, pair.inField, false) || changed;
  changed = SetAuthoredField(cue->authoredFields, pair.outField, false) || changed;
  return {changed, {}};
}

ModelMutationResult ApplyName(Cue* cue, const std::string& name) {
  if (cue == nullptr) {
    return {};
  }
  if (!IsValidEntityName(name)) {
    return Refused("Invalid name: use alphanumeric, allowed symbols, single line");
  }
  // The changed flag is whatever the store call returns. No mark is set here, unlike in the other
  // helpers.
  return {StoreGeneratedCueNameAsDefault(*cue, name, true), {}};
}

// Keeps the rule that a cue with trigger Go has no follow time. Switching a cue from another
// trigger with follow time 2 to Go stores 0 and removes the follow time mark, so switching back
// later does not bring the 2 back.
ModelMutationResult ApplyTrigger(Cue* cue, CueTrigger trigger) {
  if (cue == nullptr) {
    return {};
  }
  if (!IsValidCueTrigger(trigger)) {
    return Refused("Cue trigger is invalid");
  }
  bool changed = false;
  if (cue->trigger != trigger) {
    cue->trigger = trigger;
    changed = true;
  }
  const bool isGo = trigger == CueTrigger::kGo;
  // Go is the default, so the mark is present exactly when the trigger is something else.
  changed = SetAuthoredField(cue->authoredFields, "trigger", !isGo) || changed;
  if (isGo) {
    changed = StoreTime(cue->followTime, 0.0) || changed;
    changed = SetAuthoredField(cue->authoredFields, "followTime", false) || changed;
  }
  return {changed, {}};
}

// A non-finite time is refused before the trigger is looked at, so it gets the time text even on a
// cue with trigger Go. For any other input, the trigger must first be changed from Go.
ModelMutationResult ApplyFollowTime(Cue* cue, double seconds) {
  if (cue == nullptr) {
    return {};
  }
  if (!std::isfinite(seconds)) {
    return Refused("Cue follow time must be a valid time");
  }
  if (cue->trigger == CueTrigger::kGo) {
    return Refused("Trigger Time is not applicable when Trigger is Go");
  }
  const double clamped = ClampTimeValue(seconds);
  bool changed = StoreTime(cue->followTime, clamped);
  // Zero is the default, so a time within the tolerance of zero removes the mark instead of
  // setting it. This differs from fade and delay, where a given 0 is still marked.
  changed =
      SetAuthoredField(cue->authoredFields, "followTime", std::fabs(clamped) > kModelEpsilon) ||
      changed;
  return {changed, {}};
}

// An empty command that passes the check clears the text and removes the mark, so no separate
// clear function is needed.
ModelMutationResult ApplyCommand(Cue* cue, const std::string& command) {
  if (cue == nullptr) {
    return {};
  }
  if (!IsValidCueCommand(command)) {
    return Refused("Command must not contain tabs, newlines, or control characters");
  }
  bool changed = StoreText(cue->command, command);
  changed = SetAuthoredField(cue->authoredFields, "command", !command.empty()) || changed;
  return {changed, {}};
}

// Works like ApplyCommand but under the free-text policy for notes; empty notes remove the mark.
ModelMutationResult ApplyNotes(Cue* cue, const std::string& notes) {
  if (cue == nullptr) {
    return {};
  }
  if (!IsTextValidForPolicy(TextValidationPolicyId::kNotesFreeText, notes)) {
    return Refused("Notes must not contain tabs or control characters");
  }
  bool changed = StoreText(cue->notes, notes);
  changed = SetAuthoredField(cue->authoredFields, "notes", !notes.empty()) || changed;
  return {changed, {}};
}

// Both results of an in setter followed by an out setter.
ModelMutationResult Combine(const ModelMutationResult& in, const ModelMutationResult& out) {
  return {in.changed || out.changed, in.error.empty() ? out.error : in.error};
}

using CueEdit = std::function<ModelMutationResult(const std::string& cueId)>;

// Refuses a missing sequence or an empty selection; otherwise skips the selected cues that
// `listEdits` leaves out (`isElsewhere` tells a cue of another sequence from a gone one) and edits
// the listed ones in their order.
template <typename ListEdits, typename IsElsewhere>
CueBatchMutationResult RunCueBatch(const SelectionModel& selection, bool hasSequence,
                                   const char* verb, ListEdits listEdits, IsElsewhere isElsewhere,
                                   const CueEdit& edit) {
  CueBatchMutationResult batch;
  const SelectionIdSet& selected = selection.SelectedIds(SelectionEntityKind::kCue);
  if (!hasSequence) {
    batch.status = "No active sequence";
  } else if (selected.empty()) {
    batch.status = "No cues selected";
  } else {
    // Called only when the sequence exists, which the context form relies on, as its callback uses
    // the sequence pointer without a test.
    const std::vector<std::string> edits = listEdits(selected);
    // A second copy as a set, just for lookups; `edits` itself keeps the order in which the cues
    // are changed.
    const std::set<std::string> listed(edits.begin(), edits.end());
    for (const std::string& id : selected) {
      if (!listed.contains(id)) {
        SkipCue(batch, id,
                isElsewhere(id) ? "Selected cue is not in this sequence"
                                : "Selected cue no longer exists");
      }
    }
    for (const std::string& id : edits) {
      MergeMutationResult(batch, id, edit(id));
    }
  }
  // Also runs when the batch was refused above, so such a result still names the primary cue.
  batch.primaryCueId = selection.EffectivePrimaryId(SelectionEntityKind::kCue);
  FinishBatchStatus(batch, verb);
  return batch;
}

// The selected cues in number order.
CueBatchMutationResult RunPlainBatch(ShowProject& project, const SelectionModel& selection,
                                     const std::string& sequenceId, const char* verb,
                                     const CueEdit& edit) {
  // The empty id is tested before the lookup, so it counts as no active sequence. Cues are found
  // by searching the project, both for the edits and for telling a cue elsewhere from a gone one.
  return RunCueBatch(
      selection, !sequenceId.empty() && FindSequence(project, sequenceId) != nullptr, verb,
      [&](const SelectionIdSet& selected) {
        return OrderedSelectedCueIds(project, sequenceId, selected);
      },
      [&](const std::string& id) { return FindCue(project, id) != nullptr; }, edit);
}

// The selected cues in the sequence's own order.
CueBatchMutationResult RunContextBatch(ShowProject& project, const ModelMutationContext& context,
                                       const SelectionModel& selection,
                                       const std::string& sequenceId, const char* verb,
                                       const CueEdit& edit) {
  // Looked up once and used by the callback below. The edits change fields inside cues and do not
  // add, remove or move cues, so the pointer holds for the whole batch.
  const Sequence* sequence = FindSequence(project, context, sequenceId);
  return RunCueBatch(
      selection, sequence != nullptr, verb,
      [&](const SelectionIdSet& selected) {
        std::vector<std::string> edits;
        // The order is that of the stored cue list, with no sorting here, and the ids are copied
        // before the first edit runs.
        for (const Cue& cue : sequence->cues) {
          if (selected.contains(cue.id)) {
            edits.push_back(cue.id);
          }
        }
        return edits;
      },
      [&](const std::string& id) {
        // A record alone is not enough: it must be live and of the cue kind, otherwise the id is
        // reported as no longer existing.
        const ProductIdentityRecord* record = context.Find(id);
        return record != nullptr && record->live && record->kind == ProductObjectKind::kCue;
      },
      edit);
}

// The context fade and delay batches refuse a bad pair before looking at anything else.
bool IsValidInOutPair(double inSeconds, double outSeconds) {
  return std::isfinite(inSeconds) && std::isfinite(outSeconds) && outSeconds >= -1.0;
}

}  // namespace

// The setters from here on come in up to two forms that differ in how the cue is found. The
// context is const in them: a field edit changes no id, so nothing is reserved or retired.
ModelMutationResult SetCueName(ShowProject& project, std::string_view cueId,
                               const std::string& name) {
  return ApplyName(FindCue(project, cueId), name);
}

ModelMutationResult SetCueName(ShowProject& project, const ModelMutationContext& context,
                               std::string_view cueId, const std::string& name) {
  return ApplyName(FindCue(project, context, cueId), name);
}

ModelMutationResult SetCueFade(ShowProject& project, std::string_view cueId, double seconds) {
  return ApplyIn(FindCue(project, cueId), kFadePair, seconds);
}

ModelMutationResult SetCueFade(ShowProject& project, const ModelMutationContext& context,
                               std::string_view cueId, double seconds) {
  return ApplyIn(FindCue(project, context, cueId), kFadePair, seconds);
}

// Sets both times in one step, so the out time is normalized against the new fade and not the one
// stored before.
ModelMutationResult SetCueFadeInOut(ShowProject& project, std::string_view cueId,
                                    double fadeSeconds, double fadeOutSeconds) {
  return ApplyInOut(FindCue(project, cueId), kFadePair, fadeSeconds, fadeOutSeconds);
}

// Normalizes against the fade the cue has now, so call it after SetCueFade when both change.
ModelMutationResult SetCueFadeOut(ShowProject& project, const ModelMutationContext& context,
                                  std::string_view cueId, double seconds) {
  return ApplyOut(FindCue(project, context, cueId), kFadePair, seconds);
}

ModelMutationResult ClearCueFadeOut(ShowProject& project, std::string_view cueId) {
  return ClearOut(FindCue(project, cueId), kFadePair);
}

// Puts both fades back to their unset state, unlike SetCueFadeInOut with 0 and -1, which leaves
// the fade marked as authored.
ModelMutationResult ClearCueFadeInOut(ShowProject& project, std::string_view cueId) {
  return ClearInOut(FindCue(project, cueId), kFadePair);
}

ModelMutationResult SetCueDelay(ShowProject& project, std::string_view cueId, double seconds) {
  return ApplyIn(FindCue(project, cueId), kDelayPair, seconds);
}

ModelMutationResult SetCueDelay(ShowProject& project, const ModelMutationContext& context,
                                std::string_view cueId, double seconds) {
  return ApplyIn(FindCue(project, context, cueId), kDelayPair, seconds);
}

// The delay counterpart of SetCueFadeInOut; only the member pair, the mark names and the text
// differ.
ModelMutationResult SetCueDelayInOut(ShowProject& project, std::string_view cueId,
                                     double delaySeconds, double delayOutSeconds) {
  return ApplyInOut(FindCue(project, cueId), kDelayPair, delaySeconds, delayOutSeconds);
}

ModelMutationResult SetCueDelayOut(ShowProject& project, const ModelMutationContext& context,
                                   std::string_view cueId, double seconds) {
  return ApplyOut(FindCue(project, context, cueId), kDelayPair, seconds);
}

ModelMutationResult ClearCueDelayOut(ShowProject& project, std::string_view cueId) {
  return ClearOut(FindCue(project, cueId), kDelayPair);
}

ModelMutationResult ClearCueDelayInOut(ShowProject& project, std::string_view cueId) {
  return ClearInOut(FindCue(project, cueId), kDelayPair);
}

// Choosing Go also resets the follow time, so a caller that wants to keep it must save it first.
ModelMutationResult SetCueTrigger(ShowProject& project, std::string_view cueId,
                                  CueTrigger trigger) {
  return ApplyTrigger(FindCue(project, cueId), trigger);
}

ModelMutationResult SetCueTrigger(ShowProject& project, const ModelMutationContext& context,
                                  std::string_view cueId, CueTrigger trigger) {
  return ApplyTrigger(FindCue(project, context, cueId), trigger);
}

ModelMutationResult SetCueFollowTime(ShowProject& project, std::string_view cueId, double seconds) {
  return ApplyFollowTime(FindCue(project, cueId), seconds);
}

ModelMutationResult SetCueFollowTime(ShowProject& project, const ModelMutationContext& context,
                                     std::string_view cueId, double seconds) {
  return ApplyFollowTime(FindCue(project, context, cueId), seconds);
}

ModelMutationResult SetCueCommand(ShowProject& project, std::string_view cueId,
                                  const std::string& command) {
  return ApplyCommand(FindCue(project, cueId), command);
}

ModelMutationResult SetCueCommand(ShowProject& project, const ModelMutationContext& context,
                                  std::string_view cueId, const std::string& command) {
  return ApplyCommand(FindCue(project, context, cueId), command);
}

ModelMutationResult SetCueNotes(ShowProject& project, std::string_view cueId,
                                const std::string& notes) {
  return ApplyNotes(FindCue(project, cueId), notes);
}

ModelMutationResult SetCueNotes(ShowProject& project, const ModelMutationContext& context,
                                std::string_view cueId, const std::string& notes) {
  return ApplyNotes(FindCue(project, context, cueId), notes);
}

// The lambda captures by reference, which is enough because the batch runs it before this call
// returns. The same holds for the other batch forms.
CueBatchMutationResult SetSelectedCueNames(ShowProject& project, const SelectionModel& selection,
                                           const std::string& sequenceId, const std::string& name) {
  return RunPlainBatch(project, selection, sequenceId, "Renamed",
                       [&](const std::string& id) { return SetCueName(project, id, name); });
}

CueBatchMutationResult SetSelectedCueNames(ShowProject& project,
                                           const ModelMutationContext& context,
                                           const SelectionModel& selection,
                                           const std::string& sequenceId, const std::string& name) {
  return RunContextBatch(
      project, context, selection, sequenceId, "Renamed",
      [&](const std::string& id) { return SetCueName(project, context, id, name); });
}

// There is no check of the pair up front: a non-finite time is refused separately for each cue and
// merged into the batch result.
CueBatchMutationResult SetSelectedCueFadeInOut(ShowProject& project,
                                               const SelectionModel& selection,
                                               const std::string& sequenceId, double fadeSeconds,
                                               double fadeOutSeconds) {
  return RunPlainBatch(project, selection, sequenceId, "Updated", [&](const std::string& id) {
    return SetCueFadeInOut(project, id, fadeSeconds, fadeOutSeconds);
  });
}

CueBatchMutationResult SetSelectedCueFadeInOut(ShowProject& project,
                                               const ModelMutationContext& context,
                                               const SelectionModel& selection,
                                               const std::string& sequenceId, double fadeSeconds,
                                               double fadeOutSeconds) {
  // Refused before the sequence or the selection is read, so the result has only the status text:
  // no primary cue, no skipped cues and no edits.
  if (!IsValidInOutPair(fadeSeconds, fadeOutSeconds)) {
    CueBatchMutationResult batch;
    batch.status = kFadeOrUnsetText;
    return batch;
  }
  return RunContextBatch(
      project, context, selection, sequenceId, "Updated", [&](const std::string& id) {
        // The fade goes first because SetCueFadeOut normalizes against the stored fade. In the
        // other order the out time would be fitted to the old one.
        const ModelMutationResult in = SetCueFade(project, context, id, fadeSeconds);
        return Combine(in, SetCueFadeOut(project, context, id, fadeOutSeconds));
      });
}

CueBatchMutationResult SetSelectedCueDelayInOut(ShowProject& project,
                                                const SelectionModel& selection,
                                                const std::string& sequenceId, double delaySeconds,
                                                double delayOutSeconds) {
  return RunPlainBatch(project, selection, sequenceId, "Updated", [&](const std::string& id) {
    return SetCueDelayInOut(project, id, delaySeconds, delayOutSeconds);
  });
}

CueBatchMutationResult ClearSelectedCueFadeInOut(ShowProject& project,
                                                 const SelectionModel& selection,
                                                 const std::string& sequenceId) {
  // Clears marks as well as values, so a cue that already held the default times but was marked as
  // authored counts as changed.
  return RunPlainBatch(project, selection, sequenceId, "Updated",
                       [&](const std::string& id) { return ClearCueFadeInOut(project, id); });
}

CueBatchMutationResult ClearSelectedCueDelayInOut(ShowProject& project,
                                                  const SelectionModel& selection,
                                                  const std::string& sequenceId) {
  return RunPlainBatch(project, selection, sequenceId, "Updated",
                       [&](const std::string& id) { return ClearCueDelayInOut(project, id); });
}

CueBatchMutationResult SetSelectedCueDelayInOut(ShowProject& project,
                                                const ModelMutationContext& context,
                                                const SelectionModel& selection,
                                                const std::string& sequenceId, double delaySeconds,
                                                double delayOutSeconds) {
  // Same early refusal as for the fades, with the delay text.
  if (!IsValidInOutPair(delaySeconds, delayOutSeconds)) {
    CueBatchMutationResult batch;
    batch.status = kDelayOrUnsetText;
    return batch;
  }
  return RunContextBatch(
      project, context, selection, sequenceId, "Updated", [&](const std::string& id) {
        // The delay must be stored before the out delay is normalized against it.
        const ModelMutationResult in = SetCueDelay(project, context, id, delaySeconds);
        return Combine(in, SetCueDelayOut(project, context, id, delayOutSeconds));
      });
}

CueBatchMutationResult SetSelectedCueTriggers(ShowProject& project, const SelectionModel& selection,
                                              const std::string& sequenceId, CueTrigger trigger) {
  // With Go, this also drops the follow time of each edited cue.
  return RunPlainBatch(project, selection, sequenceId, "Updated",
                       [&](const std::string& id) { return SetCueTrigger(project, id, trigger); });
}

CueBatchMutationResult SetSelectedCueTriggers(ShowProject& project,
                                              const ModelMutationContext& context,
                                              const SelectionModel& selection,
                                              const std::string& sequenceId, CueTrigger trigger) {
  return RunContextBatch(
      project, context, selection, sequenceId, "Updated",
      [&](const std::string& id) { return SetCueTrigger(project, context, id, trigger); });
}

CueBatchMutationResult SetSelectedCueFollowTimes(ShowProject& project,
                                                 const SelectionModel& selection,
                                                 const std::string& sequenceId, double seconds) {
  // Each cue is judged by its own trigger, so in a mixed selection the cues on Go are refused
  // while the others get the time. To give all of them a follow time, change the triggers first.
  return RunPlainBatch(project, selection, sequenceId, "Updated", [&](const std::string& id) {
    return SetCueFollowTime(project, id, seconds);
  });
}

CueBatchMutationResult SetSelectedCueFollowTimes(ShowProject& project,
                                                 const ModelMutationContext& context,
                                                 const SelectionModel& selection,
                                                 const std::string& sequenceId, double seconds) {
  return RunContextBatch(
      project, context, selection, sequenceId, "Updated",
      [&](const std::string& id) { return SetCueFollowTime(project, context, id, seconds); });
}

CueBatchMutationResult SetSelectedCueCommands(ShowProject& project, const SelectionModel& selection,
                                              const std::string& sequenceId,
                                              const std::string& command) {
  // The command is checked again for each cue, so an invalid one is refused for all listed cues
  // and changes none of them.
  return RunPlainBatch(project, selection, sequenceId, "Updated",
                       [&](const std::string& id) { return SetCueCommand(project, id, command); });
}

CueBatchMutationResult SetSelectedCueCommands(ShowProject& project,
                                              const ModelMutationContext& context,
                                              const SelectionModel& selection,
                                              const std::string& sequenceId,
                                              const std::string& command) {
  return RunContextBatch(
      project, context, selection, sequenceId, "Updated",
      [&](const std::string& id) { return SetCueCommand(project, context, id, command); });
}

CueBatchMutationResult SetSelectedCueNotes(ShowProject& project, const SelectionModel& selection,
                                           const std::string& sequenceId,
                                           const std::string& notes) {
  // Replaces the notes of each listed cue as a whole; nothing is appended to what a cue had
  // before.
  return RunPlainBatch(project, selection, sequenceId, "Updated",
                       [&](const std::string& id) { return SetCueNotes(project, id, notes); });
}

CueBatchMutationResult SetSelectedCueNotes(ShowProject& project,
                                           const ModelMutationContext& context,
                                           const SelectionModel& selection,
                                           const std::string& sequenceId,
                                           const std::string& notes) {
  return RunContextBatch(
      project, context, selection, sequenceId, "Updated",
      [&](const std::string& id) { return SetCueNotes(project, context, id, notes); });
}

}  // namespace vlt3
