// The ripper window as a person uses it, on the shell's real renderer in an SDL window of
// 1280 x 800 on the test display, driven by pointer events through the application object:
// fake drives with the stand-in cdparanoia, the loopback HTTPS CDDB server and the real
// ffmpeg. Scan Disc shows the album from CDDB; the CDDB row opens the candidate list and
// candidate 2 is applied; a track's box deselects it; Rip Selected ends complete with files
// named and tagged from candidate 2 and one "CD Rip Complete" toast. Screenshots of the drive
// page with the list open, of the rip under way and of the settings page are kept for review.
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "cddb_two_candidates.h"
#include "core/core.h"
#include "core/mouse.h"
#include "display.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_window.h"
#include "png_file.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_view.h"
#include "ripper/cddb_server.h"
#include "ripper/fake_drives.h"
#include "ripper/media_probe.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "surface_core.h"
#include "temp_dir.h"
#include "text/gltheme.h"
#include "text_env.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::CddbServer;
using tarvik_test::RGBA8;
using tarvik_test::ScopedEnv;
using Action = AudioCDRipperView::Action;

constexpr int kWidth = 1280, kHeight = 800;
constexpr std::uint64_t kWindowId = 4300;

// Colours in bytes: the selected tab, the other tabs, the selected candidate's row and the
// progress fill.
constexpr int kSelectedTab[3] = {204, 26, 26};
constexpr int kIdleTab[3] = {128, 5, 5};
constexpr int kCandidateRow[3] = {20, 41, 31};
constexpr int kProgressFill[3] = {255, 13, 13};

int PxX(double X)
{
    return int(std::lround((X + 1.0) * kWidth / 2.0 - 0.5));
}
int PxY(double Y)
{
    return int(std::lround((1.0 - Y) * kHeight / 2.0 - 0.5));
}

sdl_compat::DesktopEvent Motion(double X, double Y)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::MouseMotion;
    Event.Pointer.X = PxX(X);
    Event.Pointer.Y = PxY(Y);
    return Event;
}

sdl_compat::DesktopEvent Button(bool bDown, double X, double Y)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = bDown ? sdl_compat::DesktopEventKind::MouseButtonDown : sdl_compat::DesktopEventKind::MouseButtonUp;
    Event.Pointer.Button = sdl_compat::kMouseButtonLeft;
    Event.Pointer.X = PxX(X);
    Event.Pointer.Y = PxY(Y);
    Event.TimeMs = sdl_compat::GetTicks();
    return Event;
}

int CountColour(const std::vector<RGBA8>& Pixels, const int (&C)[3])
{
    int Count = 0;
    for (const RGBA8& Px : Pixels)
        if (std::abs(Px.R - C[0]) <= 3 && std::abs(Px.G - C[1]) <= 3 && std::abs(Px.B - C[2]) <= 3)
            ++Count;
    return Count;
}

