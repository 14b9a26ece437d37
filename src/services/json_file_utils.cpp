#include "services/json_file_utils.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tarvik_io {
namespace {

namespace fs = std::filesystem;

// Gives every temporary name of this process its own number, whatever the thread.
std::atomic<std::uint64_t> Counter{0};

// The temporary file sits beside the target so the final rename stays on one file system.
std::string MakeTempPath(const std::string& Path)
{
    const std::uint64_t Number = Counter.fetch_add(1);
    const std::size_t ThreadHash = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return Path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(ThreadHash) + "." +
           std::to_string(Number);
}

bool SyncFileToDisk(const std::string& FilePath)
{
    const int Fd = ::open(FilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    const int Result = ::fsync(Fd);
    ::close(Fd);
    return Result == 0;
}

// Makes the rename itself durable. Failure here does not undo a completed replacement.
void SyncParentDirectory(const std::string& Path)
{
    std::string Parent = fs::path(Path).parent_path().string();
    if (Parent.empty())
        Parent = ".";
    const int Fd = ::open(Parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return;
    ::fsync(Fd);
    ::close(Fd);
}

void RemoveQuietly(const std::string& FilePath)
{
    std::error_code Ignored;
    fs::remove(FilePath, Ignored);
}

} // namespace

bool WriteFileAtomically(const std::string& Path, const void* Data, std::size_t Size)
{
    if (Path.empty() || (Data == nullptr && Size > 0))
        return false;

    const fs::path Parent = fs::path(Path).parent_path();
    if (!Parent.empty()) {
        std::error_code Error;
        fs::create_directories(Parent, Error);
        if (Error)
            return false;
    }

    const std::string TempPath = MakeTempPath(Path);
    {
        std::ofstream Stream(TempPath, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!Stream.is_open())
            return false;
        if (Size > 0)
            Stream.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        if (!Stream) {
            RemoveQuietly(TempPath);
            Stream.close();
            return false;
        }
        // A buffered tail that fails to reach the file fails the close.
        Stream.close();
        if (Stream.fail()) {
            RemoveQuietly(TempPath);
            return false;
        }
    }

    if (!SyncFileToDisk(TempPath)) {
        RemoveQuietly(TempPath);
        return false;
    }
    if (::rename(TempPath.c_str(), Path.c_str()) != 0) {
        RemoveQuietly(TempPath);
        return false;
    }
    SyncParentDirectory(Path);
    return true;
}

bool WriteJsonAtomically(const std::string& Path, const nlohmann::json& Root)
{
    std::string Text = Root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    Text.push_back('\n');
    return WriteFileAtomically(Path, Text.data(), Text.size());
}

} // namespace tarvik_io
