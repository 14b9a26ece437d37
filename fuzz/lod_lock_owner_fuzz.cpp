// A LOD cache lock's owner record is outside data (another process wrote it, or died while
// writing it): any text parses without throwing; a record it takes as complete has a positive
// pid and survives being written and parsed again; and the staleness check over a real lock
// holding it returns without touching the lock.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/asset_lod_internal.h"
#include "fuzz_check.h"
#include "work_folder.h"

namespace al = tarvik::asset_library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const al::LockOwner Owner = al::ParseOwner(Text);
    if (Owner.known) {
        FUZZ_CHECK(Owner.pid > 0 && !Owner.boot.empty());
        const al::LockOwner Again = al::ParseOwner(al::CacheLockOwnerText(Owner.pid, Owner.boot, Owner.created));
        FUZZ_CHECK(Again.known && Again.pid == Owner.pid && Again.boot == Owner.boot &&
                   Again.created == Owner.created);
    }

    const std::filesystem::path Lock = FuzzWorkFolder("lod-lock") / al::kCacheLockName;
    std::filesystem::create_directories(Lock);
    const std::filesystem::path OwnerPath = Lock / al::kCacheLockOwnerName;
    {
        std::ofstream File(OwnerPath, std::ios::binary | std::ios::trunc);
        File.write(Text.data(), static_cast<std::streamsize>(Text.size()));
        FUZZ_CHECK(File.good());
    }
    (void)al::IsCacheLockStale(Lock);
    FUZZ_CHECK(std::filesystem::is_regular_file(OwnerPath));
    return 0;
}
