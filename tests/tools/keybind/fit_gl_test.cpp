// The keybind editor drawn at its least width and wider: the long first hint wraps onto two
// lines inside its label with the table ending above it, the table's body holds whole rows,
// and a binding too long for its column is drawn without its middle while one that fits shows
// whole; the table keeps the whole binding either way. The buttons' captions show whole.
#include <algorithm>
#include <string>
#include <vector>

#include "keybind_fixture.h"
#include "text/ttf.h"
#include "ui/glutf8.h"

namespace keybind_test {
namespace {

// The texts drawn while it is alive, with where their first glyph starts (pixels from the
// screen's top-left).
class DrawnTexts
{
public:
    struct Run
    {
        std::string Text;
        float Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    DrawnTexts() { TTF::SetDrawObserver(&DrawnTexts::Note, this); }
    ~DrawnTexts() { TTF::SetDrawObserver(nullptr, nullptr); }
    DrawnTexts(const DrawnTexts&) = delete;
    DrawnTexts& operator=(const DrawnTexts&) = delete;
    void Clear() { Runs.clear(); }
    std::vector<Run> Runs;

private:
    static void Note(void* User, const TTF::DrawnRun& Drawn)
    {
        static_cast<DrawnTexts*>(User)->Runs.push_back({Drawn.Text, Drawn.Left, Drawn.Top, Drawn.Right, Drawn.Bottom});
    }
};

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
        const double LastRowBottom = Table->LY1 - Table->HeaderHeight() - Table->VisibleRows() * Table->BodyRowHeight();
        EXPECT_GE((LastRowBottom - Table->LY2) * 250.0, Table->BorderWidth / 2.0 - 1e-6)
            << "the last row above the border drawn along the table's foot";
    }
}

TEST_F(fit, ButtonCaptionsShowWholeFromTheLeastWidth)
{
    KeybindEditorWindow& W = Open();
    const std::vector<GLButton*> Buttons = {K::pResetAction(W), K::pClearBinding(W), K::pDefaults(W), K::pImport(W),
                                            K::pExport(W),      K::pCancel(W),       K::pSave(W)};
    DrawnTexts Drawn;
    for (const double WidthPx : {720.0, 1000.0}) {
        SCOPED_TRACE(WidthPx);
        DrawAtWidth(W, WidthPx);
        Drawn.Clear();
        Rend.Clear();
        W.Render(0.0, 0.0);
        for (const GLButton* Button : Buttons) {
            const float Left = float((Button->LX1 + 1.0) * 500.0), Right = float((Button->LX2 + 1.0) * 500.0);
            const float Upper = float((1.0 - Button->LY1) * 250.0), Lower = float((1.0 - Button->LY2) * 250.0);
            std::vector<std::string> Shown;
            for (const DrawnTexts::Run& Run : Drawn.Runs)
                if (Run.Left >= Left && Run.Right <= Right && Run.Top >= Upper && Run.Bottom <= Lower)
                    Shown.push_back(Run.Text);
            EXPECT_EQ(Shown, std::vector<std::string>{Button->sText}) << "whole inside its button";
        }
    }
}

TEST_F(fit, TooLongBindingLosesItsMiddleAndShowsWholeWhereItFits)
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
    DrawnTexts Drawn;
    for (const double WidthPx : {720.0, 1000.0, 720.0}) {
        SCOPED_TRACE(WidthPx);
        DrawAtWidth(W, WidthPx);
        // One frame more, the texts of that frame alone.
        Drawn.Clear();
        Rend.Clear();
        W.Render(0.0, 0.0);
        std::vector<double> Edges;
        Table->BuildColumnEdges(Edges, nullptr);
        ASSERT_EQ(Edges.size(), 6u);
        const double ColumnPx = (Edges[3] - Edges[2]) * 500.0;
        EXPECT_EQ(Cell("CameraForward", 2), Whole) << "the table keeps the whole binding";
        // The run drawn in the binding's cell (1000 x 500 screen, pixels from the top-left).
        double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
        ASSERT_TRUE(Table->GetCellRect(RowOf("CameraForward"), 2, X1, Top, X2, Bottom));
        const float Left = float((X1 + 1.0) * 500.0), Right = float((X2 + 1.0) * 500.0);
        const float Upper = float((1.0 - Top) * 250.0), Lower = float((1.0 - Bottom) * 250.0);
        std::vector<std::string> InCell;
        for (const DrawnTexts::Run& Run : Drawn.Runs)
            if (Run.Left >= Left - 0.5f && Run.Left < Right && Run.Top >= Upper - 0.5f && Run.Bottom <= Lower + 0.5f) {
                InCell.push_back(Run.Text);
                EXPECT_LE(Run.Right, Right + 0.5f) << "inside its column: " << Run.Text;
            }
        ASSERT_EQ(InCell.size(), 1u) << "the binding drawn once in its cell";
        const std::string& Shown = InCell.front();
        if (WidthPx > 720.0) {
            EXPECT_EQ(Shown, Whole) << "whole where the columns have the room";
        } else {
            const size_t Mark = Shown.find("...");
            ASSERT_NE(Mark, std::string::npos) << Shown;
            ASSERT_GT(Mark, 0u) << "its start kept: " << Shown;
            ASSERT_LT(Mark + 3, Shown.size()) << "its end kept: " << Shown;
            const std::string Start = Shown.substr(0, Mark), End = Shown.substr(Mark + 3);
            EXPECT_EQ(Whole.compare(0, Start.size(), Start), 0) << Shown;
            EXPECT_EQ(Whole.compare(Whole.size() - End.size(), End.size(), End), 0) << Shown;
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
