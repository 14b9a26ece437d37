#pragma once
// SFTP transfer jobs against the loopback sshd: a job run on a worker thread of the test,
// questions answered from the test thread, and interruptions in the middle of a file.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commander/divazaduvudremote_transfer.h"
#include "sftp_fixture.h"

namespace sftp_test {

// Waits (generously) for Condition; false when the deadline passed.
inline bool WaitUntil(const std::function<bool()>& Condition, double Seconds = 60)
{
    const double Deadline = tarvik_test::SteadySeconds() + Seconds;
    while (!Condition()) {
        if (tarvik_test::SteadySeconds() > Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline std::string Bytes(std::size_t Size, unsigned Seed)
{
    std::string Data(Size, '\0');
    std::uint32_t State = Seed * 2654435761u + 1;
    for (char& Byte : Data) {
        State = State * 1664525u + 1013904223u;
        Byte = static_cast<char>(State >> 24);
    }
    return Data;
}

inline unsigned ModeOf(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 ? Status.st_mode & 07777 : 0;
}

// Names in Directory that look like a download's temporary file.
inline std::vector<std::string> TemporaryFiles(const std::string& Directory)
{
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Directory))
        if (Entry.path().filename().string().find(".tarvik-download-") != std::string::npos)
            Found.push_back(Entry.path().string());
    return Found;
}

// Names below Directory that look like an upload's temporary file or a replaced file's backup.
inline std::vector<std::string> Leftovers(const std::string& Directory)
{
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Directory))
        if (Entry.path().filename().string().find(".tarvik-") != std::string::npos)
            Found.push_back(Entry.path().string());
    return Found;
}

// A scripted server serving a directory of its own, with the failures a test sets on Server
// before Serve, registered for the sftp:// operations.
struct ScriptedDestination
{
    void Serve(const std::string& User)
    {
        std::string Error;
        ASSERT_TRUE(Server.Start("pw", Served.Path(), Error)) << Error;
        DIVazaduvudRemoteConnectionInfo Info;
        ASSERT_TRUE(DIVazaduvudRemoteConnect({"127.0.0.1", User, "pw", "~", Server.Port(), true}, Info, Error))
            << Error;
        Root = std::filesystem::canonical(Served.Path()).string();
        RootUri = "sftp://" + User + "@127.0.0.1:" + std::to_string(Server.Port()) + Root;
    }
    tarvik_test::TempDir Served{"tarvik-sftp-served"};
    tarvik_test::ScriptedSftpServer Server;
    std::string Root;
    std::string RootUri;
};

// A job of its own thread; the destructor cancels and joins.
class JobRun
{
public:
    JobRun(std::vector<DIVazaduvudOperationEntry> Entries, std::string Target, bool bMove,
           DIVazaduvudTransferConflictPolicy Policy)
        : Job(std::make_shared<DIVazaduvudTransferJob>(bMove, Entries.size(), "sftp test"))
    {
        Worker = std::thread([this, Entries = std::move(Entries), Target = std::move(Target), bMove, Policy] {
            RunDIVazaduvudRemoteTransferJob(Job, Entries, Target, bMove, Policy);
            bReturned = true;
        });
    }
    ~JobRun()
    {
        Job->RequestCancel();
        if (Worker.joinable())
            Worker.join();
    }
    // The next question, or false when the job ended (or hung) first.
    bool NextConflict(DIVazaduvudTransferConflict& Conflict)
    {
        bool bAsked = false;
        WaitUntil([&] {
            bAsked = Job->GetPendingConflict(Conflict);
            return bAsked || bReturned;
        });
        return bAsked;
    }
    // Waits for the worker to return; false after the deadline.
    bool Finish()
    {
        if (!WaitUntil([&] { return bReturned.load(); }, 120))
            return false;
        Worker.join();
        return true;
    }
    std::string Status() const
    {
        std::lock_guard Lock(Job->Mutex);
        return Job->StatusText;
    }

    std::shared_ptr<DIVazaduvudTransferJob> Job;
    std::atomic<bool> bReturned{false};

private:
    std::thread Worker;
};

class TransferTest : public SshdTest
{
protected:
    void SetUp() override
    {
        SshdTest::SetUp();
        Register();
    }
    DIVazaduvudOperationEntry Remote(const std::string& Local, const std::string& Name = "") const
    {
        return {Name.empty() ? std::filesystem::path(Local).filename().string() : Name, Uri(Local),
                std::filesystem::is_directory(Local)};
    }
    std::string LoginPath(const std::string& Relative) const { return Login() + "/" + Relative; }

    // Starts a job, and once more than Threshold bytes arrived calls Interrupt. The smallest
    // forced buffer makes a large file thousands of reads long; should a loaded machine still
    // let the job end first, the run is repeated (Prepare restores the scene), so no outcome
    // hangs on timing.
    std::unique_ptr<JobRun> RunInterrupted(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                           const std::string& Target, std::uint64_t Threshold,
                                           const std::function<void()>& Prepare,
                                           const std::function<void(JobRun&)>& Interrupt)
    {
        tarvik_test::ScopedEnv SmallBuffer{"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "1"};
        for (int Attempt = 0;; ++Attempt) {
            Prepare();
            auto Run = std::make_unique<JobRun>(Entries, Target, false, DIVazaduvudTransferConflictPolicy::Overwrite);
            WaitUntil([&] { return Run->Job->BytesDone.load() > Threshold || Run->bReturned; });
            Interrupt(*Run);
            EXPECT_TRUE(Run->Finish());
            if (!Run->Job->Succeeded || Attempt == 9)
                return Run;
        }
    }

    tarvik_test::TempDir Local{"tarvik-sftp-transfer"};
};

} // namespace sftp_test
