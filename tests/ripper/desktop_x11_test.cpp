// The ripper as a person meets it in the desktop: tarvik_desktop --windows cd_ripper on a
// private Xvfb with a sandboxed HOME and runtime folder, the window placed through its
// window-state entry. The same window opened in-process by the window probe on the same
// drawable size tells where the settings button and the format button lie. Without an optical drive the
// placeholder tab is selected; a click on the settings button shows the settings page, a
// click on the format button picks FLAC, and after SIGTERM the settings file holds both.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "core/core.h"
#include "desktop_run.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_view.h"
#include "temp_dir.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;
using tarvik_test::TempDir;
using Action = AudioCDRipperView::Action;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr double kX1 = -0.9, kY1 = 0.82, kX2 = 0.9, kY2 = -0.9;
// The tab fills in bytes: the selected tab (0.8, 0.1, 0.1), the others (0.5, 0.02, 0.02).
constexpr int kSelectedTabFill[3] = {204, 26, 26};
constexpr int kIdleTabFill[3] = {128, 5, 5};

struct Point
{
    int X = 0, Y = 0;
};

Point ToPixels(double X, double Y)
{
    return {int(std::lround((X + 1.0) * 0.5 * kScreenWidth)), int(std::lround((1.0 - Y) * 0.5 * kScreenHeight))};
}

Point Centre(const AudioCDRipperView::Hit& Region)
{
    return ToPixels(0.5 * (Region.X1 + Region.X2), 0.5 * (Region.YTop + Region.YBottom));
}

// Where the desktop draws the settings button and, on the settings page, the format button.
struct Layout
{
    Point Settings, Codec;
    bool bOk = false;
};

Layout MeasureLayout()
{
    Layout Out;
    tarvik_test::WindowProbe Probe(kScreenWidth, kScreenHeight);
    auto* Window = dynamic_cast<AudioCDRipperWindow*>(Probe.Open("cd_ripper"));
    if (!Probe.Ok() || !Window)
        return Out;
    Window->SetGeometry(kX1, kY1, kX2, kY2);
    // The settings page as the click will show it.
    Window->SelectedTab = static_cast<int>(Window->Drives.size());
    Probe.Draw();
    const auto Find = [&](Action What) -> const AudioCDRipperView::Hit* {
        for (const AudioCDRipperView::Hit& Region : Window->View->Hits)
            if (Region.What == What)
                return &Region;
        return nullptr;
    };
    const AudioCDRipperView::Hit* Settings = Find(Action::SettingsTab);
    const AudioCDRipperView::Hit* Codec = Find(Action::Codec);
    if (Settings && Codec) {
        Out.Settings = Centre(*Settings);
        Out.Codec = Centre(*Codec);
        Out.bOk = true;
    }
    return Out;
}

// Pixels of the shot within 3 of a colour.
int CountColour(const tarvik_test::RgbImage& Shot, const int (&C)[3])
{
    int Count = 0;
    for (std::size_t I = 0; I + 2 < Shot.Rgb.size(); I += 3)
        if (std::abs(Shot.Rgb[I] - C[0]) <= 3 && std::abs(Shot.Rgb[I + 1] - C[1]) <= 3 &&
            std::abs(Shot.Rgb[I + 2] - C[2]) <= 3)
            ++Count;
    return Count;
}

class desktop : public tarvik_test::DesktopTest
{
protected:
    desktop() : DesktopTest("ripper-desktop") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
        for (const char* Node : {"/dev/sr0", "/dev/cdrom", "/dev/dvd"})
            if (std::filesystem::exists(Node))
                GTEST_SKIP() << "this machine has an optical drive (" << Node << "); the test needs none";
    }
    std::unique_ptr<DesktopRun> Start() const
    {
        return StartDesktop(tarvik_test::WindowsArgs("cd_ripper", kScreenWidth, kScreenHeight));
    }
    nlohmann::json RipperSettings() const
    {
        const nlohmann::json File =
            nlohmann::json::parse(ReadFile(Dir / "runtime/state/diduro_cd_ripper.json"), nullptr, false);
        return File.is_object() ? File : nlohmann::json::object();
    }
    bool WaitForSetting(const std::string& Key, int Value, std::chrono::milliseconds Limit = 10s) const
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < End) {
            const nlohmann::json S = RipperSettings();
            if (S.contains(Key) && S[Key].is_number_integer() && S[Key].get<int>() == Value)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    static bool Click(const tarvik_test::DesktopWindow& Window, Point At) { return Window.Click(At.X, At.Y); }
    // The root window once Wanted shows in it: a loaded machine may map or draw the desktop
    // late, so the pointer nudges it (input redraws) between tries. The last shot either way.
    std::optional<tarvik_test::RgbImage> RootShotShowing(const tarvik_test::DesktopWindow& Window,
                                                         const std::string& Name, const int (&Wanted)[3]) const
    {
        std::optional<tarvik_test::RgbImage> Shot;
        const auto End = std::chrono::steady_clock::now() + 30s;
        for (int Try = 0; std::chrono::steady_clock::now() < End; ++Try) {
            Window.MoveTo(5 + Try % 2, 5);
            std::this_thread::sleep_for(500ms);
            Shot = RootShot(Name);
            if (Shot && CountColour(*Shot, Wanted) > 500)
                break;
        }
        return Shot;
    }
    std::optional<tarvik_test::RgbImage> RootShot(const std::string& Name) const
    {
        const tarvik_test::DesktopWindow Screen("root", Dir);
        std::optional<tarvik_test::RgbImage> Shot = Screen.TryShot(Name);
        if (Shot)
            Screen.KeepPng(Name, Name);
        return Shot;
    }
};

} // namespace

