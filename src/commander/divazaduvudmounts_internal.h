#pragma once
// The mount table and block-device readers behind the drive shortcuts, open to tests and
// the fuzzer. Every file is read under the process-wide SystemRoots; nothing is cached and
// nothing here throws for a missing, unreadable or malformed file (only std::bad_alloc).

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace divazaduvudmounts_internal {

// One line of the mount table. Root and MountPoint are decoded; FsType and Source stand
// as written.
struct MountEntry
{
    std::string Root;
    std::string MountPoint;
    std::string FsType;
    std::string Source;
};

using UdevFields = std::map<std::string, std::string>;

// "\ooo" (three decimal digits) becomes the byte of that octal value, low eight bits kept;
// every other character stays.
std::string DecodeMountInfoPath(const std::string& Text);
// Path equals Directory or lies below it, byte for byte; nothing is normalised.
bool PathStartsWithDirectory(const std::string& Path, const std::string& Directory);
// One mountinfo line; false for a line without " - " or with fewer than five fields before it.
bool ParseMountInfoLine(const std::string& Line, MountEntry& Entry);
// Every usable line of a mountinfo text, in order.
std::vector<MountEntry> ParseMountInfo(std::istream& In);
// <Proc>/self/mountinfo; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();

// Kernel name of the block device behind a "/dev/..." source, or empty.
std::string ResolveDeviceName(const std::string& Source);
// First line of a small file without its line end; empty when it cannot be read.
std::string ReadFirstLine(const std::string& Path);
// The E: properties of one udev record; the first value of a key wins.
UdevFields ParseUdevRecord(std::istream& In);
// The udev record of a block device by kernel name, found through <Sys>/class/block/<name>/dev.
UdevFields ReadUdevFieldsForBlockName(const std::string& Name);
std::string UdevField(const UdevFields& Fields, const std::string& Key);
// ID_FS_LABEL of the device behind Source, or empty.
std::string DeviceLabelForSource(const std::string& Source);

// The mount point a udisksctl run reports ("... at <path>." up to the line end), or empty.
std::string ParseUdisksMountPoint(const std::string& Output);
// The udisksctl program used by DIVazaduvudMountDevice: the set one, else /usr/bin, then
// /usr/sbin, else the bare name for the search path.
std::string UdisksctlProgram();

} // namespace divazaduvudmounts_internal
