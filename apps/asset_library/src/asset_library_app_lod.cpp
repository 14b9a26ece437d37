// The selected model's levels of detail.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// Level switching and generation requests arrive with the LOD feature.
void AssetLibraryApp::RefreshLODState() {}
void AssetLibraryApp::ApplySelectedLOD() {}
void AssetLibraryApp::UpdateAutoLOD() {}
void AssetLibraryApp::RequestSelectedLOD(bool) {}

} // namespace tarvik::asset_library_app
