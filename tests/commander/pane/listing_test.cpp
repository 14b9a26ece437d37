// Pane listings on real directories and on in-memory CD drives.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commander/cdda_device.h"
#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudpane_internal.h"
#include "system_sandbox.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

// One pane's state as the refresh function takes it. Message starts as "unset", so a test that
// finds it empty knows that the refresh wrote it.
struct Pane
{
    std::string Directory;
    std::string Selected;
    std::vector<DIVazaduvudEntry> Entries;
    std::set<std::string> Marks;
    std::string Message = "unset";

    // Directory, Selected, Entries and Marks are both input and output: the refresh reads the old
    // values and rewrites them in place. A second call therefore starts from the results of the
    // first, which the mark and selection tests rely on.
    void Refresh(DIVazaduvudSortMode Mode = DIVazaduvudSortNameAsc, const std::string& ProjectRoot = {})
    {
        DIVazaduvudRefreshPaneEntries(Directory, Selected, Entries, Marks, Mode, ProjectRoot, &Message);
    }

    // Gives a pointer into Entries, or null when no entry has the name. The pointer must not be
    // used after another Refresh, because that rewrites Entries.
    const DIVazaduvudEntry* Find(const std::string& Name) const
    {
        for (const DIVazaduvudEntry& Entry : Entries)
            if (Entry.Name == Name)
                return &Entry;
        return nullptr;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> Names;
        for (const DIVazaduvudEntry& Entry : Entries)
            Names.push_back(Entry.Name);
        return Names;
    }
};

// A temporary directory that other users may enter, canonical.
struct Tree
{
    // Must stay declared before Root, whose initialiser reads it. It also keeps the directory
    // alive for as long as the tree is used.
    TempDir Temp{"tarvik-listing"};
    // Listings report canonical paths and the tests compare them as plain strings, so a symlink in
    // the temporary path has to be resolved here.
    std::string Root = fs::canonical(Temp.Path()).native();
    // Some tests list the tree under another user id, which needs read and search rights on the
    // root itself.
    Tree() { ::chmod(Root.c_str(), 0755); }
    // Joins bytes without normalising, so names that are not UTF-8 pass through as given. As /
    // binds tighter than +, T / "project" + "|" means the path followed by a bar.
    std::string operator/(const std::string& Name) const { return Root + "/" + Name; }
};

