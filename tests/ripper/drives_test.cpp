// Optical drive discovery on fake /dev and /sys trees, drive identifiers, the engine's and
// the window's eject with the stand-in and with Debian's eject, and the window's rescan.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/fake_drives.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

using tarvik_test::FakeDriveTree;
using tarvik_test::ScopedEnv;

// Flattens each drive to "path | name | status", so one vector comparison checks the order, the
// count and the fields together. The " | disc" ending appears only when HasAudioDisc is set, so an
// expected line without it also asserts that no audio disc was reported.
std::vector<std::string> Describe(const std::vector<CDDriveInfo>& Drives)
{
    std::vector<std::string> Lines;
    for (const CDDriveInfo& D : Drives)
        Lines.push_back(D.DevicePath + " | " + D.DisplayName + " | " + D.Status + (D.HasAudioDisc ? " | disc" : ""));
    return Lines;
}

// Returns a copy, so lines taken before a rescan stay usable after it. The index is checked by
// at(): a negative one becomes a huge size_t and throws instead of reading outside Drives.
std::vector<std::string> LogOf(const AudioCDRipperWindow& Window, int Index)
{
    return Window.Drives.at(static_cast<std::size_t>(Index))->Log;
}

} // namespace

// The middle number is the discovery count and the tail is the hash. Going from 1 to 12 for the
// same path changes the number alone, so the hash does not depend on it.
TEST(drives, TheIdentifierIsTheCacheKeyHashOfTheDevicePath)
{
    EXPECT_EQ(AudioCDRipperService::DriveIdentifier(1, "/dev/sr0"), "optical-1-41a6e49c88931e07");
    EXPECT_EQ(AudioCDRipperService::DriveIdentifier(12, "/dev/sr0"), "optical-12-41a6e49c88931e07");
}

TEST(drives, DiscoveryListsNodesOnceWithTheirSysfsNames)
{
    // The tree comes before the service so that it is in place when discovery looks and outlives
    // the service. Results still read /dev/sr0 although the nodes lie under the tree's own root.
    FakeDriveTree Tree;
    AudioCDRipperService Service;
    const std::vector<CDDriveInfo> Drives = Service.DiscoverDrives();
    // cdrom reaches sr0 and dvd dangles: two drives.
    EXPECT_EQ(Describe(Drives), (std::vector<std::string>{"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready",
                                                          "/dev/sr1 | ASUS BW-16D1HT (/dev/sr1) | Ready"}));
    ASSERT_EQ(Drives.size(), 2u);
    EXPECT_EQ(Drives[0].OpaqueID, "optical-1-41a6e49c88931e07");
    // Both drives carry number 1, because the number counts discoveries and not drives.
    EXPECT_EQ(Drives[1].OpaqueID, AudioCDRipperService::DriveIdentifier(1, "/dev/sr1"));
}

