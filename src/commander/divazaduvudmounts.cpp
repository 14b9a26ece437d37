// The drive shortcuts beside each pane: home, the mounted file systems a user cares about and
// the block devices that can be mounted, read from the mount table, sysfs and udev records
// under SystemRoots, with the SFTP connections added and all sorted by label; and mounting a
// device through udisksctl. The readers are shared with tests and the fuzzer through
// divazaduvudmounts_internal.h.
#include "commander/divazaduvudmounts.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudmounts_internal.h"
#include "commander/divazaduvudops.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudremote.h"
#include "services/app_paths.h"
#include "services/system_roots.h"
#include "services/tool_runner.h"

namespace fs = std::filesystem;

namespace divazaduvudmounts_internal {

namespace {

// With a start position of 0, rfind can match only at the front, so this tests the prefix without
// searching the rest of Text.
bool StartsWith(const std::string& Text, const char* Prefix)
{
    return Text.rfind(Prefix, 0) == 0;
}

// An escape is a backslash and three decimal digits: the kernel writes only 0..7, and an 8
// or 9 from elsewhere keeps its place value rather than ending the escape.
bool IsDecimalDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Splits on runs of whitespace. Paths must still be escaped at this point: decoding first would
// turn \040 into a space and break one field in two.
std::vector<std::string> SplitFields(const std::string& Text)
{
    std::vector<std::string> Fields;
    std::istringstream In(Text);
    std::string Field;
    while (In >> Field)
        Fields.push_back(Field);
    return Fields;
}

// Follows symbolic links, so a dangling link counts as absent. The error_code overload turns
// failures, such as a directory that may not be searched, into false instead of an exception.
bool Exists(const std::string& Path)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    return !Error && fs::exists(Status);
}

// Guards gUdisksctlProgram, which holds an override for the tool; while it is empty,
// UdisksctlProgram looks in the standard places.
std::mutex gProgramMutex;
std::string gUdisksctlProgram;

} // namespace

// Turns escapes back into bytes: \040 gives 0*64 + 4*8 + 0 = 32, a space. Everything else,
// including a backslash without three digits after it, is copied as it stands.
std::string DecodeMountInfoPath(const std::string& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\\' && I + 3 < Text.size() && IsDecimalDigit(Text[I + 1])
            && IsDecimalDigit(Text[I + 2]) && IsDecimalDigit(Text[I + 3])) {
            const int Value = (Text[I + 1] - '0') * 64 + (Text[I + 2] - '0') * 8 + (Text[I + 3] - '0');
            // The mask keeps one byte when the digits exceed it: \777 is 511 and becomes 255.
            Out.push_back(static_cast<char>(Value & 0xFF));
            // Skips the three digits; the loop's own increment then steps past the backslash.
            I += 3;
            continue;
        }
        Out.push_back(Text[I]);
    }
    return Out;
}

// True for the directory itself and for anything below it. The character after the prefix must be
// a slash, so /run/mediator is not under /run/media. Directory is passed without a trailing slash.
bool PathStartsWithDirectory(const std::string& Path, const std::string& Directory)
{
    if (Path == Directory)
        return true;
    return Path.size() > Directory.size() && Path.compare(0, Directory.size(), Directory) == 0
           && Path[Directory.size()] == '/';
}

// Fields before " - " vary in number, so the part after it is split separately. "40 30 8:17 /sub
// /mnt/my\040disk rw - ext4 /dev/sdb1 rw" gives Root /sub, MountPoint "/mnt/my disk", FsType ext4
// and Source /dev/sdb1. Entry is untouched when the result is false.
bool ParseMountInfoLine(const std::string& Line, MountEntry& Entry)
{
    const std::size_t Separator = Line.find(" - ");
    if (Separator == std::string::npos)
        return false;
    const std::vector<std::string> Before = SplitFields(Line.substr(0, Separator));
    if (Before.size() < 5)
        return false;
    const std::vector<std::string> After = SplitFields(Line.substr(Separator + 3));
    Entry.Root = DecodeMountInfoPath(Before[3]);
    Entry.MountPoint = DecodeMountInfoPath(Before[4]);
    // A missing type or source is left empty and does not reject the line; the mount point alone
    // is enough for an entry.
    Entry.FsType = After.size() > 0 ? After[0] : std::string();
    Entry.Source = After.size() > 1 ? After[1] : std::string();
    return true;
}

