// A console peer for the MA update server's session: random tables of what it was told, and its
// own picture of the show, built from each BOOTSTRAP and moved on by its own tables and by every
// REPLY, so that a test can ask whether the peer believes what the model holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "support/model_invariants.h"
#include "support/sync_test_peer.h"
#include "sync/model_projection.h"
#include "sync/pause_presence.h"
#include "sync/sync_bodies.h"
#include "sync/sync_fold.h"
#include "sync/sync_session.h"
#include "sync/sync_tree.h"
#include "sync_show_fixture.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper::test {

class RandomTables {
 public:
  explicit RandomTables(std::uint32_t seed, bool fieldsOnly = false)
      : rng_(seed), fieldsOnly_(fieldsOnly) {}

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  SyncAtom Value(FieldType type, const std::vector<std::string>& sequences,
                 const std::vector<std::string>& cues, SyncNodeKind kind, std::size_t slot) {
    static const std::vector<std::string> texts = {"A",      "B",  "Cue 1", "~n",
                                                   "object", "~e", "paused"};
    static const std::vector<std::string> seconds = {"0", "1", "1.5", "2.25", "30"};
    static const std::vector<std::string> numbers = {"1", "2", "3", "0.001", "5", "9999.999"};
    static const std::vector<std::string> tokens = {"Go", "Goto", "Off", "Empty", "Top"};
    switch (type) {
      case FieldType::kText:
        return Chance(20) ? SyncAtom::Of(SyncAtomKind::kEmpty)
                          : SyncAtom::Value(texts[Pick(static_cast<int>(texts.size()))]);
      case FieldType::kSeconds:
        return SyncAtom::Value(seconds[Pick(static_cast<int>(seconds.size()))]);
      case FieldType::kTiming:
        return Chance(20) ? SyncAtom::Of(SyncAtomKind::kEmpty)
                          : SyncAtom::Value(seconds[Pick(static_cast<int>(seconds.size()))]);
      case FieldType::kCueNumber:
        return SyncAtom::Value(numbers[Pick(static_cast<int>(numbers.size()))]);
      case FieldType::kTrigger:
        return SyncAtom::Value(std::to_string(Pick(4)));
      case FieldType::kToken:
        return SyncAtom::Value(tokens[Pick(static_cast<int>(tokens.size()))]);
      case FieldType::kReference: {
        const bool sequence = kind == SyncNodeKind::kTrack && slot == 2;
        const std::vector<std::string>& pool = sequence ? sequences : cues;
        if (pool.empty() || Chance(20)) return SyncAtom::Of(SyncAtomKind::kEmpty);
        return SyncAtom::Value(pool[Pick(static_cast<int>(pool.size()))]);
      }
      case FieldType::kIndex:
        return SyncAtom::Value(std::to_string(1 + Pick(3)));
      default:
        return SyncAtom::Of(SyncAtomKind::kEmpty);
    }
  }

  static bool Sendable(FieldType type, const SyncAtom& atom, SlotPosition position) {
    return atom.kind != SyncAtomKind::kEmpty || AcceptsEmptyAtom(type, position);
  }

