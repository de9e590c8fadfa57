/*
 * Turns an AboutPopoverContext into a finished popover request: rows first, then the handlers that
 * carry user actions back out. Values go into the rows as they are at that moment, so a changed
 * state needs a new request. The two checkboxes and the update buttons get their own callbacks,
 * while the scale chips, the port's Apply button and the peer button go through request-wide
 * handlers that read the token or action id.
 */
#include "popover/about_popover.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// Built once and shared by reference. The text form matters: the current scale is written the same
// way to name the selected label, and LeadingNumber turns a picked one back into a percentage.
const std::vector<std::string>& ScaleLabels() {
  static const std::vector<std::string> kScaleLabels = {"50%",  "75%",  "100%", "125%",
                                                        "150%", "175%", "200%"};
  return kScaleLabels;
}

// The leading decimal number of a text, read as atoi reads it; 0 when there is none or it
// does not fit an int.
int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over here.
  if (i < text.size() && text[i] == '+') ++i;
  int value = 0;
  // Parsing stops at the first character that isn't a digit, so "125%" gives 125; an empty text or
  // a value too large for int sets ec and gives 0.
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

// Sets no callback: the caller adds onActivated, or the request's onFieldAction recognizes the
// button by its id.
PopoverInlineButton CompactButton(std::string id, std::string label, bool disabled = false) {
  return PopoverInlineButton{.id = std::move(id),
                             .label = std::move(label),
                             .style = 0,
                             .disabled = disabled,
                             .compact = true};
}

std::string JoinAddresses(const std::vector<std::string>& addresses) {
  if (addresses.empty()) return "No IPv4 address";
  std::string text;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) text += ", ";
    text += addresses[i];
  }
  return text;
}

}  // namespace

// Takes the context by value because it is used up here. Each callback is tested before it is
// moved, since a moved-from std::function can't be relied on to tell whether it was set.
PopoverOpenRequest BuildAboutPopoverRequest(AboutPopoverContext context) {
  PopoverInlineSettingsRow updateControls{
      .id = "about.updates.controls",
      .button = CompactButton("about.updates.check-now",
                              context.updateCheckRunning ? "Checking..." : "Check now",
                              context.updateCheckRunning),
      .buttonAtTrailingEdge = true,
      .buttonAsLink = true,
      .hasCheckbox = true,
      .checkboxLeading = true,
      .checkbox = PopoverCheckbox{.id = "about.updates.automatic",
                                  .label = "Check for updates automatically",
                                  .checkedByDefault = context.checkUpdatesAutomatically}};
  // Installed only when set, because calling an empty std::function throws.
  if (context.onCheckNow) {
    updateControls.button.onActivated =
        [onCheckNow = std::move(context.onCheckNow)](const std::string&) { onCheckNow(); };
  }
  if (context.onCheckUpdatesAutomaticallyChanged) {
    updateControls.checkbox.onToggled = [onChanged =
                                             std::move(context.onCheckUpdatesAutomaticallyChanged)](
                                            const std::string&, bool on) { onChanged(on); };
  }

  // The port text is copied, not moved, because onFieldAction below captures it again as its
  // fallback.
  PopoverFieldRow portRow{
      .id = "about.server.port-row",
      .label = "Port",
      .cells = {PopoverFieldCell{
          .id = "about.server.port", .text = context.serverPortText, .width = kPopoverFieldNarrow}},
      .hasActionButton = true,
      .actionButton = CompactButton("about.server.apply", "Apply"),
      .hasCheckbox = true,
      .checkbox = PopoverCheckbox{.id = "about.server.run",
                                  .label = "Run server",
                                  .checkedByDefault = context.serverEnabled}};
  if (context.onRunServerChanged) {
    portRow.checkbox.onToggled = [onChanged = std::move(context.onRunServerChanged)](
                                     const std::string&, bool on) { onChanged(on); };
  }

  PopoverPrimitiveListBuilder builder;
  builder
      .Add(PopoverStatusRow{.id = "about.product.section",
                            .value = "Release " + std::string(kProductDisplayVersion)})
      .Add(CaptionHeader("about.updates.section", "Updates"))
      .Add(std::move(updateControls))
      .Add(PopoverStatusRow{.id = "about.updates.status",
                            .label = "Update status",
                            .value = context.updateStatusText});
  // An available update without a known version still gets its row, labelled "New release".
  if (context.updateAvailable) {
    PopoverInlineSettingsRow download{
        .id = "about.updates.download-row",
        .label = context.latestVersion.empty() ? std::string("New release")
                                               : "Version " + context.latestVersion,
        .button = CompactButton("about.updates.download", "Download update")};
    if (context.onDownloadUpdate) {
      download.button.onActivated =
          [onDownload = std::move(context.onDownloadUpdate)](const std::string&) { onDownload(); };
    }
    builder.Add(std::move(download));
  }
  // A percentage outside the list, such as 110, gives "110%", which equals none of the labels.
  builder.Add(CaptionHeader("about.display.section", "Interface scale"))
      .Add(TokenRow("about.display.scale", "about.display.scale.group", ScaleLabels(),
                    std::to_string(context.interfaceScalePercent) + "%", true))
      .Add(CaptionHeader("about.server.section", "Server"))
      .Add(std::move(portRow))
      .Add(PopoverStatusRow{
          .id = "about.server.apply-row", .label = "Status", .value = context.serverStatusText})
      .Add(PopoverStatusRow{.id = "about.server.address",
                            .label = "This machine",
                            .value = JoinAddresses(context.localAddresses)})
      .Add(CaptionHeader("about.server.peer-state.section", "MA peer sync state"))
      .Add(PopoverInlineSettingsRow{
          .id = "about.server.peer-state.view-row",
          .button = CompactButton("about.server.peer-state.view-peers", "View peers")});

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = "Settings & Updates";
  request.anchor = context.anchor;
  request.preferredWidth = 320;
  request.preferredHeight = 180;
  request.primitives = std::move(builder.primitives);
  // A refresh while the port is being typed keeps the typing.
  request.keepTextEditOnUpdate = true;
  request.preferAbove = true;

  if (context.onInterfaceScaleChanged) {
    // The row id is ignored because the scale chips are the only token row in this request. A
    // token that yields no positive number leaves the scale alone.
    request.onTokenChip = [onScale = std::move(context.onInterfaceScaleChanged)](
                              const std::string&, const std::string& token,
                              PopoverPrimitiveState&) {
      const int percent = LeadingNumber(token);
      if (percent > 0) onScale(percent);
      return false;
    };
  }
  // One handler serves both buttons, so it is installed if either callback is set, and each branch
  // tests its own callback again. It returns true only for an action that was passed on.
  if (context.onApplyServerPort || context.onViewPeers) {
    request.onFieldAction =
        [onApply = std::move(context.onApplyServerPort),
         onViewPeers = std::move(context.onViewPeers), portText = context.serverPortText](
            const std::string&, const std::string& actionId, PopoverPrimitiveState& state) {
          if (onApply && actionId == "about.server.apply") {
            // Without an entry for the field, the port text the request was built with is sent. An
            // entry of "50000" is sent as it stands, and so is an empty one.
            const auto typed = state.textValues.find("about.server.port");
            onApply(typed != state.textValues.end() ? typed->second : portText);
            return true;
          }
          if (onViewPeers && actionId == "about.server.peer-state.view-peers") {
            onViewPeers();
            return true;
          }
          return false;
        };
  }
  return request;
}

}  // namespace vlt3
