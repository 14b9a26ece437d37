// The built tarvik_asset_library as a command-line tool, run as a child process without any
// display (DISPLAY and WAYLAND_DISPLAY unset) over copies of Debian's assimp-testmodels
// samples: LOD generation serial and parallel, failures and their counting, missing roots,
// stale-cache cleanup limited to the given roots, pack organisation, and bad command lines.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "child_process.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using asset_library_test::ChildResult;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

const fs::path kModels = "/usr/share/assimp/models";
const fs::path kEngine = kModels / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
const fs::path kBox = kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
const fs::path kBoxGltf1 = kModels / "glTF/BoxTextured-glTF-Binary/BoxTextured.glb";

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Out;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        Out.push_back(Line);
    return Out;
}

std::vector<std::string> LinesStartingWith(const std::string& Text, const std::string& Prefix)
{
    std::vector<std::string> Out;
    for (const std::string& Line : Lines(Text))
        if (Line.rfind(Prefix, 0) == 0)
            Out.push_back(Line);
    return Out;
}

// A path as the program prints it.
std::string Q(const fs::path& Path)
{
    std::string Text = "\"";
    return Text.append(Path.string()).append("\"");
}

std::string Summary(int Scanned, int Current, int Generated, int Failed)
{
    return "LOD summary: scanned " + std::to_string(Scanned) + ", current " + std::to_string(Current) +
           ", generated " + std::to_string(Generated) + ", failed " + std::to_string(Failed);
}

// The cores this thread may run on, which a child started from it inherits.
cpu_set_t OwnCores()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    EXPECT_EQ(::sched_getaffinity(0, sizeof(Set), &Set), 0);
    return Set;
}

// Narrows this thread to the first Count of its cores for its lifetime.
class FewerCores
{
public:
    explicit FewerCores(int Count) : saved(OwnCores())
    {
        cpu_set_t Fewer;
        CPU_ZERO(&Fewer);
        for (int Cpu = 0; Cpu < CPU_SETSIZE && CPU_COUNT(&Fewer) < Count; ++Cpu)
            if (CPU_ISSET(Cpu, &saved))
                CPU_SET(Cpu, &Fewer);
        kept = CPU_COUNT(&Fewer);
        EXPECT_EQ(::sched_setaffinity(0, sizeof(Fewer), &Fewer), 0);
    }
    ~FewerCores() { ::sched_setaffinity(0, sizeof(saved), &saved); }
    int Kept() const { return kept; }

private:
    cpu_set_t saved;
    int kept = 0;
};

bool Contains(const std::vector<std::string>& Lines, const std::string& Line)
{
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

std::string Show(const ChildResult& Result)
{
    return "exit " + std::to_string(Result.status) + "\n--- stdout\n" + Result.out + "--- stderr\n" + Result.err;
}

class batch_e2e : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const fs::path& Sample : {kEngine, kBox, kBoxGltf1})
            ASSERT_TRUE(fs::is_regular_file(Sample)) << "missing sample (assimp-testmodels): " << Sample;
        Base = fs::canonical(Dir.Path());
        G = Base / "G";
        fs::create_directories(G);
        fs::copy_file(kEngine, G / "2CylinderEngine.glb");
        fs::copy_file(kBox, G / "BoxTextured.glb");
    }

    // The program with HOME and the XDG folders inside this test's folder and no display.
    ChildResult Run(const std::vector<std::string>& Arguments) const
    {
        const std::string Home = (Base / "home").string();
        return asset_library_test::RunProgram(tarvik_test::BuildPath("asset_library"), Arguments,
                                              asset_library_test::EnvironmentWith({
                                                  {"HOME", Home},
                                                  {"XDG_DATA_HOME", Home + "/.local/share"},
                                                  {"XDG_CACHE_HOME", Home + "/.cache"},
                                                  {"XDG_CONFIG_HOME", Home + "/.config"},
                                                  {"XDG_STATE_HOME", Home + "/.local/state"},
                                                  {"DISPLAY", std::nullopt},
                                                  {"WAYLAND_DISPLAY", std::nullopt},
                                                  {"SDL_VIDEODRIVER", std::nullopt},
                                              }));
    }

    fs::path CacheRoot() const { return Base / "home/.cache/tarvik/assets/lod"; }

    // The cache directories below the LOD cache root.
    std::set<fs::path> CacheDirectories() const
    {
        std::set<fs::path> Out;
        std::error_code Code;
        for (const fs::directory_entry& Entry : fs::directory_iterator(CacheRoot(), Code))
            if (Entry.is_directory())
                Out.insert(Entry.path());
        return Out;
    }

    // Checks one successful generation report per model in Models ("Generated LOD cache" or,
    // when Valid, "LOD cache valid"), each followed by its seven levels.
    void ExpectReports(const std::string& Out, const std::vector<fs::path>& Models, bool Valid) const
    {
        const std::regex Head(std::string(Valid ? "LOD cache valid " : "Generated LOD cache ") + "\"(.*)\" \\([0-9]+ ms\\)");
        const std::regex Level("  LOD([0-9]): [0-9]+ triangles, [0-9]+ vertices");
        const std::vector<std::string> All = Lines(Out);
        std::multiset<std::string> Seen;
        for (std::size_t Index = 0; Index < All.size(); ++Index) {
            std::smatch Match;
            if (!std::regex_match(All[Index], Match, Head))
                continue;
            Seen.insert(Match[1]);
            for (int K = 0; K < 7; ++K) {
                ASSERT_LT(Index + 1 + std::size_t(K), All.size()) << Out;
                std::smatch LevelMatch;
                const std::string& Line = All[Index + 1 + std::size_t(K)];
                ASSERT_TRUE(std::regex_match(Line, LevelMatch, Level)) << Line;
                EXPECT_EQ(LevelMatch[1], std::to_string(K));
            }
        }
        std::multiset<std::string> Want;
        for (const fs::path& Model : Models)
            Want.insert(Model.string());
        EXPECT_EQ(Seen, Want) << Out;
    }

    TempDir Dir{"tarvik-batch"};
    fs::path Base, G;
};

