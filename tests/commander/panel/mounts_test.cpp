// The mount bar: slots and arrows over a shared shortcut list, the highlight of the most
// specific mount, and opening a drive that a scripted udisksctl mounts first.
#include <gtest/gtest.h>

#include <list>

#include "../mounts/machine_fixture.h"
#include "commander/divazaduvudpanel_internal.h"
#include "panel_env.h"
#include "widgets/glbutton.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using divazaduvudpanel_internal::IsPathWithinMount;
using divazaduvudpanel_internal::NormalizeMountComparisonPath;

namespace {

// Builds Count entries labelled S0, S1 and so on, with targets /mnt/s0, /mnt/s1. Nothing is
// created on disk, so a test that clicks one of them must first point its TargetPath at a real
// directory.
std::vector<DIVazaduvudMountShortcut> Shortcuts(size_t Count)
{
    std::vector<DIVazaduvudMountShortcut> List;
    for (size_t i = 0; i < Count; ++i)
        List.push_back({"S" + std::to_string(i), "/mnt/s" + std::to_string(i), "", false, false});
    return List;
}

// Fixture around an already listed panel. Both panes draw their slots from the one
// Panel->MountShortcuts list, while each keeps its own MountShortcutOffset, so a helper that reads
// slots needs a pane ID but Use does not.
class mounts : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        MakeListed();
    }
    void Use(std::vector<DIVazaduvudMountShortcut> List)
    {
        // Assigning the list alone leaves the buttons as they were. The update that follows
        // relabels them, clamps each pane's offset and picks the highlight, so the two calls
        // belong together.
        Panel->MountShortcuts = std::move(List);
        Panel->UpdateMountShortcutButtons();
    }
    std::vector<std::string> SlotTexts(Pane::PaneID ID) const
    {
        std::vector<std::string> Texts;
        // A hidden slot becomes "-", which keeps it apart from a visible slot and keeps positions
        // intact: index n in the result is slot n.
        for (const GLButton* B : Panel->Pane(ID).MountButtons)
            Texts.push_back(B->bVisible ? B->sText : "-");
        return Texts;
    }
    // Labels of the highlighted slots of a pane.
    std::vector<std::string> Highlighted(Pane::PaneID ID) const
    {
        std::vector<std::string> Labels;
        // The highlight is recognised by colour alone: an unlit slot has a red of 0.50, well under
        // the 0.9 limit. Changing the palette means changing this limit too.
        for (const GLButton* B : Panel->Pane(ID).MountButtons)
            if (B->bVisible && B->pButtonColor->R > 0.9f)
                Labels.push_back(B->sText);
        return Labels;
    }
};

} // namespace

