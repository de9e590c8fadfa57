/*
 * Checks what committing a typed cell text does to the show model, for each table view. A test
 * prepares the fixture's show and selection, sends the text through Commit to
 * ApplyCommittedCellText, and compares the undo label, the changed and skipped flags, the message
 * and the model itself. Larger groups of cases are tables of OutcomeCase rows, which
 * RunOutcomeCases plays one by one, each on a fresh show. The remaining tests cover blank texts,
 * texts committed unchanged, locked records, renumbered cues and absolute times, and some call the
 * helpers behind the commit directly.
 */
#include "views/cell_edit_commit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/default_names.h"
#include "model/event_editability.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "support/model_invariants.h"
#include "ui/input_formatters.h"
#include "ui/value_formats.h"
#include "views_test_show.h"

namespace vlt3::ui {
namespace {

// Marks a row whose message is not compared. It differs from an empty message, which requires that
// the outcome has none.
constexpr const char* kNoCheck = "<any>";

// Declared ahead because the two types need each other: the fixture takes a vector of rows, and a
// row holds functions that take the fixture.
struct OutcomeCase;

// The members are public because the setup and check functions of the table rows work on the
// fixture from outside.
class CellEditCommitTest : public ::testing::Test {
 public:
  ShowProject show_ = test::MakeViewsTestShow();
  // Built from show_, so it must be declared after it. The optional lets Reset build a new context
  // in place.
  std::optional<ModelMutationContext> context_{std::in_place, show_, test::NumberedProductIds()};
  std::vector<std::string> selectedTracks_;
  NativeMarkerRegionCellApplier native_;
  bool absolute_ = false;

  // A fresh show, as each case of a table starts from.
  void Reset() {
    // The show is replaced before the context, which is built from it.
    show_ = test::MakeViewsTestShow();
    context_.emplace(show_, test::NumberedProductIds());
    selectedTracks_.clear();
    native_ = nullptr;
  }
  void RunOutcomeCases(const std::vector<OutcomeCase>& cases);

