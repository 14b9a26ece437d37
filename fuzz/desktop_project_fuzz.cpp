// The desktop's project file is outside data (an older or newer desktop wrote it, or a crash
// cut it short): any bytes load through the whole loader without throwing or crashing. What
// it returns is always an object: the file's own object when the bytes hold one (the file
// stays), else an empty one, with a file that does not hold an object moved aside whole to
// "<file>.bad".
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop_project.h"
#include "desktop_project_file.h"
#include "fuzz_check.h"

namespace {

std::string ReadWhole(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Path = FuzzDesktopProjectFile("desktop-project");
    const std::string Bad = Path + ".bad";
    std::filesystem::remove(Bad);
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    {
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        FUZZ_CHECK(File.good());
    }

    const nlohmann::json Loaded = LoadDesktopProject();
    FUZZ_CHECK(Loaded.is_object());
    const nlohmann::json Parsed = nlohmann::json::parse(Bytes, nullptr, false);
    if (Parsed.is_object()) {
        FUZZ_CHECK(std::filesystem::exists(Path) && !std::filesystem::exists(Bad));
    } else {
        FUZZ_CHECK(Loaded.empty());
        FUZZ_CHECK(!std::filesystem::exists(Path) && ReadWhole(Bad) == Bytes);
    }
    return 0;
}
