// The content scan over a tree built here with zip and 7z: engines, packed and unpacked maps
// and games, a rapid pool with one package present and one missing; the database compared
// whole and equal over two runs; a truncated archive warns, an oversized member stops at the
// bound, a link loop ends. An engine installed as Debian's package lays it out (and one on
// PATH) is found with the version it reports, on a tree of its own and on the real package.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "spring/localcontentscanner.h"
#include "spring/localcontentscanner_internal.h"
#include "spring/springlobby_unitsync.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::ScopedEnv;
using tarvik_test::ShellOutput;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Content trees are built in temporary folders with real archive tools, scanned by
// LocalContentScanner, and mostly compared as one text dump, so order and duplicates count as well
// as content. The fixture points the scan at its own root, replaces HOME and shuts out the
// machine's engine package; cases about installed engines set those locations again before they
// scan. A tree has to be complete before Scan runs. Paths are put between single quotes for the
// shell, so they must not contain one themselves.
std::string ScanTestQuote(const std::string& Path) { return "'" + Path + "'"; }

// Packs the files of Staging (relative path, text) into Archive with zip or 7z.
void ScanTestPack(const std::string& Archive, const std::vector<std::pair<std::string, std::string>>& Files)
{
    TempDir Staging("tarvik-scan-stage");
    fs::create_directories(fs::path(Archive).parent_path());
    for (const auto& [Name, Text] : Files) {
        fs::create_directories(fs::path(Staging / Name).parent_path());
        WriteFile(Staging / Name, Text);
    }
    // The ending picks the tool: ".sdz" is packed with zip, anything else with 7z. The length test
    // comes first because size() - 4 would wrap around on a shorter name.
    const bool bZip = Archive.size() > 4 && Archive.compare(Archive.size() - 4, 4, ".sdz") == 0;
    // Packing runs inside the staging folder, so members get relative names such as "mapinfo.lua".
    // The steps are chained with &&, so "done" appears only if each succeeded, and the packers are
    // kept quiet because other output would spoil the comparison.
    const std::string Command = "cd " + ScanTestQuote(Staging.Path()) + " && " +
                                (bZip ? "zip -qr " + ScanTestQuote(Archive) + " ."
                                      : "7z a -bd -y " + ScanTestQuote(Archive) + " . >/dev/null") +
                                " && echo done";
    // A failed ASSERT leaves just this helper; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(ShellOutput(Command), "done") << Archive;
}

// Head holds the leading bytes by which the scan tells the platform. In the expected dump an ELF
// head gives 2, "MZ" gives 1 and a shell script 0. The zero bytes only lengthen the file.
void ScanTestEngine(const std::string& Path, const std::string& Head)
{
    fs::create_directories(fs::path(Path).parent_path());
    WriteFile(Path, Head + std::string(64, '\0'));
    chmod(Path.c_str(), 0755);
}

// Writes one line per entry in the database's own order, so comparing the text also checks the
// sorting. Root is replaced by a fixed mark because the temporary folder's name changes from run
// to run.
std::string ScanTestDump(const springlobby::LocalContentDatabase& Db, const std::string& Root)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    const auto Rel = [&](const fs::path& P) {
        const std::string S = P.string();
        return S.rfind(Root, 0) == 0 ? "<root>" + S.substr(Root.size()) : S;
    };
    // The system's own data folder belongs to whatever engine package the machine has, not
    // to the fixture: its lines are left out.
    const auto System = [](const fs::path& P) { return P.string().rfind("/usr/share/games/spring", 0) == 0; };
    std::ostringstream Out;
    for (const auto& E : Db.Engines)
        if (!System(E.path))
            Out << "engine " << E.version << " " << Rel(E.path) << " " << static_cast<int>(E.platform) << "\n";
    for (const auto& M : Db.Maps)
        if (!System(M.path))
            Out << "map " << M.name << "|" << M.archiveName << "|" << M.checksum << "|" << Rel(M.path) << "\n";
    for (const auto& G : Db.Games) {
        if (System(G.path))
            continue;
        // Empty fields keep their bars: "Tanks.sdz|1.2||<root>" shows version 1.2 and an empty
        // checksum.
        Out << "game " << G.name << "|" << G.archiveName << "|" << G.version << "|" << G.checksum << "|" << Rel(G.path);
        for (const auto& Side : G.sideNames)
            Out << "|side " << Side;
        Out << "\n";
    }
    for (const auto& P : Db.ScannedPaths)
        if (!System(P))
            Out << "scanned " << Rel(P) << "\n";
    return Out.str();
}

