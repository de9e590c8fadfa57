#include "ui/arrange_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_shell.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/gfx/png_io.h"
#include "platform/winapi/winapi.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "ui/theme_manager.h"
#include "ui_windowing_fixture.h"

namespace vlt3::ui {
namespace {

using test::RgbAt;

constexpr int kArrangeWidth = 1200;
constexpr int kArrangeHeight = 400;
constexpr int kTrackColor = 0x3399FF;

// Three REAPER tracks with set lanes, an arrange view of 0-60 s over 1200 px, and a show whose
// events are drawn by the overlay; the drawer's commit goes through the real state commit.
class ArrangeDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host hands SWELL over as REAPER does on Linux.
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    ASSERT_TRUE(winapi::IsBound());
    ThemeManager::Get().ResetForTesting();
    ThemeManager::Get().InitDpi(nullptr);
    reaper::InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ArrangeDrawer::InitAPI(host_.Info());

    host::HostProject* project = host_.CurrentProject();
    const int tops[] = {0, 100, 220};
    const int heights[] = {100, 120, 100};
    for (int i = 0; i < 3; ++i) {
      host::HostTrack* track = host_.AddTrack(project, "T" + std::to_string(i + 1));
      track->laneTop = tops[i];
      track->laneHeight = heights[i];
      guids_.push_back(GuidText(track));
    }
    project->arrangeViewStart = 0;
    project->arrangeViewEnd = 60;
    arrange_ = Windows().ArrangeWindow();
    SetWindowPos(arrange_, nullptr, 0, 0, kArrangeWidth, kArrangeHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    model_ = ShowProject::CreateEmpty();
    model_.display_profiles.front().projectionMode = EventProjectionMode::kNone;
    model_.display_profiles.front().overlayLabelFields = kEventTextToken;
    Timecode timecode;
    timecode.id = "tc-1";
    timecode.name = "Act One";
    timecode.offsetSeconds = 0;
    timecode.endSeconds = 60;
    timecode.manualBounds = true;
    TimecodeTrack bound;
    bound.id = "tr-b";
    bound.name = "Bound";
    bound.color = kTrackColor;
    bound.reaperTrackGuid = guids_[1];
    bound.events = {MakeEvent("ev-1", 10, "Go"), MakeEvent("ev-2", 20, "Goto"),
                    MakeEvent("ev-3", 45.0, "Temp"), MakeEvent("ev-4", 45.01, "Swap"),
                    MakeEvent("ev-5", 58.5, "Flash")};
    TimecodeTrack star;
    star.id = "tr-s";
    star.reaperTrackGuid = "*";
    star.events = {MakeEvent("ev-9", 30, "Black")};
    timecode.tracks = {bound, star};
    model_.timecodes.push_back(timecode);
    ASSERT_TRUE(reaper::CommitProjectStateChange(model_, "VLT3: Set up", nullptr));
    undoBase_ = host_.CurrentProject()->undo.size();

    drawer_.SetModel(&model_);
    drawer_.SetCommitMoveCallback([this](const char* label) {
      ++commits_;
      std::string message;
      EXPECT_TRUE(reaper::CommitProjectStateChange(model_, label, nullptr, &message)) << message;
    });
    drawer_.SetBeginDragCallback([this](std::string*) {
      ++begins_;
      return true;
    });
    drawer_.SetEndDragCallback([this] { ++ends_; });
    drawer_.SetSelectionChangedCallback([this] { ++selectionChanges_; });
    drawer_.SetEnabled(true);
    ASSERT_TRUE(drawer_.IsAttached());
  }
  void TearDown() override {
    drawer_.SetEnabled(false);
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    reaper::InitAPI(nullptr);
    ArrangeDrawer::InitAPI(nullptr);
    ThemeManager::Get().ResetForTesting();
    SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr);
  }

