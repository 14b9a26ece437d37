#pragma once
// Child processes for the asset program's tests: a function run in a forked child (for
// start-up steps that change the process environment) and the built program run with an
// environment of the test's choosing. Output is captured through files, so a chatty child can
// never block on a full pipe.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace asset_library_test {

struct ChildResult
{
    int status = -1; // exit status; -1 for a signal
    std::string out;
    std::string err;
};

namespace detail {

inline ChildResult Wait(pid_t Pid, const tarvik_test::TempDir& Capture)
{
    ChildResult Result;
    int Status = 0;
    if (::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status))
        Result.status = WEXITSTATUS(Status);
    Result.out = tarvik_test::ReadFile(Capture / "out");
    Result.err = tarvik_test::ReadFile(Capture / "err");
    return Result;
}

inline void RedirectOutput(const tarvik_test::TempDir& Capture)
{
    const int Out = ::open((Capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int Err = ::open((Capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (Out < 0 || Err < 0)
        ::_exit(126);
    ::dup2(Out, 1);
    ::dup2(Err, 2);
}

} // namespace detail

// Runs Body in a forked child whose standard output and error are captured; Body's result is
// the child's exit status. Nothing Body does reaches this process.
inline ChildResult RunInChild(const std::function<int()>& Body)
{
    tarvik_test::TempDir Capture("tarvik-child");
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        detail::RedirectOutput(Capture);
        const int Status = Body();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(Status);
    }
    return detail::Wait(Pid, Capture);
}

// This process's environment with Changes applied (nullopt removes a variable).
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::optional<std::string>>& Changes)
{
    std::vector<std::string> Entries;
    for (char** Entry = environ; *Entry; ++Entry) {
        const std::string Text = *Entry;
        if (!Changes.count(Text.substr(0, Text.find('='))))
            Entries.push_back(Text);
    }
    for (const auto& [Name, Value] : Changes)
        if (Value)
            Entries.push_back(Name + "=" + *Value);
    return Entries;
}

// Runs Program with Arguments and exactly the environment Environment ("NAME=VALUE" entries).
inline ChildResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                              const std::vector<std::string>& Environment)
{
    tarvik_test::TempDir Capture("tarvik-child");
    std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
    for (const std::string& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);
    std::vector<char*> Envp;
    for (const std::string& Entry : Environment)
        Envp.push_back(const_cast<char*>(Entry.c_str()));
    Envp.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        detail::RedirectOutput(Capture);
        ::execve(Program.c_str(), Argv.data(), Envp.data());
        ::_exit(127);
    }
    return detail::Wait(Pid, Capture);
}

// The whole environment, sorted: two snapshots compare equal when nothing changed.
inline std::vector<std::string> EnvironmentSnapshot()
{
    std::vector<std::string> Entries;
    for (char** Entry = environ; *Entry; ++Entry)
        Entries.emplace_back(*Entry);
    std::sort(Entries.begin(), Entries.end());
    return Entries;
}

} // namespace asset_library_test
