// The terminal as a person meets it: tarvik_desktop --windows Terminal on a private Xvfb
// with a temporary home. Typed commands run in bash and show on screen (read back through
// Ctrl+Shift+C and xclip), a middle click pastes the clipboard, a drag selection is copied
// on release, and OSC 52 reaches the clipboard only when the saved window state allows it.
// Screenshots of `ls --color` and of box drawing are kept for people to look at.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "desktop_run.h"
#include "display.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::RunShell;
using tarvik_test::ShellOutput;
using tarvik_test::TempDir;
using Image = tarvik_test::RgbImage;

constexpr int kWidth = 1280, kHeight = 800;
// The view's background, (0.008, 0.01, 0.014) in bytes.
constexpr int kViewBackground[3] = {2, 3, 4};

struct Box
{
    int L, T, R, B;
};

// Bounding box of the view's background; nullopt when it does not show.
std::optional<Box> FindView(const Image& Shot)
{
    Box Out{Shot.Width, Shot.Height, -1, -1};
    int Count = 0;
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            if (std::abs(Px[0] - kViewBackground[0]) <= 1 && std::abs(Px[1] - kViewBackground[1]) <= 1 &&
                std::abs(Px[2] - kViewBackground[2]) <= 1) {
                Out.L = std::min(Out.L, X), Out.T = std::min(Out.T, Y);
                Out.R = std::max(Out.R, X), Out.B = std::max(Out.B, Y);
                ++Count;
            }
        }
    if (Count < 10000)
        return std::nullopt;
    return Out;
}

int PixelsOf(const Image& Shot, const int (&C)[3])
{
    int Count = 0;
    for (size_t i = 0; i + 2 < Shot.Rgb.size(); i += 3)
        Count += std::abs(Shot.Rgb[i] - C[0]) <= 8 && std::abs(Shot.Rgb[i + 1] - C[1]) <= 8 &&
                 std::abs(Shot.Rgb[i + 2] - C[2]) <= 8;
    return Count;
}

std::string Quoted(const std::string& Text)
{
    std::string Out = "'";
    for (char c : Text)
        Out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return Out + "'";
}

class e2e : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
    }

    // Starts the desktop with the terminal in a known place; Osc52 is the saved setting
    // (none: the window state holds no such key).
    void Start(std::optional<bool> Osc52 = std::nullopt)
    {
        SavedWindow Terminal;
        Terminal.Name = "Terminal";
        Terminal.X1 = -0.9, Terminal.Y1 = 0.85, Terminal.X2 = 0.9, Terminal.Y2 = -0.85;
        if (Osc52)
            *Terminal.Extra = nlohmann::json{{"allow_osc52_clipboard", *Osc52}};
        ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-terminal.json", {Terminal}));
        Run.emplace(tarvik_test::BuildPath("desktop"), Dir / ("desktop-" + std::to_string(++Runs) + ".log"),
                    tarvik_test::WindowsArgs("Terminal", kWidth, kHeight));
        Window = tarvik_test::DesktopWindow(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << "no visible window\n" << Run->Output();
        // Keys go to the terminal from here on.
        Window.Xdotool("");
        // The shell is up once a command it was given has run.
        TypeLine("touch " + Quoted(Dir / "ready"));
        ASSERT_TRUE(WaitForFile(Dir / "ready")) << Run->Output();
        const std::optional<Image> Shot = Screenshot("start");
        ASSERT_TRUE(Shot);
        const std::optional<Box> Found = FindView(*Shot);
        ASSERT_TRUE(Found) << "the terminal's view does not show";
        View = *Found;
    }

    void TypeLine(const std::string& Line)
    {
        ASSERT_EQ(RunShell("xdotool type --delay 20 " + Quoted(Line) + " && xdotool key Return"), 0);
    }

    // Runs a command and waits until it has finished (it touches a marker file after it).
    void RunCommand(const std::string& Command)
    {
        const std::string Marker = Dir / ("done-" + std::to_string(++Commands));
        TypeLine(Command + "; touch " + Quoted(Marker));
        ASSERT_TRUE(WaitForFile(Marker)) << Command;
    }

    static bool WaitForFile(const std::string& Path, std::chrono::seconds Limit = 60s)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < End) {
            if (std::filesystem::exists(Path))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    static std::string Clipboard() { return ShellOutput("xclip -o -selection clipboard 2>/dev/null"); }

    // Waits until the clipboard holds a text containing Needle; the last text read.
    static std::string WaitForClipboard(const std::string& Needle, std::chrono::seconds Limit = 30s)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        std::string Text;
        while (std::chrono::steady_clock::now() < End) {
            Text = Clipboard();
            if (Text.find(Needle) != std::string::npos)
                return Text;
            std::this_thread::sleep_for(100ms);
        }
        return Text;
    }

    static void SetClipboard(const std::string& Text)
    {
        // xclip stays in the background as the owner until another client takes over.
        ASSERT_EQ(RunShell("printf %s " + Quoted(Text) + " | xclip -i -selection clipboard"), 0);
        ASSERT_EQ(WaitForClipboard(Text), Text);
    }

    // The screen's text, copied with Ctrl+Shift+C.
    std::string ScreenText(const std::string& Needle)
    {
        ShellOutput("xdotool key ctrl+shift+c");
        return WaitForClipboard(Needle);
    }

    // Screenshots until one shows at least 30 pixels in the colour (the output drawn), then
    // keeps it as build/test-artifacts/<Name>.png; the last one taken.
    std::optional<Image> ShotShowing(const std::string& Name, const int (&Colour)[3])
    {
        const auto End = std::chrono::steady_clock::now() + 30s;
        std::optional<Image> Shot;
        do {
            Shot = Screenshot(Name);
            if (Shot && PixelsOf(*Shot, Colour) >= 30)
                break;
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < End);
        Screenshot(Name, true);
        return Shot;
    }

    std::optional<Image> Screenshot(const std::string& Name, bool Keep = false)
    {
        std::optional<Image> Shot = Window.TryShot(Name);
        if (Shot && Keep)
            Window.KeepPng(Name, Name);
        return Shot;
    }

    tarvik_test::DesktopSandbox Sandbox{"term-e2e", tarvik_test::BuildPath("artifacts")};
    const TempDir& Dir = Sandbox.Dir;
    std::optional<DesktopRun> Run;
    tarvik_test::DesktopWindow Window{"", Dir};
    Box View{};
    int Commands = 0;
    int Runs = 0;
};

