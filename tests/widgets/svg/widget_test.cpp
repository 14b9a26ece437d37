// GLSVG as a widget, without GL: placement, the fit in pixels, what reaches the renderer and
// the fill target (backdrop, fills, strokes and their widths), the tessellation under the
// nonzero rule, and failed loads that are retried only when the file changes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "log_watch.h"
#include "svg_draw_env.h"
#include "svg_test_util.h"
#include "temp_dir.h"
#include "window_env.h"

using namespace GLSVGInternal;
using namespace svg_test;

namespace {

const std::string kSquareDoc = R"~(<svg viewBox="0 0 24 24"><rect x="4" y="4" width="16" height="16" fill="#ff0000"/></svg>)~";

class widget : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(Svg.Init());
    }
    void TearDown() override
    {
        Svg.Destroy();
        WindowTest::TearDown();
    }

    // A widget showing Text from a file.
    void Show(const std::string& Text, const std::string& Name = "drawing.svg")
    {
        Svg.SetSVGPath(WriteDrawing(Dir, Name, Text));
    }
    // Forgets what was recorded and draws at an NDC rectangle.
    void DrawAt(double X1, double YTop, double X2, double YBottom, double DX = 0.0, double DY = 0.0)
    {
        Rend.Clear();
        Target.Events.clear();
        if (Rend.beginFrame()) {
            Svg.Render(X1, YTop, X2, YBottom, DX, DY);
            Rend.endFrame();
        }
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
    std::vector<std::string> TargetNames() const
    {
        std::vector<std::string> Names;
        for (const auto& E : Target.Events)
            Names.push_back(E.Name);
        return Names;
    }

    tarvik_test::TempDir Dir;
    RecordingFillTarget Target;
    tarvik_test::LogWatch Watch;
    GLSVG Svg{7};
};

// ---- Fit ---------------------------------------------------------------------------------

