#pragma once

#include <string>

#include "model/show_project.h"

// A small show with what the projection must decide on: two timecodes, tracks with and
// without a sequence, a sequence shared by two tracks, a sequence no track uses, two cues
// whose numbers render alike, events pointing at a cue of another sequence, and a peer
// mailbox that holds a paused timecode and a carried disagreement.
namespace vlt3::reaper::test {

inline const std::string kShowKey = "0123456789abcdefABCDEF";
inline const std::string kShowPeer = kShowKey + "-P";

inline Cue MakeCue(std::string id, double number, std::string name) {
  Cue cue;
  cue.id = std::move(id);
  cue.number = number;
  cue.name = std::move(name);
  return cue;
}

inline Event MakeEvent(std::string id, double position, std::string token, std::string cueId) {
  Event event;
  event.id = std::move(id);
  event.positionSeconds = position;
  event.token = std::move(token);
  event.cueId = std::move(cueId);
  return event;
}

inline ShowProject SyncShow() {
  ShowProject show = ShowProject::CreateEmpty();

  Sequence main;
  main.id = "seq-1";
  main.name = "Main";
  Cue first = MakeCue("cue-1", 1, "Open");
  first.fade = 2.5;  // fade authored, fade out not: both travel as numbers
  main.cues.push_back(first);
  Cue winner = MakeCue("cue-2a", 1.5, "");
  winner.delayOut = 0.25;
  winner.trigger = CueTrigger::kTime;
  winner.followTime = 4;
  winner.command = "Go+ Seq 2";
  winner.notes = "~n";
  main.cues.push_back(winner);
  main.cues.push_back(MakeCue("cue-2b", 1.5004, "Loser"));
  show.sequences.push_back(main);

  Sequence other;
  other.id = "seq-2";
  other.name = "object";
  other.cues.push_back(MakeCue("cue-3", 7, "Other"));
  show.sequences.push_back(other);

  Sequence unused;
  unused.id = "seq-3";
  unused.name = "Nobody";
  unused.cues.push_back(MakeCue("cue-4", 1, "Unseen"));
  show.sequences.push_back(unused);

  Timecode intro;
  intro.id = "tc-1";
  intro.name = "Intro";
  intro.offsetSeconds = 10;
  TimecodeTrack lights;
  lights.id = "tr-1";
  lights.name = "Lights";
  lights.sequenceId = "seq-1";
  lights.events.push_back(MakeEvent("ev-1", 1.5, "Go", "cue-1"));
  lights.events.push_back(MakeEvent("ev-2", 2.25, "Goto", "cue-3"));
  lights.events.push_back(MakeEvent("ev-3", 3, "Go", "cue-2b"));
  lights.events.back().fadeOverwrite = 1.25;
  intro.tracks.push_back(lights);
  TimecodeTrack loose;
  loose.id = "tr-2";
  loose.name = "";
  loose.events.push_back(MakeEvent("ev-9", 1, "Go", ""));
  intro.tracks.push_back(loose);
  show.timecodes.push_back(intro);

  Timecode song;
  song.id = "tc-2";
  song.name = "Song";
  song.offsetSeconds = 0.004;
  TimecodeTrack shared;
  shared.id = "tr-3";
  shared.name = "Shared";
  shared.sequenceId = "seq-1";
  shared.events.push_back(MakeEvent("ev-4", 0, "Goto", "cue-2a"));
  song.tracks.push_back(shared);
  TimecodeTrack others;
  others.id = "tr-4";
  others.name = "Others";
  others.sequenceId = "seq-2";
  others.events.push_back(MakeEvent("ev-5", 5, "Go", "cue-3"));
  song.tracks.push_back(others);
  show.timecodes.push_back(song);

  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 4;
  mailbox.generationKey = kShowKey + "-G";
  mailbox.resultKey = kShowKey;
  Release4BufferRow paused;
  paused.kind = ProductObjectKind::kTimecode;
  paused.identity = "tc-2";
  paused.presence = Release4BufferCell{"paused", std::nullopt};
  Release4BufferRow path;
  path.kind = ProductObjectKind::kTimecode;
  path.identity = "tc-1";
  Release4BufferRow disagreement;
  disagreement.kind = ProductObjectKind::kTrack;
  disagreement.identity = "tr-1";
  disagreement.parentIdentity = "tc-1";
  disagreement.cells["name"] = Release4BufferCell{"Old", "Lights"};
  // Children first: the tree is built from identities, not row order.
  mailbox.rows = {disagreement, paused, path};
  show.release4_mailboxes[kShowPeer] = mailbox;
  return show;
}

}  // namespace vlt3::reaper::test
