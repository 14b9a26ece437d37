// Long content of the file windows ("Commander", "File Browser"): a folder five levels deep
// under long names, holding folders and files of 60-character names and sizes up to a
// terabyte (sparse: they take no room). Both Commander panes and the browser are moved there
// through their own navigation. Also the Commander's F5 copy question about one of those
// files, at every screen size; each also maximized.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/commander_window.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudtransfer.h"
#include "files/file_browser_window.h"
#include "files/glfiledialogpanel.h"
#include "files/glfilesystembrowser.h"
#include "long_content.h"
#include "viewport/glviewportwindow.h"
#include "video/media_bin_window.h"
#include "widgets/gllabel.h"

namespace {

namespace fs = std::filesystem;
using layout_test::Maximize;
using tarvik_test::WindowProbe;

// Name + "-" + two digits, padded with 'x' to exactly 60 characters with Extension.
std::string LongFilesName(const std::string& Stem, int Index, const std::string& Extension)
{
    std::string Name = Stem + "-" + (Index < 10 ? "0" : "") + std::to_string(Index);
    const size_t Width = 60 - Extension.size();
    Name.resize(std::max(Name.size(), Width), 'x');
    return Name.substr(0, Width) + Extension;
}

// The deep folder, made once per home; its path.
std::string MakeLongFilesFolder(const std::string& Home)
{
    fs::path Dir = fs::path(Home) / "Documents";
    for (const char* Level : {"projects-archive-kept-under-a-rather-long-folder-name",
                              "northern-region-quarterly-reports-for-the-year-2026",
                              "drafts-and-final-revisions-waiting-for-the-review",
                              "attachments-received-from-the-partners-in-december"})
        Dir /= Level;
    fs::create_directories(Dir);
    for (int i = 0; i < 4; ++i)
        fs::create_directories(Dir / LongFilesName("scanned-contracts-and-signed-agreements-folder", i, ""));
    const std::uintmax_t kSizes[] = {(std::uintmax_t(1) << 40) - (std::uintmax_t(1) << 27), // "1023.9 GB"
                                     std::uintmax_t(47) << 30, 999, (std::uintmax_t(1) << 20) - 1,
                                     std::uintmax_t(123456789)};
    for (int i = 0; i < 30; ++i) {
        const fs::path File = Dir / LongFilesName("quarterly-report-of-the-northern-region-revision", i, ".pdf");
        std::ofstream(File).put('%');
        fs::resize_file(File, kSizes[i % 5]);
    }
    return Dir.string();
}

void NavigateCommander(GLWindow& Window, const std::string& Folder)
{
    auto* Commander = dynamic_cast<CommanderWindow*>(&Window);
    ASSERT_NE(Commander, nullptr);
    DIVazaduvudPanel* Panel = Commander->GetPanel();
    ASSERT_NE(Panel, nullptr);
    for (const DIVazaduvudPanel::PaneID ID : {DIVazaduvudPanel::PaneLeft, DIVazaduvudPanel::PaneRight})
        Panel->NavigateToPath(ID, Folder, false, DIVazaduvudPanel::DirectoryNavigation::Default);
}

const bool kCommanderFillerAdded =
    layout_test::AddLongContent("Commander", [](WindowProbe& Probe, GLWindow& Window) {
        NavigateCommander(Window, MakeLongFilesFolder(Probe.Home()));
    });

const bool kFileBrowserFillerAdded =
    layout_test::AddLongContent("File Browser", [](WindowProbe& Probe, GLWindow& Window) {
        auto* Browser = dynamic_cast<FileBrowserWindow*>(&Window);
        ASSERT_NE(Browser, nullptr);
        ASSERT_NE(Browser->GetBrowser(), nullptr);
        Browser->GetBrowser()->OpenDirectory(MakeLongFilesFolder(Probe.Home()));
    });

// The Commander's F5 question on a 60-character file of the deep folder, and its question
// when a copy meets a file already there: two long paths, their dates and sizes.
const std::string kConflictName = LongFilesName("quarterly-report-of-the-northern-region-revision", 7, ".pdf");

void SelectLongFile(DIVazaduvudPanel& Panel, const std::string& Name)
{
    DIVazaduvudListView& List = *Panel.LeftPane.pListView;
    int Row = -1;
    for (size_t i = 0; i < List.GetRows().size(); ++i)
        if (fs::path(List.GetRows()[i].PathText).filename() == Name)
            Row = int(i);
    ASSERT_GE(Row, 0) << "the folder was not listed";
    List.SetSelectedIndex(Row, true);
}

const bool kCommanderCopyState =
    layout_test::AddStateAndMaximized("Commander", "copy-question", [](WindowProbe& Probe, GLWindow& Window) {
        NavigateCommander(Window, MakeLongFilesFolder(Probe.Home()));
        Probe.Settle();
        DIVazaduvudPanel& Panel = *static_cast<CommanderWindow&>(Window).GetPanel();
        SelectLongFile(Panel, kConflictName);
        Panel.BeginCopyPrompt();
        ASSERT_EQ(Panel.ActivePrompt, DIVazaduvudPromptMode::Copy);
    });

// The question of a copy that meets a file already there, the Commander showing Folder.
void OpenFileConflict(WindowProbe& Probe, GLWindow& Window, const std::string& Folder, const std::string& Source,
                      const std::string& Destination, std::uintmax_t SourceBytes, std::uintmax_t DestinationBytes)
{
    NavigateCommander(Window, Folder);
    Probe.Settle();
    DIVazaduvudPanel& Panel = *static_cast<CommanderWindow&>(Window).GetPanel();
    DIVazaduvudTransferConflict Conflict;
    Conflict.Kind = DIVazaduvudTransferConflictKind::File;
    Conflict.SourcePath = Source;
    Conflict.DestinationPath = Destination;
    Conflict.SourceDate = "2026-12-28 20:19:02";
    Conflict.DestinationDate = "2025-01-03 07:45:59";
    Conflict.bSourceHasSize = Conflict.bDestinationHasSize = true;
    Conflict.SourceSizeBytes = SourceBytes;
    Conflict.DestinationSizeBytes = DestinationBytes;
    Panel.OpenTransferConflictPrompt(Conflict);
    ASSERT_EQ(Panel.ActivePrompt, DIVazaduvudPromptMode::TransferFileConflict);
}

const bool kCommanderConflictState =
    layout_test::AddStateAndMaximized("Commander", "conflict-question", [](WindowProbe& Probe, GLWindow& Window) {
        const std::string Folder = MakeLongFilesFolder(Probe.Home());
        OpenFileConflict(Probe, Window, Folder, Folder + "/" + kConflictName,
                         Probe.Home() + "/Backups/" +
                             LongFilesName("backups-of-the-northern-region-kept-for-the-auditors", 1, "") + "/" +
                             kConflictName,
                         (std::uintmax_t(1) << 40) - (std::uintmax_t(1) << 27), std::uintmax_t(47) << 30);
    });

// Real content: a name of accents, a check mark and CJK, a 200 MB film (sparse) and 80 names
// that differ only at their end, as a camera or a scanner writes them.
const std::string kRealName = "Ünïcødé ✓ 日本語.txt";
const std::string kFilmName = "Ünïcødé ✓ 日本語 film.mkv";
constexpr std::uintmax_t kFilmBytes = std::uintmax_t(200) << 20; // "200.0 MB"

std::string SimilarName(int Index)
{
    const std::string Number = std::to_string(1000 + Index).substr(1);
    return "Ünïcødé ✓ 日本語 meeting notes of the northern region, part " + Number + ".txt";
}

std::string MakeRealNamesFolder(const std::string& Home)
{
    const fs::path Dir = fs::path(Home) / "Documents" / "Ünïcødé ✓ 日本語";
    fs::create_directories(Dir);
    std::ofstream(Dir / kRealName) << "text";
    {
        std::ofstream(Dir / kFilmName).put('M');
    }
    fs::resize_file(Dir / kFilmName, kFilmBytes);
    for (int i = 1; i <= 80; ++i)
        std::ofstream(Dir / SimilarName(i)) << std::string(std::size_t(i) * 37, 'x');
    return Dir.string();
}

void FillCommanderRealNames(WindowProbe& Probe, GLWindow& Window)
{
    NavigateCommander(Window, MakeRealNamesFolder(Probe.Home()));
}

void FillBrowserRealNames(WindowProbe& Probe, GLWindow& Window)
{
    auto* Browser = dynamic_cast<FileBrowserWindow*>(&Window);
    ASSERT_NE(Browser, nullptr);
    Browser->GetBrowser()->OpenDirectory(MakeRealNamesFolder(Probe.Home()));
}

const bool kCommanderRealNames = layout_test::AddStateAndMaximized("Commander", "real-names", FillCommanderRealNames);
// The browser's folder tree cuts its labels at their end (the tree view's own elision), so
// its real-names view is checked by SimilarNamesStayApart below, which saves its pictures.

// A copy of the film held at 176 of its 200 MB, its dialog in front: a job the state drives,
// so that the numbers stand still.
void HoldFilmCopy(WindowProbe& Probe, GLWindow& Window)
{
    const std::string Folder = MakeRealNamesFolder(Probe.Home());
    NavigateCommander(Window, Folder);
    Probe.Settle();
    DIVazaduvudPanel& Panel = *static_cast<CommanderWindow&>(Window).GetPanel();
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 3, "Commander");
    Job->SetStage(DIVazaduvudTransferStage::Copying, "Copying items");
    Job->SetTotals(3, kFilmBytes + 8);
    Job->MarkItemsDone(1);
    Job->SetCurrentPath(Folder + "/" + kFilmName, kFilmBytes);
    Job->AddBytesDone(std::uintmax_t(176) << 20);
    Panel.ActiveTransferJob = Job;
    Panel.ActiveTransferSourcePane = DIVazaduvudPanel::PaneLeft;
    Panel.bTransferDialogForeground = true;
}

