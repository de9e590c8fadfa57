// The themed edit controls' Windows body, with the pieces its tests reach.
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <string>
#include <vector>

namespace vlt3::ui {

inline constexpr UINT_PTR kThemedEditSubclassId = 100;

// An export of a module already loaded in the process (never loading it), cached by the caller.
void* FindLoadedExport(const wchar_t* module, const char* name);

// The layout of one themed edit for one paint, caret update or hit: positions are in the EDIT's
// own units (UTF-16), the whole text measured in one call.
struct ThemedEditLayout {
  RECT textRect{};
  RECT lineRect{};
  std::wstring text;
  std::wstring prefix;
  std::wstring suffix;
  int textX = 0;
  int textTop = 0;
  int lineHeight = 0;
  int adornmentTop = 0;
  HFONT adornmentFont = nullptr;
  int prefixWidth = 0;
  int prefixGap = 0;
  int suffixWidth = 0;
  int suffixGap = 0;
  std::vector<int> offsets;  // extent before each boundary, text length + 1 entries
};

// False for a null window or DC; the caller has selected the EDIT's font into the DC.
bool BuildThemedEditLayout(HWND edit, HDC dc, int context, ThemedEditLayout* layout);

// The caret index the drawn caret shows: the stored index when set, else the selection's end.
int ThemedEditCaretIndex(HWND edit);

}  // namespace vlt3::ui
