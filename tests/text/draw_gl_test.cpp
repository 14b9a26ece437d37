// Text geometry on the recording renderer (quads, texture coordinates, draw calls), warm
// ASCII lines without heap allocation, and one line drawn through the real GL renderer.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gl_fixture.h"
#include "recording_rend.h"
#include "shell/gl_rend.h"
#include "text/ttf_internal.h"
#include "text_env.h"

// ---- Heap allocation counter for the warm-path test -----------------------------------------
namespace {
// Counts blocks asked for through operator new by the whole process, on whichever thread. Atomic
// because a library may allocate from a thread of its own; relaxed order is enough for a plain
// tally.
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t Size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory and throw, so a request
    // for 0 bytes takes 1.
    if (void* Block = std::malloc(Size ? Size : 1))
        return Block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size)
{
    // Forwards instead of calling malloc, so an array is counted once, by the scalar form.
    return operator new(Size);
}
// Every replaceable form that pairs with free, so that libraries (Mesa's shader compiler)
// never mix this allocator with the sanitizer's.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept
{
    // Counted once in the scalar nothrow form, which returns null on failure where the other form
    // throws.
    return operator new(Size, Tag);
}
void operator delete(void* Block, const std::nothrow_t&) noexcept
{
    std::free(Block);
}
void operator delete[](void* Block, const std::nothrow_t&) noexcept
{
    std::free(Block);
}
void operator delete(void* Block) noexcept
{
    std::free(Block);
}
void operator delete[](void* Block) noexcept
{
    std::free(Block);
}
void operator delete(void* Block, std::size_t) noexcept
{
    // free needs no size, so the sized forms do the same as the plain ones.
    std::free(Block);
}
void operator delete[](void* Block, std::size_t) noexcept
{
    std::free(Block);
}

namespace {

using text_test::AssetsRoot;
using text_test::CoreScope;
using tarvik_test::RendCall;

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kPx = 20;

// A renderer that keeps nothing, so it allocates nothing.
class CountingRend : public Rend
{
public:
    // The comma expression counts the group and then accepts it. Returning false would make the
    // text code skip its quads, and the warm path would go unmeasured.
    bool beginFrame() override { return ++Groups, true; }
    void endFrame() override {}
    void flushFrame() override {}
    bool drawRect(float, float, float, float, const GLColor&) override { return true; }
    bool drawLine(float, float, float, float, const GLColor&, float) override { return true; }
    bool drawLines(const std::vector<float>&, const GLColor&, float) override { return true; }
    bool drawPolyline(const std::vector<float>&, const GLColor&, float, bool) override { return true; }
    bool drawTriangles(const std::vector<float>&, const GLColor&) override { return true; }
    bool drawTexturedQuad(unsigned, float, float, float, float, float, float, float, float, const GLColor&, float,
                          bool) override
    {
        return true;
    }
    bool drawTexturedQuads(unsigned, const std::vector<RendTexturedQuad>& Quads, const GLColor&) override
    {
        // Only the number is kept. A copy of the vector would allocate and be charged to the text
        // code under test.
        QuadsDrawn += Quads.size();
        return true;
    }
    bool PushScissor(float, float, float, float) override { return true; }
    void PopScissor() override {}
    void DefineStencil(float, float, float, float) override {}
    void invalidateGLStateCache() override {}
    bool isModernRendererReady() const override { return true; }
    bool BeginScreenFrame(int, int) override { return true; }
    void EndScreenFrame() override {}

