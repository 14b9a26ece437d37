// The "Clip List" window as a person meets it: tarvik_desktop --video clip.mkv --windows
// "Video,Clip List" on a private Xvfb, the two windows side by side from the saved session.
// In and Out are set on the video's time control (the pointer over it, keys i and o), a click
// on "Save Range" saves the range as a clip whose row then shows in the table
// (build/test-artifacts/clip_list.png); SIGTERM ends the desktop with status 0, and a restart
// on the same window-state file lists the clip again. With the Video window closed, Load on a
// clip opens it in front with the clip's file. A session that starts with the Media Bin
// alone keeps the Clip List's saved clips through a quit, and the Clip List opened from the
// window menu then shows them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../video/timecontrol_access.h"
#include "build_paths.h"
#include "desktop_run.h"
#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "video/clip_list_window.h"
#include "video/glclipcontrolpanel.h"
#include "video/gltimecontrol.h"
#include "video/glvideowindow.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kClipScreenW = 1280, kClipScreenH = 800;
// Side by side (NDC): the video on the left, the clip list on the right.
constexpr double kVideoX1 = -0.98, kVideoX2 = -0.02, kListX1 = 0.02, kListX2 = 0.98;
constexpr double kTop = 0.85, kBottom = -0.85;
// The title bar's height in NDC.
constexpr double kTitleNdc = 0.06;

int PxX(double Ndc)
{
    return int(std::lround((Ndc + 1.0) * 0.5 * kClipScreenW));
}
int PxY(double Ndc)
{
    return int(std::lround((1.0 - Ndc) * 0.5 * kClipScreenH));
}

// Bright text pixels (the theme's primary text is near white) in a box.
int TextPixels(const Image& Shot, int Left, int Top, int Right, int Bottom)
{
    int Count = 0;
    for (int Y = std::max(Top, 0); Y <= std::min(Bottom, Shot.Height - 1); ++Y)
        for (int X = std::max(Left, 0); X <= std::min(Right, Shot.Width - 1); ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            Count += Px[0] > 170 && Px[1] > 170 && Px[2] > 170;
        }
    return Count;
}

// The clips the window-state file keeps for the Clip List window, open or closed.
nlohmann::json SavedClips(const std::string& StateFile)
{
    std::vector<SavedWindow> Windows, Closed;
    std::string Error;
    if (!ParseWindowState(tarvik_test::ReadFile(StateFile), Windows, nullptr, &Error, &Closed))
        return nlohmann::json();
    Windows.insert(Windows.end(), Closed.begin(), Closed.end());
    for (const SavedWindow& W : Windows) {
        if (W.Name != "Clip List")
            continue;
        const nlohmann::json& Extra = *W.Extra;
        if (Extra.is_object() && Extra.contains("clip_list") && Extra["clip_list"].contains("clips"))
            return Extra["clip_list"]["clips"];
    }
    return nlohmann::json();
}

class clip_list : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    std::vector<std::string> Args() const
    {
        return tarvik_test::WindowsArgs("Video,Clip List", kClipScreenW, kClipScreenH, {"--video", Clip()});
    }
    std::string Clip() const { return Sandbox.Dir / "clip.mkv"; }
    // Clip() made: 20 s of magenta.
    void MakeClip() const
    {
        ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=320x120:r=25:d=20 "
                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip() + "'"),
                  0);
    }
    std::string StateFile() const { return Sandbox.Dir / "runtime/state/window-state-session-video-clip-list.json"; }

    // Pictures until Condition holds, each kept as build/test-artifacts/<Name>.png.
    template <typename Fn>
    static std::optional<Image> ShotUntil(const tarvik_test::DesktopWindow& Window, const std::string& Name,
                                          Fn Condition)
    {
        return Window.ShotUntil(Name, Condition, 60s, 200ms);
    }
    static void Xdo(const tarvik_test::DesktopWindow& Window, const std::string& Command)
    {
        ASSERT_TRUE(Window.Xdotool(Command)) << Command << " on " << Window.Id();
    }
    static void MoveTo(const tarvik_test::DesktopWindow& Window, int X, int Y)
    {
        ASSERT_TRUE(Window.MoveTo(X, Y));
        std::this_thread::sleep_for(400ms);
    }

    // The clip list's content, inside its border.
    int ListLeft() const { return PxX(kListX1) + 20; }
    int ListRight() const { return PxX(kListX2) - 20; }
    int ListContentTop() const { return PxY(kTop - kTitleNdc); }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-clip-list-e2e", tarvik_test::BuildPath("artifacts")};
};

} // namespace

