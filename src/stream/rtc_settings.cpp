/*
 * Keeps streaming settings as a JSON object on disk, with the room key cached in memory.
 * DefaultRoomKey fills the cache from the file on first use, while HostListenAddress reads the
 * file again at each call. SetDefaultRoomKey checks the key, merges it into the object now on
 * disk, writes that out and only then updates the cache. One mutex covers both the cache and these
 * functions' file access, so a read here never overlaps a write made here.
 */
#include "stream/rtc_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "services/app_paths.h"
#include "services/json_file_utils.h"

namespace RTC {

namespace {

constexpr const char* kShippedRoomKey = "quiet-lodge";
constexpr const char* kRoomKeySetting = "default_room_key";
constexpr const char* kHostListenSetting = "host_listen_address";
constexpr const char* kDefaultHostListenAddress = "127.0.0.1";

std::mutex gSettingsMutex;
std::optional<std::string> gRoomKey; // read on first use

// The file's object; an empty one when it is missing, unreadable or not an object.
nlohmann::json ReadSettingsObject(const std::string& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        return nlohmann::json::object();
    std::ostringstream Text;
    Text << Stream.rdbuf();
    // With exceptions off, malformed or empty text parses to a discarded value, which is not an
    // object and so ends as the empty one below.
    nlohmann::json Root = nlohmann::json::parse(Text.str(), nullptr, false);
    return Root.is_object() ? Root : nlohmann::json::object();
}

std::string RoomKeyFrom(const nlohmann::json& Settings)
{
    const auto Found = Settings.find(kRoomKeySetting);
    // Any string counts, even an empty one; a number such as 42 gives the shipped key.
    if (Found == Settings.end() || !Found->is_string())
        return kShippedRoomKey;
    return Found->get<std::string>();
}

bool IsValidUtf8(const std::string& Text)
{
    // dump() throws on bytes that are not UTF-8, such as a lone 0xFF, so a trial run is the test.
    try {
        (void)nlohmann::json(Text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Through the atomic writer, with the temporary made owner-only first: the writer reopens it
// with O_TRUNC, which keeps those bits, so the key is never readable by others, not even while
// it is written.
bool WriteOwnerOnly(const std::string& Path, const std::string& Text)
{
    std::error_code Ignored;
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ignored);
    tarvik_io::RemoveLeftoverTemporaries(Path);
    const std::string Temp = tarvik_io::TemporaryPathBeside(Path);
    const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0)
        return false;
    ::close(Fd);
    return static_cast<bool>(tarvik_io::ReplaceFileThroughTemporary(Path, Temp, Text.data(), Text.size()));
}

} // namespace

std::string StreamingSettingsFilePath()
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "streaming-settings.json").string();
}

std::string DefaultRoomKey()
{
    std::lock_guard<std::mutex> Lock(gSettingsMutex);
    // The fallback is cached too, so a later edit of the file by hand goes unseen by this process.
    if (!gRoomKey)
        gRoomKey = RoomKeyFrom(ReadSettingsObject(StreamingSettingsFilePath()));
    return *gRoomKey;
}

std::string HostListenAddress()
{
    std::lock_guard<std::mutex> Lock(gSettingsMutex);
    const nlohmann::json Settings = ReadSettingsObject(StreamingSettingsFilePath());
    const auto Found = Settings.find(kHostListenSetting);
    // The type test must come before get_ref, which throws when the value is not a string.
    if (Found == Settings.end() || !Found->is_string() || Found->get_ref<const std::string&>().empty())
        return kDefaultHostListenAddress;
    return Found->get<std::string>();
}

bool SetDefaultRoomKey(const std::string& Key, std::string* OutError)
{
    if (!IsValidUtf8(Key)) {
        if (OutError)
            *OutError = "Room key is not valid UTF-8.";
        return false;
    }
    std::lock_guard<std::mutex> Lock(gSettingsMutex);
    const std::string Path = StreamingSettingsFilePath();
    nlohmann::json Settings = ReadSettingsObject(Path);
    Settings[kRoomKeySetting] = Key;
    if (!WriteOwnerOnly(Path, tarvik_io::JsonFileText(Settings))) {
        if (OutError)
            *OutError = "Streaming settings could not be written to " + Path + ".";
        return false;
    }
    // Set last, so a failed write leaves the cached key unchanged.
    gRoomKey = Key;
    return true;
}

} // namespace RTC