    long Groups = 0;
    size_t QuadsDrawn = 0;
};

// The order of the members matters: GL is built before Text and destroyed after it, so the context
// outlives the font's textures, and Rend exists before Scope takes its address.
class draw : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Text.Init());
        // Asks for the atlas up front, since the cell size of kPx is known only from it and the
        // expected positions below are built on that size.
        const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, kPx);
        CellW = A.cellW;
        CellH = A.cellH;
        // One cell in normalised device coordinates, where the screen spans 2 units each way. A
        // cell 12 pixels wide on 640 gives W = 0.0375, and one 24 high on 480 gives H = 0.1.
        W = 2.0f * float(CellW) / kScreenW;
        H = 2.0f * float(CellH) / kScreenH;
        // Drops whatever setup recorded, so that a test sees only its own calls.
        Rend.Clear();
    }

    // Every quad drawn, in order, from drawTexturedQuads and drawTexturedQuad calls.
    std::vector<RendTexturedQuad> Quads() const
    {
        std::vector<RendTexturedQuad> All;
        for (const RendCall& Call : Rend.Calls()) {
            if (Call.Name == "drawTexturedQuads")
                All.insert(All.end(), Call.Quads.begin(), Call.Quads.end());
            if (Call.Name == "drawTexturedQuad") {
                const auto& A = Call.Args;
                // The first eight arguments stand in the same order as the fields of
                // RendTexturedQuad: two corners, then their two texture corners.
                All.push_back({A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7]});
            }
        }
        return All;
    }

    // The quad an atlas cell of code c gets (texture coordinates only).
    RendTexturedQuad CellUV(unsigned char c)
    {
        float U0, V0, U1, V1;
        Text.GetGlyphUV(c, kPx, U0, V0, U1, V1);
        // V1 comes before V0 because a quad's first corner is its lower edge (Y1 is below Y2),
        // while the glyph's V0 belongs to its upper edge.
        return {0, 0, 0, 0, U0, V1, U1, V0};
    }

    // Equal texture corners mean the same atlas cell, so this tells which character was drawn
    // without looking at pixels.
    static void ExpectSameUV(const RendTexturedQuad& A, const RendTexturedQuad& B)
    {
        EXPECT_FLOAT_EQ(A.U1, B.U1);
        EXPECT_FLOAT_EQ(A.V1, B.V1);
        EXPECT_FLOAT_EQ(A.U2, B.U2);
        EXPECT_FLOAT_EQ(A.V2, B.V2);
    }

    // 3.3 core, as the desktop's renderer needs.
    tarvik_test::HeadlessGL GL{3, 3, 256, 64};
    AssetsRoot Assets;
    tarvik_test::RecordingRend Rend;
    CoreScope Scope{&Rend, kScreenW, kScreenH};
    TTF Text;
    int CellW = 0, CellH = 0;
    float W = 0, H = 0;
};

TEST_F(draw, AsciiLineIsOneCellPerByteInOneDrawCall)
{
    const GLColor Red(1, 0, 0, 1);
    // X is the line's left edge and Y the middle of its cells, so the quads run from 0.5 - H/2 to
    // 0.5 + H/2.
    Text.Text3DL("A\tB", 0.25f, 0.5f, 7.0f, kPx, Red);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawTexturedQuads", "endFrame"}));
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    const RendCall Call = Rend.CallsNamed("drawTexturedQuads")[0];
    EXPECT_EQ(Call.Texture, Text.GetAtlasTexture(kPx));
    EXPECT_EQ(Call.Color.R, 1.0f);
    EXPECT_EQ(Call.Color.G, 0.0f);
    const auto Q = Quads();
    ASSERT_EQ(Q.size(), 3u); // the tab takes a blank cell
    const char* Chars = "A\tB";
    for (int Index = 0; Index < 3; ++Index) {
        EXPECT_FLOAT_EQ(Q[Index].X1, 0.25f + float(Index) * W);
        EXPECT_FLOAT_EQ(Q[Index].X2, 0.25f + float(Index + 1) * W);
        EXPECT_FLOAT_EQ(Q[Index].Y1, 0.5f - H / 2);
        EXPECT_FLOAT_EQ(Q[Index].Y2, 0.5f + H / 2);
        ExpectSameUV(Q[Index], CellUV(Chars[Index]));
    }
}