class content_scan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resolved first, because the dump compares prefixes as plain text and would miss Root if
        // the temporary folder lay behind a link.
        Root = fs::weakly_canonical(Tree.Path()).string() + "/root";
        fs::create_directories(Root);
        // The same folder is given twice, once by way of "..". The expected dumps list it once, so
        // the scan must see through the spelling.
        Settings.ContentPaths = {Root, Tree / "root/../root"};
        // The machine's own engine package stays out unless a case asks for it.
        springlobby::SetSystemEngineLocations({Tree / "no-system", false});
    }
    // The locations outlive the fixture, so the default value is put back for whatever runs next.
    void TearDown() override { springlobby::SetSystemEngineLocations({}); }

    TempDir Tree{"tarvik-scan"};
    TempDir FakeHome{"tarvik-scan-home"};
    // Declared after FakeHome, whose path it needs. Members are destroyed in reverse order, so
    // this override ends before the folder does.
    ScopedEnv Home{"HOME", FakeHome.Path()};
    std::string Root;
    springlobby::Settings Settings;
};

} // namespace

TEST_F(content_scan, TheWholeTreeIsFoundInPathOrder)
{
    // The literal is split because a \x escape takes in every hex digit that follows, and the E of
    // "ELF" is one.
    ScanTestEngine(Root + "/engine/105.0/spring", "\x7f" "ELF");
    ScanTestEngine(Root + "/engines/104.0.1/spring", "MZ");
    ScanTestEngine(Root + "/engine/odd/spring", "#!/bin/sh\n");
    // A version folder without an engine must add neither an entry nor a warning.
    fs::create_directories(Root + "/engine/empty");
    // This one lies outside Root and is reached through HOME.
    ScanTestEngine(FakeHome / ".spring/engine/103/spring", "\x7f" "ELF");

    // The nested "smf" table has a name too; the map's name must come from the outer table.
    ScanTestPack(Root + "/maps/Alpha.sd7", {{"mapinfo.lua", "local mapinfo = {\n  name = \"Alpha Ridge\",\n"
                                                             "  smf = { name = \"inner\" },\n}\nreturn mapinfo\n"}});
    // The file name has capitals, and both kinds of Lua comment hold a decoy name ahead of the
    // real one, which is a long-bracket string.
    ScanTestPack(Root + "/maps/Beta.sdz",
                 {{"MapInfo.lua", "-- name = \"commented\"\n--[[ name = 'block' ]]\nreturn { name = [[Beta Flats]] }\n"}});
    // Without a mapinfo.lua the archive's stem, "NoInfo", becomes the name; the text in readme.txt
    // must not be used.
    ScanTestPack(Root + "/maps/NoInfo.sdz", {{"readme.txt", "name = \"not lua\""}});
    fs::create_directories(Root + "/maps/Gamma.sdd");
    WriteFile(Root + "/maps/Gamma.sdd/mapinfo.lua", "return {name='Gamma \\'Q\\' Bay'}");
    WriteFile(Root + "/maps/notes.txt", "x");

    ScanTestPack(Root + "/games/Tanks.sdz",
                 {{"modinfo.lua", "return { name = 'Tanks', version = '1.2', shortname = 'TK' }"},
                  {"gamedata/sidedata.lua", "return {\n {name = \"Arm\", startunit = 'armcom'},\n"
                                            " {name = \"Core\", startunit = 'corcom'},\n}\n"}});
    fs::create_directories(Root + "/games/Ships.sdd");
    // The version is a bare number here, and the dump expects it as the text "3".
    WriteFile(Root + "/games/Ships.sdd/modinfo.lua", "return { name = \"Ships\", version = 3 }");

    fs::create_directories(Root + "/rapid/repos.example/ba");
    fs::create_directories(Root + "/packages");
    // The fields are tag, hash, dependency and name, and the name takes the rest of the line,
    // comma included. No package file exists for bbbb2222 and the last line has too few fields;
    // both are passed over without a warning.
    WriteFile(Root + "/rapid/repos.example/ba/versions", "ba:stable,aaaa1111,,Balanced V1, extra\n"
                                                         "ba:test,bbbb2222,,Missing Package\nbroken line\n");
    // gzip replaces the plain file with "versions.gz", so the scan finds the list only in
    // compressed form.
    ASSERT_EQ(ShellOutput("gzip " + ScanTestQuote(Root + "/rapid/repos.example/ba/versions") + " && echo ok"), "ok");
    WriteFile(Root + "/packages/aaaa1111.sdp", "pkg");

    const springlobby::LocalContentDatabase Db = springlobby::LocalContentScanner().Scan(Settings);
    const std::string Home = fs::weakly_canonical(FakeHome.Path()).string();
    // Within each kind the entries follow their path, not their version or name: "engine/odd"
    // comes before "engines/104.0.1", and games in "games" before the one in "packages".
    const std::string Expected = "engine 103 " + Home + "/.spring/engine/103/spring 2\n"
                                 "engine 105.0 <root>/engine/105.0/spring 2\n"
                                 "engine odd <root>/engine/odd/spring 0\n"
                                 "engine 104.0.1 <root>/engines/104.0.1/spring 1\n"
                                 "map Alpha Ridge|Alpha.sd7||<root>/maps/Alpha.sd7\n"
                                 "map Beta Flats|Beta.sdz||<root>/maps/Beta.sdz\n"
                                 "map Gamma 'Q' Bay|Gamma.sdd||<root>/maps/Gamma.sdd\n"
                                 "map NoInfo|NoInfo.sdz||<root>/maps/NoInfo.sdz\n"
                                 "game Ships|Ships.sdd|3||<root>/games/Ships.sdd\n"
                                 "game Tanks|Tanks.sdz|1.2||<root>/games/Tanks.sdz|side Arm|side Core\n"
                                 "game Balanced V1, extra|aaaa1111.sdp|ba:stable|aaaa1111|<root>/packages/aaaa1111.sdp\n"
                                 "scanned <root>\n"
                                 "scanned " + Home + "/.spring\n";
    // "tarvik-scan-home." sorts before "tarvik-scan.": the home's engine comes first.
    const std::string Dump = ScanTestDump(Db, Root);
    EXPECT_EQ(Dump, Expected);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Db.Warnings.empty()) << Db.Warnings.front();
    EXPECT_EQ(ScanTestDump(springlobby::LocalContentScanner().Scan(Settings), Root), Dump);
}

