#include "platform/gfx/blit.h"

void LICE_Blit(LICE_IBitmap*, const LICE_IBitmap*, int, int, int, int, int, int, float, int) {}
void LICE_ScaledBlit(LICE_IBitmap*, const LICE_IBitmap*, int, int, int, int, float, float, float,
                     float, float, int) {}
