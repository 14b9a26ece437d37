// Reading the mount table, decoding its paths, and finding block devices and their udev
// records on the fixture machine.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudmounts_internal.h"
#include "machine_fixture.h"

using namespace divazaduvudmounts_internal;

namespace {

// Checks the mount table reader in layers. The parsing tests feed text straight into
// ParseMountInfo, through Parse, and into the path helpers, with no files involved; the later ones
// create a Machine first, because ReadMountTable, ResolveDeviceName and the udev readers look
// under the system roots it sets. Those lead from a mount source to a kernel device name and on to
// its udev record and label.
std::vector<MountEntry> Parse(const std::string& Text)
{
    std::istringstream In(Text);
    return ParseMountInfo(In);
}

} // namespace

TEST(table, ALineGivesRootMountPointTypeAndSource)
{
    // The optional fields before the " - " separator vary in number (here just master:1), so type
    // and source are counted from the separator, not from the start of the line.
    const std::vector<MountEntry> Entries =
        Parse("36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n");
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Root, "/mnt1");
    EXPECT_EQ(Entries[0].MountPoint, "/mnt2");
    EXPECT_EQ(Entries[0].FsType, "ext3");
    EXPECT_EQ(Entries[0].Source, "/dev/root");
}

TEST(table, MalformedLinesAreSkippedAndMissingTokensStayEmpty)
{
    // A line counts only with five fields before a " - " that has a blank on both sides; that
    // leaves /x and /z. What is absent after the separator becomes an empty string.
    const std::vector<MountEntry> Entries = Parse("36 35 98:0 /mnt1 - ext3 /dev/a rw\n"       // four fields
                                                  "36 35 98:0 /mnt1 /mnt2 rw ext3 /dev/b\n"   // no separator
                                                  "\n"
                                                  "37 35 98:0 / /x rw - \n"                   // nothing after it
                                                  "38 35 98:0 / /y rw -\n"                    // " -" at the end only
                                                  "39 35 98:0 / /z rw - tmpfs\n");
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[0].MountPoint, "/x");
    EXPECT_EQ(Entries[0].FsType, "");
    EXPECT_EQ(Entries[0].Source, "");
    EXPECT_EQ(Entries[1].MountPoint, "/z");
    EXPECT_EQ(Entries[1].FsType, "tmpfs");
    EXPECT_EQ(Entries[1].Source, "");
}

TEST(table, EscapesDecodeOnlyWithThreeDigits)
{
    // A backslash and three decimal digits make one byte, weighted as octal places and cut to
    // eight bits: \040 is 4*8 = 32, a space, and \999 is 9*64 + 9*8 + 9 = 657, which leaves 145.
    // Anything shorter or with another character stays as written.
    const struct
    {
        const char* Text;
        std::string Decoded;
    } Cases[] = {
        {"/media/user/My\\040Disk", "/media/user/My Disk"},
        {"/data\\134x", "/data\\x"},
        {"/a\\04", "/a\\04"},
        {"/a\\0x1", "/a\\0x1"},
        {"/t\\011ab\\012nl", "/t\tab\nnl"},
        {"\\777", std::string(1, static_cast<char>(0777 & 0xFF))},
        {"\\999", std::string(1, static_cast<char>((9 * 64 + 9 * 8 + 9) & 0xFF))},
        {"\\", "\\"},
        {"end\\", "end\\"},
        {"\\040\\040", "  "},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DecodeMountInfoPath(Case.Text), Case.Decoded) << Case.Text;
    const std::vector<MountEntry> Entries = Parse("1 2 0:1 /r\\040oot /mnt/My\\040Disk rw - ext4 /dev/sda1 rw\n");
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Root, "/r oot");
    EXPECT_EQ(Entries[0].MountPoint, "/mnt/My Disk");
}

