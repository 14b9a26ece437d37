// What one frame of the ripper's drive page costs: AudioCDRipperView::Render on the recording
// renderer (with the real text renderer) at a 1600 x 1000 drawable, for a disc of 99 tracks
// with a log of 400 lines (the most the drive keeps), each with its CDDB candidates and the
// candidate list open. The drive's state is copied under its lock once per frame, as the view
// does; that copy is part of the figure.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_view.h"
#include "widget_bench.h"

namespace {

void BM_RipperDrivePageFrame(benchmark::State& State)
{
    WidgetBenchScene S(1600, 1000);
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    AudioCDRipperWindow Window(1);
    Window.Settings.MetadataLookupEnabled = true;
    auto* View = Window.EmplaceChild<AudioCDRipperView>(1, 43001, &Window);
    Window.View = View;
    auto Drive = std::make_unique<CDRipDriveState>();
    Drive->Drive.DevicePath = "/dev/sr0";
    Drive->Drive.DisplayName = "HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)";
    for (int N = 1; N <= 99; ++N) {
        CDTrackInfo Track;
        Track.Number = N;
        Track.DurationSeconds = 180 + N;
        Track.Selected = N % 3 != 0;
        Track.Title = "A track title of moderate length, number " + std::to_string(N);
        Drive->Tracks.push_back(Track);
    }
    for (int N = 1; N <= 400; ++N)
        Drive->Log.push_back("$ /usr/bin/ffmpeg -hide_banner -nostdin -y -i /tmp/tarvik-cdrip-1234/track" +
                             std::to_string(N) + ".wav -c:a libvorbis -q:a 5 output file number " + std::to_string(N));
    for (int N = 1; N <= 8; ++N) {
        CDRipCddbEntry Entry;
        Entry.Category = "rock";
        Entry.DiscId = "0d000903";
        Entry.AlbumArtist = "Band " + std::to_string(N);
        Entry.AlbumTitle = "Album " + std::to_string(N);
        Drive->CddbEntries.push_back(Entry);
    }
    Drive->SelectedCddbEntry = 0;
    Window.Drives.push_back(std::move(Drive));
    View->CddbDropdownOpen = true;

    S.Rend.beginFrame();
    View->Render(-1, 1, 1, -1, 0, 0); // warm: glyphs made here
    for (auto _ : State) {
        View->Render(-1, 1, 1, -1, 0, 0);
        // The recorder keeps every call; emptied each frame, inside the timing.
        S.Rend.Clear();
        S.Rend.beginFrame();
    }
    S.Rend.endFrame();
    State.counters["regions"] = static_cast<double>(View->Hits.size());
    Window.Destroy();
}
BENCHMARK(BM_RipperDrivePageFrame)->Unit(benchmark::kMicrosecond);

} // namespace