  void SelectEvents(const SelectionIdSet& ids) {
    // The first id also serves as the single id that SetSelection takes beside the set; an empty
    // set passes an empty one.
    show_.selection.SetSelection(SelectionEntityKind::kEvent, ids, ids.empty() ? "" : *ids.begin(),
                                 "");
  }
  void SelectCues(const SelectionIdSet& ids) {
    // Selects the sequence as well as its cues, because a batch in the cues view covers the
    // selected cues of the active sequence.
    show_.selection.SetSingle(SelectionEntityKind::kSequence, "sq1");
    show_.selection.SetSelection(SelectionEntityKind::kCue, ids, ids.empty() ? "" : *ids.begin(),
                                 "");
  }
  CellEditCommitOutcome Commit(TableView view, int column, const std::string& id,
                               const std::string& text, bool fadeTargetsEvent = false,
                               double frameRate = 25.0) {
    CellEditCommitTarget target;
    target.view = view;
    target.column = column;
    target.entityId = id;
    target.frameRate = frameRate;
    target.fadeTargetsEvent = fadeTargetsEvent;
    CellEditCommitInputs inputs;
    // The inputs point at the fixture's own members, so what a test sets in them before the call
    // is what the commit sees. The native handler may be an empty function, which stands for
    // having none.
    inputs.gateContext = &*context_;
    inputs.absoluteTimes = absolute_;
    inputs.selectedTrackIdsInVisualOrder = &selectedTracks_;
    inputs.nativeApplier = &native_;
    return ApplyCommittedCellText(show_, target, text, inputs);
  }
  // Dereferences the lookup without a check, so the id must exist in the show.
  double Position(const char* id) { return FindEvent(show_, id)->positionSeconds; }
  // Adds the offset of the event's own timecode, so events of different timecodes can be compared:
  // position 40 at offset 10 and position 20 at offset 30 are both 50.
  double AbsoluteTime(const char* id) {
    return FindTimecodeForTrack(show_, FindTrackIdForEvent(show_, id))->offsetSeconds +
           Position(id);
  }
  const Cue& CueOf(const char* id) { return *FindCue(show_, id); }
  // The cue an event's Fade cell edits, by id; empty without one.
  std::string FadeCueId(const char* id) {
    const Cue* cue =
        ResolveEventFadeCue(show_, *FindEvent(show_, id), FindTrackIdForEvent(show_, id));
    return cue != nullptr ? cue->id : "";
  }
};

// One row of a table, filled by position, so the order of the fields matters. The fields up to
// fadeTargetsEvent describe the edit, those from label on the expected outcome. The two flags
// stand side by side: changed first, then skipped.
struct OutcomeCase {
  const char* what;
  // Runs on the fresh show before the commit; null when the show is used as it is.
  std::function<void(CellEditCommitTest&)> setup;
  TableView view;
  int column;
  const char* id;
  const char* text;
  bool fadeTargetsEvent;
  const char* label;
  bool changed;
  bool skipped;
  const char* message;  // kNoCheck: any
  // Looks at the model after the commit; null when the outcome alone is enough.
  std::function<void(CellEditCommitTest&)> check;
};

// Defined after OutcomeCase because it needs the complete type. The checks are not fatal, so one
// failing row does not hide the rows after it, and the trace names the row.
void CellEditCommitTest::RunOutcomeCases(const std::vector<OutcomeCase>& cases) {
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    CellEditCommitTest& t = *this;
    // Must follow Reset, which would otherwise wipe out what the setup prepared.
    if (c.setup) c.setup(t);
    const CellEditCommitOutcome outcome =
        t.Commit(c.view, c.column, c.id, c.text, c.fadeTargetsEvent);
    EXPECT_EQ(outcome.undoLabel, c.label);
    EXPECT_EQ(outcome.result.changed, c.changed) << outcome.result.message;
    EXPECT_EQ(outcome.skipped, c.skipped);
    // Holds for each row of the tables, including the native region without a handler: an edit
    // counts as native only when a handler took it.
    EXPECT_FALSE(outcome.native);
    if (std::string(c.message) != kNoCheck) {
      EXPECT_EQ(outcome.result.message, c.message);
    }
    if (c.check) c.check(t);
    // Checked for refused edits too, since a refusal must not leave the model half changed.
    EXPECT_TRUE(test::CheckModelInvariants(t.show_));
  }
}

void Select(CellEditCommitTest& t, const SelectionIdSet& ids) { t.SelectEvents(ids); }

// A batch needs the edited event to be part of the selection; otherwise that event alone is
// edited. The undo label tells the two apart, such as "Edit event cell" for one time and "Edit
// event times" for several.
TEST_F(CellEditCommitTest, EventsViewAppliesSingleOrBatchWithItsLabel) {
  const TableView ev = TableView::kEvents;
  // The rows use these columns: 2 time, 4 target, 5 fade, 6 cue delay, 8 cue command, 10 cue name
  // and 11 duration. The last row shows that an unknown id gives no label, no change and no
  // message.
  RunOutcomeCases({
      {"time, single", nullptr, ev, 2, "e1", "00:00:02.00", false, "VLT3: Edit event cell", true,
       false, "Event moved 1.000 -> 2.000",
       [](CellEditCommitTest& t) { EXPECT_DOUBLE_EQ(t.Position("e1"), 2.0); }},
      {"time, the edited event outside the selection",
       [](CellEditCommitTest& t) {
         // e1 is edited but not selected, so it moves alone and e2 stays at 5.5.
         Select(t, {"e2", "e6"});
       },
       ev, 2, "e1", "00:00:02.00", false, "VLT3: Edit event cell", true, false,
       "Event moved 1.000 -> 2.000",
       [](CellEditCommitTest& t) { EXPECT_DOUBLE_EQ(t.Position("e2"), 5.5); }},
      {"time, batch",
       [](CellEditCommitTest& t) {
         Select(t, {"e1", "e2", "e6"});
       },
       ev, 2, "e1", "00:00:20.00", false, "VLT3: Edit event times", true, false, "",
       [](CellEditCommitTest& t) {
         // The typed time is set on each event; the events are not shifted by the same distance.
         // e1 goes from 1 to 20, and the others land at 20 as well, wherever they were.
         for (const char* id : {"e1", "e2", "e6"}) EXPECT_DOUBLE_EQ(t.Position(id), 20.0) << id;
       }},
      {"time, batch over a disabled event",
       [](CellEditCommitTest& t) {
         // e3 is disabled: it stays at 3.0 and sets skipped, while e1 still moves and sets
         // changed. Both flags can be true at once.
         Select(t, {"e1", "e3"});
       },
       ev, 2, "e1", "00:00:20.00", false, "VLT3: Edit event times", true, true, kNoCheck,
       [](CellEditCommitTest& t) { EXPECT_DOUBLE_EQ(t.Position("e3"), 3.0); }},
      {"duration, single", nullptr, ev, 11, "e1", "3s", false, "VLT3: Edit event cell", true, false,
       kNoCheck, nullptr},
      {"duration, batch",
       [](CellEditCommitTest& t) {
         // The batch does not depend on which of its events is edited: here the text is typed into
         // e2.
         Select(t, {"e1", "e2", "e6"});
       },
       ev, 11, "e2", "4s", false, "VLT3: Edit event durations", true, false, "", nullptr},
      {"fade override, single", nullptr, ev, 5, "e1", "1.5s", true,
       "VLT3: Edit event fade override", true, false, "",
       [](CellEditCommitTest& t) {
         // With fadeTargetsEvent set, the value goes to the event's own override and the fade of
         // its cue stays as it was. The rows below without the flag write the cue instead.
         EXPECT_DOUBLE_EQ(FindEvent(t.show_, "e1")->fadeOverwrite, 1.5);
         EXPECT_DOUBLE_EQ(t.CueOf("c1").fade, 2.0);
       }},
      {"fade override, batch",
       [](CellEditCommitTest& t) {
         Select(t, {"e1", "e2"});
       },
       ev, 5, "e1", "1.5s", true, "VLT3: Edit event fades", true, false, "",
       [](CellEditCommitTest& t) {
         EXPECT_DOUBLE_EQ(FindEvent(t.show_, "e2")->fadeOverwrite, 1.5);
       }},
      {"cue fade, single", nullptr, ev, 5, "e1", "1s/3s", false, "VLT3: Edit event cue fade", true,
       false, "",
       [](CellEditCommitTest& t) {
         // A text with a slash sets both directions: "1s/3s" gives a fade of 1 and a fade out of
         // 3.
         EXPECT_DOUBLE_EQ(t.CueOf("c1").fade, 1.0);
         EXPECT_DOUBLE_EQ(t.CueOf("c1").fadeOut, 3.0);
       }},
      {"cue fade, batch",
       [](CellEditCommitTest& t) {
         Select(t, {"e1", "e2"});
       },
       ev, 5, "e2", "1s", false, "VLT3: Edit event cue fades", true, false, "",
       [](CellEditCommitTest& t) {
         // Each event leads to its own cue, e1 to c1 and e2 to c3, so both cues take the value.
         EXPECT_DOUBLE_EQ(t.CueOf("c1").fade, 1.0);
         EXPECT_DOUBLE_EQ(t.CueOf("c3").fade, 1.0);
       }},
      {"cue fade, single event without a cue keeps the editor open", nullptr, ev, 5, "e5", "1s",
       false, "VLT3: Edit event cue fade", false, false, "Event has no cue fade target", nullptr},
      {"cue fade, batch of events without a cue",
       [](CellEditCommitTest& t) {
         // With this token e2 has no cue to fade either, so the batch can apply nothing: changed
         // is false, skipped is true, and the message is the refusal itself. The single edit in
         // the row above gives the same message but leaves skipped false.
         FindEvent(t.show_, "e2")->token = "Flash On";
         Select(t, {"e2", "e5"});
       },
       ev, 5, "e5", "1s", false, "VLT3: Edit event cue fades", false, true,
       "Event has no cue fade target", nullptr},
      {"cue fade, batch with one event without a cue",
       [](CellEditCommitTest& t) {
         // One event works and one does not, so the message is a summary with the count of skipped
         // events.
         Select(t, {"e1", "e5"});
       },
       ev, 5, "e1", "1s", false, "VLT3: Edit event cue fades", true, true,
       "Updated cue fade; skipped 1 event(s)",
       [](CellEditCommitTest& t) {
         EXPECT_DOUBLE_EQ(t.CueOf("c1").fade, 1.0);
         // The skipped event keeps its own override.
         EXPECT_DOUBLE_EQ(FindEvent(t.show_, "e5")->fadeOverwrite, 0.25);
       }},
      {"cue name, the edited event outside the selection",
       [](CellEditCommitTest& t) {
         // The selection holds e1 but not the edited e2, so c3 is renamed and c1 keeps its name.
         Select(t, {"e1", "e6"});
       },
       ev, 10, "e2", "Finale", false, "VLT3: Edit event cue name", true, false, "",
       [](CellEditCommitTest& t) {
         EXPECT_EQ(t.CueOf("c3").name, "Finale");
         EXPECT_EQ(t.CueOf("c1").name, "Intro");
       }},
      {"cue name, batch",
       [](CellEditCommitTest& t) {
         Select(t, {"e1", "e2"});
       },
       ev, 10, "e1", "Finale", false, "VLT3: Edit event cue names", true, false, "",
       [](CellEditCommitTest& t) {
         EXPECT_EQ(t.CueOf("c1").name, "Finale");
         EXPECT_EQ(t.CueOf("c3").name, "Finale");
       }},
      {"cue command, single", nullptr, ev, 8, "e1", "Go+ Seq 9", false,
       "VLT3: Edit event cue command", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(t.CueOf("c1").command, "Go+ Seq 9"); }},
      {"cue command, batch",
       [](CellEditCommitTest& t) {
         Select(t, {"e1", "e2"});
       },
       ev, 8, "e1", "Go+ Seq 9", false, "VLT3: Edit event cue commands", true, false, "", nullptr},
      {"cue delay, single", nullptr, ev, 6, "e1", "1s/2s", false, "VLT3: Edit event cue delay",
       true, false, "",
       [](CellEditCommitTest& t) {
         // As with fades, the part before the slash is the in time and the part after it the out
         // time.
         EXPECT_DOUBLE_EQ(t.CueOf("c1").delay, 1.0);
         EXPECT_DOUBLE_EQ(t.CueOf("c1").delayOut, 2.0);
       }},
      {"cue delay, batch",
       [](CellEditCommitTest& t) {
         Select(t, {"e1", "e2"});
       },
       ev, 6, "e1", "1s", false, "VLT3: Edit event cue delays", true, false, "", nullptr},
      {"target", nullptr, ev, 4, "e2", "2", false, "VLT3: Edit event cell", true, false, kNoCheck,
       [](CellEditCommitTest& t) { EXPECT_EQ(t.FadeCueId("e2"), "c2"); }},
      {"a missing event", nullptr, ev, 2, "gone", "00:00:02.00", false, "", false, false, "",
       nullptr},
  });
}

