// The Commander's thumbnail view over a folder holding a picture whose header claims far more
// than its file holds, as a person meets it: tarvik_desktop --windows Commander on a private
// 1280 x 800 Xvfb, the left pane restored in thumbnail view on that folder. A 69-byte PNG
// claiming 16384 x 16384 pixels costs no more memory than a 1 x 1 PNG beside the same
// 64 x 64 magenta picture: the view draws the magenta thumbnail and answers a key at once,
// and the desktop's peak (VmHWM) stays within 128 MB of the 1 x 1 folder's. SVGs of under
// 3 KB that expand to ten billion squares (a <use> chain), as .svg and .svgz in both panes,
// delay the first frame by no more than 3 s over a tiny SVG's, and the desktop showing them
// ends on SIGINT, even one that comes while a folder of them is still being drawn.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop_run.h"
#include "image_bytes.h"
#include "peak_slack.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Image = tarvik_test::RgbImage;

constexpr int kThumbsScreenW = 1280, kThumbsScreenH = 800;
constexpr long kThumbsAllowanceKb = 128L * 1024;

// 69 bytes: the PNG signature, an IHDR of 16384 x 16384 RGBA, an IDAT inflating to 64 zero
// bytes, IEND.
std::string ThumbsHugeHeaderPng()
{
    std::string Png = tarvik_test::PngHeader(16384, 16384);
    tarvik_test::PutPngChunk(Png, "IDAT", std::string("\x78\xDA\x63\x60\xA0\x0C\x00\x00\x00\x40\x00\x01", 12));
    tarvik_test::PutPngChunk(Png, "IEND", "");
    return Png;
}

// 11 nested <g>, each <use>-ing the one below 10 times: 10^10 squares in under 3 KB.
std::string ThumbsUseChainSvg()
{
    std::string Text = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "width=\"64\" height=\"64\"><defs><g id=\"l0\"><rect width=\"1\" height=\"1\"/></g>";
    for (int Level = 1; Level < 11; ++Level) {
        Text += "<g id=\"l" + std::to_string(Level) + "\">";
        for (int Use = 0; Use < 10; ++Use)
            Text += "<use xlink:href=\"#l" + std::to_string(Level - 1) + "\"/>";
        Text += "</g>";
    }
    return Text + "</defs><use xlink:href=\"#l10\"/></svg>\n";
}

// The last "first frame after N ms" of the desktop's output; negative when there is none.
double ThumbsFirstFrameMs(const std::string& Output)
{
    const std::string Mark = "first frame after ";
    const std::size_t At = Output.rfind(Mark);
    if (At == std::string::npos)
        return -1.0;
    std::istringstream Number(Output.substr(At + Mark.size()));
    double Ms = -1.0;
    Number >> Ms;
    return Ms;
}

int ThumbsMagentaPixels(const Image& Shot)
{
    return tarvik_test::ColourPixels(Shot, {}, 250, 10, 240, 24);
}

class commander_thumbnails : public tarvik_test::DesktopTest
{
protected:
    commander_thumbnails() : DesktopTest("commander-thumbnails") {}

    std::string StateDir() const { return Dir / "runtime/state"; }

    // A folder of the 64 x 64 magenta picture and Other under OtherName.
    std::string Folder(const std::string& Name, const std::string& OtherName, const std::string& Other) const
    {
        const std::string Path = Dir / Name;
        fs::create_directories(Path);
        tarvik_test::WriteFile(Path + "/mark.png", tarvik_test::SolidPNG(64, 64, 250, 10, 240));
        tarvik_test::WriteFile(Path + "/" + OtherName, Other);
        return Path;
    }

    // The saved Commander's left pane (and the right one with bBothPanes) set to show
    // Folder (the right one RightFolder, when given) as thumbnails on the next start.
    bool RestoreThumbnailsOf(const std::string& Folder, std::string& Error, bool bBothPanes = false,
                             const std::string& RightFolder = {}) const
    {
        const std::string File = tarvik_test::SessionStateFile(StateDir());
        nlohmann::json State = nlohmann::json::parse(tarvik_test::ReadFile(File), nullptr, false);
        if (File.empty() || !State.is_object() || !State["windows"].is_array()) {
            Error = "no session window-state file in " + StateDir();
            return false;
        }
        for (nlohmann::json& Entry : State["windows"])
            if (Entry.is_object() && Entry["extra"].is_object() && Entry["extra"]["commander_panel"].is_object()) {
                nlohmann::json& Panel = Entry["extra"]["commander_panel"];
                Panel["left_directory"] = Folder;
                Panel["left_view_mode"] = 1;
                if (bBothPanes) {
                    Panel["right_directory"] = RightFolder.empty() ? Folder : RightFolder;
                    Panel["right_view_mode"] = 1;
                }
                tarvik_test::WriteFile(File, State.dump(2));
                return true;
            }
        Error = "no Commander panel in " + State.dump();
        return false;
    }

