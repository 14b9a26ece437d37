// Listing a directory: order, links, filter, hidden entries, status texts, unreadable and
// vanished directories, names of any bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "browser_env.h"
#include "commander/divazaduvudlistview.h"
#include "system_sandbox.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

using namespace file_browser_test;

// Builds one directory tree on disk and checks what the browser's entries, list rows, tree nodes
// and status text say about it. SetUp makes that tree and stores its canonical path in T. The
// tests open a browser there, act on it through its public calls or through Access, and look
// entries up by name with Find. Expected counts and orders follow from the fixture's names and
// sizes, so a file added in SetUp shifts the numbers in several tests.
class listing : public BrowserTest
{
protected:
    // Makes eleven entries, two of them with a leading dot, so nine show by default: alpha, Zeta,
    // dirlink, two .txt files, two images, filelink and broken. B.txt and b.txt differ in case
    // alone and need a case-sensitive file system.
    void SetUp() override
    {
        BrowserTest::SetUp();
        fs::create_directories(Dir / "t/Zeta");
        fs::create_directories(Dir / "t/alpha");
        fs::create_directories(Dir / "t/.config");
        Touch(Dir / "t/big.png", 3000);
        Touch(Dir / "t/small.JPG", 10);
        Touch(Dir / "t/B.txt", 10);
        Touch(Dir / "t/b.txt", 10);
        Touch(Dir / "t/.hidden.png", 1);
        fs::create_symlink(Dir / "t/alpha", Dir / "t/dirlink");
        fs::create_symlink(Dir / "t/B.txt", Dir / "t/filelink");
        // The target is never created; a symlink can be made without one, which gives the
        // unreadable entry.
        fs::create_symlink(Dir / "t/missing", Dir / "t/broken");
        // The browser reports canonical paths, so expected texts built from T need the same form.
        T = Canonical(Dir / "t");
    }
    // Compares names byte for byte, so B.txt and b.txt stay distinct. The result points into the
    // browser's entry list and must be fetched again after a new listing; null means the name is
    // not listed.
    const GLFileSystemBrowser::FileEntry* Find(const std::string& Name) const
    {
        for (const auto& E : Browser->GetEntries())
            if (E.Name == Name)
                return &E;
        return nullptr;
    }
    std::string T;
};

TEST_F(listing, FoldersFirstInBothDirectionsAndTies)
{
    GLFileSystemBrowser& B = MakeAt(T);
    // Name ascending; equal names without case fall back to the path, byte by byte.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "dirlink", "Zeta", "B.txt", "b.txt", "big.png", "broken",
                                                 "filelink", "small.JPG"}));
    EXPECT_EQ(B.GetStatusText(), "Browsing " + T + " (9 entries, filter *).");
    EXPECT_EQ(B.pListHeaderLabel->sText, "Contents (9 items)");

    std::vector<std::string> Statuses;
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
    Access::Sort(B, 0); // same column: descending
    EXPECT_EQ(Statuses.back(), "Sorted by Name descending.");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zeta", "dirlink", "alpha", "small.JPG", "filelink", "broken",
                                                 "big.png", "b.txt", "B.txt"}));
    EXPECT_EQ(B.pList->SortColumn, 0);
    EXPECT_TRUE(B.pList->bSortDescending);

    Access::Sort(B, 2); // another column: ascending by size, folders (size 0) first
    EXPECT_EQ(Statuses.back(), "Sorted by Size ascending.");
    // Stops the test here on a wrong count, before the fixed indexes below are read.
    ASSERT_EQ(B.GetEntries().size(), 9u);
    EXPECT_TRUE(B.GetEntries()[0].bDirectory && B.GetEntries()[2].bDirectory);
    // With 3000 bytes big.png is the largest file, so ascending order puts it last.
    EXPECT_EQ(B.GetEntries().back().Name, "big.png");
    Access::Sort(B, 2);
    EXPECT_EQ(Statuses.back(), "Sorted by Size descending.");
    EXPECT_TRUE(B.GetEntries()[0].bDirectory);
    // The three folders keep indexes 0 to 2 even when sizes descend, so the largest file comes at
    // index 3.
    EXPECT_EQ(B.GetEntries()[3].Name, "big.png");
    // Equal sizes reverse their name-then-path tie-break too: b.txt before B.txt.
    std::vector<std::string> Tens;
    // small.JPG is 10 bytes as well; the test on ".txt" leaves just the two names that differ by
    // case.
    for (const auto& E : B.GetEntries())
        if (E.SizeBytes == 10 && E.Name.find(".txt") != std::string::npos)
            Tens.push_back(E.Name);
    EXPECT_EQ(Tens, (std::vector<std::string>{"b.txt", "B.txt"}));
    Access::Sort(B, 9); // out of range: Name
    EXPECT_EQ(B.GetSortColumn(), GLFileSystemBrowser::Name);
    // The sort before this one was descending, so the fallback resets the direction along with the
    // column.
    EXPECT_FALSE(B.IsSortDescending());
}

