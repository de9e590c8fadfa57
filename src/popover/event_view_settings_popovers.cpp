/*
 * Maps the event table's column flags and the native projection settings to popover items. Each
 * builder reads the settings from its context, sets the start state of toggles, options and a
 * checkbox from them, and passes the finished list to SettingsRequest. Independent flags become
 * toggle buttons, while a choice between two modes becomes two option rows that share a group id.
 */
#include "popover/event_view_settings_popovers.h"

#include <utility>

#include "popover/popover_builder_parts.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// An icon id of -1 matches what ModeOptionRow uses for a row without an icon.
PopoverToggleButton SettingToggle(std::string id, std::string label, bool on) {
  return PopoverToggleButton{
      .id = std::move(id), .label = std::move(label), .onByDefault = on, .iconId = -1};
}

// The height is the same for both popovers; just the width varies, 280 for the columns and 320 for
// the display settings.
PopoverOpenRequest SettingsRequest(std::string id, const RECT& anchor, const char* title, int width,
                                   std::vector<PopoverPrimitive> primitives) {
  PopoverOpenRequest request;
  request.id = std::move(id);
  request.title = title;
  request.anchor = anchor;
  request.preferredWidth = width;
  request.preferredHeight = 180;
  request.primitives = std::move(primitives);
  return request;
}

}  // namespace

PopoverOpenRequest BuildEventTableColumnsPopoverRequest(EventTableColumnsPopoverContext context) {
  // A reference into the context, which stays valid because the function owns the context and
  // later moves just the popover id out of it.
  const ui::EventTableColumnVisibility& shown = context.columnVisibility;
  PopoverToggleRow toggles{.id = "event-table-columns.toggles"};
  toggles.buttons = {
      SettingToggle("event-table-columns.region", "REGION", shown.region),
      SettingToggle("event-table-columns.duration", "Duration", shown.duration),
      SettingToggle("event-table-columns.cue-delay", "Cue Delay", shown.cueDelay),
      SettingToggle("event-table-columns.cue-follow", "Cue Follow", shown.cueFollow),
      SettingToggle("event-table-columns.cue-command", "Cue CMD", shown.cueCommand),
      SettingToggle("event-table-columns.cue-notes", "Cue Notes", shown.cueNotes),
  };
  PopoverPrimitiveListBuilder builder;
  // The absolute time flag travels in the same visibility struct as the columns but gets a
  // checkbox of its own, apart from the column toggles.
  builder.Add(CaptionHeader("event-table-columns.section", "Event Columns"))
      .Add(std::move(toggles))
      .Add(PopoverCheckbox{.id = "event-table-columns.display-absolute-time",
                           .label = "Display absolute time",
                           .checkedByDefault = shown.absoluteTime});
  return SettingsRequest(std::move(context.popoverId), context.anchor, "Event Columns", 280,
                         std::move(builder.primitives));
}

PopoverOpenRequest BuildDisplaySettingsPopoverRequest(DisplaySettingsPopoverContext context) {
  // Ties a button's id and label to the mask bit it stands for. The table's order is the order of
  // the buttons, so a new text field needs just one more entry.
  struct TextFieldToggle {
    const char* id;
    const char* label;
    EventDisplayTextFields bit;
  };
  static const TextFieldToggle kTextFields[] = {
      {"display-settings.native.field.token", "Token", kEventTextToken},
      {"display-settings.native.field.cue-number", "Cue #", kEventTextCueNumber},
      {"display-settings.native.field.cue-name", "Cue", kEventTextCueName},
      {"display-settings.native.field.track-name", "Track", kEventTextTrackName},
      {"display-settings.native.field.sequence-name", "Seq", kEventTextSequenceName},
      {"display-settings.native.field.timecode-id", "TC", kEventTextTimecodeId},
  };
  PopoverToggleRow textFields{.id = "display-settings.native.text-fields", .label = "Text fields"};
  for (const TextFieldToggle& field : kTextFields) {
    // The bits are tested one by one, so any combination can start on, and a zero mask starts
    // every button off. A mask bit without a table entry has no effect here.
    textFields.buttons.push_back(
        SettingToggle(field.id, field.label, (context.nativeTextFields & field.bit) != 0));
  }
  PopoverToggleRow import{.id = "display-settings.native.import-enabled"};
  import.buttons = {SettingToggle("display-settings.native.import-enabled.toggle",
                                  "Accept markers as Events", context.nativeImportEnabled)};

  // The modes are compared below by numeric value: 1 selects the shared lane or the active
  // Timecode, 0 the track lanes or all Timecodes. Renumbering either enum would change which row
  // starts selected without a compile error, and a value other than 0 or 1 would select neither
  // row.
  const auto laneMode = static_cast<int>(context.nativeLaneMode);
  const auto eventScope = static_cast<int>(context.nativeEventScope);
  // The group id is also the prefix of its option ids, as in
  // "display-settings.native.lane-mode.shared", so changing it renames the options too.
  const std::string laneGroup = "display-settings.native.lane-mode";
  const std::string scopeGroup = "display-settings.native.event-scope";
  PopoverPrimitiveListBuilder builder;
  // Each caption is added right before the items it describes, because the list order is all that
  // ties them together. The two toggle rows are moved in and are empty shells afterwards.
  builder.Add(CaptionHeader("display-settings.native.section", "Native Projection"))
      .Add(std::move(textFields))
      .Add(CaptionHeader("display-settings.native.lanes.section", "Lane layout"))
      .Add(ModeOptionRow(laneGroup + ".shared", laneGroup, "Shared lane", laneMode == 1,
                         kPopoverFieldAuto))
      .Add(ModeOptionRow(laneGroup + ".active-track-lanes", laneGroup,
                         "Active Timecode track lanes", laneMode == 0, kPopoverFieldAuto))
      .Add(CaptionHeader("display-settings.native.scope.section", "Events"))
      .Add(ModeOptionRow(scopeGroup + ".active", scopeGroup, "Active Timecode", eventScope == 1,
                         kPopoverFieldAuto))
      .Add(ModeOptionRow(scopeGroup + ".all", scopeGroup, "All enabled Timecodes", eventScope == 0,
                         kPopoverFieldAuto))
      .Add(CaptionHeader("display-settings.native.import.section", "Marker Import"))
      .Add(std::move(import));
  return SettingsRequest(std::move(context.popoverId), context.anchor, "Event View Settings", 320,
                         std::move(builder.primitives));
}

}  // namespace vlt3
