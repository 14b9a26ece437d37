// The ground units drawn on headless GL, read back at points projected with the frame's
// camera: the proxies without models, a textured fixture model and its heading, the turret
// piece, the Krog beam's start, the beams on the fake tick, the wrecked Pyro, routes, target
// markers, selection rings through a hill and the obstacle colours.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_draw_env.h"
#include "s3o_writer.h"

namespace {

using scene_draw_test::Of;
using scene_draw_test::Rgb;

// An uncompressed 32-bit TGA of Width x Height, left half Left, right half Right. Alpha 0: in a
// unit texture alpha is the share of team colour.
std::string RuTga(int Width, int Height, Rgb Left, Rgb Right)
{
    std::string Bytes(18, '\0');
    Bytes[2] = 2; // true colour
    Bytes[12] = char(Width & 255), Bytes[13] = char(Width >> 8);
    Bytes[14] = char(Height & 255), Bytes[15] = char(Height >> 8);
    Bytes[16] = 32, Bytes[17] = 8;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const Rgb& C = X < Width / 2 ? Left : Right;
            Bytes += char(C.B), Bytes += char(C.G), Bytes += char(C.R), Bytes += '\0';
        }
    return Bytes;
}

// A flat square of half size Half at height Y facing up, texture U across X.
tarvik_test::S3OWriterPiece RuSquare(const std::string& Name, float Half, float Y)
{
    tarvik_test::S3OWriterPiece Piece;
    Piece.Name = Name;
    const float Corners[4][2] = {{-Half, -Half}, {Half, -Half}, {Half, Half}, {-Half, Half}};
    for (const auto& C : Corners) {
        tarvik_test::S3OWriterVertex V;
        V.X = C[0], V.Y = Y, V.Z = C[1];
        V.U = C[0] < 0 ? 0.0f : 1.0f, V.V = C[1] < 0 ? 0.0f : 1.0f;
        Piece.Vertices.push_back(V);
    }
    Piece.IndexTable = {0, 2, 1, 0, 3, 2}; // facing up
    return Piece;
}

// A bar from the origin along +Z, Length long, 8 wide, at height Y facing up.
tarvik_test::S3OWriterPiece RuBar(const std::string& Name, float Length, float Y)
{
    tarvik_test::S3OWriterPiece Piece = RuSquare(Name, 4.0f, Y);
    for (auto& V : Piece.Vertices)
        V.Z = V.Z < 0 ? 0.0f : Length;
    return Piece;
}

class render_units : public scene_draw_test::DrawTest
{
protected:
    // Writes a model and loads it into Loader; its texture (when given) sits beside it.
    void LoadModel(TechAUnitBrowserWindow& Loader, const tarvik_test::S3OWriterModel& Model,
                   const std::string& TextureBytes = {})
    {
        const std::string Folder = Top + "/models" + std::to_string(Models++);
        if (!TextureBytes.empty())
            Put(Folder + "/" + Model.Texture1, TextureBytes);
        tarvik_test::WriteS3OFile(Folder + "/unit.s3o", Model);
        ASSERT_TRUE(Loader.LoadModel(Folder + "/unit.s3o"));
        Loader.EnsureDiffuseTextureUploaded();
    }
    static tarvik_test::S3OWriterModel Empty(float Radius, tarvik_test::S3OWriterPiece Root)
    {
        tarvik_test::S3OWriterModel Model;
        Model.Radius = Radius;
        Model.Texture1 = "none.tga";
        Model.Root = std::move(Root);
        return Model;
    }
    int Models = 0;
};

const Rgb kRuGreen = Of(0.35f, 0.88f, 0.35f), kRuBlue = Of(0.28f, 0.68f, 1.0f);

} // namespace