// The same rule as for events: the batch applies when the edited cue is selected, and c3, edited
// outside the selection, changes alone. The cue number is the exception and is set on one cue in
// either case.
TEST_F(CellEditCommitTest, CuesViewAppliesSelectedCuesOfTheActiveSequenceInBatch) {
  const TableView cues = TableView::kCues;
  const auto selectTwo = [](CellEditCommitTest& t) { t.SelectCues({"c1", "c2"}); };
  // Columns here are 0 number, 1 name, 2 fade, 3 delay and 6 command. A refused number still
  // carries its label, with changed false and the reason as message; a missing cue has neither
  // label nor message.
  RunOutcomeCases({
      {"name, batch", selectTwo, cues, 1, "c2", "Chase", false, "VLT3: Edit cue names", true, false,
       "",
       [](CellEditCommitTest& t) {
         EXPECT_EQ(t.CueOf("c1").name, "Chase");
         // c3 was not selected, so its name stays empty.
         EXPECT_EQ(t.CueOf("c3").name, "");
       }},
      {"fade, batch", selectTwo, cues, 2, "c1", "3s", false, "VLT3: Edit cue fades", true, false,
       "", [](CellEditCommitTest& t) { EXPECT_DOUBLE_EQ(t.CueOf("c2").fade, 3.0); }},
      {"delay, batch", selectTwo, cues, 3, "c1", "3s", false, "VLT3: Edit cue delays", true, false,
       "", [](CellEditCommitTest& t) { EXPECT_DOUBLE_EQ(t.CueOf("c1").delay, 3.0); }},
      {"command, batch", selectTwo, cues, 6, "c1", "Off", false, "VLT3: Edit cue commands", true,
       false, "", [](CellEditCommitTest& t) { EXPECT_EQ(t.CueOf("c2").command, "Off"); }},
      {"number never in batch", selectTwo, cues, 0, "c1", "7", false, "VLT3: Edit cue cell", true,
       false, "",
       [](CellEditCommitTest& t) {
         // Numbers are unique within a sequence, so one number cannot go to two cues: c1 becomes 7
         // and c2 keeps 2. For the same reason a later row is refused when it gives c1 the number
         // 2.
         EXPECT_DOUBLE_EQ(t.CueOf("c1").number, 7.0);
         EXPECT_DOUBLE_EQ(t.CueOf("c2").number, 2.0);
       }},
      {"name, the edited cue outside the selection", selectTwo, cues, 1, "c3", "Solo", false,
       "VLT3: Edit cue cell", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(t.CueOf("c1").name, "Intro"); }},
      {"a refused number", nullptr, cues, 0, "c1", "2", false, "VLT3: Edit cue cell", false, false,
       "Cue number already exists in this sequence", nullptr},
      {"a missing cue", nullptr, cues, 1, "gone", "x", false, "", false, false, "", nullptr},
  });
}

