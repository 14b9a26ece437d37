#pragma once
// Running the local transfer worker in a test: real trees on the build tree's file system
// (the temporary directory) and on the shared-memory tmpfs, the worker on a thread of its
// own and the test thread answering its questions.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "commander/divazaduvudtransfer.h"
#include "job_seams.h"
#include "temp_dir.h"

namespace transfer_test {

namespace fs = std::filesystem;
using Policy = DIVazaduvudTransferConflictPolicy;
using Action = DIVazaduvudTransferConflictAction;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

// A directory on /dev/shm, a second file system beside the temporary directory's.
class ShmDir
{
public:
    ShmDir()
    {
        std::string Pattern = "/dev/shm/tarvik-transfer-XXXXXX";
        if (!::mkdtemp(Pattern.data()))
            throw std::runtime_error("mkdtemp on /dev/shm failed");
        Root = Pattern;
    }
    ~ShmDir()
    {
        std::error_code Error;
        fs::remove_all(Root, Error);
    }
    const std::string& Path() const { return Root; }
    std::string operator/(const std::string& Relative) const { return Root + "/" + Relative; }

private:
    std::string Root;
};

inline DIVazaduvudTransferPlan MakePlan(bool bMove, DIVazaduvudTransferConflictPolicy Policy,
                                        const std::vector<std::pair<std::string, std::string>>& Items)
{
    DIVazaduvudTransferPlan Plan;
    Plan.bMove = bMove;
    Plan.ConflictPolicy = Policy;
    Plan.SourceLabel = "Commander";
    for (const auto& [Source, Destination] : Items) {
        DIVazaduvudTransferItemPlan Item;
        Item.Name = fs::path(Source).filename().native();
        Item.SourcePath = Source;
        Item.DestinationPath = Destination;
        Plan.Items.push_back(Item);
    }
    return Plan;
}

struct Outcome
{
    bool bFinished = false;
    bool bSucceeded = false;
    bool bCanceled = false;
    std::string Message;
    std::uint64_t ItemsTotal = 0, ItemsDone = 0, BytesTotal = 0, BytesDone = 0;
    int Questions = 0;
    std::vector<DIVazaduvudTransferConflict> Conflicts;
};

// Runs the plan on a worker thread and answers every question from this thread with the
// next answer (a missing answer cancels). OnQuestion, when given, runs while the worker waits.
inline Outcome RunTransfer(DIVazaduvudTransferPlan Plan,
                           std::deque<std::pair<DIVazaduvudTransferConflictAction, std::string>> Answers = {},
                           const std::function<void(DIVazaduvudTransferJob&)>& OnQuestion = {},
                           std::shared_ptr<DIVazaduvudTransferJob> Job = nullptr)
{
    if (!Job)
        Job = std::make_shared<DIVazaduvudTransferJob>(Plan.bMove, Plan.Items.size(), "Commander");
    std::thread Worker([Job, Plan] { RunDIVazaduvudTransferJob(Job, Plan); });
    Outcome Result;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Job->IsFinished() && std::chrono::steady_clock::now() < Deadline) {
        DIVazaduvudTransferConflict Conflict;
        if (Job->GetPendingConflict(Conflict)) {
            ++Result.Questions;
            Result.Conflicts.push_back(Conflict);
            if (OnQuestion)
                OnQuestion(*Job);
            if (Answers.empty()) {
                Job->RequestCancel();
            } else {
                Job->ResolveConflict(Answers.front().first, Answers.front().second);
                Answers.pop_front();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!Job->IsFinished())
        Job->RequestCancel();
    Worker.join();
    const DIVazaduvudTransferUiSnapshot Snapshot = Job->MakeUiSnapshot();
    Result.bFinished = Snapshot.bFinished;
    Result.bSucceeded = Snapshot.bSucceeded;
    Result.bCanceled = Snapshot.bCanceled;
    Result.Message = Snapshot.MessageText;
    Result.ItemsTotal = Job->ItemsTotal;
    Result.ItemsDone = Job->ItemsDone;
    Result.BytesTotal = Job->BytesTotal;
    Result.BytesDone = Job->BytesDone;
    return Result;
}

// Bytes that differ from file to file and from chunk to chunk.
inline std::string Pattern(std::size_t Size, unsigned Seed = 1)
{
    std::string Text(Size, '\0');
    std::uint32_t State = 2166136261u ^ Seed;
    for (std::size_t Index = 0; Index < Size; ++Index) {
        State = State * 1664525u + 1013904223u;
        Text[Index] = static_cast<char>(State >> 24);
    }
    return Text;
}

inline mode_t ModeOf(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 ? (Status.st_mode & 07777) : 0;
}

inline ino_t InodeOf(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 ? Status.st_ino : 0;
}

inline bool Exists(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0;
}

} // namespace transfer_test
