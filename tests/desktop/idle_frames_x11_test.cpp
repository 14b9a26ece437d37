// Every registered window left alone, as a person meets it: tarvik_desktop --windows <Name>
// on a private Xvfb, each window in a desktop of its own, its first editable text field (found
// on the same window opened in-process) clicked into. Once start-up work has landed the
// desktop is left without input for 3 s and the frames it drew in that time are read through
// its frame count (SIGUSR1). A still window draws (almost) nothing: the focused field's caret
// blinks at two frames a second at most, and goes on blinking. An animating one goes on being
// drawn without input, never faster than the display shows (about 60 frames a second on Xvfb:
// no vsync, the loop's timed wait sets the pace). How fast it is drawn is measured by
// bench/idle_cpu, not here: a loaded machine draws as slowly as it must.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "deck_fill.h"
#include "desktop_run.h"
#include "idle_states.h"
#include "lobby_room_session.h"
#include "pipewire_peer.h"
#include "window_probe.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSettle = 2500ms;
constexpr auto kSpan = 3s;
constexpr unsigned long long kMostStillFrames = 6;
// The Quadrix cursor turns three times a second: it hides, its period restarts on a frame
// that still shows it hidden, and the next frame shows it.
constexpr unsigned long long kMostQuadrixFrames = 9;
// 60 frames a second over 3 s is 180.
constexpr double kMostAnimatingFrames = 200.0;
// Frames that show an animating window drawn by itself: more than a still one may draw.
constexpr unsigned long long kAnimatingFrames = kMostQuadrixFrames + 1;
// A caret's blink: a frame for each turn.
constexpr unsigned long long kBlinkFrames = 3;

constexpr int kScreenW = 1280, kScreenH = 800;

std::string TestName(const testing::TestParamInfo<std::string>& Info)
{
    std::string Name;
    for (char C : Info.param)
        Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
    return Name;
}

class idle_frames : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-idle-frames", tarvik_test::BuildPath("artifacts")};
};

TEST_P(idle_frames, Window)
{
    const std::string& Name = GetParam();
    int FieldX = 0, FieldY = 0;
    const bool bField = tarvik_test::WindowProbe::FirstTextFieldCentre(Name, kScreenW, kScreenH, FieldX, FieldY);
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--windows", Name, "--window-size",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH)});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    if (bField) {
        const std::string Window = Run.WaitForWindowId();
        ASSERT_FALSE(Window.empty()) << Run.Output();
        ASSERT_TRUE(tarvik_test::ClickInWindow(Window, FieldX, FieldY));
    }
    const tarvik_test::IdleFigures Figures = Run.MeasureIdle(kSettle, kSpan);
    ASSERT_TRUE(Figures.Error.empty()) << Figures.Error << "\n" << Run.Output();
    // Frames over exactly 3 s of the program's clock.
    const double Frames = double(Figures.Frames) * std::chrono::duration<double>(kSpan).count() / Figures.WallSeconds;
    RecordProperty("frames", std::to_string(Figures.Frames));
    std::printf("%s: %llu frames in %.2f s, %.3f of a core\n", Name.c_str(), Figures.Frames, Figures.WallSeconds,
                Figures.CpuPerCore());
    if (tarvik_test::AnimatingWindows().count(Name)) {
        EXPECT_LE(Frames, kMostAnimatingFrames) << Name << " is drawn no faster than the display shows";
        // However slowly a loaded machine draws them: frames keep coming with no input.
        EXPECT_TRUE(Figures.Frames >= kAnimatingFrames || Run.WaitForFrames(kAnimatingFrames))
            << Name << " animates: it is drawn without input";
    } else {
        if (bField) {
            EXPECT_TRUE(Figures.Frames >= kBlinkFrames || Run.WaitForFrames(kBlinkFrames))
                << Name << ": the field clicked at " << FieldX << ", " << FieldY << " shows a blinking caret";
        }
        // The count is read when the loop next wakes, which may stretch the span a little.
        const unsigned long long Still = Name == "Quadrix" ? kMostQuadrixFrames : kMostStillFrames;
        const auto Most = (unsigned long long)std::ceil(double(Still) * Figures.WallSeconds /
                                                        std::chrono::duration<double>(kSpan).count());
        EXPECT_LE(Figures.Frames, std::max(Most, Still))
            << Name << " drew " << Figures.Frames << " frames in " << Figures.WallSeconds
            << " s with nothing changing";
    }
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

