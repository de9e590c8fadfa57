#include "platform/gfx/draw.h"

void LICE_Clear(LICE_IBitmap*, LICE_pixel) {}
LICE_pixel LICE_GetPixel(const LICE_IBitmap*, int, int) { return 0; }
void LICE_PutPixel(LICE_IBitmap*, int, int, LICE_pixel, float, int) {}
void LICE_FillRect(LICE_IBitmap*, int, int, int, int, LICE_pixel, float, int) {}
void LICE_DrawRect(LICE_IBitmap*, int, int, int, int, LICE_pixel, float, int) {}
void LICE_Line(LICE_IBitmap*, int, int, int, int, LICE_pixel, float, int) {}
void LICE_FillCircle(LICE_IBitmap*, float, float, float, LICE_pixel, float, int, bool) {}
void LICE_FillPolygon(LICE_IBitmap*, const float*, const float*, int, LICE_pixel, float, int,
                      int) {}
void LICE_ThickLine(LICE_IBitmap*, float, float, float, float, float, LICE_pixel, float, int) {}
void LICE_FillEllipse(LICE_IBitmap*, int, int, int, int, LICE_pixel, float, int) {}
void LICE_FrameEllipse(LICE_IBitmap*, int, int, int, int, int, LICE_pixel, float, int) {}
void LICE_FillRoundRect(LICE_IBitmap*, int, int, int, int, int, int, LICE_pixel, float, int) {}
void LICE_FrameRoundRect(LICE_IBitmap*, int, int, int, int, int, int, int, LICE_pixel, float,
                         int) {}
