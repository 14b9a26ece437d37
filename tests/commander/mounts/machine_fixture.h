#pragma once
// A fake machine for the drive shortcut tests: a copy of data/machine (sysfs block devices,
// udev records, device nodes and their links) in a fresh directory outside /tmp, with a
// mount table written from a template, a home directory "alice" and a project root. The
// process-wide system roots, HOME and the project root point at it while it lives.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "services/app_paths.h"
#include "services/system_roots.h"
#include "temp_dir.h"

namespace mounts_test {

namespace fs = std::filesystem;

inline std::string DataPath(const std::string& Name)
{
    return std::string(tarvik_test::SourcePath("tests/commander/mounts/data")) + "/" + Name;
}

inline void ReplaceAll(std::string& Text, const std::string& From, const std::string& To)
{
    for (std::size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
        Text.replace(At, From.size(), To);
}

// The machine lives in the working directory (the build tree), not under /tmp: mounts
// below /tmp are dropped by the very rules under test.
inline std::string MakeTempBase()
{
    std::error_code Error;
    return fs::current_path(Error).native();
}

class Machine
{
public:
    Machine()
        : TmpBase("TMPDIR", MakeTempBase()), Dir("mounts-machine"), Root(fs::canonical(Dir.Path()).native()),
          Home(Root + "/home/alice"), Project(Root + "/project"), HomeEnv("HOME", Home),
          ProjectEnv("TARVIK_PROJECT_ROOT", Project)
    {
        fs::copy(DataPath("machine"), Root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(Home);
        fs::create_directories(Project);
        fs::create_directories(Root + "/proc/self");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Project, "", Project + "/runtime");
        SystemRoots Roots;
        Roots.Proc = Root + "/proc";
        Roots.Sys = Root + "/sys";
        Roots.Run = Root + "/run";
        Roots.Dev = Root + "/dev";
        SetSystemRoots(Roots);
    }
    ~Machine() { SetSystemRoots({}); }

    // data/<Name> with @HOME@ and @PROJECT@ filled in becomes the mount table.
    void UseMountTable(const std::string& Name)
    {
        std::string Text = tarvik_test::ReadFile(DataPath(Name));
        ReplaceAll(Text, "@HOME@", Home);
        ReplaceAll(Text, "@PROJECT@", Project);
        tarvik_test::WriteFile(MountInfoPath(), Text);
    }
    void AppendMount(const std::string& Line)
    {
        std::ofstream(MountInfoPath(), std::ios::app) << Line << "\n";
    }
    std::string MountInfoPath() const { return Root + "/proc/self/mountinfo"; }

private:
    tarvik_test::ScopedEnv TmpBase;
    tarvik_test::TempDir Dir;

public:
    const std::string Root;
    const std::string Home;
    const std::string Project;

private:
    tarvik_test::ScopedEnv HomeEnv;
    tarvik_test::ScopedEnv ProjectEnv;
};

} // namespace mounts_test
