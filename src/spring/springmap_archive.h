#pragma once
// Unpacks the files a Spring map needs (the SMF, its SMT tile files and .smd, and mapinfo.lua)
// from a map archive (.sd7, .sdz, any format libarchive reads) into a folder of the map
// archive cache named after the archive's path, size and modification time. Archives are
// downloaded files: only regular-file entries are written, never outside that folder, never
// through a link, and at most kSpringMapArchiveMaxBytes per call. Keeps no state; any thread.

#include <cstdint>
#include <string>

// A map needs far less; the bound keeps a hostile archive from filling the disk.
inline constexpr std::uint64_t kSpringMapArchiveMaxBytes = 4ull << 30;

// Extracts every payload entry again (overwriting) below
// AppPaths::SpringMapArchiveCacheDir() / key. True: OutSMFPath is the last SMF entry's file.
// False: OutError holds the cause; files written before the failure stay.
bool ExtractSpringMapArchive(const std::string& ArchivePath, std::string& OutSMFPath, std::string& OutError);

// The same into CacheDir / key with a byte bound of MaxBytes (for private caches and tests).
bool ExtractSpringMapArchiveInto(const std::string& ArchivePath, const std::string& CacheDir,
                                 std::uint64_t MaxBytes, std::string& OutSMFPath, std::string& OutError);

// The cache folder name of the archive: the decimal cache-key hash of "path:size:mtime".
// Empty when ArchivePath cannot be stat'ed.
std::string SpringMapArchiveCacheKey(const std::string& ArchivePath);
