// M3U8 playlists: the exact lines written, line breaks that must not split an entry, what
// the reader takes as a track, folder loading, file names, and saves that never lose the
// user's file.
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "deck/diduro_playlist_storage.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using deck_test::InChild;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Fields not set here keep the defaults of a new entry.
DIDuroTrackEntry Track(std::string Path, std::string Artist = "", std::string Title = "")
{
    DIDuroTrackEntry Entry;
    Entry.FullPath = std::move(Path);
    Entry.Artist = std::move(Artist);
    Entry.Title = std::move(Title);
    return Entry;
}

// SelectedIndex is left at its default, so a test that needs a selection sets it itself.
DIDuroPlaylist Playlist(std::string Name, std::vector<DIDuroTrackEntry> Tracks)
{
    DIDuroPlaylist Result;
    Result.Name = std::move(Name);
    Result.Tracks = std::move(Tracks);
    return Result;
}

// Keeps every track, recording the paths it was given.
struct Recorder
{
    // Holds the paths in the order the reader handed them over, already resolved against the
    // playlist's folder.
    std::vector<std::string> Paths;
    // The returned function keeps a pointer to this Recorder, which must therefore outlive the
    // loads that use it. Returning true is what keeps the entry in the playlist.
    DIDuroPlaylistTrackLoader Loader()
    {
        return [this](const fs::path& Path, DIDuroTrackEntry& Entry) {
            Paths.push_back(Path.string());
            Entry.FullPath = Path.string();
            return true;
        };
    }
};

std::vector<std::string> PathsOf(const DIDuroPlaylist& List)
{
    std::vector<std::string> Paths;
    for (const DIDuroTrackEntry& Entry : List.Tracks)
        Paths.push_back(Entry.FullPath);
    return Paths;
}

TEST(playlist_storage, WritesTheExactLines)
{
    TempDir Dir("playlist");
    struct Case
    {
        std::string Name;
        DIDuroPlaylist List;
        std::string Text;
    };
    // The label is "A - T" with artist and title, the title alone without an artist, and empty
    // with neither. A track without a path is left out together with its #EXTINF line, yet the
    // save still counts as successful.
    const std::vector<Case> Cases = {
        {"Chill", Playlist("Chill", {Track("/m/t.flac", "A", "T")}),
         "#EXTM3U\n#PLAYLIST:Chill\n#EXTINF:-1,A - T\n/m/t.flac\n"},
        {"title alone, empty label, no path",
         Playlist("P", {Track("rel/a.mp3", "", "Only"), Track("/b.mp3"), Track("", "X", "Y")}),
         "#EXTM3U\n#PLAYLIST:P\n#EXTINF:-1,Only\nrel/a.mp3\n#EXTINF:-1,\n/b.mp3\n"},
        {"empty playlist", Playlist("", {}), "#EXTM3U\n#PLAYLIST:\n"},
    };
    for (const Case& C : Cases) {
        const std::string Path = Dir / "list.m3u8";
        // A marker: a successful save must not write to the error text.
        std::string Error = "untouched";
        ASSERT_TRUE(DIDuroPlaylistStorage::SaveM3U8(C.List, Path, &Error)) << C.Name;
        EXPECT_EQ(Error, "untouched");
        EXPECT_EQ(ReadFile(Path), C.Text) << C.Name;
        // No temporary file may be left over. From the second row on, the save replaces a readable
        // list.m3u8, and that must not set a .bad copy aside.
        EXPECT_FALSE(fs::exists(Path + ".tmp"));
        EXPECT_FALSE(fs::exists(Path + ".bad"));
    }
}

