// Text drawing on the cell grid through p->pRend.
//
// ASCII text (the common case) is checked once, laid out byte by byte from the bucket's
// atlas into a per-thread quad buffer and drawn with one drawTexturedQuads, without heap
// allocation once the buffer is warm. Other text decodes to code points, takes its glyphs
// from the Unicode cache and costs one draw call per change of texture along the line.
//
// Quads have their lower-left corner in (X1, Y1) and upper-right in (X2, Y2) and carry
// (u0, v1) and (u1, v0), so images stored top row first stand upright in y-up space.
//
// Sections, in order: [Helpers], [ASCII path], [Unicode path], [Public operations]
#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "core/rend.h"
#include "text/ttf_internal.h"

using ttf_detail::AtlasCellOf;
using Atlas = TTF::Impl::Atlas;
using Glyph = TTF::Impl::GlyphTexture;

namespace {

// Backs the overloads that take no colour. The object is a function-local static, so the returned
// reference stays valid for the rest of the process.
const GLColor& CurrentTextColor()
{
    static const GLColor White(1.0f, 1.0f, 1.0f, 1.0f);
    return White;
}

// One placed glyph of a non-ASCII line. ASCII characters on such a line carry the atlas texture
// and leave pInk null; other glyphs carry their own texture and point at the cached Glyph. That
// pointer is read again in ReportGlyphs after drawing, so cache entries must not move while a line
// is being laid out.
struct GlyphDraw
{
    // 0 means nothing to draw: DrawGlyphRuns and ReportGlyphs both skip the entry.
    unsigned Tex = 0;
    RendTexturedQuad Quad;
    // Decides how the ink is measured: up to 127 through the atlas tables, above that through
    // pInk.
    std::uint32_t Code = 0;
    bool bMissing = false;
    // The glyph's ink in its quad (Glyph::inkLeft ...); beyond ASCII only.
    const Glyph* pInk = nullptr;
};

enum class Align
{
    Left,
    Centre,
    Right,
};

// ----
// [Helpers]
// ----

// Emptied for each call; capacity never shrinks, freed at thread exit.
std::vector<RendTexturedQuad>& TextQuadBuffer(size_t Count)
{
    // One user at a time per thread: the next call empties the quads an earlier caller may still
    // hold. A line is therefore submitted and reported before the next one asks for the buffer.
    thread_local std::vector<RendTexturedQuad> Buffer;
    Buffer.clear();
    if (Buffer.capacity() < Count)
        Buffer.reserve(Count);
    return Buffer;
}

// Code points of the current non-ASCII text; reused like the quad buffer.
std::vector<std::uint32_t>& CodepointBuffer()
{
    thread_local std::vector<std::uint32_t> Buffer;
    Buffer.clear();
    return Buffer;
}

// The only place where V is swapped. Callers pass (U0, V0) as the top-left of the image and (U1,
// V1) as its bottom-right; swapping again at a call site would turn the glyph upside down.
RendTexturedQuad MakeQuad(float Left, float Bottom, float Right, float Top, float U0, float V0, float U1, float V1)
{
    return RendTexturedQuad{Left, Bottom, Right, Top, U0, V1, U1, V0};
}

RendTexturedQuad AtlasQuad(const Atlas& A, unsigned char c, float Left, float Bottom, float Right, float Top)
{
    // InkBox::AddCell maps its byte through the same function, so the ink measured for a character
    // belongs to the cell drawn for it.
    const unsigned Code = AtlasCellOf(c);
    return MakeQuad(Left, Bottom, Right, Top, A.u0[Code], A.v0[Code], A.u1[Code], A.v1[Code]);
}

// The screen for the NDC family; false without a core or screen.
bool ScreenSize(float& W, float& H)
{
    // A true result also proves that p is not null. Callers rely on this when they test p->pRend
    // after it, so the order of those tests matters.
    if (!p || !p->pCoreSDL)
        return false;
    // At least 1, so the cell sizes divided by these values stay finite when the window reports a
    // zero size.
    W = float(std::max(1, p->pCoreSDL->Width));
    H = float(std::max(1, p->pCoreSDL->Height));
    return true;
}

// Maps 0..Width to -1..1. On a screen 800 pixels wide, 200 gives 2 x 200 / 800 - 1 = -0.5. Without
// a core the width counts as 1, so the division still works.
float PixelToNdcX(float V)
{
    const int Width = (p && p->pCoreSDL) ? p->pCoreSDL->Width : 1;
    return 2.0f * V / float(std::max(1, Width)) - 1.0f;
}

// Needs no flip, since both the Text2D pixels and NDC grow upwards: on a screen 600 pixels high,
// 450 gives 0.5. ScreenY goes the other way and does flip.
float PixelToNdcY(float V)
{
    const int Height = (p && p->pCoreSDL) ? p->pCoreSDL->Height : 1;
    return 2.0f * V / float(std::max(1, Height)) - 1.0f;
}

// True when every code point decodes to 127 or below. Invalid bytes can decode to "?", so
// such text takes the ASCII path with its high bytes.
bool DecodesToAscii(const char* Text)
{
    // Pure ASCII is settled by this byte scan without decoding. Otherwise decoding starts at the
    // first high byte, which is a character boundary because everything before it is single-byte.
    const char* Scan = Text;
    while (*Scan && static_cast<unsigned char>(*Scan) < 0x80)
        ++Scan;
    if (!*Scan)
        return true;
    std::uint32_t Codepoint = 0;
    // Stops at the first code point beyond ASCII: "é" (U+00E9, 233) ends the loop with false at
    // once.
    while (ttf_detail::DecodeUtf8(Scan, Codepoint))
        if (Codepoint > 127)
            return false;
    return true;
}

// The result lives in the per-thread buffer and holds only until the next DecodeAll on this
// thread. Copy it if it must last longer. Text is advanced by DecodeUtf8, so the loop ends with
// the string.
const std::vector<std::uint32_t>& DecodeAll(const char* Text)
{
    std::vector<std::uint32_t>& Codepoints = CodepointBuffer();
    std::uint32_t Codepoint = 0;
    while (ttf_detail::DecodeUtf8(Text, Codepoint))
        Codepoints.push_back(Codepoint);
    return Codepoints;
}

// The bucket's atlas with a usable texture, or null (failures reported as GetAtlasTexture).
const Atlas* DrawingAtlas(TTF* self, int pixelHeight)
{
    // The ASCII callers have no catch of their own around the atlas, so a font failure becomes a
    // null result here and they draw nothing. The Unicode path calls EnsureAtlas directly and
    // leaves the exception to the catch in its public entry.
    try {
        const Atlas& A = ttf_detail::EnsureAtlas(self, self->impl, pixelHeight);
        return A.texId ? &A : nullptr;
    } catch (const std::exception& Error) {
        ttf_detail::ReportFontFailure(self->impl, "TTF::GetAtlasTexture()", Error);
        return nullptr;
    }
}

void SubmitQuads(unsigned Texture, const std::vector<RendTexturedQuad>& Quads, const GLColor& Color)
{
    if (!p || !p->pRend || Quads.empty())
        return;
    // endFrame is owed only after beginFrame returned true, so a refusal leaves without calling
    // it.
    if (!p->pRend->beginFrame())
        return;
    p->pRend->drawTexturedQuads(Texture, Quads, Color);
    p->pRend->endFrame();
}

void SubmitQuad(unsigned Texture, const RendTexturedQuad& Q, const GLColor& Color)
{
    if (!p || !p->pRend || !p->pRend->beginFrame())
        return;
    // Q already carries the swapped V values from MakeQuad, so its fields are passed on in their
    // stored order.
    p->pRend->drawTexturedQuad(Texture, Q.X1, Q.Y1, Q.X2, Q.Y2, Q.U1, Q.V1, Q.U2, Q.V2, Color, 0.0f, false);
    p->pRend->endFrame();
}

// One drawTexturedQuads per run of glyphs sharing a texture, in line order.
void DrawGlyphRuns(const std::vector<GlyphDraw>& Glyphs, const GLColor& Color)
{
    if (!p || !p->pRend || Glyphs.empty())
        return;
    if (!p->pRend->beginFrame())
        return;
    std::vector<RendTexturedQuad>& Run = TextQuadBuffer(Glyphs.size());
    unsigned RunTexture = 0;
    for (const GlyphDraw& Draw : Glyphs) {
        if (Draw.Tex == 0)
            continue;
        // A change of texture flushes the quads gathered so far under the old texture, which is
        // why RunTexture is updated only afterwards. Textures 1, 1, 2, 1 give three draw calls.
        // The glyphs are not sorted by texture, so they are drawn in the order the layout produced
        // them.
        if (Draw.Tex != RunTexture && !Run.empty()) {
            p->pRend->drawTexturedQuads(RunTexture, Run, Color);
            Run.clear();
        }
        RunTexture = Draw.Tex;
        Run.push_back(Draw.Quad);
    }
    // The loop flushes only on a change of texture, so the last run is still waiting here.
    if (!Run.empty())
        p->pRend->drawTexturedQuads(RunTexture, Run, Color);
    p->pRend->endFrame();
}

// A glyph image in a box of Columns cells with its left edge at Left, centred on Y: drawn at
// its own size when smaller than the box, shrunk to it (each axis on its own) when larger.
RendTexturedQuad BoxedGlyphQuad(const Glyph& G, const Atlas& A, int Columns, float Left, float Y, float w, float h)
{
    // Shrunk alike both ways to fit its box: a face whose line is taller than the cell
    // (Arabic, CJK, emoji) keeps its glyphs' shape.
    const float Box = float(Columns) * w;
    // One factor for both axes, never above 1, so small glyphs are not enlarged. With a 10 x 20
    // cell, two columns and a 40 x 30 image, the candidates are 1, 20 / 40 and 20 / 30; 0.5 wins
    // and the glyph is drawn 20 x 15.
    const float Scale = std::min({1.0f, float(std::max(1, A.cellW * Columns)) / float(std::max(1, G.width)),
                                  float(std::max(1, A.cellH)) / float(std::max(1, G.height))});
    // Pixels become NDC as a share of the box: in the example above 20 of 20 pixels fill the whole
    // Box width and 15 of 20 give 0.75 h. The screen size is not needed because w and h already
    // contain it.
    const float GW = float(G.width) * Scale / float(std::max(1, A.cellW * Columns)) * Box;
    const float GH = float(G.height) * Scale / float(std::max(1, A.cellH)) * h;
    const float X1 = Left + (Box - GW) / 2.0f;
    return MakeQuad(X1, Y - GH / 2.0f, X1 + GW, Y + GH / 2.0f, G.u0, G.v0, G.u1, G.v1);
}

// ---- The layout observer

TTF::DrawObserver gDrawObserver = nullptr;
// Handed back to the observer unchanged with each report; whatever it points to must live as long
// as the observer is set.
void* gDrawObserverUser = nullptr;

// Pixels of the screen, origin top-left, from NDC.
float ScreenX(float N)
{
    const int Width = (p && p->pCoreSDL) ? p->pCoreSDL->Width : 1;
    return (N + 1.0f) * 0.5f * float(std::max(1, Width));
}

// Flips the axis, because DrawnRun counts from the top: on a screen 600 pixels high, N = 0.5 gives
// (1 - 0.5) x 0.5 x 600 = 150.
float ScreenY(float N)
{
    const int Height = (p && p->pCoreSDL) ? p->pCoreSDL->Height : 1;
    return (1.0f - N) * 0.5f * float(std::max(1, Height));
}

// Gathers the ink of one drawing call into a DrawnRun: the Add functions widen the box glyph by
// glyph, then Report fills in the rest and calls the observer. Coordinates inside are pixels with
// the origin top-left, while the quads and CellTop come in as NDC. Use a new object for each run,
// as nothing resets it.
class InkBox
{
public:
    void Add(float L, float T, float R, float B)
    {
        // Blank cells have an empty ink box and must not widen the result.
        if (R <= L || B <= T)
            return;
        // The first box replaces the initial zeros; taking a minimum with them would pull Left and
        // Top to the corner of the screen.
        Run.Left = bAny ? std::min(Run.Left, L) : L;
        Run.Top = bAny ? std::min(Run.Top, T) : T;
        Run.Right = bAny ? std::max(Run.Right, R) : R;
        Run.Bottom = bAny ? std::max(Run.Bottom, B) : B;
        bAny = true;
    }
    // An ASCII cell drawn as Quad (NDC).
    void AddCell(const Atlas& A, unsigned char c, const RendTexturedQuad& Quad)
    {
        const unsigned Code = AtlasCellOf(c);
        // Y2 is the upper edge in y-up space, so it becomes the smaller pixel value. The ink
        // tables are pixel offsets from the cell's top-left corner and can be added directly,
        // because an ASCII quad is drawn at exactly the cell's size.
        const float Left = ScreenX(Quad.X1), Top = ScreenY(Quad.Y2);
        Add(Left + A.inkLeft[Code], Top + A.inkTop[Code], Left + A.inkRight[Code], Top + A.inkBottom[Code]);
    }
    // A glyph beyond ASCII: the part of its quad its ink takes.
    void AddGlyph(const RendTexturedQuad& Quad, const Glyph* Ink)
    {
        // Ink values here are fractions of the quad, not pixels as in the atlas tables, since
        // BoxedGlyphQuad may have shrunk the image. A quad from 100 to 120 with inkLeft 0.25 has
        // its ink start at 105.
        const float L = ScreenX(Quad.X1), T = ScreenY(Quad.Y2), R = ScreenX(Quad.X2), B = ScreenY(Quad.Y1);
        // Without ink data the whole quad counts as ink.
        if (!Ink) {
            Add(L, T, R, B);
            return;
        }
        Add(L + (R - L) * Ink->inkLeft, T + (B - T) * Ink->inkTop, L + (R - L) * Ink->inkRight,
            T + (B - T) * Ink->inkBottom);
    }
    void AddMissing(bool bMissing) { Run.MissingGlyphs += bMissing ? 1 : 0; }
    // Tells the observer; CellTop (NDC) places the baseline.
    void Report(const char* Text, int pixelHeight, const Atlas& A, float CellTop)
    {
        // A run without ink, such as one of spaces only, is never reported.
        if (!bAny)
            return;
        Run.Text = Text;
        Run.PixelHeight = pixelHeight;
        Run.Baseline = ScreenY(CellTop) + float(A.baseline);
        float X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
        // The clip is read at report time, after the quads were submitted, so it describes the
        // call only while the scissor has not been changed in between. Without a renderer the run
        // counts as unclipped.
        Run.bClipped = p && p->pRend && p->pRend->CurrentScissor(X1, YTop, X2, YBottom);
        if (Run.bClipped) {
            Run.ClipLeft = ScreenX(X1), Run.ClipRight = ScreenX(X2);
            Run.ClipTop = ScreenY(YTop), Run.ClipBottom = ScreenY(YBottom);
        }
        // Called without a null test: whoever calls Report has to check gDrawObserver first.
        gDrawObserver(gDrawObserverUser, Run);
    }

private:
    TTF::DrawnRun Run;
    bool bAny = false;
};

// Quads[i] must be the quad of Text[i], because the byte selects the ink table entry and the quad
// gives its place. The first quad's top edge stands for the whole line, as all cells of a line
// share it.
void ReportAscii(const char* Text, int pixelHeight, const Atlas& A, const RendTexturedQuad* Quads, size_t Count)
{
    if (!gDrawObserver || Count == 0)
        return;
    InkBox Box;
    for (size_t Index = 0; Index < Count; ++Index)
        Box.AddCell(A, static_cast<unsigned char>(Text[Index]), Quads[Index]);
    Box.Report(Text, pixelHeight, A, Quads[0].Y2);
}

// Counterpart of ReportAscii for mixed lines. The order of Glyphs does not matter, since each
// entry carries its own code and quad; right-aligned lines arrive back to front.
void ReportGlyphs(const char* Text, int pixelHeight, const Atlas& A, const std::vector<GlyphDraw>& Glyphs,
                  float CellTop)
{
    if (!gDrawObserver)
        return;
    InkBox Box;
    for (const GlyphDraw& Draw : Glyphs) {
        if (Draw.Tex == 0)
            continue;
        // ASCII characters on a mixed line come from the atlas and have no pInk, so AddGlyph would
        // count their full cell as ink.
        if (Draw.Code <= 127)
            Box.AddCell(A, static_cast<unsigned char>(Draw.Code), Draw.Quad);
        else
            Box.AddGlyph(Draw.Quad, Draw.pInk);
        Box.AddMissing(Draw.bMissing);
    }
    Box.Report(Text, pixelHeight, A, CellTop);
}

// ----
// [ASCII path]
// ----

// Every byte one cell, control characters included (their cells are blank).
void LayoutAscii3D(const Atlas& A, const char* Text, size_t Count, float X, float Y, float w, float h, Align How,
                   std::vector<RendTexturedQuad>& Quads)
{
    // Quads are appended, never cleared, so Text3DLBatch can gather many lines in one buffer. Y is
    // the middle of the line.
    const float Bottom = Y - h / 2.0f;
    const float Top = Y + h / 2.0f;
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Text);
    // Works back from X so that the last character's right edge is exactly X, free of rounding
    // summed up along the line. The quads therefore end up in reverse order, which the reporting
    // in DrawAscii3D has to undo.
    if (How == Align::Right) {
        float Right = X;
        for (size_t Index = Count; Index-- > 0;) {
            Quads.push_back(AtlasQuad(A, Bytes[Index], Right - w, Bottom, Right, Top));
            Right -= w;
        }
        return;
    }
    // Three characters of width 0.1 centred on 0 start at -0.15.
    float Left = How == Align::Centre ? X - float(Count) * w / 2.0f : X;
    for (size_t Index = 0; Index < Count; ++Index) {
        Quads.push_back(AtlasQuad(A, Bytes[Index], Left, Bottom, Left + w, Top));
        Left += w;
    }
}

