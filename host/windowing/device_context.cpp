// Device contexts, GDI-style objects and drawing over window surfaces and memory contexts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/windowing/window_internals.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/draw.h"

namespace vlt3::windowing {
namespace {

// Pixel height used when CreateFont is asked for height 0, and for the stock system font.
constexpr int kSystemFontHeight = 13;
constexpr const char* kDefaultFace = "DejaVu Sans";

// Drawing goes through a view of the clip rectangle, so nothing lands outside it.
struct ClipView {
  LICE_SubBitmap view;
  // Added to a context coordinate to get a view coordinate. With a clip starting at x = 100, dx is
  // -100 and x = 130 lands on column 30 of the view.
  int dx;
  int dy;
  ClipView(LICE_IBitmap* target, const RECT& clip)
      : view(target, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
        dx(-clip.left),
        dy(-clip.top) {}
  // The sum is made in long long and then clamped, so extreme coordinates from a caller cannot
  // overflow int.
  int X(long long x) const { return ClampToInt(x + dx); }
  int Y(long long y) const { return ClampToInt(y + dy); }
};

}  // namespace

// Makes a context with the stock pen, brush and font selected and the given clip. The map owns it
// until DeleteDc; the handle is only a key to it. CreateMemContext passes window serial 0 and adds
// a bitmap afterwards.
HDC WindowSystem::MakeDc(uint64_t windowSerial, RECT clip) {
  auto handle = static_cast<HDC>(MakeHandle(Kind::kDc));
  auto dc = std::make_unique<DeviceContext>();
  dc->window = windowSerial;
  dc->state.pen = GetStockObject(kStockBlackPen);
  dc->state.brush = GetStockObject(kStockWhiteBrush);
  dc->state.font = GetStockObject(kStockSystemFont);
  dc->state.clip = clip;
  dc->baseClip = clip;
  dcs_[SerialOf(handle, Kind::kDc)] = std::move(dc);
  return handle;
}

void WindowSystem::DeleteDc(HDC handle) {
  auto it = dcs_.find(SerialOf(handle, Kind::kDc));
  if (!SerialOf(handle, Kind::kDc) || it == dcs_.end()) return;
  // Takes back the handle CreateMemContext gave the bitmap, before the erase destroys the bitmap
  // with its context.
  if (it->second->memory) it->second->memory->SetDC(nullptr);
  dcs_.erase(it);
}

// Returns null for a handle that is not a context or was already deleted. The pointer belongs to
// dcs_ and ends with DeleteDc, so callers look it up afresh from the handle.
WindowSystem::DeviceContext* WindowSystem::FindDc(HDC handle) {
  uint64_t serial = SerialOf(handle, Kind::kDc);
  auto it = dcs_.find(serial);
  return !serial || it == dcs_.end() ? nullptr : it->second.get();
}

// Same lookup for pens, brushes and fonts. A context may still hold the handle of a deleted
// object, so drawing code has to expect null.
WindowSystem::GdiObject* WindowSystem::FindGdi(HGDIOBJ handle) {
  uint64_t serial = SerialOf(handle, Kind::kGdi);
  auto it = gdiObjects_.find(serial);
  return !serial || it == gdiObjects_.end() ? nullptr : it->second.get();
}

// Reuses the lookup above, which changes nothing itself.
const WindowSystem::GdiObject* WindowSystem::FindGdi(HGDIOBJ handle) const {
  return const_cast<WindowSystem*>(this)->FindGdi(handle);
}

// Finds the bitmap a context draws on: its own for a memory context, otherwise the window's
// surface. The window is looked up by serial on each call, so a context that outlives its window
// gets null and not a stale pointer.
LICE_IBitmap* WindowSystem::Target(DeviceContext& dc) {
  if (dc.memory) return dc.memory.get();
  auto it = windows_.find(dc.window);
  // A destroyed window may still be in the map, but it no longer has anything to draw on.
  if (it == windows_.end() || it->second->destroyed) return nullptr;
  return Surface(*it->second);
}

// The clip to draw with now. The stored clip may reach beyond the target, so it is cut to the
// bitmap's size: 0,0,200,100 on a surface 150 wide gives 0,0,150,100. Without a target it is
// empty.
RECT WindowSystem::ClipOf(DeviceContext& dc) {
  LICE_IBitmap* target = Target(dc);
  if (!target) return RECT{0, 0, 0, 0};
  return IntersectRects(dc.state.clip, RECT{0, 0, target->getWidth(), target->getHeight()});
}

HDC WindowSystem::BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  Window* w = FindWindowObject(handle);
  if (!w || !paint) return nullptr;
  // The result is dropped; the call comes before the update area is read, so that anything it
  // changes there counts for this paint.
  Surface(*w);
  // With no update pending the clip is empty, and painting through this context changes no pixel.
  RECT area = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  // Cleared before the caller paints, so an area invalidated during the painting is kept as a new
  // update.
  w->hasUpdate = false;
  *paint = PAINTSTRUCT{};
  paint->hdc = MakeDc(w->serial, area);
  paint->rcPaint = area;
  return paint->hdc;
}

BOOL WindowSystem::EndPaint(HWND handle, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  DeviceContext* dc = FindDc(paint->hdc);
  // The context must belong to this window. A second EndPaint with the same struct fails as well,
  // because the first one deleted the context.
  if (!dc || dc->window != Serial(handle)) return FALSE;
  DeleteDc(paint->hdc);
  return TRUE;
}

HDC WindowSystem::GetDC(HWND handle) {
  Window* w = FindWindowObject(handle);
  if (!w) return nullptr;
  const RECT client{0, 0, w->Width(), w->Height()};
  // While the window is being painted the context is limited to the area under paint; otherwise it
  // covers the whole client area. Each call makes a new context, which ReleaseDC has to give back.
  return MakeDc(w->serial, w->painting ? IntersectRects(w->paintArea, client) : client);
}

int WindowSystem::ReleaseDC(HWND handle, HDC dc) {
  DeviceContext* context = FindDc(dc);
  // Memory contexts are refused here and go through DeleteMemContext. A null window accepts the
  // context of any window.
  if (!context || context->memory || (handle && context->window != Serial(handle))) return 0;
  DeleteDc(dc);
  return 1;
}

HDC WindowSystem::CreateMemContext(int width, int height) {
  // Sizes are brought into range and not refused, so a negative width gives an empty bitmap and
  // still a valid handle.
  width = std::clamp(width, 0, LICE_MemBitmap::kMaxSide);
  height = std::clamp(height, 0, LICE_MemBitmap::kMaxSide);
  HDC handle = MakeDc(0, RECT{0, 0, width, height});
  DeviceContext* dc = FindDc(handle);
  dc->memory = std::make_unique<LICE_SysBitmap>(width, height);
  // Lets the bitmap name its context; DeleteDc clears this link again.
  dc->memory->SetDC(handle);
  return handle;
}

void WindowSystem::DeleteMemContext(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  // The counterpart of the test in ReleaseDC: the handle of a window context is ignored.
  if (dc && dc->memory) DeleteDc(handle);
}

// Gives direct access to the pixels of a memory context, and null for a window context. The memory
// belongs to the context's bitmap, so the pointer must not be used after DeleteMemContext.
void* WindowSystem::MemContextFrameBuffer(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  return dc && dc->memory ? dc->memory->getBits() : nullptr;
}

// ---- Objects ----

HBRUSH WindowSystem::CreateSolidBrush(COLORREF color) {
  HGDIOBJ handle = static_cast<HGDIOBJ>(MakeHandle(Kind::kGdi));
  auto object = std::make_unique<GdiObject>();
  object->type = GdiObject::Type::kBrush;
  // Keeps the three colour bytes and drops the top one, so a stored colour never equals the
  // failure value 0xFFFFFFFF.
  object->color = color & 0xFFFFFF;
  gdiObjects_[SerialOf(handle, Kind::kGdi)] = std::move(object);
  return handle;
}

HPEN WindowSystem::CreatePen(int style, int width, COLORREF color) {
  HGDIOBJ handle = static_cast<HGDIOBJ>(MakeHandle(Kind::kGdi));
  auto object = std::make_unique<GdiObject>();
  object->type = GdiObject::Type::kPen;
  object->color = color & 0xFFFFFF;
  // A width of 0 or less becomes 1, the thinnest line drawn.
  object->width = std::clamp(width, 1, 1024);
  // A null pen is a real object that can be selected; the drawing methods test this flag and leave
  // out the outline.
  object->null = style == kPsNull;
  gdiObjects_[SerialOf(handle, Kind::kGdi)] = std::move(object);
  return handle;
}

HFONT WindowSystem::CreateFont(int height, int weight, bool italic, const char* face) {
  HGDIOBJ handle = static_cast<HGDIOBJ>(MakeHandle(Kind::kGdi));
  auto object = std::make_unique<GdiObject>();
  object->type = GdiObject::Type::kFont;
  // Negative heights are character heights, positive ones cell heights; both count as the
  // pixel size here, and 0 takes the system size.
  long long pixels = std::llabs(static_cast<long long>(height));
  // -13 and 13 both give 13, 0 gives the system size and 5000 is cut to 2048. The height was
  // widened before taking its absolute value because the lowest int has no positive counterpart in
  // int.
  object->height = pixels == 0 ? kSystemFontHeight : static_cast<int>(std::min(pixels, 2048LL));
  object->weight = weight <= 0 ? FW_NORMAL : std::min(weight, 1000);
  object->italic = italic;
  // A null or empty face name falls back to the default face.
  object->face = face && *face ? face : kDefaultFace;
  gdiObjects_[SerialOf(handle, Kind::kGdi)] = std::move(object);
  return handle;
}

// Makes each stock object on first use and keeps its handle, so the same index always gives the
// same handle.
HGDIOBJ WindowSystem::GetStockObject(int index) {
  if (auto it = stockObjects_.find(index); it != stockObjects_.end()) return it->second;
  HGDIOBJ handle = nullptr;
  switch (index) {
    case NULL_PEN:
      handle = CreatePen(kPsNull, 1, 0);
      break;
    case NULL_BRUSH:
      handle = CreateSolidBrush(0);
      // CreateSolidBrush has no way to ask for a null brush, so the flag is set afterwards.
      FindGdi(handle)->null = true;
      break;
    case kStockWhiteBrush:
      handle = CreateSolidBrush(0xFFFFFF);
      break;
    case kStockBlackBrush:
      handle = CreateSolidBrush(0);
      break;
    case kStockBlackPen:
      handle = CreatePen(PS_SOLID, 1, 0);
      break;
    case kStockWhitePen:
      handle = CreatePen(PS_SOLID, 1, 0xFFFFFF);
      break;
    case kStockSystemFont:
      handle = CreateFont(-kSystemFontHeight, FW_NORMAL, false, kDefaultFace);
      break;
    default:
      // Leaves before the lines below, so an unknown index is not stored.
      return nullptr;
  }
  // Makes DeleteObject leave the object alone, since stockObjects_ and every new context rely on
  // its handle.
  FindGdi(handle)->stock = true;
  stockObjects_[index] = handle;
  return handle;
}

// Puts the object in the slot of its own type and returns the handle that was there, so the caller
// can select it back. An unknown context or object changes nothing and gives null.
HGDIOBJ WindowSystem::SelectObject(HDC handle, HGDIOBJ object) {
  DeviceContext* dc = FindDc(handle);
  GdiObject* o = FindGdi(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ* slot = o->type == GdiObject::Type::kBrush ? &dc->state.brush
                  : o->type == GdiObject::Type::kPen ? &dc->state.pen
                                                     : &dc->state.font;
  HGDIOBJ old = *slot;
  *slot = object;
  return old;
}

BOOL WindowSystem::DeleteObject(HGDIOBJ object) {
  GdiObject* o = FindGdi(object);
  if (!o) return FALSE;
  // Reports success but keeps the object, because its handle is shared.
  if (o->stock) return TRUE;
  // Contexts that have the object selected are not told. Their handle no longer resolves, and
  // drawing then leaves out the fill, outline or text that needed it.
  gdiObjects_.erase(SerialOf(object, Kind::kGdi));
  return TRUE;
}

COLORREF WindowSystem::SetTextColor(HDC handle, COLORREF color) {
  DeviceContext* dc = FindDc(handle);
  // Cannot be mistaken for an old colour, since the setter keeps only the low 24 bits.
  if (!dc) return 0xFFFFFFFF;
  COLORREF old = dc->state.textColor;
  dc->state.textColor = color & 0xFFFFFF;
  return old;
}

COLORREF WindowSystem::SetBkColor(HDC handle, COLORREF color) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return 0xFFFFFFFF;
  COLORREF old = dc->state.bkColor;
  dc->state.bkColor = color & 0xFFFFFF;
  return old;
}

int WindowSystem::SetBkMode(HDC handle, int mode) {
  DeviceContext* dc = FindDc(handle);
  // Any mode other than the two known ones is refused and leaves the current mode as it is; 0
  // means failure.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->state.bkMode;
  dc->state.bkMode = mode;
  return old;
}

// ---- Clip ----

int WindowSystem::SaveDC(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return 0;
  // Copies the whole state: selected objects, colours, background mode, position and clip. The
  // clip stack lies outside it and is not saved.
  dc->saved.push_back(dc->state);
  // The new depth is the level number RestoreDC takes, so the first save returns 1.
  return static_cast<int>(dc->saved.size());
}

BOOL WindowSystem::RestoreDC(HDC handle, int saved) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // A negative number counts back from the latest save, a positive one names a level. With three
  // saves, -1 gives index 2 and 2 gives index 1, while 0 gives -1 and is refused below.
  int index = saved < 0 ? count + saved : saved - 1;
  if (index < 0 || index >= count) return FALSE;
  dc->state = dc->saved[static_cast<size_t>(index)];
  // Drops the restored level and every later one, so restoring level 1 of three empties the stack.
  dc->saved.resize(static_cast<size_t>(index));
  return TRUE;
}