  static Event MakeEvent(const char* id, double position, const char* token) {
    Event event;
    event.id = id;
    event.positionSeconds = position;
    event.token = token;
    return event;
  }
  std::string GuidText(host::HostTrack* track) {
    auto getGuid = reinterpret_cast<GUID* (*)(MediaTrack*)>(host_.GetFunc("GetTrackGUID"));
    auto toText = reinterpret_cast<void (*)(const GUID*, char*)>(host_.GetFunc("guidToString"));
    char text[64] = {};
    toText(getGuid(host::Host::Handle(track)), text);
    return text;
  }
  windowing::WindowSystem& Windows() { return host_.Windows(); }
  POINT Screen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(arrange_, &p);
    return p;
  }
  const ArrangeEventLayoutItem* Item(const std::string& id) {
    for (const ArrangeEventLayoutItem& item : drawer_.Cache().items) {
      if (item.eventId == id) return &item;
    }
    return nullptr;
  }
  double Position(const char* id) { return FindEvent(model_, id)->positionSeconds; }
  std::vector<std::string> NewUndoLabels() {
    std::vector<std::string> labels;
    const auto& undo = host_.CurrentProject()->undo;
    for (size_t i = undoBase_; i < undo.size(); ++i) labels.push_back(undo[i].description);
    return labels;
  }
  void Capture(LICE_MemBitmap* shot) {
    InvalidateRect(arrange_, nullptr, FALSE);
    Windows().PaintInvalidWindows();
    ASSERT_TRUE(Windows().TryCapture(arrange_, shot));
  }

  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 11}};
  std::vector<std::string> guids_;
  HWND arrange_ = nullptr;
  ShowProject model_;
  ArrangeDrawer drawer_;
  size_t undoBase_ = 0;
  int commits_ = 0;
  int begins_ = 0;
  int ends_ = 0;
  int selectionChanges_ = 0;
};

TEST_F(ArrangeDrawerTest, DrawsMarkersOnTheirLanesWithGroupsLabelsAndBounds) {
  SetSingleSelectedEvent(model_, "ev-2");
  drawer_.Invalidate();
  LICE_MemBitmap shot;
  Capture(&shot);
  ASSERT_TRUE(drawer_.Cache().valid);

  const ArrangeEventLayoutItem* first = Item("ev-1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->x, 200);
  EXPECT_EQ(first->laneTrackIndex, 1);
  EXPECT_EQ(first->lineTop, 102);
  EXPECT_EQ(first->lineBottom, 218);
  const ArrangeEventLayoutItem* star = Item("ev-9");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->laneTrackIndex, 0);  // the topmost lane
  EXPECT_EQ(star->x, 600);
  const ArrangeEventLayoutItem* a = Item("ev-3");
  const ArrangeEventLayoutItem* b = Item("ev-4");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->visible);
  EXPECT_FALSE(b->visible);
  EXPECT_EQ(a->labelText, "2 events");
  EXPECT_EQ(a->secondaryText, "Temp");
  const ArrangeEventLayoutItem* edge = Item("ev-5");
  ASSERT_NE(edge, nullptr);
  EXPECT_LT(edge->labelRight, edge->x);  // flipped to the left of its line

  // Pixels: the line in the track colour, the selected diamond, the manual bound.
  EXPECT_EQ(RgbAt(shot, 200, 150), static_cast<unsigned>(kTrackColor));
  EXPECT_EQ(RgbAt(shot, 400 + 3, 160), static_cast<unsigned>(kTrackColor));  // inside the diamond
  EXPECT_EQ(RgbAt(shot, 1, 50), MakeColor(245, 245, 245));
  ASSERT_EQ(drawer_.Cache().bounds.size(), 1u);
  EXPECT_EQ(drawer_.Cache().bounds[0].name, "Act One");
  EXPECT_FALSE(IsRectEmpty(drawer_.Cache().bounds[0].label));
  EXPECT_EQ(drawer_.Cache().bounds[0].endLine.right, 1200);
  // Away from every marker REAPER's own background stays.
  EXPECT_NE(RgbAt(shot, 300, 380), static_cast<unsigned>(kTrackColor));
  const std::string path = std::string(VLT3_UI_OUTPUT_DIR) + "/arrange_overlay.png";
  EXPECT_TRUE(gfx::WritePngFile(path, shot).ok);
}

