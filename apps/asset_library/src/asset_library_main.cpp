/*
 * Turns the saved session and the command line into one set of options, and runs the jobs that do
 * so without opening a window. PrepareAssetLibraryRun loads the session's values, lets the
 * arguments overwrite them and selects the GPU; an exit code from it means that the process ends
 * there. HasAssetBatchJob then tells whether the options ask for work that RunAssetBatchJobs does:
 * organizing GLB files, generating LOD caches and removing stale ones, in that order. Both LOD
 * generation paths go through GenerateForPaths, whose failure count ends up in the exit code.
 * Results go to standard output and failures to standard error.
 */
#include "asset_library_main.h"

#include "asset_window_size.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <malloc.h>
#include <sstream>

#include "asset_frame_limiter.h"
#include "services/printable_text.h"
#include "services/usable_cores.h"

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnknownGpuMode = "Unknown GPU mode (use auto, intel, or nvidia): ";
// How long one wait for a finished generation lasts; a report ends it at once.
constexpr auto kPollInterval = std::chrono::milliseconds(500);

bool IsGLBFile(const fs::path& Path)
{
    // The error-code overload does not throw, so a missing or unreadable file is simply not a GLB
    // file. AddAssetPath then takes its path as a root.
    std::error_code Code;
    return IsGLBPath(Path) && fs::is_regular_file(Path, Code);
}

// A GLB file adds its folder as a root and becomes the first selection; anything else is a
// root as given, whether it exists or not.
void AddAssetPath(const fs::path& Path, AssetLibraryOptions& Options)
{
    // "models/chair.glb" adds the root "models" and selects the chair, while "models" adds just
    // the root.
    if (!IsGLBFile(Path)) {
        Options.roots.push_back(Path);
        return;
    }
    // A bare file name has no parent; its folder is the working directory.
    const fs::path Parent = Path.parent_path();
    Options.roots.push_back(Parent.empty() ? fs::path(".") : Parent);
    // The first file given this way wins, and an earlier --open is kept. A later --open overwrites
    // it.
    if (Options.initialPath.empty())
        Options.initialPath = Path;
}

// "auto", "a", "0".."6", "lod0".."lod6", any case.
bool ParseBenchmarkLod(const std::string& Value, AssetLODLevel& Level)
{
    std::string Text = Value;
    // Just the ASCII letters are lowered, so the result does not depend on the locale.
    for (char& Byte : Text)
        if (Byte >= 'A' && Byte <= 'Z')
            Byte = static_cast<char>(Byte - 'A' + 'a');
    if (Text == "auto" || Text == "a") {
        Level = AssetLODLevel::Auto;
        return true;
    }
    // "lod3" becomes "3", which is then parsed as a number. A bare "lod" becomes empty and is
    // refused by ParseBenchmarkCount.
    if (Text.size() >= 3 && Text.compare(0, 3, "lod") == 0)
        Text.erase(0, 3);
    std::int64_t Number = 0;
    if (!ParseBenchmarkCount(Text, Number) || Number < 0 || Number >= kAssetLODLevelCount)
        return false;
    // Level is written on success alone, so a refused text leaves the previous choice in place.
    Level = static_cast<AssetLODLevel>(Number);
    return true;
}

// The whole text as one finite float, as strtof reads it, without a range error.
bool ParseSpacing(const std::string& Text, float& Value)
{
    char* End = nullptr;
    // strtof sets errno on a range error but does not reset it, so an old value would otherwise
    // make a good number fail.
    errno = 0;
    const float Parsed = std::strtof(Text.c_str(), &End);
    // The tests refuse, in order, text without a number, trailing characters as in "1.5x", values
    // outside float's range, and "inf" or "nan", which strtof accepts.
    if (End == Text.c_str() || *End != '\0' || errno == ERANGE || !std::isfinite(Parsed))
        return false;
    Value = Parsed;
    return true;
}

// Paths in output lines: in double quotes, with '"' and '\\' escaped by a backslash.
std::string Quoted(const std::string& Text)
{
    std::ostringstream Out;
    Out << std::quoted(Text);
    return Out.str();
}

std::string Quoted(const fs::path& Path)
{
    return Quoted(Path.string());
}

} // namespace

