#pragma once
// The asset program's start-up before it settles on batch jobs or the viewer: the command
// line, the session that seeds it, the frame-rate limit's precedence and the GPU selection;
// and the batch jobs themselves (pack organisation, LOD generation, stale-cache cleanup),
// which run without a window: nothing on their path touches SDL, EGL or X.
//
// Exit status of the program: 0 success or help, 1 a failed batch job or start-up, 2 a bad
// command line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "asset_benchmark.h"
#include "asset_gpu_selection.h"
#include "assets/asset_library.h"
#include "assets/asset_lod.h"

namespace tarvik::asset_library {

// What the command line asked for, on top of the restored session.
struct AssetLibraryOptions
{
    std::filesystem::path initialPath;           // model to select after the first scan
    std::vector<std::filesystem::path> roots;    // as given, in order; empty: the default roots
    std::filesystem::path organizeRoot;          // loose GLBs to organise into a pack
    std::filesystem::path packOutput;            // empty: <user asset root>/packs/<packID>
    std::string packID = "tarvik-root-assets";
    std::string categoryOverride;
    bool dryRun = false;
    bool generateLODs = false;
    bool regenerateLODs = false;
    bool parallelLODs = false;
    bool cleanStaleLODs = false;
    AssetGpuMode gpuMode = AssetGpuMode::Auto;
    std::filesystem::path singleLODPath;
    AssetBenchmarkSettings benchmarkSettings;    // also carries the frame-rate limit (targetFps)
    std::optional<AssetLibrarySessionState> restoredSession;
    bool fpsLimitExplicit = false;               // --fps-limit was given
    int windowWidth = 0, windowHeight = 0;       // --window-size; 0: the saved or default size
};

enum class AssetCommandLineResult
{
    Run,   // go on with the options
    Help,  // print AssetLibraryHelpText, exit 0
    Error, // print the error line, exit 2
};

// Defaults, seeded from a saved session when there is one.
AssetLibraryOptions AssetLibraryOptionsFromSession(const std::optional<AssetLibrarySessionState>& Session);

// Reads the arguments (without the program name) into Options, later ones overriding earlier
// ones. Stops at the first error (Error gets its one line, without a line feed) or at --help.
// Touches neither the environment nor the output; only --asset-path looks at the file system.
AssetCommandLineResult ParseAssetLibraryArguments(const std::vector<std::string>& Arguments,
                                                  AssetLibraryOptions& Options, std::string& Error);

// A base-10 signed 64-bit integer as strtoll reads it (leading blanks and a sign allowed).
// Value receives whatever number was read; true only when the whole text was a number.
bool ParseBenchmarkCount(const std::string& Text, std::int64_t& Value);

// The help text, every line ending in a line feed.
const std::string& AssetLibraryHelpText();

// Start-up up to the choice between jobs and viewer: loads the session, parses, takes the
// saved limit when --fps-limit was not given, and applies the GPU mode. Returns the exit
// status when the program ends here (help printed: 0; error line printed: 2), else nothing.
std::optional<int> PrepareAssetLibraryRun(const std::vector<std::string>& Arguments, AssetLibraryOptions& Options);

// True when the options ask for organisation, LOD generation or cleanup: the run never opens
// a window then.
bool HasAssetBatchJob(const AssetLibraryOptions& Options);
// Runs the requested jobs in order (organisation, bulk generation, single generation,
// cleanup) and returns the exit status.
int RunAssetBatchJobs(const AssetLibraryOptions& Options);

// Generates (or, with DryRun, lists) the LOD caches of Paths, one worker or one per hardware
// thread, printing each report and a summary line. Returns the number of failures.
int GenerateForPaths(const std::vector<std::filesystem::path>& Paths, bool Regenerate, bool DryRun, bool Parallel);
void PrintGenerationReport(const AssetLODGenerationReport& Report);

} // namespace tarvik::asset_library
