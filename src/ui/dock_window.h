// The base of the extension's one window: floats or sits in REAPER's docker, remembers its
// placement in REAPER's global ext-state, takes part in screensets, offers the docking context
// menu, follows DPI changes, and turns window messages into a few virtual operations.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/wdl/virtual_window.h"
#include "platform/wdl/window_painter.h"
#include "ui/dock_window_state.h"
#include "ui/ui_win_types.h"

struct reaper_plugin_info_t;

namespace vlt3::ui {

inline constexpr char kDockStateSection[] = "Veltrac3";
inline constexpr char kDockStateKeySuffix[] = ".WindowState";
inline constexpr UINT_PTR kDockFirstPlacementTimer = 56496;
inline constexpr UINT_PTR kDockDpiCheckTimer = 56512;
inline constexpr int kDockMenuToggleDocking = 2001;
inline constexpr int kDockMenuClose = 2002;

class DockWindow {
 public:
  static void InitAPI(reaper_plugin_info_t* rec, HINSTANCE instance);

  DockWindow(const char* ident, const char* title, RECT defaultRect);
  virtual ~DockWindow();
  DockWindow(const DockWindow&) = delete;
  DockWindow& operator=(const DockWindow&) = delete;

  void Show(bool toggle, bool activate);
  void Close();
  void ToggleDocking();
  void HandleDpiChange();
  void LoadState();
  void SaveState();
  void FitFirstOpenRect(HWND reaperMainWindow);

  bool IsVisible() const;
  bool IsDocked() const { return (flags_ & kDockFlagDocked) != 0; }
  bool IsOpen() const { return (flags_ & kDockFlagOpen) != 0; }
  HWND GetHwnd() const { return hwnd_; }
  const RECT& Placement() const { return placement_; }
  bool HasPlacement() const { return hasPlacement_; }
  static HWND GetReaperParent();

  static LRESULT sWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT screensetCallback(int action, const char* id, void* param, void* actionData,
                                   int actionDataSize);

 protected:
  virtual void OnInitDlg() {}
  virtual void OnDestroy() {}
  virtual void OnPaint(LICE_IBitmap* /*bitmap*/, const RECT* /*area*/) {}
  virtual void OnResize() {}
  virtual void OnCommand(int /*id*/, int /*code*/) {}
  virtual LRESULT OnNotify(int /*id*/, NMHDR* /*header*/) { return 0; }
  virtual void OnTimer(UINT_PTR /*id*/) {}
  virtual bool OnKey(MSG* /*message*/) { return false; }
  virtual void OnDpiChanged() {}
  virtual void AppendWindowContextMenu(HMENU /*menu*/) {}
  virtual bool HandleWindowContextMenuCommand(int /*id*/) { return false; }
  virtual bool SuppressWindowContextMenu(POINT /*clientPoint*/) const { return false; }
  virtual bool IsLiveResizing() const { return false; }
  virtual bool HandleRawWindowMessage(HWND /*window*/, UINT /*message*/, WPARAM /*wParam*/,
                                      LPARAM /*lParam*/, LRESULT* /*result*/) {
    return false;
  }

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The BeginPaint device context while OnPaint runs without a bitmap; null otherwise.
  HDC PaintDeviceContext() const { return paintDc_; }
  void SetPaintThroughPainter(bool enabled) { paintThroughPainter_ = enabled; }
  WDL_VWnd& RootWindow() { return *root_; }

 private:
  std::string StateKey() const;
  HWND CreateTheWindow(HWND parent);
  void PlaceWindow(const RECT& rect);
  void KeepPlacementOnScreen();
  void RememberFloatingRect();
  // The destroy message then leaves the stored state as the caller has set it.
  void DestroyWithoutSavingState();
  void Relayout();
  void ShowContextMenu(LPARAM screenPoint);
  void ApplyScreensetBlock(const DockScreensetBlock& block);

  HWND hwnd_ = nullptr;
  const char* ident_;
  const char* title_;
  RECT placement_;
  std::int32_t flags_ = 0;
  std::int32_t screensetExtra_ = 0;
  bool destroying_ = false;
  bool paintThroughPainter_ = true;
  bool hasPlacement_ = false;
  std::unique_ptr<WDL_VWnd> root_;
  std::unique_ptr<WDL_VWnd_Painter> painter_;
  WDL_WndSizer sizer_;
  HDC paintDc_ = nullptr;
};

}  // namespace vlt3::ui
