// tarvik_asset_library entry point: start-up (session, command line, frame-rate limit, GPU
// selection), then either the batch jobs or the viewer. Exit status: 0 on success or after
// --help, 1 when a batch job or start-up fails, 2 for a bad command line.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "asset_library_main.h"

namespace {

using tarvik::asset_library::AssetLibraryOptions;

// The viewer: the application object with its window and main loop; returns its exit status.
int RunViewer(const AssetLibraryOptions& Options)
{
    (void)Options;
    std::fputs("Tarvik Asset Library startup failed: this build has no viewer window yet\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    namespace al = tarvik::asset_library;
    const std::vector<std::string> Arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    AssetLibraryOptions Options;
    if (const std::optional<int> Exit = al::PrepareAssetLibraryRun(Arguments, Options))
        return *Exit;
    if (al::HasAssetBatchJob(Options))
        return al::RunAssetBatchJobs(Options);
    return RunViewer(Options);
}
