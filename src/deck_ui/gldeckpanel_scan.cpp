// The playlist header, the playlist row refresh, the background duration scan and the seek
// bar's waveform.
//
// Sections, in order: [Header and rows], [Duration scan], [Probe], [Seek waveform]
#include "deck_ui/gldeckpanel_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "commander/divazaduvudlistview.h"
#include "core/core.h"
#include "core/job_system.h"
#include "deck_ui/diduro_heading_label.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/gldeckpanel_text.h"
#include "widgets/gllabel.h"

namespace fs = std::filesystem;

namespace gldeckpanel_detail {
// Called by ProbeDurationTextOfFile between reading a length and storing it; left empty, it is
// skipped. It can run on a worker thread, so set it only while no probe is running.
std::function<void(const std::string&)> gDurationProbeBeforeStore;
} // namespace gldeckpanel_detail

namespace {

// More than a display text: StartDurationScanForActivePlaylist picks the tracks to probe by
// comparing with it.
constexpr const char* kScanUnknownDuration = "--:--";

// The sign is tested before the cast, which would turn -1 into a huge index.
bool ScanValidIndex(int Index, std::size_t Count)
{
    return Index >= 0 && static_cast<std::size_t>(Index) < Count;
}

// Every probe of one scan, on a worker or inline: the generation is checked before each probe
// and again under the mutex, so a stop during a probe drops that probe's result.
void ScanRunProbes(const std::shared_ptr<DIDuroDurationProbeState>& State,
                   const std::shared_ptr<DesktopMediaService::DurationCache>& Cache,
                   const std::vector<std::string>& Paths, std::uint64_t Generation)
{
    for (const std::string& Path : Paths) {
        // Both tests are needed. The stop flag may be raised and lowered again between two probes,
        // while a changed generation stays changed.
        if (State->bStop.load() || State->Generation.load() != Generation)
            return;
        std::string Text = gldeckpanel_detail::ProbeDurationTextOfFile(Path, Cache.get(), &State->bStop);
        {
            std::lock_guard<std::mutex> Lock(State->Mutex);
            if (State->Generation.load() == Generation)
                State->Results.push_back({Path, std::move(Text)});
        }
        // Counted after the result is queued, and also for a file whose length could not be read,
        // so that such files do not keep the scan from completing.
        State->Done.fetch_add(1);
    }
}

// FFmpeg calls this during blocking work and gives up when it returns non-zero. Without a flag the
// probe cannot be interrupted.
int ScanInterrupt(void* Opaque)
{
    const auto* Stop = static_cast<const std::atomic<bool>*>(Opaque);
    return Stop && Stop->load() ? 1 : 0;
}

} // namespace

// ----
// [Header and rows]
// ----

void DIDuroPanel::UpdatePlaylistHeader()
{
    if (!pPlaylistHeader || PlaylistManager.Playlists.empty())
        return;
    const DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    std::uint64_t Bytes = 0;
    double Seconds = 0.0;
    for (const DIDuroTrackEntry& Track : Playlist.Tracks) {
        if (Track.bHasFileSize)
            Bytes += Track.FileSize;
        Seconds += gldeckpanel_detail::ParseDurationTextSeconds(Track.DurationText);
    }
    std::string Time = "0h";
    // An empty list, a sum of zero or one that is not finite stays at "0h".
    if (!Playlist.Tracks.empty() && std::isfinite(Seconds) && Seconds > 0.0) {
        const double Hours = Seconds / 3600.0;
        char Buffer[64];
        // One decimal below ten hours, none from there on: 5400 seconds show as "1.5h" and 44640
        // seconds (12.4 hours) as "12h".
        if (Hours >= 10.0)
            std::snprintf(Buffer, sizeof(Buffer), "%.0fh", std::round(Hours));
        else
            std::snprintf(Buffer, sizeof(Buffer), "%.1fh", Hours);
        Time = Buffer;
    }
    std::vector<std::string> Figures = {std::to_string(Playlist.Tracks.size()) + " tracks", Time,
                                        gldeckpanel_detail::FormatTrackSize(Bytes)};
    const DIDuroDurationProbeState& State = DurationProbeBlock();
    const int Total = State.Total.load();
    if (bDurationProbeRunning && Total > 0) {
        // With 1 of 3 files done this gives 33.33, rounded to 33. The clamp keeps the figure
        // within 0 to 100 whatever the counters hold.
        const double Percent = std::clamp(std::round(State.Done.load() * 100.0 / Total), 0.0, 100.0);
        Figures.push_back("lengths " + std::to_string(static_cast<int>(Percent)) + "%");
    }
    pPlaylistHeader->SetHeading(Playlist.Name, Figures);
}

