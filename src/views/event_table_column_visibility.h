#pragma once

namespace vlt3::ui {

// Which optional columns the events table shows; every other column is always shown.
struct EventTableColumnVisibility {
  bool regionColumn = false;
  bool durationColumn = false;
  bool cueDelayColumn = false;
  bool cueFollowColumn = false;
  bool cueCommandColumn = false;
  bool cueNotesColumn = false;
  // Event times shown as absolute project time.
  bool displayAbsoluteTime = false;
};

}  // namespace vlt3::ui
