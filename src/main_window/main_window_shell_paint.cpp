// The main window's paint: both ribbons rebuilt from the model, the panes, the collapse and expand
// affordances, the navigator (or its empty card), both view containers, the status bar and the
// popovers, laid out by the shell geometry that hit testing uses too.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "main_window/main_window.h"
#include "main_window/navigator_rows.h"
#include "main_window/shell_layout.h"
#include "model/active_entities.h"
#include "model/cached_event_index.h"
#include "model/model_lookups.h"
#include "model/model_revision.h"
#include "reaper/shortcuts.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"
#include "ribbon_model/ribbon_presentation.h"
#include "ui/gdi_drawing_backend.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"
#include "ui/value_formats.h"

namespace vlt3 {
namespace {

// Draws one frame of the window from model state and remembers what it measured, so later geometry
// queries agree with the last frame. OnPaint picks a bitmap or device context backend and hands
// over to PaintShellInto, which refreshes the ribbon contents first, because row heights and the
// compact identity layout depend on the pills just set. It then lays the shell out twice: once
// with one-row ribbons to measure, once with the measured heights to draw. The Resolve methods
// rebuild the affordance and divider rectangles from one-row ribbons and the stored widths and
// compact flag. A revision number ties the caches together: while it and the other recorded inputs
// stand still, ribbon presentations are reused.
constexpr int kChevronRightIcon = 3014;
constexpr int kChevronLeftIcon = 3013;
constexpr char kChevronRightGlyph[] = "\xE2\x9D\xAF";  // U+276F
constexpr char kChevronLeftGlyph[] = "\xE2\x9D\xAE";   // U+276E
constexpr char kIdentityTitle[] = "Timecode";
constexpr char kNoTimecodeText[] = "No timecode";
constexpr char kSideExpandCaption[] = "CUES";
constexpr char kEmptyNavigatorTitle[] = "No timecodes";
constexpr char kEmptyNavigatorText[] = "Load or create a timecode to populate the navigator.";
constexpr char kCurrentReaperVersionText[] = "Current REAPER version: ";
constexpr unsigned kSingleLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// Linear mix of one channel, truncated towards zero: a = 0, b = 255, t = 0.35 gives 89.25, so 89.
// Blend clamps t before calling.
int ChannelBlend(int a, int b, float t) {
  const int value =
      static_cast<int>(static_cast<float>(a) * (1.0f - t) + static_cast<float>(b) * t);
  return std::clamp(value, 0, 255);
}

// Mixes the low three bytes of two colour words channel by channel; the top byte is zero.
ui::ColorWord Blend(ui::ColorWord a, ui::ColorWord b, float t) {
  // With t held to 0..1, 0 yields a and 1 yields b, which lets a fade fraction be passed straight
  // in.
  t = std::clamp(t, 0.0f, 1.0f);
  ui::ColorWord out = 0;
  // Shifts 0, 8 and 16 visit the three low bytes; whatever a and b hold in the top byte is
  // dropped.
  for (int shift = 0; shift < 24; shift += 8) {
    const int channel = ChannelBlend(static_cast<int>((a >> shift) & 0xFF),
                                     static_cast<int>((b >> shift) & 0xFF), t);
    out |= static_cast<ui::ColorWord>(channel) << shift;
  }
  return out;
}

// Hidden alone is not enough: the animation must have stopped and the width reached zero. A column
// that is still sliding shut is neither collapsed nor fully shown, so both predicates are false
// for it.
bool IsCollapsed(bool visible, const MainWindow::ColumnAnimationState& state) {
  return !visible && !state.running && std::fabs(state.widthFraction) < 0.001f;
}

// Counterpart of IsCollapsed at width fraction 1, with the same tolerance for float rounding. The
// divider resolvers pass the result on, so a half-open pane counts as not shown there.
bool IsFullyShown(bool visible, const MainWindow::ColumnAnimationState& state) {
  return visible && !state.running && std::fabs(state.widthFraction - 1.0f) <= 0.001f;
}

int Width(const RECT& rect) { return rect.right - rect.left; }

void DrawRightEdge(ui::IDrawingBackend& backend, const RECT& rect, ui::ColorWord color) {
  // RECT's right and bottom are exclusive, so the last pixel column inside the rectangle is right
  // - 1 and the last row is bottom - 1.
  backend.DrawLine(rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1, color, 1);
}

void DrawLeftEdge(ui::IDrawingBackend& backend, const RECT& rect, ui::ColorWord color) {
  backend.DrawLine(rect.left, rect.top, rect.left, rect.bottom - 1, color, 1);
}

// An icon, or its glyph centred in `glyphBox` when the icon cannot be drawn.
void DrawIconOrGlyph(ui::IDrawingBackend& backend, int iconId, int cx, int cy, int size,
                     const char* glyph, const RECT& glyphBox, ui::ColorWord color) {
  // DrawIcon reports whether it drew; the text glyph is drawn only on false, so the two never
  // overlap.
  if (backend.DrawIcon(cx, cy, size, iconId, color)) return;
  backend.DrawTextUtf8(glyph, glyphBox, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, color,
                       ui::BackendFontRole::kBody, false);
}

// Compares the primary and anchor ids as well as the selected ids, since any of these can change
// while the set of ids stays the same.
bool SameBucket(const SelectionBucket& a, const SelectionBucket& b) {
  return a.ids == b.ids && a.primaryId == b.primaryId && a.anchorId == b.anchorId &&
         a.eventDerived == b.eventDerived;
}

}  // namespace

bool MainWindow::IsNavigatorCollapsed() const {
  return IsCollapsed(layout_.navigatorVisible, navigatorAnimation_);
}

bool MainWindow::IsSidePaneCollapsed() const {
  return IsCollapsed(layout_.sidePaneVisible, sideAnimation_);
}

// Combines the live client size, the saved layout and both animation widths. The ribbon heights
// come from the caller, because measuring them needs a backend. Without a window the client stays
// an empty rectangle.
ShellRects MainWindow::CurrentShellRects(int mainRibbonHeight, int sideRibbonHeight) const {
  RECT client{0, 0, 0, 0};
  if (HWND window = GetHwnd()) GetClientRect(window, &client);
  return BuildShellRects(client, layout_, navigatorAnimation_.widthFraction,
                         sideAnimation_.widthFraction, ui::ThemeManager::Get().GetDpi(),
                         mainRibbonHeight, sideRibbonHeight);
}

// Cursor time relative to the start of the active timecode, or an empty string when there is none;
// callers treat empty as no time to show.
std::string MainWindow::NavigatorIdentityTimeText() const {
  const Timecode* timecode = ResolveActiveNavigatorTimecode(model_);
  if (!timecode) return {};
  const double cursor = reaper::GetCursorPosition(timecode->offsetSeconds);
  // Clamped at zero: with an offset of 60 s, a cursor at 72.5 s shows 12.5 s, while a cursor at 50
  // s shows 0 rather than a negative time.
  return ui::FormatTimecodeEditText(std::max(cursor - timecode->offsetSeconds, 0.0),
                                    timecode->frameRate);
}

// Gives the width of the expand identity block and remembers it, so that a call without a backend
// can answer with the last measurement. The full, uncompacted width is stored alongside through
// the last argument of NavigatorIdentityWidth.
int MainWindow::MeasureNavigatorExpandIdentityWidth(ui::IDrawingBackend* backend) {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  // With the navigator not collapsed, the minimum replaces any earlier measurement.
  // navigatorExpandFullWidth_ is left alone on this path, so it is meaningful only after a
  // measurement in the collapsed state.
  if (!IsNavigatorCollapsed()) {
    navigatorExpandWidth_ = theme.Dpi(kShellIdentityMinWidth);
    return navigatorExpandWidth_;
  }
  // No text can be measured here, so the last stored width is used, or the minimum if nothing
  // positive has been stored yet.
  if (!backend) {
    return navigatorExpandWidth_ > 0 ? navigatorExpandWidth_ : theme.Dpi(kShellIdentityMinWidth);
  }
  const Timecode* timecode = ResolveActiveNavigatorTimecode(model_);
  const std::string name = timecode ? timecode->name : kNoTimecodeText;
  const std::string time = NavigatorIdentityTimeText();
  const int timeWidth =
      time.empty() ? 0
                   : backend->MeasureTextWidthUtf8(time.c_str(), ui::BackendFontRole::kMonospace);
  navigatorExpandWidth_ = NavigatorIdentityWidth(
      backend->MeasureTextWidthUtf8(kIdentityTitle, ui::BackendFontRole::kSmall),
      backend->MeasureTextWidthUtf8(name.c_str(), ui::BackendFontRole::kEmphasis), timeWidth,
      theme.GetDpi(), &navigatorExpandFullWidth_);
  return navigatorExpandWidth_;
}

// Same scheme as the identity width: measures and stores when a backend is given, otherwise
// returns the stored width or the minimum. The caption is constant, so only font and DPI can alter
// the result.
int MainWindow::MeasureSideExpandPillWidth(ui::IDrawingBackend* backend) {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  if (!backend) {
    return sideExpandWidth_ > 0 ? sideExpandWidth_ : theme.Dpi(kShellSidePillMinWidth);
  }
  sideExpandWidth_ = SideExpandPillWidth(
      backend->MeasureTextWidthUtf8(kSideExpandCaption, ui::BackendFontRole::kBody),
      theme.GetDpi());
  return sideExpandWidth_;
}

// Computes the four collapse and expand rectangles. PaintShellInto calls it at the end of a frame
// with its backend and stores the results in members; with a null backend it relies on the widths
// stored earlier.
void MainWindow::ResolveCurrentMainShellAffordanceRects(RECT& navigatorCollapse, RECT& sideCollapse,
                                                        RECT& navigatorExpand, RECT& sideExpand,
                                                        ui::IDrawingBackend* backend) {
  // Cleared before the window check, so the caller gets empty rectangles rather than stale ones
  // when there is no window.
  navigatorCollapse = sideCollapse = navigatorExpand = sideExpand = RECT{0, 0, 0, 0};
  if (!GetHwnd()) return;
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const int dpi = theme.GetDpi();
  const int row = theme.Dpi(kShellRibbonRowHeight);
  // Both ribbons are taken as one row high here, whatever height the last paint measured for them.
  const ShellRects rects = CurrentShellRects(row, row);
  // In compact mode the identity has its own row and uses the full width that paint stored;
  // measuring again would return the narrower variant's width instead.
  const int identity = navigatorExpandCompact_ ? navigatorExpandFullWidth_
                                               : MeasureNavigatorExpandIdentityWidth(backend);
  const MainRibbonShellLayout layout = BuildMainRibbonShellLayout(
      rects, dpi, IsNavigatorCollapsed(), IsSidePaneCollapsed(), identity,
      MeasureSideExpandPillWidth(backend), navigatorExpandCompact_ != 0);
  navigatorCollapse = navigator_.CurrentCollapseButtonRect(rects.navigator, dpi);
  sideCollapse = BuildSideCollapseButtonRect(rects.sideRibbon, dpi);
  navigatorExpand = layout.navigatorExpand;
  sideExpand = layout.sideExpand;
}

// Yields the dividers beside the navigator and the side pane. Each pane's flag requires it to be
// fully open and at rest, so a pane in motion is reported as not shown.
void MainWindow::ResolveCurrentPaneDividerRects(RECT& navigator, RECT& side) const {
  const int row = ui::ThemeManager::Get().Dpi(kShellRibbonRowHeight);
  const PaneDividerRects dividers =
      BuildPaneDividerRects(CurrentShellRects(row, row), ui::ThemeManager::Get().GetDpi(),
                            IsFullyShown(layout_.navigatorVisible, navigatorAnimation_),
                            IsFullyShown(layout_.sidePaneVisible, sideAnimation_));
  navigator = GetHwnd() ? dividers.navigator : RECT{0, 0, 0, 0};
  side = GetHwnd() ? dividers.side : RECT{0, 0, 0, 0};
}

// Portrait variant of the divider lookup, which is also told whether either column is animating.
// The extents are optional: a null pointer skips that output. Unlike the rectangles, they are
// written even without a window.
void MainWindow::ResolveCurrentPortraitDividerRects(RECT& rowDivider, RECT& columnDivider,
                                                    int* rowExtent, int* columnExtent) const {
  const int row = ui::ThemeManager::Get().Dpi(kShellRibbonRowHeight);
  const PortraitDividerRects dividers =
      BuildPortraitDividerRects(CurrentShellRects(row, row), ui::ThemeManager::Get().GetDpi(),
                                IsFullyShown(layout_.navigatorVisible, navigatorAnimation_),
                                IsFullyShown(layout_.sidePaneVisible, sideAnimation_),
                                navigatorAnimation_.running || sideAnimation_.running);
  rowDivider = GetHwnd() ? dividers.row : RECT{0, 0, 0, 0};
  columnDivider = GetHwnd() ? dividers.column : RECT{0, 0, 0, 0};
  if (rowExtent) *rowExtent = dividers.rowExtent;
  if (columnExtent) *columnExtent = dividers.columnExtent;
}

// Returns the track list, rebuilt only when the current project or its state change count differs
// from the stored pair. The reference points at a member, so a later call that rebuilds the list
// changes what it refers to.
const std::vector<ui::ReaperTrackOption>& MainWindow::CachedReaperTrackOptions() {
  ReaProject* project = reaper::GetCurrentProjectHandle();
  const int changeCount = reaper::GetProjectStateChangeCount(project);
  // The explicit flag covers the first call, when the stored project and count have not been taken
  // from any real lookup.
  if (!trackOptionsCached_ || project != trackOptionsProject_ ||
      changeCount != trackOptionsChangeCount_) {
    trackOptions_ = BuildReaperTrackOptions();
    trackOptionsProject_ = project;
    trackOptionsChangeCount_ = changeCount;
    trackOptionsCached_ = true;
  }
  return trackOptions_;
}

// Gives the number that stands for the model's current state during painting. It stays the same
// until the project, its change count, the noted model changes or the held event index differ from
// what was recorded; then a new number is taken. The callers use it to open a ModelReadScope.
std::uint64_t MainWindow::ModelRevisionForPaint() {
  ReaProject* project = reaper::GetCurrentProjectHandle();
  const int changeCount = reaper::GetProjectStateChangeCount(project);
  const std::uint64_t notes = NotedModelChanges(model_);
  // Zero marks a revision never assigned. paintedIndex_ is compared here but not updated: the
  // callers record it right after opening their read scope, otherwise the next call would see a
  // different index and take a new revision.
  if (paintRevision_ == 0 || project != paintedProject_ || changeCount != paintedChangeCount_ ||
      notes != paintedNotes_ || model_.event_index_cache.Held() != paintedIndex_) {
    paintRevision_ = NextModelRevision();
    paintedProject_ = project;
    paintedChangeCount_ = changeCount;
    paintedNotes_ = notes;
  }
  return paintRevision_;
}

// Returns the stored presentation of one ribbon when every recorded input still matches, and
// rebuilds it otherwise. Each ribbon passes its own PaintedRibbon, so a change of view in one
// container does not discard the other's result.
const RibbonPresentation& MainWindow::PaintedRibbonPresentation(
    PaintedRibbon& painted, RibbonPresentationInputs& inputs, RibbonHost host,
    const std::vector<ui::ReaperTrackOption>& tracks) {
  const RibbonPresentationInputs& last = painted.inputs;
  const SelectionModel& selection = model_.selection;
  // painted.built comes first, so a ribbon never built fails at once and its empty record is not
  // mistaken for a match. Focus is checked against the live selection model, since the caller does
  // not fill inputs.focus.
  bool same = painted.built && last.modelRevision == inputs.modelRevision &&
              last.focus == selection.FocusedSurface() && last.tools == inputs.tools &&
              last.runtime == inputs.runtime && last.view == inputs.view &&
              last.colors == inputs.colors && last.hoverLevel == inputs.hoverLevel &&
              last.openPopover == inputs.openPopover && last.markPosition == inputs.markPosition &&
              last.addShortcut == inputs.addShortcut;
  // Selection buckets are also compared live, one entity kind at a time, stopping at the first
  // difference. After a build the stored vector holds one bucket per kind, so its size covers them
  // all.
  for (std::size_t kind = 0; same && kind < last.selection.size(); ++kind) {
    same =
        SameBucket(last.selection[kind], selection.Bucket(static_cast<SelectionEntityKind>(kind)));
  }
  if (same) return painted.presentation;
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  // The track list is not among the compared inputs. It is rebuilt on a change of project or
  // change count, and both of those also move modelRevision, so a new list forces a rebuild here
  // too.
  painted.presentation = BuildRibbonPresentation(model_, inputs.tools, inputs.runtime, inputs.view,
                                                 host, colors, inputs.openPopover, tracks);
  painted.inputs = inputs;
  // The copied inputs carry no focus or selection from the caller, so both are filled in here from
  // the model. Leaving this out would make the next comparison run against empty data.
  painted.inputs.focus = selection.FocusedSurface();
  painted.inputs.selection.clear();
  for (std::size_t kind = 0; kind < kSelectionEntityKindCount; ++kind) {
    painted.inputs.selection.push_back(selection.Bucket(static_cast<SelectionEntityKind>(kind)));
  }
  painted.built = true;
  ++ribbonPresentationBuilds_;
  return painted.presentation;
}

// Collects what the presentations depend on once, then fetches and applies one presentation per
// ribbon. It must run before the ribbons are measured, as their pills and actions determine the
// row widths and heights.
void MainWindow::UpdateRibbonPresentations() {
  // PaintShellInto already holds such a scope when it calls this. Asking for the revision again
  // returns the same number as long as nothing moved, since the index was recorded just before.
  const ModelReadScope still(model_, ModelRevisionForPaint());
  paintedIndex_ = IndexEveryEvent(model_);
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  const std::vector<ui::ReaperTrackOption>& tracks = CachedReaperTrackOptions();
  // The presentations read the model, the tools, the runtime state, the theme, the open popover,
  // REAPER's mark position and the add action's shortcut: with all of these as the last paint
  // found them, its presentations are shown again.
  RibbonPresentationInputs inputs;
  // Read after ModelRevisionForPaint has run above, which is what brings paintRevision_ up to
  // date.
  inputs.modelRevision = paintRevision_;
  inputs.tools = ribbonToolState_;
  inputs.runtime = BuildRibbonRuntimeState();
  // The palette is copied by value, so editing a colour in place is noticed at the next
  // comparison.
  inputs.colors.assign(std::begin(colors.colors), std::end(colors.colors));
  inputs.hoverLevel = colors.hoverLevel;
  inputs.openPopover = popoverManager_.IsOpen() ? popoverManager_.Request().id : "";
  inputs.markPosition = reaper::GetCurrentMarkPosition(0.0);
  inputs.addShortcut = reaper::GetActionShortcutText("_VLT3_CreateEventAtCursor");
  for (auto [ribbon, container, host, painted] :
       {std::tuple{&mainRibbon_, &centerContainer_, RibbonHost::kMain, &paintedRibbons_[0]},
        std::tuple{&sideRibbon_, &sideContainer_, RibbonHost::kSide, &paintedRibbons_[1]}}) {
    // The view is the one input that differs between the two ribbons; the rest of inputs is shared
    // by both turns of the loop.
    inputs.view = container->ActiveView();
    const RibbonPresentation& presentation =
        PaintedRibbonPresentation(*painted, inputs, host, tracks);
    ribbon->SetPills(presentation.pills);
    ribbon->SetPillButton(presentation.pillButton);
    ribbon->SetRowTrailingActions(presentation.rowTrailingActions);
    ribbon->SetActions(presentation.actions);
    ribbon->SetActionTrailingActions(presentation.actionTrailingActions);
  }
}

// Entry point for a repaint. A given bitmap takes precedence over the window's device context, and
// with neither there is nothing to draw on. A null area means the whole client.
void MainWindow::OnPaint(LICE_IBitmap* bitmap, const RECT* area) {
  GuardEntry("paint", 0, [&] {
    HWND window = GetHwnd();
    if (!window) return 0;
    HDC dc = PaintDeviceContext();
    if (!bitmap && !dc) return 0;
    ui::LiceDrawingBackend bitmapBackend(bitmap);
    ui::GdiDrawingBackend contextBackend(dc);
    ui::IDrawingBackend& backend =
        bitmap ? static_cast<ui::IDrawingBackend&>(bitmapBackend) : contextBackend;
    RECT client{};
    GetClientRect(window, &client);
    ui::DrawingClipScope clip(backend, area ? *area : client);
    // The full client goes to the layout even when only a part is being repainted; the area limits
    // the clip alone. Laying out from the area would shift everything on partial repaints.
    PaintShellInto(backend, client);
    return 0;
  });
}

void MainWindow::PaintShell(LICE_IBitmap* bitmap) { OnPaint(bitmap, nullptr); }

// Two centred lines around the middle of the window: one band from 34 to 8 units above it, the
// other from 8 to 34 below, leaving a gap of 16 units before DPI scaling.
void MainWindow::PaintUnsupportedReaperScreen(ui::IDrawingBackend& backend, const RECT& client) {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const ui::ThemeColors& colors = theme.colors;
  backend.FillRectSolid(client, colors[ui::kWindowBackground]);
  const int midY = (client.top + client.bottom) / 2;
  constexpr unsigned kCentered = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  backend.DrawTextUtf8(kUnsupportedReaperText,
                       RECT{client.left, midY - theme.Dpi(34), client.right, midY - theme.Dpi(8)},
                       kCentered, colors[ui::kText], ui::BackendFontRole::kEmphasis, false);
  const std::string version =
      std::string(kCurrentReaperVersionText) +
      (reaperVersionText_.empty() ? std::string("unknown") : reaperVersionText_);
  backend.DrawTextUtf8(version.c_str(),
                       RECT{client.left, midY + theme.Dpi(8), client.right, midY + theme.Dpi(34)},
                       kCentered, colors[ui::kSecondaryText], ui::BackendFontRole::kBody, false);
}

// Card shown in place of the navigator when it has no rows. Its colours are blended from the
// window background by the fade fraction, so at 0 it cannot be told from the background and at 1
// it has its full colours.
void MainWindow::PaintEmptyNavigatorCard(ui::IDrawingBackend& backend, const RECT& pane) {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const ui::ThemeColors& colors = theme.colors;
  const int inset = theme.Dpi(12);
  RECT card{pane.left + inset, pane.top + inset, 0, 0};
  // Keeps the card from turning inside out in a narrow pane: with a width of 20 and an inset of 12
  // the right edge would be 8, left of 12, so it becomes 12 and the empty card is skipped below.
  card.right = std::max(pane.right - inset, card.left);
  card.bottom = std::max(pane.bottom - inset, card.top);
  if (!IsRectNonEmpty(card)) return;
  const float t = navigatorAnimation_.fadeFraction;
  const ui::ColorWord background = colors[ui::kWindowBackground];
  const ui::ColorWord mix =
      Blend(colors[ui::kSurface], colors[ui::kRaisedSurface], 0.35f);  // 0.65 and 0.35 a channel
  backend.FillRectSolid(card, Blend(background, mix, t));
  backend.DrawRectOutline(card, Blend(background, colors[ui::kSeam], t), 1);
  const int textInset = theme.Dpi(16);
  const RECT box{card.left + textInset, card.top + textInset,
                 std::max(card.right - textInset, card.left + textInset),
                 std::max(card.bottom - textInset, card.top + textInset)};
  // The title height and the start of the body are both capped at the box's bottom, so a short
  // card squeezes the text areas to nothing instead of letting them spill out.
  const RECT title{box.left, box.top, box.right, std::min(box.top + theme.Dpi(22), box.bottom)};
  backend.DrawTextUtf8(kEmptyNavigatorTitle, title, kSingleLine,
                       Blend(background, colors[ui::kText], t), ui::BackendFontRole::kEmphasis,
                       false);
  const RECT body{box.left, std::min(title.bottom + theme.Dpi(8), box.bottom), box.right,
                  box.bottom};
  backend.DrawTextUtf8(kEmptyNavigatorText, body, DT_WORDBREAK | DT_NOPREFIX,
                       Blend(background, colors[ui::kSecondaryText], t), ui::BackendFontRole::kBody,
                       false);
}

// Draws the chevron button and the identity block beside it. They share one hover flag, so
// hovering lights up both, but each is drawn only if its own rectangle is non-empty.
void MainWindow::PaintNavigatorExpandAffordance(ui::IDrawingBackend& backend,
                                                const MainRibbonShellLayout& layout) {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const ui::ThemeColors& colors = theme.colors;
  const bool hovered = (hoverState_ & kNavigatorExpandHover) != 0;
  const ui::ColorWord iconColor = colors[hovered ? ui::kText : ui::kSecondaryText];
  const RECT& button = layout.navigatorExpandButton;
  if (IsRectNonEmpty(button)) {
    backend.FillRectSolid(button, colors[ui::kSurface]);
    if (hovered) backend.ApplyHoverWash(button, 0xFFFFFF, colors.HoverAlpha());
    DrawRightEdge(backend, button, colors[ui::kSeam]);
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    DrawIconOrGlyph(backend, kChevronRightIcon, cx, cy + theme.Dpi(1), theme.Dpi(18),
                    kChevronRightGlyph, button, iconColor);
  }
  const RECT& identity = layout.navigatorIdentity;
  if (!IsRectNonEmpty(identity)) return;
  if (hovered) backend.ApplyHoverWash(identity, 0xFFFFFF, colors.HoverAlpha());
  const int padX = theme.Dpi(8);
  const int padY = theme.Dpi(4);
  const RECT box{identity.left + padX, identity.top + padY,
                 std::max(identity.right - padX, identity.left + padX),
                 std::max(identity.bottom - padY, identity.top + padY)};
  // Shifts the title down and the lower line up by at least one pixel. Where Dpi(1) is 1, integer
  // halving gives 0, hence the minimum of 1.
  const int nudge = std::max(1, theme.Dpi(1) / 2);
  const RECT titleRow{box.left, box.top + nudge, box.right, box.top + theme.Dpi(11) + nudge};
  backend.DrawTextUtf8(kIdentityTitle, titleRow, kSingleLine, colors[ui::kSecondaryText],
                       ui::BackendFontRole::kSmall, false);
  const int lowerTop = std::min(box.top + theme.Dpi(11) + theme.Dpi(2), box.bottom) - nudge;
  const int lowerBottom = box.bottom - nudge;
  const Timecode* timecode = ResolveActiveNavigatorTimecode(model_);
  const std::string time = NavigatorIdentityTimeText();
  // The time is placed first, against the right edge, and the name gets what is left. In a box
  // from 0 to 200 with a time 60 wide and a gap of 8, the time starts at 140 and the name ends at
  // 132, where an ellipsis cuts it if needed.
  int nameRight = box.right;
  if (!time.empty()) {
    const int timeWidth = backend.MeasureTextWidthUtf8(time.c_str(), ui::BackendFontRole::kBody);
    const RECT timeBox{std::max(box.right - timeWidth, box.left), lowerTop, box.right, lowerBottom};
    backend.DrawTextUtf8(time.c_str(), timeBox, kSingleLine | DT_RIGHT, colors[ui::kSecondaryText],
                         ui::BackendFontRole::kBody, false);
    nameRight = std::max(timeBox.left - theme.Dpi(8), box.left);
  }
  const std::string name = timecode ? timecode->name : kNoTimecodeText;
  backend.DrawTextUtf8(name.c_str(), RECT{box.left, lowerTop, nameRight, lowerBottom}, kSingleLine,
                       colors[ui::kText], ui::BackendFontRole::kEmphasis, false);
  DrawRightEdge(backend, identity, colors[ui::kSeam]);
}

// Pill with the caption right-aligned before a chevron at its right end. The caller has already
// checked that the rectangle is not empty.
void MainWindow::PaintSideExpandAffordance(ui::IDrawingBackend& backend, const RECT& pill) {
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const ui::ThemeColors& colors = theme.colors;
  const bool hovered = (hoverState_ & kSideExpandHover) != 0;
  const ui::ColorWord color = colors[hovered ? ui::kText : ui::kSecondaryText];
  backend.FillRectSolid(pill, colors[ui::kSurface]);
  if (hovered) backend.ApplyHoverWash(pill, 0xFFFFFF, colors.HoverAlpha());
  DrawLeftEdge(backend, pill, colors[ui::kSeam]);
  const int pad = theme.Dpi(10);
  const RECT box{pill.left + pad, pill.top, std::max(pill.right - pad, pill.left + pad),
                 pill.bottom};
  const int icon = theme.Dpi(16);
  const int cy = (box.top + box.bottom) / 2;
  // The bottom is the top plus icon rather than cy + icon / 2, so an odd size keeps its full
  // height: 15 gives cy - 7 to cy + 8.
  const RECT glyphBox{box.right - icon, cy - icon / 2, box.right, cy - icon / 2 + icon};
  DrawIconOrGlyph(backend, kChevronLeftIcon, box.right - icon / 2, cy + theme.Dpi(1), icon,
                  kChevronLeftGlyph, glyphBox, color);
  backend.DrawTextUtf8(kSideExpandCaption,
                       RECT{box.left, box.top, box.right - icon - theme.Dpi(6), box.bottom},
                       kSingleLine | DT_RIGHT, color, ui::BackendFontRole::kBody, false);
}

// Draws one whole frame. Order matters throughout: presentations, then measurement, then the final
// layout, then drawing from back to front.
void MainWindow::PaintShellInto(ui::IDrawingBackend& backend, const RECT& client) {
  // On an unsupported version nothing else runs: the paint counter, the ribbons and the stored
  // affordance rectangles stay as they were.
  if (!reaperVersionSupported_) {
    PaintUnsupportedReaperScreen(backend, client);
    return;
  }
  ++shellPaintCount_;
  // Painting only reads the model: what it indexes of the whole model is kept for the next paint
  // until the revision moves.
  const ModelReadScope still(model_, ModelRevisionForPaint());
  // Recording the index returned here lets the nested ModelRevisionForPaint call, and the next
  // paint, recognise it as the one already seen.
  paintedIndex_ = IndexEveryEvent(model_);
  const ui::ThemeManager& theme = ui::ThemeManager::Get();
  const ui::ThemeColors& colors = theme.colors;
  const int dpi = theme.GetDpi();
  const int row = theme.Dpi(kShellRibbonRowHeight);
  const int button = theme.Dpi(kShellAffordanceButtonWidth);
  const bool navigatorCollapsed = IsNavigatorCollapsed();
  const bool sideCollapsed = IsSidePaneCollapsed();
  // Must precede the compact layout below, which reads the full width that this call stores when
  // the navigator is collapsed.
  const int identityWidth = MeasureNavigatorExpandIdentityWidth(&backend);

  UpdateRibbonPresentations();

  // First pass: one ribbon row each, to decide whether the identity needs a row of its own.
  const ShellRects first = BuildShellRects(client, layout_, navigatorAnimation_.widthFraction,
                                           sideAnimation_.widthFraction, dpi, row, row);
  const int sidePill = MeasureSideExpandPillWidth(&backend);
  MainRibbonShellLayout ribbonLayout = BuildMainRibbonShellLayout(
      first, dpi, navigatorCollapsed, sideCollapsed, identityWidth, sidePill, false);
  // Decided afresh on each paint from the uncompacted layout, so the identity returns to the
  // shared row once the window is wide enough again.
  navigatorExpandCompact_ = 0;
  // Compact mode is chosen when the collapsed navigator's identity leaves the pill row less than
  // its minimum. With 180 pixels left and a minimum of 220, the identity moves to its own row.
  if (navigatorCollapsed && IsRectNonEmpty(ribbonLayout.navigatorExpand) &&
      Width(ribbonLayout.pillRow) < mainRibbon_.MeasurePillRowMinWidth(backend, dpi)) {
    navigatorExpandCompact_ = 1;
    ribbonLayout = BuildMainRibbonShellLayout(first, dpi, navigatorCollapsed, sideCollapsed,
                                              navigatorExpandFullWidth_, sidePill, true);
  }
  const bool compact = navigatorExpandCompact_ != 0;
  const int boundsWidth = Width(ribbonLayout.ribbonBounds);
  // The ribbon is measured at the width it will really get, as wrapping can depend on it; compact
  // mode adds the identity's row on top. With no width to measure, a single row is assumed.
  const int mainHeight =
      boundsWidth > 0 ? mainRibbon_.MeasureHeight(backend, boundsWidth, dpi) + (compact ? row : 0)
                      : row;
  // The side ribbon is measured only once its fade is complete; until then it keeps one row. The
  // width subtracts the collapse button and a pixel on each side, matching the bounds set below:
  // 300 wide with a button of 24 leaves 274.
  const int sideHeight =
      IsRectNonEmpty(first.sideRibbon) && std::fabs(sideAnimation_.fadeFraction - 1.0f) <= 0.001f
          ? sideRibbon_.MeasureHeight(backend, Width(first.sideRibbon) - button - 2, dpi)
          : row;
  // Second pass: the same inputs with the measured heights, which moves everything that sits below
  // the ribbons. All drawing from here on uses these rectangles.
  const ShellRects rects =
      BuildShellRects(client, layout_, navigatorAnimation_.widthFraction,
                      sideAnimation_.widthFraction, dpi, mainHeight, sideHeight);

  ResetMainShellRects();
  const ui::ColorWord background = colors[ui::kWindowBackground];
  const float sideFade = sideAnimation_.fadeFraction;
  // The background goes down first over the whole client, as the panes drawn on top may not cover
  // it all, notably while a column is sliding.
  backend.FillRectSolid(client, background);
  backend.FillRectSolid(rects.mainArea, colors[ui::kSurface]);
  backend.DrawRectOutline(rects.mainArea, colors[ui::kStrongSeam], 1);
  if (IsRectNonEmpty(rects.sidePane)) {
    backend.FillRectSolid(rects.sidePane, Blend(background, colors[ui::kSurface], sideFade));
    backend.DrawRectOutline(rects.sidePane, Blend(background, colors[ui::kStrongSeam], sideFade),
                            1);
  }
  if (IsRectNonEmpty(rects.statusBar)) {
    backend.FillRectSolid(rects.statusBar, colors[ui::kRaisedSurface]);
    backend.DrawLine(rects.statusBar.left, rects.statusBar.top, rects.statusBar.right - 1,
                     rects.statusBar.top, colors[ui::kStrongSeam], 1);
  }
  backend.DrawLine(rects.mainRibbon.left, rects.mainRibbon.bottom - 1, rects.mainRibbon.right - 1,
                   rects.mainRibbon.bottom - 1, colors[ui::kStrongSeam], 1);

  if (IsRectNonEmpty(rects.sideRibbon)) {
    const RECT& r = rects.sideRibbon;
    backend.DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1,
                     Blend(background, colors[ui::kStrongSeam], sideFade), 1);
    const RECT collapse = BuildSideCollapseButtonRect(r, dpi);
    if (IsRectNonEmpty(collapse)) {
      const bool hovered = (hoverState_ & kSideCollapseHover) != 0;
      backend.FillRectSolid(collapse, Blend(background, colors[ui::kSurface], sideFade));
      if (hovered) backend.ApplyHoverWash(collapse, 0xFFFFFF, colors.HoverAlpha());
      DrawLeftEdge(backend, collapse, Blend(background, colors[ui::kSeam], sideFade));
      DrawIconOrGlyph(
          backend, kChevronRightIcon, (collapse.left + collapse.right) / 2,
          (collapse.top + collapse.bottom) / 2 + theme.Dpi(1), theme.Dpi(16), kChevronRightGlyph,
          collapse, Blend(background, colors[hovered ? ui::kText : ui::kSecondaryText], sideFade));
    }
    const RECT bounds{r.left + 1, r.top + 1, r.right - 1 - button, r.bottom};
    if (IsRectNonEmpty(bounds)) {
      // The side ribbon's pill row spans its full bounds, unlike the main ribbon, whose pill row
      // may have to share its line with the expand affordances.
      sideRibbon_.SetBounds(bounds);
      sideRibbon_.SetPillRowBounds(bounds);
      sideRibbon_.Paint(backend, dpi);
    } else {
      sideRibbon_.Clear();
    }
  } else {
    // A ribbon with no room is cleared rather than merely skipped, so that it does not keep its
    // state from an earlier paint.
    sideRibbon_.Clear();
  }

