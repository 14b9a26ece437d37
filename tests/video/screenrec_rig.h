#pragma once
// The screen recorder with its worker thread for real: a private project root and runtime
// folder, the core instance with an application that keeps the notifications, pictures and
// PCM made in memory, and what ffprobe and the decoder read back from the recordings.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/log.h"
#include "log_watch.h"
#include "pipewire_peer.h"
#include "rec_encoder_rig.h"
#include "services/app_paths.h"
#include "shell/desktop_tarvik.h"

namespace screenrec_test {

namespace fs = std::filesystem;
using Recorder = FrameRecorder;
using Mode = FrameRecorder::AudioSourceMode;
using Toast = Tarvik::Notification;

// A project root with its runtime folder inside, the core instance and its application.
struct Env
{
    tarvik_test::TempDir Dir{"screenrec"};
    std::string Runtime = Dir / "runtime";
    std::string Recordings = Runtime + "/recordings";
    Core Root;
    DesktopTarvik App;

    explicit Env(const std::string& ProjectRoot = {}, const std::string& RuntimeDir = {})
    {
        if (!RuntimeDir.empty())
            Runtime = RuntimeDir, Recordings = RuntimeDir + "/recordings";
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(ProjectRoot.empty() ? Dir.Path() : ProjectRoot, "", Runtime);
        Root.pTarvik = &App;
        p = &Root;
    }
    ~Env()
    {
        p = nullptr;
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }
    std::string File(const std::string& Name) const { return Recordings + "/" + Name; }
    std::vector<Toast> Toasts() { return App.TakeNotifications(); }
};

// A deck that has installed both hooks; the stop hook counts its calls.
struct Deck
{
    std::atomic<int> Stops{0};
    void Install(Recorder& R, bool bPcm = true, bool bStop = true)
    {
        if (bPcm)
            R.SetDeckAudioPCMCallback([](const float*, int, int, int, std::int64_t) {});
        if (bStop)
            R.SetStopDeckAudioCaptureCallback([this] { ++Stops; });
    }
};

// Polls Done every 5 ms for up to Seconds (a wait, never an assertion of speed).
inline bool WaitFor(const std::function<bool()>& Done, double Seconds = 60.0)
{
    const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits for R's capture thread to be done opening its device (a wait, never an assertion of
// speed): "" when it opened, else why it did not.
inline std::string CaptureOpenOutcome(FrameRecorder& R)
{
    const auto Opening = [&R] {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        return R.bAudioCaptureOpening;
    };
    EXPECT_TRUE(WaitFor([&] { return !Opening(); }));
    std::lock_guard<std::mutex> Lock(R.Mutex);
    return R.AudioCaptureProblem;
}

// StartAudioCapture, then the open's outcome ("" opened); the start's own error when its
// thread could not start.
inline std::string StartCaptureAndWait(FrameRecorder& R)
{
    std::string Error;
    if (!R.StartAudioCapture(&Error))
        return Error.empty() ? "(no thread)" : Error;
    EXPECT_EQ(Error, "") << "a start that returns true says nothing";
    return CaptureOpenOutcome(R);
}

// ---- Jobs ----

// An RGBA picture of WidthPx x HeightPx that differs from Seed to Seed.
inline std::vector<std::uint8_t> Picture(int WidthPx, int HeightPx, int Seed)
{
    std::vector<std::uint8_t> Pixels(std::size_t(WidthPx) * HeightPx * 4);
    for (std::size_t I = 0; I < Pixels.size(); I += 4) {
        const std::size_t Pixel = I / 4;
        Pixels[I] = std::uint8_t(Pixel * 3 + Seed * 7);
        Pixels[I + 1] = std::uint8_t(Pixel / WidthPx + Seed * 5);
        Pixels[I + 2] = std::uint8_t(Seed * 11);
        Pixels[I + 3] = 255;
    }
    return Pixels;
}

inline FrameRecorder::EncodeJob VideoJob(int WidthPx, int HeightPx, std::int64_t VideoPts,
                                         std::vector<std::uint8_t> Pixels = {})
{
    FrameRecorder::EncodeJob Job;
    Job.JobKind = FrameRecorder::EncodeJob::Video;
    Job.Pixels = Pixels.empty() ? Picture(WidthPx, HeightPx, int(VideoPts)) : std::move(Pixels);
    Job.WidthPx = WidthPx;
    Job.HeightPx = HeightPx;
    Job.VideoPts = VideoPts;
    return Job;
}

// An audio job of 480 samples of the tone (10 ms at 48 kHz stereo); PtsUs also names it.
inline FrameRecorder::EncodeJob AudioJob(std::int64_t PtsUs)
{
    FrameRecorder::EncodeJob Job;
    Job.JobKind = FrameRecorder::EncodeJob::Audio;
    Job.AudioFrameRef = rec_test::ToneChunk(AV_SAMPLE_FMT_FLT, 48000, 2, 480, 0);
    Job.PtsUs = PtsUs;
    return Job;
}

// Interleaved float samples of a 440 Hz tone at 0.3, from sample First on.
inline std::vector<float> TonePcm(int Rate, int Channels, int Samples, std::int64_t First = 0)
{
    std::vector<float> Out(std::size_t(Samples) * Channels);
    for (int I = 0; I < Samples; ++I)
        for (int Ch = 0; Ch < Channels; ++Ch)
            Out[std::size_t(I) * Channels + Ch] = float(0.3 * std::sin(2.0 * M_PI * 440.0 * double(First + I) / Rate));
    return Out;
}

// The queue as "V<VideoPts>" and "A<PtsUs>", oldest first.
inline std::vector<std::string> QueueNames(FrameRecorder& R)
{
    std::lock_guard<std::mutex> Lock(R.Mutex);
    std::vector<std::string> Names;
    for (const FrameRecorder::EncodeJob& Job : R.EncodeJobs)
        Names.push_back(Job.JobKind == FrameRecorder::EncodeJob::Video ? "V" + std::to_string(Job.VideoPts)
                                                                        : "A" + std::to_string(Job.PtsUs));
    return Names;
}

// ---- What the files hold ----

// The video and audio streams of a recording (empty objects when absent).
struct RecordingFacts
{
    nlohmann::json Video, Audio;
    std::size_t Streams = 0;
};
inline RecordingFacts ProbeRecording(const std::string& File)
{
    const nlohmann::json Streams = rec_test::ProbeStreams(File);
    return {rec_test::StreamOfType(Streams, "video"), rec_test::StreamOfType(Streams, "audio"), Streams.size()};
}

inline bool HasCues(const std::string& File)
{
    return rec_test::Output({"mkvinfo", "--all", File}).find("+ Cues") != std::string::npos;
}

// The decoded audio of a recording: each frame's time in seconds and its RMS level.
struct Level
{
    double Seconds;
    double Rms;
};
inline std::vector<Level> AudioLevels(const std::string& File)
{
    std::vector<Level> Levels;
    // Matroska counts in milliseconds.
    for (AVFrame* F : rec_test::DecodeAudioFrames(File)) {
        double Sum = 0.0;
        const int Channels = F->ch_layout.nb_channels;
        // The Opus decoder gives float samples.
        EXPECT_TRUE(F->format == AV_SAMPLE_FMT_FLTP || F->format == AV_SAMPLE_FMT_FLT);
        const bool bPlanar = av_sample_fmt_is_planar(AVSampleFormat(F->format));
        for (int Ch = 0; Ch < Channels; ++Ch)
            for (int I = 0; I < F->nb_samples; ++I) {
                const float* Data = reinterpret_cast<const float*>(F->extended_data[bPlanar ? Ch : 0]);
                const float V = bPlanar ? Data[I] : Data[I * Channels + Ch];
                Sum += double(V) * V;
            }
        const std::int64_t Pts = F->best_effort_timestamp;
        Levels.push_back({double(Pts) / 1000.0, std::sqrt(Sum / std::max(1, F->nb_samples * Channels))});
        av_frame_free(&F);
    }
    return Levels;
}

// The first channel of a recording's decoded audio (the Opus decoder gives floats), for the
// tone measurements.
inline tarvik_test::WavAudio FirstChannelAudio(const std::string& File)
{
    tarvik_test::WavAudio Out;
    Out.Channels = 1;
    for (AVFrame* F : rec_test::DecodeAudioFrames(File)) {
        Out.SampleRate = F->sample_rate;
        const int Stride = av_sample_fmt_is_planar(AVSampleFormat(F->format)) ? 1 : F->ch_layout.nb_channels;
        if (F->format == AV_SAMPLE_FMT_FLTP || F->format == AV_SAMPLE_FMT_FLT)
            for (int I = 0; I < F->nb_samples; ++I)
                Out.Samples.push_back(reinterpret_cast<const float*>(F->data[0])[std::size_t(I) * Stride]);
        av_frame_free(&F);
    }
    return Out;
}

// Seconds of audio the decoder gives back from a recording.
inline double DecodedAudioSeconds(const std::string& File)
{
    double Seconds = 0.0;
    for (AVFrame* F : rec_test::DecodeAudioFrames(File)) {
        Seconds += double(F->nb_samples) / std::max(1, F->sample_rate);
        av_frame_free(&F);
    }
    return Seconds;
}

} // namespace screenrec_test
