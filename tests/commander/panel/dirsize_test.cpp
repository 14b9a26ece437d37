// Directory sizes on Ctrl+Space: the texts, "..." before the walk, the sums of the fixture
// trees kept across a refresh and a round trip, inline without a job system, and a panel
// destroyed while a walk runs (no completion applied, the walk stopped early).
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/job_system.h"
#include "platform/sdl_compat_keys.h"
#include "transfer_env.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;

namespace {

// Each test puts the left pane's cursor on a row, asks the panel to measure, then checks the
// result twice: SizeText reads what the list widget shows, Entry reads the directory entry behind
// it.
class dirsize : public commander_test::TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // Three subdirectories of known sizes, a file, and a link that must not count twice.
        fs::create_directories(Dir / "src/one/deep");
        fs::create_directories(Dir / "src/two");
        // Stays empty, so its measured size must be 0.
        fs::create_directories(Dir / "src/three");
        WriteFile(Dir / "src/one/a", std::string(1000, 'a'));
        WriteFile(Dir / "src/one/deep/b", std::string(2345, 'b'));
        WriteFile(Dir / "src/two/c", std::string(70000, 'c'));
        // If the walk followed this link, "one" would come to 73345 bytes instead of 1000 + 2345 =
        // 3345.
        fs::create_directory_symlink(Dir / "src/two", Dir / "src/one/link-to-two");
        WriteFile(Dir / "src/file.txt", "f");
        MakeOverTrees();
        Panel->SetActivePane(Pane::PaneLeft, false);
    }
    // The index found in VisibleEntries is used directly as the list row, so both must have the
    // same order. ".." is matched by its parent link flag, whatever its name. A name that is not
    // listed leaves the selection as it was.
    void Cursor(const std::string& Name)
    {
        const auto& V = Panel->LeftPane.VisibleEntries;
        for (size_t i = 0; i < V.size(); ++i)
            if (V[i].Name == Name || (Name == ".." && V[i].bParentLink))
                Panel->LeftPane.pListView->SetSelectedIndex(int(i), false);
    }
    // Directory rows may carry a trailing slash, so both spellings match. A missing row gives "(no
    // row)", which cannot be mistaken for an empty size.
    std::string SizeText(const std::string& Name) const
    {
        for (const auto& Row : Panel->LeftPane.pListView->GetRows())
            if (Row.NameText == Name || Row.NameText == Name + "/")
                return Row.SizeText;
        return "(no row)";
    }
    // The pointer leads into VisibleEntries and is good only until that list is rebuilt, so call
    // this again after a refresh or navigation.
    const DIVazaduvudEntry* Entry(const std::string& Name) const
    {
        for (const DIVazaduvudEntry& E : Panel->LeftPane.VisibleEntries)
            if (E.Name == Name)
                return &E;
        return nullptr;
    }
};

TEST_F(dirsize, TextsAndRefusals)
{
    Cursor("file.txt");
    Panel->CalculateDirectorySizesForActivePane();
    EXPECT_EQ(Statuses.back(), "Ctrl+Space size calculation works on directories.");
    Cursor("one");
    Panel->CalculateDirectorySizesForActivePane();
    // Without a job system both statuses are issued before the call returns, so the starting one
    // is second to last.
    EXPECT_EQ(Statuses[Statuses.size() - 2], "Calculating size for 1 directory...");
    EXPECT_EQ(Statuses.back(), "Directory size calculation complete.");
    Cursor("..");
    Panel->CalculateDirectorySizesForActivePane();
    // On ".." the listed subdirectories are measured: one, two and three, but not file.txt.
    EXPECT_EQ(Statuses[Statuses.size() - 2], "Calculating size for 3 directories...");
    // The filter hides all three directories, leaving ".." nothing to measure.
    Panel->ApplyFilterInput(Pane::PaneLeft, "file");
    Cursor("..");
    Panel->CalculateDirectorySizesForActivePane();
    EXPECT_EQ(Statuses.back(), "No subdirectories to size.");
}

