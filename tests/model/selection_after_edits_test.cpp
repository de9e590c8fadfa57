/*
 * Runs random edits on small random shows and checks that no edit leaves the selection holding the
 * id of a record that is gone. Each seed builds one show and takes it through up to twelve steps,
 * so later steps work on what earlier ones left behind. A step makes a random selection, notes
 * which kinds of selected id all exist, performs one structure edit and then looks up the selected
 * ids of those kinds again. A single generator feeds the show, the selections and the edits, so
 * their order of draws is part of what a seed means.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/event_deletion.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/structure_duplication.h"
#include "model/visible_events.h"

namespace vlt3 {
namespace {

// The test records its findings in this order and reads them back by the same index. A kind
// missing here is not checked at all.
constexpr SelectionEntityKind kKinds[] = {
    SelectionEntityKind::kTimecode, SelectionEntityKind::kTrack, SelectionEntityKind::kSequence,
    SelectionEntityKind::kCue,      SelectionEntityKind::kEvent, SelectionEntityKind::kRegion};

// Searches the whole project by id, whatever the record's parent. Events take the default branch,
// so a new kind needs a case of its own or it would be looked up as an event.
bool Exists(ShowProject& project, SelectionEntityKind kind, const std::string& id) {
  switch (kind) {
    case SelectionEntityKind::kTimecode:
      return FindTimecode(project, id) != nullptr;
    case SelectionEntityKind::kTrack:
      return FindTrack(project, id) != nullptr;
    case SelectionEntityKind::kSequence:
      return FindSequence(project, id) != nullptr;
    case SelectionEntityKind::kCue:
      return FindCue(project, id) != nullptr;
    case SelectionEntityKind::kRegion:
      return FindTimeRange(project, id) != nullptr;
    default:
      return FindEvent(project, id) != nullptr;
  }
}

// Builds three sequences and three timecodes with zero to three children at each level, so empty
// parents occur as well. The standard distributions may give other values in another standard
// library, so a seed can mean a different show there.
ShowProject MakeShow(std::mt19937& random) {
  ShowProject project = ShowProject::CreateEmpty();
  std::uniform_int_distribution<int> small(0, 3);
  std::uniform_int_distribution<int> state(0, 6);
  // Of the seven values 0 to 6, one gives locked, one disabled and five normal, so most edits meet
  // editable records but some are faced with locked ones.
  const auto pick = [&](int s) {
    return s == 0 ? EntityState::kLocked : (s == 1 ? EntityState::kDisabled : EntityState::kNormal);
  };
  // The counters run across all parents, which keeps cue and event ids unique in the whole show.
  int cue = 0, event = 0;
  for (int s = 1; s <= 3; ++s) {
    Sequence& sequence = test::AddSequence(project, test::NumberedId("seq-", s));
    for (int c = small(random); c-- > 0;) {
      Cue& added = sequence.cues.emplace_back();
      added.id = test::NumberedId("cue-", ++cue);
      added.number = cue;
    }
  }
  int trackNumber = 0;
  for (int t = 1; t <= 3; ++t) {
    Timecode& timecode = test::AddTimecode(project, test::NumberedId("tc-", t), 100.0 * t,
                                           100.0 * t + 90, pick(state(random)));
    for (int k = small(random); k-- > 0;) {
      // Zero leaves the track without a sequence; 1 to 3 name one of the sequences made above.
      const int s = small(random);
      TimecodeTrack& track =
          test::AddTrack(timecode, test::NumberedId("track-", ++trackNumber),
                         s == 0 ? std::string() : test::NumberedId("seq-", s), pick(state(random)));
      // The count runs down, so events are stored latest first: three events get the positions 30,
      // 20 and 10.
      for (int e = small(random); e-- > 0;) {
        test::AddEvent(track, test::NumberedId("evt-", ++event), 10.0 * (e + 1), "Goto", {},
                       pick(state(random)));
      }
    }
  }
  return project;
}

template <typename T>
std::string PickId(std::mt19937& random, const std::vector<T>& ids) {
  // With nothing to pick from, the caller still gets an id, one that no record made here has, so
  // the call takes its path for an unknown record.
  if (ids.empty()) return "missing";
  return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
}

TEST(SelectionAfterEditsTest, NoStructureEditLeavesADeletedRecordSelected) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    ShowProject project = MakeShow(random);
    const ProductIdGenerator ids = test::NumberedProductIds();
    for (int step = 0; step < 12; ++step) {
      // Collected anew in every step, because the previous edit may have added, removed or moved
      // records.
      std::vector<std::string> timecodes, tracks, sequences, cues;
      std::vector<EventSelectionEntry> events;
      for (const Timecode& timecode : project.timecodes) {
        timecodes.push_back(timecode.id);
        for (const TimecodeTrack& track : timecode.tracks) {
          tracks.push_back(track.id);
          for (const Event& event : track.events) events.push_back({track.id, event.id});
        }
      }
      for (const Sequence& sequence : project.sequences) {
        sequences.push_back(sequence.id);
        for (const Cue& cue : sequence.cues) cues.push_back(cue.id);
      }
      // The same object the edits change, also for those that are given only the project, so the
      // checks below see the selection after the edit.
      SelectionModel& selection = project.selection;
      switch (std::uniform_int_distribution<int>(0, 6)(random)) {
        case 0:
          SetActiveTimecode(project, PickId(random, timecodes));
          break;
        case 1:
          SetActiveTrack(project, PickId(random, tracks));
          break;
        case 2:
          if (!events.empty()) SelectSingleEvent(project, events[random() % events.size()]);
          break;
        case 3:
          SetActiveSequence(project, PickId(random, sequences));
          break;
        case 4:
          SetActiveCue(project, PickId(random, cues));
          break;
        // The two ids may be equal, and the third is drawn separately and may be neither of them,
        // so the selection has to cope with both.
        case 5:
          selection.SelectTracks({PickId(random, tracks), PickId(random, tracks)},
                                 PickId(random, tracks), "");
          break;
        default:
          selection.SetSelection(SelectionEntityKind::kSequence,
                                 {PickId(random, sequences), PickId(random, sequences)},
                                 PickId(random, sequences), "");
          break;
      }
      // Ids the selection already held stale are not the edit's doing.
      std::vector<bool> wasSound;
      for (SelectionEntityKind kind : kKinds) {
        // An empty selection counts as sound, so ids that the edit itself selects are checked too.
        const SelectionIdSet& selected = selection.SelectedIds(kind);
        wasSound.push_back(
            std::all_of(selected.begin(), selected.end(),
                        [&](const std::string& id) { return Exists(project, kind, id); }));
      }
      ModelMutationContext context(project, ids);
      std::string what;
      // The values 8 and 14 have no case of their own and go to the default, which makes
      // duplicating tracks twice as likely as any other edit.
      switch (std::uniform_int_distribution<int>(0, 14)(random)) {
        case 0:
          what = "delete timecodes";
          DeleteSelectedTimecodes(project, context, selection);
          break;
        case 1: {
          what = "delete tracks";
          const SelectionIdSet& selected = selection.SelectedIds(SelectionEntityKind::kTrack);
          DeleteSelectedTracks(project, context, selection, {selected.begin(), selected.end()});
          break;
        }
        case 2:
          what = "delete sequences";
          DeleteSelectedSequences(project, context, selection);
          break;
        case 3:
          what = "delete sequences without identities";
          DeleteSelectedSequences(project, selection);
          break;
        case 4:
          what = "delete a sequence by id";
          // The id is drawn from all sequences, not from the selected ones, so both selected and
          // unselected sequences get deleted.
          DeleteSequenceById(project, PickId(random, sequences));
          break;
        case 5:
          what = "delete a track by id";
          DeleteTrackById(project, context, PickId(random, tracks));
          break;
        case 6: {
          what = "delete cues";
          // Copied before the call, since deleting cues works on the selection that the active
          // sequence may depend on.
          const std::string sequence = GetActiveSequenceId(project);
          DeleteSelectedCues(project, context, selection, sequence);
          break;
        }
        case 7:
          what = "duplicate timecodes";
          DuplicateSelectedTimecodes(project, context, selection);
          break;
        case 9:
          what = "add a timecode";
          AddTimecodeToProject(project, context, selection);
          break;
        case 10:
          what = "add a track";
          AddTrackToTimecode(project, context, selection, PickId(random, timecodes));
          break;
        case 11:
          what = "add a sequence";
          AddSequenceToProject(project, context, selection);
          break;
        case 12:
          what = "add a region";
          AddRegionToTimecode(project, selection, PickId(random, timecodes), 5.0, 10.0, 0);
          break;
        case 13:
          what = "move an event";
          if (!events.empty()) {
            // The target may be the track the event is already on, or an unknown id when the show
            // has no tracks.
            MoveEventToTrack(project, context, events[random() % events.size()].eventId,
                             PickId(random, tracks));
          }
          break;
        default: {
          what = "duplicate tracks";
          const SelectionIdSet& selected = selection.SelectedIds(SelectionEntityKind::kTrack);
          DuplicateSelectedTracks(project, context, selection, {selected.begin(), selected.end()});
          break;
        }
      }
      for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        // Ids that were stale before the edit would otherwise be blamed on it; the other kinds are
        // still checked.
        if (!wasSound[k]) continue;
        for (const std::string& id : selection.SelectedIds(kKinds[k])) {
          EXPECT_TRUE(Exists(project, kKinds[k], id))
              << "seed " << seed << " step " << step << " after " << what << ": kind "
              << static_cast<int>(kKinds[k]) << " keeps " << id;
        }
      }
      // Stops after the first failing step, once all its stale ids are reported. The message names
      // seed, step and edit, which is enough to find the failing run again.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vlt3
