// The asset program's command line: the parser over tables of arguments, the session that
// seeds it, the frame-rate limit's precedence, the help text against its golden copy, and, in
// child processes, that a bad command line prints one line and changes no environment variable.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "asset_library_main.h"
#include "child_process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using asset_library_test::EnvironmentSnapshot;
using asset_library_test::RunInChild;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;
using Args = std::vector<std::string>;

// Parses Arguments over the defaults; fails the test unless they parse.
AssetLibraryOptions Parsed(const Args& Arguments)
{
    // Starts from a fresh object on each call, so nothing carries over from an earlier parse in
    // the same test.
    AssetLibraryOptions Options;
    std::string Error;
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void. After a
    // failure the caller still gets the options as the parser left them, so its later checks may
    // fail as well.
    EXPECT_EQ(ParseAssetLibraryArguments(Arguments, Options, Error), AssetCommandLineResult::Run)
        << testing::PrintToString(Arguments) << ": " << Error;
    return Options;
}

// With no arguments the parser has nothing to write, so the values below are the struct's own
// defaults. Other tests build on them: a setting is best tested with a value that differs from its
// default.
TEST(cli, DefaultsWithoutArguments)
{
    const AssetLibraryOptions Options = Parsed({});
    EXPECT_TRUE(Options.initialPath.empty());
    EXPECT_TRUE(Options.roots.empty());
    EXPECT_EQ(Options.packID, "tarvik-root-assets");
    EXPECT_EQ(Options.gpuMode, AssetGpuMode::Auto);
    EXPECT_FALSE(HasAssetBatchJob(Options));
    // Tells a limit asked for on the command line from the default of 120, which the number alone
    // cannot do.
    EXPECT_FALSE(Options.fpsLimitExplicit);
    const AssetBenchmarkSettings& B = Options.benchmarkSettings;
    EXPECT_FALSE(B.enabled);
    EXPECT_EQ(B.instanceCount, 1000u);
    EXPECT_EQ(B.lod, AssetLODLevel::Auto);
    EXPECT_FLOAT_EQ(B.spacingScale, 1.5f);
    EXPECT_TRUE(B.autoRotate);
    EXPECT_TRUE(B.frustumCulling);
    EXPECT_TRUE(B.showStats);
    EXPECT_EQ(B.targetFps, 120u);
}

