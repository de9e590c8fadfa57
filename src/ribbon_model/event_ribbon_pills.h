// The pills of the main ribbon on the events view: the selected event, what several selected
// events share, or the event under the edit cursor when none is selected.
#pragma once

#include <string>
#include <vector>

#include "model/event_targets.h"
#include "model/show_project.h"
#include "ui/theme_palette.h"
#include "views/ribbon_records.h"

namespace vlt3 {

// `fallbackEventId` is shown, informative only, when no event is selected.
std::vector<RibbonPill> BuildEventRibbonPills(const ShowProject& project,
                                              const ui::ThemeColors& colors,
                                              const std::string& fallbackEventId);

// "Cue 4" for an explicit target, "(Cue 4)" for an implied one; empty when it names no cue.
std::string BuildEventTargetLabel(const EffectiveEventTarget& target);
// The event's own fade override in brackets, else its target cue's fade; empty without either.
std::string BuildEventFadeLabel(const ShowProject& project, const TimecodeTrack* track,
                                const Event& event);

}  // namespace vlt3
