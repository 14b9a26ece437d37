// The dialog as its host shows it: a window of its own with a fixed id, owned by the shell's
// window owner and drawn by GLRend into an SDL window on the test display. The shot is saved
// for review; then xdotool types a file's path into the location field and presses Return,
// and the host receives that path while the window hides itself.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/core.h"
#include "core/mouse.h"
#include "dialog_env.h"
#include "display.h"
#include "platform/sdl_compat.h"
#include "png_file.h"
#include "shell/desktop_loop.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "surface_core.h"
#include "temp_dir.h"
#include "text/gltheme.h"
#include "text_env.h"
#include "ui/glwindow.h"
#include "x11_screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kHostWindowId = 7105;
constexpr int kWidth = 1200, kHeight = 800;
constexpr const char* kSurfaceTitle = "tarvik file dialog test";

} // namespace

TEST(screenshot, HostedDialogShowsAFolderAndTakesATypedPath)
{
    tarvik_test::TempDir Dir{"file-dialog-shot"};
    const std::string Fixture = fs::canonical(Dir.Path()).string() + "/music";
    fs::create_directories(Fixture + "/albums");
    fs::create_directories(Fixture + "/singles");
    for (const char* Name : {"intro.ogg", "theme.ogg", "notes.txt", "cover.png"})
        std::ofstream(Fixture + "/" + Name) << std::string(2048, 'x');
    const std::string Chosen = Fixture + "/theme.ogg";
    tarvik_test::ScopedEnv Home("HOME", Dir.Path());

    // An Xvfb of its own: on the runner's shared server another test's window can lie on top of
    // this one, hiding it from the screenshot and taking the pointer's or the keys' input.
    tarvik_test::ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
    text_test::AssetsRoot Assets;
    tarvik_test::SurfaceCore Desk;
    const std::string Error = Desk.Open(kSurfaceTitle, kWidth, kHeight);
    ASSERT_TRUE(Error.empty()) << Error;

    // The host as the video tiling window keeps it: its own window, a fixed id, the three
    // signals, OpenAtPath each time it shows the dialog.
    GLWindow* Host = Desk.App.EmplaceWindow<GLWindow>(kHostWindowId, 1);
    Host->SetTitle("Open File");
    Host->SetGeometry(-0.95, 0.95, 0.95, -0.95);
    auto* Dialog = Host->EmplaceChild<GLFileDialogPanel>(1, 4200);
    Dialog->SX1 = 0.0, Dialog->SY1 = 0.0, Dialog->SX2 = 1.0, Dialog->SY2 = 1.0;
    ASSERT_NE(Access::Table(*Dialog), nullptr);
    std::vector<std::string> Received, Statuses;
    bool bCancelled = false;
    Dialog->SignalFileChosen.connect([&](const std::string& Path) { Received.push_back(Path); });
    Dialog->SignalCancelled.connect([&] { bCancelled = true; });
    Dialog->SignalStatusChanged.connect([&](const std::string& Text) { Statuses.push_back(Text); });
    Dialog->OpenAtPath(Fixture);
    EXPECT_EQ(Dialog->GetEntries().size(), 6u);
    Host->bVisible = true;
    Desk.App.ActivateWindow(kHostWindowId, true, true, false);

    // The first frame on the screen, then the frame drawn again, read back and kept for people
    // to look at.
    DesktopLoop Loop(Desk.App, Desk.Surface, nullptr);
    Loop.IdleWakeMs = 50;
    Loop.ShouldQuit = [&] { return Loop.FramesDrawn() >= 1; };
    Loop.Run();
    std::vector<tarvik_test::RGBA8> Pixels;
    ASSERT_TRUE(Desk.DrawAndRead(*Host, Pixels));
    fs::create_directories(tarvik_test::BuildPath("artifacts"));
    const std::string Shot = std::string(tarvik_test::BuildPath("artifacts")) + "/file_dialog.png";
    ASSERT_TRUE(tarvik_test::WritePng(Shot, Pixels, Desk.W, Desk.H));
    // Something was drawn: the table's rows and texts give the frame many colours.
    std::set<std::uint32_t> Colours;
    for (const auto& Px : Pixels)
        Colours.insert(std::uint32_t(Px.R) << 16 | std::uint32_t(Px.G) << 8 | Px.B);
    EXPECT_GT(Colours.size(), 20u);

    // The user replaces the location field's text with a file's path and presses Return.
    Desk.App.FocusChildWindow(kHostWindowId, Access::Location(*Dialog));
    Access::Location(*Dialog)->bHasFocus = true;
    std::atomic<bool> bTyped{false};
    std::atomic<int> TypeStatus{-1};
    std::thread Typist([&] {
        const std::string Find = std::string("xdotool search --sync --name '") + kSurfaceTitle + "'";
        const std::string Script = "w=$(" + Find + " | head -n1) && xdotool windowfocus --sync \"$w\" && " +
                                   "xdotool key ctrl+a && xdotool type --delay 20 '" + Chosen + "' && xdotool key Return";
        TypeStatus = tarvik_test::RunShell("timeout 60 sh -c '" + [&] {
            std::string Quoted;
            for (char C : Script)
                Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
            return Quoted;
        }() + "'");
        bTyped = true;
    });
    const auto Deadline = std::chrono::steady_clock::now() + 90s;
    Loop.ShouldQuit = [&] {
        return !Received.empty() || (bTyped && std::chrono::steady_clock::now() > Deadline) ||
               std::chrono::steady_clock::now() > Deadline + 30s;
    };
    Loop.Run();
    Typist.join();
    EXPECT_EQ(TypeStatus.load(), 0);
    EXPECT_EQ(Received, (std::vector<std::string>{Chosen}));
    EXPECT_FALSE(Host->bVisible);
    EXPECT_FALSE(bCancelled);
    ASSERT_FALSE(Statuses.empty());
    EXPECT_EQ(Statuses.back(), "Selected 1 file(s).");
    EXPECT_EQ(Dialog->GetSelectedPath(), Chosen);

    Desk.Close();
}