TEST_F(listing, LinksTypesAndUnreadableMarks)
{
    MakeAt(T);
    const auto* DirLink = Find("dirlink");
    ASSERT_NE(DirLink, nullptr);
    EXPECT_TRUE(DirLink->bDirectory);
    EXPECT_EQ(DirLink->TypeText, "Folder");
    // A folder has no size text, even when it is reached through a link.
    EXPECT_EQ(DirLink->SizeText, "");
    // The path is canonical: the link's target.
    EXPECT_EQ(DirLink->Path, T + "/alpha");
    const auto* FileLink = Find("filelink");
    ASSERT_NE(FileLink, nullptr);
    EXPECT_FALSE(FileLink->bDirectory);
    EXPECT_EQ(FileLink->TypeText, "Link");
    const auto* Broken = Find("broken");
    ASSERT_NE(Broken, nullptr);
    // Nothing can be read behind a link without a target, so the entry stays listed with
    // placeholder texts instead of being dropped.
    EXPECT_FALSE(Broken->bReadable);
    EXPECT_EQ(Broken->ModifiedText, "-");
    EXPECT_EQ(Broken->SecondaryText, "File | unreadable");
    const auto* Big = Find("big.png");
    ASSERT_NE(Big, nullptr);
    // 3000 / 1024 = 2.9297, shown with two decimals because it is below 10.
    EXPECT_EQ(Big->SizeText, "2.93 KB");
    EXPECT_EQ(Big->TypeText, ".png");
    EXPECT_EQ(Big->SizeBytes, 3000u);
    EXPECT_GT(Big->ModifiedTicks, 0);
    // Three rwx triplets, without the leading type character that ls prints.
    EXPECT_EQ(Big->PermissionsText.size(), 9u);
    // Rows carry the entries as the list view shows them.
    const auto& Rows = Browser->pList->GetRows();
    // Equal lengths let one index walk both rows and entries below.
    ASSERT_EQ(Rows.size(), Browser->GetEntries().size());
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        EXPECT_EQ(Rows[i].NameText, Browser->GetEntries()[i].Name);
        EXPECT_EQ(Rows[i].ExtensionText, Browser->GetEntries()[i].TypeText);
        EXPECT_TRUE(Rows[i].PathText.empty());
    }
}

TEST_F(listing, FilterAndHiddenRules)
{
    GLFileSystemBrowser& B = MakeAt(T);
    B.SetFilterPattern("*.png; *.JPG");
    // The filter applies to files: the three folders stay although no pattern matches them, and
    // the four files without an image extension drop out, which leaves 5 of 9.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "dirlink", "Zeta", "big.png", "small.JPG"}));
    EXPECT_EQ(B.GetStatusText(), "Browsing " + T + " (5 entries, filter *.png; *.JPG).");
    EXPECT_EQ(B.pFilterInput->Text, "*.png; *.JPG");
    // The empty alternative after the ";" matches any name, so all nine visible entries return;
    // the dot entries stay out because hiding is a separate rule.
    B.SetFilterPattern("*.png;");
    EXPECT_EQ(B.GetEntries().size(), 9u);
    B.SetFilterPattern("");
    // An empty pattern is stored as "*", not as an empty string.
    EXPECT_EQ(B.GetFilterPattern(), "*");
    EXPECT_EQ(B.GetEntries().size(), 9u);

    B.SetShowHidden(true);
    EXPECT_EQ(B.GetStatusText(), "Hidden files shown.");
    EXPECT_NE(Find(".config"), nullptr);
    EXPECT_NE(Find(".hidden.png"), nullptr);
    // The tree keeps what it loaded until the next rebuild.
    GLTreeView::Node* Selected = B.pTree->GetSelectedNode();
    ASSERT_NE(Selected, nullptr);
    EXPECT_EQ(Selected->Value, T);
    // Asks for the selected node anew on each call, since a refresh may replace the nodes and
    // leave the earlier pointer stale.
    auto HasConfig = [&] {
        for (const auto& Child : B.pTree->GetSelectedNode()->Children)
            if (Child->Text == ".config")
                return true;
        return false;
    };
    EXPECT_FALSE(HasConfig());
    B.Refresh();
    EXPECT_TRUE(HasConfig());
    B.SetShowHidden(false);
    EXPECT_EQ(B.GetStatusText(), "Hidden files hidden.");
    EXPECT_EQ(Find(".config"), nullptr);
}

