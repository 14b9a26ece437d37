// The settings and session file: what each load makes of the file's content, what each save
// writes and keeps, and that a failed or damaged save never loses the previous file.
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;
using nlohmann::json;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Runs the load and save functions against a real settings file in a temporary folder. Those
// functions take no path: they find the file through XDG_DATA_HOME, which the fixture points below
// Root, so Path must spell the same place the library derives. Tests either write raw text to Path
// and check what the loaders return, or save and check the raw bytes, the parsed JSON or a fresh
// load. The members depend on their order, since DataHome and Path are both built from Root.
class settings : public ::testing::Test
{
protected:
    TempDir Root;
    ScopedEnv DataHome{"XDG_DATA_HOME", Root / "data"};
    const std::string Path = Root / "data/tarvik/asset-library.json";

    // Reads the file anew on each call, so it shows the latest save. A missing or malformed file
    // makes parse throw, which fails the test.
    json Saved() const { return json::parse(ReadFile(Path)); }
};

using SessionCheck = std::function<void(const al::AssetLibrarySessionState&)>;

TEST_F(settings, LoadsTableOfFileContents)
{
    const al::AssetLibrarySessionState Default;
    struct Case
    {
        const char* Name;
        std::optional<std::string> Content; // nullopt: no file
        // The expected top-level limit only. A limit inside "session" does not count here.
        std::optional<std::uint32_t> Fps;
        SessionCheck Session;               // empty: no session expected
    };
    // Builds a check for one member from a pointer to it. The closure copies both arguments, so it
    // can be stored in the table. The value keeps its own type in the comparison, which is why the
    // rows write 1.45f: the double 1.45 would not equal the float.
    const auto Expect = [](auto Field, auto Value) -> SessionCheck {
        return [=](const al::AssetLibrarySessionState& S) { EXPECT_EQ(S.*Field, Value); };
    };
    using S = al::AssetLibrarySessionState;
    const auto Target = [](float X, float Y, float Z) -> SessionCheck {
        return [=](const S& State) {
            EXPECT_EQ(State.target[0], X);
            EXPECT_EQ(State.target[1], Y);
            EXPECT_EQ(State.target[2], Z);
        };
    };
    // Wraps the members in an otherwise empty file: the pitch row becomes {"session": {"pitch":
    // 2}}. With no top-level limit there, these rows all expect nullopt for Fps.
    const auto Session = [](const std::string& Members) { return R"({"session": {)" + Members + "}}"; };
    // The two limits follow different rules. At the top level a value outside 1 to 1000 is
    // refused, so 0 and 1001 give nullopt; in the session it is clamped, so 0 gives 1 and 5000
    // gives 1000. A session value of the wrong type falls back to its default, as 60.5 gives 120.
    // So does a number too large for a float: spacing 1e39 gives 1, not the upper bound 3, whereas
    // 5 does give 3. The instance count is cut to 32 bits first: 4294967297 is 2^32 + 1 and
    // becomes 1.
    const Case Cases[] = {
        {"no file", std::nullopt, std::nullopt, {}},
        {"empty file", "", std::nullopt, {}},
        {"array", "[]", std::nullopt, {}},
        {"not JSON", "fps_limit = 60", std::nullopt, {}},
        {"comment", "{/* c */ \"fps_limit\": 60}", std::nullopt, {}},
        {"trailing text", R"({"fps_limit": 90} and more)", 90, {}},
        {"fps 1000", R"({"fps_limit": 1000})", 1000, {}},
        {"fps 1", R"({"fps_limit": 1})", 1, {}},
        {"fps 0", R"({"fps_limit": 0})", std::nullopt, {}},
        {"fps 1001", R"({"fps_limit": 1001})", std::nullopt, {}},
        {"fps -5", R"({"fps_limit": -5})", std::nullopt, {}},
        {"fps 60.0", R"({"fps_limit": 60.0})", std::nullopt, {}},
        {"fps string", R"({"fps_limit": "60"})", std::nullopt, {}},
        {"fps beyond int64", R"({"fps_limit": 18446744073709551615})", std::nullopt, {}},
        {"session not object", R"({"session": [1]})", std::nullopt, {}},
        {"empty session", Session(""), std::nullopt,
         [&](const S& State) {
             // An empty object still counts as a session, with every checked member at its
             // default.
             EXPECT_EQ(State.fpsLimit, Default.fpsLimit);
             EXPECT_EQ(State.category, "All");
             EXPECT_EQ(State.yaw, 0.55f);
             EXPECT_TRUE(State.showGrid);
         }},
        {"session fps 0", Session(R"("fps_limit": 0)"), std::nullopt, Expect(&S::fpsLimit, 1u)},
        {"session fps 5000", Session(R"("fps_limit": 5000)"), std::nullopt, Expect(&S::fpsLimit, 1000u)},
        {"session fps 60.5", Session(R"("fps_limit": 60.5)"), std::nullopt, Expect(&S::fpsLimit, 120u)},
        {"instances low 32 bits", Session(R"("benchmark_instances": 4294967297)"), std::nullopt,
         Expect(&S::benchmarkInstances, 1u)},
        {"instances -1", Session(R"("benchmark_instances": -1)"), std::nullopt, Expect(&S::benchmarkInstances, 1u)},
        {"pitch 2", Session(R"("pitch": 2)"), std::nullopt, Expect(&S::pitch, 1.45f)},
        {"distance 0", Session(R"("distance": 0)"), std::nullopt, Expect(&S::distance, 0.001f)},
        {"yaw 5000", Session(R"("yaw": 5000)"), std::nullopt, Expect(&S::yaw, 1000.0f)},
        {"scroll -3", Session(R"("preview_scroll": -3)"), std::nullopt, Expect(&S::previewScroll, 0.0f)},
        {"spacing 5", Session(R"("benchmark_spacing": 5)"), std::nullopt, Expect(&S::benchmarkSpacing, 3.0f)},
        {"spacing true", Session(R"("benchmark_spacing": true)"), std::nullopt, Expect(&S::benchmarkSpacing, 1.0f)},
        {"spacing 1e39", Session(R"("benchmark_spacing": 1e39)"), std::nullopt, Expect(&S::benchmarkSpacing, 1.0f)},
        {"grid 0", Session(R"("show_grid": 0)"), std::nullopt, Expect(&S::showGrid, true)},
        {"grid false", Session(R"("show_grid": false)"), std::nullopt, Expect(&S::showGrid, false)},
        {"view mode 9", Session(R"("view_mode": 9)"), std::nullopt, Expect(&S::viewMode, 2)},
        {"lod -9", Session(R"("benchmark_lod": -9, "requested_lod": 7)"), std::nullopt,
         [](const S& State) {
             // The benchmark level may go down to -1, and the requested level stops at 6.
             EXPECT_EQ(State.benchmarkLod, -1);
             EXPECT_EQ(State.requestedLod, 6);
         }},
        {"interval 1", Session(R"("cinema_interval_seconds": 1)"), std::nullopt, Expect(&S::cinemaIntervalSeconds, 5u)},
        {"viewports 40", Session(R"("viewport_count": 40)"), std::nullopt, Expect(&S::viewportCount, 16u)},
        {"texts", Session(R"("selected_asset": 5, "category": "Props", "search": "tree")"), std::nullopt,
         [](const S& State) {
             // The number is dropped for the empty default without spoiling the texts beside it.
             EXPECT_EQ(State.selectedAssetPath, "");
             EXPECT_EQ(State.category, "Props");
             EXPECT_EQ(State.search, "tree");
         }},
        {"target of two", Session(R"("target": [1, 2])"), std::nullopt, Target(0, 0, 0)},
        {"target with a string", Session(R"("target": [1, "x", 3])"), std::nullopt, Target(1, 0, 3)},
        {"target clamped", Session(R"("target": [2e8, 0, -2e8])"), std::nullopt, Target(1e8f, 0, -1e8f)},
        {"target 1e39", Session(R"("target": [1e39, 1, 1])"), std::nullopt, Target(0, 1, 1)},
        {"target object", Session(R"("target": {"x": 1})"), std::nullopt, Target(0, 0, 0)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Clears the previous row's file, so that the row without content really meets a missing
        // one. Removing a file that is not there is no error.
        fs::remove(Path);
        if (C.Content)
            WriteFile(Path, *C.Content);
        EXPECT_EQ(al::LoadAssetLibraryFpsLimit(), C.Fps);
        const std::optional<al::AssetLibrarySessionState> Loaded = al::LoadAssetLibrarySessionState();
        // An empty function converts to false and stands for "no session". The ASSERT must come
        // before the call below, because calling an empty std::function throws.
        ASSERT_EQ(Loaded.has_value(), static_cast<bool>(C.Session));
        if (Loaded)
            C.Session(*Loaded);
        // No row holds additional roots, so even a file that is not an object must give an empty
        // list.
        EXPECT_TRUE(al::LoadAdditionalAssetRoots().empty());
    }
}

TEST_F(settings, ReadJsonFileErrorTexts)
{
    json Value;
    std::string Error;
    EXPECT_FALSE(al::ReadJsonFile(Path, Value, &Error));
    EXPECT_EQ(Error, "could not open " + Path);

    WriteFile(Path, "{oops");
    EXPECT_FALSE(al::ReadJsonFile(Path, Value, &Error));
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "<path>: ".
    EXPECT_EQ(Error.rfind(Path + ": ", 0), 0u) << Error;
    // The 2 is the length of ": ", so some parser text must follow the prefix.
    EXPECT_GT(Error.size(), Path.size() + 2);

    // A marker that shows success leaves the caller's error text alone. Reading stops after the
    // first complete value, so [2] is ignored and does not make the call fail.
    Error = "untouched";
    WriteFile(Path, "[1] [2]");
    EXPECT_TRUE(al::ReadJsonFile(Path, Value, &Error));
    EXPECT_EQ(Value, json::array({1}));
    EXPECT_EQ(Error, "untouched");
}

TEST_F(settings, FirstSaveCreatesTheFolderAndWritesOnlyItsOwnKeys)
{
    std::string Error = "untouched";
    ASSERT_TRUE(al::SaveAssetLibraryFpsLimit(90, &Error));
    EXPECT_EQ(Error, "untouched");
    // Compares bytes, not parsed JSON, so it also fixes the two-space indent, the sorted keys and
    // the final newline.
    EXPECT_EQ(ReadFile(Path), "{\n  \"fps_limit\": 90,\n  \"schema_version\": 1\n}\n");
    EXPECT_FALSE(fs::exists(Path + ".bad")) << "a missing file is not damaged";
}

TEST_F(settings, EverySaveKeepsForeignTopLevelKeysAndOnlyItsOwnSessionMembers)
{
    // Starts with a foreign key, a foreign session member and another schema version, to tell
    // apart what the saves merge and what they replace.
    WriteFile(Path, R"({"theme": {"dark": true}, "fps_limit": 30, "additional_roots": ["/r"],
                        "session": {"search": "old", "legacy": 1}, "schema_version": 7})");
    // The three saves run on the same file, so each has to carry over what the ones before it
    // left. The limit goes from 30 to 75 and then to 144 with the session.
    ASSERT_TRUE(al::SaveAssetLibraryFpsLimit(75));
    ASSERT_TRUE(al::SaveAdditionalAssetRoots({}));
    al::AssetLibrarySessionState State;
    State.fpsLimit = 144;
    ASSERT_TRUE(al::SaveAssetLibrarySessionState(State));

    const json File = Saved();
    EXPECT_EQ(File["theme"], json({{"dark", true}}));
    EXPECT_EQ(File["schema_version"], 1);
    EXPECT_EQ(File["additional_roots"], json::array()) << "an empty list stays present";
    EXPECT_EQ(File["fps_limit"], 144) << "the session's limit is also the top-level one";
    // The count includes "version". A member added to the saved session changes it.
    EXPECT_EQ(File["session"].size(), 28u); // with the window's saved width and height
    // The session object is replaced as a whole, unlike the top level, where "theme" survives.
    EXPECT_FALSE(File["session"].contains("legacy"));
    EXPECT_EQ(File["session"]["version"], 1);
    EXPECT_EQ(al::LoadAssetLibraryFpsLimit(), 144u);
}