TEST_F(clip_list, SaveRangeListsTheClipAndARestartKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(MakeClip());
    SavedWindow Video, List;
    Video.Name = "Video";
    Video.X1 = kVideoX1, Video.Y1 = kTop, Video.X2 = kVideoX2, Video.Y2 = kBottom;
    List.Name = "Clip List";
    List.X1 = kListX1, List.Y1 = kTop, List.X2 = kListX2, List.Y2 = kBottom;
    ASSERT_TRUE(SaveWindowStateFile(StateFile(), {Video, List}));

    // Where the panel's rows lie (pixels from the content's top; padding and gaps count at
    // half their pixels): the name row with "Save Range" at its right end, then the table,
    // whose first row follows a header of about 45 px.
    const int NameRowMid = ListContentTop() + 6 + 28 + 5 + 26 + 5 + 26 + 5 + 26 + 5 + 17;
    const int SaveX = ListRight() - 72 + 8;
    const int TableTop = NameRowMid + 17 + 5 + 32 + 5 + 32 + 5;
    const int RowTop = TableTop + 50, RowBottom = TableTop + 80;

    int EmptyRows = 0;
    {
        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log", Args());
        const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run.Output();
        const std::optional<Image> Empty = ShotUntil(Window, "clip_list_start", [&](const Image& S) {
            return TextPixels(S, ListLeft(), NameRowMid - 12, ListRight(), NameRowMid + 12) > 50;
        });
        ASSERT_TRUE(Empty);
        EmptyRows = TextPixels(*Empty, ListLeft(), RowTop, ListRight(), RowBottom);

        // In at a quarter of the time control, Out at three quarters: the pointer rests over
        // the track, a click gives it the keys, i and o set the points at the hovered time.
        const double ContentTop = kTop - kTitleNdc;
        const int TrackY = PxY(ContentTop + 0.936 * (kBottom - ContentTop));
        const int InX = PxX(kVideoX1 + 0.25 * (kVideoX2 - kVideoX1)), OutX = PxX(kVideoX1 + 0.75 * (kVideoX2 - kVideoX1));
        MoveTo(Window, InX, TrackY);
        Xdo(Window, "click 1");
        std::this_thread::sleep_for(400ms);
        Xdo(Window, "key i");
        std::this_thread::sleep_for(400ms);
        MoveTo(Window, OutX, TrackY);
        Xdo(Window, "key o");
        std::this_thread::sleep_for(400ms);

        MoveTo(Window, SaveX, NameRowMid);
        Xdo(Window, "click 1");
        MoveTo(Window, SaveX, NameRowMid + 40);
        const std::optional<Image> Saved = ShotUntil(Window, "clip_list", [&](const Image& S) {
            return TextPixels(S, ListLeft(), RowTop, ListRight(), RowBottom) > EmptyRows + 100;
        });
        ASSERT_TRUE(Saved);
        EXPECT_GT(TextPixels(*Saved, ListLeft(), RowTop, ListRight(), RowBottom), EmptyRows + 100)
            << "no row in the table; log:\n"
            << Run.Output();
        ASSERT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }

    const nlohmann::json Clips = SavedClips(StateFile());
    ASSERT_TRUE(Clips.is_array()) << tarvik_test::ReadFile(StateFile());
    ASSERT_EQ(Clips.size(), 1u) << Clips.dump();
    EXPECT_EQ(Clips[0]["name"], "Clip 1");
    EXPECT_EQ(Clips[0]["color_name"], "Amber");
    EXPECT_EQ(Clips[0]["source_label"], "clip.mkv");
    const double Start = Clips[0]["start_sec"].get<double>(), End = Clips[0]["end_sec"].get<double>();
    // A quarter and three quarters of 20 s, give or take the track's insets.
    EXPECT_NEAR(Start, 5.0, 1.5);
    EXPECT_NEAR(End, 15.0, 1.5);

    // The restart reads the same file and shows the clip again.
    tarvik_test::DesktopRun Again(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop-again.log", Args());
    const tarvik_test::DesktopWindow Window(Again.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Again.Output();
    const std::optional<Image> Restored = ShotUntil(Window, "clip_list_restored", [&](const Image& S) {
        return TextPixels(S, ListLeft(), RowTop, ListRight(), RowBottom) > EmptyRows + 100;
    });
    ASSERT_TRUE(Restored);
    EXPECT_GT(TextPixels(*Restored, ListLeft(), RowTop, ListRight(), RowBottom), EmptyRows + 100);
    ASSERT_EQ(Again.Stop(SIGTERM), 0) << Again.Output();
    EXPECT_EQ(SavedClips(StateFile()), Clips);
}

// The Clip List's entry as the file holds it (in "windows" when it was open, else in
// "closed"), and which list it was in; null when there is none.
nlohmann::json ClipListEntry(const std::string& StateFile, bool& bOpen)
{
    const nlohmann::json Root = nlohmann::json::parse(tarvik_test::ReadFile(StateFile), nullptr, false);
    for (const char* List : {"windows", "closed"}) {
        if (!Root.is_object() || !Root.contains(List) || !Root[List].is_array())
            continue;
        for (const nlohmann::json& Entry : Root[List]) {
            if (Entry.is_object() && Entry.value("name", "") == "Clip List") {
                bOpen = std::string(List) == "windows";
                return Entry;
            }
        }
    }
    return nlohmann::json();
}

TEST_F(clip_list, ASessionThatLeavesTheClipListClosedKeepsItsClips)
{
    constexpr size_t kClips = 21;
    const std::string BinFile = Sandbox.Dir / "runtime/state/window-state-session-media-bin.json";
    const std::string ListFile = Sandbox.Dir / "runtime/state/window-state-session-clip-list.json";

    // The clips as the program itself writes them: a run of the Clip List alone takes a
    // plain list and saves the window's whole state.
    SavedWindow List;
    List.Name = "Clip List";
    List.X1 = kListX1, List.Y1 = kTop, List.X2 = kListX2, List.Y2 = kBottom;
    nlohmann::json Clips = nlohmann::json::array();
    for (size_t Index = 0; Index < kClips; ++Index) {
        Clips.push_back({{"name", "Take " + std::to_string(Index + 1)},
                         {"source_path", Clip()},
                         {"start_sec", 1.25 * double(Index)},
                         {"end_sec", 1.25 * double(Index) + 0.8}});
    }
    *List.Extra = {{"clip_list", {{"clips", Clips}}}};
    ASSERT_TRUE(SaveWindowStateFile(ListFile, {List}));
    {
        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "list.log",
                                    tarvik_test::WindowsArgs("Clip List", kClipScreenW, kClipScreenH));
        ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
        ASSERT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }
    bool bOpen = false;
    nlohmann::json Entry = ClipListEntry(ListFile, bOpen);
    ASSERT_TRUE(bOpen) << tarvik_test::ReadFile(ListFile);
    ASSERT_EQ(SavedClips(ListFile).size(), kClips) << tarvik_test::ReadFile(ListFile);

    // A Media Bin session whose last run had the Clip List open beside it.
    SavedWindow Bin;
    Bin.Name = "Media Bin";
    Bin.X1 = kVideoX1, Bin.Y1 = kTop, Bin.X2 = kVideoX2, Bin.Y2 = kBottom;
    nlohmann::json Session = WindowStateToJson({Bin});
    Session["windows"].push_back(Entry);
    tarvik_test::WriteFile(BinFile, Session.dump(2));
    const std::string Kept = Entry.dump();
    const std::vector<std::string> BinArgs = tarvik_test::WindowsArgs("Media Bin", kClipScreenW, kClipScreenH);

    // Started with the Media Bin alone and stopped at once: the clips stay, byte for byte.
    {
        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "bin.log", BinArgs);
        ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
        ASSERT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }
    Entry = ClipListEntry(BinFile, bOpen);
    EXPECT_FALSE(bOpen) << "the Clip List was not open";
    EXPECT_EQ(Entry.dump(), Kept) << tarvik_test::ReadFile(BinFile);
    ASSERT_EQ(SavedClips(BinFile).size(), kClips) << tarvik_test::ReadFile(BinFile);

    // Started the same way, the Clip List opened from the window menu shows the clips where
    // it stood.
    const std::string MenuKeys = tarvik_test::WindowProbe::WindowMenuKeys("Clip List");
    ASSERT_FALSE(MenuKeys.empty());
    {
        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "bin-menu.log", BinArgs);
        const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run.Output();
        ASSERT_TRUE(Window.Key("super+space"));
        ASSERT_TRUE(Run.WaitFor("window menu open", 20s)) << Run.Output();
        ASSERT_TRUE(Window.Xdotool("key --clearmodifiers --delay 60" + MenuKeys));
        ASSERT_TRUE(Run.WaitFor("window menu picked 'Clip List'", 20s)) << Run.Output();

        // The table's rows, below its header, as in the window laid out from that entry.
        const int NameRowMid = ListContentTop() + 6 + 28 + 5 + 26 + 5 + 26 + 5 + 26 + 5 + 17;
        const int TableTop = NameRowMid + 17 + 5 + 32 + 5 + 32 + 5;
        const int RowsTop = TableTop + 50, RowsBottom = TableTop + 200;
        const std::optional<Image> Shown = ShotUntil(Window, "clip_list_from_menu", [&](const Image& S) {
            return TextPixels(S, ListLeft(), RowsTop, ListRight(), RowsBottom) > 400;
        });
        ASSERT_TRUE(Shown);
        EXPECT_GT(TextPixels(*Shown, ListLeft(), RowsTop, ListRight(), RowsBottom), 400)
            << "the table shows no rows; log:\n"
            << Run.Output();
        ASSERT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }
    Entry = ClipListEntry(BinFile, bOpen);
    EXPECT_TRUE(bOpen) << "the Clip List was open at the quit";
    const nlohmann::json After = SavedClips(BinFile);
    ASSERT_EQ(After.size(), kClips) << tarvik_test::ReadFile(BinFile);
    EXPECT_EQ(After, SavedClips(ListFile)) << "the same clips the window wrote before";
}

