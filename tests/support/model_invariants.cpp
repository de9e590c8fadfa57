/*
 * Walks a whole project model and gathers a sentence for each broken rule instead of stopping at
 * the first. The checks cover ids, cue order, timecodes with their tracks and events, native
 * markers and regions, and display profiles. References between objects are resolved by looking
 * the id up in the same project. The checks only read the model, and they add to one shared list
 * whose order follows the order of the checks. The gtest wrapper turns that list into a single
 * assertion message.
 */
#include "support/model_invariants.h"

#include <cmath>
#include <set>
#include <string_view>

#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3::test {

namespace {

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

// Good for one run: Run moves the list out, and ids_ keeps what it has seen, so a second run would
// report every non-empty id as a duplicate. It holds a reference, so the project must outlive it.
class Checker {
 public:
  explicit Checker(const ShowProject& project) : project_(project) {}

  std::vector<std::string> Run() {
    CheckIds();
    CheckSequences();
    CheckTimecodes();
    CheckNativeMarkerRegions();
    CheckDisplayProfiles();
    return std::move(violations_);
  }

 private:
  void Fail(std::string text) { violations_.push_back(std::move(text)); }

  // One set serves all the kinds passed in, so a cue and a track that share an id clash. The one
  // visited later is reported, with its own kind. Empty ids never enter the set, so each is
  // reported as empty and not as a duplicate.
  void NoteId(std::string_view what, const std::string& id) {
    if (id.empty()) {
      Fail(std::string(what) + " has an empty id");
    } else if (!ids_.insert(id).second) {
      Fail("duplicate id " + Quote(id) + " (" + std::string(what) + ")");
    }
  }

  void CheckIds() {
    NoteId("project", project_.project_id);
    for (const Sequence& sequence : project_.sequences) {
      NoteId("sequence", sequence.id);
      for (const Cue& cue : sequence.cues) {
        NoteId("cue", cue.id);
      }
    }
    for (const Timecode& timecode : project_.timecodes) {
      NoteId("timecode", timecode.id);
      for (const TimeRange& range : timecode.ranges) {
        NoteId("region", range.id);
      }
      for (const TimecodeTrack& track : timecode.tracks) {
        NoteId("track", track.id);
        for (const Event& event : track.events) {
          NoteId("event", event.id);
        }
      }
    }
    for (const NativeMarkerRegion& marker : project_.native_marker_regions) {
      NoteId("native marker/region", marker.id);
    }
  }

  void CheckSequences() {
    for (const Sequence& sequence : project_.sequences) {
      // Starting at 1 lets sequences with no cue or a single cue pass.
      for (std::size_t i = 1; i < sequence.cues.size(); ++i) {
        const Cue& before = sequence.cues[i - 1];
        const Cue& after = sequence.cues[i];
        // Tested before the order, so numbers within kModelEpsilon count as equal even when the
        // later one is slightly smaller. Only neighbours are compared: 1, 2, 2 is reported as a
        // repeat, while 1, 3, 1 is reported as unsorted at the last cue.
        if (std::fabs(after.number - before.number) <= kModelEpsilon) {
          Fail("sequence " + Quote(sequence.id) + " has cue number " +
               FormatCueNumber(after.number) + " twice");
        } else if (after.number < before.number) {
          Fail("cues of sequence " + Quote(sequence.id) + " are not sorted at cue " +
               Quote(after.id));
        }
      }
    }
  }

  void CheckEvent(const TimecodeTrack& track, const Sequence* sequence, const Event& event) {
    const std::string name = "event " + Quote(event.id);
    // The negated form also catches NaN, for which every ordered comparison is false. The checks
    // on offsets, starts and durations below rely on the same form.
    if (!(event.positionSeconds >= 0.0)) {
      Fail(name + " has a negative position");
    }
    // An event without a cue id is allowed. With one, the cue must be in the track's own sequence,
    // so a track that has no sequence fails here too.
    if (!event.cueId.empty()) {
      bool found = false;
      if (sequence != nullptr) {
        for (const Cue& cue : sequence->cues) {
          found = found || cue.id == event.cueId;
        }
      }
      if (!found) {
        Fail(name + " targets cue " + Quote(event.cueId) + " outside the sequence of track " +
             Quote(track.id));
      }
      if (event.cue_target_hint) {
        Fail(name + " has a cue target hint beside its cue id");
      }
    }
    // A hint may only name a cue number that its sequence lacks. For a sequence with cues 1 and 2,
    // a hint at 5 passes; once cue 5 exists, the same hint is a violation.
    if (event.cue_target_hint) {
      const Sequence* hinted = vlt3::FindSequence(project_, event.cue_target_hint->sequenceId);
      if (hinted == nullptr) {
        Fail(name + " hints at missing sequence " + Quote(event.cue_target_hint->sequenceId));
      } else {
        for (const Cue& cue : hinted->cues) {
          if (std::fabs(cue.number - event.cue_target_hint->cueNumber) <= kModelEpsilon) {
            Fail(name + " hints at cue number of existing cue " + Quote(cue.id));
          }
        }
      }
    }
    if (!event.nativeRegionId.empty()) {
      const NativeMarkerRegion* region =
          vlt3::FindNativeMarkerRegion(project_, event.nativeRegionId);
      // The id of a marker is not enough: it is found, but its kind makes it count as missing.
      if (region == nullptr || region->kind != NativeMarkerRegionKind::kRegion) {
        Fail(name + " lies in missing native region " + Quote(event.nativeRegionId));
      }
    }
  }

