// Outside bytes as the two files the desktop reads at start: a window-state file (older runs
// kept the clips and the bin there) and the desktop project, apart at the first "\n%%\n".
// The lists the window state holds are adopted into the project: nothing may throw or crash,
// the project stays an object, and no list the project held is lost or emptied.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop_project.h"
#include "desktop_project_file.h"
#include "fuzz_check.h"
#include "shell/window_state_file.h"

namespace {

// Entries holding a non-empty array under some key: the lists a person made.
std::vector<std::pair<std::string, std::string>> HeldLists(const nlohmann::json& Project)
{
    std::vector<std::pair<std::string, std::string>> Lists;
    if (!Project.is_object())
        return Lists;
    for (const auto& [Name, Entry] : Project.items())
        if (Entry.is_object())
            for (const auto& [Key, Value] : Entry.items())
                if (Value.is_array() && !Value.empty())
                    Lists.emplace_back(Name, Key);
    return Lists;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string ProjectPath = FuzzDesktopProjectFile("desktop-adopt");
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const std::size_t Apart = Bytes.find("\n%%\n");
    const std::string_view State = Bytes.substr(0, Apart);
    std::filesystem::remove(ProjectPath);
    std::filesystem::remove(ProjectPath + ".bad");
    if (Apart != std::string_view::npos) {
        std::ofstream File(ProjectPath, std::ios::binary | std::ios::trunc);
        const std::string_view Project = Bytes.substr(Apart + 4);
        File.write(Project.data(), static_cast<std::streamsize>(Project.size()));
        FUZZ_CHECK(File.good());
    }
    const nlohmann::json Before = LoadDesktopProject();

    std::string Reason;
    const bool bAdopted = AdoptWindowStateLists(FuzzSavedWindows(State), &Reason);

    FUZZ_CHECK(bAdopted || !Reason.empty());
    const nlohmann::json After = LoadDesktopProject();
    FUZZ_CHECK(After.is_object());
    for (const auto& [Name, Key] : HeldLists(Before)) {
        FUZZ_CHECK(After.contains(Name) && After[Name].is_object() && After[Name].contains(Key));
        FUZZ_CHECK(After[Name][Key].is_array() && !After[Name][Key].empty());
    }
    return 0;
}