TEST_F(content_scan, BrokenArchivesWarnBoundsHoldAndLinksAreNotFollowed)
{
    ScanTestPack(Root + "/maps/Whole.sd7", {{"mapinfo.lua", "return { name = 'Whole' }"}, {"filler.bin", std::string(300000, 'q')}});
    const std::string Bytes = tarvik_test::ReadFile(Root + "/maps/Whole.sd7");
    // A 7z archive keeps its index at the end, so the first half still begins with a valid
    // signature but cannot be listed.
    WriteFile(Root + "/maps/Cut.sd7", Bytes.substr(0, Bytes.size() / 2));
    WriteFile(Root + "/maps/Junk.sdz", "not an archive at all");
    // The name comes only after the bound: the read stops there and the stem names the map.
    ScanTestPack(Root + "/maps/Huge.sdz",
                 {{"mapinfo.lua", "return {\n" + std::string(3u << 20, ' ') + "name = 'Late' }"}});
    // Directory links are not followed, loops included.
    fs::create_directory_symlink(Root + "/maps", Root + "/maps/Loop.sdd");
    // This link leads back to the root, so following it would reach the maps again, and itself,
    // without end.
    fs::create_directory_symlink(Root, Root + "/games");
    // A name that is not UTF-8 is kept byte for byte.
    fs::create_directories(Root + "/maps/\xff\xfe.sdd");
    // Here the loop lies where the rapid repositories are looked for: "repo" points back to the
    // folder above its host.
    fs::create_directories(Root + "/rapid/host");
    fs::create_directory_symlink(Root + "/rapid", Root + "/rapid/host/repo");

    const springlobby::LocalContentDatabase Db = springlobby::LocalContentScanner().Scan(Settings);
    // An unreadable archive is still listed under its stem, so Cut and Junk appear like whole maps
    // and differ only by their warnings.
    EXPECT_EQ(ScanTestDump(Db, Root), "map Cut|Cut.sd7||<root>/maps/Cut.sd7\n"
                                      "map Huge|Huge.sdz||<root>/maps/Huge.sdz\n"
                                      "map Junk|Junk.sdz||<root>/maps/Junk.sdz\n"
                                      "map Whole|Whole.sd7||<root>/maps/Whole.sd7\n"
                                      "map \xff\xfe|\xff\xfe.sdd||<root>/maps/\xff\xfe.sdd\n"
                                      "scanned <root>\n");
    // Huge has 3 << 20, or 3145728, blanks before its name. It falls back to its stem but is not
    // among the two warnings: reaching the bound does not count as a broken archive.
    ASSERT_EQ(Db.Warnings.size(), 2u);
    EXPECT_EQ(Db.Warnings[0].rfind("unreadable archive: " + Root + "/maps/", 0), 0u) << Db.Warnings[0];
    // Joined before the search, so the check does not depend on which archive was reported first.
    std::string Both = Db.Warnings[0] + "\n" + Db.Warnings[1];
    EXPECT_NE(Both.find("Cut.sd7"), std::string::npos) << Both;
    EXPECT_NE(Both.find("Junk.sdz"), std::string::npos) << Both;
}

