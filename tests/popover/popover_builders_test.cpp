// Every popover request builder against its id, title, sizes, flags and item list, fresh and
// with a context or two that changes what shows.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/event_creation.h"
#include "model/event_tokens.h"
#include "model/multi_cue_plans.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "popover/about_popover.h"
#include "popover/add_cues_popover.h"
#include "popover/add_events_popover.h"
#include "popover/color_and_cue_number_popovers.h"
#include "popover/cue_edit_popovers.h"
#include "popover/cue_target_popovers.h"
#include "popover/edit_setting_popovers.h"
#include "popover/event_view_settings_popovers.h"
#include "popover/peer_sync_state_popover.h"
#include "popover/table_cell_list_popover.h"
#include "popover/time_keypad_popovers.h"
#include "popover_builder_test_support.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

using testing::ItemOf;
using testing::ItemSummary;
using testing::Labels;
using testing::RequestFlags;
using testing::SelectedIds;
using Strings = std::vector<std::string>;

// One row of the table behind RequestShape. Cases() fills it by position, so a new or moved field
// means touching every row. The builder call is stored rather than its result, and the last field
// may be nullptr when the shape alone is enough.
struct BuilderCase {
  // Becomes the last part of the test name through the generator at the instantiation. GoogleTest
  // accepts letters, digits and underscores there and needs each name to be unique within the
  // suite, so a name with a space or a dash stops the run.
  const char* name;
  // Runs inside the test body, after Cases() has returned. A lambda here must therefore own what
  // it uses: capture by value, or build its context inside.
  std::function<PopoverOpenRequest()> build;
  std::string id;
  std::string title;
  // Compared exactly, like the two numbers after it. A 0 is an expected value in its own right, as
  // in the Lock / Disable case with width 0, and does not mean that the size goes unchecked.
  int width;
  int height;
  // Set to 310 in the two event token cases and 0 in the others.
  int maxWidth;
  // The text that RequestFlags makes of the request, with the entries parted by spaces. It is
  // compared as one string, so the order counts: "onTokenChip onFieldAction keepTextEdit
  // preferAbove" would fail with two words swapped.
  std::string flags;
  // One entry per item in request order, as ItemSummary writes it: the kind, a colon and the item
  // id, on some entries with a leading ">" or "~". The whole list is compared, so a missing, extra
  // or moved item fails.
  Strings items;
  // What this case is about beyond the shape.
  std::function<void(const PopoverOpenRequest&)> check;
};

// Names the case instead of dumping its bytes.
void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

// Looks in the one footer with the given id, where FooterButtonLabel further down searches every
// footer of the request. Use this one when it matters which of two footers holds the button, as
// with the single and multi footers of the add popovers.
std::string FooterLabel(const PopoverOpenRequest& request, const std::string& footerId,
                        const std::string& buttonId) {
  for (const PopoverFooterButton& button : ItemOf<PopoverActionFooter>(request, footerId).buttons) {
    if (button.id == buttonId) return button.label;
  }
  // An unknown button id gives this marker instead of ending the test, so the caller's EXPECT_EQ
  // fails and prints it beside the expected label.
  return "<none>";
}

// Reads the text stored at build time. A line may also carry a textProvider, which this does not
// call: the TimecodeMulti case expects "1 -> 2" here although its provider would return "live".
std::string PreviewText(const PopoverOpenRequest& request, const std::string& id) {
  return ItemOf<PopoverPreviewLine>(request, id).text;
}

// Holds the rows and footers of both the single and the multi option, because the request carries
// both whatever addMode says. That is why the three add-events cases can share one list and differ
// only in values, defaults and labels.
const Strings kAddEventsItems = {
    "header:add-events.title",           "option:add-events.single",
    ">group:add-events.single.cue",      "option:add-events.multi",
    ">group:add-events.multi.count",     ">group:add-events.multi.interval",
    ">group:add-events.multi.start",     ">group:add-events.multi.step",
    ">preview:add-events.multi.preview", "~footer:add-events.footer.single",
    "~footer:add-events.footer.multi"};

// The same pattern as the add-events list with its own id prefix, but without an interval group.
const Strings kAddCuesItems = {"header:add-cues.title",          "option:add-cues.single",
                               ">group:add-cues.single.cue",     "option:add-cues.multi",
                               ">group:add-cues.multi.count",    ">group:add-cues.multi.start",
                               ">group:add-cues.multi.step",     ">preview:add-cues.multi.preview",
                               "~footer:add-cues.footer.single", "~footer:add-cues.footer.multi"};

// Builds the expected list for the two popovers that edit several targets, which differ in the id
// prefix and in three optional parts. With all three switched off it has 11 entries: two at the
// top, four for assign, four for renumber and the footer. Reassign adds two, the aggregate one and
// the list two, so the single-track case expects 15.
Strings MultiTargetItems(const std::string& p, bool reassign, bool aggregate, bool list) {
  Strings items = {"header:" + p + ".edit", "preview:" + p + ".status"};
  // The aggregate line comes straight after the status line and ahead of the options, so it has to
  // be pushed before the reassign pair.
  if (aggregate) items.push_back("preview:" + p + ".aggregate");
  // The reassign option and its details line come and go together. When present they precede
  // assign, and the cases then expect reassign as the selected option.
  if (reassign) {
    items.insert(items.end(), {"option:" + p + ".reassign", ">preview:" + p + ".reassign.details"});
  }
  items.insert(items.end(),
               {"option:" + p + ".assign", ">group:" + p + ".assign.start",
                ">group:" + p + ".assign.step", ">preview:" + p + ".assign.preview",
                "option:" + p + ".renumber", ">group:" + p + ".renumber.start",
                ">group:" + p + ".renumber.step", ">preview:" + p + ".renumber.preview"});
  // The sequence header and its list sit between the renumber rows and the footer. The
  // single-track popover has them, the cross-track one does not.
  if (list) items.insert(items.end(), {"header:" + p + ".sequence", "list:" + p + ".list"});
  items.push_back("footer:" + p + ".footer");
  return items;
}

// The order is relied on twice: it is compared as a whole, and AboutItemsWithDownload inserts into
// a copy of it by index.
const Strings kAboutItems = {"status:about.product.section",
                             "header:about.updates.section",
                             "settings:about.updates.controls",
                             "status:about.updates.status",
                             "header:about.display.section",
                             "tokens:about.display.scale",
                             "header:about.server.section",
                             "fields:about.server.port-row",
                             "status:about.server.apply-row",
                             "status:about.server.address",
                             "header:about.server.peer-state.section",
                             "settings:about.server.peer-state.view-row"};

Strings AboutItemsWithDownload() {
  Strings items = kAboutItems;
  // Index 4 is the place of the display header, so the download row lands after the update status
  // at index 3 and before that header. Adding or removing an entry among the first four of
  // kAboutItems means changing this offset too.
  items.insert(items.begin() + 4, "settings:about.updates.download-row");
  return items;
}

// Both track-assign cases expect this same list, whichever mode is active: the mode moves the
// default selection and leaves the rows in place.
const Strings kTrackAssignItems = {"option:track-new-cue-number.none",
                                   "option:track-new-cue-number.auto",
                                   ">presets:track-new-cue-number.auto.presets.primary",
                                   ">presets:track-new-cue-number.auto.presets.secondary",
                                   "option:track-new-cue-number.static",
                                   ">fields:track-new-cue-number.static.fields",
                                   "footer:track-new-cue-number.footer"};

// Each pair is a cue number and whether that cue already exists. Three entries are new, but 2
// occurs twice and would be created once, so the plan stands for two new cues, 1 and 2. That is
// the "+ 2 Cues" and the "1*, 2*, 2*, 3" expected below.
CuePlan TwoNewCuesPlan() { return {{1.0, false}, {2.0, false}, {2.0, false}, {3.0, true}}; }

// One row is selected and the other disabled, so a builder that mixed up the two flags or the two
// rows would show in the single-target case.
std::vector<SpecificPopoverCueListItem> TwoCueRows() {
  return {{.id = "cue.1", .label = "1 Intro", .selected = true},
          {.id = "cue.2", .label = "2 Verse", .disabled = true}};
}

// Gathers the ids whose row is selected by default, in the order of optionIds, and compares them
// with the expected ids. Rows not named in optionIds are not looked at, so a call with one id says
// nothing about its siblings.
void ExpectOptionDefaults(const PopoverOpenRequest& request, const Strings& optionIds,
                          const Strings& selected) {
  Strings actual;
  for (const std::string& id : optionIds) {
    if (ItemOf<PopoverOptionRow>(request, id).selectedByDefault) actual.push_back(id);
  }
  // Comparing lists catches an extra default as well as a missing one, and it lets a case demand
  // that no option at all is selected, as the invalid trigger case does.
  EXPECT_EQ(actual, selected);
}