// The question of a copy that meets the film already there, over the 80 similar names.
void OpenFilmConflict(WindowProbe& Probe, GLWindow& Window)
{
    const std::string Folder = MakeRealNamesFolder(Probe.Home());
    OpenFileConflict(Probe, Window, Folder, Folder + "/" + kFilmName,
                     Probe.Home() + "/Backups/Ünïcødé ✓ 日本語/" + kFilmName, kFilmBytes, std::uintmax_t(176) << 20);
}

const bool kCommanderFilmConflict = layout_test::AddStateAndMaximized("Commander", "film-conflict", OpenFilmConflict);

// The file dialog (here the media bin's, in a window of its own) on the deep folder, in its
// file and folder modes.
GLWindow* MediaBinDialog(WindowProbe& Probe, GLWindow& Window)
{
    return Probe.Desktop().GetWindow(static_cast<MediaBinWindow&>(Window).DialogWindowId());
}

void OpenLongFileDialog(WindowProbe& Probe, GLWindow& Window, GLFileDialogPanel::SelectionMode Mode)
{
    auto* Bin = dynamic_cast<MediaBinWindow*>(&Window);
    ASSERT_NE(Bin, nullptr);
    const std::string Folder = MakeLongFilesFolder(Probe.Home());
    Bin->OpenFileDialog(Folder + "/" + kConflictName);
    GLWindow* Host = MediaBinDialog(Probe, Window);
    ASSERT_NE(Host, nullptr);
    GLFileDialogPanel* Dialog = nullptr;
    for (const auto& [Key, Child] : Host->GLChildWindowMap)
        Dialog = Dialog ? Dialog : dynamic_cast<GLFileDialogPanel*>(Child.get());
    ASSERT_NE(Dialog, nullptr);
    Dialog->SetSelectionMode(Mode);
}