TEST_F(render_units, WithoutModelsArrowProxiesGreenAndBlue)
{
    LoadDrawMap();
    View.RaiderVehicles.resize(1);
    Place(View.MapVehicle, -90, -20);
    Place(View.RaiderVehicles[0], -30, -20);
    Place(View.EscortVehicles[0], 30, -20);
    Place(View.EscortVehicles[1], 90, -20);
    View.SelectedVehicles.assign(View.GetControllableVehicles().size(), false);
    CameraFrame();
    View.RenderSpringVehicle();
    // On the arrow's centre line, ahead of its middle (model (0, 5.8, 10), scale 1.2).
    struct Case
    {
        const char* Name;
        const VehicleUnit* Unit;
        Rgb Colour;
    };
    const Case Cases[] = {{"map vehicle", &View.MapVehicle, kRuGreen},
                          {"raider", &View.RaiderVehicles[0], kRuGreen},
                          {"absolutor", &View.EscortVehicles[0], kRuBlue},
                          {"corak", &View.EscortVehicles[1], kRuBlue}};
    for (const Case& C : Cases) {
        const Vec3D P = C.Unit->Position;
        EXPECT_TRUE(SeenNear(Vec3D(P.X, P.Y + 7.0, P.Z + 12.0), C.Colour)) << C.Name;
    }
    // Proxy B is the arrow's upper triangle alone: nothing blue at the rear fins' tail.
    const Vec3D A = View.EscortVehicles[0].Position, M = View.MapVehicle.Position;
    EXPECT_FALSE(SeenNear(Vec3D(A.X, A.Y - 0.5, A.Z - 22.0), kRuBlue, 1));
    EXPECT_TRUE(SeenNear(Vec3D(M.X, M.Y - 0.5, M.Z - 22.0), kRuGreen, 2));
}

TEST_F(render_units, ProxyFacesTheHeading)
{
    LoadDrawMap();
    Place(View.MapVehicle, 0, 0);
    for (float Yaw : {0.0f, 90.0f}) {
        View.MapVehicle.YawDeg = Yaw;
        CameraFrame();
        View.RenderSpringVehicle();
        const Vec3D P = View.MapVehicle.Position;
        const Vec3D Nose = Yaw == 0.0f ? Vec3D(P.X, P.Y + 7.0, P.Z + 12.0) : Vec3D(P.X + 12.0, P.Y + 7.0, P.Z);
        const Vec3D Aside = Yaw == 0.0f ? Vec3D(P.X + 20.0, P.Y + 7.0, P.Z) : Vec3D(P.X, P.Y + 7.0, P.Z + 20.0);
        EXPECT_TRUE(SeenNear(Nose, kRuGreen)) << Yaw;
        EXPECT_FALSE(SeenNear(Aside, kRuGreen, 1)) << Yaw;
    }
}

TEST_F(render_units, TexturedModelShowsBothTexelsAndTurns)
{
    LoadDrawMap();
    tarvik_test::S3OWriterModel Model = Empty(30.0f, RuSquare("base", 20.0f, 3.0f));
    Model.Texture1 = "two.tga";
    LoadModel(View.VehicleAssetLoader, Model, RuTga(4, 4, {255, 0, 0}, {0, 0, 255}));
    ASSERT_NE(View.VehicleAssetLoader.DiffuseTexture(), 0u);
    View.bVehicleModelLoaded = true;
    Place(View.MapVehicle, 0, 0);
    const auto Red = [](const tarvik_test::RGBA8& P) { return P.R > 120 && P.G < 50 && P.B < 50; };
    const auto Blue = [](const tarvik_test::RGBA8& P) { return P.B > 120 && P.R < 50 && P.G < 50; };
    for (float Yaw : {0.0f, 180.0f}) {
        View.MapVehicle.YawDeg = Yaw;
        CameraFrame();
        View.RenderSpringVehicle();
        EXPECT_GT(Count(Red), 40) << Yaw;
        EXPECT_GT(Count(Blue), 40) << Yaw;
        // Scale 36 / 30 = 1.2: the left texels at -X, or at +X once turned round.
        const Vec3D P = View.MapVehicle.Position;
        const double Side = Yaw == 0.0f ? 1.0 : -1.0;
        EXPECT_TRUE(Red(At(Vec3D(P.X - 12.0 * Side, P.Y + 3.6, P.Z)))) << Yaw;
        EXPECT_TRUE(Blue(At(Vec3D(P.X + 12.0 * Side, P.Y + 3.6, P.Z)))) << Yaw;
    }
}

