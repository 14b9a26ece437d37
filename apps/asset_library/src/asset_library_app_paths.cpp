// Asset paths: the folder chooser (or a typed path where no chooser program is installed)
// and applying a chosen directory or GLB file as a new root of the catalogue.
#include "asset_library_app.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;
namespace fs = std::filesystem;

namespace {

// Strips white space from both ends and keeps it inside. Text of nothing but white space returns
// early, because substr would throw for a start of npos.
std::string Trimmed(const std::string& text)
{
    constexpr const char* kWhiteSpace = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Needs two characters, so a lone quote is not a pair and the size minus 2 in ApplyAssetPath
// cannot wrap below zero.
bool Quoted(const std::string& text)
{
    return text.size() >= 2 && text.front() == text.back() && (text.front() == '"' || text.front() == '\'');
}

} // namespace

void AssetLibraryApp::ShowAssetFolderDialog()
{
    if (folderChooser.Open() || pathEntryActive)
        return;
    const fs::path start = additionalRoots.empty() ? UserAssetRoot() : additionalRoots.back();
    std::vector<std::string> command = AssetFolderChooserCommand(start, std::getenv("PATH"));
    if (command.empty()) {
        // No chooser program: the path is typed in the search field's place.
        searchActive = false;
        pathEntryActive = true;
        textFieldAllSelected = false;
        sdl_compat::StartTextInput(window);
        textInputStarted = true;
        return;
    }
    folderChooser.Start(std::move(command));
}

void AssetLibraryApp::EndPathEntry()
{
    pathEntryActive = false;
    StopTextInputIfStarted();
}

// An empty choice means there is nothing to apply. A chosen folder takes the same way as a typed
// path, with the same checks and messages.
void AssetLibraryApp::ConsumeFolderDialogResult()
{
    std::string chosen = folderChooser.TakeChoice();
    if (chosen.empty())
        return;
    assetPathInput = std::move(chosen);
    ApplyAssetPath();
}

// On failure only the status changes: the roots and the typed text stay, so the entry can be
// corrected.
bool AssetLibraryApp::ApplyAssetPath()
{
    std::string text = Trimmed(assetPathInput);
    if (Quoted(text))
        text = text.substr(1, text.size() - 2);
    // Tested after the quotes are removed, so a pair of quotes with nothing between them is
    // refused too.
    if (text.empty()) {
        status = "Enter a directory or a .glb path first.";
        return false;
    }

    fs::path requested = text;
    const char* home = std::getenv("HOME");
    // Only a bare ~ or a leading ~/ stands for HOME: with HOME=/home/u, ~/models becomes
    // /home/u/models. A form like ~name is taken literally.
    if (home && *home && (text == "~" || text.rfind("~/", 0) == 0))
        requested = text == "~" ? fs::path(home) : fs::path(home) / text.substr(2);

    // With an error_code the check does not throw; a missing or unreadable path is neither file
    // nor directory and ends in the message below.
    std::error_code statusError;
    const fs::file_status found = fs::status(requested, statusError);
    fs::path root;
    bool file = false;
    if (fs::is_regular_file(found) && IsGLBPath(requested)) {
        const fs::path normal = CanonicalOrOriginal(requested);
        root = normal.parent_path();
        initialPath = normal;
        // Nothing selected: the scan then selects this file.
        selectedIndex = -1;
        file = true;
    } else if (fs::is_directory(found)) {
        root = CanonicalOrOriginal(requested);
        initialPath.clear();
    } else {
        status = "Asset path is not a directory or GLB file: " + requested.string();
        return false;
    }
    AddUniquePath(additionalRoots, root);

    // The stored list is read and extended on its own, so other entries of additionalRoots are not
    // written along with it. A failed save does not undo the root for this session.
    std::vector<fs::path> savedRoots = LoadAdditionalAssetRoots();
    AddUniquePath(savedRoots, root);
    std::string saveError;
    const bool saved = SaveAdditionalAssetRoots(savedRoots, &saveError);

    assetPathInput.clear();
    // Both text fields end with the text input.
    searchActive = false;
    EndPathEntry();
    Rescan();

    // Whether anything was found there is told once the scan is adopted.
    appliedPathRoot = root;
    appliedPathStatus = (file ? "Loaded asset path " : "Using asset path ") + root.string();
    appliedPathSaveNote = saved ? std::string() : " (session only: " + saveError + ")";
    status = appliedPathStatus + appliedPathSaveNote;
    return true;
}

// Speaks up only if no record lies within the applied root, then clears the three fields so that
// later scans do not report the same path again.
void AssetLibraryApp::ReportAppliedPathAfterScan()
{
    if (appliedPathRoot.empty())
        return;
    const std::vector<AssetRecord>& records = index.Records();
    const bool found = std::any_of(records.begin(), records.end(),
                                   [this](const AssetRecord& record) { return IsWithin(record.path, appliedPathRoot); });
    if (!found)
        status = appliedPathStatus + " (no GLB files found)" + appliedPathSaveNote;
    appliedPathRoot.clear();
    appliedPathStatus.clear();
    appliedPathSaveNote.clear();
}

} // namespace tarvik::asset_library_app
