// The unitsync bridge against the stand-in library (tests/support/stub_unitsync.c): the
// library search, loading and its failures, side names, side pictures at the fixed paths and
// through the listing, map checksums, springsettings.cfg under Windows rules, Wine paths and
// the picture score. Each case loads its own copy of a stub variant, so the process-wide
// reader moves to a new file (and uninitialises the old one) in every case.
// The RealLibrary cases do the same against Debian's engine library (packages spring and
// spring-common) on a game and a map generated here, with the engine's data and write
// folders and HOME in temporary folders.
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "spring/localcontentscanner.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a log that was never written gives no
// lines instead of failing the case.
std::string UnitsyncTestRead(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// Creates the parent folders, then replaces the whole file. The temporary stream closes at the end
// of its statement, so the text is on disk before the next line of a case reads it.
void UnitsyncTestWrite(const fs::path& Path, const std::string& Text)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// Writes a picture of W * H equal pixels, so any single pixel identifies the file it came from.
// The ASSERT_TRUE returns from this helper only: the calling case goes on, marked as failed.
void UnitsyncTestSolidPng(const fs::path& Path, tarvik_test::RGBA8 Colour, int W = 4, int H = 4)
{
    fs::create_directories(Path.parent_path());
    ASSERT_TRUE(tarvik_test::WritePng(Path.string(), std::vector<tarvik_test::RGBA8>(W * H, Colour), W, H));
}

// Debian's engine: the library the lobby loads and the executable its search starts from.
const char* const kUnitsyncDebianLibrary = "/usr/lib/spring/libunitsync.so";
const char* const kUnitsyncDebianEngine = "/usr/games/spring";

::testing::AssertionResult UnitsyncDebianEngineInstalled()
{
    // Stops at the first missing path and names it. The error_code overload makes a path that
    // cannot be examined count as missing instead of throwing.
    for (const char* Path : {kUnitsyncDebianLibrary, kUnitsyncDebianEngine}) {
        std::error_code Ec;
        if (!fs::is_regular_file(Path, Ec))
            return ::testing::AssertionFailure()
                   << Path << " is missing: install Debian's packages spring and spring-common "
                   << "(scripts/install-deps.sh installs them)";
    }
    return ::testing::AssertionSuccess();
}

// The stub library is steered and watched from outside: environment variables point it at its
// archive folder and its log, and the cases read that log back to see which calls reached it. Each
// case gets new folders, so its log starts empty.
class unitsync : public ::testing::Test
{
protected:
    // The Windows rules override is set through a free function and not through an object of the
    // case, so it would carry over into later cases. SpringSettingsRewriteTable leaves it at true
    // and relies on this reset, which runs after a failed ASSERT as well.
    void TearDown() override { springlobby::SetForceWindowsRulesOverride(std::nullopt); }

    // A copy of the variant as <engine folder>/libunitsync.so; returns the engine executable
    // beside it, for the settings.
    std::string InstallStub(const std::string& Variant, const std::string& Folder)
    {
        // Folder has to differ between two installs of one case that must count as two libraries;
        // the same folder would only overwrite the first copy.
        const fs::path Dir = fs::path(Root.Path()) / Folder;
        fs::create_directories(Dir);
        const fs::path Source = fs::path(tarvik_test::BuildPath("stub_unitsync_dir")) / Variant / "libunitsync.so";
        fs::copy_file(Source, Dir / "libunitsync.so", fs::copy_options::overwrite_existing);
        // No file named spring is created here. The settings need only a path whose folder holds
        // the library.
        return (Dir / "spring").string();
    }
    // Content paths that a new Settings object may bring along are dropped, so a search starts
    // from the given engine path and the content database, not from folders of the machine.
    springlobby::Settings SettingsFor(const std::string& Engine)
    {
        springlobby::Settings S;
        S.EngineExecutable = Engine;
        S.ContentPaths.clear();
        return S;
    }
    // A game "archive" of the stub: side names, Arm's picture at a fixed path and Core's only
    // where the listing finds it.
    springlobby::LocalGame MakeGame()
    {
        // The folder name is also the archiveName, and it lies under the folder given to the stub
        // as STUB_UNITSYNC_ROOT. A second call rewrites the same files with the same contents, so
        // a case may call this more than once.
        const fs::path Dir = fs::path(Archives.Path()) / "testgame";
        UnitsyncTestWrite(Dir / "sides", "Arm\nCore\n");
        // The two pictures differ in their red value, 200 for Arm and 10 for Core, which is how a
        // case tells which one was read.
        UnitsyncTestSolidPng(Dir / "sidepics" / "arm.png", {200, 10, 10, 255});
        UnitsyncTestSolidPng(Dir / "LuaUI" / "Images" / "factions" / "core_logo.png", {10, 10, 200, 255});
        springlobby::LocalGame Game;
        Game.name = "Test Game";
        Game.archiveName = "testgame";
        Game.path = Dir;
        return Game;
    }
    // Reads the log file anew on each call, so calls made since the last look are included.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> Lines;
        std::istringstream In(UnitsyncTestRead(LogPath));
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        return Lines;
    }
    // Compares whole lines, so counting "Init 0 0" does not pick up "UnInit" or an Init with other
    // arguments.
    int LogCount(const std::string& Line) const
    {
        const std::vector<std::string> Lines = LogLines();
        return static_cast<int>(std::count(Lines.begin(), Lines.end(), Line));
    }

    // The engine's folders for the real library: its data folder holds the generated game
    // (testgame.sdd) and map (tinymap.sd7), the machine's engine data comes second.
    struct RealEngineFolders
    {
        fs::path Data;
        fs::path Write;
    };
    // Builds the real library's game and map from nothing. Data and Write are separate folders, so
    // what the engine writes does not mix with the generated content.
    RealEngineFolders MakeRealEngineData()
    {
        RealEngineFolders F{fs::path(Root.Path()) / "springdata", fs::path(Root.Path()) / "springwrite"};
        fs::create_directories(F.Write);
        const fs::path Game = F.Data / "games" / "testgame.sdd";
        UnitsyncTestWrite(Game / "modinfo.lua", "return {\n  name = 'Test Game',\n  shortname = 'TG',\n"
                                                "  version = '1.0',\n  modtype = 1,\n  depend = {},\n}\n");
        // The sides are numbered, and GetSides is expected to return them in this order: Arm, then
        // Core.
        UnitsyncTestWrite(Game / "gamedata" / "sidedata.lua",
                          "return {\n  [1] = { name = 'Arm', startunit = 'armcom' },\n"
                          "  [2] = { name = 'Core', startunit = 'corcom' },\n}\n");
        UnitsyncTestSolidPng(Game / "sidepics" / "arm.png", {200, 10, 10, 255});
        UnitsyncTestSolidPng(Game / "LuaUI" / "Images" / "factions" / "core_logo.png", {10, 10, 200, 255});
        // Also listed for Arm: the fixed path has to win over it.
        UnitsyncTestSolidPng(Game / "LuaUI" / "Images" / "factions" / "arm_logo.png", {10, 200, 10, 255});

        // Only mapinfo.lua of the ready-made map is replaced. The name 'Tiny Map' set there is the
        // one the checksum case looks for in the library's own list and expects from the scanner,
        // so the three have to change together.
        std::vector<spring_test::MapArchiveEntry> Map = spring_test::SmallMapArchiveEntries("tinymap", false);
        for (spring_test::MapArchiveEntry& Entry : Map)
            if (Entry.Name == "mapinfo.lua")
                Entry.Data = "local mapinfo = {\n  name = 'Tiny Map',\n  shortname = 'TM',\n"
                             "  description = 'A map of the unitsync tests',\n  version = '',\n"
                             "  modtype = 3,\n  depend = {},\n  hasWaterPlane = false,\n}\n"
                             "return mapinfo\n";
        spring_test::WriteMapArchive((F.Data / "maps" / "tinymap.sd7").string(),
                                     spring_test::MapArchiveFormat::SevenZip, Map);
        return F;
    }

    // Order matters from here on: members are built from top to bottom and destroyed in reverse.
    // Each variable is set only after its folder exists, LogPath is ready before LogEnv takes it,
    // and the ScopedEnv objects are gone before the folders they point to are removed.
    tarvik_test::TempDir Root{"tarvik-unitsync"};
    tarvik_test::TempDir Archives{"tarvik-unitsync-vfs"};
    tarvik_test::TempDir Home{"tarvik-unitsync-home"};
    tarvik_test::ScopedEnv HomeEnv{"HOME", Home.Path()};
    // Without this a WINEPREFIX of the machine would decide the drive letters; cases that need a
    // prefix set their own on top.
    tarvik_test::ScopedEnv NoPrefix{"WINEPREFIX", std::nullopt};
    tarvik_test::ScopedEnv VfsRoot{"STUB_UNITSYNC_ROOT", Archives.Path()};
    std::string LogPath = Root / "calls.log";
    tarvik_test::ScopedEnv LogEnv{"STUB_UNITSYNC_LOG", LogPath};
    springlobby::LocalContentDatabase NoContent;
};