TEST_F(ArrangeDrawerTest, CacheIsKeptAndRebuiltAsTheViewChanges) {
  LICE_MemBitmap shot;
  Capture(&shot);
  const int builds = drawer_.CacheBuildCount();
  drawer_.SetModel(&model_);
  Capture(&shot);
  EXPECT_EQ(drawer_.CacheBuildCount(), builds);
  // Scrolling by less than a microsecond keeps the cache.
  host_.CurrentProject()->arrangeViewStart += 5e-7;
  host_.CurrentProject()->arrangeViewEnd += 5e-7;
  Capture(&shot);
  EXPECT_EQ(drawer_.CacheBuildCount(), builds);
  // Resizing a REAPER track rebuilds it.
  host_.CurrentProject()->tracks[1]->laneHeight = 90;
  Capture(&shot);
  EXPECT_EQ(drawer_.CacheBuildCount(), builds + 1);
  EXPECT_EQ(Item("ev-1")->lineBottom, 100 + 90 - 2);
  ShowProject other = model_;
  drawer_.SetModel(&other);
  Capture(&shot);
  EXPECT_EQ(drawer_.CacheBuildCount(), builds + 2);
  drawer_.SetModel(&model_);
}

// Zoomed in to 100 us over the view, half a microsecond is six pixels: the markers follow it.
TEST_F(ArrangeDrawerTest, CacheFollowsAScrollOfAFewPixelsAtDeepZoom) {
  host_.CurrentProject()->arrangeViewStart = 10.0 - 5e-5;
  host_.CurrentProject()->arrangeViewEnd = 10.0 + 5e-5;
  LICE_MemBitmap shot;
  Capture(&shot);
  ASSERT_EQ(Item("ev-1")->x, 600);
  host_.CurrentProject()->arrangeViewStart += 5e-7;
  host_.CurrentProject()->arrangeViewEnd += 5e-7;
  Capture(&shot);
  EXPECT_EQ(Item("ev-1")->x, 594);
  EXPECT_EQ(RgbAt(shot, 594, 150), static_cast<unsigned>(kTrackColor));
  EXPECT_EQ(drawer_.HitTestOverlay(arrange_, 586, 150).eventId, "ev-1");
}

TEST_F(ArrangeDrawerTest, LaneNumbersFromReaperAreCheckedBeforeUse) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  host_.CurrentProject()->tracks[0]->laneTop = kNan;
  host_.CurrentProject()->tracks[2]->laneHeight = 1e12;
  const auto extents = drawer_.BuildTrackExtents(3);
  ASSERT_EQ(extents.size(), 3u);
  EXPECT_FALSE(IsUsableArrangeTrackExtent(extents[0]));
  EXPECT_EQ(extents[2].height, std::numeric_limits<int>::max());
  const auto visible = drawer_.BuildOverlayTrackExtents(3, kArrangeHeight);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].trackIndex, 1);
  // "*" now finds the topmost usable lane.
  LICE_MemBitmap shot;
  drawer_.Invalidate();
  Capture(&shot);
  EXPECT_EQ(Item("ev-9")->laneTrackIndex, 1);
}

TEST_F(ArrangeDrawerTest, MouseDragCommitsOneUndoPoint) {
  SetSingleSelectedEvent(model_, "ev-1");
  AddSelectedEvent(model_, "ev-2");
  drawer_.Invalidate();
  LICE_MemBitmap shot;
  Capture(&shot);
  // Grab ev-1 two pixels right of its line and move 100 px (5 s) to the right.
  ASSERT_TRUE(Windows().Drag(Screen(202, 150), Screen(302, 150)).ok);
  EXPECT_FALSE(drawer_.IsDragging());
  EXPECT_DOUBLE_EQ(Position("ev-1"), 15.0);
  EXPECT_DOUBLE_EQ(Position("ev-2"), 25.0);
  EXPECT_EQ(commits_, 1);
  EXPECT_EQ(begins_, 1);
  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(NewUndoLabels(), std::vector<std::string>{"VLT3: Move events"});
  ShowProject stored;
  std::string status;
  ASSERT_TRUE(ProjectStateStore::Load(nullptr, stored, status)) << status;
  EXPECT_DOUBLE_EQ(FindEvent(stored, "ev-2")->positionSeconds, 25.0);
  EXPECT_EQ(Windows().GetCapture(), nullptr);
}