TEST_F(draw, InkRowsAreWhereTheDrawnLineInks)
{
    // What the draw observer reports of a line drawn with its cell centred on Y 0: the ink's
    // rows, from the top of the screen.
    struct Seen
    {
        float Top = 0, Bottom = 0;
        int Calls = 0;
    };
    Seen Run;
    TTF::SetDrawObserver(
        [](void* User, const TTF::DrawnRun& R) {
            auto& S = *static_cast<Seen*>(User);
            S.Top = R.Top, S.Bottom = R.Bottom, ++S.Calls;
        },
        &Run);
    // Y 0 is the middle of the screen, so the cell starts half its height above it. With a 24
    // pixel cell, H is 0.1 and this gives 0.95 * 240 = 228, which is 240 - 12.
    const float CellTopPx = (1.0f - H / 2.0f) * 0.5f * float(kScreenH);
    int CapsTop = 0, CapsBottom = 0;
    ASSERT_TRUE(Text.GetInkRows("CPU", kPx, CapsTop, CapsBottom));
    for (const char* Line : {"CPU", "Up 02h", "Agjy|", "0:100%", "a b"}) {
        SCOPED_TRACE(Line);
        int Top = -1, Bottom = -1;
        // The rows count from the top of the cell, so adding CellTopPx gives the screen rows the
        // observer must report. Bottom may equal CellH.
        ASSERT_TRUE(Text.GetInkRows(Line, kPx, Top, Bottom));
        EXPECT_LT(Top, Bottom);
        EXPECT_GE(Top, 0);
        EXPECT_LE(Bottom, CellH);
        // Cleared for each line, so that Calls == 1 speaks of this draw alone.
        Run = {};
        Text.Text3DL(Line, 0.0f, 0.0f, 0.0f, kPx);
        ASSERT_EQ(Run.Calls, 1);
        EXPECT_NEAR(Run.Top, CellTopPx + float(Top), 1e-3);
        EXPECT_NEAR(Run.Bottom, CellTopPx + float(Bottom), 1e-3);
    }
    TTF::SetDrawObserver(nullptr, nullptr);

    int Top = 0, Bottom = 0;
    ASSERT_TRUE(Text.GetInkRows("Up", kPx, Top, Bottom));
    EXPECT_GT(Bottom, CapsBottom) << "the descender of p reaches below capitals";
    // Blanks, characters beyond ASCII and no text ink nothing; the outputs stay.
    Top = Bottom = 77;
    for (const char* Blank : {"", "   ", "\xC3\xA9\xE6\x9D\xB1", "\t"})
        EXPECT_FALSE(Text.GetInkRows(Blank, kPx, Top, Bottom)) << Blank;
    // The 77s show that a false return leaves both outputs untouched, for null as for blank text.
    EXPECT_FALSE(Text.GetInkRows(nullptr, kPx, Top, Bottom));
    EXPECT_EQ(Top, 77);
    EXPECT_EQ(Bottom, 77);
    // A character beyond ASCII is left out of the rest.
    ASSERT_TRUE(Text.GetInkRows("CPU\xC3\xA9", kPx, Top, Bottom));
    EXPECT_EQ(Top, CapsTop);
    EXPECT_EQ(Bottom, CapsBottom);
}

TEST_F(draw, DefaultColourIsOpaqueWhite)
{
    // Uses the overload without a colour. The expected white is the text code's own default, not
    // that of GLColor, which is green.
    Text.Text3DL("x", 0, 0, 0, kPx);
    const RendCall Call = Rend.CallsNamed("drawTexturedQuads").at(0);
    EXPECT_EQ(Call.Color.R, 1.0f);
    EXPECT_EQ(Call.Color.G, 1.0f);
    EXPECT_EQ(Call.Color.B, 1.0f);
    EXPECT_EQ(Call.Color.Alpha, 1.0f);
}