// Each row pairs a command line with its complete error text, compared for equality. Rewording a
// message in the parser therefore means changing its row here.
TEST(cli, BadCommandLinesGiveTheirLine)
{
    // The joined form reports the whole argument after this prefix, as in --gpu=NVIDIA, while the
    // separate form reports just the value, NVIDIA.
    const std::string Gpu = "Unknown GPU mode (use auto, intel, or nvidia): ";
    // A missing value and a bad value give different messages. An empty string counts as a value:
    // --fps-limit with "" is "Invalid FPS limit: ", ending in a space, whereas --fps-limit as the
    // last argument is "requires an FPS value".
    const std::vector<std::pair<Args, std::string>> Cases = {
        {{"--asset-path"}, "--asset-path requires a directory or GLB path"},
        {{"--asset-root"}, "--asset-root requires a directory or GLB path"},
        {{"--fps-limit"}, "--fps-limit requires an FPS value"},
        {{"--instances"}, "--instances requires a count"},
        {{"--benchmark-instances"}, "--benchmark-instances requires a count"},
        {{"--lod"}, "--lod requires Auto or a LOD number"},
        {{"--benchmark-lod"}, "--benchmark-lod requires Auto or a LOD number"},
        {{"--spacing"}, "--spacing requires a spacing scale"},
        {{"--benchmark-spacing"}, "--benchmark-spacing requires a spacing scale"},
        {{"--fps-limit", "60fps"}, "Invalid FPS limit: 60fps"},
        {{"--fps-limit", ""}, "Invalid FPS limit: "},
        {{"--fps-limit", "60 "}, "Invalid FPS limit: 60 "},
        {{"--fps-limit", "1.5"}, "Invalid FPS limit: 1.5"},
        {{"--fps-limit", "99999999999999999999"}, "Invalid FPS limit: 99999999999999999999"},
        {{"--instances", "ten"}, "Invalid benchmark instance count: ten"},
        {{"--instances", "0x10"}, "Invalid benchmark instance count: 0x10"},
        {{"--lod", "7"}, "Invalid benchmark LOD: 7"},
        {{"--lod", "lod"}, "Invalid benchmark LOD: lod"},
        {{"--lod", "-1"}, "Invalid benchmark LOD: -1"},
        {{"--lod", "LOD7"}, "Invalid benchmark LOD: LOD7"},
        {{"--lod", "Automatic"}, "Invalid benchmark LOD: Automatic"},
        {{"--spacing", "nan"}, "Invalid benchmark spacing: nan"},
        {{"--spacing", "inf"}, "Invalid benchmark spacing: inf"},
        {{"--spacing", "2x"}, "Invalid benchmark spacing: 2x"},
        {{"--spacing", ""}, "Invalid benchmark spacing: "},
        {{"--spacing", "1e999"}, "Invalid benchmark spacing: 1e999"},
        {{"--gpu=NVIDIA"}, Gpu + "--gpu=NVIDIA"},
        {{"--gpu=nvidia "}, Gpu + "--gpu=nvidia "},
        {{"--gpu="}, Gpu + "--gpu="},
        {{"--gpu", "NVIDIA"}, Gpu + "NVIDIA"},
        {{"--gpu", "--nvidia"}, Gpu + "--nvidia"},
        {{"--gpu"}, "--gpu requires auto, intel, or nvidia"},
        {{"--gpux"}, "Unknown option: --gpux"},
        {{"--NVIDIA"}, "Unknown option: --NVIDIA"},
        {{"-H"}, "Unknown option: -H"},
        {{"--bogus"}, "Unknown option: --bogus"},
        {{"assets/ship.glb"}, "Unknown option: assets/ship.glb"},
        {{"--dry-run=1"}, "Unknown option: --dry-run=1"},
        // Options whose value is not optional fall through when nothing follows.
        {{"--open"}, "Unknown option: --open"},
        {{"--organize-root"}, "Unknown option: --organize-root"},
        {{"--pack-output"}, "Unknown option: --pack-output"},
        {{"--pack-id"}, "Unknown option: --pack-id"},
        {{"--category"}, "Unknown option: --category"},
        {{"--generate-lod"}, "Unknown option: --generate-lod"},
        // The first error wins, also over a later --help.
        {{"--bogus", "-h"}, "Unknown option: --bogus"},
        {{"--nvidia", "--fps-limit", "x", "--bogus"}, "Invalid FPS limit: x"},
        {{"--generate-lods", "--lod", "9", "--help"}, "Invalid benchmark LOD: 9"},
        {{"--window-size"}, "--window-size requires WIDTHxHEIGHT"},
        {{"--window-size", "1280"}, "Invalid window size: 1280"},
        {{"--window-size", "1280x"}, "Invalid window size: 1280x"},
        {{"--window-size", "x800"}, "Invalid window size: x800"},
        {{"--window-size", "1280x800x2"}, "Invalid window size: 1280x800x2"},
        {{"--window-size", "-1280x800"}, "Invalid window size: -1280x800"},
        {{"--window-size", "1280 x 800"}, "Invalid window size: 1280 x 800"},
        {{"--window-size", "100x100"}, "Invalid window size: 100x100"},
        {{"--window-size", "99999x800"}, "Invalid window size: 99999x800"},
        {{"--window-size", "1280x800px"}, "Invalid window size: 1280x800px"},
        // Control bytes in a quoted argument are shown, so the error stays one plain line.
        {{"--fps-limit", "60\nrm"}, "Invalid FPS limit: 60\\x0Arm"},
        {{"--bogus\x1b[2J"}, "Unknown option: --bogus\\x1B[2J"},
    };
    for (const auto& [Arguments, Message] : Cases) {
        // New objects for each row: a message left over from the row before could otherwise
        // satisfy this one.
        AssetLibraryOptions Options;
        std::string Error;
        // Non-fatal, so one wrong row does not hide the rows after it.
        EXPECT_EQ(ParseAssetLibraryArguments(Arguments, Options, Error), AssetCommandLineResult::Error)
            << testing::PrintToString(Arguments);
        EXPECT_EQ(Error, Message) << testing::PrintToString(Arguments);
    }
}

