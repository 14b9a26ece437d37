// Names alike but for their middle where the file dialog and Video Tiling show them: the
// Viewport's Open dialog on five such OBJ files, Video Tiling with four such clips in its
// tiles and its own file dialog on them; each also maximized. Beside the states: every row in
// sight reads differently, and the dialog's maximise control really maximises it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../video/video_files.h"
#include "commander/commander_window.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudtransfer.h"
#include "files/glfiledialogpanel.h"
#include "platform/sdl_compat_desktop_events.h"
#include "shell/desktop_tarvik.h"
#include "stream/glpreviewtilingwindow.h"
#include "ui/glutf8.h"
#include "video/glvideopane.h"
#include "viewport/glviewportwindow.h"
#include "widgets/gllabel.h"
#include "window_states.h"

namespace rows_apart_states {

namespace fs = std::filesystem;
using tarvik_test::WindowProbe;

const std::vector<std::string> kAlikeModels = {
    "box_long_prefix_alpha_same_suffix.obj", "box_long_prefix_beta_same_suffix.obj",
    "box_long_prefix_gamma_same_suffix.obj", "box_long_prefix_delta_same_suffix.obj",
    "box_long_prefix_omega_same_suffix.obj"};

GLWindow* ViewportDialog(WindowProbe& Probe, GLWindow& Window)
{
    return Probe.Desktop().GetWindow(static_cast<GLViewportWindow&>(Window).DialogWindowId());
}

// The dialog shows the folder of models, as a user goes there.
void OpenAlikeModelsDialog(WindowProbe& Probe, GLWindow& Window)
{
    const fs::path Folder = fs::path(Probe.Home()) / "Models";
    fs::create_directories(Folder);
    for (const std::string& Name : kAlikeModels)
        std::ofstream(Folder / Name) << "v 0 0 0\n";
    static_cast<GLViewportWindow&>(Window).OpenFileDialog();
    GLWindow* Host = ViewportDialog(Probe, Window);
    ASSERT_NE(Host, nullptr);
    auto* Dialog = dynamic_cast<GLFileDialogPanel*>(Host->GetChild(GLViewportWindow::kDialogKey));
    ASSERT_NE(Dialog, nullptr);
    Dialog->OpenAtPath(Folder.string());
}

const bool kViewportAlike = layout_test::AddDialogStateAndMaximized("Viewport", "file-dialog-alike-models",
                                                                    OpenAlikeModelsDialog, ViewportDialog);

// Four clips alike but for their middle, links to one real clip, in a folder of their own.
std::vector<std::string> AlikeClips(WindowProbe& Probe)
{
    const fs::path Folder = fs::path(Probe.Home()) / "Videos";
    const fs::path Clip = Folder / "source.mp4";
    if (!fs::exists(Clip)) {
        fs::create_directories(Folder);
        EXPECT_TRUE(video_test::MakeQuadrants(Clip.string(), 4.0, true));
    }
    std::vector<std::string> Paths;
    for (const char* Middle : {"north", "south", "east", "west"}) {
        const fs::path Link = Folder / ("clip_long_prefix_of_the_harbour_" + std::string(Middle) + "_same_suffix_4.mp4");
        std::error_code Ec;
        if (!fs::exists(Link))
            fs::create_symlink(Clip.filename(), Link, Ec);
        Paths.push_back(Link.string());
    }
    return Paths;
}

void FillAlikeTiles(WindowProbe& Probe, GLWindow& Window)
{
    auto& Tiling = dynamic_cast<GLPreviewTilingWindow&>(Window);
    nlohmann::json Tiles = nlohmann::json::array();
    for (const std::string& Path : AlikeClips(Probe))
        Tiles.push_back({{"source", "file"}, {"path", Path}});
    Tiling.ApplyProjectState({{"preview_count", 4}, {"tiles", Tiles}, {"focused_index", 0}});
}

const bool kTilingAlike = layout_test::AddStateAndMaximized("Video Tiling", "alike-clips", FillAlikeTiles);

GLWindow* TilingDialog(WindowProbe& Probe, GLWindow&)
{
    return Probe.Desktop().GetWindow(GLPreviewTilingWindow::kPreviewFileDialogWindowID);
}

void OpenTilingDialog(WindowProbe& Probe, GLWindow& Window)
{
    FillAlikeTiles(Probe, Window);
    auto& Tiling = dynamic_cast<GLPreviewTilingWindow&>(Window);
    ASSERT_FALSE(Tiling.GetPreviewPanes().empty());
    Tiling.OpenPreviewFileDialog(Tiling.GetPreviewPanes()[1]);
    ASSERT_NE(TilingDialog(Probe, Window), nullptr);
}

const bool kTilingDialog = layout_test::AddDialogStateAndMaximized("Video Tiling", "file-dialog-alike-clips",
                                                                   OpenTilingDialog, TilingDialog);

// A copy of a file onto a folder that holds the same name, the two folders alike but for
// their middle: the question's two paths.
std::pair<std::string, std::string> AlikeFolderPaths(WindowProbe& Probe)
{
    const std::string Root = Probe.Home() + "/Projects/";
    const std::string Name = "/a_long_file_name_that_goes_on_and_on_1.txt";
    return {Root + "renders_of_the_harbour_scene_alpha_kept_for_the_client_review" + Name,
            Root + "renders_of_the_harbour_scene_bravo_kept_for_the_client_review" + Name};
}

void OpenAlikeConflict(WindowProbe& Probe, GLWindow& Window)
{
    const auto [Source, Destination] = AlikeFolderPaths(Probe);
    for (const std::string& Path : {Source, Destination}) {
        fs::create_directories(fs::path(Path).parent_path());
        std::ofstream(Path) << "text";
    }
    DIVazaduvudPanel& Panel = *dynamic_cast<CommanderWindow&>(Window).GetPanel();
    Panel.NavigateToPath(DIVazaduvudPanel::PaneLeft, fs::path(Source).parent_path().string(), false,
                         DIVazaduvudPanel::DirectoryNavigation::Default);
    DIVazaduvudTransferConflict Conflict;
    Conflict.Kind = DIVazaduvudTransferConflictKind::File;
    Conflict.SourcePath = Source;
    Conflict.DestinationPath = Destination;
    Conflict.SourceDate = "2026-12-28 20:19:02";
    Conflict.DestinationDate = "2025-01-03 07:45:59";
    Conflict.bSourceHasSize = Conflict.bDestinationHasSize = true;
    Conflict.SourceSizeBytes = Conflict.DestinationSizeBytes = 4;
    Panel.OpenTransferConflictPrompt(Conflict);
    ASSERT_EQ(Panel.ActivePrompt, DIVazaduvudPromptMode::TransferFileConflict);
}

const bool kCommanderAlikeConflict =
    layout_test::AddStateAndMaximized("Commander", "conflict-folders-alike", OpenAlikeConflict);

// The texts drawn inside Area that hold Part.
std::vector<std::string> RunsWith(const tarvik_test::FrameText& Frame, const tarvik_test::PixelRectF& Area,
                                  const std::string& Part)
{
    std::vector<std::string> Texts;
    for (const tarvik_test::TextRunBox& Run : Frame.Runs)
        if (Run.Text.find(Part) != std::string::npos && Run.Left >= Area.Left - 1 && Run.Right <= Area.Right + 1 &&
            Run.Top >= Area.Top - 1 && Run.Bottom <= Area.Bottom + 1)
            Texts.push_back(Run.Text);
    return Texts;
}

// Each of the dialog's names alike but for their middle reads differently, keeping its start,
// its end and where it differs, at the dialog's default size and maximised, on the narrowest
// and widest screen.
TEST(rows_apart, FileDialogRowsAlikeButForTheirMiddleReadApart)
{
    for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1920, 1080}})
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H) + (bMaximized ? " maximized" : ""));
            WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("Viewport");
            ASSERT_NE(Window, nullptr);
            Probe.Settle();
            OpenAlikeModelsDialog(Probe, *Window);
            if (HasFatalFailure())
                return;
            GLWindow* Dialog = ViewportDialog(Probe, *Window);
            if (bMaximized)
                layout_test::Maximize(*Dialog);
            Probe.Settle();
            const std::vector<std::string> Names = RunsWith(Probe.Draw(), Probe.WindowRect(*Dialog), "box_");
            ASSERT_EQ(Names.size(), kAlikeModels.size()) << testing::PrintToString(Names);
            EXPECT_EQ(std::set<std::string>(Names.begin(), Names.end()).size(), Names.size())
                << testing::PrintToString(Names);
            // Each keeps some of the word where it differs, and its start and end.
            for (const char* Middle : {"pha_same", "eta_same", "mma_same", "lta_same", "ega_same"})
                EXPECT_TRUE(std::any_of(Names.begin(), Names.end(),
                                        [&](const std::string& Name) { return Name.find(Middle) != std::string::npos; }))
                    << Middle << " is not shown: " << testing::PrintToString(Names);
            for (const std::string& Name : Names)
                EXPECT_TRUE(Name.starts_with("box_long") && Name.ends_with("_suffix.obj")) << Name;
        }
}