// An event between two pixels keeps its place under the pointer: a press with a purely vertical
// wiggle moves nothing, and a drag moves it by the pointer's distance, not onto a pixel's time.
TEST_F(ArrangeDrawerTest, DragKeepsTheEventsPlaceBetweenPixels) {
  struct Case {
    double viewEnd;   // 0.05 or 0.5 s per pixel
    double position;  // off the pixel grid
    int x;            // the event's pixel
    int dragBy;
    double expected;
  };
  const Case cases[] = {
      {60, 10.02, 200, 0, 10.02},
      {60, 10.02, 200, 100, 15.02},
      {600, 10.2, 20, 0, 10.2},
      {600, 10.2, 20, 10, 15.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewEnd << " / " << c.dragBy);
    host_.CurrentProject()->arrangeViewEnd = c.viewEnd;
    model_.timecodes[0].tracks[0].events[0].positionSeconds = c.position;
    commits_ = 0;
    drawer_.Invalidate();
    LICE_MemBitmap shot;
    Capture(&shot);
    ASSERT_EQ(Item("ev-1")->x, c.x);
    SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 150));
    ASSERT_TRUE(drawer_.IsDragging());
    SendMessage(arrange_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + c.dragBy, 160));
    SendMessage(arrange_, WM_LBUTTONUP, 0, MAKELPARAM(c.x + c.dragBy, 160));
    EXPECT_NEAR(Position("ev-1"), c.expected, 1e-9);
    EXPECT_EQ(commits_, c.dragBy != 0 ? 1 : 0);
  }
}

TEST_F(ArrangeDrawerTest, DisablingMidDragRestoresTheMovedEvents) {
  LICE_MemBitmap shot;
  Capture(&shot);
  SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  ASSERT_TRUE(drawer_.IsDragging());
  EXPECT_EQ(GetSelectedEventIds(model_).count("ev-1"), 1u);
  SendMessage(arrange_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 150));
  EXPECT_DOUBLE_EQ(Position("ev-1"), 35.0);
  drawer_.SetEnabled(false);
  EXPECT_FALSE(drawer_.IsDragging());
  EXPECT_DOUBLE_EQ(Position("ev-1"), 10.0);
  EXPECT_DOUBLE_EQ(model_.timecodes[0].endSeconds, 60.0);
  EXPECT_EQ(commits_, 0);
  EXPECT_EQ(ends_, 1);
  EXPECT_TRUE(NewUndoLabels().empty());
}

// A drag that leaves a REAPER region the timecode holds re-homes the event while it moves; ended
// without a commit, the whole show is as it was before the button went down.
TEST_F(ArrangeDrawerTest, DragEndedWithoutCommitLeavesTheShowAsItWas) {
  NativeMarkerRegion region;
  region.id = "nr-1";
  region.kind = NativeMarkerRegionKind::kRegion;
  region.startSeconds = 5;
  region.endSeconds = 15;
  model_.native_marker_regions.push_back(region);
  model_.timecodes[0].markerRegionMemberships.push_back({"nr-1"});
  model_.timecodes[0].tracks[0].events[0].nativeRegionId = "nr-1";
  const std::string before = ProjectStateCodec::Serialize(model_);
  LICE_MemBitmap shot;
  Capture(&shot);
  SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  ASSERT_TRUE(drawer_.IsDragging());
  SendMessage(arrange_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 150));
  ASSERT_DOUBLE_EQ(Position("ev-1"), 35.0);
  drawer_.SetEnabled(false);
  EXPECT_FALSE(drawer_.IsDragging());
  EXPECT_EQ(ProjectStateCodec::Serialize(model_), before);
  EXPECT_EQ(FindEvent(model_, "ev-1")->nativeRegionId, "nr-1");
  EXPECT_EQ(commits_, 0);
}