// Timecodes, sequences and regions are edited one at a time. Track names can also go to the
// selected tracks, which come from selectedTracks_ and not from the model's selection, and their
// label is the same for one track or several.
TEST_F(CellEditCommitTest, StructureViewsApplyOneEntityWithTheirLabels) {
  RunOutcomeCases({
      {"track name", nullptr, TableView::kTracks, 2, "trA", "Spots", false,
       "VLT3: Edit track names", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(FindTrack(t.show_, "trA")->name, "Spots"); }},
      {"track name, other tracks selected",
       [](CellEditCommitTest& t) {
         // trA is not among the selected tracks, so it is renamed alone and the other two keep
         // their names.
         t.selectedTracks_ = {"trB", "trC"};
       },
       TableView::kTracks, 2, "trA", "Spots", false, "VLT3: Edit track names", true, false, "",
       [](CellEditCommitTest& t) {
         EXPECT_EQ(FindTrack(t.show_, "trA")->name, "Spots");
         EXPECT_EQ(FindTrack(t.show_, "trB")->name, "lights");
         EXPECT_EQ(FindTrack(t.show_, "trC")->name, "Video");
       }},
      {"track name, among the selected tracks",
       [](CellEditCommitTest& t) {
         // Now the edited track is part of the selection, so typing into trA renames trB too.
         t.selectedTracks_ = {"trB", "trA"};
         t.show_.timecodes[0].tracks[1].name = "Other";
       },
       TableView::kTracks, 2, "trA", "Spots", false, "VLT3: Edit track names", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(FindTrack(t.show_, "trB")->name, "Spots"); }},
      {"a missing track", nullptr, TableView::kTracks, 2, "gone", "Spots", false, "", false, false,
       "", nullptr},
      {"timecode name", nullptr, TableView::kTimecodes, 1, "tc1", "Show", false,
       "VLT3: Edit timecode cell", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(FindTimecode(t.show_, "tc1")->name, "Show"); }},
      {"sequence name", nullptr, TableView::kSequences, 0, "sq3", "Spare", false,
       "VLT3: Edit sequence cell", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(FindSequence(t.show_, "sq3")->name, "Spare"); }},
      {"a missing sequence", nullptr, TableView::kSequences, 0, "gone", "Spare", false, "", false,
       false, "", nullptr},
      {"region name", nullptr, TableView::kMarkersRegions, 9, "rg1", "Bridge", false,
       "VLT3: Edit region cell", true, false, "",
       [](CellEditCommitTest& t) { EXPECT_EQ(FindTimeRange(t.show_, "rg1")->name, "Bridge"); }},
      {"native region without a handler", nullptr, TableView::kMarkersRegions, 9, "nr1", "Hook",
       false, "", false, false, "Native marker/region editing is unavailable",
       [](CellEditCommitTest& t) {
         // Without a handler the edit is refused with a message and no label, and the name in the
         // model stays.
         EXPECT_EQ(FindNativeMarkerRegion(t.show_, "nr1")->name, "Chorus");
       }},
  });
}

TEST_F(CellEditCommitTest, NativeMarkerRegionEditsGoToTheHandlerUnlabelled) {
  std::vector<std::string> calls;
  // Records each call as one line of text. std::to_string prints a double with six decimals, hence
  // the 25.000000 compared below.
  native_ = [&](const std::string& id, int column, const std::string& text, double rate) {
    calls.push_back(id + " " + std::to_string(column) + " " + text + " " + std::to_string(rate));
    return TableCellApplyResult{true, "Native marker/region updated"};
  };
  const CellEditCommitOutcome outcome =
      Commit(TableView::kMarkersRegions, 9, "nr1", "Hook", false, 25.0);
  EXPECT_TRUE(outcome.native);
  // The flag and the message are those the handler returned, passed through as they are.
  EXPECT_TRUE(outcome.result.changed);
  EXPECT_EQ(outcome.result.message, "Native marker/region updated");
  EXPECT_EQ(outcome.undoLabel, "");
  // Comparing the whole list also proves that the handler was called exactly once.
  EXPECT_EQ(calls, (std::vector<std::string>{"nr1 9 Hook 25.000000"}));
  // The handler commits the native edit itself: the bound model is left alone.
  EXPECT_EQ(FindNativeMarkerRegion(show_, "nr1")->name, "Chorus");
}

// Calls the helper behind the batch directly, with two events bound to the same cue.
TEST_F(CellEditCommitTest, ACueFadeEditOfEventsSharingACueSetsItOnceAndClearsBothOverrides) {
  FindEvent(show_, "e6")->cueId = "c1";
  FindEvent(show_, "e1")->fadeOverwrite = 0.75;
  FindEvent(show_, "e6")->fadeOverwrite = 0.5;
  SelectionIdSet ids = {"e1", "e6"};
  // Starts as true so that the check below proves that the call sets it to false itself.
  bool skipped = true;
  const TableCellApplyResult result = ApplyEventCueFadeSourceValue(show_, ids, 4.0, -1.0, skipped);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.message, "");
  EXPECT_FALSE(skipped);
  EXPECT_DOUBLE_EQ(CueOf("c1").fade, 4.0);
  // -1 stands for no override. The overrides must go, or the events would keep their own fades and
  // not follow the new one of the cue.
  EXPECT_DOUBLE_EQ(FindEvent(show_, "e1")->fadeOverwrite, -1.0);
  EXPECT_DOUBLE_EQ(FindEvent(show_, "e6")->fadeOverwrite, -1.0);
  // Only the shared cue was written.
  EXPECT_DOUBLE_EQ(CueOf("c3").fade, test::MakeViewsTestShow().sequences[0].cues[2].fade);

  // A cue the model refuses to set gives its text, not a summary.
  FindEvent(show_, "e1")->fadeOverwrite = 0.75;
  // c1 already holds 4.0 from the first call, so clearing an override is enough to count as a
  // change. One event was handled and one refused, which gives the summary message.
  const TableCellApplyResult again =
      ApplyEventCueFadeSourceValue(show_, {"e1", "e3"}, 4.0, -1.0, skipped);
  EXPECT_TRUE(again.changed);  // the override of e1 was cleared
  EXPECT_TRUE(skipped);        // e3 is disabled
  EXPECT_EQ(again.message, "Updated cue fade; skipped 1 event(s)");
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

