// The asset library's command line: any NUL-separated words are read into options or refused
// with one line (never a line feed), the same words always get the same answer, and options
// that are read keep their ranges. The GPU mode's value reader takes exactly its three words.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "asset_library_main.h"
#include "fuzz_check.h"

namespace {

namespace al = tarvik::asset_library;


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::string> Words(1);
    for (std::size_t Index = 0; Index < Size; ++Index) {
        if (Data[Index] == 0)
            Words.emplace_back();
        else
            Words.back().push_back(char(Data[Index]));
    }
    al::AssetLibraryOptions First = al::AssetLibraryOptionsFromSession(std::nullopt);
    al::AssetLibraryOptions Second = First;
    std::string Error, ErrorAgain;
    const al::AssetCommandLineResult Result = al::ParseAssetLibraryArguments(Words, First, Error);
    FUZZ_CHECK(al::ParseAssetLibraryArguments(Words, Second, ErrorAgain) == Result && Error == ErrorAgain);
    FUZZ_CHECK(Error.find('\n') == std::string::npos);
    FUZZ_CHECK((Result == al::AssetCommandLineResult::Error) == !Error.empty());
    if (Result == al::AssetCommandLineResult::Run) {
        FUZZ_CHECK(First.windowWidth >= 0 && First.windowHeight >= 0);
        FUZZ_CHECK((First.windowWidth == 0) == (First.windowHeight == 0));
        (void)al::HasAssetBatchJob(First);
    }
    for (const std::string& Word : Words) {
        std::int64_t Count = 0;
        (void)al::ParseBenchmarkCount(Word, Count);
        al::AssetGpuMode Mode = al::AssetGpuMode::Auto;
        const bool Known = Word == "auto" || Word == "intel" || Word == "nvidia";
        FUZZ_CHECK(al::SetAssetGpuModeFromValue(Word, Mode) == Known);
    }
    return 0;
}
