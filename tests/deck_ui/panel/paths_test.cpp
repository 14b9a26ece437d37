// The deck's directories and files under a temporary runtime and share directory, playlist
// file names, the music-file test, the program lookup on a temporary PATH, and the playlist
// file wrappers over real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "commander/divazaduvudops.h"
#include "deck_panel_env.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"
#include "services/app_paths.h"

namespace fs = std::filesystem;
using deck_panel_test::DeckDirsTest;

namespace {

// Checks the deck panel's path and playlist file code against real files, with a new fixture
// object and so a new panel for each test. The path tests compare returned paths without writing,
// while the program lookup and playlist tests first lay out files with the fixture's helpers and
// then call the code under test. The sync and load tests plant a marker in the panel's set of
// queued duration probes, and whether it survives shows if a playlist was loaded.
class paths : public DeckDirsTest
{
protected:
    // The mode is set explicitly after writing because a newly created stream file gets no execute
    // bits. With bExecutable false the file has the right name but no execute permission for
    // anyone, which the lookup must pass over.
    void WriteProgram(const fs::path& Path, bool bExecutable)
    {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path) << "#!/bin/sh\nexit 0\n";
        ::chmod(Path.c_str(), bExecutable ? 0755 : 0644);
    }
    // Writes the file by hand instead of through SavePlaylistM3U8, so loading is tested
    // independently of saving. FileName carries its own extension, which lets a test write an
    // ".m3u" file too. Lines go out unchanged, one path each.
    void WritePlaylist(const std::string& FileName, const std::vector<std::string>& Lines)
    {
        const fs::path Path = Panel.RuntimePlaylistDirectory() / FileName;
        fs::create_directories(Path.parent_path());
        std::ofstream Out(Path);
        Out << "#EXTM3U\n";
        for (const std::string& Line : Lines)
            Out << Line << "\n";
    }
    // Counts instead of stopping at the first match, so a playlist loaded twice shows up as 2.
    int CountPlaylistsNamed(const std::string& Name) const
    {
        int Count = 0;
        for (const DIDuroPlaylist& Playlist : Panel.PlaylistManager.Playlists)
            Count += Playlist.Name == Name ? 1 : 0;
        return Count;
    }

    DIDuroPanel Panel;
};

// Restores the working directory on destruction.
class ScopedWorkingDirectory
{
public:
    // Previous is initialised before the body changes the directory, so it holds the old one.
    explicit ScopedWorkingDirectory(const fs::path& Directory) : Previous(fs::current_path())
    {
        fs::current_path(Directory);
    }
    ~ScopedWorkingDirectory() { fs::current_path(Previous); }

private:
    fs::path Previous;
};

} // namespace

TEST_F(paths, DeckFilesLieUnderTheRuntimeAndShareDirectories)
{
    const fs::path Runtime = AppPaths::RuntimeDir();
    const fs::path Share = AppPaths::LocalShareDir();
    // The expected paths below are built from these two roots, so a wrong root ends the test here
    // instead of failing every case.
    ASSERT_EQ(Runtime, fs::path(Dir / "runtime"));
    ASSERT_EQ(Share, fs::path(Dir / "share/tarvik"));
    struct Case
    {
        fs::path Actual;
        fs::path Expected;
    };
    const Case Cases[] = {
        {Panel.RuntimeDeckDirectory(), Runtime / "diduro"},
        {Panel.RuntimePlaylistDirectory(), Runtime / "diduro" / "playlists"},
        {Panel.RuntimeStateFile(), Runtime / "diduro" / "diduro-state.json"},
        {Panel.RuntimeRadioStationsFile(), Runtime / "diduro" / "radio_stations.json"},
        {Panel.RuntimeRadioRecordingsDirectory(), Runtime / "diduro" / "radio_recordings"},
        {Panel.GetRadioRecordingDirectory(), Runtime / "diduro" / "radio_recordings"},
        {Panel.RuntimeTrashDirectory(), Share / "diduro" / "trash"},
        {Panel.PlaylistPathForName("House"), Runtime / "diduro" / "playlists" / "House.m3u8"},
    };
    for (std::size_t i = 0; i < std::size(Cases); ++i)
        EXPECT_EQ(Cases[i].Actual, Cases[i].Expected) << "case " << i;
    // Building the paths creates nothing.
    EXPECT_FALSE(fs::exists(Panel.RuntimeDeckDirectory()));
    // The trash lies under the share directory, not the runtime one, so it needs its own check.
    EXPECT_FALSE(fs::exists(Share / "diduro"));
}