TEST_F(draw, AlignmentSpansCells)
{
    struct Case
    {
        const char* Name;
        // The exact signature picks the overloads that take no colour.
        void (TTF::*Draw)(const char*, float, float, float, int);
        const char* Str;
        float From, To; // in cells
    };
    // The anchor is X 0, so three cells span 0 to 3, -1.5 to 1.5 or -3 to 0. The wide case is 1 +
    // 2 + 1 = 4 cells, hence -2 to 2. Literals are split before "c" and "b" because those letters
    // are hex digits and would join the escape.
    const Case Cases[] = {
        {"L ascii", &TTF::Text3DL, "abc", 0, 3},       {"C ascii", &TTF::Text3DC, "abc", -1.5f, 1.5f},
        {"R ascii", &TTF::Text3DR, "abc", -3, 0},      {"L unicode", &TTF::Text3DL, "a\xC3\xA9" "c", 0, 3},
        {"C unicode", &TTF::Text3DC, "a\xC3\xA9" "c", -1.5f, 1.5f},
        {"R unicode", &TTF::Text3DR, "a\xC3\xA9" "c", -3, 0},
        {"C wide", &TTF::Text3DC, "a\xE4\xB8\xAD" "b", -2, 2},
    };
    for (const Case& C : Cases) {
        Rend.Clear();
        (Text.*C.Draw)(C.Str, 0, 0, 0, kPx);
        const auto Q = Quads();
        ASSERT_FALSE(Q.empty()) << C.Name;
        // The outer cells hold ASCII letters, whose quads fill their cells.
        float Min = Q[0].X1, Max = Q[0].X2;
        for (const auto& Quad : Q) {
            Min = std::min(Min, Quad.X1);
            Max = std::max(Max, Quad.X2);
        }
        EXPECT_NEAR(Min, C.From * W, 1e-6) << C.Name;
        EXPECT_NEAR(Max, C.To * W, 1e-6) << C.Name;
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
}

TEST_F(draw, UnicodeLineSkipsZeroWidthAndAdvancesWideCharactersTwoCells)
{
    struct Case
    {
        const char* Str;
        float LastLeft; // cells before the final "Z"
    };
    // LastLeft adds up the cells before Z: é is 1 and the tab 0, so Z starts at 1; a CJK character
    // alone puts it at 2. On the ASCII path a tab does take a cell.
    const Case Cases[] = {
        {"\xC3\xA9\tZ", 1},          // the tab takes no cell here
        {"e\xCC\x81Z", 1},           // combining acute: no cell
        {"\xE4\xB8\xADZ", 2},        // CJK: two cells
        {"\xF0\x9F\x98\x80Z", 2},    // emoji above U+FFFF: two cells
    };
    for (const Case& C : Cases) {
        Rend.Clear();
        Text.Text3DL(C.Str, 0, 0, 0, kPx);
        const auto Q = Quads();
        ASSERT_FALSE(Q.empty()) << C.Str;
        // Looks at the last quad and not at a fixed index, so the test does not depend on whether
        // a zero-width mark draws a quad of its own.
        EXPECT_NEAR(Q.back().X1, C.LastLeft * W, 1e-6) << C.Str;
        ExpectSameUV(Q.back(), CellUV('Z'));
    }
}

TEST_F(draw, WideGlyphIsCentredInItsBox)
{
    Text.Text3DL("\xE4\xB8\xAD", 0, 0, 0, kPx);
    auto Q = Quads();
    ASSERT_EQ(Q.size(), 1u);
    // The box runs from 0 to 2 * W, so its centre is W. The glyph may be narrower than the box but
    // not wider.
    EXPECT_NEAR((Q[0].X1 + Q[0].X2) / 2, W, 1e-6); // centre of two cells
    EXPECT_LE(Q[0].X2 - Q[0].X1, 2 * W + 1e-6f);
    EXPECT_NEAR((Q[0].Y1 + Q[0].Y2) / 2, 0.0f, 1e-6);
    EXPECT_LE(Q[0].Y2 - Q[0].Y1, H + 1e-6f);

    // Text2D gives it one cell, centred, at most a cell wide.
    Rend.Clear();
    Text.Text2D("\xE4\xB8\xADZ", 100, 200, kPx);
    Q = Quads();
    ASSERT_EQ(Q.size(), 2u);
    // Back to pixels: -1 becomes 0 and 1 becomes kScreenW.
    const auto ToPx = [](float Ndc) { return (Ndc + 1.0f) * kScreenW / 2.0f; };
    EXPECT_NEAR((ToPx(Q[0].X1) + ToPx(Q[0].X2)) / 2, 100 + CellW / 2.0f, 1e-3);
    EXPECT_LE(ToPx(Q[0].X2) - ToPx(Q[0].X1), CellW + 1e-3f);
    // Z follows after one cell here, where Text3DL would place it after two.
    EXPECT_NEAR(ToPx(Q[1].X1), 100 + CellW, 1e-3);
}

TEST_F(draw, Text2DGivesEveryCodePointACellFromTheTopEdge)
{
    Text.Text2D("e\xCC\x81Z", 10, 300, kPx);
    const auto Q = Quads();
    ASSERT_FALSE(Q.empty());
    const auto PxX = [](float Ndc) { return (Ndc + 1.0f) * kScreenW / 2.0f; };
    const auto PxY = [](float Ndc) { return (Ndc + 1.0f) * kScreenH / 2.0f; };
    // Text3DL gives the combining mark no cell, but Text2D counts code points, so Z starts at 10 +
    // 2 * CellW.
    EXPECT_NEAR(PxX(Q.back().X1), 10 + 2 * CellW, 1e-3); // e and the mark one cell each
    // Y is the top edge in pixels counted up from the bottom of the screen, and the cell hangs
    // down from it: 300 to 300 - CellH.
    EXPECT_NEAR(PxY(Q.back().Y2), 300, 1e-3);
    EXPECT_NEAR(PxY(Q.back().Y1), 300 - CellH, 1e-3);

    // ASCII: same cells, one draw call.
    Rend.Clear();
    Text.Text2D("ab", 10, 300, kPx);
    ASSERT_EQ(Rend.Count("drawTexturedQuads"), 1u);
    const auto A = Quads();
    EXPECT_NEAR(PxX(A[1].X1), 10 + CellW, 1e-3);
    EXPECT_NEAR(PxX(A[1].X2), 10 + 2 * CellW, 1e-3);
}

TEST_F(draw, BadSequencesShowAsQuestionMarks)
{
    struct Case
    {
        const char* Str;
        size_t Cells; // after the leading "é"
    };
    // The leading é sends each line down the Unicode path. Without a character that decodes beyond
    // ASCII, the raw bytes would be drawn one cell each, as the next test shows.
    const Case Cases[] = {
        {"\xC3\xA9\xC3\x28", 1},     // C3 28: one "?", the 28 swallowed
        {"\xC3\xA9\xC3", 1},         // lone C3 at the end: "?" and the end
        {"\xC3\xA9\xED\xA0\x80", 1}, // a surrogate
        {"\xC3\xA9\xFF\x80", 2},     // two stray bytes
    };
    for (const Case& C : Cases) {
        Rend.Clear();
        Text.Text3DL(C.Str, 0, 0, 0, kPx);
        const auto Q = Quads();
        ASSERT_EQ(Q.size(), 1 + C.Cells) << C.Str;
        // Starts at 1 because quad 0 is the é.
        for (size_t Index = 1; Index < Q.size(); ++Index)
            ExpectSameUV(Q[Index], CellUV('?'));
    }
}

TEST_F(draw, HighBytesOnTheAsciiPathStayInsideTheTables)
{
    // Decodes to "?" only, so the ASCII path draws the raw bytes.
    const char Str[] = "\x80\xBF\xC0\xFF" "A";
    // Where plain char is signed, these bytes are negative (0xFF is -1), so a glyph lookup has to
    // treat them as unsigned to stay in range. Each of the four gets its own "?" cell.
    Text.Text3DL(Str, 0, 0, 0, kPx);
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 1u);
    const auto Q = Quads();
    ASSERT_EQ(Q.size(), 5u);
    for (int Index = 0; Index < 4; ++Index)
        ExpectSameUV(Q[Index], CellUV('?'));
    ExpectSameUV(Q[4], CellUV('A'));
    Rend.Clear();
    // The single-character call needs the same care with a negative char.
    Text.Char3D('\xFF', 0, 0, 0, kPx);
    ExpectSameUV(Quads().at(0), CellUV('?'));
}