TEST_F(render_units, TurretPieceTurnsWithTurretYaw)
{
    LoadDrawMap();
    tarvik_test::S3OWriterPiece Base = tarvik_test::S3OSimplePiece("base", 0, 0);
    Base.Children.push_back(RuBar("turret", 30.0f, 6.0f));
    LoadModel(View.VehicleAssetLoader, Empty(30.0f, Base));
    ASSERT_EQ(View.VehicleAssetLoader.DiffuseTexture(), 0u);
    View.bVehicleModelLoaded = true;
    Place(View.MapVehicle, 0, 0);
    // Untextured, lit: the vehicle's green shaded.
    const auto Greenish = [](const tarvik_test::RGBA8& P) { return P.G > 90 && P.G > P.R + 40 && P.G > P.B + 40; };
    for (float Turret : {0.0f, 90.0f}) {
        View.MapVehicle.TurretYawDeg = Turret;
        CameraFrame();
        View.RenderSpringVehicle();
        const Vec3D P = View.MapVehicle.Position;
        const Vec3D Along = Turret == 0.0f ? Vec3D(P.X, P.Y + 7.2, P.Z + 28.0) : Vec3D(P.X + 28.0, P.Y + 7.2, P.Z);
        const Vec3D Other = Turret == 0.0f ? Vec3D(P.X + 28.0, P.Y + 7.2, P.Z) : Vec3D(P.X, P.Y + 7.2, P.Z + 28.0);
        EXPECT_TRUE(Greenish(At(Along))) << Turret << " " << At(Along);
        EXPECT_FALSE(Greenish(At(Other))) << Turret << " " << At(Other);
    }
}

TEST_F(render_units, KrogBeamStartsAtTheEyeflareOrAboveTheKrog)
{
    struct Case
    {
        const char* Name;
        const char* Piece;
        float Radius;
        bool bAtEyeflare;
    };
    const Case Cases[] = {{"eyeflare near", "eyeflare", 30.0f, true},
                          {"eyeflare too far", "eyeflare", 5.0f, false},
                          {"no eyeflare", "eye", 30.0f, false}};
    LoadDrawMap();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        tarvik_test::S3OWriterPiece Base = tarvik_test::S3OSimplePiece("base", 0, 0);
        tarvik_test::S3OWriterPiece Eye = tarvik_test::S3OSimplePiece(C.Piece, 0, 0);
        Eye.OffsetX = 30.0f, Eye.OffsetY = 10.0f;
        Base.Children.push_back(Eye);
        View.KrogAnimation.Clear();
        LoadModel(View.KrogAssetLoader, Empty(C.Radius, Base));
        View.KrogAnimation.Bind(View.KrogAssetLoader.Model());
        View.bKrogModelLoaded = true;
        Place(View.KrogVehicle, -60, 0);
        View.KrogVehicle.Target = Vec3D(140.0, 40.0, 0.0);
        View.KrogBeamUntilSeconds = 12.0;
        CameraFrame();
        View.RenderSpringVehicle();
        const Vec3D P = View.KrogVehicle.Position;
        // Scale 1.2 (88 / radius, capped); on flat ground Sd, N, Fw are X, Y, Z.
        // Ten units along each beam: from (36, 12, 0) or from (0, 42, 0) to the target.
        const Vec3D Eyeflare(P.X + 46.0, P.Y + 12.0, P.Z), Above(P.X + 20.0, P.Y + 39.0, P.Z);
        const auto Bluish = [](const tarvik_test::RGBA8& Px) { return Px.B > 150; };
        EXPECT_EQ(Bluish(At(Eyeflare)), C.bAtEyeflare) << At(Eyeflare);
        EXPECT_EQ(Bluish(At(Above)), !C.bAtEyeflare) << At(Above);
    }
}

