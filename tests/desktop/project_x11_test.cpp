// The desktop project as a person meets it on a private 1280 x 800 Xvfb: a Clip List of 21
// clips and a Media Bin of 5 files, both brought by an older window-state file that kept them
// in the windows' own state (read into the project at the start). Each window closed with its
// title bar's close control and opened again from the window menu shows its list; after a
// quit, a start with another --windows set (a window session of its own) shows both lists in
// the windows opened from the menu. Whatever order of window sets starts from that file (its
// own set first, last, or after two others), the lists are taken once and none is lost.
// Screenshots go to build/test-artifacts (project_*.png).
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "core/core.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "window_probe.h"
#include "x11_screenshot.h"

// A namespace of its own: the folder's tests build as one unit.
namespace project_e2e {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using json = nlohmann::json;
using tarvik_test::PixelBox;

constexpr int kProjectScreenW = 1280, kProjectScreenH = 800;
constexpr size_t kClips = 21, kAssets = 5;

// NDC rectangles: where the older file put the two windows, side by side, and where a window
// opened without a saved place stands (centred at the size it asks for).
struct Rect
{
    double X1, Y1, X2, Y2;
};
constexpr Rect kListSaved{-0.98, 0.85, -0.02, -0.85}, kBinSaved{0.02, 0.85, 0.98, -0.85};
constexpr Rect kListCentred{-1.0 + 2.0 * 210 / kProjectScreenW, 1.0 - 2.0 * 80 / kProjectScreenH, 1.0 - 2.0 * 210 / kProjectScreenW,
                            -1.0 + 2.0 * 80 / kProjectScreenH};
constexpr Rect kBinCentred{-1.0 + 2.0 * 150 / kProjectScreenW, 1.0 - 2.0 * 90 / kProjectScreenH, 1.0 - 2.0 * 150 / kProjectScreenW,
                           -1.0 + 2.0 * 90 / kProjectScreenH};

PixelBox Pixels(const Rect& R)
{
    return tarvik_test::NdcToPixels(R.X1, R.Y1, R.X2, R.Y2, kProjectScreenW, kProjectScreenH);
}

// The centre of a window's close control, from the window model itself.
std::pair<int, int> CloseControl(const Rect& R)
{
    CoreSDL Screen{kProjectScreenW, kProjectScreenH};
    Core Root;
    Root.pCoreSDL = &Screen;
    p = &Root;
    GLWindow Model;
    Model.X1 = R.X1, Model.Y1 = R.Y1, Model.X2 = R.X2, Model.Y2 = R.Y2;
    double L = 0, T = 0, Rt = 0, B = 0;
    const bool bHas = Model.GetTitleBarControlRect(GLWindow::TitleBarControlClose, L, T, Rt, B);
    p = nullptr;
    EXPECT_TRUE(bHas);
    return {int((L + Rt + 2.0) / 4.0 * kProjectScreenW), int((2.0 - T - B) / 4.0 * kProjectScreenH)};
}

// Bright text pixels (the theme's primary text is near white) in a box.
int TextPixels(const Image& Shot, const PixelBox& Box)
{
    int Count = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Shot.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Shot.Width); ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            Count += Px[0] > 170 && Px[1] > 170 && Px[2] > 170;
        }
    return Count;
}

// Parts of each window laid out in Window, from its edges: the Clip List's first rows below
// its name row and buttons, and its table's scroll bar; the Media Bin's first column from
// above its header to below its fifth row.
PixelBox ClipRows(const Rect& Window)
{
    const PixelBox W = Pixels(Window);
    return {W.Left + 20, W.Top + 24 + 295, W.Right - 20, W.Top + 24 + 445};
}
PixelBox ClipScrollBar(const Rect& Window)
{
    const PixelBox W = Pixels(Window);
    return {W.Right - 26, W.Top + 268, W.Right - 12, W.Bottom - 110};
}
PixelBox BinNames(const Rect& Window)
{
    const PixelBox W = Pixels(Window);
    // The header and a little more than five rows: the status below the table wraps to as many
    // lines as its text needs, which moves the table's bottom edge.
    return {W.Left + 12, W.Top + 185, W.Left + 100, std::min(W.Bottom - 140, W.Top + 185 + 215)};
}

// Lines of text in a box, top to bottom: runs of pixel rows holding text.
int TextLines(const Image& Shot, const PixelBox& Box)
{
    int Lines = 0;
    bool bInLine = false;
    for (int Y = Box.Top; Y < Box.Bottom; ++Y) {
        const bool bText = TextPixels(Shot, {Box.Left, Y, Box.Right, Y + 1}) >= 2;
        Lines += bText && !bInLine;
        bInLine = bText;
    }
    return Lines;
}