// Sets access and modification time alike, and on a link changes the link rather than its target.
// A failed assertion in here leaves this helper but not the calling test.
void SetModified(const std::string& Path, std::time_t Seconds)
{
    const timespec Times[2] = {{Seconds, 0}, {Seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(listing, EntriesOfARealDirectory)
{
    Tree T;
    fs::create_directory(T / "sub");
    WriteFile(T / "data.bin", std::string(1536, 'x'));
    WriteFile(T / ".hidden", "h");
    // The target is relative to the link's own directory, so this points at the sub created above.
    fs::create_directory_symlink("sub", T / "linkdir");
    fs::create_symlink("nowhere", T / "dangling");
    ::mkfifo((T / "pipe").c_str(), 0644);

    Pane P;
    P.Directory = T.Root + "/sub/..//"; // listed under its canonical name
    P.Refresh();
    EXPECT_EQ(P.Message, "");
    EXPECT_EQ(P.Directory, T.Root);
    ASSERT_FALSE(P.Entries.empty());
    const DIVazaduvudEntry& Parent = P.Entries[0];
    EXPECT_TRUE(Parent.bParentLink);
    EXPECT_EQ(Parent.Name, "..");
    EXPECT_EQ(Parent.Path, fs::path(T.Root).parent_path().native());
    // The parent comes first, then directories, then the rest, each group by name. linkdir sorts
    // among the directories because its target is one, while the dangling link falls among the
    // files. The dot places .hidden before the letters.
    EXPECT_EQ(P.Names(), (std::vector<std::string>{"..", "linkdir", "sub", ".hidden", "dangling", "data.bin", "pipe"}));

    const DIVazaduvudEntry* File = P.Find("data.bin");
    EXPECT_EQ(File->Path, T / "data.bin");
    EXPECT_EQ(File->TypeLabel, "File");
    EXPECT_TRUE(File->bHasSize);
    EXPECT_EQ(File->SizeBytes, 1536u);
    // Compared through the formatter, so this checks that the label derives from the size without
    // fixing the wording.
    EXPECT_EQ(File->SizeLabel, DIVazaduvudFormatFileSize(1536));
    EXPECT_TRUE(File->bHasModifiedTime);
    EXPECT_TRUE(File->bExists);

    const DIVazaduvudEntry* Sub = P.Find("sub");
    EXPECT_EQ(Sub->TypeLabel, "Dir");
    EXPECT_TRUE(Sub->bDirectory);
    EXPECT_EQ(Sub->SizeLabel, "-");
    EXPECT_FALSE(Sub->bHasSize);
    EXPECT_TRUE(Sub->bHasModifiedTime);
    EXPECT_NE(Sub->ModifiedLabel, "-");

    EXPECT_EQ(P.Find("linkdir")->TypeLabel, "Dir");
    // With no target to inspect, a broken link is still listed, as a file lacking size and time,
    // instead of being dropped.
    const DIVazaduvudEntry* Dangling = P.Find("dangling");
    EXPECT_EQ(Dangling->TypeLabel, "File");
    EXPECT_EQ(Dangling->SizeLabel, "-");
    EXPECT_EQ(Dangling->ModifiedLabel, "-");
    EXPECT_FALSE(Dangling->bHasSize || Dangling->bHasModifiedTime);
    // A FIFO has no size but a time.
    EXPECT_EQ(P.Find("pipe")->SizeLabel, "-");
    EXPECT_TRUE(P.Find("pipe")->bHasModifiedTime);

    // Sort mode reaches the child: newest first among files by date.
    SetModified(T / "data.bin", 2000000000);
    // This refills Entries, so Parent, File, Sub and Dangling, which refer to the old contents,
    // are not used from here on.
    P.Refresh(DIVazaduvudSortDateDesc);
    EXPECT_EQ(P.Entries[0].Name, "..");
}

TEST(listing, RootHasNoParentLink)
{
    Pane P;
    P.Directory = "/";
    P.Refresh();
    EXPECT_EQ(P.Directory, "/");
    ASSERT_FALSE(P.Entries.empty());
    // Checks the whole list, not just the first row, since a parent link anywhere would be wrong
    // at the root.
    for (const DIVazaduvudEntry& Entry : P.Entries)
        EXPECT_FALSE(Entry.bParentLink);
}

TEST(listing, FallbackAndRelativeDirectories)
{
    Tree T;
    fs::create_directories(T / "project/docs");
    WriteFile(T / "project/docs/readme", "r");
    fs::create_directory(T / "home");

    {
        // With Directory left empty the listing falls back to HOME. The inner block limits this
        // setting to the one pane.
        tarvik_test::ScopedEnv Home("HOME", T / "home");
        Pane P;
        P.Refresh();
        EXPECT_EQ(P.Directory, T / "home");
    }
    Pane Relative;
    // A relative name is resolved against the project root argument, not the working directory:
    // "docs" becomes <root>/project/docs.
    Relative.Directory = "docs";
    Relative.Refresh(DIVazaduvudSortNameAsc, T / "project");
    EXPECT_EQ(Relative.Directory, T / "project/docs");
    EXPECT_NE(Relative.Find("readme"), nullptr);

    // Without HOME and without a passwd home, the project root argument is listed.
    const std::string Listed = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        ::unsetenv("HOME");
        Pane P;
        P.Refresh(DIVazaduvudSortNameAsc, T / "project");
        return P.Directory + "|" + P.Message;
    });
    EXPECT_EQ(Listed, T / "project" + "|");
}

TEST(listing, PathsThatAreNoDirectory)
{
    Tree T;
    WriteFile(T / "file", "x");
    // An existing regular file and a name that does not exist must end in the same message and
    // state.
    for (const std::string& Asked : {T / "file", T / "missing"}) {
        SCOPED_TRACE(Asked);
        Pane P;
        P.Directory = Asked;
        P.Selected = Asked;
        P.Marks = {Asked};
        // Stale entries, like the mark and selection above, so that the empty results below prove
        // that the refresh cleared them. Directory alone stays as asked.
        P.Entries.resize(3);
        P.Refresh();
        EXPECT_EQ(P.Directory, Asked);
        EXPECT_TRUE(P.Entries.empty());
        EXPECT_TRUE(P.Marks.empty());
        EXPECT_EQ(P.Selected, "");
        EXPECT_EQ(P.Message, "Directory is not available: " + Asked);
    }
}

TEST(listing, MarksAndSelectionAfterARefresh)
{
    Tree T;
    WriteFile(T / "kept", "k");
    WriteFile(T / "gone", "g");
    Pane P;
    P.Directory = T.Root;
    P.Refresh();
    // Four marks for four outcomes. "kept" is still listed and survives, and "gone" is deleted
    // before the refresh. The parent's path belongs to the ".." row but is not kept as a mark, and
    // the last one lies outside this directory.
    P.Marks = {T / "kept", T / "gone", fs::path(T.Root).parent_path().native(), "/elsewhere/x"};
    P.Selected = T.Root + "/./gone";
    fs::remove(T / "gone");
    P.Refresh();
    EXPECT_EQ(P.Marks, (std::set<std::string>{T / "kept"}));
    // Normalised, not compared with the entries: the panel picks the row.
    EXPECT_EQ(P.Selected, T / "gone");
}

TEST(listing, NamesThatAreNotUtf8AreListedByteExactly)
{
    Tree T;
    // A lone Latin-1 byte, two bytes that never occur in UTF-8, a valid two-byte character, and a
    // name full of characters that JSON must escape. The probe refuses raw text that is not UTF-8,
    // so names need another form on their way through it.
    const std::vector<std::string> Names = {"caf\xE9", "\xFF\xFE", "\xC3\xA9", "q\"b\\s\nn\tt\x01\x1F"};
    // The second parent has such bytes in its own name, so Directory, Selected and Marks carry
    // them as well as the entries.
    for (const std::string& Parent : {T.Root, T / "d\xE9j\xE0"}) {
        SCOPED_TRACE(Parent);
        fs::create_directories(Parent);
        for (const std::string& Name : Names)
            WriteFile(Parent + "/" + Name, Name);
        Pane P;
        P.Directory = Parent;
        P.Selected = Parent + "/\xFF\xFE";
        P.Refresh();
        // Set between two refreshes: the mark has to match a listed path byte for byte to survive
        // the second one, while the selection goes through both.
        P.Marks = {Parent + "/caf\xE9"};
        P.Refresh();
        EXPECT_EQ(P.Message, "");
        EXPECT_EQ(P.Directory, Parent);
        EXPECT_EQ(P.Selected, Parent + "/\xFF\xFE");
        EXPECT_EQ(P.Marks, (std::set<std::string>{Parent + "/caf\xE9"}));
        for (const std::string& Name : Names) {
            const DIVazaduvudEntry* Entry = P.Find(Name);
            ASSERT_NE(Entry, nullptr);
            EXPECT_EQ(Entry->Path, Parent + "/" + Name);
            // Each file contains its own name, so the size confirms that the entry belongs to the
            // right file: "caf\xE9" gives 4 bytes.
            EXPECT_EQ(Entry->SizeBytes, Name.size());
        }
    }
}

TEST(listing, DatesFollowTheLocalTimeZone)
{
    Tree T;
    WriteFile(T / "stamp", "s");
    SetModified(T / "stamp", 1614834367); // 2021-03-04 05:06:07 UTC
    WriteFile(T / "future", "f");
    // Beyond 2147483647, the largest signed 32-bit time, so a narrowed time value would show up as
    // a wrong date.
    SetModified(T / "future", 4102444800); // 2100-01-01 00:00:00 UTC
    struct Case
    {
        const char* Zone;
        const char* Label;
    };
    // In a POSIX TZ string a negative offset lies east of Greenwich. "IST-5:30" is thus 5:30 ahead
    // of UTC: 05:06 becomes 10:36, and midnight becomes 05:30.
    for (const Case& C : {Case{"UTC", "2021-03-04 05:06"}, Case{"IST-5:30", "2021-03-04 10:36"}}) {
        SCOPED_TRACE(C.Zone);
        // The variable has to be set before tzset reads it and before the refresh builds its
        // labels. The setting ends with each round, so tzset is called once more after the loop.
        tarvik_test::ScopedEnv Zone("TZ", std::string(C.Zone));
        ::tzset();
        Pane P;
        P.Directory = T.Root;
        P.Refresh();
        EXPECT_EQ(P.Find("stamp")->ModifiedLabel, C.Label);
        EXPECT_EQ(P.Find("future")->ModifiedLabel, std::string(C.Zone) == "UTC" ? "2100-01-01 00:00" : "2100-01-01 05:30");
        // The raw count is the file-system library's own.
        EXPECT_EQ(P.Find("future")->ModifiedTicks, fs::last_write_time(T / "future").time_since_epoch().count());
    }
    ::tzset();
}

// The C library guards its time zone data with a lock. A child forked while the busy thread holds
// it inherits a locked copy that nobody in the child will release, so a listing that formats dates
// could hang. The many rounds make such a fork likely.
TEST(listing, ListingsStayHealthyWhileAnotherThreadUsesLocalTime)
{
    Tree T;
    for (int Index = 0; Index < 20; ++Index)
        WriteFile(T / (std::to_string(Index) + ".txt"), "x");
    std::atomic<bool> bStop{false};
    std::thread Busy([&] {
        std::time_t Now = std::time(nullptr);
        std::tm Local{};
        while (!bStop.load()) {
            ::tzset();
            ::localtime_r(&Now, &Local);
        }
    });
    int Healthy = 0;
    std::string FirstFault;
    for (int Round = 0; Round < 200; ++Round) {
        Pane P;
        P.Directory = T.Root;
        // Calls the internal function to pass a 5 second limit, so that a stuck round fails early
        // instead of taking the normal deadline.
        divazaduvudpane_internal::RefreshPaneEntries(P.Directory, P.Selected, P.Entries, P.Marks,
                                                     DIVazaduvudSortNameAsc, {}, &P.Message, 5s);
        // The 20 files plus the ".." row.
        const bool bHealthy = P.Message.empty() && P.Entries.size() == 21;
        Healthy += bHealthy;
        // Faults are noted and judged after the join. An assertion that returned from inside the
        // loop would destroy a thread still joinable, which ends the whole program.
        if (!bHealthy && FirstFault.empty())
            FirstFault = std::to_string(P.Entries.size()) + " entries, \"" + P.Message + "\"";
    }
    // Has to come before the join, since the busy loop ends on nothing else.
    bStop = true;
    Busy.join();
    EXPECT_EQ(Healthy, 200) << FirstFault;
}

TEST(listing, AnUnreadableDirectoryIsReportedNotShownEmpty)
{
    Tree T;
    fs::create_directory(T / "private");
    WriteFile(T / "private/secret", "s");
    ::chmod((T / "private").c_str(), 0700);
    // Mode 0700 does not keep root out, so the listing has to run under an unprivileged id to be
    // refused.
    const std::string Seen = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        Pane P;
        P.Directory = T / "private";
        P.Refresh();
        std::string Text = P.Message + "|" + std::to_string(P.Entries.size());
        // The parent row remains even when the directory cannot be read, which leaves a way out of
        // it. Expected is one entry, named "..".
        if (!P.Entries.empty())
            Text += "|" + P.Entries[0].Name;
        return Text;
    });
    EXPECT_EQ(Seen, "Directory is not readable: " + (T / "private") + ": Permission denied|1|..");
}

