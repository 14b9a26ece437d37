// Names in the scripts of the world draw from the fallback faces: every letter of an Arabic,
// Hebrew, Devanagari, Thai, Armenian or Georgian name is a glyph of its script's font, and
// drawn through the real renderer each letter's cell holds ink.
#include <cstring>

#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/ttf_internal.h"
#include "text_env.h"

namespace {

using text_test::AssetsRoot;
using text_test::CoreScope;

constexpr int kScriptPx = 20;

struct Script
{
    const char* Name;
    const char* Text; // letters only: each takes one cell
    const char* Font;
};

const Script kScripts[] = {
    {"Arabic", "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9", "NotoSansArabic-Regular.ttf"}, // العربية
    {"Hebrew", "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA", "NotoSansHebrew-Regular.ttf"},                 // עברית
    {"Devanagari", "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8", "NotoSansDevanagari-Regular.ttf"},           // हिन
    {"Thai", "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", "NotoSansThai-Regular.ttf"},                       // ไทย
    {"Armenian", "\xD5\x80\xD5\xA1\xD5\xB5", "NotoSansArmenian-Regular.ttf"},                           // Հայ
    {"Georgian", "\xE1\x83\xA5\xE1\x83\x90\xE1\x83\xA0", "NotoSansGeorgian-Regular.ttf"},               // ქარ
};

size_t FallbackIndex(const char* FileName)
{
    const auto Fonts = tarvik_io::UnicodeFallbackFonts();
    for (size_t Index = 0; Index < Fonts.size(); ++Index)
        if (std::strcmp(Fonts[Index].FileName, FileName) == 0)
            return Index;
    return Fonts.size();
}

std::vector<std::uint32_t> LetterCodepoints(const char* Text)
{
    std::vector<std::uint32_t> All;
    std::uint32_t Codepoint = 0;
    while (ttf_detail::DecodeUtf8(Text, Codepoint))
        All.push_back(Codepoint);
    return All;
}

class scripts : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GL.Ok()) << GL.ErrorText(); }

    // Lit pixels in each cell of Text drawn in red from pixel 8 on the middle row; the
    // leading Latin "x" is cell 0, so the line starts on the interface font.
    std::vector<int> InkPerCell(const std::string& Text, int Cells)
    {
        const int W = GL.Width(), H = GL.Height();
        GLRend Renderer;
        CoreScope Real(&Renderer, W, H);
        EXPECT_TRUE(Renderer.Init());
        GL.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(Renderer.BeginScreenFrame(W, H));
        Renderer.pTTF->Text3DL(Text.c_str(), 2.0f * 8 / W - 1.0f, 0.0f, 0, kScriptPx, GLColor(1, 0, 0, 1));
        Renderer.EndScreenFrame();
        glFinish();
        const int CellW = Renderer.pTTF->GetCellWidth(kScriptPx);
        const auto Pixels = GL.ReadAll();
        std::vector<int> Ink(size_t(Cells), 0);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 8; X < std::min(W, 8 + Cells * CellW); ++X)
                if (Pixels[size_t(Y) * W + X].R > 64)
                    ++Ink[size_t((X - 8) / CellW)];
        Renderer.Destroy();
        return Ink;
    }

    tarvik_test::HeadlessGL GL{3, 3, 320, 48};
};

// Every letter comes from its script's face, none is a missing-glyph box; and the script's face
// is asked first, so its text opens no other fallback (not the large CJK and emoji files).
TEST_F(scripts, LettersComeFromTheirScriptsFallbackFace)
{
    AssetsRoot Assets;
    CoreScope Scope{nullptr, 640, 480};
    for (const Script& S : kScripts) {
        TTF Text;
        ASSERT_TRUE(Text.Init());
        const size_t Index = FallbackIndex(S.Font);
        ASSERT_LT(Index, tarvik_io::UnicodeFallbackFonts().size()) << S.Name << ": not a fallback";
        sdl_compat::TTF_Font* Want = ttf_detail::EnsureFallbackFont(&Text, Text.impl, Index, kScriptPx);
        ASSERT_NE(Want, nullptr) << S.Name << ": " << S.Font << " does not open";
        for (std::uint32_t Codepoint : LetterCodepoints(S.Text)) {
            EXPECT_EQ(ttf_detail::ChooseGlyphFont(&Text, Text.impl, kScriptPx, Codepoint), Want)
                << S.Name << " U+" << std::hex << Codepoint;
            EXPECT_FALSE(ttf_detail::EnsureGlyphTexture(&Text, Text.impl, kScriptPx, Codepoint).missing)
                << S.Name << " U+" << std::hex << Codepoint;
        }
        for (size_t Other = 0; Other < Text.impl->fallbackFontByPx.size(); ++Other)
            EXPECT_TRUE(Other == Index || Text.impl->fallbackFontByPx[Other].empty())
                << S.Name << " opened " << tarvik_io::UnicodeFallbackFonts()[Other].FileName;
    }
}

// Drawn through the real renderer, each letter's cell holds ink; without the script's face
// (the fault: a fallback list of CJK and emoji only) the same cells stay blank or show one
// box for every letter.
TEST_F(scripts, EveryLetterOfANameHasInk)
{
    for (const Script& S : kScripts) {
        const std::string Line = std::string("x") + S.Text;
        const int Cells = 1 + int(LetterCodepoints(S.Text).size());
        std::vector<int> Drawn, Without;
        {
            AssetsRoot Assets;
            Drawn = InkPerCell(Line, Cells);
        }
        {
            AssetsRoot Assets({S.Font});
            Without = InkPerCell(Line, Cells);
        }
        for (int Cell = 0; Cell < Cells; ++Cell)
            EXPECT_GT(Drawn[size_t(Cell)], 6) << S.Name << ": cell " << Cell << " blank";
        EXPECT_NE(Drawn, Without) << S.Name << ": drawn the same without its face";
    }
}

} // namespace
