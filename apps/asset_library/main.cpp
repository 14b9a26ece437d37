// tarvik_asset_library entry point: start-up (session, command line, frame-rate limit, GPU
// selection), then either the batch jobs or the viewer. Exit status: 0 on success or after
// --help, 1 when a batch job or start-up fails, 2 for a bad command line.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "asset_library_app.h"
#include "asset_library_main.h"
#include "platform/gl_driver_pin.h"

int main(int argc, char** argv)
{
    namespace al = tarvik::asset_library;
    const std::vector<std::string> Arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    al::AssetLibraryOptions Options;
    if (const std::optional<int> Exit = al::PrepareAssetLibraryRun(Arguments, Options))
        return *Exit;
    if (al::HasAssetBatchJob(Options))
        return al::RunAssetBatchJobs(Options);
    sdl_compat::PinGLDriversForLeakReports();
    return tarvik::asset_library_app::RunAssetLibraryViewer(Options.initialPath, Options.roots,
                                                            Options.benchmarkSettings, Options.restoredSession,
                                                            Options.windowWidth, Options.windowHeight);
}
