#include "desktop_project.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "shell/window_state_file.h"
#include "stream/glpreviewtilingwindow.h"
#include "video/clip_list_window.h"
#include "video/media_bin_window.h"

namespace {

// The windows whose list the project keeps: the key of the panel in their window state, and
// the list in it whose entries older runs kept only there.
struct KeptList
{
    const char* Name;
    const char* StateKey;
    const char* ListKey;
};
constexpr KeptList kKeptLists[] = {
    {ClipListWindow::kRegistryName, ClipListWindow::kStateKey, ClipListWindow::kProjectListKey},
    {MediaBinWindow::kRegistryName, MediaBinWindow::kStateKey, MediaBinWindow::kProjectListKey},
};

// The file's text parsed; discarded (not an object) otherwise. Missing: false.
bool ReadDesktopProjectFile(const std::string& Path, nlohmann::json& Out)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        return false;
    std::ostringstream Text;
    Text << Stream.rdbuf();
    Out = nlohmann::json::parse(Text.str(), nullptr, false);
    return true;
}

// Reads the file (a damaged one goes aside as LoadDesktopProject puts it), lets Change edit
// the object and writes it back when Change says it changed.
bool UpdateDesktopProject(const std::function<bool(nlohmann::json&)>& Change, std::string* Reason)
{
    nlohmann::json Root = LoadDesktopProject();
    if (!Change(Root))
        return true;
    const std::string Path = DesktopProjectFilePath();
    if (tarvik_io::WriteJsonAtomically(Path, Root))
        return true;
    if (Reason)
        *Reason = "Could not write the desktop project to " + Path + ".";
    return false;
}

template <typename Window>
void KeepListInProject(Window& Kept)
{
    Kept.ProjectLink.OnChanged = [](const nlohmann::json& State) {
        std::string Reason;
        if (!SaveDesktopProjectEntry(Window::kRegistryName, State, &Reason))
            Core::Info("(WW) tarvik_desktop: %s\n", Reason.c_str());
    };
    const nlohmann::json Project = LoadDesktopProject();
    if (const auto It = Project.find(Window::kRegistryName); It != Project.end())
        Kept.ProjectLink.Apply(*It);
}

} // namespace

std::string DesktopProjectFilePath()
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "desktop-project.json").string();
}

nlohmann::json LoadDesktopProject()
{
    const std::string Path = DesktopProjectFilePath();
    nlohmann::json Root;
    if (!ReadDesktopProjectFile(Path, Root))
        return nlohmann::json::object();
    if (Root.is_object())
        return Root;
    const std::string Aside = Path + ".bad";
    std::error_code Error;
    std::filesystem::rename(Path, Aside, Error);
    Core::Info("(WW) tarvik_desktop: desktop project '%s' is damaged; kept aside as '%s'\n", Path.c_str(),
               Aside.c_str());
    return nlohmann::json::object();
}

bool SaveDesktopProject(const Tarvik& App, std::string* Reason)
{
    return UpdateDesktopProject(
        [&App](nlohmann::json& Root) {
            for (const std::uint64_t Id : App.GetWindowIds()) {
                if (const auto* Tiling = App.GetWindowAs<GLPreviewTilingWindow>(Id))
                    Tiling->SerializeProjectState(Root[GLPreviewTilingWindow::kRegistryName]);
                else if (const auto* List = App.GetWindowAs<ClipListWindow>(Id))
                    Root[ClipListWindow::kRegistryName] = List->ProjectLink.State();
                else if (const auto* Bin = App.GetWindowAs<MediaBinWindow>(Id))
                    Root[MediaBinWindow::kRegistryName] = Bin->ProjectLink.State();
            }
            return true;
        },
        Reason);
}

bool SaveDesktopProjectEntry(const std::string& Name, const nlohmann::json& State, std::string* Reason)
{
    return UpdateDesktopProject(
        [&](nlohmann::json& Root) {
            Root[Name] = State;
            return true;
        },
        Reason);
}

bool AdoptWindowStateLists(const std::vector<SavedWindow>& Saved, std::string* Reason)
{
    std::vector<std::pair<const char*, const nlohmann::json*>> Found;
    for (const KeptList& Kept : kKeptLists) {
        for (const SavedWindow& Entry : Saved) {
            if (Entry.Name != Kept.Name)
                continue;
            const nlohmann::json& Extra = *Entry.Extra;
            const nlohmann::json* State = Extra.is_object() && Extra.contains(Kept.StateKey) ? &Extra[Kept.StateKey] : nullptr;
            if (State && State->is_object() && State->contains(Kept.ListKey)) {
                const nlohmann::json& List = (*State)[Kept.ListKey];
                if (List.is_array() && !List.empty())
                    Found.emplace_back(Kept.Name, State);
            }
            break;
        }
    }
    if (Found.empty())
        return true;
    return UpdateDesktopProject(
        [&Found](nlohmann::json& Root) {
            bool bChanged = false;
            for (const auto& [Name, State] : Found) {
                if (Root.contains(Name))
                    continue;
                Root[Name] = *State;
                bChanged = true;
            }
            return bChanged;
        },
        Reason);
}

void KeepInDesktopProject(ClipListWindow& Window)
{
    KeepListInProject(Window);
}

void KeepInDesktopProject(MediaBinWindow& Window)
{
    KeepListInProject(Window);
}
