/*
 * Creates cues in a sequence, one at a time or as a batch, with an allocated id or one given by
 * the caller, and keeps the cue list in number order. A number is validated as given, clamped, and
 * then compared with the cues already there. The forms with a ModelMutationContext reserve the id,
 * insert the cue, publish it with MarkCreated and only then look it up through the context. New
 * cues finally have their target hints rebound. The CreateCue forms refuse a taken number, while
 * the two functions that add at planned numbers select the cue found there and replace the
 * selection.
 */
#include "model/cue_creation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "model/cue_names.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/external_ids.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kPublishFailedText[] = "Unable to publish Cue identity";
constexpr char kSelectSequenceText[] = "Select a Sequence first";

ModelMutationResult Refused(const char* text) { return {false, text}; }

// Compares within kModelEpsilon, so a stored number that is off by a rounding error still counts
// as taken. The callers pass a clamped number, the value that would be stored.
bool HasCueAt(const Sequence& sequence, double number) {
  return std::any_of(sequence.cues.begin(), sequence.cues.end(), [number](const Cue& cue) {
    return std::fabs(cue.number - number) <= kModelEpsilon;
  });
}

// The pointer holds only until the sequence's cues change, so its caller copies the id at once.
Cue* FindCueAt(Sequence& sequence, double number) {
  for (Cue& cue : sequence.cues) {
    if (std::fabs(cue.number - number) <= kModelEpsilon) {
      return &cue;
    }
  }
  return nullptr;
}

// The CreateCueWithId forms pass verbatim as true, the other creators as false.
Cue NewCue(std::string id, double number, const std::string& name, bool verbatim) {
  Cue cue;
  cue.id = std::move(id);
  cue.number = number;
  StoreGeneratedCueNameAsDefault(cue, name, verbatim);
  return cue;
}

// Appends the cue and restores number order; returns the cue at its new place.
Cue* InsertCue(Sequence& sequence, Cue cue) {
  // The id is copied before the cue is moved away. The append may reallocate the list and the sort
  // moves its elements, so the cue has to be found again by id, and pointers to other cues of the
  // sequence taken earlier are no longer good.
  const std::string id = cue.id;
  sequence.cues.push_back(std::move(cue));
  SortSequenceCuesByNumberInternal(sequence);
  return FindCueInSequence(sequence, id);
}

// The checks shared by both forms of CreateCueWithId, after the id itself was accepted.
const char* CheckCueWithId(const Sequence* sequence, double number, const std::string& name) {
  // Comes first because the taken check below dereferences the sequence. The range is tested on
  // the number as given, the taken check on the clamped one.
  if (sequence == nullptr) {
    return "Target Sequence was not found";
  }
  if (!IsValidCueNumber(number)) {
    return kCueNumberRangeText;
  }
  if (!IsValidEntityName(name)) {
    return "Invalid name: use alphanumeric, allowed symbols, single line";
  }
  if (HasCueAt(*sequence, ClampCueNumber(number))) {
    return kCueNumberTakenText;
  }
  return nullptr;
}

const char* CheckExternalCueId(std::string_view cueId) {
  if (cueId.empty()) {
    return "Cue id is required";
  }
  if (!IsAcceptableExternalId(cueId)) {
    return "Cue id must be 1 to 64 bytes without control characters or '|'";
  }
  return nullptr;
}

// Leaves the sequence and the given cues selected and clears tracks, regions and events. The first
// id is also remembered in the sequence; with no ids the remembered cue becomes empty. Callers
// reach this only after their last refusal, so a failed add keeps the old selection.
void SelectCuesOfSequence(SelectionModel& selection, Sequence& sequence,
                          const std::vector<std::string>& cueIds) {
  selection.SetSingle(SelectionEntityKind::kSequence, sequence.id);
  const std::string first = cueIds.empty() ? std::string() : cueIds.front();
  selection.SetSelection(SelectionEntityKind::kCue, SelectionIdSet(cueIds.begin(), cueIds.end()),
                         first, first);
  sequence.rememberedCueId = first;
  selection.Clear(SelectionEntityKind::kTrack);
  selection.Clear(SelectionEntityKind::kRegion);
  selection.Clear(SelectionEntityKind::kEvent);
}

}  // namespace

// Returns null on a refusal. The pointer is good only until the sequence's cues next change. The
// name is not checked here, unlike in the context form, so a caller has to do that first, as the
// clipboard paste does.
Cue* CreateCue(ShowProject& project, std::string_view sequenceId, double number,
               const std::string& name) {
  Sequence* sequence = FindSequence(project, sequenceId);
  if (sequence == nullptr || !IsValidCueNumber(number)) {
    return nullptr;
  }
  const double clamped = ClampCueNumber(number);
  if (HasCueAt(*sequence, clamped)) {
    return nullptr;
  }
  // Taken only after the sequence and number have passed, so a refused request uses up no id.
  std::string id = project.AllocateId("cue");
  if (id.empty()) {
    return nullptr;
  }
  Cue* cue = InsertCue(*sequence, NewCue(std::move(id), clamped, name, false));
  RebindCueTargetHintsForCue(project, sequence->id, *cue);
  return cue;
}

