// Photos are outside data: any bytes give no date or ten characters of digits and dashes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "plant/photo_metadata.h"

// Writes each input to one file per process, reads it back by path through ReadPhotoCaptureDate,
// and aborts on a malformed date.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Path = "/tmp/tarvik-exif-fuzz-" + std::to_string(::getpid()) + ".jpg";
    // Built after Path, so destroyed before it: the destructor can still use the name.
    static const struct Cleanup
    {
        ~Cleanup() { ::unlink(Path.c_str()); }
    } RemoveAtExit;
    if (std::FILE* Out = std::fopen(Path.c_str(), "wb")) {
        std::fwrite(Data, 1, Size, Out);
        std::fclose(Out);
    }
    const std::string Date = ReadPhotoCaptureDate(Path);
    if (!Date.empty()) {
        // The length test comes first, keeping every index below in range.
        if (Date.size() != 10 || Date[4] != '-' || Date[7] != '-')
            std::abort();
        // Only the shape counts: 9999-99-99 passes.
        for (int At : {0, 1, 2, 3, 5, 6, 8, 9})
            if (Date[size_t(At)] < '0' || Date[size_t(At)] > '9')
                std::abort();
    }
    return 0;
}