// The table is grouped by popover, with the fresh context first where there is one. The fresh rows
// also pin the default values of the context structs, so changing such a default shows up here as
// a failure.
std::vector<BuilderCase> Cases() {
  // The lambda that needs this captures it by value, since it runs long after this function has
  // returned.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"AddEventsFresh", [] { return BuildAddEventsPopoverRequest({}); }, "popover.v2.add-events",
       "Add Events", 280, 204, 0, "", kAddEventsItems,
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r, {"add-events.single", "add-events.multi"}, {"add-events.single"});
         EXPECT_EQ(FooterLabel(r, "add-events.footer.single", "add-events.add.single"), "+ Event");
         // A fresh context counts one event and has an empty cue plan. The word stays plural at
         // one, and without planned cues the " + n Cues" part is left out.
         EXPECT_EQ(FooterLabel(r, "add-events.footer.multi", "add-events.add.multi"), "+ 1 Events");
         EXPECT_EQ(PreviewText(r, "add-events.multi.preview"), "Cues: None");
         // Zero is a real position and is written out. The entry is left out when the position is
         // not a number, as the third add-events case shows.
         EXPECT_EQ(r.initialValues.at("add-events.absolute-position-seconds"), "0");
         const auto& interval = ItemOf<PopoverControlGroup>(r, "add-events.multi.interval");
         EXPECT_EQ(SelectedIds(interval.presets), Strings{"add-events.multi.interval.preset.1s"});
         // A preset id is the group's prefix, a dot and the preset's own name. The first name
         // begins with a dot itself, hence the two dots in a row.
         EXPECT_EQ(interval.presets[0].id, "add-events.multi.interval.preset..1s");
         EXPECT_EQ(interval.fieldWidth, kPopoverFieldWide);
         EXPECT_EQ(ItemOf<PopoverActionFooter>(r, "add-events.footer.multi").buttons[1].accentBar,
                   true);
       }},
      {"AddEventsSeriesWithTakenPositionAndStaticStart",
       [] {
         AddEventsPopoverContext c;
         // 1 makes the multi option the default one. A context that leaves addMode alone starts on
         // the single option.
         c.addMode = 1;
         // A taken position wins over the cue number set on the next line: the single button shows
         // the refusal text and does not mention cue 12.
         c.singlePositionTaken = true;
         c.singleCueNumberText = "12";
         // Deliberately different from the four entries of the plan. The label takes its event
         // count from here and its cue count from the plan, giving "+ 3 Events + 2 Cues".
         c.multiEventCount = 3;
         c.cuePlan = TwoNewCuesPlan();
         c.multiStartPresetId = "static";
         // These two step values must have no effect, since the static start set just above
         // overrides them. The check expects a disabled field reading "None".
         c.multiStepPresetId = "0-5";
         c.multiStepFieldText = "0.5";
         // The arrow is part of the text that has to match. This case gives no preset id for the
         // interval, and the chip ending in prev-cur is expected to be selected.
         c.multiIntervalText = "prev\u2192cur";
         // 0.1 has no exact binary form. It is expected with 17 significant digits,
         // 0.10000000000000001, which is enough for any double to be read back unchanged.
         c.absolutePositionSeconds = 0.1;
         // Has to reach the accent colour of the second button in the single footer, which the
         // last check of this case reads.
         c.stripeColor = 0x123456;
         // Replaces the default request id. The item ids keep their "add-events." prefix, as the
         // shared item list shows.
         c.popoverId = "ribbon.add";
         return BuildAddEventsPopoverRequest(std::move(c));
       },
       "ribbon.add", "Add Events", 280, 204, 0, "", kAddEventsItems,
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r, {"add-events.single", "add-events.multi"}, {"add-events.multi"});
         EXPECT_EQ(FooterLabel(r, "add-events.footer.single", "add-events.add.single"),
                   "Event already at this position");
         // The plan holds three new entries, but the two entries for cue 2 create a single cue, so
         // the label says 2 and not 3.
         EXPECT_EQ(FooterLabel(r, "add-events.footer.multi", "add-events.add.multi"),
                   "+ 3 Events + 2 Cues");
         // The star marks entries whose cue does not exist yet. It is put on both 2s, so the
         // preview has three stars where the button counts two cues.
         EXPECT_EQ(PreviewText(r, "add-events.multi.preview"), "Cues: 1*, 2*, 2*, 3");
         EXPECT_EQ(r.initialValues.at("add-events.absolute-position-seconds"),
                   "0.10000000000000001");
         // "static" switches the step off whatever the step preset says.
         const auto& step = ItemOf<PopoverControlGroup>(r, "add-events.multi.step");
         EXPECT_TRUE(step.fieldDisabled);
         EXPECT_EQ(step.fieldText, "None");
         // The selection moves to the "none" chip, away from the requested "0-5". The add-cues
         // popover handles a disabled step differently: there the text stays and no chip is
         // selected.
         EXPECT_EQ(SelectedIds(step.presets), Strings{"add-events.multi.step.preset.none"});
         const auto& interval = ItemOf<PopoverControlGroup>(r, "add-events.multi.interval");
         EXPECT_EQ(SelectedIds(interval.presets),
                   Strings{"add-events.multi.interval.preset.prev-cur"});
         EXPECT_EQ(
             ItemOf<PopoverActionFooter>(r, "add-events.footer.single").buttons[1].accentColor,
             0x123456u);
       }},
      {"AddEventsRefusalsAndNoPosition",
       [nan] {
         AddEventsPopoverContext c;
         // With this off neither button speaks of cues, although a cue number and a plan with two
         // new cues are both given. The single button falls back to plain "+ Event".
         c.eventsGetCues = false;
         c.singleCueNumberText = "12";
         // No position is left to add to, which turns the series label into its refusal text
         // instead of "+ 0 Events".
         c.multiEventCount = 0;
         c.cuePlan = TwoNewCuesPlan();
         // Not-a-number stands for having no position. The builder must then leave out the initial
         // value altogether rather than write "nan" as text.
         c.absolutePositionSeconds = nan;
         // Matches none of the interval chips. The expected result is an empty selection, not a
         // fall back to the 1s chip of a fresh popover.
         c.multiIntervalText = "0.1";
         return BuildAddEventsPopoverRequest(std::move(c));
       },
       "popover.v2.add-events", "Add Events", 280, 204, 0, "", kAddEventsItems,
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(FooterLabel(r, "add-events.footer.single", "add-events.add.single"), "+ Event");
         EXPECT_EQ(FooterLabel(r, "add-events.footer.multi", "add-events.add.multi"),
                   "Events already at every position");
         EXPECT_TRUE(r.initialValues.empty());
         EXPECT_TRUE(
             SelectedIds(ItemOf<PopoverControlGroup>(r, "add-events.multi.interval").presets)
                 .empty());
       }},
      {"AddCuesFresh", [] { return BuildAddCuesPopoverRequest({}); }, "popover.v2.add-cues",
       "Add Cues", 310, 300, 0, "", kAddCuesItems,
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(FooterLabel(r, "add-cues.footer.single", "add-cues.add.single"), "+ Cue");
         // The count comes from the plan, which is empty here, so this popover starts at 0 where
         // the add-events one starts at 1.
         EXPECT_EQ(FooterLabel(r, "add-cues.footer.multi", "add-cues.add.multi"), "+ 0 Cues");
         const auto& single = ItemOf<PopoverControlGroup>(r, "add-cues.single.cue");
         // The labels differ from the ids: the chip shown as "Insert" is the one whose id ends in
         // "auto", selected by default just below.
         EXPECT_EQ(Labels(single.presets), (Strings{"Insert", "At end"}));
         EXPECT_EQ(SelectedIds(single.presets), Strings{"add-cues.single.cue.preset.auto"});
         EXPECT_EQ(single.secondaryPresetsKey, "add-cues.single.cue.secondary-presets");
         EXPECT_FALSE(single.presetKeepsFieldText);
         const auto& step = ItemOf<PopoverControlGroup>(r, "add-cues.multi.step");
         // The order matters to the next case, which reaches the .5 chip through index 3.
         EXPECT_EQ(Labels(step.presets), (Strings{".001", ".01", ".1", ".5", "1", "10"}));
         EXPECT_EQ(SelectedIds(step.presets), Strings{"add-cues.multi.step.preset.1"});
         EXPECT_EQ(ItemOf<PopoverControlGroup>(r, "add-cues.multi.count").label, "Count");
       }},
      {"AddCuesSeriesWithDisabledStep",
       [] {
         AddCuesPopoverContext c;
         c.addMode = 1;
         c.singleCueNumberText = "12.5";
         // Cue 4 is new and cue 5 exists, so the button offers one cue. The series count itself is
         // not set in this case.
         c.cuePlan = {{4.0, false}, {5.0, true}};
         // Like "static" in the add-events popover, "repeat" makes the step meaningless and has to
         // disable its field.
         c.multiStartPresetId = "repeat";
         c.multiStepPresetId = "0-5";
         c.multiStepFieldText = "0.5";
         c.multiStartFieldText = "4";
         return BuildAddCuesPopoverRequest(std::move(c));
       },
       "popover.v2.add-cues", "Add Cues", 310, 300, 0, "", kAddCuesItems,
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r, {"add-cues.single", "add-cues.multi"}, {"add-cues.multi"});
         EXPECT_EQ(FooterLabel(r, "add-cues.footer.single", "add-cues.add.single"), "+ Cue 12.5");
         EXPECT_EQ(FooterLabel(r, "add-cues.footer.multi", "add-cues.add.multi"), "+ 1 Cues");
         // No stars here: cue 4 is new, yet it is listed just like the existing cue 5. Marking new
         // cues belongs to the add-events preview.
         EXPECT_EQ(PreviewText(r, "add-cues.multi.preview"), "Cues: 4, 5");
         const auto& step = ItemOf<PopoverControlGroup>(r, "add-cues.multi.step");
         EXPECT_TRUE(step.fieldDisabled);
         // The disabled field keeps its text, unlike the add-events popover, which replaces it
         // with "None".
         EXPECT_EQ(step.fieldText, "0.5");
         EXPECT_TRUE(SelectedIds(step.presets).empty());
         // Index 3 is the .5 chip, the one asked for through "0-5". It must be neither selected
         // nor clickable while the step is off.
         EXPECT_TRUE(step.presets[3].disabled);
         EXPECT_EQ(ItemOf<PopoverControlGroup>(r, "add-cues.multi.start").fieldText, "4");
       }},
      {"CueTargetOneEvent",
       [] {
         CueTargetPopoverContext c;
         // The rows are the only thing set, so the "6" checked below is the context's own default
         // number.
         c.cues = TwoCueRows();
         return BuildCueTargetSinglePopoverRequest(std::move(c));
       },
       "popover.v2.cue-target",
       "Cue Target",
       360,
       300,
       0,
       "",
       {"header:cue-target.edit", "fields:cue-target.fields", "header:cue-target.sequence",
        "list:cue-target.list", "footer:cue-target.footer"},
       [](const PopoverOpenRequest& r) {
         const auto& fields = ItemOf<PopoverFieldRow>(r, "cue-target.fields");
         EXPECT_EQ(fields.cells.at(0).id, "cue-target.number");
         EXPECT_EQ(fields.cells.at(0).text, "6");
         // The cue list starts open for a single event. The popover for several targets on one
         // track carries the same section but starts it closed.
         EXPECT_TRUE(ItemOf<PopoverSectionHeader>(r, "cue-target.sequence").expandedByDefault);
         const auto& list = ItemOf<PopoverInsetList>(r, "cue-target.list");
         EXPECT_EQ(list.filterPlaceholder, "Filter cues...");
         EXPECT_EQ(SelectedIds(list.rows), Strings{"cue.1"});
         EXPECT_TRUE(list.rows[1].disabled);
         EXPECT_EQ(Labels(ItemOf<PopoverActionFooter>(r, "cue-target.footer").buttons),
                   (Strings{"cancel", "Clear target", "Apply"}));
       }},
      {"CueTargetNotFound",
       [] { return BuildCueTargetNotFoundPopoverRequest({}); },
       "popover.v2.cue-target.not-found",
       "Cue Target",
       360,
       300,
       0,
       "",
       {"header:cue-target-new.edit", "fields:cue-target-new.fields",
        "option:cue-target-new.renumber", "option:cue-target-new.create",
        "header:cue-target-new.sequence", "list:cue-target-new.list",
        "footer:cue-target-new.footer"},
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(ItemOf<PopoverFieldRow>(r, "cue-target-new.fields").cells.at(0).text, "9");
         // Both numbers are context defaults: 6 is the current cue and 9 the requested one that
         // was not found. The number field above shows the requested one.
         EXPECT_EQ(ItemOf<PopoverOptionRow>(r, "cue-target-new.renumber").label,
                   "Renumber cue 6 -> 9");
         EXPECT_EQ(ItemOf<PopoverOptionRow>(r, "cue-target-new.create").label,
                   "Create cue 9 and assign");
         // Creating the missing cue is the default choice, also when renumbering is on offer. The
         // case without a current cue expects the same default.
         ExpectOptionDefaults(r, {"cue-target-new.renumber", "cue-target-new.create"},
                              {"cue-target-new.create"});
       }},
      {"CueTargetNotFoundWithoutCurrentCue",
       [] {
         CueTargetPopoverContext c;
         c.currentCueNumberText = "";
         // Disables the renumber option but keeps its row, so the item list equals that of the
         // case before. Clearing works the other way: switching it off on the next line removes
         // the button from the footer.
         c.canRenumber = false;
         c.canClearTarget = false;
         return BuildCueTargetNotFoundPopoverRequest(std::move(c));
       },
       "popover.v2.cue-target.not-found",
       "Cue Target",
       360,
       300,
       0,
       "",
       {"header:cue-target-new.edit", "fields:cue-target-new.fields",
        "option:cue-target-new.renumber", "option:cue-target-new.create",
        "header:cue-target-new.sequence", "list:cue-target-new.list",
        "footer:cue-target-new.footer"},
       [](const PopoverOpenRequest& r) {
         const auto& renumber = ItemOf<PopoverOptionRow>(r, "cue-target-new.renumber");
         // The first dash fills the place of the current cue number, the second belongs to the
         // arrow before the 9.
         EXPECT_EQ(renumber.label, "Renumber cue - -> 9");
         EXPECT_TRUE(renumber.disabled);
         ExpectOptionDefaults(r, {"cue-target-new.renumber", "cue-target-new.create"},
                              {"cue-target-new.create"});
         EXPECT_EQ(Labels(ItemOf<PopoverActionFooter>(r, "cue-target-new.footer").buttons),
                   (Strings{"cancel", "Apply"}));
       }},
      {"CueTargetSingleTrackMulti",
       [] {
         CueTargetPopoverContext c;
         // Adds the "Set targets" button between "Clear targets" and "Apply". The cases that leave
         // this unset and check their footer labels expect no such button.
         c.canSetTarget = true;
         // A fixed start number means that there is nothing to step by. The assign step is then
         // expected to be disabled and to read "None", whatever step text is given on the next
         // line.
         c.assignStartPresetId = "static";
         c.assignStepText = "0.5";
         return BuildCueTargetSingleTrackMultiPopoverRequest(std::move(c));
       },
       "popover.v2.cue-target.single-track-multi", "Cue Target", 310, 320, 0, "",
       MultiTargetItems("cue-target-multi", true, false, true),
       [](const PopoverOpenRequest& r) {
         // The line is put together from "Cues ", the summary of the targets and, because they are
         // out of order by default, a closing note. The cross-track cases below vary the last two
         // parts.
         EXPECT_EQ(PreviewText(r, "cue-target-multi.status"),
                   "Cues 6 \u00b7 7 \u00b7 8 \u00b7 10 \u00b7 11 \u00b7 out of order");
         EXPECT_EQ(PreviewText(r, "cue-target-multi.reassign.details"),
                   "\u2192 6 \u00b7 7 \u00b7 8 \u00b7 10 \u00b7 11");
         ExpectOptionDefaults(
             r,
             {"cue-target-multi.reassign", "cue-target-multi.assign", "cue-target-multi.renumber"},
             {"cue-target-multi.reassign"});
         EXPECT_TRUE(ItemOf<PopoverControlGroup>(r, "cue-target-multi.assign.step").fieldDisabled);
         EXPECT_EQ(ItemOf<PopoverControlGroup>(r, "cue-target-multi.assign.step").fieldText,
                   "None");
         // Assign and renumber each have a step of their own. A static assign start must not
         // switch off the renumber step.
         EXPECT_FALSE(
             ItemOf<PopoverControlGroup>(r, "cue-target-multi.renumber.step").fieldDisabled);
         EXPECT_FALSE(
             ItemOf<PopoverSectionHeader>(r, "cue-target-multi.sequence").expandedByDefault);
         EXPECT_EQ(Labels(ItemOf<PopoverActionFooter>(r, "cue-target-multi.footer").buttons),
                   (Strings{"cancel", "Clear targets", "Set targets", "Apply"}));
       }},
      {"CueTargetCrossTrackWithAggregate",
       [] { return BuildCueTargetCrossTrackMultiPopoverRequest({}); },
       "popover.v2.cue-target.cross-track-multi", "Cue Target", 310, 300, 0, "",
       MultiTargetItems("cue-target-cross", true, true, false),
       [](const PopoverOpenRequest& r) {
         // The aggregate line shows up because its default text differs from the target summary.
         // Where the two are equal the line is dropped, as the next case checks.
         const auto& aggregate = ItemOf<PopoverPreviewLine>(r, "cue-target-cross.aggregate");
         EXPECT_EQ(aggregate.text, "2 seqs \u00b7 5 cues");
         EXPECT_TRUE(aggregate.indented);
       }},
      {"CueTargetCrossTrackAggregateEqualToSummaryInOrder",
       [] {
         CueTargetPopoverContext c;
         // An aggregate that repeats the summary would say the same thing twice, so the line is
         // expected to disappear from the item list.
         c.aggregateSummary = c.targetSummary;
         c.outOfOrder = false;
         // Takes away both reassign rows. The default selection has to move to assign, since
         // otherwise the popover would open with none of its options chosen.
         c.offerReassign = false;
         return BuildCueTargetCrossTrackMultiPopoverRequest(std::move(c));
       },
       "popover.v2.cue-target.cross-track-multi", "Cue Target", 310, 300, 0, "",
       MultiTargetItems("cue-target-cross", false, false, false),
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(PreviewText(r, "cue-target-cross.status"),
                   "Cues 6 \u00b7 7 \u00b7 8 \u00b7 10 \u00b7 11");
         ExpectOptionDefaults(r, {"cue-target-cross.assign", "cue-target-cross.renumber"},
                              {"cue-target-cross.assign"});
       }},
      {"CueTargetCrossTrackEmptyAggregateAndWordedSummary",
       [] {
         CueTargetPopoverContext c;
         c.aggregateSummary = "";
         // This summary already says "out of order" while the flag is still at its default. The
         // expected status ends with the words once, so the builder must notice them and not add
         // its own note.
         c.targetSummary = "3 \u00b7 1 out of order";
         return BuildCueTargetCrossTrackMultiPopoverRequest(std::move(c));
       },
       "popover.v2.cue-target.cross-track-multi", "Cue Target", 310, 300, 0, "",
       MultiTargetItems("cue-target-cross", true, false, false),
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(PreviewText(r, "cue-target-cross.status"), "Cues 3 \u00b7 1 out of order");
       }},
      {"TableCellListFresh",
       [] { return BuildTableCellListPopoverRequest({}); },
       "popover.v2.table-cell-list",
       "",
       280,
       180,
       0,
       "",
       {"list:table-cell-list"},
       [](const PopoverOpenRequest& r) {
         const auto& list = ItemOf<PopoverInsetList>(r, "table-cell-list");
         EXPECT_FALSE(list.hasFilter);
         EXPECT_TRUE(list.rows.empty());
       }},
      {"TableCellListWithChooser",
       [] {
         TableCellListPopoverContext c;
         c.title = "Sequence";
         c.listId = "";
         // These two replace the 280 by 180 of the fresh case.
         c.preferredWidth = 200;
         c.preferredHeight = 240;
         c.items = {{.id = "a", .label = "A", .detail = "d", .selected = true},
                    {.id = "b", .label = "B", .disabled = true}};
         // Setting a chooser is what gives the request its onInsetListRow callback, and with it
         // the flag expected for this case. The fresh case has neither.
         c.onChoose = [](const std::string&) { return true; };
         return BuildTableCellListPopoverRequest(std::move(c));
       },
       "popover.v2.table-cell-list",
       "Sequence",
       200,
       240,
       0,
       "onInsetListRow",
       {"list:table-cell-list"},
       [](const PopoverOpenRequest& r) {
         const auto& list = ItemOf<PopoverInsetList>(r, "table-cell-list");
         EXPECT_EQ(SelectedIds(list.rows), Strings{"a"});
         EXPECT_EQ(list.rows[0].detail, "d");
         EXPECT_TRUE(list.rows[1].disabled);
         // The chooser above returns true for any row. A false for "other-list" can therefore come
         // only from the wrapper, which has to compare the list id before it passes the row on.
         PopoverPrimitiveState state;
         EXPECT_FALSE(r.onInsetListRow("other-list", "a", state));
         EXPECT_TRUE(r.onInsetListRow("table-cell-list", "a", state));
       }},
      {"EventTokenDefaults",
       [] {
         return BuildEventTokenPopoverRequest({.popoverId = "cell.token", .currentToken = "Go"});
       },
       "cell.token",
       "Event Token",
       260,
       132,
       310,
       "",
       {"header:event-token.title", "tokens:event-token.frequent", "header:event-token.all",
        "tokens:event-token.all.tokens"},
       [](const PopoverOpenRequest& r) {
         const auto& frequent = ItemOf<PopoverTokenChipRow>(r, "event-token.frequent");
         EXPECT_EQ(Labels(frequent.chips), (Strings{"Goto", "Go", "Off", "Top"}));
         // The chip ids count from 0, so the current token "Go" is chip 1 of Goto, Go, Off, Top.
         EXPECT_EQ(SelectedIds(frequent.chips), Strings{"event-token.frequent.chip.1"});
         const auto& all = ItemOf<PopoverTokenChipRow>(r, "event-token.all.tokens");
         // The frequent tokens are left out of the full list, so these 30 are what remains of the
         // default tokens. Adding a token to the model changes this number.
         EXPECT_EQ(all.chips.size(), 30u);
         EXPECT_EQ(all.chips.front().label, "Empty");
         EXPECT_EQ(all.chips.back().label, "Toggle");
         EXPECT_TRUE(all.compactSpacing);
         // Both rows offer values for the same setting and must share one selection key. With two
         // keys the popover could hold two chosen tokens at once.
         EXPECT_EQ(all.selectionKey, frequent.selectionKey);
         EXPECT_FALSE(ItemOf<PopoverSectionHeader>(r, "event-token.all").expandedByDefault);
       }},
      {"EventTokenGivenListsCaseSensitive",
       [] {
         // The current token matches no chip, so nothing may be selected. The two lists test the
         // filter: a repeated frequent token stays twice, and the full list loses "Go" but keeps
         // "go", because the comparison respects case.
         return BuildEventTokenPopoverRequest({.currentToken = "x",
                                               .frequentTokens = {"Go", "Go"},
                                               .allTokens = {"go", "Go", "At"}});
       },
       "",
       "Event Token",
       260,
       132,
       310,
       "",
       {"header:event-token.title", "tokens:event-token.frequent", "header:event-token.all",
        "tokens:event-token.all.tokens"},
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(Labels(ItemOf<PopoverTokenChipRow>(r, "event-token.frequent").chips),
                   (Strings{"Go", "Go"}));
         EXPECT_EQ(Labels(ItemOf<PopoverTokenChipRow>(r, "event-token.all.tokens").chips),
                   (Strings{"go", "At"}));
         EXPECT_TRUE(
             SelectedIds(ItemOf<PopoverTokenChipRow>(r, "event-token.frequent").chips).empty());
       }},
      {"CopyModeRelativeToCursor",
       [] { return BuildCopyModePopoverRequest({.popoverId = "copy", .relativeToCursor = true}); },
       "copy",
       "Copy Mode",
       280,
       72,
       0,
       "",
       {"option:copy-mode.first", "option:copy-mode.cursor"},
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r, {"copy-mode.first", "copy-mode.cursor"}, {"copy-mode.cursor"});
         EXPECT_EQ(ItemOf<PopoverOptionRow>(r, "copy-mode.first").iconId, 3003);
         EXPECT_EQ(ItemOf<PopoverOptionRow>(r, "copy-mode.cursor").iconId, 3022);
       }},
      {"MoveNudgeStep",
       [] { return BuildMoveNudgeStepPopoverRequest({.popoverId = "nudge", .stepText = ".5s"}); },
       "nudge",
       "Move / Nudge Step",
       280,
       180,
       0,
       "",
       {"header:move-nudge.title", "group:move-nudge.step"},
       [](const PopoverOpenRequest& r) {
         const auto& step = ItemOf<PopoverControlGroup>(r, "move-nudge.step");
         EXPECT_EQ(step.fieldId, "move-nudge.step.field");
         // The chips are 1f, .1s, .5s and 1s, numbered from 0, so the step text ".5s" selects
         // number 2.
         EXPECT_EQ(SelectedIds(step.presets), Strings{"move-nudge.step.preset.2"});
       }},
      {"LockDisableBothOn",
       [] { return BuildLockDisablePopoverRequest({.lockedOn = true, .disabledOn = true}); },
       "",
       "Lock / Disable",
       0,
       180,
       0,
       "",
       {"header:lock-disable.title", "toggles:lock-disable.toggles"},
       [](const PopoverOpenRequest& r) {
         const auto& row = ItemOf<PopoverToggleRow>(r, "lock-disable.toggles");
         // The two buttons are independent toggles rather than a choice, so both may be on
         // together. Lock comes first and Disable second.
         EXPECT_TRUE(row.buttons.at(0).onByDefault);
         EXPECT_TRUE(row.buttons.at(1).onByDefault);
         EXPECT_EQ(row.buttons[0].iconId, 3018);
         EXPECT_EQ(row.buttons[1].iconId, 3020);
       }},
      {"TimecodeSingle",
       [] { return BuildTimecodeInputSinglePopoverRequest({.popoverId = "tc"}); },
       "tc.single",
       "Timecode Input",
       0,
       112,
       0,
       "",
       {"header:timecode-single.title", "tokens:timecode-single.symbols"},
       [](const PopoverOpenRequest& r) {
         // The builder appends ".single" to the caller's id, and the multi variant appends
         // ".multi", so one caller id gives two distinct requests. No format text is set here, so
         // the title ends with the space after the colon.
         EXPECT_EQ(ItemOf<PopoverSectionHeader>(r, "timecode-single.title").title,
                   "Timecode format: ");
         EXPECT_EQ(Labels(ItemOf<PopoverTokenChipRow>(r, "timecode-single.symbols").chips),
                   (Strings{"H", "M", "S", "F", ":", "."}));
       }},
      {"TimecodeMulti",
       [] {
         // The two label fields select chips by their shown text: "None" is the first step chip
         // and "Spread" the first chip of the secondary row. Both rows may have a selection at the
         // same time.
         return BuildTimecodeInputMultiPopoverRequest(
             {.popoverId = "tc",
              .formatText = "25 frames",
              .stepPresetLabel = "None",
              .spreadLabel = "Spread",
              .previewText = "1 -> 2",
              .previewProvider = [](const PopoverPrimitiveState&) { return std::string("live"); }});
       },
       "tc.multi",
       "Timecode Input",
       0,
       180,
       0,
       "",
       {"header:timecode-multi.title", "header:timecode-multi.range", "group:timecode-multi.start",
        "group:timecode-multi.step", "preview:timecode-multi.preview",
        "footer:timecode-multi.footer"},
       [](const PopoverOpenRequest& r) {
         const auto& step = ItemOf<PopoverControlGroup>(r, "timecode-multi.step");
         EXPECT_EQ(SelectedIds(step.presets), Strings{"timecode-multi.step.preset.0"});
         EXPECT_EQ(SelectedIds(step.secondaryPresets),
                   Strings{"timecode-multi.step.secondary-preset.0"});
         // The stored text is expected although a provider is attached as well. Building the
         // request must not replace it with the "live" that the provider returns.
         EXPECT_EQ(PreviewText(r, "timecode-multi.preview"), "1 -> 2");
         EXPECT_TRUE(ItemOf<PopoverPreviewLine>(r, "timecode-multi.preview").textProvider);
         EXPECT_EQ(Labels(ItemOf<PopoverActionFooter>(r, "timecode-multi.footer").buttons),
                   (Strings{"cancel", "Set"}));
       }},
      {"FadeDelayWithSource",
       [] {
         // The source choice adds the two option rows and raises the height from 124 to 180. The
         // override flag then decides which of the two is the default.
         return BuildFadeDelayInputPopoverRequest({.popoverId = "fd",
                                                   .sectionTitle = "Duration",
                                                   .hasSourceChoice = true,
                                                   .overridesCueFade = true});
       },
       "fd",
       "Fade / Delay Input",
       0,
       180,
       0,
       "",
       {"header:fade-delay.title", "tokens:fade-delay.symbols", "option:fade-delay.source.cue",
        "option:fade-delay.source.override"},
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r, {"fade-delay.source.cue", "fade-delay.source.override"},
                              {"fade-delay.source.override"});
         // The slash follows the six symbols of the timecode popover, which has no such chip.
         EXPECT_EQ(ItemOf<PopoverTokenChipRow>(r, "fade-delay.symbols").chips.back().label, "/");
       }},
      {"FadeDelayWithoutSource",
       [] { return BuildFadeDelayInputPopoverRequest({.overridesCueFade = true}); },
       "",
       "Fade / Delay Input",
       0,
       124,
       0,
       "",
       {"header:fade-delay.title", "tokens:fade-delay.symbols"},
       nullptr},
      {"EventTableColumns",
       [] {
         // The region column is switched off and duration switched on. The check expects duration
         // as the sole active toggle, so the remaining columns must be off by default.
         EventTableColumnsPopoverContext c;
         c.columnVisibility.region = false;
         c.columnVisibility.duration = true;
         // Not one of the column toggles: it goes to a checkbox of its own, checked separately
         // below.
         c.columnVisibility.absoluteTime = true;
         return BuildEventTableColumnsPopoverRequest(std::move(c));
       },
       "",
       "Event Columns",
       280,
       180,
       0,
       "",
       {"header:event-table-columns.section", "toggles:event-table-columns.toggles",
        "checkbox:event-table-columns.display-absolute-time"},
       [](const PopoverOpenRequest& r) {
         // Gathering the active ids, rather than testing one button, makes an unexpected extra
         // column fail as well.
         Strings on;
         for (const auto& b : ItemOf<PopoverToggleRow>(r, "event-table-columns.toggles").buttons) {
           if (b.onByDefault) on.push_back(b.id);
         }
         EXPECT_EQ(on, Strings{"event-table-columns.duration"});
         EXPECT_TRUE(ItemOf<PopoverCheckbox>(r, "event-table-columns.display-absolute-time")
                         .checkedByDefault);
       }},
      {"DisplaySettingsOddModes",
       [] {
         DisplaySettingsPopoverContext c;
         // 0x40 is set next to two named flags. The check expects just "Cue" and "TC" to be on, so
         // this extra bit must light no button and must not disturb the other two.
         c.nativeTextFields = 0x40 | kEventTextCueName | kEventTextTimecodeId;
         // A value that matches neither lane option. The rows must still be built, with none of
         // the two selected, instead of falling back to one of them.
         c.nativeLaneMode = static_cast<NativeProjectionLaneMode>(2);
         c.nativeEventScope = NativeProjectionEventScope::kActiveTimecode;
         c.nativeImportEnabled = true;
         return BuildDisplaySettingsPopoverRequest(std::move(c));
       },
       "",
       "Event View Settings",
       320,
       180,
       0,
       "",
       {"header:display-settings.native.section", "toggles:display-settings.native.text-fields",
        "header:display-settings.native.lanes.section",
        "option:display-settings.native.lane-mode.shared",
        "option:display-settings.native.lane-mode.active-track-lanes",
        "header:display-settings.native.scope.section",
        "option:display-settings.native.event-scope.active",
        "option:display-settings.native.event-scope.all",
        "header:display-settings.native.import.section",
        "toggles:display-settings.native.import-enabled"},
       [](const PopoverOpenRequest& r) {
         Strings on;
         for (const auto& b :
              ItemOf<PopoverToggleRow>(r, "display-settings.native.text-fields").buttons) {
           if (b.onByDefault) on.push_back(b.label);
         }
         EXPECT_EQ(on, (Strings{"Cue", "TC"}));
         // The four ids belong to two separate choices, lanes and event scope. One entry in the
         // result means that the scope has its default while the lanes have none.
         ExpectOptionDefaults(r,
                              {"display-settings.native.lane-mode.shared",
                               "display-settings.native.lane-mode.active-track-lanes",
                               "display-settings.native.event-scope.active",
                               "display-settings.native.event-scope.all"},
                              {"display-settings.native.event-scope.active"});
         EXPECT_TRUE(ItemOf<PopoverToggleRow>(r, "display-settings.native.import-enabled")
                         .buttons.at(0)
                         .onByDefault);
       }},
      {"Notes",
       [] {
         return BuildNotesPopoverRequest({.popoverId = "notes", .placeholder = "Enter notes..."});
       },
       "notes",
       "Notes",
       380,
       260,
       0,
       "submit=apply focus=notes.text",
       {"header:notes.title", "notes:notes.text", "footer:notes.footer"},
       [](const PopoverOpenRequest& r) {
         // The flags of this case also name "apply" as the submit action and this text area as the
         // focus target. Renaming the area means changing the id in both places.
         const auto& area = ItemOf<PopoverNotesTextArea>(r, "notes.text");
         EXPECT_EQ(area.placeholder, "Enter notes...");
         EXPECT_EQ(area.heightHint, 96);
         EXPECT_EQ(area.maxHeightHint, 160);
       }},
      {"CueFollowTime",
       [] {
         // The size comes from the context here. The next case leaves it out and expects 0 by 0.
         return BuildCueFollowPopoverRequest({.popoverId = "follow",
                                              .preferredSize = {280, 180},
                                              .trigger = CueTrigger::kTime,
                                              .secondsText = "2.5"});
       },
       "follow",
       "Follow",
       280,
       180,
       0,
       "",
       {"option:cue-follow.none", "option:cue-follow.time", ">group:cue-follow.time.value",
        "option:cue-follow.follow", ">group:cue-follow.follow.value", "footer:cue-follow.footer"},
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r, {"cue-follow.none", "cue-follow.time", "cue-follow.follow"},
                              {"cue-follow.time"});
         // Read from the group of the option that is not selected. The seconds are filled in there
         // too, so switching from time to follow keeps the number.
         EXPECT_EQ(ItemOf<PopoverControlGroup>(r, "cue-follow.follow.value").fieldText, "2.5");
       }},
      {"CueFollowInvalidTrigger",
       [] { return BuildCueFollowPopoverRequest({.trigger = static_cast<CueTrigger>(3)}); },
       "",
       "Follow",
       0,
       0,
       0,
       "",
       {"option:cue-follow.none", "option:cue-follow.time", ">group:cue-follow.time.value",
        "option:cue-follow.follow", ">group:cue-follow.follow.value", "footer:cue-follow.footer"},
       [](const PopoverOpenRequest& r) {
         // The trigger value 3 matches none of the three options. The rows all stay and no option
         // is selected, which the empty list demands.
         ExpectOptionDefaults(r, {"cue-follow.none", "cue-follow.time", "cue-follow.follow"}, {});
       }},
      {"CueRenumberWithStep",
       [] {
         // The step preset and the step text disagree on purpose, "0-5" against "1". The check
         // expects the preset id to decide which chip is selected. Without showStep, as in the
         // next case, the step group is left out.
         return BuildCueRenumberPopoverRequest({.preferredSize = {380, 180},
                                                .showStep = true,
                                                .startPresetId = "next-num",
                                                .startText = "3",
                                                .stepPresetId = "0-5",
                                                .stepText = "1"});
       },
       "",
       "",
       380,
       180,
       0,
       "",
       {"header:cue-renumber.section", "group:cue-renumber.start", "group:cue-renumber.step",
        "preview:cue-renumber.preview", "footer:cue-renumber.footer"},
       [](const PopoverOpenRequest& r) {
         const auto& start = ItemOf<PopoverControlGroup>(r, "cue-renumber.start");
         EXPECT_EQ(SelectedIds(start.presets), Strings{"cue-renumber.start.preset.next-num"});
         EXPECT_TRUE(start.secondaryPresetsKey.empty());
         const auto& step = ItemOf<PopoverControlGroup>(r, "cue-renumber.step");
         EXPECT_EQ(SelectedIds(step.presets), Strings{"cue-renumber.step.preset.0-5"});
         // The same preset id as in the add-cues popover, but the label is written "0.5" here and
         // ".5" there.
         EXPECT_EQ(step.presets[3].label, "0.5");
       }},
      {"CueRenumberWithoutStep",
       [] { return BuildCueRenumberPopoverRequest({}); },
       "",
       "",
       0,
       0,
       0,
       "",
       {"header:cue-renumber.section", "group:cue-renumber.start", "preview:cue-renumber.preview",
        "footer:cue-renumber.footer"},
       nullptr},
      {"AboutFresh", [] { return BuildAboutPopoverRequest({}); }, "popover.v2.about",
       "Settings & Updates", 320, 180, 0, "keepTextEdit preferAbove", kAboutItems,
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(ItemOf<PopoverStatusRow>(r, "about.product.section").value, "Release r6e Beta");
         const auto& controls = ItemOf<PopoverInlineSettingsRow>(r, "about.updates.controls");
         EXPECT_EQ(controls.button.label, "Check now");
         // Without a callback the button still looks usable: it is enabled and carries its normal
         // label but has no action. A running check is what disables it, as the next case shows.
         EXPECT_FALSE(controls.button.disabled);
         EXPECT_FALSE(controls.button.onActivated);
         // Chip 2 counted from 0 in 50%, 75%, 100% and so on, so a fresh context stands at 100%.
         EXPECT_EQ(SelectedIds(ItemOf<PopoverTokenChipRow>(r, "about.display.scale").chips),
                   Strings{"about.display.scale.chip.2"});
         EXPECT_EQ(ItemOf<PopoverStatusRow>(r, "about.server.address").value, "No IPv4 address");
         EXPECT_EQ(ItemOf<PopoverFieldRow>(r, "about.server.port-row").cells.at(0).text, "48003");
       }},
      {"AboutUpdateAvailableWhileChecking",
       [] {
         AboutPopoverContext c;
         // Brings in the download row, which is why this case expects AboutItemsWithDownload().
         c.updateAvailable = true;
         // Must win over the onCheckNow callback set below: the button reads "Checking..." and is
         // disabled, so a second check cannot be started from here.
         c.updateCheckRunning = true;
         c.latestVersion = "1.2.3";
         // Lies between the offered 100% and 125%. No chip may be selected, and the value must not
         // be rounded to the nearest one.
         c.interfaceScalePercent = 110;
         c.localAddresses = {"10.0.0.2", "192.168.1.5"};
         // With these callbacks set the request gains onTokenChip and onFieldAction, which the
         // fresh case does not have.
         c.onInterfaceScaleChanged = [](int) {};
         c.onViewPeers = [] {};
         c.onCheckNow = [] {};
         return BuildAboutPopoverRequest(std::move(c));
       },
       "popover.v2.about", "Settings & Updates", 320, 180, 0,
       "onTokenChip onFieldAction keepTextEdit preferAbove", AboutItemsWithDownload(),
       [](const PopoverOpenRequest& r) {
         const auto& controls = ItemOf<PopoverInlineSettingsRow>(r, "about.updates.controls");
         EXPECT_EQ(controls.button.label, "Checking...");
         EXPECT_TRUE(controls.button.disabled);
         EXPECT_EQ(ItemOf<PopoverInlineSettingsRow>(r, "about.updates.download-row").label,
                   "Version 1.2.3");
         EXPECT_TRUE(
             SelectedIds(ItemOf<PopoverTokenChipRow>(r, "about.display.scale").chips).empty());
         EXPECT_EQ(ItemOf<PopoverStatusRow>(r, "about.server.address").value,
                   "10.0.0.2, 192.168.1.5");
       }},
      {"PeerSyncStateEmpty",
       [] { return BuildPeerSyncStatePopoverRequest({}); },
       "popover.v2.peer-sync-state",
       "MA Peer Sync State",
       320,
       180,
       0,
       "preferAbove",
       {"status:peer-sync-state.empty"},
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(ItemOf<PopoverStatusRow>(r, "peer-sync-state.empty").value, "None");
       }},
      {"PeerSyncStateRows",
       [] {
         PeerSyncStatePopoverContext c;
         // The first two ids sit on either side of the limit. Eight characters are shown whole,
         // nine are cut to eight and get "...". The third puts a two-byte letter across the cut.
         // The second value of each row appears after the "#".
         c.rows = {{"12345678", 0}, {"123456789", 7}, {"abcdefg\u00e9h", 2}, {"", 1}};
         // Gives the request its onFieldAction flag, which the empty case lacks.
         c.onResetPeer = [](const std::string&) {};
         return BuildPeerSyncStatePopoverRequest(std::move(c));
       },
       "popover.v2.peer-sync-state",
       "MA Peer Sync State",
       320,
       180,
       0,
       "onFieldAction preferAbove",
       {"settings:peer-sync-state.row.12345678", "settings:peer-sync-state.row.123456789",
        "settings:peer-sync-state.row.abcdefg\u00e9h", "settings:peer-sync-state.row."},
       [](const PopoverOpenRequest& r) {
         EXPECT_EQ(ItemOf<PopoverInlineSettingsRow>(r, "peer-sync-state.row.12345678").label,
                   "12345678  #0");
         EXPECT_EQ(ItemOf<PopoverInlineSettingsRow>(r, "peer-sync-state.row.123456789").label,
                   "12345678...  #7");
         // The 8th byte is the first half of the two-byte letter: the cut moves before it.
         const auto& utf8 =
             ItemOf<PopoverInlineSettingsRow>(r, "peer-sync-state.row.abcdefg\u00e9h");
         EXPECT_EQ(utf8.label, "abcdefg...  #2");
         // The button id carries the whole peer id, not the shortened label. Two peers with the
         // same first eight bytes would look alike in the list, yet their reset buttons still
         // point to different peers.
         EXPECT_EQ(utf8.button.id, "peer-sync-state.reset.abcdefg\u00e9h");
         EXPECT_EQ(ItemOf<PopoverInlineSettingsRow>(r, "peer-sync-state.row.").button.id,
                   "peer-sync-state.reset.");
       }},
      {"ColorPickerAllGrids",
       [] {
         // The colours differ in their top byte on purpose, since only the lower three bytes may
         // count. 0xFF00FF00, 0x0000FF00 and 0xAB00FF00 are all the colour 00FF00. The headers act
         // as dividers: the first grid shown has none, so in the pastel-only case below the pastel
         // header is gone too.
         return BuildColorPickerPopoverRequest({.currentColor = 0xFF00FF00u,
                                                .usedColors = {0x112233, 0x0000FF00, 0x445566},
                                                .saturatedColors = {0xAB00FF00u},
                                                .pastelColors = {0xEEEEEE}});
       },
       "popover.v2.color-picker",
       "Color Picker",
       280,
       320,
       0,
       "",
       {"swatches:color-picker.used.swatches", "header:color-picker.divider.saturated-defaults",
        "swatches:color-picker.saturated-defaults.swatches",
        "header:color-picker.divider.pastel-defaults",
        "swatches:color-picker.pastel-defaults.swatches", "footer:color-picker.footer"},
       [](const PopoverOpenRequest& r) {
         const auto& used = ItemOf<PopoverSwatchGrid>(r, "color-picker.used.swatches");
         EXPECT_EQ(used.swatches.size(), 3u);
         EXPECT_EQ(used.swatches.at(2).id, "color-picker.used.swatches.color.2");
         EXPECT_EQ(used.columns, 5);
         // The second used colour equals the current one once the top byte is ignored.
         EXPECT_EQ(SelectedIds(used.swatches), Strings{"color-picker.used.swatches.color.1"});
         const auto& saturated =
             ItemOf<PopoverSwatchGrid>(r, "color-picker.saturated-defaults.swatches");
         // The top byte is also removed from the stored swatch colour, not just ignored when
         // comparing.
         EXPECT_EQ(saturated.swatches.at(0).color, 0x00FF00u);
         EXPECT_TRUE(saturated.swatches.at(0).selectedByDefault);
         // The same colour is marked in both grids, and the shared key keeps them one choice.
         EXPECT_EQ(saturated.selectionKey, used.selectionKey);
         EXPECT_EQ(Labels(ItemOf<PopoverActionFooter>(r, "color-picker.footer").buttons),
                   (Strings{"cancel", "Custom..."}));
       }},
      {"ColorPickerPastelOnly",
       [] { return BuildColorPickerPopoverRequest({.pastelColors = {0xEEEEEE}}); },
       "popover.v2.color-picker",
       "Color Picker",
       280,
       320,
       0,
       "",
       {"swatches:color-picker.pastel-defaults.swatches", "footer:color-picker.footer"},
       nullptr},
      {"ColorPickerNoColours",
       [] { return BuildColorPickerPopoverRequest({}); },
       "popover.v2.color-picker",
       "Color Picker",
       280,
       320,
       0,
       "",
       {"footer:color-picker.footer"},
       nullptr},
      {"TrackAssignCuesPlusHundredth",
       [] {
         // The static text is not a number and its option is not the active one. The field must
         // still show it unchanged, since the builder passes the text along without judging it.
         return BuildTrackAssignCuesPopoverRequest(
             {.mode = TrackCueAssignmentMode::kPlusHundredth, .staticCueNumberText = "x7"});
       },
       "popover.v2.track-assign-cues", "New cue number", 280, 320, 0, "", kTrackAssignItems,
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r,
                              {"track-new-cue-number.none", "track-new-cue-number.auto",
                               "track-new-cue-number.static"},
                              {"track-new-cue-number.auto"});
         // The auto presets are spread over two rows. With a hundredth chosen in the second row,
         // the first one must not keep its usual selection.
         EXPECT_TRUE(
             SelectedIds(
                 ItemOf<PopoverPresetChipRow>(r, "track-new-cue-number.auto.presets.primary").chips)
                 .empty());
         const auto& secondary =
             ItemOf<PopoverPresetChipRow>(r, "track-new-cue-number.auto.presets.secondary");
         EXPECT_EQ(SelectedIds(secondary.chips),
                   Strings{"track-new-cue-number.auto.preset.inc-0-01"});
         EXPECT_EQ(secondary.chips.at(1).label, "+.01");
         EXPECT_EQ(
             ItemOf<PopoverFieldRow>(r, "track-new-cue-number.static.fields").cells.at(0).text,
             "x7");
       }},
      {"TrackAssignCuesStaticAndOutOfRangeModes",
       [] {
         return BuildTrackAssignCuesPopoverRequest({.mode = TrackCueAssignmentMode::kStaticNumber});
       },
       "popover.v2.track-assign-cues", "New cue number", 280, 320, 0, "", kTrackAssignItems,
       [](const PopoverOpenRequest& r) {
         ExpectOptionDefaults(r,
                              {"track-new-cue-number.none", "track-new-cue-number.auto",
                               "track-new-cue-number.static"},
                              {"track-new-cue-number.static"});
         // Hidden, but "Insert" is ready when the user switches to auto numbering.
         EXPECT_EQ(SelectedIds(
                       ItemOf<PopoverPresetChipRow>(r, "track-new-cue-number.auto.presets.primary")
                           .chips),
                   Strings{"track-new-cue-number.auto.preset.auto"});
         // These two requests are built inside the check because the table row can hold just one.
         // A mode outside the known values is expected to fall back to auto numbering, where the
         // follow popover selects nothing for an odd trigger.
         const PopoverOpenRequest nine =
             BuildTrackAssignCuesPopoverRequest({.mode = static_cast<TrackCueAssignmentMode>(9)});
         ExpectOptionDefaults(nine, {"track-new-cue-number.auto"}, {"track-new-cue-number.auto"});
         const PopoverOpenRequest none =
             BuildTrackAssignCuesPopoverRequest({.mode = TrackCueAssignmentMode::kNone});
         ExpectOptionDefaults(none, {"track-new-cue-number.none"}, {"track-new-cue-number.none"});
       }},
  };
}

