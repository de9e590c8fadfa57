#include "ui/arrange_drawer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/active_entities.h"
#include "model/event_group_moves.h"
#include "model/model_lookups.h"
#include "model/visible_events.h"
#include "platform/winapi/winapi.h"
#include "reaper/sdk/reaper_plugin.h"
#include "reaper/transport.h"
#include "ui/theme_manager.h"

#ifdef _WIN32
#include "platform/windows/windows_arrange_input.h"
#endif

namespace vlt3::ui {
namespace {

using GetSetArrangeView2Fn = void (*)(ReaProject*, bool, int, int, double*, double*);
using GetMediaTrackInfoValueFn = double (*)(MediaTrack*, const char*);
using CountTracksFn = int (*)(ReaProject*);
using GetTrackFn = MediaTrack* (*)(ReaProject*, int);
using GetMainHwndFn = HWND (*)();
using GetTrackGuidFn = GUID* (*)(MediaTrack*);
using GuidToStringFn = void (*)(const GUID*, char*);

struct DrawerApi {
  GetSetArrangeView2Fn getSetArrangeView2 = nullptr;
  GetMediaTrackInfoValueFn getMediaTrackInfoValue = nullptr;
  CountTracksFn countTracks = nullptr;
  GetTrackFn getTrack = nullptr;
  GetMainHwndFn getMainHwnd = nullptr;
  GetTrackGuidFn getTrackGuid = nullptr;
  GuidToStringFn guidToString = nullptr;
};

DrawerApi& Api() {
  static DrawerApi api;
  return api;
}

// The one drawer attached to REAPER's arrange window.
ArrangeDrawer*& AttachedDrawer() {
  static ArrangeDrawer* drawer = nullptr;
  return drawer;
}

#ifndef _WIN32
// SWELL sends no WM_MOUSELEAVE: while a marker is hovered, a timer looks where the pointer is.
constexpr UINT_PTR kHoverPollTimer = 0x564C5433;  // 'VLT3'
constexpr UINT kHoverPollMs = 100;

void PollHover(HWND window, UINT, UINT_PTR, DWORD) {
  POINT cursor{};
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) == window) return;
  KillTimer(window, kHoverPollTimer);
  if (ArrangeDrawer* drawer = AttachedDrawer()) drawer->HideTooltip();
}
#endif

constexpr double kContextTimeSlack = 1e-6;
constexpr UINT kCancelMode = 0x001F;
constexpr char kOverlayFace[] = "DejaVu Sans";
constexpr UINT kLabelFlags = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

int Scaled(int length, int dpi) { return (length * dpi + 48) / 96; }

// A pixel moved by a few pixels, clamped: zoomed in far enough, a marker or a bound sits at the
// int limit of its pixel.
int ShiftedPixel(int x, long long by) {
  return static_cast<int>(std::clamp<long long>(x + by, INT_MIN, INT_MAX));
}

// A lane coordinate read as a double: NaN gives nothing, anything else is clamped to int.
bool TryLanePixel(double value, int* out) {
  if (std::isnan(value)) return false;
  *out = static_cast<int>(std::clamp<double>(value, INT_MIN, INT_MAX));
  return true;
}

ColorWord Mix(ColorWord a, int aWeight, ColorWord b, int bWeight) {
  const int total = aWeight + bWeight;
  return MakeColor((RedOf(a) * aWeight + RedOf(b) * bWeight) / total,
                   (GreenOf(a) * aWeight + GreenOf(b) * bWeight) / total,
                   (BlueOf(a) * aWeight + BlueOf(b) * bWeight) / total);
}

ColorWord Lift(ColorWord c, int cap, int add) {
  return MakeColor(std::min(RedOf(c), cap) + add, std::min(GreenOf(c), cap) + add,
                   std::min(BlueOf(c), cap) + add);
}