TEST_F(paths, PlaylistFileNames)
{
    struct Case
    {
        std::string Name;
        std::string FileName;
        std::string LegacyFileName;
    };
    // Each forbidden character becomes one underscore: "a/b:c?" turns into "a_b_c_", and the six
    // characters of the fourth name into six underscores. An empty name falls back to "Playlist",
    // and letters outside ASCII are kept. The name ".." becomes "...m3u8", an ordinary file name
    // and no longer a step to the parent directory.
    const Case Cases[] = {
        {"", "Playlist.m3u8", "Playlist.m3u"},
        {"a/b:c?", "a_b_c_.m3u8", "a_b_c_.m3u"},
        {"Road Trip", "Road Trip.m3u8", "Road Trip.m3u"},
        {"<\"*|\\>", "______.m3u8", "______.m3u"},
        {"Ümlaut", "Ümlaut.m3u8", "Ümlaut.m3u"},
        {"..", "...m3u8", "...m3u"},
    };
    const fs::path Directory = Panel.RuntimePlaylistDirectory();
    for (const Case& C : Cases) {
        EXPECT_EQ(Panel.PlaylistPathForName(C.Name), Directory / C.FileName) << C.Name;
        EXPECT_EQ(Panel.LegacyPlaylistPathForName(C.Name), Directory / C.LegacyFileName) << C.Name;
        // Whatever the name, the file stays directly inside the playlist directory.
        EXPECT_EQ(Panel.PlaylistPathForName(C.Name).parent_path(), Directory) << C.Name;
    }
}

TEST_F(paths, ChosenRecordingDirectoryAndItsReset)
{
    const fs::path Chosen = Dir / "my recordings";
    Panel.RadioRecordingDirectory = Chosen;
    EXPECT_EQ(Panel.GetRadioRecordingDirectory(), Chosen);
    EXPECT_EQ(Panel.RuntimeRadioRecordingsDirectory(), Chosen);
    EXPECT_FALSE(fs::exists(Chosen));

    // An empty path means no choice was made, so the getter goes back to the default below the
    // deck directory.
    Panel.RadioRecordingDirectory.clear();
    EXPECT_EQ(Panel.GetRadioRecordingDirectory(), Panel.RuntimeDeckDirectory() / "radio_recordings");
}

