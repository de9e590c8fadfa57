/*
 * Turns the selected events plus the popover's chips and typed texts into planned cue numbers.
 * Both plan builders collect the target-capable events, keep the ones they can number, and hand
 * these to BuildCuePlanForSequenceItems together with the ids of all collected events as the
 * excluded set. That function numbers sequence by sequence, by plain arithmetic for a static start
 * and through ComputeMultiCuePlanForSequencePositions otherwise. The renumber builder afterwards
 * adds pins for derived targets and looks for collisions. Nothing is kept between calls, and
 * several lookups here hold views or pointers into their input, which has to stay unchanged
 * meanwhile.
 */
#include "main_window/event_target_cue_plans.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "main_window/cue_loose_readers.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {
namespace {

// Stands for no number in lists of plain doubles. NaN is unequal even to itself, so test for it
// with std::isnan, not with ==.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

bool HasTargetCue(const SelectedEventTimelineItem& item) { return !item.target.cueId.empty(); }

std::string GroupId(std::string_view prefix, std::string_view mode, std::string_view part) {
  std::string id(prefix);
  id += '.';
  id += mode;
  id += '.';
  id += part;
  return id;
}

// Keeps whatever the plan already holds, so a plan that fails midway still carries the entries of
// the items before the failure. Check ok before using them.
MultiTargetCuePlan Failed(MultiTargetCuePlan plan, std::string message) {
  plan.ok = false;
  plan.message = std::move(message);
  return plan;
}

std::set<std::string> EventIdsOf(const std::vector<SelectedEventTimelineItem>& items) {
  std::set<std::string> ids;
  for (const SelectedEventTimelineItem& item : items) ids.insert(ids.end(), item.eventId);
  return ids;
}

// The cues of one sequence by ascending number, so that a number is found without a scan.
class CueNumberLookup {
 public:
  // Borrows pointers to the sequence's cues, so the lookup must not outlive them or a change to
  // that vector. A null sequence leaves it empty, and Find then returns null for any number.
  explicit CueNumberLookup(const Sequence* sequence) {
    if (sequence == nullptr) return;
    cues_.reserve(sequence->cues.size());
    for (const Cue& cue : sequence->cues) cues_.push_back(&cue);
    // The model keeps cues sorted; a sequence that is not is sorted here rather than misread.
    const auto less = [](const Cue* a, const Cue* b) { return a->number < b->number; };
    if (!std::is_sorted(cues_.begin(), cues_.end(), less)) {
      std::stable_sort(cues_.begin(), cues_.end(), less);
    }
  }

  // The first cue, by number, within 1e-9 of `number` that `skip` does not pass over.
  template <typename Skip>
  const Cue* Find(double number, Skip skip) const {
    auto it = std::lower_bound(cues_.begin(), cues_.end(), number - kModelEpsilon,
                               [](const Cue* cue, double value) { return cue->number < value; });
    for (; it != cues_.end() && (*it)->number <= number + kModelEpsilon; ++it) {
      if (!skip(**it)) return *it;
    }
    return nullptr;
  }
  bool Has(double number) const {
    return Find(number, [](const Cue&) { return false; }) != nullptr;
  }

 private:
  std::vector<const Cue*> cues_;
};

// The items of each sequence, by position in `items`.
std::unordered_map<std::string, std::vector<std::size_t>> ItemsBySequence(
    const std::vector<SelectedEventTimelineItem>& items) {
  // Positions keep the order of the items within a sequence. Items without a sequence id are left
  // out, just as SequenceIdsInTimelineOrder leaves them out, so each id it returns has an entry
  // here.
  std::unordered_map<std::string, std::vector<std::size_t>> bySequence;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].sequenceId.empty()) bySequence[items[i].sequenceId].push_back(i);
  }
  return bySequence;
}

void AppendEntry(MultiTargetCuePlan& plan, bool renumber, const SelectedEventTimelineItem& item,
                 double number, bool exists) {
  plan.previewEntries.emplace_back(number, exists);
  const std::optional<double> planned =
      std::isnan(number) ? std::nullopt : std::optional<double>(number);
  if (renumber) {
    plan.renumbers.push_back({item.target.cueId, item.sequenceId, planned});
  } else {
    plan.assignments.push_back({item.eventId, item.sequenceId, planned});
  }
}

