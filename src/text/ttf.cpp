// TTF life cycle, the primary font per bucket, the ASCII atlas and its queries.
//
// Sections, in order: [Buckets and helpers], [Profiler counters], [Fonts], [ASCII atlas],
// [TTF], [Queries]
#include "text/ttf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"
#include "gfx/gpu_profiler.h"
#include "platform/sdl_compat.h"
#include "services/app_paths.h"
#include "text/ttf_internal.h"

namespace fs = std::filesystem;
namespace sc = sdl_compat;

namespace {

constexpr const char* kPrimaryFontName = "JetBrainsMono-Medium.ttf";

int RoundHalfAway(double Value)
{
    return int(std::lround(Value));
}

bool IsRegularFile(const fs::path& Path)
{
    // The error_code overload reports an unreadable path as false instead of throwing, which lets
    // FallbackFontFile probe directories freely.
    std::error_code Error;
    return fs::is_regular_file(Path, Error);
}

bool CanOpenForReading(const std::string& Path)
{
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File)
        return false;
    std::fclose(File);
    return true;
}

// White texels whose alpha is the coverage, uploaded as the bucket's atlas texture.
unsigned UploadAtlasTexture(const std::vector<std::uint8_t>& Coverage, int TexW, int TexH, bool bLinear)
{
    // Everything starts at 255, so only the alpha byte of each texel has to be written.
    std::vector<std::uint8_t> Texels(Coverage.size() * 4, 255);
    for (size_t Index = 0; Index < Coverage.size(); ++Index)
        Texels[Index * 4 + 3] = Coverage[Index];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    ttf_detail::SetTextureParameters(bLinear);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TexW, TexH, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The calls above changed the texture binding behind the renderer's back, so its cached GL
    // state has to be dropped.
    ttf_detail::InvalidateModernTextureState();
    return Texture;
}

