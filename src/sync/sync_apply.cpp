/*
 * Applies a peer's change tree to a copy of the show and forms the answer for that peer.
 * ApplySyncBuffer first checks that the request continues the peer's stored mailbox, then lets
 * Applier walk the rows and edit the copy. A row's edit counts only where its left side still
 * matches the model, so a change made meanwhile on this side is kept. The projections before and
 * after the walk yield the answer, the change flags and the need for a full section. The given
 * show is not touched: the caller receives the edited copy with the new mailbox in it.
 */
#include "sync/sync_apply.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/cue_creation.h"
#include "model/cue_deletion.h"
#include "model/cue_edits.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/editability.h"
#include "model/event_deletion.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/product_identity_index.h"
#include "model/property_edits.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/track_sequence_binding.h"
#include "model/validation_policies.h"
#include "persistence/project_state_codec.h"
#include "sync/apply_response.h"
#include "sync/model_projection.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

// The highest cue number, 9999.999, in thousandths.
constexpr std::int64_t kMaxCueThousandths = 9999999;
// Slot 0 holds the presence and field k sits in slot k + 1, so this is a track's second field, its
// sequence id.
constexpr std::size_t kTrackSequenceSlot = 2;

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsRandomText(std::string_view text) {
  return text.size() == kProductIdLength && std::all_of(text.begin(), text.end(), IsAlnum);
}

ProductObjectKind ProductKindOf(SyncNodeKind kind) {
  // Converts by number, so both enums must give the same value to the same kind.
  return static_cast<ProductObjectKind>(static_cast<std::int32_t>(kind));
}

// Rounds instead of cutting off: 1.001 * 1000 may land just under 1001 and must still give 1001.
// Numbers compared as these integers are equal exactly when they agree to three decimals.
std::int64_t Thousandths(double number) { return std::llround(number * 1000.0); }

SyncAtom TextAtom(const std::string& text) {
  return text.empty() ? SyncAtom::Of(SyncAtomKind::kEmpty) : SyncAtom::Value(text);
}

SyncAtom NumberAtom(double value, int decimals) {
  return SyncAtom::Value(CanonicalNumber(value, decimals));
}

// True when the slot exists and has a right side, that is, when the row asks for a new value
// there. A row may have fewer slots than its kind has fields.
bool HasRight(const SyncTreeNode& node, std::size_t slot) {
  return slot < node.slots.size() && node.slots[slot].IsChange() && node.slots[slot].second;
}

// One wanted cue move, in thousandths. `oldNumber` is where the cue stands now and follows it when
// it is parked; `stale` marks an edit that must not run, which also stops the edits tied to it.
struct CueNumberEdit {
  std::string cueId;
  std::int64_t oldNumber = 0;
  std::int64_t newNumber = 0;
  bool stale = false;
};

// Walks the change rows depth first and edits the candidate through the context's index. Some work
// is left to the caller: after the walk it reads MovedEvents and Retired and finishes both for the
// whole show at once. Both references must outlive the object, and the context must belong to this
// same candidate.
class Applier {
 public:
  Applier(ShowProject& candidate, ModelMutationContext& context)
      : candidate_(candidate), context_(context) {}

  void Walk(const std::vector<SyncTreeNode>& nodes, const std::string& parent) {
    for (const SyncTreeNode& node : nodes) Visit(node, parent);
  }

  const std::vector<std::pair<std::string, std::string>>& Retired() const { return retired_; }
  // Moves that left the other events' native region memberships to one refresh after the walk.
  bool MovedEvents() const { return movedEvents_; }

 private:
  ProductIdentityClass Classify(const SyncTreeNode& node, const std::string& parent) const {
    return context_.Classify(node.identity, ProductKindOf(node.kind), parent);
  }

