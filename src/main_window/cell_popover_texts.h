// The status texts of the cell popovers' edits.
#pragma once

#include <string>
#include <string_view>

#include "model/show_project.h"
#include "views/table_columns.h"

namespace vlt3 {

// "event(s)", "track(s)", "region(s)", "timecode(s)" or "item(s)".
std::string_view StateNounForView(ui::TableView view);
// "normal", "disabled" or "locked".
std::string_view StateWord(EntityState state);

// The outcome of a state change over `changed` updated and `skipped` skipped targets. With
// nothing changed it names the first refusal, or the skipped count, before it claims that the
// targets were already in that state.
std::string StateSelectionStatusText(int changed, int skipped, std::string_view noun,
                                     EntityState applied, std::string_view firstRefusal);

// "Moved 1 event to 'X'", "Moved %d events to 'X'" or "Moved %d event(s) to 'X'; skipped %d
// event(s)", at most 191 bytes and never cut inside a character.
std::string MovedEventsStatusText(int moved, int skipped, std::string_view trackName);

}  // namespace vlt3