AssetLibraryOptions AssetLibraryOptionsFromSession(const std::optional<AssetLibrarySessionState>& Session)
{
    AssetLibraryOptions Options;
    // Kept whole beside the copied settings, so the rest of the session reaches whoever receives
    // the options. Without a session the benchmark settings stay at their defaults.
    Options.restoredSession = Session;
    if (!Session)
        return Options;
    AssetBenchmarkSettings& Benchmark = Options.benchmarkSettings;
    Benchmark.enabled = Session->benchmarkMode;
    Benchmark.spacingScale = Session->benchmarkSpacing;
    Benchmark.instanceCount = Session->benchmarkInstances;
    Benchmark.autoRotate = Session->benchmarkAutoRotate;
    Benchmark.frustumCulling = Session->benchmarkFrustumCulling;
    Benchmark.showStats = Session->benchmarkShowStats;
    Benchmark.targetFps = Session->fpsLimit;
    // The range is tested before the cast, as a number outside it would give a level that does not
    // exist. Such a value falls back to Auto.
    Benchmark.lod = Session->benchmarkLod >= 0 && Session->benchmarkLod < kAssetLODLevelCount
                        ? static_cast<AssetLODLevel>(Session->benchmarkLod)
                        : AssetLODLevel::Auto;
    return Options;
}

// Reads one decimal integer that must fill the whole text; leading blanks and a sign are accepted,
// as strtoll does. Value counts only when true is returned: "12x" stores 12 and returns false,
// while "abc" leaves it untouched.
bool ParseBenchmarkCount(const std::string& Text, std::int64_t& Value)
{
    char* End = nullptr;
    errno = 0;
    const long long Parsed = std::strtoll(Text.c_str(), &End, 10);
    if (End == Text.c_str() || errno == ERANGE)
        return false;
    Value = Parsed;
    return *End == '\0';
}

