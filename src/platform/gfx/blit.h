#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"

// Copies the w x h pixels of `src` at (src_x, src_y) to `dest` at (dest_x, dest_y), clipped to
// both bitmaps. Modes: copy (alpha 1 replaces, below 1 blends by that constant alpha) or add;
// with LICE_BLIT_USE_ALPHA each source pixel is further weighed by its own (not premultiplied)
// alpha, source over target. Source and target may be the same bitmap, also overlapping.
void LICE_Blit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dest_x, int dest_y, int src_x,
               int src_y, int w, int h, float alpha, int mode);

// Scales the source rectangle (src_x, src_y, src_w, src_h; fractional allowed) over the
// target rectangle (dest_x, dest_y, dest_w, dest_h); nearest pixel, or filtered with
// LICE_BLIT_FILTER_BILINEAR. Source samples never leave the source rectangle's pixels.
void LICE_ScaledBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dest_x, int dest_y,
                     int dest_w, int dest_h, float src_x, float src_y, float src_w, float src_h,
                     float alpha, int mode);
