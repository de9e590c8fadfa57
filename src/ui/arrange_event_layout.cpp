/*
 * Turns the show's events into positioned, labelled markers for one view of REAPER's arrange
 * window, and maps between time and pixels both ways. BuildArrangeEventLayout picks the lane for
 * each visible track, drops disabled and out-of-range events, and emits one item per remaining
 * event. Those items then go through CollapseGroups, which hides markers sharing a pixel behind
 * one representative, and PlaceLabels, which stacks labels for what is still visible.
 * HitTestArrangeEventLayout works on the finished items, so hits agree with what the layout
 * describes. Nothing is kept between calls; cue texts are cached only for the length of one build.
 */
#include "ui/arrange_event_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/cue_timeline.h"
#include "model/default_names.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/visible_events.h"

namespace vlt3 {
namespace {

// Seconds of tolerance at both view edges, so rounding in the offset arithmetic does not drop an
// event sitting exactly on an edge.
constexpr double kViewRangeSlack = 1e-9;
// Right edge of a row that holds no label yet: far enough left that the first label fits, with
// room to add the gap without overflow.
constexpr int kFarLeftRowEdge = -0x40000000;

// Adding 48, half of 96, rounds to the nearest pixel: 15 at 144 dpi is 2208 / 96 = 23, and at 96
// dpi lengths stay unchanged.
int Scaled(int length, int dpi) { return (length * dpi + 48) / 96; }

bool IsEmptyToken(std::string_view token) { return token.empty() || token == "Empty"; }

// The lane a show track draws on, or null.
const ArrangeTrackExtent* FindLane(const std::vector<ArrangeTrackExtent>& extents,
                                   const std::string& guid) {
  const ArrangeTrackExtent* found = nullptr;
  // An empty GUID or "*" names no particular track, so the topmost usable lane is taken, with the
  // lower track index winning a tie.
  if (guid.empty() || guid == "*") {
    for (const ArrangeTrackExtent& extent : extents) {
      if (!IsUsableArrangeTrackExtent(extent)) continue;
      if (found == nullptr || extent.top < found->top ||
          (extent.top == found->top && extent.trackIndex < found->trackIndex)) {
        found = &extent;
      }
    }
    return found;
  }
  // A named GUID must match exactly. There is no fallback to another lane: null makes the layout
  // skip the whole track.
  for (const ArrangeTrackExtent& extent : extents) {
    if (IsUsableArrangeTrackExtent(extent) && extent.trackIndex >= 0 && extent.guid == guid) {
      return &extent;
    }
  }
  return nullptr;
}

// Skipping empty parts here keeps doubled or leading spaces out of the label, so callers need not
// check first.
void AppendPart(std::string& label, std::string_view part) {
  if (part.empty()) return;
  if (!label.empty()) label += ' ';
  label += part;
}

struct LabelTexts {
  std::string label;
  std::string secondary;
};

// The texts of the cue an event fires, made once per cue.
struct CueTexts {
  std::string number;
  std::string displayName;
};

// Effective cues by the events' model order, filled one sequence at a time and only for the
// sequences that draw, so the lookup per event is an index.
class EffectiveCueTexts {
 public:
  EffectiveCueTexts(const ShowProject& project, size_t eventCount)
      : project_(project), cueByOrdinal_(eventCount, nullptr) {}

  // The ordinal counts every event of the project, disabled ones included. The returned pointer
  // stays valid while later cues are added, because unordered_map does not move its elements on
  // rehash.
  const CueTexts* Find(const TimecodeTrack& track, std::uint32_t ordinal) {
    if (track.sequenceId.empty()) return nullptr;
    // The id is recorded before the lookup, so a sequence that is missing or has no cues is not
    // searched for again with each event.
    if (resolvedSequences_.insert(track.sequenceId).second) {
      if (const Sequence* sequence = FindSequence(project_, track.sequenceId)) {
        if (!sequence->cues.empty()) {
          const SequenceEventTimeline timeline = BuildSequenceEventTimeline(project_, *sequence);
          WalkSequenceEventTimeline(timeline,
                                    [&](const SequenceEventTimelineItem& item, const Cue* cue) {
                                      if (item.ordinal < cueByOrdinal_.size()) {
                                        cueByOrdinal_[item.ordinal] = cue;
                                      }
                                      return true;
                                    });
        }
      }
    }
    const Cue* cue = ordinal < cueByOrdinal_.size() ? cueByOrdinal_[ordinal] : nullptr;
    if (cue == nullptr) return nullptr;
    auto [texts, made] = texts_.try_emplace(cue);
    if (made) texts->second = {FormatCueNumber(cue->number), GetCueDisplayName(*cue)};
    return &texts->second;
  }