const bool kFileDialogState = layout_test::AddDialogState(
    "Media Bin", "file-dialog",
    [](WindowProbe& Probe, GLWindow& Window) { OpenLongFileDialog(Probe, Window, GLFileDialogPanel::OpenFile); },
    MediaBinDialog);
const bool kFolderDialogState = layout_test::AddDialogState(
    "Media Bin", "file-dialog-select-folder",
    [](WindowProbe& Probe, GLWindow& Window) { OpenLongFileDialog(Probe, Window, GLFileDialogPanel::SelectFolder); },
    MediaBinDialog);

void OpenRealNamesDialog(WindowProbe& Probe, GLWindow& Window)
{
    auto* Bin = dynamic_cast<MediaBinWindow*>(&Window);
    ASSERT_NE(Bin, nullptr);
    Bin->OpenFileDialog(MakeRealNamesFolder(Probe.Home()) + "/" + kFilmName);
    ASSERT_NE(MediaBinDialog(Probe, Window), nullptr);
}

const bool kRealNamesDialogStates =
    layout_test::AddDialogStateAndMaximized("Media Bin", "file-dialog-real-names", OpenRealNamesDialog, MediaBinDialog);

// The Viewport's Open dialog at its default size on a home of models, as a user keeps them:
// short names, names alike but for their end, a material beside each model.
GLWindow* ViewportDialog(WindowProbe& Probe, GLWindow& Window)
{
    return Probe.Desktop().GetWindow(static_cast<GLViewportWindow&>(Window).DialogWindowId());
}

void OpenModelsDialog(WindowProbe& Probe, GLWindow& Window)
{
    for (const char* Name : {"box.obj", "boxes.obj", "boxes.mtl", "box_large.obj", "box_large.mtl", "boxes_stacked.obj",
                             "boxes_stacked.mtl", "crate of the harbour warehouse, wooden.obj",
                             "crate of the harbour warehouse, painted.obj", "tree.obj"})
        std::ofstream(fs::path(Probe.Home()) / Name) << "v 0 0 0\n";
    static_cast<GLViewportWindow&>(Window).OpenFileDialog();
    ASSERT_NE(ViewportDialog(Probe, Window), nullptr);
}