// Needs at least one number. The first in plan order is named and the others are only counted:
// collisions at 3, 4 and 5 name 3 followed by "+2".
std::string CollisionText(const std::vector<double>& numbers) {
  if (numbers.size() == 1) {
    return "Cue " + FormatCueNumber(numbers.front()) +
           " exists: select its Event or change start/step";
  }
  return "Cues " + FormatCueNumber(numbers.front()) + " +" + std::to_string(numbers.size() - 1) +
         " exist: select their Events or change start/step";
}

}  // namespace

std::vector<SelectedEventTimelineItem> BuildSelectedTargetCapableEvents(
    const ShowProject& project, const SelectionIdSet& eventIds, bool editableOnly) {
  std::vector<SelectedEventTimelineItem> items = BuildSelectedEventTimeline(project, eventIds);
  std::erase_if(items, [&](const SelectedEventTimelineItem& item) {
    return !item.target.tokenCanTargetCue || (editableOnly && !item.editable);
  });
  return items;
}

std::unordered_map<std::string, std::string> OwnCueIdsOfItems(
    const ShowProject& project, const std::vector<SelectedEventTimelineItem>& items) {
  std::unordered_map<std::string, std::string> own;
  std::unordered_set<std::string_view> wanted;
  for (const SelectedEventTimelineItem& item : items) wanted.insert(item.eventId);
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (wanted.contains(event.id)) own.try_emplace(event.id, event.cueId);
      }
    }
  }
  return own;
}

std::vector<std::string> SequenceIdsInTimelineOrder(
    const std::vector<SelectedEventTimelineItem>& items) {
  std::vector<std::string> ids;
  std::unordered_set<std::string_view> seen;
  for (const SelectedEventTimelineItem& item : items) {
    // The views refer to the items' strings and not to ids, whose strings move when the vector
    // grows.
    if (!item.sequenceId.empty() && seen.insert(item.sequenceId).second) {
      ids.push_back(item.sequenceId);
    }
  }
  return ids;
}

std::optional<MultiCueInsertPlan> ResolveAssignCreateInsertPlan(const ShowProject& project,
                                                                const SelectionIdSet& eventIds) {
  // Events that are not editable are fetched too: they supply no position, but their ids still go
  // into the excluded set below.
  const std::vector<SelectedEventTimelineItem> events =
      BuildSelectedTargetCapableEvents(project, eventIds, false);
  const auto first = std::find_if(events.begin(), events.end(), [](const auto& item) {
    return item.editable && !item.sequenceId.empty();
  });
  if (first == events.end()) return std::nullopt;
  std::vector<double> positions;
  for (const SelectedEventTimelineItem& item : events) {
    if (item.editable && item.sequenceId == first->sequenceId) {
      positions.push_back(item.absoluteSeconds);
    }
  }
  std::optional<MultiCueInsertPlan> plan = ResolveMultiCueInsertPlanForSequencePositions(
      project, first->sequenceId, positions, EventIdsOf(events));
  // After a last cue near the top of the range the insert can start past it: no start to offer.
  if (plan && !IsValidCueNumber(plan->startNumber)) return std::nullopt;
  return plan;
}