void DrawAscii3D(TTF* self, const char* Text, float X, float Y, int pixelHeight, const GLColor& Color, Align How)
{
    const Atlas* A = DrawingAtlas(self, pixelHeight);
    float ScreenW = 0, ScreenH = 0;
    if (!A || !ScreenSize(ScreenW, ScreenH))
        return;
    // NDC spans 2 units across the screen, hence the factor 2: a cell 16 pixels wide on an
    // 800-pixel screen is 0.04 wide.
    const float w = 2.0f * float(A->cellW) / ScreenW;
    const float h = 2.0f * float(A->cellH) / ScreenH;
    const size_t Count = std::strlen(Text);
    std::vector<RendTexturedQuad>& Quads = TextQuadBuffer(Count);
    LayoutAscii3D(*A, Text, Count, X, Y, w, h, How, Quads);
    SubmitQuads(A->texId, Quads, Color);
    if (gDrawObserver && How == Align::Right) {
        // Laid out from the right: the quads run backwards.
        std::vector<RendTexturedQuad> Forward(Quads.rbegin(), Quads.rend());
        ReportAscii(Text, pixelHeight, *A, Forward.data(), Forward.size());
    } else {
        ReportAscii(Text, pixelHeight, *A, Quads.data(), Quads.size());
    }
}