const bool kViewportDialogStates =
    layout_test::AddDialogStateAndMaximized("Viewport", "file-dialog-models", OpenModelsDialog, ViewportDialog);

// A folder of names in Arabic and Hebrew (and Cyrillic beside them), and the Commander with a
// 200 MB file after its Name/Ext divider was dragged far to the right.
std::string MakeScriptsFolder(const std::string& Home)
{
    const fs::path Dir = fs::path(Home) / "Documents" / "Scripts";
    fs::create_directories(Dir);
    for (const char* Name : {"Кириллица العربية.jpg", "שלום עולם.txt", "مرحبا بالعالم.pdf",
                             "ספר הזיכרונות של הנמל.odt", "Кириллица עברית mixed.png"})
        std::ofstream(Dir / Name) << "x";
    {
        std::ofstream(Dir / "film of the harbour at dawn.mkv").put('M');
    }
    fs::resize_file(Dir / "film of the harbour at dawn.mkv", kFilmBytes);
    return Dir.string();
}

const bool kCommanderScripts =
    layout_test::AddStateAndMaximized("Commander", "arabic-hebrew-names", [](WindowProbe& Probe, GLWindow& Window) {
        NavigateCommander(Window, MakeScriptsFolder(Probe.Home()));
    });
const bool kBrowserScripts =
    layout_test::AddStateAndMaximized("File Browser", "arabic-hebrew-names", [](WindowProbe& Probe, GLWindow& Window) {
        auto* Browser = dynamic_cast<FileBrowserWindow*>(&Window);
        ASSERT_NE(Browser, nullptr);
        Browser->GetBrowser()->OpenDirectory(MakeScriptsFolder(Probe.Home()));
    });

// The divider between Name and Ext dragged as far right as it goes, and those between Ext and
// Size and between Size and Date as far left: each column keeps its mark or its whole number.
void DragCommanderDividers(WindowProbe& Probe, GLWindow& Window)
{
    NavigateCommander(Window, MakeScriptsFolder(Probe.Home()));
    Probe.Settle();
    DIVazaduvudPanel& Panel = *static_cast<CommanderWindow&>(Window).GetPanel();
    for (DIVazaduvudListView* List : {Panel.LeftPane.pListView, Panel.RightPane.pListView}) {
        ASSERT_NE(List, nullptr);
        List->ResizeColumnSeparator(DIVazaduvudListView::ColumnName, List->LX2);
        List->ResizeColumnSeparator(DIVazaduvudListView::ColumnExtension, List->LX1);
        List->ResizeColumnSeparator(DIVazaduvudListView::ColumnSize, List->LX1);
    }
}

const bool kCommanderDragged = layout_test::AddStateAndMaximized("Commander", "200-mb-dragged-divider", DragCommanderDividers);

// On the narrowest screen, every size and date of the rows in view is drawn whole (the
// columns are sized to them) while the long names give way with "...".
TEST(files_long_content, SizesAndDatesShowWhole)
{
    for (const char* Name : {"Commander", "File Browser"}) {
        SCOPED_TRACE(Name);
        WindowProbe Probe(1280, 800);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        GLWindow* Window = Probe.Open(Name);
        ASSERT_NE(Window, nullptr);
        Probe.Settle();
        layout_test::LongContentFillers().at(Name)(Probe, *Window);
        Probe.Settle();
        std::vector<const DIVazaduvudListView*> Lists;
        if (auto* Commander = dynamic_cast<CommanderWindow*>(Window))
            Lists = {Commander->GetPanel()->LeftPane.pListView, Commander->GetPanel()->RightPane.pListView};
        else
            Lists = {static_cast<FileBrowserWindow*>(Window)->GetBrowser()->pList};
        std::map<std::string, int> Drawn;
        for (const tarvik_test::TextRunBox& Run : Probe.Draw().Runs)
            ++Drawn[Run.Text];
        std::map<std::string, int> Wanted;
        int CutNames = 0;
        for (const DIVazaduvudListView* List : Lists) {
            const auto& Rows = List->GetRows();
            const size_t End = std::min(Rows.size(), size_t(List->ScrollIndex + List->VisibleRows()));
            for (size_t i = size_t(List->ScrollIndex); i < End; ++i) {
                for (const std::string* Text : {&Rows[i].SizeText, &Rows[i].DateText})
                    if (!Text->empty())
                        ++Wanted[*Text];
                if (Rows[i].NameText.size() >= 50)
                    CutNames += Drawn.count(Rows[i].NameText) == 0;
            }
        }
        EXPECT_GE(Wanted.size(), 3u) << "the long folder was not listed";
        for (const auto& [Text, Count] : Wanted)
            EXPECT_GE(Drawn[Text], Count) << '"' << Text << "\" is not drawn whole";
        EXPECT_GT(CutNames, 0);
    }
}

