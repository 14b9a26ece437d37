// "vantrel.json" is outside data: whatever its bytes, loading the lobby settings must not
// throw, and what is saved from a load must load back to the same record.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "spring/runtime_platform.h"
#include "spring/springlobby_settings.h"

namespace {

const char* const kLobbyFuzzVariables[] = {
    "SPRING_LOBBY_HOST", "SPRING_LOBBY_PORT", "SPRING_LOBBY_USER", "SPRING_LOBBY_PASSWORD",
    "SPRING_LOBBY_EMAIL", "SPRING_ENGINE", "PR_DOWNLOADER", "CURL", "WGET", "SPRING_MAP_MIRROR_URL",
    "SPRING_ENGINE_MIRROR_URL", "VANTREL_RAPID_REPO_SOURCE", "VANTREL_RAPID_REPO_MASTER",
    "SPRING_LOBBY_WORKDIR", "SPRING_LOBBY_SCRIPTDIR", "SPRING_CONTENT_PATH"};

// A private home (and temporary folder), removed at exit.
struct LobbyFuzzHome
{
    LobbyFuzzHome()
    {
        std::error_code Code;
        std::string Template = (std::filesystem::temp_directory_path(Code) / "lobby-settings-fuzz-XXXXXX").string();
        if (Code || !::mkdtemp(Template.data()))
            return;
        Path = Template;
        ::setenv("HOME", Path.c_str(), 1);
        ::setenv("TMPDIR", Path.c_str(), 1);
        for (const char* Name : kLobbyFuzzVariables)
            ::unsetenv(Name);
        springlobby::SetForceWindowsRulesOverride(false);
        std::filesystem::create_directories(springlobby::SettingsBaseDir(), Code);
    }
    ~LobbyFuzzHome()
    {
        std::error_code Code;
        if (!Path.empty())
            std::filesystem::remove_all(Path, Code);
    }
    std::string Path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static LobbyFuzzHome Home;
    if (Home.Path.empty())
        return 0;
    // Each input is a run of its own.
    springlobby::StartSettingsRun();
    const std::filesystem::path File = springlobby::ConfigPath();
    {
        std::ofstream Out(File, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    }
    const springlobby::Settings First = springlobby::Settings::LoadDefaults();
    if (!First.Save())
        std::abort();
    const springlobby::Settings Second = springlobby::Settings::LoadDefaults();
    if (!(First == Second))
        std::abort();
    std::error_code Code;
    std::filesystem::remove(File.string() + ".bad", Code);
    return 0;
}