// Applies the arguments from left to right, so a later option overrides an earlier one. The first
// error ends the walk with Error filled in, and what came before it has already changed Options,
// so the caller must not run with them.
AssetCommandLineResult ParseAssetLibraryArguments(const std::vector<std::string>& Arguments,
                                                  AssetLibraryOptions& Options, std::string& Error)
{
    AssetBenchmarkSettings& Benchmark = Options.benchmarkSettings;
    // Arguments are quoted in the line: their control bytes are shown, never sent as they are.
    const auto Fail = [&Error](const std::string& Text) {
        Error = tarvik_text::VisibleControls(Text);
        return AssetCommandLineResult::Error;
    };

    for (std::size_t Index = 0; Index < Arguments.size(); ++Index) {
        const std::string& Argument = Arguments[Index];
        // Value() moves Index on and reads without a check, so each branch must test HasValue
        // before calling it. The flag describes the option's own position and is not updated
        // afterwards.
        const bool HasValue = Index + 1 < Arguments.size();
        const auto Is = [&Argument](const char* Name, const char* Alias = nullptr) {
            return Argument == Name || (Alias && Argument == Alias);
        };
        // Consumes and returns the value of an option that has one.
        const auto Value = [&]() -> const std::string& { return Arguments[++Index]; };

        if (Is("--nvidia", "--discrete-gpu")) {
            Options.gpuMode = AssetGpuMode::Nvidia;
        } else if (Is("--intel", "--integrated-gpu")) {
            Options.gpuMode = AssetGpuMode::Intel;
        } else if (Argument.rfind("--gpu=", 0) == 0) {
            // The prefix "--gpu=" has 6 characters, so "--gpu=intel" passes on "intel". "--gpu="
            // alone passes on an empty text.
            if (!SetAssetGpuModeFromValue(Argument.substr(6), Options.gpuMode))
                return Fail(kUnknownGpuMode + Argument);
        } else if (Is("--gpu")) {
            // The help shows "--gpu MODE", so the separate word works as well as "--gpu=MODE".
            if (!HasValue)
                return Fail("--gpu requires auto, intel, or nvidia");
            const std::string& Mode = Value();
            if (!SetAssetGpuModeFromValue(Mode, Options.gpuMode))
                return Fail(kUnknownGpuMode + Mode);
        } else if (Is("--asset-path", "--asset-root")) {
            if (!HasValue)
                return Fail(Argument + " requires a directory or GLB path");
            AddAssetPath(Value(), Options);
        } else if (Is("--open") && HasValue) {
            // Options tested together with HasValue have no message of their own: as the last
            // argument, "--open" falls through to "Unknown option".
            Options.initialPath = Value();
        } else if (Is("--benchmark")) {
            Benchmark.enabled = true;
            // The path is optional, so a following word that begins with a dash is left to be read
            // as the next option. A file whose name begins with one has to be given as "./-name".
            if (HasValue && Arguments[Index + 1].rfind('-', 0) != 0)
                Options.initialPath = Value();
        } else if (Is("--fps-limit")) {
            if (!HasValue)
                return Fail(Argument + " requires an FPS value");
            const std::string& Text = Value();
            std::int64_t Fps = 0;
            if (!ParseBenchmarkCount(Text, Fps))
                return Fail("Invalid FPS limit: " + Text);
            // Remembered so that PrepareAssetLibraryRun does not replace this limit with the saved
            // one.
            Options.fpsLimitExplicit = true;
            // Clamped from 64 bits, so a large number becomes the upper limit instead of wrapping.
            // One too large for 64 bits has already been refused above.
            Benchmark.targetFps = ClampAssetFpsLimit(Fps);
        } else if (Is("--instances", "--benchmark-instances")) {
            if (!HasValue)
                return Fail(Argument + " requires a count");
            const std::string& Text = Value();
            std::int64_t Count = 0;
            if (!ParseBenchmarkCount(Text, Count))
                return Fail("Invalid benchmark instance count: " + Text);
            // Asking for a benchmark setting also turns the benchmark on, here and in the LOD,
            // spacing, culling and rotation options. --fps-limit does not, since it applies to the
            // ordinary view too.
            Benchmark.enabled = true;
            Benchmark.instanceCount = static_cast<std::uint32_t>(ClampBenchmarkInstanceCount(Count));
        } else if (Is("--lod", "--benchmark-lod")) {
            if (!HasValue)
                return Fail(Argument + " requires Auto or a LOD number");
            const std::string& Text = Value();
            if (!ParseBenchmarkLod(Text, Benchmark.lod))
                return Fail("Invalid benchmark LOD: " + Text);
            Benchmark.enabled = true;
        } else if (Is("--spacing", "--benchmark-spacing")) {
            if (!HasValue)
                return Fail(Argument + " requires a spacing scale");
            const std::string& Text = Value();
            float Scale = 0.0f;
            if (!ParseSpacing(Text, Scale))
                return Fail("Invalid benchmark spacing: " + Text);
            Benchmark.enabled = true;
            Benchmark.spacingScale = ClampBenchmarkSpacing(Scale);
        } else if (Is("--window-size")) {
            if (!HasValue)
                return Fail(Argument + " requires WIDTHxHEIGHT");
            const std::string& Text = Value();
            if (!ParseAssetWindowSize(Text, Options.windowWidth, Options.windowHeight))
                return Fail("Invalid window size: " + Text);
        } else if (Is("--no-cull", "--benchmark-no-cull")) {
            Benchmark.enabled = true;
            Benchmark.frustumCulling = false;
        } else if (Is("--no-rotate", "--benchmark-no-rotate")) {
            Benchmark.enabled = true;
            Benchmark.autoRotate = false;
        } else if (Is("--auto-rotate", "--benchmark-auto-rotate")) {
            Benchmark.enabled = true;
            Benchmark.autoRotate = true;
        } else if (Is("--organize-root") && HasValue) {
            Options.organizeRoot = Value();
        } else if (Is("--pack-output") && HasValue) {
            Options.packOutput = Value();
        } else if (Is("--pack-id") && HasValue) {
            Options.packID = Value();
        } else if (Is("--category") && HasValue) {
            Options.categoryOverride = Value();
        } else if (Is("--dry-run")) {
            Options.dryRun = true;
        } else if (Is("--generate-lods")) {
            Options.generateLODs = true;
        } else if (Is("--regenerate-lods")) {
            // The bulk run is started by generateLODs alone, so both flags are set; regenerateLODs
            // by itself would just alter how other generation is done.
            Options.regenerateLODs = true;
            Options.generateLODs = true;
        } else if (Is("--parallel")) {
            Options.parallelLODs = true;
        } else if (Is("--generate-lod") && HasValue) {
            Options.singleLODPath = Value();
        } else if (Is("--clean-stale-lod-cache")) {
            Options.cleanStaleLODs = true;
        } else if (Is("--help", "-h")) {
            // Ends the walk at once: arguments after it are not looked at, but an error before it
            // has already been returned.
            return AssetCommandLineResult::Help;
        } else {
            return Fail("Unknown option: " + Argument);
        }
    }
    return AssetCommandLineResult::Run;
}