// Renders code c into its cell of the coverage buffer; a failure leaves the cell empty.
void RasteriseCell(const TTF& Owner, sc::TTF_Font* Font, TTF::Impl::Atlas& A, int Ascent, int c, int CellX,
                   int CellY, std::vector<std::uint8_t>& Coverage)
{
    // Checked on the font's claimed metrics before rendering, so that a font claiming a huge glyph
    // never gets its image allocated.
    if (!ttf_detail::GlyphImageWithinBound(Font, std::uint32_t(c), A.pixelHeight))
        return;
    sc::Surface Image;
    {
        sc::Surface Rendered = sc::TTF_RenderGlyph_Blended(Font, std::uint32_t(c), 255, 255, 255, 255);
        if (!Rendered)
            return;
        // The copy loop reads alpha as the fourth byte of a pixel, which holds only after this
        // conversion. The inner scope releases the rendered surface as soon as the converted one
        // exists.
        Image = Rendered.ConvertedToRGBA32();
    }
    if (!Image)
        return;
    const int W = Image.Width();
    const int H = Image.Height();
    // The metrics may have understated the image, or been missing, so the real size is checked as
    // well.
    if (!ttf_detail::DrawnGlyphImageWithinBound(W, H, A.pixelHeight))
        return;

    const int InnerWAvail = std::max(1, A.cellW - 2 * A.pad);
    // X_Offset is given for a cell Owner.Height high. With Height 16 and a cell 32 px high, an
    // offset of 1 moves the glyph 2 px.
    const double SizeScale = Owner.Height > 0 ? double(A.cellH) / double(Owner.Height) : 1.0;
    const int XOffsetPx = RoundHalfAway(double(Owner.X_Offset) * SizeScale);
    // Centred between the pads: a cell 12 wide with pad 1 and an image 7 wide gives 1 + (10 - 7) /
    // 2 = 2 before the offset.
    int X = A.pad + (InnerWAvail - W) / 2 + XOffsetPx;
    int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Advance = 0;
    int Y = 0;
    if (A.lineBounded)
        Y = A.baseline - Ascent; // the image's top is the font's own ascent line
    else if (sc::TTF_GetGlyphMetrics(Font, std::uint32_t(c), &MinX, &MaxX, &MinY, &MaxY, &Advance))
        Y = A.pad + Ascent - MaxY; // baseline row from the cell's top, less the glyph's rise
    else
        Y = A.pad + (std::max(1, A.cellH - 2 * A.pad) - H) / 2;
    X = std::clamp(X, 0, std::max(0, A.cellW - W));
    // With a bounded line the image may be taller than the cell, and clamping Y would pull the
    // glyph off the shared baseline. Y may therefore stay negative there, and the row limits below
    // cut the image instead.
    if (!A.lineBounded)
        Y = std::clamp(Y, 0, std::max(0, A.cellH - H));

    // Only the part of the image inside its cell is copied: an image larger than the cell
    // would otherwise spill into its neighbours.
    const std::uint8_t* Pixels = Image.Pixels();
    // The ink box starts inverted, so the first pixel with coverage sets all four sides. FirstInk
    // still at -1 after the loop means a blank glyph such as the space.
    int FirstInk = -1, LastInk = -1, LeftInk = W, RightInk = -1;
    // An image 40 rows high at Y -6 in a cell 30 high copies rows 6 to 35, which land on cell rows
    // 0 to 29.
    const int FirstRow = std::max(0, -Y), LastRow = std::min(H, A.cellH - Y);
    const int LastColumn = std::min(W, A.cellW - X);
    for (int Row = FirstRow; Row < LastRow; ++Row) {
        const std::uint8_t* Line = Pixels + size_t(Row) * size_t(Image.Pitch());
        for (int Column = 0; Column < LastColumn; ++Column) {
            const std::uint8_t Alpha = Line[Column * 4 + 3];
            if (Alpha == 0)
                continue;
            if (FirstInk < 0)
                FirstInk = Row;
            LastInk = Row;
            LeftInk = std::min(LeftInk, Column);
            RightInk = std::max(RightInk, Column);
            const size_t Index = size_t(CellY + Y + Row) * size_t(A.texW) + size_t(CellX + X + Column);
            Coverage[Index] = std::max(Coverage[Index], Alpha);
        }
    }
    if (FirstInk >= 0) {
        // Ink limits count from the cell's corner, with bottom and right exclusive: Y 3 with ink
        // in image rows 5 to 14 gives 8 and 18. GetInkRows relies on this to tell a blank glyph by
        // bottom <= top.
        A.inkTop[c] = std::int16_t(std::min(A.cellH, Y + FirstInk));
        A.inkBottom[c] = std::int16_t(std::min(A.cellH, Y + LastInk + 1));
        A.inkLeft[c] = std::int16_t(std::min(A.cellW, X + LeftInk));
        A.inkRight[c] = std::int16_t(std::min(A.cellW, X + RightInk + 1));
    }
}

