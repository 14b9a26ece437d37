// Reading a directory into the table: order, types, sizes, links, names of any bytes, the
// size format, and every status text with whether it is emitted.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "dialog_env.h"
#include "system_sandbox.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"

using namespace file_dialog_test;

// A small directory with one folder and three files whose names and sizes are chosen to separate
// the sort rules and the size formats.
class listing : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fs::create_directories(Dir / "t/b");
        // 1536 bytes are 1.5 * 1024, which shows up as "1.5 KB" and so exercises the decimal
        // place.
        Touch(Dir / "t/A", 1536);
        Touch(Dir / "t/apple", 10);
        Touch(Dir / "t/.hidden", 0);
        T = fs::canonical(Dir / "t").string();
    }
    // Points into the dialog's entry list, so the result is good only until the next listing. Null
    // means the name is not there.
    const GLFileDialogPanel::FileEntry* Find(const std::string& Name) const
    {
        for (const auto& E : Dialog->GetEntries())
            if (E.Name == Name)
                return &E;
        return nullptr;
    }
    std::string T;
};

TEST_F(listing, FoldersFirstThenNamesWithoutCase)
{
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(T);
    // "b" leads because it is a folder, although "A" and "apple" sort before it by name. Among the
    // files '.' precedes the letters, and "a" precedes "apple" as its prefix. Dot files are listed
    // here.
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", ".hidden", "A", "apple"}));
    const GLTableModel& M = Access::Model(D);
    ASSERT_EQ(M.Rows.size(), 4u);
    // The time label is taken from the entry, since the real time differs from run to run; its
    // shape is checked separately below.
    EXPECT_EQ(M.Rows[0], (GLTableModel::Row{"b", "Dir", "-", Find("b")->ModifiedLabel}));
    EXPECT_EQ(M.Rows[1][1], "File");
    EXPECT_EQ(M.Rows[1][2], "0 B");
    EXPECT_EQ(M.Rows[2], (GLTableModel::Row{"A", "File", "1.5 KB", Find("A")->ModifiedLabel}));
    EXPECT_EQ(M.Rows[3][2], "10 B");
    EXPECT_EQ(M.Headers, (std::vector<std::string>{"Name", "Type", "Size", "Modified"}));
    // "%Y-%m-%d %H:%M"
    const std::string& Time = Find("A")->ModifiedLabel;
    // Ten characters of date, a space and five of time make 16. The ASSERT also guards the
    // indexing that follows.
    ASSERT_EQ(Time.size(), 16u);
    EXPECT_EQ(Time[4], '-');
    EXPECT_EQ(Time[10], ' ');
    EXPECT_EQ(Time[13], ':');
    EXPECT_EQ(Find("A")->Path, T + "/A");
}

TEST_F(listing, LinksAndNamesOfAnyBytes)
{
    fs::create_directories(Dir / "target");
    fs::create_symlink(Dir / "target", Dir / "t/dirlink");
    // The target never exists, so this link can be listed but its size and time can't be read.
    fs::create_symlink(Dir / "t/missing", Dir / "t/broken");
    const std::string Raw = "raw-\xff\xfe.txt";
    Touch(T + "/" + Raw, 3);
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(T);

    const auto* Link = Find("dirlink");
    ASSERT_NE(Link, nullptr);
    EXPECT_TRUE(Link->bDirectory);
    EXPECT_EQ(Link->TypeLabel, "Dir");
    EXPECT_EQ(Link->SizeLabel, "-");
    // The entry keeps the link's name but carries the resolved path, which is why entering it
    // later leads to the target and not to "t/dirlink".
    EXPECT_EQ(Link->Path, fs::canonical(Dir / "target").string());
    const auto* Broken = Find("broken");
    ASSERT_NE(Broken, nullptr);
    // With no target to inspect, the link falls back to a plain file with "-" for the size, no
    // time and bReadable false, instead of being dropped from the list.
    EXPECT_EQ(Broken->TypeLabel, "File");
    EXPECT_EQ(Broken->SizeLabel, "-");
    EXPECT_EQ(Broken->ModifiedLabel, "");
    EXPECT_FALSE(Broken->bReadable);

    // Shown repaired, chosen with the real bytes.
    const int R = Row(Raw);
    // Row returns -1 for a missing name, which would turn into a huge index in the cast below, so
    // the test stops here.
    ASSERT_GE(R, 0);
    EXPECT_EQ(Access::Model(D).Rows[static_cast<std::size_t>(R)][0], "raw-\xEF\xBF\xBD\xEF\xBF\xBD.txt");
    DialogLog Log(D);
    ClickRow(R);
    Access::Open(D);
    EXPECT_EQ(Log.Chosen, (std::vector<std::string>{T + "/" + Raw}));

    // Entering the link shows its target's canonical path.
    ClickRow(Row("dirlink"));
    Access::Enter(D);
    EXPECT_EQ(D.GetCurrentDirectory(), fs::canonical(Dir / "target").string());
}