TEST_F(widget, FitIsComputedInPixelsAndCentred)
{
    struct Case
    {
        const char* What;
        double ScreenW, ScreenH;
        double X1, YTop, X2, YBottom;
        double VX, VY, VW, VH, Visual;
        double WantSX; // NDC per unit across; 0: not checked
    };
    const Case Cases[] = {
        // A square screen keeps the plain numbers: min(0.5/24, 0.25/24) x 0.92.
        {"square screen", 1000, 1000, -0.25, 0.125, 0.25, -0.125, 0, 0, 24, 24, 0.92, 0.25 / 24 * 0.92},
        // 16:9, the whole screen: 1080 / 24 px per unit, so a round icon stays round.
        {"1920x1080", 1920, 1080, -1, 1, 1, -1, 0, 0, 24, 24, 1.0, 1080.0 / 24 * 2 / 1920},
        {"1920x1080, tall box", 1920, 1080, -0.5, 0.9, 0.5, -0.9, 0, 0, 10, 40, 0.92, 0},
        {"offset view box", 800, 600, -0.6, 0.4, 0.2, -0.8, -5, 3, 16, 8, 0.92, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Svg.ViewX = C.VX, Svg.ViewY = C.VY, Svg.ViewW = C.VW, Svg.ViewH = C.VH, Svg.VisualScale = C.Visual;
        const Fit F = ComputeFit(C.X1, C.YTop, C.X2, C.YBottom, C.ScreenW, C.ScreenH, Svg);
        if (C.WantSX > 0) {
            EXPECT_NEAR(F.SX, C.WantSX, 1e-12);
        }
        // One scale in pixels on both axes, within VisualScale of the tighter side.
        EXPECT_NEAR(F.SX * C.ScreenW, F.SY * C.ScreenH, 1e-9);
        EXPECT_NEAR(F.PxPerUnit, F.SX * C.ScreenW / 2, 1e-9);
        const double PxW = (C.X2 - C.X1) * C.ScreenW / 2, PxH = (C.YTop - C.YBottom) * C.ScreenH / 2;
        EXPECT_NEAR(F.PxPerUnit, std::min(PxW / C.VW, PxH / C.VH) * C.Visual, 1e-9);
        // The view box is centred; its top-left corner is the drawing's (ViewX, ViewY).
        const double Left = F.X(C.VX), Right = F.X(C.VX + C.VW);
        const double Top = F.Y(C.VY), Bottom = F.Y(C.VY + C.VH);
        EXPECT_NEAR(Left - C.X1, C.X2 - Right, 1e-12);
        EXPECT_NEAR(C.YTop - Top, Bottom - C.YBottom, 1e-12);
        EXPECT_GT(Top, Bottom); // the drawing's y runs down, the screen's up
        EXPECT_GE(Left, C.X1 - 1e-12);
        EXPECT_GE(C.YTop + 1e-12, Top);
    }
}

TEST_F(widget, StrokeWidthIsPixelsPerUnitTimesWidthAtLeastOne)
{
    // A 24-unit drawing 480 px high (screen 1000 x 500; the box is wider than high).
    Show(R"~(<svg viewBox="0 0 24 24">
        <path d="M2 12 H22" fill="none" stroke="#00ff00" stroke-width="2"/>
        <path d="M2 14 H22" fill="none" stroke="#00ff00" stroke-width="0.01"/>
        <path d="M2 16 H22" fill="none" stroke="#00ff00"/></svg>)~");
    Svg.VisualScale = 1.0;
    DrawAt(-0.9, 0.96, 0.9, -0.96);
    const auto Lines = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_FLOAT_EQ(Lines[0].Args.at(0), 40.0f); // 20 px per unit x 2
    EXPECT_FLOAT_EQ(Lines[1].Args.at(0), 1.0f);  // 0.2 px raised to 1
    EXPECT_FLOAT_EQ(Lines[2].Args.at(0), 20.0f); // default width 1
    // Open contours are drawn open, mapped through the fit: y = 12 is the middle.
    EXPECT_FALSE(Lines[0].bFlag);
    ASSERT_EQ(Lines[0].Points.size(), 4u);
    EXPECT_NEAR(Lines[0].Points[1], 0.0, 1e-6);
    EXPECT_NEAR(Lines[0].Points[2] - Lines[0].Points[0], 20 * 20 * 2.0 / 1000, 1e-6);
}

// ---- What is drawn -------------------------------------------------------------------------

TEST_F(widget, NothingIsDrawnUnlessLoadedAndTheRectangleIsOpen)
{
    // Not loadable: nothing at all, not even the backdrop; the rectangle is still stored.
    Svg.SetSVGPath(Dir.Path() + "/missing.svg");
    DrawAt(-0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
    EXPECT_TRUE(Target.Events.empty());
    EXPECT_DOUBLE_EQ(Svg.LX1, -0.5);
    EXPECT_DOUBLE_EQ(Svg.LY2, -0.5);

    Show(kSquareDoc);
    struct Box
    {
        double X1, YTop, X2, YBottom;
    };
    for (const Box& B : {Box{0.5, 0.5, 0.5, -0.5}, Box{0.6, 0.5, 0.5, -0.5}, Box{-0.5, 0.5, 0.5, 0.5},
                         Box{-0.5, -0.6, 0.5, -0.5}, Box{NAN, 0.5, 0.5, -0.5}}) {
        DrawAt(B.X1, B.YTop, B.X2, B.YBottom);
        EXPECT_EQ(Rend.Count("drawRect"), 0u) << B.X1 << " " << B.YTop << " " << B.X2 << " " << B.YBottom;
        EXPECT_TRUE(Target.Events.empty());
    }
    // Hidden: nothing.
    Svg.bVisible = false;
    DrawAt(-0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    Svg.bVisible = true;

    // Loaded: the backdrop over the rectangle, then the fill, all inside Begin .. End.
    Svg.BackdropColor = GLColor(0.1f, 0.2f, 0.3f, 1.0f);
    DrawAt(-0.5, 0.5, 0.5, -0.5);
    const auto Rects = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Rects.size(), 1u);
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.5f}));
    EXPECT_FLOAT_EQ(Rects[0].Color.B, 0.3f);
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{"Begin", "Fill", "End"}));
    EXPECT_FLOAT_EQ(Target.Events[1].Colour.R, 1.0f);
    // 16 units at 250 x 0.92 / 24 px per unit: the square's area in NDC.
    const double Side = 16 * 250 * 0.92 / 24;
    EXPECT_NEAR(CoveredArea(Target.Events[1].Triangles), (Side * 2 / 1000) * (Side * 2 / 500), 1e-9);

    // A renderer refusing groups: no backdrop and no strokes, fills still drawn.
    Rend.Clear();
    Target.Events.clear();
    Rend.bFailAllBeginFrames = true;
    Svg.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    Rend.bFailAllBeginFrames = false;
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{"Begin", "Fill", "End"}));
}