// Order decides between help and error. Here -h comes before --bogus and gives Help, because the
// rest is not looked at; the table above has the two the other way round and expects Error.
TEST(cli, HelpStopsParsing)
{
    for (const Args& Arguments : {Args{"--help"}, Args{"-h"}, Args{"--nvidia", "--help"}, Args{"-h", "--bogus"}}) {
        AssetLibraryOptions Options;
        std::string Error;
        EXPECT_EQ(ParseAssetLibraryArguments(Arguments, Options, Error), AssetCommandLineResult::Help)
            << testing::PrintToString(Arguments);
    }
}

// Text that reads as a number but lies out of range is moved to the nearest bound, while text that
// is no such number is an error in the table above. The limit "5000" becomes 1000, but the
// twenty-digit one is rejected.
TEST(cli, NumbersAreClampedNotRejected)
{
    // The range is 1 to 1000. A leading plus sign or space is accepted; a trailing space is not,
    // as the "60 " row of the error table shows.
    const std::vector<std::pair<std::string, std::uint32_t>> Fps = {
        {"0", 1}, {"-5", 1}, {"5000", 1000}, {"60", 60}, {"+60", 60}, {" 60", 60}, {"1000", 1000}};
    for (const auto& [Text, Want] : Fps) {
        const AssetLibraryOptions Options = Parsed({"--fps-limit", Text});
        EXPECT_EQ(Options.benchmarkSettings.targetFps, Want) << Text;
        EXPECT_TRUE(Options.fpsLimitExplicit);
        EXPECT_FALSE(Options.benchmarkSettings.enabled) << "the limit alone is no benchmark";
    }
    // The range is 1 to 25000. The sign has to survive until the clamp: "-3" must give 1, whereas
    // a value wrapped to unsigned first would be huge and end up at 25000.
    const std::vector<std::pair<std::string, std::uint32_t>> Instances = {
        {"50", 50}, {"0", 1}, {"-3", 1}, {"99999", 25000}, {"25000", 25000}};
    for (const auto& [Text, Want] : Instances) {
        const AssetLibraryOptions Options = Parsed({"--benchmark-instances", Text});
        EXPECT_EQ(Options.benchmarkSettings.instanceCount, Want) << Text;
        // Naming a count switches the benchmark on, unlike the frame-rate limit above.
        EXPECT_TRUE(Options.benchmarkSettings.enabled);
    }
    // The range is 1.0 to 3.0, and exponent notation is read, so "1e0" is 1.0. The words nan and
    // inf are errors instead of being clamped.
    const std::vector<std::pair<std::string, float>> Spacing = {
        {"9", 3.0f}, {"0.5", 1.0f}, {"2.25", 2.25f}, {"1e0", 1.0f}, {"-4", 1.0f}};
    for (const auto& [Text, Want] : Spacing) {
        const AssetLibraryOptions Options = Parsed({"--spacing", Text});
        EXPECT_FLOAT_EQ(Options.benchmarkSettings.spacingScale, Want) << Text;
        EXPECT_TRUE(Options.benchmarkSettings.enabled);
    }
}

// A level is a number from 0 to 6, with or without a LOD prefix, or a form of auto. Levels are not
// clamped: 7 is an error, not level 6.
TEST(cli, BenchmarkLodSpellings)
{
    const std::vector<std::pair<std::string, AssetLODLevel>> Cases = {
        {"LOD3", AssetLODLevel::LOD3}, {"lod3", AssetLODLevel::LOD3}, {"3", AssetLODLevel::LOD3},
        {"+3", AssetLODLevel::LOD3},   {"Lod0", AssetLODLevel::LOD0}, {"6", AssetLODLevel::LOD6},
        {"A", AssetLODLevel::Auto},    {"AUTO", AssetLODLevel::Auto}, {"auto", AssetLODLevel::Auto},
        {"a", AssetLODLevel::Auto}};
    for (const auto& [Text, Want] : Cases) {
        // Level 2 is set first because Auto is also the default: without it, the Auto rows would
        // pass even if the second option were ignored. It shows too that --lod and --benchmark-lod
        // set the same field and that the later one wins.
        AssetLibraryOptions Options = Parsed({"--lod", "2", "--benchmark-lod", Text});
        EXPECT_EQ(Options.benchmarkSettings.lod, Want) << Text;
        EXPECT_TRUE(Options.benchmarkSettings.enabled);
    }
}