int WindowSystem::IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return 0;
  // A clip can only shrink this way. To widen it again the caller needs RestoreDC or
  // PopClipRegion.
  dc->state.clip = IntersectRects(dc->state.clip, RECT{left, top, right, bottom});
  return IsEmptyRect(dc->state.clip) ? 1 : 2;  // NULLREGION, SIMPLEREGION
}

void WindowSystem::PushClipRegion(HDC handle) {
  // Remembers the clip on a stack of its own, apart from SaveDC, for a later PopClipRegion.
  if (DeviceContext* dc = FindDc(handle)) dc->clipStack.push_back(dc->state.clip);
}

void WindowSystem::SetClipRegion(HDC handle, const RECT* rect) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !rect) return;
  // Narrows the present clip and does not replace it, so a nested region cannot draw outside the
  // one around it.
  dc->state.clip = IntersectRects(dc->state.clip, *rect);
}

void WindowSystem::PopClipRegion(HDC handle) {
  DeviceContext* dc = FindDc(handle);
  // A pop without a matching push changes nothing.
  if (!dc || dc->clipStack.empty()) return;
  dc->state.clip = dc->clipStack.back();
  dc->clipStack.pop_back();
}

// ---- Drawing ----

int WindowSystem::FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = FindDc(handle);
  GdiObject* b = FindGdi(brush);
  if (!dc || !rect || !b || b->type != GdiObject::Type::kBrush) return 0;
  // A null brush or an empty rectangle has nothing to paint and counts as success; 0 is kept for
  // bad arguments.
  if (b->null || IsEmptyRect(*rect)) return 1;
  LICE_IBitmap* target = Target(*dc);
  // The area is cut to the clip before filling, so the fill can go straight to the target without
  // a ClipView.
  RECT area = IntersectRects(*rect, ClipOf(*dc));
  if (!target || IsEmptyRect(area)) return 1;
  LICE_FillRect(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
                PixelFromColor(b->color), 1.0f, LICE_BLIT_MODE_COPY);
  return 1;
}

