// GLTreeView drawing: on the recording renderer (rows, guides, expanders and labels with
// their colours, a disabled node dimmed, one group per primitive, nothing when beginFrame
// refuses) and through the shell's GL renderer (labels cut in their middle inside the widget, GL
// state as before the frame).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text_env.h"
#include "tree_fixture.h"

namespace {

using namespace tree_test;
using widgets_test::SameColour;

class draw : public TreeFixture
{
protected:
    static GLColor Times(const GLColor& C, float Alpha) { return GLColor(C.R, C.G, C.B, C.Alpha * Alpha); }
    // Calls of a name whose colour matches, within float rounding of the alpha.
    std::vector<tarvik_test::RendCall> Coloured(const std::string& Name, const GLColor& C) const
    {
        std::vector<tarvik_test::RendCall> Out;
        for (const auto& Call : Rend.CallsNamed(Name))
            if (Call.Color.R == C.R && Call.Color.G == C.G && Call.Color.B == C.B &&
                std::fabs(Call.Color.Alpha - C.Alpha) < 1e-5f)
                Out.push_back(Call);
        return Out;
    }
};

TEST_F(draw, RowsGuidesExpandersAndLabels)
{
    GLTreeView* V = MakeView();
    Build(*V);
    V->SetNodeExpanded(f, false, false);
    V->SetSelectedNode(e, false);
    V->HoverIndex = 1;
    Place(*V, 10);

    EXPECT_EQ(Coloured("drawRect", *V->pBackColor).size(), 1u);
    const auto Selected = Coloured("drawRect", *V->pRowSelectedColor);
    ASSERT_EQ(Selected.size(), 1u);
    EXPECT_NEAR(Selected[0].Args[1], V->LY1 - 4 * 20 * PY, 1e-6); // row 4 holds e
    EXPECT_EQ(Coloured("drawRect", *V->pRowHoverColor).size(), 1u);

    // Expanders on a, b and f: a fill, four outline lines and a bar each, and the plus's
    // second bar on the collapsed f.
    const GLColor Fill(V->pBackColor->R * 0.7f, V->pBackColor->G * 0.7f, V->pBackColor->B * 0.7f, 0.96f);
    EXPECT_EQ(Coloured("drawRect", Fill).size(), 3u);
    EXPECT_EQ(Coloured("drawLine", *V->pGlyphColor).size(), 12u);
    EXPECT_EQ(Coloured("drawRect", *V->pGlyphColor).size(), 4u);
    // Guides: one depth line down b to e and one down c and d (a depth's line through
    // consecutive rows is one line), plus a connector per child row and the drop lines below
    // the expanded a and b.
    const auto Guides = Coloured("drawLine", Times(*V->pGuideColor, 0.9f));
    EXPECT_EQ(Guides.size(), 2u + 4u + 2u);
    const auto Vertical = [](const tarvik_test::RendCall& Call) { return Call.Args[0] == Call.Args[2]; };
    const double RowY = 20 * PY;
    EXPECT_EQ(std::count_if(Guides.begin(), Guides.end(), [&](const tarvik_test::RendCall& Call) {
                  return Vertical(Call) && std::fabs((Call.Args[1] - Call.Args[3]) - 4 * RowY) < 1e-5;
              }),
              1)
        << "the first depth's line spans b, c, d and e";

    // Labels: one line each, the selected one in its own colour; the label size follows the
    // row (20 pixels x 0.68).
    const auto Labels = Rend.CallsNamed("drawTexturedQuads");
    EXPECT_EQ(Labels.size(), 7u);
    EXPECT_EQ(CallsIn("drawTexturedQuads", *V->pTextSelectedColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawTexturedQuads", *V->pTextColor).size(), 6u);
    EXPECT_EQ(Rend.Count("DefineStencil"), 1u);

    // Each rectangle and line has a group of its own inside the caller's.
    for (const auto& Call : Rend.Calls())
        if (Call.Name == "drawRect" || Call.Name == "drawLine") {
            EXPECT_EQ(Call.GroupDepth, 2) << Call.Name;
        }
}

TEST_F(draw, DisabledNodeDimsItsLinesSignAndLabelButNotItsFills)
{
    GLTreeView* V = MakeView();
    Build(*V);
    b->bEnabled = false;
    b->bUseTextColor = true;
    b->TextColor = GLColor(0.2f, 0.9f, 0.3f, 1.0f);
    V->SetSelectedNode(b, false);
    Place(*V, 10);

    const float Dim = 0.55f;
    // b's own guide and connector, and its drop line.
    EXPECT_EQ(Coloured("drawLine", Times(*V->pGuideColor, 0.9f * Dim)).size(), 3u);
    EXPECT_EQ(Coloured("drawLine", Times(*V->pGlyphColor, Dim)).size(), 4u);
    EXPECT_EQ(Coloured("drawRect", Times(*V->pGlyphColor, Dim)).size(), 1u);
    // The selected label keeps the selected colour, dimmed.
    EXPECT_EQ(Coloured("drawTexturedQuads", Times(*V->pTextSelectedColor, Dim)).size(), 1u);
    // Fills at full strength.
    EXPECT_EQ(Coloured("drawRect", *V->pRowSelectedColor).size(), 1u);
    const GLColor Fill(V->pBackColor->R * 0.7f, V->pBackColor->G * 0.7f, V->pBackColor->B * 0.7f, 0.96f);
    EXPECT_EQ(Coloured("drawRect", Fill).size(), 3u);
    // An unselected disabled node with its own colour: that colour, dimmed.
    V->SetSelectedNode(a, false);
    Place(*V, 10);
    EXPECT_EQ(Coloured("drawTexturedQuads", Times(b->TextColor, Dim)).size(), 1u);
}

// A cut label is kept with its node and follows what it depends on: its text changed in
// place, a wider view, a deeper indent.
TEST_F(draw, ACutLabelFollowsItsTextTheWidthAndTheIndent)
{
    text_test::DrawnTexts Watch;
    std::vector<std::string>& Drawn = Watch.Texts;
    GLTreeView* V = MakeView();
    Node* Root = V->AddRoot("Root " + std::string(80, 'r') + " end", "", "");
    Node* Child = V->AddChild(Root, "Child " + std::string(80, 'c') + " tail", "", "");
    const auto Labels = [&](double WidthPx) {
        Drawn.clear();
        V->RowHeightPx = 20.0;
        DrawAt(*V, -0.8, 0.8, -0.8 + WidthPx * PX, 0.8 - 2 * 20 * PY);
        return Drawn;
    };
    const std::vector<std::string> First = Labels(300);
    ASSERT_EQ(First.size(), 2u);
    for (const std::string& Label : First)
        EXPECT_NE(Label.find("..."), std::string::npos) << Label;
    EXPECT_EQ(First[0].rfind("Root", 0), 0u);
    EXPECT_EQ(Labels(300), First);

    Root->Text = "Moved " + std::string(80, 'm') + " last";
    const std::vector<std::string> Renamed = Labels(300);
    EXPECT_EQ(Renamed[0].rfind("Moved", 0), 0u) << Renamed[0];
    EXPECT_EQ(Renamed[0].size(), First[0].size());
    EXPECT_EQ(Renamed[1], First[1]);

    const std::vector<std::string> Wider = Labels(400);
    EXPECT_GT(Wider[0].size(), Renamed[0].size());
    EXPECT_GT(Wider[1].size(), Renamed[1].size());

    V->IndentPx += 40.0;
    const std::vector<std::string> Deeper = Labels(400);
    EXPECT_EQ(Deeper[0], Wider[0]);
    EXPECT_LT(Deeper[1].size(), Wider[1].size());
    EXPECT_EQ(Deeper[1].rfind("Child", 0), 0u) << Deeper[1];

    // A label that fits again shows whole; one without room shows nothing.
    Child->Text = "short";
    EXPECT_EQ(Labels(400)[1], "short");
    V->IndentPx = 500.0;
    const std::vector<std::string> NoRoom = Labels(400);
    ASSERT_EQ(NoRoom.size(), 1u);
    EXPECT_EQ(NoRoom[0], Deeper[0]);
}

TEST_F(draw, NothingWhenTheRendererRefuses)
{
    GLTreeView* V = MakeView();
    Build(*V);
    V->RowHeightPx = 20;
    Rend.Clear();
    Rend.bFailAllBeginFrames = true;
    V->Render(-0.8, 0.8, 0.0, 0.0, 0.0, 0.0);
    Rend.bFailAllBeginFrames = false;
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    EXPECT_EQ(Rend.Count("drawLine"), 0u);
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Hidden or empty: nothing either, but the view is clamped.
    V->bVisible = false;
    V->ScrollIndex = 50;
    DrawAt(*V, -0.8, 0.8, 0.0, 0.0);
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    EXPECT_EQ(V->ScrollIndex, 0);
}

// Through the shell's renderer: white labels on black, the rest black.
class draw_pixels : public testing::Test
{
protected:
    static constexpr int kW = 200, kH = 120;
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        GL.Bind();
        ASSERT_TRUE(View.Init());
        for (GLColor* C : {View.pBackColor, View.pBorderColor, View.pRowHoverColor, View.pRowSelectedColor,
                           View.pGlyphColor, View.pGuideColor})
            *C = GLColor(0, 0, 0, 1);
        *View.pTextColor = GLColor(1, 1, 1, 1);
        View.bHasBorder = false;
        View.RowHeightPx = 24;
        View.FontPx = 16;
        View.bScaleFontWithControl = false;
        GLTreeView::Node* Root = View.AddRoot(std::string(40, 'W'), "", "");
        View.AddChild(Root, "\xff\xfe broken \xe2\x82", "", "");
    }
    void TearDown() override
    {
        View.Destroy();
        Renderer.Destroy();
    }
    // The view in pixels [Left, Right) x [Bottom, Top) of the frame, drawn with the depth
    // test on or off; the lit pixels. The depth and stencil tests must be as before after it.
    std::vector<std::pair<int, int>> Frame(int Left, int Bottom, int Right, int Top, bool bDepth)
    {
        EXPECT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        if (Renderer.beginFrame()) {
            Renderer.flushFrame();
            if (bDepth)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            Renderer.invalidateGLStateCache();
            View.Render(2.0 * Left / kW - 1, 2.0 * Top / kH - 1, 2.0 * Right / kW - 1, 2.0 * Bottom / kH - 1, 0, 0);
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
            EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
            Renderer.flushFrame();
            glDisable(GL_DEPTH_TEST);
            Renderer.invalidateGLStateCache();
            Renderer.endFrame();
        }
        Renderer.EndScreenFrame();
        glFinish();
        std::vector<std::pair<int, int>> Lit;
        const auto Pixels = GL.ReadAll();
        for (int Y = 0; Y < kH; ++Y)
            for (int X = 0; X < kW; ++X) {
                const tarvik_test::RGBA8 P = Pixels[size_t(Y) * kW + X];
                if (P.R > 0 || P.G > 0 || P.B > 0)
                    Lit.emplace_back(X, Y);
            }
        return Lit;
    }

    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kW, kH};
    GLTreeView View{1};
};

TEST_F(draw_pixels, LabelsStayInsideTheWidgetAndGLStateIsKept)
{
    const auto Lit = Frame(20, 40, 120, 100, true);
    ASSERT_FALSE(Lit.empty()) << "no label drawn";
    for (const auto& [X, Y] : Lit) {
        EXPECT_GE(X, 20);
        EXPECT_LT(X, 120);
        EXPECT_GE(Y, 40);
        EXPECT_LT(Y, 100);
    }
    // The long label runs across the widget and loses its middle before the right padding
    // (6 px): no glyph is left cut by the clip.
    EXPECT_TRUE(std::any_of(Lit.begin(), Lit.end(), [](const auto& P) { return P.first >= 100; }));
    EXPECT_TRUE(std::all_of(Lit.begin(), Lit.end(), [](const auto& P) { return P.first < 114; }));
    // Without the depth test the same pixels light up.
    EXPECT_EQ(Frame(20, 40, 120, 100, false), Lit);
}

} // namespace