// Lays the line out in pixels and converts each edge to NDC on its own. It does not stop when
// there is no screen, as the conversions fall back to a size of 1.
void DrawAscii2D(TTF* self, const char* Text, float X, float Y, int pixelHeight, const GLColor& Color)
{
    const Atlas* A = DrawingAtlas(self, pixelHeight);
    if (!A)
        return;
    const size_t Count = std::strlen(Text);
    std::vector<RendTexturedQuad>& Quads = TextQuadBuffer(Count);
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Text);
    // Y is the top of the line and pixels grow upwards, so the bottom edge lies one cell height
    // below it: with Y = 100 and a cell of 20 the line covers 80 to 100.
    const float Bottom = PixelToNdcY(Y - float(A->cellH));
    const float Top = PixelToNdcY(Y);
    for (size_t Index = 0; Index < Count; ++Index) {
        // Computed from the index instead of summed up, so no error builds up along the line: with
        // X = 10 and 16-pixel cells, the character at index 2 starts at 42.
        const float Left = X + float(int(Index) * A->cellW);
        Quads.push_back(
            AtlasQuad(*A, Bytes[Index], PixelToNdcX(Left), Bottom, PixelToNdcX(Left + float(A->cellW)), Top));
    }
    SubmitQuads(A->texId, Quads, Color);
    ReportAscii(Text, pixelHeight, *A, Quads.data(), Quads.size());
}