BOOL WindowSystem::Rectangle(HDC handle, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  RECT rect{left, top, right, bottom};
  if (IsEmptyRect(rect)) return TRUE;
  const GdiObject* brush = FindGdi(dc->state.brush);
  const GdiObject* pen = FindGdi(dc->state.pen);
  // The fill covers the whole rectangle and comes first, so that the pen is drawn over its edge.
  if (brush && !brush->null) FillRect(handle, &rect, dc->state.brush);
  if (!pen || pen->null) return TRUE;
  LICE_IBitmap* target = Target(*dc);
  RECT clip = ClipOf(*dc);
  if (!target || IsEmptyRect(clip)) return TRUE;
  // The pen lies inside the rectangle; each band is filled once.
  int w = pen->width;
  LICE_pixel color = PixelFromColor(pen->color);
  // Top, bottom, left and right. For 0,0,10,8 and a pen of 2 these are 0,0,10,2, then 0,6,10,8,
  // then 0,2,2,6 and 8,2,10,6: the side bands fit between the other two. The min and max keep a
  // thick pen inside the rectangle, and the sums are made in long long so they cannot overflow.
  RECT bands[] = {{left, top, right, std::min(bottom, ClampToInt(1LL * top + w))},
                  {left, std::max(top, ClampToInt(1LL * bottom - w)), right, bottom},
                  {left, ClampToInt(1LL * top + w), std::min(right, ClampToInt(1LL * left + w)),
                   ClampToInt(1LL * bottom - w)},
                  {std::max(left, ClampToInt(1LL * right - w)), ClampToInt(1LL * top + w), right,
                   ClampToInt(1LL * bottom - w)}};
  for (const RECT& band : bands) {
    RECT area = IntersectRects(band, clip);
    // Skips bands outside the clip, and also the side bands of a rectangle too low for its pen: at
    // height 3 and pen 2 they would run from 2 to 1.
    if (IsEmptyRect(area)) continue;
    LICE_FillRect(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
                  color, 1.0f, LICE_BLIT_MODE_COPY);
  }
  return TRUE;
}