TEST(listing, AFailedProbeLeavesThePaneAsItWas)
{
    Pane P;
    P.Directory = "/";
    P.Selected = "/etc";
    P.Marks = {"/etc"};
    // Two placeholder entries that must survive. A failed probe says nothing about the directory,
    // so the old view stays, whereas a path that is no directory clears the pane.
    P.Entries.resize(2);
    // A limit of 0 ms has run out before a child can answer, which reaches the timeout path
    // without waiting. The message names 30 seconds whatever limit is passed.
    divazaduvudpane_internal::RefreshPaneEntries(P.Directory, P.Selected, P.Entries, P.Marks, DIVazaduvudSortNameAsc,
                                                 {}, &P.Message, 0ms);
    EXPECT_EQ(P.Message, "Network drive did not respond within 30 seconds.");
    EXPECT_EQ(P.Directory, "/");
    EXPECT_EQ(P.Selected, "/etc");
    EXPECT_EQ(P.Marks, (std::set<std::string>{"/etc"}));
    EXPECT_EQ(P.Entries.size(), 2u);
}

// --- Audio CDs from the in-memory drive ---------------------------------------------------

class listing_cdda : public ::testing::Test
{
protected:
    const std::string Device = "/dev/tarvik-test-sr0";

    // The drive is copied, so later changes to the caller's object do not reach the installed
    // disc.
    void Install(const CddaMemoryDrive& Drive) { CddaInstallMemoryDrive(Device, std::make_shared<CddaMemoryDrive>(Drive)); }
    // The drive is installed under the device name, outside the fixture object, so it has to be
    // taken out again after each test.
    void TearDown() override { CddaInstallMemoryDrive(Device, nullptr); }