std::vector<MountEntry> ParseMountInfo(std::istream& In)
{
    std::vector<MountEntry> Entries;
    std::string Line;
    while (std::getline(In, Line)) {
        MountEntry Entry;
        if (ParseMountInfoLine(Line, Entry))
            Entries.push_back(std::move(Entry));
    }
    return Entries;
}

// Reads the table as this process sees it. A table that cannot be opened looks the same to callers
// as one without mounts.
std::vector<MountEntry> ReadMountTable()
{
    std::ifstream In(CurrentSystemRoots().Proc + "/self/mountinfo");
    if (!In)
        return {};
    return ParseMountInfo(In);
}

// Gives the name sysfs uses for a device: a link /dev/mapper/data that points to ../dm-0 yields
// dm-0. Sources outside /dev/, such as tmpfs or a network share, yield an empty string.
std::string ResolveDeviceName(const std::string& Source)
{
    if (Source.size() <= 4 || !StartsWith(Source, "/dev/"))
        return {};
    std::error_code Error;
    const fs::path Resolved = fs::weakly_canonical(SystemRootsDeviceFile(Source), Error);
    if (!Error && !Resolved.empty()) {
        const std::string Name = Resolved.filename().native();
        // The resolved name counts only if sysfs lists it as a block device; otherwise the last
        // component of Source is used, so callers must accept a name that later lookups do not
        // find.
        if (!Name.empty() && Exists(CurrentSystemRoots().Sys + "/class/block/" + Name))
            return Name;
    }
    return fs::path(Source).filename().native();
}

std::string ReadFirstLine(const std::string& Path)
{
    std::ifstream In(Path);
    std::string Line;
    if (!In || !std::getline(In, Line))
        return {};
    return Line;
}

// Keeps only property lines of the form E:KEY=VALUE. In E:ID_FS_LABEL=Data the equals sign is at
// index 13, so the key is the 11 characters from index 2. The split is at the first equals sign,
// and the value may contain more.
UdevFields ParseUdevRecord(std::istream& In)
{
    UdevFields Fields;
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.size() < 2 || Line[0] != 'E' || Line[1] != ':')
            continue;
        const std::size_t Equals = Line.find('=');
        // An equals sign at index 2 would mean an empty key.
        if (Equals == std::string::npos || Equals < 3)
            continue;
        Fields.emplace(Line.substr(2, Equals - 2), Line.substr(Equals + 1));
    }
    return Fields;
}

// Goes from name to record in two steps: the sysfs dev file holds the device number, say 8:17, and
// the udev record is then the file b8:17. A failure at either step gives no fields.
UdevFields ReadUdevFieldsForBlockName(const std::string& Name)
{
    if (Name.empty())
        return {};
    const SystemRoots Roots = CurrentSystemRoots();
    const std::string Number = ReadFirstLine(Roots.Sys + "/class/block/" + Name + "/dev");
    if (Number.empty())
        return {};
    std::ifstream In(Roots.Run + "/udev/data/b" + Number);
    if (!In)
        return {};
    return ParseUdevRecord(In);
}

// A missing key and an empty value look alike to the caller.
std::string UdevField(const UdevFields& Fields, const std::string& Key)
{
    const auto Found = Fields.find(Key);
    return Found == Fields.end() ? std::string() : Found->second;
}

std::string DeviceLabelForSource(const std::string& Source)
{
    return UdevField(ReadUdevFieldsForBlockName(ResolveDeviceName(Source)), "ID_FS_LABEL");
}