// When no event can take the value, the message is the reason for the first one in the set. e3 is
// disabled and e5 has no cue, and the reason for e3 is given.
TEST_F(CellEditCommitTest, OnlyRefusedEventsGiveTheFirstRefusal) {
  bool skipped = false;
  const TableCellApplyResult disabled =
      ApplyEventCueFadeSourceValue(show_, {"e3", "e5"}, 1.0, -1.0, skipped);
  EXPECT_FALSE(disabled.changed);
  EXPECT_TRUE(skipped);
  std::string reason;
  // The expected text is asked from the edit gate, so this test does not depend on its wording.
  // The check that it is not empty keeps two empty strings from passing as equal.
  IsEventEditableForNormalEdit(show_, "e3", &reason);
  EXPECT_EQ(disabled.message, reason);
  EXPECT_FALSE(reason.empty());

  // An empty set is no refusal: no change and no message. skipped was left true by the call
  // before, so this also shows that each call sets it anew.
  const TableCellApplyResult none = ApplyEventCueFadeSourceValue(show_, {}, 1.0, -1.0, skipped);
  EXPECT_FALSE(none.changed);
  EXPECT_FALSE(skipped);
  EXPECT_EQ(none.message, "");
}

// Blank means empty or made of spaces. With fadeTargetsEvent set, such a text removes the
// overrides instead of setting them to 0.
TEST_F(CellEditCommitTest, ABlankFadeForTheEventsClearsEveryOverride) {
  FindEvent(show_, "e1")->fadeOverwrite = 1.0;
  FindEvent(show_, "e2")->fadeOverwrite = 2.0;
  SelectEvents({"e1", "e2", "e5"});
  for (const char* text : {"", "   "}) {
    SCOPED_TRACE(text);
    // Set again for each text. The first pass clears the overrides of e1 and e2 for good, so
    // without this line the second pass would have nothing left to change.
    FindEvent(show_, "e5")->fadeOverwrite = 0.25;
    const CellEditCommitOutcome outcome = Commit(TableView::kEvents, 5, "e5", text, true);
    EXPECT_EQ(outcome.undoLabel, "VLT3: Edit event fades");
    EXPECT_TRUE(outcome.result.changed);
    for (const char* id : {"e1", "e2", "e5"}) {
      EXPECT_DOUBLE_EQ(FindEvent(show_, id)->fadeOverwrite, -1.0) << id;
    }
  }
}

// A blank cue fade or delay is cleared, as the cues view clears one cue: an unset time is not a
// time of 0, and the console is sent a 0 only for a set one.
TEST_F(CellEditCommitTest, ABlankCueFadeOrDelayClearsItInEveryView) {
  struct Case {
    const char* what;
    TableView view;
    int column;
    const char* id;
    SelectionIdSet selected;  // events or cues, per view
    // False for the row whose cue has no delay to clear: it reports no change, and also no
    // message, as nothing was refused.
    bool changed;
    std::vector<const char*> clearedCues;
  };
  const TableView ev = TableView::kEvents;
  const TableView cues = TableView::kCues;
  const Case cases[] = {
      {"event cue fade, single", ev, 5, "e1", {}, true, {"c1"}},
      {"event cue fade, batch", ev, 5, "e1", {"e1", "e2"}, true, {"c1", "c3"}},
      {"event cue delay, single", ev, 6, "e1", {}, true, {"c1"}},
      {"event cue delay, batch", ev, 6, "e1", {"e1", "e2"}, true, {"c1", "c3"}},
      {"event cue delay, never set: nothing to do", ev, 6, "e2", {}, false, {"c3"}},
      {"cue fade, single", cues, 2, "c1", {}, true, {"c1"}},
      {"cue delay, single", cues, 3, "c1", {}, true, {"c1"}},
      {"cue fade, batch", cues, 2, "c1", {"c1", "c3"}, true, {"c1", "c3"}},
      {"cue delay, batch", cues, 3, "c1", {"c1", "c2"}, true, {"c1", "c2"}},
  };
  // A time counts as set when either its in or its out direction is authored, so clearing has to
  // remove both.
  const auto fadeSet = [](const Cue& cue) {
    return IsCueFadeAuthored(cue) || IsCueFadeOutAuthored(cue);
  };
  const auto delaySet = [](const Cue& cue) {
    return IsCueDelayAuthored(cue) || IsCueDelayOutAuthored(cue);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // Gives c1 a delay, so the delay rows that edit it have something to clear.
    FindCue(show_, "c1")->delay = 1.0;
    // An empty list in a single row also passes through here, which leaves nothing selected in
    // that view.
    if (c.view == ev) {
      SelectEvents(c.selected);
    } else {
      SelectCues(c.selected);
    }
    // The fade column is 5 in the events view and 2 in the cues view; the other columns in the
    // table are delays, 6 and 3.
    const bool fade = c.column == (c.view == ev ? 5 : 2);
    const CellEditCommitOutcome outcome = Commit(c.view, c.column, c.id, "");
    EXPECT_EQ(outcome.result.changed, c.changed) << outcome.result.message;
    EXPECT_EQ(outcome.result.message, "");
    EXPECT_FALSE(outcome.skipped);
    for (const char* id : c.clearedCues) {
      const Cue& cue = CueOf(id);
      // The value after clearing is 0, the same as for a time set to 0, so the authored marks are
      // what tells the two apart. The out time goes back to -1.
      EXPECT_FALSE(fade ? fadeSet(cue) : delaySet(cue)) << id;
      EXPECT_DOUBLE_EQ(fade ? cue.fade : cue.delay, 0.0) << id;
      EXPECT_DOUBLE_EQ(fade ? cue.fadeOut : cue.delayOut, -1.0) << id;
    }
    EXPECT_TRUE(test::CheckModelInvariants(show_));
  }
}

