// The download manager: accepting or refusing jobs, the job records, the event queue and the
// accessors. The job bodies live beside it (contentsyncmanager_maps, contentsyncmanager_sync).
#include "spring/contentsyncmanager.h"

#include <algorithm>
#include <utility>

#include "spring/contentsyncmanager_runner.h"

namespace springlobby {
namespace {

constexpr std::size_t kDownloadJobRecordLimit = 32;

} // namespace

// The worker must be joined here: destroying a joinable std::thread terminates the program, and
// the worker uses this object's members until it ends. The flag is set before the join so that the
// wait can be cut short.
DownloadManager::~DownloadManager()
{
    if (Worker.joinable()) {
        StopRequested = true;
        Worker.join();
    }
}

// On refusal OutMessage and Answer are filled in; on success both are left alone and the slot
// belongs to the caller, who must go on to BeginJob and StartWorker. The join happens between the
// two locks because the old worker may still need Mutex for its last event. Nothing else may claim
// the slot in that gap, which is why queue operations stay on one thread.
bool DownloadManager::ClaimWorkerSlot(const char* BusyText, std::string& OutMessage, State& Answer)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (JobRunning) {
            OutMessage = BusyText;
            Answer = CurrentState;
            return false;
        }
    }
    // The previous worker has finished or is finishing; never joined under the lock.
    if (Worker.joinable())
        Worker.join();
    std::lock_guard<std::mutex> Lock(Mutex);
    JobRunning = true;
    CurrentState = State::Queued;
    return true;
}

// Needs a successful ClaimWorkerSlot first, since assigning to a joinable std::thread terminates
// the program. BeginJob must also come first, so that the worker's first event finds its record.
// Work owns its copies and must not let an exception out, which would terminate the program too.
template <typename Body> void DownloadManager::StartWorker(Body Work)
{
    Worker = std::thread([this, Work = std::move(Work)]() mutable {
        ScopedCommandControl Control(StopRequested);
        Work();
    });
}

DownloadManager::State DownloadManager::QueueMissingContent(const BattleInfo& Battle, const Settings& S,
                                                            std::string& OutMessage)
{
    {
        // The running job is checked before the empty list, so that a battle with nothing missing
        // cannot overwrite the state of a job in progress. ClaimWorkerSlot repeats the check under
        // its own lock.
        std::lock_guard<std::mutex> Lock(Mutex);
        if (JobRunning) {
            OutMessage = "sync already running";
            return CurrentState;
        }
        if (Battle.MissingItems.empty()) {
            OutMessage = "All required content appears local.";
            CurrentState = State::Complete;
            return State::Complete;
        }
    }
    State Answer = State::Queued;
    if (!ClaimWorkerSlot("sync already running", OutMessage, Answer))
        return Answer;
    BeginJob("Battle sync", Battle.Title.empty() ? "battle " + std::to_string(Battle.BattleID) : Battle.Title);
    OutMessage = "sync queued for battle " + std::to_string(Battle.BattleID);
    StartWorker([this, Battle, S] { RunBattleSync(Battle, S); });
    return State::Queued;
}

DownloadManager::State DownloadManager::QueueMapIndexRefresh(const Settings& S, std::string& OutMessage)
{
    State Answer = State::Queued;
    if (!ClaimWorkerSlot("download manager busy", OutMessage, Answer))
        return Answer;
    BeginJob("Map index", S.MapMirrorUrl);
    OutMessage = "map mirror refresh queued";
    StartWorker([this, S] { RunMapIndexRefresh(S); });
    return State::Queued;
}

DownloadManager::State DownloadManager::QueueMapDownload(const Settings& S, const std::string& FileName,
                                                         std::string& OutMessage)
{
    // Refused before the slot is claimed, so CurrentState and the job records stay as they were.
    if (FileName.empty()) {
        OutMessage = "map download blocked: no map selected";
        return State::Failed;
    }
    return QueueMapDownloads(S, {FileName}, OutMessage);
}

