#include "desktop_project.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr const char* kEmptiedKey = "emptied";

const KeptList* KeptListNamed(const std::string& Name)
{
    for (const KeptList& Kept : kKeptLists)
        if (Name == Kept.Name)
            return &Kept;
    return nullptr;
}

// Entry's list when it holds a non-empty one; null otherwise.
const nlohmann::json* NonEmptyList(const nlohmann::json& Entry, const char* ListKey)
{
    if (!Entry.is_object())
        return nullptr;
    const auto It = Entry.find(ListKey);
    return It != Entry.end() && It->is_array() && !It->empty() ? &*It : nullptr;
}

bool MarkedEmptied(const nlohmann::json& Entry)
{
    if (!Entry.is_object())
        return false;
    const auto It = Entry.find(kEmptiedKey);
    return It != Entry.end() && It->is_boolean() && It->get<bool>();
}

// The project holds no list of Kept's window worth keeping: no entry, or an empty list that
// no person emptied (earlier runs wrote untouched empty lists unmarked).
bool LacksList(const nlohmann::json& Root, const KeptList& Kept)
{
    const auto It = Root.find(Kept.Name);
    return It == Root.end() || (!NonEmptyList(*It, Kept.ListKey) && !MarkedEmptied(*It));
}

// Name's entry becomes State. An empty list written over a non-empty or an emptied one is a
// person's emptying, marked so that no older list ever fills it again.
void PutEntry(nlohmann::json& Root, const std::string& Name, nlohmann::json State)
{
    if (const KeptList* Kept = KeptListNamed(Name); Kept && State.is_object() && !NonEmptyList(State, Kept->ListKey)) {
        const auto It = Root.find(Name);
        if (It != Root.end() && (NonEmptyList(*It, Kept->ListKey) || MarkedEmptied(*It)))
            State[kEmptiedKey] = true;
    }
    Root[Name] = std::move(State);
}

int (*gOpenProjectFile)(const char* Path) = nullptr;

// A project this run may not write: the file could not be read, or was damaged and could not
// be moved aside. The run keeps its lists here, and the file stays as it is.
struct HeldProject
{
    std::string Path;
    nlohmann::json Root = nlohmann::json::object();
    std::string Notice;
};
std::optional<HeldProject>& Held()
{
    static std::optional<HeldProject> Project;
    return Project;
}

HeldProject* HeldFor(const std::string& Path)
{
    std::optional<HeldProject>& Project = Held();
    if (Project && Project->Path != Path)
        Project.reset();
    return Project ? &*Project : nullptr;
}

// Said once, in the log with the system's reason; the lists' windows show Status in their
// status bars.
nlohmann::json HoldInMemory(const std::string& Path, const std::string& Why, const std::string& Status,
                            const std::string& Error)
{
    Core::Info("(WW) tarvik_desktop: desktop project '%s' %s (%s); this run keeps the clips and the bin in memory "
               "and leaves the file as it is\n",
               Path.c_str(), Why.c_str(), Error.c_str());
    Held() = HeldProject{Path, nlohmann::json::object(), "Lists kept in memory: " + Status + "."};
    return nlohmann::json::object();
}

// Reads the file (a damaged one goes aside as LoadDesktopProject puts it), lets Change edit
// the object and writes it back when Change says it changed; a held project is changed in
// memory only.
bool UpdateDesktopProject(const std::function<bool(nlohmann::json&)>& Change, std::string* Reason)
{
    nlohmann::json Root = LoadDesktopProject();
    if (!Change(Root))
        return true;
    const std::string Path = DesktopProjectFilePath();
    if (HeldProject* Project = HeldFor(Path)) {
        Project->Root = std::move(Root);
        return true;
    }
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
    if (const std::string Notice = DesktopProjectNotice(); !Notice.empty())
        Kept.SetStatusBarText(Notice);
}

} // namespace

std::string DesktopProjectFilePath()
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "desktop-project.json").string();
}

nlohmann::json LoadDesktopProject()
{
    const std::string Path = DesktopProjectFilePath();
    if (const HeldProject* Project = HeldFor(Path))
        return Project->Root;
    std::string Text, Error;
    switch (tarvik_io::ReadExistingFile(Path, Text, Error, gOpenProjectFile)) {
    case tarvik_io::FileReadResult::Missing:
        return nlohmann::json::object();
    case tarvik_io::FileReadResult::Unreadable:
        return HoldInMemory(Path, "cannot be read", "the project file cannot be read", Error);
    case tarvik_io::FileReadResult::Read:
        break;
    }
    nlohmann::json Root = nlohmann::json::parse(Text, nullptr, false);
    if (Root.is_object())
        return Root;
    const std::string Aside = tarvik_io::MoveFileAside(Path, Error);
    if (Aside.empty())
        return HoldInMemory(Path, "is damaged and cannot be moved aside",
                            "the damaged project file cannot be moved aside", Error);
    Core::Info("(WW) tarvik_desktop: desktop project '%s' is damaged; kept aside as '%s'\n", Path.c_str(),
               Aside.c_str());
    return nlohmann::json::object();
}

