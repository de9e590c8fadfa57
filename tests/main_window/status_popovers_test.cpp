// The status bar's popovers of the extension in the simulated REAPER host, opened and used by
// clicks: display settings, About, and the project frame rate.
#include <gtest/gtest.h>

#include "model/model_lookups.h"
#include "status_popover_fixture.h"

namespace vlt3::test {
namespace {

using Part = PopoverPrimitivePart;

// Swaps the native text fields of the storable show's active display profile for the given bits. A
// show with no active profile comes back unchanged, so the test asserts after loading that there
// is one.
ShowProject ShowWithTextFields(EventDisplayTextFields fields) {
  ShowProject show = StorableShow();
  DisplayProfile* profile = FindActiveDisplayProfile(show);
  if (profile != nullptr) profile->nativeTextFields = fields;
  return show;
}

// Follows one toggle through the live model, the stored project state, the undo list, the status
// message and the popover itself, then a click that changes nothing.
TEST_F(StatusPopoverTest, DisplaySettingsApplyEachChangeAsOneUndoPoint) {
  const ShowProject show = ShowWithTextFields(kEventTextToken | kEventTextCueName);
  Start(&show);
  ASSERT_NE(FindActiveDisplayProfile(window_->Model()), nullptr);
  ClickStatusItem("menu.displaySettings");
  ASSERT_EQ(OpenPopoverId(), "status.display-settings");
  EXPECT_EQ(window_->Popovers().Request().title, "Event View Settings");
  // Counted after loading and opening, so the later comparisons measure just what the clicks on
  // the settings add.
  const std::size_t points = host_->CurrentProject()->undo.size();

  ClickPopover("display-settings.native.text-fields", Part::kToggle,
               "display-settings.native.field.cue-number");
  // The profile starts with token and cue name; the toggle must add the cue number bit and keep
  // the other two. The live model is read here and the serialized project state next, since a
  // change could reach one without the other.
  EXPECT_EQ(FindActiveDisplayProfile(window_->Model())->nativeTextFields,
            kEventTextToken | kEventTextCueNumber | kEventTextCueName);
  EXPECT_EQ(FindActiveDisplayProfile(StoredModel())->nativeTextFields,
            kEventTextToken | kEventTextCueNumber | kEventTextCueName);
  // An assertion rather than an expectation, because the next line reads the last undo point and
  // needs the list not to be empty.
  ASSERT_EQ(host_->CurrentProject()->undo.size(), points + 1);
  EXPECT_EQ(host_->CurrentProject()->undo.back().description, "VLT3: Change display settings");
  EXPECT_EQ(window_->StatusMessage(), "Display settings updated");
  ASSERT_EQ(OpenPopoverId(), "status.display-settings");
  bool cueNumberOn = false;
  // The buttons are read from the popover's current request, so this passes only if the open
  // popover took over the changed profile.
  for (const PopoverToggleButton& button :
       Item<PopoverToggleRow>("display-settings.native.text-fields").buttons) {
    if (button.id == "display-settings.native.field.cue-number") cueNumberOn = button.onByDefault;
  }
  EXPECT_TRUE(cueNumberOn);

  // The option already chosen: nothing to store.
  ClickPopover("display-settings.native.lane-mode.active-track-lanes", Part::kBody);
  EXPECT_EQ(window_->StatusMessage(), "Display settings unchanged");
  EXPECT_EQ(host_->CurrentProject()->undo.size(), points + 1);
  EXPECT_EQ(OpenPopoverId(), "status.display-settings");

  // A second click on the item that opened the popover closes it.
  ClickStatusItem("menu.displaySettings");
  EXPECT_EQ(OpenPopoverId(), "");
}

TEST_F(StatusPopoverTest, AboutShowsUpdateChecksAndOpensOnlyTheReleaseBundle) {
  Start(nullptr);
  ScriptedUpdateCheck check;
  // Job() copies the result, so it has to be set before the seams are built. The released flag is
  // shared instead, so changing it later still reaches a job that is already running.
  check.result = NewerReleaseResult();
  *check.released = false;
  std::vector<std::string> opened;
  bool openerWorks = true;
  std::string host = kDownloadHost;
  // Builds a new set of seams from the variables above. The download host is copied at that
  // moment, so a new host needs another SetUpdateCheckSeams call; the opener refers to openerWorks
  // and reads it when it is called.
  const auto seams = [&] {
    MainWindow::UpdateCheckSeams s;
    s.job = check.Job();
    s.clock = [] { return std::int64_t{1'800'000'000}; };
    s.downloadHost = host;
    s.openUrl = [&](const std::string& url) {
      opened.push_back(url);
      return openerWorks;
    };
    return s;
  };
  window_->SetUpdateCheckSeams(seams());

  ClickStatusItem("menu.about");
  ASSERT_EQ(OpenPopoverId(), "status.about");
  EXPECT_EQ(window_->Popovers().Request().title, "Settings & Updates");
  EXPECT_EQ(Item<PopoverStatusRow>("about.updates.status").value, "Not checked");
  EXPECT_FALSE(HasItem("about.updates.download-row"));
  EXPECT_FALSE(Item<PopoverStatusRow>("about.server.address").value.empty());

  // The job is still held back here, which keeps the check running long enough to see its
  // in-progress texts.
  ClickPopover("about.updates.controls", Part::kButton, "about.updates.check-now");
  EXPECT_EQ(window_->StatusMessage(), "Checking for updates...");
  // One tick of a second, after which the open popover must show the running check in both the
  // status row and the button.
  host_->Windows().Advance(1000);
  ASSERT_EQ(OpenPopoverId(), "status.about");
  EXPECT_EQ(Item<PopoverStatusRow>("about.updates.status").value, "Checking...");
  EXPECT_EQ(Item<PopoverInlineSettingsRow>("about.updates.controls").button.label, "Checking...");

  *check.released = true;
  // The job must be released first: this wait gives up after 2000 ticks and fails if the check is
  // still running.
  FinishUpdateCheck();
  EXPECT_EQ(window_->StatusMessage(), "Version 6.1.0 is available");
  ASSERT_EQ(OpenPopoverId(), "status.about");
  EXPECT_EQ(Item<PopoverInlineSettingsRow>("about.updates.download-row").label, "Version 6.1.0");

  // The opens field is the running total of opener calls over the cases, not the count for one
  // case: 1 after the first, 2 after the second, and still 2 after the third, where the opener
  // must not be called.
  struct DownloadCase {
    const char* name;
    std::string host;
    bool openerWorks;
    std::size_t opens;
    const char* status;
  };
  const DownloadCase downloads[] = {
      {"the bundle", kDownloadHost, true, 1, "Update download opened in the browser"},
      {"no opener", kDownloadHost, false, 2, "Update download page could not be opened"},
      {"another server's address", "elsewhere.example.com", true, 2,
       "A verified update download is unavailable"},
  };
  // No case starts a new check. They all use the release found above, whose address is on
  // kDownloadHost, so the third case has a configured host that doesn't match that address.
  for (const DownloadCase& c : downloads) {
    SCOPED_TRACE(c.name);
    host = c.host;
    openerWorks = c.openerWorks;
    window_->SetUpdateCheckSeams(seams());
    // The popover is opened only when it isn't already, since a click on the item of an open
    // popover would close it.
    if (OpenPopoverId() != "status.about") ClickStatusItem("menu.about");
    ClickPopover("about.updates.download-row", Part::kButton, "about.updates.download");
    EXPECT_EQ(window_->StatusMessage(), c.status);
    ASSERT_EQ(opened.size(), c.opens);
    // In the third case this is still the address of the second, as nothing was added to the list.
    EXPECT_EQ(opened.back(), updates::ReleaseBundleUrl(kDownloadHost, "6.1.0"));
  }

  if (OpenPopoverId() != "status.about") ClickStatusItem("menu.about");
  ClickStatusItem("menu.about");
  EXPECT_EQ(OpenPopoverId(), "");
}

TEST_F(StatusPopoverTest, AboutScaleChipsRescaleTheWindow) {
  Start(nullptr);
  ClickStatusItem("menu.about");
  ASSERT_EQ(OpenPopoverId(), "status.about");
  // Finds a chip's id by the label the user sees, and gives an empty string when no chip has that
  // label.
  const auto chipId = [&](const std::string& label) {
    for (const PopoverChip& chip : Item<PopoverTokenChipRow>("about.display.scale").chips) {
      if (chip.label == label) return chip.id;
    }
    return std::string();
  };
  // Taken before the click, as the base of the expected value. The multiplication comes first to
  // keep integer division exact enough: 96 * 125 / 100 is 120, while 125 / 100 alone would be 1.
  const int dpi = ui::ThemeManager::Get().GetDpi();
  ClickPopover("about.display.scale", Part::kChip, chipId("125%"));
  EXPECT_EQ(ui::ThemeManager::Get().GetUserScalePercent(), 125);
  EXPECT_EQ(ui::ThemeManager::Get().GetDpi(), dpi * 125 / 100);
  EXPECT_EQ(GlobalValue("ui_scale_percent_v1"), "125");
  EXPECT_EQ(window_->StatusMessage(), "Interface scale 125%");

  // The chip of the scale in force changes nothing.
  window_->SetStatusMessage("Before");
  if (OpenPopoverId() != "status.about") ClickStatusItem("menu.about");
  // The message set beforehand acts as a marker: it survives only if this click reports nothing.
  ClickPopover("about.display.scale", Part::kChip, chipId("125%"));
  EXPECT_EQ(ui::ThemeManager::Get().GetUserScalePercent(), 125);
  EXPECT_EQ(window_->StatusMessage(), "Before");
}

TEST_F(StatusPopoverTest, AboutAppliesThePortAndTheRunSwitch) {
  Start(nullptr);
  // Address and port are set before the server is switched on, so it starts on loopback and on a
  // free port from the outset.
  window_->SetPeerMailboxServerBindAddress(reaper::SyncBindAddress::kLoopback);
  ASSERT_TRUE(window_->SetPeerMailboxServerPortFromText(std::to_string(FreeLoopbackPort())));
  ASSERT_TRUE(window_->SetPeerMailboxServerEnabled(true));
  ASSERT_TRUE(window_->SyncServerObject()->Listening()) << window_->StatusMessage();
  // Asked for while the server holds its first port, so the free port found is a different one and
  // applying it is a real change.
  const std::uint16_t port = FreeLoopbackPort();
  ASSERT_NE(port, 0);

  ClickStatusItem("menu.about");
  ClickPopover("about.server.port-row", Part::kField, "about.server.port");
  // The caret goes to the end and eight backspaces empty the field, more than enough for a port of
  // at most five digits. Without this the new digits would be added to the old port.
  host_->Windows().Key(VK_END);
  for (int erase = 0; erase < 8; ++erase) host_->Windows().Key(VK_BACK);
  host_->Windows().Type(std::to_string(port));
  ClickPopover("about.server.port-row", Part::kButton, "about.server.apply");
  EXPECT_EQ(window_->ServerPort(), port);
  // The server object is fetched again after the change instead of being kept from before, because
  // a restart may replace it.
  ASSERT_NE(window_->SyncServerObject(), nullptr);
  EXPECT_TRUE(window_->SyncServerObject()->Listening());
  EXPECT_EQ(window_->SyncServerObject()->BoundPort(), port);
  EXPECT_EQ(GlobalValue("vlt3_ma_server_port"), std::to_string(port));

  // The same port while listening: no restart.
  const reaper::SyncServer* server = window_->SyncServerObject();
  window_->SetStatusMessage("Before");
  if (OpenPopoverId() != "status.about") ClickStatusItem("menu.about");
  EXPECT_EQ(Item<PopoverFieldRow>("about.server.port-row").cells.at(0).text, std::to_string(port));
  EXPECT_EQ(Item<PopoverStatusRow>("about.server.apply-row").value, "Listening");
  ClickPopover("about.server.port-row", Part::kButton, "about.server.apply");
  // The same object as before the click, together with the untouched message, shows that the
  // server was left running.
  EXPECT_EQ(window_->SyncServerObject(), server);
  EXPECT_EQ(window_->StatusMessage(), "Before");

  // The run switch stops the server; the next 1 s tick shows it in the open popover.
  if (OpenPopoverId() != "status.about") ClickStatusItem("menu.about");
  ClickPopover("about.server.port-row", Part::kCheckbox, "about.server.run");
  EXPECT_FALSE(window_->ServerEnabled());
  // Either outcome counts as stopped: no server object at all, or one that doesn't listen.
  EXPECT_FALSE(window_->SyncServerObject() != nullptr && window_->SyncServerObject()->Listening());
  host_->Windows().Advance(1000);
  ASSERT_EQ(OpenPopoverId(), "status.about");
  EXPECT_EQ(Item<PopoverStatusRow>("about.server.apply-row").value,
            window_->PeerMailboxServerStatusText());
  EXPECT_NE(Item<PopoverStatusRow>("about.server.apply-row").value, "Listening");
}

TEST_F(StatusPopoverTest, ProjectFrameRatePresets) {
  const ShowProject show = StorableShow();
  Start(&show);
  host::HostProject& project = *host_->CurrentProject();

  struct RateCase {
    int base;
    int drop;
    const char* statusText;
    const char* selected;  // empty: no row
  };
  // 30 with the drop flag is 29.97 drop-frame, and 30 without it is plain 30. 12 has no preset, so
  // no row may be selected. The plain 30 stands last because the undo and the refused write below
  // expect the project to return to it.
  const RateCase rates[] = {
      {30, 1, "FPS 29.97 DF", "project-fps.29.97df"},
      {12, 0, "FPS 12", ""},
      {30, 0, "FPS 30", "project-fps.30"},
  };
  for (const RateCase& c : rates) {
    SCOPED_TRACE(c.statusText);
    project.frameBase = c.base;
    project.frameDrop = c.drop;
    // The rate was changed behind the window's back, so its text is right only after a poll.
    host_->Windows().Advance(300);  // the state poll reads the rate
    EXPECT_EQ(window_->ProjectFrameRateStatusText(), c.statusText);
    ClickStatusItem("menu.projectFps");
    ASSERT_EQ(OpenPopoverId(), "status.project-fps");
    std::string selected;
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      const auto* row = std::get_if<PopoverOptionRow>(&primitive.value);
      // Primitives that aren't option rows carry no rate and are passed over.
      if (row == nullptr) continue;
      if (row->selectedByDefault) selected = row->id;
      EXPECT_EQ(row->detail, row->id == "project-fps.29.97df" ? "Drop-frame" : "Non-drop");
    }
    EXPECT_EQ(selected, c.selected);
    // Closes the popover, so that the next case's click opens it again with that case's rate.
    ClickStatusItem("menu.projectFps");
    EXPECT_EQ(OpenPopoverId(), "");
  }

  ClickStatusItem("menu.projectFps");
  ClickPopover("project-fps.25", Part::kBody);
  // Choosing a rate closes the popover, unlike a change in the display settings.
  EXPECT_EQ(OpenPopoverId(), "");
  EXPECT_EQ(project.frameBase, 25);
  EXPECT_EQ(project.frameDrop, 0);
  EXPECT_EQ(window_->StatusMessage(), "Project FPS set to 25");
  EXPECT_EQ(project.undo.back().description, "VLT3: Set project FPS");
  EXPECT_EQ(window_->ProjectFrameRateStatusText(), "FPS 25");
  // The model's timecode must follow the project's rate, not just the status bar text.
  EXPECT_DOUBLE_EQ(window_->Model().timecodes.at(0).frameRate, 25);

  EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
  // Undo puts the rate back in the project; the window learns of it at its next poll.
  host_->Windows().Advance(300);
  EXPECT_EQ(project.frameBase, 30);
  EXPECT_EQ(window_->ProjectFrameRateStatusText(), "FPS 30");

  // REAPER refuses the write: the model keeps REAPER's rate.
  host_->HideProjectConfigVariable("projfrdrop");
  ClickStatusItem("menu.projectFps");
  ClickPopover("project-fps.25", Part::kBody);
  EXPECT_EQ(window_->StatusMessage(), "Project FPS change failed");
  // Only the drop flag's variable is hidden, so this also checks that the base isn't left at 25 by
  // a half-done change.
  EXPECT_EQ(project.frameBase, 30);
  EXPECT_EQ(window_->ProjectFrameRateStatusText(), "FPS 30");
  EXPECT_DOUBLE_EQ(window_->Model().timecodes.at(0).frameRate, 30);
}

}  // namespace
}  // namespace vlt3::test