void Fill(HDC dc, const RECT& rect, ColorWord color) {
  if (IsRectEmpty(rect)) return;
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(color));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Text(HDC dc, const std::string& text, RECT rect, ColorWord color) {
  if (text.empty() || IsRectEmpty(rect)) return;
  SetTextColor(dc, static_cast<COLORREF>(color));
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, kLabelFlags);
}

}  // namespace

void ArrangeDrawer::InitAPI(reaper_plugin_info_t* rec) {
  DrawerApi& api = Api();
  api = {};
  if (rec == nullptr || rec->GetFunc == nullptr) return;
  api.getSetArrangeView2 =
      reinterpret_cast<GetSetArrangeView2Fn>(rec->GetFunc("GetSet_ArrangeView2"));
  api.getMediaTrackInfoValue =
      reinterpret_cast<GetMediaTrackInfoValueFn>(rec->GetFunc("GetMediaTrackInfo_Value"));
  api.countTracks = reinterpret_cast<CountTracksFn>(rec->GetFunc("CountTracks"));
  api.getTrack = reinterpret_cast<GetTrackFn>(rec->GetFunc("GetTrack"));
  api.getMainHwnd = reinterpret_cast<GetMainHwndFn>(rec->GetFunc("GetMainHwnd"));
  api.getTrackGuid = reinterpret_cast<GetTrackGuidFn>(rec->GetFunc("GetTrackGUID"));
  api.guidToString = reinterpret_cast<GuidToStringFn>(rec->GetFunc("guidToString"));
}

ArrangeDrawer::~ArrangeDrawer() {
  if (dragging_) EndDrag(nullptr, true);
  HideTooltip();
  cache_ = OverlayCache{};
  selectionChanged_ = nullptr;
  commitMove_ = nullptr;
  deleteEvent_ = nullptr;
  beginDrag_ = nullptr;
  endDrag_ = nullptr;
  Detach();
}

void ArrangeDrawer::SetModel(ShowProject* model) {
  if (model == model_) return;
  model_ = model;
  cache_.dirty = true;
}

void ArrangeDrawer::Detach() {
  if (attached_ && arrange_ != nullptr && IsWindow(arrange_)) {
#ifdef _WIN32
    RemoveArrangeSubclass(arrange_);
#else
    // A window without a procedure of its own had the default one.
    const WNDPROC fallback = DefWindowProc;
    const WNDPROC restore = originalProc_ != nullptr ? originalProc_ : fallback;
    SetWindowLongPtr(arrange_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(restore));
#endif
  }
  if (AttachedDrawer() == this) AttachedDrawer() = nullptr;
  attached_ = false;
  originalProc_ = nullptr;
}

bool ArrangeDrawer::LocateArrange() {
  HWND main = Api().getMainHwnd != nullptr ? Api().getMainHwnd() : nullptr;
  arrange_ = main != nullptr ? GetDlgItem(main, 1000) : nullptr;
  return arrange_ != nullptr;
}

bool ArrangeDrawer::AttachToArrange() {
  if (attached_ && arrange_ != nullptr && IsWindow(arrange_)) return true;
  Detach();
  if (!LocateArrange()) return false;
  // The arrange window's input comes through our procedure, as the Windows build's subclass.
  if (AttachedDrawer() != nullptr && AttachedDrawer() != this) return false;
  if (!IsWindow(arrange_)) return false;
#ifdef _WIN32
  if (!InstallArrangeSubclass(arrange_, this)) return false;
#else
  originalProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtr(arrange_, GWLP_WNDPROC));
  SetWindowLongPtr(arrange_, GWLP_WNDPROC,
                   reinterpret_cast<LONG_PTR>(&ArrangeDrawer::subclassProc));
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(arrange_, GWLP_WNDPROC)) !=
      &ArrangeDrawer::subclassProc) {
    originalProc_ = nullptr;
    return false;
  }
#endif
  AttachedDrawer() = this;
  attached_ = true;
  cache_.dirty = true;
  return true;
}

void ArrangeDrawer::RepaintArrange() {
  if (attached_ && arrange_ != nullptr) InvalidateRect(arrange_, nullptr, FALSE);
}