TEST_F(draw, BatchOfAsciiRunsIsOneDrawCall)
{
    const std::vector<TTF::TextRun> Ascii = {{"ab", -1, 0.5f, 0}, {"", 0, 0, 0}, {"cde", 0.2f, -0.5f, 0}};
    Text.Text3DLBatch(Ascii, kPx, GLColor(0, 0, 1, 1));
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawTexturedQuads", "endFrame"}));
    const auto Q = Quads();
    // 2 + 0 + 3 quads: the empty run adds none, so Q[2] is already the first letter of "cde".
    ASSERT_EQ(Q.size(), 5u);
    EXPECT_FLOAT_EQ(Q[1].X1, -1 + W);
    EXPECT_FLOAT_EQ(Q[2].X1, 0.2f);
    EXPECT_FLOAT_EQ(Q[2].Y1, -0.5f - H / 2);

    // One run beyond ASCII: every run goes through Text3DL on its own.
    Rend.Clear();
    const std::vector<TTF::TextRun> Mixed = {{"ab", -1, 0.5f, 0}, {"\xC3\xBC", 0, 0, 0}, {"cd", 0.2f, -0.5f, 0}};
    Text.Text3DLBatch(Mixed, kPx, GLColor(0, 0, 1, 1));
    // One group for each run, where the all-ASCII batch opened a single one. The quads still come
    // to 2 + 1 + 2 = 5.
    EXPECT_EQ(Rend.Count("beginFrame"), 3u);
    EXPECT_EQ(Quads().size(), 5u);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    Rend.Clear();
    Text.Text3DLBatch({}, kPx, GLColor());
    Text.Text3DLBatch({{"", 0, 0, 0}}, kPx, GLColor());
    // With nothing to draw, not even an empty group is opened.
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(draw, SingleCellsAndCodepoints)
{
    Text.Char3D('A', 0.1f, 0.2f, 0, kPx);
    // The 2 columns have no effect on an ASCII letter: its arguments must equal those of Char3D.
    Text.Codepoint3D(U'A', 0.1f, 0.2f, 0, kPx, 2);
    auto Calls = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].Args, Calls[1].Args); // U+0041 is the atlas cell, as Char3D draws it
    EXPECT_EQ(Calls[0].Texture, Calls[1].Texture);
    EXPECT_FLOAT_EQ(Calls[0].Args[0], 0.1f);
    EXPECT_FLOAT_EQ(Calls[0].Args[2], 0.1f + W);

    // CellColumns clamps to 1..2: the glyph is centred in a box of that many cells.
    for (auto [Columns, Box] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}, std::pair{5, 2}}) {
        Rend.Clear();
        Text.Codepoint3D(0x4E2D, 0.0f, 0.0f, 0, kPx, Columns);
        Calls = Rend.CallsNamed("drawTexturedQuad");
        ASSERT_EQ(Calls.size(), 1u) << Columns;
        // The box starts at X 0, so its centre is half its width: 0 columns clamps to one cell
        // with centre W / 2, and 5 clamps to two cells with centre W.
        EXPECT_NEAR((Calls[0].Args[0] + Calls[0].Args[2]) / 2, Box * W / 2, 1e-6) << Columns;
        EXPECT_LE(Calls[0].Args[2] - Calls[0].Args[0], Box * W + 1e-6f) << Columns;
    }

    Rend.Clear();
    Text.Char2D('Q', 50, 60, kPx);
    Calls = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_NEAR((Calls[0].Args[0] + 1) * kScreenW / 2, 50, 1e-3);
    // Argument 3 is the quad's upper edge, so the given Y of 60 is the top of the cell, as in
    // Text2D.
    EXPECT_NEAR((Calls[0].Args[3] + 1) * kScreenH / 2, 60, 1e-3);
    ExpectSameUV(Quads()[0], CellUV('Q'));
}