// Builds one bucket's atlas in a single pass: measure the printable characters, fix one cell size
// that holds them, lay out 128 cells in a grid, draw the glyphs into a coverage buffer and upload
// it. Needs a current GL context, and throws when neither the font nor its fallback opens.
TTF::Impl::Atlas BuildAtlas(TTF& Owner, TTF::Impl* impl, int Bucket)
{
    sc::TTF_Font* Font = ttf_detail::EnsureFont(&Owner, impl, Bucket);
    if (!Font)
        throw std::runtime_error("No TTF font available");

    TTF::Impl::Atlas A;
    A.pixelHeight = Bucket;
    // Linear filtering mixes neighbouring texels, so the glyphs get an empty pixel around them;
    // nearest filtering needs none.
    A.pad = Owner.bLinearFilter ? 1 : 0;

    int MaxAdvance = 0, MaxGlyphW = 0, MaxGlyphH = 0;
    // Metrics count upwards from the baseline, so drops are negative: a rise of 15 and a drop of
    // -4 span 15 - (-4) = 19 rows.
    int InkTop = 0, InkBottom = 0; // the highest rise and the deepest drop below the baseline
    for (int c = 32; c <= 126; ++c) {
        int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Advance = 0;
        if (!sc::TTF_GetGlyphMetrics(Font, std::uint32_t(c), &MinX, &MaxX, &MinY, &MaxY, &Advance))
            continue;
        MaxAdvance = std::max(MaxAdvance, Advance);
        MaxGlyphW = std::max(MaxGlyphW, MaxX - MinX);
        MaxGlyphH = std::max(MaxGlyphH, MaxY - MinY);
        InkTop = std::max(InkTop, MaxY);
        InkBottom = std::min(InkBottom, MinY);
    }
    const int FontHeight = sc::TTF_GetFontHeight(Font);
    const int LineSkip = sc::TTF_GetFontLineSkip(Font);
    int Ascent = sc::TTF_GetFontAscent(Font);
    // The tallest claim wins: bucket 16, glyphs 17, font height 21 and line skip 21 give 21, and a
    // pad of 1 makes the cell 23 high.
    int InnerH = std::max({Bucket, MaxGlyphH, FontHeight, LineSkip});
    const int Bound = ttf_detail::kMaxLineToSize * Bucket;
    int CellAscent = Ascent;
    // The cell height multiplies into the texture's size, so a font claiming an absurd line must
    // not set it.
    if (InnerH > Bound || Ascent > Bound) {
        // Each measure of the line that stays within the bound still counts; the glyphs' own
        // rise and drop stand for the rest.
        const int Claimed = std::max(InnerH, Ascent);
        // Starts again from the bucket and takes up only believable measures. With a Bound of 64,
        // bucket 16, glyph height 18, ink span 19 and a line skip of 500, the result is 19.
        InnerH = Bucket;
        for (const int Measure : {MaxGlyphH, FontHeight, LineSkip, InkTop - InkBottom})
            if (Measure <= Bound)
                InnerH = std::max(InnerH, Measure);
        // The font's own ascent is kept if it fits the reduced line; otherwise the highest rise
        // puts the baseline where the tallest glyph just fits below the top.
        CellAscent = (Ascent >= 0 && Ascent <= InnerH) ? Ascent : std::clamp(InkTop, 0, InnerH);
        A.lineBounded = true;
        // Each bucket built from such a font comes through here, so the flag keeps the warning to
        // one until Destroy clears it.
        if (!impl->lineBoundLogged) {
            impl->lineBoundLogged = true;
            const std::string Line = "<Warning> Font File '" + Owner.sFontFile + "' claims a line of " +
                                     std::to_string(Claimed) + " px at size " + std::to_string(Bucket) +
                                     "; its lines are drawn " + std::to_string(InnerH) + " px high.\n";
            Core::Info("%s", Line.c_str());
        }
    }
    A.cellH = std::max(1, InnerH + 2 * A.pad);
    const double BaseAspect = Owner.Height > 0 ? double(Owner.Width) / double(Owner.Height) : 0.5;
    // The owner's Width to Height ratio sets the preferred width: 8 to 16 with a cell 23 high
    // gives 11.5, rounded to 12. Wider glyphs override it through NeededW.
    const int PreferredW = RoundHalfAway(BaseAspect * double(A.cellH));
    // Advances are bounded alike: the cell's width is the texture's width sixteen times over.
    const int NeededW = std::max(1, std::min(std::max(MaxAdvance, MaxGlyphW), Bound) + 2 * A.pad);
    A.cellW = std::max(NeededW, PreferredW);

    A.cols = Owner.Columns > 0 ? Owner.Columns : 16;
    A.rows = Owner.Rows > 0 ? Owner.Rows : 8;
    // The grid must hold 128 cells, as every code below 128 gets a rectangle. Ten columns by eight
    // rows hold only 80, so rows become (128 + 9) / 10 = 13.
    if (A.cols * A.rows < 128)
        A.rows = (128 + A.cols - 1) / A.cols;
    A.texW = A.cols * A.cellW;
    A.texH = A.rows * A.cellH;

    std::vector<std::uint8_t> Coverage(size_t(A.texW) * size_t(A.texH), 0);
    // Has to be set before the loop below, because RasteriseCell places the glyphs of a bounded
    // line from it.
    A.baseline = A.pad + CellAscent;
    // Half a texel inwards puts the rectangle's edges on texel centres, so linear filtering does
    // not blend in the next cell. A cell 12 wide at x 0 then spans 0.5 to 11.5.
    const float Inset = Owner.bLinearFilter ? 0.5f : 0.0f;
    for (int c = 0; c < 128; ++c) {
        const int CellX = (c % A.cols) * A.cellW;
        const int CellY = (c / A.cols) * A.cellH;
        A.u0[c] = (float(CellX) + Inset) / float(A.texW);
        A.u1[c] = (float(CellX + A.cellW) - Inset) / float(A.texW);
        A.v0[c] = (float(CellY) + Inset) / float(A.texH);
        A.v1[c] = (float(CellY + A.cellH) - Inset) / float(A.texH);
        // Control codes and 127 keep a valid rectangle over a blank cell, so drawing one shows
        // nothing.
        if (c >= 32 && c <= 126)
            RasteriseCell(Owner, Font, A, Ascent, c, CellX, CellY, Coverage);
    }

    A.texId = UploadAtlasTexture(Coverage, A.texW, A.texH, Owner.bLinearFilter);
    ttf_detail::CountTextureUploadCall();
    ttf_detail::CountTextureUploadBytes(std::uint64_t(A.texW) * std::uint64_t(A.texH) * 4);
    return A;
}

} // namespace