TEST(table, PathStartsWithDirectoryComparesWholeComponents)
{
    // Inside means equal, or the directory text followed by a slash. Nothing is normalised, so "/"
    // holds "//x" but not "/anything", and "/media/" does not hold "/media".
    const struct
    {
        const char* Path;
        const char* Directory;
        bool bInside;
    } Cases[] = {
        {"/run/media/u/x", "/run/media", true},   {"/run/media", "/run/media", true},
        {"/run/mediax", "/run/media", false},     {"/run", "/run/media", false},
        {"/media2", "/media", false},             {"/media/", "/media", true},
        {"/media", "/media/", false},             {"", "", true},
        {"/anything", "/", false},                {"//x", "/", true},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(PathStartsWithDirectory(Case.Path, Case.Directory), Case.bInside)
            << Case.Path << " in " << Case.Directory;
}

TEST(table, TheFixtureMountTableIsReadUnderTheProcRoot)
{
    mounts_test::Machine M;
    EXPECT_TRUE(ReadMountTable().empty()); // no mountinfo yet
    M.UseMountTable("mountinfo.unmounted");
    // Finds the table written after the first call, so the empty result was not cached.
    const std::vector<MountEntry> Entries = ReadMountTable();
    ASSERT_EQ(Entries.size(), 3u);
    EXPECT_EQ(Entries[1].Source, "/dev/disk/by-uuid/2222-BBBB");
    EXPECT_EQ(Entries[2].MountPoint, "/home/alice/My Disk");
}

TEST(table, ResolveDeviceNameFollowsLinksUnderTheDevRoot)
{
    mounts_test::Machine M;
    // A link gives the name of its target, a missing node its own last component, and a source
    // that is not below /dev/ gives nothing.
    EXPECT_EQ(ResolveDeviceName("/dev/disk/by-uuid/1111-AAAA"), "sdb1");
    EXPECT_EQ(ResolveDeviceName("/dev/mapper/vault"), "dm-0");
    EXPECT_EQ(ResolveDeviceName("/dev/sda1"), "sda1");
    EXPECT_EQ(ResolveDeviceName("/dev/root"), "root"); // no such node here
    EXPECT_EQ(ResolveDeviceName("/dev/disk/by-uuid/dead"), "dead");
    EXPECT_EQ(ResolveDeviceName("UUID=1111-AAAA"), "");
    EXPECT_EQ(ResolveDeviceName("/dev"), "");
    EXPECT_EQ(ResolveDeviceName("/dev/"), "");
    EXPECT_EQ(ResolveDeviceName("tmpfs"), "");
    EXPECT_EQ(ResolveDeviceName(""), "");
}

TEST(table, UdevRecordsKeepTheFirstValueOfEachKey)
{
    mounts_test::Machine M;
    const UdevFields Fields = ReadUdevFieldsForBlockName("sdi");
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(UdevField(Fields, "ID_FS_LABEL"), "A=B");
    EXPECT_EQ(UdevField(Fields, "ID_FS_TYPE"), "");

    // Only lines that begin with "E:" and have a key before the first "=" count, and blanks are
    // kept. "E:K=" stores an empty value, which still wins over the later "E:K=later".
    std::istringstream Odd("E:\nE\nE:K=\nE:=v\nEE:X=1\n E:Y=2\nE:SPACED = v \nE:K=later\nS:disk/by-label/x\n");
    const UdevFields Parsed = ParseUdevRecord(Odd);
    EXPECT_EQ(Parsed, (UdevFields{{"K", ""}, {"SPACED ", " v "}}));
}

TEST(table, LabelsComeFromTheDeviceBehindTheSource)
{
    mounts_test::Machine M;
    EXPECT_EQ(DeviceLabelForSource("/dev/sdb1"), "STICK");
    EXPECT_EQ(DeviceLabelForSource("/dev/disk/by-uuid/1111-AAAA"), "STICK");
    EXPECT_EQ(DeviceLabelForSource("/dev/mapper/vault"), "Vault");
    EXPECT_EQ(DeviceLabelForSource("/dev/sda1"), "");  // record without a label
    EXPECT_EQ(DeviceLabelForSource("/dev/ram0"), "");  // no udev record
    EXPECT_EQ(DeviceLabelForSource("/dev/sdh"), "");   // no dev file
    EXPECT_EQ(DeviceLabelForSource("/dev/sdz9"), "");  // no such device
    EXPECT_TRUE(ReadUdevFieldsForBlockName("").empty());
    EXPECT_TRUE(ReadUdevFieldsForBlockName("sdh").empty());
    EXPECT_TRUE(ReadUdevFieldsForBlockName("ram0").empty());
    // This number is what links a block name to its udev record, so sdh, which has no dev file,
    // has no fields either.
    EXPECT_EQ(ReadFirstLine(M.Root + "/sys/class/block/sdb1/dev"), "8:17");
    EXPECT_EQ(ReadFirstLine(M.Root + "/missing"), "");
}