 private:
  const ShowProject& project_;
  // One slot per event in the model; null means no cue is known for that event.
  std::vector<const Cue*> cueByOrdinal_;
  std::set<std::string> resolvedSequences_;
  std::unordered_map<const Cue*, CueTexts> texts_;
};

// Parts are joined in a fixed order, whatever the order of the flag bits: token "Go" with cue
// number "2" gives "Go 2".
LabelTexts BuildLabel(const ShowProject& project, const Timecode& timecode,
                      const TimecodeTrack& track, const Event& event, const CueTexts* cue,
                      EventDisplayTextFields fields) {
  const bool hasCue = cue != nullptr;
  LabelTexts texts;
  if ((fields & kEventTextToken) != 0 && !IsEmptyToken(event.token)) {
    AppendPart(texts.label, event.token);
  }
  if ((fields & kEventTextCueNumber) != 0 && hasCue) {
    AppendPart(texts.label, cue->number);
  }
  if ((fields & kEventTextCueName) != 0 && hasCue) {
    AppendPart(texts.label, cue->displayName);
  }
  if ((fields & kEventTextTrackName) != 0) {
    AppendPart(texts.label, track.name.empty() ? track.id : track.name);
  }
  if ((fields & kEventTextSequenceName) != 0) {
    if (const Sequence* sequence = FindSequence(project, track.sequenceId)) {
      AppendPart(texts.label, GetSequenceDisplayName(project, *sequence));
    }
  }
  if ((fields & kEventTextTimecodeId) != 0) {
    AppendPart(texts.label, timecode.name.empty() ? timecode.id : timecode.name);
  }
  // With no field selected, or only fields that came out empty, the token stands in so that the
  // marker still has a text.
  if (texts.label.empty()) texts.label = IsEmptyToken(event.token) ? "Empty" : event.token;
  // The cue name goes to the second text only when the label was not asked to show it, so it does
  // not appear twice.
  if (hasCue && (fields & kEventTextCueName) == 0) texts.secondary = cue->displayName;
  return texts;
}

// Collapses markers on the same pixel of the same lane into their representative.
void CollapseGroups(std::vector<ArrangeEventLayoutItem>& items) {
  // Groups in order of their first member, members in item order; hashed so it stays linear.
  std::unordered_map<std::uint64_t, std::uint32_t> groupByKey;
  groupByKey.reserve(items.size());
  std::vector<std::uint32_t> firstOfGroup;
  std::vector<std::vector<size_t>> groups;
  std::vector<std::int32_t> multiGroup;
  for (size_t i = 0; i < items.size(); ++i) {
    // The lane fills the high 32 bits and x the low 32. Going through uint32_t stops a negative x
    // from sign-extending into the lane half: lane 2 with x -1 gives 0x00000002FFFFFFFF.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(items[i].laneTrackIndex)) << 32) |
        static_cast<std::uint32_t>(items[i].x);
    const auto [entry, added] =
        groupByKey.try_emplace(key, static_cast<std::uint32_t>(firstOfGroup.size()));
    // A lone marker gets no member list, only -1 in multiGroup; the list is made when a second
    // marker arrives. For one lane with x values 10, 20, 10, multiGroup ends as {0, -1} and groups
    // as {{0, 2}}.
    if (added) {
      firstOfGroup.push_back(static_cast<std::uint32_t>(i));
      multiGroup.push_back(-1);
      continue;
    }
    std::int32_t& multi = multiGroup[entry->second];
    if (multi < 0) {
      multi = static_cast<std::int32_t>(groups.size());
      groups.push_back({firstOfGroup[entry->second]});
    }
    groups[static_cast<size_t>(multi)].push_back(i);
  }
  for (const std::vector<size_t>& members : groups) {
    // A hovered member represents the group, else the first selected one, else the first member.
    // Hover comes first so that the marker under the mouse keeps its own event id.
    size_t chosen = members.front();
    if (!items[chosen].hovered) {
      for (size_t index : members) {
        if (items[index].hovered) {
          chosen = index;
          break;
        }
        if (items[index].selected && !items[chosen].selected) chosen = index;
      }
    }
    // Flags are gathered from all members, so a selected event hidden in the group still shows
    // through its representative.
    bool anySelected = false;
    bool anyHovered = false;
    for (size_t index : members) {
      anySelected = anySelected || items[index].selected;
      anyHovered = anyHovered || items[index].hovered;
      if (index != chosen) items[index].visible = false;
    }
    ArrangeEventLayoutItem& representative = items[chosen];
    representative.groupCount = static_cast<int>(members.size());
    // The move must come before the label is overwritten. The representative's own label replaces
    // its cue name as second text, as in "3 events" over "Go 2".
    representative.secondaryText = std::move(representative.labelText);
    representative.labelText = std::to_string(members.size()) + " events";
    representative.selected = anySelected;
    representative.hovered = anyHovered;
  }
}

// Places labels greedily, lane by lane from left to right, each in the first row with room. The
// lists hold pointers into items, so items must not grow or be reordered meanwhile.
void PlaceLabels(std::vector<ArrangeEventLayoutItem>& items, int width, int dpi) {
  const int rowHeight = 2 * Scaled(15, dpi);
  const int margin = Scaled(4, dpi);
  const int labelWidth = Scaled(180, dpi);
  const int gap = Scaled(5, dpi);
  std::map<int, std::vector<ArrangeEventLayoutItem*>> lanes;
  for (ArrangeEventLayoutItem& item : items) {
    if (item.visible) lanes[item.laneTrackIndex].push_back(&item);
  }
  for (auto& [laneIndex, laneItems] : lanes) {
    struct Slot {
      int x;
      ArrangeEventLayoutItem* item;
    };
    std::vector<Slot> slots;
    slots.reserve(laneItems.size());
    for (ArrangeEventLayoutItem* item : laneItems) slots.push_back({item->x, item});
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
      if (a.x != b.x) return a.x < b.x;
      return a.item->eventId < b.item->eventId;
    });
    for (size_t i = 0; i < slots.size(); ++i) laneItems[i] = slots[i].item;
    const ArrangeEventLayoutItem& first = *laneItems.front();
    // The lane's first item supplies the height for the row count, which is at least one. At 96
    // dpi an inner height of 76 gives 76 / 30 = 2 rows.
    const int rows = std::max(1, std::max(1, first.innerBottom - first.innerTop) / rowHeight);
    std::vector<int> rowRight(static_cast<size_t>(rows), kFarLeftRowEdge);
    for (ArrangeEventLayoutItem* item : laneItems) {
      // The label sits right of its line and flips to the left if it would cross the right margin.
      // At width 1000 and 96 dpi, x 100 gives 105 to 285, while x 900 would end at 1085 and so
      // gets 715 to 895. The sums are 64-bit because x may be saturated at an int limit.
      long long left = static_cast<long long>(item->x) + gap;
      if (left + labelWidth > width - margin)
        left = static_cast<long long>(item->x) - (labelWidth + gap);
      left = std::min<long long>(left, std::max(margin, width - margin));
      left = std::max<long long>(left, margin);
      const long long right = std::min<long long>(left + labelWidth, width - margin);
      // A view too narrow for both margins leaves no room; the rectangle stays zero and HasLabel()
      // is false.
      if (left >= right) continue;
      // A label needs a full gap after the row's last right edge. With x 100 and 150, the second
      // starts at 155, before 285 + 5, and moves to row 1. If every row is taken, the marker stays
      // visible without a label.
      for (int row = 0; row < rows; ++row) {
        if (static_cast<long long>(rowRight[static_cast<size_t>(row)]) + gap > left) continue;
        item->labelLeft = static_cast<int>(left);
        item->labelTop = item->innerTop + row * rowHeight;
        item->labelRight = static_cast<int>(right);
        // In a lane lower than one row, the label is cut at the lane's inner edge.
        item->labelBottom = std::min(item->innerTop + (row + 1) * rowHeight, item->innerBottom);
        rowRight[static_cast<size_t>(row)] = static_cast<int>(right);
        break;
      }
    }
  }
}

}  // namespace