  // Rebuilt from the final rectangles, since the earlier layout was based on one-row ribbons. The
  // compact choice is carried over, not decided again, so the heights already measured still fit.
  const MainRibbonShellLayout layout = BuildMainRibbonShellLayout(
      rects, dpi, navigatorCollapsed, sideCollapsed,
      compact ? navigatorExpandFullWidth_ : identityWidth, sidePill, compact);
  if (IsRectNonEmpty(layout.navigatorExpand)) PaintNavigatorExpandAffordance(backend, layout);
  if (IsRectNonEmpty(layout.sideExpand)) PaintSideExpandAffordance(backend, layout.sideExpand);
  if (IsRectNonEmpty(layout.pillRow)) {
    // Seam between the identity's own row and the ribbon under it, drawn one pixel above the
    // ribbon's bounds.
    if (compact) {
      const int y = layout.ribbonBounds.top - 1;
      backend.DrawLine(rects.mainRibbon.left, y, rects.mainRibbon.right - 1, y, colors[ui::kSeam],
                       1);
    }
    mainRibbon_.SetBounds(layout.ribbonBounds);
    mainRibbon_.SetPillRowBounds(layout.pillRow);
    mainRibbon_.Paint(backend, dpi);
  } else {
    mainRibbon_.Clear();
  }

