// Progress snapshots of transfer jobs: the dialog's lines, the jobs panel's rows and the
// size and duration texts they are made of. Counters are read without the job's lock, so
// one snapshot is a summary of nearby moments, not one instant.

#include <cmath>
#include <cstdio>
#include <limits>

#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"

namespace {

constexpr std::size_t kPathShownWhole = 88; // bytes
constexpr std::size_t kPathEndBytes = 42;   // kept at each end of a longer path

bool IsUtf8Continuation(char Byte)
{
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

// A long path as its first and last 42 bytes around "...". The cuts move onto character
// boundaries, inward only (at most 3 bytes, one character's continuation), so the line stays
// valid UTF-8 for a valid path and never grows past 87 bytes.
std::string ShortenedPath(const std::string& Path)
{
    if (Path.size() <= kPathShownWhole)
        return Path;
    std::size_t Head = kPathEndBytes;
    for (int Step = 0; Step < 3 && Head > 0 && IsUtf8Continuation(Path[Head]); ++Step)
        --Head;
    std::size_t Tail = Path.size() - kPathEndBytes;
    for (int Step = 0; Step < 3 && Tail < Path.size() && IsUtf8Continuation(Path[Tail]); ++Step)
        ++Tail;
    return Path.substr(0, Head) + "..." + Path.substr(Tail);
}

// Rate from the oldest and newest sample; 0 when they cannot give one.
std::uint64_t SampledRate(const std::deque<std::pair<DIVazaduvudTransferJob::Clock::time_point, std::uint64_t>>& Samples)
{
    if (Samples.size() < 2)
        return 0;
    const double Span = std::chrono::duration<double>(Samples.back().first - Samples.front().first).count();
    if (Span <= 0.05 || Samples.back().second < Samples.front().second)
        return 0;
    return static_cast<std::uint64_t>(static_cast<double>(Samples.back().second - Samples.front().second) / Span);
}

double Fraction(std::uint64_t Done, std::uint64_t Total)
{
    return std::min(1.0, static_cast<double>(Done) / static_cast<double>(Total));
}

} // namespace

DIVazaduvudTransferUiSnapshot DIVazaduvudTransferJob::MakeUiSnapshot() const
{
    DIVazaduvudTransferUiSnapshot Snap;
    const DIVazaduvudTransferStage StageNow = Stage.load();
    const std::uint64_t TotalItems = ItemsTotal.load();
    const std::uint64_t SkippedItems = ItemsSkipped.load();
    const std::uint64_t MergedItems = ItemsMerged.load();
    const std::uint64_t DoneItems = ItemsDone.load();
    const std::uint64_t TotalBytes = BytesTotal.load();
    const std::uint64_t DoneBytes = BytesDone.load();
    const std::uint64_t FileTotal = CurrentFileTotalBytes.load();
    const std::uint64_t FileDone = CurrentFileDoneBytes.load();
    const double Elapsed =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(divazaduvudtransfer_internal::Now() - StartedAt)
                .count()) /
        1e9;

