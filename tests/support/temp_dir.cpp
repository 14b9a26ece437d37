/*
 * Builds scratch directories, scoped environment overrides and file helpers for tests. TempDir and
 * ScopedEnv work by object lifetime: the constructor makes the change and the destructor undoes
 * it, so overrides of the same variable have to end in the reverse order of their start. The free
 * functions keep no state between calls and can be used in any order. The two big-file functions
 * work through 1 MiB pieces, so memory use does not grow with the file.
 */
#include "temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tarvik_test {

// The child leaves through _exit, so it runs no exit handlers and flushes no stdio buffers copied
// from the test. Waiting for it removes the zombie, which would otherwise still hold the id.
pid_t DeadProcessId()
{
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(0);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Child;
}

TempDir::TempDir(const std::string& Prefix)
{
    const char* Base = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both fall back to /tmp. mkdtemp overwrites the six X's in
    // place, hence the writable, null-terminated copy below.
    std::string Pattern = std::string(Base && *Base ? Base : "/tmp") + "/" + Prefix + ".XXXXXX";
    std::vector<char> Buffer(Pattern.begin(), Pattern.end());
    Buffer.push_back('\0');
    if (!::mkdtemp(Buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + Pattern);
    Root = Buffer.data();
}

TempDir::~TempDir()
{
    std::error_code Ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto It = std::filesystem::recursive_directory_iterator(Root, Ignored);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ignored)) {
        // The permissions are widened before the iterator steps into the folder, so a folder left
        // unreadable can still be entered on the next increment.
        if (It->is_directory(Ignored))
            std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, Ignored);
    }
    std::filesystem::remove_all(Root, Ignored);
}

ScopedEnv::ScopedEnv(const std::string& Name, const std::optional<std::string>& Value) : Name(Name)
{
    // The old value is copied before the change, since setenv and unsetenv may invalidate the
    // pointer getenv returned. An empty Previous means the variable was not set, and the
    // destructor then unsets it again.
    if (const char* Old = std::getenv(Name.c_str()))
        Previous = Old;
    if (Value)
        ::setenv(Name.c_str(), Value->c_str(), 1);
    else
        ::unsetenv(Name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (Previous)
        ::setenv(Name.c_str(), Previous->c_str(), 1);
    else
        ::unsetenv(Name.c_str());
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    std::ostringstream Content;
    Content << Stream.rdbuf();
    return Content.str();
}

void WriteFile(const std::string& Path, const std::string& Content)
{
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    Stream.write(Content.data(), static_cast<std::streamsize>(Content.size()));
}

void WritePatternFile(const std::string& Path, std::uint64_t Size, unsigned Seed)
{
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    std::vector<char> Piece(1 << 20);
    // The multiplier is odd, so different seeds give different starting states modulo 2^32.
    std::uint32_t State = 2166136261u ^ (Seed * 16777619u);
    // For 2.5 MiB the counts are 1048576, 1048576 and 524288. A failed stream ends the loop early.
    // State runs on from piece to piece instead of restarting.
    for (std::uint64_t Done = 0; Done < Size && Stream;) {
        const std::size_t Count = static_cast<std::size_t>(std::min<std::uint64_t>(Piece.size(), Size - Done));
        for (std::size_t Index = 0; Index < Count; ++Index) {
            State = State * 1664525u + 1013904223u;
            Piece[Index] = static_cast<char>(State >> 24);
        }
        Stream.write(Piece.data(), static_cast<std::streamsize>(Count));
        Done += Count;
    }
}

std::vector<std::string> EntriesStartingWith(const std::string& Directory, const std::string& Prefix)
{
    std::vector<std::string> Found;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(Directory, Error))
        if (Entry.path().filename().native().compare(0, Prefix.size(), Prefix) == 0)
            Found.push_back(Entry.path().native());
    return Found;
}

bool SameFileContent(const std::string& A, const std::string& B)
{
    std::ifstream First(A, std::ios::binary);
    std::ifstream Second(B, std::ios::binary);
    if (!First || !Second)
        return false;
    std::vector<char> PieceA(1 << 20), PieceB(1 << 20);
    for (;;) {
        First.read(PieceA.data(), static_cast<std::streamsize>(PieceA.size()));
        Second.read(PieceB.data(), static_cast<std::streamsize>(PieceB.size()));
        const std::streamsize Count = First.gcount();
        // Differing counts mean differing lengths. At the end of both files the counts are 0, and
        // the streams' bad flags then tell a real end from a read error.
        if (Count != Second.gcount() || std::memcmp(PieceA.data(), PieceB.data(), static_cast<std::size_t>(Count)) != 0)
            return false;
        if (Count == 0)
            return !First.bad() && !Second.bad();
    }
}

std::string ShellOutput(const std::string& Command)
{
    std::string Out;
    if (std::FILE* Pipe = ::popen(Command.c_str(), "r")) {
        char Buffer[256];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Out += Buffer;
        ::pclose(Pipe);
    }
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
        Out.pop_back();
    return Out;
}

} // namespace tarvik_test