// ----
// [Unicode path]
// ----

void DrawUnicode3D(TTF* self, const char* Text, const std::vector<std::uint32_t>& Codepoints, float X, float Y,
                   int pixelHeight, const GLColor& Color, Align How)
{
    // A failure here or in EnsureGlyphTexture leaves as an exception and is logged by DrawLine3D.
    // Drawing starts only after the whole line is placed, so a glyph that throws leaves none of
    // the line on screen.
    const Atlas& A = ttf_detail::EnsureAtlas(self, self->impl, pixelHeight);
    float ScreenW = 0, ScreenH = 0;
    if (!ScreenSize(ScreenW, ScreenH))
        return;
    const float w = 2.0f * float(A.cellW) / ScreenW;
    const float h = 2.0f * float(A.cellH) / ScreenH;
    std::vector<GlyphDraw> Glyphs;
    Glyphs.reserve(Codepoints.size());

    // Takes the left edge of the first cell the code point covers. ASCII uses one atlas cell;
    // other glyphs are centred in a box of Width cells.
    auto Place = [&](std::uint32_t Codepoint, int Width, float Left) {
        if (Codepoint <= 127) {
            Glyphs.push_back(
                {A.texId, AtlasQuad(A, (unsigned char)Codepoint, Left, Y - h / 2.0f, Left + w, Y + h / 2.0f), Codepoint});
            return;
        }
        const Glyph& G = ttf_detail::EnsureGlyphTexture(self, self->impl, pixelHeight, Codepoint);
        // A glyph without a texture is left out, but its columns are still counted by the loops
        // below, so the rest of the line keeps its place.
        if (G.texId != 0)
            Glyphs.push_back({G.texId, BoxedGlyphQuad(G, A, Width, Left, Y, w, h), Codepoint, G.missing, &G});
    };

    if (How == Align::Right) {
        int Columns = 0;
        for (size_t Index = Codepoints.size(); Index-- > 0;) {
            const int Width = ttf_detail::UnicodeCellWidth(Codepoints[Index]);
            if (Width == 0)
                continue;
            // Counted before placing, because Place needs the left edge. For "a" followed by a
            // wide character, the wide one goes to X - 2w and then "a" to X - 3w.
            Columns += Width;
            Place(Codepoints[Index], Width, X - float(Columns) * w);
        }
    } else {
        float Start = X;
        if (How == Align::Centre) {
            // The total is in cells, not code points: two wide characters and one narrow one make
            // 5 cells, so the line starts 2.5 w left of X.
            int Total = 0;
            for (std::uint32_t Codepoint : Codepoints)
                Total += ttf_detail::UnicodeCellWidth(Codepoint);
            Start = X - float(Total) * w / 2.0f;
        }
        int Columns = 0;
        for (std::uint32_t Codepoint : Codepoints) {
            const int Width = ttf_detail::UnicodeCellWidth(Codepoint);
            if (Width == 0)
                continue;
            // Here the columns are advanced after placing, the reverse of the right-aligned loop,
            // because the running count is already the left edge.
            Place(Codepoint, Width, Start + float(Columns) * w);
            Columns += Width;
        }
    }
    DrawGlyphRuns(Glyphs, Color);
    ReportGlyphs(Text, pixelHeight, A, Glyphs, Y + h / 2.0f);
}