// In radio mode the list shows stations, so the call is passed on and neither the header nor the
// scan is touched. Otherwise the header is refreshed before the list is tested, so it stays
// current without a list widget.
void DIDuroPanel::RefreshPlaylistRows(bool bRestartDurationScan)
{
    if (bRadioMode) {
        RefreshRadioStationRows();
        return;
    }
    DurationProbeQueuedPaths.clear();
    UpdatePlaylistHeader();
    if (!pPlaylistList || PlaylistManager.Playlists.empty())
        return;
    const DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    const int Kept = Playlist.SelectedIndex;
    pPlaylistList->SetRows(BuildPlaylistRows());
    // The kept selection is fitted to the new row count: with 5 tracks, 7 becomes 4 and -1 becomes
    // 0. An empty playlist is left out because the upper limit would fall below the lower one.
    if (!Playlist.Tracks.empty())
        pPlaylistList->SetSelectedIndex(std::clamp(Kept, 0, static_cast<int>(Playlist.Tracks.size()) - 1), false);
    if (bRestartDurationScan)
        StartDurationScanForActivePlaylist();
}

// ----
// [Duration scan]
// ----

DIDuroDurationProbeState& DIDuroPanel::DurationProbeBlock()
{
    // Made on first use and held by a shared pointer, so a job that is still probing keeps the
    // block alive after the panel is gone.
    if (!DurationProbe)
        DurationProbe = std::make_shared<DIDuroDurationProbeState>();
    return *DurationProbe;
}

// Only raises the flag, which interrupts a probe in progress; counters, results and generation
// stay. StopDurationScan and a new scan lower it again.
void DIDuroPanel::RaiseDurationProbeStop()
{
    DurationProbeBlock().bStop.store(true);
}

// Does not wait for the worker. The generation is raised first, so a worker that misses the brief
// stop signal still ends at its next check, and its late result is refused.
void DIDuroPanel::StopDurationScan()
{
    DIDuroDurationProbeState& State = DurationProbeBlock();
    State.Generation.fetch_add(1);
    State.bStop.store(true);
    // The flag is lowered again because ProbeAudioDurationText uses the same one; left raised, it
    // would interrupt later single probes too.
    State.bStop.store(false);
    bDurationProbeRunning = false;
    State.Total.store(0);
    State.Done.store(0);
    // A worker adds results under this mutex after checking the generation, so a result of the old
    // scan is either cleared here or not added at all.
    std::lock_guard<std::mutex> Lock(State.Mutex);
    State.Results.clear();
}

void DIDuroPanel::StartDurationScanForActivePlaylist()
{
    StopDurationScan();
    if (PlaylistManager.Playlists.empty())
        return;
    std::vector<std::string> Paths;
    // Only tracks of unknown length are probed. A file listed twice is queued twice and counts
    // twice in Total.
    for (const DIDuroTrackEntry& Track : PlaylistManager.ActivePlaylist().Tracks)
        if (Track.DurationText == kScanUnknownDuration && !Track.FullPath.empty())
            Paths.push_back(Track.FullPath);
    if (Paths.empty()) {
        UpdatePlaylistHeader();
        return;
    }
    DIDuroDurationProbeState& State = DurationProbeBlock();
    // The counters are set before the job is queued; otherwise a quick worker could count files
    // that the reset then wipes out.
    State.Total.store(static_cast<int>(Paths.size()));
    State.Done.store(0);
    bDurationProbeRunning = true;
    State.bStop.store(false);
    // fetch_add returns the old value, hence the + 1. StopDurationScan has already raised the
    // number once, so a scan started at generation 4 runs as generation 6.
    const std::uint64_t Generation = State.Generation.fetch_add(1) + 1;
    UpdatePlaylistHeader();

    // The job holds the block and the cache handle, never the panel or the service.
    std::shared_ptr<DIDuroDurationProbeState> Shared = DurationProbe;
    std::shared_ptr<DesktopMediaService::DurationCache> Cache =
        MediaService ? MediaService->DurationCacheHandle() : nullptr;
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    if (Jobs && Jobs->IsRunning() &&
        Jobs->Enqueue([Shared, Cache, Paths, Generation] { ScanRunProbes(Shared, Cache, Paths, Generation); },
                      "diduro duration probe"))
        return;
    // Without a running job system, or when the job is refused, all files are probed here and the
    // caller waits. The results still go through the shared block and appear with the next
    // ApplyDurationProbeResults.
    ScanRunProbes(Shared, Cache, Paths, Generation);
}

