// Transfer plans on a real temporary tree: where each item goes, every refusal's sentence,
// CD tracks, typed "~" forms and separators, a loop of links, and that nothing on disk moves.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudops_plan.h"
#include "temp_dir.h"

using tarvik_test::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// Root/src/{a.txt,b.txt,photos/}, Root/backup/{photos/,a.txt}, Root/p/dir/sub/, Root/music/,
// Root/home/Music/, Root/file.txt, Root/loop1 <-> Root/loop2.
class plan : public testing::Test
{
protected:
    // Rebuilds the whole tree for each test, because GoogleTest makes a new fixture object every
    // time. Directories come first, since the files are written into them.
    void SetUp() override
    {
        // Expected paths and sentences are made by joining text to Root, so it is fixed once in
        // absolute, link-free form and without a trailing separator.
        Root = fs::canonical(Temp.Path()).native();
        // create_directories makes the parents too, which is how src, backup, p, p/dir and home
        // come to exist without being listed.
        for (const char* Directory : {"src/photos", "backup/photos", "p/dir/sub", "music", "home/Music"})
            fs::create_directories(Root + "/" + Directory);
        // backup/a.txt shares its name with src/a.txt so that one plan meets an existing
        // destination. The name with blanks on both sides tests that planning doesn't trim it.
        for (const char* File : {"src/a.txt", "src/b.txt", "src/ a  ", "backup/a.txt", "file.txt"})
            tarvik_test::WriteFile(Root + "/" + File, "x");
        // A relative link target is resolved from the link's own directory, so the two point at
        // each other. A link may be created before its target exists, and following either one
        // then fails with ELOOP.
        fs::create_symlink("loop2", Root + "/loop1");
        fs::create_symlink("loop1", Root + "/loop2");
    }

    // Every path below Root with its type, to show that planning changed nothing.
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> Listing;
        // The iterator doesn't descend through directory links by default. The link test has to
        // come first: is_directory() follows links and would throw on the loop.
        for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root))
            Listing.push_back(Entry.path().native() + (Entry.is_symlink() ? "@" : Entry.is_directory() ? "/" : ""));
        // Directory iteration has no specified order; without sorting, two listings of an
        // unchanged tree could differ.
        std::sort(Listing.begin(), Listing.end());
        return Listing;
    }

    // Describes a selected item without touching the disk: "src/a.txt" becomes the name "a.txt",
    // the path below Root, and a cleared directory flag.
    DIVazaduvudOperationEntry File(const std::string& Relative) const
    {
        return {fs::path(Relative).filename().native(), Root + "/" + Relative, false};
    }
    // The directory flag is set here, not read from the disk, so the caller has to pick the helper
    // that suits the tree.
    DIVazaduvudOperationEntry Directory(const std::string& Relative) const
    {
        return {fs::path(Relative).filename().native(), Root + "/" + Relative, true};
    }

    tarvik_test::TempDir Temp{"tarvik-transfer-plan"};
    // Empty until SetUp has run; tests add the "/" themselves.
    std::string Root;
};

} // namespace

