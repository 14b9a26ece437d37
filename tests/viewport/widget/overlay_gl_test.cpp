// The viewport's debug overlay for the units of a map frame, drawn on headless GL and read
// back: two selected vehicles with routes and one selected aircraft on a black synthetic map.
// Each item the frame submits lights the pixels its world point projects to with the frame's
// camera, and switching a category off removes exactly that category's items.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/debug_draw.h"
#include "png_file.h"
#include "shell/gl_rend.h"
#include "scene_draw_env.h"
#include "spring/airsim_debug.h"
#include "text/glcolor.h"
#include "text_env.h"
#include "viewport/debugdraw.h"

namespace {

using scene_draw_test::Rgb;

// One item as the frame submitted it, with the world point that must light up: a cross's
// centre, a point of a ring, a box's corner, a path's and an arrow's midpoint. Text is looked
// for around its anchor.
struct OvItem
{
    std::string Kind;
    Vec3D Anchor;
    GLColor Color;
    DebugDraw::Category Cat = DebugDraw::General;
    bool bText = false;
};

Vec3D OvMid(const Vec3D& A, const Vec3D& B)
{
    return Vec3D{(A.X + B.X) / 2, (A.Y + B.Y) / 2, (A.Z + B.Z) / 2};
}

// Records what reaches the overlay and hands it on to the real one.
class OvRecorder : public DebugDraw::Backend
{
public:
    explicit OvRecorder(DebugDraw::Backend& Real) : Real(Real) {}

    void Line(const Vec3D& From, const Vec3D& To, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Items.push_back({"line", OvMid(From, To), C, Cat});
        Real.Line(From, To, C, L, F, Cat);
    }
    void Arrow(const Vec3D& From, const Vec3D& To, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Items.push_back({"arrow", OvMid(From, To), C, Cat});
        Real.Arrow(From, To, C, L, F, Cat);
    }
    void Cross(const Vec3D& Centre, double Size, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Items.push_back({"cross", Centre, C, Cat});
        Real.Cross(Centre, Size, C, L, F, Cat);
    }
    void Circle(const Vec3D& Centre, double Radius, const GLColor& C, int Segments, float L, bool F,
                DebugDraw::Category Cat) override
    {
        Items.push_back({"circle", Vec3D{Centre.X + Radius, Centre.Y, Centre.Z}, C, Cat});
        Real.Circle(Centre, Radius, C, Segments, L, F, Cat);
    }
    void Sphere(const Vec3D& Centre, double Radius, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Items.push_back({"sphere", Vec3D{Centre.X, Centre.Y + Radius, Centre.Z}, C, Cat});
        Real.Sphere(Centre, Radius, C, L, F, Cat);
    }
    void Box(const Vec3D& Min, const Vec3D& Max, const GLColor& C, float L, bool F, DebugDraw::Category Cat) override
    {
        Items.push_back({"box", Vec3D{Min.X, Max.Y, Max.Z}, C, Cat});
        Real.Box(Min, Max, C, L, F, Cat);
    }
    void Path(const std::vector<Vec3D>& Points, const GLColor& C, float Width, float L, bool F,
              DebugDraw::Category Cat) override
    {
        if (Points.size() >= 2)
            Items.push_back({"path", OvMid(Points[0], Points[1]), C, Cat});
        Real.Path(Points, C, Width, L, F, Cat);
    }
    void Text(const Vec3D& Position, const std::string& Text, const GLColor& C, float L, bool F,
              DebugDraw::Category Cat) override
    {
        Items.push_back({"text " + Text, Position, C, Cat, true});
        Real.Text(Position, Text, C, L, F, Cat);
    }
    void SetCamera(const float* Projection, const float* View, int X, int Y, int W, int H) override
    {
        Real.SetCamera(Projection, View, X, Y, W, H);
    }
    void Render(bool bDirect) override { Real.Render(bDirect); }
    void Clear() override { Real.Clear(); }
    void SubmitDemo(const Vec3D& Centre, double Size, float Lifetime) override { Real.SubmitDemo(Centre, Size, Lifetime); }
    void SetEnabled(bool bEnabled) override { Real.SetEnabled(bEnabled); }
    bool IsEnabled() const override { return Real.IsEnabled(); }
    void SetCategoryEnabled(DebugDraw::Category Cat, bool bEnabled) override { Real.SetCategoryEnabled(Cat, bEnabled); }
    bool IsCategoryEnabled(DebugDraw::Category Cat) const override { return Real.IsCategoryEnabled(Cat); }
    float GetLineWidth() const override { return Real.GetLineWidth(); }
    void SetLineWidth(float Width) override { Real.SetLineWidth(Width); }
    int GetCircleSegments() const override { return Real.GetCircleSegments(); }
    void SetCircleSegments(int Segments) override { Real.SetCircleSegments(Segments); }
    DebugDraw::Stats GetStats() const override { return Real.GetStats(); }