TEST_F(desktop, SettingsAndFormatClickedThroughTheDesktopAreSaved)
{
    {
        auto First = Start();
        ASSERT_TRUE(First->WaitFor("first frame after")) << ReadFile(Output);
        ASSERT_EQ(First->Stop(), 0) << ReadFile(Output);
    }
    EXPECT_EQ(ReadFile(Output).find("unknown window"), std::string::npos) << "the registry lists cd_ripper";
    std::string Error;
    ASSERT_TRUE(tarvik_test::PlaceSessionWindow(Dir / "runtime/state", "cd_ripper", kX1, kY1, kX2, kY2, Error)) << Error;
    const std::string StateFile = tarvik_test::SessionStateFile(Dir / "runtime/state");

    // The in-process window saves its settings when it goes: the desktop starts afresh.
    const Layout Where = MeasureLayout();
    ASSERT_TRUE(Where.bOk);
    std::filesystem::remove(Dir / "runtime/state/diduro_cd_ripper.json");

    auto Desktop = Start();
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    // The placeholder tab is the selected one.
    const auto Before = RootShotShowing(Window, "ripper-desktop-placeholder", kSelectedTabFill);
    ASSERT_TRUE(Before);
    EXPECT_GT(CountColour(*Before, kSelectedTabFill), 500);
    EXPECT_LT(CountColour(*Before, kIdleTabFill), 50);

    // The settings button; a loaded machine may merge the press and release into one
    // frame, so a lost click is tried again (selecting the settings tab twice is harmless).
    bool bSettings = false;
    for (int Attempt = 0; Attempt < 3 && !bSettings; ++Attempt) {
        Click(Window, Where.Settings);
        bSettings = WaitForSetting("last_selected_drive", 1);
    }
    ASSERT_TRUE(bSettings) << RipperSettings().dump();
    const auto Shot = RootShotShowing(Window, "ripper-desktop", kIdleTabFill);
    ASSERT_TRUE(Shot);
    EXPECT_GT(CountColour(*Shot, kIdleTabFill), 500) << "the placeholder tab no longer selected";
    EXPECT_LT(CountColour(*Shot, kSelectedTabFill), 50);

    // The format button cycles once per click: tried again only while it has not moved.
    bool bCodec = false;
    for (int Attempt = 0; Attempt < 3 && !bCodec; ++Attempt) {
        Click(Window, Where.Codec);
        bCodec = WaitForSetting("codec", 1, 5s);
        if (!bCodec && !WaitForSetting("codec", 0, 100ms))
            break;
    }
    EXPECT_TRUE(bCodec) << RipperSettings().dump();

    ASSERT_EQ(Desktop->Stop(SIGTERM), 0) << ReadFile(Output);
    const nlohmann::json Saved = RipperSettings();
    EXPECT_EQ(Saved.value("codec", -1), 1) << Saved.dump();
    EXPECT_EQ(Saved.value("last_selected_drive", -1), 1) << Saved.dump();
    const nlohmann::json After = nlohmann::json::parse(ReadFile(StateFile), nullptr, false);
    ASSERT_TRUE(After.is_object() && After["windows"].is_array());
    bool bListed = false;
    for (const nlohmann::json& Entry : After["windows"])
        bListed = bListed || Entry.value("name", "") == "cd_ripper";
    EXPECT_TRUE(bListed) << After.dump();
}