namespace ttf_detail {

// ----
// [Buckets and helpers]
// ----

void RequireReady(TTF* self, TTF::Impl* impl)
{
    // Throws rather than returning a status: the Ensure functions call it first, and the public
    // queries catch the exception and give a substitute value.
    if (!self || !impl)
        throw std::runtime_error("TTF not constructed");
    if (!impl->ttfReady)
        throw std::runtime_error("TTF::Init() was not called");
}

void ApplyFontSettings(sc::TTF_Font* Font)
{
    sc::TTF_SetFontHinting(Font, sc::FontHinting::Normal);
    sc::TTF_SetFontKerning(Font, true);
    sc::TTF_SetFontStyle(Font, sc::kFontStyleNormal);
}

int QuantizePx(int pixelHeight)
{
    // Rounding up to even halves the number of fonts and atlases kept. 3 gives 8, 15 gives 16 and
    // 300 gives 256; since 256 is even, rounding after the clamp cannot leave the range.
    const int Clamped = std::clamp(pixelHeight, 8, 256);
    return (Clamped % 2) ? Clamped + 1 : Clamped;
}

void SetTextureParameters(bool bLinear)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint Filter = bLinear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
}

void InvalidateModernTextureState()
{
    // Does nothing while there is no core or renderer yet, or no longer one.
    if (p && p->pRend)
        p->pRend->invalidateGLStateCache();
}

// Tries the assets directory first, then an assets folder beside the executable and beside each
// directory above it. An executable in /opt/app/bin looks in /opt/app/bin/assets, /opt/app/assets,
// /opt/assets and /assets. If nothing is found the first candidate comes back anyway, so the
// result is a path to try and not proof of a file.
std::string FallbackFontFile()
{
    const fs::path Candidate = fs::path(AppPaths::AssetsDir()) / kPrimaryFontName;
    if (IsRegularFile(Candidate))
        return Candidate.string();
    std::error_code Error;
    const fs::path Executable = fs::read_symlink("/proc/self/exe", Error);
    if (Error || Executable.empty())
        return Candidate.string();
    fs::path Dir = Executable.parent_path();
    while (!Dir.empty()) {
        const fs::path Beside = Dir / "assets" / kPrimaryFontName;
        if (IsRegularFile(Beside))
            return Beside.string();
        // The parent of the root is the root itself, so without this test the loop would never
        // end.
        if (Dir == Dir.root_path())
            break;
        Dir = Dir.parent_path();
    }
    return Candidate.string();
}

void ReportFontFailure(TTF::Impl* impl, const char* operation, const std::exception& error)
{
    // Queries may fail again for every string drawn, so once the font is known to be unavailable
    // only the first failure is logged. Other failures are logged each time.
    if (impl && impl->fontUnavailable) {
        if (impl->fontFailureLogged)
            return;
        impl->fontFailureLogged = true;
    }
    Core::Info("<Error> %s - %s\n", operation, error.what());
}

void RecordAtlasMetrics(TTF::Impl* impl)
{
    if (!impl)
        return;
    std::uint64_t Pages = impl->atlasByPx.size();
    std::uint64_t Used = 0;
    // An ASCII atlas counts as all 128 cells, blank ones included: cells of 12 by 23 add 35328
    // pixels. Unicode pages bring their own running total.
    for (const auto& [Bucket, A] : impl->atlasByPx)
        Used += std::uint64_t(A.cellW) * std::uint64_t(A.cellH) * 128u;
    for (const auto& [Bucket, List] : impl->unicodeAtlasByPx) {
        Pages += List.size();
        for (const TTF::Impl::UnicodeAtlasPage& Page : List)
            Used += Page.usedPixels;
    }
    SetAtlasFigures(Pages, Used);
}