// Has no state of its own and only ties the parameter type to the suite. The plain tests below
// share its name without a clash, since the parameterised ones are listed under the "AllBuilders/"
// prefix.
class PopoverBuildersTest : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(PopoverBuildersTest, RequestShape) {
  const BuilderCase& c = GetParam();
  // Built once, so the shape checks and the case's own check look at the same request.
  const PopoverOpenRequest request = c.build();
  // These are expectations rather than assertions, so one run reports every part of the shape that
  // differs and the case's own check still runs.
  EXPECT_EQ(request.id, c.id);
  EXPECT_EQ(request.title, c.title);
  EXPECT_EQ(request.preferredWidth, c.width);
  EXPECT_EQ(request.preferredHeight, c.height);
  EXPECT_EQ(request.maxWidth, c.maxWidth);
  EXPECT_EQ(RequestFlags(request), c.flags);
  EXPECT_EQ(ItemSummary(request), c.items);
  // Rows that end in nullptr hold an empty function. Calling that would throw
  // std::bad_function_call.
  if (c.check) c.check(request);
}

// Without the name generator the tests would be numbered, and inserting a row would rename those
// after it.
INSTANTIATE_TEST_SUITE_P(AllBuilders, PopoverBuildersTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call sets the anchor and leaves the rest of the context at its defaults. The list is kept
// by hand, so a new builder has to be added here to be covered.
TEST(PopoverBuildersTest, AnchorIsCopiedByEveryBuilder) {
  // Four different values, so that a swapped or repeated side cannot pass.
  const RECT anchor{3, 4, 50, 60};
  // RECT is a plain Win32 struct without operator==, hence the comparison side by side.
  const auto same = [&](const PopoverOpenRequest& r) {
    return r.anchor.left == 3 && r.anchor.top == 4 && r.anchor.right == 50 && r.anchor.bottom == 60;
  };
  EXPECT_TRUE(same(BuildAddEventsPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildAddCuesPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildCueTargetSinglePopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildCueTargetCrossTrackMultiPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildTableCellListPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildLockDisablePopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildFadeDelayInputPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildDisplaySettingsPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildCueRenumberPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildAboutPopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildPeerSyncStatePopoverRequest({.anchor = anchor})));
  EXPECT_TRUE(same(BuildTrackAssignCuesPopoverRequest({.anchor = anchor})));
}

// Formatting that follows the C locale would write 0,1 under a comma-decimal setting. The position
// is stored as text in the initial values, so it must have the same form on every machine.
TEST(PopoverBuildersTest, PositionTextIgnoresACommaDecimalLocale) {
  test::ScopedCommaLocale comma;
  // The comma locale may not be installed. Skipping reports that openly, where going on would pass
  // without testing anything.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  EXPECT_EQ(BuildAddEventsPopoverRequest({.absolutePositionSeconds = 0.1})
                .initialValues.at("add-events.absolute-position-seconds"),
            "0.10000000000000001");
  // 12.5 is exact in binary, so even with 17 digits allowed the text stays short. Together with
  // 0.1 this covers both a long and a short result.
  EXPECT_EQ(BuildAddEventsPopoverRequest({.absolutePositionSeconds = 12.5})
                .initialValues.at("add-events.absolute-position-seconds"),
            "12.5");
}

