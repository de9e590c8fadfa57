// The arrange overlay's input on Windows: a comctl32 subclass of REAPER's arrange window that
// runs the shared input body, the event tooltip (a tracking tooltip over the W messages), and the
// end of both when REAPER destroys the window.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "platform/windows/windows_arrange_input.h"

#include <cmath>
#include <string>

#include "model/default_names.h"
#include "model/model_lookups.h"
#include "platform/winapi/winapi_windows.h"
#include "reaper/transport.h"
#include "ui/arrange_drawer.h"
#include "ui/arrange_tooltip.h"

namespace vlt3::ui {
namespace {

// The tool as the tooltip knows it: one tool, the arrange window itself, placed by tracking.
TOOLINFOW ToolFor(HWND arrange) {
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = arrange;
  tool.uId = reinterpret_cast<UINT_PTR>(arrange);
  return tool;
}

HWND CreateTooltip(HWND arrange) {
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, arrange, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (tooltip == nullptr) return nullptr;
  TOOLINFOW tool = ToolFor(arrange);
  wchar_t empty[1] = {L'\0'};
  tool.lpszText = empty;
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  return tooltip;
}

// Whether the handle is still the tooltip made for this arrange window: a destroyed one's handle
// may have been reused.
bool IsArrangeTooltip(HWND tooltip, HWND arrange) {
  if (tooltip == nullptr || arrange == nullptr || !IsWindow(tooltip)) return false;
  wchar_t className[32] = {};
  if (GetClassNameW(tooltip, className, 32) == 0 || lstrcmpiW(className, TOOLTIPS_CLASSW) != 0) {
    return false;
  }
  TOOLINFOW tool = ToolFor(arrange);
  return SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

// The project time offset, or 0 when REAPER gives no usable number.
double ProjectOffset() {
  const double offset = reaper::GetProjectStartOffset(false, 0.0);
  return std::isfinite(offset) ? offset : 0.0;
}

// The tooltip made for the arrange window, and the event it shows: one drawer is attached.
struct ArrangeTooltip {
  HWND window = nullptr;
  std::string trackId;
  double position = 0.0;
};

ArrangeTooltip& Tooltip() {
  static ArrangeTooltip tooltip;
  return tooltip;
}

LRESULT CALLBACK ArrangeSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR /*subclassId*/, DWORD_PTR /*referenceData*/) {
  // The shared input body finds the attached drawer and checks the window.
  return ArrangeDrawer::subclassProc(window, message, wParam, lParam);
}

// The bubble's screen point for a bubble of that size: beside the event and the pointer, inside
// the client, then inside the monitor's work area.
POINT TooltipScreenPoint(HWND arrange, int anchorX, int y, int width, int height) {
  RECT client{};
  GetClientRect(arrange, &client);
  const TooltipPoint place = PlaceArrangeTooltip(anchorX, y, width, height, client);
  POINT screen{place.x, place.y};
  ClientToScreen(arrange, &screen);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromPoint(screen, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const TooltipPoint fitted =
        FitTooltipIntoWorkArea(TooltipPoint{screen.x, screen.y}, width, height, monitor.rcWork);
    screen = POINT{fitted.x, fitted.y};
  }
  return screen;
}

void PlaceTooltip(HWND tooltip, HWND arrange, int anchorX, int y) {
  TOOLINFOW tool = ToolFor(arrange);
  const LRESULT size = SendMessageW(tooltip, TTM_GETBUBBLESIZE, 0, reinterpret_cast<LPARAM>(&tool));
  POINT at = TooltipScreenPoint(arrange, anchorX, y, LOWORD(size), HIWORD(size));
  SendMessageW(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  // The bubble size may leave out the border, or lag behind a new text until the bubble shows
  // (Wine): the window as shown decides.
  RECT shown{};
  if (!GetWindowRect(tooltip, &shown)) return;
  const POINT again =
      TooltipScreenPoint(arrange, anchorX, y, shown.right - shown.left, shown.bottom - shown.top);
  if (again.x != shown.left || again.y != shown.top) {
    SendMessageW(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(again.x, again.y));
  }
}

}  // namespace

bool InstallArrangeSubclass(HWND arrange, ArrangeDrawer* drawer) {
  return SetWindowSubclass(arrange, &ArrangeSubclassProc, kArrangeSubclassId,
                           reinterpret_cast<DWORD_PTR>(drawer)) != FALSE;
}

void RemoveArrangeSubclass(HWND arrange) {
  RemoveWindowSubclass(arrange, &ArrangeSubclassProc, kArrangeSubclassId);
  // Windows makes the top-level window the tooltip's owner, so it would outlive the arrange.
  ArrangeTooltip& tooltip = Tooltip();
  if (IsArrangeTooltip(tooltip.window, arrange)) DestroyWindow(tooltip.window);
  tooltip = ArrangeTooltip{};
}

LRESULT PassArrangeMessageOn(HWND arrange, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(arrange, message, wParam, lParam);
}

void ArrangeDrawer::HideTooltip() {
  const bool hadEvent = !hoveredEventId_.empty();
  const bool arrangeExists = arrange_ != nullptr && IsWindow(arrange_);
  ArrangeTooltip& tooltip = Tooltip();
  if (arrangeExists && IsArrangeTooltip(tooltip.window, arrange_)) {
    TOOLINFOW tool = ToolFor(arrange_);
    SendMessageW(tooltip.window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  }
  hoveredEventId_.clear();
  tooltip.trackId.clear();
  tooltip.position = 0.0;
  if (hadEvent && arrangeExists) {
    // The cached markers still carry the hover.
    cache_.dirty = true;
    InvalidateRect(arrange_, nullptr, FALSE);
  }
}

void ArrangeDrawer::UpdateTooltip(HWND arrange, const HitResult& hit, int /*x*/, int y) {
  if (!hit.IsHit()) {
    HideTooltip();
    return;
  }
  ArrangeTooltip& tooltip = Tooltip();
  const bool sameEvent = hit.eventId == hoveredEventId_;
  hoveredEventId_ = hit.eventId;
  tooltip.trackId = hit.trackId;
  tooltip.position = hit.eventPosition;
  if (!sameEvent) {
    cache_.dirty = true;
    // Windows sends WM_MOUSELEAVE only when asked, once per request.
    TRACKMOUSEEVENT leave{};
    leave.cbSize = sizeof(leave);
    leave.dwFlags = TME_LEAVE;
    leave.hwndTrack = arrange;
    TrackMouseEvent(&leave);
  }

  CacheViewRange(arrange);
  const Timecode* timecode =
      model_ != nullptr ? FindTimecodeForTrack(*model_, hit.trackId) : nullptr;
  const double time = (timecode != nullptr ? timecode->offsetSeconds : 0.0) + hit.eventPosition;
  // The bubble follows the event's x, not the pointer's.
  const int anchorX = TimeToPixel(time - ProjectOffset());

  if (!IsArrangeTooltip(tooltip.window, arrange)) tooltip.window = CreateTooltip(arrange);
  if (tooltip.window == nullptr) return;
  if (!sameEvent) {
    std::string text;
    if (model_ != nullptr) {
      const Event* event = FindEvent(*model_, hit.eventId);
      const TimecodeTrack* track = FindTrack(*model_, hit.trackId);
      if (event != nullptr && track != nullptr) {
        const Cue* cue = event->cueId.empty() ? nullptr : FindCue(*model_, event->cueId);
        text = FormatArrangeTooltipText(track->name, time, event->token,
                                        cue != nullptr ? GetCueDisplayName(*cue) : std::string());
      }
    }
    std::wstring wide = winapi::Utf8ToWide(text.c_str());
    TOOLINFOW tool = ToolFor(arrange);
    tool.lpszText = wide.data();
    SendMessageW(tooltip.window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  PlaceTooltip(tooltip.window, arrange, anchorX, y);
  // The overlay redraws the hover.
  if (!sameEvent) InvalidateRect(arrange, nullptr, FALSE);
}

}  // namespace vlt3::ui