TEST(cli, GpuModeInEveryForm)
{
    // The last three rows give two GPU options, and the later one must win. Those that end in auto
    // begin with another mode, since auto is the default and would prove nothing alone.
    const std::vector<std::pair<Args, AssetGpuMode>> Cases = {
        {{"--nvidia"}, AssetGpuMode::Nvidia},
        {{"--discrete-gpu"}, AssetGpuMode::Nvidia},
        {{"--gpu=nvidia"}, AssetGpuMode::Nvidia},
        {{"--gpu", "nvidia"}, AssetGpuMode::Nvidia},
        {{"--intel"}, AssetGpuMode::Intel},
        {{"--integrated-gpu"}, AssetGpuMode::Intel},
        {{"--gpu=intel"}, AssetGpuMode::Intel},
        {{"--gpu", "intel"}, AssetGpuMode::Intel},
        {{"--nvidia", "--gpu=auto"}, AssetGpuMode::Auto},
        {{"--gpu", "nvidia", "--intel"}, AssetGpuMode::Intel},
        {{"--intel", "--gpu", "auto"}, AssetGpuMode::Auto},
    };
    for (const auto& [Arguments, Want] : Cases) {
        const AssetLibraryOptions Options = Parsed(Arguments);
        EXPECT_EQ(Options.gpuMode, Want) << testing::PrintToString(Arguments);
        // Choosing a GPU is a setting, not a job.
        EXPECT_FALSE(HasAssetBatchJob(Options));
    }
    // The separate form consumes its value: the word after it is no option of its own.
    EXPECT_TRUE(Parsed({"--gpu", "auto", "--generate-lods"}).generateLODs);
}

// Covers which flags amount to a batch job, which ones imply another flag, and which option fills
// which field.
TEST(cli, BatchAndBenchmarkFlags)
{
    // One flag sets two fields: regenerating implies generating, so a check of generateLODs sees
    // both requests.
    AssetLibraryOptions Options = Parsed({"--regenerate-lods"});
    EXPECT_TRUE(Options.regenerateLODs);
    EXPECT_TRUE(Options.generateLODs);
    EXPECT_TRUE(HasAssetBatchJob(Options));

    // Each of these is a job without help from any other option.
    for (const Args& Arguments : {Args{"--generate-lods"}, Args{"--clean-stale-lod-cache"},
                                  Args{"--generate-lod", "x.glb"}, Args{"--organize-root", "loose"}})
        EXPECT_TRUE(HasAssetBatchJob(Parsed(Arguments))) << testing::PrintToString(Arguments);
    // These only shape batch jobs; alone they start the viewer.
    for (const Args& Arguments : {Args{"--dry-run"}, Args{"--parallel"}, Args{"--dry-run", "--parallel"},
                                  Args{"--pack-output", "out", "--pack-id", "p", "--category", "c"}})
        EXPECT_FALSE(HasAssetBatchJob(Parsed(Arguments))) << testing::PrintToString(Arguments);

    // All the batch options that take a value are given together with three switches, so a value
    // stored in a neighbour's field would show up below.
    Options = Parsed({"--organize-root", "in", "--pack-output", "out", "--pack-id", "my-pack", "--category", "props",
                      "--dry-run", "--parallel", "--generate-lod", "one.glb", "--clean-stale-lod-cache"});
    EXPECT_EQ(Options.organizeRoot, "in");
    EXPECT_EQ(Options.packOutput, "out");
    EXPECT_EQ(Options.packID, "my-pack");
    EXPECT_EQ(Options.categoryOverride, "props");
    EXPECT_TRUE(Options.dryRun);
    EXPECT_TRUE(Options.parallelLODs);
    EXPECT_EQ(Options.singleLODPath, "one.glb");
    EXPECT_TRUE(Options.cleanStaleLODs);
    // The option --generate-lod takes a path and fills singleLODPath; the plural --generate-lods
    // takes none and sets this flag. The first must not set the second's field.
    EXPECT_FALSE(Options.generateLODs);

    // A value is taken whatever it looks like.
    Options = Parsed({"--pack-id", "--dry-run", "--open", "-odd.glb"});
    EXPECT_EQ(Options.packID, "--dry-run");
    // Still false, because the word was used up as the pack ID and never reached the parser as an
    // option.
    EXPECT_FALSE(Options.dryRun);
    EXPECT_EQ(Options.initialPath, "-odd.glb");

    // The culling and rotation switches turn the benchmark on as well as changing their own
    // setting.
    Options = Parsed({"--no-cull"});
    EXPECT_TRUE(Options.benchmarkSettings.enabled);
    EXPECT_FALSE(Options.benchmarkSettings.frustumCulling);
    Options = Parsed({"--benchmark-no-rotate"});
    EXPECT_TRUE(Options.benchmarkSettings.enabled);
    EXPECT_FALSE(Options.benchmarkSettings.autoRotate);
    // Of two opposite switches the later wins. Rotation is on by default, so it is switched off
    // first to let --auto-rotate have a visible effect.
    Options = Parsed({"--no-rotate", "--auto-rotate", "--benchmark-no-cull"});
    EXPECT_TRUE(Options.benchmarkSettings.autoRotate);
    EXPECT_FALSE(Options.benchmarkSettings.frustumCulling);
}