TEST_F(mounts, EightShortcutsFitAndHideTheArrows)
{
    // A stale offset that the update has to pull back: with 8 slots and 8 shortcuts the largest
    // offset is 8 - 8 = 0.
    Panel->LeftPane.MountShortcutOffset = 5;
    Use(Shortcuts(8));
    const Pane::PaneState& L = Panel->LeftPane;
    EXPECT_EQ(L.MountShortcutOffset, 0u);
    EXPECT_FALSE(L.pMountPrevButton->bVisible);
    EXPECT_FALSE(L.pMountNextButton->bVisible);
    EXPECT_EQ(SlotTexts(Pane::PaneLeft), (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7"}));
    // Scrolling obeys the same limit even when called directly, without the hidden arrow.
    Panel->ScrollMountShortcuts(Pane::PaneLeft, +1);
    EXPECT_EQ(L.MountShortcutOffset, 0u);

    // Slots 3 to 7 have no shortcut now. They are not just hidden but also inactive and stripped
    // of the label left from the longer list.
    Use(Shortcuts(3));
    EXPECT_EQ(SlotTexts(Pane::PaneLeft), (std::vector<std::string>{"S0", "S1", "S2", "-", "-", "-", "-", "-"}));
    EXPECT_FALSE(L.MountButtons[5]->bActive);
    EXPECT_EQ(L.MountButtons[5]->sText, "");
}

TEST_F(mounts, TenShortcutsScrollPerPane)
{
    // Ten shortcuts over 8 slots allow offsets 0 to 2. At offset 0 both arrows show, but only the
    // one that can still move the list is active.
    Use(Shortcuts(10));
    const Pane::PaneState& L = Panel->LeftPane;
    const Pane::PaneState& Rt = Panel->RightPane;
    EXPECT_TRUE(L.pMountPrevButton->bVisible);
    EXPECT_TRUE(L.pMountNextButton->bVisible);
    EXPECT_FALSE(L.pMountPrevButton->bActive);
    EXPECT_TRUE(L.pMountNextButton->bActive);

    // Two steps take the right pane to its limit, so its slots run from S2 to S9. The left pane
    // must stay at 0 although the list is shared.
    Panel->ScrollMountShortcuts(Pane::PaneRight, +1);
    Panel->ScrollMountShortcuts(Pane::PaneRight, +1);
    EXPECT_EQ(Rt.MountShortcutOffset, 2u);
    EXPECT_EQ(L.MountShortcutOffset, 0u);
    EXPECT_EQ(SlotTexts(Pane::PaneRight)[0], "S2");
    EXPECT_EQ(SlotTexts(Pane::PaneRight)[7], "S9");
    EXPECT_TRUE(Rt.pMountPrevButton->bActive);
    EXPECT_FALSE(Rt.pMountNextButton->bActive);
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);

    // ">" at the end changes nothing but still makes its pane active.
    Panel->SetActivePane(Pane::PaneLeft, false);
    Panel->ScrollMountShortcuts(Pane::PaneRight, +1);
    EXPECT_EQ(Rt.MountShortcutOffset, 2u);
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);

    // A slot opens the shortcut at slot + offset.
    fs::create_directories(Dir / "root/alpha/s4");
    // Slot 2 at offset 2 is list index 2 + 2 = 4. The target is changed with no button update
    // afterwards, so the click has to read the list at that moment and not a path stored earlier.
    Panel->MountShortcuts[4].TargetPath = Canonical(Dir / "root/alpha/s4");
    Panel->Pane(Pane::PaneRight).MountButtons[2]->SignalButtonClick.emit();
    EXPECT_EQ(Rt.CurrentDirectory, Canonical(Dir / "root/alpha/s4"));

    // A shrinking list clamps the offset at the next update.
    Use(Shortcuts(9));
    // Nine entries leave a largest offset of 9 - 8 = 1, so the old offset of 2 drops to 1.
    EXPECT_EQ(Rt.MountShortcutOffset, 1u);
    // The first step goes from 1 to 0 and the second has nowhere to go; the offset must not fall
    // below zero.
    Panel->ScrollMountShortcuts(Pane::PaneRight, -1);
    Panel->ScrollMountShortcuts(Pane::PaneRight, -1);
    EXPECT_EQ(Rt.MountShortcutOffset, 0u);
    EXPECT_FALSE(Rt.pMountPrevButton->bActive);
}

TEST_F(mounts, PathComparison)
{
    const struct
    {
        const char* Path;
        const char* Normal;
    } Normals[] = {
        {"", ""},
        {"/", "/"},
        {"/home/", "/home"},
        {"/a/./b//c/../d/", "/a/b/d"},
        {"sftp://host:22/srv/", "sftp://host:22/srv"},
        {"sftp://u@host:22/", "sftp://u@host:22/"},
        {"sftp://u@host:22//srv/../x/", "sftp://u@host:22/x"},
        {"sftp://host", "sftp://host"},
        {"sftp://host:22/a://b/", "sftp://host:22/a:/b"},
    };
    for (const auto& Case : Normals)
        EXPECT_EQ(NormalizeMountComparisonPath(Case.Path), Case.Normal) << Case.Path;

    // A mount contains a path only at a whole component, so /homework is outside /home and srv2
    // outside srv. The host must match too, an empty string on either side never matches, and a
    // parent is not within its own child.
    const struct
    {
        const char* Current;
        const char* Mount;
        bool bWithin;
    } Within[] = {
        {"/home/user", "/home", true},   {"/homework", "/home", false},     {"/homework", "/", true},
        {"/media/usb2", "/media/usb", false}, {"/media/usb/x", "/media/usb/", true}, {"/media/usb", "/media/usb", true},
        {"sftp://host:22/srv", "sftp://host:22/srv/", true}, {"sftp://host:22/srv2", "sftp://host:22/srv", false},
        {"sftp://other:22/srv", "sftp://host:22/srv", false}, {"sftp://host", "sftp://host", true},
        {"", "/", false}, {"/", "", false}, {"/home", "/home/user", false},
    };
    for (const auto& Case : Within)
        EXPECT_EQ(IsPathWithinMount(Case.Current, Case.Mount), Case.bWithin) << Case.Current << " in " << Case.Mount;
}