TEST_F(batch_e2e, GenerationDryRunChangesNothing)
{
    const ChildResult Result = Run({"--asset-path", G.string(), "--generate-lods", "--dry-run"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    const std::vector<std::string> Out = Lines(Result.out);
    EXPECT_EQ(Out, (std::vector<std::string>{"would generate LOD cache for " + Q(G / "2CylinderEngine.glb"),
                                             "would generate LOD cache for " + Q(G / "BoxTextured.glb"),
                                             Summary(2, 0, 0, 0)}));
    EXPECT_EQ(Result.err, "");
    EXPECT_TRUE(CacheDirectories().empty());

    const ChildResult Again = Run({"--asset-path", G.string(), "--regenerate-lods", "--dry-run"});
    EXPECT_TRUE(Contains(Lines(Again.out), "would generate LOD cache for " + Q(G / "BoxTextured.glb") + " (regenerate)"))
        << Show(Again);
    EXPECT_TRUE(CacheDirectories().empty());
}

TEST_F(batch_e2e, GenerationSerialCurrentAndParallel)
{
    const std::vector<fs::path> Models{G / "2CylinderEngine.glb", G / "BoxTextured.glb"};
    ChildResult Result = Run({"--asset-path", G.string(), "--generate-lods"});
    ASSERT_EQ(Result.status, 0) << Show(Result);
    ExpectReports(Result.out, Models, false);
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 0, 2, 0))) << Result.out;
    EXPECT_EQ(CacheDirectories().size(), 2u);

    Result = Run({"--asset-path", G.string(), "--generate-lods"});
    ASSERT_EQ(Result.status, 0) << Show(Result);
    ExpectReports(Result.out, Models, true);
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 2, 0, 0))) << Result.out;

    // One worker per core the program may run on, however many the machine has.
    int Workers = 0;
    {
        const FewerCores Two(2);
        Workers = Two.Kept();
        Result = Run({"--asset-path", G.string(), "--regenerate-lods", "--parallel"});
    }
    ASSERT_EQ(Result.status, 0) << Show(Result);
    EXPECT_TRUE(Contains(Lines(Result.out), "LOD parallel mode: " + std::to_string(Workers) + " CPU workers for 2 assets"))
        << Result.out;
    ExpectReports(Result.out, Models, false);
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 0, 2, 0))) << Result.out;

    // In parallel mode a current cache is counted without a report and nothing is queued.
    Result = Run({"--asset-path", G.string(), "--generate-lods", "--parallel"});
    ASSERT_EQ(Result.status, 0) << Show(Result);
    EXPECT_EQ(Lines(Result.out), std::vector<std::string>{Summary(2, 2, 0, 0)});
    EXPECT_EQ(CacheDirectories().size(), 2u);
}