BOOL WindowSystem::RoundRect(HDC handle, int left, int top, int right, int bottom, int ellipseWidth,
                             int ellipseHeight) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  if (IsEmptyRect(RECT{left, top, right, bottom})) return TRUE;
  LICE_IBitmap* target = Target(*dc);
  RECT clip = ClipOf(*dc);
  if (!target || IsEmptyRect(clip)) return TRUE;
  // A rounded shape cannot simply be cut to the clip first, as that would move its corners. The
  // full shape is drawn into the view, which cuts it off, with each coordinate shifted by v.X and
  // v.Y.
  ClipView v(target, clip);
  const GdiObject* brush = FindGdi(dc->state.brush);
  const GdiObject* pen = FindGdi(dc->state.pen);
  // Fill first, outline second, so the pen stays visible on top. Either may be null or deleted,
  // and the other is still drawn.
  if (brush && !brush->null) {
    LICE_FillRoundRect(&v.view, v.X(left), v.Y(top), v.X(right), v.Y(bottom), ellipseWidth,
                       ellipseHeight, PixelFromColor(brush->color), 1.0f, LICE_BLIT_MODE_COPY);
  }
  if (pen && !pen->null) {
    LICE_FrameRoundRect(&v.view, v.X(left), v.Y(top), v.X(right), v.Y(bottom), ellipseWidth,
                        ellipseHeight, pen->width, PixelFromColor(pen->color), 1.0f,
                        LICE_BLIT_MODE_COPY);
  }
  return TRUE;
}

