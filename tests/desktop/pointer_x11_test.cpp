// The pointer and the window stack as a person meets them, each on a private Xvfb through
// xdotool: the Viewport's "Open…" brings its file dialog up in front and focused; the
// Streaming Lab's Connect/Host list is picked by mouse, over the Peer field below it; Play in
// the Video Tiling window starts playback when clicked the moment the pointer arrives; a burst
// of wheel notches 50 ms apart scrolls the Commander's list and the Terminal's scroll-back, and
// one back to back moves a band of the deck's equaliser, as far as the same notches spaced out
// (700 ms apart, a wake of the idle desktop between each two). Where things lie is read from
// the same windows laid out in process on a screen of the same size.
// Pictures are kept as build/test-artifacts/pointer-*.png.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "stream/glpreviewtilingwindow.h"
#include "stream/glstreamwindow.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"
#include "video/glmediacontrols.h"
#include "video/glvideopane.h"
#include "viewport/glviewportwindow.h"
#include "widgets/gldropdown.h"
#include "widgets/gltextinput.h"
#include "window_probe.h"
#include "x11_screenshot.h"

// A named namespace: the folder builds as one unit, and the other files have names like these.
namespace pointer_e2e {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::PixelBox;

constexpr int kScreenW = 1280, kScreenH = 800;
// Every window of these tests stands here (NDC).
constexpr double kX1 = -0.9, kY1 = 0.85, kX2 = 0.9, kY2 = -0.85;

struct Rgb
{
    int R = 0, G = 0, B = 0;
};

Rgb PixelAt(const Image& Shot, int X, int Y)
{
    X = std::clamp(X, 0, Shot.Width - 1), Y = std::clamp(Y, 0, Shot.Height - 1);
    const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
    return {Px[0], Px[1], Px[2]};
}

// Pixels of a box within Tolerance of a colour.
int PixelsNear(const Image& Shot, const PixelBox& Box, Rgb Colour, int Tolerance = 12)
{
    int Count = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Shot.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Shot.Width); ++X) {
            const Rgb P = PixelAt(Shot, X, Y);
            Count += std::abs(P.R - Colour.R) <= Tolerance && std::abs(P.G - Colour.G) <= Tolerance &&
                     std::abs(P.B - Colour.B) <= Tolerance;
        }
    return Count;
}

Rgb ToRgb(const GLColor& C)
{
    auto Byte = [](float V) { return int(std::lround(std::clamp(V, 0.0f, 1.0f) * 255.0f)); };
    return {Byte(C.R), Byte(C.G), Byte(C.B)};
}

PixelBox Pixels(double X1, double Y1, double X2, double Y2)
{
    return tarvik_test::NdcToPixels(X1, Y1, X2, Y2, kScreenW, kScreenH);
}

// A strip along the inside of a window's left edge, where its border is drawn.
PixelBox LeftBorder(const PixelBox& Window)
{
    return {Window.Left, Window.Top + 40, Window.Left + 4, Window.Bottom - 40};
}

// The transport row among a widget's descendants.
const GLMediaControls* FindControls(GLChildWindow* Widget)
{
    if (const auto* Controls = dynamic_cast<const GLMediaControls*>(Widget))
        return Controls;
    const GLMediaControls* Found = nullptr;
    Widget->ForEachDirectChild([&Found](GLChildWindow* Child) {
        if (!Found && Child)
            Found = FindControls(Child);
    });
    return Found;
}

class pointer : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    // The window saved at the test's place (with its own State) in the session of --windows
    // Name.
    std::vector<std::string> Start(const std::string& Name, const std::string& Key,
                                   const std::vector<std::string>& Extra = {}, const nlohmann::json& State = {})
    {
        SavedWindow Entry;
        Entry.Name = Name;
        Entry.X1 = kX1, Entry.Y1 = kY1, Entry.X2 = kX2, Entry.Y2 = kY2;
        if (State.is_object())
            *Entry.Extra = State;
        EXPECT_TRUE(SaveWindowStateFile(Sandbox.Dir / ("runtime/state/window-state-session-" + Key + ".json"), {Entry}));
        return tarvik_test::WindowsArgs(Name, kScreenW, kScreenH, Extra);
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-pointer-e2e", tarvik_test::BuildPath("artifacts")};
};