TEST(PopoverBuildersTest, AboutWithoutCallbacksCarriesNone) {
  // The update flag is set so that the download row exists and its button is covered by the loop
  // as well.
  const PopoverOpenRequest request = BuildAboutPopoverRequest({.updateAvailable = true});
  EXPECT_EQ(RequestFlags(request), "keepTextEdit preferAbove");
  // The flags describe the callbacks of the request itself. The rows have callbacks of their own,
  // on buttons and checkboxes, so each row is searched for one that was set without the caller
  // supplying it.
  for (const PopoverPrimitive& primitive : request.primitives) {
    if (const auto* row = std::get_if<PopoverInlineSettingsRow>(&primitive.value)) {
      EXPECT_FALSE(row->button.onActivated) << row->id;
      EXPECT_FALSE(row->checkbox.onToggled) << row->id;
    }
    if (const auto* row = std::get_if<PopoverFieldRow>(&primitive.value)) {
      EXPECT_FALSE(row->checkbox.onToggled) << row->id;
    }
  }
}

// Finds a button by its id alone, in whichever footer holds it, and returns the first match.
std::string FooterButtonLabel(const PopoverOpenRequest& request, const std::string& buttonId) {
  for (const PopoverPrimitive& primitive : request.primitives) {
    if (const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value)) {
      for (const PopoverFooterButton& button : footer->buttons) {
        if (button.id == buttonId) return button.label;
      }
    }
  }
  // The missing id is part of the returned text, so the failed comparison names the button that
  // was looked for.
  return "<no button " + buttonId + ">";
}

