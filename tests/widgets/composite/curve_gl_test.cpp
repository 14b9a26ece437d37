// GLCurveEditor: SetPoints' normalisation (too few, out of range, NaN, sorting, clamped
// selection), adding by a press on empty space, selecting the nearest marker (the later on a
// tie), drags kept 0.01 from the neighbours (and held in place between equal-X neighbours),
// double-click removal never below two, the status line, and the grid with 0 and negative
// divisions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "widget_fixture.h"
#include "widgets/glcurveeditor.h"

namespace {

using Pt = GLCurveEditor::Point;

std::vector<std::pair<double, double>> Of(const GLCurveEditor& E)
{
    std::vector<std::pair<double, double>> Out;
    for (const Pt& P : E.GetPoints())
        Out.emplace_back(P.X, P.Y);
    return Out;
}

class curve : public widgets_test::WidgetFixture
{
protected:
    GLCurveEditor* Make()
    {
        auto* E = Add<GLCurveEditor>(1, 0.05, 0.05, 0.95, 0.95);
        E->SignalCurveChanged.connect([this] { Heard.push_back("changed"); });
        E->SignalPointSelected.connect([this](int I) { Heard.push_back("selected " + std::to_string(I)); });
        Draw();
        return E;
    }
    // The screen position of a plot point, kept 2 pixels inside the plot so that the
    // pointer frames' rounding to pixel centres stays within it.
    void Screen(const GLCurveEditor& E, double X, double Y, double& SX, double& SY)
    {
        E.PointToScreen({X, Y}, SX, SY);
        double L, T, R, B;
        E.GetPlotBounds(L, T, R, B);
        SX = std::clamp(SX, L + 4.0 / 1000, R - 4.0 / 1000);
        SY = std::clamp(SY, B + 4.0 / 500, T - 4.0 / 500);
    }
    // A press that is never a double click: the click clock moves on first.
    void Press(double X, double Y)
    {
        Now += 1.0;
        Frame(X, Y, true);
    }
    // Press at a point of the plot (fractions), then drag to others, then release.
    void Drag(const GLCurveEditor& E, Pt From, const std::vector<Pt>& Path)
    {
        double X, Y;
        Screen(E, From.X, From.Y, X, Y);
        Frame(X, Y, false);
        Press(X, Y);
        // The drag may leave the plot: the path is not held inside.
        for (const Pt& P : Path) {
            double L, T, R, B;
            E.GetPlotBounds(L, T, R, B);
            X = L + P.X * (R - L);
            Y = B + P.Y * (T - B);
            Frame(X, Y, true);
        }
        Frame(X, Y, false);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Heard);
        return Out;
    }
    std::vector<std::string> Heard;
};

TEST_F(curve, SetPointsNormalises)
{
    GLCurveEditor* E = Make();
    EXPECT_EQ(Of(*E), (std::vector<std::pair<double, double>>{{0, 0.2}, {0.28, 0.62}, {0.56, 0.34}, {0.8, 0.84}, {1, 0.58}}));
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* Name;
        std::vector<Pt> In;
        std::vector<std::pair<double, double>> Want;
    };
    const Case Cases[] = {
        {"one point", {{0.5, 0.5}}, {{0, 0}, {1, 1}}},
        {"none", {}, {{0, 0}, {1, 1}}},
        {"clamped and sorted", {{0.9, 2}, {-1, 0.5}, {NaN, 0.3}}, {{0, 0.5}, {0, 0.3}, {0.9, 1}}},
        {"infinities", {{Inf, -Inf}, {0.5, NaN}}, {{0, 0}, {0.5, 0}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        E->SetPoints(C.In, true);
        auto Got = Of(*E);
        // Equal X in either order.
        if (Got.size() == 3 && Got[0].first == Got[1].first && Got[0].second != C.Want[0].second)
            std::swap(Got[0], Got[1]);
        EXPECT_EQ(Got, C.Want);
        EXPECT_EQ(Take(), (std::vector<std::string>{"changed"}));
    }
    E->SetPoints({{0, 0}, {1, 1}}, false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(curve, SelectionClampedBySetPoints)
{
    GLCurveEditor* E = Make();
    double X, Y;
    Screen(*E, 1.0, 0.58, X, Y);
    Frame(X, Y, false);
    Press(X, Y); // held: dragging point 4
    EXPECT_EQ(E->GetSelectedIndex(), 4);
    E->SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}}, false);
    EXPECT_EQ(E->GetSelectedIndex(), 2);
    // No drag survives: moving with the button still held changes nothing.
    const auto Before = Of(*E);
    Frame(X - 0.2, Y - 0.2, true);
    EXPECT_EQ(Of(*E), Before);
    Frame(X - 0.2, Y - 0.2, false);
}