const std::string& AssetLibraryHelpText()
{
    // Built at the first call and kept until the process ends, so the reference stays valid. The
    // limits in the text repeat those of the clamping functions and have to be changed along with
    // them.
    static const std::string Text =
        "Tarvik Asset Library\n"
        "  --asset-path PATH   scan a directory or GLB path (repeatable)\n"
        "  --asset-root PATH   compatibility alias for --asset-path\n"
        "  --gpu MODE          select auto, intel, or nvidia before EGL initializes\n"
        "  --nvidia             alias for --gpu=nvidia\n"
        "  --intel              alias for --gpu=intel\n"
        "  --open PATH         select a GLB after scanning\n"
        "  --benchmark [PATH]  start the selected GLB in instanced benchmark mode\n"
        "  --fps-limit FPS     presentation limit, clamped to 1..1000 (default: saved value or 120)\n"
        "  --instances COUNT   benchmark instances, clamped to 1..25000\n"
        "  --lod LEVEL         benchmark LOD: Auto, 0..6, or LOD0..LOD6\n"
        "  --spacing SCALE     benchmark spacing scale, clamped to 1..3\n"
        "  --window-size WxH   window size, held to the screen (default: saved size or 1440x900)\n"
        "  --no-cull            disable benchmark frustum culling\n"
        "  --no-rotate          disable benchmark formation rotation\n"
        "  --organize-root PATH  move root GLBs into a categorized asset pack\n"
        "  --pack-output PATH    pack destination (defaults to the XDG asset root)\n"
        "  --pack-id ID           safe pack identifier\n"
        "  --category ID          override the proposed import category\n"
        "  --dry-run              report organization/generation without changing files\n"
        "  --generate-lods        generate missing caches for all scanned GLBs\n"
        "  --regenerate-lods      rebuild caches for all scanned GLBs\n"
        "  --parallel             use all detected CPU threads for bulk LOD generation\n"
        "  --generate-lod PATH    generate one GLB cache\n"
        "  --clean-stale-lod-cache remove caches whose source identity is stale\n";
    return Text;
}

// Returns the exit code when the process should end at once, 0 after the help and 2 for a bad
// command line. An empty result means that the run goes on with Options filled in.
std::optional<int> PrepareAssetLibraryRun(const std::vector<std::string>& Arguments, AssetLibraryOptions& Options)
{
    // Replaces whatever Options held. The session has to come before the arguments, since those
    // overwrite single values and leave the others as they were saved.
    Options = AssetLibraryOptionsFromSession(LoadAssetLibrarySessionState());
    std::string Error;
    switch (ParseAssetLibraryArguments(Arguments, Options, Error)) {
    case AssetCommandLineResult::Help:
        std::cout << AssetLibraryHelpText() << std::flush;
        return 0;
    case AssetCommandLineResult::Error:
        std::cerr << Error << '\n';
        return 2;
    case AssetCommandLineResult::Run:
        break;
    }
    // First found: --fps-limit, the saved limit, the session's limit, the default.
    if (!Options.fpsLimitExplicit) {
        // When no separate limit was saved, the session's limit or the default stays in place.
        if (const std::optional<std::uint32_t> Saved = LoadAssetLibraryFpsLimit())
            Options.benchmarkSettings.targetFps = ClampAssetFpsLimit(*Saved);
    }
    // Comes after parsing, because the arguments choose the mode, and has to happen before EGL is
    // initialised, which picks the driver.
    ApplyAssetGpuMode(Options.gpuMode);
    return std::nullopt;
}

bool HasAssetBatchJob(const AssetLibraryOptions& Options)
{
    // Must name the same jobs that RunAssetBatchJobs tests for. Modifiers such as --dry-run or
    // --parallel start nothing on their own.
    return !Options.organizeRoot.empty() || Options.generateLODs || !Options.singleLODPath.empty() ||
           Options.cleanStaleLODs;
}