TEST_F(widget, ShapesDrawFillThenStrokeInDocumentOrder)
{
    Show(R"~(<svg viewBox="0 0 10 10">
        <rect width="4" height="4" fill="#ff0000" stroke="#0000ff"/>
        <rect x="5" width="4" height="4" fill="#00ff00"/>
        <path d="M1 6 L9 6 L9 9" fill="#ff0000" stroke="#ffffff"/>
        <rect y="5" width="3" height="3" fill="#ff0000" fill-opacity="0"/>
        <rect x="6" y="6" width="3" height="3" fill="transparent"/>
        <rect x="4" y="6" width="1" height="1" fill="none" stroke="#000000"/>
        </svg>)~");
    // Each fill and stroke is numbered by the renderer calls made before it.
    DrawAt(-1, 1, 1, -1); // loads
    const std::size_t Before = Tessellations();
    Rend.Clear();
    Target.Events.clear();
    struct Mark
    {
        std::string What;
        std::size_t RendCalls;
    };
    class Ordered : public RecordingFillTarget
    {
    public:
        explicit Ordered(const tarvik_test::RecordingRend& R) : R(R) {}
        void Fill(const std::vector<Vertex3>& T, const GLColor& C) override
        {
            RecordingFillTarget::Fill(T, C);
            At.push_back(R.Calls().size());
        }
        const tarvik_test::RecordingRend& R;
        std::vector<std::size_t> At;
    } Order(Rend);
    Svg.Render(-1, 1, 1, -1, 0, 0);
    // Fills: the first two rectangles only (the open path fills nothing; the transparent
    // fills are not even tessellated).
    const auto Fills = Order.Fills();
    ASSERT_EQ(Fills.size(), 2u);
    EXPECT_FLOAT_EQ(Fills[0].Colour.R, 1.0f);
    EXPECT_FLOAT_EQ(Fills[1].Colour.G, 1.0f);
    EXPECT_EQ(Tessellations() - Before, 3u); // the two rectangles and the open path
    // Strokes: the first rectangle's (closed), the open path's (open), the last outline.
    const auto Lines = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_TRUE(Lines[0].bFlag);
    EXPECT_FLOAT_EQ(Lines[0].Color.B, 1.0f);
    EXPECT_FALSE(Lines[1].bFlag);
    EXPECT_FLOAT_EQ(Lines[1].Color.G, 1.0f);
    EXPECT_TRUE(Lines[2].bFlag);
    // Order: backdrop (3 calls), fill 1, its stroke group (3 calls), fill 2.
    std::vector<std::string> Names = Rend.Names();
    ASSERT_EQ(Order.At.size(), 2u);
    EXPECT_EQ(Order.At[0], 3u);
    EXPECT_EQ(Names.at(4), "drawPolyline");
    EXPECT_EQ(Order.At[1], 6u);
    EXPECT_EQ(Order.Events.front().Name, "Begin");
    EXPECT_EQ(Order.Events.back().Name, "End");
}

