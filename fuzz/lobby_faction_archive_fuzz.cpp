// Game archives are downloaded files: the input is written as a .sdz and a .sd7 and searched
// for faction pictures (entry walk, scoring, the bounded read, decoding). Whatever the bytes,
// the search ends, and a picture it returns has a sane size and exactly its pixels' bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/image_decode.h"
#include "spring/springlobbywindow_view_icons.h"
#include "work_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    namespace fs = std::filesystem;
    static const fs::path Root = FuzzWorkFolder("faction-archive");
    for (const char* Name : {"game.sdz", "game.sd7"}) {
        const fs::path Archive = Root / Name;
        {
            std::ofstream Out(Archive, std::ios::binary | std::ios::trunc);
            Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
            if (!Out)
                std::abort();
        }
        for (const char* Faction : {"Arm", "core", ""}) {
            std::vector<std::uint8_t> Pixels;
            int W = 0, H = 0;
            if (!ReadFactionPictureFromArchive(Archive, Faction, Pixels, W, H))
                continue;
            if (W < 1 || H < 1 || W > kMaxImageSide || H > kMaxImageSide
                || Pixels.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4)
                std::abort();
            ApplyFactionIconMatte(Pixels, W, H);
            if (Pixels.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4)
                std::abort();
        }
    }
    return 0;
}
