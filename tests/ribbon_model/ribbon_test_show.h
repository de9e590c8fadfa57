// A small show for the ribbon tests, compact texts of pills and actions for case tables, and a
// selection helper.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/show_project.h"
#include "ribbon_model/ribbon_model_records.h"
#include "ui/theme_palette.h"
#include "views/ribbon_records.h"

namespace vlt3::test {

// Timecode "tc1" "Show" at 25 fps from 10 s with tracks "t1" "Drums" (red, sequence "seq1",
// events "e1".."e4") and "t2" "Bass" (no colour, no sequence, event "e5"); timecode "tc2"
// "Encore" without a frame rate, track "t3" "Keys" (green, "seq1", event "e6"). Sequence "seq1"
// "Main" holds cues "c1" (1, "Intro"), "c2" (2, fade 1.5 s) and "c3" (12.5, fade 1.5 s);
// sequence "seq2" without a name holds "c9" (1). Markers/regions: "m1" a named region,
// "m2" an unnamed marker numbered 4. Nothing is selected.
ShowProject MakeRibbonTestShow();
// Entry 7 and entry 10 are told apart from every model colour.
ui::ThemeColors RibbonTestColors();

// Replaces one selection bucket; the primary is the first id given.
void Select(ShowProject& project, SelectionEntityKind kind, std::initializer_list<const char*> ids);

// "id label=value w<hint>" and the flags that are set: ro, edit, bold, muted, num,
// c<rank>, icon<id>, ind<kind>#<colour>, swatch#<colour>, dots<n>#<colour>[#a,#b,#c].
std::string DescribePill(const RibbonPill& pill);
std::vector<std::string> DescribePills(const std::vector<RibbonPill>& pills);
// "name 'label'" (a separator is "|"), then g'<glyph>' when the glyph differs from the label
// (and a split button has one),
// i<icon>, and the flags: split, quiet, small, compact, chevron, popover, dis, pressed,
// stripe#<colour>, key'<shortcut>', c<rank>.
std::string DescribeAction(const RibbonAction& action);
std::vector<std::string> DescribeActions(const std::vector<RibbonAction>& actions);

// One row of a pill case table: the pills of the presentation for a view and host after `setup`.
struct PillCase {
  const char* name;
  int view;
  int host;
  std::function<void(ShowProject&, RibbonRuntimeState&)> setup;
  std::vector<std::string> pills;
};
void RunPillCases(const std::vector<PillCase>& cases);

}  // namespace vlt3::test