// The path after --benchmark is optional, so the parser has to look at the next word before taking
// it: --instances is left to be parsed as an option, ship.glb becomes the selection.
TEST(cli, BenchmarkTakesAPathOnlyWhenOneFollows)
{
    AssetLibraryOptions Options = Parsed({"--benchmark", "--instances", "50"});
    EXPECT_TRUE(Options.benchmarkSettings.enabled);
    EXPECT_TRUE(Options.initialPath.empty());
    // The count proves that --instances was read as an option and not swallowed as a path.
    EXPECT_EQ(Options.benchmarkSettings.instanceCount, 50u);

    Options = Parsed({"--benchmark", "ship.glb", "--dry-run"});
    EXPECT_EQ(Options.initialPath, "ship.glb");
    // Parsing continues after the path has been taken.
    EXPECT_TRUE(Options.dryRun);

    // At the end of the line there is nothing to look at, and that is no error here, in contrast
    // to --open.
    Options = Parsed({"--benchmark"});
    EXPECT_TRUE(Options.benchmarkSettings.enabled);
    EXPECT_TRUE(Options.initialPath.empty());
}

// Changes the working directory for one scope.
class ScopedCwd
{
public:
    // The old directory is stored in the initializer, before the body changes it. The working
    // directory belongs to the whole process, so two of these must not overlap on different
    // threads.
    explicit ScopedCwd(const fs::path& Directory) : Previous(fs::current_path()) { fs::current_path(Directory); }
    // Runs on any exit from the scope, a failed assertion included. In the test below this object
    // is declared after the temporary directory and so destroyed before it, which means the
    // process has left that directory by then.
    ~ScopedCwd() { fs::current_path(Previous); }

private:
    // An absolute path, as current_path() returns it, so going back does not depend on where the
    // process is now.
    fs::path Previous;
};

