// Search filter and file lookup. The filter is one substring test over a text of the record's
// size; the lookup may walk every file below every root.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <system_error>

namespace tarvik::asset_library {

namespace fs = std::filesystem;

bool MatchesFilter(const AssetRecord& Asset, const std::string& Query, const std::string& Category)
{
    if (!Category.empty() && Lower(Category) != Lower(Asset.category))
        return false;
    const std::string Needle = Lower(Trim(Query));
    if (Needle.empty())
        return true;
    // Fields joined by single spaces, so a query may span two neighbouring fields.
    std::string Haystack = Asset.name;
    Haystack.append(1, ' ').append(Asset.relativePath).append(1, ' ').append(Asset.category);
    for (const std::string& Tag : Asset.tags)
        Haystack.append(1, ' ').append(Tag);
    Haystack = Lower(std::move(Haystack));
    return Haystack.find(Needle) != std::string::npos;
}

fs::path FindAssetByFilename(const std::string& Filename, const std::vector<fs::path>& RequestedRoots)
{
    if (Filename.empty())
        return {};
    const std::vector<fs::path> Roots = RequestedRoots.empty() ? DefaultAssetRoots() : RequestedRoots;
    for (const fs::path& Root : Roots) {
        if (!IsDirectory(Root))
            continue;
        const fs::path Direct = Root / Filename;
        if (IsRegularFile(Direct))
            return CanonicalOrOriginal(Direct);
        // Unreadable directories are skipped; any other listing error ends this root's walk
        // (the iterator becomes the end iterator).
        std::error_code Walk;
        for (fs::recursive_directory_iterator It(Root, fs::directory_options::skip_permission_denied, Walk), End;
             It != End; It.increment(Walk)) {
            if (It->path().filename() != Filename)
                continue;
            std::error_code Status;
            if (fs::is_regular_file(It->status(Status)))
                return CanonicalOrOriginal(It->path());
        }
    }
    return {};
}

} // namespace tarvik::asset_library
