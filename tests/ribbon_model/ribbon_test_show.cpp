/*
 * Builds a fixed show project, renders ribbon pills and actions as one-line texts, and runs tables
 * of pill cases on top of both. For each row, RunPillCases makes a new show, lets the row's setup
 * change it, builds the presentation and compares the described pills with the expected texts. The
 * tables spell out times, names and colours taken from the show, so changing a value here also
 * changes what those rows must expect.
 */
#include "ribbon_test_show.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ribbon_model/ribbon_presentation.h"

namespace vlt3::test {
namespace {

Event MakeEvent(const char* id, double position, const char* token, const char* cueId) {
  Event event;
  event.id = id;
  event.positionSeconds = position;
  event.token = token;
  event.cueId = cueId;
  return event;
}

Cue MakeCue(const char* id, double number, const char* name, double fade) {
  Cue cue;
  cue.id = id;
  cue.number = number;
  cue.name = name;
  cue.fade = fade;
  return cue;
}

// Pads to six digits, so 0x00FF00 gives "#00FF00". Six is a minimum width: bits above the low 24
// would show as extra digits, and even eight digits fit the buffer.
std::string Hex(std::uint32_t color) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", color);
  return text;
}

}  // namespace

ShowProject MakeRibbonTestShow() {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence main;
  main.id = "seq1";
  main.name = "Main";
  main.cues = {MakeCue("c1", 1, "Intro", 0), MakeCue("c2", 2, "", 1.5),
               MakeCue("c3", 12.5, "", 1.5)};
  Sequence unnamed;
  unnamed.id = "seq2";
  unnamed.cues = {MakeCue("c9", 1, "", 0)};
  // The braced list copies the locals, so each one must be filled in before it is listed; later
  // changes to main or unnamed would not reach the project.
  project.sequences = {main, unnamed};

  Timecode show;
  show.id = "tc1";
  show.name = "Show";
  show.frameRate = 25;
  show.offsetSeconds = 10;
  TimecodeTrack drums;
  drums.id = "t1";
  drums.name = "Drums";
  drums.color = 0xFF0000;
  drums.sequenceId = "seq1";
  drums.events = {MakeEvent("e1", 1.0, "Go", "c1"), MakeEvent("e2", 2.0, "Goto", ""),
                  MakeEvent("e3", 3.0, "Flash On", ""), MakeEvent("e4", 75.25, "Go", "c3")};
  // Index 3 is "e4", so this line depends on the order of the list above.
  drums.events[3].fadeOverwrite = 0;
  TimecodeTrack bass;
  bass.id = "t2";
  bass.name = "Bass";
  bass.events = {MakeEvent("e5", 1.0, "", "")};
  show.tracks = {drums, bass};

  Timecode encore;
  encore.id = "tc2";
  encore.name = "Encore";
  encore.frameRate = 0;
  encore.offsetSeconds = 3600;
  TimecodeTrack keys;
  keys.id = "t3";
  keys.name = "Keys";
  keys.color = 0x00FF00;
  keys.sequenceId = "seq1";
  keys.events = {MakeEvent("e6", 75.25, "Go", "c1")};
  encore.tracks = {keys};
  project.timecodes = {show, encore};

  NativeMarkerRegion region;
  region.id = "m1";
  region.kind = NativeMarkerRegionKind::kRegion;
  region.name = "Verse";
  // 75.25 s shows how a time is rounded to frames: at 25 fps the quarter second is 6.25 frames and
  // prints as 06. The length is 165.75 - 75.25 = 90.5 s, printed as 1m30.5s.
  region.startSeconds = 75.25;
  region.endSeconds = 165.75;
  region.customColor = 0x123456;
  // The kind, name and colours keep their defaults; the tables expect this entry to read as a
  // marker with a label made from its number and the default colour.
  NativeMarkerRegion marker;
  marker.id = "m2";
  marker.displayNumber = 4;
  marker.startSeconds = 75.25;
  marker.endSeconds = 75.25;
  project.native_marker_regions = {region, marker};
  return project;
}

ui::ThemeColors RibbonTestColors() {
  ui::ThemeColors colors;
  // Each entry gets a grey made from its own index, so a wrong palette entry in a result can be
  // recognised by its digits, for example #050505 for entry 5.
  for (int i = 0; i < ui::kThemeColorCount; ++i) {
    colors.colors[i] = ui::MakeColor(i, i, i);
  }
  // These two must come after the loop, which would otherwise overwrite them with greys. The focus
  // outline colour is the #3366CC that the tables expect for dots and for tracks without a colour.
  colors.colors[ui::kStrongSeam] = ui::MakeColor(0x77, 0x77, 0x77);
  colors.colors[ui::kFocusOutline] = ui::MakeColor(0x33, 0x66, 0xCC);
  return colors;
}