    std::vector<OvItem> Items;

private:
    DebugDraw::Backend& Real;
};

constexpr DebugDraw::Category kOvUnitCategories[] = {DebugDraw::Selection, DebugDraw::Pathfinding,
                                                     DebugDraw::Aircraft};

bool OvUnitCategory(DebugDraw::Category Cat)
{
    return std::find(std::begin(kOvUnitCategories), std::end(kOvUnitCategories), Cat) != std::end(kOvUnitCategories);
}

class overlay : public scene_draw_test::DrawTest
{
protected:
    void SetUp() override
    {
        scene_draw_test::DrawTest::SetUp();
        // The shell's renderer with the build's fonts draws the labels.
        std::filesystem::create_directories(Top + "/assets");
        for (const std::string& Font : text_test::kAllFonts)
            std::filesystem::create_symlink(std::filesystem::path(text_test::BuildAssetsDir()) / Font,
                                            Top + "/assets/" + Font);
        Big.Bind();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        ASSERT_NE(Renderer.pTTF, nullptr);
        Renderer.SetTargetSize(kSize, kSize);
        Root.pRend = &Renderer;
        // Black ground 40 high, so every item shows in its own colour over it.
        spring_test::TestMapSpec Spec;
        Spec.MinHeight = 0.0f, Spec.MaxHeight = 300.0f;
        Spec.MinimapColour = 0;
        const std::uint16_t Sample = spring_test::TestMapSampleFor(40.0f, Spec.MinHeight, Spec.MaxHeight);
        Spec.Sample = [Sample](int, int) { return Sample; };
        ASSERT_TRUE(View.LoadSpringMap(spring_test::WriteTestMap(Top + "/maps", "overlay", Spec)))
            << View.GetSpringMapLoadError();
        View.bAutoRotateSpringMap = false;
        View.bShowPerfOverlay = false;
        View.OrbitYawDeg = 0.0, View.OrbitPitchDeg = 60.0, View.CameraDistance = 430.0;
        View.PanOffsetY = -40.0;
        // The ground units stay where they are put; the aircraft's scene runs.
        View.bEnableSpringMapUnits = false;
        View.bEnableSpringMapAirUnits = true;
        View.bDebugOverlay = true;
        // Drawn straight into the target: the labels show only on that pass.
        View.JetExhausts.Debug().ShimmerEnabled = false;
        // The first frame with units sets the scene up; the units are placed after it.
        Frame();
        for (VehicleUnit* Unit : View.GetControllableVehicles())
            Place(*Unit, -240.0, -240.0);
        const std::vector<VehicleUnit*> Vehicles = View.GetControllableVehicles();
        ASSERT_GE(Vehicles.size(), 2u);
        Route(*Vehicles[0], {-80.0, 30.0}, {-80.0, -60.0}, {{-30.0, -90.0}});
        Route(*Vehicles[1], {80.0, 50.0}, {30.0, 90.0}, {});
        View.SelectedVehicles.assign(Vehicles.size(), false);
        View.SelectedVehicles[0] = View.SelectedVehicles[1] = true;

        View.AirSimulation.Clear();
        AirUnit& Air = View.AirSimulation.SpawnAircraft();
        Air.Aircraft.Position = Vec3D{20.0, 110.0, -20.0};
        Air.Aircraft.Speed = 0.0f;
        Air.Aircraft.Velocity = Vec3D{0.0, 0.0, 70.0};
        Air.ActiveCommand.Type = AirCommandType::Patrol;
        Air.ActiveCommand.Points = AirDebugRenderer::MakePatrolPath(Vec3D{0.0, 40.0, 0.0}, 120.0f, 90.0f);
        View.bSelectedAirUnit = true;

        DebugDraw::Install(&Recorder);
        DebugDraw::SetEnabled(true);
        for (const DebugDraw::Category Cat : kOvUnitCategories)
            DebugDraw::SetCategoryEnabled(Cat, true);
        // The map's own marks (the origin cross, the terrain sample) stay out of the way.
        DebugDraw::SetCategoryEnabled(DebugDraw::General, false);
        DebugDraw::SetCategoryEnabled(DebugDraw::Terrain, false);
    }
    void TearDown() override
    {
        DebugDraw::SetCategoryEnabled(DebugDraw::General, true);
        DebugDraw::SetCategoryEnabled(DebugDraw::Terrain, true);
        for (const DebugDraw::Category Cat : kOvUnitCategories)
            DebugDraw::SetCategoryEnabled(Cat, true);
        Real.ReleaseGL();
        DebugDraw::Install(nullptr);
        View.Destroy();
        Renderer.Destroy();
        Root.pRend = nullptr;
        scene_draw_test::DrawTest::TearDown();
    }
    void Route(VehicleUnit& Unit, std::pair<double, double> At, std::pair<double, double> Target,
               const std::vector<std::pair<double, double>>& Queue)
    {
        Place(Unit, At.first, At.second);
        Unit.Target = Vec3D{Target.first, 40.0, Target.second};
        for (const auto& [X, Z] : Queue)
            Unit.WaypointQueue.push_back(Vec3D{X, 40.0, Z});
        Unit.bHasTarget = true;
    }
    // One frame of the map; the unit items it submitted. Scene keeps what the same frame
    // draws without the overlay, which hides items behind it (the aircraft's body).
    std::vector<OvItem> Frame()
    {
        DebugDraw::SetEnabled(false);
        Draw();
        Scene = Big.ReadAll();
        DebugDraw::SetEnabled(true);
        return Draw();
    }
    std::vector<OvItem> Draw()
    {
        Recorder.Items.clear();
        Big.Bind();
        glScissor(0, 0, kSize, kSize);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.EndScreenFrame();
        glFinish();
        std::vector<OvItem> Units;
        for (const OvItem& Item : Recorder.Items)
            if (OvUnitCategory(Item.Cat))
                Units.push_back(Item);
        return Units;
    }
    // The item's colour over black, as the overlay blends it.
    static Rgb Shown(const OvItem& Item)
    {
        const float A = Item.Color.Alpha;
        return scene_draw_test::Of(Item.Color.R * A, Item.Color.G * A, Item.Color.B * A);
    }
    bool Lit(const OvItem& Item) const
    {
        return SeenNear(Item.Anchor, Shown(Item), Item.bText ? 12 : 1, 24);
    }
    // Whether the scene itself draws within 2 px of the item's point.
    bool Covered(const OvItem& Item) const
    {
        int X = 0, Y = 0;
        if (!Project(Item.Anchor, X, Y))
            return false;
        for (int DY = -2; DY <= 2; ++DY)
            for (int DX = -2; DX <= 2; ++DX) {
                const int PX = std::clamp(X + DX, 0, kSize - 1), PY = std::clamp(Y + DY, 0, kSize - 1);
                const tarvik_test::RGBA8& P = Scene[std::size_t(PY) * kSize + PX];
                if (std::max({P.R, P.G, P.B}) > 30)
                    return true;
            }
        return false;
    }
    int Submitted(const std::vector<OvItem>& Items, DebugDraw::Category Cat, const std::string& Kind) const
    {
        return int(std::count_if(Items.begin(), Items.end(),
                                 [&](const OvItem& I) { return I.Cat == Cat && I.Kind == Kind; }));
    }