// The library files here hold plain text, because the search is judged by file name and folder
// alone and nothing is loaded.
TEST_F(unitsync, SearchTable)
{
    const fs::path T = Root.Path();
    // Asked for while the fixture's HOME is in force, so that the expected folders come from the
    // same environment as the search itself.
    const fs::path Data = springlobby::DefaultSpringDataDir();
    UnitsyncTestWrite(T / "deep" / "bin" / "x" / "y" / "libunitsync.so.1", "not a library");
    // The name begins with libunitsync.so but goes on with a letter instead of a version suffix
    // such as ".1", so a plain prefix test would wrongly accept it.
    UnitsyncTestWrite(T / "near" / "bin" / "libunitsync.sox", "not a library");
    UnitsyncTestWrite(T / "real" / "libunitsync.so", "not a library");
    // The link checks that a hit is reported under the folder as it was given: link/libunitsync.so
    // and not real/libunitsync.so.
    fs::create_directory_symlink(T / "real", T / "link");
    fs::create_directories(T / "same" / "bin");

    struct Case
    {
        const char* What;
        std::string Engine;
        std::vector<fs::path> ScannedEngines;
        fs::path Found;
        std::vector<fs::path> Searched; // empty: not compared
    };
    // Searched lists the folders in the order they were tried and ends at the hit, so the first
    // row has one entry. In the "same" row the engine path gives bin, bin/lib, the parent and the
    // parent's lib. The scanned engine, spelled bin/../bin, adds no folder because it resolves to
    // the same place, and the two data folders bring the list to six.
    const Case Cases[] = {
        {"a libunitsync.so.1 deep in the engine's tree", (T / "deep" / "bin" / "spring").string(), {},
         T / "deep" / "bin" / "x" / "y" / "libunitsync.so.1", {T / "deep" / "bin"}},
        {"libunitsync.sox is not the library", (T / "near" / "bin" / "spring").string(), {}, fs::path(), {}},
        {"the direct file keeps the folder as listed", (T / "link" / "spring").string(), {},
         T / "link" / "libunitsync.so", {T / "link"}},
        {"two candidates of one canonical folder are searched once", (T / "same" / "bin" / "spring").string(),
         {T / "same" / "bin" / ".." / "bin" / "spring"}, fs::path(),
         {T / "same" / "bin", T / "same" / "bin" / "lib", T / "same", T / "same" / "lib", Data / "engine",
          Data / "engines"}},
        {"empty settings search only the data folder's two", "", {}, fs::path(),
         {Data / "engine", Data / "engines"}},
    };
    for (const Case& C : Cases) {
        springlobby::LocalContentDatabase Content;
        for (const fs::path& Engine : C.ScannedEngines)
            Content.Engines.push_back({"1", Engine, springlobby::EnginePlatform::Unknown});
        std::vector<fs::path> Searched;
        EXPECT_EQ(SearchUnitsyncLibrary(SettingsFor(C.Engine), Content, &Searched), C.Found) << C.What;
        // Both entry points have to agree on every row; the rows differ in their settings or
        // content, so an answer kept from one row must not serve the next.
        EXPECT_EQ(FindUnitsyncLibraryPath(SettingsFor(C.Engine), Content), C.Found) << C.What;
        if (!C.Searched.empty()) {
            EXPECT_EQ(Searched, C.Searched) << C.What;
        }
    }
}

