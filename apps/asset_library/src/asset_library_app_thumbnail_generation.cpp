// Rendering missing thumbnails on a thread with its own EGL context.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// The generation thread arrives with the thumbnail generation feature.
void AssetLibraryApp::StartThumbnailGenerationWorker() {}

void AssetLibraryApp::StopThumbnailGenerationWorker()
{
    if (thumbnailGenerationWorker.joinable())
        thumbnailGenerationWorker.join();
}

} // namespace tarvik::asset_library_app
