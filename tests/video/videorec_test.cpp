// The video source recorder on files made by ffmpeg and played by GLVideo's decode thread
// without sound output: refusals and rates at start, recordings read back by ffprobe and
// mkvinfo, seeks while recording, and the job queue with the worker held. Where a case
// needs the queue fed by hand, the test thread stands in for the decode thread of a player
// marked as playing.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../deck/wait_until.h"
#include "rec_encoder_rig.h"
#include "services/app_paths.h"
#include "services/numbered_file.h"
#include "video/glvideorecorder.h"

namespace {

namespace fs = std::filesystem;
using Status = GLVideo::RecordingStatus;

// ---- Files ----

// Seconds of testsrc at Size and Rate, H.264 in Path's container, with a 440 Hz tone (AAC,
// 44.1 kHz stereo) when bAudio; Extra goes before the output name.
bool MakeClip(const std::string& Path, const std::string& Size, const std::string& Rate, double Seconds, bool bAudio,
              std::vector<std::string> Extra = {})
{
    // The same text D limits both the picture and the sound source, so the two streams of a clip
    // are asked for the same length.
    const std::string D = std::to_string(Seconds);
    std::vector<std::string> Args = {"-f", "lavfi", "-i", "testsrc=s=" + Size + ":r=" + Rate + ":d=" + D};
    if (bAudio)
        Args.insert(Args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + D, "-ac", "2",
                                 "-c:a", "aac"});
    // A key frame at least every 25 pictures is one a second for the 25 fps clips; at other rates
    // the spacing in seconds changes with Rate.
    Args.insert(Args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25"});
    // ffmpeg applies output options to the next file name on the command line, so Extra has to
    // come before Path. Standing after the fixed options also lets an entry of Extra override one
    // of them.
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    Args.push_back(Path);
    return video_test::RunFfmpeg(Args);
}

// MPEG-TS of 1.5 s of 320 x 240 with stereo sound, then 1.5 s of 160 x 120 with mono sound
// whose times go on from the first part, concatenated byte for byte.
bool MakeLayoutAndSizeChange(const std::string& Path, const std::string& Scratch)
{
    struct Part
    {
        std::string Out, Size, Channels, Offset;
    };
    // MPEG-TS is a run of self-contained packets that a reader can join midway, which is why
    // appending one part's bytes to the other's gives a playable stream.
    std::string Bytes;
    // The second part's offset of 1.5 s equals the first part's length, so the clock runs on
    // across the join while picture size and channel count change there. Changing the d=1.5 or
    // duration=1.5 below means changing the offset as well.
    for (const Part& P : {Part{Scratch + "/first.ts", "320x240", "2", "0"},
                          Part{Scratch + "/second.ts", "160x120", "1", "1.5"}}) {
        if (!video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + P.Size + ":r=25:d=1.5", "-f", "lavfi", "-i",
                                    "sine=frequency=660:sample_rate=48000:duration=1.5", "-ac", P.Channels, "-c:a",
                                    "aac", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g",
                                    "10", "-output_ts_offset", P.Offset, "-f", "mpegts", P.Out}))
            return false;
        Bytes += tarvik_test::ReadFile(P.Out);
    }
    tarvik_test::WriteFile(Path, Bytes);
    return true;
}

// ---- Reading recordings back ----

struct Packet
{
    std::string Type;
    // Pts and Duration are in seconds as ffprobe prints them; Size is in bytes.
    double Pts = 0.0;
    double Duration = 0.0;
    long Size = 0;
};

// Returns the packets of one codec type in file order. Each ffprobe line is split at its commas:
// "video,0.040000,0.040000,512" gives Type "video", Pts 0.04, Duration 0.04 and Size 512. An empty
// result means either no such stream or no packet with a time, so callers check the size before
// using front() or back().
std::vector<Packet> Packets(const std::string& File, const std::string& Type)
{
    std::istringstream Lines(rec_test::Output({"ffprobe", "-v", "error", "-show_entries",
                                               "packet=codec_type,pts_time,duration_time,size", "-of", "csv=p=0",
                                               File}));
    std::vector<Packet> Out;
    std::string Line;
    while (std::getline(Lines, Line)) {
        std::istringstream Fields(Line);
        Packet P;
        std::string Pts, Duration, Size;
        std::getline(Fields, P.Type, ',');
        std::getline(Fields, Pts, ',');
        std::getline(Fields, Duration, ',');
        std::getline(Fields, Size, ',');
        // This check has to come before std::stod, which throws on an empty field or "N/A".
        if (P.Type != Type || Pts.empty() || Pts == "N/A")
            continue;
        P.Pts = std::stod(Pts);
        // A missing duration counts as 0, so the packet stays in the list but adds nothing to a
        // sum of durations.
        P.Duration = Duration.empty() || Duration == "N/A" ? 0.0 : std::stod(Duration);
        P.Size = Size.empty() ? 0 : std::stol(Size);
        Out.push_back(P);
    }
    return Out;
}