void PrintGenerationReport(const AssetLODGenerationReport& Report)
{
    if (!Report.success) {
        std::cerr << "LOD generation failed for " << Quoted(Report.assetPath) << ": " << Report.error << '\n';
        return;
    }
    // A cache hit is a success too: the existing levels are listed just as fresh ones would be.
    std::cout << (Report.cacheHit ? "LOD cache valid " : "Generated LOD cache ") << Quoted(Report.assetPath)
              << " (" << Report.elapsedMilliseconds << " ms)\n";
    for (const AssetLODManifestLevel& Level : Report.manifest.levels)
        std::cout << "  LOD" << Level.level << ": " << Level.triangles << " triangles, " << Level.vertices
                  << " vertices\n";
    // A long batch shows its progress as it goes, also into a pipe or file.
    std::cout << std::flush;
}

// A batch allocates and frees the same large buffers model after model. By default the
// allocator hands them back to the kernel (trim, munmap) and faults them in again for the next
// model; with several workers those faults and unmaps serialise on the address space and cost
// about a fifth of the run. The batch keeps its memory instead; it ends with the process.
void KeepBatchMemory()
{
    // The shifts by 20 make these sizes MiB: free memory at the heap's top is kept up to 256,
    // blocks from 32 upwards still use mmap, and the heap grows with 16 to spare. Setting them
    // also stops glibc from adjusting the thresholds itself.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
}

// Returns the number of failures, not an exit code; callers add it up or compare it with zero.
int GenerateForPaths(const std::vector<fs::path>& Paths, bool Regenerate, bool DryRun, bool Parallel)
{
    unsigned WorkerCount = 1;
    if (Parallel)
        WorkerCount = static_cast<unsigned>(tarvik_io::UsableCoreCount());
    std::uint64_t Failures = 0, Current = 0, Generated = 0;
    // Puts a report into exactly one counter. Failure is tested first, so a failed report cannot
    // count as current or generated.
    const auto Count = [&](const AssetLODGenerationReport& Report) {
        PrintGenerationReport(Report);
        if (!Report.success)
            ++Failures;
        else if (Report.cacheHit)
            ++Current;
        else
            ++Generated;
    };

    if (DryRun) {
        // No generator is created here, so the summary below shows the number of paths and zeros
        // for the rest.
        for (const fs::path& Path : Paths) {
            std::cout << "would generate LOD cache for " << Quoted(Path) << (Regenerate ? " (regenerate)\n" : "\n");
        }
    } else {
        AssetLODGenerator Generator(WorkerCount);
        if (!Parallel) {
            for (const fs::path& Path : Paths)
                Count(Generator.GenerateNow(Path, Regenerate));
        } else {
            std::uint64_t Pending = 0;
            for (const fs::path& Path : Paths) {
                // An accepted request will be answered by a report and is counted as pending. A
                // refused one gets none, so it is settled at once: as current when its cache is
                // ready, otherwise as a failure.
                if (Generator.Request(Path, Regenerate)) {
                    ++Pending;
                } else if (Generator.Query(Path).state == AssetLODJobState::Ready) {
                    ++Current;
                } else {
                    std::cerr << "LOD generation could not be queued for " << Quoted(Path) << '\n';
                    ++Failures;
                }
            }
            if (Pending != 0) {
                std::cout << "LOD parallel mode: " << WorkerCount << " CPU workers for " << Pending << " assets\n"
                          << std::flush;
            }
            // Runs until the accepted requests have been answered, in whatever order they finish.
            // Poll waits up to the interval, so the loop does not spin while the workers are busy.
            while (Pending != 0) {
                const std::vector<AssetLODGenerationReport> Reports = Generator.Poll(kPollInterval);
                for (const AssetLODGenerationReport& Report : Reports) {
                    Count(Report);
                    // Pending is unsigned: one report more than expected would wrap it to a huge
                    // number and the loop would not end.
                    if (Pending != 0)
                        --Pending;
                }
            }
        }
    }

    std::cout << "LOD summary: scanned " << Paths.size() << ", current " << Current << ", generated " << Generated
              << ", failed " << Failures << '\n'
              << std::flush;
    return static_cast<int>(Failures);
}

