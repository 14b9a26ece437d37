// Outside bytes as the asset library's settings file: every load must return without throwing
// or crashing, and whatever session it yields must lie within the load limits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "assets/asset_library.h"

namespace {

namespace al = tarvik::asset_library;

std::string ScratchDir()
{
    // An unset TMPDIR and an empty one both fall back to /tmp, and the process id gives fuzzers
    // running side by side separate folders.
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-fuzz-settings-" + std::to_string(::getpid());
}

// Points XDG_DATA_HOME at a private folder for the whole run and removes it at exit.
struct Scratch
{
    // Folder is a namespace-scope object, so this runs before the first input arrives. The
    // variable has to be set before the config path is asked for, and the parent folder must exist
    // because fopen creates a file but no directories.
    Scratch()
    {
        ::setenv("XDG_DATA_HOME", ScratchDir().c_str(), 1);
        std::filesystem::create_directories(al::UserAssetLibraryConfigPath().parent_path());
    }
    ~Scratch() { std::filesystem::remove_all(ScratchDir()); }
} Folder;

void Require(bool Condition)
{
    // abort() also stops builds with NDEBUG, where an assert would vanish, and the fuzzer records
    // it as a crash.
    if (!Condition)
        std::abort();
}

bool Within(float Value, float Min, float Max)
{
    // NaN and infinities are refused, and both bounds are inclusive: a benchmarkSpacing of exactly
    // 3.0 passes.
    return std::isfinite(Value) && Value >= Min && Value <= Max;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Path = al::UserAssetLibraryConfigPath().string();
    FILE* File = std::fopen(Path.c_str(), "wb");
    Require(File != nullptr);
    // "wb" has already emptied the file, so nothing of the previous input survives, and a
    // zero-sized input still tests an empty file.
    Require(Size == 0 || std::fwrite(Data, 1, Size, File) == Size);
    // Closing flushes the buffered bytes; the loaders below open the file by its path and could
    // otherwise see it cut short.
    std::fclose(File);

    for (const std::filesystem::path& Root : al::LoadAdditionalAssetRoots())
        Require(!Root.empty());
    if (const auto Fps = al::LoadAssetLibraryFpsLimit())
        Require(*Fps >= 1 && *Fps <= 1000);
    // No session at all is an accepted answer for bad input; the limits bind only one that is
    // returned.
    if (const auto S = al::LoadAssetLibrarySessionState()) {
        Require(S->benchmarkInstances >= 1 && S->benchmarkInstances <= 25000);
        Require(S->benchmarkLod >= -1 && S->benchmarkLod <= 6 && S->requestedLod >= -1 && S->requestedLod <= 6);
        Require(S->viewMode >= 0 && S->viewMode <= 2);
        Require(S->fpsLimit >= 1 && S->fpsLimit <= 1000);
        Require(S->cinemaIntervalSeconds >= 5 && S->cinemaIntervalSeconds <= 600);
        Require(S->viewportCount >= 1 && S->viewportCount <= 16);
        Require(Within(S->benchmarkSpacing, 1.0f, 3.0f) && Within(S->previewScroll, 0.0f, 1e8f));
        Require(Within(S->yaw, -1000.0f, 1000.0f) && Within(S->pitch, -1.45f, 1.45f));
        Require(Within(S->distance, 0.001f, 1e8f));
        for (float Component : S->target)
            Require(Within(Component, -1e8f, 1e8f));
    }
    return 0;
}