    GLRend Renderer;
    std::vector<tarvik_test::RGBA8> Scene;
    DebugDrawOverlay Real;
    OvRecorder Recorder{Real};
};

} // namespace

TEST_F(overlay, SelectedUnitsItemsLightTheirProjectedPoints)
{
    const std::vector<OvItem> Items = Frame();
    const std::string Artifacts = tarvik_test::BuildPath("artifacts");
    std::filesystem::create_directories(Artifacts);
    EXPECT_TRUE(tarvik_test::WritePng(Artifacts + "/viewport-overlay-units.png", Big.ReadAll(), kSize, kSize));
    // Two vehicles: ring, box and label each; both routes with their target crosses.
    EXPECT_EQ(Submitted(Items, DebugDraw::Selection, "box"), 2);
    EXPECT_EQ(Submitted(Items, DebugDraw::Selection, "text selected"), 2);
    EXPECT_EQ(Submitted(Items, DebugDraw::Pathfinding, "path"), 2);
    EXPECT_EQ(Submitted(Items, DebugDraw::Pathfinding, "cross"), 2);
    // The aircraft: its selection ring and label, and its own drawing with the patrol path.
    EXPECT_EQ(Submitted(Items, DebugDraw::Selection, "circle"), 3);
    EXPECT_EQ(Submitted(Items, DebugDraw::Selection, "text selected air unit"), 1);
    EXPECT_EQ(Submitted(Items, DebugDraw::Aircraft, "path"), 1);
    EXPECT_EQ(Submitted(Items, DebugDraw::Aircraft, "sphere"), 1);
    EXPECT_GE(Submitted(Items, DebugDraw::Aircraft, "arrow"), 2);
    const Vec3D Aircraft = View.AirSimulation.Units().front()->Aircraft.Position;
    for (const OvItem& Item : Items) {
        int X = 0, Y = 0;
        ASSERT_TRUE(Project(Item.Anchor, X, Y)) << Item.Kind;
        if (Covered(Item)) {
            // Only the aircraft's own marks lie inside its body, which hides them.
            EXPECT_LT(std::hypot(Item.Anchor.X - Aircraft.X, Item.Anchor.Y - Aircraft.Y, Item.Anchor.Z - Aircraft.Z),
                      40.0)
                << Item.Kind;
            continue;
        }
        EXPECT_TRUE(Lit(Item)) << Item.Kind << " of category " << Item.Cat << " at pixel " << X << "," << Y;
    }
}