TEST_F(draw, RefusedGroupsAndEmptyTextDrawNothing)
{
    // A refused beginFrame has to stop the quads on each path tried here: the ASCII line, the
    // Unicode line, the single character and the single code point.
    Rend.bFailAllBeginFrames = true;
    Text.Text3DL("abc", 0, 0, 0, kPx);
    Text.Text3DL("\xE4\xB8\xAD", 0, 0, 0, kPx);
    Text.Char2D('a', 0, 0, kPx);
    Text.Codepoint3D(0x4E2D, 0, 0, 0, kPx, 2);
    EXPECT_EQ(Rend.Count("drawTexturedQuads") + Rend.Count("drawTexturedQuad"), 0u);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    Rend.bFailAllBeginFrames = false;
    Rend.Clear();
    Text.Text3DL(nullptr, 0, 0, 0, kPx);
    Text.Text3DR("", 0, 0, 0, kPx);
    Text.Text2D(nullptr, 0, 0, kPx);
    // Null and empty text return before a group is begun, so even beginFrame is missing from the
    // record.
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(draw, BeforeInitUnicodeLinesLogEveryCall)
{
    // A font object of its own, since the fixture's Text is already initialised.
    TTF Fresh;
    text_test::LogWatch Watch;
    Fresh.Text3DL("\xE4\xB8\xAD", 0, 0, 0, kPx);
    Fresh.Text3DR("\xE4\xB8\xAD", 0, 0, 0, kPx);
    Fresh.Text3DL("abc", 0, 0, 0, kPx);
    EXPECT_TRUE(Rend.Calls().empty());
    const auto Lines = Watch.Lines();
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[0], "<Error> TTF::Text3DL() - TTF::Init() was not called");
    EXPECT_EQ(Lines[1], "<Error> TTF::Text3DR() - TTF::Init() was not called");
    // The ASCII line is reported under another name: it gets as far as asking for the atlas
    // texture, and the message comes from there.
    EXPECT_EQ(Lines[2], "<Error> TTF::GetAtlasTexture() - TTF::Init() was not called");
}

