// The filter, the categories and the selection.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

std::vector<std::string> AssetLibraryApp::CategoryValues() const
{
    std::vector<std::string> values{"All"};
    values.insert(values.end(), categories.begin(), categories.end());
    return values;
}

// Filtering and selecting arrive with the catalogue's filter feature.
void AssetLibraryApp::RebuildFilter(bool, bool) {}
void AssetLibraryApp::SelectRelative(int, asset_library::AssetModelLoadingStage) {}
void AssetLibraryApp::SelectFiltered(std::size_t, asset_library::AssetModelLoadingStage) {}

} // namespace tarvik::asset_library_app