TEST(cli, AssetPathsAndSelection)
{
    // The parser looks at the file system here, so the files must exist, but four bytes of content
    // are enough since no model is loaded. They cover a lower-case and an upper-case suffix,
    // another file type and a symbolic link.
    TempDir Dir("tarvik-cli");
    fs::create_directories(Dir / "a");
    fs::create_directories(Dir / "b");
    WriteFile(Dir / "a/one.glb", "glTF");
    WriteFile(Dir / "b/TWO.GLB", "glTF");
    WriteFile(Dir / "b/notes.txt", "text");
    fs::create_symlink(Dir / "a/one.glb", Dir / "link.glb");

    // A GLB file scans its folder and becomes the selection; the second does not replace it.
    AssetLibraryOptions Options = Parsed({"--asset-path", Dir / "a/one.glb", "--asset-root", Dir / "b/TWO.GLB"});
    // Each file is replaced by its folder, in argument order. TWO.GLB yields b, so the suffix is
    // matched whatever its case.
    EXPECT_EQ(Options.roots, (std::vector<fs::path>{Dir / "a", Dir / "b"}));
    EXPECT_EQ(Options.initialPath, Dir / "a/one.glb");

    // A later --open does.
    Options = Parsed({"--asset-path", Dir / "a/one.glb", "--open", Dir / "b/TWO.GLB"});
    EXPECT_EQ(Options.initialPath, Dir / "b/TWO.GLB");

    // Directories, other files and missing paths are roots as given.
    Options = Parsed({"--asset-path", Dir / "a", "--asset-path", Dir / "b/notes.txt", "--asset-path", Dir / "gone.glb",
                      "--asset-path", Dir / "link.glb"});
    // The path gone.glb has the right suffix but does not exist, so it stays a root and selects
    // nothing; that leaves the selection free for link.glb. The link's root is the folder holding
    // the link, not folder a where its target lives.
    EXPECT_EQ(Options.roots, (std::vector<fs::path>{Dir / "a", Dir / "b/notes.txt", Dir / "gone.glb", Dir.Path()}));
    EXPECT_EQ(Options.initialPath, Dir / "link.glb");

    // A bare file name scans the working directory, not an empty root.
    ScopedCwd InDir(Dir / "a");
    // The name is looked up relative to the working directory. Without the change of directory the
    // file would be missing, and one.glb itself would be kept as the root.
    Options = Parsed({"--asset-path", "one.glb"});
    // The parent path of a bare name is empty, so the parser has to put "." in its place.
    EXPECT_EQ(Options.roots, (std::vector<fs::path>{"."}));
    EXPECT_EQ(Options.initialPath, "one.glb");
}

TEST(cli, SessionSeedsTheBenchmark)
{
    // Without a session the program's own default spacing of 1.5 stays.
    EXPECT_FLOAT_EQ(AssetLibraryOptionsFromSession(std::nullopt).benchmarkSettings.spacingScale, 1.5f);
    EXPECT_FALSE(AssetLibraryOptionsFromSession(std::nullopt).restoredSession);

    // Each field gets a value unlike the option's default, for example 77 against 1000 instances,
    // so a field that is not carried over fails its check.
    AssetLibrarySessionState Session;
    Session.benchmarkMode = true;
    Session.benchmarkSpacing = 2.0f;
    Session.benchmarkInstances = 77;
    Session.benchmarkAutoRotate = false;
    Session.benchmarkFrustumCulling = false;
    Session.benchmarkShowStats = false;
    Session.fpsLimit = 75;
    Session.benchmarkLod = 4;
    AssetLibraryOptions Options = AssetLibraryOptionsFromSession(Session);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(Options.restoredSession);
    EXPECT_EQ(Options.restoredSession->benchmarkInstances, 77u);
    const AssetBenchmarkSettings& B = Options.benchmarkSettings;
    EXPECT_TRUE(B.enabled);
    EXPECT_FLOAT_EQ(B.spacingScale, 2.0f);
    EXPECT_EQ(B.instanceCount, 77u);
    EXPECT_FALSE(B.autoRotate);
    EXPECT_FALSE(B.frustumCulling);
    EXPECT_FALSE(B.showStats);
    EXPECT_EQ(B.targetFps, 75u);
    EXPECT_EQ(B.lod, AssetLODLevel::LOD4);

    // In a session the level is a plain integer: 4 stands for LOD4 above, and -1 for Auto.
    Session.benchmarkLod = -1;
    EXPECT_EQ(AssetLibraryOptionsFromSession(Session).benchmarkSettings.lod, AssetLODLevel::Auto);
    // A default session carries the session's own spacing, 1.0.
    EXPECT_FLOAT_EQ(AssetLibraryOptionsFromSession(AssetLibrarySessionState{}).benchmarkSettings.spacingScale, 1.0f);

    // Command-line options apply over the session.
    std::string Error;
    // Options still holds the session's values, and the parser changes just what the arguments
    // name: the count goes from 77 to 5 and rotation comes back on, while culling stays off as the
    // session had it.
    ASSERT_EQ(ParseAssetLibraryArguments({"--instances", "5", "--auto-rotate"}, Options, Error),
              AssetCommandLineResult::Run);
    EXPECT_EQ(Options.benchmarkSettings.instanceCount, 5u);
    EXPECT_TRUE(Options.benchmarkSettings.autoRotate);
    EXPECT_FALSE(Options.benchmarkSettings.frustumCulling);
}