std::string DesktopProjectNotice()
{
    const HeldProject* Project = HeldFor(DesktopProjectFilePath());
    return Project ? Project->Notice : std::string();
}

void SetDesktopProjectFileOpener(int (*Open)(const char* Path))
{
    gOpenProjectFile = Open;
}

void StartDesktopProjectRun()
{
    Held().reset();
}

bool SaveDesktopProject(const Tarvik& App, std::string* Reason)
{
    return UpdateDesktopProject(
        [&App](nlohmann::json& Root) {
            // A list nobody changed in this run is written only where the project has none:
            // it never replaces what another run kept.
            const auto Put = [&Root](const char* Name, const ProjectStateLink& Link) {
                if (!Root.contains(Name) || Link.Touched())
                    PutEntry(Root, Name, Link.State());
            };
            for (const std::uint64_t Id : App.GetWindowIds()) {
                if (const auto* Tiling = App.GetWindowAs<GLPreviewTilingWindow>(Id))
                    Tiling->SerializeProjectState(Root[GLPreviewTilingWindow::kRegistryName]);
                else if (const auto* List = App.GetWindowAs<ClipListWindow>(Id))
                    Put(ClipListWindow::kRegistryName, List->ProjectLink);
                else if (const auto* Bin = App.GetWindowAs<MediaBinWindow>(Id))
                    Put(MediaBinWindow::kRegistryName, Bin->ProjectLink);
            }
            return true;
        },
        Reason);
}

bool SaveDesktopProjectEntry(const std::string& Name, const nlohmann::json& State, std::string* Reason)
{
    return UpdateDesktopProject(
        [&](nlohmann::json& Root) {
            PutEntry(Root, Name, State);
            return true;
        },
        Reason);
}

bool AdoptWindowStateLists(const std::vector<SavedWindow>& Saved, std::string* Reason)
{
    std::vector<std::pair<const char*, const nlohmann::json*>> Found;
    for (const KeptList& Kept : kKeptLists) {
        for (const SavedWindow& Entry : Saved) {
            if (Entry.Name != Kept.Name || !Entry.Extra->is_object())
                continue;
            const auto State = Entry.Extra->find(Kept.StateKey);
            if (State != Entry.Extra->end() && NonEmptyList(*State, Kept.ListKey)) {
                Found.emplace_back(Kept.Name, &*State);
                break;
            }
        }
    }
    if (Found.empty())
        return true;
    return UpdateDesktopProject(
        [&Found](nlohmann::json& Root) {
            bool bChanged = false;
            for (const auto& [Name, State] : Found) {
                if (!LacksList(Root, *KeptListNamed(Name)))
                    continue;
                Root[Name] = *State;
                bChanged = true;
            }
            return bChanged;
        },
        Reason);
}

bool AdoptOlderWindowStateLists(const std::string& StateFile, const std::vector<SavedWindow>& Saved,
                                std::string* Reason)
{
    const nlohmann::json Root = LoadDesktopProject();
    if (std::none_of(std::begin(kKeptLists), std::end(kKeptLists),
                     [&Root](const KeptList& Kept) { return LacksList(Root, Kept); }))
        return true;
    // The starting set's windows first, then those of the other sets' files, newest first.
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, fs::path>> Others;
    std::error_code Error;
    const fs::path Own = fs::path(StateFile).lexically_normal();
    for (fs::directory_iterator It(Own.parent_path(), Error), End; !Error && It != End; It.increment(Error)) {
        const fs::path& File = It->path();
        const std::string Name = File.filename().string();
        std::error_code Ignored;
        if (File.lexically_normal() == Own || !Name.starts_with("window-state") || File.extension() != ".json" ||
            !It->is_regular_file(Ignored))
            continue;
        Others.emplace_back(It->last_write_time(Ignored), File);
    }
    std::sort(Others.begin(), Others.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    std::vector<SavedWindow> Sources = Saved;
    for (const auto& [Time, File] : Others) {
        // Read only: another set's file is never moved or rewritten here.
        std::string Ignored;
        std::vector<SavedWindow> Windows, Closed;
        std::ifstream Stream(File, std::ios::binary);
        std::ostringstream Bytes;
        Bytes << Stream.rdbuf();
        if (!Stream || !ParseWindowState(Bytes.str(), Windows, nullptr, &Ignored, &Closed))
            continue;
        Sources.insert(Sources.end(), std::make_move_iterator(Windows.begin()), std::make_move_iterator(Windows.end()));
        Sources.insert(Sources.end(), std::make_move_iterator(Closed.begin()), std::make_move_iterator(Closed.end()));
    }
    return AdoptWindowStateLists(Sources, Reason);
}

void KeepInDesktopProject(ClipListWindow& Window)
{
    KeepListInProject(Window);
}

void KeepInDesktopProject(MediaBinWindow& Window)
{
    KeepListInProject(Window);
}