// Filled states: a window with real content left alone is as still as an empty one.
TEST(idle_frames_filled, LobbyRoomOfSixteenPlayers)
{
    tarvik_test::DesktopSandbox Sandbox{"tarvik-idle-room", tarvik_test::BuildPath("artifacts")};
    ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
    tarvik_test::LobbyRoomSession Room;
    std::string Error;
    ASSERT_TRUE(Room.Start(16, &Error)) << Error;
    Room.WriteSettings(Sandbox.Dir / "home");
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--windows", "Vantrel", "--window-size",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH)});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    // Every line of the room sent and taken in: the last chat line is logged.
    ASSERT_TRUE(Room.Server.Finish(&Error)) << Error << "\n" << Run.Output();
    ASSERT_TRUE(Run.WaitFor("line 6 of the room's chat", 30s)) << Run.Output();
    const tarvik_test::IdleFigures Figures = Run.MeasureIdle(kSettle, kSpan);
    ASSERT_TRUE(Figures.Error.empty()) << Figures.Error << "\n" << Run.Output();
    std::printf("Vantrel room of 16: %llu frames in %.2f s, %.3f of a core\n", Figures.Frames, Figures.WallSeconds,
                Figures.CpuPerCore());
    EXPECT_LE(Figures.Frames, kMostStillFrames) << "the room drew with nothing changing";
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

// DIDuro with a playlist of 500 tracks, stopped: as it opens, after its first track played
// and was stopped, and after a restart that brings the deck back as it was.
TEST(idle_frames_deck, FilledPlaylistStoppedIsStill)
{
    tarvik_test::DesktopSandbox Sandbox{"tarvik-idle-deck", tarvik_test::BuildPath("artifacts")};
    ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
    std::string Error;
    tarvik_test::PipeWirePeer Peer;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    ASSERT_TRUE(tarvik_test::FillDeckPlaylist(Sandbox.Dir.Path(), 500, Error)) << Error;
    const auto Still = [](const tarvik_test::DesktopRun& Run, const char* When) {
        const tarvik_test::IdleFigures Figures = Run.MeasureIdle(kSettle, kSpan);
        ASSERT_TRUE(Figures.Error.empty()) << Figures.Error << "\n" << Run.Output();
        std::printf("DIDuro filled, %s: %llu frames in %.2f s, %.3f of a core\n", When, Figures.Frames,
                    Figures.WallSeconds, Figures.CpuPerCore());
        EXPECT_LE(Figures.Frames, kMostStillFrames) << "DIDuro with 500 tracks " << When;
    };
    const std::vector<std::string> Args = {"--windows", "DIDuro", "--window-size", "1280x800"};
    {
        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log", Args);
        const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok() && Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();
        Still(Run, "as it opens");
        EXPECT_TRUE(Window.TryShot("idle-deck-filled"));
        // Rows sit at theme-dependent heights: double-clicks walk down until one plays.
        bool bPlaying = false;
        for (int Y = 218; Y <= 262 && !bPlaying; Y += 6)
            bPlaying = Window.Xdotool("mousemove --window " + Window.Id() + " 200 " + std::to_string(Y) +
                                      " click --repeat 2 --delay 80 1") &&
                       Run.WaitFor("DIDuro: Playing: ", 500ms);
        ASSERT_TRUE(bPlaying) << Run.Output();
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(Window.Key("XF86AudioStop"));
        ASSERT_TRUE(Run.WaitFor("DIDuro: Stopped.", 20s)) << Run.Output();
        Still(Run, "after play and stop");
        ASSERT_EQ(Run.Stop(), 0) << Run.Output();
    }
    tarvik_test::DesktopRun Again(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "again.log", Args);
    ASSERT_TRUE(Again.WaitFor("DIDuro: DIDuro ready.")) << Again.Output();
    Still(Again, "after a restart");
    EXPECT_EQ(Again.Stop(), 0) << Again.Output();
}

INSTANTIATE_TEST_SUITE_P(registry, idle_frames, testing::ValuesIn(tarvik_test::WindowProbe::RegisteredNames()),
                         TestName);

// Windows in a state a person leaves them in (idle_states.h): still, nothing blinks, so
// not even a caret's two frames a second (six in the span) are drawn; a late frame from
// before the span may be.
constexpr unsigned long long kMostRestingFrames = 2;

class idle_states : public testing::TestWithParam<tarvik_test::IdleState>
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-idle-states", tarvik_test::BuildPath("artifacts")};
};

TEST_P(idle_states, State)
{
    const tarvik_test::IdleState& State = GetParam();
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--windows", State.Window, "--window-size",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH)});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    ASSERT_TRUE(tarvik_test::EnterIdleState(State, Run, kScreenW, kScreenH)) << State.Label << "\n" << Run.Output();
    const tarvik_test::IdleFigures Figures = Run.MeasureIdle(kSettle, kSpan);
    ASSERT_TRUE(Figures.Error.empty()) << Figures.Error << "\n" << Run.Output();
    std::printf("%s: %llu frames in %.2f s, %.3f of a core\n", State.Label, Figures.Frames, Figures.WallSeconds,
                Figures.CpuPerCore());
    EXPECT_LE(Figures.Frames, kMostRestingFrames) << State.Label << " drew " << Figures.Frames << " frames in "
                                                << Figures.WallSeconds << " s with nothing changing";
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

INSTANTIATE_TEST_SUITE_P(states, idle_states, testing::ValuesIn(tarvik_test::IdleStates()),
                         [](const testing::TestParamInfo<tarvik_test::IdleState>& Info) {
                             return TestName({Info.param.Label, Info.index});
                         });

} // namespace
