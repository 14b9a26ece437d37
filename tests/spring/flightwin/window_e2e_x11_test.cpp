// The flight window as a person meets it: tarvik_desktop opens "Flight Sim" on a private Xvfb
// over a sandboxed HOME whose TechA cache holds two textured flying units. The preferred one
// loads first; a click on the dropdown and on its first row loads the other; a drag of the
// "Cruise speed" thumb changes its value text; two pictures a second apart show the aircraft
// moving, with nothing touched. The same window opened in-process by the window probe on the
// same drawable size tells where its controls lie. The picture is kept as
// build/test-artifacts/flight-sim.png.
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "s3o_writer.h"
#include "shell/window_state_file.h"
#include "spring/aircraftflightwindow.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

constexpr int kFlightW = 1280, kFlightH = 800;
constexpr double kFlightX1 = -0.95, kFlightY1 = 0.9, kFlightX2 = 0.95, kFlightY2 = -0.9;

struct FlightBox
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int CentreX() const { return (Left + Right) / 2; }
    int CentreY() const { return (Top + Bottom) / 2; }
};

FlightBox FlightChildBox(const GLChildWindow& Child)
{
    FlightBox Out;
    Out.Left = int(std::lround((std::min(Child.LX1, Child.LX2) + 1.0) * 0.5 * kFlightW));
    Out.Right = int(std::lround((std::max(Child.LX1, Child.LX2) + 1.0) * 0.5 * kFlightW));
    Out.Top = int(std::lround((1.0 - std::max(Child.LY1, Child.LY2)) * 0.5 * kFlightH));
    Out.Bottom = int(std::lround((1.0 - std::min(Child.LY1, Child.LY2)) * 0.5 * kFlightH));
    return Out;
}

int FlightChangedPixels(const RgbImage& A, const RgbImage& B, const FlightBox& Box)
{
    if (A.Width != B.Width || A.Height != B.Height)
        return -1;
    int N = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, A.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, A.Width); ++X) {
            const size_t I = 3 * (size_t(Y) * A.Width + X);
            N += A.Rgb[I] != B.Rgb[I] || A.Rgb[I + 1] != B.Rgb[I + 1] || A.Rgb[I + 2] != B.Rgb[I + 2];
        }
    return N;
}

// A level triangle of radius 25, counter-clockwise seen from above, nose at +Z.
std::string FlightModel(const std::string& Texture)
{
    tarvik_test::S3OWriterModel Model;
    Model.Radius = 25.0f;
    Model.Texture1 = Texture;
    Model.Root.Name = "base";
    const float Points[3][3] = {{0, 0, 10}, {-8, 0, -6}, {8, 0, -6}};
    for (const auto& P : Points) {
        tarvik_test::S3OWriterVertex V;
        V.X = P[0], V.Y = P[1], V.Z = P[2];
        V.U = 0.5f, V.V = 0.5f;
        Model.Root.Vertices.push_back(V);
    }
    Model.Root.IndexTable = {0, 2, 1};
    return tarvik_test::WriteS3OBytes(Model).Bytes;
}

class window_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"flight-sim-e2e", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
    const std::string Output = Dir / "desktop.out";
};

