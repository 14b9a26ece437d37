// The drive shortcut list built from the fixture machine: which mounts and devices are
// offered, under which labels, and in which order.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudmounts.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudremote_internal.h"
#include "machine_fixture.h"

using divazaduvudremote_internal::StoreConnection;
using divazaduvudremote_internal::StoredConnection;

namespace {

using Row = std::tuple<std::string, std::string, std::string, bool, bool>;

std::vector<Row> Rows(const std::vector<DIVazaduvudMountShortcut>& Shortcuts)
{
    std::vector<Row> Out;
    for (const DIVazaduvudMountShortcut& S : Shortcuts)
        Out.emplace_back(S.Label, S.TargetPath, S.DevicePath, S.bMountableDevice, S.bCddaDevice);
    return Out;
}

const DIVazaduvudMountShortcut* FindLabel(const std::vector<DIVazaduvudMountShortcut>& Shortcuts,
                                          const std::string& Label)
{
    for (const DIVazaduvudMountShortcut& S : Shortcuts)
        if (S.Label == Label)
            return &S;
    return nullptr;
}

} // namespace

// The whole list of a desktop machine: home "alice" (also a mount point), a btrfs root with
// subvolumes, a labelled btrfs device mounted twice, a stick under /run/media, a squashfs
// loop image, tmpfs on /tmp and below it and /run, sshfs, NFS, autofs, a mapper device, a
// mount inside the project root, and unmounted devices of every kind.
TEST(shortcuts, ADesktopMachineOffersWhatAUserCaresAbout)
{
    mounts_test::Machine M;
    M.UseMountTable("mountinfo.desktop");
    const std::string Cdda = DIVazaduvudMakeCddaPath("/dev/sr0");
    const std::vector<Row> Expected = {
        {"//", "/", "/dev/sda1", false, false},
        {"Data", "/srv/one", "/dev/sda4", false, false}, // /srv/two has the same label
        {"STICK", "/run/media/alice/STICK", "/dev/sdb1", false, false},
        {"System", "/dev/sda5", "/dev/sda5", true, false},
        {"Vault", "/mnt/vault", "/dev/dm-0", false, false},
        {"alice", M.Home, "", false, false}, // the mount of the home directory adds nothing
        {"backup", "/mnt/backup", "", false, false},
        {"core", "/snap/core", "/dev/loop0", false, false},
        {"data", "/data", "/dev/sda1", false, false},
        {"remote", "/srv/remote", "", false, false},
        {"same", "/mnt/same", "", false, false}, // /media/same comes second
        {"sdc1", "/dev/sdc1", "/dev/sdc1", true, false},
        {"sde1", "/dev/sde1", "/dev/sde1", true, false},
        {"snapshots/1", "/snapshots", "/dev/sda1", false, false},
        {"sr0", Cdda, "/dev/sr0", false, true},
        {"tmp", "/tmp", "", false, false},
    };
    EXPECT_EQ(Rows(DIVazaduvudBuildMountShortcuts()), Expected);
}

TEST(shortcuts, UnmountedDevicesAreOfferedForMounting)
{
    mounts_test::Machine M;
    M.UseMountTable("mountinfo.unmounted");
    const std::vector<DIVazaduvudMountShortcut> Shortcuts = DIVazaduvudBuildMountShortcuts();

    const DIVazaduvudMountShortcut* Root = FindLabel(Shortcuts, "System");
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Rows({*Root}), (std::vector<Row>{{"System", "/", "/dev/sda5", false, false}}));
    EXPECT_EQ(FindLabel(Shortcuts, "//"), nullptr);

    const DIVazaduvudMountShortcut* Stick = FindLabel(Shortcuts, "STICK");
    ASSERT_NE(Stick, nullptr);
    EXPECT_EQ(Rows({*Stick}), (std::vector<Row>{{"STICK", "/dev/sdb1", "/dev/sdb1", true, false}}));

    // Mounted through a by-uuid link and without a label: the kernel name, and the device
    // counts as mounted under both names.
    const DIVazaduvudMountShortcut* Unlabelled = FindLabel(Shortcuts, "sdc1");
    ASSERT_NE(Unlabelled, nullptr);
    EXPECT_EQ(Rows({*Unlabelled}),
              (std::vector<Row>{{"sdc1", "/run/media/alice/2222-BBBB", "/dev/sdc1", false, false}}));
    EXPECT_NE(FindLabel(Shortcuts, "My Disk"), nullptr);

    std::vector<std::string> Mountable;
    for (const DIVazaduvudMountShortcut& S : Shortcuts)
        if (S.bMountableDevice)
            Mountable.push_back(S.Label);
    // Not the whole disk, swap, LUKS, loop, ram or zram devices, nor sdg1 without a node.
    EXPECT_EQ(Mountable, (std::vector<std::string>{"Data", "STICK", "Vault", "sda1", "sdd1", "sde1", "sdf1"}));
}

TEST(shortcuts, WithoutAMountTableEveryDeviceWithAFileSystemIsMountable)
{
    mounts_test::Machine M; // no mountinfo at all
    std::vector<std::string> Labels;
    for (const DIVazaduvudMountShortcut& S : DIVazaduvudBuildMountShortcuts())
        Labels.push_back(S.Label);
    EXPECT_EQ(Labels, (std::vector<std::string>{"Data", "STICK", "System", "Vault", "alice", "sda1", "sdc1", "sdd1",
                                                "sde1", "sdf1", "sr0"}));
}

TEST(shortcuts, WithoutBlockDevicesOrHomeOnlyMountsRemain)
{
    mounts_test::Machine M;
    M.UseMountTable("mountinfo.unmounted");
    std::filesystem::remove_all(M.Root + "/sys/class/block");
    tarvik_test::ScopedEnv NoHome("HOME", M.Root + "/nowhere");
    std::vector<std::string> Labels;
    for (const DIVazaduvudMountShortcut& S : DIVazaduvudBuildMountShortcuts())
        Labels.push_back(S.Label);
    // Without sysfs no device is known: no file-system labels, and a /run/media mount is
    // named after its source's last component.
    EXPECT_EQ(Labels, (std::vector<std::string>{"//", "2222-BBBB", "My Disk"}));
}

TEST(shortcuts, SftpConnectionsAreAppendedAndSortedAsBytes)
{
    mounts_test::Machine M;
    M.UseMountTable("mountinfo.desktop");
    StoredConnection Connection;
    Connection.Request = {"example.org", "bob", "", "~", 22, false};
    Connection.RootPath = "sftp://bob@example.org:22/home/bob";
    StoreConnection(Connection);

    std::vector<std::string> Labels;
    for (const DIVazaduvudMountShortcut& S : DIVazaduvudBuildMountShortcuts())
        Labels.push_back(S.Label);
    const std::vector<std::string> Wanted = {"Data", "SSH bob@example.org", "alice", "backup"};
    std::vector<std::string> Seen;
    for (const std::string& L : Labels)
        if (std::find(Wanted.begin(), Wanted.end(), L) != Wanted.end())
            Seen.push_back(L);
    EXPECT_EQ(Seen, Wanted);
    EXPECT_TRUE(std::is_sorted(Labels.begin(), Labels.end()));
    const std::vector<DIVazaduvudMountShortcut> Shortcuts = DIVazaduvudBuildMountShortcuts();
    const DIVazaduvudMountShortcut* Remote = FindLabel(Shortcuts, "SSH bob@example.org");
    ASSERT_NE(Remote, nullptr);
    EXPECT_EQ(Remote->TargetPath.rfind("sftp://bob@example.org:22", 0), 0u);
    EXPECT_EQ(Remote->DevicePath, "");
}