// Differs from DrawUnicode3D in that the index alone gives the column, without asking for the
// character's width, and in that each glyph is fitted into a single cell.
void DrawUnicode2D(TTF* self, const char* Text, const std::vector<std::uint32_t>& Codepoints, float X, float Y,
                   int pixelHeight, const GLColor& Color)
{
    const Atlas& A = ttf_detail::EnsureAtlas(self, self->impl, pixelHeight);
    std::vector<GlyphDraw> Glyphs;
    Glyphs.reserve(Codepoints.size());
    const float CellW = float(A.cellW);
    const float CellH = float(A.cellH);
    for (size_t Index = 0; Index < Codepoints.size(); ++Index) {
        const std::uint32_t Codepoint = Codepoints[Index];
        const float Left = X + float(int(Index) * A.cellW);
        if (Codepoint <= 127) {
            Glyphs.push_back({A.texId,
                              AtlasQuad(A, (unsigned char)Codepoint, PixelToNdcX(Left), PixelToNdcY(Y - CellH),
                                        PixelToNdcX(Left + CellW), PixelToNdcY(Y)),
                              Codepoint});
            continue;
        }
        const Glyph& G = ttf_detail::EnsureGlyphTexture(self, self->impl, pixelHeight, Codepoint);
        // The position comes from Index, so skipping a glyph leaves its cell empty and does not
        // shift those after it.
        if (G.texId == 0)
            continue;
        // Images smaller than the cell keep their size and are centred: one 6 pixels wide in a
        // 10-pixel cell starts 2 pixels in. Larger ones are limited to the cell on each axis.
        const float GW = std::min(float(G.width), CellW);
        const float GH = std::min(float(G.height), CellH);
        const float X1 = Left + (CellW - GW) / 2.0f;
        const float Y1 = Y - CellH + (CellH - GH) / 2.0f;
        Glyphs.push_back({G.texId,
                          MakeQuad(PixelToNdcX(X1), PixelToNdcY(Y1), PixelToNdcX(X1 + GW), PixelToNdcY(Y1 + GH), G.u0,
                                   G.v0, G.u1, G.v1),
                          Codepoint, G.missing, &G});
    }
    DrawGlyphRuns(Glyphs, Color);
    ReportGlyphs(Text, pixelHeight, A, Glyphs, PixelToNdcY(Y));
}

