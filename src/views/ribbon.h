// The toolbar band above a view container: a row of information pills with an optional button
// and trailing actions, and below it rows of action buttons with trailing actions at the right.
// The strip fits its content to the width, paints it and answers hit tests from its last paint.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/drawing_backend.h"
#include "views/ribbon_records.h"

namespace vlt3 {

class Ribbon {
 public:
  void Clear();
  void SetBounds(RECT bounds);
  void SetPillRowBounds(RECT bounds);
  void SetPills(std::vector<RibbonPill> pills);
  void SetPillButton(std::optional<RibbonPillButton> button);
  void SetRowTrailingActions(std::vector<RibbonAction> actions);
  void SetActions(std::vector<RibbonAction> actions);
  void SetActionTrailingActions(std::vector<RibbonAction> actions);

  int MeasureHeight(ui::IDrawingBackend& backend, int width, int dpi) const;
  int MeasurePillRowMinWidth(ui::IDrawingBackend& backend, int dpi) const;
  void Paint(ui::IDrawingBackend& backend, int dpi);

  bool UpdateHover(POINT point);
  bool ClearHover();

  bool TryGetPillButtonAtPoint(POINT point, RibbonPillButton& out) const;
  bool TryGetPillAtPoint(POINT point, RibbonPill& out) const;
  bool TryGetPillRect(const std::string& id, RECT& out) const;
  bool TryGetActionAtPoint(POINT point, RibbonAction& out, bool* dropHit) const;
  bool TryGetActionRect(const std::string& id, RECT& out) const;
  bool TryGetActionDropRect(const std::string& id, RECT& out) const;

  // The height the last paint used, for callers that compare it with MeasureHeight.
  int LastPaintedHeight() const { return lastPaintedHeight_; }

  struct ActionGroup {
    std::vector<RibbonAction> actions;
    std::vector<RECT> rects;
    std::vector<RECT> dropRects;
    int hovered = -1;
    bool dropHovered = false;
  };

 private:
  void ZeroAll();

  RECT bounds_{0, 0, 0, 0};
  RECT pillRowBounds_{0, 0, 0, 0};
  std::vector<RibbonPill> pills_;
  std::vector<RECT> pillRects_;
  std::optional<RibbonPillButton> pillButton_;
  RECT pillButtonRect_{0, 0, 0, 0};
  ActionGroup rowTrailing_;
  ActionGroup actions_;
  ActionGroup actionTrailing_;
  int hoveredPill_ = -1;
  bool pillButtonHovered_ = false;
  int lastPaintedHeight_ = 0;
};

}  // namespace vlt3