TEST_F(plan, DestinationsAndRefusals)
{
    // HOME points into the tree, so the "~" rows resolve below Root whatever account runs the
    // test.
    ScopedEnv Home("HOME", Root + "/home");
    // The path is a cdda URL, not a file below Root. Rows that reuse Track.Path under other names
    // show that the path marks a CD track while the name decides the destination: a .cdda or
    // missing extension becomes .wav, and .flac stays.
    const DIVazaduvudOperationEntry Track{"Track 03.cdda", "cdda:///dev/sr0/track3", false};
    // The C library's text for ELOOP, which ends the refusals of both link loop rows.
    const std::string Loop = "Too many levels of symbolic links";
    // One call of the planner with everything expected of it; a new rule needs only a new row.
    struct Case
    {
        std::string What;
        std::vector<DIVazaduvudOperationEntry> Entries;
        // As typed by the user: absolute, relative, starting with "~", or blank.
        std::string Target;
        // Relative targets start from here: "../backup" with the base "src" means Root/backup.
        std::string Base; // relative to Root
        bool bMove;
        std::string Message;                   // empty: the plan succeeds
        // For example, moving a.txt and then a CD track is refused at the second item, so the
        // first destination remains.
        std::vector<std::string> Destinations; // relative to Root; items appended so far on a refusal
    };
    // Neighbouring rows differ in one detail that changes the result. Copying photos to
    // backup/photos keeps that path, while a trailing separator puts it inside, as
    // backup/photos/photos. Blanks before "~" are dropped but those after the name count: "
    // ~/Music" finds the existing directory and gives home/Music/a.txt, whereas "  ~/Music " is a
    // new name. A link loop is reported for the target itself with one item, but for the first
    // item's destination with several.
    const std::vector<Case> Cases = {
        {"own directory", {File("src/a.txt")}, Root + "/src", "src", false,
         "Copy target matches the source path for 'a.txt'.", {}},
        {"move where it lies", {File("src/a.txt")}, ".", "src", true,
         "Move target matches the source path for 'a.txt'.", {}},
        {"into a directory", {Directory("src/photos")}, Root + "/backup", "", false, "", {"backup/photos"}},
        {"onto the same-named directory", {Directory("src/photos")}, Root + "/backup/photos", "", false, "",
         {"backup/photos"}},
        {"separator: into it", {Directory("src/photos")}, Root + "/backup/photos/", "", false, "",
         {"backup/photos/photos"}},
        {"missing: a new name", {Directory("src/photos")}, Root + "/backup/new", "", false, "", {"backup/new"}},
        {"missing with separator", {File("src/a.txt")}, Root + "/backup/new/", "", false, "", {"backup/new/a.txt"}},
        {"directory into itself", {Directory("p/dir")}, Root + "/p/dir/sub", "", false,
         "Cannot copy a directory into itself: dir", {}},
        {"move into itself", {Directory("p/dir")}, "dir/sub/deeper", "p", true,
         "Cannot move a directory into itself: dir", {}},
        {"several onto a file", {File("src/a.txt"), File("src/b.txt")}, Root + "/file.txt", "", false,
         "Copy Target must be a directory when multiple items are selected.", {}},
        {"several onto a file, move", {File("src/a.txt"), File("src/b.txt")}, Root + "/file.txt", "", true,
         "Move Target must be a directory when multiple items are selected.", {}},
        {"several into a missing directory", {File("src/a.txt"), File("src/b.txt")}, Root + "/x/new", "", false,
         "", {"x/new/a.txt", "x/new/b.txt"}},
        {"CD track", {Track}, Root + "/music", "", false, "", {"music/Track 03.wav"}},
        {"CD track without extension", {{"Track 03", Track.Path, false}}, Root + "/music", "", false, "",
         {"music/Track 03.wav"}},
        {"CD track with another extension", {{"Track 03.flac", Track.Path, false}}, Root + "/music", "", false, "",
         {"music/Track 03.flac"}},
        {"CD track named like a dot file", {{".cdda", Track.Path, false}}, Root + "/music", "", false, "",
         {"music/.cdda.wav"}},
        {"CD track onto a new name", {Track}, Root + "/music/mine.wav", "", false, "", {"music/mine.wav"}},
        {"moving a CD track", {File("src/a.txt"), Track}, Root + "/music", "", true,
         "Audio CD tracks can be copied, but not moved.", {"music/a.txt"}},
        {"blank target", {File("src/a.txt")}, " \t\r\n", "src", false, "Copy target cannot be empty.", {}},
        {"empty target, move", {File("src/a.txt")}, "", "src", true, "Move target cannot be empty.", {}},
        {"nothing selected", {}, Root + "/music", "", false, "Nothing selected to copy.", {}},
        {"nothing selected, move", {}, "", "", true, "Nothing selected to move.", {}},
        {"existing file is left to the worker", {File("src/a.txt")}, Root + "/backup", "", false, "",
         {"backup/a.txt"}},
        {"home", {File("src/a.txt")}, "  ~/Music", "src", false, "", {"home/Music/a.txt"}},
        {"a name's own spaces stay", {File("src/a.txt")}, "  ~/Music ", "src", false, "", {"home/Music "}},
        {"a source named with spaces", {File("src/ a  ")}, Root + "/backup/ a  ", "", false, "",
         {"backup/ a  "}},
        {"a source named with spaces, moved", {File("src/ a  ")}, "../backup/", "src", true, "",
         {"backup/ a  "}},
        {"home itself", {File("src/a.txt")}, "~", "src", false, "", {"home/a.txt"}},
        {"relative target", {File("src/a.txt")}, "../backup", "src", false, "", {"backup/a.txt"}},
        {"source written with a trailing separator", {{"photos", Root + "/src/photos/", true}}, Root + "/music",
         "", false, "", {"music/photos"}},
        {"any bytes as a new name", {File("src/a.txt")}, "\xff\xfe name", "src", false, "",
         {"src/\xff\xfe name"}},
        {"below a regular file counts as absent", {File("src/a.txt")}, Root + "/file.txt/new", "", false, "",
         {"file.txt/new"}},
        {"link loop", {File("src/a.txt")}, Root + "/loop1", "", false,
         "Failed checking destination '" + Root + "/loop1': " + Loop, {}},
        {"link loop, several", {File("src/a.txt"), File("src/b.txt")}, Root + "/loop1", "", false,
         "Failed checking destination '" + Root + "/loop1/a.txt': " + Loop, {}},
    };

    // Taken once before all the rows; the comparison after the loop then covers every call,
    // refused ones included.
    const std::vector<std::string> Before = Tree();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        DIVazaduvudTransferPlan Plan;
        // If the planner only appended, these three items would show up as extra empty entries in
        // Destinations, in refused rows too.
        Plan.Items.resize(3); // whatever was there is replaced
        // A marker text, so that a successful call that clears or rewrites Error is noticed.
        std::string Error = "untouched";
        const bool bOk = DIVazaduvudBuildTransferPlan(C.Entries, C.Target, Root + "/" + C.Base, C.bMove,
                                                      DIVazaduvudTransferConflictPolicy::Skip, Plan, Error);
        EXPECT_EQ(bOk, C.Message.empty());
        EXPECT_EQ(Error, C.Message.empty() ? "untouched" : C.Message);
        std::vector<std::string> Destinations;
        // lexically_relative works on the text alone, so destinations that don't exist, or that
        // lie below a regular file, can still be compared.
        for (const DIVazaduvudTransferItemPlan& Item : Plan.Items)
            Destinations.push_back(fs::path(Item.DestinationPath).lexically_relative(Root).native());
        EXPECT_EQ(Destinations, C.Destinations);
    }
    EXPECT_EQ(Tree(), Before);
}

