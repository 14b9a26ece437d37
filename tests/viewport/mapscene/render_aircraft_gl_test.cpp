// The aircraft drawn on headless GL: the model scale from the loader's radius (measured on the
// built-in shape), the exhaust by throttle, the route strip of a finished move and of a patrol
// with its points, drop lines and rings, nothing of it without selection, the selection ring
// through the terrain, and the built-in shape whenever the model or its texture is missing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "s3o_writer.h"
#include "scene_draw_env.h"

namespace {

using scene_draw_test::Of;
using scene_draw_test::Rgb;

const Rgb kRaShape = Of(0.78f, 0.92f, 1.0f), kRaRoute = Of(0.2f, 0.88f, 1.0f), kRaMark = Of(1.0f, 0.68f, 0.16f);

class render_aircraft : public scene_draw_test::DrawTest
{
protected:
    void SetUp() override
    {
        scene_draw_test::DrawTest::SetUp();
        LoadDrawMap();
        View.bEnableSpringMapAirUnits = true;
        View.AirSimulation.Clear();
        Unit = &View.AirSimulation.SpawnAircraft();
        Unit->Aircraft.Position = Vec3D(0.0, 70.0, 0.0);
        Unit->Aircraft.Speed = 0.0f, Unit->Aircraft.MaxSpeed = 60.0f;
        JetExhaustEmitterConfig Nozzle;
        Nozzle.LocalNozzle = Vec3D(0.0, 0.0, -10.0);
        Unit->ExhaustConfig.Emitters = {Nozzle};
        View.bSelectedAirUnit = false;
    }
    // An S3O of that radius in the aircraft loader: a red square facing up with a texture,
    // or no geometry and no texture.
    void LoadAirModel(float Radius, bool bTextured)
    {
        tarvik_test::S3OWriterModel Model;
        Model.Radius = Radius;
        Model.Texture1 = bTextured ? "red.tga" : "none.tga";
        Model.Root = tarvik_test::S3OSimplePiece("base", 0, 0);
        const std::string Folder = Top + "/air" + std::to_string(Models++);
        if (bTextured) {
            for (const auto& C : {std::pair{-10.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}, {-10.0f, 10.0f}}) {
                tarvik_test::S3OWriterVertex V;
                V.X = C.first, V.Z = C.second;
                Model.Root.Vertices.push_back(V);
            }
            Model.Root.IndexTable = {0, 2, 1, 0, 3, 2};
            std::string Tga(18, '\0');
            Tga[2] = 2, Tga[12] = 2, Tga[14] = 2, Tga[16] = 32, Tga[17] = 8;
            for (int I = 0; I < 4; ++I)
                Tga += std::string("\0\0\xff\0", 4); // red, no team colour
            Put(Folder + "/red.tga", Tga);
        }
        tarvik_test::WriteS3OFile(Folder + "/air.s3o", Model);
        ASSERT_TRUE(View.AirUnitAssetLoader.LoadModel(Folder + "/air.s3o"));
        View.AirUnitAssetLoader.EnsureDiffuseTextureUploaded();
        ASSERT_EQ(View.AirUnitAssetLoader.DiffuseTexture() != 0, bTextured);
        View.bAirUnitModelLoaded = true;
    }
    void Draw()
    {
        CameraFrame();
        View.RenderSpringAircraft();
    }
    // The horizontal extent in pixels of what matches C.
    int Width(Rgb C, int Tolerance = 14) const
    {
        int Left = kSize, Right = -1;
        const auto All = Big.ReadAll();
        for (int Y = 0; Y < kSize; ++Y)
            for (int X = 0; X < kSize; ++X)
                if (scene_draw_test::Near(All[std::size_t(Y) * kSize + X], C, Tolerance))
                    Left = std::min(Left, X), Right = std::max(Right, X);
        return Right < Left ? 0 : Right - Left + 1;
    }
    std::vector<tarvik_test::RGBA8> Picture() const { return Big.ReadAll(); }

    AirUnit* Unit = nullptr;
    int Models = 0;
};

} // namespace

TEST_F(render_aircraft, ModelScaleFromTheLoadersRadius)
{
    struct Case
    {
        float Radius, Scale;
    };
    const Case Cases[] = {{19.0f, 1.2f}, {100.0f, 0.38f}, {1000.0f, 0.08f}, {0.0f, 1.2f}};
    View.CameraDistance = 120.0;
    for (const Case& C : Cases) {
        LoadAirModel(C.Radius, false);
        Draw();
        // The wings span 36 model units at the shape's widest.
        int L = 0, R = 0, Y = 0;
        ASSERT_TRUE(Project(Vec3D(-18.0 * C.Scale, 70.0, -5.0 * C.Scale), L, Y));
        ASSERT_TRUE(Project(Vec3D(18.0 * C.Scale, 70.0, -5.0 * C.Scale), R, Y));
        // The thin wing tips may fall between pixels.
        const double Expected = R - L + 1;
        EXPECT_NEAR(Width(kRaShape), Expected, 2.0 + 0.12 * Expected) << C.Radius;
    }
}

TEST_F(render_aircraft, ExhaustFollowsTheClampedThrottle)
{
    // The picture at a speed, without the shape, ring or route: the exhaust alone differs.
    const auto At = [&](float Speed) {
        Unit->Aircraft.Speed = Speed;
        Draw();
        return Picture();
    };
    const auto Idle = At(0.0f), Below = At(-20.0f), Full = At(60.0f), Over = At(200.0f);
    EXPECT_TRUE(Idle == Below);
    EXPECT_TRUE(Full == Over);
    EXPECT_FALSE(Idle == Full);
    const auto Lit = [](const std::vector<tarvik_test::RGBA8>& P) {
        return std::count_if(P.begin(), P.end(), [](const tarvik_test::RGBA8& Px) { return Px.R + Px.G + Px.B > 60; });
    };
    EXPECT_GT(Lit(Full), Lit(Idle));
}

