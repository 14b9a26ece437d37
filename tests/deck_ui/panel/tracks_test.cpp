// Track entries from real and missing files, the size and duration texts with their parser,
// the playlist rows and the marks that come back from the list view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commander/divazaduvudlistview.h"
#include "commander/divazaduvudops.h"
#include "deck_panel_env.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"
#include "fake_media_service.h"

namespace fs = std::filesystem;
using deck_panel_test::DeckDirsTest;
using gldeckpanel_detail::FormatDurationSeconds;
using gldeckpanel_detail::FormatTrackSize;
using gldeckpanel_detail::ParseDurationTextSeconds;

namespace {

// The base class supplies the folder Dir and the WriteBytes helper; the panel is built over the
// scripted service, so a test decides which durations count as cached.
class tracks : public DeckDirsTest
{
protected:
    // Writes a real file of Size bytes below music/ and lets the panel build the entry from it, so
    // the entry has a known size. The mark is set afterwards because a freshly built entry is
    // unmarked.
    DIDuroTrackEntry Track(const std::string& FileName, std::uint64_t Size, bool bMarked)
    {
        DIDuroTrackEntry Entry = Panel.BuildTrackEntry(WriteBytes("music/" + FileName, Size));
        Entry.bMarked = bMarked;
        return Entry;
    }

    // Must stay declared before Panel: the panel is given its address, and members are destroyed
    // in reverse order, so the service outlives the panel.
    tarvik_test::FakeMediaService Service;
    DIDuroPanel Panel{0, &Service};
};

// A row with nothing set but its mark. That is enough for the sync test, which pairs rows with
// tracks by position and not by name.
DIVazaduvudListView::RowData MarkedRow(bool bMarked)
{
    DIVazaduvudListView::RowData Row;
    Row.bMarked = bMarked;
    return Row;
}

} // namespace

TEST_F(tracks, ArtistAndTitleFromTheFileName)
{
    struct Case
    {
        std::string FileName;
        std::string Artist;
        std::string Title;
    };
    // The name is split at the first " - ", so "A - B - C" gives "A" and "B - C", while "X -Y"
    // lacks the second space and stays whole as the title. The extension goes and both parts are
    // trimmed; a leading dot, as in ".hidden", starts no extension.
    const Case Cases[] = {
        {"Artist - Song Title.mp3", "Artist", "Song Title"},
        {"A - B - C.ogg", "A", "B - C"},
        {"Intro.flac", "", "Intro"},
        {"X -Y.mp3", "", "X -Y"},
        {" - Solo.mp3", "", "Solo"},
        {"  Spaced   -   Out  .mp3", "Spaced", "Out"},
        {"Artist - .mp3", "Artist", ""},
        {"Trailing - ", "Trailing", ""},
        {".hidden", "", ".hidden"},
        {"no extension - at all", "no extension", "at all"},
    };
    for (const Case& C : Cases) {
        // None of these files is written to disk, so the split has to work from the path alone.
        const DIDuroTrackEntry Entry = Panel.BuildTrackEntry(Dir / C.FileName);
        EXPECT_EQ(Entry.Filename, C.FileName);
        EXPECT_EQ(Entry.Artist, C.Artist) << C.FileName;
        EXPECT_EQ(Entry.Title, C.Title) << C.FileName;
    }
}

TEST_F(tracks, SizeTexts)
{
    struct Case
    {
        std::uint64_t Size;
        const char* Text;
    };
    // Each unit is 1024 of the one before, with one decimal from KB up: 1536 / 1024 = 1.5. TB is
    // the last unit, so 2^50 bytes read as 1024.0 TB, and the largest 64-bit value, rounded to
    // 2^64 as a double, as 2^64 / 2^40 = 16777216.0 TB.
    const Case Cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.0 MB"},
        {1073741824ull, "1.0 GB"},
        {1099511627776ull, "1.0 TB"},
        {1125899906842624ull, "1024.0 TB"},
        {std::numeric_limits<std::uint64_t>::max(), "16777216.0 TB"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatTrackSize(C.Size), C.Text) << C.Size;
}