// Reads the chips and texts once, then walks the sequences. Numbering begins anew in each
// sequence: a static start 10 with step 1 gives two events in one sequence 10 and 11, and two
// events in the next sequence 10 and 11 again. A failure in any sequence ends the whole plan.
MultiTargetCuePlan BuildCuePlanForSequenceItems(const ShowProject& project,
                                                const std::vector<SelectedEventTimelineItem>& items,
                                                const std::set<std::string>& excludedEventIds,
                                                std::string_view prefix, std::string_view mode,
                                                const CueNumberingInputs& inputs,
                                                const PopoverPrimitiveState& state) {
  MultiTargetCuePlan plan;
  const bool renumber = mode == "renumber";
  const std::string startGroup = GroupId(prefix, mode, "start");
  const std::string stepGroup = GroupId(prefix, mode, "step");
  const std::string startPreset = PopoverControlPresetSpec(state, startGroup, inputs.startPreset);
  const std::string stepPreset = PopoverControlPresetSpec(state, stepGroup, inputs.stepPreset);
  const std::string startText =
      PopoverControlFieldText(state, startGroup).value_or(inputs.startText);
  const std::optional<std::string> typedStep = PopoverControlFieldText(state, stepGroup);
  const std::optional<double> start = ParseCueNumberLoose(startText);
  const bool isStatic = startPreset == "static";
  // Text that is present but unreadable fails with any start chip. Empty text fails only for a
  // static start; with the other chips it means that no start was typed.
  if (!start && (isStatic || !TrimTypedText(startText).empty())) {
    return Failed(std::move(plan), kEnterStartCueNumberText);
  }

  const auto bySequence = ItemsBySequence(items);
  for (const std::string& sequenceId : SequenceIdsInTimelineOrder(items)) {
    const std::vector<std::size_t>& members = bySequence.at(sequenceId);
    const Sequence* sequence = FindSequence(project, sequenceId);
    if (isStatic) {
      const StepPresetValue preset = StepPresetText(stepPreset);
      // A step chip without a number leaves stepping off, so only the first item of the sequence
      // gets the start number and the rest get none. A typed step turns stepping on whatever the
      // chip says.
      double step = preset.step.value_or(0.0);
      bool stepping = preset.step.has_value();
      if (typedStep) {
        const std::optional<double> typed = ParseCueStepLoose(*typedStep);
        if (!typed) return Failed(std::move(plan), kEnterCueStepText);
        step = *typed;
        stepping = true;
      }
      const CueNumberLookup cues(sequence);
      for (std::size_t i = 0; i < members.size(); ++i) {
        double number = kNoNumber;
        bool exists = false;
        if (i == 0 || stepping) {
          // Multiplying by the index, not adding the step repeatedly, keeps rounding errors from
          // piling up. Start 5 with step 0.5 gives the third item 5 + 2 * 0.5 = 6.
          number = *start + static_cast<double>(i) * step;
          // Tested on the raw number, before the clamp. One invalid number fails the plan as a
          // whole, not just its own item.
          if (!IsValidCueNumber(number)) return Failed(std::move(plan), kNoAvailableCueNumberText);
          number = ClampCueNumber(number);
          exists = cues.Has(number);
        }
        AppendEntry(plan, renumber, items[members[i]], number, exists);
      }
      continue;
    }
    const CuePresetKind firstKind = StartPresetKind(startPreset);
    // A next-in-seq start applies to the following items as well, so the step chip has no say
    // then.
    const CuePresetKind nextKind =
        startPreset == "next-in-seq" ? CuePresetKind::kNextInSequence : StepPresetKind(stepPreset);
    // Only the automatic start takes a typed number; for another chip the text has been checked
    // above but is not used.
    const std::optional<double> explicitStart =
        firstKind == CuePresetKind::kAuto ? start : std::nullopt;
    std::vector<double> positions;
    positions.reserve(members.size());
    for (std::size_t member : members) positions.push_back(items[member].absoluteSeconds);
    std::vector<bool> exists;
    const std::vector<double> numbers =
        ComputeMultiCuePlanForSequencePositions(project, sequenceId, positions, firstKind, nextKind,
                                                exists, explicitStart, excludedEventIds);
    for (std::size_t i = 0; i < members.size(); ++i) {
      // The result vectors are read with bounds checks: an item past the end of numbers gets no
      // number, and one past the end of exists counts as new.
      double number = i < numbers.size() ? numbers[i] : kNoNumber;
      if (!std::isnan(number)) {
        // A run that climbs past the top of the range is refused, not offered.
        if (!IsValidCueNumber(number)) return Failed(std::move(plan), kNoAvailableCueNumberText);
        number = ClampCueNumber(number);
      }
      AppendEntry(plan, renumber, items[members[i]], number, i < exists.size() && exists[i]);
    }
  }
  return plan;
}

CueNumberingInputs AssignNumberingInputs(const CueTargetPopoverContext& context) {
  // The four strings are filled by position in the order start chip, start text, step chip, step
  // text. Since all share one type, swapped entries would still compile.
  return {context.assignStartPresetId, context.assignStartText, context.assignStepPresetId,
          context.assignStepText};
}

CueNumberingInputs RenumberNumberingInputs(const CueTargetPopoverContext& context) {
  return {context.renumberStartPresetId, context.renumberStartText, context.renumberStepPresetId,
          context.renumberStepText};
}