TEST(playlist_storage, LineBreaksNeverSplitAnEntry)
{
    TempDir Dir("playlist");
    const std::string Path = Dir / "late.m3u8";
    // In names and labels each line break, tab or control character becomes one space, so
    // "T\x01\n/etc/passwd" is written with two spaces. The second track has the break in its path,
    // where a replacement would name a different file.
    const DIDuroPlaylist List = Playlist("Late\nNight\r", {Track("/m/a.flac", "A\tB", "T\x01\n/etc/passwd"),
                                                           Track("/m/broken\n/etc/shadow"), Track("/m/c.flac")});
    std::string Error;
    // The track with the broken path is skipped along with its label and makes the result false,
    // but the tracks around it are still written.
    EXPECT_FALSE(DIDuroPlaylistStorage::SaveM3U8(List, Path, &Error));
    EXPECT_EQ(Error, "Track path contains a line break: /m/broken\n/etc/shadow");
    EXPECT_EQ(ReadFile(Path), "#EXTM3U\n#PLAYLIST:Late Night \n#EXTINF:-1,A B - T  /etc/passwd\n/m/a.flac\n"
                              "#EXTINF:-1,\n/m/c.flac\n");

    Recorder Loaded;
    DIDuroPlaylist Back;
    ASSERT_TRUE(DIDuroPlaylistStorage::LoadM3U8(Back, Path, Loaded.Loader(), nullptr));
    // Reading the file back shows that neither the /etc/passwd from the title nor the /etc/shadow
    // from the path has become a track of its own.
    EXPECT_EQ(PathsOf(Back), (std::vector<std::string>{"/m/a.flac", "/m/c.flac"}));
}

TEST(playlist_storage, ReaderTakesTrimmedNonCommentLinesAsTracks)
{
    TempDir Dir("playlist");
    // The playlist lies one folder below the temporary one, so a relative path resolved against
    // the wrong folder would show.
    fs::create_directories(Dir / "lists");
    const std::string Lists = Dir / "lists";
    struct Case
    {
        std::string Name;
        std::string Text;
        std::vector<std::string> Paths;
    };
    // A line is trimmed first, then dropped if it is empty or starts with #. The last line counts
    // even without a line break. "~" is an ordinary folder name here, not the home folder. A
    // byte-order mark hides the # of the first line, so that line is read as a relative track
    // path.
    const std::vector<Case> Cases = {
        {"LF", "#EXTM3U\n#PLAYLIST:x\n#EXTINF:-1,A\n/m/a.mp3\n\n/m/b.mp3", {"/m/a.mp3", "/m/b.mp3"}},
        {"CRLF", "#EXTM3U\r\n#PLAYLIST:x\r\n#EXTINF:-1,A\r\n/m/a.mp3\r\n\r\n/m/b.mp3\r\n", {"/m/a.mp3", "/m/b.mp3"}},
        {"relative, absolute, tilde", "sub/a.mp3\n/abs/b.mp3\n~/c.mp3\n",
         {Lists + "/sub/a.mp3", "/abs/b.mp3", Lists + "/~/c.mp3"}},
        {"spaces trimmed", " \t/m/a.mp3  \t\n   # indented comment\n", {"/m/a.mp3"}},
        {"byte-order mark", "\xEF\xBB\xBF#EXTM3U\n/m/a.mp3\n", {Lists + "/\xEF\xBB\xBF#EXTM3U", "/m/a.mp3"}},
    };
    for (const Case& C : Cases) {
        const std::string Path = Lists + "/x.m3u8";
        WriteFile(Path, C.Text);
        Recorder Loaded;
        // The #PLAYLIST line in some of the texts must not replace the name the caller gave.
        DIDuroPlaylist List = Playlist("Kept name", {});
        ASSERT_TRUE(DIDuroPlaylistStorage::LoadM3U8(List, Path, Loaded.Loader(), nullptr)) << C.Name;
        EXPECT_EQ(Loaded.Paths, C.Paths) << C.Name;
        EXPECT_EQ(List.Name, "Kept name");
        // Loading selects the first track when there is one.
        EXPECT_EQ(List.SelectedIndex, 0) << C.Name;
    }
}