// Both lookups use equal settings, so an answer remembered from the first would still fit by its
// key. Once the file is gone the second lookup has to search again, and it finds the versioned
// library one folder deeper.
TEST_F(unitsync, CachedSearchFollowsARemovedLibrary)
{
    const std::string Engine = InstallStub("full", "cached/bin");
    const fs::path Library = fs::path(Engine).parent_path() / "libunitsync.so";
    EXPECT_EQ(FindUnitsyncLibraryPath(SettingsFor(Engine), NoContent), Library);
    fs::remove(Library);
    UnitsyncTestWrite(fs::path(Engine).parent_path() / "sub" / "libunitsync.so.2", "x");
    EXPECT_EQ(FindUnitsyncLibraryPath(SettingsFor(Engine), NoContent),
              fs::path(Engine).parent_path() / "sub" / "libunitsync.so.2");
}

TEST_F(unitsync, LoadsOnceAndReadsSidesPicturesAndChecksums)
{
    const springlobby::Settings S = SettingsFor(InstallStub("full", "engine/bin"));
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    ASSERT_TRUE(Reader->Load(S, NoContent)) << Reader->Error();
    // The second Load gets the same settings and must succeed without another Init, which the
    // count of one below proves.
    ASSERT_TRUE(Reader->Load(S, NoContent)) << Reader->Error();
    EXPECT_EQ(LogCount("Init 0 0"), 1);

    const springlobby::LocalGame Game = MakeGame();
    EXPECT_EQ(Reader->GetSides(Game), (std::vector<std::string>{"Arm", "Core"}));

    struct Case
    {
        const char* Side;
        const char* OpenedPath;
        std::uint8_t Red;
    };
    // Arm is served from a fixed path. Core has no picture at a fixed path, so its file can only
    // be reached through the folder listing.
    for (const Case& C : {Case{"Arm", "OpenFileVFS sidepics/arm.png", 200},
                          Case{"Core", "OpenFileVFS LuaUI/Images/factions/core_logo.png", 10}}) {
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        ASSERT_TRUE(Reader->LoadSidePicture(Game, C.Side, Pixels, W, H)) << C.Side;
        EXPECT_EQ(W, 4);
        EXPECT_EQ(H, 4);
        // 4 by 4 pixels at 4 bytes each make 64 bytes, and byte 0 is the red value of the first
        // pixel.
        ASSERT_EQ(Pixels.size(), 64u);
        EXPECT_EQ(Pixels[0], C.Red) << C.Side;
        EXPECT_EQ(LogCount(C.OpenedPath), 1) << C.Side;
    }
    EXPECT_GE(LogCount("InitDirListVFS LuaUI/Images/factions *.png M"), 1);

    // An archive of the stub is a plain folder even with an .sd7 name. Its checksum file holds the
    // map name on the first line and the number on the second.
    const fs::path MapDir = fs::path(Archives.Path()) / "map1.sd7";
    UnitsyncTestWrite(MapDir / "sides", "");
    UnitsyncTestWrite(MapDir / "checksum", "Map One\n3735928559\n");
    springlobby::LocalMap Map;
    Map.name = "Map One";
    Map.archiveName = "map1.sd7";
    Map.path = MapDir;
    // 3735928559 lies above 2147483647, the largest signed 32-bit value, so this also checks that
    // the number stays unsigned all the way from the library to the comparison.
    EXPECT_TRUE(Reader->MapChecksumMatches(Map, "Map One", 3735928559u));
    EXPECT_FALSE(Reader->MapChecksumMatches(Map, "Map One", 0u));
    EXPECT_FALSE(Reader->MapChecksumMatches(Map, "Map One", 12345u));
    // The check always leaves nothing mounted.
    EXPECT_EQ(LogLines().back(), "RemoveAllArchives");
    // Now the library's value and the asked value are both 0 and would compare equal. The answer
    // must still be false: 0 never counts as a match.
    UnitsyncTestWrite(MapDir / "checksum", "Map One\n0\n");
    EXPECT_FALSE(Reader->MapChecksumMatches(Map, "Map One", 0u));
}

