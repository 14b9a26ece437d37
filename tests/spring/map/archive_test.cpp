// Map archive extraction on real archives: .sd7 files made by the real 7z, .sdz, .tar and
// .tar.gz written by the fixture writers. Payload choice, hostile names, link entries and
// planted links, the per-archive cache folder, the failure texts and the byte bound.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "services/app_paths.h"
#include "services/tool_runner.h"
#include "spring/springmap_archive.h"
#include "spring/springmap_loader.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace spring_test;
using Kind = MapArchiveEntryKind;

// Compared whole in FailuresGiveTheirTexts, so any change of wording in the extractor has to be
// made here too.
const std::string kNoSmfError = "Archive contains no Spring .smf map";

// Every regular file below Root, relative, sorted; links and other kinds listed with a mark.
std::set<std::string> ArchiveTestFilesBelow(const std::string& Root)
{
    std::set<std::string> Found;
    std::error_code Error;
    // The error_code overloads keep this from throwing: a missing Root gives an empty set, and an
    // error midway ends the walk with what was found so far. A test that expects an empty folder
    // therefore also passes when the folder was never made.
    for (fs::recursive_directory_iterator It(Root, Error), End; !Error && It != End; It.increment(Error)) {
        // symlink_status looks at the link itself, so a link to a regular file gets the mark
        // instead of passing for a real one. Folders are left out altogether, so an empty "maps"
        // folder doesn't show in the result.
        const fs::file_status Status = It->symlink_status();
        const std::string Relative = fs::relative(It->path(), Root).string();
        if (fs::is_regular_file(Status))
            Found.insert(Relative);
        else if (!fs::is_directory(Status))
            Found.insert("(not a file) " + Relative);
    }
    return Found;
}

class archive : public ::testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so archives of the same name in two tests
    // don't meet. The extraction cache is found through AppPaths and isn't below this folder by
    // anything set here.
    tarvik_test::TempDir Dir{"tarvik-maparchive"};

    static std::string CacheDir() { return AppPaths::SpringMapArchiveCacheDir(); }
    // The key follows the archive's path, size and modification time, so call this after the
    // archive is written, and again after it is touched. For a missing archive the key is empty
    // and the result is the cache folder itself.
    static std::string KeyFolder(const std::string& Archive)
    {
        return (fs::path(CacheDir()) / SpringMapArchiveCacheKey(Archive)).string();
    }
    std::string Write(const std::string& Name, MapArchiveFormat Format, const std::vector<MapArchiveEntry>& Entries)
    {
        const std::string Path = Dir / Name;
        WriteMapArchive(Path, Format, Entries);
        return Path;
    }
};

struct ArchiveMaker
{
    const char* Name;
    // Writes the entries as an archive below Dir and returns its path.
    std::function<std::string(const tarvik_test::TempDir&, const std::vector<MapArchiveEntry>&)> Make;
};

// 7z packs from disk, so the entries are first laid out as files below a source folder. Only Name
// and Data are used: a link entry would become a plain file, and the order of Entries doesn't
// reach 7z.
std::string MakeArchiveWith7z(const tarvik_test::TempDir& Dir, const std::vector<MapArchiveEntry>& Entries)
{
    const std::string Source = Dir / "7z-source";
    std::set<std::string> Tops;
    for (const MapArchiveEntry& Entry : Entries) {
        const fs::path Path = fs::path(Source) / Entry.Name;
        fs::create_directories(Path.parent_path());
        tarvik_test::WriteFile(Path.string(), Entry.Data);
        // 7z is handed the top-level names: "maps/delta.smf" and "maps/delta.smt" both give
        // "maps", which the set keeps once, while "mapinfo.lua" stands for itself. Stored names
        // thus start at "maps/" and not at the source folder.
        Tops.insert(fs::path(Entry.Name).begin()->string());
    }
    const std::string Archive = Dir / "by-7z.sd7";
    std::string Output;
    // ASSERT_TRUE needs a function returning void, so this one can only record the failure. The
    // path is returned regardless, and the caller's extraction then fails as well.
    EXPECT_TRUE(PackMapArchiveWith7z(Archive, Source, {Tops.begin(), Tops.end()}, &Output)) << Output;
    return Archive;
}