TEST_F(paths, MusicFilesByTheirExtensionOnly)
{
    struct Case
    {
        const char* Path;
        bool bMusic;
    };
    // Only the last extension counts, in either letter case: "a.b.mp3" is music, "song.mp3.txt" is
    // not. ".flac" is a name with a leading dot and no extension, and "dir.ogg/" ends in an empty
    // file name.
    const Case Cases[] = {
        {"song.ogg", true},          {"SONG.MP3", true},        {"live.FlAc", true},
        {"/music/a.b.mp3", true},    {"song.wav", false},       {"song.opus", false},
        {"song.m4a", false},         {"song", false},           {".flac", false},
        {"song.mp3.txt", false},     {"song.mp", false},        {"song.", false},
        {"dir.ogg/", false},         {"song.\xC3\x9Cgg", false}, {"", false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Panel.IsSupportedAudioPath(C.Path), C.bMusic) << C.Path;
    // The name decides, not the file: a directory called like music counts, a missing file too.
    fs::create_directories(Dir / "album.ogg");
    EXPECT_TRUE(Panel.IsSupportedAudioPath(Dir / "album.ogg"));
    EXPECT_TRUE(Panel.IsSupportedAudioPath(Dir / "missing.mp3"));
}

TEST_F(paths, FindExecutableOnPathFollowsThePathOrderAndSkipsNonPrograms)
{
    const fs::path WgetOnly = Dir / "wget-only";
    const fs::path Both = Dir / "both";
    const fs::path NotPrograms = Dir / "not-programs";
    const fs::path WorkingDirectory = Dir / "cwd";
    WriteProgram(WgetOnly / "wget", true);
    WriteProgram(Both / "curl", true);
    WriteProgram(Both / "wget", true);
    fs::create_directories(NotPrograms / "curl"); // a directory carrying the name
    WriteProgram(NotPrograms / "wget", false);     // a file nobody may run
    WriteProgram(WorkingDirectory / "curl", true); // a stub in the working directory
    WriteProgram(WorkingDirectory / "wget", true);
    const std::string Missing = Dir / "missing";
    // Both stubs are now in the working directory, so a lookup that read an empty PATH element as
    // "." would find one and fail the cases expecting an empty string.
    ScopedWorkingDirectory InWorkingDirectory(WorkingDirectory);

    struct Case
    {
        // No value means PATH is unset, which is a different case from PATH set to an empty
        // string.
        std::optional<std::string> PathValue;
        std::string Expected;
    };
    // Directories are searched in PATH order, and the names in list order within each. With "both"
    // alone, curl wins because it is listed first; with "wget-only" ahead of it, wget wins
    // although a curl follows later.
    const Case Cases[] = {
        {Missing + ":" + WgetOnly.string(), (WgetOnly / "wget").string()},
        {Missing + ":" + Both.string(), (Both / "curl").string()},
        {WgetOnly.string() + ":" + Both.string(), (WgetOnly / "wget").string()},
        {NotPrograms.string() + ":" + WgetOnly.string(), (WgetOnly / "wget").string()},
        {NotPrograms.string(), ""},
        // Empty elements never stand for the working directory.
        {":" + Missing, ""},
        {Missing + "::", ""},
        {"", ""},
        {std::nullopt, ""},
        {"::" + Both.string(), (Both / "curl").string()},
    };
    for (const Case& C : Cases) {
        // Lives for one pass of the loop, so no case sees the PATH of the one before.
        tarvik_test::ScopedEnv PathEnv("PATH", C.PathValue);
        EXPECT_EQ(gldeckpanel_detail::FindExecutableOnPath({"curl", "wget"}), C.Expected)
            << (C.PathValue ? *C.PathValue : "(unset)");
    }
}

TEST_F(paths, SyncAddsOnlyPlaylistFilesNotHeldYet)
{
    const std::string Song = WriteBytes("music/Artist - Song.mp3", 2048);
    WritePlaylist("House.m3u8", {Song});                   // a playlist held already
    WritePlaylist("Road Trip.m3u8", {Song, Dir / "notes.txt"});
    WritePlaylist("Legacy.m3u", {Song});                   // only ".m3u8" files are taken
    // Taken as a baseline because a new panel already holds playlists, "House" among them.
    const std::size_t Before = Panel.PlaylistManager.Playlists.size();
    Panel.DurationProbeQueuedPaths.insert("stale");

    EXPECT_TRUE(Panel.SyncPlaylistFilesFromDirectory());
    ASSERT_EQ(Panel.PlaylistManager.Playlists.size(), Before + 1);
    EXPECT_EQ(CountPlaylistsNamed("House"), 1);
    EXPECT_EQ(CountPlaylistsNamed("Legacy"), 0);
    // The file lists a song, yet the held playlist stays empty: sync goes by the name and does not
    // merge the file's contents.
    EXPECT_TRUE(Panel.PlaylistManager.FindPlaylist("House")->Tracks.empty());
    const DIDuroPlaylist* RoadTrip = Panel.PlaylistManager.FindPlaylist("Road Trip");
    ASSERT_NE(RoadTrip, nullptr);
    ASSERT_EQ(RoadTrip->Tracks.size(), 1u); // the text file is no music
    EXPECT_EQ(RoadTrip->Tracks[0].FullPath, DIVazaduvudCanonicalizePath(Song));
    EXPECT_EQ(RoadTrip->Tracks[0].Artist, "Artist");
    EXPECT_EQ(RoadTrip->Tracks[0].FileSize, 2048u);
    EXPECT_TRUE(Panel.DurationProbeQueuedPaths.empty());

    // Nothing new: nothing loaded twice, and false.
    Panel.DurationProbeQueuedPaths.insert("kept");
    EXPECT_FALSE(Panel.SyncPlaylistFilesFromDirectory());
    EXPECT_EQ(Panel.PlaylistManager.Playlists.size(), Before + 1);
    EXPECT_EQ(CountPlaylistsNamed("Road Trip"), 1);
    // The marker survives because no playlist was loaded this time; the first sync emptied the
    // set.
    EXPECT_EQ(Panel.DurationProbeQueuedPaths.count("kept"), 1u);
}

TEST_F(paths, SyncWithoutPlaylistDirectoryAddsNothing)
{
    const std::size_t Before = Panel.PlaylistManager.Playlists.size();
    EXPECT_FALSE(Panel.SyncPlaylistFilesFromDirectory());
    EXPECT_EQ(Panel.PlaylistManager.Playlists.size(), Before);
    // Sync must not create the directory it looks for.
    EXPECT_FALSE(fs::exists(Panel.RuntimePlaylistDirectory()));
}

TEST_F(paths, LoadedEntriesAreBuiltAnewAndSavedFilesLoadBack)
{
    const std::string Song = WriteBytes("music/Band - Tune.ogg", 10);
    // Never created on disk. Its extension keeps it in the playlist, without a file size, while
    // cover.jpg is dropped, so three lines give two tracks.
    const std::string Missing = (Dir / "music/Gone.flac");
    WritePlaylist("Mix.m3u8", {Song, Dir / "music/cover.jpg", Missing});

    DIDuroPlaylist Mix;
    Mix.Name = "Mix";
    DIDuroTrackEntry Old;
    // A marked entry that the file does not list; it must be gone after loading, since loading
    // replaces the tracks instead of appending.
    Old.FullPath = "/old.mp3";
    Old.bMarked = true;
    Mix.Tracks = {Old};
    Panel.DurationProbeQueuedPaths.insert("stale");

    Panel.LoadPlaylistM3U8(Mix, Panel.PlaylistPathForName("Mix"));
    EXPECT_TRUE(Panel.DurationProbeQueuedPaths.empty());
    ASSERT_EQ(Mix.Tracks.size(), 2u);
    EXPECT_EQ(Mix.Tracks[0].FullPath, DIVazaduvudCanonicalizePath(Song));
    EXPECT_EQ(Mix.Tracks[0].Title, "Tune");
    EXPECT_TRUE(Mix.Tracks[0].bHasFileSize);
    EXPECT_FALSE(Mix.Tracks[0].bMarked);
    EXPECT_EQ(Mix.Tracks[1].Filename, "Gone.flac");
    EXPECT_FALSE(Mix.Tracks[1].bHasFileSize);

    // Saved under another name and loaded back: the same tracks.
    Mix.Tracks[0].bMarked = true;
    const fs::path Copy = Panel.PlaylistPathForName("Copy");
    Panel.SavePlaylistM3U8(Mix, Copy);
    ASSERT_TRUE(fs::is_regular_file(Copy));
    DIDuroPlaylist Loaded;
    Panel.LoadPlaylistM3U8(Loaded, Copy);
    ASSERT_EQ(Loaded.Tracks.size(), 2u);
    EXPECT_EQ(Loaded.Tracks[0].FullPath, Mix.Tracks[0].FullPath);
    // The mark set before saving does not come back, so it is not kept in the file.
    EXPECT_FALSE(Loaded.Tracks[0].bMarked);
    EXPECT_EQ(Loaded.Tracks[1].FullPath, Mix.Tracks[1].FullPath);

    // A file that cannot be read leaves the playlist as it was.
    Panel.LoadPlaylistM3U8(Loaded, Panel.PlaylistPathForName("Nowhere"));
    EXPECT_EQ(Loaded.Tracks.size(), 2u);
}