// The cues are the Matroska index, which FFmpeg's muxer writes when it finishes a file. Finding
// them shows that the recording was closed properly and not just cut off.
bool VideorecHasCues(const std::string& File)
{
    return rec_test::Output({"mkvinfo", "--all", File}).find("+ Cues") != std::string::npos;
}

// ---- Frames the test queues itself ----

AVFrame* Picture(int WidthPx, int HeightPx)
{
    // The caller owns the returned frame and frees it with av_frame_free. Luma 120 with both
    // chroma planes at the neutral 128 makes it a plain grey.
    AVFrame* F = av_frame_alloc();
    F->format = AV_PIX_FMT_YUV420P;
    F->width = WidthPx;
    F->height = HeightPx;
    // Format, width and height must be set before this call, which sizes the planes from them; an
    // alignment of 0 lets FFmpeg choose one.
    av_frame_get_buffer(F, 0);
    // Whole strides are filled, since linesize may be wider than the picture. Chroma has half the
    // rows, rounded up: 48 rows of luma go with 24 of chroma, and 49 would go with 25.
    for (int Plane = 0; Plane < 3; ++Plane)
        std::memset(F->data[Plane], Plane == 0 ? 120 : 128,
                    std::size_t(F->linesize[Plane]) * (Plane == 0 ? HeightPx : (HeightPx + 1) / 2));
    return F;
}

// ---- The environment ----

class RecorderTest : public ::testing::Test
{
protected:
    // The runtime root lies inside this test's own temporary directory, so recordings land in a
    // fresh place and numbering starts at videorecord00000.mkv in each test.
    void SetUp() override
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Temp.Path(), "", Temp / "runtime");
    }
    // The settings are changed through static calls and would otherwise carry over into the next
    // test with paths into a directory that is gone. Temp still exists here, because fixture
    // members are destroyed after TearDown.
    void TearDown() override
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    // Opens Path without preloads or sound output.
    static bool Open(GLVideo& Video, const std::string& Path)
    {
        // The file name and both switches are set before Init, and the result is what Init
        // returns. Playback is left to the caller.
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        Video.SetAudioOutputEnabled(false);
        return Video.Init();
    }

    // Lets Video play until its clock reaches UntilUs (or playback ends), taking queued
    // pictures off as they fall due, as drawn frames would.
    static void PlayUntil(GLVideo& Video, std::int64_t UntilUs)
    {
        // Each round reads the clock once, takes off all pictures due by that time, and only then
        // tests whether to stop. With the clock at 100000 and pictures at 40000, 80000 and 120000
        // waiting, the first two go and the third stays.
        for (;;) {
            const std::int64_t Clock = Video.GetAudioClockUs();
            for (;;) {
                AVFrame* Due = nullptr;
                {
                    // The decode thread shares this queue, so looking at the front and popping it
                    // happen under one lock. The lock is taken anew for each picture and is
                    // released by the break as well.
                    std::lock_guard<std::mutex> Lock(Video.VideoQueueMutex);
                    if (Video.VideoQueue.empty() || Video.VideoQueue.front().ptsUs > Clock)
                        break;
                    // Popping the entry hands its frame reference to this loop, which frees it
                    // after the lock is gone so the decode thread does not wait for that.
                    Due = Video.VideoQueue.front().frameRef;
                    Video.VideoQueue.pop_front();
                }
                av_frame_free(&Due);
            }
            // Playback that ends early also returns here, so a caller cannot take for granted that
            // UntilUs was reached.
            if (Clock >= UntilUs || !Video.bPlaying)
                return;
            // Five milliseconds is short beside the 40 ms a picture lasts at 25 fps, so due
            // pictures are taken off promptly without spinning.
            deck_test::SleepMs(5);
        }
    }

    std::string Recording(const std::string& Name) const { return Temp / ("runtime/recordings/" + Name); }

    // As a member it is in place before SetUp and the test body run, so each GLVideo made in a
    // test already sees the changed environment.
    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Temp{"tarvik-videorec"};
};

// TEST_F uses the fixture class name as the suite name, so these empty subclasses share one
// environment yet let each group of tests be picked by its own filter.
class videorec_start : public RecorderTest
{
};
class videorec_record : public RecorderTest
{
};
class videorec_seek : public RecorderTest
{
};
class videorec_queue : public RecorderTest
{
};

} // namespace

// ---- Start ----