TEST_F(draw, WarmAsciiLineAllocatesNothing)
{
    CountingRend Counting;
    // Takes the place of the recording renderer, which stores each call and would allocate while
    // doing so.
    CoreScope Local(&Counting, kScreenW, kScreenH);
    const char* Line = "The quick brown fox jumps over the lazy dog 0123456789 (warm path) ~!@#$%^&*";
    Text.Text3DL(Line, -1, 0, 0, kPx); // warms the bucket and the quad buffer
    // Read after the first draw, so buffers that grow once are not counted. Nothing but the ten
    // draws may stand between the two readings.
    const long Before = gAllocations.load();
    for (int Round = 0; Round < 10; ++Round)
        Text.Text3DL(Line, -1, 0, 0, kPx);
    EXPECT_EQ(gAllocations.load() - Before, 0);
    // 1 warming draw and 10 rounds make 11, with one quad per byte, blanks included. This also
    // proves that the rounds really drew.
    EXPECT_EQ(Counting.QuadsDrawn, 11 * std::strlen(Line));
}

// "Tarvik" through the desktop's GL renderer: lit pixels only inside its cell box, and only
// in the text colour.
TEST_F(draw, RealRendererLightsOnlyTheTextCellsInTheTextColour)
{
    // This test draws into the headless framebuffer of 256 x 64, not the 640 x 480 screen of the
    // recorded tests, so positions are worked out from kW and kH.
    const int kW = GL.Width(), kH = GL.Height();
    GLRend Renderer;
    CoreScope Real(&Renderer, kW, kH);
    ASSERT_TRUE(Renderer.Init());
    // Fetches the atlas before the framebuffer is bound and the frame begun, so preparing it does
    // not fall inside the measured frame.
    ASSERT_NE(Renderer.pTTF->GetAtlasTexture(kPx), 0u);
    GL.Bind();
    ASSERT_TRUE(Renderer.BeginScreenFrame(kW, kH));
    // Left edge at pixel 20, centred on row 32.
    const float X = 2.0f * 20 / kW - 1.0f;
    // X is 2 * 20 / 256 - 1 = -0.84375, and Y 0 is row 32 of 64.
    Renderer.pTTF->Text3DL("Tarvik", X, 0.0f, 0, kPx, GLColor(1, 0, 0, 1));
    Renderer.EndScreenFrame();
    glFinish();
    // Taken from this renderer's own font. These locals hide the fixture's members of the same
    // names.
    const int CellW = Renderer.pTTF->GetCellWidth(kPx), CellH = Renderer.pTTF->GetCellHeight(kPx);
    const auto Pixels = GL.ReadAll();
    int Lit = 0;
    for (int Y = 0; Y < kH; ++Y)
        for (int Xp = 0; Xp < kW; ++Xp) {
            const tarvik_test::RGBA8 P = Pixels[size_t(Y) * kW + Xp];
            if (P.R == 0 && P.G == 0 && P.B == 0)
                continue;
            ++Lit;
            // Six letters give the width. The rows leave one to spare on each side: a 24 pixel
            // cell fills rows 20 to 43, and 19 to 44 pass.
            EXPECT_TRUE(Xp >= 20 && Xp < 20 + 6 * CellW && Y >= 32 - CellH / 2 - 1 && Y <= 32 + CellH / 2)
                << "lit pixel outside the text at " << Xp << "," << Y;
            // Smoothed edges may be a darker red, but red over black never brings in green or
            // blue.
            EXPECT_EQ(P.G, 0) << Xp << "," << Y;
            EXPECT_EQ(P.B, 0) << Xp << "," << Y;
        }
    // A blank frame would pass the loop without a single check, so a minimum of lit pixels, ten a
    // letter, is asked for.
    EXPECT_GT(Lit, 6 * 10);
    // Called while the fixture's GL context still exists.
    Renderer.Destroy();
}

} // namespace
