// The style hooks the WDL virtual-window kit asks of the program: flat, borderless controls.
#pragma once

class LICE_IBitmap;
class WDL_VWnd;

bool WDL_STYLE_WantGlobalButtonBorders();
bool WDL_STYLE_WantGlobalButtonBackground(int* colorOut);
bool WDL_STYLE_GetBackgroundGradient(double* gradientStart, double* gradientSlope);
LICE_IBitmap* WDL_STYLE_GetSliderBitmap2(bool vertical);
bool WDL_STYLE_AllowSliderMouseWheel(WDL_VWnd* slider, double* scale);
bool WDL_STYLE_AllowSliderClickOutsideHandle(WDL_VWnd* slider);
int WDL_STYLE_GetSliderDynamicCenterPos();