TEST_F(mounts, OnlyTheMostSpecificMountIsHighlighted)
{
    fs::create_directories(Dir / "home/user");
    fs::create_directories(Dir / "homework");
    // The panes hold canonical directories, so the shortcut targets are made canonical as well
    // before they are compared.
    const std::string Home = Canonical(Dir / "home"), Work = Canonical(Dir / "homework");
    Use({{"Root", "/", "", false, false},
         {"Home", Home, "", false, false},
         {"Remote", "sftp://host:22/srv/", "", false, false}});
    // The highlight has to follow from navigation itself, as no update is called before the
    // checks. Root contains both directories; Home is the longer match for home/user, but it does
    // not contain homework.
    Panel->NavigateToPath(Pane::PaneLeft, Home + "/user", false, Pane::DirectoryNavigation::Default);
    Panel->NavigateToPath(Pane::PaneRight, Work, false, Pane::DirectoryNavigation::Default);
    EXPECT_EQ(Highlighted(Pane::PaneLeft), std::vector<std::string>{"Home"});
    EXPECT_EQ(Highlighted(Pane::PaneRight), std::vector<std::string>{"Root"});
    // The look of each state.
    const GLButton* On = Panel->LeftPane.MountButtons[1];
    // Slot 0 is Root. It contains the left pane's directory too but loses to Home, so it must look
    // exactly like a slot that does not match.
    const GLButton* Off = Panel->LeftPane.MountButtons[0];
    EXPECT_FLOAT_EQ(On->pButtonColor->G, 0.84f);
    EXPECT_FLOAT_EQ(On->pTextColor->B, 0.10f);
    EXPECT_FLOAT_EQ(Off->pButtonColor->R, 0.50f);
    EXPECT_FLOAT_EQ(Off->pTextColor->G, 0.93f);
    EXPECT_EQ(On->FontPx, 18);
    EXPECT_DOUBLE_EQ(On->TextPaddingPx, 5.0);

    // A remote pane matches its connection whatever the trailing slash.
    Panel->LeftPane.CurrentDirectory = "sftp://host:22/srv";
    // The directory was assigned directly, which avoids any connection to a host, so the update
    // has to be requested by hand.
    Panel->UpdateMountShortcutButtons();
    EXPECT_EQ(Highlighted(Pane::PaneLeft), std::vector<std::string>{"Remote"});
}

namespace {

// Shell script run in place of udisksctl and steered by environment variables. It records its
// arguments one per line, optionally appends a line to the mount table, then prints the chosen
// output and error text and exits with the chosen status, 0 by default. The table is extended
// before the exit, so a caller that waits for the program finds the new mount there.
constexpr const char kStandIn[] = R"(#!/bin/sh
printf '%s\n' "$@" > "$STANDIN_ARGS"
if [ -n "$STANDIN_APPEND" ]; then printf '%s\n' "$STANDIN_APPEND" >> "$STANDIN_MOUNTINFO"; fi
printf '%s' "$STANDIN_OUT"
printf '%s' "$STANDIN_ERR" >&2
exit "${STANDIN_STATUS:-0}"
)";

