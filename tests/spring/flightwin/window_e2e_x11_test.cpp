// The flight window as a person meets it: tarvik_desktop opens "Flight Sim" on a private Xvfb
// over a sandboxed HOME whose TechA cache holds two textured flying units. The preferred one
// loads first; a click on the dropdown and on its first row loads the other; a drag of the
// "Cruise speed" thumb changes its value text; two pictures a second apart show the aircraft
// moving, with nothing touched. Without any cache the aircraft list opens on a row saying so,
// Escape closes it, and opening one list closes the other. The same window opened in-process
// by the window probe on the same drawable size tells where its controls lie. The pictures
// are kept as build/test-artifacts/flight-sim*.png.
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
#include "text/glcolor.h"
#include "text/gltheme.h"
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

class window_e2e : public tarvik_test::DesktopTest
{
protected:
    window_e2e() : DesktopTest("flight-sim-e2e") {}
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

    tarvik_test::PixelBox Dropdown, SpeedSlider, SpeedValue, View;
    {
        tarvik_test::WindowProbe Probe(kFlightW, kFlightH);
        GLWindow* Window = Probe.Open(AircraftFlightWindow::kRegistryName);
        ASSERT_TRUE(Probe.Ok() && Window) << Probe.ErrorText();
        Window->SetGeometry(kFlightX1, kFlightY1, kFlightX2, kFlightY2);
        Probe.Draw();
        const auto Pixels = [&](auto Id) {
            return tarvik_test::ChildPixels(*Window->GetChild(Id), kFlightW, kFlightH);
        };
        Dropdown = Pixels(AircraftFlightWindow::kAircraftDropdownId);
        SpeedSlider = Pixels(AircraftFlightWindow::kFirstControlId + 3 * 2 + 2);
        SpeedValue = Pixels(AircraftFlightWindow::kFirstControlId + 3 * 2 + 1);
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
                       tarvik_test::WindowsArgs(AircraftFlightWindow::kRegistryName, kFlightW, kFlightH));
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    // The preferred model loads first, with its texture.
    ASSERT_TRUE(Desktop.WaitFor("objects3d/core/corveng.s3o')")) << ReadFile(Output);
    std::this_thread::sleep_for(1s);

    // The list opens below the header, one header height a row; "Alpha (fighter)" sorts first.
    ASSERT_TRUE(Window.Click(Dropdown.CentreX(), Dropdown.CentreY()));
    const int RowY = Dropdown.Bottom + (Dropdown.Bottom - Dropdown.Top) / 2;
    ASSERT_TRUE(Window.Click(Dropdown.CentreX(), RowY));
    EXPECT_TRUE(Desktop.WaitFor("objects3d/arm/fighter.s3o')", 20s)) << ReadFile(Output);

    // The speed thumb (value 12 of 1 .. 60) dragged 150 px to the right.
    const RgbImage BeforeDrag = Window.Shot("before-drag");
    const int Width = SpeedSlider.Right - SpeedSlider.Left;
    const int ThumbX = SpeedSlider.Left + int(std::lround((0.04 + 0.92 * 11.0 / 59.0) * Width));
    ASSERT_TRUE(Window.Drag(ThumbX, SpeedSlider.CentreY(), ThumbX + 150, SpeedSlider.CentreY()));
    const RgbImage AfterDrag = Window.ShotOnceChanged("after-drag", BeforeDrag, SpeedValue, 20);
    EXPECT_GT(tarvik_test::ChangedPixels(BeforeDrag, AfterDrag, SpeedValue), 20) << "after-drag did not change";
    // The pointer out of the view, so that nothing but the flight changes it.
    ASSERT_TRUE(Window.Xdotool("mousemove --sync --window " + Window.Id() + " " + std::to_string(SpeedValue.CentreX()) +
                               " " + std::to_string(SpeedValue.Bottom + 4)));