// The settings file in the private data directory this test program runs with.
class cli_settings : public testing::Test
{
protected:
    // Creates the folder but not the file, since a missing settings file is one of the cases
    // tested.
    void SetUp() override
    {
        Path = UserAssetLibraryConfigPath();
        fs::create_directories(Path.parent_path());
    }
    // Leaves no settings for the next test. Removing a file that does not exist is not an error
    // for fs::remove, so this also works when none was written.
    void TearDown() override { fs::remove(Path); }

    fs::path Path;
};

// The order, strongest first, is the command line, the file's top-level fps_limit, the limit in
// its session, then the default of 120.
TEST_F(cli_settings, FpsLimitPrecedence)
{
    // One start-up: what the settings file holds, what the command line says, and the limit that
    // must result.
    struct Case
    {
        const char* Settings; // nullptr: no file
        Args Arguments;
        std::uint32_t Want;
    };
    const Case Cases[] = {
        {nullptr, {}, 120},
        {nullptr, {"--fps-limit", "30"}, 30},
        {R"({"session": {"fps_limit": 75}})", {}, 75},
        {R"({"fps_limit": 90, "session": {"fps_limit": 75}})", {}, 90},
        {R"({"fps_limit": 90, "session": {"fps_limit": 75}})", {"--fps-limit", "30"}, 30},
        {R"({"fps_limit": 90})", {"--fps-limit", "0"}, 1},
        {R"({"fps_limit": 5000, "session": {"fps_limit": 75}})", {}, 75},
        {"{ damaged", {}, 120},
        {"{ damaged", {"--fps-limit", "45"}, 45},
    };
    for (const Case& C : Cases) {
        // The previous row may have written a file, and a row without settings depends on there
        // being none.
        fs::remove(Path);
        if (C.Settings)
            WriteFile(Path, C.Settings);
        AssetLibraryOptions Options;
        // An empty result means the program should carry on; help and errors return an exit code
        // instead.
        EXPECT_EQ(PrepareAssetLibraryRun(C.Arguments, Options), std::nullopt);
        EXPECT_EQ(Options.benchmarkSettings.targetFps, C.Want)
            << (C.Settings ? C.Settings : "(no file)") << " " << testing::PrintToString(C.Arguments);
    }
}

// Follows saved values all the way from the file through the session into the options, with one
// command-line switch applied on top.
TEST_F(cli_settings, SavedSessionIsRestored)
{
    WriteFile(Path, R"({"session": {"benchmark_mode": true, "benchmark_instances": 321, "benchmark_lod": 2}})");
    AssetLibraryOptions Options;
    ASSERT_EQ(PrepareAssetLibraryRun({"--no-cull"}, Options), std::nullopt);
    ASSERT_TRUE(Options.restoredSession);
    EXPECT_EQ(Options.restoredSession->benchmarkInstances, 321u);
    EXPECT_TRUE(Options.benchmarkSettings.enabled);
    EXPECT_EQ(Options.benchmarkSettings.instanceCount, 321u);
    EXPECT_EQ(Options.benchmarkSettings.lod, AssetLODLevel::LOD2);
    EXPECT_FALSE(Options.benchmarkSettings.frustumCulling);
}

TEST(cli, HelpTextMatchesGoldenCopy)
{
    const std::string Golden = ReadFile(tarvik_test::SourcePath("tests/asset_library/golden/help.txt"));
    // Stops here if the golden copy could not be read, before its text is compared.
    ASSERT_FALSE(Golden.empty());
    EXPECT_EQ(AssetLibraryHelpText(), Golden);
    // Adding or removing a help line means updating this count along with the golden file.
    EXPECT_EQ(std::count(Golden.begin(), Golden.end(), '\n'), 25);

    for (const Args& Arguments : {Args{"--help"}, Args{"--gpu=nvidia", "-h"}}) {
        // Run in a child because the help goes to standard output, which the child has redirected
        // to a file that can be read back.
        const auto Result = RunInChild([&] {
            AssetLibraryOptions Options;
            // The code 99 stands for "start-up would have continued", so that outcome cannot be
            // mistaken for the 0 that help returns.
            return PrepareAssetLibraryRun(Arguments, Options).value_or(99);
        });
        EXPECT_EQ(Result.status, 0);
        EXPECT_EQ(Result.out, Golden);
        // Help ends start-up before the GPU selection says anything.
        EXPECT_EQ(Result.err, "");
    }
}