// Moves finished lengths from the worker's queue into the active playlist. Results are matched by
// path, so one whose track has been renamed or removed meanwhile finds no entry and is dropped.
// Returns true when a length changed or a scan was running as results arrived, and also when the
// scan has just completed.
bool DIDuroPanel::ApplyDurationProbeResults()
{
    DIDuroDurationProbeState& State = DurationProbeBlock();
    std::deque<DurationProbeResult> Taken;
    {
        std::lock_guard<std::mutex> Lock(State.Mutex);
        // The swap empties the queue in one short step, so the worker is not held up while rows
        // are rebuilt.
        Taken.swap(State.Results);
    }
    const auto ScanComplete = [&] {
        const int Total = State.Total.load();
        return bDurationProbeRunning && Total > 0 && State.Done.load() >= Total;
    };
    if (Taken.empty()) {
        // The last results may have been taken by an earlier call, before Done reached Total;
        // completion is then noticed here.
        if (ScanComplete()) {
            bDurationProbeRunning = false;
            UpdatePlaylistHeader();
            return true;
        }
        if (bDurationProbeRunning)
            UpdatePlaylistHeader();
        return false;
    }
    bool bChanged = false;
    if (!PlaylistManager.Playlists.empty()) {
        // Every entry with the path: a file listed twice gets its length in both places.
        for (const DurationProbeResult& Result : Taken)
            for (DIDuroTrackEntry& Track : PlaylistManager.ActivePlaylist().Tracks)
                if (Track.FullPath == Result.Path && Track.DurationText != Result.DurationText) {
                    Track.DurationText = Result.DurationText;
                    bChanged = true;
                }
    }
    // Remembered before the flag may be cleared, so that the last batch still refreshes the header
    // and removes its "lengths" figure.
    const bool bWasRunning = bDurationProbeRunning;
    if (ScanComplete())
        bDurationProbeRunning = false;
    // The tracks are updated in radio mode as well, but the rows are not, since the list then
    // shows stations. The view is preserved because this happens while the user may be scrolling.
    if (bChanged) {
        if (!bRadioMode && pPlaylistList)
            pPlaylistList->SetRowsPreserveView(BuildPlaylistRows());
        UpdatePlaylistHeader();
    } else if (bWasRunning) {
        UpdatePlaylistHeader();
    }
    return bChanged || bWasRunning;
}

void DIDuroPanel::ProcessDurationProbeBudget()
{
    ApplyDurationProbeResults();
}

// ----
// [Probe]
// ----