TEST_F(listing, FileSizeFormat)
{
    // Values below 100 keep one decimal, from 100 on there is none. The unit is chosen before
    // rounding: 1048575 / 1024 is 1023.999, still KB, and prints as "1024 KB". TB is the last
    // unit, so 2^50 gives "1024 TB" and 2^64 - 1 rounds to 2^24 = 16777216 TB.
    const std::pair<std::uint64_t, const char*> Cases[] = {
        {0, "0 B"},           {1023, "1023 B"},          {1024, "1.0 KB"},     {1536, "1.5 KB"},
        {102400, "100 KB"},   {153600, "150 KB"},        {1048575, "1024 KB"}, {1ull << 30, "1.0 GB"},
        {1ull << 50, "1024 TB"}, {~0ull, "16777216 TB"},
    };
    for (const auto& [Bytes, Text] : Cases)
        EXPECT_EQ(Access::FormatFileSize(Bytes), Text) << Bytes;
}

TEST_F(listing, StatusTextsAndWhetherTheyAreEmitted)
{
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(T);
    DialogLog Log(D);
    // Take empties the log, so each call compares only what was emitted since the previous one,
    // and an empty list asserts silence.
    auto Status = [&](const std::vector<std::string>& Expected) {
        EXPECT_EQ(Log.Take(), Expected);
    };

    // A full listing sets "Browsing" without emitting it.
    D.RefreshDirectoryListing();
    Status({});
    EXPECT_EQ(D.GetStatusText(), "Browsing " + T);
    EXPECT_EQ(static_cast<GLLabel*>(D.GetChild(4))->sText, "Browsing " + T);

    ClickRow(Row("b"));
    Status({"status Folder: " + T + "/b"});
    ClickRow(Row("A"));
    Status({"status File: " + T + "/A"});
    // Row 99 is far past the four rows. The dialog must treat it as no selection: the status
    // returns to "Browsing", the selected path is empty, and Enter and Open both ask for a choice.
    Access::Table(D)->SelectedRow = Access::Table(D)->ActiveRow = 99;
    Access::Table(D)->SignalRowSelected.emit(99);
    Status({"status Browsing " + T});
    EXPECT_EQ(D.GetSelectedPath(), "");
    Access::Enter(D);
    Status({"status Select a file or folder first."});
    Access::Open(D);
    Status({"status Select one or more files to open."});
    D.SetSelectionMode(GLFileDialogPanel::SelectFolder);
    Type("");
    Status({"status Enter a directory or file path."});
    // A relative name is resolved against the current directory, hence T in the message.
    Type("nowhere");
    Status({"status Path not found: " + T + "/nowhere"});
    // Nothing is selected, so in the folder mode the current directory itself is the choice. The
    // list signal comes first, then the single path, then the status.
    Access::Open(D);
    Status({"files 1", "file " + T, "status Selected 1 folder."});
    // Nothing at all to choose in SelectFolder mode: a dialog that has no directory yet.
    {
        // Init is never called on this one, so it has no current directory to fall back on.
        GLFileDialogPanel Bare(10);
        Bare.SetSelectionMode(GLFileDialogPanel::SelectFolder);
        DialogLog BareLog(Bare);
        Access::Open(Bare);
        EXPECT_EQ(BareLog.Take(), (std::vector<std::string>{"status Select a folder to continue."}));
    }
    // Same text twice: emitted twice.
    Access::Status(D, "x");
    Access::Status(D, "x");
    Status({"status x", "status x"});

    // A directory that went away.
    fs::create_directories(Dir / "gone");
    D.OpenAtPath(Dir / "gone");
    fs::remove(Dir / "gone");
    // Drops the events of opening the folder, so that the next check sees the refresh alone.
    Log.Take();
    D.RefreshDirectoryListing();
    const std::string Gone = Dir / "gone";
    Status({"status Directory is not available: " + Gone});
    EXPECT_TRUE(D.GetEntries().empty());
    EXPECT_TRUE(Access::Model(D).Rows.empty());
    // The location field keeps the lost path, so the user still sees which directory is meant.
    EXPECT_EQ(Access::Location(D)->Text, Gone);

    // Refresh replaces an error with its own text.
    auto* Buttons = static_cast<GLPanel*>(D.GetChild(2));
    // Slot 3 is the Refresh button. Its click emits two statuses, the listing's error and then its
    // own text, and the later one stays.
    static_cast<GLButton*>(Buttons->GetChild(3))->EventMouseClick(0, 0, 0);
    Status({"status Directory is not available: " + Gone, "status Refreshed directory listing."});
    EXPECT_EQ(D.GetStatusText(), "Refreshed directory listing.");
}

TEST_F(listing, UnreadableDirectory)
{
    fs::create_directories(Dir / "t/locked/inner");
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod((Dir / "t").c_str(), 0755);
    // Mode 0700 shuts out everyone but the owner, while 0755 on the two folders above lets the
    // other user get as far as this one. The failure therefore comes from reading "locked" and not
    // from reaching it.
    ASSERT_EQ(::chmod((Dir / "t/locked").c_str(), 0700), 0);
    GLFileDialogPanel& D = Make();
    const std::string Locked = T + "/locked";
    const std::string Seen = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        std::vector<std::string> Emitted;
        D.SignalStatusChanged.connect([&](const std::string& S) { Emitted.push_back(S); });
        D.OpenAtPath(Locked);
        // The dialog moves to the folder even though it can't be read: the path changes, the list
        // is empty and the last status tells why.
        return D.GetCurrentDirectory() + "|" + std::to_string(D.GetEntries().size()) + "|" +
               (Emitted.empty() ? "" : Emitted.back());
    });
    EXPECT_EQ(Seen, Locked + "|0|Cannot read directory: " + Locked + " (Permission denied)");
}
