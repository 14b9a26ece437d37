#pragma once
// Shared set-up of the deck panel tests: the runtime directory and the per-user data
// directory inside a fresh temporary directory (neither created), and a helper that writes
// small real files.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "services/app_paths.h"
#include "temp_dir.h"

namespace deck_panel_test {

class DeckDirsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Dir / "root", Dir / "assets", Dir / "runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
    }
    // Writes Size bytes to Relative below Dir (parents created) and returns its full path.
    std::string WriteBytes(const std::string& Relative, std::size_t Size)
    {
        const std::filesystem::path Path = Dir / Relative;
        std::filesystem::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << std::string(Size, 'x');
        return Path.string();
    }

    tarvik_test::TempDir Dir{"deck-panel"};
    tarvik_test::ScopedEnv DataHome{"XDG_DATA_HOME", Dir / "share"};
};

} // namespace deck_panel_test