void ArrangeDrawer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  cache_.dirty = true;
  if (enabled) {
    AttachToArrange();
    RepaintArrange();
    return;
  }
  if (dragging_) EndDrag(nullptr, true);
  cache_.dirty = true;
  RepaintArrange();
}

void ArrangeDrawer::Invalidate() {
  cache_.dirty = true;
  if (!enabled_) return;
  if (attached_) {
    RepaintArrange();
  } else {
    AttachToArrange();
  }
}

void ArrangeDrawer::CacheViewRange(HWND arrange) {
  if (arrange == nullptr) return;
  RECT client{};
  GetClientRect(arrange, &client);
  viewWidth_ = std::max(1, static_cast<int>(client.right - client.left));
  if (Api().getSetArrangeView2 == nullptr) return;
  POINT left{client.left, 0};
  POINT right{client.right, 0};
  ClientToScreen(arrange, &left);
  ClientToScreen(arrange, &right);
  Api().getSetArrangeView2(nullptr, false, left.x, right.x, &viewStart_, &viewEnd_);
}

std::vector<ArrangeTrackExtent> ArrangeDrawer::BuildTrackExtents(int trackCount) const {
  std::vector<ArrangeTrackExtent> extents;
  const DrawerApi& api = Api();
  if (api.getTrack == nullptr || api.getMediaTrackInfoValue == nullptr) return extents;
  extents.reserve(static_cast<size_t>(std::max(0, trackCount)));
  for (int index = 0; index < trackCount; ++index) {
    ArrangeTrackExtent extent;
    extent.trackIndex = index;
    MediaTrack* track = api.getTrack(nullptr, index);
    if (track == nullptr) {
      extent.top = -1;
      extent.height = 0;
      extents.push_back(extent);
      continue;
    }
    int top = 0;
    int height = 0;
    if (TryLanePixel(api.getMediaTrackInfoValue(track, "I_TCPY"), &top) &&
        TryLanePixel(api.getMediaTrackInfoValue(track, "I_WNDH"), &height)) {
      extent.top = top;
      extent.height = height;
    } else {
      extent.top = -1;
      extent.height = 0;  // unusable
    }
    if (api.getTrackGuid != nullptr && api.guidToString != nullptr) {
      char text[64] = {};
      api.guidToString(api.getTrackGuid(track), text);
      text[sizeof(text) - 1] = '\0';
      extent.guid = text;
    }
    extents.push_back(std::move(extent));
  }
  return extents;
}

std::vector<ArrangeTrackExtent> ArrangeDrawer::BuildOverlayTrackExtents(int trackCount,
                                                                        int viewHeight) const {
  return FilterVisibleArrangeTrackExtents(BuildTrackExtents(trackCount), viewHeight);
}