TEST_F(pointer, TheViewportsFileDialogComesUpInFrontAndFocused)
{
    int OpenX = 0, OpenY = 0;
    Rgb Focused, Unfocused;
    {
        tarvik_test::WindowProbe Probe(kScreenW, kScreenH);
        GLWindow* Window = Probe.Open(GLViewportWindow::kRegistryName);
        ASSERT_TRUE(Probe.Ok() && Window);
        Window->SetGeometry(kX1, kY1, kX2, kY2);
        Probe.Draw();
        const GLChildWindow* Button = Window->GetChild(GLViewportWindow::kOpenButtonKey);
        ASSERT_NE(Button, nullptr);
        const PixelBox At = tarvik_test::ChildPixels(*Button, kScreenW, kScreenH);
        OpenX = At.CentreX(), OpenY = At.CentreY();
        Focused = ToRgb(*Window->pBorderColorFocussed);
        Unfocused = ToRgb(*Window->pBorderColor);
    }
    // The dialog opens centred at its own size.
    const int DialogW = int(GLViewportWindow::kDialogWidthPx), DialogH = int(GLViewportWindow::kDialogHeightPx);
    const PixelBox Dialog{(kScreenW - DialogW) / 2, (kScreenH - DialogH) / 2, (kScreenW + DialogW) / 2,
                          (kScreenH + DialogH) / 2};
    const PixelBox Viewport = Pixels(kX1, kY1, kX2, kY2);

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "viewport.log",
                                Start(GLViewportWindow::kRegistryName, "viewport"));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    const std::optional<Image> Before = Window.ShotUntil("pointer-viewport", [&](const Image& S) {
        return PixelsNear(S, LeftBorder(Viewport), Focused) > 100;
    });
    ASSERT_TRUE(Before);
    ASSERT_GT(PixelsNear(*Before, LeftBorder(Viewport), Focused), 100) << "the Viewport starts focused";

    ASSERT_TRUE(Window.Click(OpenX, OpenY));
    const std::optional<Image> Shown = Window.ShotUntil("pointer-viewport-dialog", [&](const Image& S) {
        return PixelsNear(S, LeftBorder(Dialog), Focused) > 100;
    });
    ASSERT_TRUE(Shown);
    EXPECT_GT(PixelsNear(*Shown, LeftBorder(Dialog), Focused), 100)
        << "the dialog's border is not the focused one where it should show; log:\n"
        << Run.Output();
    EXPECT_GT(tarvik_test::ChangedPixels(*Before, *Shown, Dialog), (DialogW * DialogH) / 4) << "the dialog covers the view";
    EXPECT_EQ(PixelsNear(*Shown, LeftBorder(Viewport), Focused), 0) << "the Viewport gave the focus up";
    EXPECT_GT(PixelsNear(*Shown, LeftBorder(Viewport), Unfocused), 0);
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