BOOL WindowSystem::Ellipse(HDC handle, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  if (IsEmptyRect(RECT{left, top, right, bottom})) return TRUE;
  LICE_IBitmap* target = Target(*dc);
  RECT clip = ClipOf(*dc);
  if (!target || IsEmptyRect(clip)) return TRUE;
  // As in RoundRect, the full outline is kept and the view does the clipping.
  ClipView v(target, clip);
  const GdiObject* brush = FindGdi(dc->state.brush);
  const GdiObject* pen = FindGdi(dc->state.pen);
  if (brush && !brush->null) {
    LICE_FillEllipse(&v.view, v.X(left), v.Y(top), v.X(right), v.Y(bottom),
                     PixelFromColor(brush->color), 1.0f, LICE_BLIT_MODE_COPY);
  }
  if (pen && !pen->null) {
    LICE_FrameEllipse(&v.view, v.X(left), v.Y(top), v.X(right), v.Y(bottom), pen->width,
                      PixelFromColor(pen->color), 1.0f, LICE_BLIT_MODE_COPY);
  }
  return TRUE;
}

BOOL WindowSystem::MoveToEx(HDC handle, int x, int y, POINT* previous) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  // The old position is handed out before it is replaced.
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WindowSystem::LineTo(HDC handle, int x, int y) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return FALSE;
  POINT from = dc->state.position;
  // The position moves even when nothing is drawn, with a null pen or an empty clip, so the next
  // LineTo starts at the right point.
  dc->state.position = POINT{x, y};
  const GdiObject* pen = FindGdi(dc->state.pen);
  LICE_IBitmap* target = Target(*dc);
  RECT clip = ClipOf(*dc);
  if (!pen || pen->null || !target || IsEmptyRect(clip)) return TRUE;
  ClipView v(target, clip);
  LICE_pixel color = PixelFromColor(pen->color);
  if (pen->width <= 1) {
    // GDI leaves the end point out; the line is drawn and its last pixel restored.
    int ex = v.X(x), ey = v.Y(y);
    // Has to be read before the line is drawn over it.
    LICE_pixel keep = LICE_GetPixel(&v.view, ex, ey);
    // The end point is in view coordinates and may lie outside the view, where there is no pixel
    // to put back.
    bool inside = ex >= 0 && ey >= 0 && ex < v.view.getWidth() && ey < v.view.getHeight();
    LICE_Line(&v.view, v.X(from.x), v.Y(from.y), ex, ey, color, 1.0f, LICE_BLIT_MODE_COPY);
    // From 0,0 to 5,0 the columns 0 to 4 stay painted. When start and end are the same point
    // nothing is put back.
    if (inside && (from.x != x || from.y != y)) {
      LICE_PutPixel(&v.view, ex, ey, keep, 1.0f, LICE_BLIT_MODE_COPY);
    }
  } else {
    // The half pixel moves each end from the corner of its pixel to the centre, so the width
    // spreads evenly to both sides.
    LICE_ThickLine(&v.view, static_cast<float>(v.X(from.x)) + 0.5f,
                   static_cast<float>(v.Y(from.y)) + 0.5f, static_cast<float>(v.X(x)) + 0.5f,
                   static_cast<float>(v.Y(y)) + 0.5f, static_cast<float>(pen->width), color, 1.0f,
                   LICE_BLIT_MODE_COPY);
  }
  return TRUE;
}