// Each maker uses a fixed file name inside Dir, so two runs in one folder would overwrite each
// other, and 7z would also pick up source files left from the run before. Give every run its own
// folder.
const std::vector<ArchiveMaker> kArchiveMakers = {
    {"sd7 by 7z a", MakeArchiveWith7z},
    {"sdz by the writer",
     [](const tarvik_test::TempDir& Dir, const std::vector<MapArchiveEntry>& Entries) {
         WriteMapArchive(Dir / "map.sdz", MapArchiveFormat::Zip, Entries);
         return Dir / "map.sdz";
     }},
    {"tar.gz by the writer",
     [](const tarvik_test::TempDir& Dir, const std::vector<MapArchiveEntry>& Entries) {
         WriteMapArchive(Dir / "map.tar.gz", MapArchiveFormat::TarGz, Entries);
         return Dir / "map.tar.gz";
     }},
    {"sd7 by the writer",
     [](const tarvik_test::TempDir& Dir, const std::vector<MapArchiveEntry>& Entries) {
         WriteMapArchive(Dir / "map.sd7", MapArchiveFormat::SevenZip, Entries);
         return Dir / "map.sd7";
     }},
};

TEST_F(archive, ExtractedMapLoadsWithItsMapInfoAboveIt)
{
    for (const ArchiveMaker& Maker : kArchiveMakers) {
        for (const bool bWater : {true, false}) {
            SCOPED_TRACE(std::string(Maker.Name) + (bWater ? ", water" : ", dry"));
            tarvik_test::TempDir Here("tarvik-maparchive-rt");
            std::vector<MapArchiveEntry> Entries = SmallMapArchiveEntries("delta", bWater);
            // Two entries a real map archive carries but the extractor must leave out; the exact
            // file set below fails if either gets written.
            Entries.push_back({"maps/textures/detail.dds", std::string(5000, 'x')});
            Entries.push_back({"LuaGaia/main.lua", "return {}"});
            const std::string Archive = Maker.Make(Here, Entries);

            // Both outputs start with old text, which proves that success clears Error and
            // replaces Smf rather than leaving them alone.
            std::string Smf = "stale";
            std::string Error = "stale";
            ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
            EXPECT_EQ(Error, "");
            const std::string Key = KeyFolder(Archive);
            EXPECT_EQ(Smf, Key + "/maps/delta.smf");
            EXPECT_EQ(ArchiveTestFilesBelow(Key),
                      (std::set<std::string>{"maps/delta.smf", "maps/delta.smt", "mapinfo.lua"}));
            // Index 1 relies on SmallMapArchiveEntries giving the .smt file as its second entry;
            // reordering that fixture breaks this check.
            EXPECT_EQ(tarvik_test::ReadFile(Key + "/maps/delta.smt"), Entries[1].Data);

            SpringMapLoader Loader;
            // Loading from the extracted path shows that the relative layout survived: the map
            // sits in maps/ and mapinfo.lua one folder above it, in the key folder.
            ASSERT_TRUE(Loader.Load(Smf)) << Loader.GetLastError();
            EXPECT_EQ(Loader.HasWaterPlane(), bWater);
            std::vector<std::uint8_t> Texture;
            int Width = 0;
            int Height = 0;
            EXPECT_TRUE(Loader.ReconstructSMTTerrainTexture(Texture, Width, Height));
        }
    }
}