    // Frames drawn, not time: a loaded machine may draw few in a second.
    EXPECT_TRUE(Desktop.WaitForFrames(5)) << "the flight draws no frames";
    const RgbImage First = Window.Shot("flight-sim");
    Window.KeepPng("flight-sim", "flight-sim");
    EXPECT_TRUE(Desktop.WaitForFrames(30)) << "the flight draws no frames";
    const RgbImage Later = Window.Shot("flight-sim-later");
    Window.KeepPng("flight-sim-later", "flight-sim-later");
    EXPECT_GT(tarvik_test::ChangedPixels(First, Later, View), 20) << "the aircraft did not move";
    EXPECT_EQ(ReadFile(Output).find("diffuse texture upload failed"), std::string::npos) << ReadFile(Output);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

// Pixels of Box near the theme's dim text, which an empty list's row is written in.
int DimTextPixels(const RgbImage& Shot, const tarvik_test::PixelBox& Box)
{
    const GLColor& Dim = GLTheme::OverlayDisabledTextColor();
    return tarvik_test::ColourPixels(Shot, Box, int(Dim.R * 255.0f + 0.5f), int(Dim.G * 255.0f + 0.5f),
                                     int(Dim.B * 255.0f + 0.5f), 16);
}

TEST_F(window_e2e, AnEmptyAircraftListSaysSoEscapeClosesItAndOneListOpensAtATime)
{
    // No TechA cache: no aircraft to list.
    SavedWindow Entry;
    Entry.Name = AircraftFlightWindow::kRegistryName;
    Entry.X1 = kFlightX1, Entry.Y1 = kFlightY1, Entry.X2 = kFlightX2, Entry.Y2 = kFlightY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-flight-sim.json", {Entry}));
    tarvik_test::PixelBox Aircraft, Movement;
    {
        tarvik_test::WindowProbe Probe(kFlightW, kFlightH);
        GLWindow* Window = Probe.Open(AircraftFlightWindow::kRegistryName);
        ASSERT_TRUE(Probe.Ok() && Window) << Probe.ErrorText();
        Window->SetGeometry(kFlightX1, kFlightY1, kFlightX2, kFlightY2);
        Probe.Draw();
        Aircraft = tarvik_test::ChildPixels(*Window->GetChild(AircraftFlightWindow::kAircraftDropdownId), kFlightW,
                                            kFlightH);
        Movement = tarvik_test::ChildPixels(*Window->GetChild(AircraftFlightWindow::kMovementDropdownId), kFlightW,
                                            kFlightH);
    }
    ASSERT_GT(Aircraft.Bottom - Aircraft.Top, 8);
    // A list's one row lies right below its header: the aircraft's over the movement header.
    const auto RowBelow = [](const tarvik_test::PixelBox& Header) {
        tarvik_test::PixelBox Row = Header;
        Row.Top = Header.Bottom + 3;
        Row.Bottom = Header.Bottom + (Header.Bottom - Header.Top) - 3;
        Row.Left += 3;
        Row.Right -= 3;
        return Row;
    };
    const tarvik_test::PixelBox AircraftRow = RowBelow(Aircraft), MovementRow = RowBelow(Movement);

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       tarvik_test::WindowsArgs(AircraftFlightWindow::kRegistryName, kFlightW, kFlightH));
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const RgbImage Closed = Window.Shot("lists-closed");
    // The movement header's own text has a few pixels of that colour at its edges.
    const int Baseline = DimTextPixels(Closed, AircraftRow);

    // The empty list opens on one row that says so.
    ASSERT_TRUE(Window.Click(Aircraft.CentreX(), Aircraft.CentreY()));
    const std::optional<RgbImage> Open = Window.ShotUntil(
        "aircraft-open", [&](const RgbImage& Shot) { return DimTextPixels(Shot, AircraftRow) > Baseline + 60; });
    ASSERT_TRUE(Open);
    Window.KeepPng("aircraft-open", "flight-sim-no-aircraft");
    EXPECT_GT(DimTextPixels(*Open, AircraftRow), Baseline + 60) << "\"No aircraft\" in the dim text";

    // Escape closes it and nothing else: the movement header shows again, the window stays.
    ASSERT_TRUE(Window.Key("Escape"));
    const std::optional<RgbImage> Escaped = Window.ShotUntil(
        "aircraft-escaped", [&](const RgbImage& Shot) { return tarvik_test::ChangedPixels(Closed, Shot, AircraftRow) < 20; });
    ASSERT_TRUE(Escaped);
    EXPECT_LT(tarvik_test::ChangedPixels(Closed, *Escaped, AircraftRow), 20) << "the movement header as before";

    // The movement list open, a click on the aircraft header swaps one list for the other.
    ASSERT_TRUE(Window.Click(Movement.CentreX(), Movement.CentreY()));
    const RgbImage MovementOpen = Window.ShotOnceChanged("movement-open", Closed, MovementRow, 50);
    ASSERT_GT(tarvik_test::ChangedPixels(Closed, MovementOpen, MovementRow), 50) << "the movement list opened";
    ASSERT_TRUE(Window.Click(Aircraft.CentreX(), Aircraft.CentreY()));
    const std::optional<RgbImage> Swapped = Window.ShotUntil(
        "swapped", [&](const RgbImage& Shot) { return DimTextPixels(Shot, AircraftRow) > Baseline + 60; });
    ASSERT_TRUE(Swapped);
    Window.KeepPng("swapped", "flight-sim-one-list");
    EXPECT_GT(DimTextPixels(*Swapped, AircraftRow), Baseline + 60);
    EXPECT_LT(tarvik_test::ChangedPixels(Closed, *Swapped, MovementRow), 20) << "the movement list closed";
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

} // namespace
