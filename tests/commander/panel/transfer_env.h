#pragma once
// Shared set-up of the Commander transfer tests: the panel fixture with stepped frames, a
// source and a target tree, a wait that keeps frames running, and jobs that the test itself
// drives (a "test worker") where real timing would make the dialog's states a race.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "panel_env.h"

namespace commander_test {

class TransferTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        std::filesystem::create_directories(Dir / "src");
        std::filesystem::create_directories(Dir / "dst");
    }
    void TearDown() override
    {
        // A worker that still waits for an answer leaves at once; its thread is joined.
        if (Panel)
            Panel->ShutdownTransferWorker();
        DIVazaduvudShutdownTransferJobs();
        PanelTest::TearDown();
    }
    // The panel over the whole screen with src on the left and dst on the right.
    DIVazaduvudPanel& MakeOverTrees()
    {
        MakeListed();
        Panel->SX1 = 0.0, Panel->SY1 = 0.0, Panel->SX2 = 1.0, Panel->SY2 = 1.0;
        Panel->NavigateToPath(DIVazaduvudPanel::PaneRight, Dir / "dst", false,
                              DIVazaduvudPanel::DirectoryNavigation::Default);
        Panel->NavigateToPath(DIVazaduvudPanel::PaneLeft, Dir / "src", false,
                              DIVazaduvudPanel::DirectoryNavigation::Default);
        Frame();
        return *Panel;
    }
    void Frame() { Panel->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); }
    // Frames (about 5 ms apart) until Done holds; false after a generous deadline.
    bool FramesUntil(const std::function<bool()>& Done, std::chrono::seconds Limit = std::chrono::seconds(120))
    {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (!Done()) {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Frame();
        return true;
    }
    void Mark(DIVazaduvudPanel::PaneID ID, std::initializer_list<const char*> Names)
    {
        for (const char* Name : Names)
            Panel->Pane(ID).MarkedPaths.insert(Canonical(Panel->Pane(ID).CurrentDirectory + "/" + Name));
        Panel->RebuildPaneTable(ID);
    }
    // A job the test drives, held by the panel as its running transfer in the foreground.
    std::shared_ptr<DIVazaduvudTransferJob> HoldJob(bool bMove, std::uint64_t TotalBytes, std::uint64_t DoneBytes)
    {
        auto Job = std::make_shared<DIVazaduvudTransferJob>(bMove, 3, "Commander");
        Job->SetStage(DIVazaduvudTransferStage::Copying, "");
        Job->SetTotals(3, TotalBytes);
        Job->SetCurrentPath("/src/big.bin", TotalBytes);
        Job->AddBytesDone(DoneBytes);
        Panel->ActiveTransferJob = Job;
        Panel->ActiveTransferSourcePane = DIVazaduvudPanel::PaneLeft;
        Panel->bActiveTransferClearsMarks = bMove;
        Panel->bTransferDialogForeground = true;
        return Job;
    }
    static std::string ReadFile(const std::filesystem::path& Path)
    {
        std::ifstream In(Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::filesystem::path& Path, const std::string& Text)
    {
        std::ofstream(Path, std::ios::binary) << Text;
    }
};

} // namespace commander_test