bool ArrangeDrawer::QueryOverlayContext(HWND arrange, OverlayContext* context) {
  const DrawerApi& api = Api();
  if (arrange == nullptr || context == nullptr || api.getSetArrangeView2 == nullptr ||
      api.countTracks == nullptr || api.getTrack == nullptr ||
      api.getMediaTrackInfoValue == nullptr) {
    return false;
  }
  RECT client{};
  GetClientRect(arrange, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  viewWidth_ = std::max(1, width);
  viewStart_ = 0.0;
  viewEnd_ = 1.0;
  POINT left{client.left, 0};
  POINT right{client.right, 0};
  ClientToScreen(arrange, &left);
  ClientToScreen(arrange, &right);
  api.getSetArrangeView2(nullptr, false, left.x, right.x, &viewStart_, &viewEnd_);
  context->viewStart = viewStart_;
  context->viewEnd = viewEnd_;
  context->projectStartOffset = reaper::GetProjectStartOffset(false, 0.0);
  context->width = width;
  context->height = height;
  context->dpi = ThemeManager::Get().GetDpi();
  context->lanes =
      FilterVisibleArrangeTrackExtents(BuildTrackExtents(api.countTracks(nullptr)), height);
  return width > 0 && height > 0 && context->viewEnd > context->viewStart;
}

bool ArrangeDrawer::OverlayContextMatches(const OverlayContext& context) const {
  if (!cache_.valid) return false;
  const OverlayContext& cached = cache_.context;
  // Float noise only: zoomed in far enough, a microsecond is several pixels.
  const double pixelTime = (context.viewEnd - context.viewStart) / std::max(1, context.width);
  const double slack = std::min(kContextTimeSlack, pixelTime / 100);
  const auto isClose = [slack](double a, double b) { return std::fabs(a - b) <= slack; };
  if (!isClose(cached.viewStart, context.viewStart) || !isClose(cached.viewEnd, context.viewEnd) ||
      !isClose(cached.projectStartOffset, context.projectStartOffset) ||
      cached.width != context.width || cached.height != context.height ||
      cached.dpi != context.dpi || cached.lanes.size() != context.lanes.size()) {
    return false;
  }
  for (size_t i = 0; i < context.lanes.size(); ++i) {
    const ArrangeTrackExtent& a = cached.lanes[i];
    const ArrangeTrackExtent& b = context.lanes[i];
    if (a.trackIndex != b.trackIndex || a.top != b.top || a.height != b.height ||
        a.guid != b.guid) {
      return false;
    }
  }
  return true;
}

bool ArrangeDrawer::EnsureOverlayCache(HWND arrange) {
  OverlayContext context;
  if (!enabled_ || model_ == nullptr || !QueryOverlayContext(arrange, &context)) return false;
  if (cache_.valid && !cache_.dirty && OverlayContextMatches(context)) return true;
  ++cacheBuilds_;
  cache_.context = context;
  cache_.bounds.clear();
  cache_.items.clear();
  const int dpi = context.dpi < 1 ? 96 : context.dpi;

  int bandTop = INT_MAX;
  int bandBottom = INT_MIN;
  for (const ArrangeTrackExtent& lane : context.lanes) {
    const long long bottom = static_cast<long long>(lane.top) + lane.height;
    if (lane.height <= 0 || lane.top >= context.height || bottom <= 0) continue;
    bandTop = std::min(bandTop, std::max(0, lane.top));
    bandBottom =
        std::max(bandBottom, static_cast<int>(std::min<long long>(bottom, context.height)));
  }
  if (bandTop >= bandBottom) {
    bandTop = 0;
    bandBottom = context.height;
  }

  const double startOffset = context.projectStartOffset;
  for (const Timecode& timecode : model_->timecodes) {
    if (timecode.state == EntityState::kDisabled) continue;
    const double start = std::max(0.0, timecode.offsetSeconds - startOffset);
    const double end = std::max(timecode.endSeconds, timecode.offsetSeconds) - startOffset;
    if (end < 0 || end < context.viewStart - kContextTimeSlack ||
        start > context.viewEnd + kContextTimeSlack) {
      continue;
    }
    TimecodeBoundGeometry bound;
    bound.manualBounds = timecode.manualBounds;
    const int lineWidth =
        timecode.manualBounds ? std::max(3, Scaled(3, dpi)) : std::max(1, Scaled(1, dpi));
    const int xStart = TimeToPixel(start);
    const int xEnd = TimeToPixel(end);
    bound.startLine = RECT{xStart, bandTop, ShiftedPixel(xStart, lineWidth), bandBottom};
    bound.endLine = RECT{ShiftedPixel(xEnd, -lineWidth), bandTop, xEnd, bandBottom};
    if (timecode.manualBounds) {
      const int left = std::max(ShiftedPixel(xStart, lineWidth + Scaled(5, dpi)), Scaled(4, dpi));
      bound.label =
          RECT{left, bandTop + Scaled(3, dpi),
               std::min(ShiftedPixel(left, Scaled(220, dpi)), context.width - Scaled(4, dpi)),
               bandTop + Scaled(22, dpi)};
      bound.name = timecode.name;
    }
    cache_.bounds.push_back(std::move(bound));
  }

  // The const lookup: the other one fills in missing defaults, and a paint changes no model.
  const ShowProject& show = *model_;
  const DisplayProfile* profile = FindActiveDisplayProfile(show);
  if (profile != nullptr && profile->projectionMode == EventProjectionMode::kNone) {
    ArrangeEventLayoutOptions options;
    options.viewStart = viewStart_;
    options.viewEnd = viewEnd_;
    options.projectStartOffset = startOffset;
    options.width = context.width;
    options.bandTop = bandTop;
    options.bandBottom = bandBottom;
    options.dpi = dpi;
    options.selectedEventIds = &GetSelectedEventIds(show);
    options.hoveredEventId = hoveredEventId_;
    cache_.items = BuildArrangeEventLayout(show, *profile, context.lanes, options);
  }
  cache_.valid = true;
  cache_.dirty = false;
  return true;
}

double ArrangeDrawer::PixelToTime(double x) const {
  return ArrangePixelToTime(x, viewStart_, viewEnd_, viewWidth_);
}

int ArrangeDrawer::TimeToPixel(double time) const {
  return ArrangeTimeToPixel(time, viewStart_, viewEnd_, viewWidth_);
}

ArrangeDrawer::HitResult ArrangeDrawer::HitTestOverlay(HWND arrange, int x, int y) {
  HitResult result;
  if (!EnsureOverlayCache(arrange)) return result;
  const ArrangeEventHit hit = HitTestArrangeEventLayout(cache_.items, x, y, kArrangeHitTolerance);
  if (!hit.hit) return result;
  result.eventId = hit.eventId;
  result.trackId = hit.trackId;
  result.eventPosition = hit.eventPosition;
  return result;
}

void ArrangeDrawer::ShowArrangeContextMenu(HWND arrange, const HitResult& hit, int x, int y) {
  if (!hit.IsHit() || arrange == nullptr) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenu(menu, MF_STRING, kArrangeDeleteEventCommand, "Delete Event");
  POINT at{x, y};
  ClientToScreen(arrange, &at);
  const int command = static_cast<int>(
      TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, arrange, nullptr));
  DestroyMenu(menu);
  if (command != kArrangeDeleteEventCommand || model_ == nullptr) return;
  SelectSingleEvent(*model_, EventSelectionEntry{hit.trackId, hit.eventId});
  model_->selection.SetFocusedSurface(SelectionFocusedSurface::kArrangeView);
  if (SelectionChanged changed = selectionChanged_) changed();
  if (DeleteEvent remove = deleteEvent_) remove(hit.trackId, hit.eventId);
}