  // Change rows over what the peer saw, plus new objects with product-form ids.
  std::vector<SyncTreeNode> Change(const std::vector<SyncTreeNode>& seen,
                                   const std::vector<std::string>& sequences,
                                   const std::vector<std::string>& cues, bool top) {
    std::vector<SyncTreeNode> out;
    for (const SyncTreeNode& node : seen) {
      if (!Chance(top ? 80 : 60)) continue;
      SyncTreeNode row;
      row.kind = node.kind;
      row.identity = node.identity;
      row.slots.assign(node.slots.size(), SyncSlot{});
      const std::vector<FieldType>& types = FieldTypes(node.kind);
      if (!fieldsOnly_ && Chance(10) && node.kind != SyncNodeKind::kTimecode) {
        row.slots[0] = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject),
                                        SyncAtom::Of(SyncAtomKind::kNull));
      }
      for (std::size_t k = 1; k < node.slots.size(); ++k) {
        if (!Chance(25)) continue;
        if (fieldsOnly_ && node.kind == SyncNodeKind::kTrack && k == 2) continue;
        const SyncAtom left = Chance(80) && node.slots[k].IsStated()
                                  ? node.slots[k].atom
                                  : Value(types[k], sequences, cues, node.kind, k);
        SyncAtom right = Value(types[k], sequences, cues, node.kind, k);
        if (right == left || !Sendable(types[k], left, SlotPosition::kLeft) ||
            !Sendable(types[k], right, SlotPosition::kRight)) {
          continue;
        }
        row.slots[k] = SyncSlot::Change(left, right);
      }
      row.children = Change(node.children, sequences, cues, false);
      const bool states = std::any_of(row.slots.begin(), row.slots.end(),
                                      [](const SyncSlot& slot) { return slot.IsStated(); });
      if (!states && row.children.empty()) continue;
      if (node.kind == SyncNodeKind::kSequence || node.kind == SyncNodeKind::kTimecode ||
          node.kind == SyncNodeKind::kTrack) {
        const SyncNodeKind child = node.kind == SyncNodeKind::kSequence   ? SyncNodeKind::kCue
                                   : node.kind == SyncNodeKind::kTimecode ? SyncNodeKind::kTrack
                                                                          : SyncNodeKind::kEvent;
        if (!fieldsOnly_ && Chance(30)) row.children.push_back(Created(child, sequences, cues));
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  SyncTreeNode Created(SyncNodeKind kind, const std::vector<std::string>& sequences,
                       const std::vector<std::string>& cues) {
    SyncTreeNode row;
    row.kind = kind;
    row.identity = std::string(21, 'N') + static_cast<char>('a' + Pick(26));
    row.slots.assign(SlotCount(kind), SyncSlot{});
    row.slots[0] =
        SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kNull), SyncAtom::Of(SyncAtomKind::kObject));
    const std::vector<FieldType>& types = FieldTypes(kind);
    for (std::size_t k = 1; k < row.slots.size(); ++k) {
      if (!Chance(60)) continue;
      SyncAtom right = Value(types[k], sequences, cues, kind, k);
      if (right.kind == SyncAtomKind::kEmpty) continue;
      row.slots[k] = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kEmpty), std::move(right));
    }
    return row;
  }

  // Local edits of fields only, each one the projection shows.
  void EditFields(ShowProject& show) {
    for (Timecode& timecode : show.timecodes) {
      if (Chance(20)) timecode.name = "Local";
      for (TimecodeTrack& track : timecode.tracks) {
        if (Chance(20)) track.name = "Local";
        for (Event& event : track.events) {
          if (Chance(20)) event.positionSeconds += 0.5;
          if (Chance(20)) event.token = event.token == "Go" ? "Goto" : "Go";
        }
      }
    }
    for (Sequence& sequence : show.sequences) {
      double top = 0;
      for (const Cue& cue : sequence.cues) top = std::max(top, cue.number);
      for (Cue& cue : sequence.cues) {
        if (Chance(20)) cue.name = "Local";
        if (Chance(10)) cue.number = ++top;
        if (Chance(10)) cue.command = "Go+";
      }
      std::sort(sequence.cues.begin(), sequence.cues.end(),
                [](const Cue& a, const Cue& b) { return a.number < b.number; });
    }
  }

  // What the user did since the peer's BOOTSTRAP: deletions, locks, new numbers.
  void EditLocally(ShowProject& show) {
    for (Timecode& timecode : show.timecodes) {
      if (Chance(15)) timecode.state = Chance(50) ? EntityState::kLocked : EntityState::kDisabled;
      for (TimecodeTrack& track : timecode.tracks) {
        if (Chance(20)) track.state = Chance(50) ? EntityState::kLocked : EntityState::kDisabled;
        std::erase_if(track.events, [&](const Event&) { return Chance(15); });
      }
      if (Chance(10) && !timecode.tracks.empty()) timecode.tracks.pop_back();
      if (Chance(10) && timecode.tracks.size() > 1 && !timecode.tracks[0].events.empty()) {
        timecode.tracks[1].events.push_back(timecode.tracks[0].events.back());
        timecode.tracks[0].events.pop_back();
        if (timecode.tracks[1].sequenceId != timecode.tracks[0].sequenceId) {
          timecode.tracks[1].events.back().cueId.clear();
          timecode.tracks[1].events.back().cue_target_hint.reset();
        }
      }
    }
    if (Chance(10) && !show.timecodes.empty()) show.timecodes.pop_back();
    for (Sequence& sequence : show.sequences) {
      double top = 0;
      for (const Cue& cue : sequence.cues) top = std::max(top, cue.number);
      for (Cue& cue : sequence.cues) {
        if (Chance(10)) cue.number = ++top;
      }
      std::sort(sequence.cues.begin(), sequence.cues.end(),
                [](const Cue& a, const Cue& b) { return a.number < b.number; });
      std::erase_if(sequence.cues, [&](const Cue& cue) {
        if (!Chance(15)) return false;
        for (Timecode& timecode : show.timecodes) {
          for (TimecodeTrack& track : timecode.tracks) {
            for (Event& event : track.events) {
              if (event.cueId == cue.id) event.cueId.clear();
            }
          }
        }
        return true;
      });
    }
  }

 private:
  std::mt19937 rng_;
  bool fieldsOnly_ = false;
};

