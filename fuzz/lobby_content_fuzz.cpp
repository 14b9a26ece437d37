// Lua info files and rapid versions lists come from downloaded content, an engine's
// "--version" answer from a program found on disk: whatever their bytes (unterminated strings
// and comments, stray braces, NUL, invalid UTF-8), the table reader, the versions line reader
// and the version reader end, and what they return comes from the input.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spring/localcontentscanner_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    for (const int Depth : {0, 1, 2, 3})
        for (const char* Key : {"name", "version", "NAME"})
            for (const std::string& Value : springlobby::ReadLuaTableValues(Text, Depth, Key))
                if (Value.size() > Size)
                    std::abort();
    std::size_t Lines = 0;
    for (const char C : Text)
        Lines += C == '\n';
    const auto Versions = springlobby::ParseRapidVersions(Text);
    if (Versions.size() > Lines + 1)
        std::abort();
    for (const springlobby::RapidVersionLine& Line : Versions) {
        if (Line.Hash.empty() || Line.Tag.find(',') != std::string::npos || Line.Hash.find(',') != std::string::npos ||
            Line.Depends.find(',') != std::string::npos || Line.Name.find('\n') != std::string::npos)
            std::abort();
    }
    // An engine's "--version" answer: what follows "version " on one line, trimmed.
    const std::string Version = springlobby::ParseEngineVersionOutput(Text);
    if (!Version.empty()) {
        std::string Lower(Text);
        for (char& C : Lower)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        const auto Blank = [](char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; };
        if (Version.size() > Size || Version.find('\n') != std::string::npos || Blank(Version.front()) ||
            Blank(Version.back()) || Lower.find("version ") == std::string::npos ||
            Text.find(Version) == std::string_view::npos)
            std::abort();
    }
    return 0;
}