namespace {

// Where the Clip List's three live rows and the video's time control at 11 s and 13 s lie,
// with the two windows side by side as the state file places them; and what the rows read
// once In and Out are set there by pointer and keys, the desktop run in this process.
struct LiveRowsLayout
{
    tarvik_test::PixelBox Rows;
    int TrackY = 0, InX = 0, OutX = 0;
    std::vector<std::string> Read;
};

LiveRowsLayout MeasureLiveRows(const std::string& Clip)
{
    LiveRowsLayout Out;
    tarvik_test::WindowProbe Probe(kClipScreenW, kClipScreenH);
    if (!Probe.Ok())
        return Out;
    AppPaths::SetDefaultVideoFile(Clip);
    auto* List = dynamic_cast<ClipListWindow*>(Probe.Open(ClipListWindow::kRegistryName));
    auto* Video = dynamic_cast<GLVideoWindow*>(Probe.Open(GLVideoWindow::kRegistryName));
    if (!List || !Video || !List->GetPanel())
        return Out;
    Video->SetGeometry(kVideoX1, kTop, kVideoX2, kBottom);
    List->SetGeometry(kListX1, kTop, kListX2, kBottom);
    Probe.Settle(1500);
    Probe.Draw();
    const GLClipControlPanel& Panel = *List->GetPanel();
    GLTimeControl* Time = Panel.ResolveTargetTimeline();
    if (!Time || !Panel.pSourceLabel || !Panel.pMarkerLabel)
        return Out;
    Out.Rows = tarvik_test::NdcToPixels(Panel.pSourceLabel->LX1, Panel.pSourceLabel->LY1, Panel.pMarkerLabel->LX2,
                                        Panel.pMarkerLabel->LY2, kClipScreenW, kClipScreenH);
    Out.TrackY = tarvik_test::NdcToPixels(0, Time->LY1, 0, Time->LY2, kClipScreenW, kClipScreenH).CentreY();
    const auto PxAt = [&](double Sec) {
        const double X = GLTimeControlAccess::CursorXForTime(*Time, Sec);
        return tarvik_test::NdcToPixels(X, 0, X, 0, kClipScreenW, kClipScreenH).Left;
    };
    Out.InX = PxAt(11.0), Out.OutX = PxAt(13.0);
    using sdl_compat::kMouseButtonLeft;
    for (const auto& [X, Key] : {std::pair{Out.InX, sdl_compat::SDLK_I}, std::pair{Out.OutX, sdl_compat::SDLK_O}}) {
        Probe.Send({tarvik_test::PointerMove(X, Out.TrackY)});
        Probe.Send({tarvik_test::PointerButton(X, Out.TrackY, kMouseButtonLeft, true)});
        Probe.Send({tarvik_test::PointerButton(X, Out.TrackY, kMouseButtonLeft, false)});
        Probe.Settle(300);
        Probe.Send({tarvik_test::KeyPress(Key)});
        Probe.Send({tarvik_test::KeyRelease(Key)});
        // Two clicks closer than this would be a double click (a marker).
        Probe.Settle(800);
    }
    Probe.Settle(1500);
    for (const GLLabel* Label : {Panel.pSourceLabel, Panel.pRangeLabel, Panel.pMarkerLabel})
        Out.Read.push_back(Label->sText);
    return Out;
}

} // namespace