  // Both containers get their rectangles even when the side ones are empty, so the side container
  // learns that it has no room although its paint is skipped below.
  centerContainer_.SetLayout(rects.mainView, rects.mainTabStrip, dpi);
  sideContainer_.SetLayout(rects.sideView, rects.sideTabStrip, dpi);
  if (navigator_.RowCount() > 0) {
    navigator_.Paint(backend, rects.navigator, colors, dpi);
  } else if (IsRectNonEmpty(rects.navigator)) {
    PaintEmptyNavigatorCard(backend, rects.navigator);
  }
  centerContainer_.Paint(backend, colors, dpi);
  if (IsRectNonEmpty(rects.sideView) || IsRectNonEmpty(rects.sideTabStrip)) {
    sideContainer_.Paint(backend, colors, dpi);
  }
  // Runs after the compact flag and the stored widths are settled for this frame, so the
  // rectangles kept in the members follow the same mode as what was drawn.
  ResolveCurrentMainShellAffordanceRects(navigatorCollapseButton_, sideCollapseButton_,
                                         navigatorExpand_, sideExpand_, &backend);
  PaintPublicStatusBar(backend, rects.statusBar);
  // Popovers come last so that they lie over the panes and the status bar.
  popoverManager_.Paint(backend);
}

}  // namespace vlt3