TEST_F(pointer, TheStreamingLabsListIsPickedByMouseOverTheFieldBelow)
{
    PixelBox Header, Peer, StatusBar;
    int HostX = 0, HostY = 0;
    {
        tarvik_test::WindowProbe Probe(kScreenW, kScreenH);
        auto* Lab = dynamic_cast<GLStreamWindow*>(Probe.Open(GLStreamWindow::kRegistryName));
        ASSERT_TRUE(Probe.Ok() && Lab);
        Lab->SetGeometry(kX1, kY1, kX2, kY2);
        Probe.Draw();
        const GLDropdown* Drop = Lab->GetConnectionModeDrop();
        ASSERT_TRUE(Drop && Lab->GetPeerInput());
        ASSERT_EQ(Drop->GetItems(), (std::vector<std::string>{"Connect", "Host"}));
        Header = tarvik_test::ChildPixels(*Drop, kScreenW, kScreenH);
        Peer = tarvik_test::ChildPixels(*Lab->GetPeerInput(), kScreenW, kScreenH);
        double BX1 = 0, BY1 = 0, BX2 = 0, BY2 = 0;
        ASSERT_TRUE(Lab->GetStatusBarRect(BX1, BY1, BX2, BY2));
        StatusBar = Pixels(BX1, BY1, BX2, BY2);
        // The list opens below the header, a header's height per row: "Host" is the second.
        const int RowPx = Header.Bottom - Header.Top;
        HostX = Header.CentreX();
        HostY = Header.Bottom + RowPx + RowPx / 2;
    }

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "lab.log",
                                Start(GLStreamWindow::kRegistryName, "streaming-lab"));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    const std::optional<Image> Closed = Window.ShotUntil("pointer-lab", [&](const Image& S) {
        return tarvik_test::DistinctColours(S) > 20;
    });
    ASSERT_TRUE(Closed);

    ASSERT_TRUE(Window.Click(Header.CentreX(), Header.CentreY()));
    // The list open, the pointer resting on "Host".
    ASSERT_TRUE(Window.MoveTo(HostX, HostY));
    std::this_thread::sleep_for(400ms);
    const PixelBox HostRow{Header.Left + 2, HostY - 4, Header.Right - 2, HostY + 4};
    const Image Hovered = Window.Shot("pointer-lab-hover");
    ASSERT_TRUE(Window.MoveTo(HostX, HostY - (Header.Bottom - Header.Top)));
    std::this_thread::sleep_for(400ms);
    const Image OnConnect = Window.Shot("pointer-lab-hover-connect");
    EXPECT_GT(tarvik_test::ChangedPixels(Hovered, OnConnect, HostRow), 50)
        << "the row under the pointer lights up, and only that one";

    ASSERT_TRUE(Window.Click(HostX, HostY));
    ASSERT_TRUE(Window.MoveTo(kScreenW - 20, kScreenH / 2));
    std::this_thread::sleep_for(400ms);
    const Image Picked = Window.Shot("pointer-lab-picked");
    // The header reads "Host" now, not "Connect"; the Peer field took no click.
    EXPECT_GT(tarvik_test::ChangedPixels(*Closed, Picked, Header), 20) << "the choice did not change";
    EXPECT_LT(tarvik_test::ChangedPixels(*Closed, Picked, Peer), 20) << "the Peer field under the list took the click";
    // The status bar names the mode chosen.
    EXPECT_GT(tarvik_test::ChangedPixels(*Closed, Picked, StatusBar), 20) << "the mode did not change";
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