inline void CollectIds(const std::vector<SyncTreeNode>& nodes, std::vector<std::string>& sequences,
                       std::vector<std::string>& cues) {
  for (const SyncTreeNode& node : nodes) {
    if (node.kind == SyncNodeKind::kSequence) sequences.push_back(node.identity);
    if (node.kind == SyncNodeKind::kCue) cues.push_back(node.identity);
    CollectIds(node.children, sequences, cues);
  }
}

// Per identity: kind, parent and the field atoms (slot k at k - 1); a field the peer never had
// a value for (one of its own creations it left unsaid) is nullopt.
struct PeerNode {
  SyncNodeKind kind = SyncNodeKind::kTimecode;
  std::string parent;
  std::vector<std::optional<SyncAtom>> fields;
};
using PeerShow = std::map<std::string, PeerNode>;

inline void ShowFrom(const std::vector<SyncTreeNode>& nodes, const std::string& parent,
                     PeerShow& show) {
  for (const SyncTreeNode& node : nodes) {
    PeerNode& held = show[node.identity];
    held.kind = node.kind;
    held.parent = parent;
    held.fields.clear();
    for (std::size_t k = 1; k < node.slots.size(); ++k) held.fields.push_back(node.slots[k].atom);
    ShowFrom(node.children, node.identity, show);
  }
}

// Erases a node and all below it; with `kept`, moves them there instead.
inline void EraseWithChildren(PeerShow& show, const std::string& identity,
                              PeerShow* kept = nullptr) {
  std::vector<std::string> gone{identity};
  for (std::size_t i = 0; i < gone.size(); ++i) {
    for (const auto& [id, node] : show) {
      if (node.parent == gone[i]) gone.push_back(id);
    }
  }
  for (const std::string& id : gone) {
    const auto found = show.find(id);
    if (found == show.end()) continue;
    if (kept != nullptr) (*kept)[id] = found->second;
    show.erase(found);
  }
}

// The tree the peer edits: its picture as plain rows.
inline std::vector<SyncTreeNode> TreeOf(const PeerShow& show) {
  std::map<std::string, std::vector<std::string>> children;
  for (const auto& [id, node] : show) children[node.parent].push_back(id);
  const auto build = [&](const auto& self, const std::string& id) -> SyncTreeNode {
    const PeerNode& held = show.at(id);
    SyncTreeNode node;
    node.kind = held.kind;
    node.identity = id;
    node.slots.push_back(SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kObject)));
    for (const std::optional<SyncAtom>& field : held.fields) {
      node.slots.push_back(field ? SyncSlot::Plain(*field) : SyncSlot{});
    }
    for (const std::string& child : children[id]) node.children.push_back(self(self, child));
    return node;
  };
  std::vector<SyncTreeNode> forest;
  for (const std::string& root : children[std::string()]) forest.push_back(build(build, root));
  SortTree(forest);
  return forest;
}

// What the peer infers itself: a track without a sequence shows no events, and a sequence no
// track shows is gone.
inline void Settle(PeerShow& show) {
  std::set<std::string> shown;
  std::vector<std::string> unbound;
  for (const auto& [id, node] : show) {
    if (node.kind != SyncNodeKind::kTrack) continue;
    // A track the peer made without naming a sequence has none.
    const std::optional<SyncAtom>& sequence = node.fields[1];
    if (sequence && sequence->kind == SyncAtomKind::kValue) {
      shown.insert(sequence->text);
    } else {
      unbound.push_back(id);
    }
  }
  for (const std::string& track : unbound) {
    std::vector<std::string> events;
    for (const auto& [id, node] : show) {
      if (node.parent == track) events.push_back(id);
    }
    for (const std::string& id : events) show.erase(id);
  }
  std::vector<std::string> unshown;
  for (const auto& [id, node] : show) {
    if (node.kind == SyncNodeKind::kSequence && shown.count(id) == 0) unshown.push_back(id);
  }
  for (const std::string& id : unshown) EraseWithChildren(show, id);
}

