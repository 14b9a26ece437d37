#pragma once
// The atlas rectangles of the byte cells of one text size, each byte looked up once: grid
// drawers (the toolkit's text grid, the Quadrix) ask per cell and a frame has thousands.
// Bytes 128 to 255 give the "?" cell, as TTF::GetGlyphUV does.

class TTF;

class GlyphUVCache
{
public:
    GlyphUVCache(TTF& inFont, int inPixelHeight) : Font(inFont), PixelHeight(inPixelHeight) {}

    // Left u, top v, right u, bottom v of Byte's cell.
    const float* Get(unsigned char Byte);

private:
    TTF& Font;
    int PixelHeight;
    float UV[256][4] = {};
    bool Known[256] = {};
};