DownloadManager::State DownloadManager::QueueMapDownloads(const Settings& S, const std::vector<std::string>& FileNames,
                                                          std::string& OutMessage)
{
    // Empty and repeated names are dropped and the order of first appearance is kept: "a", "",
    // "a", "b" becomes "a", "b". The count in the messages is taken after this.
    std::vector<std::string> Files;
    for (const std::string& Name : FileNames)
        if (!Name.empty() && std::find(Files.begin(), Files.end(), Name) == Files.end())
            Files.push_back(Name);
    if (Files.empty()) {
        OutMessage = "map download blocked: no maps selected";
        return State::Failed;
    }
    State Answer = State::Queued;
    if (!ClaimWorkerSlot("download manager busy", OutMessage, Answer))
        return Answer;
    const std::string Count = std::to_string(Files.size());
    if (Files.size() == 1) {
        BeginJob("Map download", Files.front());
        OutMessage = "map download queued: " + Files.front();
    } else {
        BeginJob("Map batch", Count + " selected maps");
        OutMessage = "map download queued: " + Count + " maps";
    }
    StartWorker([this, S, Files = std::move(Files)] { RunMapDownloads(S, Files); });
    return State::Queued;
}

// The new record goes to the front and becomes the active one. Past the limit, resize cuts from
// the back, so the oldest record is lost and the active one stays.
void DownloadManager::BeginJob(const std::string& Kind, const std::string& Name)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    JobRecord Record;
    Record.Id = NextJobID++;
    Record.Kind = Kind;
    Record.Name = Name;
    Record.Status = State::Queued;
    Record.Progress = 0;
    Record.Message = "queued";
    Record.LogLines = {"queued " + Kind + ": " + Name};
    JobRecords.insert(JobRecords.begin(), std::move(Record));
    ActiveJobID = JobRecords.front().Id;
    if (JobRecords.size() > kDownloadJobRecordLimit)
        JobRecords.resize(kDownloadJobRecordLimit);
}

// Updates the active job's record and queues the event under one lock, so the window cannot see
// one half done. Takes Mutex itself, so the caller must not hold it. Without an active record the
// event is still queued.
void DownloadManager::PushEvent(Event EventValue)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (ActiveJobID != -1) {
        const auto Record = std::find_if(JobRecords.begin(), JobRecords.end(),
                                         [&](const JobRecord& R) { return R.Id == ActiveJobID; });
        if (Record != JobRecords.end()) {
            Record->Status = EventValue.Status;
            Record->Message = EventValue.Message;
            Record->RescanContent = EventValue.RescanContent;
            Record->LogLines.push_back(EventValue.Message);
            const bool bFinal = EventValue.Status == State::Failed || EventValue.Status == State::Complete;
            const int Percent = ExtractPercent(EventValue.Message);
            // A percentage in the message wins over the status: with 42 found, Progress becomes 42
            // even for a final event. Without one, Complete sets 100, Failed sets -1, and other
            // states leave the last value standing.
            if (Percent != -1) {
                Record->Progress = Percent;
            } else if (EventValue.Status == State::Complete) {
                Record->Progress = 100;
            } else if (EventValue.Status == State::Failed) {
                Record->Progress = -1;
            }
            // A final event closes the record, and later events no longer change it.
            if (bFinal)
                ActiveJobID = -1;
        }
    }
    Events.push_back(std::move(EventValue));
}

// Changes the state and frees the slot in one step. It does not touch the job record, which is
// closed by a final event through PushEvent.
void DownloadManager::FinishJob(State Outcome)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    CurrentState = Outcome;
    JobRunning = false;
}

// Taking and clearing happen under one lock, so each event is handed out once, in the order
// pushed.
std::vector<DownloadManager::Event> DownloadManager::PollEvents()
{
    std::lock_guard<std::mutex> Lock(Mutex);
    std::vector<Event> Out(std::make_move_iterator(Events.begin()), std::make_move_iterator(Events.end()));
    Events.clear();
    return Out;
}

DownloadManager::State DownloadManager::GetState() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return CurrentState;
}

std::vector<DownloadManager::MapMirrorEntry> DownloadManager::GetMapMirrorEntries() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return MapMirrorEntries;
}

std::vector<DownloadManager::JobRecord> DownloadManager::GetJobRecords() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return JobRecords;
}

} // namespace springlobby