// The series button counts the cues that adding the planned events then creates, and the events
// get the numbers the plan shows.
TEST(PopoverBuildersTest, AddEventsSeriesCountsTheCuesTheAddCreates) {
  // The two preset kinds are those for the first number and for the ones after it. A typed start
  // number goes into customStart, which is nullopt when the presets alone decide.
  struct Case {
    const char* name;
    CuePresetKind first;
    CuePresetKind next;
    std::optional<double> customStart;
  };
  const Case cases[] = {
      {"auto then ones", CuePresetKind::kAuto, CuePresetKind::kStepOne, std::nullopt},
      {"next number then halves", CuePresetKind::kNextNumber, CuePresetKind::kStepHalf,
       std::nullopt},
      {"repeat", CuePresetKind::kRepeat, CuePresetKind::kRepeat, std::nullopt},
      {"none", CuePresetKind::kNone, CuePresetKind::kNone, std::nullopt},
      {"typed 2 over existing cues", CuePresetKind::kStepOne, CuePresetKind::kStepOne, 2.0},
      {"typed 4.95 by hundredths", CuePresetKind::kStepHundredth, CuePresetKind::kStepHundredth,
       4.95},
      {"typed top", CuePresetKind::kStepOne, CuePresetKind::kStepOne, 9998.0},
  };
  // None of these equals the 10 of the event already on the track, and the size check after the
  // add needs all four to be accepted. The expected label spells out the 4, so changing the count
  // means changing that text too.
  const std::vector<double> positions = {20, 30, 40, 50};
  for (const Case& c : cases) {
    // A new project for each case, because adding the events changes its cues and would shift the
    // plan of the next case.
    ShowProject project = ShowProject::CreateEmpty();
    // The gap between 2 and 5 leaves room for new numbers between existing cues, so a plan can mix
    // cues it reuses with cues it creates.
    test::AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}, {"cue-5", 5}});
    Timecode& timecode = test::AddTimecode(project, "tc-1", 0, 100);
    TimecodeTrack& track = test::AddTrack(timecode, "track-1", "seq-1");
    test::AddEvent(track, "evt-1", 10, "Goto", "cue-1");
    project.next_generated_id = 100;
    ModelMutationContext context(project, test::NumberedProductIds());

    // Filled by the call below with one entry per planned number, telling whether that cue is
    // already there.
    std::vector<bool> exists;
    // Has to run before the events are added: the plan describes the project as the popover sees
    // it, with just the three original cues.
    const std::vector<double> planned = ComputeMultiCuePlanForSequencePositions(
        project, "seq-1", positions, c.first, c.next, exists, c.customStart, {});
    AddEventsPopoverContext popover;
    popover.addMode = 1;
    popover.multiEventCount = static_cast<int>(positions.size());
    std::vector<std::optional<double>> numbers;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      popover.cuePlan.emplace_back(planned[i], exists[i]);
      // The plan marks an event without a cue by not-a-number, while the add call takes an empty
      // optional for it. Passing the raw value on would ask for a cue with an impossible number.
      numbers.push_back(std::isnan(planned[i]) ? std::nullopt : std::optional<double>(planned[i]));
    }
    const std::string label =
        FooterButtonLabel(BuildAddEventsPopoverRequest(popover), "add-events.add.multi");

    // Taken right before the add, so that the difference afterwards is exactly what the add
    // created.
    const std::size_t cuesBefore = project.sequences[0].cues.size();
    const std::vector<std::string> added =
        AddEventsAtPositions(project, context, "track-1", positions, "Goto", numbers);
    // The loop below reads the plan by the index of the added event, so the two must have the same
    // length. An assertion leaves the whole test here, and the remaining cases are then not run.
    ASSERT_EQ(added.size(), positions.size()) << c.name;
    // For example, a plan of 2, 3, 4, 5 over the cues 1, 2 and 5 creates 3 and 4, and the label
    // has to be "+ 4 Events + 2 Cues".
    const std::size_t created = project.sequences[0].cues.size() - cuesBefore;
    EXPECT_EQ(label,
              created == 0 ? "+ 4 Events" : "+ 4 Events + " + std::to_string(created) + " Cues")
        << c.name;
    for (std::size_t i = 0; i < added.size(); ++i) {
      const Event* event = FindEvent(project, added[i]);
      ASSERT_NE(event, nullptr) << c.name;
      // An event without a cue id is settled here, without a lookup, so that nullptr plainly means
      // that it has no cue.
      const Cue* cue = event->cueId.empty() ? nullptr : FindCue(project, event->cueId);
      // Needs a branch of its own because not-a-number is not equal even to itself, so the
      // comparison in the other branch could never succeed.
      if (std::isnan(planned[i])) {
        EXPECT_EQ(cue, nullptr) << c.name << " " << i;
      } else {
        ASSERT_NE(cue, nullptr) << c.name << " " << i;
        // Compared exactly, without a tolerance: the number stored in the cue must be the very
        // double that the plan showed, also for a start like 4.95 with steps of a hundredth.
        EXPECT_EQ(cue->number, planned[i]) << c.name << " " << i;
      }
    }
  }
}

