/*
 * Makes and releases native fonts; the negated height tells CreateFont to read it as character
 * height, not cell height.
 */
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {

HFONT CreateNativeRoleFont(const char* face, int height, int weight) {
  return CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
}

void DeleteNativeRoleFont(HFONT font) { DeleteObject(font); }

}  // namespace vlt3::ui