// From "Mounted /dev/sdb1 at /run/media/u/Disk." takes what follows the first " at " up to the
// line end and drops the closing full stop, giving /run/media/u/Disk.
std::string ParseUdisksMountPoint(const std::string& Output)
{
    const std::size_t At = Output.find(" at ");
    if (At == std::string::npos)
        return {};
    const std::size_t Start = At + 4;
    const std::size_t End = Output.find_first_of("\n\r", Start);
    std::string Path = Output.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    while (!Path.empty() && Path.back() == '.')
        Path.pop_back();
    return DIVazaduvudTrimText(Path);
}

// An override wins, then the first standard path that exists, then the bare name, which leaves
// finding the tool to whoever runs it.
std::string UdisksctlProgram()
{
    {
        // The lock covers only the test and the copy; the file checks below run without it.
        std::lock_guard<std::mutex> Lock(gProgramMutex);
        if (!gUdisksctlProgram.empty())
            return gUdisksctlProgram;
    }
    for (const char* Candidate : {"/usr/bin/udisksctl", "/usr/sbin/udisksctl"})
        if (Exists(Candidate))
            return Candidate;
    return "udisksctl";
}

} // namespace divazaduvudmounts_internal

using namespace divazaduvudmounts_internal;

namespace {

// Canonical like DIVazaduvudCanonicalizePath; a device path is resolved under the Dev root
// and named as the system names it.
std::string CanonicalSystemPath(const std::string& Path)
{
    // A path the mapping leaves unchanged needs no translation back to a system name afterwards.
    const std::string File = SystemRootsDeviceFile(Path);
    if (File == Path)
        return DIVazaduvudCanonicalizePath(Path);
    const std::string Canonical = DIVazaduvudCanonicalizePath(File);
    return Canonical.empty() ? Canonical : SystemRootsDeviceName(Canonical);
}

bool PathIsThere(const std::string& Path)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(SystemRootsDeviceFile(Path), Error);
    return !Error && fs::exists(Status);
}

// Rejects mounts that belong to the system rather than the user. /run is dropped except for
// /run/media, and /tmp itself stays while mounts below it go.
bool IsSkippableMountPoint(const std::string& MountPoint, const std::string& Source, const std::string& FsType)
{
    if (MountPoint.empty() || MountPoint == "/boot" || MountPoint == "/boot/efi")
        return true;
    for (const char* Directory : {"/proc", "/sys", "/dev", "/var/lib/nfs"})
        if (PathStartsWithDirectory(MountPoint, Directory))
            return true;
    if (PathStartsWithDirectory(MountPoint, "/run") && !PathStartsWithDirectory(MountPoint, "/run/media"))
        return true;
    if (PathStartsWithDirectory(MountPoint, "/tmp") && MountPoint != "/tmp")
        return true;
    const std::string ProjectRoot = AppPaths::ProjectRoot();
    // The empty check matters: an empty directory would match each absolute path in
    // PathStartsWithDirectory and hide all mounts.
    if (!ProjectRoot.empty() && PathStartsWithDirectory(MountPoint, ProjectRoot))
        return true;
    if (Source == "systemd-1")
        return true;
    // tmpfs is absent on purpose of the later filter: AddMountedFileSystems lets it through, so a
    // tmpfs on /tmp can get a shortcut.
    static const std::set<std::string> kSystemTypes = {
        "proc",  "sysfs",    "devtmpfs", "devpts",    "cgroup2", "securityfs", "pstore",      "efivarfs",    "bpf",
        "fusectl", "debugfs", "tracefs", "configfs", "mqueue", "hugetlbfs", "binfmt_misc", "rpc_pipefs", "autofs"};
    return kSystemTypes.count(FsType) != 0;
}

// /mnt/usb gives usb. The root directory has no file name, so the path itself is returned.
std::string BasenameLabel(const std::string& Path)
{
    const std::string Name = fs::path(Path).filename().native();
    return Name.empty() ? Path : Name;
}

