// A pane's shape: the filter and its wildcard grammar, the hidden-file rule, sort modes and
// header clicks, view mode and thumbnail size, and the marks.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include "commander/divazaduvudpanel_internal.h"
#include "panel_env.h"
#include "widgets/glmultitogglebutton.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using divazaduvudpanel_internal::WildcardMatch;

namespace {

// root/alpha, root/beta.txt, root/.hidden from the shared set-up, and a few more.
class ShapeTest : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        // The extra files go in after the base has made root and before MakeListed lists it, so
        // the first listing already holds them.
        PanelTest::SetUp();
        std::ofstream(Dir / "root/notes.TXT") << "n";
        std::ofstream(Dir / "root/abc") << "abc";
        std::ofstream(Dir / "root/a.c") << "ac";
        std::ofstream(Dir / "root/ac") << "a";
        // Far larger than the files written above (1 to 3 bytes), so a sort by size has a known
        // first file.
        std::ofstream(Dir / "root/big.bin") << std::string(4096, 'b');
        fs::create_directories(Dir / "root/docs");
        MakeListed();
    }
    // Panel paths are compared in canonical form, so an expected path goes through Canonical too;
    // R(".") gives root itself.
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    // Names of the visible entries, parent link included.
    std::vector<std::string> Visible(Pane::PaneID ID = Pane::PaneLeft) const
    {
        std::vector<std::string> Names;
        for (const DIVazaduvudEntry& E : Panel->Pane(ID).VisibleEntries)
            Names.push_back(E.Name);
        return Names;
    }
    // The index counts in VisibleEntries, and the tests pass it to the list as a row number, so it
    // holds only while rows and entries share one order. It goes stale after a filter or sort; -1
    // means the entry is not shown.
    int IndexOf(const std::string& Name) const
    {
        const std::vector<std::string> Names = Visible();
        const auto It = std::find(Names.begin(), Names.end(), Name);
        return It == Names.end() ? -1 : int(It - Names.begin());
    }
};

// Folds A to Z only and leaves other bytes alone, so the result does not depend on the locale:
// "notes.TXT" becomes "notes.txt".
std::string Lower(std::string Text)
{
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return Text;
}

// TEST_F takes the suite name from the fixture class, so these empty classes give three suites
// over one set-up.
class filter : public ShapeTest {};
class sort : public ShapeTest {};
class view : public ShapeTest {};

} // namespace

// The C library's fnmatch is the reference for every pair of pattern and text. It folds case
// itself through FNM_CASEFOLD, while the panel's matcher gets both strings lowered. Without
// FNM_PATHNAME and FNM_PERIOD a star also crosses a slash and takes a leading dot, so "*" must
// match "dir/sub" and ".hidden".
TEST_F(filter, WildcardMatchAgreesWithFnmatch)
{
    // Only * and ? are special here. fnmatch also gives brackets and backslashes a meaning, so a
    // pattern with them would demand that grammar of the panel's matcher too.
    const char* Patterns[] = {"*.TXT", "a?c", "**", "*", "", "abc*", "*c", "a*c", "?", "??", "*a*b*", "a*",
                              ".*", "*/*", "a?", "*.tar.gz", "***x", "x**y"};
    // A star in the text is an ordinary character: pattern "a?" must refuse "a*b", and pattern "?"
    // must accept "*".
    const char* Texts[] = {"notes.txt", "NOTES.TXT", "abc", "a.c", "ac", "", "a", "aXbXc", ".hidden",
                           "dir/sub", "archive.tar.gz", "x", "xy", "xay", "a*b", "*", "ab", "b.txt.old"};
    for (const char* Pattern : Patterns)
        for (const char* Text : Texts)
            EXPECT_EQ(WildcardMatch(Lower(Pattern), Lower(Text)), fnmatch(Pattern, Text, FNM_CASEFOLD) == 0)
                << "pattern '" << Pattern << "' text '" << Text << "'";
}