int ArrangeNativeColorFromTrackRgb(int rgb) {
  // Zero means "no colour", so pure black cannot be chosen. The default is already a native word
  // and must not go through the swap below.
  if (rgb == 0) return kArrangeDefaultEventColor;
#ifdef _WIN32
  // Bits above the 24 colour bits are dropped before red and blue trade places: 0x112233 becomes
  // 0x332211.
  const unsigned value = static_cast<unsigned>(rgb) & 0xFFFFFFu;
  return static_cast<int>(((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu));
#else
  return rgb & 0xFFFFFF;
#endif
}

// Linear and not clamped to the view: times outside it give negative pixels or pixels beyond
// width. With view 10 to 20 and width 1000, 12.5 gives 250. Unusable input gives 0, which callers
// cannot tell from the left edge.
int ArrangeTimeToPixel(double time, double viewStart, double viewEnd, int width) {
  if (!std::isfinite(time) || !std::isfinite(viewStart) || !std::isfinite(viewEnd) || width < 1 ||
      viewEnd <= viewStart) {
    return 0;
  }
  const long double product = (static_cast<long double>(time) - viewStart) /
                              (static_cast<long double>(viewEnd) - viewStart) * width;
  // Extreme finite inputs can still overflow to infinity or NaN where long double is no wider than
  // double. Saturating before the cast keeps llround and the int conversion in range.
  if (std::isnan(product)) return 0;
  if (product >= static_cast<long double>(INT_MAX)) return INT_MAX;
  if (product <= static_cast<long double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(std::llround(product));
}

// Inverse of ArrangeTimeToPixel without the rounding, so fractional pixels are kept. An unusable
// view gives viewStart back.
double ArrangePixelToTime(double x, double viewStart, double viewEnd, int width) {
  if (!std::isfinite(viewStart) || !std::isfinite(viewEnd) || width <= 0 || viewEnd <= viewStart) {
    return viewStart;
  }
  return viewStart + x / width * (viewEnd - viewStart);
}

double ArrangeDraggedEventLocalPosition(int mouseX, int grabOffsetX, double viewStart,
                                        double viewEnd, int width, double timecodeOffset,
                                        double projectStartOffset) {
  // Undoes the viewTime sum of the layout, after removing the grab offset so the event does not
  // jump to the mouse. Mouse 260, grab 10, view 10 to 20, width 1000, project offset 1 and
  // timecode offset 3 give 12.5 + 1 - 3 = 10.5. The result is not clamped and may be negative.
  const double pixel = static_cast<double>(mouseX) - static_cast<double>(grabOffsetX);
  const double offset = std::isfinite(projectStartOffset) ? projectStartOffset : 0.0;
  return ArrangePixelToTime(pixel, viewStart, viewEnd, width) + offset - timecodeOffset;
}

bool IsUsableArrangeTrackExtent(const ArrangeTrackExtent& extent) {
  return extent.height >= 1 && !(extent.trackIndex < 0 && !extent.guid.empty());
}

std::vector<ArrangeTrackExtent> FilterVisibleArrangeTrackExtents(
    const std::vector<ArrangeTrackExtent>& extents, int viewHeight) {
  std::vector<ArrangeTrackExtent> visible;
  if (viewHeight <= 0) return visible;
  for (const ArrangeTrackExtent& extent : extents) {
    if (!IsUsableArrangeTrackExtent(extent)) continue;
    // Partly visible lanes are kept with their full, unclipped extent. A lane ending exactly at 0
    // is out: top -50 with height 50 is dropped, with height 51 it stays.
    const long long bottom = static_cast<long long>(extent.top) + extent.height;
    if (extent.top < viewHeight && bottom > 0) visible.push_back(extent);
  }
  return visible;
}

std::vector<ArrangeEventLayoutItem> BuildArrangeEventLayout(
    const ShowProject& project, const DisplayProfile& profile,
    const std::vector<ArrangeTrackExtent>& extents, const ArrangeEventLayoutOptions& options,
    ArrangeEventLayoutWork* work) {
  std::vector<ArrangeEventLayoutItem> items;
  if (work != nullptr) *work = {};
  // Events projected in another mode are not drawn here. The negated comparison also turns away a
  // NaN view bound, and work has already been zeroed for this early return.
  if (profile.projectionMode != EventProjectionMode::kNone || extents.empty() ||
      !(options.viewStart < options.viewEnd) || options.width < 1) {
    return items;
  }
  const double startOffset =
      std::isfinite(options.projectStartOffset) ? options.projectStartOffset : 0.0;
  const int dpi = options.dpi < 1 ? 96 : options.dpi;
  const int inset = Scaled(2, dpi);
  // Effective cues come from one walk over the model, resolved only once something is in range.
  size_t eventCount = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) eventCount += track.events.size();
  }
  items.reserve(eventCount);
  EffectiveCueTexts cues(project, eventCount);
  std::uint32_t trackFirstOrdinal = 0;  // every event counts, as the model's order does
  // Hashed once, so the test per event does not grow with the selection.
  std::unordered_set<std::string_view> selected;
  // The set holds views into the caller's strings, so the selection must not change during the
  // build.
  if (options.selectedEventIds != nullptr) {
    selected.reserve(options.selectedEventIds->size());
    for (const std::string& id : *options.selectedEventIds) selected.insert(id);
  }
  ArrangeEventLayoutWork counts;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      const std::uint32_t firstOrdinal = trackFirstOrdinal;
      // Advanced before any skip, so hidden and disabled tracks still use up their ordinals. After
      // a hidden track of 3 events, the next track starts at 3; otherwise its events would get the
      // wrong cues.
      trackFirstOrdinal += static_cast<std::uint32_t>(track.events.size());
      if (timecode.state == EntityState::kDisabled || !IsTrackVisible(project, track)) continue;
      const ArrangeTrackExtent* lane = FindLane(extents, track.reaperTrackGuid);
      if (lane == nullptr) continue;
      const long long laneBottomRaw = static_cast<long long>(lane->top) + lane->height;
      // Clips the lane to the band: top 10 and height 60 in a band of 30 to 400 becomes 30 to 70.
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // requires.
      const int laneTop =
          std::clamp(lane->top, options.bandTop, std::max(options.bandTop, options.bandBottom));
      const int laneBottom = static_cast<int>(std::clamp<long long>(
          laneBottomRaw, options.bandTop, std::max(options.bandTop, options.bandBottom)));
      const int innerTop = laneTop + inset;
      // Keeps at least one pixel of height, even when clipping or the insets use up the lane.
      const int innerBottom = std::max(laneBottom - inset, innerTop + 1);
      const int color = ArrangeNativeColorFromTrackRgb(track.color);
      for (size_t e = 0; e < track.events.size(); ++e) {
        const Event& event = track.events[e];
        if (event.state == EntityState::kDisabled) continue;
        ++counts.eventsConsidered;
        // Event positions are relative to their timecode; adding its offset and removing the
        // project's start offset puts them on the view's time scale.
        const double viewTime = timecode.offsetSeconds + event.positionSeconds - startOffset;
        if (viewTime < options.viewStart - kViewRangeSlack ||
            viewTime > options.viewEnd + kViewRangeSlack) {
          continue;
        }
        ++counts.eventsInRange;
        // Asked only after the range test, so sequences without an event in view are not walked.
        const CueTexts* cue = EventTokenCanTargetCue(event.token)
                                  ? cues.Find(track, firstOrdinal + static_cast<std::uint32_t>(e))
                                  : nullptr;
        LabelTexts texts =
            BuildLabel(project, timecode, track, event, cue, profile.overlayLabelFields);
        ArrangeEventLayoutItem item;
        item.timecodeId = timecode.id;
        item.trackId = track.id;
        item.eventId = event.id;
        item.eventPosition = event.positionSeconds;
        item.viewTime = viewTime;
        item.laneTrackIndex = lane->trackIndex;
        item.color = color;
        item.x = ArrangeTimeToPixel(viewTime, options.viewStart, options.viewEnd, options.width);
        item.laneTop = laneTop;
        item.laneBottom = laneBottom;
        item.innerTop = innerTop;
        item.innerBottom = innerBottom;
        // An extended line runs through the whole band, which also makes the marker hittable
        // outside its own lane.
        item.lineTop = track.overlayExtend ? options.bandTop : innerTop;
        item.lineBottom = track.overlayExtend ? options.bandBottom : innerBottom;
        item.labelText = std::move(texts.label);
        item.secondaryText = std::move(texts.secondary);
        item.selected = !selected.empty() && selected.count(event.id) > 0;
        item.hovered = !options.hoveredEventId.empty() && event.id == options.hoveredEventId;
        items.push_back(std::move(item));
      }
    }
  }
  // Collapsing must come first: label placement skips hidden members, which would otherwise take
  // up rows.
  CollapseGroups(items);
  PlaceLabels(items, options.width, dpi);
  if (work != nullptr) *work = counts;
  return items;
}

ArrangeEventHit HitTestArrangeEventLayout(const std::vector<ArrangeEventLayoutItem>& items, int x,
                                          int y, int tolerance) {
  ArrangeEventHit hit;
  long long best = 0;
  for (const ArrangeEventLayoutItem& item : items) {
    // The line's bottom pixel row is exclusive, and hidden group members cannot be hit; their
    // representative answers for them.
    if (!item.visible || y < item.lineTop || y >= item.lineBottom) continue;
    const long long distance = std::llabs(static_cast<long long>(x) - item.x);
    if (distance > tolerance) continue;
    // The nearest marker wins, and the strict comparison leaves a tie with the earlier item. With
    // tolerance 8 and x 100, markers at 94 and 103 are 6 and 3 away, so the second is hit.
    if (!hit.hit || distance < best) {
      hit.hit = true;
      hit.eventId = item.eventId;
      hit.trackId = item.trackId;
      hit.eventPosition = item.eventPosition;
      best = distance;
    }
  }
  return hit;
}

}  // namespace vlt3