TEST_F(curve, PressOnEmptySpaceAddsAndDrags)
{
    GLCurveEditor* E = Make();
    E->SetPoints({{0, 0}, {1, 1}}, false);
    Take();
    double X, Y;
    Screen(*E, 0.4, 0.8, X, Y);
    Frame(X, Y, false);
    Press(X, Y);
    ASSERT_EQ(E->GetPoints().size(), 3u);
    EXPECT_EQ(E->GetSelectedIndex(), 1);
    EXPECT_NEAR(E->GetPoints()[1].X, 0.4, 0.01);
    EXPECT_NEAR(E->GetPoints()[1].Y, 0.8, 0.01);
    EXPECT_EQ(Take(), (std::vector<std::string>{"selected 1", "changed"}));
    // The same press drags it.
    Screen(*E, 0.6, 0.3, X, Y);
    Frame(X, Y, true);
    EXPECT_NEAR(E->GetPoints()[1].X, 0.6, 0.01);
    EXPECT_NEAR(E->GetPoints()[1].Y, 0.3, 0.01);
    EXPECT_EQ(Take(), (std::vector<std::string>{"changed"}));
    Frame(X, Y, false);
    Frame(X + 0.1, Y, false);
    EXPECT_NEAR(E->GetPoints()[1].X, 0.6, 0.01);
    // A press outside the plot does nothing.
    Press(E->LX1 + 0.001, E->LY2 + 0.001);
    EXPECT_EQ(E->GetPoints().size(), 3u);
}

TEST_F(curve, PressOnAMarkerSelectsTheNearestLaterOnATie)
{
    GLCurveEditor* E = Make();
    E->SetPoints({{0, 0}, {0.5, 0.5}, {0.5, 0.5}, {1, 1}}, false);
    Take();
    double X, Y;
    Screen(*E, 0.5, 0.5, X, Y);
    Frame(X + 0.005, Y, false);
    Press(X + 0.005, Y);
    EXPECT_EQ(E->GetSelectedIndex(), 2);
    EXPECT_EQ(E->GetPoints().size(), 4u);
    // Only the selection: the point itself did not move more than a pixel's worth.
    const auto Heard1 = Take();
    ASSERT_FALSE(Heard1.empty());
    EXPECT_EQ(Heard1[0], "selected 2");
    Frame(X + 0.005, Y, false);
}

// Drags keep 0.01 from the neighbours; between neighbours of equal X there is no room and X
// stays (it used to jump past a neighbour and break the order).
TEST_F(curve, DragLimits)
{
    GLCurveEditor* E = Make();
    struct Case
    {
        const char* Name;
        std::vector<Pt> Start;
        Pt From;
        Pt To;
        int Index;
        double WantX;
    };
    const Case Cases[] = {
        {"middle to the far left", {{0, 0}, {0.5, 0.5}, {1, 1}}, {0.5, 0.5}, {-0.5, 0.5}, 1, 0.01},
        {"last to the far left", {{0, 0}, {0.5, 0.5}, {1, 1}}, {1, 1}, {-0.5, 1}, 2, 0.51},
        {"first to the far right", {{0, 0}, {0.5, 0.5}, {1, 1}}, {0, 0}, {2, 0}, 0, 0.49},
        {"last to the far right: not pinned", {{0, 0}, {0.5, 0.5}, {0.8, 0.5}}, {0.8, 0.5}, {2, 0.5}, 2, 1.0},
        {"between equal-X neighbours", {{0, 0}, {0.3, 0.2}, {0.3, 0.5}, {0.3, 0.8}, {1, 1}}, {0.3, 0.5}, {0.9, 0.6}, 2, 0.3},
        {"neighbours 0.015 apart", {{0, 0}, {0.5, 0.2}, {0.51, 0.5}, {0.515, 0.8}, {1, 1}}, {0.51, 0.5}, {0.9, 0.6}, 2, 0.51},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        E->SetPoints(C.Start, false);
        Drag(*E, C.From, {C.To});
        ASSERT_EQ(E->GetPoints().size(), C.Start.size());
        EXPECT_NEAR(E->GetPoints()[size_t(C.Index)].X, C.WantX, 1e-9);
        for (size_t i = 1; i < E->GetPoints().size(); ++i)
            EXPECT_LE(E->GetPoints()[i - 1].X, E->GetPoints()[i].X) << "order at " << i;
    }
    // Y follows and clamps.
    E->SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}}, false);
    Drag(*E, {0.5, 0.5}, {{0.5, 3.0}});
    EXPECT_DOUBLE_EQ(E->GetPoints()[1].Y, 1.0);
}