// Every text a popover shows, in item order: titles, labels, values, texts, placeholders and the
// labels of chips, toggles, cells and buttons. Empty texts are left out.
Strings ShownTexts(const PopoverOpenRequest& request) {
  Strings texts;
  const auto add = [&texts](const std::string& text) {
    if (!text.empty()) texts.push_back(text);
  };
  // Takes the label of each element and nothing else. The detail of a list row and the text inside
  // a field cell are therefore not part of the result: the TableCellList case gives the detail
  // "Seq 1" and expects just "Main".
  const auto addAll = [&add](const auto& elements) {
    for (const auto& element : elements) add(element.label);
  };
  for (const PopoverPrimitive& primitive : request.primitives) {
    // The lambda is generic, so it is compiled once for each kind of item. That is what makes the
    // requires tests work: a member that a kind lacks turns the test false instead of breaking the
    // build. A kind with none of these members, such as a swatch grid, adds nothing.
    std::visit(
        [&](const auto& item) {
          // The order of these lines is the order of the texts within one item. A group with two
          // preset rows gives its label, then the first row, then the second: "Step", "None",
          // ".1s", ".5s", "1s", "Spread". Moving a line changes the expected lists below.
          if constexpr (requires { item.title; }) add(item.title);
          if constexpr (requires { item.label; }) add(item.label);
          if constexpr (requires { item.value; }) add(item.value);
          if constexpr (requires { item.text; }) add(item.text);
          if constexpr (requires { item.placeholder; }) add(item.placeholder);
          if constexpr (requires { item.chips; }) addAll(item.chips);
          if constexpr (requires { item.presets; }) addAll(item.presets);
          if constexpr (requires { item.secondaryPresets; }) addAll(item.secondaryPresets);
          if constexpr (requires { item.buttons; }) addAll(item.buttons);
          if constexpr (requires { item.cells; }) addAll(item.cells);
          if constexpr (requires { item.rows; }) addAll(item.rows);
          if constexpr (requires { item.button; }) add(item.button.label);
          if constexpr (requires { item.actionButton; }) {
            // The member exists in each item of such a kind, used or not, so the flag decides
            // whether the button is shown. The checkbox below follows the same rule.
            if (item.hasActionButton) add(item.actionButton.label);
          }
          if constexpr (requires { item.checkbox; }) {
            if (item.hasCheckbox) add(item.checkbox.label);
          }
        },
        primitive.value);
  }
  return texts;
}