// ----
// [Profiler counters]
// ----
// Every figure the text renderer reports goes through these; the profiler drops them while
// it or its counters are switched off.

void CountAtlasMiss()
{
    GPUProfiler::Get()->IncrementCounter(&GPUProfiler::FrameCounters::AtlasMisses, 1);
}

void CountAtlasUpload()
{
    GPUProfiler::Get()->IncrementCounter(&GPUProfiler::FrameCounters::AtlasUploads, 1);
}

void CountTextureUploadCall()
{
    GPUProfiler::Get()->IncrementCounter(&GPUProfiler::FrameCounters::TextureUploadCalls, 1);
}

void CountTextureUploadBytes(std::uint64_t Bytes)
{
    GPUProfiler::Get()->IncrementCounter(&GPUProfiler::FrameCounters::TextureUploadBytes, Bytes);
}

void SetAtlasFigures(std::uint64_t PageCount, std::uint64_t UsedPixels)
{
    GPUProfiler* Profiler = GPUProfiler::Get();
    // These are set and not incremented, as they describe what is held now and not what a frame
    // did.
    Profiler->SetCounter(&GPUProfiler::FrameCounters::AtlasPageCount, PageCount);
    Profiler->SetCounter(&GPUProfiler::FrameCounters::AtlasUsedPixels, UsedPixels);
}

// ----
// [Fonts]
// ----

bool GlyphImageWithinBound(sc::TTF_Font* Font, std::uint32_t Codepoint, int Bucket)
{
    int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Advance = 0;
    if (!sc::TTF_GetGlyphMetrics(Font, Codepoint, &MinX, &MaxX, &MinY, &MaxY, &Advance))
        return true; // nothing claimed: the image is what the renderer makes of it
    const int Ascent = sc::TTF_GetFontAscent(Font);
    // The renderer's image is the advance (or the ink) wide and the font's line high.
    const std::int64_t W = std::max({std::int64_t(Advance), std::int64_t(MaxX) - MinX, std::int64_t(MaxX)});
    // Ascent - MinY is the distance from the ascent line down to the lowest ink, which can exceed
    // the font's stated height.
    const std::int64_t H = std::max({std::int64_t(sc::TTF_GetFontHeight(Font)), std::int64_t(Ascent),
                                     std::int64_t(MaxY) - MinY, std::int64_t(Ascent) - MinY});
    const std::int64_t Bound = GlyphImageBound(QuantizePx(Bucket));
    // The ink itself past the bound on a side would be kept cut off (a stroke one pixel high
    // and thousands wide is a small area); the image's line and advance may be larger, as
    // only its ink is kept.
    if (std::int64_t(MaxX) - MinX > Bound || std::int64_t(MaxY) - MinY > Bound)
        return false;
    // Limits the area and not each side, so a wide advance passes if the line is low enough.
    return W * H <= kMaxGlyphImageAreas * Bound * Bound;
}

bool DrawnGlyphImageWithinBound(int W, int H, int Bucket)
{
    const std::int64_t Bound = GlyphImageBound(QuantizePx(Bucket));
    return W >= 1 && H >= 1 && std::int64_t(W) * H <= kMaxGlyphImageAreas * Bound * Bound;
}

// Gives the font handle for a size bucket, opening it on first use. The handle belongs to fontByPx
// and is closed in Destroy, so callers must not close it or keep it beyond that.
sc::TTF_Font* EnsureFont(TTF* self, TTF::Impl* impl, int pixelHeight)
{
    RequireReady(self, impl);
    const int Bucket = QuantizePx(pixelHeight);
    if (const auto Found = impl->fontByPx.find(Bucket); Found != impl->fontByPx.end())
        return Found->second;

    sc::TTF_Font* Font = sc::TTF_OpenFont(self->sFontFile.c_str(), float(Bucket));
    if (!Font) {
        const std::string Fallback = FallbackFontFile();
        if (Fallback != self->sFontFile) {
            Font = sc::TTF_OpenFont(Fallback.c_str(), float(Bucket));
            // The switch is kept in sFontFile, so later buckets open the fallback directly and all
            // sizes share one typeface.
            if (Font)
                self->sFontFile = Fallback;
        }
    }
    if (!Font) {
        // Set before throwing, so that ReportFontFailure, reached through the caller's catch,
        // already knows to log only once.
        impl->fontUnavailable = true;
        const std::string Reason = sc::LastError();
        throw std::runtime_error(Reason.empty() ? "TTF_OpenFont failed" : Reason);
    }
    ApplyFontSettings(Font);
    impl->fontByPx.emplace(Bucket, Font);
    return Font;
}