TEST_F(settings, UnusableFileIsKeptAsBadAndReplacedByAFreshObject)
{
    struct Case
    {
        const char* Content;
        // True when the content does not begin with a complete JSON object.
        bool Damaged;
    };
    const Case Cases[] = {
        {"[]", true},
        {"{\"fps_limit\": ", true},
        {"\"just a string\"", true},
        {"{\"keep\": 1} trailing", false}, // an object: the save drops the trailing text
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Content);
        // Both names are cleared because copies from the row before would spoil the checks of this
        // one.
        fs::remove(Path + ".bad");
        fs::remove(Path + ".1.bad");
        // Occupies the first backup name, so the save has to move on to ".1.bad" instead of
        // overwriting it. The undamaged row gets no such file, since there the check is that
        // neither name appears.
        if (C.Damaged)
            WriteFile(Path + ".bad", "older damage");
        WriteFile(Path, C.Content);
        ASSERT_TRUE(al::SaveAssetLibraryFpsLimit(60));
        if (C.Damaged) {
            EXPECT_EQ(ReadFile(Path + ".bad"), "older damage") << "an older kept copy stays";
            EXPECT_EQ(ReadFile(Path + ".1.bad"), C.Content) << "the damaged file is kept beside it";
            EXPECT_EQ(Saved(), json({{"fps_limit", 60}, {"schema_version", 1}}));
        } else {
            EXPECT_FALSE(fs::exists(Path + ".bad"));
            EXPECT_FALSE(fs::exists(Path + ".1.bad"));
            // The key "keep" survives because the leading object was read and merged; only the
            // text after it is gone.
            EXPECT_EQ(Saved(), json({{"fps_limit", 60}, {"keep", 1}, {"schema_version", 1}}));
        }
    }
}

