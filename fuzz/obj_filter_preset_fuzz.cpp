// Outside bytes as a GLViewport OBJ filter preset file: loading never throws or crashes,
// always succeeds for a readable file, and neither list gets more entries than the file has
// lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "viewport/glviewport.h"

namespace {

void PresetFuzzRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

// One file per process, rewritten for every input.
const std::string& PresetFuzzPath()
{
    static const std::string Path = [] {
        char Name[] = "/tmp/tarvik-obj-preset-fuzz-XXXXXX";
        const int Fd = mkstemp(Name);
        PresetFuzzRequire(Fd >= 0);
        close(Fd);
        return std::string(Name);
    }();
    return Path;
}

struct PresetFuzzCleanup
{
    ~PresetFuzzCleanup() { std::remove(PresetFuzzPath().c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static PresetFuzzCleanup Cleanup;
    static GLViewport View;
    const std::string& Path = PresetFuzzPath();
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    PresetFuzzRequire(File != nullptr);
    // An empty input comes as a null pointer, which fwrite may not be given.
    PresetFuzzRequire(Size == 0 || std::fwrite(Data, 1, Size, File) == Size);
    std::fclose(File);
    std::size_t Lines = 1;
    for (std::size_t I = 0; I < Size; ++I)
        Lines += Data[I] == '\n';
    PresetFuzzRequire(View.LoadOBJFilterPreset(Path));
    PresetFuzzRequire(View.OBJObjectNameContainsFilter.size() + View.OBJObjectNameExcludeFilter.size() <= Lines);
    return 0;
}
