// The login fields as a person edits them: tarvik_desktop with the "Vantrel" window on a
// private Xvfb over a sandboxed HOME whose settings name an old host (nothing listens there)
// and an old user with a password. A click on the Host field and Control+A show the
// selection in the theme's selection colour; the runner's address typed over it, Tab to the
// port, Tab to the user, Control+A and a new name typed over that, Enter: the scripted lobby
// server's runner must see the login of the new name. Where the fields lie comes from the
// same window drawn in this process at the desktop's window size. The picture of the
// selection is kept as build/test-artifacts/lobby-fields-selected.png.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "desktop_run.h"
#include "lobby_runner.h"
#include "lobbyview_fixture.h"
#include "shell/window_state_file.h"
#include "x11_screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using Field = SpringLobbyWindow::LoginField;

constexpr int kFieldsE2eWidth = 1280, kFieldsE2eHeight = 800;
constexpr double kFieldsE2eX1 = -0.9, kFieldsE2eY1 = 0.88, kFieldsE2eX2 = 0.9, kFieldsE2eY2 = -0.92;
// Connections to another loopback address are refused at once: the start's own connection
// ends quickly.
const char* const kOldHost = "127.0.0.9";
const char* const kOldUser = "old-name";

const std::string kFieldsE2eTranscript = R"(S: TASSERVER 0.38 * 8201 0
C: LOGIN bob *
S: ACCEPTED bob
C: MYSTATUS 0
C: JOIN main
C: CHANNELS
)";

class fields_e2e : public lobbyview_test::LobbyViewGLTest
{
protected:
    // The box of Which on the login page of the window at the desktop's size, in pixels.
    tarvik_test::PixelBox MeasureField(Field Which)
    {
        SpringLobbyWindow& W = *Window;
        W.Settings.ServerHost = W.State.ServerHost = kOldHost;
        W.Settings.Username = W.State.Username = kOldUser;
        W.SetActiveTab(0);
        Screen.Width = kFieldsE2eWidth;
        Screen.Height = kFieldsE2eHeight;
        W.SetGeometry(kFieldsE2eX1, kFieldsE2eY1, kFieldsE2eX2, kFieldsE2eY2);
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        W.GetChildRectScaling(View, X1, Y1, X2, Y2);
        Draw(X1, Y1, X2, Y2);
        for (const lobbyview_test::Hit& H : HitsOf(lobbyview_test::Action::LoginField))
            if (H.Value == static_cast<int>(Which))
                return tarvik_test::NdcToPixels(H.X1, H.YTop, H.X2, H.YBottom, kFieldsE2eWidth, kFieldsE2eHeight);
        ADD_FAILURE() << "no box of field " << static_cast<int>(Which);
        return {};
    }
};

int SelectionPixels(const tarvik_test::RgbImage& Shot, const tarvik_test::PixelBox& Box)
{
    const lobbyview_test::SelectionRgb Sel = lobbyview_test::FieldSelectionRgb();
    return tarvik_test::ColourPixels(Shot, Box, Sel.R, Sel.G, Sel.B, 6);
}

TEST_F(fields_e2e, TextTypedOverASelectionIsWhatTheLobbyLogsInWith)
{
    const tarvik_test::PixelBox Host = MeasureField(Field::Host);
    if (HasFatalFailure())
        return;
    ASSERT_GT(Host.Bottom - Host.Top, 8);

    tarvik_test::DesktopSandbox Box("lobby-fields-e2e", tarvik_test::BuildPath("artifacts"));
    ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText();
    const tarvik_test::TempDir& Dir = Box.Dir;
    SavedWindow Entry;
    Entry.Name = "Vantrel";
    Entry.X1 = kFieldsE2eX1, Entry.Y1 = kFieldsE2eY1, Entry.X2 = kFieldsE2eX2, Entry.Y2 = kFieldsE2eY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-vantrel.json", {Entry}));

    const std::string TranscriptPath = Dir / "transcript.txt";
    std::ofstream(TranscriptPath) << kFieldsE2eTranscript;
    const std::string RunnerOut = Dir / "runner.out";
    lobbyview_test::LobbyRunner Runner(TranscriptPath, RunnerOut);
    ASSERT_GT(Runner.Pid, 0);
    const int Port = Runner.WaitForPort();
    ASSERT_GT(Port, 0) << ReadFile(RunnerOut);
    const fs::path Settings = fs::path(Dir / "home") / ".config" / "tarvik" / "vantrel.json";
    fs::create_directories(Settings.parent_path());
    nlohmann::json Root;
    Root["server_host"] = kOldHost;
    Root["server_port"] = Port;
    Root["username"] = kOldUser;
    Root["password"] = "secret";
    Root["map_mirror_url"] = "";
    std::ofstream(Settings) << Root.dump();

    const std::string Output = Dir / "desktop.out";
    tarvik_test::DesktopRun Desktop(
        tarvik_test::BuildPath("desktop"), Output,
        tarvik_test::WindowsArgs("Vantrel", kFieldsE2eWidth, kFieldsE2eHeight));
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir, true);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);

    // Clicked, the field has its caret and nothing selected; Control+A selects the old host.
    // The picture is taken once two frames begun after the click are drawn, which took it in.
    ASSERT_TRUE(Window.Click(Host.Left + 12, Host.CentreY()));
    ASSERT_TRUE(Desktop.WaitForFrames(2)) << ReadFile(Output);
    const tarvik_test::RgbImage Entered = Window.Shot("lobby-fields-entered");
    ASSERT_TRUE(Window.Key("ctrl+a"));
    const std::optional<tarvik_test::RgbImage> Selected = Window.ShotUntil(
        "lobby-fields-selected", [&](const tarvik_test::RgbImage& Shot) { return SelectionPixels(Shot, Host) > 150; });
    ASSERT_TRUE(Selected);
    EXPECT_LT(SelectionPixels(Entered, Host), 20) << "nothing was selected before Control+A";
    EXPECT_GT(SelectionPixels(*Selected, Host), 150) << "the selection is drawn";

    // Typed over: the new host, then by Tab over the port to the user, whose old name goes
    // the same way. Enter connects with what the fields show.
    ASSERT_TRUE(Window.Type("127.0.0.1"));
    ASSERT_TRUE(Window.Key("Tab"));
    ASSERT_TRUE(Window.Key("Tab"));
    ASSERT_TRUE(Window.Key("ctrl+a"));
    ASSERT_TRUE(Window.Type("bob"));
    ASSERT_TRUE(Window.Key("Return"));
    EXPECT_TRUE(Desktop.WaitFor("ACCEPTED bob", 30s)) << ReadFile(Output) << ReadFile(RunnerOut);

    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
    // The client closed the connection: the runner reports its transcript.
    EXPECT_EQ(Runner.Wait(20s), 0) << ReadFile(RunnerOut);
}

} // namespace