// The peer's own table: right sides taken, its creations held with what it said of them.
inline void TakeChange(const std::vector<SyncTreeNode>& nodes, const std::string& parent,
                       PeerShow& show, PeerShow& deleted) {
  for (const SyncTreeNode& node : nodes) {
    // Stated under another parent: the peer moved it there, also when it deletes it there, so
    // that a track the answer brings back does not bring back what the table moved away from it.
    if (const auto held = show.find(node.identity); held != show.end()) {
      held->second.parent = parent;
    }
    const SyncSlot& presence = node.slots[0];
    if (presence.IsChange() && presence.second) {
      // A peer never deletes a timecode or a sequence: the model keeps them.
      const bool kept =
          node.kind == SyncNodeKind::kTimecode || node.kind == SyncNodeKind::kSequence;
      if (presence.second->kind == SyncAtomKind::kNull && !kept) {
        // What the table moved under it goes with it.
        TakeChange(node.children, node.identity, show, deleted);
        EraseWithChildren(show, node.identity, &deleted);
        continue;
      }
      if (presence.second->kind == SyncAtomKind::kObject && show.count(node.identity) == 0) {
        show[node.identity] = PeerNode{node.kind, parent,
                                       std::vector<std::optional<SyncAtom>>(node.slots.size() - 1)};
      }
    }
    const auto found = show.find(node.identity);
    if (found == show.end()) continue;
    for (std::size_t k = 1; k < node.slots.size(); ++k) {
      if (node.slots[k].IsChange() && node.slots[k].second) {
        found->second.fields[k - 1] = *node.slots[k].second;
      }
    }
    TakeChange(node.children, node.identity, show, deleted);
  }
}

// An answer: every cell's standing value. An object the peer deleted in its table and is told
// stands comes back as the peer held it; any other object the peer did not hold is new to it,
// with the empty atom wherever the answer says nothing.
inline void TakeAnswer(const std::vector<SyncTreeNode>& nodes, const std::string& parent,
                       PeerShow& show, const PeerShow& deleted) {
  for (const SyncTreeNode& node : nodes) {
    const SyncSlot& presence = node.slots[0];
    if (presence.IsChange()) {
      const SyncAtom& stands = presence.second ? *presence.second : presence.atom;
      if (stands.kind == SyncAtomKind::kNull) {
        EraseWithChildren(show, node.identity);
        continue;
      }
      if (stands.kind == SyncAtomKind::kObject && show.count(node.identity) == 0 &&
          deleted.count(node.identity) != 0) {
        std::vector<std::string> back{node.identity};
        for (std::size_t i = 0; i < back.size(); ++i) {
          show[back[i]] = deleted.at(back[i]);
          for (const auto& [id, held] : deleted) {
            if (held.parent == back[i]) back.push_back(id);
          }
        }
      }
      if (stands.kind == SyncAtomKind::kObject && show.count(node.identity) == 0) {
        show[node.identity] =
            PeerNode{node.kind, parent,
                     std::vector<std::optional<SyncAtom>>(node.slots.size() - 1,
                                                          SyncAtom::Of(SyncAtomKind::kEmpty))};
      }
    }
    const auto found = show.find(node.identity);
    if (found == show.end()) continue;
    for (std::size_t k = 1; k < node.slots.size(); ++k) {
      if (node.slots[k].IsChange()) {
        found->second.fields[k - 1] =
            node.slots[k].second ? *node.slots[k].second : node.slots[k].atom;
      }
    }
    TakeAnswer(node.children, node.identity, show, deleted);
  }
}

// Empty when the peer's picture is the model's; else the first difference.
inline std::string PictureDifference(const PeerShow& show, const ShowProject& model) {
  PeerShow truth;
  ShowFrom(BuildFullProjection(model), {}, truth);
  for (const auto& [id, node] : truth) {
    const auto held = show.find(id);
    if (held == show.end()) return "the peer lacks " + id;
    if (held->second.kind != node.kind || held->second.parent != node.parent) {
      return "the peer holds " + id + " elsewhere";
    }
    for (std::size_t k = 0; k < node.fields.size(); ++k) {
      const std::optional<SyncAtom>& seen = held->second.fields[k];
      if (seen && *seen != *node.fields[k]) {
        return "the peer holds " + id + " " + FieldNames(node.kind)[k] + " as '" + seen->text +
               "' (kind " + std::to_string(static_cast<int>(seen->kind)) + "), the model '" +
               node.fields[k]->text + "'";
      }
    }
  }
  for (const auto& [id, node] : show) {
    if (truth.count(id) == 0) return "the peer still holds " + id;
  }
  return {};
}

