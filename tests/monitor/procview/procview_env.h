#pragma once
// Shared set-up of the process viewer tests: a core with a 1920 x 1080 drawable and the
// recording renderer as p, a view with a sampler that never runs (so it draws) and direct
// access to its copies; ProcviewTextTest adds the real text renderer on a suite-wide headless GL
// context, and the texts drawn read back from the recorded glyph quads.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../text/text_env.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "monitor/gltopwindow_view.h"
#include "procview_access.h"
#include "recording_rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"

namespace procview_test {

using tarvik_test::RendCall;

inline bool SameColour(const GLColor& A, const GLColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.Alpha == B.Alpha;
}

// One text as drawn: its characters (ASCII; '?' for a glyph outside the ASCII atlas), its
// left edge, its vertical centre and colour.
struct DrawnText
{
    std::string Text;
    double X = 0.0;
    double Y = 0.0;
    GLColor Color;
};

class ProcviewTest : public testing::Test
{
protected:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    void SetUp() override
    {
        GLTheme::SetUIScale(1.0);
        GLTheme::SetTextScale(1.0);
        View.SetSampler(&IdleSampler);
    }

    SystemStatsSnapshot& Snapshot() { return DOZazViewTestAccess::Snapshot(View); }

    // Runs Draw inside one draw group, after forgetting the calls of earlier draws.
    template <typename Fn>
    void Draw(Fn&& DrawCalls)
    {
        Rend.Clear();
        ASSERT_TRUE(Rend.beginFrame());
        DrawCalls();
        Rend.endFrame();
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }

    std::vector<RendCall> Calls(const std::string& Name) const { return Rend.CallsNamed(Name); }

    std::vector<RendCall> CallsIn(const std::string& Name, const GLColor& Colour) const
    {
        std::vector<RendCall> Out;
        for (const RendCall& Call : Rend.CallsNamed(Name))
            if (SameColour(Call.Color, Colour))
                Out.push_back(Call);
        return Out;
    }

    tarvik_test::RecordingRend Rend;
    text_test::CoreScope Scope{&Rend, kWidth, kHeight};
    SystemStatsSampler IdleSampler;
    DOZazView View{39000};
};

// With the real text renderer.
class ProcviewTextTest : public ProcviewTest
{
protected:
    // One context, font set and TTF per suite: fonts and atlases are costly to build.
    static void SetUpTestSuite()
    {
        GL = new tarvik_test::HeadlessGL(3, 3, 64, 64);
        Assets = new text_test::AssetsRoot();
        Text = new TTF();
        bTextOk = GL->Ok() && Text->Init();
    }
    static void TearDownTestSuite()
    {
        Text->Destroy();
        delete Text;
        delete Assets;
        delete GL;
        Text = nullptr;
        Assets = nullptr;
        GL = nullptr;
    }

    void SetUp() override
    {
        ProcviewTest::SetUp();
        ASSERT_TRUE(bTextOk) << "fonts did not load";
        Rend.pTTF = Text;
    }

    // Every text drawn since the last Clear, in order (one drawTexturedQuads call each; a
    // text with characters outside ASCII may come in several).
    std::vector<DrawnText> Texts() const
    {
        std::vector<DrawnText> Out;
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads")) {
            if (Call.Quads.empty())
                continue;
            DrawnText T;
            T.Text = Decode(Call.Quads);
            T.X = Call.Quads.front().X1;
            T.Y = 0.5 * (Call.Quads.front().Y1 + Call.Quads.front().Y2);
            T.Color = Call.Color;
            Out.push_back(T);
        }
        return Out;
    }

    std::vector<std::string> TextsIn(const GLColor& Colour) const
    {
        std::vector<std::string> Out;
        for (const DrawnText& T : Texts())
            if (SameColour(T.Color, Colour))
                Out.push_back(T.Text);
        return Out;
    }

    // The first text equal to Wanted; null when none was drawn.
    std::unique_ptr<DrawnText> Find(const std::string& Wanted) const
    {
        for (const DrawnText& T : Texts())
            if (T.Text == Wanted)
                return std::make_unique<DrawnText>(T);
        return nullptr;
    }

    static tarvik_test::HeadlessGL* GL;
    static text_test::AssetsRoot* Assets;
    static TTF* Text;
    static bool bTextOk;

private:
    // A glyph's texture coordinates name its character within the atlas of its size; the
    // view draws at these sizes (UI scale 1), and the size that decodes best is taken.
    static std::string Decode(const std::vector<RendTexturedQuad>& Quads)
    {
        static const int kSizes[] = {11, 12, 13, 14, 15, 16, 18};
        static std::map<int, std::map<std::array<float, 4>, char>> Atlases;
        std::string Best;
        std::size_t BestUnknown = Quads.size() + 1;
        for (int Size : kSizes) {
            auto& Glyphs = Atlases[Size];
            if (Glyphs.empty())
                for (int c = 32; c < 127; ++c) {
                    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
                    Text->GetGlyphUV((unsigned char)c, Size, U0, V0, U1, V1);
                    Glyphs.emplace(std::array<float, 4>{U0, V1, U1, V0}, char(c));
                }
            std::string Out;
            std::size_t Unknown = 0;
            for (const RendTexturedQuad& Q : Quads) {
                const auto It = Glyphs.find({Q.U1, Q.V1, Q.U2, Q.V2});
                Unknown += It == Glyphs.end() ? 1 : 0;
                Out += It == Glyphs.end() ? '?' : It->second;
            }
            if (Unknown < BestUnknown) {
                Best = Out;
                BestUnknown = Unknown;
            }
        }
        return Best;
    }
};

inline tarvik_test::HeadlessGL* ProcviewTextTest::GL = nullptr;
inline text_test::AssetsRoot* ProcviewTextTest::Assets = nullptr;
inline TTF* ProcviewTextTest::Text = nullptr;
inline bool ProcviewTextTest::bTextOk = false;

} // namespace procview_test
