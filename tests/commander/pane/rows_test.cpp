// List rows from pane entries: texts, marks and the selected row.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudpane.h"

namespace {

using Row = DIVazaduvudListView::RowData;

// Builds pane entries in memory and checks the rows DIVazaduvudBuildListRows makes from them,
// without touching a file system. Marks and the selection are matched by an entry's path, while
// the shown texts come from its name and labels. The selected path goes in and comes back changed
// to the row really chosen; the row index is an optional output that may be null.
DIVazaduvudEntry Entry(const std::string& Name, bool bDirectory = false, const std::string& Size = "1 KB",
                       const std::string& Date = "2024-01-02 03:04")
{
    DIVazaduvudEntry E;
    E.Name = Name;
    E.Path = "/p/" + Name;
    E.bDirectory = bDirectory;
    E.SizeLabel = Size;
    E.ModifiedLabel = Date;
    // The numbers deliberately disagree with the labels: "1 KB" would never give 77, so a 77 in
    // the row can only have been copied from this field.
    E.SizeBytes = 77;
    E.ModifiedTicks = -12;
    return E;
}

// The path is "/", the directory the link leads to, and not "/p/..", so selecting or marking by
// path has to use "/".
DIVazaduvudEntry ParentLinkEntry()
{
    DIVazaduvudEntry E = Entry("..", true, "-", "-");
    E.Path = "/";
    E.bParentLink = true;
    return E;
}

TEST(rows, TextsFromEntries)
{
    struct Case
    {
        DIVazaduvudEntry In;
        std::string Name, Extension, Size, Date;
    };
    DIVazaduvudEntry Track = Entry("Track 01.cdda", false, "3:07", "-");
    Track.Path = "cdda:///dev/sr0/track1";
    // The extension starts at the last dot, so "archive.tar.gz" splits into "archive.tar" and
    // "gz", but a leading dot as in ".profile" starts none. Directories are not split and gain a
    // slash, except the parent link. Each invalid byte is shown as U+FFFD (EF BF BD), so FF FE
    // becomes two of them.
    const Case Cases[] = {
        {ParentLinkEntry(), "..", "", "", ""},
        {Entry("docs", true, "-", "-"), "docs/", "", "", ""},
        {Entry("archive.tar.gz"), "archive.tar", "gz", "1 KB", "2024-01-02 03:04"},
        {Entry(".profile"), ".profile", "", "1 KB", "2024-01-02 03:04"},
        {Track, "Track 01", "cdda", "3:07", ""},
        {Entry("sized", true, "12.0 MB", ""), "sized/", "", "12.0 MB", ""},
        // Only the exact "-" is blanked.
        {Entry("a.b", false, "--", " -"), "a", "b", "--", " -"},
        {Entry("caf\xE9.txt"), "caf\xEF\xBF\xBD", "txt", "1 KB", "2024-01-02 03:04"},
        {Entry("x.\xFF\xFE"), "x", "\xEF\xBF\xBD\xEF\xBF\xBD", "1 KB", "2024-01-02 03:04"},
    };
    for (const Case& C : Cases) {
        std::string Selected;
        const std::vector<Row> Rows = DIVazaduvudBuildListRows({C.In}, {}, Selected, nullptr);
        // An ASSERT, because Rows[0] below must not be read from an empty vector.
        ASSERT_EQ(Rows.size(), 1u);
        const Row& R = Rows[0];
        EXPECT_EQ(R.PathText, C.In.Path) << C.In.Name; // the real bytes
        EXPECT_EQ(R.NameText, C.Name);
        EXPECT_EQ(R.ExtensionText, C.Extension);
        EXPECT_EQ(R.SizeText, C.Size);
        EXPECT_EQ(R.DateText, C.Date);
        EXPECT_EQ(R.PermissionsText, "");
        EXPECT_EQ(R.SizeBytes, 77u); // copied whether flagged or not
        EXPECT_EQ(R.ModifiedTicks, -12);
        EXPECT_EQ(R.bDirectory, C.In.bDirectory);
        EXPECT_EQ(R.bParentLink, C.In.bParentLink);
    }
}

TEST(rows, NonUtf8NameKeepsItsBytesInThePath)
{
    DIVazaduvudEntry E = Entry("caf\xE9.txt");
    std::string Selected = E.Path;
    int Row = -5;
    // The local int Row hides the type alias of the same name, so the type has to be written as
    // ::Row.
    const std::vector<::Row> Rows = DIVazaduvudBuildListRows({E}, {E.Path}, Selected, &Row);
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].NameText, "caf\xEF\xBF\xBD");
    EXPECT_EQ(Rows[0].PathText, "/p/caf\xE9.txt");
    EXPECT_TRUE(Rows[0].bMarked); // marks compare the real bytes
    EXPECT_EQ(Row, 0);
    EXPECT_EQ(Selected, "/p/caf\xE9.txt");
}