TEST_F(videorec_start, RefusalsNameTheirCauseAndLeaveNoFile)
{
    const std::string Clip = Temp / "clip.mp4", Sound = Temp / "sound.m4a", Line = Temp / "line.nut";
    ASSERT_TRUE(MakeClip(Clip, "64x48", "25", 2.0, true));
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", Sound}));
    // Raw rgb24 has no subsampled chroma, so a picture 320 wide and a single row high survives as
    // it is. The source is made two rows high and cropped to get there.
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x2:r=25:d=2", "-vf", "crop=320:1:0:0",
                                       "-c:v", "rawvideo", "-pix_fmt", "rgb24", Line}));
    // Never leaves out the Play call, Paused calls Play and then pauses, and Playing calls Play
    // alone.
    enum class Playback
    {
        Never,
        Paused,
        Playing
    };
    struct Case
    {
        const char* Name;
        std::string File;
        Playback How;
        const char* Error;
    };
    for (const Case& C : {Case{"never played", Clip, Playback::Never, "Video is not playing"},
                          Case{"paused", Clip, Playback::Paused, "Video is not playing"},
                          Case{"sound only", Sound, Playback::Playing, "No video stream available"},
                          Case{"one pixel high", Line, Playback::Playing, "Video is too small to record"}}) {
        SCOPED_TRACE(C.Name);
        GLVideo Video;
        // A file without video may not open at all; it is refused for the same reason.
        const bool bOpened = Open(Video, C.File);
        if (C.How != Playback::Never && bOpened) {
            Video.Play();
            if (C.How == Playback::Paused)
                Video.SetPaused(true);
        }
        // Both outputs start with marker values: a refusal has to replace the error text but leave
        // the status as the caller passed it.
        Status Out;
        Out.FileName = "untouched";
        std::string Error = "stale";
        EXPECT_FALSE(Video.StartRecording(&Out, &Error));
        EXPECT_EQ(Error, C.Error);
        EXPECT_EQ(Out.FileName, "untouched");
        // Without an error string the same check refuses silently.
        EXPECT_FALSE(Video.StartRecording(nullptr, nullptr));
        EXPECT_FALSE(Video.IsRecording());
        EXPECT_EQ(Video.pRecordingSession, nullptr);
        Video.Stop();
        Video.Destroy();
    }
    // Number 00000 would be the first one taken, so its absence after all four cases shows that no
    // refused start created a file.
    EXPECT_FALSE(fs::exists(Recording("videorecord00000.mkv")));
}

TEST_F(videorec_start, RatesComeFromTheStreamWithinOneTo240)
{
    // Rate is the text given to ffmpeg, Fps the rate the status should report, and Encoder the
    // exact fraction the session should hold. 29.97 passes through as 2997/100, 0.5 is raised to 1
    // and 300 is cut to 240.
    struct Case
    {
        const char* Rate;
        double Fps;
        AVRational Encoder;
    };
    for (const Case& C : {Case{"29.97", 29.97, {2997, 100}}, Case{"0.5", 1.0, {1, 1}}, Case{"300", 240.0, {240, 1}}}) {
        SCOPED_TRACE(C.Rate);
        const std::string Clip = Temp / (std::string("rate") + C.Rate + ".mkv");
        // Four seconds leave even the slowest clip with two pictures at 0.5 fps.
        ASSERT_TRUE(MakeClip(Clip, "64x48", C.Rate, 4.0, false));
        GLVideo Video;
        ASSERT_TRUE(Open(Video, Clip));
        Video.Play();
        Status Out;
        std::string Error;
        ASSERT_TRUE(Video.StartRecording(&Out, &Error)) << Error;
        EXPECT_TRUE(Out.bRecording);
        EXPECT_DOUBLE_EQ(Out.SourceFPS, C.Fps);
        ASSERT_NE(Video.pRecordingSession, nullptr);
        EXPECT_EQ(Video.pRecordingSession->FrameRate.num, C.Encoder.num);
        EXPECT_EQ(Video.pRecordingSession->FrameRate.den, C.Encoder.den);
        Video.Stop();
        // The status is read after Stop has ended the recording, so an error met while finishing
        // the file would show here too.
        EXPECT_EQ(Video.GetRecordingStatus().LastError, "");
        Video.Destroy();
    }
}