TEST_F(settings, SessionSaveNormalisesAndRoundTrips)
{
    // Most values here lie outside the range the save allows, so the file itself must show the
    // corrected ones, for example 30000 instances as 25000.
    al::AssetLibrarySessionState State;
    State.viewportCount = 0;
    State.cinemaIntervalSeconds = 2;
    State.benchmarkLod = -5;
    State.requestedLod = 9;
    State.viewMode = 7;
    State.previewScroll = -10;
    State.distance = 0;
    State.pitch = 2;
    State.fpsLimit = 0;
    State.benchmarkInstances = 30000;
    State.benchmarkSpacing = 0.5f;
    ASSERT_TRUE(al::SaveAssetLibrarySessionState(State));
    const json Session = Saved()["session"];
    EXPECT_EQ(Session["viewport_count"], 1);
    EXPECT_EQ(Session["cinema_interval_seconds"], 5);
    EXPECT_EQ(Session["benchmark_lod"], -1);
    EXPECT_EQ(Session["requested_lod"], 6);
    EXPECT_EQ(Session["view_mode"], 2);
    EXPECT_EQ(Session["preview_scroll"], 0.0);
    // The float is widened to double before it is written, and 0.001f widened is not the double
    // 0.001, so the expected value takes the same route.
    EXPECT_EQ(Session["distance"], static_cast<double>(0.001f));
    EXPECT_EQ(Session["pitch"], 2.0) << "pitch is written as it is";
    EXPECT_EQ(Session["fps_limit"], 1);
    // The top-level copy takes the corrected limit. A raw 0 there would be refused by
    // LoadAssetLibraryFpsLimit.
    EXPECT_EQ(Saved()["fps_limit"], 1);
    EXPECT_EQ(Session["benchmark_instances"], 25000);
    EXPECT_EQ(Session["benchmark_spacing"], 1.0);
    EXPECT_EQ(Session["yaw"], static_cast<double>(0.55f)) << "floats are widened, not rounded to 0.55";
    // Pitch is limited on loading instead: the file holds 2, and the loaded state 1.45.
    EXPECT_EQ(al::LoadAssetLibrarySessionState()->pitch, 1.45f);

    // These values are all within range, so they must come back unchanged; a changed one points to
    // a wrong clamp or a key that differs between save and load.
    al::AssetLibrarySessionState Custom;
    Custom.benchmarkMode = Custom.cinemaMode = Custom.autoRotate = Custom.compareMode = true;
    Custom.showGrid = Custom.showLighting = Custom.benchmarkAutoRotate = false;
    Custom.benchmarkFrustumCulling = Custom.benchmarkShowStats = false;
    Custom.benchmarkInstances = 77;
    Custom.benchmarkSpacing = 2.5f;
    Custom.benchmarkLod = 3;
    Custom.requestedLod = 0;
    Custom.viewMode = 1;
    Custom.fpsLimit = 240;
    Custom.cinemaIntervalSeconds = 45;
    Custom.viewportCount = 9;
    Custom.selectedAssetPath = "/m/ünïcode.glb";
    Custom.category = "Props";
    Custom.search = "tree";
    Custom.previewScroll = 12.25f;
    // Has no exact binary form, yet must return bit for bit: widening to double loses nothing, and
    // the JSON text keeps enough digits to restore it.
    Custom.yaw = -3.3f;
    Custom.pitch = -1.2f;
    Custom.distance = 17.5f;
    Custom.target[0] = 1.5f;
    Custom.target[1] = -2.25f;
    Custom.target[2] = 3.0f;
    ASSERT_TRUE(al::SaveAssetLibrarySessionState(Custom));
    // Here value() throws if no session was loaded, so the test fails instead of reading an empty
    // optional.
    const al::AssetLibrarySessionState Back = al::LoadAssetLibrarySessionState().value();
    EXPECT_EQ(json::parse(ReadFile(Path))["session"]["selected_asset"], "/m/ünïcode.glb") << "non-ASCII unescaped";
    EXPECT_NE(ReadFile(Path).find("ünïcode"), std::string::npos);
    EXPECT_EQ(Back.benchmarkMode, true);
    EXPECT_EQ(Back.cinemaMode, true);
    EXPECT_EQ(Back.autoRotate, true);
    EXPECT_EQ(Back.compareMode, true);
    EXPECT_EQ(Back.showGrid, false);
    EXPECT_EQ(Back.showLighting, false);
    EXPECT_EQ(Back.benchmarkAutoRotate, false);
    EXPECT_EQ(Back.benchmarkFrustumCulling, false);
    EXPECT_EQ(Back.benchmarkShowStats, false);
    EXPECT_EQ(Back.benchmarkInstances, 77u);
    EXPECT_EQ(Back.benchmarkSpacing, 2.5f);
    EXPECT_EQ(Back.benchmarkLod, 3);
    EXPECT_EQ(Back.requestedLod, 0);
    EXPECT_EQ(Back.viewMode, 1);
    EXPECT_EQ(Back.fpsLimit, 240u);
    EXPECT_EQ(Back.cinemaIntervalSeconds, 45u);
    EXPECT_EQ(Back.viewportCount, 9u);
    EXPECT_EQ(Back.selectedAssetPath, Custom.selectedAssetPath);
    EXPECT_EQ(Back.category, "Props");
    EXPECT_EQ(Back.search, "tree");
    EXPECT_EQ(Back.previewScroll, 12.25f);
    EXPECT_EQ(Back.yaw, -3.3f);
    EXPECT_EQ(Back.pitch, -1.2f);
    EXPECT_EQ(Back.distance, 17.5f);
    EXPECT_EQ(Back.target[0], 1.5f);
    EXPECT_EQ(Back.target[1], -2.25f);
    EXPECT_EQ(Back.target[2], 3.0f);
}