  void Visit(const SyncTreeNode& node, const std::string& parent) {
    // An id is judged together with its kind and parent. Only one that is free or live in this
    // very place goes on; any other row is dropped with all its children.
    ProductIdentityClass cls = Classify(node, parent);
    if (cls != ProductIdentityClass::kFree && cls != ProductIdentityClass::kLive) return;
    // A row without slots changes nothing itself and only leads to its children, so its object
    // must already exist.
    if (node.slots.empty()) {
      if (cls != ProductIdentityClass::kLive) return;
      Tail(node);
      return;
    }
    bool created = false;
    const SyncSlot& presence = node.slots[0];
    if (!presence.IsChange() || !presence.second) {
      if (cls != ProductIdentityClass::kLive) return;
    } else {
      const SyncAtom& right = *presence.second;
      // A pause takes the whole row out, children included: nothing under the timecode is applied.
      if (node.kind == SyncNodeKind::kTimecode && right.kind == SyncAtomKind::kPaused) return;
      const SyncAtom model = SyncAtom::Of(cls == ProductIdentityClass::kLive ? SyncAtomKind::kObject
                                                                             : SyncAtomKind::kNull);
      // The left side must state what the model holds now: object for a live id, null for a free
      // one. So null|object creates a free id and object|null deletes a live one. With a wrong
      // left side a free id ends here, while a live one keeps its object and still has its fields
      // looked at.
      const bool leftMatches = presence.atom == model;
      if (right.kind == SyncAtomKind::kNull && cls == ProductIdentityClass::kLive && leftMatches) {
        // An event goes with its track's other deletions; it takes no further edit, as a
        // retired id would not.
        if (Delete(node, parent)) return;
      } else if (right.kind == SyncAtomKind::kObject && cls == ProductIdentityClass::kFree &&
                 leftMatches) {
        Create(node, parent);
        created = true;
      } else if (cls != ProductIdentityClass::kLive) {
        return;
      }
      // Asked again because the step above may have deleted the object, or may have refused to
      // create it. An object that survived a deletion request, such as a timecode, goes on to its
      // fields.
      if (Classify(node, parent) != ProductIdentityClass::kLive) return;
      created = created && cls == ProductIdentityClass::kFree;
    }
    // Fields come before children: a track's new sequence id must be set before Tail decides
    // whether its events are walked.
    FieldPass(node, created);
    Tail(node);
  }

  // True when the deletion waits for the end of the track's rows.
  bool Delete(const SyncTreeNode& node, const std::string& parent) {
    switch (node.kind) {
      case SyncNodeKind::kCue:
        DeleteCueById(candidate_, context_, node.identity);
        break;
      case SyncNodeKind::kEvent: {
        // What the single deletion would refuse stays, and takes the row's other cells.
        const Event* event = FindEvent(candidate_, context_, node.identity);
        if (event == nullptr ||
            !IsIndexedEventEditable(candidate_, context_, node.identity, nullptr)) {
          return false;
        }
        // The event stays in the model until FlushDeletions, so later rows of the track still find
        // it. Its cue id is copied now, as it is needed once the event is gone.
        pendingDeletions_.emplace_back(node.identity, event->cueId);
        pendingTrack_ = parent;
        return true;
      }
      case SyncNodeKind::kTrack:
        // As for the user's own deletion: a locked or disabled track (or timecode) keeps its
        // events, which the peer could not delete one by one either.
        if (IsTrackEditableForNormalEdit(candidate_, node.identity)) {
          DeleteTrackById(candidate_, context_, node.identity);
        }
        break;
      default:
        break;  // timecodes and sequences stay
    }
    return false;
  }

  // The track's events deleted by its rows leave it in one pass, and the index takes them out
  // once: one at a time, each would shift and re-index the rest of the track.
  void FlushDeletions() {
    if (pendingDeletions_.empty()) return;
    TimecodeTrack* track = FindTrack(candidate_, context_, pendingTrack_);
    std::vector<std::string> ids;
    ids.reserve(pendingDeletions_.size());
    // These views point into `pendingDeletions_`, which is therefore cleared only at the very end.
    std::unordered_set<std::string_view> doomed;
    doomed.reserve(pendingDeletions_.size());
    for (const auto& [id, cueId] : pendingDeletions_) {
      ids.push_back(id);
      doomed.insert(id);
    }
    if (track != nullptr) {
      std::erase_if(track->events, [&](const Event& event) { return doomed.count(event.id) != 0; });
    }
    for (const auto& [id, cueId] : pendingDeletions_) {
      candidate_.selection.Remove(SelectionEntityKind::kEvent, id);
      // An event that had a cue is noted, so that RetireCueMadeForEvent can look at that cue after
      // the walk.
      if (!cueId.empty()) retired_.emplace_back(id, cueId);
    }
    context_.MarkDeletedTogether(candidate_, ids, ProductObjectKind::kEvent, pendingTrack_);
    pendingDeletions_.clear();
  }

