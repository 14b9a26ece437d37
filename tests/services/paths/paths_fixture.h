#pragma once
// Shared by the AppPaths tests: every test runs in a fresh working directory, with the
// default roots cleared and the runtime skeleton switched on, and gets its old working
// directory back afterwards.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "services/app_paths.h"
#include "temp_dir.h"

namespace paths_test {

namespace fs = std::filesystem;

// Calls Run(argc, argv) with Args after a program name.
template <typename Call>
auto WithArgv(const std::vector<std::string>& Args, Call Run)
{
    std::vector<std::string> Storage = {"tarvik_desktop"};
    Storage.insert(Storage.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& Arg : Storage)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    return Run(static_cast<int>(Storage.size()), Argv.data());
}

// Runs ConfigureFromCLI with Args after a program name.
inline void Configure(const std::vector<std::string>& Args)
{
    WithArgv(Args, AppPaths::ConfigureFromCLI);
}

inline bool OnSameFileSystem(const std::string& A, const std::string& B)
{
    struct stat StatA {}, StatB {};
    return ::stat(A.c_str(), &StatA) == 0 && ::stat(B.c_str(), &StatB) == 0 && StatA.st_dev == StatB.st_dev;
}

// Collects what the process writes to standard error while it lives.
class StderrCapture
{
public:
    StderrCapture() : File(std::tmpfile())
    {
        std::fflush(stderr);
        Saved = ::dup(2);
        ::dup2(::fileno(File), 2);
    }
    ~StderrCapture()
    {
        Restore();
        std::fclose(File);
    }
    std::string Text()
    {
        Restore();
        std::string Out;
        std::rewind(File);
        char Buffer[4096];
        std::size_t Got;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
            Out.append(Buffer, Got);
        return Out;
    }

private:
    void Restore()
    {
        if (Saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(Saved, 2);
        ::close(Saved);
        Saved = -1;
    }
    std::FILE* File;
    int Saved = -1;
};

class PathsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        OldCwd = fs::current_path();
        Work = fs::canonical(Scratch.Path()).native();
        ASSERT_EQ(::chdir(Work.c_str()), 0);
        AppPaths::SetDefaultRoots("", "", "");
        AppPaths::SetCreateRuntimeSkeleton(true);
    }
    void TearDown() override { fs::current_path(OldCwd); }

    // A path below the scratch directory.
    std::string At(const std::string& Relative) const { return Work + "/" + Relative; }

    tarvik_test::TempDir Scratch{"tarvik-paths"};
    std::string Work;

private:
    fs::path OldCwd;
};

} // namespace paths_test
