// "streaming-settings.json" may be edited by hand: whatever its bytes, the listen address is
// read without throwing (the file's string, or "127.0.0.1"), and storing a room key keeps
// every other setting of an object as it was, in a file only its owner can read.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "services/app_paths.h"
#include "stream/rtc_settings.h"
#include "fuzz_check.h"
#include "work_folder.h"

namespace {

// The program's folders inside a private work folder, configured once.
const std::string& Configured()
{
    static const std::string Path = [] {
        const std::string Work = FuzzWorkFolder("rtc-settings-fuzz").string();
        AppPaths::SetDefaultRoots(Work, "", Work + "/runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        std::filesystem::create_directories(std::filesystem::path(RTC::StreamingSettingsFilePath()).parent_path());
        return Work;
    }();
    return Path;
}

nlohmann::json ReadBack(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return nlohmann::json::parse(Text.str(), nullptr, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    (void)Configured();
    const std::string Path = RTC::StreamingSettingsFilePath();
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    }
    const nlohmann::json Root = nlohmann::json::parse(Bytes, nullptr, false);
    const bool bObject = !Root.is_discarded() && Root.is_object();

    const std::string Address = RTC::HostListenAddress();
    FUZZ_CHECK(!Address.empty());
    if (bObject && Root.contains("host_listen_address") && Root["host_listen_address"].is_string() &&
        !Root["host_listen_address"].get<std::string>().empty())
        FUZZ_CHECK(Address == Root["host_listen_address"].get<std::string>());

    (void)RTC::DefaultRoomKey();
    if (!RTC::SetDefaultRoomKey("fuzz room"))
        return 0;
    FUZZ_CHECK(RTC::DefaultRoomKey() == "fuzz room");
    const nlohmann::json Written = ReadBack(Path);
    FUZZ_CHECK(!Written.is_discarded() && Written.is_object());
    FUZZ_CHECK(Written.value("default_room_key", std::string()) == "fuzz room");
    if (bObject) {
        nlohmann::json Before = Root, After = Written;
        Before.erase("default_room_key");
        After.erase("default_room_key");
        FUZZ_CHECK(Before == After);
    }
    struct stat Status {};
    FUZZ_CHECK(::stat(Path.c_str(), &Status) == 0 && (Status.st_mode & 077) == 0);
    return 0;
}