// The Clip List reads the Video window's source, range and position without input: at start
// (the list opened before the video), and after In and Out are set on the time control by
// pointer and keys (a click at 11 s and i, at 13 s and o), with the pointer left where it is.
// Its rows then do not change when the pointer moves on (to the global status bar, where it
// changes nothing either window shows), so they were up to date before it moved. What the rows
// read is read in process; the pictures of them come from tarvik_desktop on Xvfb.
TEST_F(clip_list, ItsRowsFollowTheVideoWithoutInput)
{
    ASSERT_NO_FATAL_FAILURE(MakeClip());
    const LiveRowsLayout Layout = MeasureLiveRows(Clip());
    ASSERT_GT(Layout.Rows.Bottom, Layout.Rows.Top);
    ASSERT_GT(Layout.OutX, Layout.InX);
    ASSERT_EQ(Layout.Read.size(), 3u);
    EXPECT_EQ(Layout.Read[0], "Source: clip.mkv");
    EXPECT_EQ(Layout.Read[1], "Current Range: 00:11 -> 00:13   LEN 00:02");
    // (The probe's quick clicks may count as a double click, which adds a marker.)
    EXPECT_NE(Layout.Read[2].find("   Current: 00:13"), std::string::npos) << Layout.Read[2];

    SavedWindow Video, List;
    Video.Name = "Video";
    Video.X1 = kVideoX1, Video.Y1 = kTop, Video.X2 = kVideoX2, Video.Y2 = kBottom;
    List.Name = "Clip List";
    List.X1 = kListX1, List.Y1 = kTop, List.X2 = kListX2, List.Y2 = kBottom;
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-clip-list-video.json",
                                    {List, Video}));
    tarvik_test::DesktopRun Run(
        tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
        tarvik_test::WindowsArgs("Clip List,Video", kClipScreenW, kClipScreenH, {"--video", Clip()}));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    // Off every window: the right end of the global status bar.
    const int AwayX = kClipScreenW - 40, AwayY = kClipScreenH - 6;
    const tarvik_test::PixelBox& Rows = Layout.Rows;
    // The video's magenta picture shows, then time for the list to follow it.
    const tarvik_test::PixelBox Picture =
        tarvik_test::NdcToPixels(kVideoX1, kTop - kTitleNdc, kVideoX2, 0.0, kClipScreenW, kClipScreenH);
    ASSERT_TRUE(ShotUntil(Window, "live_rows_video", [&](const Image& S) {
        return tarvik_test::ColourPixels(S, Picture, 255, 0, 255, 40) > 2000;
    })) << Run.Output();
    std::this_thread::sleep_for(3s);

    // Pictures of the rows before the pointer moves and after.
    const auto StillThenMoved = [&](const std::string& Name, Image& Still) {
        Still = Window.Shot(Name + "_still");
        ASSERT_TRUE(Window.MoveTo(AwayX, AwayY));
        std::this_thread::sleep_for(1500ms);
        const Image Moved = Window.Shot(Name + "_moved");
        EXPECT_EQ(tarvik_test::ChangedPixels(Still, Moved, Rows), 0)
            << Name << ": the rows changed once the pointer moved (build/test-artifacts/" << Name << "_*.png)";
    };
    Image AtStart;
    ASSERT_NO_FATAL_FAILURE(StillThenMoved("clip_list_live_start", AtStart));

    for (const auto& [X, Key] : {std::pair{Layout.InX, "i"}, std::pair{Layout.OutX, "o"}}) {
        ASSERT_TRUE(Window.Click(X, Layout.TrackY));
        std::this_thread::sleep_for(600ms);
        ASSERT_TRUE(Window.Key(Key));
        std::this_thread::sleep_for(800ms);
    }
    // The pointer stays on the time control while the list catches up.
    std::this_thread::sleep_for(3s);
    Image AfterRange;
    ASSERT_NO_FATAL_FAILURE(StillThenMoved("clip_list_live_range", AfterRange));
    // The range and position rows (not the source's) read otherwise than at start.
    const int RowH = (Rows.Bottom - Rows.Top) / 3;
    const tarvik_test::PixelBox RangeRows{Rows.Left, Rows.Top + RowH, Rows.Right, Rows.Bottom};
    const tarvik_test::PixelBox SourceRow{Rows.Left, Rows.Top, Rows.Right, Rows.Top + RowH};
    EXPECT_GT(tarvik_test::ChangedPixels(AtStart, AfterRange, RangeRows), 100) << "the range and position rows";
    EXPECT_EQ(tarvik_test::ChangedPixels(AtStart, AfterRange, SourceRow), 0) << "the source row";
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