TEST_F(archive, EntryNamesDecideWhatIsWrittenAndWhere)
{
    // Absolute names and names that climb out of the key folder are dropped, while
    // "maps/sub/../name.smf" stays inside and is written as maps/name.smf. MapInfo.lua matches in
    // any case and at any depth. Map extensions match in all lower or all upper case, so x.Smf is
    // refused, and ".smf" alone counts as a name without extension.
    const std::vector<MapArchiveEntry> Entries = {
        {"/abs.smf", "abs"},
        {"../x.smf", "up"},
        {"maps/../../y.smf", "up two"},
        {"maps/sub/../name.smf", "name"},
        {"MAPINFO.LUA", "return {}"},
        {"deep/er/MapInfo.Lua", "return {}"},
        {"maps/x.Smf", "mixed case"},
        {"maps/tiles.SMT", "tiles"},
        {"maps/name.SMD", "[water]"},
        {"maps/readme.txt", "not payload"},
        {"maps/.smf", "a hidden name, no extension"},
        {"", "no name"},
    };
    for (const MapArchiveFormat Format : {MapArchiveFormat::Tar, MapArchiveFormat::Zip, MapArchiveFormat::SevenZip}) {
        SCOPED_TRACE(static_cast<int>(Format));
        tarvik_test::TempDir Here("tarvik-maparchive-names");
        // The file is called names.sd7 for all three formats, so a tar or zip under this name must
        // be recognized by its content, not its extension.
        const std::string Archive = Here / "names.sd7";
        // The entry with the empty name is last so that it can be cut off here: tar gets all 12
        // entries, zip and 7z the first 11. Add new entries before it.
        std::vector<MapArchiveEntry> Named(Entries.begin(), Entries.end() - (Format == MapArchiveFormat::Tar ? 0 : 1));
        WriteMapArchive(Archive, Format, Named);
        // The writer keeps hostile names, so the guards below meet them.
        const std::vector<std::string> Stored = MapArchiveEntryNames(Archive);
        // Fatal, because the next lines index into Stored.
        ASSERT_GE(Stored.size(), 4u);
        EXPECT_EQ(Stored[0], "/abs.smf");
        EXPECT_EQ(Stored[1], "../x.smf");

        std::string Smf;
        std::string Error;
        ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
        const std::string Key = KeyFolder(Archive);
        EXPECT_EQ(Smf, Key + "/maps/name.smf");
        EXPECT_EQ(ArchiveTestFilesBelow(Key),
                  (std::set<std::string>{"maps/name.smf", "MAPINFO.LUA", "deep/er/MapInfo.Lua", "maps/tiles.SMT",
                                         "maps/name.SMD"}));
        EXPECT_EQ(tarvik_test::ReadFile(Smf), "name");
        // Seen from the key folder, "../x.smf" is one level up, which is the cache folder itself.
        EXPECT_FALSE(fs::exists(fs::path(CacheDir()) / "x.smf"));
        EXPECT_FALSE(fs::exists(fs::path(CacheDir()).parent_path() / "y.smf"));
        EXPECT_FALSE(fs::exists("/abs.smf"));
    }
}

TEST_F(archive, TheLastSmfInArchiveOrderIsReturned)
{
    // All three maps are written, though one path is returned. The .smt entry after them doesn't
    // change the result, and upper-case .SMF counts as a map like the others.
    const std::string Archive = Write("two.sdz", MapArchiveFormat::Zip,
                                      {{"maps/b.smf", "first"}, {"maps/a.smf", "second"}, {"other/c.SMF", "third"},
                                       {"maps/a.smt", "tiles"}});
    std::string Smf;
    std::string Error;
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    EXPECT_EQ(Smf, KeyFolder(Archive) + "/other/c.SMF");
    EXPECT_EQ(ArchiveTestFilesBelow(KeyFolder(Archive)),
              (std::set<std::string>{"maps/b.smf", "maps/a.smf", "other/c.SMF", "maps/a.smt"}));
}