class ui : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        ASSERT_EQ(Server.Error(), "");
        ripper_test::ScriptTwoCandidates(Server);
        const std::string Error = Desk.Open("tarvik ripper test", kWidth, kHeight);
        ASSERT_TRUE(Error.empty()) << Error;

        Window = Desk.App.EmplaceWindow<AudioCDRipperWindow>(kWindowId, kWindowId);
        Window->SetGeometry(-0.98, 0.98, 0.98, -0.98);
        Window->Settings.OutputDirectory = Out;
        Desk.App.ActivateWindow(kWindowId, true, true, false);
        ASSERT_NE(Window->View, nullptr);
        ASSERT_EQ(Window->Drives.size(), 2u) << "sr0 and sr1 of the fake tree";
    }
    void TearDown() override { Desk.Close(); }

    // One turn of the desktop; a drawn frame is shown.
    void Turn(const std::vector<sdl_compat::DesktopEvent>& Events = {})
    {
        if (Desk.App.Frame(Events))
            sdl_compat::SwapWindow(Desk.Surface);
    }
    // Turns until Condition holds (a generous limit: the machine may be loaded).
    bool TurnUntil(const std::function<bool()>& Condition, std::chrono::seconds Limit = 120s)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < End) {
            Turn();
            if (Condition())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The region of the last drawn frame, drawn again first so that it is current.
    AudioCDRipperView::Hit Region(Action What, int Value = 0)
    {
        Desk.Renderer->invalidateFullFrame(RenderDamageReason::FullInvalidate);
        Turn();
        for (const AudioCDRipperView::Hit& R : Window->View->Hits)
            if (R.What == What && R.Value == Value)
                return R;
        ADD_FAILURE() << "no region " << int(What) << " " << Value;
        return {};
    }
    // Move, press and release, each in a turn of its own.
    void Click(const AudioCDRipperView::Hit& At)
    {
        const double X = 0.5 * (At.X1 + At.X2), Y = 0.5 * (At.YTop + At.YBottom);
        Turn({Motion(X, Y)});
        Turn({Button(true, X, Y)});
        Turn({Button(false, X, Y)});
    }
    // The whole frame drawn and read back, kept as a PNG for review.
    std::vector<RGBA8> Shot(const std::string& Name)
    {
        std::vector<RGBA8> Pixels;
        if (!Desk.DrawAndRead(*Window, Pixels))
            return Pixels;
        std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
        EXPECT_TRUE(
            tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/" + Name, Pixels, Desk.W, Desk.H));
        return Pixels;
    }
    CDRipDriveState& Drive() { return *Window->Drives.at(0); }
    template <typename F>
    auto Locked(F&& Read)
    {
        std::lock_guard<std::mutex> Lock(Drive().Mutex);
        return Read(Drive());
    }

    tarvik_test::TestDisplay Display;
    text_test::AssetsRoot Assets;
    tarvik_test::TempDir Dir{"ripper-ui"};
    const std::string Out = Dir / "music";
    tarvik_test::FakeDriveTree Tree;
    CddbServer Server;
    ScopedEnv Path{"PATH", tarvik_test::PathWithRipperStandins()};
    ScopedEnv Lengths{"FAKE_CDPARANOIA_LENGTHS", ripper_test::kLengths};
    ScopedEnv Host{"TARVIK_CDDB_SERVER", Server.HostPort()};
    ScopedEnv Trust{"CURL_CA_BUNDLE", Server.CaFile()};
    ScopedEnv Tmp{"TMPDIR", Dir.Path()};

    tarvik_test::SurfaceCore Desk;
    AudioCDRipperWindow* Window = nullptr;
};

} // namespace