TEST_F(dirsize, InlineSizesAreTheSumsAndStay)
{
    ASSERT_EQ(Root.pJobSystem, nullptr);
    Cursor("..");
    Panel->CalculateDirectorySizesForActivePane();
    // Present when the call returns: no job system to wait for.
    ASSERT_NE(Entry("one"), nullptr);
    EXPECT_EQ(Entry("one")->SizeBytes, 3345u);
    EXPECT_TRUE(Entry("one")->bHasSize);
    EXPECT_EQ(Entry("two")->SizeBytes, 70000u);
    EXPECT_EQ(Entry("three")->SizeBytes, 0u);
    EXPECT_EQ(SizeText("two"), DIVazaduvudFormatFileSize(70000));
    Panel->RefreshAllPanes();
    EXPECT_EQ(SizeText("two"), DIVazaduvudFormatFileSize(70000));
    // Leaving the directory and coming back lists it anew; the sizes must survive that too.
    Panel->NavigateToPath(Pane::PaneLeft, Dir / "dst", false, Pane::DirectoryNavigation::Default);
    Panel->NavigateToPath(Pane::PaneLeft, Dir / "src", false, Pane::DirectoryNavigation::Default);
    EXPECT_EQ(SizeText("one"), DIVazaduvudFormatFileSize(3345));
    EXPECT_EQ(Entry("one")->SizeBytes, 3345u);
}

TEST_F(dirsize, ThroughTheJobSystemWithDotsFirst)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    // The one worker is busy until released, so the request is seen before any measuring.
    std::promise<void> Release;
    // A shared future can be copied, so the job holds its own handle on the gate.
    std::shared_future<void> Gate = Release.get_future().share();
    ASSERT_TRUE(Jobs.Enqueue([Gate] { Gate.wait(); }, "gate"));
    Cursor("..");
    Panel->CalculateDirectorySizesForActivePane();
    EXPECT_EQ(SizeText("one"), "...");
    EXPECT_EQ(SizeText("two"), "...");
    EXPECT_EQ(Panel->PendingDirectorySizePaths.size(), 3u);
    // Must come before the loop below: the only worker is still held by the gate, and the sizes
    // would stay pending until the deadline.
    Release.set_value();
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Panel->PendingDirectorySizePaths.empty() && std::chrono::steady_clock::now() < Deadline) {
        // Results are applied by callbacks run on this thread, so the pending set empties only
        // while the loop calls this.
        Jobs.RunMainThreadCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(Panel->PendingDirectorySizePaths.empty());
    EXPECT_EQ(SizeText("two"), DIVazaduvudFormatFileSize(70000));
    EXPECT_EQ(Statuses.back(), "Directory size calculation complete.");
    // Jobs ends with this test while Root belongs to the fixture, so the pointer is cleared first.
    Root.pJobSystem = nullptr;
    Jobs.Stop();
}

TEST_F(dirsize, ADestroyedPanelTakesNoLateResult)
{
    // A tree large enough that its walk is still running when the panel goes.
    constexpr int kFiles = 40000;
    fs::create_directories(Dir / "src/large");
    for (int d = 0; d < 40; ++d) {
        const fs::path Sub = Dir / ("src/large/d" + std::to_string(d));
        fs::create_directories(Sub);
        for (int f = 0; f < kFiles / 40; ++f)
            std::ofstream(Sub / std::to_string(f)) << 'x';
    }
    // Lists the new directory; otherwise Cursor would not find "large".
    Panel->RefreshAllPanes();
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    Cursor("large");
    Panel->CalculateDirectorySizesForActivePane();
    // This shared pointer keeps the walk's counter and cancel flag readable after the panel is
    // gone.
    std::shared_ptr<Pane::DirectorySizeWork> Work = Panel->DirectorySizeWorkState;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // A hundred entries seen shows that the walk has really begun before the panel is destroyed.
    while (Work->EntriesSeen < 100 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(Work->EntriesSeen.load(), 100u);
    Panel->Destroy();
    Panel.reset();
    Jobs.Stop(); // the walk ends; a completion it posted would run below
    Jobs.RunMainThreadCallbacks();
    // A complete walk would pass all 40 x 1000 files, so a lower count means it stopped early.
    EXPECT_LT(Work->EntriesSeen.load(), std::uint64_t(kFiles));
    EXPECT_TRUE(Work->bCancel);
}

} // namespace