MultiTargetCuePlan BuildAssignCreateCuePlan(const ShowProject& project,
                                            const SelectionIdSet& eventIds, std::string_view prefix,
                                            const CueTargetPopoverContext& context,
                                            const PopoverPrimitiveState& state) {
  const std::vector<SelectedEventTimelineItem> events =
      BuildSelectedTargetCapableEvents(project, eventIds, false);
  std::vector<SelectedEventTimelineItem> candidates;
  for (const SelectedEventTimelineItem& item : events) {
    if (item.editable && !item.sequenceId.empty()) candidates.push_back(item);
  }
  if (events.empty()) return Failed({}, kNoTargetCapableSelectedEventsText);
  const int skipped = static_cast<int>(events.size() - candidates.size());
  if (candidates.empty()) {
    MultiTargetCuePlan plan = Failed({}, kNoEditableSelectedTargetEventsText);
    plan.skippedCount = skipped;
    return plan;
  }
  MultiTargetCuePlan plan =
      BuildCuePlanForSequenceItems(project, candidates, EventIdsOf(events), prefix, "assign",
                                   AssignNumberingInputs(context), state);
  plan.skippedCount = skipped;
  return plan;
}

MultiTargetCuePlan BuildRenumberCuePlan(const ShowProject& project, const SelectionIdSet& eventIds,
                                        std::string_view prefix,
                                        const CueTargetPopoverContext& context,
                                        const PopoverPrimitiveState& state) {
  const std::vector<SelectedEventTimelineItem> events =
      BuildSelectedTargetCapableEvents(project, eventIds, false);
  std::vector<SelectedEventTimelineItem> cueItems;
  std::unordered_set<std::string_view> seenCues;
  for (const SelectedEventTimelineItem& item : events) {
    // One item stands for each cue, the earliest event that fires it, because a cue can take only
    // one new number. A second event on the same cue is left out here and therefore counts as
    // skipped.
    if (item.editable && HasTargetCue(item) && seenCues.insert(item.target.cueId).second) {
      cueItems.push_back(item);
    }
  }
  const int skipped = static_cast<int>(events.size() - cueItems.size());
  if (cueItems.empty()) {
    MultiTargetCuePlan plan = Failed({}, kNoEditableTargetCuesToRenumberText);
    plan.skippedCount = skipped;
    return plan;
  }
  MultiTargetCuePlan plan =
      BuildCuePlanForSequenceItems(project, cueItems, EventIdsOf(events), prefix, "renumber",
                                   RenumberNumberingInputs(context), state);
  plan.skippedCount = skipped;

  // Events that fire a renumbered cue only by time order are pinned to its new number.
  std::unordered_map<std::string_view, std::size_t> renumberOfCue;
  for (std::size_t i = 0; i < plan.renumbers.size(); ++i) {
    // The keys view the strings inside plan.renumbers, so that vector must not grow while the map
    // is in use; the loop below appends to assignments only.
    renumberOfCue.emplace(plan.renumbers[i].cueId, i);
  }
  // Walks all collected events rather than cueItems, so events that were left out as repeats are
  // pinned as well: two events deriving one cue that moves to 7 give one renumber and two
  // assignments with 7.
  for (const SelectedEventTimelineItem& item : events) {
    if (!item.editable || !HasTargetCue(item) || item.target.explicitTarget) continue;
    const auto found = renumberOfCue.find(item.target.cueId);
    if (found == renumberOfCue.end()) continue;
    plan.assignments.push_back(
        {item.eventId, item.sequenceId, plan.renumbers[found->second].number});
  }

  if (!plan.ok) return plan;
  std::unordered_set<std::string_view> renumbered;
  for (const PlannedCueRenumber& entry : plan.renumbers) renumbered.insert(entry.cueId);
  std::unordered_map<std::string_view, CueNumberLookup> lookups;
  std::vector<double> collisions;
  for (const PlannedCueRenumber& entry : plan.renumbers) {
    if (!entry.number) continue;
    auto lookup = lookups.find(entry.sequenceId);
    if (lookup == lookups.end()) {
      lookup =
          lookups
              .emplace(entry.sequenceId, CueNumberLookup(FindSequence(project, entry.sequenceId)))
              .first;
    }
    // The cues being renumbered are passed over, so a run may shift onto numbers its own cues hold
    // now. Moving cues 1 and 2 to 2 and 3 while another cue 3 stays put reports only 3.
    const Cue* taken = lookup->second.Find(
        *entry.number, [&](const Cue& cue) { return renumbered.contains(cue.id); });
    if (taken != nullptr) collisions.push_back(taken->number);
  }
  if (!collisions.empty()) {
    plan.ok = false;
    plan.messageStandsAlone = true;
    plan.message = CollisionText(collisions);
  }
  return plan;
}

}  // namespace vlt3
