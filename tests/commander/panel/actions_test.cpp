// What a confirmed prompt does on real temporary trees: rename, new directory, trash and
// permanent delete, the file operations' failure texts passed through with the prompt kept
// open, and a delete that acts on exactly the items its question announced.
#include <gtest/gtest.h>

#include <cstdlib>

#include "commander/divazaduvudprompt.h"
#include "panel_env.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using M = DIVazaduvudPromptMode;
using Pane = DIVazaduvudPanel;

namespace {

class actions : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        for (const char* Name : {"one.txt", "two.txt", "three.txt", "four.txt", "five.txt"})
            std::ofstream(Dir / ("root/" + std::string(Name))) << Name;
        MakeListed();
        Panel->DeleteLightningDurationSec = 0.0;
    }
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    void Mark(Pane::PaneID ID, std::initializer_list<const char*> Names)
    {
        for (const char* Name : Names)
            Panel->Pane(ID).MarkedPaths.insert(R(Name));
        Panel->RebuildPaneTable(ID);
    }
    void Type(const std::string& Text) { Panel->pPromptInput->SetText(Text, false); }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(Dir / "root"))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    fs::path Trash() const { return Dir / "home/.local/share/Trash"; }
};

TEST_F(actions, RenameWithinTheActiveDirectory)
{
    Mark(Pane::PaneLeft, {"beta.txt"});
    Panel->BeginRenamePrompt();
    ASSERT_EQ(Panel->pPromptInput->Text, "beta.txt");
    Type("gamma.txt");
    Panel->pPromptConfirmButton->SignalButtonClick.emit();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_FALSE(fs::exists(Dir / "root/beta.txt"));
    EXPECT_TRUE(fs::exists(Dir / "root/gamma.txt"));
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());
    EXPECT_EQ(Panel->LeftPane.SelectedPath, R("gamma.txt"));
    EXPECT_EQ(SelectedRowPath(Pane::PaneLeft), R("gamma.txt"));
    EXPECT_EQ(Statuses.back(), "Renamed to: " + R("gamma.txt"));
}

// A name holding a newline or another control character is shown on one line, escaped, in
// the status line and the log; it once split them, its second line hidden under the key bar.
// A tab, which keeps the line whole, and text that is no control character (UTF-8 included) stay.
TEST_F(actions, ANameWithAControlCharacterStaysOnOneStatusLine)
{
    const struct
    {
        const char* Name;
        const char* Shown;
    } Cases[] = {{"line\nbreak.txt", "line\\x0Abreak.txt"}, {"tab\there", "tab\there"},
                 {"cr\rbell\x07" "del\x7f", "cr\\x0Dbell\\x07del\\x7F"}, {"\xC3\x9Cn\xC3\xAF \\n", "\xC3\x9Cn\xC3\xAF \\n"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Shown);
        Mark(Pane::PaneLeft, {"beta.txt"});
        Panel->BeginRenamePrompt();
        Type(C.Name);
        Panel->ConfirmPrompt();
        ASSERT_TRUE(fs::exists(Dir / ("root/" + std::string(C.Name))));
        EXPECT_EQ(Statuses.back(), "Renamed to: " + R(".") + "/" + C.Shown);
        EXPECT_EQ(Panel->StatusText, Statuses.back());
        fs::rename(Dir / ("root/" + std::string(C.Name)), Dir / "root/beta.txt");
        Panel->RefreshAllPanes();
    }
}

TEST_F(actions, RenameRefusalsPassTheOperationsTextsAndKeepThePrompt)
{
    std::ofstream(Dir / "root/taken.txt") << "t";
    Mark(Pane::PaneLeft, {"beta.txt"});
    const DIVazaduvudOperationEntry Beta{"beta.txt", R("beta.txt"), false};
    const std::vector<std::string> Before = Listing();
    for (const std::string& Target : {std::string(), std::string("   "), std::string("beta.txt"),
                                      std::string("taken.txt"), std::string("one.txt/inner"),
                                      std::string("../root/beta.txt"), std::string(".."),
                                      std::string("one.txt/bad\xff\xfe")}) {
        SCOPED_TRACE(Target);
        // What the file operation itself says (it changes nothing when it refuses).
        std::string Selected, Expected;
        if (DIVazaduvudRenameEntry(Beta, Target, R("."), Selected, Expected))
            FAIL() << "the operation accepted the target";
        Panel->BeginRenamePrompt();
        Type(Target);
        Panel->ConfirmPrompt();
        EXPECT_EQ(Statuses.back(), Expected);
        EXPECT_EQ(Panel->ActivePrompt, M::Rename);
        EXPECT_EQ(Panel->pPromptInput->Text, Target);
        EXPECT_EQ(Listing(), Before);
        EXPECT_EQ(Panel->LeftPane.MarkedPaths.count(R("beta.txt")), 1u);
    }
    // A name that is not UTF-8 is a name like any other: its bytes arrive unchanged.
    Panel->BeginRenamePrompt();
    Type("bad\xff\xfe.txt");
    Panel->ConfirmPrompt();
    EXPECT_TRUE(fs::exists(Dir / "root/bad\xff\xfe.txt"));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    // Two entries are refused before the file operation.
    EXPECT_FALSE(Panel->PerformRename({Beta, {"one.txt", R("one.txt"), false}}, "x"));
    EXPECT_EQ(Statuses.back(), "Rename works on one selected item at a time.");
    EXPECT_FALSE(Panel->PerformRename({}, "x"));
    EXPECT_EQ(Statuses.back(), "Nothing selected to rename.");
}