// A bad command line prints its one line, exits 2 and leaves the environment exactly as it
// was, even when a GPU option came before the error.
TEST(cli, ErrorChangesNoEnvironment)
{
    TempDir Dir("tarvik-cli-env");
    // Each row has at least one valid GPU option before the mistake, so a mode applied during
    // parsing would already have altered the environment.
    const std::vector<std::pair<Args, std::string>> Cases = {
        {{"--nvidia", "--bogus"}, "Unknown option: --bogus\n"},
        {{"--gpu=nvidia", "--fps-limit", "60fps"}, "Invalid FPS limit: 60fps\n"},
        {{"--intel", "--lod", "9", "--generate-lods"}, "Invalid benchmark LOD: 9\n"},
        {{"--gpu", "nvidia", "--gpu=NVIDIA"}, "Unknown GPU mode (use auto, intel, or nvidia): --gpu=NVIDIA\n"},
        {{"--nvidia", "--generate-lods", "--open"}, "Unknown option: --open\n"},
    };
    for (const auto& [Arguments, Line] : Cases) {
        // The child's verdict travels through a file: its memory is a copy this process cannot
        // see, and its standard output has to stay empty for the check below.
        const std::string Report = Dir / "same.txt";
        // Otherwise a "same" from the previous row would pass for a child that ended before
        // writing its own.
        fs::remove(Report);
        const auto Result = RunInChild([&] {
            // A Wayland session with an X display: the NVIDIA mode would change the most here.
            ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
            ::setenv("DISPLAY", ":5", 1);
            ::unsetenv("SDL_VIDEODRIVER");
            ::setenv("__NV_PRIME_RENDER_OFFLOAD", "0", 1);
            // Taken after the variables above are set, so those changes do not count as a
            // difference.
            const std::vector<std::string> Before = EnvironmentSnapshot();
            AssetLibraryOptions Options;
            // The result is kept and returned last, because the comparison has to be made in the
            // child, the one process whose environment could have changed.
            const std::optional<int> Exit = PrepareAssetLibraryRun(Arguments, Options);
            WriteFile(Report, EnvironmentSnapshot() == Before ? "same" : "changed");
            return Exit.value_or(99);
        });
        EXPECT_EQ(Result.status, 2) << testing::PrintToString(Arguments);
        EXPECT_EQ(Result.err, Line);
        EXPECT_EQ(Result.out, "");
        EXPECT_EQ(ReadFile(Report), "same") << testing::PrintToString(Arguments);
    }

    // The same options without the error do change it: the check above can see a change.
    const std::string Report = Dir / "same.txt";
    const auto Result = RunInChild([&] {
        ::unsetenv("__NV_PRIME_RENDER_OFFLOAD");
        // The offload variable is removed before this snapshot, so if it is present afterwards,
        // the call below has set it.
        const std::vector<std::string> Before = EnvironmentSnapshot();
        AssetLibraryOptions Options;
        const std::optional<int> Exit = PrepareAssetLibraryRun({"--nvidia"}, Options);
        // Null when the variable is not set; the report then gets an empty string in its place, as
        // a std::string must not be built from null.
        const char* Offload = std::getenv("__NV_PRIME_RENDER_OFFLOAD");
        WriteFile(Report, EnvironmentSnapshot() == Before ? "same" : std::string("changed ") + (Offload ? Offload : ""));
        // Continuing is the expected outcome here, so an empty result maps to 0 and not to 99.
        return Exit.value_or(0);
    });
    EXPECT_EQ(Result.status, 0);
    EXPECT_EQ(ReadFile(Report), "changed 1");
    // Searches for the sentence instead of comparing the whole output, so other messages may stand
    // beside it.
    EXPECT_NE(Result.err.find("NVIDIA PRIME render offload requested."), std::string::npos) << Result.err;
}

} // namespace