// The text counterpart of BuilderCase. It leaves out ids, sizes and flags, so a change of wording
// fails here and a change of structure fails in the other suite.
struct TextsCase {
  const char* name;
  std::function<PopoverOpenRequest()> build;
  Strings texts;
};

void PrintTo(const TextsCase& c, std::ostream* os) { *os << c.name; }

// A separate fixture is needed because a parameterised suite is bound to one parameter type.
class PopoverShownTextsTest : public ::testing::TestWithParam<TextsCase> {};

TEST_P(PopoverShownTextsTest, ShowsExactlyTheseTexts) {
  // The complete list is compared in order, so a new label has to be entered in the case of its
  // popover, at the right place.
  EXPECT_EQ(ShownTexts(GetParam().build()), GetParam().texts);
}

std::vector<TextsCase> TextsCases() {
  // Used while the table is being built and not by a stored builder lambda, so a local variable is
  // enough.
  const Strings kSymbols = {"H", "M", "S", "F", ":", "."};
  // Expected for the default token popover: the header, the four frequent tokens, the second
  // header, and then the rest.
  Strings tokens = {"Token", "Goto", "Go", "Off", "Top", "other tokens"};
  // The rest is taken from the model's own table in its order, so a new token needs no change
  // here, though it does change the count of 30 checked in EventTokenDefaults.
  for (std::string_view token : kEventTokens) {
    // These four already stand in the frequent row and must not appear again under the second
    // header.
    if (token != "Goto" && token != "Go" && token != "Off" && token != "Top") {
      tokens.emplace_back(token);
    }
  }
  return {
      {"TableCellList",
       [] {
         TableCellListPopoverContext c;
         c.items = {{.id = "a", .label = "Main", .detail = "Seq 1"}};
         return BuildTableCellListPopoverRequest(std::move(c));
       },
       {"Main"}},
      {"EventToken", [] { return BuildEventTokenPopoverRequest({}); }, tokens},
      {"CopyMode",
       [] { return BuildCopyModePopoverRequest({}); },
       {"Copy Relative to First Event", "Copy Relative to Cursor"}},
      {"MoveNudgeStep",
       [] { return BuildMoveNudgeStepPopoverRequest({.stepText = "1f"}); },
       {"Step", "Step", "1f", ".1s", ".5s", "1s"}},
      {"LockDisable",
       [] { return BuildLockDisablePopoverRequest({}); },
       {"State", "Lock", "Disable"}},
      {"TimecodeSingle",
       [] { return BuildTimecodeInputSinglePopoverRequest({.formatText = "25 frames"}); },
       [&] {
         // This lambda is called on the spot, while the table is built, so capturing the symbols
         // by reference is fine. The builder lambdas run later and must not do the same.
         Strings texts = {"Timecode format: 25 frames"};
         texts.insert(texts.end(), kSymbols.begin(), kSymbols.end());
         return texts;
       }()},
      {"TimecodeMulti",
       [] {
         // The format text follows the fixed prefix directly, and the preview text stands between
         // the last preset chip and the footer buttons.
         return BuildTimecodeInputMultiPopoverRequest(
             {.formatText = "seconds", .previewText = "3 events"});
       },
       {"Timecode format: seconds", "Assign time range", "Start", "Step", "None", ".1s", ".5s",
        "1s", "Spread", "3 events", "cancel", "Set"}},
      {"FadeDelayWithSource",
       [] {
         return BuildFadeDelayInputPopoverRequest(
             {.sectionTitle = "Duration", .hasSourceChoice = true});
       },
       {"Duration", "H", "M", "S", "F", ":", ".", "/", "Cue fade in/out", "Override fade"}},
      {"EventTableColumns",
       [] { return BuildEventTableColumnsPopoverRequest({}); },
       {"Event Columns", "REGION", "Duration", "Cue Delay", "Cue Follow", "Cue CMD", "Cue Notes",
        "Display absolute time"}},
      {"DisplaySettings",
       [] { return BuildDisplaySettingsPopoverRequest({}); },
       {"Native Projection", "Text fields", "Token", "Cue #", "Cue", "Track", "Seq", "TC",
        "Lane layout", "Shared lane", "Active Timecode track lanes", "Events", "Active Timecode",
        "All enabled Timecodes", "Marker Import", "Accept markers as Events"}},
      {"Notes",
       [] { return BuildNotesPopoverRequest({.placeholder = "Enter notes..."}); },
       {"Notes", "Enter notes...", "cancel", "Apply"}},
      {"CueFollow",
       [] { return BuildCueFollowPopoverRequest({}); },
       {"None", "Time (cue go + time)", "Seconds", "Follow (cue fade-in + time)", "Seconds",
        "cancel", "Apply"}},
      {"CueRenumber",
       [] { return BuildCueRenumberPopoverRequest({.showStep = true}); },
       {"Start #", "current", "next num", "+0.1", "+0.01", "+0.001", "Step", "0.1", "0.01", "0.001",
        "0.5", "1", "10", "cancel", "Apply"}},
      {"AboutWithUpdate",
       [] {
         AboutPopoverContext c;
         // Adds "New release" and "Download update" to the list. No version is given here; with
         // one, the label of that row becomes "Version 1.2.3", as the shape case checks.
         c.updateAvailable = true;
         return BuildAboutPopoverRequest(std::move(c));
       },
       {"Release r6e Beta",
        "Updates",
        "Check now",
        "Check for updates automatically",
        "Update status",
        "Not checked",
        "New release",
        "Download update",
        "Interface scale",
        "50%",
        "75%",
        "100%",
        "125%",
        "150%",
        "175%",
        "200%",
        "Server",
        "Port",
        "Apply",
        "Run server",
        "Status",
        "Stopped",
        "This machine",
        "No IPv4 address",
        "MA peer sync state",
        "View peers"}},
      {"PeerSyncStateEmpty",
       [] { return BuildPeerSyncStatePopoverRequest({}); },
       {"Stored peers", "None"}},
      {"PeerSyncStateRow",
       [] {
         // "console-7" has nine characters, one more than is shown, so it is cut to "console-" and
         // followed by the dots, two spaces and the number.
         return BuildPeerSyncStatePopoverRequest({.rows = {{"console-7", 12}}});
       },
       {"console-...  #12", "Reset sync state"}},
      {"ColorPicker",
       [] { return BuildColorPickerPopoverRequest({.usedColors = {0x102030}}); },
       {"cancel", "Custom..."}},
      {"TrackAssignCues",
       [] { return BuildTrackAssignCuesPopoverRequest({}); },
       {"None", "Auto numbering", "Insert", "Repeat", "Next in Seq", "Next num", "+.1", "+.01",
        "+.001", "Static number", "Cue #", "cancel", "Apply"}},
  };
}

INSTANTIATE_TEST_SUITE_P(SettingAndEditBuilders, PopoverShownTextsTest,
                         ::testing::ValuesIn(TextsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlt3
