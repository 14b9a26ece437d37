#pragma once
// Helpers shared by the catalogue and LOD sources of this library; not for the application.
//
// Sections, in order: [Text], [Paths], [Metadata JSON], [Files], [GLB inspection],
// [Packs and their organisation]

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::asset_library {

// ----
// [Text]
// ----
// Byte by byte with the "C" locale's classes: only A-Z fold, white space is the six ASCII bytes
// " \t\n\v\f\r"; bytes of multi-byte UTF-8 sequences are left alone.

std::string Lower(std::string Value);
std::string Trim(std::string Value);
// True when any needle occurs in Value (case-sensitive); an empty needle always occurs.
bool ContainsAny(std::string_view Value, std::span<const char* const> Needles);
bool ContainsAny(std::string_view Value, std::initializer_list<const char*> Needles);
inline bool IsAsciiAlnum(unsigned char Byte)
{
    return (Byte >= 'a' && Byte <= 'z') || (Byte >= 'A' && Byte <= 'Z') || (Byte >= '0' && Byte <= '9');
}

// The failure path of the bool operations: Text goes to *Error when given; returns false.
inline bool FailWith(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
    return false;
}

// ----
// [Paths]
// ----
// Every path that identifies a model (keys, manifests, comparisons) is in the form
// CanonicalOrOriginal gives (asset_library.h).

// ----
// [Metadata JSON]
// ----
// Sidecars and pack manifests.

struct AssetMetadata;

// The member's text when Object is an object whose Key holds a string, else Fallback.
std::string JsonString(const nlohmann::json& Object, const char* Key, const std::string& Fallback);
// Merges the string members of Object into Metadata; anything but an object changes nothing.
void ApplyMetadata(const nlohmann::json& Object, AssetMetadata& Metadata);

// ----
// [Files]
// ----

// Status queries that follow symbolic links; any error counts as "no".
bool IsRegularFile(const std::filesystem::path& Path);
bool IsDirectory(const std::filesystem::path& Path);

// Size and modification time of a regular file (symlinks followed) as the cache keys and LOD
// manifests record them; zeros for anything else.
struct FileState
{
    std::uint64_t Size = 0;
    std::int64_t Modified = 0; // nanoseconds since the key epoch (2174-01-01 UTC)
};
FileState QueryFileState(const std::filesystem::path& Path);

// Hash of at most two 64 KiB windows of the file: bytes [0, min(Size, 64 KiB)) and, when Size is
// larger, [Size - 64 KiB, Size). Size is the caller's and not re-queried; 0 when the file
// does not open.
std::uint64_t FileFingerprint(const std::filesystem::path& Path, std::uint64_t Size);

// Reads one JSON value from Path; text after it is ignored. On false *Error (when given) holds
// "could not open <path>" or "<path>: <parser message>", and Value must not be used.
bool ReadJsonFile(const std::filesystem::path& Path, nlohmann::json& Value, std::string* Error);
// The parsing step of ReadJsonFile: one value from Input; on false *Description (when given)
// holds the parser's message.
bool ParseJsonValue(std::istream& Input, nlohmann::json& Value, std::string* Description);

// ----
// [GLB inspection]
// ----
// Of an already open stream: InspectGLB opens the file, the fuzzer passes memory.

struct AssetStats;

// Four bytes as a little-endian unsigned 32-bit value; false, Value unchanged, when short.
bool ReadU32(std::istream& Input, std::uint32_t& Value);
bool InspectGLBStream(std::istream& Input, AssetStats& Stats, std::string* Error);

// ----
// [Packs and their organisation]
// ----

// 1 to 96 bytes, each an ASCII letter or digit, ".", "_" or "-"; "." and ".." are refused,
// since a pack id names a directory.
bool IsSafePackID(const std::string& Id);
// At most 80 bytes of ASCII letters, digits, spaces, "-", "." and "_"; not "." or "..".
bool IsSafeCategoryID(const std::string& Category);

// The pack's "manifest.json" (an empty object when there is none) with its top-level members
// normalised for PackID, and the asset paths it lists. Fails on a malformed or foreign manifest.
bool LoadOrganizationManifest(const std::filesystem::path& PackRoot, const std::string& PackID,
                              nlohmann::json& Manifest, std::set<std::string>& AssetPaths, std::string* Error);
// Renames Source to Destination (never over an existing file), else copies, checks the size
// and deletes the source. Creates Destination's parent folders.
bool MoveFilePreservingContents(const std::filesystem::path& Source, const std::filesystem::path& Destination,
                                std::string* Error);
// Writes "manifest.json" in PackRoot through "manifest.json.tmp" and a rename.
bool WriteOrganizationManifest(const std::filesystem::path& PackRoot, const nlohmann::json& Manifest,
                               std::string* Error);

} // namespace tarvik::asset_library