namespace gldeckpanel_detail {

// INT64_MIN stands for an unknown length and -1.0 is the answer when none is found. The
// container's length, in microseconds, comes first: 215000000 gives 215.0. Otherwise the first
// usable stream decides: 9481500 ticks at a time base of 1/44100 also give 215.0.
double ProbeDurationSeconds(std::int64_t ContainerDurationUs, const std::vector<ProbeStreamDuration>& Streams)
{
    if (ContainerDurationUs != INT64_MIN)
        return static_cast<double>(ContainerDurationUs) / 1000000.0;
    for (const ProbeStreamDuration& Stream : Streams) {
        // A stream known not to be audio, such as an embedded cover picture, is passed over; one
        // without codec parameters is still accepted.
        if (Stream.Duration == INT64_MIN || (Stream.bHasCodecParameters && !Stream.bAudio))
            continue;
        if (Stream.TimeBaseDen == 0)
            return -1.0;
        // The cast comes first, so the product is computed as double and cannot overflow an
        // integer.
        return static_cast<double>(Stream.Duration) * Stream.TimeBaseNum / Stream.TimeBaseDen;
    }
    return -1.0;
}

// Runs on the scan's worker as well as on the caller's thread, and so uses only its arguments and
// the hook. A failure before the length is read returns the unknown text without storing it, so a
// later probe tries the file again.
std::string ProbeDurationTextOfFile(const std::string& Path, DesktopMediaService::DurationCache* Cache,
                                    const std::atomic<bool>* Stop)
{
    std::string Text;
    // A cached length is returned before the file is looked at, so a hit costs no disk access
    // here.
    if (Cache && Cache->Get(Path, Text))
        return Text;
    // A FIFO or device named *.mp3 would block the job in open: regular files only.
    std::error_code Error;
    if (Path.empty() || !fs::is_regular_file(fs::path(Path), Error))
        return kScanUnknownDuration;

    // The context is allocated by hand because the interrupt callback has to be in place before
    // the file is opened.
    AVFormatContext* Format = avformat_alloc_context();
    if (!Format)
        return kScanUnknownDuration;
    Format->interrupt_callback.callback = ScanInterrupt;
    // The cast is needed only because FFmpeg takes a plain void pointer; ScanInterrupt just reads
    // the flag.
    Format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(Stop);
    // A playlist-type file named *.mp3 must not make the probe open other files or addresses.
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    av_dict_set(&Options, "format_whitelist", "ogg,mp3,flac", 0);
    // The explicit "file:" keeps a name with a colon, such as "live:1.mp3", from being read as a
    // protocol.
    const std::string Url = "file:" + fs::absolute(fs::path(Path), Error).string();
    const int Opened = avformat_open_input(&Format, Url.c_str(), nullptr, &Options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open succeeded.
    av_dict_free(&Options);
    if (Opened < 0)
        return kScanUnknownDuration; // avformat_open_input frees the context on failure
    if (avformat_find_stream_info(Format, nullptr) < 0) {
        avformat_close_input(&Format);
        return kScanUnknownDuration;
    }
    std::vector<ProbeStreamDuration> Streams;
    for (unsigned I = 0; I < Format->nb_streams; ++I) {
        const AVStream* Stream = Format->streams[I];
        ProbeStreamDuration Info;
        Info.bHasCodecParameters = Stream->codecpar != nullptr;
        Info.bAudio = Stream->codecpar && Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        // FFmpeg's mark for "no value" is turned into INT64_MIN, which keeps ProbeDurationSeconds
        // free of FFmpeg types.
        Info.Duration = Stream->duration == AV_NOPTS_VALUE ? INT64_MIN : Stream->duration;
        Info.TimeBaseNum = Stream->time_base.num;
        Info.TimeBaseDen = Stream->time_base.den;
        Streams.push_back(Info);
    }
    // Computed before the input is closed, since closing frees the context and its streams.
    const double Seconds =
        ProbeDurationSeconds(Format->duration == AV_NOPTS_VALUE ? INT64_MIN : Format->duration, Streams);
    avformat_close_input(&Format);
    Text = FormatDurationSeconds(Seconds);
    if (gDurationProbeBeforeStore)
        gDurationProbeBeforeStore(Path);
    if (Cache)
        Cache->Store(Path, Text);
    return Text;
}

} // namespace gldeckpanel_detail

// Probes one file on the calling thread, outside the scan's counters. Being const, it does not
// create the shared block; without one the probe runs with no stop flag.
std::string DIDuroPanel::ProbeAudioDurationText(const fs::path& Path) const
{
    const std::shared_ptr<DesktopMediaService::DurationCache> Cache =
        MediaService ? MediaService->DurationCacheHandle() : nullptr;
    return gldeckpanel_detail::ProbeDurationTextOfFile(Path.string(), Cache.get(),
                                                       DurationProbe ? &DurationProbe->bStop : nullptr);
}

// ----
// [Seek waveform]
// ----

void DIDuroPanel::QueueVisibleDurationProbes()
{
    if (!pPlaylistList || PlaylistManager.Playlists.empty())
        return;
    const std::vector<DIDuroTrackEntry>& Tracks = PlaylistManager.ActivePlaylist().Tracks;
    const std::size_t First = static_cast<std::size_t>(std::max(pPlaylistList->ScrollIndex, 0));
    // The rows in view and four below them: those the user is about to see.
    const std::size_t Span = static_cast<std::size_t>(std::max(pPlaylistList->VisibleRows(), 1)) + 4;
    // With the view starting at row 10 and 20 rows visible, Span is 24 and rows 10 to 33 are
    // considered. Those without a known length enter the queue, which RefreshPlaylistRows empties
    // when the rows are rebuilt.
    for (std::size_t I = First; I < Tracks.size() && I - First < Span; ++I)
        if (Tracks[I].DurationText == "--:--" && !Tracks[I].FullPath.empty())
            DurationProbeQueuedPaths.insert(Tracks[I].FullPath);
}

void DIDuroPanel::QueueVisibleWaveformRequests()
{
    if (!MediaService || PlaylistManager.Playlists.empty())
        return;
    const DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    if (ScanValidIndex(PlayingPlaylistIndex, Playlist.Tracks.size()))
        MediaService->RequestWaveform(Playlist.Tracks[static_cast<std::size_t>(PlayingPlaylistIndex)].FullPath);
}

// While a track plays, the bar belongs to it, whatever is selected. SeekWaveformPath remembers
// which file the bar stands for, so repeated calls for a pending waveform do not clear the bar
// again.
void DIDuroPanel::UpdateSeekWaveform()
{
    if (!MediaService || !pSeekScrollBar || PlaylistManager.Playlists.empty())
        return;
    const DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    if (!ScanValidIndex(PlayingPlaylistIndex, Playlist.Tracks.size())) {
        LoadSelectedPlaylistWaveformFromCache();
        return;
    }
    // Null when the widget is of another type; the path is still tracked and the waveform still
    // requested.
    auto* Bar = dynamic_cast<DIDuroSeekBar*>(pSeekScrollBar);
    const std::string& Path = Playlist.Tracks[static_cast<std::size_t>(PlayingPlaylistIndex)].FullPath;
    std::vector<float> Peaks;
    if (MediaService->GetWaveform(Path, Peaks)) {
        if (SeekWaveformPath != Path)
            SeekWaveformPath = Path;
        if (Bar)
            Bar->SetWaveformPeaks(Peaks);
        return;
    }
    // Pending: asked and cleared once; the per-frame request is QueueVisibleWaveformRequests'.
    if (Path != SeekWaveformPath) {
        SeekWaveformPath = Path;
        MediaService->RequestWaveform(Path);
        if (Bar)
            Bar->ClearWaveformPeaks();
    }
}

void DIDuroPanel::LoadSelectedPlaylistWaveformFromCache()
{
    // A playing index of zero or more means the bar belongs to the playing track, so the selection
    // must not replace its waveform.
    if (!MediaService || !pSeekScrollBar || PlayingPlaylistIndex >= 0 || PlaylistManager.Playlists.empty())
        return;
    auto* Bar = dynamic_cast<DIDuroSeekBar*>(pSeekScrollBar);
    const DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    // The list widget's own selection is preferred; the playlist's stored index serves when there
    // is no widget.
    const int Index = pPlaylistList ? pPlaylistList->SelectedIndex : Playlist.SelectedIndex;
    if (ScanValidIndex(Index, Playlist.Tracks.size())) {
        const std::string& Path = Playlist.Tracks[static_cast<std::size_t>(Index)].FullPath;
        std::vector<float> Peaks;
        if (MediaService->LoadCachedWaveform(Path, Peaks)) {
            SeekWaveformPath = Path;
            if (Bar)
                Bar->SetWaveformPeaks(Peaks);
        } else if (Path != SeekWaveformPath) {
            // Not cached yet: the request and the clearing happen once per file, as the path then
            // matches on later calls.
            SeekWaveformPath = Path;
            MediaService->RequestWaveform(Path);
            if (Bar)
                Bar->ClearWaveformPeaks();
        }
        return;
    }
    // Nothing valid is selected, so the bar is cleared, once, until a path is set again.
    if (!SeekWaveformPath.empty()) {
        SeekWaveformPath.clear();
        if (Bar)
            Bar->ClearWaveformPeaks();
    }
}