TEST_F(videorec_start, ToggleAndStopWithoutARecording)
{
    const std::string Clip = Temp / "clip.mp4";
    ASSERT_TRUE(MakeClip(Clip, "64x48", "25", 4.0, true));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));

    // Stopping with nothing running: false, a default status, the error emptied.
    Status Out;
    // The fields are filled with values a default status does not have, so the checks below can
    // tell a reset from an untouched struct.
    Out.bRecording = true;
    Out.SourceFPS = 5.0;
    Out.FileName = "x";
    std::string Error = "stale";
    EXPECT_FALSE(Video.StopRecording(&Out, &Error, true));
    EXPECT_EQ(Error, "");
    EXPECT_FALSE(Out.bRecording);
    EXPECT_EQ(Out.SourceFPS, 0.0);
    EXPECT_EQ(Out.FileName, "");
    EXPECT_FALSE(Video.StopRecording(nullptr, nullptr, false));

    // OutStarted tells what was tried, not what came of it.
    Video.Play();
    Video.SetPaused(true);
    bool bStarted = false;
    EXPECT_FALSE(Video.ToggleRecording(bStarted, Out, &Error));
    EXPECT_TRUE(bStarted);
    EXPECT_EQ(Error, "Video is not playing");

    Video.SetPaused(false);
    ASSERT_TRUE(Video.ToggleRecording(bStarted, Out, &Error)) << Error;
    EXPECT_TRUE(bStarted);
    EXPECT_TRUE(Out.bRecording);
    // The refused attempt above used up no number, so the first real recording still gets 00000.
    EXPECT_EQ(Out.FileName, "videorecord00000.mkv");
    EXPECT_EQ(Out.DisplayPath, "runtime/recordings/videorecord00000.mkv");
    PlayUntil(Video, 500000);
    EXPECT_TRUE(Video.ToggleRecording(bStarted, Out, &Error)) << Error;
    EXPECT_FALSE(bStarted);
    EXPECT_FALSE(Out.bRecording);
    EXPECT_FALSE(Video.IsRecording());
    Video.Stop();
    Video.Destroy();
    EXPECT_TRUE(VideorecHasCues(Recording("videorecord00000.mkv")));
}

// ---- Recording ----

TEST_F(videorec_record, OddSizedH264WithAacBecomesEvenH264WithOpus)
{
    // 4:2:0 cannot hold an odd size, so the source is 4:4:4.
    const std::string Clip = Temp / "odd.mp4";
    // Width and height are each expected to lose one pixel, 1919 to 1918 and 1081 to 1080, because
    // the recording is 4:2:0 and needs even sides. The clip is half a second longer than the part
    // played, so its end is not reached.
    ASSERT_TRUE(MakeClip(Clip, "1919x1081", "29.97", 3.5, true, {"-pix_fmt", "yuv444p"}));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    Video.Play();
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    PlayUntil(Video, 3000000);
    // Stopping playback finishes the recording.
    Video.Stop();

    // The session is gone by now, yet the counts, the names and the last error of the finished
    // recording remain readable, while bRecording and SourceFPS are back at their defaults.
    const Status After = Video.GetRecordingStatus();
    EXPECT_FALSE(After.bRecording);
    EXPECT_EQ(After.SourceFPS, 0.0);
    EXPECT_GT(After.CapturedFrames, 0u);
    // Equal counts mean that each picture accepted into the queue was also encoded before Stop
    // returned; none was left behind.
    EXPECT_EQ(After.EncodedFrames, After.CapturedFrames);
    EXPECT_EQ(After.FileName, "videorecord00000.mkv");
    EXPECT_EQ(After.DisplayPath, "runtime/recordings/videorecord00000.mkv");
    EXPECT_EQ(After.LastError, "");
    EXPECT_EQ(Video.pRecordingSession, nullptr);
    Video.Destroy();

    const std::string File = Recording("videorecord00000.mkv");
    const nlohmann::json Streams = rec_test::ProbeStreams(File);
    const nlohmann::json V = rec_test::StreamOfType(Streams, "video"), A = rec_test::StreamOfType(Streams, "audio");
    EXPECT_EQ(V.value("codec_name", ""), "h264");
    EXPECT_EQ(V.value("width", 0), 1918);
    EXPECT_EQ(V.value("height", 0), 1080);
    EXPECT_EQ(V.value("pix_fmt", ""), "yuv420p");
    // One packet per encoded picture ties the status count to what is really in the file.
    EXPECT_EQ(rec_test::PacketCount(V), int(After.EncodedFrames));
    EXPECT_EQ(A.value("codec_name", ""), "opus");
    EXPECT_EQ(A.value("sample_rate", ""), "48000");
    const std::vector<Packet> Sound = Packets(File, "audio");
    // The minimum keeps the average below from resting on a handful of packets, or on none.
    ASSERT_GT(Sound.size(), 50u);
    // Over the packets' own durations: sound refused while the queue was full leaves gaps.
    long Bytes = 0;
    double Seconds = 0.0;
    for (const Packet& P : Sound) {
        Bytes += P.Size;
        Seconds += P.Duration;
    }
    // Bytes times 8 over seconds is the bit rate: 60000 bytes in 3 s would give 160000. Anything
    // from 120000 to 200000 passes.
    EXPECT_NEAR(Bytes * 8.0 / Seconds, 160000.0, 40000.0);
    EXPECT_TRUE(VideorecHasCues(File));
}