TEST_F(pointer, PlayClickedTheMomentThePointerArrivesPlays)
{
    const std::string Clip = Sandbox.Dir / "moving.mkv";
    // A picture that changes every frame: playback shows as change.
    ASSERT_EQ(tarvik_test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x180:r=25:d=60 "
                                    "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 '" + Clip + "'"),
              0);
    PixelBox Pane;
    Rgb PlayColour;
    {
        tarvik_test::WindowProbe Probe(kScreenW, kScreenH);
        auto* Tiling = dynamic_cast<GLPreviewTilingWindow*>(Probe.Open(GLPreviewTilingWindow::kRegistryName));
        ASSERT_TRUE(Probe.Ok() && Tiling);
        Tiling->SetGeometry(kX1, kY1, kX2, kY2);
        Probe.Draw();
        const GLVideoPane* Main = Tiling->GetMainPane();
        ASSERT_NE(Main, nullptr);
        Pane = tarvik_test::ChildPixels(*Main, kScreenW, kScreenH);
        PlayColour = ToRgb(GLMediaControls::RainbowColor(GLMediaControls::ButtonPlay));
    }
    // The picture: the upper part of the main output, above its timeline and transport.
    const PixelBox Picture{Pane.Left + 10, Pane.Top + 20, Pane.Right - 10, Pane.Top + (Pane.Bottom - Pane.Top) * 45 / 100};
    ASSERT_GT(Picture.Bottom - Picture.Top, 20);

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "tiling.log",
                                Start(GLPreviewTilingWindow::kRegistryName, "video-tiling", {"--video", Clip}));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    const std::optional<Image> Loaded = Window.ShotUntil("pointer-tiling", [&](const Image& S) {
        return tarvik_test::DistinctColours(S) > 200;
    }, 60s);
    ASSERT_TRUE(Loaded);
    // Play: the transport's icon in its own colour, in the row along the main output's foot
    // (the thumbnails above it hold the picture's colours too).
    PixelBox Play{1 << 30, 1 << 30, -1, -1};
    const PixelBox Lower{Pane.Left + 10, Pane.Bottom - 50, Pane.Right - 10, Pane.Bottom - 4};
    for (int Y = Lower.Top; Y < Lower.Bottom; ++Y)
        for (int X = Lower.Left; X < Lower.Right; ++X) {
            if (PixelsNear(*Loaded, {X, Y, X + 1, Y + 1}, PlayColour, 6) == 1) {
                Play.Left = std::min(Play.Left, X), Play.Right = std::max(Play.Right, X);
                Play.Top = std::min(Play.Top, Y), Play.Bottom = std::max(Play.Bottom, Y);
            }
        }
    ASSERT_GT(Play.Right - Play.Left, 10) << "no Play icon in build/test-artifacts/pointer-tiling.png";
    // Paused: the picture holds still while the pointer rests away from the controls.
    ASSERT_TRUE(Window.MoveTo(Pane.CentreX(), Picture.Top + 20));
    std::this_thread::sleep_for(1s);
    const Image Still = Window.Shot("pointer-tiling-still");
    std::this_thread::sleep_for(1s);
    ASSERT_LT(tarvik_test::ChangedPixels(Still, Window.Shot("pointer-tiling-still-again"), Picture), 20)
        << "the video plays before Play";

    // The pointer jumps onto Play and clicks at once: no frame between the move and the press.
    ASSERT_TRUE(Window.Xdotool("mousemove --window " + Window.Id() + " " + std::to_string(Play.CentreX()) + " " +
                               std::to_string(Play.CentreY()) + " click 1"));
    // Frames drawn, not time: a loaded machine may draw few in a second. A video that does not
    // play draws none, and the pictures then match.
    const bool bDrawing = Run.WaitForFrames(10);
    const Image First = Window.Shot("pointer-tiling-playing");
    const bool bDrawingOn = bDrawing && Run.WaitForFrames(25);
    const Image Later = Window.Shot("pointer-tiling-playing-later");
    EXPECT_TRUE(bDrawingOn) << "the desktop drew no frames after Play";
    EXPECT_GT(tarvik_test::ChangedPixels(First, Later, Picture), 200) << "Play did not start playback; log:\n"
                                                                       << Run.Output();
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

namespace {

// Ten notches of the wheel (button 4 up, 5 down) DelayMs apart, at the pointer.
bool Notches(const tarvik_test::DesktopWindow& Window, int Button, int DelayMs)
{
    const bool bSent = Window.Xdotool("click --repeat 10 --delay " + std::to_string(DelayMs) + " " +
                                      std::to_string(Button));
    // Let the last notch be drawn.
    std::this_thread::sleep_for(700ms);
    return bSent;
}

// Over Box: ten notches 700 ms apart from Start, then bursts of ten BurstDelayMs apart back
// and on again. Each burst must land where the spaced notches did; the spaced ones must move the view.
void ExpectBurstsScrollAsFarAsSpacedNotches(const tarvik_test::DesktopWindow& Window, const PixelBox& Box,
                                            int Away, int Back, const std::string& Name, int BurstDelayMs = 50)
{
    ASSERT_TRUE(Window.MoveTo(Box.CentreX(), Box.CentreY()));
    std::this_thread::sleep_for(500ms);
    const Image Start = Window.Shot("pointer-" + Name + "-start");
    ASSERT_TRUE(Notches(Window, Away, 700));
    const Image Spaced = Window.Shot("pointer-" + Name + "-spaced");
    ASSERT_GT(tarvik_test::ChangedPixels(Start, Spaced, Box), 500) << "ten notches did not scroll " << Name;

    ASSERT_TRUE(Notches(Window, Back, BurstDelayMs));
    const Image BackAgain = Window.Shot("pointer-" + Name + "-burst-back");
    EXPECT_EQ(tarvik_test::ChangedPixels(Start, BackAgain, Box), 0)
        << "ten quick notches did not bring " << Name << " back as far as ten spaced ones took it";
    ASSERT_TRUE(Notches(Window, Away, BurstDelayMs));
    const Image Burst = Window.Shot("pointer-" + Name + "-burst");
    EXPECT_EQ(tarvik_test::ChangedPixels(Spaced, Burst, Box), 0)
        << "ten quick notches did not scroll " << Name << " as far as ten spaced ones";
}

} // namespace