// The stub variant without the listing must still load. What is lost is only what depends on the
// listing: Arm is found at its fixed path, Core is not found.
TEST_F(unitsync, FixedPathsWithoutTheListing)
{
    const springlobby::Settings S = SettingsFor(InstallStub("nolisting", "nolist/bin"));
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    ASSERT_TRUE(Reader->Load(S, NoContent)) << Reader->Error();
    const springlobby::LocalGame Game = MakeGame();
    std::vector<std::uint8_t> Pixels;
    int W = 0, H = 0;
    EXPECT_TRUE(Reader->LoadSidePicture(Game, "Arm", Pixels, W, H));
    EXPECT_FALSE(Reader->LoadSidePicture(Game, "Core", Pixels, W, H));
    // Name, archive name and path are all replaced, so nothing of the copied game can lead to an
    // archive. The error text carries the game's name, not its archive name.
    springlobby::LocalGame Unknown = Game;
    Unknown.name = "Nothing Here";
    Unknown.archiveName = "missing";
    Unknown.path = Root / "missing";
    EXPECT_TRUE(Reader->GetSides(Unknown).empty());
    EXPECT_EQ(Reader->Error(), "unitsync could not map game archive for Nothing Here");
}

TEST_F(unitsync, ListedNamesThatFillTheBufferAreReadWithinIt)
{
    const springlobby::Settings S = SettingsFor(InstallStub("full", "unterminated/bin"));
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    ASSERT_TRUE(Reader->Load(S, NoContent)) << Reader->Error();
    // Set after Load and in force until the case ends, so both pictures below are read under it.
    tarvik_test::ScopedEnv Unterminated{"STUB_UNITSYNC_UNTERMINATED", "1"};
    std::vector<std::uint8_t> Pixels;
    int W = 0, H = 0;
    // The listed name runs to the buffer's end, so it names no picture.
    EXPECT_FALSE(Reader->LoadSidePicture(MakeGame(), "Core", Pixels, W, H));
    // Arm needs no listing, so its picture is still read after the bad listed name made the search
    // for Core fail.
    EXPECT_TRUE(Reader->LoadSidePicture(MakeGame(), "Arm", Pixels, W, H));
}

