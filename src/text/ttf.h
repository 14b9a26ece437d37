#pragma once
// TTF: the desktop's one text renderer, owned by the renderer as pTTF. The renderer
// constructs it, calls Init once the OpenGL context exists and Destroy before the context
// goes away. Everything else runs on the thread that owns the context.
//
// All text of one size lies on a grid of cells: every character advances one cell (a wide
// East Asian or emoji character two, combining marks and control characters none), so n
// ASCII characters are n x GetCellWidth pixels wide and GetCellHeight pixels high.
//
// Pixel sizes are buckets: clamped to 8..256 and rounded up to even (7 -> 8, 9 -> 10), so at
// most 125 exist. Fonts, atlases and glyph images are made per bucket on first use and kept
// until Destroy; nothing is evicted.
//
// Fonts: sFontFile (the assets' "JetBrainsMono-Medium.ttf" by default, else the same name in
// an "assets" folder beside or above the executable) for ASCII and every glyph it has; the
// assets' "NotoSansMono-Regular.ttf", "NotoSansSymbols-Regular.ttf",
// "NotoSansCJK-Regular.ttc" and "NotoColorEmoji.ttf", in that order, for the rest.
//
// Errors are logged through Core::Info ("<Error> ..."); no exception leaves this class. A
// missing font is reported once in the object's life.

#include <cstdint>
#include <string>
#include <vector>

#include "text/glcolor.h"

class TTF
{
public:
    struct Impl;

    // One left-aligned line of Text3DLBatch.
    struct TextRun
    {
        std::string Text; // UTF-8
        float X = 0.0f;
        float Y = 0.0f;
        float Z = 0.0f;
    };

    TTF();
    ~TTF();
    TTF(const TTF&) = delete;
    TTF& operator=(const TTF&) = delete;

    // ---- Life cycle --------------------------------------------------------------------
    // Starts SDL_ttf when nobody has, settles the font file and builds the atlas of size
    // Height. Needs a current OpenGL context. True when that atlas exists.
    bool Init();
    // Deletes every texture and closes every font; stops SDL_ttf when Init started it. Safe
    // to call twice; Init may follow.
    void Destroy();

    // ---- Atlas queries (buckets of pixelHeight) ----------------------------------------
    // The ASCII atlas texture (16 x 8 cells by default, row 0 at the top); 0 when none can
    // be built.
    unsigned GetAtlasTexture(int pixelHeight);
    // Texture coordinates of the cell of code c: (u0, v0) top-left, (u1, v1) bottom-right.
    // Codes 128 to 255 give the "?" cell. All four 0 on failure.
    void GetGlyphUV(unsigned char c, int pixelHeight, float& u0, float& v0, float& u1, float& v1);
    // The cell in pixels, at least 1. Without a usable font: pixelHeight x aspect and
    // pixelHeight (from the size itself, not its bucket).
    int GetCellWidth(int pixelHeight);
    int GetCellHeight(int pixelHeight);
    // The rows the ink of sStr's ASCII characters takes in their cell (GetCellHeight high and
    // centred on the Y the drawing calls take), from the cell's top: OutTop the first inked
    // row, OutBottom one past the last. Other characters are left out. False, and the outputs
    // untouched, when nothing inks or without a usable font.
    bool GetInkRows(const char* sStr, int pixelHeight, int& OutTop, int& OutBottom);
    // Publishes the atlas page count and used pixels to the GPU profiler.
    void RecordProfilerMetrics();

    // ---- Drawing (through p->pRend; colour defaults to opaque white) --------------------
    // NDC, line centred vertically on Y; left edge at X, centred on X, right edge at X.
    // Z is ignored.
    void Text3DL(const char* sStr, float X, float Y, float Z, int pixelHeight, const GLColor& Color);
    void Text3DL(const char* sStr, float X, float Y, float Z, int pixelHeight);
    void Text3DC(const char* sStr, float X, float Y, float Z, int pixelHeight, const GLColor& Color);
    void Text3DC(const char* sStr, float X, float Y, float Z, int pixelHeight);
    void Text3DR(const char* sStr, float X, float Y, float Z, int pixelHeight, const GLColor& Color);
    void Text3DR(const char* sStr, float X, float Y, float Z, int pixelHeight);
    // Many left-aligned lines; ASCII-only batches cost one draw call.
    void Text3DLBatch(const std::vector<TextRun>& Runs, int pixelHeight, const GLColor& Color);
    // Pixels, origin bottom-left; left edge at X, top of the line at Y. Every code point
    // takes one cell here, whatever its width class.
    void Text2D(const char* sStr, float X, float Y, int pixelHeight, const GLColor& Color);
    void Text2D(const char* sStr, float X, float Y, int pixelHeight);
    // One ASCII cell, placed as Text2D / Text3DL.
    void Char2D(char c, float X, float Y, int pixelHeight, const GLColor& Color);
    void Char2D(char c, float X, float Y, int pixelHeight);
    void Char3D(char c, float X, float Y, float Z, int pixelHeight, const GLColor& Color);
    void Char3D(char c, float X, float Y, float Z, int pixelHeight);
    // One code point centred in a box of CellColumns cells (clamped to 1..2), left edge at X.
    void Codepoint3D(std::uint32_t Codepoint, float X, float Y, float Z, int pixelHeight, const GLColor& Color,
                     int CellColumns);
    void Codepoint3D(std::uint32_t Codepoint, float X, float Y, float Z, int pixelHeight, int CellColumns);

    // ---- Settings (read when a bucket is built) ------------------------------------------
    // Nominal font pixel size; Init builds its atlas. With Width it gives the preferred cell
    // aspect (Width / Height) and scales X_Offset.
    int Height = 64;
    int Width = 32;
    // Horizontal shift of every ASCII glyph in its cell, pixels at size Height.
    int X_Offset = 0;
    // The primary font; replaced by the one beside the executable when that is taken.
    std::string sFontFile;
    // Atlas grid; rows grow until 128 cells fit.
    int Columns = 16;
    int Rows = 8;
    // Linear filtering with a half-texel inset and a one-pixel margin in every cell (two
    // around other glyphs); false: nearest, no inset, no cell margin (one around glyphs).
    bool bLinearFilter = true;

    // ---- Layout checks --------------------------------------------------------------------
    // What one drawing call put on screen, in pixels with the origin top-left: the box of the
    // ink of its glyphs (blank cells left out), its baseline and the clip in force. Layout
    // tests watch every call through the observer; with none set drawing pays one branch.
    struct DrawnRun
    {
        const char* Text = "";
        int PixelHeight = 0;
        float Left = 0, Top = 0, Right = 0, Bottom = 0;
        float Baseline = 0;
        bool bClipped = false;
        float ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
        // Glyphs no font has, drawn as a missing-glyph box.
        int MissingGlyphs = 0;
    };
    using DrawObserver = void (*)(void* User, const DrawnRun& Run);
    // One observer for the process; null stops watching. Main thread only.
    static void SetDrawObserver(DrawObserver Observer, void* User);

    Impl* impl = nullptr;
};