// Common path of Text3DL, Text3DC and Text3DR. Null or empty text draws nothing. Operation names
// the public call in the log; only the Unicode branch uses it, as DrawingAtlas reports atlas
// failures itself.
void DrawLine3D(TTF* self, const char* sStr, float X, float Y, int pixelHeight, const GLColor& Color, Align How,
                const char* Operation)
{
    if (!sStr || !*sStr)
        return;
    if (DecodesToAscii(sStr)) {
        DrawAscii3D(self, sStr, X, Y, pixelHeight, Color, How);
        return;
    }
    try {
        DrawUnicode3D(self, sStr, DecodeAll(sStr), X, Y, pixelHeight, Color, How);
    } catch (const std::exception& Error) {
        Core::Info("<Error> %s - %s\n", Operation, Error.what());
    }
}

} // namespace

// ----
// [Public operations]
// ----

void TTF::Text3DL(const char* sStr, float X, float Y, float Z, int pixelHeight, const GLColor& Color)
{
    (void)Z;
    DrawLine3D(this, sStr, X, Y, pixelHeight, Color, Align::Left, "TTF::Text3DL()");
}

void TTF::Text3DL(const char* sStr, float X, float Y, float Z, int pixelHeight)
{
    Text3DL(sStr, X, Y, Z, pixelHeight, CurrentTextColor());
}