// ----
// [ASCII atlas]
// ----

TTF::Impl::Atlas& EnsureAtlas(TTF* self, TTF::Impl* impl, int pixelHeight)
{
    RequireReady(self, impl);
    const int Bucket = QuantizePx(pixelHeight);
    if (const auto Found = impl->atlasByPx.find(Bucket); Found != impl->atlasByPx.end())
        return Found->second;
    // BuildAtlas finishes before anything is inserted, so a failed build leaves no entry and the
    // next call tries again.
    TTF::Impl::Atlas& Stored = impl->atlasByPx.emplace(Bucket, BuildAtlas(*self, impl, Bucket)).first->second;
    RecordAtlasMetrics(impl);
    return Stored;
}

} // namespace ttf_detail

// ----
// [TTF]
// ----

TTF::TTF() : sFontFile(AppPaths::FontFileMedium()), impl(new Impl) {}

TTF::~TTF()
{
    // Must run while impl still exists, as the textures and font handles are listed there, and
    // while the GL context that owns the textures is current.
    Destroy();
    delete impl;
    impl = nullptr;
}

// Takes the library reference, settles which font file to use and builds the atlas for Height at
// once, so a broken font shows here and not at the first draw. May be called again after Destroy.
bool TTF::Init()
{
    if (!impl)
        impl = new Impl;
    // SDL_ttf counts its users and frees FreeType at the last TTF_Quit, so every engine takes
    // a reference of its own: one that merely found the library started would close its
    // fonts on a freed library once the engine that started it is gone.
    if (!impl->ownsTTF) {
        // Guarded by ownsTTF, so repeated calls take one reference, matching the single TTF_Quit
        // in Destroy.
        if (!sc::TTF_Init()) {
            Core::Info("<Error> TTF_Init() failed: %s\n", sc::LastError().c_str());
            impl->ttfReady = false;
            return false;
        }
        impl->ownsTTF = true;
    }
    impl->ttfReady = true;

    if (!CanOpenForReading(sFontFile)) {
        const std::string Fallback = ttf_detail::FallbackFontFile();
        if (Fallback != sFontFile && CanOpenForReading(Fallback)) {
            sFontFile = Fallback;
        } else {
            // The path goes in as text, never as a format.
            const std::string Line = "<Error> Font File '" + sFontFile + "' not found.\n";
            Core::Info("%s", Line.c_str());
            // With ttfReady off, later queries throw in RequireReady and return their substitutes.
            // Marking the failure as logged keeps ReportFontFailure from repeating the message
            // just written.
            impl->ttfReady = false;
            impl->fontUnavailable = true;
            impl->fontFailureLogged = true;
            return false;
        }
    }

    try {
        ttf_detail::EnsureAtlas(this, impl, Height);
    } catch (const std::exception& Error) {
        Core::Info("<Error> TTF::Init() - %s\n", Error.what());
        return false;
    }
    return true;
}

// Releases everything built since Init. The order matters: fonts have to be closed before
// TTF_Quit, which may free the library they live in. A second call finds empty maps and no
// reference to give back.
void TTF::Destroy()
{
    if (!impl)
        return;
    for (auto& [Bucket, A] : impl->atlasByPx) {
        if (A.texId) {
            GLuint Texture = A.texId;
            glDeleteTextures(1, &Texture);
            A.texId = 0;
        }
    }
    impl->atlasByPx.clear();
    ttf_detail::DestroyUnicodeGlyphs(impl);
    for (auto& [Bucket, Font] : impl->fontByPx)
        sc::TTF_CloseFont(Font);
    impl->fontByPx.clear();
    if (impl->ownsTTF && sc::TTF_WasInit() != 0)
        sc::TTF_Quit();
    impl->ttfReady = false;
    impl->ownsTTF = false;
    // Clearing the flags lets a new Init with another font file report its own failures.
    impl->fontUnavailable = false;
    impl->fontFailureLogged = false;
    impl->lineBoundLogged = false;
    glBindTexture(GL_TEXTURE_2D, 0);
    ttf_detail::InvalidateModernTextureState();
}

