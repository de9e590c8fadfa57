// The show's events drawn over REAPER's arrange view when they are not projected as markers:
// finds the arrange window, caches the view geometry and the event layout, paints timecode
// bounds and event markers over REAPER's painting, hit-tests markers, drags events along the
// timeline and offers "Delete Event". Every model change goes through the owner's callbacks.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/show_project.h"
#include "ui/arrange_event_layout.h"
#include "ui/ui_win_types.h"

struct reaper_plugin_info_t;

namespace vlt3::ui {

inline constexpr int kArrangeDeleteEventCommand = 2021;
inline constexpr int kArrangeHitTolerance = 8;
inline constexpr char kMoveEventUndoLabel[] = "VLT3: Move event";
inline constexpr char kMoveEventsUndoLabel[] = "VLT3: Move events";

class ArrangeDrawer {
 public:
  struct OverlayContext {
    double viewStart = 0.0;
    double viewEnd = 1.0;
    double projectStartOffset = 0.0;
    int width = 0;
    int height = 0;
    int dpi = 96;
    std::vector<ArrangeTrackExtent> lanes;
  };
  struct TimecodeBoundGeometry {
    RECT startLine{};
    RECT endLine{};
    RECT label{};
    bool manualBounds = false;
    std::string name;
  };
  struct OverlayCache {
    bool valid = false;
    bool dirty = true;
    OverlayContext context;
    std::vector<TimecodeBoundGeometry> bounds;
    std::vector<ArrangeEventLayoutItem> items;
  };
  struct HitResult {
    std::string eventId;
    std::string trackId;
    double eventPosition = 0.0;
    bool IsHit() const { return !eventId.empty(); }
  };

  using SelectionChanged = std::function<void()>;
  using CommitMove = std::function<void(const char* undoLabel)>;
  using DeleteEvent = std::function<void(const std::string& trackId, const std::string& eventId)>;
  using BeginDrag = std::function<bool(std::string* message)>;
  using EndDragCallback = std::function<void()>;

  static void InitAPI(reaper_plugin_info_t* rec);

  ArrangeDrawer() = default;
  ~ArrangeDrawer();
  ArrangeDrawer(const ArrangeDrawer&) = delete;
  ArrangeDrawer& operator=(const ArrangeDrawer&) = delete;

  void SetModel(ShowProject* model);
  void SetSelectionChangedCallback(SelectionChanged callback) {
    selectionChanged_ = std::move(callback);
  }
  void SetCommitMoveCallback(CommitMove callback) { commitMove_ = std::move(callback); }
  void SetDeleteEventCallback(DeleteEvent callback) { deleteEvent_ = std::move(callback); }
  void SetBeginDragCallback(BeginDrag callback) { beginDrag_ = std::move(callback); }
  void SetEndDragCallback(EndDragCallback callback) { endDrag_ = std::move(callback); }

  void MarkOverlayCacheDirty() { cache_.dirty = true; }
  bool AttachToArrange();
  void SetEnabled(bool enabled);
  void Invalidate();
  void CacheViewRange(HWND arrange);
  bool QueryOverlayContext(HWND arrange, OverlayContext* context);
  bool OverlayContextMatches(const OverlayContext& context) const;
  bool EnsureOverlayCache(HWND arrange);
  double PixelToTime(double x) const;
  int TimeToPixel(double time) const;
  std::vector<ArrangeTrackExtent> BuildTrackExtents(int trackCount) const;
  std::vector<ArrangeTrackExtent> BuildOverlayTrackExtents(int trackCount, int viewHeight) const;
  HitResult HitTestOverlay(HWND arrange, int x, int y);
  void ShowArrangeContextMenu(HWND arrange, const HitResult& hit, int x, int y);
  void DrawOverlay(HWND arrange, const RECT& paintRect);
  void EndDrag(const char* undoLabel, bool releaseCapture);
  void HideTooltip();
  void UpdateTooltip(HWND arrange, const HitResult& hit, int x, int y);
  static LRESULT subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Reading state.
  bool IsEnabled() const { return enabled_; }
  bool IsAttached() const { return attached_; }
  bool IsDragging() const { return dragging_; }
  HWND ArrangeWindow() const { return arrange_; }
  const OverlayCache& Cache() const { return cache_; }
  int CacheBuildCount() const { return cacheBuilds_; }
  const std::string& HoveredEventId() const { return hoveredEventId_; }

 private:
  LRESULT HandleArrangeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool LocateArrange();
  void Detach();
  void RepaintArrange();
  void StartDrag(HWND window, const HitResult& hit, int x);
  void DragTo(HWND window, int x);
  void RestoreDragStart();
  const char* DragUndoLabel() const;

  bool dragging_ = false;
  std::string dragEventId_;
  std::string dragTrackId_;
  SelectionIdSet draggedEventIds_;
  int grabOffset_ = 0;
  // How far the grabbed event sat past its pixel's time, so a drag keeps it off the pixel grid.
  double grabResidual_ = 0.0;
  bool moved_ = false;
  bool editHeld_ = false;
  std::string hoveredEventId_;
  HWND arrange_ = nullptr;
  bool attached_ = false;
  bool enabled_ = false;
  ShowProject* model_ = nullptr;
  SelectionChanged selectionChanged_;
  CommitMove commitMove_;
  DeleteEvent deleteEvent_;
  BeginDrag beginDrag_;
  EndDragCallback endDrag_;
  double viewStart_ = 0.0;
  double viewEnd_ = 1.0;
  int viewWidth_ = 1;
  OverlayCache cache_;
  int cacheBuilds_ = 0;

  // The timecodes holding the dragged events as they stood when the drag began, with their places
  // in the model, so a drag that ends without a commit leaves the model as it found it: a move
  // also widens the timecode and re-homes events among its REAPER regions.
  std::vector<std::pair<size_t, Timecode>> dragStartTimecodes_;
  WNDPROC originalProc_ = nullptr;
};

}  // namespace vlt3::ui