void TTF::Text3DC(const char* sStr, float X, float Y, float Z, int pixelHeight, const GLColor& Color)
{
    (void)Z;
    DrawLine3D(this, sStr, X, Y, pixelHeight, Color, Align::Centre, "TTF::Text3DC()");
}

void TTF::Text3DC(const char* sStr, float X, float Y, float Z, int pixelHeight)
{
    Text3DC(sStr, X, Y, Z, pixelHeight, CurrentTextColor());
}

void TTF::Text3DR(const char* sStr, float X, float Y, float Z, int pixelHeight, const GLColor& Color)
{
    (void)Z;
    DrawLine3D(this, sStr, X, Y, pixelHeight, Color, Align::Right, "TTF::Text3DR()");
}

void TTF::Text3DR(const char* sStr, float X, float Y, float Z, int pixelHeight)
{
    Text3DR(sStr, X, Y, Z, pixelHeight, CurrentTextColor());
}

void TTF::Text3DLBatch(const std::vector<TextRun>& Runs, int pixelHeight, const GLColor& Color)
{
    if (Runs.empty())
        return;
    // All runs are checked before anything is drawn, so the fallback below cannot draw a line
    // twice.
    size_t TotalBytes = 0;
    for (const TextRun& Run : Runs) {
        for (unsigned char Byte : Run.Text) {
            // One high byte anywhere sends the whole batch through Text3DL, run by run. Each run
            // then chooses its own path, and the batch costs at least one draw call per visible
            // line.
            if (Byte >= 0x80) {
                for (const TextRun& Each : Runs)
                    Text3DL(Each.Text.c_str(), Each.X, Each.Y, Each.Z, pixelHeight, Color);
                return;
            }
        }
        TotalBytes += Run.Text.size();
    }
    const Atlas* A = DrawingAtlas(this, pixelHeight);
    float ScreenW = 0, ScreenH = 0;
    if (!A || TotalBytes == 0 || !ScreenSize(ScreenW, ScreenH))
        return;
    const float w = 2.0f * float(A->cellW) / ScreenW;
    const float h = 2.0f * float(A->cellH) / ScreenH;
    // TotalBytes is an upper bound for the quads: a run containing a zero byte is laid out only up
    // to it, while size() counts the bytes beyond.
    std::vector<RendTexturedQuad>& Quads = TextQuadBuffer(TotalBytes);
    for (const TextRun& Run : Runs)
        LayoutAscii3D(*A, Run.Text.c_str(), std::strlen(Run.Text.c_str()), Run.X, Run.Y, w, h, Align::Left, Quads);
    SubmitQuads(A->texId, Quads, Color);
    if (gDrawObserver) {
        size_t First = 0;
        for (const TextRun& Run : Runs) {
            // Must be the same length the layout used, or First would drift and later runs would
            // be measured with the wrong quads. For "ab", "" and "cde", First is 0, 2 and 2; the
            // empty run has no quads and ReportAscii passes over it.
            const size_t Count = std::strlen(Run.Text.c_str());
            ReportAscii(Run.Text.c_str(), pixelHeight, *A, Quads.data() + First, Count);
            First += Count;
        }
    }
}

// Same split as DrawLine3D, but with pixel placement and its own log text. Null or empty text
// draws nothing.
void TTF::Text2D(const char* sStr, float X, float Y, int pixelHeight, const GLColor& Color)
{
    if (!sStr || !*sStr)
        return;
    if (DecodesToAscii(sStr)) {
        DrawAscii2D(this, sStr, X, Y, pixelHeight, Color);
        return;
    }
    try {
        DrawUnicode2D(this, sStr, DecodeAll(sStr), X, Y, pixelHeight, Color);
    } catch (const std::exception& Error) {
        Core::Info("<Error> TTF::Text2D() - %s\n", Error.what());
    }
}

void TTF::Text2D(const char* sStr, float X, float Y, int pixelHeight)
{
    Text2D(sStr, X, Y, pixelHeight, CurrentTextColor());
}