int RunAssetBatchJobs(const AssetLibraryOptions& Options)
{
    // Comes first, so that the settings hold before the jobs allocate their buffers.
    KeepBatchMemory();
    if (!Options.organizeRoot.empty()) {
        // An explicit output path is used as given, without the pack's identifier; the default
        // ends in "packs" and that identifier.
        const fs::path Destination =
            Options.packOutput.empty() ? UserAssetRoot() / "packs" / Options.packID : Options.packOutput;
        AssetOrganizationResult Result;
        AssetOrganizationOptions Organization;
        Organization.dryRun = Options.dryRun;
        Organization.categoryOverride = Options.categoryOverride;
        std::string Error;
        if (!OrganizeRootGLBs(Options.organizeRoot, Destination, Options.packID, Result, Organization, &Error)) {
            std::cerr << "Asset organization failed: " << Error << '\n';
            return 1;
        }
        std::vector<fs::path> Moved;
        for (const AssetOrganizationEntry& Entry : Result.entries) {
            std::cout << (Options.dryRun ? "would move " : "moved ") << Quoted(Entry.sourcePath) << " -> "
                      << Quoted(Entry.destinationPath) << " [" << Entry.category;
            if (Entry.proposedCategory != Entry.category)
                std::cout << ", proposed " << Entry.proposedCategory;
            std::cout << "]\n";
            // The destination is kept because the source is gone after the move, and the LOD
            // generation below has to find the file.
            Moved.push_back(Entry.destinationPath);
        }
        std::cout << (Options.dryRun ? "Would organize " : "Organized ") << Result.entries.size()
                  << " GLB assets into " << Quoted(Destination) << '\n'
                  << std::flush;
        // Moved files get their caches even without --generate-lods. A dry run skips this, as
        // nothing exists at the destinations yet. One failure ends the run before the other jobs.
        if (!Options.dryRun &&
            GenerateForPaths(Moved, Options.regenerateLODs, false, Options.parallelLODs) != 0)
            return 1;
        // Organizing may be combined with the jobs below; without one of them the run is complete.
        if (!Options.generateLODs && Options.singleLODPath.empty() && !Options.cleanStaleLODs)
            return 0;
    }

    int Failures = 0;
    if (Options.generateLODs) {
        // A root named on the command line that is not there would otherwise end as an empty,
        // successful run; absent default roots are normal.
        for (const fs::path& Root : Options.roots) {
            std::error_code Code;
            if (!fs::is_directory(Root, Code)) {
                std::cerr << "Asset root not found: " << Quoted(Root) << '\n';
                // The run goes on with the other roots, but the exit code will still report the
                // missing one.
                ++Failures;
            }
        }
        AssetIndex Index;
        Index.Scan(Options.roots.empty() ? DefaultAssetRoots() : Options.roots);
        std::vector<fs::path> Paths;
        // The paths are copied out so that generation works on a plain list, whatever happens to
        // the index.
        Paths.reserve(Index.Records().size());
        for (const AssetRecord& Record : Index.Records())
            Paths.push_back(Record.path);
        Failures += GenerateForPaths(Paths, Options.regenerateLODs, Options.dryRun, Options.parallelLODs);
    }
    // Runs in addition to the bulk generation when both are asked for, and prints a summary of its
    // own. It follows the same regenerate, dry-run and parallel flags.
    if (!Options.singleLODPath.empty())
        Failures += GenerateForPaths({Options.singleLODPath}, Options.regenerateLODs, Options.dryRun,
                                     Options.parallelLODs);
    // Comes last, so the caches are judged as the generation above left them.
    if (Options.cleanStaleLODs) {
        if (Options.dryRun)
            std::cout << "dry-run: stale LOD cache inspection requested\n";
        // With explicit roots only caches of models below them are candidates; without, the
        // default roots' catalogue decides over every cache.
        std::vector<AssetLODCacheRemoval> Removed;
        std::string Error;
        if (!CleanStaleAssetLODCaches(Options.roots, Options.dryRun, Removed, &Error)) {
            std::cerr << "Stale LOD cache cleanup failed: " << Error << '\n';
            ++Failures;
        } else if (Options.dryRun) {
            // In a dry run the list holds what would be removed, and it is named entry by entry; a
            // real run reports just the number.
            for (const AssetLODCacheRemoval& Entry : Removed) {
                std::cout << "would remove stale LOD cache " << Quoted(Entry.directory) << " for "
                          << Quoted(Entry.sourcePath) << '\n';
            }
        } else {
            std::cout << "Removed " << Removed.size() << " stale LOD cache entr"
                      << (Removed.size() == 1 ? "y" : "ies") << '\n';
        }
    }
    // The count is folded into 0 or 1 because the system keeps just the low 8 bits of an exit
    // status: 256 failures passed on as they are would look like success.
    return Failures != 0 ? 1 : 0;
}

} // namespace tarvik::asset_library
