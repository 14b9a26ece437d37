// The "Media Bin" window as a person meets it: tarvik_desktop --windows "Media Bin,Video" on a
// private Xvfb. A folder typed into the path input seeds "Open...", whose file dialog lists
// the folder; the file chosen there comes back into the path input, "Add Path" lists it, and
// a double click on its row opens it in the video window, which then shows its magenta
// picture. SIGTERM ends the desktop with status 0 and a restart brings the bin back.
// Screenshots are kept under build/test-artifacts (media_bin.png shows the listed row).
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kBinScreenW = 1024, kBinScreenH = 640;

// Pixel spots on the 1024 x 640 screen. The bin lies where its saved placement puts it, its
// rows at their fixed heights; the dialog opens centred over the whole screen.
struct BinSpot
{
    int X, Y;
};
constexpr BinSpot kPathInput{280, 151}, kBrowseButton{518, 151}, kAddPathButton{75, 189};
constexpr BinSpot kBinFirstRow{90, 266};
constexpr int kBinRowTop = 254, kBinRowBottom = 279, kBinLeft = 26, kBinRight = 578;
constexpr BinSpot kDialogFirstRow{150, 246}, kDialogOpenButton{736, 170};

int CountBinPixels(const Image& Shot, int Left, int Top, int Right, int Bottom, bool (*Test)(const unsigned char*))
{
    int Count = 0;
    for (int Y = std::max(Top, 0); Y <= std::min(Bottom, Shot.Height - 1); ++Y)
        for (int X = std::max(Left, 0); X <= std::min(Right, Shot.Width - 1); ++X)
            Count += Test(&Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3]);
    return Count;
}

bool IsBinText(const unsigned char* Px)
{
    return Px[0] > 170 && Px[1] > 170 && Px[2] > 170;
}

bool IsBinMagenta(const unsigned char* Px)
{
    return Px[0] > 220 && Px[1] < 40 && Px[2] > 220;
}

class media_bin : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    std::optional<Image> Shot(const std::string& Name) { return Window.TryShot(Name); }
    template <typename Fn>
    std::optional<Image> ShotUntil(const std::string& Name, Fn Condition, std::chrono::seconds Limit = 30s)
    {
        return Window.ShotUntil(Name, Condition, Limit, 200ms);
    }
    // The pointer rests on the spot before and after the click, so the window knows what
    // lies under it from the frames around the press.
    void ClickAt(BinSpot At) { ASSERT_TRUE(Window.Click(At.X, At.Y)); }
    void Type(const std::string& Text) { ASSERT_TRUE(Window.Type(Text)); }
    tarvik_test::DesktopRun Start()
    {
        return tarvik_test::DesktopRun(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                       tarvik_test::WindowsArgs("Media Bin,Video", kBinScreenW, kBinScreenH));
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-media-bin-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::DesktopWindow Window{"", Sandbox.Dir, true};
};

} // namespace