TEST_F(settings, AdditionalRootsAreCanonicalOnceInOrderOfFirstOccurrence)
{
    // Expected paths start from the canonical base, since the saved ones have their links
    // resolved, including any in the temporary folder's own path.
    const fs::path Base = fs::canonical(Root.Path());
    fs::create_directories(Base / "a");
    fs::create_directories(Base / "b");
    fs::create_directory_symlink(Base / "a", Base / "link");
    // Five entries shrink to two: the empty path is dropped, and the link, "a" and "b/../a" all
    // resolve to "a", which is kept once. As "b" comes first in the result, the list is not
    // sorted.
    ASSERT_TRUE(al::SaveAdditionalAssetRoots({Base / "b", fs::path(), Base / "link", Base / "a", Base / "b/../a"}));
    EXPECT_EQ(Saved()["additional_roots"], json::array({(Base / "b").string(), (Base / "a").string()}));

    // Loading cleans a hand-written list in the same way: the number, the empty string and null
    // are skipped, and "link/." resolves to "a".
    WriteFile(Path, R"({"additional_roots": [5, "", ")" + (Base / "link/.").string() + R"(", null]})");
    EXPECT_EQ(al::LoadAdditionalAssetRoots(), std::vector<fs::path>{Base / "a"});
}

TEST_F(settings, InvalidUtf8IsSavedWithReplacementCharacters)
{
    // The UTF-8 form of U+FFFD.
    const std::string Replacement = "\xEF\xBF\xBD";
    al::AssetLibrarySessionState State;
    // The literal is split because c and d are hex digits and would otherwise be read as part of
    // the \xFF escape.
    State.search = "ab\xFF" "cd";
    // C3 opens a two-byte sequence, but "(" cannot continue one. Only the C3 is replaced, and the
    // bracket stays.
    State.selectedAssetPath = "/m/\xC3(.glb";
    ASSERT_TRUE(al::SaveAssetLibrarySessionState(State));
    // This folder is never created, and neither is the one with the replaced name, so saving and
    // loading must both keep roots that do not exist.
    const fs::path BadRoot = fs::canonical(Root.Path()) / "r\xFEz";
    ASSERT_TRUE(al::SaveAdditionalAssetRoots({BadRoot}));

    // Read after the roots were saved, so it also shows that this second save kept the session.
    const al::AssetLibrarySessionState Back = al::LoadAssetLibrarySessionState().value();
    EXPECT_EQ(Back.search, "ab" + Replacement + "cd");
    EXPECT_EQ(Back.selectedAssetPath, "/m/" + Replacement + "(.glb");
    EXPECT_EQ(al::LoadAdditionalAssetRoots(),
              std::vector<fs::path>{fs::canonical(Root.Path()) / ("r" + Replacement + "z")});
}

