// The Spring scene as a person sees it: tarvik_desktop opens the "Viewport" window over a
// sandboxed HOME holding a TechA cache with a box model for every unit of the roster and the
// aircraft, on a private Xvfb; a synthetic map is opened through "Open…"; every model loads,
// the aircraft flies, and the view shows the unit rings and the map vehicle's selection ring
// (drawn through the terrain). A rectangle dragged with xdotool selects the roster, which
// shows more selection rings, and F fires the selected Krog's beam; the desktop keeps drawing,
// and the last picture is kept as an artifact.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../viewport_window_e2e.h"
#include "build_paths.h"
#include "desktop_run.h"
#include "s3o_writer.h"
#include "shell/window_state_file.h"
#include "spring_test_maps.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

// A closed box of half size Half standing on the ground, faces outwards.
std::string SeBoxModel(float Half)
{
    tarvik_test::S3OWriterModel Model;
    Model.Radius = Half * 1.8f;
    Model.Height = 2.0f * Half;
    Model.Texture1 = "box.dds";
    Model.Root.Name = "base";
    // Each face: normal and its four corners counter-clockwise seen from outside.
    const float H = Half, T = 2.0f * Half;
    const float Faces[6][5][3] = {
        {{0, 1, 0}, {-H, T, -H}, {-H, T, H}, {H, T, H}, {H, T, -H}},
        {{0, -1, 0}, {-H, 0, -H}, {H, 0, -H}, {H, 0, H}, {-H, 0, H}},
        {{1, 0, 0}, {H, 0, -H}, {H, T, -H}, {H, T, H}, {H, 0, H}},
        {{-1, 0, 0}, {-H, 0, -H}, {-H, 0, H}, {-H, T, H}, {-H, T, -H}},
        {{0, 0, 1}, {-H, 0, H}, {H, 0, H}, {H, T, H}, {-H, T, H}},
        {{0, 0, -1}, {-H, 0, -H}, {-H, T, -H}, {H, T, -H}, {H, 0, -H}},
    };
    for (const auto& F : Faces) {
        const std::uint32_t First = std::uint32_t(Model.Root.Vertices.size());
        for (int C = 1; C <= 4; ++C) {
            tarvik_test::S3OWriterVertex V;
            V.X = F[C][0], V.Y = F[C][1], V.Z = F[C][2];
            V.NX = F[0][0], V.NY = F[0][1], V.NZ = F[0][2];
            V.U = C == 2 || C == 3 ? 1.0f : 0.0f, V.V = C >= 3 ? 1.0f : 0.0f;
            Model.Root.Vertices.push_back(V);
        }
        for (std::uint32_t I : {0u, 1u, 2u, 0u, 2u, 3u})
            Model.Root.IndexTable.push_back(First + I);
    }
    return tarvik_test::WriteS3OBytes(Model).Bytes;
}

// Pixels of the region within Tolerance of (R, G, B).
int SeCount(const RgbImage& Image, const viewport_e2e::PixelRect& Box, int R, int G, int B, int Tolerance)
{
    int N = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Image.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Image.Width); ++X) {
            const unsigned char* P = &Image.Rgb[(std::size_t(Y) * std::size_t(Image.Width) + std::size_t(X)) * 3];
            N += std::abs(P[0] - R) <= Tolerance && std::abs(P[1] - G) <= Tolerance && std::abs(P[2] - B) <= Tolerance;
        }
    return N;
}

class scene_e2e : public tarvik_test::DesktopTest
{
protected:
    scene_e2e() : DesktopTest("viewport-scene-e2e") {}
};

} // namespace