TEST_F(filter, PatternsAndSubstringsOverNamePathAndType)
{
    ASSERT_EQ(Panel->LeftPane.CurrentDirectory, R("."));
    // The substring cases below assume the temporary directory's own name holds neither.
    const std::string Base = Lower(Dir.Path());
    // A plain filter also searches the path, which starts with this directory. A directory such as
    // "/tmp/docs-1" would let every entry through for "DOC". The skip leaves the whole test, so
    // the wildcard cases below do not run either.
    if (Base.find("doc") != std::string::npos || Base.find("dir") != std::string::npos)
        GTEST_SKIP() << "temporary directory name holds a filter text: " << Base;
    Panel->ApplyFilterInput(Pane::PaneLeft, "*.TXT");
    // The parent link stays in front without matching, and "beta.txt" passes although the pattern
    // is in capitals.
    EXPECT_EQ(Visible(), (std::vector<std::string>{"..", "beta.txt", "notes.TXT"}));
    EXPECT_EQ(Panel->StatusText, "Filter active: *.TXT");

    Panel->ApplyFilterInput(Pane::PaneLeft, "a?c");
    // A question mark stands for exactly one character, so "ac" drops out.
    EXPECT_EQ(Visible(), (std::vector<std::string>{"..", "a.c", "abc"}));

    // No wildcard: a substring of the name, the path or the type label, in any case.
    Panel->ApplyFilterInput(Pane::PaneLeft, "DOC");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"..", "docs"}));
    Panel->ApplyFilterInput(Pane::PaneLeft, "dir");
    // Neither name holds "dir" and the guard above rules out the path, so it is the type label
    // that matched.
    EXPECT_EQ(Visible(), (std::vector<std::string>{"..", "alpha", "docs"}));
    Panel->ApplyFilterInput(Pane::PaneLeft, "root/");
    // Nine is the parent link, two directories and six files; ".hidden" stays out although its
    // path holds the text as well.
    EXPECT_EQ(Visible().size(), 9u); // every entry's path holds it

    // Only spaces filter nothing but are still reported as typed.
    Panel->ApplyFilterInput(Pane::PaneLeft, "   ");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"..", "alpha", "docs", "a.c", "abc", "ac", "beta.txt",
                                                   "big.bin", "notes.TXT"}));
    // One space belongs to the message and three are the typed text, which is not trimmed.
    EXPECT_EQ(Panel->StatusText, "Filter active:    ");
    Panel->ApplyFilterInput(Pane::PaneLeft, "");
    EXPECT_EQ(Panel->StatusText, "Filter cleared.");
}

TEST_F(filter, HiddenEntriesAndTheirToggle)
{
    EXPECT_EQ(IndexOf(".hidden"), -1);
    // The parent link begins with a dot too, yet the hidden-file rule spares it.
    EXPECT_EQ(IndexOf(".."), 0);
    Panel->ToggleShowHiddenEntries();
    EXPECT_EQ(Panel->StatusText, "Hidden files visible.");
    EXPECT_NE(IndexOf(".hidden"), -1);
    Panel->ToggleShowHiddenEntries();
    EXPECT_EQ(Panel->StatusText, "Hidden files hidden.");
    EXPECT_EQ(IndexOf(".hidden"), -1);
    // The parent link is never filtered out, whatever the filter.
    Panel->ApplyFilterInput(Pane::PaneLeft, "zzz-nothing");
    EXPECT_EQ(Visible(), std::vector<std::string>{".."});
}

TEST_F(filter, HidingTheSelectionSelectsTheFirstVisibleEntry)
{
    // With true the panel's SelectedPath follows the list at once, which the next check relies on.
    Panel->LeftPane.pListView->SetSelectedIndex(IndexOf("big.bin"), true);
    ASSERT_EQ(Panel->LeftPane.SelectedPath, R("big.bin"));
    Panel->ApplyFilterInput(Pane::PaneLeft, "*.txt");
    // The filter leaves "..", "beta.txt" and "notes.TXT". Row 0 is the parent link, so the
    // selected path becomes the directory above root.
    EXPECT_EQ(Panel->LeftPane.SelectedPath, Canonical(Dir.Path()));
    EXPECT_EQ(Panel->LeftPane.pListView->SelectedIndex, 0);
    // A selection that stays visible stays selected.
    Panel->LeftPane.pListView->SetSelectedIndex(IndexOf("notes.TXT"), true);
    Panel->ApplyFilterInput(Pane::PaneLeft, "*t");
    EXPECT_EQ(Panel->LeftPane.SelectedPath, R("notes.TXT"));
    // The pane's stored path and the list's selected row are separate state, so both are checked
    // after the rebuild.
    EXPECT_EQ(SelectedRowPath(Pane::PaneLeft), R("notes.TXT"));
}