void ArrangeDrawer::DrawOverlay(HWND arrange, const RECT& paintRect) {
  if (!EnsureOverlayCache(arrange)) return;
  const RECT area{0, 0, cache_.context.width, cache_.context.height};
  const RECT clip = IntersectRects(area, paintRect);
  if (IsRectEmpty(clip)) return;
  HDC dc = GetDC(arrange);
  if (dc == nullptr) return;
#ifdef _WIN32
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
#else
  SWELL_PushClipRegion(dc);
  SWELL_SetClipRegion(dc, &clip);
#endif
  const int dpi = cache_.context.dpi < 1 ? 96 : cache_.context.dpi;
  HFONT font = CreateFont(-Scaled(12, dpi), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, kOverlayFace);
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const ThemeColors& colors = ThemeManager::Get().colors;

  const ColorWord thinBound = Mix(colors[kSeam], 52, colors[kSurface], 48);
  for (const TimecodeBoundGeometry& bound : cache_.bounds) {
    const ColorWord color = bound.manualBounds ? MakeColor(245, 245, 245) : thinBound;
    Fill(dc, bound.startLine, color);
    Fill(dc, bound.endLine, color);
    if (bound.manualBounds) Text(dc, bound.name, bound.label, color);
  }

  for (const ArrangeEventLayoutItem& item : cache_.items) {
    if (!item.visible) continue;
    const ColorWord base =
        item.color == 0 ? colors[kFocusOutline] : static_cast<ColorWord>(item.color);
    const ColorWord line = item.hovered ? Lift(base, 185, 70) : base;
    const int widthClass = item.groupCount >= 20  ? 4
                           : item.groupCount >= 5 ? 3
                           : item.groupCount >= 2 ? 2
                                                  : 1;
    const int emphasis = 1 + ((item.hovered || item.selected) ? 1 : 0);
    const int w = std::max(1, (dpi * std::max(widthClass, emphasis) + 48) / 96);
    Fill(dc,
         RECT{ShiftedPixel(item.x, -(w / 2)), item.lineTop, ShiftedPixel(item.x, (w + 1) / 2),
              item.lineBottom},
         line);
    if (item.HasLabel()) {
      const ColorWord textColor = item.hovered ? Lift(base, 195, 60) : base;
      const int firstLine = Scaled(15, dpi);
      const RECT first{item.labelLeft, item.labelTop, item.labelRight,
                       std::min(item.labelBottom, item.labelTop + firstLine)};
      Text(dc, item.labelText, first, textColor);
      if (!item.secondaryText.empty() && item.labelTop + firstLine < item.labelBottom) {
        const RECT second{item.labelLeft, item.labelTop + firstLine, item.labelRight,
                          item.labelBottom};
        Text(dc, item.secondaryText, second, Mix(textColor, 2, colors[kSurface], 1));
      }
    }
    if (item.selected) {
      const int half = std::max(4, Scaled(6, dpi));
      const int middle = (item.lineTop + item.lineBottom) / 2;
      POINT diamond[4] = {{item.x, middle - half},
                          {ShiftedPixel(item.x, half), middle},
                          {item.x, middle + half},
                          {ShiftedPixel(item.x, -half), middle}};
      HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(base));
      HPEN pen = CreatePen(0, 2, static_cast<COLORREF>(colors[kFocusOutline]));
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      Polygon(dc, diamond, 4);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
    }
  }
  if (font != nullptr) {
    SelectObject(dc, previousFont);
    DeleteObject(font);
  }