// Empty when every cell of an answer says what stands in the model; else the first that does not.
inline std::string AnswerContradiction(const std::vector<SyncTreeNode>& answer,
                                       const ShowProject& model) {
  const std::vector<SyncTreeNode> projection = BuildFullProjection(model);
  FlatTree truth;
  FlattenTree(projection, {}, truth);
  FlatTree told;
  FlattenTree(answer, {}, told);
  for (const auto& [view, flat] : told) {
    const std::string id(view);
    const SyncTreeNode& node = *flat.node;
    const auto held = truth.find(id);
    const SyncSlot& presence = node.slots[0];
    // Below a node the model does not show, or a track without a sequence, the peer drops what
    // it holds anyway.
    const auto parent = truth.find(flat.parent);
    const bool shown =
        flat.parent.empty() || (parent != truth.end() &&
                                !(parent->second.node->kind == SyncNodeKind::kTrack &&
                                  parent->second.node->slots[2].atom.kind == SyncAtomKind::kEmpty));
    if (!shown) continue;
    if (presence.IsChange() && !compat::pause::IsAtom(presence.atom)) {
      const SyncAtom& stands = presence.second ? *presence.second : presence.atom;
      if ((stands.kind == SyncAtomKind::kObject) != (held != truth.end())) {
        return "the answer says " + id + (held != truth.end() ? " is gone" : " stands");
      }
    }
    if (held == truth.end()) continue;
    for (std::size_t k = 1; k < node.slots.size(); ++k) {
      const SyncSlot& cell = node.slots[k];
      if (!cell.IsChange()) continue;
      const SyncAtom& stands = cell.second ? *cell.second : cell.atom;
      if (stands != held->second.node->slots[k].atom) {
        return "the answer says " + id + " " + FieldNames(node.kind)[k - 1] + " is '" +
               stands.text + "', the model '" + held->second.node->slots[k].atom.text + "'";
      }
    }
  }
  return {};
}

inline std::string Numbered(char lead, std::uint64_t n, const char* suffix = "") {
  std::string digits = std::to_string(n);
  return lead + std::string(21 - digits.size(), '0') + digits + suffix;
}