void TTF::Char2D(char c, float X, float Y, int pixelHeight, const GLColor& Color)
{
    const Atlas* A = DrawingAtlas(this, pixelHeight);
    if (!A || !p || !p->pRend)
        return;
    const float CellW = float(A->cellW);
    const float CellH = float(A->cellH);
    const RendTexturedQuad Quad = AtlasQuad(*A, static_cast<unsigned char>(c), PixelToNdcX(X), PixelToNdcY(Y - CellH),
                                            PixelToNdcX(X + CellW), PixelToNdcY(Y));
    SubmitQuad(A->texId, Quad, Color);
    // The observer expects a terminated string, so the character gets a local one. It lives only
    // until this function returns; an observer that wants to keep the text has to copy it.
    const char Text[2] = {c, 0};
    ReportAscii(Text, pixelHeight, *A, &Quad, 1);
}

void TTF::Char2D(char c, float X, float Y, int pixelHeight)
{
    Char2D(c, X, Y, pixelHeight, CurrentTextColor());
}

void TTF::Char3D(char c, float X, float Y, float Z, int pixelHeight, const GLColor& Color)
{
    (void)Z;
    const Atlas* A = DrawingAtlas(this, pixelHeight);
    float ScreenW = 0, ScreenH = 0;
    // ScreenSize has to come before p->pRend, since its success is what shows that p can be
    // dereferenced.
    if (!A || !ScreenSize(ScreenW, ScreenH) || !p->pRend)
        return;
    const float w = 2.0f * float(A->cellW) / ScreenW;
    const float h = 2.0f * float(A->cellH) / ScreenH;
    const RendTexturedQuad Quad = AtlasQuad(*A, static_cast<unsigned char>(c), X, Y - h / 2.0f, X + w, Y + h / 2.0f);
    SubmitQuad(A->texId, Quad, Color);
    const char Text[2] = {c, 0};
    ReportAscii(Text, pixelHeight, *A, &Quad, 1);
}

void TTF::Char3D(char c, float X, float Y, float Z, int pixelHeight)
{
    Char3D(c, X, Y, Z, pixelHeight, CurrentTextColor());
}

void TTF::Codepoint3D(std::uint32_t Codepoint, float X, float Y, float Z, int pixelHeight, const GLColor& Color,
                      int CellColumns)
{
    if (Codepoint <= 127) {
        Char3D(char(Codepoint), X, Y, Z, pixelHeight, Color);
        return;
    }
    try {
        const Atlas& A = ttf_detail::EnsureAtlas(this, impl, pixelHeight);
        const Glyph& G = ttf_detail::EnsureGlyphTexture(this, impl, pixelHeight, Codepoint);
        float ScreenW = 0, ScreenH = 0;
        // beginFrame comes last on purpose: once it has succeeded no test can leave early any
        // more, so the endFrame below is always reached on the normal path. ScreenSize in turn
        // guards the use of p.
        if (G.texId == 0 || !ScreenSize(ScreenW, ScreenH) || !p->pRend || !p->pRend->beginFrame())
            return;
        // The box is one or two cells wide: 0 becomes 1 and 5 becomes 2. The glyph's own width
        // class is not consulted.
        const int Columns = std::clamp(CellColumns, 1, 2);
        const float w = 2.0f * float(A.cellW) / ScreenW;
        const float h = 2.0f * float(A.cellH) / ScreenH;
        const RendTexturedQuad Q = BoxedGlyphQuad(G, A, Columns, X, Y, w, h);
        p->pRend->drawTexturedQuad(G.texId, Q.X1, Q.Y1, Q.X2, Q.Y2, Q.U1, Q.V1, Q.U2, Q.V2, Color, 0.0f, false);
        p->pRend->endFrame();
        if (gDrawObserver) {
            InkBox Box;
            Box.AddGlyph(Q, &G);
            Box.AddMissing(G.missing);
            // The caller gave a code point and no string, so the run is reported with empty text.
            Box.Report("", pixelHeight, A, Y + h / 2.0f);
        }
    } catch (const std::exception& Error) {
        Core::Info("<Error> TTF::Codepoint3D() - %s\n", Error.what());
    }
}

void TTF::Codepoint3D(std::uint32_t Codepoint, float X, float Y, float Z, int pixelHeight, int CellColumns)
{
    Codepoint3D(Codepoint, X, Y, Z, pixelHeight, CurrentTextColor(), CellColumns);
}

// Replaces the previous observer and its User. The two are written one after the other without a
// lock, so a drawing call on another thread could pair the new observer with the old User.
void TTF::SetDrawObserver(DrawObserver Observer, void* User)
{
    gDrawObserver = Observer;
    gDrawObserverUser = User;
}