TEST(drives, LabelsLinksAndMissingNodes)
{
    // Each case changes the default tree (sr0, sr1, cdrom linked to sr0, dvd dangling) and lists
    // the whole result in discovery order. The labels fall back in steps: vendor and model, then
    // whichever of them is not blank, then "Drive N: path" for a numbered node or the bare node
    // name for cdrom and dvd. In the last case the explicit length 6 keeps the NUL byte inside the
    // vendor, and the model of 10000 letters comes back cut to 4096.
    const struct
    {
        const char* Name;
        std::function<void(const FakeDriveTree&)> Arrange;
        std::vector<std::string> Expected;
    } Cases[] = {
        {"no nodes at all",
         [](const FakeDriveTree& T) {
             for (const char* Node : {"sr0", "sr1", "cdrom", "dvd"})
                 T.Remove(Node);
         },
         {}},
        {"empty vendor and model", [](const FakeDriveTree& T) { T.SetVendorModel(1, "", ""); },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/sr1 | Drive 1: /dev/sr1 | Ready"}},
        {"vendor without model", [](const FakeDriveTree& T) { T.SetVendorModel(1, "ABC", ""); },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/sr1 | ABC (/dev/sr1) | Ready"}},
        {"blank vendor and model", [](const FakeDriveTree& T) { T.SetVendorModel(1, " \t ", "   "); },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/sr1 | Drive 1: /dev/sr1 | Ready"}},
        {"no sysfs folder", [](const FakeDriveTree& T) { T.RemoveSysfs(0); },
         {"/dev/sr0 | Drive 0: /dev/sr0 | Ready", "/dev/sr1 | ASUS BW-16D1HT (/dev/sr1) | Ready"}},
        {"cdrom and dvd both link to sr0", [](const FakeDriveTree& T) { T.Link("dvd", "sr0"); },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/sr1 | ASUS BW-16D1HT (/dev/sr1) | Ready"}},
        {"cdrom a node of its own",
         [](const FakeDriveTree& T) {
             T.Remove("sr1");
             // The link has to go first, so that cdrom becomes a node in its own right and not
             // another way to reach sr0. With no numbered name to fall back on, its label is just
             // "cdrom".
             T.Remove("cdrom");
             T.AddNode("cdrom");
         },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/cdrom | cdrom | Ready"}},
        {"dvd reaching a drive above sr15",
         [](const FakeDriveTree& T) {
             // Numbered discovery does not get as far as sr16, so it is listed only because dvd
             // leads there. The path is the node reached, with "./" resolved, while the label
             // stays the name of the link.
             T.AddNode("sr16");
             T.Link("dvd", "./sr16");
         },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/sr1 | ASUS BW-16D1HT (/dev/sr1) | Ready",
          "/dev/sr16 | dvd | Ready"}},
        {"sr15 is the last number",
         [](const FakeDriveTree& T) {
             T.Remove("sr1");
             // The highest number found without the help of a link; together with the sr16 case
             // this pins both sides of the limit.
             T.AddNode("sr15");
         },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready", "/dev/sr15 | Drive 15: /dev/sr15 | Ready"}},
        {"sysfs text of any bytes",
         [](const FakeDriveTree& T) { T.SetVendorModel(1, std::string("\xff\x01 V\0x", 6), std::string(10000, 'M')); },
         {"/dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Ready",
          "/dev/sr1 | " + std::string("\xff\x01 V\0x", 6) + " " + std::string(4096, 'M') +
              " (/dev/sr1) | Ready"}},
    };
    for (const auto& Case : Cases) {
        // A new tree and service per case, so removed nodes and the discovery count do not carry
        // over.
        FakeDriveTree Tree;
        Case.Arrange(Tree);
        AudioCDRipperService Service;
        EXPECT_EQ(Describe(Service.DiscoverDrives()), Case.Expected) << Case.Name;
    }
}

TEST(drives, TheIdentifierHashesTheResolvedPath)
{
    FakeDriveTree Tree;
    Tree.Remove("sr0");
    Tree.Remove("sr1");
    Tree.AddNode("sr7");
    Tree.Link("cdrom", "sr7"); // sr7 is found first; cdrom adds nothing
    // This link dangles until sr3 is added on the next line. It then resolves to /dev/sr3, which
    // the numbered search has already listed, so the total stays at two drives.
    Tree.Link("dvd", "../dev/./sr3");
    Tree.AddNode("sr3");
    AudioCDRipperService Service;
    const std::vector<CDDriveInfo> Drives = Service.DiscoverDrives();
    ASSERT_EQ(Drives.size(), 2u);
    // Order follows the node number, not the order of creation: sr3 was added after sr7 and still
    // comes first.
    EXPECT_EQ(Drives[0].DevicePath, "/dev/sr3");
    EXPECT_EQ(Drives[1].DevicePath, "/dev/sr7");
    EXPECT_EQ(Drives[1].OpaqueID, AudioCDRipperService::DriveIdentifier(1, "/dev/sr7"));

    // A link is listed under the node it reaches.
    Tree.Remove("sr7");
    // With sr3 gone dvd dangles again, which leaves cdrom as the only way to a drive.
    Tree.Remove("sr3");
    Tree.AddNode("hdc");
    Tree.Link("cdrom", "hdc");
    const std::vector<CDDriveInfo> Linked = Service.DiscoverDrives();
    ASSERT_EQ(Linked.size(), 1u);
    EXPECT_EQ(Linked[0].DevicePath, "/dev/hdc");
    EXPECT_EQ(Linked[0].DisplayName, "cdrom");
    // The number is 2 because the same service discovers a second time, and the hash covers
    // /dev/hdc, not the name of the link.
    EXPECT_EQ(Linked[0].OpaqueID, AudioCDRipperService::DriveIdentifier(2, "/dev/hdc"));
}

TEST(drives, ASecondDiscoveryRetiresTheFirstIdentifiers)
{
    FakeDriveTree Tree;
    tarvik_test::TempDir Dir;
    ScopedEnv Path("PATH", tarvik_test::PathWithRipperStandins());
    ScopedEnv Log("FAKE_EJECT_LOG", Dir / "eject.log");
    AudioCDRipperService Service;
    const std::vector<CDDriveInfo> First = Service.DiscoverDrives();
    const std::vector<CDDriveInfo> Second = Service.DiscoverDrives();
    ASSERT_EQ(First.size(), 2u);
    ASSERT_EQ(Second.size(), 2u);
    EXPECT_EQ(First[0].OpaqueID, "optical-1-41a6e49c88931e07");
    EXPECT_EQ(Second[0].OpaqueID, "optical-2-41a6e49c88931e07");
    // Same device and same hash, but the number is from the earlier discovery, so the identifier
    // is refused. The next check has the current number with a hash that no drive has.
    EXPECT_FALSE(Service.EjectDrive(First[0].OpaqueID));
    EXPECT_FALSE(Service.EjectDrive("optical-2-0"));
    EXPECT_TRUE(Service.EjectDrive(Second[0].OpaqueID));
    // A single line shows that the two refused identifiers never reached the tool. The tool is
    // given the node's path inside the tree, not the /dev/sr0 shown to the user.
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), Tree.Node("sr0") + "\n");
    {
        ScopedEnv Fails("FAKE_EJECT_EXIT", "1");
        EXPECT_FALSE(Service.EjectDrive(Second[1].OpaqueID));
    }
    // The temporary folder holds no eject program, so a current identifier fails as well when the
    // tool cannot be found.
    ScopedEnv NoTools("PATH", Dir.Path());
    EXPECT_FALSE(Service.EjectDrive(Second[0].OpaqueID));
}

// Lists the drives as an unprivileged user would see them; run by the test below through setpriv.
TEST(drives, DISABLED_ListForTheUnprivilegedChild)
{
    // The child is a new process and knows nothing of the parent's tree, so it points Dev and Sys
    // there itself and keeps the other roots. RIPPER_PROBE_ROOT must be set, because a std::string
    // cannot be built from the null pointer getenv would return.
    SystemRoots Roots = CurrentSystemRoots();
    Roots.Dev = std::string(std::getenv("RIPPER_PROBE_ROOT")) + "/dev";
    Roots.Sys = std::string(std::getenv("RIPPER_PROBE_ROOT")) + "/sys";
    SetSystemRoots(Roots);
    AudioCDRipperService Service;
    // The DRIVE prefix lets the parent pick these lines out of the test runner's own output.
    for (const std::string& Line : Describe(Service.DiscoverDrives()))
        std::printf("DRIVE %s\n", Line.c_str());
    SetSystemRoots({});
}

// Root can read a node whatever its mode bits say, so the listing runs in a child under another
// user. Switching user with setpriv needs privileges; without them the exit code check fails.
TEST(drives, ANodeTheUserMayNotReadIsListedWithAPermissionHint)
{
    FakeDriveTree Tree;
    chmod(Tree.Node("sr0").c_str(), 0600);
    char Self[4096] = {};
    // readlink does not terminate what it writes. The zeroed buffer and the byte held back do
    // that.
    ASSERT_GT(readlink("/proc/self/exe", Self, sizeof Self - 1), 0);
    ScopedEnv Root("RIPPER_PROBE_ROOT", Tree.Root());
    const std::atomic<bool> NoCancel{false};
    const CommandResult R =
        RunCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Self,
                    "--gtest_also_run_disabled_tests", "--gtest_filter=drives.DISABLED_ListForTheUnprivilegedChild"},
                   NoCancel);
    // Exit code 0 alone does not show that the drives were listed, so the two lines are looked for
    // as well. Only sr0, now closed to other users, gets the hint; sr1 stays Ready.
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_NE(R.Output.find("DRIVE /dev/sr0 | HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0) | Listed; scan may need optical group "
                            "permission\n"),
              std::string::npos)
        << R.Output;
    EXPECT_NE(R.Output.find("DRIVE /dev/sr1 | ASUS BW-16D1HT (/dev/sr1) | Ready\n"), std::string::npos) << R.Output;
}

TEST(drives, RescanBuildsOneStatePerDriveOrAPlaceholder)
{
    FakeDriveTree Tree;
    AudioCDRipperWindow Window;
    // With two drives, tabs 0 and 1 are drives and 2 is the settings tab. Only a saved value that
    // names a drive is restored; 2, 3 and -1 all fall back to tab 0.
    const struct
    {
        int Saved;
        int Selected;
    } Selections[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {-1, 0}};
    for (const auto& Case : Selections) {
        Window.Settings.LastSelectedDrive = Case.Saved;
        Window.RescanDrives();
        EXPECT_EQ(Window.SelectedTab, Case.Selected) << Case.Saved;
    }
    ASSERT_EQ(Window.Drives.size(), 2u);
    EXPECT_EQ(Window.Drives[0]->Drive.OpaqueID, "optical-1-41a6e49c88931e07"); // always discovery 1
    EXPECT_EQ(LogOf(Window, 0), std::vector<std::string>{"Detected HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)"});
    EXPECT_EQ(Window.Drives[1]->Drive.Status, "Ready");
    EXPECT_EQ(Window.Drives[1]->AlbumArtist, "Unknown Artist");

    // Earlier per-drive state does not survive a rescan.
    Window.Drives[0]->Tracks.resize(3);
    Window.Drives[0]->Log.push_back("old");
    Window.RescanDrives();
    EXPECT_TRUE(Window.Drives[0]->Tracks.empty());
    EXPECT_EQ(LogOf(Window, 0).size(), 1u);

    for (const char* Node : {"sr0", "sr1", "cdrom", "dvd"})
        Tree.Remove(Node);
    // The saved 1 was valid with two drives, but beside a lone placeholder it would be the
    // settings tab, so the selection must return to 0.
    Window.Settings.LastSelectedDrive = 1;
    Window.RescanDrives();
    ASSERT_EQ(Window.Drives.size(), 1u);
    EXPECT_EQ(Window.SelectedTab, 0);
    // The placeholder is a real entry in Drives, so the selected state is not null here. The empty
    // DevicePath is what marks it as having no device.
    const CDRipDriveState* Placeholder = Window.SelectedDriveState();
    ASSERT_NE(Placeholder, nullptr);
    EXPECT_EQ(Placeholder->Drive.DisplayName, "No optical drives");
    EXPECT_EQ(Placeholder->Drive.Status, "No drive found");
    EXPECT_TRUE(Placeholder->Drive.DevicePath.empty());
    EXPECT_EQ(LogOf(Window, 0), std::vector<std::string>{"No /dev/sr* or /dev/cdrom drive was found."});
    // Scan and eject of the placeholder do nothing.
    Window.ScanSelectedDrive();
    Window.EjectSelectedDrive();
    EXPECT_FALSE(Window.Drives[0]->Worker.joinable());
    EXPECT_EQ(LogOf(Window, 0).size(), 1u);
    EXPECT_EQ(Window.Drives[0]->Phase, CDRipPhase::Idle);

    Window.SelectedTab = 1; // the settings tab
    EXPECT_EQ(Window.SelectedDriveState(), nullptr);
    EXPECT_EQ(static_cast<const AudioCDRipperWindow&>(Window).SelectedDriveState(), nullptr);
    Window.SelectedTab = -1;
    EXPECT_EQ(Window.SelectedDriveState(), nullptr);
}

TEST(drives, TheWindowEjectLogsWhatTheToolSaid)
{
    FakeDriveTree Tree;
    tarvik_test::TempDir Dir;
    ScopedEnv Path("PATH", tarvik_test::PathWithRipperStandins());
    ScopedEnv Log("FAKE_EJECT_LOG", Dir / "eject.log");
    AudioCDRipperWindow Window;
    Window.RescanDrives();
    // The log shows the command as run, with the tool's full path as found through PATH and the
    // node inside the tree.
    const std::string Command = "$ " + tarvik_test::RipperStandinDir() + "/eject " + Tree.Node("sr0");

    Window.EjectSelectedDrive();
    EXPECT_EQ(LogOf(Window, 0), (std::vector<std::string>{"Detected HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)", Command,
                                                           "eject exit 0"}));
    {
        ScopedEnv Output("FAKE_EJECT_OUTPUT", "eject: line one\nline two\n");
        ScopedEnv Exit("FAKE_EJECT_EXIT", "1");
        Window.EjectSelectedDrive();
        // Tool output becomes one log entry with its line breaks kept, and takes the place of
        // "eject exit N" as the last entry. A failed eject leaves phase and status as they were.
        EXPECT_EQ(LogOf(Window, 0).back(), "eject: line one\nline two\n");
        EXPECT_EQ(Window.Drives[0]->Phase, CDRipPhase::Idle);
        EXPECT_EQ(Window.Drives[0]->Drive.Status, "Ready");
    }
    // Nothing at all while the drive's worker runs.
    const std::size_t Before = LogOf(Window, 0).size();
    // Setting the flag by hand stands in for a running worker; no thread is started. It is cleared
    // again so that the later ejects are not skipped too.
    Window.Drives[0]->WorkerRunning = true;
    Window.EjectSelectedDrive();
    Window.Drives[0]->WorkerRunning = false;
    EXPECT_EQ(LogOf(Window, 0).size(), Before);
    // Two lines for the two ejects so far, the failed one included. The eject tried while the flag
    // was set left none.
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), Tree.Node("sr0") + "\n" + Tree.Node("sr0") + "\n");

    // A cancel left over from an earlier worker does not stop the eject.
    {
        // The half second keeps the tool running long enough for a leftover cancel flag to cut it
        // short if the eject still heeded it.
        ScopedEnv Slow("FAKE_EJECT_DELAY", "0.5");
        Window.Drives[0]->CancelRequested = true;
        Window.EjectSelectedDrive();
        EXPECT_EQ(LogOf(Window, 0).back(), "eject exit 0");
    }
    ScopedEnv NoTools("PATH", Dir.Path());
    Window.EjectSelectedDrive();
    EXPECT_EQ(LogOf(Window, 0).back(), "eject tool not found.");
}

TEST(drives, DebiansEjectOnAFakeNodeReportsItsOwnMessage)
{
    FakeDriveTree Tree;
    ASSERT_EQ(access("/usr/bin/eject", X_OK), 0) << "scripts/install-deps.sh installs eject";
    ScopedEnv Path("PATH", "/usr/bin:/bin");
    AudioCDRipperWindow Window;
    Window.RescanDrives();
    Window.EjectSelectedDrive();
    const std::string Last = LogOf(Window, 0).back();
    EXPECT_NE(Last.find(Tree.Node("sr0") + ": not found mountpoint or device with the given name"), std::string::npos)
        << Last;

    AudioCDRipperService Service;
    const std::vector<CDDriveInfo> Drives = Service.DiscoverDrives();
    ASSERT_FALSE(Drives.empty());
    // The service returns only success or failure, so the tool's text is checked through the
    // window's log above.
    EXPECT_FALSE(Service.EjectDrive(Drives[0].OpaqueID));
}
