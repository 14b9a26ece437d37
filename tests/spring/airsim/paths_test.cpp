// The demonstration paths and one unit's drawing read back from a recording overlay.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug_draw.h"
#include "spring/airsim.h"
#include "spring/airsim_debug.h"
#include "text/glcolor.h"

namespace {

// Checks the path builders by arithmetic and the drawing by interception. The fixture installs a
// PathsRecorder as the DebugDraw backend for the length of each test, so whatever
// AirDebugRenderer::Submit draws becomes PathsItem records in call order. The tests compare the
// list of kinds and then pick items by position, which makes the drawing order part of what is
// checked. A test that submits more than once clears the records in between.
struct PathsItem
{
    std::string Kind;
    Vec3D A, B;
    // The extent of a cross or the radius of a circle or sphere; it stays 0 for the other kinds.
    double Size = 0;
    int Segments = 0;
    float Width = 0;
    size_t Points = 0;
    // Blue is called B2 because B is already the item's second point.
    float R = 0, G = 0, B2 = 0, Alpha = 0;
    // Starts at -1, which differs from the lifetime of 0 that the tests expect, so a record left
    // unfilled cannot pass.
    float Lifetime = -1;
    bool bFlag = false;
    unsigned Cat = 0;
    std::string Text;
};

// An overlay that writes down what it is given.
class PathsRecorder : public DebugDraw::Backend
{
public:
    void Line(const Vec3D& A, const Vec3D& B, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("line", A, B, 0, 0, C, L, F, Cat);
    }
    void Arrow(const Vec3D& A, const Vec3D& B, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("arrow", A, B, 0, 0, C, L, F, Cat);
    }
    void Cross(const Vec3D& A, double S, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("cross", A, {}, S, 0, C, L, F, Cat);
    }
    void Circle(const Vec3D& A, double R, const GLColor& C, int Seg, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("circle", A, {}, R, Seg, C, L, F, Cat);
    }
    void Sphere(const Vec3D& A, double R, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("sphere", A, {}, R, 0, C, L, F, Cat);
    }
    void Box(const Vec3D& A, const Vec3D& B, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("box", A, B, 0, 0, C, L, F, Cat);
    }
    void Path(const std::vector<Vec3D>& P, const GLColor& C, float W, float L, bool F, DebugDraw::Category Cat) override
    {
        // front and back are undefined on an empty vector, so an empty path is recorded with zero
        // end points.
        Add("path", P.empty() ? Vec3D{} : P.front(), P.empty() ? Vec3D{} : P.back(), 0, 0, C, L, F, Cat);
        // Add has just pushed this item, so back() is the record to complete with what only a path
        // carries.
        Items.back().Width = W;
        Items.back().Points = P.size();
    }
    void Text(const Vec3D& A, const std::string& T, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Add("text", A, {}, 0, 0, C, L, F, Cat);
        Items.back().Text = T;
    }
    void SetCamera(const float*, const float*, int, int, int, int) override {}
    void Render(bool) override {}
    void Clear() override {}
    void SubmitDemo(const Vec3D&, double, float) override {}
    void SetEnabled(bool) override {}
    // Answers true so that a caller asking first still goes on to draw; the category query below
    // does the same.
    bool IsEnabled() const override { return true; }
    void SetCategoryEnabled(DebugDraw::Category, bool) override {}
    bool IsCategoryEnabled(DebugDraw::Category) const override { return true; }
    float GetLineWidth() const override { return 1; }
    void SetLineWidth(float) override {}
    int GetCircleSegments() const override { return 24; }
    void SetCircleSegments(int) override {}
    DebugDraw::Stats GetStats() const override { return {}; }

    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> Out;
        for (const PathsItem& I : Items)
            Out.push_back(I.Kind);
        return Out;
    }

    std::vector<PathsItem> Items;

private:
    void Add(const char* Kind, const Vec3D& A, const Vec3D& B, double Size, int Segments, const GLColor& C, float L,
             bool F, DebugDraw::Category Cat)
    {
        PathsItem I;
        I.Kind = Kind, I.A = A, I.B = B, I.Size = Size, I.Segments = Segments;
        I.R = C.R, I.G = C.G, I.B2 = C.B, I.Alpha = C.Alpha, I.Lifetime = L, I.bFlag = F, I.Cat = unsigned(Cat);
        Items.push_back(I);
    }
};

