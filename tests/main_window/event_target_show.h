// Small shows for the event-target popover's plans and window tests: one timecode at offset 0,
// sequences whose cue ids are the sequence id, "-" and the number, tracks and "Go" events.
#pragma once

#include <string>
#include <vector>

#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/show_project.h"

namespace vlt3::test {

class TargetShow {
 public:
  TargetShow() {
    Timecode timecode;
    timecode.id = "tc-a";
    timecode.name = "Timecode 1";
    show_.timecodes.push_back(std::move(timecode));
  }

  static std::string CueId(const std::string& sequenceId, double number) {
    return sequenceId + "-" + FormatCueNumber(number);
  }

  TargetShow& Sequence(const std::string& id, const std::vector<double>& numbers) {
    vlt3::Sequence sequence;
    sequence.id = id;
    sequence.name = "Seq " + id;
    for (double number : numbers) {
      Cue cue;
      cue.id = CueId(id, number);
      cue.number = number;
      sequence.cues.push_back(std::move(cue));
    }
    show_.sequences.push_back(std::move(sequence));
    return *this;
  }

  TargetShow& Track(const std::string& id, const std::string& sequenceId) {
    TimecodeTrack track;
    track.id = id;
    track.name = "Track " + id;
    track.sequenceId = sequenceId;
    show_.timecodes[0].tracks.push_back(std::move(track));
    return *this;
  }

  // An event on the track; a cue number names that cue of the track's sequence, 0 names none.
  TargetShow& Event(const std::string& trackId, const std::string& id, double seconds,
                    double cueNumber = 0.0, const std::string& token = "Go") {
    TimecodeTrack* track = FindTrack(show_, trackId);
    vlt3::Event event;
    event.id = id;
    event.positionSeconds = seconds;
    event.token = token;
    if (cueNumber > 0.0) event.cueId = CueId(track->sequenceId, cueNumber);
    track->events.push_back(std::move(event));
    return *this;
  }

  TargetShow& Lock(const std::string& eventId) {
    FindEvent(show_, eventId)->state = EntityState::kLocked;
    return *this;
  }

  const ShowProject& Show() const { return show_; }
  ShowProject& Show() { return show_; }

 private:
  ShowProject show_;
};

}  // namespace vlt3::test