TEST_F(curve, DoubleClickRemovesNeverBelowTwo)
{
    GLCurveEditor* E = Make();
    E->SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}}, false);
    Take();
    double X, Y;
    // Away from every point: nothing.
    Screen(*E, 0.25, 0.9, X, Y);
    Frame(X, Y, false);
    E->EventMouseDoubleClick(0);
    EXPECT_EQ(E->GetPoints().size(), 3u);
    // On the last point: removed, the new last one hovered and selected.
    Screen(*E, 1, 1, X, Y);
    Frame(X, Y, false);
    E->EventMouseDoubleClick(2); // not the left button
    EXPECT_EQ(E->GetPoints().size(), 3u);
    E->EventMouseDoubleClick(0);
    EXPECT_EQ(Of(*E), (std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0.5}}));
    EXPECT_EQ(E->GetSelectedIndex(), 1);
    EXPECT_EQ(E->GetHoverIndex(), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"selected 1", "changed"}));
    // Two points left: nothing more is removed.
    Screen(*E, 0.5, 0.5, X, Y);
    Frame(X, Y, false);
    E->EventMouseDoubleClick(0);
    EXPECT_EQ(E->GetPoints().size(), 2u);
    EXPECT_TRUE(Take().empty());
}

// The second press of a double click removes the point and adds none in its place.
TEST_F(curve, DoubleClickThroughTheWindow)
{
    GLCurveEditor* E = Make();
    double X, Y;
    Screen(*E, 0.56, 0.34, X, Y);
    for (int i = 0; i < 2; ++i) {
        Frame(X, Y, false);
        Frame(X, Y, true);
        Frame(X, Y, false);
        Now += 0.1;
    }
    EXPECT_EQ(Of(*E), (std::vector<std::pair<double, double>>{{0, 0.2}, {0.28, 0.62}, {0.8, 0.84}, {1, 0.58}}));
    EXPECT_EQ(E->GetSelectedIndex(), 2);
    // The next press on empty space adds again.
    Now += 1.0;
    Frame(X, Y, true);
    Frame(X, Y, false);
    EXPECT_EQ(E->GetPoints().size(), 5u);
}

TEST_F(curve, StatusLine)
{
    GLCurveEditor* E = Make();
    EXPECT_EQ(E->StatusText(), "Click add   Drag edit   Double-click remove");
    Draw();
    EXPECT_EQ(CallsIn("drawTexturedQuads", *E->pTextColor).size(), 1u);
    E->SetPoints({{0, 0}, {0.25, 0.75}, {0.5, 0.25}, {1, 1}}, false);
    double X, Y;
    Screen(*E, 0.5, 0.25, X, Y);
    Frame(X, Y, false);
    Press(X, Y);
    Frame(X, Y, false);
    EXPECT_EQ(E->StatusText(), "P3   X 0.50   Y 0.25");
    Draw();
    // Left-aligned from the anchor inside the clip.
    const auto Text = CallsIn("drawTexturedQuads", *E->pTextColor);
    ASSERT_EQ(Text.size(), 1u);
    ASSERT_FALSE(Text[0].Quads.empty());
    EXPECT_GE(Text[0].Quads.front().X1, float(E->LX1 + 0.01));
}

// 0 divisions: one line at the plot's left (bottom) edge; negative: none; never NaN.
TEST_F(curve, GridDivisions)
{
    GLCurveEditor* E = Make();
    struct Case
    {
        int DX, DY;
        size_t Lines;
    };
    const Case Cases[] = {{8, 4, 9 + 5}, {0, 0, 2}, {-1, 4, 5}, {0, -1, 1}, {-1, -1, 0}, {1, 1, 4}};
    double L, T, R, B;
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.DX << " " << C.DY);
        E->GridDivisionsX = C.DX;
        E->GridDivisionsY = C.DY;
        Draw();
        E->GetPlotBounds(L, T, R, B);
        const auto Lines = CallsIn("drawLine", *E->pGridColor);
        EXPECT_EQ(Lines.size(), C.Lines);
        for (const auto& Line : Lines)
            for (float V : Line.Args)
                EXPECT_TRUE(std::isfinite(V));
        if (C.DX == 0) {
            ASSERT_FALSE(Lines.empty());
            EXPECT_FLOAT_EQ(Lines[0].Args[0], float(L));
            EXPECT_FLOAT_EQ(Lines[0].Args[2], float(L));
        }
        if (C.DY == 0) {
            EXPECT_FLOAT_EQ(Lines.back().Args[1], float(B));
            EXPECT_FLOAT_EQ(Lines.back().Args[3], float(B));
        }
    }
}

} // namespace