Cue* CreateCue(ShowProject& project, ModelMutationContext& context, std::string_view sequenceId,
               double number, const std::string& name) {
  Sequence* sequence = FindSequence(project, context, sequenceId);
  if (sequence == nullptr || !IsValidCueNumber(number) || !IsValidEntityName(name)) {
    return nullptr;
  }
  const double clamped = ClampCueNumber(number);
  if (HasCueAt(*sequence, clamped)) {
    return nullptr;
  }
  // Copied because the owner's id is needed for the reservation, the publication and the rebinding
  // alike.
  const std::string ownerId = sequence->id;
  std::optional<std::string> id = context.ReserveProductId(ProductObjectKind::kCue, ownerId);
  if (!id) {
    return nullptr;
  }
  // The cue has to be in the sequence before MarkCreated runs, since that call is given the
  // project and the id but not the cue itself. InsertCue's pointer is dropped in favour of the
  // lookup after publication.
  InsertCue(*sequence, NewCue(*id, clamped, name, false));
  if (!context.MarkCreated(project, *id, ProductObjectKind::kCue, ownerId)) {
    return nullptr;
  }
  Cue* cue = FindCue(project, context, *id);
  // A failed lookup skips the rebinding and passes the null on to the caller.
  if (cue != nullptr) {
    RebindCueTargetHintsForCue(project, ownerId, *cue);
  }
  return cue;
}

// Nothing in the project changes until the id, the sequence, the number and the name have all been
// accepted.
ModelMutationResult CreateCueWithId(ShowProject& project, std::string_view sequenceId,
                                    std::string_view cueId, double number,
                                    const std::string& name) {
  if (const char* refusal = CheckExternalCueId(cueId)) {
    return Refused(refusal);
  }
  // Any record, not only cues: an id shared by two records breaks every lookup by id.
  if (IsIdUsedByAnyRecord(project, cueId)) {
    return Refused("Cue id already exists");
  }
  Sequence* sequence = FindSequence(project, sequenceId);
  if (const char* refusal = CheckCueWithId(sequence, number, name)) {
    return Refused(refusal);
  }
  // The id was shown to be unused just above, so the lookup inside InsertCue can only find this
  // new cue.
  Cue* cue = InsertCue(*sequence, NewCue(std::string(cueId), ClampCueNumber(number), name, true));
  RebindCueTargetHintsForCue(project, sequence->id, *cue);
  return {true, {}};
}

ModelMutationResult CreateCueWithId(ShowProject& project, ModelMutationContext& context,
                                    std::string_view sequenceId, std::string_view cueId,
                                    double number, const std::string& name) {
  if (const char* refusal = CheckExternalCueId(cueId)) {
    return Refused(refusal);
  }
  constexpr char kCollisionText[] = "Cue id collides with a reserved Product identity";
  // Asked before the reservation, so a collision found here reserves nothing.
  if (IsIdUsedByUnindexedRecord(project, cueId)) {
    return Refused(kCollisionText);
  }
  // A free id goes on to creation. A live one returns the default result without a refusal text,
  // before the number and name are looked at, so asking again for the same cue is not an error.
  // The other classes are refused as collisions.
  switch (context.ReserveExactProductId(cueId, ProductObjectKind::kCue, sequenceId)) {
    case ProductIdentityClass::kFree:
      break;
    case ProductIdentityClass::kLive:
      return {};
    default:
      return Refused(kCollisionText);
  }
  Sequence* sequence = FindSequence(project, context, sequenceId);
  if (const char* refusal = CheckCueWithId(sequence, number, name)) {
    return Refused(refusal);
  }
  const std::string ownerId = sequence->id;
  InsertCue(*sequence, NewCue(std::string(cueId), ClampCueNumber(number), name, true));
  if (!context.MarkCreated(project, cueId, ProductObjectKind::kCue, ownerId)) {
    return Refused(kPublishFailedText);
  }
  if (const Cue* cue = FindCue(project, context, cueId)) {
    RebindCueTargetHintsForCue(project, ownerId, *cue);
  }
  return {true, {}};
}