// Files of 10.1 KB with short or long extensions: the Ext | Size divider dragged 40 pixels to
// the left ends left of where it started, never right of it; it stops at Ext's limit where
// Ext would get too narrow, and every size in view is still drawn whole.
TEST(files_long_content, ExtSizeDividerDraggedLeftStopsAtItsLimitAndKeepsSizesWhole)
{
    struct Case
    {
        const char* Extension;
        bool bFullDrag; // Ext has room to give the whole 40 pixels
    };
    for (const Case& C : {Case{"txt", false}, Case{"properties", true}}) {
        SCOPED_TRACE(C.Extension);
        WindowProbe Probe(1280, 800);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        GLWindow* Window = Probe.Open("Commander");
        ASSERT_NE(Window, nullptr);
        Probe.Settle();
        const fs::path Dir = fs::path(Probe.Home()) / "Documents" / "kilobytes";
        fs::create_directories(Dir);
        for (int i = 0; i < 12; ++i) {
            const fs::path File = Dir / ("notes-" + std::to_string(10 + i) + "." + C.Extension);
            std::ofstream(File).put('n');
            fs::resize_file(File, 10342); // "10.1 KB"
        }
        NavigateCommander(*Window, Dir.string());
        Probe.Settle();
        DIVazaduvudListView& List = *static_cast<CommanderWindow&>(*Window).GetPanel()->LeftPane.pListView;
        ASSERT_GE(List.GetRows().size(), 12u);
        double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
        List.GetInteractiveRect(X1, Y1, X2, Y2);
        const auto Divider = [&] {
            double L = 0.0, R = 0.0;
            List.ColumnBounds(DIVazaduvudListView::ColumnExtension, X1, X2, L, R);
            return R;
        };
        const double Px = 2.0 / 1280.0;
        const double Start = Divider();
        // The press on the divider, then the pointer 40 pixels to its left.
        List.ResizeColumnSeparator(DIVazaduvudListView::ColumnExtension, Start);
        EXPECT_NEAR(Divider(), Start, 0.5 * Px);
        for (int Step = 1; Step <= 4; ++Step)
            List.ResizeColumnSeparator(DIVazaduvudListView::ColumnExtension, Start - Step * 10 * Px);
        const double End = Divider();
        EXPECT_LE(End, Start + 1e-9);
        if (C.bFullDrag)
            EXPECT_NEAR(End, Start - 40 * Px, 1.0 * Px);
        // Drawn: every size in view whole.
        Probe.Settle();
        std::map<std::string, int> Drawn;
        for (const tarvik_test::TextRunBox& Run : Probe.Draw().Runs)
            ++Drawn[Run.Text];
        int Sizes = 0;
        const auto& Rows = List.GetRows();
        for (size_t i = size_t(List.ScrollIndex); i < std::min(Rows.size(), size_t(List.ScrollIndex + List.VisibleRows()));
             ++i)
            if (Rows[i].SizeText == "10.1 KB")
                ++Sizes;
        EXPECT_GE(Sizes, 8);
        EXPECT_GE(Drawn["10.1 KB"], Sizes);
    }
}

