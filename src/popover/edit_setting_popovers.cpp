/*
 * Turns the current value of a setting into a request that describes its popover. Each builder
 * takes its context by value, adds the items to a primitive list in display order and passes that
 * list to SettingRequest with a title and size. The current value just decides which chip, row or
 * toggle starts out selected.
 */
#include "popover/edit_setting_popovers.h"

#include <algorithm>
#include <utility>

#include "model/event_tokens.h"
#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// Collects what differs between the popovers of this file. Request members not assigned here keep
// their defaults, so a new option needs a parameter here or an assignment in its builder.
PopoverOpenRequest SettingRequest(std::string id, const RECT& anchor, const char* title, int width,
                                  int height, int maxWidth,
                                  std::vector<PopoverPrimitive> primitives) {
  PopoverOpenRequest request;
  request.id = std::move(id);
  request.title = title;
  request.anchor = anchor;
  request.preferredWidth = width;
  request.preferredHeight = height;
  request.maxWidth = maxWidth;
  request.primitives = std::move(primitives);
  return request;
}

}  // namespace

PopoverOpenRequest BuildEventTokenPopoverRequest(EventTokenPopoverContext context) {
  std::vector<std::string> frequent = std::move(context.frequentTokens);
  // The fallback has to come before the filter below, so that the default tokens are also kept out
  // of the second row.
  if (frequent.empty()) frequent = {"Goto", "Go", "Off", "Top"};
  std::vector<std::string> vocabulary = std::move(context.allTokens);
  if (vocabulary.empty()) vocabulary.assign(kEventTokens.begin(), kEventTokens.end());
  std::vector<std::string> others;
  // The match is exact and case-sensitive, and the vocabulary's order is kept. With frequent
  // tokens "Goto" and "Go", a vocabulary of "Go", "Top", "Goto" leaves "Top". A token is moved out
  // after its comparison, and the vocabulary is not read again.
  for (std::string& token : vocabulary) {
    if (std::find(frequent.begin(), frequent.end(), token) == frequent.end()) {
      others.push_back(std::move(token));
    }
  }

  PopoverPrimitiveListBuilder builder;
  // The two token rows share one selection key, and since their lists don't overlap, the current
  // token is marked in one row at most. If it is among the other tokens, its chip starts inside
  // the folded section. The second row must directly follow the collapsible header, which folds
  // just the next item.
  builder.Add(CaptionHeader("event-token.title", "Token"))
      .Add(TokenRow("event-token.frequent", "event-token.tokens", std::move(frequent),
                    context.currentToken, false))
      .Add(CollapsibleHeader("event-token.all", "other tokens", false))
      .Add(TokenRow("event-token.all.tokens", "event-token.tokens", std::move(others),
                    context.currentToken, true));
  return SettingRequest(std::move(context.popoverId), context.anchor, "Event Token", 260, 132, 310,
                        std::move(builder.primitives));
}

PopoverOpenRequest BuildCopyModePopoverRequest(CopyModePopoverContext context) {
  // Both rows belong to one group and derive their default from the same flag, once negated, so
  // exactly one starts selected.
  PopoverOptionRow first =
      ModeOptionRow("copy-mode.first", "copy-mode.mode", "Copy Relative to First Event",
                    !context.relativeToCursor, kPopoverFieldAuto);
  // ModeOptionRow sets the icon to -1, so the icon id is assigned after the call.
  first.iconId = 3003;
  PopoverOptionRow cursor =
      ModeOptionRow("copy-mode.cursor", "copy-mode.mode", "Copy Relative to Cursor",
                    context.relativeToCursor, kPopoverFieldAuto);
  cursor.iconId = 3022;
  PopoverPrimitiveListBuilder builder;
  builder.Add(std::move(first)).Add(std::move(cursor));
  return SettingRequest(std::move(context.popoverId), context.anchor, "Copy Mode", 280, 72, 0,
                        std::move(builder.primitives));
}

PopoverOpenRequest BuildMoveNudgeStepPopoverRequest(MoveNudgeStepPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  // The step text is both the field text and the label to select: ".5s" marks the third chip,
  // while "2f" appears in the field with no chip marked. Chip ids follow position, so reordering
  // the labels changes which id means which step.
  builder.Add(CaptionHeader("move-nudge.title", "Step"))
      .Add(Control("move-nudge.step", "Step", context.stepText, kPopoverFieldNarrow,
                   {"1f", ".1s", ".5s", "1s"}, context.stepText, {}, ""));
  return SettingRequest(std::move(context.popoverId), context.anchor, "Move / Nudge Step", 280, 180,
                        0, std::move(builder.primitives));
}

PopoverOpenRequest BuildLockDisablePopoverRequest(LockDisablePopoverContext context) {
  PopoverToggleRow toggles{.id = "lock-disable.toggles"};
  // The two states are independent: both buttons can start on, or neither.
  toggles.buttons = {PopoverToggleButton{.id = "lock-disable.lock",
                                         .label = "Lock",
                                         .onByDefault = context.lockedOn,
                                         .iconId = 3018},
                     PopoverToggleButton{.id = "lock-disable.disable",
                                         .label = "Disable",
                                         .onByDefault = context.disabledOn,
                                         .iconId = 3020}};
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("lock-disable.title", "State")).Add(std::move(toggles));
  return SettingRequest(std::move(context.popoverId), context.anchor, "Lock / Disable", 0, 180, 0,
                        std::move(builder.primitives));
}

}  // namespace vlt3