// SWELL sends no WM_MOUSELEAVE: the overlay sees the pointer leave by looking where it is.
TEST_F(ArrangeDrawerTest, MarkerIsNoLongerDrawnHoveredOnceTheMouseLeaves) {
  LICE_MemBitmap shot;
  Capture(&shot);
  Windows().MoveMouse(Screen(201, 150));
  Capture(&shot);
  ASSERT_TRUE(Item("ev-1")->hovered);
  Windows().Advance(500);  // still over it
  EXPECT_TRUE(Item("ev-1")->hovered);
  const POINT outside = Screen(201, kArrangeHeight + 20);
  ASSERT_NE(Windows().WindowAtPoint(outside), arrange_);
  Windows().MoveMouse(outside);
  Windows().Advance(500);
  Capture(&shot);
  EXPECT_FALSE(Item("ev-1")->hovered);
  EXPECT_EQ(RgbAt(shot, 200, 150), static_cast<unsigned>(kTrackColor));
  // Coming back over empty ground changes nothing.
  Windows().MoveMouse(Screen(300, 380));
  Capture(&shot);
  EXPECT_FALSE(Item("ev-1")->hovered);
}

TEST_F(ArrangeDrawerTest, EndDragWithoutLabelReleasesTheEditOnly) {
  LICE_MemBitmap shot;
  Capture(&shot);
  SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  ASSERT_TRUE(drawer_.IsDragging());
  drawer_.EndDrag(nullptr, false);
  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(commits_, 0);
  // A refused begin starts no drag.
  drawer_.SetBeginDragCallback([](std::string* message) {
    *message = "The console is editing";
    return false;
  });
  SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  EXPECT_FALSE(drawer_.IsDragging());
}

TEST_F(ArrangeDrawerTest, ControlAndShiftClicksSelectWithoutDragging) {
  LICE_MemBitmap shot;
  Capture(&shot);
  // Through the host, as SWELL delivers clicks: no modifier bits, the keys held while clicking.
  const windowing::Modifiers control{false, true, false};
  const windowing::Modifiers shift{true, false, false};
  Windows().Click(Screen(200, 150), windowing::MouseButton::kLeft, false);
  Windows().Click(Screen(400, 150), windowing::MouseButton::kLeft, false, control);
  EXPECT_FALSE(drawer_.IsDragging());
  EXPECT_EQ(GetSelectedEventIds(model_), (SelectionIdSet{"ev-1", "ev-2"}));
  Windows().Click(Screen(200, 150), windowing::MouseButton::kLeft, false, control);
  EXPECT_EQ(GetSelectedEventIds(model_), (SelectionIdSet{"ev-2"}));
  Windows().Click(Screen(1170, 150), windowing::MouseButton::kLeft, false, shift);
  EXPECT_FALSE(drawer_.IsDragging());
  EXPECT_EQ(GetSelectedEventIds(model_).count("ev-2"), 1u);
  EXPECT_EQ(GetSelectedEventIds(model_).count("ev-5"), 1u);
  EXPECT_EQ(model_.selection.FocusedSurface(), SelectionFocusedSurface::kArrangeView);
  EXPECT_GE(selectionChanges_, 3);
  EXPECT_EQ(commits_, 0);
}

TEST_F(ArrangeDrawerTest, DeleteEventFromTheContextMenu) {
  std::vector<std::string> deleted;
  drawer_.SetDeleteEventCallback([&](const std::string& track, const std::string& event) {
    deleted.push_back(track + "/" + event);
    EXPECT_EQ(GetSelectedEventIds(model_), SelectionIdSet{event});
  });
  LICE_MemBitmap shot;
  Capture(&shot);
  Windows().QueueMenuAnswer(kArrangeDeleteEventCommand);
  Windows().Click(Screen(400, 150), windowing::MouseButton::kRight, false);
  ASSERT_EQ(Windows().ShownMenus().size(), 1u);
  EXPECT_EQ(Windows().ShownMenus()[0].items[0].text, "Delete Event");
  EXPECT_EQ(deleted, std::vector<std::string>{"tr-b/ev-2"});
  EXPECT_EQ(model_.selection.FocusedSurface(), SelectionFocusedSurface::kArrangeView);
  // Away from a marker REAPER keeps its own right click.
  Windows().Click(Screen(300, 380), windowing::MouseButton::kRight, false);
  EXPECT_EQ(deleted.size(), 1u);
}