TEST_F(batch_e2e, BrokenModelsAreCountedFailures)
{
    const fs::path X = Base / "X";
    fs::create_directories(X);
    fs::copy_file(kBoxGltf1, X / "BoxTextured.glb");
    const std::string Engine = ReadFile(kEngine.string());
    WriteFile((X / "Truncated.glb").string(), Engine.substr(0, Engine.size() / 2));

    ChildResult Result = Run({"--asset-path", X.string(), "--generate-lods"});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    const std::vector<std::string> Failed = LinesStartingWith(Result.err, "LOD generation failed for ");
    ASSERT_EQ(Failed.size(), 2u) << Result.err;
    EXPECT_EQ(Failed[0].rfind("LOD generation failed for " + Q(X / "BoxTextured.glb") + ": ", 0), 0u) << Failed[0];
    EXPECT_EQ(Failed[1].rfind("LOD generation failed for " + Q(X / "Truncated.glb") + ": ", 0), 0u) << Failed[1];
    for (const std::string& Line : Failed)
        EXPECT_GT(Line.size(), Line.find(": ") + 2) << "no reason: " << Line;
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 0, 0, 2))) << Result.out;

    Result = Run({"--generate-lod", (X / "Truncated.glb").string()});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    EXPECT_EQ(LinesStartingWith(Result.err, "LOD generation failed for ").size(), 1u) << Result.err;
    EXPECT_EQ(Lines(Result.out), std::vector<std::string>{Summary(1, 0, 0, 1)});

    // A model that is not there: the generator's report says so.
    Result = Run({"--generate-lod", (X / "gone.glb").string()});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    EXPECT_EQ(LinesStartingWith(Result.err, "LOD generation failed for " + Q(X / "gone.glb")).size(), 1u) << Result.err;
}

// A one-triangle model whose base colour is an embedded image of each raster format the image
// library reads: LOD generation loads it (its texture with it) and succeeds.
TEST_F(batch_e2e, ModelsWithTexturesOfEveryRasterFormatGenerate)
{
    for (const auto& [Format, Encoded] : tarvik_test::EncodeEveryWrittenFormat(2, 2, tarvik_test::kCheckerRGBA)) {
        SCOPED_TRACE(Format);
        const fs::path Model = Base / ("Textured_" + Format + ".glb");
        WriteFile(Model.string(), tarvik_test::BuildTexturedTriangleGLB(Encoded, "image/" + Format));

        const ChildResult Result = Run({"--generate-lod", Model.string()});
        EXPECT_EQ(Result.status, 0) << Show(Result);
        EXPECT_TRUE(LinesStartingWith(Result.err, "LOD generation failed for ").empty()) << Result.err;
        EXPECT_EQ(LinesStartingWith(Result.out, "Generated LOD cache " + Q(Model) + " (").size(), 1u) << Show(Result);
        EXPECT_TRUE(Contains(Lines(Result.out), Summary(1, 0, 1, 0))) << Show(Result);
    }
}

TEST_F(batch_e2e, UnwritableCacheAndDamagedSettings)
{
    // A damaged settings file is read as absent and never stops a batch.
    fs::create_directories(Base / "home/.local/share/tarvik");
    WriteFile((Base / "home/.local/share/tarvik/asset-library.json").string(), "{ \"session\": [1, ");
    ChildResult Result = Run({"--asset-path", G.string(), "--generate-lods", "--dry-run"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 0, 0, 0))) << Result.out;

    // The cache root cannot be created: a counted failure, not a crash or a silent success.
    fs::create_directories(CacheRoot().parent_path());
    WriteFile(CacheRoot().string(), "not a directory");
    Result = Run({"--generate-lod", (G / "BoxTextured.glb").string()});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    EXPECT_EQ(LinesStartingWith(Result.err, "LOD generation failed for " + Q(G / "BoxTextured.glb") + ": ").size(), 1u)
        << Result.err;
    EXPECT_EQ(Lines(Result.out), std::vector<std::string>{Summary(1, 0, 0, 1)});
}

TEST_F(batch_e2e, MissingRootsFail)
{
    const fs::path Missing = Base / "missing";
    ChildResult Result = Run({"--asset-path", G.string(), "--asset-path", Missing.string(), "--generate-lods"});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    EXPECT_TRUE(Contains(Lines(Result.err), "Asset root not found: " + Q(Missing))) << Result.err;
    // The roots that are there are still processed.
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 0, 2, 0))) << Result.out;
    const std::set<fs::path> Caches = CacheDirectories();
    ASSERT_EQ(Caches.size(), 2u);

    // One cache becomes stale; a cleanup naming a missing root removes nothing.
    fs::remove(G / "BoxTextured.glb");
    Result = Run({"--asset-path", G.string(), "--asset-path", Missing.string(), "--clean-stale-lod-cache"});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    const std::vector<std::string> Failed = LinesStartingWith(Result.err, "Stale LOD cache cleanup failed: ");
    ASSERT_EQ(Failed.size(), 1u) << Result.err;
    EXPECT_NE(Failed[0].find(Missing.string()), std::string::npos) << Failed[0];
    EXPECT_EQ(CacheDirectories(), Caches);
}

