#include "services/json_file_utils.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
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

std::error_code LastSystemError()
{
    return std::error_code(errno, std::generic_category());
}

void RemoveQuietly(const std::string& FilePath)
{
    std::error_code Ignored;
    fs::remove(FilePath, Ignored);
}

} // namespace

AtomicWriteResult ReplaceFileThroughTemporary(const std::string& Path, const std::string& TempPath,
                                              const void* Data, std::size_t Size)
{
    AtomicWriteResult Result;
    const int Fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0) {
        Result.failedStep = AtomicWriteStep::Open;
        Result.code = LastSystemError();
        return Result;
    }
    const auto* Bytes = static_cast<const char*>(Data);
    std::size_t Done = 0;
    while (Done < Size) {
        const ssize_t Written = ::write(Fd, Bytes + Done, Size - Done);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            Result.code = Written < 0 ? LastSystemError() : std::make_error_code(std::errc::no_space_on_device);
            break;
        }
        Done += static_cast<std::size_t>(Written);
    }
    // Written data that never reaches the disk fails here (a full disk on some file systems).
    if (!Result.code && ::fsync(Fd) != 0)
        Result.code = LastSystemError();
    if (::close(Fd) != 0 && !Result.code)
        Result.code = LastSystemError();
    if (Result.code) {
        Result.failedStep = AtomicWriteStep::Write;
        RemoveQuietly(TempPath);
        return Result;
    }
    if (::rename(TempPath.c_str(), Path.c_str()) != 0) {
        Result.failedStep = AtomicWriteStep::Rename;
        Result.code = LastSystemError();
        RemoveQuietly(TempPath);
        return Result;
    }
    SyncParentDirectory(Path);
    return Result;
}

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
    return static_cast<bool>(ReplaceFileThroughTemporary(Path, MakeTempPath(Path), Data, Size));
}

std::string JsonFileText(const nlohmann::json& Root)
{
    std::string Text = Root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    Text.push_back('\n');
    return Text;
}

bool WriteJsonAtomically(const std::string& Path, const nlohmann::json& Root)
{
    const std::string Text = JsonFileText(Root);
    return WriteFileAtomically(Path, Text.data(), Text.size());
}

} // namespace tarvik_io