TEST_F(archive, FailuresGiveTheirTexts)
{
    // x.Smf is there to show that a mixed-case extension doesn't count as a map: without it the
    // archive would merely hold no candidate at all.
    const std::string SmtOnly =
        Write("tiles.sd7", MapArchiveFormat::SevenZip, {{"maps/a.smt", "a"}, {"maps/b.SMT", "b"}, {"x.Smf", "no"}});
    const std::string Garbage = Dir / "garbage.sd7";
    static const char kGarbageBytes[] = "\x01\x02\x03\x04 not an archive \xff\xfe";
    // The length is passed explicitly, less one for the literal's terminating zero, so the file
    // holds just the bytes written above.
    tarvik_test::WriteFile(Garbage, std::string(kGarbageBytes, sizeof(kGarbageBytes) - 1));
    const std::string Folder = Dir / "folder.sd7";
    fs::create_directories(Folder);
    const std::string Fifo = Dir / "fifo.sd7";
    // Opening a FIFO for reading blocks until a writer comes, and none does here. The extractor
    // has to refuse it by file kind before opening it, or this test hangs.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);

    struct FailureCase
    {
        std::string Archive;
        std::string Error;
    };
    // Anything that isn't a regular file, the empty path included, gets the "does not exist" text.
    // In the entry for missing.sd7 the slash binds tighter than the plus, so Dir / "missing.sd7"
    // is joined first and then appended to the message.
    const std::vector<FailureCase> Cases = {
        {SmtOnly, kNoSmfError},
        {Folder, "Map archive does not exist: " + Folder},
        {Fifo, "Map archive does not exist: " + Fifo},
        {Dir / "missing.sd7", "Map archive does not exist: " + Dir / "missing.sd7"},
        {"", "Map archive does not exist: "},
        {Garbage, "Unrecognized archive format"},
    };
    for (const FailureCase& Case : Cases) {
        SCOPED_TRACE(Case.Archive);
        std::string Smf = "stale";
        std::string Error = "stale";
        EXPECT_FALSE(ExtractSpringMapArchive(Case.Archive, Smf, Error));
        EXPECT_EQ(Error, Case.Error);
        // A failed call empties Smf, so a caller can't go on with the path of an earlier map.
        EXPECT_EQ(Smf, "");
    }
    // The SMT files were written all the same.
    EXPECT_EQ(ArchiveTestFilesBelow(KeyFolder(SmtOnly)), (std::set<std::string>{"maps/a.smt", "maps/b.SMT"}));
}

TEST_F(archive, EveryCallExtractsAgainAndEarlierFilesStayOnFailure)
{
    const std::string Archive = Write("again.tar", MapArchiveFormat::Tar,
                                      {{"maps/a.smt", "tiles"}, {"maps/m.smf", "map"}, {"mapinfo.lua", "info"}});
    std::string Smf;
    std::string Error;
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    const std::string Key = KeyFolder(Archive);
    // The planted text is longer than "tiles" on purpose: a rewrite that didn't truncate the file
    // would leave its tail behind and fail the comparison.
    tarvik_test::WriteFile(Key + "/maps/a.smt", "changed since, and longer than before");
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    EXPECT_EQ(tarvik_test::ReadFile(Key + "/maps/a.smt"), "tiles");

    // A folder in the SMF's place: the tile file before it is rewritten, the file after it not.
    fs::remove(Key + "/maps/m.smf");
    // Removed so that its absence after the failed call proves extraction stopped at the SMF. Left
    // in place, the file from the earlier call would hide that.
    fs::remove(Key + "/mapinfo.lua");
    // A folder can't be opened for writing by anyone, root included, so the failure doesn't depend
    // on who runs the test.
    fs::create_directories(Key + "/maps/m.smf");
    tarvik_test::WriteFile(Key + "/maps/a.smt", "old");
    EXPECT_FALSE(ExtractSpringMapArchive(Archive, Smf, Error));
    EXPECT_EQ(Error, "Cannot write archive cache file: " + Key + "/maps/m.smf");
    EXPECT_EQ(tarvik_test::ReadFile(Key + "/maps/a.smt"), "tiles");
    EXPECT_FALSE(fs::exists(Key + "/mapinfo.lua"));
}

// The key folder's path as a child process finds it.
std::string KeyFolderInChild(const std::string& Archive)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "pipe failed";
    const pid_t Child = ::fork();
    // The child ends through _exit, so neither destructors of the objects it shares a copy of with
    // the parent nor exit handlers run a second time.
    if (Child == 0) {
        ::close(Pipe[0]);
        std::string Smf;
        std::string Error;
        ExtractSpringMapArchive(Archive, Smf, Error);
        // Takes "<key>/maps/name.smf" back to "<key>", so the archive's map must lie exactly one
        // folder deep. If extraction fails, Smf is empty and so is the text sent back, which then
        // matches no real folder.
        const std::string Folder = fs::path(Smf).parent_path().parent_path().string();
        const ssize_t Ignored = ::write(Pipe[1], Folder.data(), Folder.size());
        (void)Ignored;
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Text;
    char Buffer[512];
    // read returns 0 only once every write end of the pipe is closed. That is why the parent
    // closes its own copy first; otherwise this loop would wait forever.
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Text.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Text;
}