class paths : public testing::Test
{
protected:
    void SetUp() override { DebugDraw::Install(&Recorder); }
    // The recorder is a member of the fixture, so the backend is withdrawn before the fixture and
    // the recorder are destroyed.
    void TearDown() override { DebugDraw::Install(nullptr); }
    PathsRecorder Recorder;
};

TEST_F(paths, BuildersLayTheirPointsAroundTheOrigin)
{
    const Vec3D O{100, 5, -50};
    const std::vector<Vec3D> Square = AirDebugRenderer::MakePatrolPath(O, 20, 30);
    // The corners are the origin plus and minus 20 on each axis, 100 - 20 = 80 for example, in
    // circuit order. The height adds to the origin's: 5 + 30 = 35.
    const double Want[4][2] = {{80, -70}, {120, -70}, {120, -30}, {80, -30}};
    ASSERT_EQ(Square.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Square[i].X, Want[i][0]);
        EXPECT_EQ(Square[i].Y, 35);
        EXPECT_EQ(Square[i].Z, Want[i][1]);
    }
    struct Case
    {
        int Asked;
        size_t Eight, Orbit;
    };
    // The figure eight has at least 16 points and the circle at least 12, so asking for 13 raises
    // the first to 16 and leaves the second at 13. Zero and negative counts get the minimum.
    for (const Case& C : {Case{0, 16, 12}, {-3, 16, 12}, {13, 16, 13}, {40, 40, 40}}) {
        const std::vector<Vec3D> Eight = AirDebugRenderer::MakeFigureEightPath(O, 50, 10, C.Asked);
        const std::vector<Vec3D> Ring = AirDebugRenderer::MakeOrbitPath(O, 50, 10, C.Asked);
        ASSERT_EQ(Eight.size(), C.Eight) << C.Asked;
        ASSERT_EQ(Ring.size(), C.Orbit) << C.Asked;
        for (size_t i = 0; i < Eight.size(); ++i) {
            // The angle is computed in float and then widened, and the points are compared to
            // within 1e-4. Dividing by the actual size, not the one asked for, spreads the points
            // over one full turn without repeating the first.
            const double t = double(float(i) * 6.2831855f / float(Eight.size()));
            EXPECT_NEAR(Eight[i].X, 100 + 50 * std::sin(t), 1e-4);
            // sin t x cos t peaks at one half, so the figure reaches 50 along X but only 25 along
            // Z.
            EXPECT_NEAR(Eight[i].Z, -50 + 50 * std::sin(t) * std::cos(t), 1e-4);
            EXPECT_EQ(Eight[i].Y, 15);
        }
        for (size_t i = 0; i < Ring.size(); ++i) {
            EXPECT_NEAR(std::hypot(Ring[i].X - 100, Ring[i].Z + 50), 50, 1e-4);
            EXPECT_EQ(Ring[i].Y, 15);
        }
        // The figure eight crosses itself at the origin, the circle starts on the +Z side.
        EXPECT_NEAR(Eight[0].X, 100, 1e-9);
        EXPECT_NEAR(Eight[0].Z, -50, 1e-9);
        EXPECT_NEAR(Ring[0].Z, 0, 1e-9);
    }
}

TEST_F(paths, NothingWhenTheUnitsDebugDrawingIsOff)
{
    AirUnit Unit;
    Unit.Aircraft.DebugDrawEnabled = false;
    AirDebugRenderer::Submit(Unit, true, true);
    EXPECT_TRUE(Recorder.Items.empty());
}