TEST_F(ArrangeDrawerTest, NativeProjectionDrawsOnlyTheBounds) {
  model_.display_profiles.front().projectionMode = EventProjectionMode::kMarkersAndRegions;
  model_.timecodes[0].manualBounds = false;
  drawer_.Invalidate();
  LICE_MemBitmap shot;
  Capture(&shot);
  EXPECT_TRUE(drawer_.Cache().items.empty());
  ASSERT_EQ(drawer_.Cache().bounds.size(), 1u);
  EXPECT_TRUE(drawer_.Cache().bounds[0].name.empty());
  EXPECT_EQ(drawer_.Cache().bounds[0].startLine.right - drawer_.Cache().bounds[0].startLine.left,
            1);
  // A timecode that ends before the view start draws none.
  host_.CurrentProject()->arrangeViewStart = 61;
  host_.CurrentProject()->arrangeViewEnd = 121;
  Capture(&shot);
  EXPECT_TRUE(drawer_.Cache().bounds.empty());
}

TEST_F(ArrangeDrawerTest, ShellCommandsSetTheViewAndTheLanes) {
  std::ostringstream out, err;
  host::CommandShell shell(host_, out, err);
  ASSERT_TRUE(shell.Execute("arrange-view 10 70", 1)) << err.str();
  ASSERT_TRUE(shell.Execute("track-lane 2 40 80", 2)) << err.str();
  EXPECT_FALSE(shell.Execute("arrange-view 5 5", 3));
  EXPECT_FALSE(shell.Execute("track-lane 9 0 10", 4));
  EXPECT_NE(out.str().find("arrange-view 10 70"), std::string::npos);
  EXPECT_NE(out.str().find("track-lane 2 40 80"), std::string::npos);
  LICE_MemBitmap shot;
  Capture(&shot);
  EXPECT_EQ(Item("ev-1")->x, 0);  // 10 s is the new left edge
  EXPECT_EQ(Item("ev-2")->x, 200);
  EXPECT_EQ(Item("ev-2")->lineTop, 42);
  ASSERT_TRUE(shell.Execute("track-lane 2 default", 5));
  EXPECT_NE(out.str().find("track-lane 2 default"), std::string::npos);
}

// REAPER's arrange view sits right of its track panel, away from the screen's left edge: the
// view's times are those of its own screen span, so a marker, its menu and a drag's result
// follow the arrange view's pixels.
TEST_F(ArrangeDrawerTest, ArrangeAwayFromTheScreenEdgeKeepsItsTimes) {
  SetWindowPos(arrange_, nullptr, 300, 0, kArrangeWidth, kArrangeHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(Screen(0, 0).x, 300);
  LICE_MemBitmap shot;
  Capture(&shot);
  ASSERT_NE(Item("ev-1"), nullptr);
  EXPECT_EQ(Item("ev-1")->x, 200);
  EXPECT_EQ(RgbAt(shot, 200, 150), static_cast<unsigned>(kTrackColor));
  Windows().QueueMenuAnswer(0);
  Windows().Click(Screen(400, 150), windowing::MouseButton::kRight, false);
  ASSERT_EQ(Windows().ShownMenus().size(), 1u);
  EXPECT_EQ(Windows().ShownMenus()[0].at.x, Screen(400, 150).x);
  ASSERT_TRUE(Windows().Drag(Screen(200, 150), Screen(300, 150)).ok);
  EXPECT_DOUBLE_EQ(Position("ev-1"), 15.0);
}

// Painting and hovering only read the show: one that lacks its defaults (no display profile, no
// project name) keeps lacking them, and gets its bounds drawn without markers.
TEST_F(ArrangeDrawerTest, PaintingAndHoveringLeaveAShowWithoutDefaultsAsItIs) {
  ShowProject bare = model_;
  bare.display_profiles.clear();
  bare.active_display_profile_id.clear();
  bare.project_name.clear();
  const std::string before = ProjectStateCodec::Serialize(bare);
  drawer_.SetModel(&bare);
  LICE_MemBitmap shot;
  Capture(&shot);
  SendMessage(arrange_, WM_MOUSEMOVE, 0, MAKELPARAM(201, 150));
  Capture(&shot);
  EXPECT_TRUE(bare.display_profiles.empty());
  EXPECT_TRUE(bare.active_display_profile_id.empty());
  EXPECT_TRUE(bare.project_name.empty());
  EXPECT_EQ(ProjectStateCodec::Serialize(bare), before);
  EXPECT_EQ(drawer_.Cache().bounds.size(), 1u);
  EXPECT_TRUE(drawer_.Cache().items.empty());
  drawer_.SetModel(&model_);
}

// REAPER paints its whole arrange view before the overlay goes on top, so labels drawn at another
// scale or a marker that moved leave nothing behind in the next picture.
TEST_F(ArrangeDrawerTest, RepaintShowsNothingOfEarlierMarkers) {
  LICE_MemBitmap first;
  Capture(&first);
  for (int percent : {200, 100}) {
    ThemeManager::Get().SetUserScalePercent(percent, false);
    ThemeManager::Get().InitDpi(nullptr);
    LICE_MemBitmap shot;
    Capture(&shot);
  }
  LICE_MemBitmap shot;
  Capture(&shot);
  ASSERT_EQ(shot.getWidth(), first.getWidth());
  int differing = 0;
  for (int y = 0; y < shot.getHeight(); ++y) {
    for (int x = 0; x < shot.getWidth(); ++x) differing += RgbAt(shot, x, y) != RgbAt(first, x, y);
  }
  EXPECT_EQ(differing, 0);

  const unsigned ground = RgbAt(shot, 300, 380);
  ASSERT_EQ(RgbAt(shot, 200, 150), static_cast<unsigned>(kTrackColor));
  SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  SendMessage(arrange_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 150));
  SendMessage(arrange_, WM_LBUTTONUP, 0, MAKELPARAM(300, 150));
  ASSERT_DOUBLE_EQ(Position("ev-1"), 15.0);
  Capture(&shot);
  EXPECT_EQ(RgbAt(shot, 300, 150), static_cast<unsigned>(kTrackColor));
  EXPECT_EQ(RgbAt(shot, 200, 150), ground);
}

