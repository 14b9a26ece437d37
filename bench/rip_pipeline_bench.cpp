// The rip pipeline against a plain shell loop running the same two programs per track with
// the same arguments (no progress parsing): a synthetic 74-minute disc of 18 tracks (WAVs
// made once with ffmpeg, handed out by the stand-in cdparanoia) encoded by the real ffmpeg,
// for each codec, and once more with 2 MB of progress text per track read.
//   build/bench/rip_pipeline_bench [--quick]     (--quick: 3 tracks of 20 s)
// Prints wall and CPU seconds and "ratio rip_pipeline codec=C ours/shell=X".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench_args.h"
#include "build_paths.h"
#include "bench_process.h"
#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "services/tool_runner.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Cost
{
    double Wall = 0.0;
    double Cpu = 0.0;
};

// User plus system time in seconds, for this process and its children. RUSAGE_CHILDREN counts only
// children that have ended and been waited for, so a program still running when this is read is
// missing from the figure.
double CpuSeconds()
{
    double Total = 0.0;
    for (const int Who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage Usage{};
        getrusage(Who, &Usage);
        // Each time comes as whole seconds plus microseconds: 1 s and 250000 us add 1.25.
        Total += Usage.ru_utime.tv_sec + Usage.ru_utime.tv_usec / 1e6 + Usage.ru_stime.tv_sec + Usage.ru_stime.tv_usec / 1e6;
    }
    return Total;
}

// Returns the wall and CPU cost of one call of Work. Work must wait for the programs it starts, or
// their CPU time is not counted.
template <typename F> Cost Measure(F&& Work)
{
    const double Cpu = CpuSeconds();
    const auto Start = Clock::now();
    Work();
    // Braced initialisers are evaluated left to right, so the wall clock is read before the second
    // CPU reading and does not include it.
    return {std::chrono::duration<double>(Clock::now() - Start).count(), CpuSeconds() - Cpu};
}

