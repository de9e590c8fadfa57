// A virtual window: a rectangle inside a real window, with children that get the mouse. The
// dock window's root is one; views hang themselves below it.
#pragma once

#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi_types.h"

class WDL_VWnd {
 public:
  WDL_VWnd() = default;
  virtual ~WDL_VWnd();
  WDL_VWnd(const WDL_VWnd&) = delete;
  WDL_VWnd& operator=(const WDL_VWnd&) = delete;

  void SetRealParent(HWND window) { realParent_ = window; }
  HWND GetRealParent() const;
  void SetPosition(const RECT* rect);
  void GetPosition(RECT* rect) const;
  WDL_VWnd* GetParent() const { return parent_; }

  // Children are not owned: the caller keeps them alive until it removes them.
  void AddChild(WDL_VWnd* child);
  void RemoveChild(WDL_VWnd* child);
  // Forgets every child without deleting any.
  void RemoveAllChildren();
  int GetNumChildren() const { return static_cast<int>(children_.size()); }
  WDL_VWnd* EnumChildren(int index) const;

  // Points are in the coordinates of this window's parent, as positions are. A positive answer
  // from a mouse-down takes the mouse until the button comes up; a negative one eats the click.
  virtual int OnMouseDown(int x, int y);
  virtual void OnMouseMove(int x, int y);
  virtual void OnMouseUp(int x, int y);
  virtual bool OnMouseDblClick(int x, int y);
  virtual bool OnMouseWheel(int x, int y, int delta);
  // Draws the window and its children into the bitmap; origin is where this window's parent
  // coordinates start in the bitmap.
  virtual void OnPaint(LICE_IBitmap* bitmap, int originX, int originY, const RECT* clip);
  void PaintChildren(LICE_IBitmap* bitmap, int originX, int originY, const RECT* clip);

 private:
  WDL_VWnd* ChildAt(int x, int y) const;

  HWND realParent_ = nullptr;
  WDL_VWnd* parent_ = nullptr;
  RECT position_{};
  std::vector<WDL_VWnd*> children_;
  WDL_VWnd* captured_ = nullptr;
};

// Follows resizes of a window's controls; here nothing hangs on it yet.
class WDL_WndSizer {
 public:
  void init(HWND window) { window_ = window; }
  void onResize() {}
  HWND GetWindow() const { return window_; }

 private:
  HWND window_ = nullptr;
};