TEST_F(sort, HeaderClicksToggleTheirColumn)
{
    // Start on a column other than Name: from Name Asc the first click below would give Name Desc
    // instead.
    Panel->ApplySortModeToPane(Pane::PaneLeft, DIVazaduvudSortSizeAsc);
    EXPECT_EQ(Panel->StatusText, "Left sort mode: Size Asc");
    // One sequence, not independent cases: each row starts from the mode the row before left. A
    // click on the sorted column flips its direction, and a click on another column starts
    // ascending, so Size Desc followed by column 1 gives Extension Asc.
    const struct
    {
        int Column;
        DIVazaduvudSortMode Mode;
        const char* Status;
    } Clicks[] = {
        {0, DIVazaduvudSortNameAsc, "Left sort mode: Name Asc"},
        {0, DIVazaduvudSortNameDesc, "Left sort mode: Name Desc"},
        {0, DIVazaduvudSortNameAsc, "Left sort mode: Name Asc"},
        {2, DIVazaduvudSortSizeAsc, "Left sort mode: Size Asc"},
        {2, DIVazaduvudSortSizeDesc, "Left sort mode: Size Desc"},
        {1, DIVazaduvudSortExtensionAsc, "Left sort mode: Extension Asc"},
        {3, DIVazaduvudSortDateAsc, "Left sort mode: Date Asc"},
        {3, DIVazaduvudSortDateDesc, "Left sort mode: Date Desc"},
    };
    for (const auto& Click : Clicks) {
        Panel->HandleListHeaderClicked(Pane::PaneLeft, Click.Column);
        EXPECT_EQ(Panel->LeftPane.CurrentSortMode, Click.Mode) << Click.Status;
        EXPECT_EQ(Panel->StatusText, Click.Status);
    }
    // Permissions and anything past it do nothing.
    Panel->StatusText.clear();
    // The status was emptied first, so a message from either call would show up in the check
    // below.
    Panel->HandleListHeaderClicked(Pane::PaneLeft, 4);
    Panel->HandleListHeaderClicked(Pane::PaneLeft, -1);
    EXPECT_EQ(Panel->LeftPane.CurrentSortMode, DIVazaduvudSortDateDesc);
    EXPECT_EQ(Panel->StatusText, "");
    // The same mode again only refreshes the toggle.
    Panel->ApplySortModeToPane(Pane::PaneLeft, DIVazaduvudSortDateDesc);
    EXPECT_EQ(Panel->StatusText, "");
    EXPECT_EQ(Panel->LeftPane.pSortModeButton->sText, "Left Sort: Date Desc");
}

TEST_F(sort, TheListFollowsTheModeWithDirectoriesFirst)
{
    // The panes keep separate modes; the right one is set first so that the left one's order comes
    // from its own call.
    Panel->ApplySortModeToPane(Pane::PaneRight, DIVazaduvudSortNameDesc);
    EXPECT_EQ(Panel->StatusText, "Right sort mode: Name Desc");
    Panel->ApplySortModeToPane(Pane::PaneLeft, DIVazaduvudSortSizeDesc);
    const std::vector<std::string> Names = Visible();
    // Guards the fixed indexes below, which would otherwise read past the end of a short list.
    ASSERT_GE(Names.size(), 5u);
    EXPECT_EQ(Names[0], "..");
    // Rows 1 and 2 are "alpha" and "docs", whose order is left open; row 3 is the first file, so
    // the largest.
    EXPECT_EQ(Names[3], "big.bin");
    EXPECT_EQ(RowPaths(Pane::PaneLeft)[3], R("big.bin"));
}

TEST_F(view, ModeAndThumbnailSize)
{
    Panel->ApplyViewMode(Pane::PaneLeft, DIVazaduvudListView::ViewThumbnails);
    EXPECT_EQ(Panel->StatusText, "Left view mode: Thumbnails");
    EXPECT_EQ(Panel->LeftPane.CurrentViewMode, DIVazaduvudListView::ViewThumbnails);
    // The toggle button has to follow a mode set from code, not only one chosen by clicking it.
    EXPECT_EQ(Panel->LeftPane.pViewModeButton->GetSelectedIndex(), 1);
    Panel->ApplyViewMode(Pane::PaneRight, DIVazaduvudListView::ViewDetails);
    EXPECT_EQ(Panel->StatusText, "Right view mode: Details");

    // Sizes are held within 72 to 768. The stored value keeps its fraction while the message cuts
    // it off, so 100.9 is reported as 100, not 101.
    const struct
    {
        double Asked, Stored;
        const char* Status;
    } Sizes[] = {{40, 72, "Left thumbnail size: 72 px"},
                 {1000, 768, "Left thumbnail size: 768 px"},
                 {100.9, 100.9, "Left thumbnail size: 100 px"},
                 {768, 768, "Left thumbnail size: 768 px"}};
    for (const auto& Size : Sizes) {
        Panel->ApplyThumbnailSize(Pane::PaneLeft, Size.Asked);
        EXPECT_DOUBLE_EQ(Panel->LeftPane.ThumbnailSizePx, Size.Stored);
        EXPECT_EQ(Panel->StatusText, Size.Status);
    }
}