// The scroll bar's thumb (the theme's bright blue) over the height of its box: the share of
// the table's rows that show.
double ThumbShare(const Image& Shot, const PixelBox& Box)
{
    int Rows = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Shot.Height); ++Y) {
        int Blue = 0;
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Shot.Width); ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            Blue += Px[2] > 180 && Px[2] > Px[0] + 80 && Px[1] > 100;
        }
        Rows += Blue >= 3;
    }
    return double(Rows) / double(std::max(Box.Bottom - Box.Top, 1));
}

class project : public tarvik_test::DesktopTest
{
protected:
    project() : DesktopTest("tarvik-project-e2e") {}

    std::string StateDir() const { return Dir / "runtime/state"; }
    std::string ProjectFile() const { return Dir / "runtime/desktop-project.json"; }

    // The list a window-state file keeps in the window's own state; null when none.
    static json SavedList(const std::string& StateFile, const std::string& Name, const char* StateKey,
                          const char* ListKey)
    {
        const WindowStateLoadResult Loaded = LoadWindowStateFile(StateFile);
        std::vector<SavedWindow> All = Loaded.Windows;
        All.insert(All.end(), Loaded.Closed.begin(), Loaded.Closed.end());
        for (const SavedWindow& Entry : All)
            if (Entry.Name == Name)
                return Entry.Extra->value(json::json_pointer(std::string("/") + StateKey + "/" + ListKey), json());
        return json();
    }
    json ProjectList(const std::string& Name, const char* ListKey) const
    {
        const json Root = json::parse(tarvik_test::ReadFile(ProjectFile()), nullptr, false);
        return Root.is_object() ? Root.value(json::json_pointer("/" + Name + "/" + ListKey), json()) : json();
    }

    // Picks Name in the window menu, opened with Super+Space and the pointer away from it.
    static void OpenFromMenu(const tarvik_test::DesktopRun& Run, const tarvik_test::DesktopWindow& Window,
                             const std::string& Name)
    {
        const std::string Keys = tarvik_test::WindowProbe::WindowMenuKeys(Name);
        ASSERT_FALSE(Keys.empty()) << Name;
        const size_t Opened = Count(Run.Output(), "window menu open (");
        const size_t Picked = Count(Run.Output(), "window menu picked '" + Name + "'");
        ASSERT_TRUE(Window.MoveTo(kProjectScreenW - 4, kProjectScreenH / 2));
        ASSERT_TRUE(Window.Key("super+space"));
        ASSERT_TRUE(Until([&] { return Count(Run.Output(), "window menu open (") > Opened; })) << Run.Output();
        ASSERT_TRUE(Window.Xdotool("key --clearmodifiers --delay 60" + Keys));
        ASSERT_TRUE(Until([&] { return Count(Run.Output(), "window menu picked '" + Name + "'") > Picked; }))
            << Run.Output();
    }
    static size_t Count(const std::string& Text, const std::string& Part)
    {
        size_t N = 0;
        for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
            ++N;
        return N;
    }
    template <typename Fn>
    static bool Until(Fn Done)
    {
        for (const auto End = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < End;
             std::this_thread::sleep_for(100ms))
            if (Done())
                return true;
        return false;
    }

    // Pictures until the Clip List standing at Where shows its rows, the last one kept as Png:
    // a full table whose scroll bar's thumb is as short as 21 clips make it (6 of them show).
    static void ExpectClips(const tarvik_test::DesktopWindow& Window, const Rect& Where, const std::string& Png)
    {
        // The thumb may follow the rows a frame later.
        const std::optional<Image> Shot = Window.ShotUntil(
            Png,
            [&](const Image& S) {
                const double Share = ThumbShare(S, ClipScrollBar(Where));
                return TextPixels(S, ClipRows(Where)) > 400 && Share > 0.1 && Share < 0.4;
            },
            60s, 200ms);
        ASSERT_TRUE(Shot) << Png;
        Window.KeepPng(Png, Png);
        EXPECT_GT(TextPixels(*Shot, ClipRows(Where)), 400) << Png << ": the table shows no rows";
        const double Share = ThumbShare(*Shot, ClipScrollBar(Where));
        EXPECT_GT(Share, 0.1) << Png;
        EXPECT_LT(Share, 0.4) << Png << ": fewer clips than 21";
    }
    // The same for the Media Bin: its header and a line for each of its 5 files.
    static void ExpectAssets(const tarvik_test::DesktopWindow& Window, const Rect& Where, const std::string& Png)
    {
        const std::optional<Image> Shot = Window.ShotUntil(
            Png, [&](const Image& S) { return TextLines(S, BinNames(Where)) == int(kAssets) + 1; }, 60s, 200ms);
        ASSERT_TRUE(Shot) << Png;
        Window.KeepPng(Png, Png);
        EXPECT_EQ(TextLines(*Shot, BinNames(Where)), int(kAssets) + 1) << Png;
    }