TEST(playlist_storage, RefusedTracksAndFailedLoads)
{
    TempDir Dir("playlist");
    const std::string Path = Dir / "x.m3u8";
    WriteFile(Path, "/m/a.mp3\n/m/b.mp3\n");
    // The old track and selection are there so that the load below has something to replace.
    DIDuroPlaylist List = Playlist("x", {Track("/old.mp3")});
    List.SelectedIndex = 0;
    const auto Refuse = [](const fs::path&, DIDuroTrackEntry& Entry) {
        EXPECT_EQ(Entry.DurationText, "--:--") << "entries start with their defaults";
        return false;
    };
    // Refused tracks are no failure: the load succeeds, the old track is gone, and with nothing
    // left the selection goes back to -1.
    ASSERT_TRUE(DIDuroPlaylistStorage::LoadM3U8(List, Path, Refuse, nullptr));
    EXPECT_TRUE(List.Tracks.empty());
    EXPECT_EQ(List.SelectedIndex, -1);

    struct Case
    {
        std::string Path;
        DIDuroPlaylistTrackLoader Loader;
        std::string Error;
    };
    // The three rows fail at different steps: before the file is touched, when it is opened, and,
    // for a folder, only once it is read. Each step has its own message.
    const std::vector<Case> Cases = {
        {Path, nullptr, "A playlist track loader is required."},
        {Dir / "missing.m3u8", Refuse, "Failed to open playlist for reading: " + Dir / "missing.m3u8"},
        {Dir.Path(), Refuse, "Failed while reading playlist: " + Dir.Path()},
    };
    for (const Case& C : Cases) {
        DIDuroPlaylist Unchanged = Playlist("u", {Track("/old.mp3")});
        std::string Error;
        EXPECT_FALSE(DIDuroPlaylistStorage::LoadM3U8(Unchanged, C.Path, C.Loader, &Error)) << C.Error;
        EXPECT_EQ(Error, C.Error);
        // A failed load must leave the caller's tracks as they were, so the new ones may not be
        // stored before reading has succeeded.
        EXPECT_EQ(PathsOf(Unchanged), std::vector<std::string>{"/old.mp3"});
        // The error pointer is optional, so each failure is run again without one.
        EXPECT_FALSE(DIDuroPlaylistStorage::LoadM3U8(Unchanged, C.Path, C.Loader, nullptr));
    }
}

TEST(playlist_storage, SanitizeFilename)
{
    // Each character that is not allowed becomes one underscore, so six of them give six. Accented
    // letters, spaces, dots and tabs stay, even at the ends; only an empty name is replaced as a
    // whole.
    const std::pair<std::string, std::string> Cases[] = {
        {"", "Playlist"},
        {"a/b:c?", "a_b_c_"},
        {"\"*<>\\|", "______"},
        {"Café Ölçü", "Café Ölçü"},
        {" .. x\t", " .. x\t"},
    };
    for (const auto& [Name, Expected] : Cases)
        EXPECT_EQ(DIDuroPlaylistStorage::SanitizeFilename(Name), Expected) << Name;
}

TEST(playlist_storage, LoadMissingPlaylistsTakesM3u8FilesInPathOrder)
{
    TempDir Dir("playlist");
    // Written before a.m3u8, so the order of creation cannot pass for the path order expected
    // below.
    WriteFile(Dir / "b.m3u8", "/m/b.mp3\n");
    WriteFile(Dir / "a.m3u8", "/m/a.mp3\n");
    // Must be skipped: the extension is compared case-sensitively. The .m3u file and the folder
    // named d.m3u8 are there to be skipped too.
    WriteFile(Dir / "A.M3U8", "/m/upper.mp3\n");
    WriteFile(Dir / "c.m3u", "/m/c.mp3\n");
    fs::create_directories(Dir / "d.m3u8");
    Recorder Loaded;
    std::vector<DIDuroPlaylist> Lists;
    ASSERT_TRUE(DIDuroPlaylistStorage::LoadMissingM3U8Playlists(Lists, Dir.Path(), Loaded.Loader()));
    ASSERT_EQ(Lists.size(), 2u);
    // The playlist is named after its file, without the extension.
    EXPECT_EQ(Lists[0].Name, "a");
    EXPECT_EQ(PathsOf(Lists[0]), std::vector<std::string>{"/m/a.mp3"});
    EXPECT_EQ(Lists[1].Name, "b");
    // Both names are in Lists by now, so nothing is added. The result tells whether the call added
    // a playlist, not whether it ran without an error.
    EXPECT_FALSE(DIDuroPlaylistStorage::LoadMissingM3U8Playlists(Lists, Dir.Path(), Loaded.Loader()));
    EXPECT_EQ(Lists.size(), 2u);
    EXPECT_FALSE(DIDuroPlaylistStorage::LoadMissingM3U8Playlists(Lists, Dir / "missing", Loaded.Loader()));
}