TEST_F(window_e2e, PickAModelDragTheSpeedAndWatchItFly)
{
    tarvik_test::TechACacheBuilder Tree(Dir / "home/.local/share/tarvik/TechA");
    Tree.AddModel("core/corveng.s3o", FlightModel("corveng.dds"));
    Tree.AddModel("arm/fighter.s3o", FlightModel("fighter.dds"));
    Tree.AddTexture("corveng.dds", 0x07E0);
    Tree.AddTexture("fighter.dds", 0xF800);
    Tree.AddUnitText("corveng.lua", "return { corveng = { name = 'Vengeance', canfly = true, "
                                    "objectname = 'core/corveng.s3o' } }");
    Tree.AddUnitText("fighter.lua", "return { fighter = { name = 'Alpha', canfly = 1, "
                                    "objectname = 'arm/fighter.s3o' } }");

    SavedWindow Entry;
    Entry.Name = AircraftFlightWindow::kRegistryName;
    Entry.X1 = kFlightX1, Entry.Y1 = kFlightY1, Entry.X2 = kFlightX2, Entry.Y2 = kFlightY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-flight-sim.json", {Entry}));

    FlightBox Dropdown, SpeedSlider, SpeedValue, View;
    {
        tarvik_test::WindowProbe Probe(kFlightW, kFlightH);
        GLWindow* Window = Probe.Open(AircraftFlightWindow::kRegistryName);
        ASSERT_TRUE(Probe.Ok() && Window) << Probe.ErrorText();
        Window->SetGeometry(kFlightX1, kFlightY1, kFlightX2, kFlightY2);
        Probe.Draw();
        Dropdown = FlightChildBox(*Window->GetChild(AircraftFlightWindow::kAircraftDropdownId));
        SpeedSlider = FlightChildBox(*Window->GetChild(AircraftFlightWindow::kFirstControlId + 3 * 2 + 2));
        SpeedValue = FlightChildBox(*Window->GetChild(AircraftFlightWindow::kFirstControlId + 3 * 2 + 1));
        auto* Flight = dynamic_cast<AircraftFlightWindow*>(Window);
        ASSERT_NE(Flight, nullptr);
        double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
        ASSERT_TRUE(Flight->WorldViewRect(X1, YTop, X2, YBottom));
        View.Left = int(std::ceil((X1 + 1.0) * 0.5 * kFlightW)) + 2;
        View.Right = int(std::floor((X2 + 1.0) * 0.5 * kFlightW)) - 2;
        View.Top = int(std::ceil((1.0 - YTop) * 0.5 * kFlightH)) + 2;
        View.Bottom = int(std::floor((1.0 - YBottom) * 0.5 * kFlightH)) - 2;
    }
    ASSERT_GT(Dropdown.Bottom - Dropdown.Top, 8);
    ASSERT_GT(View.Right - View.Left, 300);

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       {"--window-size", std::to_string(kFlightW) + "x" + std::to_string(kFlightH), "--windows",
                        AircraftFlightWindow::kRegistryName});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    // The preferred model loads first, with its texture.
    ASSERT_TRUE(Desktop.WaitFor("objects3d/core/corveng.s3o')")) << ReadFile(Output);
    std::this_thread::sleep_for(1s);
    auto Shot = [&](const std::string& Name) {
        std::optional<RgbImage> Image = tarvik_test::ScreenshotWindow(Window, Dir / (Name + ".ppm"));
        EXPECT_TRUE(Image.has_value()) << Name;
        return Image.value_or(RgbImage{});
    };
    auto WaitForChange = [&](const RgbImage& Before, const FlightBox& Where, const std::string& Name) {
        RgbImage Now;
        const auto Deadline = std::chrono::steady_clock::now() + 20s;
        do {
            std::this_thread::sleep_for(300ms);
            Now = Shot(Name);
        } while (FlightChangedPixels(Before, Now, Where) <= 20 && std::chrono::steady_clock::now() < Deadline);
        EXPECT_GT(FlightChangedPixels(Before, Now, Where), 20) << Name << " did not change";
        return Now;
    };

    // The list opens below the header, one header height a row; "Alpha (fighter)" sorts first.
    ASSERT_TRUE(tarvik_test::ClickInWindow(Window, Dropdown.CentreX(), Dropdown.CentreY()));
    const int RowY = Dropdown.Bottom + (Dropdown.Bottom - Dropdown.Top) / 2;
    ASSERT_TRUE(tarvik_test::ClickInWindow(Window, Dropdown.CentreX(), RowY));
    EXPECT_TRUE(Desktop.WaitFor("objects3d/arm/fighter.s3o')", 20s)) << ReadFile(Output);

    // The speed thumb (value 12 of 1 .. 60) dragged 150 px to the right.
    const RgbImage BeforeDrag = Shot("before-drag");
    const int Width = SpeedSlider.Right - SpeedSlider.Left;
    const int ThumbX = SpeedSlider.Left + int(std::lround((0.04 + 0.92 * 11.0 / 59.0) * Width));
    const std::string Drag = "xdotool mousemove --sync --window " + Window + " " + std::to_string(ThumbX) + " " +
                             std::to_string(SpeedSlider.CentreY()) + " sleep 0.5 mousedown 1 sleep 0.3 mousemove " +
                             "--window " + Window + " " + std::to_string(ThumbX + 75) + " " +
                             std::to_string(SpeedSlider.CentreY()) + " sleep 0.3 mousemove --window " + Window + " " +
                             std::to_string(ThumbX + 150) + " " + std::to_string(SpeedSlider.CentreY()) +
                             " sleep 0.5 mouseup 1 sleep 0.5";
    ASSERT_EQ(tarvik_test::RunShell(Drag), 0) << Drag;
    WaitForChange(BeforeDrag, SpeedValue, "after-drag");
    // The pointer out of the view, so that nothing but the flight changes it.
    ASSERT_EQ(tarvik_test::RunShell("xdotool mousemove --sync --window " + Window + " " +
                                    std::to_string(SpeedValue.CentreX()) + " " + std::to_string(SpeedValue.Bottom + 4)),
              0);

    std::this_thread::sleep_for(500ms);
    const RgbImage First = Shot("flight-sim");
    tarvik_test::RunShell("convert ppm:" + (Dir / "flight-sim.ppm") + " png:" +
                          std::string(tarvik_test::BuildPath("artifacts")) + "/flight-sim.png 2>/dev/null");
    std::this_thread::sleep_for(1s);
    const RgbImage Later = Shot("flight-sim-later");
    tarvik_test::RunShell("convert ppm:" + (Dir / "flight-sim-later.ppm") + " png:" +
                          std::string(tarvik_test::BuildPath("artifacts")) + "/flight-sim-later.png 2>/dev/null");
    EXPECT_GT(FlightChangedPixels(First, Later, View), 20) << "the aircraft did not move";
    EXPECT_EQ(ReadFile(Output).find("diffuse texture upload failed"), std::string::npos) << ReadFile(Output);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

} // namespace