TEST_F(e2e, TypedCommandShowsItsOutput)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    RunCommand("clear; echo h''i");
    const std::string Screen = ScreenText("hi\n");
    EXPECT_EQ(Screen.rfind("hi\n", 0), 0u) << Screen;
    EXPECT_EQ(Run->Stop(), 0) << Run->Output();
}

TEST_F(e2e, MiddleClickPastesAndADragSelectionIsCopied)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    SetClipboard("echo pasted-$((6*7))");
    ASSERT_TRUE(Window.Click((View.L + View.R) / 2, (View.T + View.B) / 2, 2));
    const std::string Marker = Dir / "pasted";
    TypeLine(" ; touch " + Quoted(Marker));
    ASSERT_TRUE(WaitForFile(Marker)) << "the pasted command did not run";
    EXPECT_NE(ScreenText("pasted-42").find("pasted-42"), std::string::npos);

    // Row 0 after clear holds "dragme"; drag across it and well past its end (the text starts
    // a few pixels right of the view's edge).
    RunCommand("clear; echo drag''me");
    const int Y = View.T + 12;
    ASSERT_TRUE(Window.Drag(View.L + 10, Y, View.L + 400, Y));
    EXPECT_EQ(WaitForClipboard("dragme"), "dragme");
    EXPECT_EQ(Run->Stop(), 0) << Run->Output();
}

TEST_F(e2e, Osc52WritesTheClipboardOnlyWhenTheSavedStateAllowsIt)
{
    for (const bool Allowed : {false, true}) {
        SCOPED_TRACE(Allowed ? "allowed" : "off by default");
        if (Allowed)
            ASSERT_NO_FATAL_FAILURE(Start(true));
        else
            ASSERT_NO_FATAL_FAILURE(Start());
        SetClipboard("before");
        RunCommand("printf '\\e]52;c;aGk=\\a'");
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(Clipboard(), Allowed ? "hi" : "before");
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
        // The window state written on exit keeps the setting.
        std::vector<SavedWindow> Saved;
        ASSERT_TRUE(ParseWindowState(
            tarvik_test::ReadFile(Dir / "runtime/state/window-state-session-terminal.json"), Saved, nullptr, nullptr));
        ASSERT_EQ(Saved.size(), 1u);
        ASSERT_TRUE(Saved[0].Extra->is_object());
        EXPECT_EQ(Saved[0].Extra->value("allow_osc52_clipboard", !Allowed), Allowed);
        Run.reset();
    }
}

TEST_F(e2e, ColouredListingAndBoxDrawingScreenshots)
{
    namespace fs = std::filesystem;
    const fs::path Listing = Dir / "listing";
    fs::create_directories(Listing / "folder");
    fs::create_directories(Listing / "shared");
    fs::permissions(Listing / "shared", fs::perms::all | fs::perms::sticky_bit);
    for (const char* Name : {"notes.txt", "photo.png", "archive.tar.gz", "song.ogg", "video.mkv", "run.sh"})
        std::ofstream(Listing / Name) << Name;
    fs::permissions(Listing / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink("notes.txt", Listing / "link");
    fs::create_symlink("missing", Listing / "broken");
    ASSERT_EQ(RunShell("mkfifo " + Quoted(Listing / "pipe")), 0);

    ASSERT_NO_FATAL_FAILURE(Start());
    RunCommand("clear; cd " + Quoted(Listing) + " && ls --color -l");
    // Folders in bold blue: the bright blue of the palette.
    const int BrightBlue[3] = {107, 158, 255};
    std::optional<Image> Shot = ShotShowing("terminal-ls", BrightBlue);
    ASSERT_TRUE(Shot);
    EXPECT_GE(PixelsOf(*Shot, BrightBlue), 30) << "the folder's name";
    EXPECT_GT(tarvik_test::DistinctColours(*Shot), 16u);

    RunCommand("clear; printf '\\e(0lqqqqwqqqqk\\nx    x    x\\ntqqqqnqqqqu\\nx    x    x\\nmqqqqvqqqqj\\e(B\\n'; "
               "printf '\\e[1;33m\\u250f\\u2501\\u2501\\u2513 \\e[36m\\u256d\\u2500\\u2500\\u256e\\e[m\\n'; "
               "printf '\\e[1;33m\\u2517\\u2501\\u2501\\u251b \\e[36m\\u2570\\u2500\\u2500\\u256f\\e[m\\n'");
    // The heavy box in bold yellow (glyphs), the rounded one in bold cyan (lines).
    const int BrightYellow[3] = {255, 224, 77}, BrightCyan[3] = {107, 255, 255};
    Shot = ShotShowing("terminal-box", BrightYellow);
    ASSERT_TRUE(Shot);
    EXPECT_GE(PixelsOf(*Shot, BrightYellow), 30);
    EXPECT_GE(PixelsOf(*Shot, BrightCyan), 100);
    EXPECT_GT(tarvik_test::DistinctColours(*Shot), 16u);
    EXPECT_EQ(Run->Stop(), 0) << Run->Output();
}

} // namespace