TEST_F(scene_e2e, RosterAndAircraftDrawnSelectedByADragAndTheKrogFiring)
{
    tarvik_test::TechACacheBuilder Cache(Dir / "home/.local/share/tarvik/TechA");
    for (const char* Name : {"corraid", "corabsolutor", "corak", "corkrog", "corpyro", "corveng"})
        Cache.AddModel(std::string("core/") + Name + ".s3o", SeBoxModel(std::string(Name) == "corkrog" ? 24.0f : 10.0f));
    Cache.AddTexture("box.dds", 0x07E0);
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "scene_map", spring_test::TestMapSpec{});

    int OpenX = 0, OpenY = 0;
    ASSERT_TRUE(viewport_e2e::WindowLayout(OpenX, OpenY));
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    auto Run = [&](const std::string& Args) { return Window.Xdotool(Args); };
    const std::string Failure = viewport_e2e::OpenMapThroughDialog(Map, Dir / "home", OpenX, OpenY, Window);
    ASSERT_TRUE(Failure.empty()) << Failure;
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);
    // Every model of the roster and the aircraft's came from the cache.
    EXPECT_TRUE(Desktop.WaitFor("corraid=loaded corkrog=loaded")) << ReadFile(Output);
    EXPECT_TRUE(Desktop.WaitFor("Ostrel Core Pyro: model loaded")) << ReadFile(Output);
    EXPECT_TRUE(Desktop.WaitFor("Ostrel air unit initialized: Vorir Iduraded=loaded")) << ReadFile(Output);

    // The middle of the view: the map's centre, where the roster stands.
    const viewport_e2e::PixelRect View =
        viewport_e2e::ToPixels(viewport_e2e::kX1 * 0.7, viewport_e2e::kY1 * 0.7, viewport_e2e::kX2 * 0.7,
                               viewport_e2e::kY2 * 0.7);
    // The map vehicle's ring (palette 0) and its selection ring, over the red terrain.
    auto Rings = [&](const RgbImage& Image, int& Yellow, int& Teal) {
        Yellow = SeCount(Image, View, 255, 199, 13, 40);
        Teal = SeCount(Image, View, 61, 230, 209, 40);
    };
    // The load's own status text and the dialog's last frame first go.
    std::this_thread::sleep_for(2s);
    int Yellow = 0, Teal = 0;
    const auto Drawn = [&](const RgbImage& Image) {
        Rings(Image, Yellow, Teal);
        return Yellow > 0 && Teal > 0;
    };
    const RgbImage Scene = Window.ShotUntil("scene", Drawn, 20s, 500ms).value_or(RgbImage{});
    EXPECT_GT(Yellow, 0);
    EXPECT_GT(Teal, 0);

    // A rectangle dragged over the middle selects the roster standing there: more selection
    // rings than the map vehicle's alone.
    const int X1 = View.Left + (View.Right - View.Left) / 10, Y1 = View.Top + (View.Bottom - View.Top) / 10;
    const int X2 = View.Right - (View.Right - View.Left) / 10, Y2 = View.Bottom - (View.Bottom - View.Top) / 10;
    ASSERT_TRUE(Window.Drag(X1, Y1, X2, Y2));
    int SelectedYellow = 0, SelectedTeal = 0;
    const auto Selected = [&](const RgbImage& Image) {
        Rings(Image, SelectedYellow, SelectedTeal);
        return SelectedTeal > 2 * Teal;
    };
    EXPECT_TRUE(Window.ShotUntil("scene-selected", Selected, 20s, 500ms));
    EXPECT_GT(SelectedTeal, 2 * Teal);

    // F, held as a finger holds it: the selected Krog fires its beam at once.
    ASSERT_TRUE(Run("keydown f"));
    // Held long enough for a slow frame of a loaded machine to see it down.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Run("keyup f"));
    EXPECT_TRUE(Desktop.WaitFor("(manual)", 20s)) << ReadFile(Output);

    // Still drawing the scene: the picture moves on, and the rings are there.
    const RgbImage After = Window.Shot("scene-after");
    EXPECT_GT(tarvik_test::ChangedPixels(Scene, After, View), 0);
    Window.KeepPng("scene-after", "viewport-scene");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
