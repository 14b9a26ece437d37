// Outside bytes as the files the desktop finds at start: the desktop project, then the
// starting set's window-state file, then the other sets' "window-state*.json" files beside it,
// apart at each "\n%%\n" (the first part is the project; an absent part is an absent file).
// The start-up merge reads them all: nothing may throw or crash, the other sets' files are
// left byte for byte, no list the project held is lost, and a list the project lacked comes
// from the first source that holds one (the starting set, then the others newest first).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop_project.h"
#include "desktop_project_file.h"
#include "fuzz_check.h"
#include "shell/window_state_file.h"
#include "video/clip_list_window.h"
#include "video/media_bin_window.h"

namespace fs = std::filesystem;

namespace {

struct Kept
{
    const char* Name;
    const char* StateKey;
    const char* ListKey;
};
constexpr Kept kKept[] = {
    {ClipListWindow::kRegistryName, ClipListWindow::kStateKey, ClipListWindow::kProjectListKey},
    {MediaBinWindow::kRegistryName, MediaBinWindow::kStateKey, MediaBinWindow::kProjectListKey},
};
// More files than a person keeps sets, few enough to stay quick.
constexpr std::size_t kMaxOthers = 6;

bool HoldsList(const nlohmann::json& Entry, const char* ListKey)
{
    if (!Entry.is_object())
        return false;
    const auto It = Entry.find(ListKey);
    return It != Entry.end() && It->is_array() && !It->empty();
}

// The project has no list of this name a person made or emptied.
bool Lacks(const nlohmann::json& Project, const Kept& List)
{
    if (!Project.is_object() || !Project.contains(List.Name))
        return true;
    const nlohmann::json& Entry = Project[List.Name];
    const bool bEmptied = Entry.is_object() && Entry.contains("emptied") && Entry["emptied"].is_boolean() &&
                          Entry["emptied"].get<bool>();
    return !HoldsList(Entry, List.ListKey) && !bEmptied;
}

// The state the merge must adopt for List: the first source's that holds one.
std::optional<nlohmann::json> FirstHeld(const std::vector<std::vector<SavedWindow>>& Sources, const Kept& List)
{
    for (const std::vector<SavedWindow>& Windows : Sources)
        for (const SavedWindow& Window : Windows) {
            if (Window.Name != List.Name || !Window.Extra->is_object())
                continue;
            const auto State = Window.Extra->find(List.StateKey);
            if (State != Window.Extra->end() && HoldsList(*State, List.ListKey))
                return *State;
        }
    return std::nullopt;
}

std::string ReadAll(const fs::path& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << Stream.rdbuf();
    return Bytes.str();
}

void WriteAll(const fs::path& Path, std::string_view Bytes)
{
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    FUZZ_CHECK(File.good());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string ProjectPath = FuzzDesktopProjectFile("desktop-adopt-older");
    static const fs::path States = fs::path(ProjectPath).parent_path() / "sets";
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    std::vector<std::string_view> Parts;
    for (std::size_t At = 0;;) {
        const std::size_t Apart = Bytes.find("\n%%\n", At);
        Parts.push_back(Bytes.substr(At, Apart == std::string_view::npos ? Apart : Apart - At));
        if (Apart == std::string_view::npos || Parts.size() == kMaxOthers + 2)
            break;
        At = Apart + 4;
    }

    std::error_code Ignored;
    fs::remove(ProjectPath, Ignored);
    fs::remove(ProjectPath + ".bad", Ignored);
    fs::remove_all(States, Ignored);
    fs::create_directories(States);
    if (!Parts[0].empty())
        WriteAll(ProjectPath, Parts[0]);
    const fs::path Own = States / "window-state.json";
    const std::string_view OwnBytes = Parts.size() > 1 ? Parts[1] : std::string_view();
    WriteAll(Own, OwnBytes);
    // The others, newest first by their times; names the merge must pass over beside them.
    const auto Now = fs::file_time_type::clock::now();
    std::vector<std::pair<fs::path, std::string>> Others;
    for (std::size_t Index = 2; Index < Parts.size(); ++Index) {
        const fs::path File = States / ("window-state-set" + std::to_string(Index) + ".json");
        WriteAll(File, Parts[Index]);
        fs::last_write_time(File, Now - std::chrono::hours(Index));
        Others.emplace_back(File, std::string(Parts[Index]));
    }
    if (Parts.size() > 2) {
        // The oldest file's bytes under names that are not the sets' and a newer time: read,
        // they would come first.
        const std::string_view Oldest = Parts.back();
        for (const char* Name : {"window-state-notes.txt", "other-window-state.json"}) {
            WriteAll(States / Name, Oldest);
            fs::last_write_time(States / Name, Now + std::chrono::hours(1));
        }
        fs::create_directories(States / "window-state-folder.json");
    }

    const nlohmann::json Before = LoadDesktopProject();
    std::vector<std::vector<SavedWindow>> Sources{FuzzSavedWindows(OwnBytes)};
    for (const auto& [File, Text] : Others)
        Sources.push_back(FuzzSavedWindows(Text));

    std::string Reason;
    const bool bAdopted = AdoptOlderWindowStateLists(Own.string(), Sources[0], &Reason);

    FUZZ_CHECK(bAdopted || !Reason.empty());
    for (const auto& [File, Text] : Others)
        FUZZ_CHECK(ReadAll(File) == Text);
    const nlohmann::json After = LoadDesktopProject();
    FUZZ_CHECK(After.is_object());
    for (const Kept& List : kKept) {
        if (!Lacks(Before, List)) {
            // What a person made or emptied stays as it was.
            FUZZ_CHECK(After.contains(List.Name) && After[List.Name] == Before[List.Name]);
            continue;
        }
        const std::optional<nlohmann::json> Held = FirstHeld(Sources, List);
        if (bAdopted && Held)
            FUZZ_CHECK(After.contains(List.Name) && After[List.Name] == *Held);
        else if (!Held)
            FUZZ_CHECK(Lacks(After, List));
    }
    return 0;
}
