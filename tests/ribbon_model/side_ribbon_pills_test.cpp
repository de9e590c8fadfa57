/*
 * Checks the pills for cues (view 5) and sequences (view 4) through the whole presentation rather
 * than by calling a pill builder directly. Each row selects ids in a new test show and lists the
 * exact pill texts in order. Together the rows pin down how several selected values merge: equal
 * texts are shown once, differing texts become the mixed marker or drop the pill, and stale ids
 * still take part.
 */
#include "ribbon_model/side_ribbon_pills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ribbon_test_show.h"

namespace vlt3 {
namespace {

using test::RunPillCases;
using test::Select;

constexpr SelectionEntityKind kCues = SelectionEntityKind::kCue;
constexpr SelectionEntityKind kSequences = SelectionEntityKind::kSequence;
// The dashes are written as escapes, but the comparison is exact, so this text must match the
// marker in the built pills character for character.
constexpr char kMixed[] = "\u2014 mixed \u2014";

// Starting from a std::string makes the + operators work, as a literal cannot be added to the
// kMixed array.
std::string Mixed(const std::string& head, const std::string& tail) { return head + kMixed + tail; }

// Without a cue the pills stay in place, read-only and muted with "-" as value, instead of
// disappearing.
const std::vector<std::string> kNoCue = {"- Sequence=- w1 bold",
                                         "cues.number #=- w7 ro edit bold muted icon3016",
                                         "cues.name Name=- w0 ro edit bold muted icon3005",
                                         "cues.fade Fade=- w8 ro edit bold muted c10 icon3005"};

// A single cue supplies its own sequence, so "c2" alone gives Main. Its empty name falls back to
// its number and shows as Cue 2. Host 0 and host 1 must give the same pills on this view.
TEST(CueRibbonPillsTest, CaseTable) {
  RunPillCases({
      {"no sequence and no cue", 5, 1, [](ShowProject&, RibbonRuntimeState&) {}, kNoCue},
      {"one cue: its sequence comes from the cue",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kCues, {"c2"}); },
       {"- Sequence=Main w1 bold", "cues.number #=2 w7 edit bold icon3016",
        "cues.name Name=Cue 2 w0 edit bold icon3005",
        "cues.fade Fade=1.5s w8 edit bold c10 icon3005"}},
      {"the main ribbon on the cues view shows the same",
       5,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kCues, {"c2"}); },
       {"- Sequence=Main w1 bold", "cues.number #=2 w7 edit bold icon3016",
        "cues.name Name=Cue 2 w0 edit bold icon3005",
        "cues.fade Fade=1.5s w8 edit bold c10 icon3005"}},
      {"a sequence selected, only another sequence's cue selected",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // "c9" belongs to "seq2", so with "seq1" selected it does not count: the cue pills look
         // as if no cue were selected, while the sequence pill still reads Main.
         Select(p, kSequences, {"seq1"});
         Select(p, kCues, {"c9"});
       },
       {"- Sequence=Main w1 bold", "cues.number #=- w7 ro edit bold muted icon3016",
        "cues.name Name=- w0 ro edit bold muted icon3005",
        "cues.fade Fade=- w8 ro edit bold muted c10 icon3005"}},
      {"the primary cue elsewhere: the selected cue of the sequence",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The primary is "c9", outside the selected sequence, so the values come from "c1". Its
         // fade of 0 prints as "-" but stays editable and unmuted, unlike the "-" for no cue.
         Select(p, kSequences, {"seq1"});
         Select(p, kCues, {"c9", "c1"});
       },
       {"- Sequence=Main w1 bold", "cues.number #=1 w7 edit bold icon3016",
        "cues.name Name=Intro w0 edit bold icon3005",
        "cues.fade Fade=- w8 edit bold c10 icon3005"}},
      {"three cues of differing fades: no fade pill",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The fades are 0, 1.5 and 1.5. Differing numbers and names give mixed pills, but a
         // differing fade removes its pill altogether.
         Select(p, kSequences, {"seq1"});
         Select(p, kCues, {"c1", "c2", "c3"});
       },
       {"- Sequence=Main w1 bold", Mixed("cues.number #=", " w7 edit muted icon3016"),
        Mixed("cues.name Name=", " w0 edit muted icon3005")}},
      {"two cues of one fade, no sequence",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Both cues are in "seq1", yet the sequence pill shows "-": the sequence is taken from
         // the cue for a single cue, not for several. Both stored names are empty and still count
         // as mixed, so the names compared are the displayed ones, which contain the number.
         Select(p, kCues, {"c2", "c3"});
       },
       {"- Sequence=- w1 bold", Mixed("cues.number #=", " w7 edit muted icon3016"),
        Mixed("cues.name Name=", " w0 edit muted icon3005"),
        "cues.fade Fade=1.5s w8 edit bold c10 icon3005"}},
      {"a missing cue counts as - , not as mixed",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The fade of "c1" is 0 and prints "-", the same text an unknown cue gives, so the two
         // agree. Number and name differ from "-" and become mixed.
         Select(p, kCues, {"c1", "zz"});
       },
       {"- Sequence=- w1 bold", Mixed("cues.number #=", " w7 edit muted icon3016"),
        Mixed("cues.name Name=", " w0 edit muted icon3005"),
        "cues.fade Fade=- w8 edit bold c10 icon3005"}},
      {"all cue ids stale",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Two unknown cues both give "-" everywhere, so nothing is mixed. The pills remain
         // editable and bold, in contrast to kNoCue, because ids are selected.
         Select(p, kCues, {"x", "y"});
       },
       {"- Sequence=- w1 bold", "cues.number #=- w7 edit bold icon3016",
        "cues.name Name=- w0 edit bold icon3005", "cues.fade Fade=- w8 edit bold c10 icon3005"}},
  });
}

// No selection and a single stale id both give an empty list. From two ids on, a Selection pill
// comes first.
TEST(SequenceRibbonPillsTest, CaseTable) {
  RunPillCases({
      {"nothing selected", 4, 1, [](ShowProject&, RibbonRuntimeState&) {}, {}},
      {"one unnamed sequence",
       4,
       1,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kSequences, {"seq2"}); },
       {"sequences.name Name=Sequence w0 edit bold icon3005"}},
      {"the main host on the sequences view",
       4,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kSequences, {"seq1"}); },
       {"sequences.name Name=Main w0 edit bold icon3005"}},
      {"two sequences of one display name",
       4,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Without its name "seq1" falls back to Sequence just as "seq2" does, so the shared
         // display name is shown instead of the mixed marker.
         p.sequences[0].name.clear();
         Select(p, kSequences, {"seq1", "seq2"});
       },
       {"- Selection=2 sequences w3 muted dots2#3366CC",
        "sequences.name Name=Sequence w0 edit bold icon3005"}},
      {"a stale id among two",
       4,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The stale id counts in "2 sequences" and in the dots, and it makes the name mixed
         // although only Main is a real name.
         Select(p, kSequences, {"seq1", "zz"});
       },
       {"- Selection=2 sequences w3 muted dots2#3366CC",
        Mixed("sequences.name Name=", " w0 edit muted icon3005")}},
      {"a stale single id",
       4,
       1,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kSequences, {"zz"}); },
       {}},
  });
}

}  // namespace
}  // namespace vlt3
