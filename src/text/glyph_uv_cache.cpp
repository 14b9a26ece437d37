/*
 * Looks up a byte's atlas rectangle once, then hands out the stored copy.
 */
#include "text/glyph_uv_cache.h"

#include "text/ttf.h"

const float* GlyphUVCache::Get(unsigned char Byte)
{
    float* G = UV[Byte];
    if (!Known[Byte]) {
        Font.GetGlyphUV(Byte, PixelHeight, G[0], G[1], G[2], G[3]);
        Known[Byte] = true;
    }
    return G;
}