BOOL WindowSystem::Polygon(HDC handle, const POINT* points, int count) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !points || count < 2) return FALSE;
  LICE_IBitmap* target = Target(*dc);
  RECT clip = ClipOf(*dc);
  if (!target || IsEmptyRect(clip)) return TRUE;
  ClipView v(target, clip);
  const GdiObject* brush = FindGdi(dc->state.brush);
  const GdiObject* pen = FindGdi(dc->state.pen);
  // Two points enclose no area, so they get only the pen lines.
  if (brush && !brush->null && count >= 3) {
    std::vector<float> xs, ys;
    for (int i = 0; i < count; ++i) {
      xs.push_back(static_cast<float>(v.X(points[i].x)) + 0.5f);
      ys.push_back(static_cast<float>(v.Y(points[i].y)) + 0.5f);
    }
    // With the alternate rule, an area the outline encloses twice stays unfilled.
    LICE_FillPolygon(&v.view, xs.data(), ys.data(), count, PixelFromColor(brush->color), 1.0f,
                     LICE_BLIT_MODE_COPY, LICE_FILL_ALTERNATE);
  }
  if (pen && !pen->null) {
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      // The remainder closes the shape: with 4 points the last line runs from point 3 back to
      // point 0.
      const POINT& b = points[(i + 1) % count];
      LICE_Line(&v.view, v.X(a.x), v.Y(a.y), v.X(b.x), v.Y(b.y), PixelFromColor(pen->color), 1.0f,
                LICE_BLIT_MODE_COPY);
    }
  }
  return TRUE;
}