// Checks what the table above leaves out: the remaining fields of each item, and those of the plan
// itself.
TEST_F(plan, ItemsCarryTheEntriesAndThePlanTheRequest)
{
    std::vector<DIVazaduvudOperationEntry> Entries;
    // Even numbers are directories and odd ones files. None of the 3000 sources exists on disk,
    // yet the plan has to succeed, so a missing source is no reason for refusal.
    for (int Index = 0; Index < 3000; ++Index) {
        const std::string Name = std::string("n").append(std::to_string(Index));
        Entries.push_back({Name, Root + "/src/" + Name, Index % 2 == 0});
    }
    // Plan and Error serve both calls below, so the second one starts from a filled plan.
    DIVazaduvudTransferPlan Plan;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudBuildTransferPlan(Entries, Root + "/backup", Root + "/src", true,
                                             DIVazaduvudTransferConflictPolicy::Overwrite, Plan, Error))
        << Error;
    EXPECT_TRUE(Plan.bMove);
    EXPECT_EQ(Plan.ConflictPolicy, DIVazaduvudTransferConflictPolicy::Overwrite);
    // The call passes no label; the planner supplies this one.
    EXPECT_EQ(Plan.SourceLabel, "Commander");
    // Stops the test on a mismatch, because the loop indexes both lists with the same number.
    ASSERT_EQ(Plan.Items.size(), Entries.size());
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        // Items must stand in the order of the entries, since they are compared by position.
        const DIVazaduvudTransferItemPlan& Item = Plan.Items[Index];
        EXPECT_EQ(Item.Name, Entries[Index].Name);
        EXPECT_EQ(Item.SourcePath, Entries[Index].Path);
        EXPECT_EQ(Item.DestinationPath, Root + "/backup/" + Entries[Index].Name);
        EXPECT_EQ(Item.bDirectory, Entries[Index].bDirectory);
        EXPECT_FALSE(Item.bDestinationRenamed);
        // Planning leaves both counts at zero, for directories as well as for files.
        EXPECT_EQ(Item.ItemCount, 0u);
        EXPECT_EQ(Item.ByteCount, 0u);
    }

    // A refusal before the items leaves a default plan.
    ASSERT_FALSE(DIVazaduvudBuildTransferPlan(Entries, Root + "/file.txt", Root, false,
                                              DIVazaduvudTransferConflictPolicy::Skip, Plan, Error));
    // The first call left a move with Overwrite and 3000 items, and the refused one asked for
    // Skip. Getting Ask back shows that neither the old plan nor the new request survives.
    EXPECT_FALSE(Plan.bMove);
    EXPECT_EQ(Plan.ConflictPolicy, DIVazaduvudTransferConflictPolicy::Ask);
    EXPECT_TRUE(Plan.SourceLabel.empty());
    EXPECT_TRUE(Plan.Items.empty());
}
