// The navigator pane: the active timecode with its tracks and markers/regions, the project's
// timecodes and a footer that adds a timecode. The main window builds the rows; the view lays
// them out, scrolls, paints and answers hit tests from its last paint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/drawing_backend.h"
#include "ui/primitive_painters.h"
#include "ui/theme_palette.h"

namespace vlt3 {

struct NavigatorRow {
  // 0 active timecode header, 1 timecode list entry, 2 section header, 3 track, 4 marker or
  // region, 5 unassigned markers/regions entry.
  std::int32_t kind = 0;
  std::int32_t section = 0;  // section headers: 1 tracks, 2 markers/regions
  std::int32_t depth = 0;
  std::string timecodeId;
  std::string trackId;
  std::string regionId;
  std::string markerRegionId;
  std::string label;
  std::string caption;
  std::string metaLabel;
  std::string metaText;
  PrimitiveIndicatorSpec indicator;
  bool selected = false;
  bool expanded = false;
  bool showStateButtons = false;
  bool locked = false;
  bool disabled = false;
};

struct NavigatorRowActionHit {
  int row = -1;
  int part = 0;  // 1 lock, 2 disable
};

class NavigatorView {
 public:
  void SetRows(std::vector<NavigatorRow> rows);
  void Clear();
  const NavigatorRow* RowAt(int index) const;
  int RowCount() const { return static_cast<int>(rows_.size()); }

  int HitTestRow(POINT point) const;
  int HitTestSectionCollapseButton(POINT point) const;
  int HitTestSectionAddButton(POINT point) const;
  NavigatorRowActionHit HitTestRowAction(POINT point) const;
  bool HitTestFooterAction(POINT point) const;
  bool HitTestPaneCollapseButton(POINT point) const;
  RECT NameEditRect(int index) const;
  RECT RowRect(int index) const;
  RECT CurrentCollapseButtonRect(RECT pane, int dpi) const;

  bool SetScrollFraction(double fraction);
  bool ScrollByWheel(short delta, int dpi);
  void SetScrollbarThumbActive(bool active) { thumbActive_ = active; }
  double ScrollFraction() const { return scrollFraction_; }

  bool UpdateHover(POINT point);
  bool ClearHover();

  void Paint(ui::IDrawingBackend& backend, RECT pane, const ui::ThemeColors& colors, int dpi);

  RECT Viewport() const { return viewport_; }
  RECT FooterRect() const { return footerRect_; }
  RECT FooterActionRect() const { return footerActionRect_; }
  RECT PaneCollapseRect() const { return paneCollapseRect_; }
  RECT ScrollTrackRect() const { return scrollTrackRect_; }
  RECT ScrollThumbRect() const { return scrollThumbRect_; }
  int ContentHeight() const { return contentHeight_; }

 private:
  struct Hover {
    int row = -1;
    int collapse = -1;
    int add = -1;
    int actionRow = -1;
    int actionPart = 0;
    bool footer = false;
    bool paneCollapse = false;
    bool scrollTrack = false;
    bool scrollThumb = false;
    bool operator==(const Hover&) const = default;
  };

  void ResetRects();
  int MeasureContent(int dpi) const;
  int CurrentOverflow(int dpi) const;
  bool InPane(POINT point) const;

  std::vector<NavigatorRow> rows_;
  std::vector<RECT> rowRects_;
  std::vector<RECT> collapseRects_;
  std::vector<RECT> addRects_;
  std::vector<RECT> lockRects_;
  std::vector<RECT> disableRects_;
  std::vector<RECT> nameRects_;
  RECT paneRect_{0, 0, 0, 0};
  RECT viewport_{0, 0, 0, 0};
  RECT footerRect_{0, 0, 0, 0};
  RECT footerActionRect_{0, 0, 0, 0};
  RECT paneCollapseRect_{0, 0, 0, 0};
  RECT scrollTrackRect_{0, 0, 0, 0};
  RECT scrollThumbRect_{0, 0, 0, 0};
  int contentHeight_ = 0;
  double scrollFraction_ = 0.0;
  int lastDpi_ = 96;
  Hover hover_;
  bool thumbActive_ = false;
};

}  // namespace vlt3