COLORREF WindowSystem::SetPixel(HDC handle, int x, int y, COLORREF color) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return 0xFFFFFFFF;
  LICE_IBitmap* target = Target(*dc);
  // The pixel is written straight to the target without a ClipView, so the clip is tested here by
  // hand.
  if (!target || !RectContains(ClipOf(*dc), POINT{x, y})) return 0xFFFFFFFF;
  LICE_PutPixel(target, x, y, PixelFromColor(color), 1.0f, LICE_BLIT_MODE_COPY);
  return color & 0xFFFFFF;
}

COLORREF WindowSystem::GetPixel(HDC handle, int x, int y) {
  DeviceContext* dc = FindDc(handle);
  if (!dc) return 0xFFFFFFFF;
  LICE_IBitmap* target = Target(*dc);
  // Reading is bound to the clip as well: a point outside gives the failure value even if the
  // bitmap has a pixel there.
  if (!target || !RectContains(ClipOf(*dc), POINT{x, y})) return 0xFFFFFFFF;
  return ColorFromPixel(LICE_GetPixel(target, x, y));
}

// ---- Text ----

LICE_CachedFont* WindowSystem::FontOf(DeviceContext& dc) {
  GdiObject* font = FindGdi(dc.state.font);
  if (!font || font->type != GdiObject::Type::kFont) return nullptr;
  // The face is loaded on first use and kept in the font object, so all contexts that select the
  // font share it. The flag is set before the attempt, so a missing face is logged once and not
  // searched for at every draw.
  if (!font->fontTried) {
    font->fontTried = true;
    auto cached = std::make_unique<LICE_CachedFont>();
    vlt3::gfx::FontRequest request;
    request.family = font->face;
    request.pixel_height = font->height;
    request.weight = font->weight;
    request.italic = font->italic;
    if (cached->SetFromRequest(request)) {
      font->cachedFont = std::move(cached);
    } else {
      Log("no font face for '" + font->face + "'; text with it draws nothing");
    }
  }
  return font->cachedFont.get();
}

int WindowSystem::DrawText(HDC handle, const char* text, int length, RECT* rect, UINT format) {
  DeviceContext* dc = FindDc(handle);
  if (!dc || !rect) return 0;
  LICE_CachedFont* font = FontOf(*dc);
  if (!text) text = "";
  if (!font || !font->HasFace()) {
    // Without a face the measured size is empty, so the rectangle shrinks to its top left corner.
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }
  // Measuring needs no bitmap and so comes before the target is looked up. It writes the size into
  // the caller's rectangle.
  if (format & DT_CALCRECT) return font->DrawText(nullptr, text, length, rect, format);
  // The cached font is shared between contexts, so colours and mode are set again before each
  // draw; otherwise those of the last context would remain.
  font->SetTextColor(PixelFromColor(dc->state.textColor));
  font->SetBkColor(PixelFromColor(dc->state.bkColor));
  font->SetBkMode(dc->state.bkMode == TRANSPARENT ? LICE_BKMODE_TRANSPARENT : LICE_BKMODE_OPAQUE);
  font->SetCombineMode(LICE_BLIT_MODE_COPY, 1.0f);
  LICE_IBitmap* target = Target(*dc);
  RECT clip = ClipOf(*dc);
  if (!target || IsEmptyRect(clip)) {
    // With nothing visible to draw the caller still gets the text height. The measuring is done on
    // a copy because the caller did not ask for its rectangle to change.
    RECT measure = *rect;
    return font->DrawText(nullptr, text, length, &measure, format | DT_CALCRECT);
  }
  ClipView v(target, clip);
  // The shift to view coordinates is made on a copy, so the caller's rectangle keeps its own.
  RECT local = OffsetRectBy(*rect, v.dx, v.dy);
  return font->DrawText(&v.view, text, length, &local, format);
}