// A random edit the user could make: fields, deletions, new events and cues, a track bound to
// another sequence. None when the user could not make it so.
inline std::optional<ShowProject> RandomUserEdit(RandomTables& random, ShowProject after,
                                                 std::uint64_t& created) {
  const int pick = random.Pick(12);
  if (pick >= 10 && !after.timecodes.empty()) {
    // A track made, or one bound to another sequence or to none; its events keep only the
    // cues of the sequence it shows.
    std::vector<TimecodeTrack>& tracks = after.timecodes[0].tracks;
    if (pick == 10 || tracks.empty()) {
      TimecodeTrack made;
      made.id = Numbered('T', ++created);
      made.name = "Made";
      tracks.push_back(made);
    }
    TimecodeTrack& track =
        tracks[static_cast<std::size_t>(random.Pick(static_cast<int>(tracks.size())))];
    const int bound = random.Pick(static_cast<int>(after.sequences.size()) + 1);
    track.sequenceId = bound == 0 ? std::string() : after.sequences[bound - 1].id;
    const Sequence* sequence = FindSequence(after, track.sequenceId);
    for (Event& event : track.events) {
      const bool held =
          sequence != nullptr && std::any_of(sequence->cues.begin(), sequence->cues.end(),
                                             [&](const Cue& cue) { return cue.id == event.cueId; });
      if (!held) event.cueId.clear();
      // A cue the event waits for is one of the sequence its track shows.
      if (event.cue_target_hint && event.cue_target_hint->sequenceId != track.sequenceId) {
        event.cue_target_hint.reset();
      }
    }
  } else if (pick < 4) {
    random.EditFields(after);
  } else if (pick < 5) {
    random.EditLocally(after);
  } else if (pick < 7 && !after.timecodes.empty() && !after.timecodes[0].tracks.empty()) {
    TimecodeTrack& track = after.timecodes[0].tracks[static_cast<std::size_t>(
        random.Pick(static_cast<int>(after.timecodes[0].tracks.size())))];
    std::string cue;
    if (const Sequence* sequence = FindSequence(after, track.sequenceId);
        sequence != nullptr && !sequence->cues.empty()) {
      cue = sequence->cues.front().id;
    }
    track.events.push_back(
        test::MakeEvent(Numbered('L', ++created), 0.5 * random.Pick(20), "Go", cue));
  } else if (pick < 8 && !after.sequences.empty()) {
    Sequence& sequence = after.sequences[0];
    double top = 0;
    for (const Cue& cue : sequence.cues) top = std::max(top, cue.number);
    sequence.cues.push_back(test::MakeCue(Numbered('C', ++created), top + 1, "New"));
  } else {
    // Deletes one event, or one cue and what targets it.
    std::vector<std::pair<TimecodeTrack*, std::size_t>> events;
    for (Timecode& timecode : after.timecodes) {
      for (TimecodeTrack& track : timecode.tracks) {
        for (std::size_t i = 0; i < track.events.size(); ++i) events.emplace_back(&track, i);
      }
    }
    if (random.Chance(50) && !events.empty()) {
      const auto [track, index] =
          events[static_cast<std::size_t>(random.Pick(static_cast<int>(events.size())))];
      track->events.erase(track->events.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (!after.sequences.empty() && !after.sequences[0].cues.empty()) {
      std::vector<Cue>& cues = after.sequences[0].cues;
      const std::size_t index =
          static_cast<std::size_t>(random.Pick(static_cast<int>(cues.size())));
      const std::string gone = cues[index].id;
      cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(index));
      for (auto& [track, i] : events) {
        if (track->events[i].cueId == gone) track->events[i].cueId.clear();
      }
    }
  }
  if (!vlt3::test::CheckModelInvariants(after)) return std::nullopt;
  for (const Sequence& sequence : after.sequences) {
    for (const Cue& cue : sequence.cues) {
      if (!IsValidCueNumber(cue.number)) return std::nullopt;  // the user cannot number a cue so
    }
  }
  return after;
}

// What the product commit guard makes of an edit while the session is as it is: the model with
// the edit folded into the peer's mailbox, and whether the edit changed what a busy peer sees,
// so that the connection must end.
struct GuardedEdit {
  ShowProject model;
  bool endsSession = false;
};
inline GuardedEdit FoldAsTheGuardDoes(SyncServerSession& session, std::uint64_t handle,
                                      const ShowProject& before, const ShowProject& after) {
  const SyncProductDisposition disposition = session.ProductDisposition(handle);
  SyncFoldResult folded =
      FoldActiveProductChange(before, disposition.peerId, disposition.busy, before, after);
  if (disposition.busy && !disposition.peerId) {
    folded.projectionChanged = BuildFullProjection(before) != BuildFullProjection(after);
  }
  return {std::move(folded.model), folded.projectionChanged};
}

// The peer on one connection at a time, fed to the session byte by byte as the server feeds it.
// The owner says which project handle the server passes and what the model holds now.
class ConsolePeer {
 public:
  // `mark` leads the ids the peer makes, so that two peers never make the same one.
  ConsolePeer(RandomTables& random, SyncServerSession& session, std::function<ShowProject()> model,
              std::string& log, std::string id = kPeerId, char mark = 'M')
      : random_(random),
        session_(session),
        model_(std::move(model)),
        log_(log),
        id_(std::move(id)),
        mark_(mark),
        head_{id_, 0, {}, {}} {}

  const std::string& Id() const { return id_; }

  // Called around the commit of each applied table.
  std::function<void()> beforeCommit;
  std::function<void()> afterCommit;

  void SetHandle(std::uint64_t handle) { handle_ = handle; }
  bool Connected() const { return connected_; }
  // The server ended the connection.
  void Dropped() { connected_ = false; }
  // The guard ends the session after an edit that changed what the busy peer sees.
  void EndedByTheGuard() {
    log_ += "the guard ends the session\n";
    session_.DropPendingGeneration();
    session_.ClearConnection();
    connected_ = false;
  }
  const SyncAppliedHead& Head() const { return head_; }

  // One framed body byte by byte; the first event that is not "nothing".
  SyncServerEvent Feed(const std::string& body, std::size_t cut = std::string::npos) {
    const std::string bytes = vlt3::test::SyncTestPeer::Frame(body);
    SyncServerEvent event;
    for (std::size_t i = 0; i < bytes.size() && i < cut; ++i) {
      event = session_.ReceiveBytes(handle_, std::string_view(&bytes[i], 1));
      if (event.kind != SyncServerEventKind::kNothing) break;
    }
    return event;
  }

  static std::string Body(const SyncServerEvent& event) {
    return event.bytes.substr(event.bytes.find('\n') + 1);
  }

  void Connect() {
    log_ += "connect\n";
    ASSERT_EQ(session_.BeginConnection(handle_).kind, SyncServerEventKind::kNothing);
    ASSERT_EQ(Feed("HELLO\t1").kind, SyncServerEventKind::kSend);
    // A peer that has sent a table opens with its id, whether or not it heard the REPLY.
    const SyncServerEvent boot = Feed("OPEN\t" + (named_ ? id_ : std::string("~n")));
    ASSERT_EQ(boot.kind, SyncServerEventKind::kSend) << boot.reason << " " << boot.detail;
    const SyncWireResult wire = DecodeSyncWire(SyncSender::kServer, Body(boot));
    ASSERT_EQ(wire.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
    head_ = wire.bootstrapHead ? *wire.bootstrapHead : SyncAppliedHead{id_, 0, {}, {}};
    EXPECT_EQ(AnswerContradiction(wire.answerSection, model_()), "") << log_;
    show_.clear();
    ShowFrom(wire.fullSection, {}, show_);
    connected_ = true;
  }

  void Disconnect() {
    log_ += "disconnect\n";
    session_.FinishInput(handle_);
    connected_ = false;
  }

  // The peer sends a random table; it may hang up before the REPLY, or halfway through the
  // frame. Returns the difference of the peer's picture after a REPLY, else empty. `stale`: the
  // peer builds on a head that the project's mailbox does not hold, so the table is refused.
  std::string Table(bool stale = false) {
    const std::vector<SyncTreeNode> told = TreeOf(show_);
    std::vector<std::string> sequences;
    std::vector<std::string> cues;
    CollectIds(told, sequences, cues);
    std::vector<SyncTreeNode> change = random_.Change(told, sequences, cues, true);
    Rename(change);
    Acknowledge(change);
    if (random_.Chance(15)) Move(change);
    TableHead table;
    table.peer = id_;
    table.parentCounter = head_.appliedCounter;
    table.parentGeneration = head_.generationKey.value_or("");
    table.parentResult = head_.resultKey.value_or("");
    table.counter = head_.appliedCounter + 1;
    table.generation = Numbered(mark_, ++generations_, "-G");
    std::string rows;
    SerializeTreeNodes(change, 0, false, rows);
    const std::string body = TableBody(table, rows);
    const SyncWireResult decoded = DecodeSyncWire(SyncSender::kPeer, body);
    if (decoded.tag != SyncWireTag::table) return {};
    log_ += "table " + std::to_string(table.counter) + "\n" + rows;
    named_ = true;
    RememberDeleted(change);
    if (random_.Chance(5)) {
      // Cut off inside the frame: nothing is applied.
      Feed(body, body.size() / 2);
      const SyncServerEvent closed = session_.FinishInput(handle_);
      EXPECT_EQ(closed.kind, SyncServerEventKind::kFailed);
      connected_ = false;
      log_ += "cut inside the frame\n";
      return {};
    }
    const SyncServerEvent pending = Feed(body);
    EXPECT_EQ(pending.kind, SyncServerEventKind::kCommitPending)
        << pending.reason << " " << pending.detail;
    if (pending.kind != SyncServerEventKind::kCommitPending) {
      connected_ = false;
      return {};
    }
    const bool hangUp = random_.Chance(10);
    if (hangUp) {
      log_ += "hang up before the REPLY\n";
      EXPECT_EQ(session_.FinishInput(handle_).kind, SyncServerEventKind::kNothing);
    }
    if (beforeCommit) beforeCommit();
    const SyncServerEvent answer = session_.CommitPending(handle_);
    if (afterCommit) afterCommit();
    if (stale) {
      EXPECT_EQ(answer.reason, "invalid_parent_or_request_lineage") << answer.detail;
      log_ += "refused: " + answer.reason + "\n";
      connected_ = false;
      return {};
    }
    if (answer.kind == SyncServerEventKind::kGenerationCommitted) {
      EXPECT_TRUE(answer.reason.empty()) << answer.reason << " " << answer.detail;
      log_ += "closed after the commit\n";
      connected_ = false;
      return {};
    }
    EXPECT_FALSE(hangUp);
    EXPECT_EQ(answer.kind, SyncServerEventKind::kSend) << answer.reason << " " << answer.detail;
    if (answer.kind != SyncServerEventKind::kSend) {
      connected_ = false;
      return {};
    }
    return TakeReply(answer, change);
  }

  std::string TakeReply(const SyncServerEvent& answer, const std::vector<SyncTreeNode>& change) {
    const SyncWireResult reply = DecodeSyncWire(SyncSender::kServer, Body(answer));
    EXPECT_EQ(reply.tag, SyncWireTag::reply) << LastSyncWireRefusal();
    if (reply.tag != SyncWireTag::reply) return "no REPLY";
    head_ = *reply.replyHead;
    std::string answerRows;
    SerializeTreeNodes(reply.answerSection, 0, false, answerRows);
    log_ += "answer\n" + answerRows;
    EXPECT_EQ(AnswerContradiction(reply.answerSection, model_()), "") << log_;
    PeerShow deleted;
    TakeChange(change, {}, show_, deleted);
    TakeAnswer(reply.answerSection, {}, show_, deleted);
    Settle(show_);
    return PictureDifference(show_, model_());
  }
  // The peer asks to forget its mailbox with the head it holds.
  void ResetPeer(const SyncServerHooks& hooks) {
    if (connected_ || head_.appliedCounter == 0) return;
    log_ += "reset\n";
    const SyncServerEvent reset = session_.ResetPeerState(handle_, id_, head_, hooks);
    if (reset.kind == SyncServerEventKind::kPeerReset) {
      head_ = SyncAppliedHead{id_, 0, {}, {}};
      named_ = false;
    }
  }

 private:
  // The peer confirms some values it holds, as it does those an answer told it.
  void Acknowledge(std::vector<SyncTreeNode>& nodes) {
    for (SyncTreeNode& node : nodes) {
      const auto held = show_.find(node.identity);
      if (held != show_.end() && !node.slots[0].IsChange()) {
        for (std::size_t k = 1; k < node.slots.size(); ++k) {
          const std::optional<SyncAtom>& seen = held->second.fields[k - 1];
          if (node.slots[k].IsStated() || !seen || !random_.Chance(20)) continue;
          if (!AcceptsEmptyAtom(FieldTypes(node.kind)[k], SlotPosition::kLeft) &&
              seen->kind == SyncAtomKind::kEmpty) {
            continue;
          }
          node.slots[k] = SyncSlot::Change(*seen);
        }
      }
      Acknowledge(node.children);
    }
  }

  // The peer makes new ids for what it creates, and now and then takes back one it deleted.
  void Rename(std::vector<SyncTreeNode>& nodes) {
    for (SyncTreeNode& node : nodes) {
      const SyncSlot& presence = node.slots[0];
      if (presence.IsChange() && presence.second &&
          presence.second->kind == SyncAtomKind::kObject) {
        const auto reused = std::find_if(gone_.begin(), gone_.end(), [&](const auto& entry) {
          return entry.first == node.kind && show_.count(entry.second) == 0;
        });
        if (reused != gone_.end() && random_.Chance(40)) {
          node.identity = reused->second;
          gone_.erase(reused);
        } else {
          node.identity = Numbered(mark_, ++created_);
        }
      }
      Rename(node.children);
    }
    SortTree(nodes);
  }

  void RememberDeleted(const std::vector<SyncTreeNode>& nodes) {
    for (const SyncTreeNode& node : nodes) {
      const SyncSlot& presence = node.slots[0];
      if (presence.IsChange() && presence.second && presence.second->kind == SyncAtomKind::kNull) {
        gone_.emplace_back(node.kind, node.identity);
      }
      RememberDeleted(node.children);
    }
  }

  // The peer states one object of its table under another parent of the table: a track to
  // another timecode, an event to another track, a cue to another sequence.
  void Move(std::vector<SyncTreeNode>& change) {
    std::vector<std::pair<SyncTreeNode*, std::size_t>> movable;
    std::vector<SyncTreeNode*> parents;
    const auto collect = [&](const auto& self, std::vector<SyncTreeNode>& nodes) -> void {
      for (SyncTreeNode& node : nodes) {
        parents.push_back(&node);
        for (std::size_t i = 0; i < node.children.size(); ++i) movable.emplace_back(&node, i);
        self(self, node.children);
      }
    };
    collect(collect, change);
    if (movable.empty()) return;
    const auto [from, index] =
        movable[static_cast<std::size_t>(random_.Pick(static_cast<int>(movable.size())))];
    std::vector<SyncTreeNode*> targets;
    for (SyncTreeNode* parent : parents) {
      if (parent->kind == from->kind && parent->identity != from->identity) {
        targets.push_back(parent);
      }
    }
    if (targets.empty()) return;
    SyncTreeNode* to =
        targets[static_cast<std::size_t>(random_.Pick(static_cast<int>(targets.size())))];
    SyncTreeNode moved = std::move(from->children[index]);
    from->children.erase(from->children.begin() + static_cast<std::ptrdiff_t>(index));
    log_ += "move " + moved.identity + " to " + to->identity + "\n";
    to->children.push_back(std::move(moved));
    SortTree(change);
  }

  RandomTables& random_;
  SyncServerSession& session_;
  std::function<ShowProject()> model_;
  std::string& log_;
  std::string id_;
  char mark_;
  std::uint64_t handle_ = 1;
  SyncAppliedHead head_;
  PeerShow show_;
  bool connected_ = false;
  bool named_ = false;
  std::uint64_t generations_ = 0;
  std::uint64_t created_ = 0;
  std::vector<std::pair<SyncNodeKind, std::string>> gone_;
};

}  // namespace vlt3::reaper::test