TEST_F(view, SelectAllToggleMarkAndReadBack)
{
    // Shows "..", "alpha", "a.c", "abc" and "ac": five rows, four of them to be marked.
    Panel->ApplyFilterInput(Pane::PaneLeft, "a*");
    const std::vector<std::string> Names = Visible();
    // SelectAllInActivePane takes no pane, so the left one has to be active first.
    Panel->SetActivePane(Pane::PaneLeft, false);
    Panel->SelectAllInActivePane();
    // Everything visible but the parent link; filtered entries stay unmarked.
    EXPECT_EQ(Panel->LeftPane.MarkedPaths.size(), Names.size() - 1);
    EXPECT_EQ(Panel->StatusText, "Marked " + std::to_string(Names.size() - 1) + " item(s).");
    EXPECT_FALSE(Panel->LeftPane.MarkedPaths.count(Canonical(Dir.Path())));
    EXPECT_FALSE(Panel->LeftPane.MarkedPaths.count(R("big.bin")));
    for (const auto& Row : Panel->LeftPane.pListView->GetRows())
        EXPECT_EQ(Row.bMarked, !Row.bParentLink) << Row.PathText;

    Panel->ApplyFilterInput(Pane::PaneLeft, "");
    Panel->LeftPane.MarkedPaths.clear();
    // Clearing the set does not touch the rows. The rebuild carries the empty set into them, so
    // that no old mark can be read back.
    Panel->RebuildPaneTable(Pane::PaneLeft);
    // On the parent link nothing happens.
    Panel->LeftPane.pListView->SetSelectedIndex(0, false);
    Panel->ToggleMarkOnActivePane();
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());
    // On an entry it marks and moves on; again it unmarks.
    const int Abc = IndexOf("abc");
    // With the list order checked in the filter test, "abc" is row 4, so the selection should move
    // on to row 5, "ac".
    Panel->LeftPane.pListView->SetSelectedIndex(Abc, false);
    Panel->ToggleMarkOnActivePane();
    EXPECT_EQ(Panel->LeftPane.MarkedPaths, std::set<std::string>{R("abc")});
    EXPECT_EQ(Panel->LeftPane.pListView->SelectedIndex, Abc + 1);
    EXPECT_EQ(Panel->LeftPane.SelectedPath, Panel->LeftPane.VisibleEntries[size_t(Abc) + 1].Path);
    // The first toggle moved the selection on, so it is put back; otherwise the second would mark
    // "ac" instead of unmarking "abc".
    Panel->LeftPane.pListView->SetSelectedIndex(Abc, false);
    Panel->ToggleMarkOnActivePane();
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());

    // Marks made in the list are read back; the parent link never becomes a mark.
    Panel->LeftPane.MarkedPaths = {R("ac")};
    Panel->RebuildPaneTable(Pane::PaneLeft);
    DIVazaduvudListView* List = Panel->LeftPane.pListView;
    // This is a copy, so the edits reach the list only through SetRows.
    std::vector<DIVazaduvudListView::RowData> Rows = List->GetRows();
    for (auto& Row : Rows)
        Row.bMarked = Row.PathText != R("ac"); // the parent link's mark too: it must not stick
    List->SetRows(Rows);
    List->SetSelectedIndex(IndexOf("beta.txt"), false);
    // Selection and marks were changed in the list alone; this call carries both into the pane.
    Panel->SyncSelectionFromTable(Pane::PaneLeft);
    EXPECT_EQ(Panel->LeftPane.SelectedPath, R("beta.txt"));
    EXPECT_FALSE(Panel->LeftPane.MarkedPaths.count(R("ac")));
    EXPECT_FALSE(Panel->LeftPane.MarkedPaths.count(Canonical(Dir.Path())));
    // All nine entries are visible again; without the parent link and "ac" seven marks remain.
    EXPECT_EQ(Panel->LeftPane.MarkedPaths.size(), Visible().size() - 2);
}