    // Starts the desktop on the restored view; once the thumbnail view has drawn the magenta
    // picture and answered a key, the desktop's peak resident memory in KiB (-1 on failure).
    long ThumbnailViewPeakKb(const std::string& Folder, const std::string& Name)
    {
        std::string Error;
        if (!RestoreThumbnailsOf(Folder, Error)) {
            ADD_FAILURE() << Error;
            return -1;
        }
        const auto Run = StartDesktop(tarvik_test::WindowsArgs("Commander", kThumbsScreenW, kThumbsScreenH));
        const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        if (!Window.Ok()) {
            ADD_FAILURE() << "no window for " << Name << "\n" << Run->Output();
            return -1;
        }
        const std::optional<Image> Drawn =
            Window.ShotUntil(Name, [](const Image& Shot) { return ThumbsMagentaPixels(Shot) > 1000; });
        if (!Drawn || ThumbsMagentaPixels(*Drawn) <= 1000) {
            ADD_FAILURE() << Name << ": the thumbnail view did not draw the 64 x 64 picture";
            return -1;
        }
        Window.KeepPng(Name, "commander_thumbnails_" + Name);
        // The cursor moves off ".." onto the next thumbnail: the view answers.
        EXPECT_TRUE(Window.Key("Right"));
        const Image Moved = Window.ShotOnceChanged(Name + "-moved", *Drawn, {}, 200);
        EXPECT_GT(tarvik_test::ChangedPixels(*Drawn, Moved), 200) << Name << ": the view did not answer a key";
        const long Peak = tarvik_test::PeakResidentKb(Run->Id());
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
        return Peak;
    }

    // Starts the desktop with both panes showing Folder as thumbnails; once the view drew the
    // magenta picture, the milliseconds to its first frame (-1 on failure). It is then
    // stopped with SIGINT and must end cleanly.
    double BothPanesFirstFrameMs(const std::string& Folder, const std::string& Name)
    {
        std::string Error;
        if (!RestoreThumbnailsOf(Folder, Error, true)) {
            ADD_FAILURE() << Error;
            return -1.0;
        }
        // An output file of its own: the shared one still holds the last run's first frame
        // until the new run's child truncates it.
        const auto Run = std::make_unique<tarvik_test::DesktopRun>(
            tarvik_test::BuildPath("desktop"), Dir / (Name + ".out"),
            tarvik_test::WindowsArgs("Commander", kThumbsScreenW, kThumbsScreenH));
        const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        if (!Window.Ok()) {
            ADD_FAILURE() << "no window for " << Name << "\n" << Run->Output();
            return -1.0;
        }
        const double Ms = ThumbsFirstFrameMs(Run->Output());
        const std::optional<Image> Drawn =
            Window.ShotUntil(Name, [](const Image& Shot) { return ThumbsMagentaPixels(Shot) > 2000; });
        EXPECT_TRUE(Drawn && ThumbsMagentaPixels(*Drawn) > 2000) << Name << ": the panes did not draw the picture";
        if (Drawn)
            Window.KeepPng(Name, "commander_thumbnails_" + Name);
        const auto Asked = std::chrono::steady_clock::now();
        EXPECT_EQ(Run->Stop(SIGINT), 0) << Name << ": the desktop did not end on SIGINT\n" << Run->Output();
        std::printf("%s: first frame after %.0f ms, ended %.0f ms after SIGINT\n", Name.c_str(), Ms,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Asked).count());
        return Ms;
    }
};