TEST_F(videorec_record, WithoutAudioTheFileHasOneStreamAndAudioIsRefused)
{
    const std::string Clip = Temp / "silent.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Clip, 3.0, true));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    Video.Play();
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    // The source has no sound, so a valid chunk is offered by hand. Refusal leaves the chunk with
    // the test, which frees it.
    AVFrame* Chunk = rec_test::ToneChunk(AV_SAMPLE_FMT_FLTP, 48000, 2, 1024, 0);
    EXPECT_FALSE(Video.QueueRecordingAudioFrameRef(Chunk, 0));
    av_frame_free(&Chunk);
    PlayUntil(Video, 1000000);
    Video.Stop();
    const Status After = Video.GetRecordingStatus();
    EXPECT_EQ(After.LastError, "");
    EXPECT_EQ(After.EncodedFrames, After.CapturedFrames);
    Video.Destroy();

    const nlohmann::json Streams = rec_test::ProbeStreams(Recording("videorecord00000.mkv"));
    // This must be an ASSERT, because the next lines index Streams[0].
    ASSERT_EQ(Streams.size(), 1u);
    EXPECT_EQ(Streams[0].value("codec_type", ""), "video");
    EXPECT_EQ(rec_test::PacketCount(Streams[0]), int(After.EncodedFrames));
}

TEST_F(videorec_record, AStreamTurningMonoAndSmallerRecordsClean)
{
    const std::string Clip = Temp / "changes.ts";
    ASSERT_TRUE(MakeLayoutAndSizeChange(Clip, Temp.Path()));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    // Without looping, playback cannot return to the large stereo part, so whatever is recorded
    // late comes from the second part.
    Video.bLoop = false;
    Video.Play();
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    PlayUntil(Video, 2900000);
    Status Out;
    // The recording is stopped while the player still has the clip open, and its final status
    // arrives through Out instead of a later GetRecordingStatus.
    EXPECT_TRUE(Video.StopRecording(&Out, &Error, false)) << Error;
    EXPECT_EQ(Out.LastError, "");
    Video.Stop();
    Video.Destroy();

    const std::string File = Recording("videorecord00000.mkv");
    const nlohmann::json Streams = rec_test::ProbeStreams(File);
    const nlohmann::json V = rec_test::StreamOfType(Streams, "video"), A = rec_test::StreamOfType(Streams, "audio");
    // The size the recording started at; the smaller pictures are scaled into it.
    EXPECT_EQ(V.value("width", 0), 320);
    EXPECT_EQ(V.value("height", 0), 240);
    EXPECT_EQ(rec_test::PacketCount(V), int(Out.EncodedFrames));
    // The player drops pictures that come late, so how many were taken depends on the
    // machine; what counts is that they came from both parts. The recording started near
    // the clip's start, so a picture more than 1.6 s after the first shows the smaller part.
    const std::vector<Packet> Pictures = Packets(File, "video");
    ASSERT_GT(Pictures.size(), 10u);
    const double Zero = Pictures.front().Pts;
    // Counts pictures in the half-open range from From up to but not including To, in seconds
    // after the first recorded picture. Both uses below ask for at least two.
    const auto Between = [&](double From, double To) {
        return std::count_if(Pictures.begin(), Pictures.end(), [&](const Packet& P) {
            return P.Pts - Zero >= From && P.Pts - Zero < To;
        });
    };
    EXPECT_GT(Between(0.0, 1.0), 1);
    EXPECT_GT(Between(1.6, 10.0), 1);
    // The recording keeps the channel count it began with, so the mono sound of the second part
    // goes into a stereo stream.
    EXPECT_EQ(A.value("channels", 0), 2);
    // Sound of both parts: well past the change at 1.5 s.
    const std::vector<Packet> Sound = Packets(File, "audio");
    ASSERT_FALSE(Sound.empty());
    EXPECT_GT(Sound.back().Pts, 2.0);
    EXPECT_TRUE(VideorecHasCues(File));
}

TEST_F(videorec_record, NumbersSkipFilesThatExistAndNeverTruncateThem)
{
    const std::string Clip = Temp / "clip.mp4";
    ASSERT_TRUE(MakeClip(Clip, "64x48", "25", 4.0, true));
    // The directory is made here because the planted file has to be in place before any recording
    // has been started.
    fs::create_directories(Temp / "runtime/recordings");
    tarvik_test::WriteFile(Recording("videorecord00001.mkv"), "planted before");

    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    Video.Play();
    // The ASSERT inside returns from this lambda only, which is also why the lambda has to return
    // void. A failed start is reported, but the test goes on after the call.
    const auto Record = [&](const char* Expected) {
        Status Out;
        std::string Error;
        ASSERT_TRUE(Video.StartRecording(&Out, &Error)) << Error;
        EXPECT_EQ(Out.FileName, Expected);
        // The target is relative to the current clock because playback runs on between the two
        // recordings; a fixed time might already have passed at the second.
        PlayUntil(Video, Video.GetAudioClockUs() + 300000);
        EXPECT_TRUE(Video.StopRecording(&Out, &Error, false)) << Error;
        EXPECT_EQ(Out.FileName, Expected);
    };
    Record("videorecord00000.mkv");
    // A name taken after the first recording is skipped too.
    tarvik_test::WriteFile(Recording("videorecord00002.mkv"), "planted after");
    // With 00000 recorded and 00001 and 00002 planted, 00003 is the lowest free number.
    Record("videorecord00003.mkv");
    Video.Stop();
    Video.Destroy();

    // Comparing the whole contents also catches a planted file that was opened for writing and
    // left empty.
    EXPECT_EQ(tarvik_test::ReadFile(Recording("videorecord00001.mkv")), "planted before");
    EXPECT_EQ(tarvik_test::ReadFile(Recording("videorecord00002.mkv")), "planted after");
    EXPECT_TRUE(VideorecHasCues(Recording("videorecord00000.mkv")));
    EXPECT_TRUE(VideorecHasCues(Recording("videorecord00003.mkv")));
}