TEST_F(archive, TheFolderFollowsPathSizeAndModificationTime)
{
    const std::string Archive = Write("stamp.sdz", MapArchiveFormat::Zip, SmallMapArchiveEntries("stamp", true));
    std::string Smf;
    std::string Error;
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    const std::string First = fs::path(Smf).parent_path().parent_path().string();
    EXPECT_EQ(First, KeyFolder(Archive));
    // Key folders lie directly in the cache folder, one level deep, with nothing in between.
    EXPECT_EQ(fs::path(First).parent_path().string(), fs::path(CacheDir()).string());
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    EXPECT_EQ(fs::path(Smf).parent_path().parent_path().string(), First);
    EXPECT_EQ(KeyFolderInChild(Archive), First);

    // Touched: one second later, everything else the same.
    struct stat Info = {};
    ASSERT_EQ(::stat(Archive.c_str(), &Info), 0);
    // utimensat takes access time first, then modification time. Access time and nanoseconds are
    // kept and the size doesn't change, so a different key can come only from the added second.
    const timespec Times[2] = {Info.st_atim, {Info.st_mtim.tv_sec + 1, Info.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Archive.c_str(), Times, 0), 0);
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    const std::string Touched = fs::path(Smf).parent_path().parent_path().string();
    EXPECT_NE(Touched, First);
    EXPECT_EQ(KeyFolderInChild(Archive), Touched);
    EXPECT_TRUE(fs::exists(First + "/maps/stamp.smf")); // older versions stay

    // The same bytes under another path are another archive.
    const std::string Copy = Dir / "stamp-copy.sdz";
    fs::copy_file(Archive, Copy);
    EXPECT_NE(SpringMapArchiveCacheKey(Copy), SpringMapArchiveCacheKey(Archive));
    // The key is the decimal form of the project's cache-key hash.
    const std::string Key = SpringMapArchiveCacheKey(Archive);
    // Needed beside the digit check, since find_first_not_of returns npos for an empty string too
    // and an empty key would pass it.
    EXPECT_FALSE(Key.empty());
    EXPECT_EQ(Key.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(SpringMapArchiveCacheKey(Dir / "missing"), "");
}

TEST_F(archive, LinkEntriesAreSkipped)
{
    tarvik_test::TempDir Outside("tarvik-maparchive-outside");
    // Order matters: the "maps" link comes first, so if it were created, maps/m.smf would land in
    // Outside. The later links carry .smf, .smt and mapinfo names, so their names alone would
    // select them, and they have to be refused by kind.
    const std::string Archive = Write(
        "links.tar", MapArchiveFormat::Tar,
        {
            {"maps", "", Kind::SymbolicLink, Outside.Path()},
            {"maps/m.smf", "map"},
            {"maps/link.smf", "", Kind::SymbolicLink, Outside / "target.smf"},
            {"maps/hard.smf", "", Kind::HardLink, "maps/m.smf"},
            {"maps/etc.smt", "", Kind::HardLink, "/etc/passwd"},
            {"mapinfo.lua", "", Kind::SymbolicLink, "/etc/passwd"},
        });
    std::string Smf;
    std::string Error;
    ASSERT_TRUE(ExtractSpringMapArchive(Archive, Smf, Error)) << Error;
    const std::string Key = KeyFolder(Archive);
    // maps/link.smf and maps/hard.smf come later in the archive, so this also shows that skipped
    // entries don't count for the last-map rule.
    EXPECT_EQ(Smf, Key + "/maps/m.smf");
    EXPECT_EQ(ArchiveTestFilesBelow(Key), (std::set<std::string>{"maps/m.smf"}));
    EXPECT_EQ(ArchiveTestFilesBelow(Outside.Path()), (std::set<std::string>{}));
}

TEST_F(archive, LinksPlantedInTheCacheAreNotFollowed)
{
    const std::vector<MapArchiveEntry> Entries = {{"maps/m.smf", "map"}};
    struct PlantCase
    {
        const char* Name;
        std::string Planted; // below the key folder
        // True when the link stands for the folder maps and points to Outside; false when it
        // stands for the file and points to Outside's m.smf.
        bool bLinkToFolder;
    };
    const std::vector<PlantCase> Cases = {
        {"the parent folder", "maps", true},
        {"the target itself", "maps/m.smf", false},
    };
    for (const PlantCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        tarvik_test::TempDir Here("tarvik-maparchive-plant");
        tarvik_test::TempDir Outside("tarvik-maparchive-outside");
        // Named like the archive's map, so following either link would replace "outside" with
        // "map" in this very file.
        tarvik_test::WriteFile(Outside / "m.smf", "outside");
        const std::string Archive = Here / "plant.sdz";
        WriteMapArchive(Archive, MapArchiveFormat::Zip, Entries);
        // The key is known once the archive is written, so the link can be put in place before the
        // first extraction.
        const std::string Key = KeyFolder(Archive);
        const fs::path Link = fs::path(Key) / Case.Planted;
        fs::create_directories(Link.parent_path());
        fs::create_symlink(Case.bLinkToFolder ? Outside.Path() : Outside / "m.smf", Link);

        std::string Smf;
        std::string Error;
        // A planted link makes the whole call fail; it is neither skipped like a link entry in the
        // archive nor replaced by a real file.
        EXPECT_FALSE(ExtractSpringMapArchive(Archive, Smf, Error));
        EXPECT_EQ(Error, "Cannot write archive cache file: " + Key + "/maps/m.smf");
        EXPECT_EQ(tarvik_test::ReadFile(Outside / "m.smf"), "outside");
        EXPECT_EQ(ArchiveTestFilesBelow(Outside.Path()), (std::set<std::string>{"m.smf"}));
    }
}

TEST_F(archive, ACacheThatRefusesWritesGivesTheTarget)
{
    const std::string Archive = Write("ro.sdz", MapArchiveFormat::Zip, SmallMapArchiveEntries("ro", false));
    const std::string Key = KeyFolder(Archive);
    fs::create_directories(Key);
    // Names the SMF, so this relies on it being the first entry of SmallMapArchiveEntries that
    // gets written.
    const std::string Expected = "Cannot write archive cache file: " + Key + "/maps/ro.smf";

    // Immutable key folder: even root cannot add to it.
    std::atomic<bool> Cancel{false};
    // chattr needs privileges and a file system that supports the flag. Where it fails this half
    // is passed over, and the child process below covers the refusal.
    if (RunCommand({"chattr", "+i", Key}, Cancel).ExitCode == 0) {
        std::string Smf;
        std::string Error;
        // Kept non-fatal: an ASSERT would return before the flag is taken off again and leave a
        // folder that can't be changed or deleted.
        EXPECT_FALSE(ExtractSpringMapArchive(Archive, Smf, Error));
        EXPECT_EQ(Error, Expected);
        RunCommand({"chattr", "-i", Key}, Cancel);
    }

    // An unprivileged child before a folder only root may write to.
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(Archive.c_str(), 0644);
    // Only the test's own folders, below the system's temporary folder: that one (sticky and
    // open to all) and what lies above it keep their modes.
    const fs::path SystemTemp = fs::temp_directory_path();
    // The child needs search permission on each folder down to Key, which 0755 grants without
    // write access. The root check ends the loop when Key isn't below the temporary folder,
    // because the parent of "/" is "/" again.
    for (fs::path At = Key; At != SystemTemp && At != At.root_path(); At = At.parent_path())
        ::chmod(At.c_str(), 0755);
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        // Sent back as it is when dropping privileges fails; otherwise the extractor's error text
        // takes its place.
        std::string Text = "could not drop to nobody";
        // Groups go first, then the group id, and the user id last, because a process that has
        // given up root may no longer change its groups. Setting real, effective and saved ids
        // together leaves no way back to root.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
            ::setresuid(65534, 65534, 65534) == 0) {
            std::string Smf;
            ExtractSpringMapArchive(Archive, Smf, Text);
        }
        const ssize_t Ignored = ::write(Pipe[1], Text.data(), Text.size());
        (void)Ignored;
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Text;
    char Buffer[512];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Text.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // Without root the child can't drop privileges and reports that instead, so its text is
    // compared only when the test runs as root.
    if (::geteuid() == 0) {
        EXPECT_EQ(Text, Expected);
    }
    // Holds on both paths: a refused write leaves no partial file behind. An empty subfolder
    // wouldn't be noticed here.
    EXPECT_EQ(ArchiveTestFilesBelow(Key), (std::set<std::string>{}));
}

