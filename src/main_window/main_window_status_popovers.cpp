// The status bar's settings popovers: About (updates, interface scale, the MA update server),
// the event view's display settings and the project frame rate. Callbacks that replace or close
// their own popover capture the window and values only, never anything of the request.
#include <cmath>
#include <string>
#include <utility>

#include "main_window/main_window.h"
#include "main_window/system_shell.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "persistence/project_state_codec.h"
#include "popover/about_popover.h"
#include "popover/event_view_settings_popovers.h"
#include "popover/popover_list_builder.h"
#include "reaper/frame_rate.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "ui/theme_manager.h"
#include "updates/release_manifest.h"

namespace vlt3 {

namespace {

// RefreshOpenAboutPopover compares this id with the open request, so that it does not overwrite
// another popover with About's content.
constexpr char kAboutPopoverId[] = "status.about";
constexpr char kAboutItem[] = "menu.about";
// The preference is stored under this key, so renaming it would make the saved choice unreachable.
constexpr char kCheckUpdatesKey[] = "vlt3_check_updates_automatically";
constexpr char kDownloadUnavailableText[] = "A verified update download is unavailable";

constexpr char kDisplaySettingsPopoverId[] = "status.display-settings";
constexpr char kDisplaySettingsUndoLabel[] = "VLT3: Change display settings";
constexpr char kDisplaySettingsUpdatedText[] = "Display settings updated";
constexpr char kDisplayProfileUnavailableText[] = "Display profile is unavailable";
// The group, option and toggle ids are looked up in the popover's state when settings are applied.
// An id that is absent there raises no error: the lookup falls back to the profile's current
// value, and the user's choice would be silently lost.
constexpr char kLaneModeGroup[] = "display-settings.native.lane-mode";
constexpr char kSharedLaneOption[] = "display-settings.native.lane-mode.shared";
constexpr char kTrackLanesOption[] = "display-settings.native.lane-mode.active-track-lanes";
constexpr char kEventScopeGroup[] = "display-settings.native.event-scope";
constexpr char kActiveScopeOption[] = "display-settings.native.event-scope.active";
constexpr char kAllScopeOption[] = "display-settings.native.event-scope.all";
constexpr char kImportToggle[] = "display-settings.native.import-enabled.toggle";
// Bits 0 to 5 of the text fields, in order.
constexpr const char* kOverlayFieldToggles[] = {
    "display-settings.overlay.field.token",         "display-settings.overlay.field.cue-number",
    "display-settings.overlay.field.cue-name",      "display-settings.overlay.field.track-name",
    "display-settings.overlay.field.sequence-name", "display-settings.overlay.field.timecode-id"};
// The position is the bit number here as well, so reordering the entries would switch the wrong
// fields.
constexpr const char* kNativeFieldToggles[] = {
    "display-settings.native.field.token",         "display-settings.native.field.cue-number",
    "display-settings.native.field.cue-name",      "display-settings.native.field.track-name",
    "display-settings.native.field.sequence-name", "display-settings.native.field.timecode-id"};

constexpr char kProjectFpsPopoverId[] = "status.project-fps";
constexpr char kProjectFpsGroup[] = "project-fps";
// The prefix is put before a preset's id when the rows are built and cut off again on selection.
constexpr char kProjectFpsOptionPrefix[] = "project-fps.";
constexpr char kProjectFpsUndoLabel[] = "VLT3: Set project FPS";

// A group that is missing and one with an empty selection are treated alike: both give the
// fallback.
std::string PopoverSelectedOption(const PopoverPrimitiveState& state, const std::string& group,
                                  const std::string& fallback) {
  const auto found = state.selectedOptions.find(group);
  return found != state.selectedOptions.end() && !found->second.empty() ? found->second : fallback;
}

// A toggle the popover does not hold returns the fallback, which callers set to the present value
// so that the setting survives.
bool PopoverToggleValue(const PopoverPrimitiveState& state, const std::string& id, bool fallback) {
  const auto found = state.toggleValues.find(id);
  return found != state.toggleValues.end() ? found->second : fallback;
}

// Bits above 5 pass through unchanged, as do bits whose toggle is absent. With current fields
// 000101, the first toggle off, the second on and the others absent, bit 0 is cleared, bit 1 set
// and bit 2 kept, giving 000110.
EventDisplayTextFields ReadTextFieldToggles(const PopoverPrimitiveState& state,
                                            const char* const (&ids)[6],
                                            EventDisplayTextFields current) {
  EventDisplayTextFields fields = current;
  for (int bit = 0; bit < 6; ++bit) {
    const EventDisplayTextFields mask = EventDisplayTextFields{1} << bit;
    if (PopoverToggleValue(state, ids[bit], (current & mask) != 0)) {
      fields |= mask;
    } else {
      fields &= ~mask;
    }
  }
  return fields;
}

// Opening and refreshing both fill the context here, so a setting added to the popover needs to be
// copied in this one place to show up in both.
DisplaySettingsPopoverContext DisplaySettingsContextOf(const DisplayProfile& profile,
                                                       const RECT& anchor) {
  DisplaySettingsPopoverContext context;
  context.anchor = anchor;
  context.popoverId = kDisplaySettingsPopoverId;
  context.profileId = profile.id;
  context.profileName = profile.name;
  context.projectionMode = profile.projectionMode;
  context.overlayFill = profile.overlayFill;
  context.overlayCenterLabel = profile.overlayCenterLabel;
  context.overlayDurationStyle = profile.overlayDurationStyle;
  context.overlayLabelFields = profile.overlayLabelFields;
  context.overlayTextSizePolicy = profile.overlayTextSizePolicy;
  context.overlayStagger = profile.overlayStagger;
  context.overlaySplit = profile.overlaySplit;
  context.nativeTextFields = profile.nativeTextFields;
  context.nativeLaneMode = profile.nativeLaneMode;
  context.nativeEventScope = profile.nativeEventScope;
  context.nativeImportEnabled = profile.nativeImportEnabled;
  return context;
}

std::optional<ProjectFrameRateSnapshot> FrameRateSnapshotOf(double rate, bool dropFrame) {
  // The finite check is needed besides the comparison, because NaN <= 0 is false and would let NaN
  // through. Zero, negative and infinite rates also give no snapshot.
  if (!std::isfinite(rate) || rate <= 0) return std::nullopt;
  return ProjectFrameRateSnapshot{rate, dropFrame};
}

}  // namespace

// About.

bool MainWindow::BuildAboutPopoverRequestForCurrentState(const RECT& anchor,
                                                         PopoverOpenRequest& request) {
  // The values below are a snapshot of the moment of building. A popover already open shows later
  // changes only after RefreshOpenAboutPopover has built a new request; the callbacks, by
  // contrast, read the window's state when they run.
  AboutPopoverContext context;
  context.anchor = anchor;
  context.popoverId = kAboutPopoverId;
  context.checkUpdatesAutomatically = checkUpdatesAutomatically_;
  context.updateCheckRunning = updateCheckRunner_.IsRunning();
  // A running check takes precedence over the last result, so an update found earlier is not
  // offered while a new check is under way.
  if (context.updateCheckRunning) {
    context.updateStatusText = "Checking...";
  } else if (lastUpdateCheckResult_) {
    context.updateStatusText = lastUpdateCheckResult_->message;
    context.updateAvailable = lastUpdateCheckResult_->status == updates::kUpdateStatusAvailable;
    if (context.updateAvailable) context.latestVersion = lastUpdateCheckResult_->manifest.version;
  }
  context.serverEnabled = serverEnabled_;
  context.serverPortText = std::to_string(serverPort_);
  context.serverStatusText = PeerMailboxServerStatusText();
  context.localAddresses = CollectLocalIpv4Addresses();

  context.onViewPeers = [this] { OpenPeerSyncStatePopover(); };
  // Unlike the port callback, this one does not rebuild the popover itself; it only raises
  // updateCheckPending_ after switching the server.
  context.onRunServerChanged = [this](bool on) {
    SetPeerMailboxServerEnabled(on);
    updateCheckPending_ = true;
  };
  // The text is taken as a copy: the refresh replaces the state it came from.
  context.onApplyServerPort = [this](std::string text) {
    // A refused port leaves the popover as it is, with no rebuild.
    if (SetPeerMailboxServerPortFromText(text)) RefreshOpenAboutPopover();
  };
  context.onCheckUpdatesAutomaticallyChanged = [this](bool on) {
    checkUpdatesAutomatically_ = on;
    // The last argument makes REAPER keep the value across sessions.
    reaper::SetExtState(section_, kCheckUpdatesKey, on ? "1" : "0", true);
    SetStatusMessage(on ? "Automatic update checks enabled" : "Automatic update checks disabled");
  };
  context.onCheckNow = [this] { StartUpdateCheck(true); };
  context.onDownloadUpdate = [this] {
    // The result is read at the click, not when the popover was built, since a check finished in
    // between may have replaced it. Missing result, no available update and empty address all end
    // in the same message.
    const std::optional<updates::UpdateCheckResult>& result = lastUpdateCheckResult_;
    if (!result || result->status != updates::kUpdateStatusAvailable ||
        result->manifest.download_url.empty()) {
      SetStatusMessage(kDownloadUnavailableText);
      return;
    }
    const std::string url = result->manifest.download_url;
    // A host set in the seams takes the place of the production one, and the address check below
    // then works against that host.
    const std::string host = updateCheckSeams_.downloadHost
                                 ? *updateCheckSeams_.downloadHost
                                 : updates::ProductionReleaseManifestTrust().download_host;
    // Only the release server's bundle address is handed to the system, whatever the result says.
    if (!updates::IsReleaseBundleUrl(host, url)) {
      SetStatusMessage(kDownloadUnavailableText);
      return;
    }
    // The seam's opener, when set, replaces the system shell; either one's return value decides
    // the message.
    const bool opened =
        updateCheckSeams_.openUrl ? updateCheckSeams_.openUrl(url) : OpenUrlWithSystemShell(url);
    SetStatusMessage(opened ? "Update download opened in the browser"
                            : "Update download page could not be opened");
  };
  context.interfaceScalePercent = ui::ThemeManager::Get().GetUserScalePercent();
  context.onInterfaceScaleChanged = [this](int percent) {
    // When the theme manager reports false, nothing is laid out again and no message appears.
    if (!ui::ThemeManager::Get().SetUserScalePercent(percent, true)) return;
    HandleDpiChange();
    if (HWND window = GetHwnd()) InvalidateRect(window, nullptr, TRUE);
    const std::string text = "Interface scale " + std::to_string(percent) + "%";
    SetStatusMessage(text.c_str());
  };
  request = BuildAboutPopoverRequest(std::move(context));
  return true;
}

// Besides the request, Toggle gets a callback that looks the item up by id again, so the anchor
// can be found anew after the bar has been painted elsewhere.
bool MainWindow::OpenAboutPopover(const RECT& anchor) {
  PopoverOpenRequest request;
  BuildAboutPopoverRequestForCurrentState(anchor, request);
  return popoverManager_.Toggle(
      std::move(request), [this](RECT& rect) { return TryGetStatusBarItemRect(kAboutItem, rect); });
}

void MainWindow::RefreshOpenAboutPopover() {
  if (!popoverManager_.IsOpen() || popoverManager_.Request().id != kAboutPopoverId) return;
  RECT anchor{};
  // A hidden bar does not stop the refresh, because the lookup then supplies its bottom centre
  // spot. It stops only when the bar is visible without the item or there is no window.
  if (!TryGetStatusBarItemRect(kAboutItem, anchor)) return;
  PopoverOpenRequest request;
  BuildAboutPopoverRequestForCurrentState(anchor, request);
  popoverManager_.UpdateOpenRequest(std::move(request));
}

// Display settings.

bool MainWindow::OpenDisplaySettingsPopover(const RECT& anchor) {
  // Without an active profile there is nothing to edit, so the user gets a message in place of a
  // popover.
  const DisplayProfile* profile = FindActiveDisplayProfile(model_);
  if (profile == nullptr) {
    SetStatusMessage(kDisplayProfileUnavailableText);
    return false;
  }
  PopoverOpenRequest request =
      BuildDisplaySettingsPopoverRequest(DisplaySettingsContextOf(*profile, anchor));
  // The callbacks are attached after building, because the builder returns a whole new request.
  // The refresh has to repeat this step for the same reason.
  ConfigureDisplaySettingsPopoverRequest(request, anchor);
  return popoverManager_.Toggle(std::move(request));
}

void MainWindow::ConfigureDisplaySettingsPopoverRequest(PopoverOpenRequest& request,
                                                        const RECT& anchor) {
  // Each apply rebuilds the popover it came from, so the callbacks hold the anchor by value and
  // keep the popover open.
  const RECT where = anchor;
  // Which option was chosen is ignored: the apply step reads the complete state, so one routine
  // serves options and toggles alike. The refresh follows only a successful apply, and returning
  // false leaves the popover open.
  request.onOptionSelected = [this, where](const std::string&, const std::string&,
                                           PopoverPrimitiveState& state) {
    if (ApplyDisplaySettingsPopoverState(state, kDisplaySettingsUpdatedText)) {
      RefreshOpenDisplaySettingsPopover(where, false);
    }
    return false;
  };
  request.onToggle = [this, where](const std::string&, PopoverPrimitiveState& state) {
    if (ApplyDisplaySettingsPopoverState(state, kDisplaySettingsUpdatedText)) {
      RefreshOpenDisplaySettingsPopover(where, false);
    }
    return false;
  };
}

// The new profile is put together in layers: a copy of the active one, fixed values for settings
// not on display, then the popover's choices. Nothing in the model changes until
// ApplyDisplaySettingsProfile takes the finished copy.
bool MainWindow::ApplyDisplaySettingsPopoverState(const PopoverPrimitiveState& state,
                                                  const char* text) {
  const DisplayProfile* active = FindActiveDisplayProfile(model_);
  if (active == nullptr) {
    SetStatusMessage(kDisplayProfileUnavailableText);
    return false;
  }
  // Working on a copy keeps the model untouched and carries over the id, the name and other fields
  // not assigned below.
  DisplayProfile profile = *active;
  // The settings the popover does not show go back to these with every apply.
  profile.projectionMode = EventProjectionMode::kMarkersAndRegions;
  profile.overlayFill = false;
  profile.overlayCenterLabel = false;
  profile.overlayDurationStyle = OverlayDurationStyle::kStyle0;
  profile.overlayTextSizePolicy = EventOverlayTextSizePolicy::kPolicy0;
  profile.overlayStagger = true;
  profile.overlaySplit = true;
  profile.overlayLabelFields =
      ReadTextFieldToggles(state, kOverlayFieldToggles, profile.overlayLabelFields);
  profile.nativeTextFields =
      ReadTextFieldToggles(state, kNativeFieldToggles, profile.nativeTextFields);

  // The current mode is turned into its option id to serve as the fallback, so a missing group
  // maps back to the same mode: shared lane gives kSharedLaneOption, which sets shared lane again.
  // An id that matches neither option leaves the mode alone.
  const bool shared = profile.nativeLaneMode == NativeProjectionLaneMode::kSharedLane;
  const std::string lane =
      PopoverSelectedOption(state, kLaneModeGroup, shared ? kSharedLaneOption : kTrackLanesOption);
  if (lane == kSharedLaneOption) profile.nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
  if (lane == kTrackLanesOption) profile.nativeLaneMode = NativeProjectionLaneMode::kLanePerTrack;

  // The scope makes the same round trip through option ids as the lane mode.
  const bool activeOnly = profile.nativeEventScope == NativeProjectionEventScope::kActiveTimecode;
  const std::string scope = PopoverSelectedOption(
      state, kEventScopeGroup, activeOnly ? kActiveScopeOption : kAllScopeOption);
  if (scope == kActiveScopeOption) {
    profile.nativeEventScope = NativeProjectionEventScope::kActiveTimecode;
  }
  if (scope == kAllScopeOption)
    profile.nativeEventScope = NativeProjectionEventScope::kAllTimecodes;

  profile.nativeImportEnabled =
      PopoverToggleValue(state, kImportToggle, profile.nativeImportEnabled);
  return ApplyDisplaySettingsProfile(profile, text);
}

// True covers two cases: the profile was already as requested, or the model differs afterwards.
// False means the scope was refused, the profile was rejected, or the commit left the model equal
// to what it was before.
bool MainWindow::ApplyDisplaySettingsProfile(const DisplayProfile& profile, const char* text) {
  // The scope is taken before the model is touched and lives until the function returns, so the
  // edit and its commit both fall inside it. A refusal therefore has nothing to undo.
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  // The full copy must precede the edit: it is handed to the commit step as the earlier state and
  // compared with the model at the end.
  const ShowProject before = model_;
  DisplayProfile applied = profile;
  // Set here as well as in the popover path, so a profile that arrives from another caller ends up
  // in the same projection mode.
  applied.projectionMode = EventProjectionMode::kMarkersAndRegions;
  const ModelMutationResult result = SetActiveDisplayProfile(model_, applied);
  if (!result.error.empty()) {
    SetStatusMessage(result.error.c_str());
    return false;
  }
  // Asking for what is already set counts as success but skips the commit, so no undo entry is
  // made for it.
  if (!result.changed) {
    SetStatusMessage("Display settings unchanged");
    InvalidateWindow();
    return true;
  }
  // A null or empty text gives the default message. It is set before the commit, so a message the
  // commit step sets itself would be the one that remains.
  SetStatusMessage(text != nullptr && *text != '\0' ? text : kDisplaySettingsUpdatedText);
  HandleViewContainerEditCommitted(kDisplaySettingsUndoLabel, &before, nullptr);
  // Comparing fingerprints after the commit step tells whether the edit is still in the model. Had
  // that step restored the old state, the result would be false and the popover callbacks would
  // skip their refresh.
  return ProjectStateCodec::ComputeFingerprint(model_) !=
         ProjectStateCodec::ComputeFingerprint(before);
}

bool MainWindow::RefreshOpenDisplaySettingsPopover(const RECT& anchor, bool resetScroll) {
  if (!popoverManager_.IsOpen() || popoverManager_.Request().id != kDisplaySettingsPopoverId) {
    return false;
  }
  // The profile is looked up again, since the apply that led here may have replaced it.
  const DisplayProfile* profile = FindActiveDisplayProfile(model_);
  if (profile == nullptr) return false;
  PopoverOpenRequest request =
      BuildDisplaySettingsPopoverRequest(DisplaySettingsContextOf(*profile, anchor));
  // The popover's own callbacks pass false, which keeps the user's scroll position while settings
  // are changed one after another.
  request.resetScrollOnUpdate = resetScroll;
  ConfigureDisplaySettingsPopoverRequest(request, anchor);
  return popoverManager_.UpdateOpenRequest(std::move(request));
}

// Project frame rate.

bool MainWindow::OpenProjectFrameRatePopover(const RECT& anchor) {
  // The cached rate is brought up to date first, so that the row marked as selected reflects the
  // project as it is now.
  RefreshProjectFrameRateFromReaper(nullptr);
  reaper::ProjectFrameRate cached;
  cached.framesPerSecond = projectFrameRate_;
  cached.dropFrame = projectDropFrame_;
  cached.valid = projectFrameRateValid_;
  // With no valid rate the selection stays null and no row is marked.
  const reaper::ProjectFrameRatePreset* selected =
      projectFrameRateValid_ ? reaper::FindMatchingProjectFrameRatePreset(cached) : nullptr;

  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "project-fps.header",
                                   .title = "Project FPS",
                                   .collapsible = false,
                                   .expandedByDefault = true});
  int count = 0;
  const reaper::ProjectFrameRatePreset* presets = reaper::GetProjectFrameRatePresets(&count);
  for (int i = 0; i < count; ++i) {
    // This has to be a reference: the selected row is found by comparing addresses, and a copy
    // would never equal the pointer the lookup returned.
    const reaper::ProjectFrameRatePreset& preset = presets[i];
    builder.Add(PopoverOptionRow{.id = std::string(kProjectFpsOptionPrefix) + preset.id,
                                 .groupId = kProjectFpsGroup,
                                 .label = preset.label,
                                 .detail = preset.dropFrame ? "Drop-frame" : "Non-drop",
                                 .selectedByDefault = &preset == selected});
  }
  PopoverOpenRequest request;
  request.id = kProjectFpsPopoverId;
  request.title = "Project FPS";
  request.anchor = anchor;
  request.preferredWidth = 320;
  request.preferredHeight = 180;
  request.primitives = std::move(builder.primitives);
  request.onOptionSelected = [this](const std::string& optionId, const std::string& groupId,
                                    PopoverPrimitiveState&) {
    if (groupId != kProjectFpsGroup) return false;
    const std::string prefix = kProjectFpsOptionPrefix;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // An id without the prefix is consumed without applying anything.
    if (optionId.empty() || optionId.rfind(prefix, 0) != 0) return true;
    // The first 12 characters, "project-fps.", are dropped to get the preset's id. The result is
    // ignored because the apply step reports its outcome in the status line.
    ApplyProjectFrameRatePreset(optionId.substr(prefix.size()));
    return true;
  };
  return popoverManager_.Toggle(std::move(request));
}