void Select(ShowProject& project, SelectionEntityKind kind,
            std::initializer_list<const char*> ids) {
  SelectionIdSet set;
  for (const char* id : ids) set.insert(id);
  // The size check keeps an empty list from being dereferenced; the primary is then an empty
  // string. Otherwise the order of the ids matters, since the first one is passed for both of the
  // last arguments.
  const std::string primary = ids.size() != 0 ? *ids.begin() : "";
  project.selection.SetSelection(kind, std::move(set), primary, primary);
}

// The flags are appended in a fixed order and compared as exact text, so moving or adding a flag
// here affects the expected strings. An empty id prints as "-", and "ro" and "edit" can appear
// together.
std::string DescribePill(const RibbonPill& pill) {
  std::string text = (pill.id.empty() ? "-" : pill.id) + " " + pill.label + "=" + pill.value +
                     " w" + std::to_string(pill.widthHint);
  if (pill.disabled) text += " ro";
  if (pill.editable) text += " edit";
  if (pill.boldValue) text += " bold";
  if (pill.mutedValue) text += " muted";
  if (pill.alignValueRight) text += " num";
  if (pill.collapsible) text += " c" + std::to_string(pill.group);
  if (pill.editIconId != 0) text += " icon" + std::to_string(pill.editIconId);
  if (pill.indicator.kind != PrimitiveIndicatorKind::kNone) {
    text +=
        " ind" + std::to_string(static_cast<int>(pill.indicator.kind)) + Hex(pill.indicator.color);
  }
  if (pill.showSwatch) text += " swatch" + Hex(pill.swatchColor);
  // Dot colours are printed only when there are dots; perDotColors set on a pill with a count of 0
  // leaves no trace in the text.
  if (pill.dotCount != 0) {
    text += " dots" + std::to_string(pill.dotCount) + Hex(pill.dotColor);
    if (pill.perDotColors) {
      text += "[" + Hex(pill.dotColors[0]) + "," + Hex(pill.dotColors[1]) + "," +
              Hex(pill.dotColors[2]) + "]";
    }
  }
  return text;
}

std::vector<std::string> DescribePills(const std::vector<RibbonPill>& pills) {
  std::vector<std::string> texts;
  for (const RibbonPill& pill : pills) texts.push_back(DescribePill(pill));
  return texts;
}

std::string DescribeAction(const RibbonAction& action) {
  // A separator must have neither id nor label; anything else gives a text that cannot match the
  // expected "|".
  if (action.kind == 2) return action.id.empty() && action.label.empty() ? "|" : "bad separator";
  // Keeps what follows the last dot: "a.b.c" becomes "c", and an id without a dot stays whole.
  const std::size_t dot = action.id.rfind('.');
  std::string text = (dot == std::string::npos ? action.id : action.id.substr(dot + 1)) + " '" +
                     action.label + "'";
  // A split button that is not compact has no glyph.
  const bool plainSplit = action.kind == 1 && action.glyph.empty();
  // An action that is not split and has a label but no glyph prints g'', so an empty glyph still
  // shows.
  if (action.glyph != action.label && !plainSplit) text += " g'" + action.glyph + "'";
  if (action.iconId != 0) text += " i" + std::to_string(action.iconId);
  if (action.kind == 1) text += " split";
  // The words do not follow the field names: the base style prints "quiet", compact prints "small"
  // and iconOnly prints "compact".
  if (action.style == PrimitiveButtonStyle::kBase) text += " quiet";
  if (action.compact) text += " small";
  if (action.iconOnly) text += " compact";
  if (action.dropArrow) text += " chevron";
  if (action.opensPopover) text += " popover";
  if (action.disabled) text += " dis";
  if (action.pressed) text += " pressed";
  if (action.accentBar) text += " stripe" + Hex(action.accentColor);
  if (!action.secondaryText.empty()) text += " key'" + action.secondaryText + "'";
  if (action.collapsible) text += " c" + std::to_string(action.group);
  return text;
}

std::vector<std::string> DescribeActions(const std::vector<RibbonAction>& actions) {
  std::vector<std::string> texts;
  for (const RibbonAction& action : actions) texts.push_back(DescribeAction(action));
  return texts;
}

void RunPillCases(const std::vector<PillCase>& cases) {
  for (const PillCase& c : cases) {
    // Project and runtime are created inside the loop so that edits made by one setup cannot reach
    // the next row.
    ShowProject project = MakeRibbonTestShow();
    RibbonRuntimeState runtime;
    c.setup(project, runtime);
    const RibbonPresentation presentation =
        BuildRibbonPresentation(project, {}, runtime, static_cast<ui::TableView>(c.view),
                                static_cast<RibbonHost>(c.host), RibbonTestColors(), "", {});
    // Compares whole lists, so the order and number of pills count too. EXPECT lets the remaining
    // rows run after a mismatch, and the row name tells which one failed.
    EXPECT_EQ(DescribePills(presentation.pills), c.pills) << c.name;
  }
}

}  // namespace vlt3::test
