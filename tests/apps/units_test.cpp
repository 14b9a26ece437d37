// The asset program's pure units: benchmark settings, formation and statistics; window
// layout, card list and viewport tiling; camera framing and zoom; the cinema timer; the
// frame-rate clamp; and the window-close test fed with real SDL2 events.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "asset_benchmark.h"
#include "asset_camera_fit.h"
#include "asset_cinema.h"
#include "asset_frame_limiter.h"
#include "asset_preview_layout.h"
#include "asset_window_close.h"
#include "platform/sdl_compat_events.h"

namespace {

using namespace tarvik::asset_library;

// NaN compares false with every number, so a plain range check does not catch it; the cases below
// expect a fixed fallback for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

//-----------------------------------------------------------------------------------------
// Benchmark settings
//-----------------------------------------------------------------------------------------

TEST(units, BenchmarkClampsKeepEveryValueInRange)
{
    // The signed input lets a negative count arrive as itself: -5 becomes 1 instead of wrapping to
    // a huge unsigned number. The range is 1 to 25000, both ends included.
    const std::pair<std::int64_t, std::int64_t> Counts[] = {
        {0, 1}, {-5, 1}, {1, 1}, {500, 500}, {25000, 25000}, {25001, 25000}};
    for (const auto& [In, Out] : Counts)
        EXPECT_EQ(ClampBenchmarkInstanceCount(In), Out) << In;

    // Finite values go to the nearer end of 1 to 3, but non-finite ones take the default 1.5:
    // infinity gives 1.5, not 3.
    const std::pair<float, float> Spacings[] = {{kNaN, 1.5f}, {kInf, 1.5f}, {0.5f, 1.0f}, {2.0f, 2.0f}, {7.0f, 3.0f}};
    for (const auto& [In, Out] : Spacings)
        EXPECT_EQ(ClampBenchmarkSpacing(In), Out) << In;

    // A rate of 0 becomes 1 frame per second; it does not mean "no limit".
    const std::pair<std::int64_t, std::uint32_t> Rates[] = {{0, 1}, {-5, 1}, {60, 60}, {1000, 1000}, {1001, 1000}};
    for (const auto& [In, Out] : Rates)
        EXPECT_EQ(ClampAssetFpsLimit(In), Out) << In;
}

TEST(units, ValidatedSettingsClampOnlyTheBoundedFields)
{
    // The default spacing equals the fallback for a NaN spacing, so a broken value behaves like an
    // untouched one.
    EXPECT_EQ(AssetBenchmarkSettings{}.spacingScale, 1.5f);

    // Count, spacing, rate and formation are set outside their ranges and must change; the two
    // flags and the level of detail must come through as they were set.
    AssetBenchmarkSettings Raw;
    Raw.enabled = true;
    Raw.instanceCount = 0;
    Raw.lod = AssetLODLevel::LOD3;
    Raw.spacingScale = kNaN;
    Raw.autoRotate = false;
    Raw.targetFps = 5000;
    // The cast puts a number into the enum that validation has to replace: it comes back as
    // SphereSurface.
    Raw.formation = static_cast<BenchmarkFormation>(7);
    const AssetBenchmarkSettings Valid = ValidateBenchmarkSettings(Raw);
    EXPECT_EQ(Valid.instanceCount, 1u);
    EXPECT_EQ(Valid.spacingScale, 1.5f);
    EXPECT_EQ(Valid.targetFps, 1000u);
    EXPECT_EQ(Valid.formation, BenchmarkFormation::SphereSurface);
    EXPECT_TRUE(Valid.enabled);
    EXPECT_EQ(Valid.lod, AssetLODLevel::LOD3);
    EXPECT_FALSE(Valid.autoRotate);

    // Raw still holds its first values, because validation hands back a separate result; only the
    // count changes here, to reach the upper bound as well as the lower.
    Raw.instanceCount = 30000;
    EXPECT_EQ(ValidateBenchmarkSettings(Raw).instanceCount, 25000u);
}

TEST(units, BenchmarkPausesOnFramesOfAQuarterSecond)
{
    // The threshold itself pauses: 250.0 does, 249.9 does not. Infinity does not pause although it
    // is larger, so a comparison with 250 alone would fail this table.
    const std::pair<double, bool> Cases[] = {
        {249.9, false}, {250.0, true}, {1000.0, true}, {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& [Milliseconds, Pause] : Cases)
        EXPECT_EQ(BenchmarkFrameShouldPause(Milliseconds), Pause) << Milliseconds;
}

//-----------------------------------------------------------------------------------------
// Formation
//-----------------------------------------------------------------------------------------

TEST(units, BoundsRadiusIsHalfTheDiagonal)
{
    // The sides are 2, 4 and 4, so the diagonal is sqrt(4 + 16 + 16) = 6 and the radius 3.
    const BenchmarkBounds Bounds = ComputeBenchmarkBounds({-1, -2, -2}, {1, 2, 2});
    EXPECT_EQ(Bounds.center, (BenchmarkVec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(Bounds.radius, 3.0f);

    // Flat in y and z: the diagonal is just the x side of 2, so the radius is 1, and the centre
    // follows the box away from the origin.
    const BenchmarkBounds Offset = ComputeBenchmarkBounds({2, 4, 6}, {4, 4, 6});
    EXPECT_EQ(Offset.center, (BenchmarkVec3{3, 4, 6}));
    EXPECT_FLOAT_EQ(Offset.radius, 1.0f);
}

TEST(units, FormationRadiusGrowsWithTheSquareRootOfTheCount)
{
    struct Case
    {
        float ModelRadius;
        std::uint32_t Count;
        float Spacing;
        float Radius;
    };
    // Model radius 1 at spacing 1.5 makes a spaced diameter of 2 x 1 x 1.5 = 3, the least radius
    // for two or more copies, which is why 2 and 8 copies both give 3. Spacing goes through its
    // clamp: 5 counts as 3 and gives 6, NaN counts as 1.5. Zero or one copy, or a model radius of
    // zero or less, gives 0.
    const Case Cases[] = {
        {1, 0, 1.5f, 0},     {1, 1, 1.5f, 0},       {1, 2, 1.5f, 3},   {1, 8, 1.5f, 3},
        {1, 1000, 1.5f, 32.114f}, {1, 2, kNaN, 3},   {1, 2, 5.0f, 6},   {0, 100, 1.5f, 0},
        {-1, 100, 1.5f, 0},
    };
    for (const Case& Each : Cases)
        EXPECT_NEAR(CalculateBenchmarkFormationRadius(Each.ModelRadius, Each.Count, Each.Spacing), Each.Radius, 0.001f)
            << Each.ModelRadius << " x " << Each.Count << " spacing " << Each.Spacing;
    // Nine copies are the first past one diameter.
    EXPECT_GT(CalculateBenchmarkFormationRadius(1, 9, 1.5f), 3.0f);
}

TEST(units, FibonacciSphereRunsFromTopToBottom)
{
    // A single point sits at the centre instead of on the surface, so the radius of 10 plays no
    // part in it.
    EXPECT_TRUE(GenerateFibonacciSphere(0, 10).empty());
    EXPECT_EQ(GenerateFibonacciSphere(1, 10), (std::vector<BenchmarkVec3>{{0, 0, 0}}));

    // The heights are the middles of equal bands from top to bottom: with two points they are +0.5
    // and -0.5 of the radius, here 5 and -5. The circle at that height has radius sqrt(1 - 0.25) x
    // 10, the x expected below.
    const std::vector<BenchmarkVec3> Two = GenerateFibonacciSphere(2, 10);
    ASSERT_EQ(Two.size(), 2u);
    EXPECT_FLOAT_EQ(Two[0][1], 5.0f);
    EXPECT_FLOAT_EQ(Two[1][1], -5.0f);
    EXPECT_FLOAT_EQ(Two[0][0], std::sqrt(0.75f) * 10.0f); // angle 0: on +x
    EXPECT_FLOAT_EQ(Two[0][2], 0.0f);

    // Whatever its height and angle, a point must stay on the surface: its distance from the
    // origin is the radius, within float rounding.
    for (const BenchmarkVec3& Point : GenerateFibonacciSphere(500, 4))
        EXPECT_NEAR(std::hypot(Point[0], Point[1], Point[2]), 4.0f, 1e-4f);
}

TEST(units, SceneMovesEachModelCentreOntoItsFormationPoint)
{
    // Spacing is left at its default, which is why the expected formation radius below is computed
    // with 1.5.
    AssetBenchmarkSettings Settings;
    Settings.instanceCount = 1000;
    // The box has sides of 2, so its centre is (2, 1, 2) and its radius sqrt(12) / 2 = sqrt(3). A
    // centre away from the origin matters here: with a centred model the matrix check below could
    // not tell a missing offset.
    const BenchmarkSceneData Scene = BuildBenchmarkScene({1, 0, 1}, {3, 2, 3}, Settings);
    EXPECT_EQ(Scene.modelBounds.center, (BenchmarkVec3{2, 1, 2}));
    EXPECT_NEAR(Scene.formationRadius, CalculateBenchmarkFormationRadius(std::sqrt(3.0f), 1000, 1.5f), 1e-5f);
    ASSERT_EQ(Scene.instances.size(), 1000u);
    // Generated again from the scene's own radius, so the positions can be compared exactly
    // instead of within a tolerance.
    const std::vector<BenchmarkVec3> Points = GenerateFibonacciSphere(1000, Scene.formationRadius);
    for (std::size_t I = 0; I < Scene.instances.size(); ++I) {
        const BenchmarkInstance& Instance = Scene.instances[I];
        ASSERT_EQ(Instance.id, I);
        ASSERT_EQ(Instance.position, Points[I]);
        ASSERT_EQ(Instance.currentLod, AssetLODLevel::LOD0);
        // Elements 12 to 14 hold the translation (column-major order). It is the point minus the
        // model centre: a vertex at the centre (2, 1, 2) then lands on the point itself, while the
        // mesh keeps its own coordinates.
        for (int Axis = 0; Axis < 3; ++Axis)
            ASSERT_FLOAT_EQ(Instance.matrix[12 + Axis], Points[I][Axis] - Scene.modelBounds.center[Axis]);
        // The diagonal of a matrix that only translates is four ones, which add up to 4.
        ASSERT_EQ(Instance.matrix[0] + Instance.matrix[5] + Instance.matrix[10] + Instance.matrix[15], 4.0f);
    }

    // Raw settings are validated first: no copies asked means one, at the origin.
    Settings.instanceCount = 0;
    const BenchmarkSceneData One = BuildBenchmarkScene({-1, -1, -1}, {1, 1, 1}, Settings);
    ASSERT_EQ(One.instances.size(), 1u);
    // One copy has no formation to spread over, so its radius is 0 whatever the model's size.
    EXPECT_EQ(One.formationRadius, 0.0f);
    EXPECT_EQ(One.instances[0].position, (BenchmarkVec3{0, 0, 0}));
}

TEST(units, GroundIsTheLowestModelPointOfTheFormation)
{
    AssetBenchmarkSettings Settings;
    // Two copies keep the formation at its least radius, the spaced diameter: 2 x 2 x 1 = 4 for a
    // model of radius 2.
    Settings.instanceCount = 2;
    Settings.spacingScale = 1.0f;
    // Model from y 0 to 4 (centre 2), radius 2 gives formation radius 4: points at y +-2.
    const BenchmarkSceneData Scene = BuildBenchmarkScene({0, 0, 0}, {0, 4, 0}, Settings);
    // The lower copy has its centre at y = -2 and reaches half the model height, 2, below that:
    // the ground is -4.
    EXPECT_FLOAT_EQ(BenchmarkRenderedGround(Scene), -2.0f - 2.0f);

    // Without instances the ground is that of one model centred on the origin: height 4 puts its
    // underside at -2.
    BenchmarkSceneData Empty;
    Empty.modelBounds = ComputeBenchmarkBounds({0, 0, 0}, {0, 4, 0});
    EXPECT_FLOAT_EQ(BenchmarkRenderedGround(Empty), -2.0f);
}

TEST(units, SphereTouchingAFrustumPlaneFromOutsideIsVisible)
{
    // Identity view-projection: the clip cube |x|, |y|, |z| <= 1 with unit plane normals.
    const BenchmarkMatrix Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        BenchmarkVec3 Center;
        float Radius;
        bool Visible;
    };
    // A sphere is culled only when its centre lies farther outside a plane than its radius. At x =
    // -3 the plane x = -1 is 2 away, so radius 2 just touches and stays visible; at -3.01 it no
    // longer reaches. The z cases show that depth is bounded on both sides too.
    const Case Cases[] = {
        {{0, 0, 0}, 0.1f, true},      {{-3, 0, 0}, 2, true},   {{-3.01f, 0, 0}, 2, false},
        {{3, 0, 0}, 2, true},         {{3.01f, 0, 0}, 2, false}, {{0, 5, 0}, 1, false},
        {{0, 0, -5}, 1, false},       {{0, 0, 3}, 2, true},
    };
    for (const Case& Each : Cases)
        EXPECT_EQ(BenchmarkSphereVisible(Identity, Each.Center, Each.Radius), Each.Visible)
            << Each.Center[0] << ", " << Each.Center[1] << ", " << Each.Center[2] << " r " << Each.Radius;

    // A translation in the last column moves the box: x in -1..1 becomes x + 5 in -1..1.
    BenchmarkMatrix Shifted = Identity;
    Shifted[12] = 5;
    // The point -5 moves to 0, the middle of the box. The origin moves to 5, which is 4 past the
    // plane at 1 and far beyond a radius of 0.1.
    EXPECT_TRUE(BenchmarkSphereVisible(Shifted, {-5, 0, 0}, 0.1f));
    EXPECT_FALSE(BenchmarkSphereVisible(Shifted, {0, 0, 0}, 0.1f));

    // Degenerate planes are skipped: a zero matrix culls nothing.
    EXPECT_TRUE(BenchmarkSphereVisible(BenchmarkMatrix{}, {1000, 0, 0}, 1));
}

//-----------------------------------------------------------------------------------------
// Statistics
//-----------------------------------------------------------------------------------------

TEST(units, FrameHistoryKeepsTheLast600Frames)
{
    // An empty history reports 0 for each rate, so a display can read it before the first frame
    // without dividing by zero.
    BenchmarkFrameHistory History;
    EXPECT_EQ(History.CurrentFps(), 0.0);
    EXPECT_EQ(History.AverageFps(), 0.0);
    EXPECT_EQ(History.MinimumFps(), 0.0);
    EXPECT_EQ(History.MaximumFps(), 0.0);
    EXPECT_EQ(History.OnePercentLowFps(), 0.0);

    // With the 20 ms frame this makes 602 accepted frames; the two oldest drop out and leave 599
    // of 10 ms and the one of 20 ms.
    for (int I = 0; I < 601; ++I)
        History.AddFrameMilliseconds(10.0);
    History.AddFrameMilliseconds(20.0);
    // Zero, negative and non-finite times are left out entirely: they neither push out an older
    // frame nor become the current one, so the current rate below still comes from the 20 ms
    // frame.
    for (double Ignored : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        History.AddFrameMilliseconds(Ignored);
    EXPECT_EQ(History.Size(), 600u);
    EXPECT_DOUBLE_EQ(History.CurrentFps(), 50.0);
    // The rates turn the times around: the longest frame, 20 ms, gives the minimum of 50, and the
    // shortest, 10 ms, the maximum of 100.
    EXPECT_DOUBLE_EQ(History.MinimumFps(), 50.0);
    EXPECT_DOUBLE_EQ(History.MaximumFps(), 100.0);
    // The rate of the mean time (599 x 10 ms + 20 ms), not the mean of the rates.
    EXPECT_DOUBLE_EQ(History.AverageFps(), 1000.0 / ((599 * 10.0 + 20.0) / 600.0));

    History.Reset();
    EXPECT_EQ(History.Size(), 0u);
}

TEST(units, OnePercentLowTakesIndexFloorOfOnePercentOfNMinusOne)
{
    // 600 samples: index 5 of the ascending rates. With six slow frames it is slow, with
    // five it is already a fast one.
    const std::pair<int, double> Cases[] = {{6, 50.0}, {5, 100.0}};
    for (const auto& [SlowFrames, Low] : Cases) {
        BenchmarkFrameHistory History;
        for (int I = 0; I < 600; ++I)
            History.AddFrameMilliseconds(I < SlowFrames ? 20.0 : 10.0);
        EXPECT_DOUBLE_EQ(History.OnePercentLowFps(), Low) << SlowFrames;
    }
    // With one sample the index is 0, so the low rate is that of the only frame: 1000 / 40 = 25.
    BenchmarkFrameHistory Single;
    Single.AddFrameMilliseconds(40.0);
    EXPECT_DOUBLE_EQ(Single.OnePercentLowFps(), 25.0);
}

TEST(units, ThroughputWindowCutsTheOldestFrameToTenSeconds)
{
    // The two frames last 12 s together, 2 s over the window. The oldest is shortened from 6000 to
    // 4000 ms and loses triangles in the same proportion, 600 to 400. That leaves 1600 triangles
    // in 10 s, or 160 a second.
    BenchmarkThroughputHistory Throughput;
    EXPECT_EQ(Throughput.AverageTrianglesPerSecond(), 0.0);
    Throughput.AddFrame(6000, 600);
    Throughput.AddFrame(6000, 1200);
    // A frame without a usable duration is dropped together with its triangles; counting the 99
    // would raise the total with no time to set against it.
    Throughput.AddFrame(std::numeric_limits<double>::quiet_NaN(), 99);
    Throughput.AddFrame(0, 99);
    ASSERT_EQ(Throughput.samples.size(), 2u);
    EXPECT_DOUBLE_EQ(Throughput.samples[0].milliseconds, 4000.0);
    EXPECT_DOUBLE_EQ(Throughput.samples[0].triangles, 400.0);
    EXPECT_DOUBLE_EQ(Throughput.DurationMilliseconds(), 10000.0);
    EXPECT_DOUBLE_EQ(Throughput.totalTriangles, 1600.0);
    EXPECT_DOUBLE_EQ(Throughput.AverageTrianglesPerSecond(), 160.0);

    // A frame longer than the window drops everything before it and is cut itself.
    Throughput.AddFrame(15000, 3000);
    // 15 s are cut to 10 s and 3000 triangles to 2000. The rate stays 200 a second, the same as
    // 3000 in 15 s, so the cut does not distort it.
    ASSERT_EQ(Throughput.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(Throughput.totalTriangles, 2000.0);
    EXPECT_DOUBLE_EQ(Throughput.AverageTrianglesPerSecond(), 200.0);

    Throughput.Reset();
    EXPECT_TRUE(Throughput.samples.empty());
    EXPECT_EQ(Throughput.DurationMilliseconds(), 0.0);
}

//-----------------------------------------------------------------------------------------
// Window layout and card list
//-----------------------------------------------------------------------------------------

void ExpectRect(const PreviewRect& Got, const PreviewRect& Want, const char* Name)
{
    // The edges are checked without stopping at the first mismatch, so one run shows each edge
    // that moved; Name tells which rectangle it belongs to.
    EXPECT_FLOAT_EQ(Got.x1, Want.x1) << Name;
    EXPECT_FLOAT_EQ(Got.y1, Want.y1) << Name;
    EXPECT_FLOAT_EQ(Got.x2, Want.x2) << Name;
    EXPECT_FLOAT_EQ(Got.y2, Want.y2) << Name;
}

TEST(units, WindowLayoutOfTinyAndFullHdWindows)
{
    struct Case
    {
        int Width, Height;
        float Inspector;
        AssetPreviewLayout Layout;
    };
    // In the full HD row the lower edge is 1080 - 46 = 1034; the cards end 4 above it and the
    // scrollbar 2 above it. The inspector starts its width in from the right, at 1920 - 360 =
    // 1560, and ends 16 short of the window's edge. The viewport stops 8 before the inspector.
    const Case Cases[] = {
        // bottom = 79 and inspectorLeft = 195: everything squeezed, nothing inverted.
        {100, 50, 300, {{8, 78, 186, 79}, {12, 82, 164, 75}, {168, 80, 184, 77}, {194, 78, 195, 79}, {195, 78, 196, 79}}},
        {1920, 1080, 360,
         {{8, 78, 186, 1034}, {12, 82, 164, 1030}, {168, 80, 184, 1032}, {194, 78, 1552, 1034}, {1560, 78, 1904, 1034}}},
        // A width below 1 counts as 1.
        {-10, 200, 0, {{8, 78, 186, 154}, {12, 82, 164, 150}, {168, 80, 184, 152}, {194, 78, 195, 154}, {195, 78, 196, 154}}},
    };
    for (const Case& Each : Cases) {
        // ExpectRect knows only the rectangle's name, so the trace adds the window size to its
        // failures.
        SCOPED_TRACE(std::to_string(Each.Width) + " x " + std::to_string(Each.Height));
        const AssetPreviewLayout Got = ComputeAssetPreviewLayout(Each.Width, Each.Height, Each.Inspector);
        ExpectRect(Got.Rail, Each.Layout.Rail, "Rail");
        ExpectRect(Got.Cards, Each.Layout.Cards, "Cards");
        ExpectRect(Got.Scrollbar, Each.Layout.Scrollbar, "Scrollbar");
        ExpectRect(Got.Viewport, Each.Layout.Viewport, "Viewport");
        ExpectRect(Got.Inspector, Each.Layout.Inspector, "Inspector");
    }
}

TEST(units, VisibleCardRangeIsHalfOpen)
{
    using Range = std::pair<std::size_t, std::size_t>;
    struct Case
    {
        float Top, Bottom, Step;
        std::size_t Count;
        Range Want;
    };
    // A card that is partly in view counts: 0 to 250 with a step of 100 touches cards 0, 1 and 2,
    // so the end is 3. The end stops at the count, even for an infinite bottom. With no cards, a
    // step of zero or less, an inverted or NaN view, or a view past the last card, the result is
    // {0, 0}, which a loop runs over zero times.
    const Case Cases[] = {
        {0, 250, 100, 10, {0, 3}},     {950, 1200, 100, 10, {9, 10}}, {1200, 1300, 100, 10, {0, 0}},
        {-50, 50, 100, 10, {0, 1}},    {0, 250, 100, 0, {0, 0}},      {0, 250, 0, 10, {0, 0}},
        {0, 250, -1, 10, {0, 0}},      {300, 200, 100, 10, {0, 0}},   {kNaN, 200, 100, 10, {0, 0}},
        {0, kInf, 100, 10, {0, 10}},
    };
    for (const Case& Each : Cases)
        EXPECT_EQ(VerticalCardRange(Each.Top, Each.Bottom, Each.Step, Each.Count), Each.Want)
            << Each.Top << ".." << Each.Bottom << " step " << Each.Step << " count " << Each.Count;
}

TEST(units, RevealScrollsTheLeastAndStaysInRange)
{
    struct Case
    {
        float Offset, View, CardTop, CardHeight, Maximum, Want;
    };
    // A card below the view scrolls to its top plus its height minus the view: 500 + 100 - 300 =
    // 300, or 500 + 300 - 100 = 700 for the tall one. The result is then held between 0 and the
    // maximum.
    const Case Cases[] = {
        {0, 300, 500, 100, 1000, 300},   // below the view: its bottom comes to the view's bottom
        {400, 300, 100, 100, 1000, 100}, // above the view: its top comes to the view's top
        {100, 300, 150, 100, 1000, 100}, // already visible: no movement
        {0, 300, 800, 100, 800, 600},
        {0, 300, 1100, 100, 800, 800},   // would be 900
        {0, 100, 500, 300, 1000, 700},   // taller than the view: its bottom wins
        {50, 300, 0, 10, -5, 0},         // a negative maximum counts as 0
    };
    for (const Case& Each : Cases)
        EXPECT_FLOAT_EQ(RevealVerticalCard(Each.Offset, Each.View, Each.CardTop, Each.CardHeight, Each.Maximum), Each.Want)
            << "card at " << Each.CardTop << " scrolled to " << Each.Offset;
}

TEST(units, ScrollThumbRespectsItsMinimumHeight)
{
    using Thumb = std::pair<float, float>;
    struct Case
    {
        float Content, View, Offset, Minimum;
        Thumb Want;
    };
    // The track is 100 long. A view of 100 in a content of 1000 would make a thumb of 10, raised
    // here to the minimum of 20, which leaves 80 to travel over 900 of scrolling: offset 450 puts
    // it at 40. Offsets outside 0 to 900 count as the nearer end, and content shorter than the
    // view fills the track.
    const Case Cases[] = {
        {1000, 100, 0, 20, {0, 20}},   {1000, 100, 900, 20, {80, 100}}, {1000, 100, 450, 20, {40, 60}},
        {1000, 100, 5000, 20, {80, 100}}, {1000, 100, -10, 20, {0, 20}}, {50, 100, 0, 20, {0, 100}},
        {1000, 250, 0, 0, {0, 25}},
    };
    for (const Case& Each : Cases)
        EXPECT_EQ(VerticalScrollThumb(0, 100, Each.Content, Each.View, Each.Offset, Each.Minimum), Each.Want)
            << "content " << Each.Content << " offset " << Each.Offset;
    // A track shorter than a pixel counts as one pixel.
    EXPECT_EQ(VerticalScrollThumb(10, 10, 50, 100, 0, 0), (Thumb{10, 11}));
}

//-----------------------------------------------------------------------------------------
// Viewport counts and tiling
//-----------------------------------------------------------------------------------------

TEST(units, ViewportCountsSnapToTheTable)
{
    // A count goes to the nearest entry of the table, and a tie goes to the smaller one: 3 lies
    // between 2 and 4 and gives 2, 14 lies between 12 and 16 and gives 12. Anything above 16 gives
    // 16.
    const std::pair<std::uint32_t, std::uint32_t> Normalized[] = {
        {0, 1}, {1, 1}, {3, 2}, {5, 4}, {7, 6}, {10, 9}, {11, 12}, {14, 12}, {15, 16}, {17, 16}, {1000, 16}};
    for (const auto& [In, Out] : Normalized)
        EXPECT_EQ(NormalizeAssetViewportCount(In), Out) << In;

    // The slider is even over the table's places, not over the counts: its eight entries sit at
    // 0/7 to 7/7. A count of 10 is first snapped to 9, the sixth entry, hence 5/7.
    const std::pair<std::uint32_t, float> Fractions[] = {{1, 0.0f}, {16, 1.0f}, {10, 5.0f / 7.0f}, {8, 4.0f / 7.0f}};
    for (const auto& [Count, Fraction] : Fractions)
        EXPECT_FLOAT_EQ(AssetViewportSliderFraction(Count), Fraction) << Count;

    // Half way is 0.5 x 7 = 3.5, which rounds up to place 4, the count 8. Fractions outside 0 to 1
    // take the nearer end and NaN takes the first entry.
    const std::pair<float, std::uint32_t> FromSlider[] = {
        {0.5f, 8}, {0.0f, 1}, {1.0f, 16}, {-1.0f, 1}, {2.0f, 16}, {kNaN, 1}, {1.0f / 7.0f, 2}};
    for (const auto& [Fraction, Count] : FromSlider)
        EXPECT_EQ(AssetViewportCountFromSliderFraction(Fraction), Count) << Fraction;
    // Going from count to slider and back must return the same count; otherwise rounding of k / 7
    // could move the selection to a neighbour.
    for (std::uint32_t Count : AssetViewportCounts)
        EXPECT_EQ(AssetViewportCountFromSliderFraction(AssetViewportSliderFraction(Count)), Count);
}

TEST(units, GridTilesAreClosestToSquare)
{
    struct Case
    {
        std::uint32_t Count;
        float Width, Height;
        std::uint32_t Columns, Rows;
    };
    // Twelve in 1600 x 900 as 4 x 3 gives tiles of 400 x 300; 3 x 4 would give 533 x 225 and 6 x 2
    // would give 267 x 450, both farther from square. An area of 0 x 0 still has to yield a usable
    // grid.
    const Case Cases[] = {
        {12, 1600, 900, 4, 3}, {2, 1600, 400, 2, 1}, {2, 400, 1600, 1, 2}, {1, 10, 1000, 1, 1},
        {16, 1000, 1000, 4, 4}, {9, 0, 0, 3, 3},     {10, 900, 900, 3, 3}, // 10 snaps to 9
        {4, 200, 100, 2, 2},   // 2x2 (1:2 tiles) ties 4x1 (1:2 the other way): fewer columns win
    };
    for (const Case& Each : Cases) {
        const AssetViewportGrid Grid = BalancedAssetViewportGrid(Each.Count, Each.Width, Each.Height);
        EXPECT_EQ(Grid.Columns, Each.Columns) << Each.Count << " in " << Each.Width << " x " << Each.Height;
        EXPECT_EQ(Grid.Rows, Each.Rows) << Each.Count << " in " << Each.Width << " x " << Each.Height;
    }
}

TEST(units, TilesSplitTheAreaWithGaps)
{
    // The gaps come off first: (410 - 10) / 2 = 200 wide and (210 - 10) / 2 = 100 high. Tiles run
    // row by row, so the index grows to the right and then down.
    const std::vector<PreviewRect> Tiles = ComputeAssetViewportTiles({0, 0, 410, 210}, 4, 10);
    const PreviewRect Want[] = {{0, 0, 200, 100}, {210, 0, 410, 100}, {0, 110, 200, 210}, {210, 110, 410, 210}};
    ASSERT_EQ(Tiles.size(), 4u);
    for (std::size_t I = 0; I < 4; ++I)
        ExpectRect(Tiles[I], Want[I], ("tile " + std::to_string(I)).c_str());

    // The count is snapped here too, so the list can be shorter than the number asked for: 10
    // gives 9 tiles. Use the list's size, not the requested count.
    EXPECT_EQ(ComputeAssetViewportTiles({100, 100, 1000, 1000}, 10, 4).size(), 9u);
    // A negative gap counts as none; the area's offset carries into every tile.
    const std::vector<PreviewRect> Offset = ComputeAssetViewportTiles({50, 20, 250, 120}, 2, -30);
    ASSERT_EQ(Offset.size(), 2u);
    // The area is 200 wide, so each of the two tiles takes 100 and the second starts at 50 + 100 =
    // 150.
    ExpectRect(Offset[1], {150, 20, 250, 120}, "offset tile");
}

TEST(units, PointOnASharedEdgeBelongsToTheEarlierTile)
{
    // The two tiles meet at x = 100. Edges belong to a tile on its far side as well, so (200,
    // 100), the last corner, still hits tile 1, and (100, 50) lies in both and goes to the first.
    // A point outside gives no index.
    const std::vector<PreviewRect> Tiles = ComputeAssetViewportTiles({0, 0, 200, 100}, 2, 0);
    const std::pair<std::pair<float, float>, std::optional<std::size_t>> Cases[] = {
        {{100, 50}, 0}, {{100.5f, 50}, 1}, {{0, 0}, 0}, {{200, 100}, 1}, {{201, 50}, std::nullopt}, {{50, -1}, std::nullopt}};
    for (const auto& [Point, Want] : Cases)
        EXPECT_EQ(AssetViewportAtPoint(Tiles, Point.first, Point.second), Want) << Point.first << ", " << Point.second;
    EXPECT_EQ(AssetViewportAtPoint({}, 0, 0), std::nullopt);
}

TEST(units, SequentialPositionsWrapAtTheEnd)
{
    struct Case
    {
        std::size_t Selected, Available;
        std::uint32_t Viewports;
        std::vector<std::size_t> Want;
    };
    // The selection itself wraps: 3 of 2 models is position 1. The list stops once each model has
    // appeared, so 16 viewports over 2 models give two positions, with no model shown twice. A
    // request for 10 viewports is snapped to 9.
    const Case Cases[] = {
        {7, 8, 4, {7, 0, 1, 2}}, {3, 2, 16, {1, 0}}, {0, 0, 4, {}}, {2, 10, 1, {2}}, {0, 20, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& Each : Cases)
        EXPECT_EQ(SequentialAssetPositions(Each.Selected, Each.Available, Each.Viewports), Each.Want)
            << Each.Selected << " of " << Each.Available << " in " << Each.Viewports;
}

//-----------------------------------------------------------------------------------------
// Camera
//-----------------------------------------------------------------------------------------

TEST(units, FitDistanceFramesEveryCorner)
{
    // The divisor is tan(0.36), half of the 0.72 field of view. The nearest corner lies 1 in front
    // of the centre and 1 above it, so the camera needs 1 / tan(0.36) to that face plus 1 to the
    // centre.
    const float UnitCube = 1.0f + 1.0f / 0.376402855f; // about 3.6567
    struct Case
    {
        const char* Name;
        std::array<float, 3> Minimum, Maximum;
        float Yaw, Pitch, Fov, Aspect, Padding, Want;
    };
    // At aspect 2 the height still binds, so the distance is the same as at 1. An unusable field
    // of view, NaN or 0.005, counts as 0.72; NaN aspect and padding count as 1, as does a padding
    // below 1. A padding of 2 doubles the whole distance. The box's own centre is the target, so
    // moving the cube changes nothing, and a box without size gets the minimum of 0.01.
    const Case Cases[] = {
        {"cube, aspect 1", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.72f, 1, 1, UnitCube},
        {"cube, aspect 2", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.72f, 2, 1, UnitCube},
        {"cube, NaN field of view", {-1, -1, -1}, {1, 1, 1}, 0, 0, kNaN, 1, 1, UnitCube},
        {"cube, tiny field of view", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.005f, 1, 1, UnitCube},
        {"cube, NaN aspect and padding", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.72f, kNaN, kNaN, UnitCube},
        {"cube, padding below 1", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.72f, 1, 0.5f, UnitCube},
        {"cube, padding 2", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.72f, 1, 2, 2 * UnitCube},
        {"cube seen from the side", {-1, -1, -1}, {1, 1, 1}, 1.5707963f, 0, 0.72f, 1, 1, UnitCube},
        // Aspect 0.5: the sides bind, 1 + 1 / (0.5 tan 0.36).
        {"cube, aspect 0.5", {-1, -1, -1}, {1, 1, 1}, 0, 0, 0.72f, 0.5f, 1, 1.0f + 1.0f / (0.5f * 0.376402855f)},
        {"offset cube", {9, 9, 9}, {11, 11, 11}, 0, 0, 0.72f, 1, 1, UnitCube},
        {"point box", {2, 3, 4}, {2, 3, 4}, 0.3f, 0.2f, 0.72f, 1, 1, 0.01f},
    };
    for (const Case& Each : Cases)
        EXPECT_NEAR(FitAssetBoundsDistance(Each.Minimum, Each.Maximum, Each.Yaw, Each.Pitch, Each.Fov, Each.Aspect,
                                           Each.Padding),
                    Each.Want, 1e-4f)
            << Each.Name;
    // Looking straight down leaves right and up degenerate; the result stays finite.
    EXPECT_TRUE(std::isfinite(FitAssetBoundsDistance({-1, -1, -1}, {1, 1, 1}, 0, 1.5707964f, 0.72f, 1, 1)));
}

TEST(units, ZoomCarriesOverInProportion)
{
    struct Case
    {
        float Fitted, PrimaryFitted, PrimaryCurrent, Want;
    };
    // The primary's zoom is current over fitted: 2 / 4 halves the fitted 10 to 5. If either
    // primary value is unusable, the fitted distance stays as it is. An unusable fitted distance
    // gives 0.01, and so does a result below it: 0.01 x 1 / 1000 is raised to 0.01.
    const Case Cases[] = {
        {10, 4, 2, 5}, {10, 0, 2, 10}, {10, 4, kNaN, 10}, {10, 4, -3, 10}, {-1, 4, 2, 0.01f},
        {kInf, 4, 2, 0.01f}, {0.01f, 1000, 1, 0.01f},
    };
    for (const Case& Each : Cases)
        EXPECT_FLOAT_EQ(ApplyAssetViewportZoom(Each.Fitted, Each.PrimaryFitted, Each.PrimaryCurrent), Each.Want)
            << Each.Fitted << " with primary " << Each.PrimaryFitted << " -> " << Each.PrimaryCurrent;
}

//-----------------------------------------------------------------------------------------
// Cinema
//-----------------------------------------------------------------------------------------

TEST(units, CinemaIntervalMappings)
{
    const std::pair<std::int64_t, std::uint32_t> Clamped[] = {{0, 5}, {-3, 5}, {5, 5}, {30, 30}, {600, 600}, {601, 600}};
    for (const auto& [In, Out] : Clamped)
        EXPECT_EQ(AssetCinemaCycle::ClampIntervalSeconds(In), Out) << In;

    // Fractions map linearly onto 5 to 600 seconds: 0.5 gives 5 + 297.5 = 302.5, rounded to 303.
    // Finite values outside 0 to 1 take the nearer end, but NaN and infinity take the default of
    // 30 seconds.
    const std::pair<float, std::uint32_t> FromSlider[] = {
        {0.0f, 5}, {1.0f, 600}, {0.5f, 303}, {kNaN, 30}, {kInf, 30}, {-2.0f, 5}, {3.0f, 600}};
    for (const auto& [Fraction, Seconds] : FromSlider)
        EXPECT_EQ(AssetCinemaCycle::IntervalFromSliderFraction(Fraction), Seconds) << Fraction;

    // The way back clamps the seconds first, so 900 counts as 600 and gives 1; 300 gives (300 - 5)
    // / 595.
    const std::pair<std::int64_t, float> ToSlider[] = {{5, 0.0f}, {900, 1.0f}, {0, 0.0f}, {300, 295.0f / 595.0f}};
    for (const auto& [Seconds, Fraction] : ToSlider)
        EXPECT_FLOAT_EQ(AssetCinemaCycle::IntervalSliderFraction(Seconds), Fraction) << Seconds;

    // The selection moves on by a whole group. Zero viewports still move it by 1, or the cycle
    // would show the same model again.
    const std::pair<std::uint32_t, std::uint32_t> Advance[] = {{0, 1}, {1, 1}, {4, 4}, {16, 16}};
    for (const auto& [Viewports, Steps] : Advance)
        EXPECT_EQ(AssetCinemaCycle::SelectionAdvance(Viewports), Steps) << Viewports;
}

TEST(units, CinemaAdvancesOncePerInterval)
{
    AssetCinemaCycle Cycle;
    EXPECT_FALSE(Cycle.ConsumeDue(1'000'000)); // off
    EXPECT_EQ(Cycle.IntervalMilliseconds(), 30000u);

    // Thirty seconds from tick 1000 put the first advance at 31000, and that tick itself already
    // counts as due.
    Cycle.SetEnabled(true, 1000);
    EXPECT_EQ(Cycle.ProgressFraction(1000), 0.0);
    EXPECT_FALSE(Cycle.ConsumeDue(30999));
    EXPECT_TRUE(Cycle.ConsumeDue(31000));
    // Consuming an advance schedules the next one at 61000, so asking again on the same tick gives
    // false; a caller that polls each frame advances once.
    EXPECT_FALSE(Cycle.ConsumeDue(31000));
    EXPECT_DOUBLE_EQ(Cycle.ProgressFraction(46000), 0.5);
    EXPECT_FALSE(Cycle.ConsumeDue(60999));
    // Progress reaches 1.0 on the due tick and stays readable until ConsumeDue starts the next
    // wait.
    EXPECT_EQ(Cycle.ProgressFraction(61000), 1.0);
    EXPECT_TRUE(Cycle.ConsumeDue(61000));

    // Reset restarts the wait from now.
    Cycle.Reset(70000);
    // The wait that was running would have ended at 61000 + 30000 = 91000; the reset replaces it
    // with 100000.
    EXPECT_FALSE(Cycle.ConsumeDue(91000));
    EXPECT_TRUE(Cycle.ConsumeDue(100000));

    // A new interval while waiting reschedules from now.
    Cycle.SetIntervalSeconds(10, 100000);
    // The advance consumed at 100000 had set the next one for 130000; the new interval brings it
    // forward to 100000 + 10000.
    EXPECT_EQ(Cycle.IntervalSeconds(), 10u);
    EXPECT_TRUE(Cycle.ConsumeDue(110000));

    Cycle.SetEnabled(false, 120000);
    EXPECT_FALSE(Cycle.Enabled());
    EXPECT_FALSE(Cycle.ConsumeDue(1'000'000));
    EXPECT_EQ(Cycle.ProgressFraction(1'000'000), 0.0);
}

TEST(units, CinemaStandsStillWhileLoading)
{
    AssetCinemaCycle Cycle;
    Cycle.PauseForLoading(); // off: no effect
    EXPECT_FALSE(Cycle.PausedForLoading());

    // Due at 30000 if nothing intervened. The pause removes that time, so even tick 1000000 brings
    // no advance and progress reads 0.
    Cycle.SetEnabled(true, 0);
    Cycle.PauseForLoading();
    EXPECT_TRUE(Cycle.PausedForLoading());
    EXPECT_FALSE(Cycle.ConsumeDue(1'000'000));
    EXPECT_EQ(Cycle.ProgressFraction(1'000'000), 0.0);
    Cycle.Reset(5000); // not waiting: nothing scheduled
    EXPECT_FALSE(Cycle.ConsumeDue(1'000'000));

    // The interval changes but nothing is scheduled until the models are shown.
    Cycle.SetIntervalSeconds(10, 2000);
    EXPECT_EQ(Cycle.IntervalSeconds(), 10u);
    EXPECT_FALSE(Cycle.ConsumeDue(1'000'000));

    // Ends the pause and starts a full interval from this tick, using the 10 seconds set
    // meanwhile: half way at 105000 and due at 110000. Loading time therefore takes nothing from
    // the time a model is on show.
    Cycle.StartPresentationInterval(100000);
    EXPECT_FALSE(Cycle.PausedForLoading());
    EXPECT_DOUBLE_EQ(Cycle.ProgressFraction(105000), 0.5);
    EXPECT_FALSE(Cycle.ConsumeDue(109999));
    EXPECT_TRUE(Cycle.ConsumeDue(110000));
}

// The countdown strip: what it shows, and the next tick at which that changes; walking from
// change to change visits every pixel of the track and every second once, and nothing else.
TEST(units, CinemaCountdownChangesAtItsOwnRate)
{
    AssetCinemaCycle Cycle;
    // 0 means that no change is coming, so a caller must not take it for a tick to wait for.
    EXPECT_EQ(Cycle.NextCountdownChange(0, 100.0f), 0u) << "off: nothing counts down";
    Cycle.SetEnabled(true, 1000); // 30 s, due at 31000
    // The first number is the filled pixels, rounded down, the second the seconds left, rounded
    // up. At 16001 there are 14.999 s left and 15 is still shown; at 17000 the fill is 16 / 30 x
    // 100 = 53.3, shown as 53.
    EXPECT_EQ(Cycle.CountdownAt(1000, 100.0f), (AssetCinemaCycle::Countdown{0, 30}));
    EXPECT_EQ(Cycle.CountdownAt(16000, 100.0f), (AssetCinemaCycle::Countdown{50, 15}));
    EXPECT_EQ(Cycle.CountdownAt(16001, 100.0f), (AssetCinemaCycle::Countdown{50, 15}));
    EXPECT_EQ(Cycle.CountdownAt(17000, 100.0f), (AssetCinemaCycle::Countdown{53, 14}));

    struct Case
    {
        float Track;
        std::uint64_t Changes; // pixels plus seconds, less those that fall on one tick
    };
    // On 100 pixels a pixel fills every 300 ms and a second passes every 1000 ms. Both fall
    // together at each 3000 ms, nine times before the end, hence 100 + 29 - 9 = 120. On 10 pixels
    // a pixel takes 3000 ms, so its nine inner changes all coincide with a second.
    for (const Case& Each : {Case{100.0f, 100 + 29 - 9}, Case{10.0f, 10 + 29 - 9}, Case{1064.0f, 1064}}) {
        SCOPED_TRACE(Each.Track);
        std::uint64_t Tick = 1000;
        std::uint64_t Changes = 0;
        AssetCinemaCycle::Countdown Shown = Cycle.CountdownAt(Tick, Each.Track);
        while (Tick < 31000) {
            const std::uint64_t Next = Cycle.NextCountdownChange(Tick, Each.Track);
            // The next change must lie strictly ahead, or the walk would stand still and the loop
            // would not end; it must not pass the due tick either, or the advance would come late.
            ASSERT_GT(Next, Tick);
            ASSERT_LE(Next, 31000u);
            // Nothing changes before the tick it names.
            EXPECT_EQ(Cycle.CountdownAt(Next - 1, Each.Track), Shown) << Next;
            const AssetCinemaCycle::Countdown Now = Cycle.CountdownAt(Next, Each.Track);
            // The due tick is left out of this comparison: there the advance is the change,
            // whatever the strip shows.
            if (Next < 31000)
                EXPECT_NE(Now, Shown) << Next;
            Shown = Now;
            Tick = Next;
            ++Changes;
        }
        EXPECT_EQ(Tick, 31000u) << "the advance itself is a change";
        // At 1064 pixels a pixel takes about 28.2 ms, not a whole number of ticks, so the overlaps
        // with the seconds are not worked out and only the lower bound is checked.
        if (Each.Track < 1000.0f)
            EXPECT_EQ(Changes, Each.Changes);
        else
            EXPECT_GE(Changes, Each.Changes) << "every pixel, and seconds between";
    }

    Cycle.PauseForLoading();
    EXPECT_EQ(Cycle.NextCountdownChange(5000, 100.0f), 0u) << "paused: it waits for the model";
    EXPECT_EQ(Cycle.CountdownAt(5000, 100.0f), (AssetCinemaCycle::Countdown{}));
}

TEST(units, PrefetchListsTheNextGroup)
{
    struct Case
    {
        std::size_t Current;
        std::uint32_t Viewports;
        std::size_t Available;
        std::vector<std::size_t> Want;
    };
    // The next group starts one group after the current position: 5 + 4 = 9, then wraps to 0, 1,
    // 2. Models of the current group are left out, so of 6 models with 4 on show only 4 and 5
    // remain, and of 3 with 3 on show none do. Zero viewports count as 1.
    const Case Cases[] = {
        {5, 4, 10, {9, 0, 1, 2}}, {0, 4, 6, {4, 5}}, {2, 3, 3, {}}, {0, 0, 5, {1}}, {0, 4, 0, {}},
        {12, 2, 10, {4, 5}}, // the current position wraps too
    };
    for (const Case& Each : Cases)
        EXPECT_EQ(AssetCinemaCycle::PrefetchPositions(Each.Current, Each.Viewports, Each.Available), Each.Want)
            << Each.Current << ", " << Each.Viewports << " viewports, " << Each.Available << " models";
}

//-----------------------------------------------------------------------------------------
// Window close
//-----------------------------------------------------------------------------------------

TEST(units, OnlyQuitAndCloseRequestEndTheProgram)
{
    // The test below pairs the first four numbers with events: quit, window close, key press and
    // window resize. Only the first two may end the program; the last two numbers must not either.
    const std::pair<std::uint32_t, bool> Cases[] = {
        {0x100, true}, {0x210, true}, {0x300, false}, {0x206, false}, {0x101, false}, {0, false}};
    for (const auto& [Type, Close] : Cases)
        EXPECT_EQ(ShouldCloseAssetLibraryWindow(Type), Close) << std::hex << Type;
}

TEST(units, SdlEventsReadThroughTheCompatLayerDecideTheClose)
{
    std::string Error;
    ASSERT_TRUE(sdl_compat::InitEvents(&Error)) << Error;
    ::SDL_Event Drain;
    // Starting up can leave events in the queue. They would come out ahead of the pushed ones and
    // shift the comparison below, so the queue is emptied first.
    while (SDL_PollEvent(&Drain)) {
    }

    // SDL2 reports window changes under one event type and puts the kind in window.event; the
    // translation has to look there to tell a close from a resize. The two data fields carry the
    // size for a resize.
    const auto WindowEvent = [](Uint8 Kind) {
        ::SDL_Event Event{};
        Event.type = SDL_WINDOWEVENT;
        Event.window.event = Kind;
        Event.window.data1 = 640;
        Event.window.data2 = 480;
        return Event;
    };
    ::SDL_Event Quit{};
    Quit.type = SDL_QUIT;
    ::SDL_Event Key{};
    Key.type = SDL_KEYDOWN;
    Key.key.state = SDL_PRESSED;
    Key.key.keysym.sym = SDLK_ESCAPE;
    Key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;

    struct Case
    {
        const char* Name;
        ::SDL_Event Event;
        std::uint32_t Type;
        bool Close;
    };
    // Type is the number expected from the compat layer, not SDL2's own: close and resize share
    // SDL_WINDOWEVENT going in but must come out as 0x210 and 0x206.
    const Case Cases[] = {
        {"quit", Quit, 0x100, true},
        {"window close", WindowEvent(SDL_WINDOWEVENT_CLOSE), 0x210, true},
        {"key press", Key, 0x300, false},
        {"window resize", WindowEvent(SDL_WINDOWEVENT_RESIZED), 0x206, false},
    };
    for (const Case& Each : Cases) {
        ::SDL_Event Pushed = Each.Event;
        // SDL copies the event into its queue, so the local may go away after the call. The result
        // is 1 when the event was queued, 0 when a filter dropped it and negative on an error.
        ASSERT_EQ(SDL_PushEvent(&Pushed), 1) << Each.Name << ": " << SDL_GetError();
    }
    // The queue is first in, first out, so polling meets the cases in the order in which they were
    // pushed.
    for (const Case& Each : Cases) {
        ::SDL_Event Raw{};
        sdl_compat::SDL_EventType Type = 0;
        ASSERT_TRUE(sdl_compat::PollEvent(Raw, Type)) << Each.Name;
        EXPECT_EQ(Type, Each.Type) << Each.Name;
        EXPECT_EQ(ShouldCloseAssetLibraryWindow(Type), Each.Close) << Each.Name;
    }
    ::SDL_Event Raw{};
    sdl_compat::SDL_EventType Type = 0;
    // One poll per pushed event must have emptied the queue: the translation adds no events of its
    // own.
    EXPECT_FALSE(sdl_compat::PollEvent(Raw, Type));
    sdl_compat::ShutdownEvents();
}

} // namespace