// Drawn is Full, or Full with its middle left out for "...".
bool ShowsEndsOf(const std::string& Drawn, const std::string& Full)
{
    if (Drawn == Full)
        return true;
    const size_t Mark = Drawn.find("...");
    if (Mark == std::string::npos || Mark == 0 || Mark + 3 >= Drawn.size())
        return false;
    const std::string Head = Drawn.substr(0, Mark), Tail = Drawn.substr(Mark + 3);
    return Full.size() > Head.size() + Tail.size() && Full.compare(0, Head.size(), Head) == 0 &&
           Full.compare(Full.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// In the folder of 80 names that differ only at their end, every name in view shows its start
// and its end ("... part 007"), so no two rows look alike; the film's "200.0 MB" shows whole.
// Both file lists, on the narrowest and the widest screen, windowed and maximised.
TEST(files_long_content, SimilarNamesStayApart)
{
    const std::pair<int, int> kSizes[] = {{1280, 800}, {1920, 1080}};
    for (const char* Name : {"Commander", "File Browser"})
        for (const auto& [W, H] : kSizes)
            for (const bool bMaximized : {false, true}) {
                SCOPED_TRACE(std::string(Name) + " at " + std::to_string(W) + (bMaximized ? ", maximised" : ""));
                WindowProbe Probe(W, H);
                ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
                GLWindow* Window = Probe.Open(Name);
                ASSERT_NE(Window, nullptr);
                Probe.Settle();
                if (bMaximized)
                    Maximize(*Window);
                if (auto* Commander = dynamic_cast<CommanderWindow*>(Window))
                    FillCommanderRealNames(Probe, *Commander);
                else
                    FillBrowserRealNames(Probe, *Window);
                Probe.Settle();
                std::vector<const DIVazaduvudListView*> Lists;
                if (auto* Commander = dynamic_cast<CommanderWindow*>(Window))
                    Lists = {Commander->GetPanel()->LeftPane.pListView};
                else
                    Lists = {static_cast<FileBrowserWindow*>(Window)->GetBrowser()->pList};
                const tarvik_test::FrameText Frame = Probe.Draw();
                if (W == 1280 && !dynamic_cast<CommanderWindow*>(Window))
                    Probe.SavePng(std::string("layout-File_Browser-real-names") + (bMaximized ? "-maximized" : ""));
                std::set<std::string> Shown;
                int Similar = 0;
                bool bFilmSize = false;
                for (const DIVazaduvudListView* List : Lists) {
                    const auto& Rows = List->GetRows();
                    const size_t End = std::min(Rows.size(), size_t(List->ScrollIndex + List->VisibleRows()));
                    for (size_t i = size_t(List->ScrollIndex); i < End; ++i) {
                        if (Rows[i].NameText.find("meeting notes") == std::string::npos)
                            continue;
                        ++Similar;
                        const auto Run = std::find_if(Frame.Runs.begin(), Frame.Runs.end(), [&](const auto& R) {
                            return ShowsEndsOf(R.Text, Rows[i].NameText) && !Shown.count(R.Text);
                        });
                        if (Run == Frame.Runs.end()) {
                            ADD_FAILURE() << "\"" << Rows[i].NameText << "\" is not shown with its end";
                            continue;
                        }
                        // The number that sets the row apart, at least.
                        const std::string Number = Rows[i].NameText.substr(Rows[i].NameText.size() - 3);
                        EXPECT_EQ(Run->Text.compare(Run->Text.size() - 3, 3, Number), 0) << Run->Text;
                        Shown.insert(Run->Text);
                    }
                }
                for (const tarvik_test::TextRunBox& Run : Frame.Runs)
                    bFilmSize = bFilmSize || Run.Text == "200.0 MB";
                EXPECT_GE(Similar, 7) << "the folder was not listed";
                EXPECT_TRUE(bFilmSize);
            }
}

// The transfer dialog in front, a copy of the 200 MB film held at 176 MB: every line inside the
// dialog whole (its figures above all) and clear of the others, the path shortened in its
// middle; on every screen, windowed and maximised. (The panes' texts under the dialog's edge
// are covered on purpose: the audit looks at the dialog.)
TEST(files_long_content, CommanderTransferDialogIsLegible)
{
    const std::pair<int, int> kSizes[] = {{1280, 800}, {1440, 900}, {1920, 1080}};
    for (const auto& [W, H] : kSizes)
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H) + (bMaximized ? ", maximised" : ""));
            WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("Commander");
            ASSERT_NE(Window, nullptr);
            Probe.Settle();
            if (bMaximized)
                Maximize(*Window);
            HoldFilmCopy(Probe, *Window);
            if (HasFatalFailure())
                return;
            Probe.Settle(300);
            tarvik_test::FrameText Frame = Probe.Draw();
            if (W == 1280)
                Probe.SavePng(std::string("layout-Commander-transfer-dialog") + (bMaximized ? "-maximized" : ""));
            DIVazaduvudPanel& Panel = *static_cast<CommanderWindow*>(Window)->GetPanel();
            ASSERT_TRUE(Panel.pTransferDialog->bVisible);
            const GLChildWindow& D = *Panel.pTransferDialog;
            const tarvik_test::PixelRectF Area{float((D.LX1 + 1.0) * 0.5 * W), float((1.0 - D.LY1) * 0.5 * H),
                                               float((D.LX2 + 1.0) * 0.5 * W), float((1.0 - D.LY2) * 0.5 * H)};
            std::erase_if(Frame.Runs, [&](const tarvik_test::TextRunBox& Run) {
                return Run.Left < Area.Left || Run.Right > Area.Right || Run.Top < Area.Top ||
                       Run.Bottom > Area.Bottom;
            });
            std::set<std::string> Drawn;
            for (const tarvik_test::TextRunBox& Run : Frame.Runs)
                Drawn.insert(Run.Text);
            for (const GLLabel* Line : {Panel.pTransferStageLabel, Panel.pTransferOverallStatsLabel,
                                        Panel.pTransferIoStatsLabel, Panel.pTransferHintLabel})
                EXPECT_TRUE(Drawn.count(Line->sText)) << '"' << Line->sText << "\" is not drawn whole";
            for (const char* Figure : {"176.0 MB", "200.0 MB", "Items 1 / 3", "Spent "})
                EXPECT_NE(Panel.pTransferOverallStatsLabel->sText.find(Figure) == std::string::npos &&
                              Panel.pTransferIoStatsLabel->sText.find(Figure) == std::string::npos,
                          true)
                    << Figure;
            const std::string& Path = Panel.pTransferPathLabel->sText;
            EXPECT_TRUE(Drawn.count(Path)) << '"' << Path << "\" is not drawn whole";
            EXPECT_EQ(Path.rfind("Current: /", 0), 0u) << Path;
            const std::string End = " film.mkv";
            EXPECT_EQ(Path.compare(Path.size() - End.size(), End.size(), End), 0) << Path;
            std::string Report;
            for (const std::string& Problem : tarvik_test::AuditTextLayout(Frame, Area))
                Report += "\n  " + Problem;
            EXPECT_TRUE(Report.empty()) << Report;
        }
}