TEST_F(paths, OrbitFromAOnePointPatrolShowsItsCircleAndCentre)
{
    AirUnit Unit;
    Unit.Aircraft.Position = {30, 8, 40};
    // The patrol point shares the aircraft's X and Z but lies at 60, so the circle's height shows
    // whether the orbit's centre or the aircraft was used.
    ASSERT_TRUE(SubmitAirPatrolCommand(Unit, {30, 60, 40}, false, 1.0f));
    AirDebugRenderer::Submit(Unit, false, true);
    // The circle and cross belong to the orbit; the two arrows, sphere and text belong to the
    // unit. The one-point path itself is not drawn.
    EXPECT_EQ(Recorder.Kinds(), (std::vector<std::string>{"circle", "cross", "arrow", "arrow", "sphere", "text"}));
    const PathsItem& Circle = Recorder.Items[0];
    EXPECT_EQ(Circle.A.Y, 60);
    EXPECT_EQ(Circle.Size, 110);
    EXPECT_EQ(Circle.Segments, 48);
    EXPECT_FLOAT_EQ(Circle.B2, 1.0f);
    EXPECT_FLOAT_EQ(Circle.Alpha, 0.95f);
    EXPECT_EQ(Recorder.Items[1].Size, 5);
    // Heading arrow 20 long, then velocity, sphere 5, the mode's name 12 above, not depth-tested.
    EXPECT_EQ(Recorder.Items[2].B.Z, 40 + 20);
    EXPECT_EQ(Recorder.Items[4].Size, 5);
    const PathsItem& Label = Recorder.Items[5];
    EXPECT_EQ(Label.Text, "Orbit");
    EXPECT_EQ(Label.A.Y, 8 + 12);
    EXPECT_FALSE(Label.bFlag);
    for (const PathsItem& I : Recorder.Items) {
        EXPECT_EQ(I.Cat, unsigned(DebugDraw::Aircraft)) << I.Kind;
        EXPECT_EQ(I.Lifetime, 0.0f) << I.Kind;
        if (I.Kind != "text")
            EXPECT_TRUE(I.bFlag) << I.Kind;
    }
    // The scope ended with the call.
    EXPECT_EQ(DebugDraw::ScopeCategory(), DebugDraw::General);
}

TEST_F(paths, OrbitUnderAMoveOrderAndPatrolsShowThePathView)
{
    AirUnit Unit;
    ASSERT_TRUE(SubmitAirMoveCommand(Unit, {{0, 8, 50}, {80, 8, 50}, {80, 8, 120}}, false));
    // The mode is set by hand while the move order and its points stay, so the order decides that
    // the path is drawn and not the orbit's circle.
    Unit.Aircraft.MovementMode = AirMovementMode::Orbit;
    AirDebugRenderer::Submit(Unit, true, true);
    EXPECT_EQ(Recorder.Kinds(), (std::vector<std::string>{"path", "cross", "circle", "arrow", "arrow", "arrow",
                                                           "sphere", "text"}));
    const PathsItem& Path = Recorder.Items[0];
    EXPECT_EQ(Path.Points, 3u);
    EXPECT_FLOAT_EQ(Path.Width, 1.8f);
    EXPECT_EQ(Recorder.Items[1].Size, 4);
    EXPECT_EQ(Recorder.Items[2].Size, 7) << "the acceptance radius";
    EXPECT_EQ(Recorder.Items[2].Segments, 0) << "the global segment count";
    // The current target is the first point, at X = 0; the other two are at X = 80.
    EXPECT_EQ(Recorder.Items[3].B.X, 0) << "the arrow to the current target";

    // A looping patrol closes its circuit with a line; without the navigation path only the
    // four unit items remain.
    Recorder.Items.clear();
    AirUnit Patrol;
    // The path goes straight into the navigator and no order is submitted, so the unit's command
    // holds no points.
    Patrol.Flight.Navigator.SetPath({{0, 8, 0}, {50, 8, 0}, {50, 8, 50}}, true);
    Patrol.Aircraft.MovementMode = AirMovementMode::Patrol;
    AirDebugRenderer::Submit(Patrol, false, true);
    EXPECT_EQ(Recorder.Kinds(), (std::vector<std::string>{"path", "line", "cross", "circle", "arrow", "arrow", "arrow",
                                                           "sphere", "text"}));
    EXPECT_EQ(Recorder.Items[0].Points, 3u) << "the navigator's points when the order has none";
    // The closing line runs from the last point, (50, 50) in X and Z, back to the first, (0, 0).
    EXPECT_EQ(Recorder.Items[1].A.Z, 50);
    EXPECT_EQ(Recorder.Items[1].B.X, 0);
    Recorder.Items.clear();
    AirDebugRenderer::Submit(Patrol, false, false);
    EXPECT_EQ(Recorder.Kinds(), (std::vector<std::string>{"arrow", "arrow", "sphere", "text"}));
}

} // namespace