TEST_F(archive, OneCallWritesAtMostItsByteBound)
{
    const std::string Smt(3000, 't');
    const std::string Smf(2000, 'm');
    const std::string Archive =
        Write("bound.sdz", MapArchiveFormat::Zip,
              {{"maps/a.smt", Smt}, {"maps/skipped.txt", std::string(9000, 's')}, {"maps/b.smf", Smf}});
    struct BoundCase
    {
        std::uint64_t MaxBytes;
        bool bExtracts;
        std::string Error;
    };
    // The payload is 3000 + 2000 = 5000 bytes, which just fits; the 9000 bytes of skipped.txt
    // don't count. With 4999, a.smt leaves 1999 and b.smf fails. With 2999 the first file is
    // already too large. Zero means no bytes, not no limit.
    const std::vector<BoundCase> Cases = {
        {5000, true, ""},
        {4999, false, "Cannot extract map payload: maps/b.smf"},
        {2999, false, "Cannot extract map payload: maps/a.smt"},
        {0, false, "Cannot extract map payload: maps/a.smt"},
    };
    for (const BoundCase& Case : Cases) {
        SCOPED_TRACE(Case.MaxBytes);
        // A new cache folder for each bound, so files from an earlier case can't affect the next.
        tarvik_test::TempDir Cache("tarvik-maparchive-bound");
        std::string Out;
        std::string Error;
        EXPECT_EQ(ExtractSpringMapArchiveInto(Archive, Cache.Path(), Case.MaxBytes, Out, Error), Case.bExtracts);
        EXPECT_EQ(Error, Case.Error);
        if (Case.bExtracts) {
            EXPECT_EQ(tarvik_test::ReadFile(Out), Smf);
        }
    }
    // 4 GiB, or 4294967296 bytes. The ull suffix matters, since 4 << 30 doesn't fit a 32-bit int.
    EXPECT_EQ(kSpringMapArchiveMaxBytes, 4ull << 30);
}

// The map_archive fuzz target's seeds are the writers' output; with SPRING_MAP_SEEDS_OUT set
// to a folder they are written there instead (to refresh fuzz/seeds/map_archive_fuzz).
TEST_F(archive, FuzzSeedsAreTheArchiveWritersOutput)
{
    const char* Out = std::getenv("SPRING_MAP_SEEDS_OUT");
    const std::string Seeds = tarvik_test::SourcePath("fuzz/seeds/map_archive_fuzz");
    for (const auto& [Name, Bytes] : MapArchiveFuzzSeeds()) {
        SCOPED_TRACE(Name);
        // A variable that is set but empty counts as unset. Otherwise the seeds would be written
        // to the root folder.
        if (Out != nullptr && *Out != '\0') {
            tarvik_test::WriteFile(std::string(Out) + "/" + Name, Bytes);
            // A refresh run compares nothing, so run the test again without the variable to check
            // the stored seeds.
            continue;
        }
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print two binary archives into the
        // log; the trace names the seed.
        EXPECT_TRUE(tarvik_test::ReadFile(Seeds + "/" + Name) == Bytes) << "refresh the seed";
    }
}

} // namespace