// /@home gives home, while /@ and / give an empty string, which tells the caller to label by mount
// point instead. A plain root such as /data/x becomes data/x.
std::string StripBtrfsSubvolumeLabel(const std::string& Root)
{
    std::string Label = Root;
    if (StartsWith(Label, "/@"))
        Label.erase(0, 2);
    else if (StartsWith(Label, "@"))
        Label.erase(0, 1);
    const std::size_t First = Label.find_first_not_of('/');
    Label.erase(0, First == std::string::npos ? Label.size() : First);
    return Label == "@" ? std::string() : Label;
}

// Chooses by place: device label or "//" for the root, device label, then device name, then
// directory name under /run/media, and the directory name under /mnt and /media. Elsewhere the
// mounted subtree names the entry.
std::string MountLabelForEntry(const std::string& MountPoint, const std::string& Root, const std::string& Source)
{
    if (MountPoint == "/") {
        const std::string Label = DeviceLabelForSource(Source);
        return Label.empty() ? "//" : Label;
    }
    if (PathStartsWithDirectory(MountPoint, "/run/media")) {
        std::string Label = DeviceLabelForSource(Source);
        if (Label.empty())
            Label = ResolveDeviceName(Source);
        return Label.empty() ? BasenameLabel(MountPoint) : Label;
    }
    if (PathStartsWithDirectory(MountPoint, "/mnt") || PathStartsWithDirectory(MountPoint, "/media"))
        return BasenameLabel(MountPoint);
    const std::string Label = StripBtrfsSubvolumeLabel(Root);
    return Label.empty() ? BasenameLabel(MountPoint) : Label;
}

// The listed places match exactly, the three directories with all below them: /srv qualifies here
// but /srv/data does not, whereas /mnt/data does.
bool IsLikelyUserMount(const std::string& MountPoint)
{
    static const std::set<std::string> kPlaces = {"/", "/root", "/srv", "/tmp", "/var/tmp", "/var/cache", "/var/log"};
    if (kPlaces.count(MountPoint) != 0)
        return true;
    for (const char* Directory : {"/mnt", "/media", "/run/media"})
        if (PathStartsWithDirectory(MountPoint, Directory))
            return true;
    return false;
}

// Collects the local shortcuts. The first entry to claim a path or a label wins, so the order in
// which the Add functions run decides which duplicate survives.
class ShortcutList
{
public:
    // How Target is found depends on the flags: a CDDA path is taken literally, a mount from the
    // table is normalised as text without touching the file system, and anything else must exist
    // and is made canonical.
    void Add(const std::string& Label, const std::string& Path, const std::string& DevicePath, bool bMountable,
             bool bCdda, bool bConfirmedMount)
    {
        if (Path.empty())
            return;
        std::string Target;
        if (bCdda)
            Target = Path;
        else if (bConfirmedMount)
            Target = fs::path(Path).lexically_normal().native();
        else if (!PathIsThere(Path))
            return;
        else
            Target = CanonicalSystemPath(Path);
        if (Target.empty())
            Target = Path;
        if (SeenPaths.count(Target) != 0)
            return;
        const std::string ShownLabel = Label.empty() ? BasenameLabel(Target) : Label;
        if (ShownLabel.empty() || SeenLabels.count(ShownLabel) != 0)
            return;
        // Recorded only once both checks have passed, so a rejected entry does not reserve its
        // path or label.
        SeenPaths.insert(Target);
        SeenLabels.insert(ShownLabel);
        std::string Device;
        if (!DevicePath.empty()) {
            Device = CanonicalSystemPath(DevicePath);
            if (Device.empty())
                Device = DevicePath;
        }
        Shortcuts.push_back({ShownLabel, Target, Device, bMountable, bCdda});
    }

    // Device paths found in the mount table. AddMountedFileSystems fills the set and
    // AddUnmountedBlockDevices reads it, so they must run in that order.
    std::set<std::string> MountedSources;
    std::vector<DIVazaduvudMountShortcut> Shortcuts;

private:
    std::set<std::string> SeenPaths;
    std::set<std::string> SeenLabels;
};