// The file dialog on the folder of similar names: the names in view show their start and
// their end, each one another, and the sizes stand whole, narrowest and widest screen.
TEST(files_long_content, FileDialogNamesShowBothEnds)
{
    const std::pair<int, int> kSizes[] = {{1280, 800}, {1920, 1080}};
    for (const auto& [W, H] : kSizes) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        WindowProbe Probe(W, H);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        GLWindow* Window = Probe.Open("Media Bin");
        ASSERT_NE(Window, nullptr);
        Probe.Settle();
        OpenRealNamesDialog(Probe, *Window);
        if (HasFatalFailure())
            return;
        Probe.Settle();
        GLWindow* Host = MediaBinDialog(Probe, *Window);
        ASSERT_NE(Host, nullptr);
        GLFileDialogPanel* Dialog = nullptr;
        for (const auto& [Key, Child] : Host->GLChildWindowMap)
            Dialog = Dialog ? Dialog : dynamic_cast<GLFileDialogPanel*>(Child.get());
        ASSERT_NE(Dialog, nullptr);
        const tarvik_test::FrameText Frame = Probe.Draw();
        std::set<std::string> Shown;
        for (const GLFileDialogPanel::FileEntry& Entry : Dialog->GetEntries()) {
            if (Entry.Name.find("meeting notes") == std::string::npos)
                continue;
            for (const tarvik_test::TextRunBox& Run : Frame.Runs)
                if (ShowsEndsOf(Run.Text, Entry.Name) && Run.Text.size() > 3 &&
                    Run.Text.compare(Run.Text.size() - 7, 7, Entry.Name.substr(Entry.Name.size() - 7)) == 0)
                    Shown.insert(Run.Text);
        }
        EXPECT_GE(Shown.size(), 7u) << "fewer similar names than rows in view show their ends";
        bool bFilmSize = false, bCut = false;
        for (const tarvik_test::TextRunBox& Run : Frame.Runs) {
            bFilmSize = bFilmSize || Run.Text == "200 MB";
            bCut = bCut || (Run.Text.find(" ...") != std::string::npos && Run.Text.rfind("...") + 3 == Run.Text.size() &&
                            Run.Text.find("meeting") != std::string::npos);
        }
        EXPECT_TRUE(bFilmSize);
        EXPECT_FALSE(bCut) << "a name is cut at its end";
    }
}