// Under REAPER's project time offset the markers and bounds sit at their view times, and a drag
// writes the event's position back in its timecode's own time.
TEST_F(ArrangeDrawerTest, ProjectTimeOffsetPlacesAndDragsInViewTime) {
  struct Case {
    double projectOffset;
    double timecodeOffset;
    int x;           // ev-1 at 10 s into its timecode
    int startLineX;  // the timecode's start, never before the project's own start
  };
  const Case cases[] = {
      {3600, 3600, 200, 0},
      {3600, 3610, 400, 200},
      {3600, 3595, 100, 0},
      {-5, 0, 300, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projectOffset << " / " << c.timecodeOffset);
    host_.CurrentProject()->timeOffset = c.projectOffset;
    model_.timecodes[0].offsetSeconds = c.timecodeOffset;
    model_.timecodes[0].endSeconds = c.timecodeOffset + 60;
    model_.timecodes[0].tracks[0].events[0].positionSeconds = 10;
    drawer_.Invalidate();
    LICE_MemBitmap shot;
    Capture(&shot);
    ASSERT_NE(Item("ev-1"), nullptr);
    EXPECT_EQ(Item("ev-1")->x, c.x);
    EXPECT_EQ(RgbAt(shot, c.x, 150), static_cast<unsigned>(kTrackColor));
    ASSERT_EQ(drawer_.Cache().bounds.size(), 1u);
    EXPECT_EQ(drawer_.Cache().bounds[0].startLine.left, c.startLineX);
    SendMessage(arrange_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 150));
    SendMessage(arrange_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 100, 150));
    SendMessage(arrange_, WM_LBUTTONUP, 0, MAKELPARAM(c.x + 100, 150));
    EXPECT_NEAR(Position("ev-1"), 15.0, 1e-9);
  }
}

