// Geometry of the event overlay on REAPER's arrange view: time and pixel mapping, the visible
// track lanes, positioned event markers with stacked labels, and hit testing. Reads the model only.
#pragma once

#include <string>
#include <vector>

#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3 {

// A show track without a colour draws in this native colour word.
inline constexpr int kArrangeDefaultEventColor = 0xD7A849;

// One REAPER track lane: its index, "I_TCPY", "I_WNDH" and guidToString text.
struct ArrangeTrackExtent {
  int trackIndex = -1;
  int top = 0;
  int height = 0;
  std::string guid;
};

struct ArrangeEventLayoutOptions {
  double viewStart = 0.0;
  double viewEnd = 0.0;
  double projectStartOffset = 0.0;
  int width = 0;
  int bandTop = 0;
  int bandBottom = 0;
  int dpi = 96;
  const SelectionIdSet* selectedEventIds = nullptr;
  std::string hoveredEventId;
};

struct ArrangeEventLayoutItem {
  std::string timecodeId;
  std::string trackId;
  std::string eventId;
  double eventPosition = 0.0;
  double viewTime = 0.0;
  int laneTrackIndex = -1;
  int color = 0;
  int x = 0;
  int laneTop = 0;
  int laneBottom = 0;
  int innerTop = 0;
  int innerBottom = 0;
  int lineTop = 0;
  int lineBottom = 0;
  int labelLeft = 0;
  int labelTop = 0;
  int labelRight = 0;
  int labelBottom = 0;
  std::string labelText;
  std::string secondaryText;
  int groupCount = 1;
  bool visible = true;
  bool selected = false;
  bool hovered = false;

  bool HasLabel() const { return labelLeft < labelRight && labelTop < labelBottom; }
};

struct ArrangeEventLayoutWork {
  int eventsConsidered = 0;
  int eventsInRange = 0;
};

struct ArrangeEventHit {
  bool hit = false;
  std::string eventId;
  std::string trackId;
  double eventPosition = 0.0;
};

// The native colour word of a show track's 24-bit RGB colour (0 gives the default colour). The
// one place that knows the build's colour word order: identity where red sits in bits 16-23,
// red and blue swapped in a COLORREF build.
int ArrangeNativeColorFromTrackRgb(int rgb);

int ArrangeTimeToPixel(double time, double viewStart, double viewEnd, int width);
double ArrangePixelToTime(double x, double viewStart, double viewEnd, int width);
double ArrangeDraggedEventLocalPosition(int mouseX, int grabOffsetX, double viewStart,
                                        double viewEnd, int width, double timecodeOffset,
                                        double projectStartOffset);

// A lane is usable with a height of at least 1, unless it has a negative index and a GUID.
bool IsUsableArrangeTrackExtent(const ArrangeTrackExtent& extent);
std::vector<ArrangeTrackExtent> FilterVisibleArrangeTrackExtents(
    const std::vector<ArrangeTrackExtent>& extents, int viewHeight);

std::vector<ArrangeEventLayoutItem> BuildArrangeEventLayout(
    const ShowProject& project, const DisplayProfile& profile,
    const std::vector<ArrangeTrackExtent>& extents, const ArrangeEventLayoutOptions& options,
    ArrangeEventLayoutWork* work = nullptr);

ArrangeEventHit HitTestArrangeEventLayout(const std::vector<ArrangeEventLayoutItem>& items, int x,
                                          int y, int tolerance);

}  // namespace vlt3