// The tiles' titles keep the part where their clips differ.
TEST(rows_apart, TileTitlesAlikeButForTheirMiddleReadApart)
{
    for (const bool bMaximized : {false, true}) {
        SCOPED_TRACE(bMaximized ? "maximized" : "default size");
        WindowProbe Probe(1280, 800);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        GLWindow* Window = Probe.Open("Video Tiling");
        ASSERT_NE(Window, nullptr);
        Probe.Settle();
        FillAlikeTiles(Probe, *Window);
        if (bMaximized)
            layout_test::Maximize(*Window);
        Probe.Settle(900);
        const std::vector<std::string> Titles = RunsWith(Probe.Draw(), Probe.WindowRect(*Window), ": cl");
        ASSERT_EQ(Titles.size(), 4u) << testing::PrintToString(Titles);
        for (const char* Middle : {"north", "south", "east", "west"})
            EXPECT_TRUE(std::any_of(Titles.begin(), Titles.end(),
                                    [&](const std::string& Title) { return Title.find(Middle) != std::string::npos; }))
                << Middle << " is not shown: " << testing::PrintToString(Titles);
    }
}

// The conflict question's SOURCE and DESTINATION paths, in folders alike but for their
// middle, are cut together: each keeps the part of the folder where they differ, at the
// Commander's default size and maximised, on the narrowest and widest screen.
TEST(rows_apart, AConflictsTwoPathsShowWhereTheyDiffer)
{
    for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1920, 1080}})
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H) + (bMaximized ? " maximized" : ""));
            WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("Commander");
            ASSERT_NE(Window, nullptr);
            Probe.Settle();
            OpenAlikeConflict(Probe, *Window);
            if (HasFatalFailure())
                return;
            if (bMaximized)
                layout_test::Maximize(*Window);
            Probe.Settle();
            Probe.Draw();
            DIVazaduvudPanel& Panel = *dynamic_cast<CommanderWindow&>(*Window).GetPanel();
            const auto PathLine = [](const std::string& Text) {
                const size_t At = Text.find("\nPath:");
                return At == std::string::npos ? std::string() : Text.substr(At + 6, Text.find('\n', At + 1) - At - 6);
            };
            const std::string Source = PathLine(Panel.pConflictSourceLabel->sText);
            const std::string Destination = PathLine(Panel.pConflictDestinationLabel->sText);
            ASSERT_FALSE(Source.empty() || Destination.empty()) << Panel.pConflictSourceLabel->sText;
            EXPECT_NE(Source, Destination);
            EXPECT_TRUE(Source.find("alp") != std::string::npos || Source.find("pha") != std::string::npos) << Source;
            EXPECT_TRUE(Destination.find("bra") != std::string::npos || Destination.find("avo") != std::string::npos)
                << Destination;
            EXPECT_TRUE(Source.ends_with("_1.txt") && Destination.ends_with("_1.txt")) << Source << " / " << Destination;
        }
}