// ---- Seeks ----

TEST_F(videorec_seek, BackwardSeekKeepsPicturesRising)
{
    const std::string Clip = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Clip, 6.0));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    Video.Play();
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    PlayUntil(Video, 2500000);
    // SeekValue is in microseconds and is set before Seek is called. Media time falls from about
    // 2.5 s to 0.5 s while the recording keeps running.
    Video.SeekValue = 500000;
    Video.Seek();
    PlayUntil(Video, 1800000);
    Video.Stop();
    EXPECT_EQ(Video.GetRecordingStatus().LastError, "");
    Video.Destroy();

    const std::string File = Recording("videorecord00000.mkv");
    const std::vector<Packet> Pictures = Packets(File, "video");
    ASSERT_GT(Pictures.size(), 40u);
    // Equal times fail as well as falling ones, since each picture must come strictly after the
    // one before it.
    for (std::size_t I = 1; I < Pictures.size(); ++I)
        ASSERT_GT(Pictures[I].Pts, Pictures[I - 1].Pts) << I;
    EXPECT_TRUE(VideorecHasCues(File));
}

// The queue fed by hand, each job encoded before the next, so nothing is refused: 2 s of
// pictures and sound, then a jump of the media time back by 1.5 s or ahead by 10 s.
TEST_F(videorec_seek, SoundGoesOnAfterABackwardJumpAndFollowsAForwardOne)
{
    const std::string Clip = Temp / "clip.mp4";
    ASSERT_TRUE(MakeClip(Clip, "64x48", "25", 2.0, true));
    // JumpUs is added to the media time from picture 50 on, and LastPictureSec is when the last of
    // 100 pictures should appear, counted from the first. Going back, the pictures simply continue
    // at 40 ms, so number 99 is at 99 x 0.04 = 3.96 s; going ahead adds 10 s, giving 13.96.
    struct Case
    {
        const char* Name;
        std::int64_t JumpUs;
        double LastPictureSec;
    };
    // Both cases record into the same directory, so Index follows the file numbers: 0 for the
    // first case and 1 for the second.
    int Index = 0;
    for (const Case& C : {Case{"back", -1500000, 4.0 - 0.04}, Case{"ahead", 10000000, 14.0 - 0.04}}) {
        SCOPED_TRACE(C.Name);
        GLVideo Video;
        ASSERT_TRUE(Open(Video, Clip));
        // The flag is set without calling Play, so the recorder accepts the start while the test
        // alone decides what is queued.
        Video.bPlaying = true;
        std::string Error;
        ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
        // One picture and one chunk are queued over and over under different times; the test keeps
        // its own references and frees them after the loop.
        AVFrame* F = Picture(64, 48);
        // 1024 samples at 44.1 kHz: 23220 µs a chunk.
        AVFrame* Chunk = rec_test::ToneChunk(AV_SAMPLE_FMT_FLTP, 44100, 2, 1024, 0);
        std::int64_t NextChunkUs = 0;
        for (int I = 0; I < 100; ++I) {
            const std::int64_t PictureUs = I * 40000 + (I >= 50 ? C.JumpUs : 0);
            const std::int64_t Until = PictureUs + 40000;
            // The sound jumps together with the pictures and keeps its offset to them. Going back,
            // picture 50 moves from 2000000 to 500000 and the next chunk from 2020140 to 520140.
            if (I == 50)
                NextChunkUs += C.JumpUs;
            ASSERT_TRUE(Video.QueueRecordingFrameRef(F, PictureUs));
            // Chunks are queued up to the end of the current picture: the first picture takes
            // those at 0 and 23220, the second starts with 46440. That makes at most two chunks,
            // so three jobs, per round.
            for (; NextChunkUs < Until; NextChunkUs += 23220)
                ASSERT_TRUE(Video.QueueRecordingAudioFrameRef(Chunk, NextChunkUs));
            // Waiting for an empty queue after each round keeps it far below its limit, so a
            // refusal here would be a real failure. EncodeJobs is shared with the worker and is
            // read only under RecordingMutex.
            ASSERT_TRUE(deck_test::WaitUntil([&] {
                std::lock_guard<std::mutex> Lock(Video.RecordingMutex);
                return Video.EncodeJobs.empty();
            }));
        }
        av_frame_free(&Chunk);
        av_frame_free(&F);
        Video.Stop();
        EXPECT_EQ(Video.GetRecordingStatus().LastError, "");
        Video.Destroy();

        const std::string File = Recording(NumberedFileName("videorecord", Index++, ".mkv"));
        const std::vector<Packet> Pictures = Packets(File, "video"), Sound = Packets(File, "audio");
        ASSERT_EQ(Pictures.size(), 100u);
        for (std::size_t I = 1; I < Pictures.size(); ++I)
            ASSERT_GT(Pictures[I].Pts, Pictures[I - 1].Pts) << I;
        // Times from the first picture: the muxer shifts the file by the Opus delay.
        const double Zero = Pictures.front().Pts;
        EXPECT_NEAR(Pictures.back().Pts - Zero, C.LastPictureSec, 0.002);
        ASSERT_GT(Sound.size(), 100u);
        // Counts the places where a packet starts more than 2 ms away from the end of the one
        // before, whether by a hole or an overlap. The tolerance covers Matroska times being
        // rounded to whole milliseconds.
        int Gaps = 0;
        for (std::size_t I = 1; I < Sound.size(); ++I)
            Gaps += std::abs(Sound[I].Pts - (Sound[I - 1].Pts + Sound[I - 1].Duration)) > 0.002;
        // Backward: one run of samples. Ahead: one jump, which the pictures made too.
        EXPECT_EQ(Gaps, C.JumpUs < 0 ? 0 : 1);
        // The sound has to end where the last picture's 40 ms end: at 4.0 s going back, and at
        // 13.96 + 0.04 = 14.0 s going ahead.
        EXPECT_NEAR(Sound.back().Pts + Sound.back().Duration - Zero, C.JumpUs < 0 ? 4.0 : C.LastPictureSec + 0.04,
                    0.1);
    }
}

