#pragma once
// What every private test home holds before a test writes its own files.
#include <filesystem>
#include <fstream>

namespace tarvik_test {

// The lobby refreshes its map mirror when it opens: a test names its own mirror or none,
// never the real one on the network.
inline void PrepareTestHome(const std::filesystem::path& Home)
{
    std::error_code Error;
    std::filesystem::create_directories(Home / ".config" / "tarvik", Error);
    std::ofstream(Home / ".config" / "tarvik" / "vantrel.json") << R"({"map_mirror_url": ""})";
}

} // namespace tarvik_test