// Zoomed to half a femtosecond, an event one nanosecond in and a timecode starting within the
// microsecond of slack past the view both sit at the int limit of their pixels: their lines,
// bounds and the selected diamond are still drawn without wrapping around.
TEST_F(ArrangeDrawerTest, MarkersAndBoundsAtTheIntLimitOfTheirPixel) {
  host_.CurrentProject()->arrangeViewStart = 0;
  host_.CurrentProject()->arrangeViewEnd = 5e-16;
  model_.timecodes[0].tracks[0].events[0].positionSeconds = 1e-9;
  SetSingleSelectedEvent(model_, "ev-1");
  Timecode late = model_.timecodes[0];
  late.id = "tc-2";
  late.offsetSeconds = 5e-7;
  late.tracks.clear();
  model_.timecodes.push_back(late);
  drawer_.Invalidate();
  LICE_MemBitmap shot;
  Capture(&shot);
  ASSERT_NE(Item("ev-1"), nullptr);
  EXPECT_EQ(Item("ev-1")->x, std::numeric_limits<int>::max());
  ASSERT_EQ(drawer_.Cache().bounds.size(), 2u);
  for (const ArrangeDrawer::TimecodeBoundGeometry& bound : drawer_.Cache().bounds) {
    EXPECT_LE(bound.startLine.left, bound.startLine.right);
    EXPECT_LE(bound.endLine.left, bound.endLine.right);
  }
}

// At 200 % every overlay length doubles: lane insets, label rows, marker and bound widths, and
// the pixels painted follow the cached geometry.
TEST_F(ArrangeDrawerTest, OverlayScalesWithTheInterfaceDpi) {
  ThemeManager::Get().SetUserScalePercent(200, false);
  ThemeManager::Get().InitDpi(nullptr);
  ASSERT_EQ(ThemeManager::Get().GetDpi(), 192);
  SetSingleSelectedEvent(model_, "ev-2");
  drawer_.Invalidate();
  LICE_MemBitmap shot;
  Capture(&shot);
  ASSERT_EQ(drawer_.Cache().context.dpi, 192);
  const ArrangeEventLayoutItem* plain = Item("ev-1");
  const ArrangeEventLayoutItem* selected = Item("ev-2");
  ASSERT_TRUE(plain && selected);
  EXPECT_EQ(plain->lineTop, 100 + 4);
  EXPECT_EQ(plain->lineBottom, 220 - 4);
  EXPECT_EQ(plain->labelLeft, 200 + 10);
  EXPECT_EQ(plain->labelRight - plain->labelLeft, 360);
  EXPECT_EQ(plain->labelBottom - plain->labelTop, 60);
  // The lane holds one row of 60 px; ev-2's label would overlap ev-1's and is not placed.
  EXPECT_FALSE(selected->HasLabel());

  const auto line = [&](int x, int y) { return RgbAt(shot, x, y) == kTrackColor; };
  // A plain marker is two pixels wide, a selected one four, under the diamond and the labels.
  EXPECT_FALSE(line(198, 200));
  EXPECT_TRUE(line(199, 200));
  EXPECT_TRUE(line(200, 200));
  EXPECT_FALSE(line(201, 200));
  EXPECT_FALSE(line(397, 200));
  for (int x = 398; x < 402; ++x) EXPECT_TRUE(line(x, 200)) << x;
  EXPECT_FALSE(line(402, 200));
  // The manual bound's lines are six pixels wide.
  ASSERT_EQ(drawer_.Cache().bounds.size(), 1u);
  EXPECT_EQ(drawer_.Cache().bounds[0].startLine.right, 6);
  EXPECT_EQ(RgbAt(shot, 5, 300), MakeColor(245, 245, 245));
  EXPECT_NE(RgbAt(shot, 6, 300), MakeColor(245, 245, 245));
  EXPECT_EQ(drawer_.Cache().bounds[0].label.left, 16);
}

// REAPER repaints a strip of its arrange view (a play cursor, a closed menu) many times a second;
// the overlay goes back over that strip only, so labels elsewhere do not thicken with each paint.
TEST_F(ArrangeDrawerTest, PartialRepaintsLeaveTheRestOfThePictureAsItWas) {
  LICE_MemBitmap first;
  Capture(&first);
  for (int i = 0; i < 5; ++i) {
    const RECT strip{0, 0, 50, 50};
    InvalidateRect(arrange_, &strip, FALSE);
    Windows().PaintInvalidWindows();
  }
  LICE_MemBitmap shot;
  ASSERT_TRUE(Windows().TryCapture(arrange_, &shot));
  ASSERT_EQ(shot.getWidth(), first.getWidth());
  int differing = 0;
  for (int y = 0; y < shot.getHeight(); ++y) {
    for (int x = 0; x < shot.getWidth(); ++x) differing += RgbAt(shot, x, y) != RgbAt(first, x, y);
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace vlt3::ui