TEST_F(tracks, DurationTexts)
{
    struct Case
    {
        double Seconds;
        const char* Text;
    };
    // Seconds are rounded before they are split, so 59.5 becomes 60 and carries into "1:00", while
    // 3599.4 stays just below the hour. The hour field appears from 3600 on. 1e9 is the last value
    // shown: 277777 hours leave 2800 seconds, which is 46:40. Negative zero compares equal to zero
    // and so counts as a valid length.
    const Case Cases[] = {
        {0.0, "0:00"},
        {59.5, "1:00"},
        {3599.4, "59:59"},
        {3600.0, "1:00:00"},
        {36000.0, "10:00:00"},
        {205.0, "3:25"},
        {-1.0, "--:--"},
        {std::nan(""), "--:--"},
        {std::numeric_limits<double>::infinity(), "--:--"},
        {-std::numeric_limits<double>::infinity(), "--:--"},
        // Beyond any real track: shown as unknown rather than rounded out of range.
        {1e9, "277777:46:40"},
        {1e9 + 1.0, "--:--"},
        {1e300, "--:--"},
        {std::numeric_limits<double>::max(), "--:--"},
        {-0.0, "0:00"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatDurationSeconds(C.Seconds), C.Text) << C.Seconds;
}

TEST_F(tracks, ParsedDurationTexts)
{
    struct Case
    {
        std::string Text;
        double Seconds;
    };
    // Each further field multiplies the sum by 60: "1:02:03" is (1 * 60 + 2) * 60 + 3 = 3723.
    // Fields may exceed 59, so "1:75" is 60 + 75 = 135. An empty field, a space, a sign or a
    // letter voids the whole text, and the result 0 is then the same as for "0:00".
    const Case Cases[] = {
        {"3:25", 205.0},  {"1:02:03", 3723.0}, {"75", 75.0}, {"1:75", 135.0}, {"0:00", 0.0},
        {"3:", 0.0},      {":25", 0.0},        {"1::2", 0.0}, {"1:a2", 0.0},  {"x", 0.0},
        {"--:--", 0.0},   {"-", 0.0},          {"", 0.0},     {" 3:25", 0.0}, {"3:25 ", 0.0},
        {"-3:25", 0.0},   {"1:2:3:4", 3723.0 * 60 + 4},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ParseDurationTextSeconds(C.Text), C.Seconds) << C.Text;
}

TEST_F(tracks, CraftedDurationTextsStayDefined)
{
    // 40 digits: far past any 64-bit integer, summed in double (run under UBSan too).
    const std::string Forty(40, '9');
    const double Value = ParseDurationTextSeconds(Forty);
    EXPECT_TRUE(std::isfinite(Value));
    // Adding digit by digit in double rounds along the way, so the value is compared as a ratio
    // with a tolerance and not for equality.
    EXPECT_NEAR(Value / 1e40, 1.0, 1e-9);
    EXPECT_EQ(FormatDurationSeconds(Value), "--:--");
    const double Grouped = ParseDurationTextSeconds(Forty + ":" + Forty + ":" + Forty);
    EXPECT_TRUE(std::isfinite(Grouped));
    // Three fields give about 1e40 * (3600 + 60 + 1), still far below double's limit near 1.8e308.
    EXPECT_GT(Grouped, Value);
    // So many digits that the sum leaves double's range: infinity, shown as unknown.
    const double Huge = ParseDurationTextSeconds(std::string(400, '9'));
    EXPECT_TRUE(std::isinf(Huge));
    EXPECT_EQ(FormatDurationSeconds(Huge), "--:--");
}

TEST_F(tracks, EntriesOfRealAndMissingFiles)
{
    const std::string Song = WriteBytes("music/Band - Tune.mp3", 1536);
    // The detour through ".." must vanish from FullPath, so that two spellings of one file give
    // the same path.
    const DIDuroTrackEntry Real = Panel.BuildTrackEntry(Dir / "music/../music/Band - Tune.mp3");
    EXPECT_EQ(Real.FullPath, DIVazaduvudCanonicalizePath(Song));
    EXPECT_EQ(Real.Filename, "Band - Tune.mp3");
    EXPECT_TRUE(Real.bHasFileSize);
    EXPECT_EQ(Real.FileSize, 1536u);
    EXPECT_EQ(Real.DurationText, "--:--");
    EXPECT_FALSE(Real.bMarked);

    const DIDuroTrackEntry Missing = Panel.BuildTrackEntry(Dir / "music/Nobody - Nothing.ogg");
    EXPECT_EQ(Missing.FullPath, DIVazaduvudCanonicalizePath(Dir / "music/Nobody - Nothing.ogg"));
    EXPECT_EQ(Missing.Artist, "Nobody");
    // The flag is what tells an unknown size from an empty file, as FileSize is 0 in both cases.
    EXPECT_FALSE(Missing.bHasFileSize);
    EXPECT_EQ(Missing.FileSize, 0u);
    EXPECT_EQ(Missing.DurationText, "--:--");

    // A directory is no regular file: no size.
    const DIDuroTrackEntry Directory = Panel.BuildTrackEntry(Dir / "music");
    EXPECT_FALSE(Directory.bHasFileSize);
}

TEST_F(tracks, CachedDurationComesFromTheService)
{
    const std::string Song = WriteBytes("music/Cached.flac", 4);
    const std::string Other = WriteBytes("music/Uncached.flac", 4);
    Service.SetCachedDuration(DIVazaduvudCanonicalizePath(Song), "3:25");
    // Drops the calls recorded so far, so the count below covers just the two entries built next.
    Service.ClearCalls();

    EXPECT_EQ(Panel.BuildTrackEntry(Song).DurationText, "3:25");
    EXPECT_EQ(Panel.BuildTrackEntry(Other).DurationText, "--:--");
    const auto Asked = Service.CallsNamed("GetCachedWaveformDuration");
    // The service is asked once per entry, whether or not it has an answer. The size is asserted
    // because the next lines index into the list.
    ASSERT_EQ(Asked.size(), 2u);
    ASSERT_FALSE(Asked[0].Args.empty());
    EXPECT_EQ(Asked[0].Args[0], DIVazaduvudCanonicalizePath(Song));

    // Without a service the placeholder stays.
    const DIDuroPanel Alone;
    // Song does have a cached duration in Service, so the placeholder shows that this panel asks
    // nobody.
    EXPECT_EQ(Alone.BuildTrackEntry(Song).DurationText, "--:--");
}

TEST_F(tracks, PlaylistRowsWithAndWithoutFullPaths)
{
    DIDuroPlaylist& Active = Panel.PlaylistManager.ActivePlaylist();
    // The second file is never written, which gives one row with a size and one without.
    Active.Tracks = {Track("One.mp3", 1536, true), Panel.BuildTrackEntry(Dir / "music/Gone.ogg")};
    // Set by hand: the row has to carry the text stored in the entry.
    Active.Tracks[0].DurationText = "3:25";

    struct Case
    {
        bool bFullPath;
        std::string FirstName;
        std::string SecondName;
    };
    const Case Cases[] = {
        {false, "One.mp3", "Gone.ogg"},
        {true, Active.Tracks[0].FullPath, Active.Tracks[1].FullPath},
    };
    for (const Case& C : Cases) {
        Panel.bPlaylistShowFullPath = C.bFullPath;
        const std::vector<DIVazaduvudListView::RowData> Rows = Panel.BuildPlaylistRows();
        ASSERT_EQ(Rows.size(), 2u);
        EXPECT_EQ(Rows[0].NameText, C.FirstName);
        EXPECT_EQ(Rows[1].NameText, C.SecondName);
        // The switch changes the name column alone; PathText holds the full path under both
        // settings.
        EXPECT_EQ(Rows[0].PathText, Active.Tracks[0].FullPath);
        EXPECT_EQ(Rows[0].SizeText, "1.5 KB");
        EXPECT_EQ(Rows[1].SizeText, "-");
        EXPECT_EQ(Rows[0].DateText, "3:25");
        EXPECT_EQ(Rows[1].DateText, "--:--");
        EXPECT_TRUE(Rows[0].bMarked);
        EXPECT_FALSE(Rows[1].bMarked);
        // The size and the duration travel as text, so the numeric fields stay 0 even for the
        // track of 1536 bytes.
        for (const DIVazaduvudListView::RowData& Row : Rows) {
            EXPECT_TRUE(Row.ExtensionText.empty());
            EXPECT_TRUE(Row.PermissionsText.empty());
            EXPECT_EQ(Row.SizeBytes, 0u);
            EXPECT_EQ(Row.ModifiedTicks, 0);
            EXPECT_FALSE(Row.bDirectory);
            EXPECT_FALSE(Row.bParentLink);
        }
    }
}

TEST_F(tracks, RowsFollowTheActivePlaylistAndNeverReadPastTheList)
{
    Panel.PlaylistManager.ActivePlaylist().Tracks = {Track("First.mp3", 1, false)};
    Panel.PlaylistManager.ActiveIndex = 1;
    // The playlist is looked up again after the index changes, because a reference taken earlier
    // would still lead to the first one.
    Panel.PlaylistManager.ActivePlaylist().Tracks = {Track("Second.mp3", 1, false), Track("Third.mp3", 1, false)};
    ASSERT_EQ(Panel.BuildPlaylistRows().size(), 2u);
    EXPECT_EQ(Panel.BuildPlaylistRows()[0].NameText, "Second.mp3");

    // ActiveIndex still holds 1 while the list is empty, so both calls below must check the index
    // before using it.
    Panel.PlaylistManager.Playlists.clear();
    EXPECT_TRUE(Panel.BuildPlaylistRows().empty());
    Panel.SyncPlaylistMarksFromView(); // no view, no playlist: nothing happens
    EXPECT_TRUE(Panel.PlaylistManager.Playlists.empty());
}

TEST_F(tracks, MarksComeBackFromTheView)
{
    DIDuroPlaylist& Active = Panel.PlaylistManager.ActivePlaylist();
    Active.Tracks = {Track("A.mp3", 1, true), Track("B.mp3", 1, true), Track("C.mp3", 1, true)};

    // No view: nothing changes.
    Panel.SyncPlaylistMarksFromView();
    for (const DIDuroTrackEntry& Entry : Active.Tracks)
        EXPECT_TRUE(Entry.bMarked);

    DIVazaduvudListView View(18013);
    Panel.pPlaylistList = &View;
    struct Case
    {
        std::vector<bool> RowMarks;
        std::vector<bool> TrackMarks;
    };
    // Each case starts from the marks the one before left behind and changes at least one of them,
    // so a sync that did nothing would fail every time.
    const Case Cases[] = {
        {{false, true}, {false, true, false}},               // a shorter view unmarks the rest
        {{true, true, true, true}, {true, true, true}},      // rows past the tracks are ignored
        {{}, {false, false, false}},
        {{true, false, true}, {true, false, true}},
    };
    for (const Case& C : Cases) {
        std::vector<DIVazaduvudListView::RowData> Rows;
        for (const bool bMarked : C.RowMarks)
            Rows.push_back(MarkedRow(bMarked));
        View.SetRows(Rows);
        Panel.SyncPlaylistMarksFromView();
        ASSERT_EQ(Active.Tracks.size(), C.TrackMarks.size());
        for (std::size_t i = 0; i < C.TrackMarks.size(); ++i)
            EXPECT_EQ(Active.Tracks[i].bMarked, C.TrackMarks[i]) << "track " << i;
    }
    // View is a local and dies before the fixture's panel, so the panel must let go of it here or
    // keep a dangling pointer.
    Panel.pPlaylistList = nullptr;
}