// The earlier rate is read first, then the model is changed, then the commit runs REAPER's own
// rate change as its action. The window's cached rate follows only on success.
bool MainWindow::ApplyProjectFrameRatePreset(const std::string& presetId) {
  const reaper::ProjectFrameRatePreset* found = reaper::FindProjectFrameRatePresetById(presetId);
  if (found == nullptr) {
    SetStatusMessage("Project FPS preset is unavailable");
    return false;
  }
  // A copy is kept because the commit action captures the preset by value and the success path
  // still needs it afterwards.
  const reaper::ProjectFrameRatePreset preset = *found;
  // The earlier rate has to be read before anything changes, as it becomes the undo point's
  // starting value. The cached rate is passed in if valid, otherwise the preset's own. An unusable
  // answer leaves the undo point without an earlier rate.
  const reaper::ProjectFrameRate reported = reaper::GetProjectFrameRate(
      projectFrameRateValid_ ? projectFrameRate_ : preset.framesPerSecond);
  const std::optional<ProjectFrameRateSnapshot> before =
      FrameRateSnapshotOf(reported.framesPerSecond, reported.dropFrame);

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    InvalidateWindow();
    return false;
  }
  // The model gets the new rate before the commit, since it is the model that the commit call is
  // given.
  SetProjectFrameRateForDisplay(model_, preset.framesPerSecond);
  // Minus one stands for no count reported; zero is a usable count and is stored.
  std::int32_t changeCount = -1;
  const bool committed = reaper::CommitProjectStateChangeWithReaperAction(
      model_, kProjectFpsUndoLabel, [preset] { return reaper::SetProjectFrameRate(preset); },
      &changeCount);
  // Both outcomes pass through here with the scope still held, before the cached fields or the
  // views are touched.
  FinishGuardedInPlaceProductChange(scope, committed);
  if (committed) {
    // The cached rate, the drop-frame flag and both containers are updated together before the
    // views are synchronised, so none of them redraws with the old rate.
    projectFrameRate_ = preset.framesPerSecond;
    projectDropFrame_ = preset.dropFrame;
    projectFrameRateValid_ = true;
    centerContainer_.SetProjectFrameRate(preset.framesPerSecond);
    sideContainer_.SetProjectFrameRate(preset.framesPerSecond);
    if (changeCount >= 0) lastChangeCount_ = changeCount;
    // The undo point holds the rate on both sides of the change, because the frame rate is a
    // project setting that the action changes besides the model.
    RecordVeltracUndoPoint(kProjectFpsUndoLabel, before,
                           FrameRateSnapshotOf(preset.framesPerSecond, preset.dropFrame), nullptr,
                           0, false);
    SyncViewContainers();
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    const std::string text = std::string("Project FPS set to ") + preset.label;
    SetStatusMessage(text.c_str());
  } else {
    // After a failure the rate is read back from REAPER instead of being assumed, so the views
    // show what the project holds even if the action had got part of the way.
    RefreshProjectFrameRateFromReaper(nullptr);
    SyncViewContainers();
    SetStatusMessage("Project FPS change failed");
  }
  InvalidateWindow();
  return committed;
}

}  // namespace vlt3
