#pragma once
// The browser's path and text helpers, shared by its two source files, the file dialog and
// the tests. Its size format and home directory differ on purpose from the Commander's and the
// file dialog's: each panel keeps the texts its users know.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace glfsb {

std::string TrimCopy(const std::string& Text);
// Canonical HOME, or "/" when HOME is unset or empty.
std::string HomeDirectoryPath();
// Absolute, weakly canonical; "" for blank text.
std::string CanonicalizePath(const std::string& Text);
// The same for a non-empty text taken as it is: made absolute against the working directory,
// weakly canonical, else lexically normal; never ending in "/" but for the root itself, so
// that one folder has one spelling.
std::string AbsoluteWeaklyCanonical(const std::string& Text);
// The nearest existing directory; finally "/".
std::string ResolveDirectoryPath(const std::string& Text);
std::string FormatFileSize(std::uintmax_t Bytes);
std::int64_t FileTimeToTicks(std::filesystem::file_time_type Time);
std::string FormatModifiedTime(std::filesystem::file_time_type Time);
// "%Y-%m-%d %H:%M" in local time; Unknown for the unreadable mark (file_time_type::min())
// and for a time that cannot be shown.
std::string FormatLocalMinute(std::filesystem::file_time_type Time, const std::string& Unknown);
std::string FormatPermissions(std::filesystem::perms Perms);
std::string EntryTypeLabel(const std::filesystem::directory_entry& Entry, bool bIsDirectory);
std::string BuildEntrySecondaryText(bool bIsDirectory, std::uintmax_t SizeBytes,
                                    std::filesystem::file_time_type Time, bool bReadable);
bool PatternMatches(const std::string& Name, const std::string& Pattern);
std::string FormatDirectoryAccessError(const std::string& Path, const std::error_code& Error, bool bIncomplete);
// ASCII lower case, byte by byte.
std::string LowerAscii(std::string Text);

} // namespace glfsb
