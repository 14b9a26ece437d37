// The keybind editor drawn at its least width and wider: the long first hint wraps onto two
// lines inside its label with the table ending above it, the table's body holds whole rows,
// and a binding too long for its column is cut with "..." while one that fits shows whole.
#include <algorithm>
#include <string>
#include <vector>

#include "keybind_fixture.h"
#include "text/ttf.h"
#include "ui/glutf8.h"

namespace keybind_test {
namespace {

class fit : public KeybindTest
{
protected:
    // Draws the editor as the application does, at Width x 440 pixels of the 1000 x 500 screen.
    void DrawAtWidth(KeybindEditorWindow& W, double WidthPx)
    {
        const double X = WidthPx / 1000.0;
        W.SetGeometry(-X, 0.88, X, -0.88);
        for (int Pass = 0; Pass < 2; ++Pass) {
            Rend.Clear();
            W.Render(0.0, 0.0);
        }
    }
};

TEST_F(fit, HintWrapsOntoTwoLinesAboveTheButtonsAndTheTableEndsAboveIt)
{
    KeybindEditorWindow& W = Open();
    GLLabel* Label = K::pStatus(W);
    GLTable* Table = K::pTable(W);
    // The least width takes a smaller size than the label's style; a wider window the style's.
    for (const double WidthPx : {720.0, 1000.0}) {
        SCOPED_TRACE(WidthPx);
        DrawAtWidth(W, WidthPx);
        // Its lines: text in its colour (shared with other widgets) within its height.
        std::vector<widgets_test::RendCall> Lines;
        for (const widgets_test::RendCall& Call : TextCalls(*Label->pTextColor)) {
            const RendTexturedQuad& Q = Call.Quads.front();
            const double Y = 0.5 * (Q.Y1 + Q.Y2);
            if (Y < Label->LY1 && Y > Label->LY2 && Q.X1 >= Label->LX1 && Q.X1 < Label->LX2)
                Lines.push_back(Call);
        }
        ASSERT_EQ(Lines.size(), 2u);
        for (const widgets_test::RendCall& Line : Lines)
            for (const RendTexturedQuad& Q : Line.Quads) {
                EXPECT_GE(Q.X1, Label->LX1 - 1e-6);
                EXPECT_LE(Q.X2, Label->LX2 + 1e-6) << "inside the label";
                EXPECT_LE(std::max(Q.Y1, Q.Y2), Label->LY1 + 1e-6);
                EXPECT_GE(std::min(Q.Y1, Q.Y2), Label->LY2 - 1e-6);
            }
        EXPECT_EQ(Label->MaxVisibleLines, 2);
        EXPECT_LE(Label->FontPx, 14);
        if (WidthPx > 720.0)
            EXPECT_EQ(Label->FontPx, 14) << "the style's size where it fits";
        else
            EXPECT_LT(Label->FontPx, 14);
        EXPECT_GT(Table->LY2, Label->LY1) << "the table ends above the label";
        EXPECT_GT(Label->LY2, K::pSave(W)->LY1) << "the label above the buttons";
        EXPECT_EQ(Table->VisibleRows(), Table->VisibleRenderRows()) << "no row cut by the table's foot";
    }
}

TEST_F(fit, TooLongBindingEndsInAnEllipsisAndShowsWholeWhereItFits)
{
    KeybindEditorWindow& W = Open();
    Input::Binding Long = Key(SDLK_MEDIA_PREVIOUS_TRACK, true);
    Long.Mods.Ctrl = Long.Mods.Alt = Long.Mods.Super = true;
    const std::string Whole = Input::Manager::BindingToString(Long);
    ASSERT_GT(Whole.size(), 30u);
    ASSERT_TRUE(M.SetBinding("CameraForward", 0, Long));
    K::Rebuild(W);
    GLTable* Table = K::pTable(W);
    const int CellW = std::max(1, Text->GetCellWidth(Table->ResolvedFontPx()));
    for (const double WidthPx : {720.0, 1000.0, 720.0}) {
        SCOPED_TRACE(WidthPx);
        DrawAtWidth(W, WidthPx);
        std::vector<double> Edges;
        Table->BuildColumnEdges(Edges, nullptr);
        ASSERT_EQ(Edges.size(), 6u);
        const double ColumnPx = (Edges[3] - Edges[2]) * 500.0;
        const std::string Shown = Cell("CameraForward", 2);
        if (WidthPx > 720.0) {
            EXPECT_EQ(Shown, Whole) << "whole where the columns have the room";
        } else {
            ASSERT_GT(Shown.size(), 3u);
            EXPECT_EQ(Shown.substr(Shown.size() - 3), "...");
            EXPECT_EQ(Whole.compare(0, Shown.size() - 3, Shown, 0, Shown.size() - 3), 0) << "its start kept";
            EXPECT_LE(GLUtf8::DisplayWidth(Shown) * CellW, ColumnPx) << "inside its column";
        }
        // Every column as wide as its header at least, and the table filled.
        EXPECT_NEAR(Edges.back() - Edges.front(), Table->LX2 - Table->LX1, 1e-9);
        for (size_t Col = 0; Col + 1 < Edges.size(); ++Col)
            EXPECT_GE((Edges[Col + 1] - Edges[Col]) * 500.0,
                      GLUtf8::DisplayWidth(Table->GetHeaders()[Col]) * CellW) << Col;
    }
}

} // namespace
} // namespace keybind_test