BOOL WindowSystem::GetTextExtentPoint32(HDC handle, const char* text, int length, SIZE* size) {
  DeviceContext* dc = FindDc(handle);
  if (!size) return FALSE;
  *size = SIZE{0, 0};
  if (!dc) return FALSE;
  LICE_CachedFont* font = FontOf(*dc);
  if (!font || !font->HasFace()) return FALSE;
  RECT r{0, 0, 0, 0};
  // Empty or null text has width 0, but its height is still a full line, as set below.
  if (length > 0 && text) {
    // An ampersand is measured as a character and a line break starts no new line.
    font->DrawText(nullptr, text, length, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  }
  size->cx = r.right - r.left;
  size->cy = std::max(r.bottom - r.top, font->GetLineHeight());
  return TRUE;
}

bool WindowSystem::GetTextMetrics(HDC handle, TEXTMETRIC* metrics) {
  if (!metrics) return false;
  *metrics = TEXTMETRIC{};
  DeviceContext* dc = FindDc(handle);
  if (!dc) return false;
  LICE_CachedFont* font = FontOf(*dc);
  if (!font || !font->HasFace()) return false;
  metrics->tmAscent = font->GetAscent();
  metrics->tmDescent = font->GetDescent();
  metrics->tmHeight = font->GetLineHeight();
  // What the line height has beyond ascent and descent: 16 with 12 and 3 gives 1. It is never
  // negative.
  metrics->tmInternalLeading =
      std::max(0, metrics->tmHeight - metrics->tmAscent - metrics->tmDescent);
  RECT r{0, 0, 0, 0};
  // The width of "x" stands in for the average character width.
  font->DrawText(nullptr, "x", 1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  metrics->tmAveCharWidth = r.right - r.left;
  return true;
}

// ---- Blits ----

BOOL WindowSystem::BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                          int sourceY, int rop) {
  DeviceContext* d = FindDc(dest);
  DeviceContext* s = FindDc(source);
  if (!d || !s) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  LICE_IBitmap* target = Target(*d);
  LICE_IBitmap* from = Target(*s);
  RECT clip = ClipOf(*d);
  // A destroyed window or an empty clip leaves nothing to copy and still counts as success; only
  // an unknown context fails.
  if (!target || !from || IsEmptyRect(clip)) return TRUE;
  ClipView v(target, clip);
  // The operation code only decides whether the source's alpha is used; any other code is a plain
  // copy.
  int mode = LICE_BLIT_MODE_COPY | (rop == SRCCOPY_USEALPHACHAN ? LICE_BLIT_USE_ALPHA : 0);
  // Only the destination is shifted into the view. The source point stays in the coordinates of
  // the source bitmap, whose own clip is not applied.
  LICE_Blit(&v.view, from, v.X(x), v.Y(y), sourceX, sourceY, width, height, 1.0f, mode);
  return TRUE;
}

BOOL WindowSystem::StretchBlt(HDC dest, int x, int y, int width, int height, HDC source,
                              int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                              int rop) {
  DeviceContext* d = FindDc(dest);
  DeviceContext* s = FindDc(source);
  if (!d || !s) return FALSE;
  // A size of zero or less on either side draws nothing, so a negative size does not mirror the
  // image.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return TRUE;
  LICE_IBitmap* target = Target(*d);
  LICE_IBitmap* from = Target(*s);
  RECT clip = ClipOf(*d);
  if (!target || !from || IsEmptyRect(clip)) return TRUE;
  ClipView v(target, clip);
  int mode = LICE_BLIT_MODE_COPY | (rop == SRCCOPY_USEALPHACHAN ? LICE_BLIT_USE_ALPHA : 0);
  // The source rectangle is scaled to the full destination size and the view cuts off the rest, so
  // a narrow clip does not change the scale.
  LICE_ScaledBlit(&v.view, from, v.X(x), v.Y(y), width, height, static_cast<float>(sourceX),
                  static_cast<float>(sourceY), static_cast<float>(sourceWidth),
                  static_cast<float>(sourceHeight), 1.0f, mode);
  return TRUE;
}

}  // namespace vlt3::windowing