// A taken number is not an error here: the cue standing there is selected and keeps its name and
// other fields.
CueAddResult AddCueAtPlannedNumber(ShowProject& project, ModelMutationContext& context,
                                   SelectionModel& selection, std::string_view sequenceId,
                                   double number) {
  CueAddResult result;
  result.sequenceId = std::string(sequenceId);
  Sequence* sequence = FindSequence(project, context, sequenceId);
  if (sequence == nullptr) {
    result.message = kSelectSequenceText;
    return result;
  }
  if (!IsValidCueNumber(number)) {
    result.message = kCueNumberRangeText;
    return result;
  }
  const double clamped = ClampCueNumber(number);
  std::string cueId;
  if (const Cue* existing = FindCueAt(*sequence, clamped)) {
    cueId = existing->id;
  } else {
    const Cue* created =
        CreateCue(project, context, sequenceId, clamped, GetCueDefaultDisplayName(clamped));
    if (created == nullptr) {
      result.message = "Couldn't create a cue";
      return result;
    }
    cueId = created->id;
    // Set only when a cue was made; merely selecting an existing one leaves changed false although
    // the selection is replaced.
    result.changed = true;
    result.created = true;
  }
  result.cueId = cueId;
  result.cueNumber = clamped;
  SelectCuesOfSequence(selection, *sequence, {cueId});
  result.message =
      std::string(result.created ? "Added cue " : "Selected cue ") + FormatCueNumber(clamped);
  return result;
}

// Works in phases: sort the numbers into existing and missing, reserve ids for the missing ones,
// append and sort, publish, rebind, then select. The numbers are all checked and the ids reserved
// before the sequence is touched, so a refusal up to there leaves its cues as they were.
CueMultiAddResult AddMultipleCuesAtPlannedNumbers(ShowProject& project,
                                                  ModelMutationContext& context,
                                                  SelectionModel& selection,
                                                  std::string_view sequenceId,
                                                  const std::vector<double>& numbers) {
  CueMultiAddResult result;
  result.sequenceId = std::string(sequenceId);
  Sequence* sequence = FindSequence(project, context, sequenceId);
  if (sequence == nullptr) {
    result.message = kSelectSequenceText;
    return result;
  }
  if (numbers.empty()) {
    result.message = "Choose cue numbers";
    return result;
  }
  // Clamped numbers have three decimals, so equal numbers compare exactly.
  std::map<double, std::string> cueAtNumber;
  // The keys are clamped in the same way as the requested numbers, so the two can be compared. If
  // two cues share a clamped number, try_emplace keeps the first, the one FindCueAt would come to
  // first as well.
  for (const Cue& cue : sequence->cues) {
    cueAtNumber.try_emplace(ClampCueNumber(cue.number), cue.id);
  }
  std::vector<double> planned;
  std::set<double> plannedSet;
  for (const double number : numbers) {
    if (!IsValidCueNumber(number)) {
      result.message = kCueNumberRangeText;
      return result;
    }
    const double clamped = ClampCueNumber(number);
    // Drops numbers that have a cue and repeats within the request. With a cue at 2 and the
    // request 1, 2, 3, 3, planned becomes 1, 3, and the final selection holds the cues at 1, 2 and
    // 3.
    if (!cueAtNumber.contains(clamped) && plannedSet.insert(clamped).second) {
      planned.push_back(clamped);
    }
  }
  const std::string ownerId = sequence->id;
  const std::vector<ProductIdentityReservation> reservations(
      planned.size(), ProductIdentityReservation{ProductObjectKind::kCue, ownerId, {}});
  const std::optional<std::vector<std::string>> ids = context.ReserveProductIds(reservations);
  // Id i goes to planned number i below, so the counts have to agree.
  if (!ids || ids->size() != planned.size()) {
    result.message = "Couldn't reserve Product ids";
    return result;
  }
  // Appends without sorting, so that one sort after the loop serves the whole batch.
  for (std::size_t i = 0; i < planned.size(); ++i) {
    sequence->cues.push_back(
        NewCue((*ids)[i], planned[i], GetCueDefaultDisplayName(planned[i]), false));
    // Gives the new number its entry, which the selection loop at the end relies on.
    cueAtNumber.emplace(planned[i], (*ids)[i]);
    result.addedCueIds.push_back((*ids)[i]);
  }
  if (!planned.empty()) {
    SortSequenceCuesByNumberInternal(*sequence);
    if (!context.MarkCreatedTogether(project, result.addedCueIds, ProductObjectKind::kCue,
                                     ownerId)) {
      result.message = kPublishFailedText;
      return result;
    }
    // The pointers are gathered only now because the appends and the sort above move cues about in
    // memory. The whole batch is then rebound in one call.
    std::vector<const Cue*> added;
    for (const std::string& id : result.addedCueIds) {
      if (const Cue* cue = FindCue(project, context, id)) {
        added.push_back(cue);
      }
    }
    RebindCueTargetHintsForCues(project, ownerId, added);
    result.changed = true;
  }
  // Walks the request rather than the sequence, so the ids come in the order asked for and the
  // first requested cue is the one remembered. at() finds each number, since it either had a cue
  // or was planned and added above.
  std::set<std::string> seen;
  for (const double number : numbers) {
    const std::string& id = cueAtNumber.at(ClampCueNumber(number));
    if (seen.insert(id).second) {
      result.selectedCueIds.push_back(id);
    }
  }
  SelectCuesOfSequence(selection, *sequence, result.selectedCueIds);
  result.message = result.changed ? "Added cues" : "Selected existing cues";
  return result;
}

}  // namespace vlt3