TEST_F(commander_thumbnails, SvgsThatExpandWithoutEndDelayTheFirstFrameLittle)
{
    const std::string Small = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><rect "
                              "width=\"64\" height=\"64\" fill=\"#0000ff\"/></svg>\n";
    const std::string Tiny = Folder("tiny", "small.svg", Small);
    tarvik_test::WriteFile(Tiny + "/small.svgz", tarvik_test::Gzip(Small));
    const std::string Chain = ThumbsUseChainSvg();
    ASSERT_LT(Chain.size(), 3000u);
    const std::string Expanding = Folder("expanding", "chain.svg", Chain);
    tarvik_test::WriteFile(Expanding + "/chain.svgz", tarvik_test::Gzip(Chain));

    {
        const auto Run = StartDesktop(tarvik_test::WindowsArgs("Commander", kThumbsScreenW, kThumbsScreenH));
        ASSERT_FALSE(Run->WaitForFirstWindow().empty()) << Run->Output();
        ASSERT_EQ(Run->Stop(), 0) << Run->Output();
    }
    const double TinyMs = BothPanesFirstFrameMs(Tiny, "tiny-svg");
    const double ExpandingMs = BothPanesFirstFrameMs(Expanding, "expanding-svg");
    ASSERT_GT(TinyMs, 0.0);
    ASSERT_GT(ExpandingMs, 0.0);
    EXPECT_LE(ExpandingMs, TinyMs + 3000.0) << "first frame after " << ExpandingMs << " ms, " << TinyMs
                                            << " ms with a tiny SVG";
}

// Both panes full of chains, each a folder of its own, take the first frame about a second a
// visible thumbnail (each drawn to its bound, then refused): well past half a minute. SIGINT
// during it ends the desktop at once instead of after the rest, within DesktopRun::Stop's 15 s.
TEST_F(commander_thumbnails, ASigintWhileFoldersOfExpandingSvgsAreDrawnEndsTheDesktop)
{
    const std::string Chain = ThumbsUseChainSvg();
    std::vector<std::string> Folders;
    for (const char* Name : {"many-left", "many-right"}) {
        Folders.push_back(Folder(Name, "chain00.svg", Chain));
        for (int Index = 1; Index < 40; ++Index)
            tarvik_test::WriteFile(Folders.back() + "/chain" + (Index < 10 ? "0" : "") + std::to_string(Index) + ".svg",
                                   Chain);
    }
    {
        const auto Run = StartDesktop(tarvik_test::WindowsArgs("Commander", kThumbsScreenW, kThumbsScreenH));
        ASSERT_FALSE(Run->WaitForFirstWindow().empty()) << Run->Output();
        ASSERT_EQ(Run->Stop(), 0) << Run->Output();
    }
    std::string Error;
    ASSERT_TRUE(RestoreThumbnailsOf(Folders[0], Error, true, Folders[1])) << Error;
    const auto Run = std::make_unique<tarvik_test::DesktopRun>(
        tarvik_test::BuildPath("desktop"), Dir / "many.out",
        tarvik_test::WindowsArgs("Commander", kThumbsScreenW, kThumbsScreenH));
    // The window maps before the frame that draws the thumbnails ends.
    ASSERT_FALSE(Run->WaitForWindowId().empty()) << Run->Output();
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(ThumbsFirstFrameMs(Run->Output()), -1.0) << "the folders were drawn before the signal:\n" << Run->Output();
    EXPECT_EQ(Run->Stop(SIGINT), 0) << "the desktop did not end on SIGINT while drawing\n" << Run->Output();
}

TEST_F(commander_thumbnails, AHeaderClaimingMoreThanItsFileHoldsCostsNoMemory)
{
    const std::string Tiny = Folder("tiny", "one.png", tarvik_test::SolidPNG(1, 1, 0, 0, 0));
    const std::string Huge = Folder("huge", "claims.png", ThumbsHugeHeaderPng());
    ASSERT_EQ(fs::file_size(Huge + "/claims.png"), 69u);

    // A first run writes the session's window state, which the next ones restore.
    {
        const auto Run = StartDesktop(tarvik_test::WindowsArgs("Commander", kThumbsScreenW, kThumbsScreenH));
        ASSERT_FALSE(Run->WaitForFirstWindow().empty()) << Run->Output();
        ASSERT_EQ(Run->Stop(), 0) << Run->Output();
    }
    const long TinyPeak = ThumbnailViewPeakKb(Tiny, "tiny");
    const long HugePeak = ThumbnailViewPeakKb(Huge, "huge");
    ASSERT_GT(TinyPeak, 0);
    ASSERT_GT(HugePeak, 0);
    EXPECT_LE(HugePeak, TinyPeak + kThumbsAllowanceKb + tarvik_test::kSanitizedPeakSlackKb)
        << "peak " << HugePeak / 1024 << " MB over " << TinyPeak / 1024 << " MB with a 1 x 1 PNG";
}

} // namespace