TEST_F(ui, ScanPickACandidateDeselectATrackAndRip)
{
    // Scan Disc: the table of contents, then the album of CDDB's first candidate.
    Click(Region(Action::Scan));
    ASSERT_TRUE(TurnUntil([&] {
        const CDRipPhase Phase = Locked([](auto& D) { return D.Phase; });
        return !Drive().WorkerRunning && Phase != CDRipPhase::Idle && Phase != CDRipPhase::Scanning;
    }));
    ASSERT_EQ(Locked([](auto& D) { return D.Phase; }), CDRipPhase::Ready);
    EXPECT_EQ(Locked([](auto& D) { return D.CddbEntries.size(); }), 2u);
    EXPECT_EQ(Locked([](auto& D) { return D.AlbumArtist + " / " + D.AlbumTitle; }), "Wrong Band / Wrong Album");
    EXPECT_EQ(Locked([](auto& D) { return D.Tracks.size(); }), 3u);

    // The CDDB row opens the list; the drive page is kept with it open.
    Click(Region(Action::CddbEntry));
    EXPECT_TRUE(Window->View->CddbDropdownOpen);
    Turn({Motion(-0.97, -0.97)});
    const std::vector<RGBA8> DrivePage = Shot("ripper-drive.png");
    EXPECT_GT(CountColour(DrivePage, kSelectedTab), 500) << "the selected tab";
    EXPECT_GT(CountColour(DrivePage, kIdleTab), 500) << "the other drive's tab";
    EXPECT_GT(CountColour(DrivePage, kCandidateRow), 500) << "the selected candidate in the open list";

    // Candidate 2 applies its names; the list closes.
    Click(Region(Action::SelectCddbEntry, 1));
    EXPECT_FALSE(Window->View->CddbDropdownOpen);
    EXPECT_EQ(Locked([](auto& D) { return D.AlbumArtist + " / " + D.AlbumTitle; }), "Right Band / Right Album");
    EXPECT_EQ(Locked([](auto& D) { return D.Tracks.at(1).Title; }), "Right Album Song 2");

    // Track 2's box deselects it.
    const AudioCDRipperView::Hit Row = Region(Action::ToggleTrack, 1);
    Click({Row.X1 + 0.02, Row.YTop, Row.X1 + 0.03, Row.YBottom, Row.What, Row.Value});
    EXPECT_FALSE(Locked([](auto& D) { return D.Tracks.at(1).Selected; }));
    EXPECT_TRUE(Locked([](auto& D) { return D.Tracks.at(0).Selected && D.Tracks.at(2).Selected; }));

    // Rip Selected, slowed down: each read waits two seconds after its progress lines.
    ScopedEnv Progress("FAKE_CDPARANOIA_PROGRESS", "1");
    ScopedEnv Slow("FAKE_CDPARANOIA_READ_DELAY", "2");
    Desk.App.TakeNotifications();
    Click(Region(Action::Rip));
    ASSERT_TRUE(TurnUntil([&] {
        return Locked([](auto& D) {
            const bool bBusy = D.Phase == CDRipPhase::Reading || D.Phase == CDRipPhase::Encoding;
            return bBusy && D.DiscProgress > 0.0 && D.DiscProgress < 1.0;
        });
    }));
    const std::vector<RGBA8> During = Shot("ripper-progress.png");
    const int Filled = CountColour(During, kProgressFill);
    // The two bars run from X0 + 0.17 to R - 0.018, each 0.025 high.
    const double L = Window->View->LX1 + 0.018, R = Window->View->LX2 - 0.018, M = L + (R - L - 0.018) / 2.0;
    const double BarPx = 2.0 * ((R - 0.018) - (M + 0.018 + 0.17)) * 0.5 * kWidth * 0.025 * 0.5 * kHeight;
    EXPECT_GT(Filled, 0) << "the progress fill";
    EXPECT_LT(Filled, int(BarPx)) << "only partly filled";

    ASSERT_TRUE(TurnUntil([&] { return !Drive().WorkerRunning; }));
    ASSERT_EQ(Locked([](auto& D) { return D.Phase; }), CDRipPhase::Complete) << Locked([](auto& D) { return D.ErrorText; });
    EXPECT_EQ(Locked([](auto& D) { return D.CompletedTracks; }), 2);
    for (int Frame = 0; Frame < 5; ++Frame) {
        Desk.Renderer->invalidateFullFrame(RenderDamageReason::FullInvalidate);
        Turn();
    }
    int Toasts = 0;
    for (const Tarvik::Notification& N : Desk.App.TakeNotifications())
        Toasts += N.Title == "CD Rip Complete";
    EXPECT_EQ(Toasts, 1);

    const std::string Folder = Out + "/Right Band/Right Album/";
    ASSERT_EQ(tarvik_test::FilesBelow(Out), (std::vector<std::string>{"Right Band/Right Album/01 - Right Album Song 1.ogg",
                                                                      "Right Band/Right Album/03 - Right Album Song 3.ogg"}));
    for (const int Track : {1, 3}) {
        const tarvik_test::MediaProbe Probe = tarvik_test::ProbeMedia(
            Folder + "0" + std::to_string(Track) + " - Right Album Song " + std::to_string(Track) + ".ogg");
        EXPECT_EQ(Probe.Tag("title"), "Right Album Song " + std::to_string(Track));
        EXPECT_EQ(Probe.Tag("artist"), "Right Band");
        EXPECT_EQ(Probe.Tag("album"), "Right Album");
    }

    // The settings page: no drive tab is selected any more.
    Click(Region(Action::SettingsTab));
    EXPECT_EQ(Window->SelectedTab, 2);
    Turn({Motion(-0.97, -0.97)});
    const std::vector<RGBA8> Settings = Shot("ripper-settings.png");
    EXPECT_GT(CountColour(Settings, kIdleTab), 1000) << "both drive tabs";
    EXPECT_LT(CountColour(Settings, kSelectedTab), 50);
}