#ifdef _WIN32
  RestoreDC(dc, saved);
#else
  SWELL_PopClipRegion(dc);
#endif
  ReleaseDC(arrange, dc);
}

void ArrangeDrawer::RestoreDragStart() {
  if (model_ == nullptr) return;
  for (auto& [place, timecode] : dragStartTimecodes_) {
    if (place < model_->timecodes.size() && model_->timecodes[place].id == timecode.id) {
      model_->timecodes[place] = std::move(timecode);
    }
  }
}

const char* ArrangeDrawer::DragUndoLabel() const {
  if (!moved_) return nullptr;
  return draggedEventIds_.size() > 1 ? kMoveEventsUndoLabel : kMoveEventUndoLabel;
}

void ArrangeDrawer::EndDrag(const char* undoLabel, bool releaseCapture) {
  const bool editHeld = editHeld_;
  // A drag that ends without a commit puts the live-moved events back.
  if (undoLabel == nullptr && moved_) RestoreDragStart();
  const bool restored = undoLabel == nullptr && moved_;
  dragging_ = false;
  dragEventId_.clear();
  dragTrackId_.clear();
  draggedEventIds_.clear();
  grabOffset_ = 0;
  grabResidual_ = 0.0;
  moved_ = false;
  editHeld_ = false;
  dragStartTimecodes_.clear();
  cache_.dirty = true;
  if (releaseCapture) ReleaseCapture();
  if (undoLabel != nullptr) {
    if (CommitMove commit = commitMove_) commit(undoLabel);
  }
  if (restored) RepaintArrange();
  if (editHeld) {
    if (EndDragCallback end = endDrag_) end();
  }
}