namespace {

// Where the first row of the table and "Load" lie, the clip list placed as the state file
// places it, measured in this process.
struct LoadSpots
{
    tarvik_test::PixelBox Row, Load;
};

LoadSpots MeasureLoadSpots(const nlohmann::json& Clips)
{
    LoadSpots Out;
    tarvik_test::WindowProbe Probe(kClipScreenW, kClipScreenH);
    if (!Probe.Ok())
        return Out;
    auto* List = dynamic_cast<ClipListWindow*>(Probe.Open(ClipListWindow::kRegistryName));
    if (!List || !List->GetPanel())
        return Out;
    List->SetGeometry(kListX1, kTop, kListX2, kBottom);
    GLClipControlPanel& Panel = *List->GetPanel();
    Panel.ApplyProjectState({{"clips", Clips}, {"selected_row", 0}});
    Probe.Settle(600);
    Probe.Draw();
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    if (!Panel.pTable || !Panel.pLoadButton || !Panel.pTable->GetCellRect(0, 0, X1, Y1, X2, Y2))
        return Out;
    Out.Row = tarvik_test::NdcToPixels(X1, Y1, X2, Y2, kClipScreenW, kClipScreenH);
    Out.Load = tarvik_test::ChildPixels(*Panel.pLoadButton, kClipScreenW, kClipScreenH);
    return Out;
}

} // namespace