// Names of digits and dashes (job folders, UUIDs) lose their middle at a place where the mark
// does not stand between two digits, so no row reads as a number cut short.
TEST(files_long_content, NamesAreNotCutBetweenDigits)
{
    WindowProbe Probe(1280, 800);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open("Commander");
    ASSERT_NE(Window, nullptr);
    Probe.Settle();
    const fs::path Dir = fs::path(Probe.Home()) / "jobs";
    fs::create_directories(Dir);
    for (int i = 0; i < 12; ++i)
        std::ofstream(Dir / ("202-612-2" + std::to_string(10 + i) + "-004-591-967-012-592-078-551.log")) << "x";
    NavigateCommander(*Window, Dir.string());
    Probe.Settle();
    int Names = 0;
    for (const tarvik_test::TextRunBox& Run : Probe.Draw().Runs) {
        if (Run.Text.rfind("202", 0) != 0 || Run.Text.find("2026-12-") == 0)
            continue;
        ++Names;
        const size_t Mark = Run.Text.find("...");
        if (Mark != std::string::npos && Mark > 0 && Mark + 3 < Run.Text.size()) {
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(Run.Text[Mark - 1])) &&
                         std::isdigit(static_cast<unsigned char>(Run.Text[Mark + 3])))
                << Run.Text;
        }
    }
    EXPECT_GE(Names, 12);
}

// The free space under each Commander list is one line inside its bar, clear of the bar's
// border by its padding.
TEST(files_long_content, CommanderFreeSpaceLinesFitTheirBars)
{
    WindowProbe Probe(1440, 900);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open("Commander");
    ASSERT_NE(Window, nullptr);
    Probe.Settle();
    const tarvik_test::FrameText Frame = Probe.Draw();
    DIVazaduvudPanel& Panel = *static_cast<CommanderWindow*>(Window)->GetPanel();
    for (const DIVazaduvudPanel::PaneState* Pane : {&Panel.LeftPane, &Panel.RightPane}) {
        const GLLabel& Bar = *Pane->pFreeSpaceLabel;
        SCOPED_TRACE(Bar.sText);
        const float Left = float((Bar.LX1 + 1.0) * 0.5 * 1440), Right = float((Bar.LX2 + 1.0) * 0.5 * 1440);
        const float Top = float((1.0 - Bar.LY1) * 0.5 * 900), Bottom = float((1.0 - Bar.LY2) * 0.5 * 900);
        int Found = 0;
        for (const tarvik_test::TextRunBox& Run : Frame.Runs) {
            if (Run.Text != Bar.sText || Run.Left < Left || Run.Right > Right)
                continue;
            ++Found;
            EXPECT_GE(Run.Top, Top + Bar.PaddingPx);
            EXPECT_LE(Run.Bottom, Bottom - Bar.PaddingPx);
        }
        EXPECT_EQ(Found, 1);
    }
}

// F5 on a file of a 60-character name in the deep folder: the question, its target path
// field and its buttons under the panes, every text whole.
TEST(files_long_content, CommanderCopyQuestionIsLegible)
{
    const std::pair<int, int> kSizes[] = {{1280, 800}, {1440, 900}, {1920, 1080}};
    for (const auto& [W, H] : kSizes) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        WindowProbe Probe(W, H);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        GLWindow* Window = Probe.Open("Commander");
        ASSERT_NE(Window, nullptr);
        Probe.Settle();
        const std::string Folder = MakeLongFilesFolder(Probe.Home());
        NavigateCommander(*Window, Folder);
        Probe.Settle();
        DIVazaduvudPanel& Panel = *static_cast<CommanderWindow*>(Window)->GetPanel();
        SelectLongFile(Panel, kConflictName);
        if (HasFatalFailure())
            return;
        Panel.BeginCopyPrompt();
        ASSERT_EQ(Panel.ActivePrompt, DIVazaduvudPromptMode::Copy);
        Probe.Settle(200);
        tarvik_test::FrameText Frame = Probe.Draw();
        if (W == 1440)
            Probe.SavePng("layout-Commander-copy-question");
        // The panel's texts; the window's title and status bar are the frame's own.
        const tarvik_test::PixelRectF Area{float((Panel.LX1 + 1.0) * 0.5 * W), float((1.0 - Panel.LY1) * 0.5 * H),
                                           float((Panel.LX2 + 1.0) * 0.5 * W), float((1.0 - Panel.LY2) * 0.5 * H)};
        std::erase_if(Frame.Runs, [&](const tarvik_test::TextRunBox& Run) {
            return Run.Bottom <= Area.Top || Run.Top >= Area.Bottom || Run.Right <= Area.Left || Run.Left >= Area.Right;
        });
        bool bQuestionShown = false;
        for (const tarvik_test::TextRunBox& Run : Frame.Runs)
            bQuestionShown = bQuestionShown || Run.Text.rfind("Copy 1 item(s)", 0) == 0;
        EXPECT_TRUE(bQuestionShown);
        std::string Report;
        for (const std::string& Problem : tarvik_test::AuditTextLayout(Frame, Area))
            Report += "\n  " + Problem;
        EXPECT_TRUE(Report.empty()) << Report;
    }
}

} // namespace