TEST_F(widget, DrawingWithoutViewBoxIsFittedAsOneUnit)
{
    Show(R"~(<svg><rect width="16" height="16" fill="#ff0000"/></svg>)~");
    DrawAt(-0.5, 0.5, 0.5, -0.5);
    const auto Fills = Target.Fills();
    ASSERT_EQ(Fills.size(), 1u);
    double MaxX = -10, MinY = 10;
    for (const Vertex3& V : Fills[0].Triangles)
        MaxX = std::max(MaxX, V[0]), MinY = std::min(MinY, V[1]);
    // One unit is 0.92 of the 250-pixel height: 16 units reach far past the widget.
    EXPECT_GT(MaxX, 3.0);
    EXPECT_LT(MinY, -5.0);
}

TEST_F(widget, OwnPlacementAndDragPreview)
{
    GLWindow Win(42);
    Win.X1 = -0.8, Win.Y1 = 0.8, Win.X2 = 0.6, Win.Y2 = -0.4;
    Win.bHasTitleBar = true;
    Win.TitleBarHeight = 0.1;
    Win.BorderWidth = 10;
    Svg.pParentGLWindow = &Win;
    Svg.SX1 = 0.25, Svg.SY1 = 0.5, Svg.SX2 = 0.75, Svg.SY2 = 1.0;
    Show(kSquareDoc);
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    Svg.Render(0.0, 0.0);
    Rend.endFrame();
    // No border inset: only the top edge moves, by the title bar.
    EXPECT_NEAR(Svg.LX1, -0.8 + 1.4 * 0.25, 1e-12);
    EXPECT_NEAR(Svg.LX2, -0.8 + 1.4 * 0.75, 1e-12);
    EXPECT_NEAR(Svg.LY1, 0.8 - 1.2 * 0.5 - 0.1, 1e-12);
    EXPECT_NEAR(Svg.LY2, -0.4, 1e-12);
    ASSERT_EQ(Rend.Count("drawRect"), 1u);

    // Dragged with a zero delta: the drawing follows the preview offset; LX1.. stay.
    Win.bMoving = true;
    App.PointerCapture = Tarvik::PointerCaptureMoveWindow;
    App.PointerCaptureWindowID = Win.WindowID;
    App.DragPreviewOffsetX = 0.2;
    App.DragPreviewOffsetY = -0.1;
    DrawAt(-0.5, 0.5, 0.5, -0.5);
    auto Rect = Rend.CallsNamed("drawRect").at(0).Args;
    EXPECT_NEAR(Rect[0], -0.3, 1e-6);
    EXPECT_NEAR(Rect[1], 0.4, 1e-6);
    EXPECT_DOUBLE_EQ(Svg.LX1, -0.5);
    // A caller's delta wins.
    DrawAt(-0.5, 0.5, 0.5, -0.5, 0.05, 0.0);
    Rect = Rend.CallsNamed("drawRect").at(0).Args;
    EXPECT_NEAR(Rect[0], -0.45, 1e-6);
    EXPECT_NEAR(Rect[1], 0.5, 1e-6);
    App.PointerCapture = Tarvik::PointerCaptureNone;
    Svg.pParentGLWindow = nullptr;

    // Without a host nothing is placed.
    Rend.Clear();
    Svg.Render(0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(widget, StateIsNeverSaved)
{
    EXPECT_STREQ(Svg.GetStateType(), "GLSVG");
    EXPECT_EQ(Svg.GetStatePersistenceFlags(), 0u);
    EXPECT_FALSE(Svg.ShouldSerializeState());
    nlohmann::json J = {{"x", 1}};
    Svg.SerializeState(J, {});
    EXPECT_TRUE(J.is_null());
    EXPECT_TRUE(Svg.bVisible && Svg.bActive && !Svg.bDraggable && !Svg.bResizable);
    EXPECT_EQ(Svg.MinHeightPx, 180.0);
}

// ---- Tessellation --------------------------------------------------------------------------

GLSVG::Contour Square(double X, double Y, double S, bool bReversed)
{
    GLSVG::Contour C;
    C.bClosed = true;
    if (!bReversed)
        C.Points = {{X, Y}, {X + S, Y}, {X + S, Y + S}, {X, Y + S}, {X, Y}};
    else
        C.Points = {{X, Y}, {X, Y + S}, {X + S, Y + S}, {X + S, Y}, {X, Y}};
    return C;
}

// Drawing units as they are (y turned over), so areas are in square units.
Fit Unit()
{
    Fit F;
    F.SX = F.SY = 1.0;
    return F;
}

TEST_F(widget, FillsFollowTheNonzeroRule)
{
    struct Case
    {
        const char* What;
        std::vector<GLSVG::Contour> Contours;
        double Area;
    };
    GLSVG::Contour Open = Square(0, 0, 10, false);
    Open.bClosed = false;
    GLSVG::Contour Two;
    Two.bClosed = true;
    Two.Points = {{0, 0}, {5, 5}};
    GLSVG::Contour Line;
    Line.bClosed = true;
    Line.Points = {{0, 0}, {5, 5}, {10, 10}, {0, 0}};
    GLSVG::Contour Dot;
    Dot.bClosed = true;
    Dot.Points = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    // A bow tie crosses itself at (5, 5): two triangles of 25.
    GLSVG::Contour Bow;
    Bow.bClosed = true;
    Bow.Points = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    const Case Cases[] = {
        {"ring, both squares one way: solid", {Square(0, 0, 10, false), Square(3, 3, 4, false)}, 100},
        {"ring, inner reversed: a hole", {Square(0, 0, 10, false), Square(3, 3, 4, true)}, 84},
        {"ring, outer reversed: a hole", {Square(0, 0, 10, true), Square(3, 3, 4, false)}, 84},
        {"overlapping squares, one way: the union", {Square(0, 0, 10, false), Square(5, 5, 10, false)}, 175},
        {"overlapping squares, opposite: the overlap cancels", {Square(0, 0, 10, false), Square(5, 5, 10, true)}, 150},
        {"open contour: never filled", {Open}, 0},
        {"two points", {Two}, 0},
        {"collinear points", {Line}, 0},
        {"zero size", {Dot}, 0},
        {"bow tie", {Bow}, 50},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        GLSVG::Shape Shape;
        Shape.Contours = C.Contours;
        Shape.bHasFill = true;
        TessState State;
        ASSERT_TRUE(TessellateFill(Shape, Unit(), State));
        EXPECT_EQ(State.Triangles.size() % 3, 0u);
        EXPECT_NEAR(CoveredArea(State.Triangles), C.Area, 1e-9);
        EXPECT_TRUE(State.CurrentPrim.empty());
    }
    // Crossing edges need new vertices from the combine callback; the state owns them.
    GLSVG::Shape Crossing;
    Crossing.Contours = {Bow};
    TessState State;
    ASSERT_TRUE(TessellateFill(Crossing, Unit(), State));
    bool bCrossing = false;
    for (const auto& Block : State.Alloc)
        bCrossing = bCrossing || (std::fabs((*Block)[0] - 5.0) < 1e-9 && std::fabs((*Block)[1] + 4.0) < 1e-9);
    EXPECT_TRUE(bCrossing) << "no combined vertex at the crossing (y turned over a 1-unit view box)";
}

TEST_F(widget, StripsAndFansBecomeTrianglesWithTheirWinding)
{
    const std::vector<Vertex3> P = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}};
    auto Run = [&](GLenum Type, std::size_t Count) {
        TessState S;
        TessBeginData(Type, &S);
        for (std::size_t I = 0; I < Count; ++I) {
            Vertex3 V = P[I];
            TessVertexData(V.data(), &S); // copied at once
        }
        TessEndData(&S);
        EXPECT_TRUE(S.CurrentPrim.empty());
        return S.Triangles;
    };
    const auto Index = [&](const std::vector<Vertex3>& T) {
        std::vector<int> Out;
        for (const Vertex3& V : T)
            for (int I = 0; I < 5; ++I)
                if (V == P[I])
                    Out.push_back(I);
        return Out;
    };
    EXPECT_EQ(Index(Run(GL_TRIANGLE_STRIP, 5)), (std::vector<int>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    EXPECT_EQ(Index(Run(GL_TRIANGLE_FAN, 5)), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_EQ(Index(Run(GL_TRIANGLES, 3)), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(Run(GL_TRIANGLE_STRIP, 2).empty());
    EXPECT_TRUE(Run(GL_TRIANGLE_FAN, 2).empty());
    EXPECT_TRUE(Run(GL_LINE_LOOP, 5).empty());
    // Every strip triangle turns the same way as the first.
    const auto Strip = Run(GL_TRIANGLE_STRIP, 5);
    for (std::size_t I = 0; I < Strip.size(); I += 3)
        EXPECT_GT(SignedArea(Strip, I), 0.0) << I / 3;

    // Combine: a new block holding the coordinates, owned by the state.
    TessState S;
    GLdouble Coords[3] = {1.5, 2.5, 0.0};
    void* Out = nullptr;
    TessCombineData(Coords, nullptr, nullptr, &Out, &S);
    ASSERT_EQ(S.Alloc.size(), 1u);
    EXPECT_EQ(Out, S.Alloc[0]->data());
    EXPECT_DOUBLE_EQ(static_cast<double*>(Out)[1], 2.5);
}

TEST_F(widget, EmptyTrianglesAreDroppedBeforeDrawing)
{
    std::vector<Vertex3> T = {
        {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, // kept
        {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, // a repeated point
        {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, // collinear
        {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, // kept, the other way round
    };
    DropEmptyTriangles(T);
    EXPECT_EQ(T, (std::vector<Vertex3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}}));

    // What the widget hands on has none, though the tessellator makes one at the closing point.
    Show(R"~(<svg viewBox="0 0 24 24"><path d="m 13 6 v 12 h -2 v -12 z"/></svg>)~");
    DrawAt(-1, 1, 1, -1);
    const auto Fills = Target.Fills();
    ASSERT_EQ(Fills.size(), 1u);
    EXPECT_EQ(Fills[0].Triangles.size(), 6u);
    for (std::size_t I = 0; I < Fills[0].Triangles.size(); I += 3)
        EXPECT_NE(SignedArea(Fills[0].Triangles, I), 0.0);
}

// ---- Loading -------------------------------------------------------------------------------

TEST_F(widget, FailedLoadsAreRetriedOnlyWhenTheFileChanges)
{
    const std::string Path = Dir.Path() + "/late.svg";
    const std::string ErrorLine = "<Error> GLSVG::Load() - Could not parse SVG '" + Path + "'";
    auto Frames = [&](int Count) {
        for (int I = 0; I < Count; ++I)
            DrawAt(-0.5, 0.5, 0.5, -0.5);
    };
    Svg.SetSVGPath(Path);
    Watch.Reset();

    // Missing: one read over 60 frames, nothing logged.
    std::size_t Reads = FileReads();
    Frames(60);
    EXPECT_EQ(FileReads() - Reads, 1u);
    EXPECT_TRUE(Watch.Lines().empty());

    // It appears without shapes: read once when it appears, logged once.
    WriteDrawing(Dir, "late.svg", "<svg><g/></svg>");
    Reads = FileReads();
    Frames(60);
    EXPECT_EQ(FileReads() - Reads, 1u);
    EXPECT_EQ(Watch.Lines(), std::vector<std::string>{ErrorLine});
    EXPECT_EQ(Rend.Count("drawRect"), 0u);

    // Rewritten, still broken (another size): one more read and one more line.
    WriteDrawing(Dir, "late.svg", "<svg><g></g></svg>");
    Reads = FileReads();
    Frames(60);
    EXPECT_EQ(FileReads() - Reads, 1u);
    EXPECT_EQ(Watch.Lines().size(), 2u);

    // Same size, new modification time.
    struct timespec Times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
    Reads = FileReads();
    Frames(60);
    EXPECT_EQ(FileReads() - Reads, 1u);
    EXPECT_EQ(Watch.Lines().size(), 3u);

    // Setting the same path again reads it again at the next draw.
    Svg.SetSVGPath(Svg.SVGPath);
    Reads = FileReads();
    Frames(60);
    EXPECT_EQ(FileReads() - Reads, 1u);
    EXPECT_EQ(Watch.Lines().size(), 4u);

    // Fixed: loaded and drawn; a loaded drawing is never read again until the path is set.
    WriteDrawing(Dir, "late.svg", kSquareDoc);
    Reads = FileReads();
    Frames(60);
    EXPECT_EQ(FileReads() - Reads, 1u);
    EXPECT_TRUE(Svg.bLoaded);
    EXPECT_EQ(Rend.Count("drawRect"), 1u);
    Svg.SetSVGPath(Svg.SVGPath);
    Frames(1);
    EXPECT_EQ(FileReads() - Reads, 2u);
    EXPECT_EQ(Watch.Lines().size(), 4u);
}

} // namespace