TEST_F(pointer, AQuickBurstOfWheelNotchesScrollsTheCommanderListNotchByNotch)
{
    // More rows than the pane shows by far.
    const std::filesystem::path Home = Sandbox.Dir / "home";
    std::filesystem::create_directories(Home);
    for (int Index = 0; Index < 300; ++Index) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "file-%03d.txt", Index);
        std::ofstream(Home / Name) << Index;
    }
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "commander.log",
                                Start("Commander", "commander", {},
                                      {{"commander_panel",
                                        {{"left_directory", Home.string()}, {"right_directory", Home.string()}}}}));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    const PixelBox Frame = Pixels(kX1, kY1, kX2, kY2);
    // The left pane's rows: the left half of the window, clear of its header and foot.
    const int High = Frame.Bottom - Frame.Top;
    const PixelBox List{Frame.Left + 20, Frame.Top + High / 4, Frame.CentreX() - 20, Frame.Bottom - High / 4};
    ASSERT_TRUE(Window.ShotUntil("pointer-commander", [&](const Image& S) {
        return tarvik_test::DistinctColours(S) > 20;
    }));
    std::this_thread::sleep_for(1s);
    ExpectBurstsScrollAsFarAsSpacedNotches(Window, List, 5, 4, "commander");
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

TEST_F(pointer, AQuickBurstOfWheelNotchesMovesTheDeckEqualiserNotchByNotch)
{
    // A band's slider; the gain tip opens above it.
    PixelBox Slider;
    {
        tarvik_test::WindowProbe Probe(kScreenW, kScreenH);
        auto* Deck = dynamic_cast<DIDuroWindow*>(Probe.Open(DIDuroWindow::kRegistryName));
        ASSERT_TRUE(Probe.Ok() && Deck && Deck->Panel() && Deck->Panel()->pEqualizerPanel);
        Deck->SetGeometry(kX1, kY1, kX2, kY2);
        Probe.Draw();
        double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
        ASSERT_TRUE(Deck->Panel()->pEqualizerPanel->GetBandSliderBounds(4, X1, YTop, X2, YBottom));
        Slider = Pixels(X1, YTop, X2, YBottom);
    }
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "deck.log",
                                Start(DIDuroWindow::kRegistryName, "diduro"));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Window.ShotUntil("pointer-equaliser", [&](const Image& S) {
        return tarvik_test::DistinctColours(S) > 20;
    }));
    std::this_thread::sleep_for(1s);
    // The pointer rests on the slider's lower quarter, below the thumb's way from 0 to +5 dB
    // (a thumb under the pointer lights up); the value under the slider counts too.
    const int High = Slider.Bottom - Slider.Top;
    const PixelBox Band{Slider.Left, Slider.Top, Slider.Right, Slider.Bottom + High / 2};
    // The deck draws every frame: only notches sent back to back arrive in one.
    ExpectBurstsScrollAsFarAsSpacedNotches(Window, Band, 4, 5, "equaliser", 0);
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

TEST_F(pointer, AQuickBurstOfWheelNotchesScrollsTheTerminalBackNotchByNotch)
{
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "terminal.log",
                                Start("Terminal", "terminal"));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    // Three hundred numbered lines, then a marker once the shell has written them.
    const std::string Marker = Sandbox.Dir / "printed";
    ASSERT_TRUE(Window.Type("seq 1 300; touch '" + Marker + "'"));
    ASSERT_TRUE(Window.Key("Return"));
    const auto Until = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(Marker) && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(std::filesystem::exists(Marker)) << Run.Output();
    std::this_thread::sleep_for(1s);
    // The text above the prompt (whose cursor blinks).
    const PixelBox Frame = Pixels(kX1, kY1, kX2, kY2);
    const int High = Frame.Bottom - Frame.Top;
    const PixelBox Text{Frame.Left + 20, Frame.Top + High / 8, Frame.Right - 40, Frame.Top + High * 5 / 8};
    ExpectBurstsScrollAsFarAsSpacedNotches(Window, Text, 4, 5, "terminal");
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

} // namespace pointer_e2e