  void Create(const SyncTreeNode& node, const std::string& parent) {
    // Only ids of the product form: anything else could collide with ids the model makes.
    if (!IsPeerCreatableId(node.identity)) return;
    switch (node.kind) {
      case SyncNodeKind::kTimecode:
        // New objects start with placeholder values; the row's own values follow in FieldPass,
        // which does not check left sides for a created object.
        CreateTimecodeWithId(candidate_, context_, node.identity, "", 0);
        break;
      case SyncNodeKind::kTrack:
        CreateTrackWithId(candidate_, context_, parent, node.identity, "", "");
        break;
      case SyncNodeKind::kEvent:
        AddEventWithId(candidate_, context_, parent, node.identity, 0, "Empty", "");
        break;
      case SyncNodeKind::kSequence:
        CreateSequenceWithId(candidate_, context_, node.identity, "");
        break;
      case SyncNodeKind::kCue: {
        // A cue needs its number at creation, unlike the other fields. A stated number that cannot
        // be read, or one outside the valid range, creates nothing, and Visit then drops the row
        // because the id is still not live.
        double number = 0;
        const std::size_t slot = 1;
        if (HasRight(node, slot) && node.slots[slot].second->kind == SyncAtomKind::kValue) {
          if (!ReadCanonicalNumber(node.slots[slot].second->text, 3, number)) return;
        } else {
          number = FirstFreeNumber(parent);
        }
        if (!IsValidCueNumber(number)) return;
        CreateCueWithId(candidate_, context_, parent, node.identity, number, "");
        break;
      }
    }
  }

  // Finds the lowest unused thousandth: with 0.001 and 0.002 taken it gives 0.003. Numbers are
  // compared as canonical text, so two that differ only beyond the third decimal count as one. The
  // search stops at 9999.999, and an unknown sequence gives 0.001.
  double FirstFreeNumber(const std::string& sequenceId) const {
    const Sequence* sequence = FindSequence(candidate_, context_, sequenceId);
    if (sequence == nullptr) return 0.001;
    std::set<std::string> taken;
    for (const Cue& cue : sequence->cues) taken.insert(CanonicalNumber(cue.number, 3));
    std::int64_t candidate = 1;
    while (candidate < kMaxCueThousandths &&
           taken.count(CanonicalNumber(static_cast<double>(candidate) / 1000.0, 3)) != 0) {
      ++candidate;
    }
    return static_cast<double>(candidate) / 1000.0;
  }