TEST_F(content_scan, LuaTablesAndRapidLines)
{
    using springlobby::ReadLuaTableValues;
    // The number is the table depth: 1 reads fields of the outermost table, 2 those one level
    // further in. The escaped quote comes back as a plain one.
    EXPECT_EQ(ReadLuaTableValues("return {name=\"a\\\"b\", version = 1.5}", 1, "name"), std::vector<std::string>{"a\"b"});
    EXPECT_EQ(ReadLuaTableValues("return {name=\"a\", version = 1.5}", 1, "version"), std::vector<std::string>{"1.5"});
    // A string opened with [==[ closes only at ]==], so the "]]" inside belongs to the value. Both
    // inner tables contribute, in source order.
    EXPECT_EQ(ReadLuaTableValues("{ {name='x'}, {name=[==[y]]z]==]} }", 2, "name"),
              (std::vector<std::string>{"x", "y]]z"}));
    // "name ==" is a comparison and gives no value; a string cut off by the end of the text gives
    // what was there.
    EXPECT_EQ(ReadLuaTableValues("{ name == 'cmp', name = 'unterminated", 1, "name"),
              std::vector<std::string>{"unterminated"});
    // Surplus closing braces must not bring the depth to 1, so a name outside any table is not
    // reported.
    EXPECT_TRUE(ReadLuaTableValues("}}}} name = 'x'", 1, "name").empty());
    EXPECT_TRUE(ReadLuaTableValues("{ --[[ never closed", 1, "name").empty());

    // Two of the four lines survive: "no,fields" is too short and ",," has nothing in it. The
    // first line is split at its first three commas, so the name keeps its own, and the carriage
    // return is removed. The last line counts without a newline.
    const auto Lines = springlobby::ParseRapidVersions("t,h,d,Name, with comma\r\nno,fields\n,,\nt2,h2,,N2");
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].Name, "Name, with comma");
    EXPECT_EQ(Lines[0].Depends, "d");
    EXPECT_EQ(Lines[1].Hash, "h2");
    EXPECT_EQ(Lines[1].Name, "N2");
}