TEST_F(overlay, EachCategoryOffRemovesExactlyItsItems)
{
    const std::vector<OvItem> All = Frame();
    for (const DebugDraw::Category Off : kOvUnitCategories) {
        SCOPED_TRACE("category " + std::to_string(Off) + " off");
        DebugDraw::SetCategoryEnabled(Off, false);
        const std::vector<OvItem> Items = Frame();
        ASSERT_EQ(Items.size(), All.size());
        for (const OvItem& Item : Items) {
            if (Item.bText || Covered(Item))
                continue; // labels stand over the lines of their unit
            EXPECT_EQ(Lit(Item), Item.Cat != Off) << Item.Kind << " of category " << Item.Cat;
        }
        DebugDraw::SetCategoryEnabled(Off, true);
    }
}

TEST_F(overlay, NothingOfTheUnitsWithoutSelection)
{
    View.SelectedVehicles.assign(View.SelectedVehicles.size(), false);
    View.bSelectedAirUnit = false;
    const std::vector<OvItem> Items = Frame();
    // The aircraft still shows its own state, without its route or the selection marks.
    for (const OvItem& Item : Items) {
        EXPECT_EQ(Item.Cat, DebugDraw::Aircraft) << Item.Kind;
        EXPECT_NE(Item.Kind, "path");
    }
    View.bDebugOverlay = false;
    EXPECT_TRUE(Frame().empty());
}