TEST_F(batch_e2e, OverlappingRootsInParallelKeepEachModelOnce)
{
    fs::create_directories(G / "sub");
    fs::copy_file(kBox, G / "sub/Crate.glb");
    const ChildResult Result = Run({"--asset-path", G.string(), "--asset-path", (G / "sub").string(), "--asset-path",
                                    G.string() + "/./sub/..", "--generate-lods", "--parallel"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    EXPECT_EQ(Result.err.find("could not be queued"), std::string::npos) << Result.err;
    ExpectReports(Result.out, {G / "2CylinderEngine.glb", G / "BoxTextured.glb", G / "sub/Crate.glb"}, false);
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(3, 0, 3, 0))) << Result.out;
    cpu_set_t Cores = OwnCores();
    const int Workers = std::max(1, CPU_COUNT(&Cores));
    EXPECT_TRUE(Contains(Lines(Result.out), "LOD parallel mode: " + std::to_string(Workers) + " CPU workers for 3 assets"))
        << Result.out;
}

TEST_F(batch_e2e, CleanupStaysInsideTheGivenRoots)
{
    const fs::path H = Base / "H";
    fs::create_directories(H);
    fs::copy_file(kBox, H / "Crate.glb");
    ChildResult Result = Run({"--asset-path", G.string(), "--asset-path", H.string(), "--generate-lods"});
    ASSERT_EQ(Result.status, 0) << Show(Result);
    const std::set<fs::path> Before = CacheDirectories();
    ASSERT_EQ(Before.size(), 3u);
    // The cache that belongs to the model about to go: the one whose manifest names it.
    fs::path Stale;
    for (const fs::path& Cache : Before)
        if (ReadFile((Cache / "manifest.json").string()).find((G / "BoxTextured.glb").string()) != std::string::npos)
            Stale = Cache;
    ASSERT_FALSE(Stale.empty());
    fs::remove(G / "BoxTextured.glb");

    Result = Run({"--asset-path", G.string(), "--clean-stale-lod-cache", "--dry-run"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    EXPECT_EQ(Lines(Result.out), (std::vector<std::string>{"dry-run: stale LOD cache inspection requested",
                                                           "would remove stale LOD cache " + Q(Stale) + " for " +
                                                               Q(G / "BoxTextured.glb")}));
    EXPECT_EQ(CacheDirectories(), Before);

    Result = Run({"--asset-path", G.string(), "--clean-stale-lod-cache"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    EXPECT_EQ(Lines(Result.out), std::vector<std::string>{"Removed 1 stale LOD cache entry"});
    std::set<fs::path> After = Before;
    After.erase(Stale);
    // H's cache stays although H was not named.
    EXPECT_EQ(CacheDirectories(), After);

    Result = Run({"--asset-path", G.string(), "--clean-stale-lod-cache"});
    EXPECT_EQ(Lines(Result.out), std::vector<std::string>{"Removed 0 stale LOD cache entries"});
    EXPECT_EQ(CacheDirectories(), After);
}

TEST_F(batch_e2e, OrganisationMovesLooseModelsAndGeneratesTheirCaches)
{
    const fs::path Loose = Base / "loose", Pack = Base / "pack";
    fs::create_directories(Loose);
    fs::copy_file(kBox, Loose / "wooden_crate.glb");
    fs::copy_file(kBox, Loose / "oak_tree.glb");
    const std::regex Move("would move \"(.*)\" -> \"(.*)\" \\[([^,\\]]+)\\]");

    ChildResult Result = Run({"--organize-root", Loose.string(), "--pack-output", Pack.string(), "--dry-run"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    std::vector<std::string> Out = Lines(Result.out);
    ASSERT_EQ(Out.size(), 3u) << Result.out;
    std::set<std::string> Sources;
    std::vector<std::pair<fs::path, fs::path>> Moves;
    for (int Index = 0; Index < 2; ++Index) {
        std::smatch Match;
        ASSERT_TRUE(std::regex_match(Out[std::size_t(Index)], Match, Move)) << Out[std::size_t(Index)];
        Sources.insert(Match[1]);
        const fs::path Destination = Match[2].str();
        EXPECT_EQ(Destination, Pack / "models" / Match[3].str() / fs::path(Match[1].str()).filename());
        Moves.emplace_back(Match[1].str(), Destination);
    }
    EXPECT_EQ(Sources, (std::set<std::string>{(Loose / "wooden_crate.glb").string(), (Loose / "oak_tree.glb").string()}));
    EXPECT_EQ(Out[2], "Would organize 2 GLB assets into " + Q(Pack));
    for (const auto& [Source, Destination] : Moves) {
        EXPECT_TRUE(fs::exists(Source));
        EXPECT_FALSE(fs::exists(Destination));
    }
    EXPECT_TRUE(CacheDirectories().empty());

    // An override names the category used and the one proposed.
    Result = Run({"--organize-root", Loose.string(), "--pack-output", Pack.string(), "--dry-run", "--category", "props"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    const fs::path Proposed = Moves[0].second.parent_path().filename();
    EXPECT_TRUE(Contains(Lines(Result.out), "would move " + Q(Moves[0].first) + " -> " +
                                                Q(Pack / "models/props" / Moves[0].first.filename()) +
                                                " [props, proposed " + Proposed.string() + "]"))
        << Result.out;
    EXPECT_FALSE(fs::exists(Pack / "models"));

    Result = Run({"--organize-root", Loose.string(), "--pack-output", Pack.string()});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    Out = Lines(Result.out);
    for (const auto& [Source, Destination] : Moves) {
        EXPECT_FALSE(fs::exists(Source));
        EXPECT_TRUE(fs::is_regular_file(Destination));
        EXPECT_EQ(std::count_if(Out.begin(), Out.end(),
                                [&, &S = Source, &D = Destination](const std::string& Line) {
                                    return Line.rfind("moved " + Q(S) + " -> " + Q(D) + " [", 0) == 0;
                                }),
                  1)
            << Result.out;
    }
    EXPECT_TRUE(Contains(Out, "Organized 2 GLB assets into " + Q(Pack))) << Result.out;
    ExpectReports(Result.out, {Moves[0].second, Moves[1].second}, false);
    EXPECT_TRUE(Contains(Out, Summary(2, 0, 2, 0))) << Result.out;
    EXPECT_TRUE(fs::is_regular_file(Pack / "manifest.json"));

    // Nothing left to organise: the count 0 and an empty follow-up.
    Result = Run({"--organize-root", Loose.string(), "--pack-output", Pack.string()});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    EXPECT_EQ(Lines(Result.out),
              (std::vector<std::string>{"Organized 0 GLB assets into " + Q(Pack), Summary(0, 0, 0, 0)}));

    Result = Run({"--organize-root", (Base / "nowhere").string(), "--pack-output", Pack.string()});
    EXPECT_EQ(Result.status, 1) << Show(Result);
    EXPECT_EQ(Result.err.rfind("Asset organization failed: ", 0), 0u) << Result.err;
    EXPECT_EQ(Result.out, "");
}

TEST_F(batch_e2e, BadCommandLinesAndHelp)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--bogus"}, "Unknown option: --bogus"},
        {{"--fps-limit", "60fps"}, "Invalid FPS limit: 60fps"},
        {{"--generate-lods", "--open"}, "Unknown option: --open"},
        {{"--gpu=NVIDIA"}, "Unknown GPU mode (use auto, intel, or nvidia): --gpu=NVIDIA"},
        {{"--asset-path", G.string(), "--generate-lods", "--gpu"}, "--gpu requires auto, intel, or nvidia"},
    };
    for (const auto& [Arguments, Line] : Cases) {
        const ChildResult Result = Run(Arguments);
        EXPECT_EQ(Result.status, 2) << Show(Result);
        EXPECT_EQ(Result.err, Line + "\n");
        EXPECT_EQ(Result.out, "");
    }
    EXPECT_TRUE(CacheDirectories().empty());

    const ChildResult Help = Run({"--help"});
    EXPECT_EQ(Help.status, 0);
    EXPECT_EQ(Help.out, ReadFile(tarvik_test::SourcePath("tests/asset_library/golden/help.txt")));
    EXPECT_EQ(Help.err, "");
}

TEST_F(batch_e2e, GpuChoiceBeforeABatch)
{
    const ChildResult Result = Run({"--gpu", "nvidia", "--asset-path", G.string(), "--generate-lods"});
    EXPECT_EQ(Result.status, 0) << Show(Result);
    EXPECT_TRUE(Contains(Lines(Result.err), "Tarvik Asset Library GPU mode: NVIDIA PRIME render offload requested."))
        << Result.err;
    EXPECT_TRUE(Contains(Lines(Result.out), Summary(2, 0, 2, 0))) << Result.out;
}

} // namespace
