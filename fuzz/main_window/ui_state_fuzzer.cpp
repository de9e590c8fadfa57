// The window's stored UI-state texts, as a user or another program may have left them in
// REAPER's ext-state or the project: every reader takes any text, and what it gives back obeys
// the documented ranges; a written text reads back as it was written.
#include <cstdint>
#include <string>
#include <string_view>

#include "../fuzz_input.h"
#include "main_window/ui_state_text.h"

namespace vlt3 {
namespace {

// Ranges are tested on the parsed values. The round trip also starts from them and not from the
// text, since an arbitrary text need not be in the form the serializer writes.
void CheckLayout(std::string_view text) {
  MainWindowLayoutPrefs prefs = ParseLayoutPrefs(text);
  if (prefs.navigatorWidth < kNavigatorMinWidth || prefs.navigatorWidth > kNavigatorMaxWidth ||
      prefs.sidePaneWidth < kSidePaneMinWidth || prefs.sidePaneWidth > kSidePaneMaxWidth ||
      prefs.layoutMode < 0 || prefs.layoutMode > 2 || prefs.statusBarMode < -1 ||
      prefs.statusBarMode > 1 || prefs.portraitPaneSplit < kPortraitSplitMin ||
      prefs.portraitPaneSplit > kPortraitSplitMax ||
      prefs.portraitColumnSplit < kPortraitSplitMin ||
      prefs.portraitColumnSplit > kPortraitSplitMax) {
    Finding("layout out of range", std::string(text));
  }
  if (!(ParseLayoutPrefs(SerializeLayoutPrefs(prefs)) == prefs)) {
    Finding("layout does not round-trip", std::string(text));
  }
}

void CheckColumns(std::string_view text) {
  for (const char* prefix : {"center.", "side."}) {
    for (const SerializedColumnWidths& entry : ReadSerializedColumnWidths(text, prefix)) {
      if (entry.widths.empty()) Finding("an empty width list is kept", std::string(text));
      for (int width : entry.widths) {
        if (width <= 0) Finding("a width below 1 is kept", std::string(text));
      }
    }
    // Only has to return; its result is not checked.
    ReadSerializedEventSortModes(text, prefix);
  }
  ui::EventTableColumnVisibility visibility;
  // The round trip is asked for only when the reader accepted the text; a rejected text puts no
  // demand on the visibility.
  if (TryReadSerializedEventColumns(text, visibility) &&
      !(ReadEventColumnList(EventColumnListText(visibility)) == visibility)) {
    Finding("event columns do not round-trip", std::string(text));
  }
}

void CheckProjectText(std::string_view text) {
  ProjectUiSettings settings;
  ApplyProjectUiStateText(text, settings);
  if (settings.addCount < 1 || settings.addCount > 100 || settings.addEventsIntervalText.empty() ||
      settings.addEventsIntervalText.size() > kMaxStoredIntervalBytes) {
    Finding("per-project settings out of range", std::string(text));
  }
  ProjectUiSettings again;
  // The second settings start from a count set here, so a count left out of the written text shows
  // up as a difference, unless the first settings hold 50 as well.
  again.addCount = 50;
  ApplyProjectUiStateText(BuildProjectUiStateText(settings), again);
  if (again.addCount != settings.addCount ||
      again.addEventsMultiMode != settings.addEventsMultiMode ||
      again.addEventsIntervalText != settings.addEventsIntervalText) {
    Finding("per-project settings do not round-trip", std::string(text));
  }
}

void CheckPort(std::string_view text) {
  std::uint16_t port = 0;
  // A refused text says nothing about the port. For an accepted one the 16-bit type already bounds
  // the top, so only 0 needs a test.
  if (TryParseListenerPort(text, port) && port == 0) Finding("port 0 accepted", std::string(text));
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte selects the reader, so an empty input has nothing to select with. A first byte
  // of 5 leaves 1 and runs CheckColumns on the remaining bytes.
  if (size == 0) return 0;
  // The view points into the fuzzer's buffer without a terminator and may contain zero bytes, so
  // the readers must go by its length.
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      vlt3::CheckLayout(text);
      break;
    case 1:
      vlt3::CheckColumns(text);
      break;
    case 2:
      vlt3::CheckProjectText(text);
      break;
    default:
      vlt3::CheckPort(text);
      break;
  }
  return 0;
}
