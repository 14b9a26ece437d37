#include "services/json_file_utils.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace tarvik_io {
namespace {

namespace fs = std::filesystem;

// A temporary this old is a leftover even when its process id now names a live process: the
// id may have been reused, and no write takes this long.
constexpr auto kStaleTemporaryAge = std::chrono::hours(1);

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

// The process id of a temporary named by MakeTempPath for the target named TargetName
// ("<name>.tmp.<pid>.<thread>.<counter>", all decimal), or 0 for any other name.
pid_t TemporaryWriterOf(const std::string& Name, const std::string& TargetName)
{
    const std::string Prefix = TargetName + ".tmp.";
    if (Name.size() <= Prefix.size() || Name.compare(0, Prefix.size(), Prefix) != 0)
        return 0;
    std::uint64_t Fields[3] = {0, 0, 0};
    std::size_t Field = 0, Digits = 0;
    for (std::size_t At = Prefix.size(); At < Name.size(); ++At) {
        const char Byte = Name[At];
        if (Byte == '.' && Digits > 0 && Field < 2) {
            ++Field;
            Digits = 0;
        } else if (Byte >= '0' && Byte <= '9' && Digits < 20) {
            Fields[Field] = Fields[Field] * 10 + std::uint64_t(Byte - '0');
            ++Digits;
        } else {
            return 0;
        }
    }
    if (Field != 2 || Digits == 0 || Fields[0] == 0 || Fields[0] > std::uint64_t(INT32_MAX))
        return 0;
    return static_cast<pid_t>(Fields[0]);
}

} // namespace

// Those whose process no longer runs, and those older than kStaleTemporaryAge. This process's
// own are never touched (another thread may be writing one), nor are live writers' recent ones.
void RemoveLeftoverTemporaries(const std::string& Path)
{
    const fs::path Target(Path);
    const std::string TargetName = Target.filename().string();
    const fs::path Parent = Target.has_parent_path() ? Target.parent_path() : fs::path(".");
    std::error_code Error;
    for (fs::directory_iterator Entry(Parent, Error), End; !Error && Entry != End; Entry.increment(Error)) {
        const std::string Name = Entry->path().filename().string();
        const pid_t Writer = TemporaryWriterOf(Name, TargetName);
        struct stat Status{};
        if (Writer == 0 || ::lstat(Entry->path().c_str(), &Status) != 0 || !S_ISREG(Status.st_mode))
            continue;
        if (IsLeftoverTemporary(Writer, Status.st_mtime)) {
            std::error_code Ignored;
            fs::remove(Entry->path(), Ignored);
        }
    }
}

namespace {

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
                                              const void* Data, std::size_t Size, mode_t Mode)
{
    AtomicWriteResult Result;
    const int Fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
    if (Fd < 0) {
        Result.failedStep = AtomicWriteStep::Open;
        Result.code = LastSystemError();
        return Result;
    }
    // The umask may only take bits away, and an older temporary of the same name keeps its own.
    if (Mode != 0666 && ::fchmod(Fd, Mode) != 0) {
        Result.failedStep = AtomicWriteStep::Open;
        Result.code = LastSystemError();
        ::close(Fd);
        RemoveQuietly(TempPath);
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
    return CommitTemporaryFile(Path, TempPath);
}

AtomicWriteResult CommitTemporaryFile(const std::string& Path, const std::string& TempPath)
{
    AtomicWriteResult Result;
    if (::rename(TempPath.c_str(), Path.c_str()) != 0) {
        Result.failedStep = AtomicWriteStep::Rename;
        Result.code = LastSystemError();
        RemoveQuietly(TempPath);
        return Result;
    }
    SyncParentDirectory(Path);
    return Result;
}

bool WriteFileAtomically(const std::string& Path, const void* Data, std::size_t Size, mode_t Mode)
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
    RemoveLeftoverTemporaries(Path);
    return static_cast<bool>(ReplaceFileThroughTemporary(Path, MakeTempPath(Path), Data, Size, Mode));
}

std::string TemporaryPathBeside(const std::string& Path) { return MakeTempPath(Path); }

bool IsLeftoverTemporary(pid_t Writer, std::time_t Modified)
{
    if (Writer <= 0 || Writer == ::getpid())
        return false;
    if (::kill(Writer, 0) != 0 && errno == ESRCH)
        return true;
    const auto Age = std::chrono::seconds(std::time(nullptr) - Modified);
    return Age >= kStaleTemporaryAge;
}

std::string JsonFileText(const nlohmann::json& Root)
{
    std::string Text = Root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    Text.push_back('\n');
    return Text;
}

bool WriteJsonAtomically(const std::string& Path, const nlohmann::json& Root, mode_t Mode)
{
    const std::string Text = JsonFileText(Root);
    return WriteFileAtomically(Path, Text.data(), Text.size(), Mode);
}

FileReadResult ReadExistingFile(const std::string& Path, std::string& Text, std::string& Error,
                                int (*Open)(const char* Path))
{
    const int Fd = Open ? Open(Path.c_str()) : ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) {
        const int Code = errno;
        if (Code == ENOENT)
            return FileReadResult::Missing;
        Error = std::strerror(Code);
        return FileReadResult::Unreadable;
    }
    struct stat Info{};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        Error = "not a regular file";
        ::close(Fd);
        return FileReadResult::Unreadable;
    }
    char Buffer[16384];
    for (;;) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        if (Got > 0) {
            Text.append(Buffer, size_t(Got));
            continue;
        }
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            Error = std::strerror(errno);
        break;
    }
    ::close(Fd);
    return Error.empty() ? FileReadResult::Read : FileReadResult::Unreadable;
}

std::string AsideFileName(const std::string& Path, int Number)
{
    return Number == 0 ? Path + ".bad" : Path + "." + std::to_string(Number) + ".bad";
}

std::string MoveFileAside(const std::string& Path, std::string& Error)
{
    return MoveFileAside(Path, Path, Error);
}

std::string MoveFileAside(const std::string& From, const std::string& Path, std::string& Error)
{
    for (int Number = 0; Number < 1000; ++Number) {
        const std::string Aside = AsideFileName(Path, Number);
        if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, Aside.c_str(), RENAME_NOREPLACE) == 0)
            return Aside;
        int Code = errno;
        if (Code == EEXIST)
            continue;
        // A file system without the no-replace rename: a free name is checked first.
        if (Code == EINVAL || Code == ENOSYS) {
            std::error_code Ignored;
            if (fs::exists(fs::symlink_status(Aside, Ignored)))
                continue;
            if (::rename(From.c_str(), Aside.c_str()) == 0)
                return Aside;
            Code = errno;
        }
        Error = std::strerror(Code);
        return {};
    }
    Error = "no free name to keep it under";
    return {};
}

} // namespace tarvik_io