    // Adds a mark for track1 below the given directory. Even where that is the path of a listed
    // track, the tests expect no marks afterwards.
    Pane List(const std::string& Directory, const std::string& Selected = {})
    {
        Pane P;
        P.Directory = Directory;
        P.Selected = Selected;
        P.Marks = {Directory + "/track1"};
        P.Refresh();
        return P;
    }

    // Sets the data bit and leaves the other control bits alone. A track number that is not on the
    // disc changes nothing.
    static void MarkData(CddaMemoryDrive& Drive, unsigned char Track)
    {
        for (CddaTocEntry& Entry : Drive.Entries)
            if (Entry.Track == Track)
                Entry.Control |= CddaDataTrackBit;
    }
};

TEST_F(listing_cdda, TwelveAudioTracks)
{
    std::vector<int> Lengths;
    // Lengths are in sectors, 75 to the second. Track n gets n times 10 seconds plus n sectors, a
    // remainder below one second that the label drops: track 1 has 751 sectors and shows "0:10".
    for (int Track = 1; Track <= 12; ++Track)
        Lengths.push_back(Track * 75 * 10 + Track);
    // 4443 seconds, or 333225 sectors. The label "74:03" shows that minutes run past 60 without an
    // hour part.
    Lengths[11] = (74 * 60 + 3) * 75;
    Install(CddaMemoryDrive::AudioDisc(Lengths));
    const Pane P = List(DIVazaduvudMakeCddaPath(Device));
    EXPECT_EQ(P.Message, "");
    // Twelve tracks and nothing else: a disc listing has no ".." row.
    ASSERT_EQ(P.Entries.size(), 12u);
    EXPECT_TRUE(P.Marks.empty());
    for (int Track = 1; Track <= 12; ++Track) {
        const DIVazaduvudEntry& Entry = P.Entries[Track - 1];
        char Name[32];
        std::snprintf(Name, sizeof(Name), "Track %02d.cdda", Track);
        EXPECT_EQ(Entry.Name, Name);
        // The path carries the plain track number, while the displayed name pads it to two digits:
        // "/track1" beside "Track 01.cdda".
        EXPECT_EQ(Entry.Path, "cdda://" + Device + "/track" + std::to_string(Track));
        EXPECT_EQ(Entry.TypeLabel, "CDDA");
        // For a track, SizeBytes holds the number of sectors, not of bytes.
        EXPECT_EQ(Entry.SizeBytes, static_cast<std::uintmax_t>(Lengths[Track - 1]));
        EXPECT_TRUE(Entry.bHasSize);
        EXPECT_EQ(Entry.ModifiedLabel, "-");
        EXPECT_FALSE(Entry.bHasModifiedTime || Entry.bDirectory || Entry.bParentLink);
    }
    EXPECT_EQ(P.Entries[0].SizeLabel, "0:10");
    EXPECT_EQ(P.Entries[11].SizeLabel, "74:03");
}