// Enter, or Tab through a row, commits the text a Duration cell opened with: that must not author
// the delay and fade of the event's cue, which the console would then be sent.
TEST_F(CellEditCommitTest, AnUnchangedDurationTextLeavesTheCueAlone) {
  // Goes through several events, with a fresh show for each.
  for (const char* id : {"e1", "e2", "e6"}) {
    SCOPED_TRACE(id);
    Reset();
    const std::string start = GetEventCellEditText(show_, *FindEvent(show_, id), 11, 25.0, false);
    // A copy, because the commits below work on the live cues; a reference would compare the list
    // with itself.
    const std::vector<Cue> before = show_.sequences[0].cues;
    // As typed back, and as the editor hands it over after normalising it.
    for (const std::string& text : {start, DurationInputFormatter::NormalizeCommitText(start)}) {
      const CellEditCommitOutcome outcome = Commit(TableView::kEvents, 11, id, text);
      EXPECT_FALSE(outcome.result.changed) << text;
      EXPECT_EQ(outcome.result.message, "");
    }
    const std::vector<Cue>& after = show_.sequences[0].cues;
    // Fatal, unlike the checks around it, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      // The marks are compared as well as the values: a delay of 0 that became authored would look
      // the same by value.
      EXPECT_TRUE(after[i].authoredFields == before[i].authoredFields) << after[i].id;
      EXPECT_DOUBLE_EQ(after[i].delay, before[i].delay) << after[i].id;
      EXPECT_DOUBLE_EQ(after[i].fade, before[i].fade) << after[i].id;
    }
  }
}