TEST_F(media_bin, BrowseAddLoadAndRestore)
{
    const std::string Folder = Sandbox.Dir / "media";
    std::filesystem::create_directories(Folder);
    const std::string Clip = Folder + "/clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=640x160:r=25:d=3 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip + "'"),
              0);
    // The bin on the left, the video window on the right.
    SavedWindow Bin, Video;
    Bin.Name = "Media Bin";
    Bin.X1 = -0.98, Bin.Y1 = 0.88, Bin.X2 = 0.16, Bin.Y2 = -0.92;
    Video.Name = "Video";
    Video.X1 = 0.2, Video.Y1 = 0.88, Video.X2 = 0.98, Video.Y2 = -0.92;
    const std::string StateFile = Sandbox.Dir / "runtime/state/window-state-session-media-bin-video.json";
    ASSERT_TRUE(SaveWindowStateFile(StateFile, {Bin, Video}));

    {
        tarvik_test::DesktopRun Run = Start();
        Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run.Output();
        ASSERT_TRUE(ShotUntil("media_bin_start", [](const Image& S) {
            return CountBinPixels(S, kBinLeft, 60, kBinRight, 120, IsBinText) > 200;
        }));

        // A folder typed into the path input is where "Open..." starts.
        ClickAt(kPathInput);
        Type(Folder);
        ClickAt(kBrowseButton);
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(Shot("media_bin_dialog"));
        // The dialog lists the folder's one file: it is chosen with a click and "Open".
        ClickAt(kDialogFirstRow);
        ClickAt(kDialogOpenButton);
        ASSERT_TRUE(Run.WaitFor("Media Bin: Selected clip.mkv", 20s)) << Run.Output();

        ClickAt(kAddPathButton);
        ASSERT_TRUE(Run.WaitFor("Media Bin: Added media asset to the project.", 20s)) << Run.Output();
        const std::optional<Image> Listed = ShotUntil("media_bin", [](const Image& S) {
            return CountBinPixels(S, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText) > 150;
        });
        ASSERT_TRUE(Listed);
        EXPECT_GT(CountBinPixels(*Listed, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText), 150)
            << "the row of clip.mkv";
        EXPECT_LT(CountBinPixels(*Listed, kBinLeft, kBinRowBottom + 4, kBinRight, kBinRowBottom + 26, IsBinText), 10)
            << "one row only";

        // A double click on the row loads it. The table times the two presses as it sees them,
        // and a loaded machine may draw the frames between them too slowly; a missed double
        // click only selects the row again, so a person would simply try once more.
        const std::string Loaded = "Media Bin: Loaded clip.mkv into the main video window.";
        for (int Attempt = 0; Attempt < 4 && Run.Output().find(Loaded) == std::string::npos; ++Attempt) {
            ASSERT_EQ(RunShell("xdotool mousemove --window " + Window.Id() + " " + std::to_string(kBinFirstRow.X) + " " +
                               std::to_string(kBinFirstRow.Y) + " sleep 0.4 click --repeat 2 --delay 90 1"),
                      0);
            Run.WaitFor(Loaded, 5s);
        }
        ASSERT_TRUE(Run.WaitFor(Loaded, 20s)) << Run.Output();
        const std::optional<Image> Shown = ShotUntil("media_bin_loaded", [](const Image& S) {
            return CountBinPixels(S, kBinScreenW * 6 / 10, 60, kBinScreenW - 20, kBinScreenH - 40, IsBinMagenta) > 5000;
        });
        ASSERT_TRUE(Shown);
        EXPECT_GT(CountBinPixels(*Shown, kBinScreenW * 6 / 10, 60, kBinScreenW - 20, kBinScreenH - 40, IsBinMagenta), 5000)
            << "the video window shows the clip";
        EXPECT_EQ(CountBinPixels(*Shown, 0, 60, kBinScreenW * 55 / 100, kBinScreenH - 40, IsBinMagenta), 0);

        EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }
    // The bin went into the window's saved state.
    const WindowStateLoadResult Saved = LoadWindowStateFile(StateFile);
    bool bFound = false;
    for (const SavedWindow& Entry : Saved.Windows)
        if (Entry.Name == "Media Bin" && Entry.Extra->is_object())
            bFound = Entry.Extra->value("/media_bin/assets"_json_pointer, nlohmann::json()) ==
                     nlohmann::json::array({Clip});
    EXPECT_TRUE(bFound) << tarvik_test::ReadFile(StateFile);

    // A restart lists the file again, selected as it was left.
    tarvik_test::DesktopRun Again = Start();
    ASSERT_TRUE(Again.WaitFor("first frame after")) << Again.Output();
    ASSERT_TRUE(Again.WaitFor("Media Bin: " + Clip, 20s)) << Again.Output();
    Window = tarvik_test::DesktopWindow(Again.WaitForWindowId(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Again.Output();
    EXPECT_TRUE(ShotUntil("media_bin_restored", [](const Image& S) {
        return CountBinPixels(S, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText) > 150;
    }));
    EXPECT_EQ(Again.Stop(SIGTERM), 0) << Again.Output();
}