TEST_F(render_aircraft, RouteStripsOfAFinishedMoveAndOfAPatrol)
{
    const std::vector<Vec3D> Square = {Vec3D(-50.0, 100.0, -50.0), Vec3D(50.0, 100.0, -50.0), Vec3D(50.0, 100.0, 50.0),
                                       Vec3D(-50.0, 100.0, 50.0)};
    const auto Mid = [](const Vec3D& A, const Vec3D& B) {
        return Vec3D((A.X + B.X) * 0.5, (A.Y + B.Y) * 0.5, (A.Z + B.Z) * 0.5);
    };
    struct Case
    {
        const char* Name;
        AirCommandType Type;
        std::size_t Points, Index;
        // Which legs of the strip show: aircraft to 2, 2-3, 3-0, 0-1, 1-2.
        bool Legs[5];
    };
    const Case Cases[] = {
        {"finished move of three", AirCommandType::Move, 3, 3, {true, false, false, false, false}},
        {"move of four from 2", AirCommandType::Move, 4, 2, {true, true, false, false, false}},
        {"patrol of four from 2", AirCommandType::Patrol, 4, 2, {true, true, true, true, true}},
    };
    View.bSelectedAirUnit = true;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<Vec3D> Points(Square.begin(), Square.begin() + C.Points);
        Unit->Flight.Navigator.Points = Points;
        Unit->ActiveCommand.Type = C.Type;
        Unit->ActiveCommand.Points = Points;
        Unit->Aircraft.CurrentWaypointIndex = C.Index;
        CameraFrame();
        glDepthFunc(GL_LEQUAL);
        View.RenderSpringAircraft();
        GLint DepthFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &DepthFunc);
        EXPECT_EQ(DepthFunc, GL_LEQUAL);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        const Vec3D Craft = Unit->Aircraft.Position;
        const Vec3D Legs[5] = {Mid(Craft, Square[2]), Mid(Square[2], Square[3]), Mid(Square[3], Square[0]),
                               Mid(Square[0], Square[1]), Mid(Square[1], Square[2])};
        for (int L = 0; L < 5; ++L)
            EXPECT_EQ(SeenNear(Legs[L], kRaRoute, 2, 24), C.Legs[L]) << "leg " << L;
        // The current point (2) of 8 pixels in orange, the others of 5 in the route's colour;
        // a drop line half way down each and its ring on the ground.
        EXPECT_TRUE(SeenNear(Square[2], kRaMark, 1, 24));
        for (std::size_t I = 0; I < Points.size(); ++I) {
            if (I != 2) {
                EXPECT_TRUE(SeenNear(Points[I], kRaRoute, 1, 24)) << I;
            }
            const Vec3D P = Points[I];
            EXPECT_TRUE(SeenNear(Vec3D(P.X, (P.Y + 40.8) * 0.5, P.Z), kRaMark, 2, 24)) << I;
            EXPECT_TRUE(SeenNear(Vec3D(P.X + 8.0, 40.8, P.Z), kRaMark, 2, 24)) << I;
        }
        // The selection ring at the aircraft's height, radius 18.
        EXPECT_TRUE(SeenNear(Vec3D(Craft.X - 18.0, Craft.Y, Craft.Z), Of(0.24f, 0.9f, 0.82f), 2, 24));
    }
}

TEST_F(render_aircraft, WithoutSelectionOnlyTheAircraftAndItsExhaust)
{
    Unit->Flight.Navigator.Points = {Vec3D(-50.0, 100.0, -50.0), Vec3D(50.0, 100.0, -50.0)};
    Unit->ActiveCommand.Type = AirCommandType::Move;
    Unit->ActiveCommand.Points = Unit->Flight.Navigator.Points;
    Unit->Aircraft.Speed = 60.0f;
    View.bSelectedAirUnit = true;
    Draw();
    const auto Selected = Picture();
    View.bSelectedAirUnit = false;
    Draw();
    const auto Alone = Picture();
    // The same picture as with no order at all.
    Unit->Flight.Navigator.Points.clear();
    Unit->ActiveCommand.Points.clear();
    Draw();
    EXPECT_TRUE(Picture() == Alone);
    EXPECT_FALSE(Selected == Alone);
    EXPECT_FALSE(SeenNear(Vec3D(0.0, 100.0, -50.0), kRaRoute, 2, 24));
    EXPECT_TRUE(SeenNear(Vec3D(0.0, 70.0, 6.0), kRaShape, 2, 14));
}

TEST_F(render_aircraft, BuiltInShapeWhenTheModelOrItsTextureIsMissing)
{
    View.CameraDistance = 120.0;
    const auto Red = [](const tarvik_test::RGBA8& P) { return P.R > 120 && P.G < 60 && P.B < 60; };
    struct Case
    {
        const char* Name;
        bool bLoad, bTextured, bShape;
    };
    const Case Cases[] = {{"no model", false, false, true},
                          {"model without texture", true, false, true},
                          {"textured model", true, true, false}};
    for (const Case& C : Cases) {
        View.bAirUnitModelLoaded = false;
        if (C.bLoad)
            LoadAirModel(19.0f, C.bTextured);
        Draw();
        EXPECT_EQ(SeenNear(Vec3D(0.0, 70.0, 6.0), kRaShape, 2, 14), C.bShape) << C.Name;
        EXPECT_EQ(Count(Red) > 30, !C.bShape) << C.Name;
    }
}