void AddHome(ShortcutList& List)
{
    const std::string HomePath = DIVazaduvudHomeDirectoryPath();
    if (HomePath.empty())
        return;
    const std::string HomeLabel = BasenameLabel(HomePath);
    List.Add(HomeLabel.empty() ? "Home" : HomeLabel, HomePath, {}, false, false, false);
}

void AddMountedFileSystems(ShortcutList& List)
{
    for (const MountEntry& Entry : ReadMountTable()) {
        const bool bDevSource = StartsWith(Entry.Source, "/dev/");
        // Marked before any filter: a mount without a shortcut still makes its device mounted.
        if (bDevSource) {
            // Stored both as written and under the sysfs name: a mount of /dev/mapper/data also
            // marks /dev/dm-0, the form AddUnmountedBlockDevices looks up.
            List.MountedSources.insert(Entry.Source);
            const std::string Name = ResolveDeviceName(Entry.Source);
            if (!Name.empty())
                List.MountedSources.insert("/dev/" + Name);
        }
        if (IsSkippableMountPoint(Entry.MountPoint, Entry.Source, Entry.FsType) || Entry.MountPoint == "/home")
            continue;
        const bool bDeviceMount = bDevSource || StartsWith(Entry.Source, "UUID=");
        // Other sources need a FUSE type, tmpfs or a user place: an nfs share on /data is dropped,
        // on /mnt/data it is kept.
        if (!bDeviceMount && !StartsWith(Entry.FsType, "fuse.") && !IsLikelyUserMount(Entry.MountPoint)
            && Entry.FsType != "tmpfs")
            continue;
        std::string Label = MountLabelForEntry(Entry.MountPoint, Entry.Root, Entry.Source);
        std::string Device;
        if (bDevSource) {
            Device = Entry.Source;
            const std::string DeviceLabel = DeviceLabelForSource(Entry.Source);
            // For /dev/ sources a file system label overrides the label chosen from the mount
            // point.
            if (!DeviceLabel.empty())
                Label = DeviceLabel;
        }
        List.Add(Label, Entry.MountPoint, Device, false, false, true);
    }
}

void AddUnmountedBlockDevices(ShortcutList& List)
{
    std::error_code Error;
    fs::directory_iterator It(CurrentSystemRoots().Sys + "/class/block", Error);
    // If the directory cannot be opened or a step fails, the loop ends and the shortcuts gathered
    // so far stand.
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        const std::string Name = It->path().filename().native();
        if (Name.empty())
            continue;
        const std::string DevicePath = "/dev/" + Name;
        if (List.MountedSources.count(DevicePath) != 0)
            continue;
        if (StartsWith(Name, "loop") || StartsWith(Name, "ram") || StartsWith(Name, "zram"))
            continue;
        const UdevFields Fields = ReadUdevFieldsForBlockName(Name);
        const bool bCdrom = UdevField(Fields, "ID_CDROM") == "1" || StartsWith(Name, "sr");
        const std::string FsType = UdevField(Fields, "ID_FS_TYPE");
        // Optical drives pass without a file system, since an audio disc has none. Other devices
        // need a usage of filesystem, which leaves out a whole disk that only holds partitions.
        if ((!bCdrom && UdevField(Fields, "ID_FS_USAGE") != "filesystem") || FsType == "swap"
            || FsType == "crypto_LUKS")
            continue;
        std::string Label = UdevField(Fields, "ID_FS_LABEL");
        if (Label.empty())
            Label = Name;
        // An optical drive opens through a CDDA path and is not offered for mounting; any other
        // device uses its own path as the target and is marked mountable.
        if (bCdrom)
            List.Add(Label, DIVazaduvudMakeCddaPath(DevicePath), DevicePath, false, true, false);
        else
            List.Add(Label, DevicePath, DevicePath, true, false, false);
    }
}

void SortByLabel(std::vector<DIVazaduvudMountShortcut>& Shortcuts)
{
    // std::string compares as unsigned bytes: upper-case ASCII before lower-case.
    std::sort(Shortcuts.begin(), Shortcuts.end(),
              [](const DIVazaduvudMountShortcut& A, const DIVazaduvudMountShortcut& B) { return A.Label < B.Label; });
}

