/*
 * Words the status messages for state changes and event moves from counts the caller has already
 * taken. The state message is assembled from the noun and state words; the move message quotes a
 * track name of any length and is therefore cut to a byte limit.
 */
#include "main_window/cell_popover_texts.h"

#include "reaper/utf8_cut.h"

namespace vlt3 {
namespace {

// Bytes, not characters: a track name in a multi-byte script reaches the limit with fewer letters.
constexpr std::size_t kStatusTextBytes = 191;

}  // namespace

std::string_view StateNounForView(ui::TableView view) {
  switch (view) {
    case ui::TableView::kEvents:
      return "event(s)";
    case ui::TableView::kTracks:
      return "track(s)";
    case ui::TableView::kMarkersRegions:
      return "region(s)";
    case ui::TableView::kTimecodes:
      return "timecode(s)";
    default:
      return "item(s)";
  }
}

std::string_view StateWord(EntityState state) {
  switch (state) {
    case EntityState::kDisabled:
      return "disabled";
    case EntityState::kLocked:
      return "locked";
    default:
      return "normal";
  }
}

std::string StateSelectionStatusText(int changed, int skipped, std::string_view noun,
                                     EntityState applied, std::string_view firstRefusal) {
  const std::string word(StateWord(applied));
  if (changed > 0) {
    std::string text = "Set " + std::to_string(changed) + " " + std::string(noun) + " to " + word;
    if (skipped >= 1) text += "; skipped " + std::to_string(skipped) + " item(s)";
    return text;
  }
  if (skipped > 0) {
    // One refusal stands for all skipped targets. Without one, two skipped tracks give "Skipped 2
    // track(s)".
    if (!firstRefusal.empty()) return std::string(firstRefusal);
    return "Skipped " + std::to_string(skipped) + " " + std::string(noun);
  }
  return "Selected " + std::string(noun) + " already " + word;
}

std::string MovedEventsStatusText(int moved, int skipped, std::string_view trackName) {
  const std::string name(trackName);
  std::string text;
  // Skips are tested first, so one moved and two skipped reads "Moved 1 event(s) to 'X'; skipped 2
  // event(s)".
  if (skipped > 0) {
    text = "Moved " + std::to_string(moved) + " event(s) to '" + name + "'; skipped " +
           std::to_string(skipped) + " event(s)";
  } else if (moved == 1) {
    text = "Moved 1 event to '" + name + "'";
  } else {
    text = "Moved " + std::to_string(moved) + " events to '" + name + "'";
  }
  // The cut takes from the end, so a very long track name costs the closing quote and the skipped
  // count.
  return std::string(reaper::CutAtUtf8Boundary(text, kStatusTextBytes));
}

}  // namespace vlt3