    std::string Path;
    std::string Status;
    std::uint64_t Rate = 0;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Path = CurrentPath;
        Status = StatusText;
        Rate = SampledRate(ByteSamples);
    }

    Snap.bFinished = Finished.load();
    Snap.bSucceeded = Succeeded.load();
    Snap.bCanceled = Canceled.load();
    Snap.bCancelRequested = CancelRequested.load() && !Snap.bFinished;

    // Until the samples span enough time, the average since the start stands in.
    if (Rate == 0 && DoneBytes > 0 && (Elapsed > 0.05 || Snap.bFinished))
        Rate = static_cast<std::uint64_t>(static_cast<double>(DoneBytes) / std::max(0.05, Elapsed));

    if (TotalBytes > 0)
        Snap.OverallProgress01 = Fraction(DoneBytes, TotalBytes);
    else if (TotalItems > 0)
        Snap.OverallProgress01 = Fraction(DoneItems, TotalItems);
    else
        Snap.OverallProgress01 = Snap.bFinished ? 1.0 : 0.0;
    if (FileTotal > 0)
        Snap.FileProgress01 = Fraction(FileDone, FileTotal);
    else if (StageNow == DIVazaduvudTransferStage::Preparing || StageNow == DIVazaduvudTransferStage::RemovingSource)
        Snap.FileProgress01 = 0;
    else
        Snap.FileProgress01 = Snap.OverallProgress01;

    Snap.TotalBytes = TotalBytes;
    Snap.DoneBytes = DoneBytes;
    Snap.TotalItems = TotalItems;
    Snap.DoneItems = DoneItems;
    Snap.SkippedItems = SkippedItems;
    Snap.MergedItems = MergedItems;
    Snap.CurrentFileTotalBytes = FileTotal;
    Snap.CurrentFileDoneBytes = FileDone;
    Snap.TransferRateBytesPerSecond = Rate;
    Snap.ElapsedSeconds = Elapsed;
    Snap.MessageText = Status;

    const std::string Label = TransferStageLabel(StageNow);
    Snap.StageText = "Stage: " + Label;
    if (!Status.empty() && Status != Label)
        Snap.StageText += " | " + Status;
    Snap.PathText = "Current: " + (Path.empty() ? std::string("Waiting...") : ShortenedPath(Path));
    Snap.CurrentPath = Path;
    if (TotalBytes > 0)
        Snap.OverallText = "Overall " + FormatBinarySize(DoneBytes) + " / " + FormatBinarySize(TotalBytes) +
                           " | Items " + std::to_string(DoneItems) + " / " + std::to_string(TotalItems);
    else
        Snap.OverallText = "Overall items " + std::to_string(DoneItems) + " / " + std::to_string(TotalItems);

    if (DoneBytes < TotalBytes && Rate > 0)
        Snap.RemainingSeconds = static_cast<double>(TotalBytes - DoneBytes) / static_cast<double>(Rate);
    else
        Snap.RemainingSeconds = Snap.bFinished ? 0.0 : -1.0;
    Snap.IoText = "Rate " + (Rate > 0 ? FormatBinarySize(Rate) + "/s" : std::string("--")) + " | Spent " +
                  FormatDurationShort(Elapsed) + " | Remaining " + FormatDurationShort(Snap.RemainingSeconds);
    if (Snap.bFinished)
        Snap.IoText += " | " + Status;
    Snap.HintText = Snap.bCancelRequested
                        ? "Canceling transfer. Waiting for the current filesystem step to finish."
                        : "Press Esc to cancel. Partial destination files may remain after a cancel.";
    return Snap;
}

DIVazaduvudTransferJobSnapshot DIVazaduvudTransferJob::MakeJobSnapshot() const
{
    const DIVazaduvudTransferUiSnapshot Snap = MakeUiSnapshot();
    DIVazaduvudTransferJobSnapshot Row;
    Row.Source = SourceLabel.empty() ? "Commander" : SourceLabel;
    Row.Job = bMove ? "Move" : "Copy";
    Row.State = TransferStageLabel(Stage.load()); // may be newer than the snapshot's
    Row.Progress = std::to_string(std::lround(100.0 * Snap.OverallProgress01)) + "%";
    std::string Rest = Snap.PathText;
    const std::string Prefix = "Current: ";
    if (Rest.compare(0, Prefix.size(), Prefix) == 0)
        Rest.erase(0, Prefix.size());
    Row.Detail = Rest.empty() ? Snap.IoText : Rest + " | " + Snap.IoText;
    return Row;
}

std::vector<DIVazaduvudTransferJobSnapshot> CollectActiveDIVazaduvudTransferJobSnapshots()
{
    std::vector<DIVazaduvudTransferJobSnapshot> Rows;
    std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
    std::size_t Kept = 0;
    for (std::size_t Index = 0; Index < gTransferRegistry.size(); ++Index) {
        const std::shared_ptr<DIVazaduvudTransferJob> Job = gTransferRegistry[Index].lock();
        if (!Job)
            continue; // destroyed: the entry goes
        // A finished job stays registered, without a row, while someone still holds it.
        if (!Job->IsFinished())
            Rows.push_back(Job->MakeJobSnapshot());
        gTransferRegistry[Kept++] = gTransferRegistry[Index];
    }
    gTransferRegistry.resize(Kept);
    return Rows;
}

std::string FormatBinarySize(std::uint64_t Bytes)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double Value = static_cast<double>(Bytes);
    int Unit = 0;
    while (Value >= 1024.0 && Unit < 4) {
        Value /= 1024.0;
        ++Unit;
    }
    char Text[64];
    std::snprintf(Text, sizeof(Text), Unit == 0 ? "%.0f %s" : "%.1f %s", Value, kUnits[Unit]);
    return Text;
}

std::string FormatDurationShort(double Seconds)
{
    if (!std::isfinite(Seconds) || Seconds < 0)
        return "--:--";
    const double Rounded = std::round(Seconds);
    // Beyond a 32-bit count of seconds (some 68 years) there is no sensible estimate to show.
    if (Rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return "--:--";
    const int N = static_cast<int>(Rounded);
    char Text[32];
    if (N > 3599)
        std::snprintf(Text, sizeof(Text), "%d:%02d:%02d", N / 3600, (N / 60) % 60, N % 60);
    else
        std::snprintf(Text, sizeof(Text), "%02d:%02d", (N / 60) % 60, N % 60);
    return Text;
}