  // Gives a field's model value as an atom that can be compared with a row's left side. Decimals
  // count: a position is written with two and a cue number with three, so a left side written
  // otherwise would not match. No value means the object is gone or the field is unknown, and the
  // caller skips it.
  std::optional<SyncAtom> CurrentAtom(const SyncTreeNode& node, const std::string& field) const {
    const std::string& id = node.identity;
    switch (node.kind) {
      case SyncNodeKind::kTimecode: {
        const Timecode* timecode = FindTimecode(candidate_, context_, id);
        if (timecode == nullptr) return std::nullopt;
        if (field == "name") return TextAtom(timecode->name);
        if (field == "offset") return NumberAtom(timecode->offsetSeconds, 2);
        return std::nullopt;
      }
      case SyncNodeKind::kTrack: {
        const TimecodeTrack* track = FindTrack(candidate_, context_, id);
        if (track == nullptr) return std::nullopt;
        if (field == "name") return TextAtom(track->name);
        if (field == "sequenceId") return TextAtom(track->sequenceId);
        return std::nullopt;
      }
      case SyncNodeKind::kEvent: {
        const Event* event = FindEvent(candidate_, context_, id);
        if (event == nullptr) return std::nullopt;
        if (field == "position") return NumberAtom(event->positionSeconds, 2);
        if (field == "token") return TextAtom(event->token);
        if (field == "cueId") return TextAtom(event->cueId);
        if (field == "fadeOverwrite") return NumberAtom(event->fadeOverwrite, 2);
        return std::nullopt;
      }
      case SyncNodeKind::kSequence: {
        const Sequence* sequence = FindSequence(candidate_, context_, id);
        if (sequence == nullptr) return std::nullopt;
        if (field == "name") return TextAtom(sequence->name);
        return std::nullopt;
      }
      case SyncNodeKind::kCue: {
        const Cue* cue = FindCue(candidate_, context_, id);
        if (cue == nullptr) return std::nullopt;
        const SyncAtom empty = SyncAtom::Of(SyncAtomKind::kEmpty);
        // The two fade times count as authored together, and so do the two delays: if only the
        // fade is authored, the fade-out still reads as a number, not as empty.
        const bool fades = IsCueFadeAuthored(*cue) || IsCueFadeOutAuthored(*cue);
        const bool delays = IsCueDelayAuthored(*cue) || IsCueDelayOutAuthored(*cue);
        if (field == "cueNumber") return NumberAtom(cue->number, 3);
        if (field == "name") return TextAtom(cue->name);
        if (field == "fade") return fades ? NumberAtom(cue->fade, 2) : empty;
        if (field == "fadeOut") return fades ? NumberAtom(cue->fadeOut, 2) : empty;
        if (field == "delay") return delays ? NumberAtom(cue->delay, 2) : empty;
        if (field == "delayOut") return delays ? NumberAtom(cue->delayOut, 2) : empty;
        if (field == "trigger") {
          return SyncAtom::Value(std::to_string(static_cast<int>(cue->trigger)));
        }
        if (field == "followTime") return NumberAtom(cue->followTime, 2);
        if (field == "command") return TextAtom(cue->command);
        if (field == "notes") return TextAtom(cue->notes);
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  void FieldPass(const SyncTreeNode& node, bool created) {
    const std::vector<std::string>& names = FieldNames(node.kind);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (!HasRight(node, k + 1)) continue;
      const SyncSlot& slot = node.slots[k + 1];
      const std::optional<SyncAtom> current = CurrentAtom(node, names[k]);
      if (!current) continue;
      // Applies the edit only if the model still holds what the peer saw. For a name edit A|B, a
      // model that now says C keeps C. A created object has no earlier value to compare, so its
      // left sides are ignored.
      if (!created && !(*current == slot.atom)) continue;
      const SyncAtom& right = *slot.second;
      // Any right side other than a value becomes empty text and the number 0, which is how a peer
      // clears a name or resets a time. `isNumber` tells a stated 0 from that fallback.
      const std::string text = right.kind == SyncAtomKind::kValue ? right.text : std::string();
      double number = 0;
      const bool isNumber =
          right.kind == SyncAtomKind::kValue && ReadCanonicalNumber(right.text, 3, number);
      if (!isNumber) number = 0;
      Set(node, names[k], text, number, isNumber);
    }
  }

  // Hands one field to its model setter. Refusals are mostly not looked at here: the answer is
  // formed from the model as it stands after the walk, whatever each setter did.
  void Set(const SyncTreeNode& node, const std::string& field, const std::string& text,
           double number, bool isNumber) {
    const std::string& id = node.identity;
    switch (node.kind) {
      case SyncNodeKind::kTimecode:
        if (field == "name") SetTimecodeName(candidate_, context_, id, text);
        if (field == "offset")
          SetTimecodeOffsetPreserveLocalContent(candidate_, context_, id, number);
        return;
      case SyncNodeKind::kTrack:
        if (field == "name") SetTrackName(candidate_, context_, id, text);
        if (field == "sequenceId") SetTrackSequenceId(candidate_, context_, id, text);
        return;
      case SyncNodeKind::kEvent:
        if (field == "position") {
          if (SetEventPositionInBatch(candidate_, context_, id, number).error.empty()) {
            movedEvents_ = true;
          }
        }
        if (field == "token") SetEventToken(candidate_, context_, id, text);
        if (field == "fadeOverwrite") SetEventFadeOverride(candidate_, context_, id, number);
        if (field == "cueId") {
          // The old cue id is copied before the edit overwrites it. Only a real change away from a
          // cue puts that cue on the retired list.
          const Event* event = FindEvent(candidate_, context_, id);
          const std::string old = event != nullptr ? event->cueId : std::string();
          const ModelMutationResult result = text.empty()
                                                 ? ClearEventTarget(candidate_, context_, id)
                                                 : SetEventCueId(candidate_, context_, id, text);
          if (result.changed && !old.empty() && old != text) retired_.emplace_back(id, old);
        }
        return;
      case SyncNodeKind::kSequence:
        if (field == "name") SetSequenceName(candidate_, context_, id, text);
        return;
      case SyncNodeKind::kCue:
        if (field == "cueNumber") {
          // RenumberCues has already dealt with this cue, moved or refused; setting the number
          // here would get around its conflict checks.
          if (renumbered_.count(id) == 0) SetCueNumber(candidate_, context_, id, number);
        } else if (field == "name") {
          SetCueName(candidate_, context_, id, text);
        } else if (field == "fade") {
          SetCueFade(candidate_, context_, id, number);
        } else if (field == "fadeOut") {
          SetCueFadeOut(candidate_, context_, id, number);
        } else if (field == "delay") {
          SetCueDelay(candidate_, context_, id, number);
        } else if (field == "delayOut") {
          SetCueDelayOut(candidate_, context_, id, number);
        } else if (field == "trigger") {
          // Only the three triggers the model knows; any other number is refused whole.
          if (isNumber && (number == 0 || number == 1 || number == 2)) {
            SetCueTrigger(candidate_, context_, id,
                          static_cast<CueTrigger>(static_cast<int>(number)));
          }
        } else if (field == "followTime") {
          SetCueFollowTime(candidate_, context_, id, number);
        } else if (field == "command") {
          SetCueCommand(candidate_, context_, id, text);
        } else if (field == "notes") {
          SetCueNotes(candidate_, context_, id, text);
        }
        return;
    }
  }

  // Continues below a live node. The events of a track without a sequence are not walked.
  void Tail(const SyncTreeNode& node) {
    if (node.kind == SyncNodeKind::kTrack) {
      const TimecodeTrack* track = FindTrack(candidate_, context_, node.identity);
      if (track == nullptr || track->sequenceId.empty()) return;
    }
    // Existing cues move before the children are walked, so a cue created there can take a number
    // that a move has just freed.
    if (node.kind == SyncNodeKind::kSequence) RenumberCues(node);
    Walk(node.children, node.identity);
    // Runs before the walk leaves this track, as `pendingTrack_` remembers only one.
    if (node.kind == SyncNodeKind::kTrack) FlushDeletions();
  }

  // Moves the sequence's cues as one plan, because cues may want each other's numbers. Edits that
  // depend on one another form a group, and a group with one impossible edit stays put as a whole.
  // The rest run in an order in which each target is free. For a swap of A at 1 and B at 2, A is
  // parked on 0.001, B takes 1 and A then takes 2.
  void RenumberCues(const SyncTreeNode& sequenceNode) {
    std::map<std::int64_t, std::string> occupied;
    if (const Sequence* sequence = FindSequence(candidate_, context_, sequenceNode.identity)) {
      for (const Cue& cue : sequence->cues) occupied[Thousandths(cue.number)] = cue.id;
    }
    std::map<std::string, CueNumberEdit> edits;  // cue-id order
    constexpr std::size_t kNumberSlot = 1;
    for (const SyncTreeNode& child : sequenceNode.children) {
      if (child.kind != SyncNodeKind::kCue || !HasRight(child, kNumberSlot)) continue;
      const SyncSlot& slot = child.slots[kNumberSlot];
      if (slot.second->kind != SyncAtomKind::kValue) continue;
      // A cue the model holds in another sequence is none of this row's business.
      if (Classify(child, sequenceNode.identity) != ProductIdentityClass::kLive) continue;
      const Cue* cue = FindCue(candidate_, context_, child.identity);
      if (cue == nullptr) continue;
      // Recorded even if the edit turns out to be stale or blocked, so that FieldPass does not try
      // it alone later.
      renumbered_.insert(child.identity);
      // If a cue is named twice, its first row counts.
      if (edits.count(child.identity) != 0) continue;
      CueNumberEdit edit;
      edit.cueId = child.identity;
      edit.oldNumber = Thousandths(cue->number);
      double wanted = 0;
      const bool readable = ReadCanonicalNumber(slot.second->text, 3, wanted);
      edit.newNumber = readable ? Thousandths(wanted) : 0;
      // Stale covers a left side that is no longer the cue's number and a target that is
      // unreadable, out of range or not in canonical form.
      edit.stale = slot.atom.kind != SyncAtomKind::kValue ||
                   slot.atom.text != CanonicalNumber(cue->number, 3) || !readable ||
                   !IsValidCueNumber(wanted) || edit.newNumber < 1 ||
                   edit.newNumber > kMaxCueThousandths ||
                   slot.second->text != CanonicalNumber(wanted, 3);
      edits.emplace(edit.cueId, edit);
    }
    if (edits.empty()) return;

    // Groups are kept as a union-find forest: each id points towards its group's root, and joining
    // links two roots. The step limit in `root` keeps a faulty chain from looping forever.
    std::map<std::string, std::string> parent;
    for (const auto& [id, edit] : edits) parent[id] = id;
    const auto root = [&](std::string id) {
      for (std::size_t guard = 0; guard <= parent.size() && parent[id] != id; ++guard) {
        id = parent[id];
      }
      return id;
    };
    const auto join = [&](const std::string& a, const std::string& b) {
      const std::string ra = root(a);
      const std::string rb = root(b);
      if (ra != rb) parent[ra] = rb;
    };
    std::map<std::int64_t, std::vector<std::string>> byTarget;
    for (const auto& [id, edit] : edits) {
      byTarget[edit.newNumber].push_back(id);
      const auto holder = occupied.find(edit.newNumber);
      // An edit that wants the number of another moving cue depends on that move, so the two share
      // a group.
      if (holder != occupied.end() && holder->second != id && edits.count(holder->second) != 0) {
        join(id, holder->second);
      }
    }
    std::set<std::string> blockedRoots;
    // Two cues cannot get the same number. If A and B both ask for 5, their groups are merged and
    // neither moves.
    for (const auto& [number, ids] : byTarget) {
      if (ids.size() < 2) continue;
      for (std::size_t i = 1; i < ids.size(); ++i) join(ids[i], ids[0]);
      blockedRoots.insert(ids[0]);  // resolved to a root below
    }
    std::set<std::string> blockedMembers(blockedRoots.begin(), blockedRoots.end());
    for (const auto& [id, edit] : edits) {
      if (edit.stale) blockedMembers.insert(id);
      const auto holder = occupied.find(edit.newNumber);
      // The target belongs to a cue that no row moves, so it will not become free.
      if (holder != occupied.end() && holder->second != id && edits.count(holder->second) == 0) {
        blockedMembers.insert(id);
      }
    }
    std::set<std::string> blocked;
    // Roots are looked up only now, after the last join, as an earlier root may since have gone
    // under another. With A going 1 to 2, B going 2 to 3 and 3 held by an unmoved cue, B is
    // blocked and A with it.
    for (const std::string& id : blockedMembers) blocked.insert(root(id));
    std::vector<CueNumberEdit> pending;
    for (const auto& [id, edit] : edits) {
      if (blocked.count(root(id)) == 0) pending.push_back(edit);
    }

    // A parked cue would take the events waiting for a cue of its parking number.
    std::set<std::int64_t> awaited;
    for (const Timecode& timecode : candidate_.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        if (track.sequenceId != sequenceNode.identity) continue;
        for (const Event& event : track.events) {
          if (event.cueId.empty() && event.cue_target_hint &&
              event.cue_target_hint->sequenceId == sequenceNode.identity) {
            awaited.insert(Thousandths(event.cue_target_hint->cueNumber));
          }
        }
      }
    }

    // Each round either retires an edit or frees a number, so this bound is never reached; it
    // only keeps a model fault from spinning the UI thread.
    std::size_t rounds = 4 * edits.size() + 4;
    while (!pending.empty() && rounds-- > 0) {
      auto ready = pending.end();
      for (auto it = pending.begin(); it != pending.end(); ++it) {
        // An edit can run when its target is free or already held by the cue itself.
        const auto holder = occupied.find(it->newNumber);
        if (holder == occupied.end() || holder->second == it->cueId) {
          ready = it;
          break;
        }
      }
      if (occupied.empty()) ready = pending.begin();
      if (ready != pending.end()) {
        const Cue* cue = FindCue(candidate_, context_, ready->cueId);
        // Runs only if the cue still has the number the plan expects; otherwise the edit is
        // dropped.
        if (cue != nullptr && Thousandths(cue->number) == ready->oldNumber) {
          const bool changed = SetCueNumber(candidate_, context_, ready->cueId,
                                            static_cast<double>(ready->newNumber) / 1000.0)
                                   .changed;
          // Setting a cue to the number it already has reports no change but still counts as done.
          // After a refused move the table keeps the old number, as the cue has not left it.
          if (changed || ready->oldNumber == ready->newNumber) {
            occupied.erase(ready->oldNumber);
            occupied[ready->newNumber] = ready->cueId;
          }
        }
        pending.erase(ready);
        continue;
      }
      // A cycle: park the first cue on the lowest free thousandth.
      std::int64_t parking = 1;
      while (occupied.count(parking) != 0 || awaited.count(parking) != 0) ++parking;
      if (parking > kMaxCueThousandths) break;
      CueNumberEdit& first = pending.front();
      if (!SetCueNumber(candidate_, context_, first.cueId, static_cast<double>(parking) / 1000.0)
               .changed) {
        pending.erase(pending.begin());
        continue;
      }
      occupied.erase(first.oldNumber);
      occupied[parking] = first.cueId;
      // The edit stays pending with its new starting point. Its former number is now free, so the
      // edit waiting for that number can run in a later round.
      first.oldNumber = parking;
    }
  }

  ShowProject& candidate_;
  // The context's id index must follow each edit, so the model is changed through functions that
  // take both.
  ModelMutationContext& context_;
  // Cues whose number edit RenumberCues has already decided.
  std::set<std::string> renumbered_;
  // Pairs of event id and the cue it no longer targets, in the order they arose.
  std::vector<std::pair<std::string, std::string>> retired_;
  // The events of `pendingTrack_` its rows delete, with the cue each targeted.
  std::vector<std::pair<std::string, std::string>> pendingDeletions_;
  std::string pendingTrack_;
  bool movedEvents_ = false;
};

// The only head a peer without a mailbox may present: its own id, counter 0 and no keys.
bool IsEmptyHeadOf(const SyncAppliedHead& head, const std::string& peerId) {
  return head.peerId == peerId && head.appliedCounter == 0 && !head.generationKey &&
         !head.resultKey;
}

// Tracks and sequences sit at fixed depths (timecode > track, sequence at the top), so two
// hashed walks replace flattening both trees.
bool BootstrapRequired(const ShowProject& product, const std::vector<SyncTreeNode>& before,
                       const std::vector<SyncTreeNode>& after) {
  // Maps each track to its former sequence atom. Keys and pointers refer into `before`, which
  // stays unchanged during the call.
  std::unordered_map<std::string_view, const SyncAtom*> boundBefore;
  std::unordered_set<std::string_view> sequencesBefore;
  for (const SyncTreeNode& root : before) {
    if (root.kind == SyncNodeKind::kSequence) sequencesBefore.insert(root.identity);
    if (root.kind != SyncNodeKind::kTimecode) continue;
    for (const SyncTreeNode& track : root.children) {
      if (track.kind != SyncNodeKind::kTrack || track.slots.size() <= kTrackSequenceSlot) continue;
      boundBefore.emplace(track.identity, &track.slots[kTrackSequenceSlot].atom);
    }
  }
  for (const SyncTreeNode& root : after) {
    if (root.kind != SyncNodeKind::kTimecode) continue;
    for (const SyncTreeNode& track : root.children) {
      if (track.kind != SyncNodeKind::kTrack || track.slots.size() <= kTrackSequenceSlot) continue;
      const auto old = boundBefore.find(track.identity);
      if (old == boundBefore.end()) continue;
      const SyncAtom& now = track.slots[kTrackSequenceSlot].atom;
      // A track that existed before and is now bound to another sequence needs a BOOTSTRAP.
      // Unbinding does not, and a new track is passed over.
      if (!(now == *old->second) && now.kind != SyncAtomKind::kEmpty) return true;
    }
  }
  for (const SyncTreeNode& root : after) {
    // A sequence that is new to the projection but already in the original show has just come into
    // view, with content its projection did not carry before. One created by this request is not
    // in `product` and does not count.
    if (root.kind == SyncNodeKind::kSequence && sequencesBefore.count(root.identity) == 0 &&
        FindSequence(product, root.identity) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsExactHead(const SyncAppliedHead& head, const std::string& peerId,
                 const Release4PeerMailbox& mailbox) {
  return head == MailboxHead(peerId, mailbox);
}

// Accepts the product form, kProductIdLength letters or digits, alone or followed by a dash and a
// number from 1 to 999999999. So a suffix of -12 passes, while -0 or a bare dash does not.
bool IsPeerCreatableId(std::string_view id) {
  if (id.size() < kProductIdLength || !IsRandomText(id.substr(0, kProductIdLength))) return false;
  if (id.size() == kProductIdLength) return true;
  if (id[kProductIdLength] != '-') return false;
  std::uint64_t suffix = 0;
  return ParseCanonicalUnsigned(id.substr(kProductIdLength + 1), 999999999ULL, suffix) &&
         suffix >= 1;
}

SyncBufferApplyResult ApplySyncBuffer(const ShowProject& product, const SyncAppliedHead& parent,
                                      const SyncRequest& request,
                                      const std::vector<SyncTreeNode>& change,
                                      const SyncRandomHook& random) {
  SyncBufferApplyResult result;
  const auto refuse = [&](const char* reason) {
    result.status = SyncApplyStatus::kRefused;
    result.reasonCode = reason;
    return result;
  };

  const auto mailboxIt = product.release4_mailboxes.find(request.peerId);
  const Release4PeerMailbox* mailbox =
      mailboxIt == product.release4_mailboxes.end() ? nullptr : &mailboxIt->second;
  if (mailbox == nullptr) {
    // First contact must start from the empty head with counter 1, as there is nothing stored to
    // continue from.
    if (!IsEmptyHeadOf(parent, request.peerId) || request.counter != 1) {
      return refuse(kLineageRefusal);
    }
    if (product.release4_mailboxes.size() >= kSyncMaxPeerMailboxes) {
      return refuse(kMailboxLimitRefusal);
    }
  } else {
    // The same counter and generation key mean the request was sent again, perhaps because its
    // answer was lost. The stored answer is returned and nothing is applied a second time.
    if (mailbox->appliedCounter == request.counter &&
        mailbox->generationKey == request.generationKey) {
      result.status = SyncApplyStatus::kAlreadyApplied;
      result.appliedHead = MailboxHead(request.peerId, *mailbox);
      result.answerTree = MailboxTree(*mailbox);
      // The model may have moved on since the answer was stored; what it cannot say, the peer
      // reads from the full section of a BOOTSTRAP.
      const std::vector<SyncTreeNode> projection = BuildFullProjection(product);
      FlatTree model;
      FlattenTree(projection, std::string(), model);
      result.bootstrapRequired = RestateAnswer(result.answerTree, model);
      return result;
    }
    // A new request must continue exactly where the mailbox stands: after counter 7 only 8 is
    // taken, and the head must match as a whole.
    if (!IsExactHead(parent, request.peerId, *mailbox) ||
        request.counter != mailbox->appliedCounter + 1) {
      return refuse(kLineageRefusal);
    }
  }
  if (parent.peerId != request.peerId || request.counter == 0 || request.generationKey.empty()) {
    return refuse(kLineageRefusal);
  }

  SyncRandomResult key;
  // The key is drawn before the show is copied, so a failing source ends the request with nothing
  // changed.
  if (random) key = random(SyncRandomPurpose::result_key);
  if (!IsUsableRandomResult(key)) {
    result.status = SyncApplyStatus::kResultKeyUnavailable;
    result.detail = key.error.empty() ? "result_key source failed" : key.error;
    return result;
  }

  ShowProject candidate = product;
  // Taken before any edit: this is the state that the answer and the change flags are measured
  // against.
  const std::vector<SyncTreeNode> before = BuildFullProjection(candidate);
  ModelMutationContext context(candidate, ProductIdGenerator{});
  if (!context.IsValid()) return refuse(kIdentityIndexRefusal);

  Applier applier(candidate, context);
  applier.Walk(change, {});
  if (applier.MovedEvents()) RefreshEventNativeRegionMemberships(candidate);
  // Waits for the end of the walk, when all rows have had their effect on which events use which
  // cue.
  for (const auto& [eventId, cueId] : applier.Retired()) {
    RetireCueMadeForEvent(candidate, context, eventId, cueId);
  }

  const std::vector<SyncTreeNode> after = BuildFullProjection(candidate);
  const std::vector<SyncTreeNode> stored =
      mailbox != nullptr ? MailboxTree(*mailbox) : std::vector<SyncTreeNode>{};
  bool cellsLeftOut = false;
  result.answerTree = FormApplyResponse(stored, change, before, after, &cellsLeftOut);

  // Part of the show no projection carries (the cues of a sequence no track shows) may have
  // changed too; the mailboxes are still the given ones here.
  result.showChanged = result.projectionChanged = before != after;
  // Serializing both shows costs more, so it happens only when the projections agree and cannot
  // answer the question themselves.
  if (!result.showChanged) {
    result.showChanged =
        ProjectStateCodec::Serialize(candidate) != ProjectStateCodec::Serialize(product);
  }

  // The mailbox is built anew and replaces the old one whole, so its counter, keys and rows belong
  // to the same answer. That is what a repeated request gets back.
  Release4PeerMailbox next;
  next.appliedCounter = request.counter;
  next.generationKey = request.generationKey;
  next.resultKey = key.value;
  next.rows = StoreMailboxTree(result.answerTree);
  // The head is read before the next line moves `next` away.
  result.appliedHead = MailboxHead(request.peerId, next);
  candidate.release4_mailboxes[request.peerId] = std::move(next);

  result.status = SyncApplyStatus::kApplied;
  // What the answer could not say, the peer reads from the full section of a BOOTSTRAP.
  result.bootstrapRequired = cellsLeftOut || BootstrapRequired(product, before, after);
  // Moved last, since nothing above may use the candidate once it has been given to the result.
  result.candidate = std::move(candidate);
  return result;
}

}  // namespace vlt3::reaper
