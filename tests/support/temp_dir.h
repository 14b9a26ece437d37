#pragma once
// Temporary directories and environment overrides for tests. Every test program also runs
// with HOME and the XDG_* variables pointed into a private directory (see test_main.cpp),
// so no test touches the real home.

#include <optional>
#include <string>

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

// What a command line printed on standard output, trailing blanks and line feeds removed.
std::string ShellOutput(const std::string& Command);

} // namespace tarvik_test