// Makes one shell word of any argument. Within single quotes only the quote itself is special, so
// it is written as: close, escaped quote, reopen. The word it's becomes 'it'\''s', and an empty
// argument becomes '' and is not lost.
std::string Quote(const std::string& Arg)
{
    std::string Out = "'";
    for (const char C : Arg)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

std::string ShellLine(const std::vector<std::string>& Args)
{
    std::string Line;
    for (const std::string& Arg : Args) {
        if (!Line.empty())
            Line += ' ';
        Line += Quote(Arg);
    }
    return Line;
}

// The same commands the pipeline runs, in one shell script.
std::string ShellScript(const std::vector<CDTrackInfo>& Tracks, const CDRipSettings& Settings, const std::string& Work)
{
    const std::string Cdparanoia = FindTool(std::string("cdparanoia"));
    const std::string Ffmpeg = FindTool(std::string("ffmpeg"));
    const AudioCDRipperService::DiscMetadata Album{"Bench Band", "Bench Album", "2020", "Test"};
    // With -e the first failing command ends the script with a non-zero status, which is how a
    // failed rip reaches the caller; without it only the last command would count.
    std::string Script = "set -e\n";
    for (const CDTrackInfo& Track : Tracks) {
        const std::string N = std::to_string(Track.Number);
        const std::string Wav = Work + "/track-" + N + ".wav";
        const fs::path Output = AudioCDRipperService::BuildOutputPath(Settings, Album, Track);
        // Done while the script is built, which main does before it starts the clock, so the
        // shell's figure holds no directory creation.
        fs::create_directories(Output.parent_path());
        // The progress output is requested although the script throws it away, so that ffmpeg has
        // the same work to do on both sides.
        std::vector<std::string> Encode = {Ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "warning", "-progress",
                                           "pipe:1", "-y", "-i", Wav, "-vn"};
        // These values repeat the album fields set in RipWithPipeline; change them in both places,
        // or the two sides write different tags.
        const std::vector<std::string> Tags = {"artist=Bench Band", "album_artist=Bench Band", "album=Bench Album",
                                               "title=" + Track.Title, "track=" + N, "date=2020", "genre=Test"};
        for (const std::string& Tag : Tags) {
            Encode.push_back("-metadata");
            Encode.push_back(Tag);
        }
        // The quality arguments are written out by hand here, while the pipeline gets them from
        // its own code and the default settings, so a change there has to be copied here to keep
        // the comparison fair.
        switch (Settings.Codec) {
        case CDRipCodec::OggVorbis: Encode.insert(Encode.end(), {"-codec:a", "libvorbis", "-qscale:a", "5"}); break;
        case CDRipCodec::FLAC: Encode.insert(Encode.end(), {"-codec:a", "flac", "-compression_level", "5"}); break;
        case CDRipCodec::MP3: Encode.insert(Encode.end(), {"-codec:a", "libmp3lame", "-b:a", "192k"}); break;
        }
        // ffmpeg applies options to the file named after them, so the output path has to follow
        // the tags and codec options.
        Encode.push_back(Output.string());
        Script += ShellLine({Cdparanoia, "-Z", "-d", "/dev/sr0", N, Wav}) + " 2>/dev/null\n";
        Script += ShellLine(Encode) + " >/dev/null 2>&1\n";
        // Each WAV is removed once encoded, so the work directory holds one track at a time.
        Script += "rm -f " + Quote(Wav) + "\n";
    }
    return Script;
}

// Runs one whole rip and returns only when it is over. State is a local that the worker uses, so
// the thread must be joined before this function returns. Success needs both the Complete phase
// and a finished count equal to the number of tracks.
bool RipWithPipeline(const std::vector<CDTrackInfo>& Tracks, const CDRipSettings& Settings)
{
    CDRipDriveState State;
    State.Drive.DevicePath = "/dev/sr0";
    State.Tracks = Tracks;
    State.AlbumArtist = "Bench Band";
    State.AlbumTitle = "Bench Album";
    State.Year = "2020";
    State.Genre = "Test";
    AudioCDRipperWindow::StartRipWorker(State, Settings);
    // Joining a thread that was never started throws, hence the test. After the join nothing else
    // writes State, so the result can be read without its lock.
    if (State.Worker.joinable())
        State.Worker.join();
    return State.Phase == CDRipPhase::Complete && State.CompletedTracks == static_cast<int>(Tracks.size());
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Count = bQuick ? 3 : 18;
    // The full disc gives 74 * 60 / 18 = 246.67 s a track. ffmpeg is given the fraction, while
    // DurationSeconds is cut to 246.
    const double TrackSeconds = bQuick ? 20.0 : 74.0 * 60.0 / 18.0;
    const char* Base = std::getenv("TMPDIR");
    // The process id keeps two runs at the same time out of each other's files. An unset or empty
    // TMPDIR falls back to /tmp.
    const fs::path Root = fs::path(Base && *Base ? Base : "/tmp") / ("tarvik-rip-bench-" + std::to_string(::getpid()));
    const fs::path Wavs = Root / "wavs";
    fs::create_directories(Wavs);
    fs::create_directories(Root / "shell-work");

    std::vector<CDTrackInfo> Tracks;
    for (int N = 1; N <= Count; ++N) {
        CDTrackInfo Track;
        Track.Number = N;
        Track.DurationSeconds = static_cast<int>(TrackSeconds);
        Track.Selected = true;
        Track.Title = "Bench Track " + std::to_string(N);
        Tracks.push_back(Track);
        const std::string Wav = (Wavs / ("track-" + std::to_string(N) + ".wav")).string();
        // The tone rises by 40 Hz a track, from 240 Hz for track 1 to 920 Hz for track 18, so no
        // two tracks hold the same audio.
        if (!bench::RunProgram(bench::FfmpegArgs({"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(200 + 40 * N) +
                                                                        ":sample_rate=44100",
                                                  "-ac", "2", "-t", std::to_string(TrackSeconds), "-c:a", "pcm_s16le", Wav}))) {
            std::fprintf(stderr, "rip_pipeline_bench: ffmpeg could not make %s\n", Wav.c_str());
            return 1;
        }
    }
    const std::string Standins = tarvik_test::SourcePath("tests/support/ripper/bin");
    const char* Path = std::getenv("PATH");
    setenv("PATH", (Standins + ":" + (Path ? Path : "/usr/bin:/bin")).c_str(), 1);
    setenv("FAKE_CDPARANOIA_WAV_DIR", Wavs.c_str(), 1);
    // Root was worked out from the old TMPDIR above; from here on temporary files that follow the
    // variable land inside Root and go with it at the end.
    setenv("TMPDIR", Root.c_str(), 1);
    std::printf("disc: %d tracks of %.0f s (no real drive: the stand-in copies prepared WAVs)\n", Count, TrackSeconds);

    const struct
    {
        CDRipCodec Codec;
        const char* Name;
        bool bNoisy;
    } Cases[] = {{CDRipCodec::OggVorbis, "ogg", false}, {CDRipCodec::FLAC, "flac", false},
                 {CDRipCodec::MP3, "mp3", false}, {CDRipCodec::FLAC, "flac", true}};
    int Status = 0;
    for (const auto& Case : Cases) {
        if (Case.bNoisy)
            setenv("FAKE_CDPARANOIA_NOISE_KB", "2048", 1);
        CDRipSettings Settings;
        Settings.Codec = Case.Codec;
        // FLAC is run twice into the same directories, so the noisy case meets the files of the
        // quiet one and has to replace them. The shell side does the same with -y.
        Settings.OverwriteMode = CDRipOverwriteMode::Overwrite;
        Settings.OutputDirectory = Root / "ours";
        bool bOk = true;
        const Cost Ours = Measure([&] { bOk = RipWithPipeline(Tracks, Settings); });
        Settings.OutputDirectory = Root / "shell";
        // Built outside Measure, so only running the script is timed.
        const std::string Script = ShellScript(Tracks, Settings, (Root / "shell-work").string());
        bool bShellOk = true;
        const Cost Shell = Measure([&] { bShellOk = bench::RunProgram({"sh", "-c", Script}); });
        // A failure is reported and kept for the exit status, but the remaining cases still run
        // and this one still prints its figures.
        if (!bOk || !bShellOk) {
            std::fprintf(stderr, "rip_pipeline_bench: %s run failed (ours %d, shell %d)\n", Case.Name, bOk, bShellOk);
            Status = 1;
        }
        const char* Noisy = Case.bNoisy ? " noisy" : "";
        std::printf("codec=%s%s ours: wall %.2f s cpu %.2f s | shell: wall %.2f s cpu %.2f s\n", Case.Name, Noisy, Ours.Wall,
                    Ours.Cpu, Shell.Wall, Shell.Cpu);
        // The ratio compares wall time only; below 1 the pipeline was faster. For example 45 s
        // against 50 s prints 0.900.
        std::printf("ratio rip_pipeline codec=%s%s ours/shell=%.3f\n", Case.Name, Noisy, Ours.Wall / Shell.Wall);
        std::fflush(stdout);
        // The variable is inherited by child processes, so it is cleared after every case to keep
        // the noise to the one that asked for it.
        unsetenv("FAKE_CDPARANOIA_NOISE_KB");
    }
    std::error_code Error;
    // The error code form does not throw on a file system error, so a failed clean-up does not
    // change the exit status.
    fs::remove_all(Root, Error);
    return Status;
}