TEST_F(render_units, BeamsFollowTheTickClock)
{
    LoadDrawMap();
    const tarvik_test::S3OWriterModel Model = Empty(30.0f, tarvik_test::S3OSimplePiece("base", 0, 0));
    LoadModel(View.AbsolutorAssetLoader, Model);
    LoadModel(View.CorakAssetLoader, Model);
    View.CorakAnimation.Bind(View.CorakAssetLoader.Model());
    View.bAbsolutorModelLoaded = View.bCorakModelLoaded = true;
    Place(View.EscortVehicles[0], -80, -60);
    View.EscortVehicles[0].Target = Vec3D(-80.0, 40.0, 60.0);
    Place(View.EscortVehicles[1], 0, -60);
    View.EscortVehicles[1].Target = Vec3D(0.0, 40.0, 60.0);
    Place(View.KrogVehicle, 80, -60);
    View.KrogVehicle.Target = Vec3D(80.0, 40.0, 60.0);
    View.AbsolutorLaserUntilSeconds = View.CorakLaserUntilSeconds = View.KrogBeamUntilSeconds = 12.0;
    // Half way along each beam: green, red, blue.
    struct Case
    {
        const char* Name;
        Vec3D Middle;
        std::function<bool(const tarvik_test::RGBA8&)> Lit;
    };
    const Case Cases[] = {
        {"absolutor", Vec3D(-80.0, 51.5, 11.0), [](const tarvik_test::RGBA8& P) { return P.G > 150 && P.R < 100; }},
        {"corak laser", Vec3D(4.0, 53.0, 0.0), [](const tarvik_test::RGBA8& P) { return P.R > 150 && P.B < 200; }},
        {"krog", Vec3D(80.0, 67.0, 0.0), [](const tarvik_test::RGBA8& P) { return P.B > 150; }},
    };
    for (std::uint64_t Ticks : {10000u, 11999u, 12001u, 20000u}) {
        scene_draw_test::gDrawTicks = Ticks;
        CameraFrame();
        View.RenderSpringVehicle();
        for (const Case& C : Cases)
            EXPECT_EQ(C.Lit(At(C.Middle)), Ticks < 12000) << C.Name << " at " << Ticks << ": " << At(C.Middle);
    }
}

TEST_F(render_units, DestroyedPyroKeepsItsRingButNoBody)
{
    LoadDrawMap();
    Place(View.PyroVehicle, 0, 0);
    View.PyroVehicle.Radius = 30.0f;
    const Rgb Pyro = Of(0.9f, 0.22f, 0.08f), Ring = Of(1.0f, 0.78f, 0.05f);
    for (bool bDestroyed : {false, true}) {
        View.PyroVehicle.bDestroyed = bDestroyed;
        CameraFrame();
        View.RenderSpringVehicle();
        const Vec3D P = View.PyroVehicle.Position;
        // Proxy C's middle (model (0, 4, -4), scale 1.2); the ring (index 4) at the unit's side.
        EXPECT_EQ(SeenNear(Vec3D(P.X, P.Y + 4.8, P.Z - 4.8), Pyro, 1), !bDestroyed) << bDestroyed;
        EXPECT_TRUE(SeenNear(Vec3D(P.X + 30.0, P.Y + 0.45, P.Z), Ring)) << bDestroyed;
    }
}