TEST_F(actions, MakeDirectorySelectsTheNewDirectory)
{
    Panel->BeginMakeDirectoryPrompt();
    Panel->ConfirmPrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_TRUE(fs::is_directory(Dir / "root/new-directory"));
    EXPECT_EQ(SelectedRowPath(Pane::PaneLeft), R("new-directory"));
    EXPECT_EQ(Statuses.back(), "Created directory: " + R("new-directory"));

    // Under a regular file: the operation's text, the prompt and the text stay.
    Panel->BeginMakeDirectoryPrompt();
    Type("beta.txt/sub");
    std::string Selected, Expected;
    ASSERT_FALSE(DIVazaduvudCreateDirectory("beta.txt/sub", R("."), Selected, Expected));
    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), Expected);
    EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory);
    EXPECT_EQ(Panel->pPromptInput->Text, "beta.txt/sub");
    Type("  ");
    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), "Directory path cannot be empty.");
}

TEST_F(actions, TrashMovesTheFileAndWritesItsRecord)
{
    Mark(Pane::PaneLeft, {"beta.txt"});
    Panel->BeginDeletePrompt(true);
    Panel->ConfirmPrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_FALSE(fs::exists(Dir / "root/beta.txt"));
    EXPECT_TRUE(fs::exists(Trash() / "files/beta.txt"));
    std::ifstream Info(Trash() / "info/beta.txt.trashinfo");
    std::string Record((std::istreambuf_iterator<char>(Info)), std::istreambuf_iterator<char>());
    EXPECT_NE(Record.find("Path=" + R(".") + "/beta.txt"), std::string::npos) << Record;
    EXPECT_EQ(Statuses.back(), "Moved to trash 1 item(s).");
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());
}

TEST_F(actions, PermanentDeleteAndItsFailureText)
{
    Mark(Pane::PaneLeft, {"one.txt", "two.txt"});
    Panel->BeginDeletePrompt(false);
    Panel->ConfirmPrompt();
    EXPECT_FALSE(fs::exists(Dir / "root/one.txt"));
    EXPECT_FALSE(fs::exists(Dir / "root/two.txt"));
    EXPECT_FALSE(fs::exists(Trash() / "files/one.txt"));
    EXPECT_EQ(Statuses.back(), "Deleted 2 item(s).");

    // An immutable file cannot go: the operation's text, and the question stays open.
    const std::string Locked = R("three.txt");
    if (std::system(("chattr +i '" + Locked + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no immutable files on this file system";
    Mark(Pane::PaneLeft, {"three.txt"});
    Panel->BeginDeletePrompt(false);
    Panel->ConfirmPrompt();
    std::system(("chattr -i '" + Locked + "'").c_str());
    EXPECT_EQ(Statuses.back().rfind("Delete failed for '" + Locked + "': ", 0), 0u) << Statuses.back();
    EXPECT_EQ(Panel->ActivePrompt, M::DeleteConfirm);
    EXPECT_TRUE(fs::exists(Locked));
    EXPECT_EQ(Panel->LeftPane.MarkedPaths.count(Locked), 1u);
}

TEST_F(actions, ADeleteActsOnExactlyTheItemsItAnnounced)
{
    Mark(Pane::PaneLeft, {"one.txt", "two.txt", "three.txt"});
    Panel->BeginDeletePrompt(false);
    ASSERT_EQ(Panel->pPromptLabel->sText, "Permanently delete 3 item(s)? This cannot be undone.");

    // While the question is open the user marks other rows, moves the cursor and clicks
    // into the other pane.
    DIVazaduvudListView* List = Panel->LeftPane.pListView;
    std::vector<DIVazaduvudListView::RowData> Rows = List->GetRows();
    for (DIVazaduvudListView::RowData& Row : Rows)
        Row.bMarked = Row.PathText == R("four.txt") || Row.PathText == R("five.txt");
    List->SetRows(Rows);
    Panel->SyncSelectionFromTable(Pane::PaneLeft);
    Panel->SetActivePane(Pane::PaneRight, false);
    Panel->RightPane.MarkedPaths.insert(R("."));

    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), "Deleted 3 item(s).");
    for (const char* Gone : {"one.txt", "two.txt", "three.txt"})
        EXPECT_FALSE(fs::exists(Dir / ("root/" + std::string(Gone)))) << Gone;
    for (const char* Kept : {"four.txt", "five.txt", "beta.txt"})
        EXPECT_TRUE(fs::exists(Dir / ("root/" + std::string(Kept)))) << Kept;
    // The marks cleared are the announcing pane's.
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());
    EXPECT_EQ(Panel->RightPane.MarkedPaths.count(R(".")), 1u);
}

} // namespace