TEST_F(listing, MissingUnreadableAndVanishedDirectories)
{
    GLFileSystemBrowser& B = MakeAt(T);
    // This path exists but is a file; it gets the same message as a directory that is gone.
    Access::SetDirectory(B, T + "/big.png");
    Access::Refresh(B);
    EXPECT_EQ(B.GetStatusText(), "Directory is not available: " + T + "/big.png");
    EXPECT_TRUE(B.GetEntries().empty());
    EXPECT_EQ(B.pListHeaderLabel->sText, "Contents (0 items)");

    fs::create_directories(Dir / "t/gone");
    Access::SetDirectory(B, T + "/gone");
    // The directory is there when it is set and gone when it is refreshed, so the failure has to
    // be noticed during the listing itself.
    fs::remove(Dir / "t/gone");
    Access::Refresh(B);
    EXPECT_EQ(B.GetStatusText(), "Directory is not available: " + T + "/gone");

    // The inner folder makes the count below meaningful: 0 entries then means denied, not merely
    // empty.
    fs::create_directories(Dir / "t/locked/inner");
    // Mode 0700 grants nothing to group and others, so the unprivileged user below is refused.
    ASSERT_EQ(::chmod((Dir / "t/locked").c_str(), 0700), 0);
    Access::SetDirectory(B, T + "/locked");
    // The refresh runs under the other user's id, and status and entry count come back joined in
    // one string so that both can be checked out here.
    const std::string Seen = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        Access::Refresh(B);
        return B.GetStatusText() + "|" + std::to_string(B.GetEntries().size());
    });
    EXPECT_EQ(Seen, "Cannot read directory: " + T + "/locked (Permission denied)|0");
}

TEST_F(listing, NamesOfAnyBytesAreListedAndShownReplaced)
{
    // The bytes ff and fe never occur in valid UTF-8. The "-" after them also ends the hex escape,
    // which would otherwise swallow following hex digits.
    const std::string Raw = std::string("bad-\xff\xfe-name.txt");
    Touch(Dir / "t" + "/" + Raw, 5);
    // c3 opens a two-byte UTF-8 sequence that the name never completes.
    fs::create_directories(Dir / "t" + "/dir-\xc3");
    GLFileSystemBrowser& B = MakeAt(T);
    const auto* Entry = Find(Raw);
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->Path, T + "/" + Raw); // the real bytes
    EXPECT_EQ(Entry->SizeBytes, 5u);
    bool bShown = false;
    // Each bad byte turns into its own U+FFFD (ef bf bd), so two bytes give two replacement
    // characters.
    for (const auto& Row : B.pList->GetRows())
        bShown |= Row.NameText == "bad-\xef\xbf\xbd\xef\xbf\xbd-name.txt";
    EXPECT_TRUE(bShown);
    // The tree shows the folder replaced and keeps its real path.
    bool bTree = false;
    for (const auto& Child : B.pTree->GetSelectedNode()->Children)
        bTree |= Child->Text == "dir-\xef\xbf\xbd" && Child->Value == T + "/dir-\xc3";
    EXPECT_TRUE(bTree);
}

TEST_F(listing, OpenAtPathSelectsAFileAndKeepsAMissingOne)
{
    GLFileSystemBrowser& B = Make();
    std::vector<std::string> Dirs;
    // Connected before the first open, so that both opens below are recorded.
    B.SignalDirectoryChanged.connect([&](const std::string& D) { Dirs.push_back(D); });
    B.OpenAtPath(T + "/big.png");
    EXPECT_EQ(B.GetCurrentDirectory(), T);
    EXPECT_EQ(B.GetSelectedPath(), T + "/big.png");
    B.Render(0.0, 0.0);
    const auto& Rows = B.pList->GetRows();
    // A negative index would turn into a huge one in the cast below, so the test ends here if no
    // row is selected.
    ASSERT_GE(B.pList->SelectedIndex, 0);
    EXPECT_EQ(Rows[static_cast<std::size_t>(B.pList->SelectedIndex)].NameText, "big.png");
    EXPECT_EQ(B.pSelectionInput->Text, T + "/big.png");

    // Neither the folder nor the file exists: the directory falls back to the nearest existing
    // parent, T, while the selection keeps the requested path.
    B.OpenAtPath(T + "/nowhere/file.txt");
    B.Render(0.0, 0.0);
    EXPECT_EQ(B.GetCurrentDirectory(), T);
    EXPECT_EQ(B.GetSelectedPath(), T + "/nowhere/file.txt");
    EXPECT_EQ(B.pList->SelectedIndex, -1);
    // The second open lands in the same directory and still emits the signal.
    EXPECT_EQ(Dirs, (std::vector<std::string>{T, T}));
}