TEST_F(settings, UncreatableFolderReportsTheSystemMessage)
{
    // A regular file stands where a folder is needed, so creating the folders below it must fail.
    WriteFile(Root / "file", "x");
    ScopedEnv UnderAFile("XDG_DATA_HOME", Root / "file/data");
    std::string Error;
    EXPECT_FALSE(al::SaveAssetLibraryFpsLimit(60, &Error));
    EXPECT_FALSE(Error.empty());
    // The library's own messages contain "could not", as in "could not open", so its absence tells
    // that the text came from the system.
    EXPECT_EQ(Error.find("could not"), std::string::npos) << Error;
}

TEST_F(settings, FailedWriteReportsAndLeavesThePreviousFileByteIdentical)
{
    // The line break after the comma differs from the layout a save writes, so even a rewrite of
    // the same values would show.
    const std::string Previous = "{\"fps_limit\": 30,\n\"theme\": \"kept as written\"}\n";
    WriteFile(Path, Previous);
    // The size limit and the ignored signal belong to a process, so a child takes them and the
    // test run stays unaffected.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // A file size limit far below the session's size makes the write itself fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // Sets the soft and the hard limit to 64 bytes. By default SIGXFSZ would end the child;
        // with the signal ignored, the oversized write returns an error that the save can report.
        const rlimit Limit = {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        al::AssetLibrarySessionState State;
        State.search.assign(4096, 's');
        std::string Error;
        // The child answers through its exit code alone, because a failed EXPECT in it would not
        // be counted in the parent. Leaving with _exit skips the fixture's destructors and the
        // exit handlers copied from the parent.
        const bool Saved = al::SaveAssetLibrarySessionState(State, &Error);
        ::_exit(!Saved && Error == "could not finish writing " + Path ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // The exit code below has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "the save must fail with \"could not finish writing <path>\"";
    EXPECT_EQ(ReadFile(Path), Previous);
    // The settings file must be the only entry in its folder: no partly written file and no ".bad"
    // copy may remain.
    for (const auto& Entry : fs::directory_iterator(fs::path(Path).parent_path()))
        EXPECT_EQ(Entry.path(), fs::path(Path)) << "left behind: " << Entry.path();
}

} // namespace