#ifndef _WIN32
void ArrangeDrawer::HideTooltip() {
  if (hoveredEventId_.empty()) return;
  hoveredEventId_.clear();
  if (arrange_ != nullptr && IsWindow(arrange_)) KillTimer(arrange_, kHoverPollTimer);
  // The cached markers still carry the hover.
  cache_.dirty = true;
  RepaintArrange();
}

void ArrangeDrawer::UpdateTooltip(HWND arrange, const HitResult& hit, int /*x*/, int /*y*/) {
  // No tooltip window here; the hovered marker is still drawn hovered.
  if (hit.eventId == hoveredEventId_) return;
  if (hit.eventId.empty()) {
    HideTooltip();
    return;
  }
  if (hoveredEventId_.empty()) SetTimer(arrange, kHoverPollTimer, kHoverPollMs, &PollHover);
  hoveredEventId_ = hit.eventId;
  cache_.dirty = true;
  RepaintArrange();
}
#endif

void ArrangeDrawer::StartDrag(HWND window, const HitResult& hit, int x) {
  ShowProject& model = *model_;
  const EventSelectionEntry entry{hit.trackId, hit.eventId};
  if (GetSelectedEventIds(model).count(hit.eventId) == 0) {
    SelectSingleEvent(model, entry);
    if (SelectionChanged changed = selectionChanged_) changed();
  }
  if (beginDrag_) {
    std::string message;
    BeginDrag begin = beginDrag_;
    if (!begin(&message)) return;
    editHeld_ = true;
  }
  const SelectionIdSet& selected = GetSelectedEventIds(model);
  draggedEventIds_ = selected.count(hit.eventId) > 0 ? selected : SelectionIdSet{hit.eventId};
  const Timecode* timecode = FindTimecodeForTrack(model, hit.trackId);
  const double offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
  const double viewTime = offset + hit.eventPosition - cache_.context.projectStartOffset;
  const int pixel = TimeToPixel(viewTime);
  grabOffset_ = x - pixel;
  grabResidual_ = viewTime - PixelToTime(pixel);
  dragStartTimecodes_.clear();
  for (size_t place = 0; place < model.timecodes.size(); ++place) {
    const Timecode& tc = model.timecodes[place];
    const auto holdsDragged = [&](const TimecodeTrack& track) {
      return std::any_of(track.events.begin(), track.events.end(),
                         [&](const Event& event) { return draggedEventIds_.count(event.id) > 0; });
    };
    if (std::any_of(tc.tracks.begin(), tc.tracks.end(), holdsDragged)) {
      dragStartTimecodes_.emplace_back(place, tc);
    }
  }
  dragging_ = true;
  dragEventId_ = hit.eventId;
  dragTrackId_ = hit.trackId;
  moved_ = false;
  cache_.dirty = true;
  SetCapture(window);
  HideTooltip();
}

void ArrangeDrawer::DragTo(HWND window, int x) {
  if (model_ == nullptr) return;
  const Timecode* timecode = FindTimecodeForTrack(*model_, dragTrackId_);
  const Event* grabbed = FindEvent(*model_, dragEventId_);
  if (timecode == nullptr || grabbed == nullptr) return;
  const double position =
      ArrangeDraggedEventLocalPosition(x, grabOffset_, viewStart_, viewEnd_, viewWidth_,
                                       timecode->offsetSeconds, cache_.context.projectStartOffset) +
      grabResidual_;
  const EventGroupMoveResult result =
      MoveEventsByAbsoluteDelta(*model_, draggedEventIds_, position - grabbed->positionSeconds);
  if (!result.changed) return;
  moved_ = true;
  cache_.dirty = true;
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT ArrangeDrawer::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ArrangeDrawer* drawer = AttachedDrawer();
  if (drawer == nullptr || drawer->arrange_ != window) {
#ifdef _WIN32
    return PassArrangeMessageOn(window, message, wParam, lParam);
#else
    return DefWindowProc(window, message, wParam, lParam);
#endif
  }
  return drawer->HandleArrangeMessage(window, message, wParam, lParam);
}

