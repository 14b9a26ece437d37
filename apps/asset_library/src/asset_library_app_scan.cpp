// The catalogue scan on its own thread and the adoption of its result.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// The scan arrives with the catalogue feature; until then the catalogue stays empty.
void AssetLibraryApp::Rescan() {}
void AssetLibraryApp::ApplyCompletedScan() {}

void AssetLibraryApp::JoinScanWorker()
{
    // Shutdown waits for a running scan rather than cancelling it.
    if (scanWorker.joinable())
        scanWorker.join();
}

} // namespace tarvik::asset_library_app