// Tests run as root: the save runs as nobody, for whom the old file is unreadable.
TEST(playlist_storage, SaveKeepsAnUnreadableFileAside)
{
    TempDir Dir("playlist");
    const std::string Path = Dir / "mine.m3u8";
    WriteFile(Path, "#EXTM3U\n/m/precious.mp3\n");
    // Mode 0 does not stop root from reading, which is why the save has to run without privileges.
    ASSERT_EQ(::chmod(Path.c_str(), 0), 0);
    // Creating and renaming files needs write permission on the folder, not on the file, so nobody
    // must own the folder for the save to succeed.
    ASSERT_EQ(::chown(Dir.Path().c_str(), deck_test::kNobody, deck_test::kNobody), 0);

    const DIDuroPlaylist List = Playlist("mine", {Track("/m/new.mp3")});
    EXPECT_TRUE(InChild([&] {
        // The access check comes after the privileges are dropped and proves that the old file
        // really is unreadable; without that, the save would take the ordinary path and this case
        // would go untested.
        return deck_test::DropPrivileges() && ::access(Path.c_str(), R_OK) != 0 &&
               DIDuroPlaylistStorage::SaveM3U8(List, Path, nullptr);
    }));
    EXPECT_EQ(ReadFile(Path + ".bad"), "#EXTM3U\n/m/precious.mp3\n");
    EXPECT_EQ(ReadFile(Path), "#EXTM3U\n#PLAYLIST:mine\n#EXTINF:-1,\n/m/new.mp3\n");

    // A second unreadable file is kept beside the first, which stays.
    WriteFile(Path, "#EXTM3U\n/m/second.mp3\n");
    ASSERT_EQ(::chmod(Path.c_str(), 0), 0);
    EXPECT_TRUE(InChild([&] {
        return deck_test::DropPrivileges() && DIDuroPlaylistStorage::SaveM3U8(List, Path, nullptr);
    }));
    // The .bad name is already taken, so the second file must get the free name .1.bad; reusing
    // .bad would destroy the first one.
    EXPECT_EQ(ReadFile(Path + ".bad"), "#EXTM3U\n/m/precious.mp3\n");
    EXPECT_EQ(ReadFile(Path + ".1.bad"), "#EXTM3U\n/m/second.mp3\n");
    EXPECT_EQ(ReadFile(Path), "#EXTM3U\n#PLAYLIST:mine\n#EXTINF:-1,\n/m/new.mp3\n");
}

TEST(playlist_storage, FailedWriteLeavesTheOldFileWhole)
{
    TempDir Dir("playlist");
    const std::string Path = Dir / "big.m3u8";
    const std::string Old = "#EXTM3U\n#PLAYLIST:big\n#EXTINF:-1,\n/m/old.mp3\n";
    WriteFile(Path, Old);
    DIDuroPlaylist List = Playlist("big", {});
    // Each track takes at least 46 bytes with its label line, so 200 of them come to more than
    // 9,000 bytes, well past the 1,024 allowed below.
    for (int Index = 0; Index < 200; ++Index)
        List.Tracks.push_back(Track("/music/track-" + std::to_string(Index) + ".flac", "Artist", "Title"));

    EXPECT_TRUE(InChild([&] {
        // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, which SaveM3U8 can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is set in the child, so the files the test itself writes are not affected.
        const rlimit Limit = {1024, 1024};
        std::string Error;
        return ::setrlimit(RLIMIT_FSIZE, &Limit) == 0 && !DIDuroPlaylistStorage::SaveM3U8(List, Path, &Error) &&
               Error == "Failed to write playlist: " + Path;
    }));
    // The old text must survive byte for byte, which rules out writing the new list straight over
    // it, and the partly written temporary file must be gone.
    EXPECT_EQ(ReadFile(Path), Old);
    EXPECT_FALSE(fs::exists(Path + ".tmp"));

    std::string Error;
    // Missing folders are not created: the save fails on opening, with a message of its own.
    EXPECT_FALSE(DIDuroPlaylistStorage::SaveM3U8(List, Dir / "no/folder/x.m3u8", &Error));
    EXPECT_EQ(Error, "Failed to open playlist for writing: " + Dir / "no/folder/x.m3u8");
}

} // namespace
