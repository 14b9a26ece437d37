// Runs a fuzz target over its seed files without libFuzzer, so the normal build checks
// every checked-in input. Arguments are files or folders of files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> Inputs;
    for (int Index = 1; Index < argc; ++Index) {
        const fs::path Arg = argv[Index];
        if (fs::is_directory(Arg)) {
            for (const auto& Entry : fs::recursive_directory_iterator(Arg))
                if (Entry.is_regular_file())
                    Inputs.push_back(Entry.path());
        } else if (fs::is_regular_file(Arg)) {
            Inputs.push_back(Arg);
        } else {
            std::fprintf(stderr, "replay: no such input: %s\n", argv[Index]);
            return 1;
        }
    }
    if (Inputs.empty()) {
        std::fprintf(stderr, "replay: no seed inputs\n");
        return 1;
    }
    for (const fs::path& Input : Inputs) {
        std::ifstream Stream(Input, std::ios::binary);
        std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
    }
    std::printf("replayed %zu inputs\n", Inputs.size());
    return 0;
}
