/*
 * Answers the style queries of the WDL virtual-window kit with fixed values; the hooks keep no
 * state and never write through their pointer arguments, so a caller's initial values stand.
 */
#include "ui/wdl_style_hooks.h"

bool WDL_STYLE_WantGlobalButtonBorders() { return false; }
bool WDL_STYLE_WantGlobalButtonBackground(int* /*colorOut*/) { return false; }
bool WDL_STYLE_GetBackgroundGradient(double* /*gradientStart*/, double* /*gradientSlope*/) {
  return false;
}
LICE_IBitmap* WDL_STYLE_GetSliderBitmap2(bool /*vertical*/) { return nullptr; }
bool WDL_STYLE_AllowSliderMouseWheel(WDL_VWnd* /*slider*/, double* /*scale*/) { return true; }
bool WDL_STYLE_AllowSliderClickOutsideHandle(WDL_VWnd* /*slider*/) { return true; }
int WDL_STYLE_GetSliderDynamicCenterPos() { return 500; }