TEST_F(render_units, RoutesAndTargetMarkersOfSelectedUnitsOnly)
{
    LoadDrawMap();
    Place(View.MapVehicle, -60, 0);
    Place(View.EscortVehicles[0], 60, 0);
    for (std::size_t I : {0u, 1u}) {
        VehicleUnit& Unit = *View.GetControllableVehicles()[I];
        Unit.Target = Vec3D(Unit.Position.X, 0.0, 80.0);
        Unit.bHasTarget = true;
        Unit.Radius = 18.0f;
    }
    View.SelectedVehicles[0] = true; // the map vehicle only
    CameraFrame();
    View.RenderSpringVehicle();
    // Stem = max(1.15 x 18, 13) = 20.7 above the target at ground + 0.8: palette 0 and 1.
    const Rgb Yellow = Of(1.0f, 0.78f, 0.05f), Cyan = Of(0.15f, 0.85f, 1.0f);
    EXPECT_TRUE(SeenNear(Vec3D(-60.0, 40.8 + 10.0, 80.0), Yellow));
    EXPECT_TRUE(SeenNear(Vec3D(-60.0, 41.8, 40.0), Yellow)); // the route half way
    EXPECT_FALSE(SeenNear(Vec3D(60.0, 40.8 + 10.0, 80.0), Cyan, 3));
    EXPECT_FALSE(SeenNear(Vec3D(60.0, 41.8, 40.0), Cyan, 3));
}

TEST_F(render_units, SelectionRingsShowThroughAHillAndRestoreTheDepthFunction)
{
    // A wall 260 high across the map at Z 40 to 60, between the eye (at +Z) and the units.
    LoadDrawMap([](double, double Z) { return Z >= 40.0 && Z <= 60.0 ? 300.0f : 40.0f; });
    View.OrbitPitchDeg = 20.0;
    Place(View.MapVehicle, 0, 0);
    Place(View.EscortVehicles[0], -80, 0);
    View.MapVehicle.Radius = View.EscortVehicles[0].Radius = 30.0f;
    View.SelectedVehicles[0] = true;
    CameraFrame();
    ASSERT_GT(View.GetFrameCamera().EyePosition().Z, 100.0);
    glDepthFunc(GL_LEQUAL);
    View.RenderSpringVehicle();
    GLint DepthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &DepthFunc);
    EXPECT_EQ(DepthFunc, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    const Rgb Teal = Of(0.24f, 0.9f, 0.82f);
    // The selection ring (0.82 x 30) at the side: seen through the wall; the unit rings not.
    EXPECT_TRUE(SeenNear(Vec3D(24.6, 40.7, 0.0), Teal));
    EXPECT_FALSE(SeenNear(Vec3D(-80.0 + 24.6, 40.7, 0.0), Teal, 3)); // not selected
    EXPECT_FALSE(SeenNear(Vec3D(30.0, 40.45, 0.0), Of(1.0f, 0.78f, 0.05f), 3));
}

TEST_F(render_units, ObstacleRingColoursByHealth)
{
    LoadDrawMap();
    View.VehicleObstacles = {VehicleObstacle{Vec3D(-60.0, 0.0, 0.0), 30.0f, 100.0f},
                             VehicleObstacle{Vec3D(60.0, 0.0, 0.0), 30.0f, 0.0f},
                             VehicleObstacle{Vec3D(0.0, 0.0, -80.0), 30.0f, 250.0f}};
    CameraFrame();
    View.RenderSpringVehicle();
    const Rgb Full = Of(1.0f, 0.53f, 0.12f), None = Of(1.0f, 0.18f, 0.12f);
    EXPECT_TRUE(SeenNear(Vec3D(-30.0, 40.5, 0.0), Full, 2, 24));
    EXPECT_TRUE(SeenNear(Vec3D(90.0, 40.5, 0.0), None, 2, 24));
    EXPECT_FALSE(SeenNear(Vec3D(90.0, 40.5, 0.0), Full, 2, 24));
    EXPECT_TRUE(SeenNear(Vec3D(30.0, 40.5, -80.0), Full, 2, 24)); // clamped at 1
}