TEST_F(videorec_seek, ForwardSeekMovesTheSoundWithThePictures)
{
    const std::string Clip = Temp / "quads.mp4";
    // Fourteen seconds leave room for the second played first, the ten skipped and the one played
    // after the seek.
    ASSERT_TRUE(video_test::MakeQuadrants(Clip, 14.0));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    Video.Play();
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    PlayUntil(Video, 1000000);
    // The target is taken from the current clock, so the jump is ten seconds wherever playback
    // stands. It lands near 11 s and recording ends near 12 s; a recording that ignored the jump
    // would end near 2 s.
    Video.SeekValue = Video.GetAudioClockUs() + 10000000;
    Video.Seek();
    PlayUntil(Video, Video.SeekValue + 1000000);
    Video.Stop();
    EXPECT_EQ(Video.GetRecordingStatus().LastError, "");
    Video.Destroy();

    const std::string File = Recording("videorecord00000.mkv");
    const std::vector<Packet> Pictures = Packets(File, "video"), Sound = Packets(File, "audio");
    ASSERT_FALSE(Pictures.empty());
    ASSERT_FALSE(Sound.empty());
    // Both jump by the seek's length...
    EXPECT_GT(Pictures.back().Pts, 10.5);
    // ...and end together, not ten seconds apart, nor by the lead the decoder's threads give
    // the sound over the pictures.
    EXPECT_NEAR(Sound.back().Pts, Pictures.back().Pts, 0.1);
    EXPECT_TRUE(VideorecHasCues(File));
}

TEST_F(videorec_seek, PicturesOnOneTickGetConsecutiveTimes)
{
    const std::string Clip = Temp / "clip.mp4";
    ASSERT_TRUE(MakeClip(Clip, "64x48", "25", 2.0, false));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    // Playing as far as the recorder can tell; the test queues the pictures itself.
    Video.bPlaying = true;
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    // 25 fps: 40010 µs rounds to tick 1, which 40000 already took; 80000 then follows tick 2.
    AVFrame* F = Picture(64, 48);
    for (const std::int64_t PtsUs : {0, 40000, 40010, 80000, 200000})
        ASSERT_TRUE(Video.QueueRecordingFrameRef(F, PtsUs));
    // The test lets go of its frame while jobs may still be waiting, so the queued jobs have to
    // hold references of their own.
    av_frame_free(&F);
    Video.Stop();
    EXPECT_EQ(Video.GetRecordingStatus().EncodedFrames, 5u);
    Video.Destroy();

    const std::vector<Packet> Pictures = Packets(Recording("videorecord00000.mkv"), "video");
    ASSERT_EQ(Pictures.size(), 5u);
    // 40010 and 80000 are each pushed one tick on, to 0.08 and 0.12. 200000 is tick 5, which is
    // free, so the shift ends there and the picture gets its own time of 0.2.
    const double Expected[] = {0.0, 0.04, 0.08, 0.12, 0.2};
    for (std::size_t I = 0; I < Pictures.size(); ++I)
        EXPECT_NEAR(Pictures[I].Pts, Expected[I], 0.0015) << I;
}