// The path a conflict question's side shows, from its label's text.
std::string ConflictPathLine(const GLLabel& Label)
{
    const size_t At = Label.sText.find("\nPath:");
    return At == std::string::npos ? std::string() : Label.sText.substr(At + 1, Label.sText.find('\n', At + 1) - At - 1);
}

// A conflict question over two paths alike but for three characters, one path whole beside
// the other cut: the cut one keeps those characters, though a cut in the middle of its own
// would take them away. Each side's room is found first with the same path on both sides
// (cut alone), then the destination is given "_v2" where that plain cut would fall.
TEST(rows_apart, AConflictsCutPathKeepsWhereItDiffersFromAWholeOne)
{
    for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1920, 1080}})
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H) + (bMaximized ? " maximized" : ""));
            WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("Commander");
            ASSERT_NE(Window, nullptr);
            Probe.Settle();
            if (bMaximized)
                layout_test::Maximize(*Window);
            Probe.Settle();
            DIVazaduvudPanel& Panel = *dynamic_cast<CommanderWindow&>(*Window).GetPanel();
            const auto Ask = [&](const std::string& Source, const std::string& Destination) {
                DIVazaduvudTransferConflict Conflict;
                Conflict.Kind = DIVazaduvudTransferConflictKind::File;
                Conflict.SourcePath = Source;
                Conflict.DestinationPath = Destination;
                Conflict.SourceDate = Conflict.DestinationDate = "2025-01-03 07:45:59";
                Panel.OpenTransferConflictPrompt(Conflict);
                Probe.Settle(60);
                Probe.Draw();
                return std::pair{ConflictPathLine(*Panel.pConflictSourceLabel),
                                 ConflictPathLine(*Panel.pConflictDestinationLabel)};
            };
            // A path whose line ("Path: /srv/...") takes Cells: a long folder, then the file.
            const std::string Name = "/take_1.txt";
            const auto PathOf = [&](size_t Cells) {
                std::string Folder = "/srv/";
                while (Folder.size() + Name.size() + 6 < Cells)
                    Folder += "renders_of_the_harbour_scene_kept_for_the_client_";
                return Folder.substr(0, Cells - Name.size() - 6) + Name;
            };
            size_t Fits = 24, Cut = 600;
            ASSERT_EQ(Ask(PathOf(Fits), PathOf(Fits)).first, "Path: " + PathOf(Fits));
            ASSERT_NE(Ask(PathOf(Cut), PathOf(Cut)).first, "Path: " + PathOf(Cut));
            while (Cut - Fits > 1) {
                const size_t Mid = (Fits + Cut) / 2;
                (Ask(PathOf(Mid), PathOf(Mid)).first == "Path: " + PathOf(Mid) ? Fits : Cut) = Mid;
            }
            const auto [SourceAtRoom, DestinationAtRoom] = Ask(PathOf(Fits), PathOf(Fits));
            ASSERT_EQ(DestinationAtRoom, "Path: " + PathOf(Fits)) << "the two sides have different rooms";
            ASSERT_NE(Ask(PathOf(Cut), PathOf(Cut)).second, "Path: " + PathOf(Cut)) << "the two sides have different rooms";
            // The line's start keeps a third of the room less the mark: there the plain cut falls.
            const std::string Source = PathOf(Fits);
            std::string Destination = Source;
            const size_t Falls = (Fits - 3) / 3 - 6;
            ASSERT_GT(Falls, 5u);
            Destination.insert(Falls, "_v2");
            const auto [Whole, Shown] = Ask(Source, Destination);
            EXPECT_EQ(Whole, "Path: " + Source);
            EXPECT_NE(Shown, "Path: " + Destination);
            EXPECT_EQ(GLUtf8::ElideMiddle("Path: " + Destination, int(Fits)).find("v2"), std::string::npos)
                << "the plain cut keeps the difference: the fixture shows nothing";
            EXPECT_NE(Shown.find("v2"), std::string::npos) << Shown;
            EXPECT_TRUE(Shown.starts_with("Path: /") && Shown.ends_with("_1.txt")) << Shown;
            EXPECT_LE(GLUtf8::DisplayWidth(Shown), int(Fits)) << Shown;
        }
}