// A session of the Clip List alone, one clip of a magenta file saved: a click on its row and
// on "Load" opens the Video window, which comes in front with the clip's file (its picture
// over the list, where the window opens), rather than asking for a video timeline.
TEST_F(clip_list, LoadWithTheVideoWindowClosedOpensItWithTheClip)
{
    ASSERT_NO_FATAL_FAILURE(MakeClip());
    const nlohmann::json Clips = nlohmann::json::array(
        {{{"name", "Take"}, {"source_path", Clip()}, {"start_sec", 4.0}, {"end_sec", 9.0}}});
    const LoadSpots Spots = MeasureLoadSpots(Clips);
    ASSERT_GT(Spots.Load.Right, Spots.Load.Left);
    ASSERT_GT(Spots.Row.Bottom, Spots.Row.Top);

    SavedWindow List;
    List.Name = "Clip List";
    List.X1 = kListX1, List.Y1 = kTop, List.X2 = kListX2, List.Y2 = kBottom;
    *List.Extra = {{"clip_list", {{"clips", Clips}, {"selected_row", 0}}}};
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-clip-list.json", {List}));
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "load.log",
                                tarvik_test::WindowsArgs("Clip List", kClipScreenW, kClipScreenH));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    const auto Magenta = [](const Image& S) { return tarvik_test::ColourPixels(S, {}, 255, 0, 255, 40); };
    const std::optional<Image> Listed = ShotUntil(Window, "clip_list_load_closed", [&](const Image& S) {
        return TextPixels(S, Spots.Row.Left, Spots.Row.Top, Spots.Row.Right, Spots.Row.Bottom) > 40;
    });
    ASSERT_TRUE(Listed) << Run.Output();
    EXPECT_EQ(Magenta(*Listed), 0);

    ASSERT_TRUE(Window.Click(Spots.Row.CentreX(), Spots.Row.CentreY()));
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(Window.Click(Spots.Load.CentreX(), Spots.Load.CentreY()));
    const std::optional<Image> Opened = ShotUntil(Window, "clip_list_load_opened", [&](const Image& S) {
        return Magenta(S) > 5000;
    });
    ASSERT_TRUE(Opened) << Run.Output();
    EXPECT_GT(Magenta(*Opened), 5000) << "the Video window shows the clip in front; log:\n" << Run.Output();
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}