    // The older run: 21 clips of one video and 5 copies of it in the bin, kept only in the
    // windows' own state in the file of the set "Clip List,Media Bin", side by side; no
    // project yet. The bin's paths, as that file keeps them.
    json WriteOlderRun() const
    {
        const std::string Video = Dir / "take.mkv";
        if (!std::filesystem::exists(Video))
            EXPECT_EQ(tarvik_test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=160x90:r=25:d=2 "
                                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Video + "'"),
                      0);
        json Clips = json::array(), Assets = json::array();
        for (size_t Index = 0; Index < kClips; ++Index)
            Clips.push_back({{"name", "Take " + std::to_string(Index + 1)},
                             {"source_path", Video},
                             {"start_sec", 0.05 * double(Index)},
                             {"end_sec", 0.05 * double(Index) + 0.5}});
        for (size_t Index = 0; Index < kAssets; ++Index) {
            const std::string Copy = Dir / ("asset-" + std::to_string(Index + 1) + ".mkv");
            std::filesystem::copy_file(Video, Copy, std::filesystem::copy_options::overwrite_existing);
            Assets.push_back(Copy);
        }
        SavedWindow List, Bin;
        List.Name = "Clip List";
        List.X1 = kListSaved.X1, List.Y1 = kListSaved.Y1, List.X2 = kListSaved.X2, List.Y2 = kListSaved.Y2;
        *List.Extra = {{"clip_list", {{"clips", Clips}}}};
        Bin.Name = "Media Bin";
        Bin.X1 = kBinSaved.X1, Bin.Y1 = kBinSaved.Y1, Bin.X2 = kBinSaved.X2, Bin.Y2 = kBinSaved.Y2;
        *Bin.Extra = {{"media_bin", {{"assets", Assets}}}};
        EXPECT_TRUE(SaveWindowStateFile(OlderSetFile(), {List, Bin}));
        EXPECT_FALSE(std::filesystem::exists(ProjectFile()));
        return Assets;
    }
    std::string OlderSetFile() const { return StateDir() + "/window-state-session-clip-list-media-bin.json"; }
};

} // namespace project_e2e

using project_e2e::project;

