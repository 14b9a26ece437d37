// Cache keys: the hash with its own start value, the two-window fingerprint, what enters a
// key and when a key changes, and the cache file paths derived from keys.
#include <cstdint>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Pins the cache keys, and the paths made from them, to exact values, since a key that changes
// sends lookups to another file and leaves the existing cache entries unused. Small helpers hash
// strings, fill files with a known pattern, set modification times and rebuild a key from its
// separate fields, so the tests can compare the library's result with one put together by hand.
// Passing an earlier hash as State continues it, which is how the expected two-window fingerprints
// are formed.
std::uint64_t Hash(const std::string& Bytes, std::uint64_t State = al::kCacheKeyHashStart)
{
    return al::CacheKeyHash(Bytes.data(), Bytes.size(), State);
}

// Bytes that differ at every offset, so a wrong window shows in the hash.
std::string Pattern(std::size_t Size)
{
    std::string Bytes(Size, '\0');
    for (std::size_t Index = 0; Index < Size; ++Index)
        Bytes[Index] = static_cast<char>((Index * 131 + Index / 251) & 0xFF);
    // The Index / 251 term keeps the bytes from repeating every 256: offset 0 gives 0, but offset
    // 256 gives 1.
    return Bytes;
}

void SetModified(const fs::path& Path, std::int64_t Seconds, long Nanoseconds)
{
    // utimensat takes the access time first and the modification time second; both are set alike.
    // A failed assertion below leaves only this helper, and the calling test runs on.
    const timespec Times[2] = {{Seconds, Nanoseconds}, {Seconds, Nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

// The key spelled out field by field: each field followed by one zero byte.
std::string ExpectedKey(const fs::path& Canonical, const std::string& Version, const std::string& Size,
                        const std::string& Modified, const std::string& Fingerprint)
{
    std::string Bytes;
    // The zero byte marks where a field ends, so "v1" before "0" cannot hash like "v" before "10".
    // It is added as a char because a "\0" literal would append nothing.
    for (const std::string& Field : {Canonical.string(), Version, Size, Modified, Fingerprint})
        Bytes += Field + '\0';
    return al::CacheKeyHex(Hash(Bytes));
}

TEST(keys, HashStartsFromItsOwnValueNotThePublishedBasis)
{
    // With no bytes to hash, the result is the start value itself, the number the fingerprint test
    // expects for an empty file. The next line shows that a zero byte does change the hash, which
    // the field separators rely on.
    EXPECT_EQ(al::CacheKeyHex(Hash("")), "14650fb0739d0383");
    EXPECT_EQ(al::CacheKeyHex(Hash(std::string(1, '\0'))), "44bd2bd473ccf799");
    EXPECT_EQ(al::CacheKeyHex(Hash("abc")), "e16801510db89efd");
    EXPECT_EQ(Hash("bc", Hash("a")), Hash("abc")) << "chained calls hash the concatenation";
    // Padded to 16 digits, so keys have one length whatever the hash.
    EXPECT_EQ(al::CacheKeyHex(0x1234), "0000000000001234");
}

TEST(keys, FingerprintReadsAtMostTwoWindows)
{
    constexpr std::size_t W = 65536;
    TempDir Dir;
    struct Case
    {
        std::size_t Size;
        std::uint64_t Expected;
    };
    const std::string Big = Pattern(200000);
    // One byte more than a window is the smallest size that needs a second one. It covers offsets
    // 1 to 65536, and the first covers 0 to 65535. At exactly 65536 bytes the content is hashed
    // once.
    const std::string Just = Pattern(W + 1);
    const Case Cases[] = {
        {0, 1469598103934665603ull}, // nothing read: the start value
        {W, Hash(Pattern(W))},
        // Windows at offsets 0 and 1: the overlapping bytes enter twice.
        {W + 1, Hash(Just.substr(1, W), Hash(Just.substr(0, W)))},
        {200000, Hash(Big.substr(200000 - W), Hash(Big.substr(0, W)))},
    };
    for (const Case& C : Cases) {
        const std::string File = Dir / (std::to_string(C.Size) + ".bin");
        WriteFile(File, Pattern(C.Size));
        EXPECT_EQ(al::ComputeAssetFileFingerprint(File), C.Expected) << C.Size << " bytes";
    }
    // A file that cannot be read gives 0, which differs from the start value an empty file gives.
    EXPECT_EQ(al::ComputeAssetFileFingerprint(Dir / "missing"), 0u);
}

TEST(keys, KeyHashesCanonicalPathVersionSizeUnixTimeFromThe2174EpochAndFingerprint)
{
    TempDir Dir;
    // The key contains the canonical path, so the expected text must be built from it too; the
    // temporary directory may be reached through a symlink.
    const fs::path File = fs::canonical(Dir.Path()) / "m.glb";
    WriteFile(File, "glTF-bytes");
    SetModified(File, 1000000000, 123); // 2001-09-09 01:46:40.000000123 UTC
    const std::string Fingerprint = std::to_string(Hash("glTF-bytes"));
    // The time field is in nanoseconds from 2174-01-01, which lies 6437664000 seconds after 1970.
    // So 1000000000 - 6437664000 = -5437664000 seconds, and adding the 123 nanoseconds gives the
    // number below.
    EXPECT_EQ(al::ComputeAssetCacheKey(File, "v"), ExpectedKey(File, "v", "10", "-5437663999999999877", Fingerprint));
    EXPECT_EQ(al::ComputeAssetCacheKey(Dir / "./m.glb", "v"), al::ComputeAssetCacheKey(File, "v"));

    // A missing file: its canonical path text, the version and three "0" fields.
    const fs::path Missing = fs::canonical(Dir.Path()) / "gone.glb";
    EXPECT_EQ(al::ComputeAssetCacheKey(Missing, al::kAssetLibraryRendererVersion),
              ExpectedKey(Missing, "glb-renderer-v2", "0", "0", "0"));

    // An LOD key is an ordinary cache key whose version text is composed around the profile, so a
    // new profile gives new keys.
    EXPECT_EQ(al::ComputeAssetLODCacheKey(File, al::kAssetLODProfileVersion),
              al::ComputeAssetCacheKey(File, "asset-lod/tarvik-default-lod-v2/qem-edge-collapse-v1/schema-2"));
    EXPECT_NE(al::ComputeAssetLODCacheKey(File, "other-profile"),
              al::ComputeAssetLODCacheKey(File, al::kAssetLODProfileVersion));
}

TEST(keys, WhatChangesAKeyAndWhatDoesNot)
{
    TempDir Dir;
    const fs::path File = Dir / "model.glb";
    std::string Content = Pattern(200000);
    WriteFile(File, Content);
    SetModified(File, 1700000000, 0);
    const std::string Key = al::ComputeAssetCacheKey(File, al::kAssetLibraryRendererVersion);
    ASSERT_EQ(Key.size(), 16u);
    EXPECT_EQ(Key.find_first_not_of("0123456789abcdef"), std::string::npos);

    fs::create_symlink(File, Dir / "one.glb");
    fs::create_symlink(File, Dir / "two.glb");
    EXPECT_EQ(al::ComputeAssetCacheKey(Dir / "one.glb", al::kAssetLibraryRendererVersion), Key);
    EXPECT_EQ(al::ComputeAssetCacheKey(Dir / "two.glb", al::kAssetLibraryRendererVersion), Key);

    // Outside both windows, same size, old time restored: not sampled, so the key stays.
    Content[100000] ^= 0x5A;
    // In 200000 bytes the windows cover offsets 0 to 65535 and 134464 to 199999; offset 100000
    // lies between them. Writing the file also changes its time, hence the reset that follows.
    WriteFile(File, Content);
    SetModified(File, 1700000000, 0);
    EXPECT_EQ(al::ComputeAssetCacheKey(File, al::kAssetLibraryRendererVersion), Key);

    SetModified(File, 1700000000, 1); // touched
    EXPECT_NE(al::ComputeAssetCacheKey(File, al::kAssetLibraryRendererVersion), Key);
    SetModified(File, 1700000000, 0);

    fs::rename(File, Dir / "moved.glb");
    // Size, content and time are as before, so the new path alone must change the key.
    SetModified(Dir / "moved.glb", 1700000000, 0);
    EXPECT_NE(al::ComputeAssetCacheKey(Dir / "moved.glb", al::kAssetLibraryRendererVersion), Key);
}

TEST(keys, AFifoNamedLikeAModelDoesNotStallTheKey)
{
    TempDir Dir;
    const fs::path Fifo = fs::canonical(Dir.Path()) / "pipe.glb";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a key
    // that opened it that way would hang the test. The expected fingerprint is the start value,
    // not the "0" of a missing file.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // Not a regular file: size and time 0, and nothing read.
    EXPECT_EQ(al::ComputeAssetCacheKey(Fifo, "v"), ExpectedKey(Fifo, "v", "0", "0", "1469598103934665603"));
}

TEST(keys, CachePathsUseAGivenKeyOrComputeOne)
{
    TempDir Dir;
    // Moves the cache root into the temporary directory, so the expected paths do not depend on
    // the user's own cache settings.
    ScopedEnv Cache("XDG_CACHE_HOME", Dir / "cache");
    const fs::path File = Dir / "m.glb";
    WriteFile(File, "x");
    const fs::path Thumbnails = Dir / "cache/tarvik/asset-thumbnails";
    const fs::path LOD = Dir / "cache/tarvik/assets/lod";

    // The model does not exist, yet the given key goes into the path as it stands.
    EXPECT_EQ(al::ThumbnailPathForAsset(Dir / "not-there.glb", "k1"), Thumbnails / "k1.png");
    EXPECT_EQ(al::AssetLODDataPathForAsset(Dir / "not-there.glb", "k2"), LOD / "k2/lod.bin");
    EXPECT_EQ(al::AssetLODManifestPathForAsset(Dir / "not-there.glb", "k2"), LOD / "k2/manifest.json");

    const std::string Key = al::ComputeAssetCacheKey(File, al::kAssetLibraryRendererVersion);
    // The LOD files are filed under their own key, not the thumbnail's, so a new renderer version
    // does not move them.
    const std::string LODKey = al::ComputeAssetLODCacheKey(File, al::kAssetLODProfileVersion);
    EXPECT_EQ(al::ThumbnailPathForAsset(File, ""), Thumbnails / (Key + ".png"));
    EXPECT_EQ(al::AssetLODDataPathForAsset(File, ""), LOD / LODKey / "lod.bin");
    EXPECT_EQ(al::AssetLODManifestPathForAsset(File, ""), LOD / LODKey / "manifest.json");
}

} // namespace