TEST_F(render_units, HiddenAnimatedPieceHidesItsChildren)
{
    LoadDrawMap();
    // The Corak: a bare root with a square child standing on it.
    tarvik_test::S3OWriterPiece Base = tarvik_test::S3OSimplePiece("base", 0, 0);
    Base.Children.push_back(RuSquare("hull", 20.0f, 3.0f));
    LoadModel(View.CorakAssetLoader, Empty(28.0f, Base));
    View.CorakAnimation.Bind(View.CorakAssetLoader.Model());
    View.bCorakModelLoaded = true;
    Place(View.EscortVehicles[1], 0, 0);
    const auto Bluish = [](const tarvik_test::RGBA8& P) { return P.B > 120 && P.B > P.R + 40; };
    for (bool bRootVisible : {true, false}) {
        View.CorakAnimation.FindPiece("base")->bVisible = bRootVisible;
        CameraFrame();
        View.RenderSpringVehicle();
        const Vec3D P = View.EscortVehicles[1].Position;
        EXPECT_EQ(Bluish(At(Vec3D(P.X + 6.0, P.Y + 3.0, P.Z + 6.0))), bRootVisible) << At(P);
    }
}

TEST_F(render_units, FormationPreviewDashesAndPathPoints)
{
    LoadDrawMap();
    View.bFormationOrderDragging = true;
    // Three points: only the first leg (an odd leg number) is drawn, split into parts no
    // longer than max(1.25 x 8, 8) = 10 and submitted as line pairs.
    View.FormationOrderWorldPath = {Vec3D(-80.0, 0.0, 0.0), Vec3D(0.0, 0.0, 0.0), Vec3D(0.0, 0.0, 80.0)};
    CameraFrame();
    View.RenderSpringVehicle();
    const Rgb Path = Of(1.0f, 0.88f, 0.12f), Point = Of(0.2f, 0.95f, 1.0f);
    EXPECT_TRUE(SeenNear(Vec3D(-75.0, 42.6, 0.0), Path));  // the first dash
    EXPECT_FALSE(SeenNear(Vec3D(-65.0, 42.6, 0.0), Path, 1)); // the gap after it
    EXPECT_FALSE(SeenNear(Vec3D(0.0, 42.6, 40.0), Path, 2));  // the second leg
    for (const Vec3D& P : View.FormationOrderWorldPath)
        EXPECT_TRUE(SeenNear(Vec3D(P.X, 43.1, P.Z), Point, 1)) << P.X << " " << P.Z;
    View.bFormationOrderDragging = false;
    CameraFrame();
    View.RenderSpringVehicle();
    EXPECT_FALSE(SeenNear(Vec3D(-75.0, 42.6, 0.0), Path, 2));
}

TEST_F(render_units, PyroRouteHiddenWhileFlamingAndNoRouteWithoutTarget)
{
    LoadDrawMap();
    Place(View.PyroVehicle, -60, 0);
    View.PyroVehicle.Target = Vec3D(-60.0, 0.0, 80.0);
    View.PyroVehicle.bHasTarget = true;
    Place(View.MapVehicle, 60, 0);
    View.MapVehicle.Target = Vec3D(60.0, 0.0, 80.0);
    View.MapVehicle.bHasTarget = false;
    View.SelectedVehicles[0] = View.SelectedVehicles[4] = true;
    const Rgb Yellow = Of(1.0f, 0.78f, 0.05f); // palette 0: the map vehicle and the Pyro (4)
    for (bool bFlaming : {false, true}) {
        View.PyroFlamethrower.Definition().TerrainCollision = false;
        View.PyroFlamethrower.SetTrigger(bFlaming);
        std::vector<VehicleUnit*> None;
        // Aimed away from the route, behind the Pyro.
        View.PyroFlamethrower.UpdateFixed(Vec3D(-60.0, 60.0, -10.0), Vec3D(-60.0, 60.0, -90.0), View.PyroVehicle,
                                          View.SpringMap, None);
        ASSERT_EQ(View.PyroFlamethrower.IsActive(), bFlaming);
        CameraFrame();
        View.RenderSpringVehicle();
        EXPECT_EQ(SeenNear(Vec3D(-60.0, 41.8, 40.0), Yellow), !bFlaming) << bFlaming;
        EXPECT_FALSE(SeenNear(Vec3D(60.0, 41.8, 40.0), Yellow, 3)) << bFlaming;
    }
}