// A press on a file dialog's maximise control fills the screen's usable area with it, where
// the names show more; the windowed control brings it back to its size. The Viewport's
// dialog and Video Tiling's.
TEST(rows_apart, TheFileDialogsMaximiseControlChangesItsSize)
{
    const struct
    {
        const char* Window;
        layout_test::Filler Open;
        layout_test::FrontWindow Front;
        const char* Shown; // what one row shows once maximised
    } kDialogs[] = {
        {"Viewport", OpenAlikeModelsDialog, ViewportDialog, "box_long_prefix_alpha_same_suffix.obj"},
        {"Video Tiling", OpenTilingDialog, TilingDialog, "north_same_suffix_4.mp4"},
    };
    for (const auto& D : kDialogs) {
        SCOPED_TRACE(D.Window);
        WindowProbe Probe(1280, 800);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        GLWindow* Window = Probe.Open(D.Window);
        ASSERT_NE(Window, nullptr);
        Probe.Settle();
        D.Open(Probe, *Window);
        if (HasFatalFailure())
            return;
        Probe.Settle();
        GLWindow* Dialog = D.Front(Probe, *Window);
        ASSERT_NE(Dialog, nullptr);
        const auto Press = [&](GLWindow::TitleBarControlType Control) {
            double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
            ASSERT_TRUE(Dialog->GetTitleBarControlRect(Control, X1, Top, X2, Bottom));
            const int X = int((0.5 * (X1 + X2) + 1.0) * 0.5 * Probe.Width());
            const int Y = int((1.0 - 0.5 * (Top + Bottom)) * 0.5 * Probe.Height());
            Probe.Send({tarvik_test::PointerMove(X, Y)});
            Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, true)});
            Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, false)});
            Probe.Settle(300);
        };
        const tarvik_test::PixelRectF Before = Probe.WindowRect(*Dialog);
        Press(GLWindow::TitleBarControlMaximize);
        const tarvik_test::PixelRectF Maximized = Probe.WindowRect(*Dialog);
        EXPECT_TRUE(Dialog->bMaximized);
        EXPECT_GT(Maximized.Right - Maximized.Left, 1260.0f);
        EXPECT_GT(Maximized.Bottom - Maximized.Top, 700.0f);
        const std::vector<std::string> Shown = RunsWith(Probe.Draw(), Maximized, D.Shown);
        EXPECT_EQ(Shown.size(), 1u) << testing::PrintToString(Shown);
        Press(GLWindow::TitleBarControlWindowed);
        const tarvik_test::PixelRectF Restored = Probe.WindowRect(*Dialog);
        EXPECT_FALSE(Dialog->bMaximized);
        EXPECT_NEAR(Restored.Right - Restored.Left, Before.Right - Before.Left, 2.0f);
        EXPECT_NEAR(Restored.Bottom - Restored.Top, Before.Bottom - Before.Top, 2.0f);
    }
}

} // namespace rows_apart_states
