/*
 * Pins how a pause is written in the presence of a row, in stored buffer rows and in the nodes of
 * a sync tree. A change states a pause as object to paused, and an answer accepts it as paused
 * with no right side; both forms belong to timecodes alone. The validators give their verdict as
 * the return value and report separately whether the row holds a pause, so a refused row can still
 * count as paused. StripAnswer then reduces the named timecodes to their presence and drops what
 * hangs below them.
 */
#include "sync/pause_presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3::reaper::compat::pause {
namespace {

TEST(PausePresenceTest, StoredAtomAndPresence) {
  EXPECT_TRUE(IsStoredAtom("paused"));
  // The match is exact: a capital letter or a trailing space is enough to fail it.
  for (const char* text : {"Paused", "paused ", "", "~n", "object"}) {
    EXPECT_FALSE(IsStoredAtom(text)) << text;
  }
  EXPECT_TRUE(StoredPresenceAccepts(ProductObjectKind::kTimecode, "paused"));
  // This asks only about the pause word. An "object" presence is turned down here, yet a stored
  // row that carries one is valid in the next test.
  EXPECT_FALSE(StoredPresenceAccepts(ProductObjectKind::kTimecode, "object"));
  for (auto kind : {ProductObjectKind::kTrack, ProductObjectKind::kEvent,
                    ProductObjectKind::kSequence, ProductObjectKind::kCue}) {
    EXPECT_FALSE(StoredPresenceAccepts(kind, "paused")) << static_cast<int>(kind);
  }
}

TEST(PausePresenceTest, StoredRowPauseMarker) {
  struct Case {
    const char* what;
    std::optional<Release4BufferCell> presence;
    bool withCell;
    bool ok;
    bool paused;
  };
  // A pause marker must stand alone, with no right side and no cells. Both refused rows still
  // report paused as true, so the flag says what the row holds and not whether it is valid.
  const std::vector<Case> cases = {
      {"no presence", std::nullopt, true, true, false},
      {"object presence with cells", Release4BufferCell{"object", {}}, true, true, false},
      {"pause marker", Release4BufferCell{"paused", {}}, false, true, true},
      {"pause with right side", Release4BufferCell{"paused", "object"}, false, false, true},
      {"pause with a cell", Release4BufferCell{"paused", {}}, true, false, true},
  };
  for (const Case& c : cases) {
    Release4BufferRow row;
    row.identity = "tc";
    row.presence = c.presence;
    if (c.withCell) row.cells["name"] = Release4BufferCell{"A", {}};
    // Starts as the opposite of the expected value, so a validator that never writes the flag
    // fails the check.
    bool paused = !c.paused;
    std::string error;
    EXPECT_EQ(ValidateStoredRow(row, paused, error), c.ok) << c.what;
    EXPECT_EQ(paused, c.paused) << c.what;
    EXPECT_EQ(error, c.ok ? "" : "invalid pause marker") << c.what;
  }
}

// Slot 0 takes the presence and slot 1 a value, so one helper builds each mix of pause, value and
// child for timecodes and tracks alike. The child is a bare track with no slots.
SyncTreeNode Node(SyncNodeKind kind, SyncSlot presence, bool withValue, bool withChild) {
  SyncTreeNode node;
  node.kind = kind;
  node.identity = "n";
  node.slots.resize(4);
  node.slots[0] = std::move(presence);
  if (withValue) node.slots[1] = SyncSlot::Change(SyncAtom::Value("A"));
  if (withChild) node.children.push_back(SyncTreeNode{SyncNodeKind::kTrack, "c", {}, {}, {}});
  return node;
}

TEST(PausePresenceTest, PresenceFormsByRole) {
  // These are the three presence forms: object to paused states a pause, paused alone accepts one,
  // and null to object creates a node and is no pause at all.
  const SyncSlot statement =
      SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject), SyncAtom::Of(SyncAtomKind::kPaused));
  const SyncSlot acceptance = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kPaused));
  const SyncSlot creation =
      SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kNull), SyncAtom::Of(SyncAtomKind::kObject));
  const auto tc = SyncNodeKind::kTimecode;
  const auto tr = SyncNodeKind::kTrack;
  struct Case {
    const char* what;
    SyncTreeNode node;
    Role role;
    bool paused;
    std::string error;
  };
  // Each refusal changes one thing in a valid form: the role, the node kind, a value or a child.
  // The last case has both a value and a child and still passes, because those limits apply only
  // to rows with a pause.
  const std::vector<Case> cases = {
      {"statement", Node(tc, statement, false, false), Role::kChange, true, ""},
      {"statement with children", Node(tc, statement, false, true), Role::kChange, true,
       "pauses and carries children in the same row"},
      {"statement with a value", Node(tc, statement, true, false), Role::kChange, true,
       "pauses and states values in the same row"},
      {"statement in an answer", Node(tc, statement, false, false), Role::kAnswer, true,
       "carries a pause this role does not take"},
      {"statement on a track", Node(tr, statement, false, false), Role::kChange, true,
       "carries a pause this role does not take"},
      {"acceptance", Node(tc, acceptance, false, false), Role::kAnswer, true, ""},
      {"acceptance in a change", Node(tc, acceptance, false, false), Role::kChange, true,
       "accepts a pause this role does not take"},
      {"acceptance with children", Node(tc, acceptance, false, true), Role::kAnswer, true,
       "accepts a pause this role does not take"},
      {"acceptance with a value", Node(tc, acceptance, true, false), Role::kAnswer, true,
       "accepts a pause and states values in the same row"},
      {"neither form", Node(tc, creation, true, true), Role::kChange, false, ""},
  };
  for (const Case& c : cases) {
    bool paused = !c.paused;
    std::string error;
    EXPECT_EQ(ValidatePresence(c.node, c.role, paused, error), c.error.empty()) << c.what;
    EXPECT_EQ(paused, c.paused) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  EXPECT_TRUE(IsStatement(statement));
  EXPECT_TRUE(IsAcceptance(acceptance));
  EXPECT_STREQ(EncodePresenceAtom(SyncAtom::Of(SyncAtomKind::kPaused)), "paused");
  // Atoms other than the pause give a null pointer, so a caller has to test the result before
  // using it as text.
  EXPECT_EQ(EncodePresenceAtom(SyncAtom::Of(SyncAtomKind::kObject)), nullptr);
  // Holds a known value first, to show that a failed decode leaves the caller's atom as it was.
  SyncAtom atom = SyncAtom::Value("x");
  EXPECT_FALSE(DecodePresenceAtom("Paused", atom));
  EXPECT_EQ(atom, SyncAtom::Value("x"));
  EXPECT_TRUE(DecodePresenceAtom("paused", atom));
  EXPECT_TRUE(IsAtom(atom));
}