// Each row loads from its own folder and checks the exact error text. Several texts from the
// library are joined with "; ", and a fixed text stands in when the library offers none.
TEST_F(unitsync, LoadFailureTable)
{
    struct Case
    {
        const char* What;
        const char* Variant; // null: no library
        bool bNoErrorText;
        const char* Error;
    };
    const Case Cases[] = {
        {"no library anywhere", nullptr, false, "libunitsync.so not found"},
        {"a required symbol is missing", "nosym", false, "libunitsync.so missing required symbols"},
        {"Init fails with two texts", "initfail", false, "first stub error; second stub error"},
        {"Init fails without a text", "initfail", true, "unitsync Init failed"},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        // The counter gives every row a new folder. The two initfail rows use the same variant,
        // and only a different path makes the second one a library of its own.
        const std::string Folder = "fail" + std::to_string(Index++) + "/bin";
        const std::string Engine =
            C.Variant ? InstallStub(C.Variant, Folder) : (fs::path(Root.Path()) / Folder / "spring").string();
        // InstallStub has already made this folder for rows with a variant. The row without a
        // library needs it too, so that the folder exists and merely holds no library.
        fs::create_directories(fs::path(Engine).parent_path());
        // Lives for one pass of the loop, so the setting of one row does not reach the next.
        tarvik_test::ScopedEnv NoErrors{"STUB_UNITSYNC_NO_ERRORS",
                                        C.bNoErrorText ? std::optional<std::string>("1") : std::nullopt};
        UnitsyncSidePictureReader* Reader = UnitsyncReader();
        EXPECT_FALSE(Reader->Load(SettingsFor(Engine), NoContent)) << C.What;
        EXPECT_EQ(Reader->Error(), C.Error) << C.What;
        // Nothing is read through a library that did not initialise.
        if (C.Variant) {
            EXPECT_TRUE(Reader->GetSides(MakeGame()).empty()) << C.What;
        }
    }
}

// The two copies have the same contents and differ only in their path, so a new path alone must
// make Load switch. The old library's UnInit has to come before the new one's Init.
TEST_F(unitsync, AChangedLibraryIsUninitialisedBeforeItCloses)
{
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    ASSERT_TRUE(Reader->Load(SettingsFor(InstallStub("full", "first/bin")), NoContent)) << Reader->Error();
    ASSERT_TRUE(Reader->Load(SettingsFor(InstallStub("full", "second/bin")), NoContent)) << Reader->Error();
    // A library an earlier case left loaded may add its own UnInit first.
    std::vector<std::string> Lines = LogLines();
    // Guards the next line: with fewer than three entries, end() - 3 would point before the start
    // of the vector.
    ASSERT_GE(Lines.size(), 3u);
    Lines.erase(Lines.begin(), Lines.end() - 3);
    EXPECT_EQ(Lines, (std::vector<std::string>{"Init 0 0", "UnInit", "Init 0 0"}));
}

TEST_F(unitsync, BattleSideNamesAskTheLibraryFirstAndOnce)
{
    SpringLobbyWindow Window(41);
    Window.Settings = SettingsFor(InstallStub("full", "sides/bin"));
    springlobby::LocalGame Game = MakeGame();
    // Differs on purpose from what the library reports, so the result shows which source answered.
    Game.sideNames = {"Scanned"};
    // Starts as a copy of Game, so name, archive name, path and side names are all replaced. Its
    // path does not exist, which leaves the scanned names as the only source.
    springlobby::LocalGame Other = Game;
    Other.name = Other.archiveName = "Other Game";
    Other.path = Root / "nowhere";
    Other.sideNames = {"North", "South"};
    Window.ContentDb.Games = {Game, Other};
    springlobby::BattleInfo Battle;
    Battle.BattleID = 3;
    Battle.GameName = "Test Game";
    Window.State.Battles.push_back(Battle);
    // Must equal the BattleID above: the window gets from this number to the battle, and from the
    // battle's GameName to the entry in ContentDb.
    Window.CurrentBattleID = 3;

    EXPECT_EQ(Window.GetBattleSideNames(), (std::vector<std::string>{"Arm", "Core"}));
    // The size of the whole log is kept, so any library call made by the second lookup would show,
    // not just a particular one.
    const std::size_t Calls = LogLines().size();
    EXPECT_EQ(Window.GetBattleSideNames(), (std::vector<std::string>{"Arm", "Core"}));
    EXPECT_EQ(LogLines().size(), Calls) << "the second call stays out of the library";

    // A game the library cannot mount answers with its scanned names.
    Window.State.Battles.front().GameName = "Other Game";
    EXPECT_EQ(Window.GetBattleSideNames(), (std::vector<std::string>{"North", "South"}));
    // The longer log proves that the library was asked for the new game before the scanned names
    // were used.
    EXPECT_GT(LogLines().size(), Calls);
}

