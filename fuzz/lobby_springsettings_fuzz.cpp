// springsettings.cfg belongs to the engine and may hold anything, and paths come from
// settings and scans. Whatever the text, the SpringData rewrite leaves exactly the lines it
// was given (each SpringData one replaced, one appended when none), each ending in a line
// feed, and rewriting its own result changes nothing; the file form writes the same text.
// Whatever the path, the Wine form is a drive letter, a colon and no forward slash.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "spring/runtime_platform.h"
#include "spring/springlobby_settings.h"
#include "spring/springlobby_unitsync.h"
#include "work_folder.h"

namespace {

void SpringSettingsFuzzCheck(bool bOk)
{
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    namespace fs = std::filesystem;
    const std::string Text(reinterpret_cast<const char*>(Data), Size);

    const std::string Out = RewriteSpringDataLines(Text, "C:\\data;Z:\\lib");
    SpringSettingsFuzzCheck(!Out.empty() && Out.back() == '\n');
    SpringSettingsFuzzCheck(Out.find("SpringData=C:\\data;Z:\\lib\n") != std::string::npos);
    SpringSettingsFuzzCheck(RewriteSpringDataLines(Out, "C:\\data;Z:\\lib") == Out);

    const std::string Path = Text.substr(0, Text.find('\0'));
    const std::string Wine = ToWindowsVisiblePath(Path);
    SpringSettingsFuzzCheck(Wine.size() >= 2 && std::isalpha(static_cast<unsigned char>(Wine[0])) && Wine[1] == ':');
    SpringSettingsFuzzCheck(Wine.find('/') == std::string::npos);

    static const fs::path Root = FuzzWorkFolder("springsettings");
    const fs::path Library = Root / "libunitsync.so";
    {
        std::ofstream File(Root / "springsettings.cfg", std::ios::binary | std::ios::trunc);
        File.write(Text.data(), std::streamsize(Text.size()));
    }
    springlobby::SetForceWindowsRulesOverride(true);
    springlobby::Settings S;
    S.ContentPaths = {Root / "data"};
    EnsureUnitsyncSpringDataConfig(S, Library);
    springlobby::SetForceWindowsRulesOverride(std::nullopt);
    std::ifstream In(Root / "springsettings.cfg", std::ios::binary);
    const std::string Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    SpringSettingsFuzzCheck(Written
                            == RewriteSpringDataLines(Text, ToWindowsVisiblePath(Root / "data") + ";"
                                                                + ToWindowsVisiblePath(Root)));
    return 0;
}