namespace {

// Copies a built helper to Path, executable.
void ScanTestInstall(const fs::path& From, const fs::path& Path)
{
    fs::create_directories(Path.parent_path());
    fs::copy_file(From, Path, fs::copy_options::overwrite_existing);
    chmod(Path.c_str(), 0755);
}

} // namespace

TEST_F(content_scan, AnEngineLaidOutAsDebiansPackageAndOnePathNamesAreFound)
{
    // usr/games/spring, usr/lib/spring/libunitsync.so and usr/share/games/spring, as
    // "dpkg -L spring spring-common" lists them, below a root of the test's own.
    const fs::path System = fs::weakly_canonical(Tree.Path()) / "system";
    ScanTestInstall(tarvik_test::BuildPath("fake_engine"), System / "usr/games/spring");
    ScanTestInstall(fs::path(tarvik_test::BuildPath("stub_unitsync_dir")) / "full" / "libunitsync.so",
                    System / "usr/lib/spring/libunitsync.so");
    ScanTestPack((System / "usr/share/games/spring/maps/Packaged.sdz").string(),
                 {{"mapinfo.lua", "return { name = 'Packaged Plains' }"}});
    // A second engine on PATH, a script named spring and a PATH folder naming the package's
    // engine again: the script is no engine, the package's engine is listed once.
    const fs::path Local = fs::weakly_canonical(Tree.Path()) / "local";
    ScanTestInstall(tarvik_test::BuildPath("fake_engine"), Local / "bin/spring");
    ScanTestEngine((Local / "scripts/spring").string(), "#!/bin/sh\necho spring version 9\n");
    // Neither engine's path contains a version, so "106.0" has to come from what the helper prints
    // when it is run.
    ScopedEnv Version{"FAKE_ENGINE_VERSION", "106.0"};
    // The script's folder comes first, to show that a false "spring" does not hide the engines
    // after it. The empty entry between the two colons must add nothing.
    ScopedEnv Path{"PATH", (Local / "scripts").string() + ":" + (System / "usr/games").string() + "::" +
                               (Local / "bin").string() + ":/usr/bin:/bin"};

    // With PATH searched the result is again in path order: "local" precedes "system" although
    // PATH names the system folder first.
    const struct
    {
        const char* What;
        bool bSearchPath;
        std::string Engines;
    } Cases[] = {
        {"the package alone", false, "engine 106.0 <system>/usr/games/spring 2\n"},
        {"with PATH", true,
         "engine 106.0 <local>/bin/spring 2\nengine 106.0 <system>/usr/games/spring 2\n"},
    };
    for (const auto& C : Cases) {
        // Replaces the locations from SetUp: the first value is the root below which the package's
        // folders are looked up, the second turns the PATH search on.
        springlobby::SetSystemEngineLocations({System, C.bSearchPath});
        const springlobby::LocalContentDatabase Db = springlobby::LocalContentScanner().Scan(Settings);
        std::string Engines;
        for (const auto& E : Db.Engines) {
            std::string Shown = E.path.string();
            // Two roots need marks here. Neither is a prefix of the other, so at most one
            // replacement applies to a path.
            for (const auto& [From, To] : {std::pair{System.string(), "<system>"}, std::pair{Local.string(), "<local>"}})
                if (Shown.rfind(From, 0) == 0)
                    Shown = To + Shown.substr(From.size());
            Engines += "engine " + E.version + " " + Shown + " " + std::to_string(static_cast<int>(E.platform)) + "\n";
        }
        EXPECT_EQ(Engines, C.Engines) << C.What;
        ASSERT_EQ(Db.Maps.size(), 1u) << C.What;
        EXPECT_EQ(Db.Maps[0].name, "Packaged Plains") << C.What;
        EXPECT_EQ(Db.Maps[0].path, System / "usr/share/games/spring/maps/Packaged.sdz") << C.What;
        EXPECT_TRUE(Db.Warnings.empty()) << C.What << ": " << Db.Warnings.front();
        // The lobby's unitsync search finds the package's library from the scanned engine.
        springlobby::Settings NoEngine = Settings;
        springlobby::LocalContentDatabase PackageOnly = Db;
        // Keeps just the engine below System, so the library is looked for from "usr/games/spring"
        // and not from the one in "local/bin".
        std::erase_if(PackageOnly.Engines, [&](const auto& E) { return E.path.string().rfind(System.string(), 0) != 0; });
        EXPECT_EQ(SearchUnitsyncLibrary(NoEngine, PackageOnly, nullptr), System / "usr/lib/spring/libunitsync.so")
            << C.What;
    }
}