TEST_F(listing_cdda, DataTracksAndMissingEntries)
{
    struct Case
    {
        const char* Label;
        std::function<void(CddaMemoryDrive&)> Change;
        std::vector<std::string> Names;
        std::vector<std::string> Durations;
    };
    // 5, 10 and 20 seconds differ from each other and from their sums, so a duration tells which
    // two starts it was measured between. Without track 2, track 1 runs 375 + 750 = 1125 sectors,
    // which is "0:15". Without the lead-out the last track has no end and shows "0:00".
    const std::vector<int> Lengths = {5 * 75, 10 * 75, 20 * 75};
    const Case Cases[] = {
        {"data track 1", [](CddaMemoryDrive& D) { MarkData(D, 1); }, {"Track 02.cdda", "Track 03.cdda"}, {"0:10", "0:20"}},
        // The last audio track ends where the data track starts.
        {"last track data", [](CddaMemoryDrive& D) { MarkData(D, 3); }, {"Track 01.cdda", "Track 02.cdda"}, {"0:05", "0:10"}},
        {"unreadable lead-out", [](CddaMemoryDrive& D) { D.EntryErrors[CddaLeadOutTrack] = EIO; },
         {"Track 01.cdda", "Track 02.cdda", "Track 03.cdda"}, {"0:05", "0:10", "0:00"}},
        // Its predecessor runs to the next readable start.
        {"unreadable track 2", [](CddaMemoryDrive& D) { D.EntryErrors[2] = EIO; },
         {"Track 01.cdda", "Track 03.cdda"}, {"0:15", "0:20"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        // Built anew for each case, so that one change does not carry over into the next.
        CddaMemoryDrive Drive = CddaMemoryDrive::AudioDisc(Lengths);
        C.Change(Drive);
        Install(Drive);
        const Pane P = List(DIVazaduvudMakeCddaPath(Device));
        EXPECT_EQ(P.Message, "");
        std::vector<std::string> Durations;
        for (const DIVazaduvudEntry& Entry : P.Entries)
            Durations.push_back(Entry.SizeLabel);
        EXPECT_EQ(P.Names(), C.Names);
        EXPECT_EQ(Durations, C.Durations);
    }
}

TEST_F(listing_cdda, DiscsWithoutAudio)
{
    const std::string Drive = DIVazaduvudMakeCddaPath(Device);
    struct Case
    {
        const char* Label;
        std::function<void(CddaMemoryDrive&)> Change;
        std::string Message;
    };
    // The failures differ by stage: opening the drive, reading the header, or finding no audio
    // among the entries. A disc with data tracks and one with no entries at all share the last
    // message. The first two stages append the system's error text.
    const Case Cases[] = {
        {"data only", [](CddaMemoryDrive& D) { MarkData(D, 1); MarkData(D, 2); }, "No audio tracks found in " + Device + "."},
        {"no disc", [](CddaMemoryDrive& D) { D.bHasDisc = false; }, "No readable audio CD TOC in " + Device + ": No medium found"},
        {"header failure", [](CddaMemoryDrive& D) { D.HeaderError = EIO; }, "No readable audio CD TOC in " + Device + ": Input/output error"},
        {"no entry at all", [](CddaMemoryDrive& D) { D.Entries.clear(); }, "No audio tracks found in " + Device + "."},
        {"open failure", [](CddaMemoryDrive& D) { D.OpenError = EACCES; }, "Could not open CD drive " + Device + ": Permission denied"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        CddaMemoryDrive Disc = CddaMemoryDrive::AudioDisc({75, 75});
        C.Change(Disc);
        Install(Disc);
        // Asks for a track path to show that Directory is reduced to the drive even when the
        // listing fails.
        const Pane P = List(Drive + "/track1", Drive + "/track1");
        EXPECT_EQ(P.Message, C.Message);
        EXPECT_EQ(P.Directory, Drive);
        EXPECT_TRUE(P.Entries.empty());
        EXPECT_TRUE(P.Marks.empty());
        EXPECT_EQ(P.Selected, "");
    }
}

TEST_F(listing_cdda, ATrackPathListsItsDriveAndKeepsAListedSelection)
{
    Install(CddaMemoryDrive::AudioDisc({750, 750, 750}));
    const std::string Drive = DIVazaduvudMakeCddaPath(Device);
    // The track in the path does not narrow the listing: all three tracks appear, and the selected
    // one is kept because it is among them.
    Pane P = List(Drive + "/track2", Drive + "/track2");
    EXPECT_EQ(P.Directory, Drive);
    EXPECT_EQ(P.Entries.size(), 3u);
    EXPECT_EQ(P.Selected, Drive + "/track2");
    EXPECT_TRUE(P.Marks.empty());
    // Track 9 is not on this disc of three tracks, so the selection is cleared. In a real
    // directory a selection that is no longer listed stays.
    P = List(Drive, Drive + "/track9");
    EXPECT_EQ(P.Selected, "");
}

TEST(listing, RealDriveInterfaceMessages)
{
    Pane Missing;
    Missing.Directory = "cdda:///dev/tarvik-no-such-drive";
    Missing.Refresh();
    EXPECT_EQ(Missing.Message, "Could not open CD drive /dev/tarvik-no-such-drive: No such file or directory");
    EXPECT_EQ(Missing.Directory, "cdda:///dev/tarvik-no-such-drive");
    // /dev/null can be opened but does not understand CD requests, so this gets past the open step
    // and fails on reading the table of contents.
    Pane Null;
    Null.Directory = "cdda:///dev/null";
    Null.Refresh();
    EXPECT_EQ(Null.Message, "No readable audio CD TOC in /dev/null: Inappropriate ioctl for device");
}

} // namespace
