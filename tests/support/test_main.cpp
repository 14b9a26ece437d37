// Shared main of every test program: points HOME and the XDG base directories into a
// private directory for the whole run, so nothing reads or writes the real home.
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "temp_dir.h"
#include "test_home.h"

namespace {

// Leak reports from a library that was unloaded lose their module names and cannot be
// suppressed; keep Mesa's GL drivers loaded for the whole run once anything opens them.
void PinGLDrivers()
{
#if defined(__SANITIZE_ADDRESS__)
    for (const char* Library : {"libGLX_mesa.so.0", "libEGL_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        ::dlopen(Library, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    PinGLDrivers();
    testing::InitGoogleTest(&argc, argv);
    tarvik_test::TempDir Home("tarvik-home");
    for (const char* Name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::unsetenv(Name);
    ::setenv("HOME", Home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (Home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (Home / ".local/state").c_str(), 1);
    tarvik_test::PreloadBuildPaths();
    // The programs' own TARVIK_* settings of the caller's shell must not steer the tests.
    std::vector<std::string> Ours;
    for (char** Entry = environ; *Entry; ++Entry) {
        const std::string Text = *Entry;
        if (Text.rfind("TARVIK_", 0) == 0)
            Ours.push_back(Text.substr(0, Text.find('=')));
    }
    for (const std::string& Name : Ours)
        ::unsetenv(Name.c_str());
    ::unsetenv("SPRING_MAP_MIRROR_URL");
    tarvik_test::PrepareTestHome(Home.Path());
    return RUN_ALL_TESTS();
}
