// The editing commands' window with its ribbons painted, so that tests press ribbon actions
// where a user sees them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing_commands_fixture.h"
#include "ribbon_model/ribbon_actions.h"

namespace vlt3::test {

class RibbonWindowTest : public EditingCommandsTest {
 protected:
  // As Open, with REAPER lacking the named functions from the start.
  void OpenWithout(const ShowProject& show, const std::vector<std::string>& removed) {
    Close();
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 41});
    QuietMaServer(*host_);
    for (const std::string& name : removed) host_->RemoveFunction(name);
    host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
        ProjectStateCodec::Serialize(show);
    ui::ThemeManager::Get().ResetForTesting();
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(1);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
    window_->SetPeerMailboxServerBindAddress(reaper::SyncBindAddress::kLoopback);
    ASSERT_TRUE(window_->SetPeerMailboxServerPortFromText(std::to_string(FreeLoopbackPort())));
    window_->SetPeerMailboxServerEnabled(true);
  }

  void Repaint() {
    InvalidateRect(window_->GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
  }
  void ShowViews(ui::TableView center, ui::TableView side) {
    window_->CenterContainer().SetActiveView(center);
    window_->SideContainer().SetActiveView(side);
    Repaint();
  }
  POINT Screen(POINT client) const {
    ClientToScreen(window_->GetHwnd(), &client);
    return client;
  }
  static POINT Middle(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  Ribbon& RibbonOf(RibbonHost host) {
    return host == RibbonHost::kSide ? window_->SideRibbon() : window_->MainRibbon();
  }
  // The action as the last paint shows it; false when that ribbon has no such action.
  bool FindAction(RibbonHost host, const std::string& id, RibbonAction& out) {
    RECT rect{};
    if (!RibbonOf(host).TryGetActionRect(id, rect)) return false;
    bool drop = false;
    return RibbonOf(host).TryGetActionAtPoint(Middle(rect), out, &drop);
  }
  // Presses the action of the painted ribbon (its drop-down part when asked) as a user does.
  void Press(RibbonHost host, ui::TableView view, const char* name, bool dropPart = false) {
    Repaint();
    const std::string id = MakeRibbonActionId(host, view, name);
    RECT rect{};
    ASSERT_TRUE(dropPart ? RibbonOf(host).TryGetActionDropRect(id, rect)
                         : RibbonOf(host).TryGetActionRect(id, rect))
        << id;
    POINT point = Middle(rect);
    if (!dropPart) {
      RECT drop{};
      // The main part of a split lies left of its drop-down part.
      if (RibbonOf(host).TryGetActionDropRect(id, drop) && drop.left > rect.left) {
        point.x = (rect.left + drop.left) / 2;
      }
    }
    host_->Windows().Click(Screen(point), windowing::MouseButton::kLeft, false);
  }
  bool PressConsumed(RibbonHost host, ui::TableView view, const char* name) {
    Repaint();
    RECT rect{};
    if (!RibbonOf(host).TryGetActionRect(MakeRibbonActionId(host, view, name), rect)) return false;
    return window_->HandleRibbonActionClick(Middle(rect));
  }
  std::string OpenPopoverId() {
    return window_->Popovers().IsOpen() ? window_->Popovers().Request().id : std::string();
  }
};

}  // namespace vlt3::test