TEST_F(unitsync, ScannedMapsGetTheirChecksumsWhenTheLibraryLoads)
{
    const fs::path Known = fs::path(Archives.Path()) / "known.sdd";
    UnitsyncTestWrite(Known / "sides", "");
    UnitsyncTestWrite(Known / "checksum", "Known Map\n3735928559\n");
    springlobby::LocalContentDatabase Scanned;
    // The first map has an archive but no checksum yet. The second has a checksum but no archive,
    // so the library has no value to offer for it.
    Scanned.Maps = {{"Known Map", "known.sdd", "", Known}, {"Unknown Map", "gone.sd7", "77", fs::path(Root.Path()) / "gone.sd7"}};

    SpringLobbyWindow Window(41);
    // Replaces the real scan with a fixed result. The lambda holds Scanned by reference, so
    // Scanned is declared before the window and outlives it.
    Window.LocalScanBody = [&](const springlobby::Settings&) { return Scanned; };
    // Polls until the queued scan has been taken in, at most 5000 times with a pause of 1 ms, so a
    // scan that never ends fails after some seconds instead of hanging. The ASSERT leaves only
    // this lambda, which is why the callers check the size of Maps themselves before indexing.
    const auto ScanAndWait = [&] {
        Window.QueueLocalContentScan();
        for (int I = 0; I < 5000 && Window.LocalScanQueued; ++I) {
            Window.PollLocalContentScan();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(Window.LocalScanQueued);
    };
    // Without a library the checksums stay as scanned.
    Window.Settings = SettingsFor((fs::path(Root.Path()) / "nolib" / "spring").string());
    ScanAndWait();
    ASSERT_EQ(Window.ContentDb.Maps.size(), 2u);
    EXPECT_EQ(Window.ContentDb.Maps[0].checksum, "");
    EXPECT_EQ(Window.ContentDb.Maps[1].checksum, "77");

    Window.Settings = SettingsFor(InstallStub("full", "maps/bin"));
    ScanAndWait();
    ASSERT_EQ(Window.ContentDb.Maps.size(), 2u);
    // The number is stored as decimal text, the same form as in the stub's checksum file.
    EXPECT_EQ(Window.ContentDb.Maps[0].checksum, "3735928559");
    EXPECT_EQ(Window.ContentDb.Maps[1].checksum, "77") << "a map the library does not know keeps its own";
    EXPECT_EQ(LogLines().back(), "RemoveAllArchives") << "nothing stays mounted";
}

TEST_F(unitsync, RealLibraryIsFoundBesideTheDebianEngine)
{
    // A missing engine fails the case instead of skipping it, so a machine without the packages
    // cannot pass unnoticed.
    ASSERT_TRUE(UnitsyncDebianEngineInstalled());
    const springlobby::Settings S = SettingsFor(kUnitsyncDebianEngine);
    std::vector<fs::path> Searched;
    const fs::path Found = SearchUnitsyncLibrary(S, NoContent, &Searched);
    ASSERT_FALSE(Found.empty());
    // Compared in canonical form, because the search may reach the same file under another
    // spelling or through links.
    EXPECT_EQ(fs::canonical(Found), fs::canonical(kUnitsyncDebianLibrary));
    // The engine's folder and its lib folder hold nothing; /usr is walked down to lib/spring.
    // For an ordinary user that walk ends at the first unreadable folder (Debian's
    // /usr/share/polkit-1/rules.d), and /usr/lib, the next candidate, holds the library.
    std::vector<fs::path> Expected{"/usr/games", "/usr/games/lib", "/usr"};
    // Both lengths are accepted, three folders or four with /usr/lib as the last; any other list
    // fails the comparison.
    if (Searched.size() == 4)
        Expected.push_back("/usr/lib");
    EXPECT_EQ(Searched, Expected);
    EXPECT_EQ(FindUnitsyncLibraryPath(S, NoContent), Found);
}

TEST_F(unitsync, RealLibraryReadsSidesPicturesAndChecksums)
{
    ASSERT_TRUE(UnitsyncDebianEngineInstalled());
    const RealEngineFolders F = MakeRealEngineData();
    // Both variables have to be in place before Load, since the library reads them when it
    // initialises. The generated data folder stands first in the colon-separated list.
    tarvik_test::ScopedEnv DataEnv{"SPRING_DATADIR", F.Data.string() + ":/usr/share/games/spring"};
    tarvik_test::ScopedEnv WriteEnv{"SPRING_WRITEDIR", F.Write.string()};

    springlobby::Settings S = SettingsFor(kUnitsyncDebianEngine);
    // Only the generated folder is scanned, so exactly one game and one map are expected whatever
    // content the machine has.
    S.ContentPaths = {F.Data.string()};
    const springlobby::LocalContentDatabase Content = springlobby::LocalContentScanner().Scan(S);
    ASSERT_EQ(Content.Games.size(), 1u);
    ASSERT_EQ(Content.Maps.size(), 1u);
    const springlobby::LocalGame& Game = Content.Games.front();
    const springlobby::LocalMap& Map = Content.Maps.front();

    const fs::path WorkingFolder = fs::current_path();
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    ASSERT_TRUE(Reader->Load(S, Content)) << Reader->Error();
    EXPECT_EQ(fs::current_path(), WorkingFolder) << "Init moves the process to its write folder";
    // Each Init writes the engine's settings file anew (its log only reaches the disk at exit).
    const fs::path EngineSettings = F.Write / "springsettings.cfg";
    ASSERT_TRUE(fs::exists(EngineSettings));
    // The real library keeps no call log, so the file serves as the sign of an Init: it is
    // deleted, and if it is still absent after the second Load, no Init ran.
    fs::remove(EngineSettings);
    ASSERT_TRUE(Reader->Load(S, Content)) << Reader->Error();
    EXPECT_FALSE(fs::exists(EngineSettings)) << "the second Load ran Init again";

    EXPECT_EQ(Reader->GetSides(Game), (std::vector<std::string>{"Arm", "Core"}));
    struct Case
    {
        const char* Side;
        const char* Where;
        std::uint8_t Red, Green, Blue;
    };
    // The colour tells which file was read. Arm also has a listed picture of 10, 200, 10, so a
    // reader that preferred the listing would fail on red and green.
    for (const Case& C : {Case{"Arm", "sidepics/arm.png, a fixed path", 200, 10, 10},
                          Case{"Core", "core_logo.png, only through the listing", 10, 10, 200}}) {
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        ASSERT_TRUE(Reader->LoadSidePicture(Game, C.Side, Pixels, W, H)) << C.Where << ": " << Reader->Error();
        ASSERT_EQ(W, 4);
        ASSERT_EQ(H, 4);
        ASSERT_EQ(Pixels.size(), 64u);
        EXPECT_EQ((std::vector<std::uint8_t>(Pixels.begin(), Pixels.begin() + 4)),
                  (std::vector<std::uint8_t>{C.Red, C.Green, C.Blue, 255}))
            << C.Where;
    }

    // The oracle: the checksum the library itself lists for the map.
    void* Library = dlopen(kUnitsyncDebianLibrary, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(Library, nullptr);
    const auto GetMapCount = reinterpret_cast<int (*)()>(dlsym(Library, "GetMapCount"));
    const auto GetMapName = reinterpret_cast<const char* (*)(int)>(dlsym(Library, "GetMapName"));
    const auto GetMapChecksum = reinterpret_cast<unsigned (*)(int)>(dlsym(Library, "GetMapChecksum"));
    ASSERT_TRUE(GetMapCount && GetMapName && GetMapChecksum);
    // Stays 0 if no listed map has the name, which the check after the loop reports as a missing
    // map and not as a wrong checksum.
    std::uint32_t Checksum = 0;
    const int MapCount = GetMapCount();
    for (int I = 0; I < MapCount; ++I)
        if (const char* Name = GetMapName(I); Name && std::string(Name) == "Tiny Map")
            Checksum = GetMapChecksum(I);
    dlclose(Library);
    ASSERT_NE(Checksum, 0u) << "the library does not list Tiny Map";
    EXPECT_EQ(Map.name, "Tiny Map");
    EXPECT_TRUE(Reader->MapChecksumMatches(Map, Map.name, Checksum)) << Reader->Error();
    EXPECT_FALSE(Reader->MapChecksumMatches(Map, Map.name, 0u));
    // Differs from the right value in the lowest bit only, so a comparison that loses precision
    // would be caught.
    EXPECT_FALSE(Reader->MapChecksumMatches(Map, Map.name, Checksum ^ 1u));

    // The scanned map takes the checksum the library lists for it.
    std::vector<springlobby::LocalMap> Maps = Content.Maps;
    Reader->FillMapChecksums(Maps);
    EXPECT_EQ(Maps.front().checksum, std::to_string(Checksum));
}

TEST_F(unitsync, WindowsVisiblePathTable)
{
    const std::string Prefix = Root / "pfx";
    // Only drive_c and drive_d/games are created. The drive_e row has no folder behind it, so a
    // drive letter must come from the path's text and not from what is on disk.
    fs::create_directories(fs::path(Prefix) / "drive_c");
    fs::create_directories(fs::path(Prefix) / "drive_d" / "games");
    struct Case
    {
        const char* What;
        std::optional<std::string> WinePrefix;
        std::string Path;
        std::string Expected;
    };
    const Case Cases[] = {
        {"already a Windows path", Prefix, "C:/Games/Spring", "C:\\Games\\Spring"},
        {"inside drive_d", Prefix, Prefix + "/drive_d/games/spring", "D:\\games\\spring"},
        {"drive_c itself", Prefix, Prefix + "/drive_c", "C:\\"},
        {"outside the prefix", Prefix, "/opt/spring", "Z:\\opt\\spring"},
        {"the prefix from HOME", std::nullopt, Home.Path() + "/.wine/drive_e/x", "E:\\x"},
        {"drive_cd is not drive_c", Prefix, Prefix + "/drive_cd", "Z:" + std::string()},
    };
    for (const Case& C : Cases) {
        // With no value the variable is unset, and the prefix has to be taken as .wine in the
        // fixture's HOME.
        tarvik_test::ScopedEnv Wine{"WINEPREFIX", C.WinePrefix};
        std::string Expected = C.Expected;
        // A bare "Z:" in the table marks a result that is worked out here: the whole path behind
        // Z: with each slash turned round. The folder drive_cd only begins like drive_c, so it
        // counts as lying outside the drives.
        if (Expected == "Z:") {
            Expected = "Z:" + C.Path;
            std::replace(Expected.begin(), Expected.end(), '/', '\\');
        }
        EXPECT_EQ(ToWindowsVisiblePath(C.Path), Expected) << C.What;
    }
}

TEST_F(unitsync, SpringSettingsRewriteTable)
{
    struct Case
    {
        const char* What;
        std::string Before;
        std::string After;
    };
    // Matching ignores case and the blanks around the key, and each matching line is replaced
    // where it stands, so two old lines give two new ones. Without a match the line is appended,
    // after a line feed if the text lacks a final one: "SpringDataX=1" becomes two complete lines.
    const Case Cases[] = {
        {"a missing file gets the one line", "", "SpringData=V\n"},
        {"both SpringData lines rewritten, others kept", "A=1\nSpringData=old\nB=2\n  springdata = x\n",
         "A=1\nSpringData=V\nB=2\nSpringData=V\n"},
        {"a bare key line matches", "SPRINGDATA\n", "SpringData=V\n"},
        {"a longer key does not", "SpringDataX=1", "SpringDataX=1\nSpringData=V\n"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RewriteSpringDataLines(C.Before, "V"), C.After) << C.What;

    const fs::path Lib = fs::path(Root.Path()) / "win" / "libunitsync.so";
    const fs::path Cfg = Lib.parent_path() / "springsettings.cfg";
    fs::create_directories(Lib.parent_path());
    springlobby::Settings S;
    S.ContentPaths = {"/opt/data"};
    // The content paths come first and the library's own folder last, joined by a semicolon and
    // each in its Windows form.
    const std::string Line = "SpringData=Z:\\opt\\data;" + ToWindowsVisiblePath(Lib.parent_path());

    springlobby::SetForceWindowsRulesOverride(false);
    EnsureUnitsyncSpringDataConfig(S, Lib);
    EXPECT_FALSE(fs::exists(Cfg)) << "Linux rules leave the file alone";

    springlobby::SetForceWindowsRulesOverride(true);
    UnitsyncTestWrite(Cfg, "XResolution=1024\nSpringData=/old\n");
    // The unrelated XResolution line has to survive, while the old SpringData value is replaced
    // and not extended.
    EnsureUnitsyncSpringDataConfig(S, Lib);
    EXPECT_EQ(UnitsyncTestRead(Cfg), "XResolution=1024\n" + Line + "\n");
    // The inode number changes when a new file takes over the name, so equal numbers before and
    // after show that the file was not replaced.
    struct stat Before {};
    ASSERT_EQ(::stat(Cfg.c_str(), &Before), 0);
    EnsureUnitsyncSpringDataConfig(S, Lib);
    struct stat After {};
    ASSERT_EQ(::stat(Cfg.c_str(), &After), 0);
    EXPECT_EQ(Before.st_ino, After.st_ino) << "an unchanged file is not rewritten";
    fs::remove(Cfg);
    // With the file gone, the call has to create it with the single line.
    EnsureUnitsyncSpringDataConfig(S, Lib);
    EXPECT_EQ(UnitsyncTestRead(Cfg), Line + "\n");
}

TEST_F(unitsync, ScoreAndIdentityTable)
{
    struct Case
    {
        const char* Path;
        const char* Faction;
        int Score;
    };
    // The rows fix an order: an exact name in sidepics gives 100, a name that merely contains the
    // faction there 90, an exact name under images 80 and a partial one under factions 60. Case is
    // ignored in the name and the extension. A file that is no picture, an empty faction or
    // another faction's name gives 0.
    const Case Cases[] = {
        {"sidepics/arm.png", "Arm", 100},
        {"LuaUI/Images/factions/arm_logo.png", "Arm", 60},
        {"images/arm.bmp", "Arm", 80},
        {"sidepics/arm.txt", "Arm", 0},
        {"game/sidepics/arm_big.PNG", "Arm", 90},
        {"sidepics/arm.png", "", 0},
        {"images/core.png", "Arm", 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ScoreFactionArchiveEntry(C.Path, C.Faction), C.Score) << C.Path << " " << C.Faction;

    // The path is tidied as text: "." disappears and "a/.." cancels out, though no such folder
    // exists. The checksum is part of the identity, so the same file with another checksum counts
    // as a different map.
    springlobby::LocalMap Map;
    Map.path = "/maps/./a/../Map.sd7";
    Map.checksum = "42";
    EXPECT_EQ(LocalMapIdentity(Map), "/maps/Map.sd7|checksum=42");
}

} // namespace