// Tab through a cue's row commits every cell with the text it opened with. A fade or delay set
// only for the out direction opens as "0s/1.5s", and one whose out equals its in opens without
// the out: neither may come back authored otherwise, or the console is sent a 0 in time.
TEST_F(CellEditCommitTest, AnUnchangedFadeOrDelayTextLeavesTheCueAlone) {
  struct Case {
    const char* what;
    TableView view;
    int column;
    const char* id;
    // The cue to compare afterwards. In the events view it differs from the edited id: a fade
    // typed into e2 goes to c3.
    const char* cueId;
  };
  const TableView ev = TableView::kEvents;
  const TableView cues = TableView::kCues;
  const Case cases[] = {
      {"cue fade, out only", cues, 2, "c3", "c3"},
      {"cue fade, out equal to in", cues, 2, "c1", "c1"},
      {"cue delay, out only", cues, 3, "c2", "c2"},
      {"event cue fade, out only", ev, 5, "e2", "c3"},
      {"event cue fade, out equal to in", ev, 5, "e1", "c1"},
      {"event cue delay, out only", ev, 6, "e1", "c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // Authored as a loaded show marks them; over a minute, so the text a cell opens with is not
    // the one the editor normalises it to.
    Cue& c1 = *FindCue(show_, "c1");
    // The in and out fades are equal, for the rows where the cell leaves out the second part. Of
    // the delay, only the out direction is marked below, for the event delay row.
    c1.fade = 90.0;
    c1.fadeOut = 90.0;
    c1.delayOut = 90.0;
    c1.authoredFields.insert("fade");
    c1.authoredFields.insert("fadeOut");
    c1.authoredFields.insert("delayOut");
    Cue& c2 = *FindCue(show_, "c2");
    // The in delay is 0 and not marked, while the out delay is. The cell text still shows a 0 for
    // the in part, and committing it must not mark it.
    c2.delay = 0.0;
    c2.delayOut = 0.5;
    c2.authoredFields.insert("delayOut");
    // c3 is the cue behind both fade rows that have the out direction only.
    FindCue(show_, "c3")->authoredFields.insert("fadeOut");
    // Copied before the commits, since it also supplies the text the cue cell opens with.
    const Cue before = CueOf(c.cueId);
    const std::string start =
        c.view == ev ? GetEventCellEditText(show_, *FindEvent(show_, c.id), c.column, 25.0, false)
                     : GetCueCellEditText(before, c.column);
    // An empty text would clear the time, which is a different case from committing it unchanged.
    ASSERT_FALSE(start.empty());
    // Both texts are committed to the same show in turn, as neither should change it.
    for (const std::string& text : {start, DurationInputFormatter::NormalizeCommitText(start)}) {
      const CellEditCommitOutcome outcome = Commit(c.view, c.column, c.id, text);
      EXPECT_FALSE(outcome.result.changed) << text;
      EXPECT_EQ(outcome.result.message, "") << text;
    }
    const Cue& after = CueOf(c.cueId);
    EXPECT_TRUE(after.authoredFields == before.authoredFields);
    EXPECT_DOUBLE_EQ(after.fade, before.fade);
    EXPECT_DOUBLE_EQ(after.fadeOut, before.fadeOut);
    EXPECT_DOUBLE_EQ(after.delay, before.delay);
    EXPECT_DOUBLE_EQ(after.delayOut, before.delayOut);
  }
}

// The same for a timecode's Start and End: the text rounds them to frames, and setting either
// fixes the bounds by hand.
TEST_F(CellEditCommitTest, AnUnchangedTimecodeStartOrEndTextLeavesTheTimecodeAlone) {
  Timecode& main = show_.timecodes[0];
  // Neither time falls on a frame at 25 fps: 10.01 s is 250.25 frames and 100.013 s is 2500.325. A
  // commit that simply parsed the cell text would therefore move them.
  main.offsetSeconds = 10.01;
  main.endSeconds = 100.013;
  // Starts as false so that a commit that fixes the bounds shows up, even if the times came out
  // the same.
  main.manualBounds = false;
  const Timecode before = main;
  // Column 0 is the start and column 4 the end.
  for (int column : {0, 4}) {
    SCOPED_TRACE(column);
    const std::string start = GetTimecodeCellEditText(before, column);
    for (const std::string& text :
         {start, TimecodeInputFormatter::NormalizeCommitText(start, 25)}) {
      const CellEditCommitOutcome outcome = Commit(TableView::kTimecodes, column, "tc1", text);
      EXPECT_FALSE(outcome.result.changed) << text;
      EXPECT_EQ(outcome.result.message, "") << text;
    }
  }
  const Timecode& after = show_.timecodes[0];
  EXPECT_DOUBLE_EQ(after.offsetSeconds, 10.01);
  EXPECT_DOUBLE_EQ(after.endSeconds, 100.013);
  EXPECT_FALSE(after.manualBounds);
  // A typed time still moves it.
  EXPECT_TRUE(Commit(TableView::kTimecodes, 0, "tc1", "00:00:12.00").result.changed);
  // Shows that the commits above were ignored for their unchanged text, and not because the cell
  // takes no edits.
  EXPECT_DOUBLE_EQ(show_.timecodes[0].offsetSeconds, 12.0);
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(CellEditCommitTest, AnUnchangedRegionStartOrEndTextLeavesTheRegionAlone) {
  TimeRange& verse = show_.timecodes[0].ranges[0];
  // At 25 fps the start is 25.25 frames and the end, 1.01 + 4.02 = 5.03 s, is 125.75, so neither
  // can be written exactly as a frame time. Because the region stores a duration, a rounded start
  // or end could alter either field.
  verse.startSeconds = 1.01;
  verse.durationSeconds = 4.02;
  const TimeRange before = verse;
  // Column 2 is the start and column 3 the end.
  for (int column : {2, 3}) {
    SCOPED_TRACE(column);
    const std::string start = GetRegionCellEditText(before, show_.timecodes[0], column);
    for (const std::string& text :
         {start, TimecodeInputFormatter::NormalizeCommitText(start, 25)}) {
      const CellEditCommitOutcome outcome = Commit(TableView::kMarkersRegions, column, "rg1", text);
      EXPECT_FALSE(outcome.result.changed) << text;
      EXPECT_EQ(outcome.result.message, "") << text;
    }
  }
  const TimeRange& after = show_.timecodes[0].ranges[0];
  EXPECT_DOUBLE_EQ(after.startSeconds, 1.01);
  EXPECT_DOUBLE_EQ(after.durationSeconds, 4.02);
  // A typed time still moves it.
  EXPECT_TRUE(Commit(TableView::kMarkersRegions, 2, "rg1", "00:00:02.00").result.changed);
  EXPECT_DOUBLE_EQ(show_.timecodes[0].ranges[0].startSeconds, 2.0);
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

// A renumbered cue moves in its sequence: the events waiting for its new number must be bound to
// it, not to the cue that took its old place.
TEST_F(CellEditCommitTest, ARenumberedCueTakesTheEventsWaitingForItsNumber) {
  Event& waiting = *FindEvent(show_, "e2");
  // The event is left with no cue id and a hint for number 5 of sq1, which no cue has yet, so only
  // the renumbering can give it a cue.
  waiting.cueId.clear();
  waiting.cue_target_hint = CueTargetHint{"sq1", 5.0};
  const CellEditCommitOutcome outcome = Commit(TableView::kCues, 0, "c1", "5");
  EXPECT_TRUE(outcome.result.changed) << outcome.result.message;
  // The cue keeps its id when its number and place change, so it is still found as c1.
  EXPECT_DOUBLE_EQ(CueOf("c1").number, 5.0);
  EXPECT_EQ(FindEvent(show_, "e2")->cueId, "c1");
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

// Works on plain lists of ids and needs no show. When the edited track is selected, the result
// keeps the order of the selection, so "b", "a", "c" comes back as it is; with "b" and "c"
// selected, editing "a" gives "a" alone. An empty track id gives no targets, even with tracks
// selected.
TEST_F(CellEditCommitTest, TrackTargetsAreTheSelectionOnlyWhenItHoldsTheEditedTrack) {
  struct Case {
    std::vector<std::string> selected;
    const char* track;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {{"b", "a", "c"}, "a", {"b", "a", "c"}},
      {{"b", "c"}, "a", {"a"}},
      {{"a"}, "a", {"a"}},
      {{}, "a", {"a"}},
      {{"a", "b"}, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveTrackTargetsForCell(c.selected, c.track), c.targets) << c.track;
  }
}

// The lookup gives null for an empty track id, for an unknown one, and for an event without a cue
// such as e5.
TEST_F(CellEditCommitTest, FadeCueNeedsAnExistingTrackAndCue) {
  const Event& e1 = *FindEvent(show_, "e1");
  EXPECT_EQ(ResolveEventFadeCue(show_, e1, ""), nullptr);
  EXPECT_EQ(ResolveEventFadeCue(show_, e1, "gone"), nullptr);
  EXPECT_EQ(ResolveEventFadeCue(show_, *FindEvent(show_, "e5"), "trA"), nullptr);
  const Cue* cue = ResolveEventFadeCue(show_, e1, "trA");
  // Fatal, because the next line dereferences the pointer.
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->id, "c1");
}

// A region reaches past the timecode's end, which a move would widen the timecode to: a time in
// a locked region, past the end or within it, is refused as such, single or batch, and the
// timecode keeps its bounds.
TEST_F(CellEditCommitTest, ATimeInALockedRegionIsRefusedWithTheTimecodeKept) {
  struct Case {
    const char* what;
    // Chooses which of two regions is locked; the other one keeps the state it has in the fresh
    // show.
    bool lockReaperRegion;  // else the timecode's own region is locked
    const char* text;
  };
  const Case cases[] = {
      {"past the end, in the locked region", false, "00:01:45.00"},
      {"within the bounds, in a locked REAPER region", true, "00:00:15.00"},
  };
  for (const Case& c : cases) {
    for (bool batch : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (batch ? ", batch" : ", single"));
      Reset();
      TimeRange& verse = show_.timecodes[0].ranges[0];
      // The region now runs from 80 to 120, so the typed 00:01:45.00, which is 105 s, falls inside
      // it. The other text, 15 s, lies before it and meets the REAPER region instead.
      verse.startSeconds = 80.0;
      verse.durationSeconds = 40.0;
      (c.lockReaperRegion ? show_.native_marker_regions[0].state : verse.state) =
          EntityState::kLocked;
      if (batch) SelectEvents({"e1", "e2"});
      // Taken after the region was moved and locked, so that any difference found later comes from
      // the commit alone.
      const std::string before = test::SnapshotModel(show_);
      const CellEditCommitOutcome outcome = Commit(TableView::kEvents, 2, "e1", c.text);
      EXPECT_FALSE(outcome.result.changed);
      // A refused single edit is not counted as skipped, while a batch reports its refused events
      // that way. Both give the same reason, since in the batch too no event could move.
      EXPECT_EQ(outcome.skipped, batch);
      EXPECT_EQ(outcome.result.message, "Containing region is locked or disabled");
      // Comparing the whole model also catches a timecode end that was widened before the move was
      // refused.
      EXPECT_EQ(test::SnapshotModel(show_), before);
    }
  }
}

// The event, its track or its timecode may be locked while the target cell is being typed: the
// new number is refused with nothing created, not committed as a half-made change.
TEST_F(CellEditCommitTest, ATargetOfAnEventLockedMeanwhileCreatesNoCue) {
  // Each function returns a reference to one state: the event, its track or its timecode. The
  // return type has to be written out, or the lambdas would return copies and the lock would not
  // reach the show.
  const std::vector<std::function<EntityState&(ShowProject&)>> lockedRecords = {
      [](ShowProject& show) -> EntityState& { return FindEvent(show, "e2")->state; },
      [](ShowProject& show) -> EntityState& { return FindTrack(show, "trA")->state; },
      [](ShowProject& show) -> EntityState& { return show.timecodes[0].state; },
  };
  for (std::size_t i = 0; i < lockedRecords.size(); ++i) {
    SCOPED_TRACE(i);
    Reset();
    lockedRecords[i](show_) = EntityState::kLocked;
    // No cue has the number 9, so this edit would have to create one before it could bind the
    // event to it.
    const CellEditCommitOutcome outcome = Commit(TableView::kEvents, 4, "e2", "9");
    EXPECT_FALSE(outcome.result.changed);
    // The refusal must come with a reason, so that it is not mistaken for an edit with nothing to
    // do.
    EXPECT_NE(outcome.result.message, "");
    // Still the three cues of the fresh show, so no cue was created and left behind.
    EXPECT_EQ(FindSequence(show_, "sq1")->cues.size(), 3u);
    EXPECT_EQ(FindEvent(show_, "e2")->cueId, "");
    EXPECT_TRUE(test::CheckModelInvariants(show_));
  }
}

// Events of two timecodes at different offsets, shown as absolute project times.
class AbsoluteTimeCommitTest : public CellEditCommitTest {
 protected:
  // Runs before each test of this fixture. Reset would undo the changes to the show but keep
  // absolute_, so the tests here do not call it.
  void SetUp() override {
    absolute_ = true;
    Timecode& second = show_.timecodes[1];
    // The timecode, its first track and the first event in it are all set to normal, since a state
    // on any of these levels can keep an event from being edited.
    second.state = EntityState::kNormal;
    // Differs from the offset of the first timecode, so the same absolute time needs a different
    // position in each of the two.
    second.offsetSeconds = 30.0;
    second.endSeconds = 130.0;
    second.tracks[0].state = EntityState::kNormal;
    second.tracks[0].events[0].state = EntityState::kNormal;
  }
};

// The typed time is a project time, so the offset of each event's own timecode is taken off. For
// 50, e1 at offset 10 goes to position 40 and e4 at offset 30 to position 20.
TEST_F(AbsoluteTimeCommitTest, ABatchTimeEditLandsEveryEventAtTheTypedTime) {
  SelectEvents({"e1", "e2", "e4"});
  const CellEditCommitOutcome outcome = Commit(TableView::kEvents, 2, "e1", "00:00:50.00");
  EXPECT_EQ(outcome.undoLabel, "VLT3: Edit event times");
  EXPECT_TRUE(outcome.result.changed) << outcome.result.message;
  EXPECT_FALSE(outcome.skipped) << outcome.result.message;
  for (const char* id : {"e1", "e2", "e4"}) EXPECT_DOUBLE_EQ(AbsoluteTime(id), 50.0) << id;
  EXPECT_DOUBLE_EQ(Position("e1"), 40.0);
  EXPECT_DOUBLE_EQ(Position("e4"), 20.0);
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(AbsoluteTimeCommitTest, AnUnchangedStartTextLeavesTheEditedEventInPlace) {
  // Between two frames at 25 fps: the start text rounds it.
  FindEvent(show_, "e1")->positionSeconds = 1.01;
  // Made in absolute mode and kept for the batch at the end. It still matches e1 there, as the
  // loop leaves the event in place.
  const std::string start = GetEventCellEditText(show_, *FindEvent(show_, "e1"), 2, 25.0, true);
  for (bool absolute : {true, false}) {
    SCOPED_TRACE(absolute);
    // The commit must read the text in the mode it was made in; otherwise the offset would be
    // counted wrongly and the text would seem changed.
    absolute_ = absolute;
    const std::string text =
        GetEventCellEditText(show_, *FindEvent(show_, "e1"), 2, 25.0, absolute);
    // As typed back, and as the editor hands it over after normalising it.
    std::string normalized;
    // Runs the two normalising steps one after the other. Fatal, because the string it fills is
    // committed below.
    ASSERT_TRUE(TimecodeInputFormatter::TryNormalizeCommitText(
        TimecodeInputFormatter::NormalizeCommitText(text, 25.0), 25.0, normalized));
    for (const std::string& committed : {text, normalized}) {
      const CellEditCommitOutcome single = Commit(TableView::kEvents, 2, "e1", committed);
      EXPECT_FALSE(single.result.changed) << committed;
      EXPECT_EQ(single.result.message, "");
      // 1.01 s is 25.25 frames, so this would differ if the rounded text had been stored.
      EXPECT_DOUBLE_EQ(Position("e1"), 1.01);
    }
  }

  // In a batch the others still take the typed time; the edited event stays.
  absolute_ = true;
  // The events belong to different timecodes, so the text is unchanged for e1 but is a new time
  // for e4.
  SelectEvents({"e1", "e4"});
  const CellEditCommitOutcome batch = Commit(TableView::kEvents, 2, "e1", start);
  EXPECT_TRUE(batch.result.changed);
  EXPECT_DOUBLE_EQ(Position("e1"), 1.01);
  // The expected time is parsed from the text itself, since e4 takes the frame time that was shown
  // and not the exact time of e1.
  EXPECT_DOUBLE_EQ(AbsoluteTime("e4"), ParseEditableTimeValue(start.c_str(), 25.0));
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

}  // namespace
}  // namespace vlt3::ui