// ---- Queue ----

TEST_F(videorec_queue, AFullQueueRefusesNewFramesAndKeepsItsOrder)
{
    const std::string Clip = Temp / "clip.mp4";
    ASSERT_TRUE(MakeClip(Clip, "64x48", "25", 2.0, true));
    GLVideo Video;
    ASSERT_TRUE(Open(Video, Clip));
    Video.bPlaying = true;
    std::string Error;
    ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
    // With the worker held, jobs stay in the queue, so the test can fill it to an exact depth and
    // see EncodedFrames remain 0. A running worker would empty it at its own pace.
    GLVideoRecorderInternal::HoldRecordingWorker(Video, true);

    AVFrame* F = Picture(64, 48);
    AVFrame* Chunk = rec_test::ToneChunk(AV_SAMPLE_FMT_FLTP, 44100, 2, 1024, 0);
    // Fifteen pictures and the one audio chunk after them make sixteen jobs, which is
    // MaxEncodeQueueDepth.
    for (int I = 0; I < 15; ++I)
        ASSERT_TRUE(Video.QueueRecordingFrameRef(F, I * 40000)) << I;
    ASSERT_TRUE(Video.QueueRecordingAudioFrameRef(Chunk, 0));
    // Sixteen jobs wait: a picture is refused and counted, an audio frame refused uncounted.
    EXPECT_FALSE(Video.QueueRecordingFrameRef(F, 600000));
    EXPECT_FALSE(Video.QueueRecordingAudioFrameRef(Chunk, 23220));
    Status Held = Video.GetRecordingStatus();
    EXPECT_EQ(Held.CapturedFrames, 15u);
    EXPECT_EQ(Held.DroppedFrames, 1u);
    EXPECT_EQ(Held.EncodedFrames, 0u);
    {
        // The last job is still the audio chunk and the first still a picture, so the refused
        // frames neither pushed out an older job nor were appended.
        std::lock_guard<std::mutex> Lock(Video.RecordingMutex);
        ASSERT_EQ(Video.EncodeJobs.size(), GLVideo::MaxEncodeQueueDepth);
        EXPECT_EQ(Video.EncodeJobs.back().JobKind, GLVideo::EncodeJob::Audio);
        EXPECT_EQ(Video.EncodeJobs.front().JobKind, GLVideo::EncodeJob::Video);
    }
    av_frame_free(&Chunk);
    av_frame_free(&F);

    // The stop drains the held queue, then finishes the file.
    Status Out;
    // The test never lifts the hold itself, yet this call has to get all fifteen waiting pictures
    // encoded.
    EXPECT_TRUE(Video.StopRecording(&Out, &Error, false)) << Error;
    EXPECT_EQ(Out.EncodedFrames, 15u);
    EXPECT_EQ(Out.DroppedFrames, 1u);
    // The test set this flag by hand and makes no Stop call, so it also clears the flag before
    // Destroy.
    Video.bPlaying = false;
    Video.Destroy();
    const std::string File = Recording("videorecord00000.mkv");
    // The sixteenth picture, refused above, must not turn up in the file.
    EXPECT_EQ(Packets(File, "video").size(), 15u);
    EXPECT_FALSE(Packets(File, "audio").empty());
    EXPECT_TRUE(VideorecHasCues(File));
}

TEST_F(videorec_queue, DecodeThreadWorkerAndStopMeetWhileStatusIsRead)
{
    const std::string Clip = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Clip, 4.0));
    std::string Error;
    {
        GLVideo Video;
        ASSERT_TRUE(Open(Video, Clip));
        Video.Play();
        ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
        std::atomic<bool> bDone{false};
        // The thread captures Video and bDone by reference, so it has to be joined before either
        // goes out of scope. Keep ASSERT macros out of the stretch up to the join: their early
        // return would destroy a joinable std::thread, which terminates the program.
        std::thread Reader([&] {
            while (!bDone)
                (void)Video.GetRecordingStatus();
        });
        PlayUntil(Video, 1000000);
        Video.Stop();
        // The flag is set only after Stop has returned, so status reads overlap the whole stop,
        // including the finishing of the file.
        bDone = true;
        Reader.join();
        EXPECT_FALSE(Video.IsRecording());
        // A second recording, ended by releasing the player.
        Video.Play();
        ASSERT_TRUE(Video.StartRecording(nullptr, &Error)) << Error;
        PlayUntil(Video, 500000);
        // There is no Stop before this call, so Destroy itself has to finish the running
        // recording; the cues of file 00001 are checked below.
        Video.Destroy();
    }
    EXPECT_TRUE(VideorecHasCues(Recording("videorecord00000.mkv")));
    EXPECT_TRUE(VideorecHasCues(Recording("videorecord00001.mkv")));
}