TEST(PausePresenceTest, StripAnswerWhateverTheIdentityOrder) {
  // Identities chosen so the track sorts before its timecode and the event before the track.
  for (const auto& ids :
       std::vector<std::vector<std::string>>{{"t", "r", "e"}, {"z", "b", "a"}, {"a", "b", "c"}}) {
    Release4BufferRow timecode;
    timecode.identity = ids[0];
    timecode.presence = Acceptance();
    timecode.cells["name"] = Release4BufferCell{"A", {}};
    Release4BufferRow track;
    track.kind = ProductObjectKind::kTrack;
    track.identity = ids[1];
    track.parentIdentity = ids[0];
    Release4BufferRow event;
    event.kind = ProductObjectKind::kEvent;
    event.identity = ids[2];
    event.parentIdentity = ids[1];
    Release4BufferRow other;
    other.identity = "other";
    other.cells["name"] = Release4BufferCell{"B", "C"};
    // The map is walked in id order. With "t", "r", "e" the event comes up while its track is
    // still there, so a single pass that drops rows with a missing parent would leave it behind;
    // "a", "b", "c" is the easy order.
    std::map<std::string, Release4BufferRow> rows = {
        {ids[0], timecode}, {ids[1], track}, {ids[2], event}, {"other", other}};
    auto unchanged = rows;
    // With no ids nothing is removed, although the timecode does carry an acceptance: the list
    // selects the rows, not their presence.
    StripAnswer(unchanged, {});
    EXPECT_EQ(unchanged.size(), 4u);
    StripAnswer(rows, {ids[0]});
    // Of four rows two remain. The track goes as a child of the named timecode and the event as a
    // child of that track; the timecode keeps its presence but loses its name cell, and the
    // unrelated row keeps its own.
    ASSERT_EQ(rows.size(), 2u) << ids[0];
    EXPECT_TRUE(rows.at(ids[0]).cells.empty());
    EXPECT_EQ(rows.at(ids[0]).presence->value, "paused");
    EXPECT_EQ(rows.at("other").cells.size(), 1u);
  }
}

}  // namespace
}  // namespace vlt3::reaper::compat::pause