  void CheckTimecodes() {
    for (const Timecode& timecode : project_.timecodes) {
      const std::string name = "timecode " + Quote(timecode.id);
      // The comparison is strict, so an offset of 10 with an end of 10 is reported.
      if (!(timecode.offsetSeconds < timecode.endSeconds)) {
        Fail(name + " does not end after its offset");
      }
      for (const TimeRange& range : timecode.ranges) {
        if (!(range.startSeconds >= 0.0)) {
          Fail("region " + Quote(range.id) + " starts before its timecode");
        }
        if (!(range.durationSeconds > 0.0)) {
          Fail("region " + Quote(range.id) + " has no positive duration");
        }
      }
      std::set<std::string> members;
      for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
        if (vlt3::FindNativeMarkerRegion(project_, membership.nativeMarkerRegionId) == nullptr) {
          Fail(name + " holds missing native marker/region " +
               Quote(membership.nativeMarkerRegionId));
        }
        // Independent of the check above: a missing id listed twice gives three violations, two
        // for missing and one for the repeat.
        if (!members.insert(membership.nativeMarkerRegionId).second) {
          Fail(name + " holds native marker/region " + Quote(membership.nativeMarkerRegionId) +
               " twice");
        }
      }
      for (const TimecodeTrack& track : timecode.tracks) {
        const Sequence* sequence = vlt3::FindSequence(project_, track.sequenceId);
        // An empty sequence id means an unbound track and is no violation. A wrong id is reported
        // here once, and again for each event of the track that has a cue id.
        if (!track.sequenceId.empty() && sequence == nullptr) {
          Fail("track " + Quote(track.id) + " names missing sequence " + Quote(track.sequenceId));
        }
        for (const Event& event : track.events) {
          CheckEvent(track, sequence, event);
        }
      }
    }
  }

  void CheckNativeMarkerRegions() {
    std::set<std::string> guids;
    for (const NativeMarkerRegion& marker : project_.native_marker_regions) {
      const std::string name = "native marker/region " + Quote(marker.id);
      if (marker.guid.empty()) {
        Fail(name + " has no GUID");
      } else if (!guids.insert(marker.guid).second) {
        Fail(name + " repeats GUID " + Quote(marker.guid));
      }
      // A NaN start fails the first test, and a NaN or infinite end the second. An infinite start
      // fails the third, as a finite end lies below it. Equal start and end pass.
      if (!(marker.startSeconds >= 0.0) || !std::isfinite(marker.endSeconds) ||
          marker.endSeconds < marker.startSeconds) {
        Fail(name + " has bad times");
      }
      // Only markers must have equal times, within kModelEpsilon; a region may have any length the
      // check above accepts.
      if (marker.kind == NativeMarkerRegionKind::kMarker &&
          std::fabs(marker.endSeconds - marker.startSeconds) > kModelEpsilon) {
        Fail(name + " is a marker whose end differs from its start");
      }
      if (!marker.trackId.empty() && vlt3::FindTrack(project_, marker.trackId) == nullptr) {
        Fail(name + " is bound to missing track " + Quote(marker.trackId));
      }
    }
  }

  // Profile ids have a set of their own, so a profile may share its id with a cue or track but not
  // with another profile.
  void CheckDisplayProfiles() {
    std::set<std::string> profileIds;
    for (const DisplayProfile& profile : project_.display_profiles) {
      if (profile.id.empty() || !profileIds.insert(profile.id).second) {
        Fail("display profile id " + Quote(profile.id) + " is empty or repeated");
      }
    }
  }

  const ShowProject& project_;
  std::set<std::string> ids_;
  std::vector<std::string> violations_;
};

}  // namespace

std::vector<std::string> CollectModelInvariantViolations(const ShowProject& project) {
  return Checker(project).Run();
}

::testing::AssertionResult CheckModelInvariants(const ShowProject& project) {
  const std::vector<std::string> violations = CollectModelInvariantViolations(project);
  if (violations.empty()) {
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  // Streamed text becomes part of the assertion's failure output, so one failed check shows every
  // violation on its own line.
  failure << "model invariants broken:";
  for (const std::string& violation : violations) {
    failure << "\n  " << violation;
  }
  return failure;
}

}  // namespace vlt3::test