TEST_F(content_scan, TheInstalledDebianEngineIsFoundWithItsVersion)
{
    const fs::path Engine = "/usr/games/spring";
    const fs::path Library = "/usr/lib/spring/libunitsync.so";
    ASSERT_TRUE(fs::is_regular_file(Engine) && fs::is_regular_file(Library))
        << "install Debian's packages spring and spring-common (scripts/install-deps.sh installs them)";
    // The package's upstream version: "106.0+dfsg-1" is version 106.0.
    std::string Package = ShellOutput("dpkg-query -W -f '${Version}' spring");
    // Without any of these characters find_first_of gives npos and the whole version is kept.
    Package = Package.substr(0, Package.find_first_of("+-~"));
    // An empty text means the query printed nothing usable, and the version check below would have
    // nothing to compare with.
    ASSERT_FALSE(Package.empty());

    // The default value brings back the machine's real locations, which SetUp had shut out.
    springlobby::SetSystemEngineLocations({});
    // "/usr/games" is left out, so the engine has to be found by its fixed place, and engines
    // elsewhere on the user's PATH cannot add a second entry.
    ScopedEnv Path{"PATH", "/usr/bin:/bin"};
    const springlobby::LocalContentDatabase Db = springlobby::LocalContentScanner().Scan(Settings);
    ASSERT_EQ(Db.Engines.size(), 1u);
    EXPECT_EQ(Db.Engines[0].path, Engine);
    EXPECT_EQ(Db.Engines[0].version, Package);
    EXPECT_EQ(Db.Engines[0].platform, springlobby::EnginePlatform::Linux);
    EXPECT_NE(std::find(Db.ScannedPaths.begin(), Db.ScannedPaths.end(), fs::path("/usr/share/games/spring")),
              Db.ScannedPaths.end());
    const fs::path Found = FindUnitsyncLibraryPath(Settings, Db);
    ASSERT_FALSE(Found.empty());
    // Both sides are resolved because the same library can be reached by different paths through
    // links.
    EXPECT_EQ(fs::canonical(Found), fs::canonical(Library));
}

TEST_F(content_scan, EngineVersionOutput)
{
    // The version is what follows the word "version", in either case, up to the line's end, with
    // outer blanks and the carriage return trimmed. In the second case a line precedes it and the
    // inner blank before "BAR105" stays; "version" with nothing after it gives an empty result.
    const struct
    {
        const char* Output;
        const char* Version;
    } Cases[] = {
        {"spring version 106.0\n[gflags::flush_exit]\n", "106.0"},
        {"[init] starting\nSpring Version  105.1.1-2511-g747f18b BAR105 \r\n", "105.1.1-2511-g747f18b BAR105"},
        {"no such option\n", ""},
        {"version \n", ""},
        {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(springlobby::ParseEngineVersionOutput(C.Output), C.Version) << C.Output;
}
