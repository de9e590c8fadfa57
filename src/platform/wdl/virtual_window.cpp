/*
 * Keeps a tree of rectangles and passes mouse events and painting down through it. Each level
 * subtracts its own position from a point before handing it to a child, and adds it to the origin
 * when painting. A child that answers a mouse-down with a positive number receives later moves and
 * the release, wherever the pointer is.
 */
#include "platform/wdl/virtual_window.h"

#include <algorithm>

// Unlinks in both directions, so neither the surviving children nor the parent keeps a pointer to
// this window.
WDL_VWnd::~WDL_VWnd() {
  for (WDL_VWnd* child : children_) child->parent_ = nullptr;
  if (parent_ != nullptr) parent_->RemoveChild(this);
}

HWND WDL_VWnd::GetRealParent() const {
  for (const WDL_VWnd* w = this; w != nullptr; w = w->parent_) {
    if (w->realParent_ != nullptr) return w->realParent_;
  }
  return nullptr;
}

void WDL_VWnd::SetPosition(const RECT* rect) {
  if (rect != nullptr) position_ = *rect;
}

void WDL_VWnd::GetPosition(RECT* rect) const {
  if (rect != nullptr) *rect = position_;
}

void WDL_VWnd::AddChild(WDL_VWnd* child) {
  if (child == nullptr || child == this) return;
  // Leaving the old parent first keeps a child in one list only. Adding it again to the same
  // parent moves it to the top.
  if (child->parent_ != nullptr) child->parent_->RemoveChild(child);
  child->parent_ = this;
  children_.push_back(child);
}

void WDL_VWnd::RemoveChild(WDL_VWnd* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  if (captured_ == child) captured_ = nullptr;
  (*it)->parent_ = nullptr;
  children_.erase(it);
}

void WDL_VWnd::RemoveAllChildren() {
  for (WDL_VWnd* child : children_) child->parent_ = nullptr;
  children_.clear();
  captured_ = nullptr;
}

WDL_VWnd* WDL_VWnd::EnumChildren(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// The topmost (last added) child under a point given in this window's own coordinates.
WDL_VWnd* WDL_VWnd::ChildAt(int x, int y) const {
  // Searches backwards because PaintChildren draws forwards, so the last child is the one seen on
  // top.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    RECT r{};
    (*it)->GetPosition(&r);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return *it;
  }
  return nullptr;
}

int WDL_VWnd::OnMouseDown(int x, int y) {
  // With this window at left 100, x = 130 becomes 30; a child at left 20 then makes it 10.
  const int localX = x - position_.left;
  const int localY = y - position_.top;
  WDL_VWnd* child = ChildAt(localX, localY);
  if (child == nullptr) return 0;
  const int answer = child->OnMouseDown(localX, localY);
  if (answer > 0) captured_ = child;
  return answer;
}

void WDL_VWnd::OnMouseMove(int x, int y) {
  const int localX = x - position_.left;
  const int localY = y - position_.top;
  WDL_VWnd* target = captured_ != nullptr ? captured_ : ChildAt(localX, localY);
  if (target != nullptr) target->OnMouseMove(localX, localY);
}

void WDL_VWnd::OnMouseUp(int x, int y) {
  WDL_VWnd* target = captured_;
  // Cleared before the call, so the child's handler already runs with the capture ended.
  captured_ = nullptr;
  if (target != nullptr) target->OnMouseUp(x - position_.left, y - position_.top);
}

bool WDL_VWnd::OnMouseDblClick(int x, int y) {
  const int localX = x - position_.left;
  const int localY = y - position_.top;
  WDL_VWnd* child = ChildAt(localX, localY);
  return child != nullptr && child->OnMouseDblClick(localX, localY);
}

bool WDL_VWnd::OnMouseWheel(int x, int y, int delta) {
  const int localX = x - position_.left;
  const int localY = y - position_.top;
  WDL_VWnd* child = ChildAt(localX, localY);
  return child != nullptr && child->OnMouseWheel(localX, localY, delta);
}

void WDL_VWnd::OnPaint(LICE_IBitmap* bitmap, int originX, int originY, const RECT* clip) {
  // The clip is passed on unshifted, unlike the origin.
  PaintChildren(bitmap, originX + position_.left, originY + position_.top, clip);
}

void WDL_VWnd::PaintChildren(LICE_IBitmap* bitmap, int originX, int originY, const RECT* clip) {
  for (WDL_VWnd* child : children_) child->OnPaint(bitmap, originX, originY, clip);
}