// ----
// [Queries]
// ----

unsigned TTF::GetAtlasTexture(int pixelHeight)
{
    try {
        return ttf_detail::EnsureAtlas(this, impl, pixelHeight).texId;
    } catch (const std::exception& Error) {
        ttf_detail::ReportFontFailure(impl, "TTF::GetAtlasTexture()", Error);
        // 0 is GL's name for no texture, so a caller can test for it.
        return 0;
    }
}

void TTF::GetGlyphUV(unsigned char c, int pixelHeight, float& u0, float& v0, float& u1, float& v1)
{
    try {
        const Impl::Atlas& A = ttf_detail::EnsureAtlas(this, impl, pixelHeight);
        // Folds the byte to a code that has a cell, as the rectangle tables are filled only for
        // codes below 128.
        const unsigned Code = ttf_detail::AtlasCellOf(c);
        u0 = A.u0[Code];
        v0 = A.v0[Code];
        u1 = A.u1[Code];
        v1 = A.v1[Code];
    } catch (const std::exception& Error) {
        Core::Info("<Error> TTF::GetGlyphUV() - %s\n", Error.what());
        u0 = v0 = u1 = v1 = 0.0f;
    }
}

int TTF::GetCellWidth(int pixelHeight)
{
    try {
        return std::max(1, ttf_detail::EnsureAtlas(this, impl, pixelHeight).cellW);
    } catch (const std::exception& Error) {
        ttf_detail::ReportFontFailure(impl, "TTF::GetCellWidth()", Error);
        // Without an atlas the width is estimated from the owner's proportions, so layout can go
        // on: Width 8, Height 16 and pixelHeight 20 give 10. The limits keep odd proportions from
        // producing unusable cells.
        const double Aspect = Height >= 1 ? std::clamp(double(Width) / double(Height), 0.2, 1.5) : 0.5;
        return std::max(1, RoundHalfAway(double(std::max(1, pixelHeight)) * Aspect));
    }
}

int TTF::GetCellHeight(int pixelHeight)
{
    try {
        return std::max(1, ttf_detail::EnsureAtlas(this, impl, pixelHeight).cellH);
    } catch (const std::exception& Error) {
        ttf_detail::ReportFontFailure(impl, "TTF::GetCellHeight()", Error);
        return std::max(1, pixelHeight);
    }
}

// Finds the rows from the cell's top that the string's ink really covers, for placing text by its
// visible height. Bottom is exclusive: glyphs inked over 9 to 18 and 9 to 22 give 9 and 22. The
// outputs are written only when the result is true.
bool TTF::GetInkRows(const char* sStr, int pixelHeight, int& OutTop, int& OutBottom)
{
    if (!sStr)
        return false;
    try {
        const Impl::Atlas& A = ttf_detail::EnsureAtlas(this, impl, pixelHeight);
        int Top = A.cellH, Bottom = 0;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(sStr); *c; ++c) {
            // The range test has to come first, as it guards the table lookups after it. Blank
            // glyphs are skipped so that a space cannot stretch the range.
            if (*c >= 128 || A.inkBottom[*c] <= A.inkTop[*c])
                continue;
            Top = std::min(Top, int(A.inkTop[*c]));
            Bottom = std::max(Bottom, int(A.inkBottom[*c]));
        }
        // Still at the starting values when nothing had ink, as with an empty string or one of
        // spaces only.
        if (Bottom <= Top)
            return false;
        OutTop = Top;
        OutBottom = Bottom;
        return true;
    } catch (const std::exception& Error) {
        ttf_detail::ReportFontFailure(impl, "TTF::GetInkRows()", Error);
        return false;
    }
}

void TTF::RecordProfilerMetrics()
{
    // EnsureAtlas records the figures only when it builds an atlas; this reports them again
    // without building anything.
    ttf_detail::RecordAtlasMetrics(impl);
}