class mounts_device : public mounts
{
protected:
    void SetUp() override
    {
        mounts::SetUp();
        M.UseMountTable("mountinfo.desktop");
        Bin = M.Root + "/bin";
        fs::create_directories(Bin);
        tarvik_test::WriteFile(Bin + "/udisksctl", kStandIn);
        // The script is started as a program, so it needs the execute bit.
        fs::permissions(Bin + "/udisksctl", fs::perms::owner_all);
        DIVazaduvudSetUdisksctlProgram(Bin + "/udisksctl");
        Env.emplace_back("STANDIN_ARGS", M.Root + "/args");
        // The script appends to the same table that the fixture's machine supplies, which is how a
        // scripted mount becomes visible to the panel.
        Env.emplace_back("STANDIN_MOUNTINFO", M.MountInfoPath());
        Target = M.Root + "/media/DATA";
        fs::create_directories(Target);
    }
    void TearDown() override
    {
        // The program path is set through a free function and would outlive the fixture, so it
        // must not go on naming a file in this test's tree.
        DIVazaduvudSetUdisksctlProgram("");
        mounts::TearDown();
    }

    mounts_test::Machine M;
    std::string Bin, Target;
    // Tests add further variables while they run; a list never moves the elements it already
    // holds. Being declared after M, it is destroyed before it.
    std::list<tarvik_test::ScopedEnv> Env;
};

} // namespace

// Suite name kept in the group's prefix.
using mounts_udisks = mounts_device;

TEST_F(mounts_udisks, ADriveIsMountedThenOpened)
{
    Env.emplace_back("STANDIN_OUT", "Mounted /dev/sde1 at " + Target + ".\n");
    // A line in mountinfo format: the mount point is the fifth field, and the file system type and
    // the device follow the dash.
    Env.emplace_back("STANDIN_APPEND", "50 21 8:65 / " + Target + " rw,nosuid - ext4 /dev/sde1 rw");
    Use({{"DATA", "/dev/sde1", "/dev/sde1", true, false}});
    // The other pane is made active first, so that the check on ActivePane shows the click itself
    // switched it.
    Panel->SetActivePane(Pane::PaneLeft, false);
    Statuses.clear();
    Panel->RightPane.MountButtons[0]->SignalButtonClick.emit();
    // Opening the directory may add more statuses; the first two are indexed below, so fewer must
    // stop the test.
    ASSERT_GE(Statuses.size(), 2u);
    EXPECT_EQ(Statuses[0], "Mounting DATA using udisksctl...");
    EXPECT_EQ(Statuses[1], "Mounted DATA at " + Target);
    EXPECT_EQ(tarvik_test::ReadFile(M.Root + "/args"), "mount\n-b\n/dev/sde1\n--no-user-interaction\n");
    EXPECT_EQ(Panel->RightPane.CurrentDirectory, Target);
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);
    // The list was built again from the machine after the mount.
    EXPECT_NE(Panel->MountShortcuts.size(), 1u);

    // Mounted already: no program runs, the pane opens the mount point.
    fs::remove(M.Root + "/args");
    // The rebuilt list may have anything at index 0, so the single entry is put back.
    Use({{"DATA", "/dev/sde1", "/dev/sde1", true, false}});
    Statuses.clear();
    Panel->ActivateMountShortcut(Pane::PaneLeft, 0);
    EXPECT_EQ(Statuses.front(), "Mounted DATA at " + Target);
    EXPECT_FALSE(fs::exists(M.Root + "/args"));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Target);

    // Past the end: ignored.
    Statuses.clear();
    Panel->ActivateMountShortcut(Pane::PaneLeft, 1);
    EXPECT_TRUE(Statuses.empty());
}

TEST_F(mounts_udisks, AFailedMountChangesNothing)
{
    // The message ends in a newline that must not reach the status text. No table line is
    // scripted, so the device stays unmounted.
    Env.emplace_back("STANDIN_ERR", "Error mounting /dev/sde1: Not authorized\n");
    Env.emplace_back("STANDIN_STATUS", "1");
    Use({{"DATA", "/dev/sde1", "/dev/sde1", true, false}, {"Root", "/", "", false, false}});
    const std::string Before = Panel->LeftPane.CurrentDirectory;
    Statuses.clear();
    Panel->ActivateMountShortcut(Pane::PaneLeft, 0);
    EXPECT_EQ(Statuses, (std::vector<std::string>{"Mounting DATA using udisksctl...",
                                                  "Could not mount /dev/sde1: Error mounting /dev/sde1: Not authorized"}));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Before);
    // Both scripted entries are still there: a failed mount does not rebuild the list from the
    // machine.
    EXPECT_EQ(Panel->MountShortcuts.size(), 2u);
}
