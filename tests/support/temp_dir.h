#pragma once
// Temporary directories and environment overrides for tests. Every test program also runs
// with HOME and the XDG_* variables pointed into a private directory (see test_main.cpp),
// so no test touches the real home.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvik_test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir
{
public:
    explicit TempDir(const std::string& Prefix = "tarvik-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return Root; }
    // Path of Relative below the directory (not created).
    std::string operator/(const std::string& Relative) const { return Root + "/" + Relative; }

private:
    std::string Root;
};

// Sets (or, with nullopt, unsets) one environment variable and restores it on destruction.
class ScopedEnv
{
public:
    ScopedEnv(const std::string& Name, const std::optional<std::string>& Value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string Name;
    std::optional<std::string> Previous;
};

// A process id that names no running process: a child that has exited and been reaped.
pid_t DeadProcessId();

// Whole-file helpers for assertions.
std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Content);
// Files too big to hold in memory: Size bytes that differ from seed to seed and from MiB to
// MiB, written in pieces (the parent directories created); and a byte-for-byte comparison
// that reads both in pieces, false when either cannot be read.
void WritePatternFile(const std::string& Path, std::uint64_t Size, unsigned Seed);
bool SameFileContent(const std::string& A, const std::string& B);
// The entries of Directory whose names begin with Prefix, as full paths, in listing order.
std::vector<std::string> EntriesStartingWith(const std::string& Directory, const std::string& Prefix);

// What a command line printed on standard output, trailing blanks and line feeds removed.
std::string ShellOutput(const std::string& Command);

} // namespace tarvik_test
