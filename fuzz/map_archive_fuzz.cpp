// Map archives are downloaded files: the input is written as an archive file and extracted
// into a private cache. Whatever the bytes, extraction must not crash or hang, and everything
// it leaves must lie below the one key folder and be a regular file or a folder (no links,
// nothing beside the key folder). Seeds come from the test fixture writers
// (spring_test::MapArchiveFuzzSeeds).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "spring/springmap_archive.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

void MapArchiveFuzzCheck(bool bOk)
{
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const fs::path Root = FuzzWorkFolder("map-archive");
    const fs::path Archive = Root / "input.sd7";
    const fs::path Cache = Root / "cache";
    std::error_code Ignored;
    fs::remove_all(Cache, Ignored);
    fs::create_directories(Cache);
    {
        std::ofstream Out(Archive, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
        MapArchiveFuzzCheck(bool(Out));
    }

    std::string Smf;
    std::string Error;
    // A small bound: the fuzzer's inputs are small, and a bomb must stop at it.
    const bool bOk = ExtractSpringMapArchiveInto(Archive.string(), Cache.string(), 64u << 20, Smf, Error);
    MapArchiveFuzzCheck(bOk ? Error.empty() && !Smf.empty() : !Error.empty());

    const fs::path Key = Cache / SpringMapArchiveCacheKey(Archive.string());
    std::size_t TopEntries = 0;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Cache)) {
        ++TopEntries;
        MapArchiveFuzzCheck(Entry.path() == Key && Entry.is_directory() && !Entry.is_symlink());
    }
    MapArchiveFuzzCheck(TopEntries == 1);
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Key)) {
        const fs::file_status Status = Entry.symlink_status();
        MapArchiveFuzzCheck(fs::is_regular_file(Status) || fs::is_directory(Status));
    }
    if (bOk) {
        const fs::path Result(Smf);
        MapArchiveFuzzCheck(fs::is_regular_file(fs::symlink_status(Result)));
        MapArchiveFuzzCheck(Result.lexically_relative(Key).begin()->string() != "..");
    }
    fs::remove(Archive, Ignored);
    return 0;
}