TEST_F(project, ClipsAndAssetsSurviveClosingTheirWindowsAndAnotherWindowSet)
{
    using namespace project_e2e;
    const json Assets = WriteOlderRun();
    const std::string FirstSet = OlderSetFile();

    {
        auto Run = StartDesktop(tarvik_test::WindowsArgs("Clip List,Media Bin", kProjectScreenW, kProjectScreenH));
        const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        ExpectClips(Window, kListSaved, "project_start");
        ExpectAssets(Window, kBinSaved, "project_start_bin");
        EXPECT_EQ(ProjectList("Clip List", "clips").size(), kClips) << "the older file's clips joined the project";
        EXPECT_EQ(ProjectList("Media Bin", "assets"), Assets);

        // Each window closed with its close control, then picked in the window menu: it opens
        // where it was closed, with its whole list.
        const auto [ListCloseX, ListCloseY] = CloseControl(kListSaved);
        ASSERT_TRUE(Window.Click(ListCloseX, ListCloseY));
        const std::optional<Image> Closed = Window.ShotUntil(
            "project_list_closed", [&](const Image& S) { return TextPixels(S, ClipRows(kListSaved)) < 50; }, 20s);
        ASSERT_TRUE(Closed);
        EXPECT_LT(TextPixels(*Closed, ClipRows(kListSaved)), 50) << "the close control took the Clip List away";
        EXPECT_EQ(ProjectList("Clip List", "clips").size(), kClips) << "closing kept the clips";
        OpenFromMenu(*Run, Window, "Clip List");
        ExpectClips(Window, kListSaved, "project_list_reopened");

        const auto [BinCloseX, BinCloseY] = CloseControl(kBinSaved);
        ASSERT_TRUE(Window.Click(BinCloseX, BinCloseY));
        EXPECT_EQ(ProjectList("Media Bin", "assets"), Assets) << "closing kept the bin";
        OpenFromMenu(*Run, Window, "Media Bin");
        ExpectAssets(Window, kBinSaved, "project_bin_reopened");
        ASSERT_EQ(Run->Stop(), 0) << Run->Output();
    }
    // What the reopened windows held at the quit: every clip, every file.
    EXPECT_EQ(SavedList(FirstSet, "Clip List", "clip_list", "clips").size(), kClips);
    EXPECT_EQ(SavedList(FirstSet, "Media Bin", "media_bin", "assets"), Assets);
    EXPECT_EQ(ProjectList("Clip List", "clips").size(), kClips);

    // Another window set, whose session has never seen either window: both opened from the
    // menu show the project's lists.
    {
        auto Run = StartDesktop(tarvik_test::WindowsArgs("About", kProjectScreenW, kProjectScreenH));
        const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        OpenFromMenu(*Run, Window, "Clip List");
        ExpectClips(Window, kListCentred, "project_other_set_list");
        OpenFromMenu(*Run, Window, "Media Bin");
        ExpectAssets(Window, kBinCentred, "project_other_set_bin");
        ASSERT_EQ(Run->Stop(), 0) << Run->Output();
    }
    const std::string OtherSet = StateDir() + "/window-state-session-about.json";
    EXPECT_EQ(SavedList(OtherSet, "Clip List", "clip_list", "clips").size(), kClips);
    EXPECT_EQ(SavedList(OtherSet, "Media Bin", "media_bin", "assets"), Assets);
    EXPECT_EQ(ProjectList("Clip List", "clips").size(), kClips);
    EXPECT_EQ(ProjectList("Media Bin", "assets"), Assets);
}

// The older file under one set's name, and runs of several sets in each order: the first
// start takes the lists, whichever set it opens, and no later start loses them. After each
// order the project holds every clip and file, and the windows show them.
TEST_F(project, AnOlderRunsListsSurviveEveryStartOrder)
{
    using namespace project_e2e;
    const std::string Set = "Clip List,Media Bin";
    const struct
    {
        const char* What;
        std::vector<std::string> Runs;
        const char* Png;
    } Orders[] = {
        {"that set, then another", {Set, "Video"}, "project_order_set_first"},
        // Another set that opens the Clip List, whose file does not exist yet.
        {"another, then that set", {"Clip List,Video", Set}, "project_order_set_last"},
        {"two others, then that set", {"Media Bin", "Video", Set}, "project_order_two_before"},
    };
    for (const auto& Order : Orders) {
        SCOPED_TRACE(Order.What);
        std::filesystem::remove_all(Dir / "runtime");
        std::filesystem::create_directories(StateDir());
        const json Assets = WriteOlderRun();
        for (size_t Index = 0; Index < Order.Runs.size(); ++Index) {
            SCOPED_TRACE(Order.Runs[Index]);
            auto Run = StartDesktop(tarvik_test::WindowsArgs(Order.Runs[Index], kProjectScreenW, kProjectScreenH));
            const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir, true);
            ASSERT_TRUE(Window.Ok()) << Run->Output();
            if (Index + 1 == Order.Runs.size()) {
                // The last start: the set's own windows at the places its file keeps, or both
                // opened from the menu at their default places.
                const std::string Png = Order.Png;
                if (Order.Runs[Index] == Set) {
                    ExpectClips(Window, kListSaved, Png + "_list");
                    ExpectAssets(Window, kBinSaved, Png + "_bin");
                } else {
                    OpenFromMenu(*Run, Window, "Clip List");
                    ExpectClips(Window, kListCentred, Png + "_list");
                    OpenFromMenu(*Run, Window, "Media Bin");
                    ExpectAssets(Window, kBinCentred, Png + "_bin");
                }
            }
            ASSERT_EQ(Run->Stop(), 0) << Run->Output();
            EXPECT_EQ(ProjectList("Clip List", "clips").size(), kClips) << tarvik_test::ReadFile(ProjectFile());
            EXPECT_EQ(ProjectList("Media Bin", "assets"), Assets);
        }
        EXPECT_EQ(SavedList(OlderSetFile(), "Clip List", "clip_list", "clips").size(), kClips);
        EXPECT_EQ(SavedList(OlderSetFile(), "Media Bin", "media_bin", "assets"), Assets);
    }
}
