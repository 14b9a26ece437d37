#pragma once
// Whether a battle's engine, map and game are on this machine, by tolerant name matching
// against the local content scan, and one-line download hints for what is missing; and the
// download manager that fetches what is missing, one job at a time on a worker of its own.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

class ContentSyncManager
{
public:
    // The battle with its presence flags, MissingItems and SyncStatus set.
    BattleInfo EvaluateBattle(BattleInfo Battle, const LocalContentDatabase& Content) const;
    // One line per missing named item, from the flags as they stand; never empty.
    std::vector<std::string> BuildExternalDownloadHints(const BattleInfo& Battle) const;
};

// The lobby's one queue for content work: a battle's missing content, the map mirror's index,
// maps picked from it. At most one job runs, on the manager's worker; the window polls events,
// state, job records and the index every frame, each a short copy under the mutex. Queue
// operations and the destructor belong to one thread.
class DownloadManager
{
public:
    enum class State : std::int32_t
    {
        Idle = 0,
        Queued = 1,
        Unavailable = 2, // shared with the window; never produced here
        Failed = 3,
        Complete = 4,
    };

    struct Event
    {
        State Status = State::Idle;
        std::string Message;
        bool RescanContent = false;
    };

    struct MapMirrorEntry
    {
        std::string FileName;
        std::string Url;
        std::string Size; // the listing's sizes are not read

        bool operator==(const MapMirrorEntry&) const = default;
    };

    struct JobRecord
    {
        std::int32_t Id = 0;
        std::string Kind;
        std::string Name;
        State Status = State::Idle;
        std::int32_t Progress = -1; // 0 to 100; -1 unknown or failed
        std::string Message;
        std::vector<std::string> LogLines;
        bool RescanContent = false;
    };

    DownloadManager() = default;
    // Stops the running program (SIGTERM to its group, SIGKILL 2 s later) and waits for the
    // worker, which still pushes its final events.
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // [SECTION] Queue operations: Queued when accepted, else the refusal's state; OutMessage
    // always gets a sentence for the log.
    State QueueMissingContent(const BattleInfo& Battle, const Settings& S, std::string& OutMessage);
    State QueueMapIndexRefresh(const Settings& S, std::string& OutMessage);
    State QueueMapDownload(const Settings& S, const std::string& FileName, std::string& OutMessage);
    State QueueMapDownloads(const Settings& S, const std::vector<std::string>& FileNames, std::string& OutMessage);

    // [SECTION] Polled by the window
    std::vector<Event> PollEvents();
    State GetState() const;
    std::vector<MapMirrorEntry> GetMapMirrorEntries() const;
    std::vector<JobRecord> GetJobRecords() const; // newest first, at most 32

private:
    // Steps 1 to 3 of every acceptance: false with the busy text when a job runs.
    bool ClaimWorkerSlot(const char* BusyText, std::string& OutMessage, State& Answer);
    void BeginJob(const std::string& Kind, const std::string& Name);
    void PushEvent(Event EventValue);
    void FinishJob(State Outcome);
    template <typename Body> void StartWorker(Body Work);

    // Worker bodies, each on the worker thread with its own copies.
    void RunBattleSync(BattleInfo Battle, Settings S);
    void RunMapIndexRefresh(Settings S);
    void RunMapDownloads(Settings S, std::vector<std::string> Files);

    mutable std::mutex Mutex;
    std::deque<Event> Events;
    std::vector<MapMirrorEntry> MapMirrorEntries;
    std::vector<JobRecord> JobRecords;
    std::int32_t NextJobID = 1;
    std::int32_t ActiveJobID = -1;
    State CurrentState = State::Idle;
    bool JobRunning = false;
    std::thread Worker;
    // The runner's stop handle for the running program; set only by the destructor.
    std::atomic<bool> StopRequested{false};
};

// The name forms the module compares. Bytes are classified as unsigned ASCII; bytes above
// 0x7F are kept by Lower and dropped by Compact.
std::string Lower(std::string Text);
std::string Compact(std::string Text);
// Compact, then each "v" followed by a digit dropped ("V2.5" and "2.5" agree).
std::string CompactGameName(std::string Text);
// One trailing ".0" removed from a text of two characters or more.
std::string StripTrailingDotZeroVersion(std::string Text);

// Both true for an empty wanted name.
bool GameMatches(const LocalGame& Game, const std::string& Wanted);
bool MapMatches(const LocalMap& Map, const std::string& Wanted);

} // namespace springlobby
