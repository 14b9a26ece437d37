// JSON text from outside, parsed and written back atomically: the file must always parse
// again to the same value (after invalid UTF-8 became U+FFFD) and end in one newline.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "services/json_file_utils.h"

namespace {

std::string ScratchPath()
{
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-fuzz-" + std::to_string(::getpid()) +
           "/out.json";
}

// Removes the scratch folder when the run ends.
struct ScratchCleanup
{
    ~ScratchCleanup() { std::filesystem::remove_all(std::filesystem::path(ScratchPath()).parent_path()); }
} Cleanup;

std::string ReadAll(const std::string& Path)
{
    std::string Text;
    if (FILE* File = std::fopen(Path.c_str(), "rb")) {
        char Buffer[65536];
        std::size_t Got;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
            Text.append(Buffer, Got);
        std::fclose(File);
    }
    return Text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const auto Value = nlohmann::json::parse(Data, Data + Size, nullptr, false);
    if (Value.is_discarded())
        return 0;
    static const std::string Path = ScratchPath();
    if (!tarvik_io::WriteJsonAtomically(Path, Value))
        std::abort();
    const std::string Text = ReadAll(Path);
    if (Text.empty() || Text.back() != '\n' || (Text.size() > 1 && Text[Text.size() - 2] == '\n'))
        std::abort();
    const auto Again = nlohmann::json::parse(Text, nullptr, false);
    if (Again.is_discarded())
        std::abort();
    const auto Expected = Value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (Again.dump() != Expected)
        std::abort();
    return 0;
}