TEST(rows, MarksNeverTheParentLink)
{
    const std::vector<DIVazaduvudEntry> Entries = {ParentLinkEntry(), Entry("a"), Entry("b"), Entry("c")};
    std::string Selected;
    // "/" is the parent link's own path and still must not mark it. "/p/gone" matches no entry and
    // has no effect on the rows.
    const std::set<std::string> Marked = {"/", "/p/a", "/p/c", "/p/gone"};
    const std::vector<Row> Rows = DIVazaduvudBuildListRows(Entries, Marked, Selected, nullptr);
    ASSERT_EQ(Rows.size(), 4u);
    std::string Marks;
    for (const Row& R : Rows)
        Marks += R.bMarked ? 'x' : '.';
    EXPECT_EQ(Marks, ".x.x");
}

TEST(rows, SelectedRow)
{
    // "b" appears twice, at rows 2 and 3, to show which of two equal paths takes the selection.
    const std::vector<DIVazaduvudEntry> Entries = {ParentLinkEntry(), Entry("a"), Entry("b"), Entry("b")};
    struct Case
    {
        std::string In, Out;
        int Row;
    };
    const Case Cases[] = {{"/p/a", "/p/a", 1},
                          {"/p/b", "/p/b", 3}, // a later equal entry wins
                          {"", "/", 0},        // the first entry, here the parent link
                          {"/p/gone", "/", 0},
                          {"/p/A", "/", 0}}; // byte for byte
    for (const Case& C : Cases) {
        std::string Selected = C.In;
        int Row = -9;
        DIVazaduvudBuildListRows(Entries, {}, Selected, &Row);
        EXPECT_EQ(Selected, C.Out) << C.In;
        EXPECT_EQ(Row, C.Row) << C.In;
        // The call above has overwritten Selected, so it is set again. Passing null for the row
        // must not change which path is chosen.
        Selected = C.In;
        EXPECT_EQ(DIVazaduvudBuildListRows(Entries, {}, Selected, nullptr).size(), 4u);
        EXPECT_EQ(Selected, C.Out);
    }
    std::string Selected = "/p/a";
    int Row = 3;
    // With no entries there is nothing to fall back on: the old selection is cleared and the row
    // becomes -1, even though the path is marked.
    EXPECT_TRUE(DIVazaduvudBuildListRows({}, {"/p/a"}, Selected, &Row).empty());
    EXPECT_EQ(Selected, "");
    EXPECT_EQ(Row, -1);
    // Entries with empty paths are rows like any other.
    std::vector<DIVazaduvudEntry> Blank = {Entry("x"), Entry("y")};
    Blank[0].Path.clear();
    Blank[1].Path.clear();
    Selected.clear();
    // Both paths equal the empty selection, yet row 0 is chosen and not the later one as with
    // "/p/b". An empty selection means that nothing is selected and is not matched against paths.
    EXPECT_EQ(DIVazaduvudBuildListRows(Blank, {""}, Selected, &Row).size(), 2u);
    EXPECT_EQ(Row, 0);
}

TEST(rows, ManyEntries)
{
    std::vector<DIVazaduvudEntry> Entries;
    for (int i = 0; i < 100000; ++i)
        Entries.push_back(Entry("f" + std::to_string(i) + ".txt"));
    // The last of the 100000 entries is selected, so its index is right only if no row was dropped
    // or moved before it.
    std::string Selected = "/p/f99999.txt";
    int Row = -1;
    const std::vector<::Row> Rows = DIVazaduvudBuildListRows(Entries, {}, Selected, &Row);
    EXPECT_EQ(Rows.size(), 100000u);
    EXPECT_EQ(Row, 99999);
    EXPECT_EQ(Rows[500].NameText, "f500");
}

} // namespace