LRESULT ArrangeDrawer::HandleArrangeMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
#ifdef _WIN32
  const auto passOn = [&]() { return PassArrangeMessageOn(window, message, wParam, lParam); };
#else
  const WNDPROC reaper = originalProc_;
  const auto passOn = [&]() {
    return reaper != nullptr ? CallWindowProc(reaper, window, message, wParam, lParam)
                             : DefWindowProc(window, message, wParam, lParam);
  };
#endif
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_PAINT: {
      // Only what REAPER repaints gets the overlay again: text drawn twice over itself thickens.
      RECT update{};
#ifdef _WIN32
      if (!GetUpdateRect(window, &update, FALSE)) GetClientRect(window, &update);
#else
      // SWELL keeps no update rectangle outside BeginPaint: the whole client, which the paint
      // context GetDC answers inside WM_PAINT clips to what REAPER repaints.
      GetClientRect(window, &update);
#endif
      const LRESULT result = passOn();
      if (enabled_ && !IsRectEmpty(update)) DrawOverlay(window, update);
      return result;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        DragTo(window, x);
        return 0;
      }
      if (enabled_) UpdateTooltip(window, HitTestOverlay(window, x, y), x, y);
      return passOn();
#ifdef _WIN32
    case WM_MOUSELEAVE:
      HideTooltip();
      return passOn();
    case WM_NCDESTROY:
      // REAPER destroys its arrange window: the live moves are taken back without a commit, the
      // subclass and the tooltip go, and both handles are forgotten, so nothing later reaches a
      // reused handle.
      if (dragging_) EndDrag(nullptr, false);
      hoveredEventId_.clear();
      RemoveArrangeSubclass(window);
      arrange_ = nullptr;
      attached_ = false;
      if (AttachedDrawer() == this) AttachedDrawer() = nullptr;
      cache_.dirty = true;
      return passOn();
#endif
    case WM_LBUTTONDOWN: {
      if (!enabled_ || model_ == nullptr) return passOn();
      const HitResult hit = HitTestOverlay(window, x, y);
      if (!hit.IsHit()) return passOn();
      model_->selection.SetFocusedSurface(SelectionFocusedSurface::kArrangeView);
      const EventSelectionEntry entry{hit.trackId, hit.eventId};
      // SWELL's mouse messages carry no MK_ flags: the keys are read.
      if (GetKeyState(VK_CONTROL) < 0) {
        if (GetSelectedEventIds(*model_).count(hit.eventId) > 0) {
          RemoveEventFromSelection(*model_, hit.eventId);
        } else {
          AddEventToSelection(*model_, entry);
        }
      } else if (GetKeyState(VK_SHIFT) < 0) {
        const std::string anchor = model_->selection.AnchorId(SelectionEntityKind::kEvent);
        if (anchor.empty()) {
          SelectSingleEvent(*model_, entry);
        } else {
          SelectEventRangeAcrossActiveTracks(*model_, anchor, entry);
        }
      } else {
        StartDrag(window, hit, x);
        return 0;
      }
      HideTooltip();
      cache_.dirty = true;
      if (SelectionChanged changed = selectionChanged_) changed();
      return 0;
    }
    case WM_LBUTTONUP:
      if (dragging_) {
        EndDrag(DragUndoLabel(), true);
        return 0;
      }
      return passOn();
    case WM_CAPTURECHANGED:
    case kCancelMode:
      if (dragging_) EndDrag(DragUndoLabel(), false);
      return passOn();
#ifdef _WIN32
    // Windows opens context menus on the release.
    case WM_RBUTTONUP: {
#else
    case WM_RBUTTONDOWN: {
#endif
      if (!enabled_ || model_ == nullptr) return passOn();
      const HitResult hit = HitTestOverlay(window, x, y);
      if (!hit.IsHit()) return passOn();
      ShowArrangeContextMenu(window, hit, x, y);
      return 0;
    }
    default:
      return passOn();
  }
}

}  // namespace vlt3::ui
