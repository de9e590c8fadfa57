#pragma once

#include "platform/gfx/bitmap.h"

// Combine modes of every drawing call (the low byte), with flags above it.
constexpr int LICE_BLIT_MODE_COPY = 0;  // alpha 1: replace; below 1: blend toward the colour
constexpr int LICE_BLIT_MODE_ADD = 1;   // add colour x alpha to each channel, saturating
constexpr int LICE_BLIT_MODE_MASK = 0xFF;
constexpr int LICE_BLIT_FILTER_BILINEAR = 0x100;  // scaled blits: filtered instead of nearest
constexpr int LICE_BLIT_USE_ALPHA = 0x10000;      // blits: weigh by the source's own alpha

// Polygon fill rules, as GDI's.
constexpr int LICE_FILL_ALTERNATE = 1;
constexpr int LICE_FILL_WINDING = 2;

// Every call clips to the bitmap, takes coordinates anywhere in the int range, and does
// nothing for a null bitmap, an alpha of 0 or below, or a NaN coordinate. Alpha above 1 counts
// as 1.

void LICE_Clear(LICE_IBitmap* dest, LICE_pixel color);
// 0 outside the bitmap.
LICE_pixel LICE_GetPixel(const LICE_IBitmap* src, int x, int y);
void LICE_PutPixel(LICE_IBitmap* dest, int x, int y, LICE_pixel color, float alpha, int mode);

// The w x h pixels from (x, y).
void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha,
                   int mode);
// A one-pixel outline on the outermost pixels of the w x h rectangle from (x, y); each pixel
// is drawn once.
void LICE_DrawRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha,
                   int mode);
// A one-pixel line without antialiasing; both end points are drawn, each pixel once.
void LICE_Line(LICE_IBitmap* dest, int x1, int y1, int x2, int y2, LICE_pixel color, float alpha,
               int mode);
// A filled circle; pixel (i, j) has its centre at (i, j). Antialiased when `aa`, each
// pixel's coverage then weighs the alpha; without it, pixels whose centre lies within r.
void LICE_FillCircle(LICE_IBitmap* dest, float cx, float cy, float r, LICE_pixel color, float alpha,
                     int mode, bool aa);

// The shapes below work in continuous coordinates where pixel (i, j) covers [i, i+1) x
// [j, j+1): a pixel is drawn when its centre is inside the shape (no antialiasing, as GDI).

// A filled polygon of n points under the given fill rule.
void LICE_FillPolygon(LICE_IBitmap* dest, const float* xs, const float* ys, int n, LICE_pixel color,
                      float alpha, int mode, int fill_rule);
// A straight stroke of the given width with round ends (a pen's line).
void LICE_ThickLine(LICE_IBitmap* dest, float x1, float y1, float x2, float y2, float width,
                    LICE_pixel color, float alpha, int mode);
// The ellipse inscribed in the box (left, top, right, bottom exclusive).
void LICE_FillEllipse(LICE_IBitmap* dest, int left, int top, int right, int bottom,
                      LICE_pixel color, float alpha, int mode);
// The ring of `pen` pixels just inside that ellipse's edge (nothing for pen < 1; a pen of half
// the box or more fills it).
void LICE_FrameEllipse(LICE_IBitmap* dest, int left, int top, int right, int bottom, int pen,
                       LICE_pixel color, float alpha, int mode);
// A rectangle whose corners are quarters of an ellipse_w x ellipse_h ellipse (as RoundRect).
void LICE_FillRoundRect(LICE_IBitmap* dest, int left, int top, int right, int bottom, int ellipse_w,
                        int ellipse_h, LICE_pixel color, float alpha, int mode);
// The band of `pen` pixels just inside that rounded rectangle's edge (nothing for pen < 1).
void LICE_FrameRoundRect(LICE_IBitmap* dest, int left, int top, int right, int bottom,
                         int ellipse_w, int ellipse_h, int pen, LICE_pixel color, float alpha,
                         int mode);
