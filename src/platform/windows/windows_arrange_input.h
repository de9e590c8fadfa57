// The Windows side of the arrange overlay's input hook: a comctl32 subclass of REAPER's arrange
// window, and the tooltip window made for it.
#pragma once

#ifdef _WIN32

#include <windows.h>

namespace vlt3::ui {

class ArrangeDrawer;

// 'VLT3' with the first character in the highest byte.
inline constexpr UINT_PTR kArrangeSubclassId = 0x564C5433;

// Installs the subclass (the drawer as its reference data); false when Windows refuses.
bool InstallArrangeSubclass(HWND arrange, ArrangeDrawer* drawer);
// Removes the subclass and destroys the tooltip made for this window, if it still is one.
void RemoveArrangeSubclass(HWND arrange);
// The message to REAPER's own procedure (the next one in the subclass chain).
LRESULT PassArrangeMessageOn(HWND arrange, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vlt3::ui

#endif