std::vector<DIVazaduvudMountShortcut> BuildCommanderMountShortcuts()
{
    ShortcutList List;
    AddHome(List);
    AddMountedFileSystems(List);
    AddUnmountedBlockDevices(List);
    std::vector<DIVazaduvudMountShortcut> Shortcuts = std::move(List.Shortcuts);
    SortByLabel(Shortcuts);
    // Remote entries bypass ShortcutList, so one may share a label with a local shortcut; the
    // order between equal labels is then unspecified.
    for (DIVazaduvudMountShortcut& Remote : DIVazaduvudRemoteMountShortcuts())
        Shortcuts.push_back(std::move(Remote));
    SortByLabel(Shortcuts);
    return Shortcuts;
}

// Compares canonical names on both sides, so a link under /dev/disk matches the device it points
// to. With several mounts of one device, the first in the table is returned; an unmounted one
// gives an empty string.
std::string FindMountedPathForDevice(const std::string& DevicePath)
{
    const std::string CanonicalDevice = CanonicalSystemPath(DevicePath);
    if (CanonicalDevice.empty())
        return {};
    for (const MountEntry& Entry : ReadMountTable()) {
        if (!StartsWith(Entry.Source, "/dev/"))
            continue;
        if (CanonicalSystemPath(Entry.Source) == CanonicalDevice)
            return DIVazaduvudCanonicalizePath(Entry.MountPoint);
    }
    return {};
}

// An already mounted device succeeds without running the tool. ErrorText is written only on
// failure, and MountedPath is meaningful only when the result is true.
bool MountDeviceWithUdisks(const std::string& DevicePath, std::string& MountedPath, std::string& ErrorText)
{
    MountedPath = FindMountedPathForDevice(DevicePath);
    if (!MountedPath.empty())
        return true;
    // An argument vector, no shell: the device path reaches the tool as one argument
    // whatever it holds. Standard error arrives in the same output.
    const std::atomic<bool> NeverCancel{false};
    const CommandResult Run =
        RunCommand({UdisksctlProgram(), "mount", "-b", DevicePath, "--no-user-interaction"}, NeverCancel);
    // A tool that could not start printed nothing of its own; the runner's text is not its.
    const bool bStarted = Run.ExitCode != 127 || Run.Output.rfind("execvp failed for ", 0) != 0;
    const std::string Output = bStarted ? Run.Output : std::string();
    const bool bSucceeded = bStarted && Run.ExitCode == 0;
    // The table is read again after the run and preferred over the tool's message, which is parsed
    // only if the device is not found there.
    MountedPath = FindMountedPathForDevice(DevicePath);
    if (MountedPath.empty())
        MountedPath = ParseUdisksMountPoint(Output);
    if (bSucceeded && !MountedPath.empty())
        return true;
    std::string Reason = DIVazaduvudTrimText(Output);
    // Covers a tool that did not start, one that failed silently, and a zero exit without output
    // or a mount point.
    if (Reason.empty())
        Reason = "udisksctl did not return a mount point.";
    ErrorText = "Could not mount " + DevicePath + ": " + Reason;
    return false;
}

} // namespace

std::vector<DIVazaduvudMountShortcut> DIVazaduvudBuildMountShortcuts()
{
    return BuildCommanderMountShortcuts();
}

std::string DIVazaduvudFindMountedPath(const std::string& DevicePath)
{
    return FindMountedPathForDevice(DevicePath);
}

bool DIVazaduvudMountDevice(const std::string& DevicePath, std::string& MountedPath, std::string& ErrorText)
{
    return MountDeviceWithUdisks(DevicePath, MountedPath, ErrorText);
}

// Takes effect at the next UdisksctlProgram call; an empty string brings back the search of the
// standard places.
void DIVazaduvudSetUdisksctlProgram(const std::string& Program)
{
    std::lock_guard<std::mutex> Lock(divazaduvudmounts_internal::gProgramMutex);
    divazaduvudmounts_internal::gUdisksctlProgram = Program;
}
