// Recorder sessions writing real Matroska files, read back with ffprobe, mkvinfo and ffmpeg.
#include "rec_encoder_rig.h"

namespace rec_test {

// A screen recorder's session on Dir/"capture.mkv", fed job by job as its worker would.
struct ScreenRig
{
    // Declared before Recorder because members are destroyed in reverse order: the recorder goes
    // first, while its directory still exists. Path is also built from Dir, so it must come after
    // it.
    tarvik_test::TempDir Dir{"rec-encoder"};
    FrameRecorder Recorder;
    std::string Path = Dir / "capture.mkv";
    // Shared by every call of the rig and not cleared between them, so its text means something
    // only after a call that returned false.
    std::string Error;

    // An audio input has to be described to Recorder before this call. Without one the session
    // opens with video only and AudioCodecContext stays null.
    bool Open(int WidthPx, int HeightPx, double Fps)
    {
        return Recorder.InitEncoderSession(Path, WidthPx, HeightPx, Fps, &Error);
    }
    // VideoPts is a picture number, not a time: the tests count 0, 1, 2 and so on in ticks of the
    // encoder's time base. Audio jobs carry microseconds instead.
    bool Picture(std::vector<std::uint8_t> Pixels, int WidthPx, int HeightPx, std::int64_t VideoPts)
    {
        FrameRecorder::EncodeJob Job;
        Job.JobKind = FrameRecorder::EncodeJob::Video;
        Job.Pixels = std::move(Pixels);
        Job.WidthPx = WidthPx;
        Job.HeightPx = HeightPx;
        Job.VideoPts = VideoPts;
        return Recorder.EncodeFrameJob(Job, &Error);
    }
    // The job owns Chunk; it is freed afterwards, whatever the result.
    bool Audio(AVFrame* Chunk, std::int64_t PtsUs)
    {
        FrameRecorder::EncodeJob Job;
        Job.JobKind = FrameRecorder::EncodeJob::Audio;
        Job.AudioFrameRef = Chunk;
        Job.PtsUs = PtsUs;
        const bool bEncoded = Recorder.EncodeFrameJob(Job, &Error);
        // Goes through the job's own pointer, which av_frame_free also sets to null; a pointer
        // that is already null is accepted.
        av_frame_free(&Job.AudioFrameRef);
        return bEncoded;
    }
    // Usable from a successful Open until DestroyEncoderSession. Finishing leaves the session in
    // place, so tests read its final counters between the two calls.
    rec::Session& S() { return *Recorder.Session; }
};

// The order matters to the checks on decoded pictures: picture 45 takes entry 45 % 4 = 1, green.
inline constexpr Colour kPalette[4] = {kRed, kGreen, kBlue, kWhite};

} // namespace rec_test

using namespace rec_test;

TEST(rec_encoder_session, ColoursAndToneAt2997GiveAPlayableFile)
{
    ScreenRig Rig;
    DescribeDeck(Rig.Recorder);
    // Both sides are odd on purpose. yuv420p halves the colour planes in each direction, so the
    // encoded size drops to the even 320 x 240.
    ASSERT_TRUE(Rig.Open(321, 241, 29.97)) << Rig.Error;
    EXPECT_EQ(Rig.Recorder.EncodeWidthPx, 320);
    EXPECT_EQ(Rig.Recorder.EncodeHeightPx, 240);

    // 90 pictures, each a colour of the palette over black, and the tone in chunks of 1024
    // samples up to each picture's time.
    std::int64_t Samples = 0;
    for (int I = 0; I < 90; ++I) {
        // The end of picture I, counted in samples. One picture lasts 48000 * 100 / 2997 = 1601.6
        // samples, so picture 0 gives 1602 and two chunks (2048 samples) are sent before it.
        // Computing from I + 1 each time keeps rounding from adding up.
        const std::int64_t Until = std::int64_t(std::llround((I + 1) * 48000.0 * 100.0 / 2997.0));
        while (Samples < Until) {
            // The time of the chunk's first sample, in whole microseconds: 1024 samples give
            // 21333. It is derived from the running total, so the cut-off fractions do not
            // accumulate.
            ASSERT_TRUE(Rig.Audio(ToneChunk(AV_SAMPLE_FMT_FLT, 48000, 2, 1024, Samples), Samples * 1000000 / 48000))
                << Rig.Error;
            Samples += 1024;
        }
        ASSERT_TRUE(Rig.Picture(SplitPicture(321, 241, kPalette[I % 4], kBlack), 321, 241, I)) << Rig.Error;
    }
    ASSERT_TRUE(Rig.Recorder.FinishEncoderSession()) << Rig.Recorder.LastError;
    EXPECT_TRUE(Rig.S().bTrailerWritten);
    EXPECT_FALSE(Rig.Recorder.bWorkerFailed);
    // Taken while the session still exists, for comparison with the packets counted once the file
    // is closed.
    const std::uint64_t Encoded = Rig.Recorder.EncodedFrames;
    Rig.Recorder.DestroyEncoderSession();

    const nlohmann::json Streams = ProbeStreams(Rig.Path);
    ASSERT_EQ(Streams.size(), 2u) << Streams.dump();
    const nlohmann::json Video = StreamOfType(Streams, "video");
    const nlohmann::json Audio = StreamOfType(Streams, "audio");
    EXPECT_EQ(Video.value("codec_name", ""), "h264");
    EXPECT_EQ(Video.value("pix_fmt", ""), "yuv420p");
    EXPECT_EQ(Video.value("width", 0), 320);
    EXPECT_EQ(Video.value("height", 0), 240);
    EXPECT_EQ(Video.value("r_frame_rate", ""), "2997/100");
    // The default of -1 makes a missing field fail; a default of 0 would pass unnoticed.
    EXPECT_EQ(Video.value("has_b_frames", -1), 0);
    EXPECT_EQ(PacketCount(Video), 90);
    EXPECT_EQ(std::uint64_t(PacketCount(Video)), Encoded);
    EXPECT_EQ(Audio.value("codec_name", ""), "opus");
    EXPECT_EQ(Audio.value("sample_rate", ""), "48000");
    EXPECT_EQ(Audio.value("channels", 0), 2);

    // crf 18 makes x264 ignore the bit rate, so its own record of the settings is checked.
    const std::string Options = X264Options(Rig.Path);
    // The spaces at both ends force whole settings to match: " keyint=60 " is not found in
    // "keyint=600".
    for (const char* Wanted : {" keyint=60 ", " bframes=0 ", " rc=crf ", " crf=18.0 "})
        EXPECT_NE(Options.find(Wanted), std::string::npos) << Wanted << " in" << Options;

    // Picture 45 is green over black: its own colour, top row first.
    const std::vector<std::uint8_t> Rgb = DecodePicture(Rig.Path, 45, Rig.Dir.Path());
    ASSERT_EQ(Rgb.size(), 320u * 240u * 3u);
    // The arguments after the width are column and row. Rows 10 and 100 lie in the upper half of
    // the 240 and row 230 in the lower, so a picture stored upside down fails.
    EXPECT_TRUE(Near(Rgb, 320, 160, 10, kGreen));
    EXPECT_TRUE(Near(Rgb, 320, 10, 100, kGreen));
    EXPECT_TRUE(Near(Rgb, 320, 160, 230, kBlack));
}

TEST(rec_encoder_session, EncodedSizeRateAndKeyFramesOfAnOpenedSession)
{
    // Input size and rate, then what the encoder must be given. Sizes round down to even but not
    // below 2, so 1921 becomes 1920 and 1 becomes 2. Key frames come about two seconds apart at
    // 29.97 (59.94, rounded to 60). Rates of 0.5 and 0 both end at a time base of one second and
    // an interval of 1.
    struct Case
    {
        int W, H;
        double Fps;
        int EncW, EncH;
        AVRational TimeBase;
        int Gop;
    } Cases[] = {
        {1921, 1081, 29.97, 1920, 1080, {100, 2997}, 60},
        {1, 1, 0.5, 2, 2, {1, 1}, 1},
        {640, 2, 0.0, 640, 2, {1, 1}, 1},
    };
    for (const Case& C : Cases) {
        ScreenRig Rig;
        ASSERT_TRUE(Rig.Open(C.W, C.H, C.Fps)) << Rig.Error;
        EXPECT_EQ(Rig.Recorder.EncodeWidthPx, C.EncW);
        EXPECT_EQ(Rig.Recorder.EncodeHeightPx, C.EncH);
        EXPECT_EQ(Rig.S().CodecContext->width, C.EncW);
        EXPECT_EQ(Rig.S().CodecContext->height, C.EncH);
        // av_cmp_q compares values, not fields, so an unreduced 200/5994 would equal 100/2997 as
        // well.
        EXPECT_EQ(av_cmp_q(Rig.S().CodecContext->time_base, C.TimeBase), 0) << C.Fps;
        EXPECT_EQ(Rig.S().CodecContext->gop_size, C.Gop) << C.Fps;
        EXPECT_EQ(Rig.S().CodecContext->max_b_frames, 0);
        EXPECT_TRUE(Rig.S().bHeaderWritten);
        EXPECT_EQ(Rig.S().AudioCodecContext, nullptr);
    }
}

TEST(rec_encoder_session, CaptureAt44100IsResampledTo48000)
{
    ScreenRig Rig;
    DescribeCapture(Rig.Recorder, 0x8010, 44100, 2);
    ASSERT_TRUE(Rig.Open(64, 48, 25.0)) << Rig.Error;
    // Opus has no 44100 Hz mode, so the session has to pick a rate of its own and resample to it.
    EXPECT_EQ(Rig.S().AudioOutSampleRate, 48000);
    EXPECT_EQ(Rig.S().AudioOutSampleFormat, AV_SAMPLE_FMT_S16);
    // Two seconds of capture in chunks of 2048 frames, as the capture thread reads them.
    for (std::int64_t First = 0; First < 88200; First += 2048) {
        // 88200 is not a multiple of 2048: 43 full chunks make 88064 frames and the last one
        // carries the remaining 136.
        const int Count = int(std::min<std::int64_t>(2048, 88200 - First));
        ASSERT_TRUE(Rig.Audio(ToneChunk(AV_SAMPLE_FMT_S16, 44100, 2, Count, First), First * 1000000 / 44100))
            << Rig.Error;
    }
    // Fifty pictures at 25 per second cover the same two seconds as the audio, which has all been
    // sent by now.
    for (int I = 0; I < 50; ++I)
        ASSERT_TRUE(Rig.Picture(SplitPicture(64, 48, kBlue, kBlue), 64, 48, I)) << Rig.Error;
    ASSERT_TRUE(Rig.Recorder.FinishEncoderSession()) << Rig.Recorder.LastError;
    // Two seconds at 48 kHz, completed to whole 960-sample frames.
    EXPECT_GE(Rig.S().AudioNextPts, 96000);
    // 96000 samples are exactly 100 frames. One more is allowed for samples that the resampler
    // releases only when it is flushed.
    EXPECT_LE(Rig.S().AudioNextPts, 96000 + 960);
    Rig.Recorder.DestroyEncoderSession();

    const nlohmann::json Audio = StreamOfType(ProbeStreams(Rig.Path), "audio");
    EXPECT_EQ(Audio.value("codec_name", ""), "opus");
    EXPECT_EQ(Audio.value("sample_rate", ""), "48000");
    EXPECT_NEAR(PacketCount(Audio), 100, 1);
}

TEST(rec_encoder_session, WithoutAudioInputTheFileHasOneStreamAndNeedsNoAudioEncoder)
{
    // Must be in place before the session opens and lives to the end of the test, so a lookup of
    // an audio encoder at any step would come back empty.
    HiddenEncoders NoAudioEncoders(false, true);
    ScreenRig Rig;
    ASSERT_TRUE(Rig.Open(64, 48, 25.0)) << Rig.Error;
    EXPECT_EQ(Rig.S().AudioCodecContext, nullptr);
    for (int I = 0; I < 10; ++I)
        ASSERT_TRUE(Rig.Picture(SplitPicture(64, 48, kRed, kRed), 64, 48, I)) << Rig.Error;
    // An audio job without an audio encoder is dropped, not an error.
    EXPECT_TRUE(Rig.Audio(ToneChunk(AV_SAMPLE_FMT_FLT, 48000, 2, 1024, 0), 0)) << Rig.Error;
    ASSERT_TRUE(Rig.Recorder.FinishEncoderSession()) << Rig.Recorder.LastError;
    Rig.Recorder.DestroyEncoderSession();
    const nlohmann::json Streams = ProbeStreams(Rig.Path);
    ASSERT_EQ(Streams.size(), 1u) << Streams.dump();
    EXPECT_EQ(Streams[0].value("codec_type", ""), "video");
    EXPECT_EQ(PacketCount(Streams[0]), 10);
}

TEST(rec_encoder_session, TheLastAudioFrameIsCompletedWithSilence)
{
    ScreenRig Rig;
    DescribeDeck(Rig.Recorder);
    ASSERT_TRUE(Rig.Open(64, 48, 25.0)) << Rig.Error;
    // The sample counts below are built on this frame size, 20 ms at 48 kHz, so another size stops
    // the test here.
    ASSERT_EQ(Rig.S().AudioCodecContext->frame_size, 960);
    // 5 x 960 + 500 samples: five frames go to the encoder, 500 samples wait.
    ASSERT_TRUE(Rig.Audio(ToneChunk(AV_SAMPLE_FMT_FLT, 48000, 2, 5300, 0), 0)) << Rig.Error;
    ASSERT_TRUE(Rig.Picture(SplitPicture(64, 48, kRed, kRed), 64, 48, 0)) << Rig.Error;
    EXPECT_EQ(Rig.S().AudioNextPts, 4800);
    // The FIFO counts samples per channel, so stereo still gives 500 and not 1000.
    EXPECT_EQ(av_audio_fifo_size(Rig.S().AudioFifo), 500);
    ASSERT_TRUE(Rig.Recorder.FinishEncoderSession()) << Rig.Recorder.LastError;
    // Finishing adds 460 samples of silence to the 500 waiting, and the position moves on by one
    // whole frame to 5760.
    EXPECT_EQ(Rig.S().AudioNextPts, 4800 + 960);
    EXPECT_EQ(av_audio_fifo_size(Rig.S().AudioFifo), 0);
}

TEST(rec_encoder_session, AFinishedFileHasCuesAndADestroyedUnfinishedOneNone)
{
    // Kept outside the loop because each pass destroys its rig, and the recording's directory with
    // it.
    std::string Finished, Unfinished;
    for (const bool bFinish : {true, false}) {
        ScreenRig Rig;
        ASSERT_TRUE(Rig.Open(64, 48, 25.0)) << Rig.Error;
        for (int I = 0; I < 30; ++I)
            ASSERT_TRUE(Rig.Picture(SplitPicture(64, 48, kWhite, kBlue), 64, 48, I)) << Rig.Error;
        if (bFinish) {
            ASSERT_TRUE(Rig.Recorder.FinishEncoderSession()) << Rig.Recorder.LastError;
        }
        EXPECT_EQ(Rig.S().bTrailerWritten, bFinish);
        Rig.Recorder.DestroyEncoderSession();
        // --all: past the first cluster, where the cues follow.
        const std::string Info = Output({"mkvinfo", "--all", Rig.Path});
        // Even the unfinished file must be readable as Matroska; otherwise the missing cues below
        // would prove nothing.
        ASSERT_NE(Info.find("EBML head"), std::string::npos) << Info;
        (bFinish ? Finished : Unfinished) = Info;
    }
    // Cues are Matroska's seek index. They can be written only once the positions of the clusters
    // are known, so they come with the trailer.
    EXPECT_NE(Finished.find("+ Cues"), std::string::npos) << Finished;
    EXPECT_EQ(Unfinished.find("+ Cues"), std::string::npos) << Unfinished;
}

TEST(rec_encoder_session, SourceRecorderTimesPicturesAndAudioFromItsFirstJob)
{
    tarvik_test::TempDir Dir{"rec-encoder-source"};
    const std::string Path = Dir / "videorecord.mkv";
    PlayerWithAudio Player(48000, 2, AV_SAMPLE_FMT_FLTP);
    GLVideo& Video = Player.Video;
    std::string Error;
    ASSERT_TRUE(Video.InitRecordingSession(Path, 161, 121, 25.0, &Error)) << Error;
    // No first time is known yet, so the first job sets it. The last positions start at -1 so that
    // the first picture can take tick 0.
    Video.RecordingFirstPtsUs = AV_NOPTS_VALUE;
    Video.RecordingLastVideoPts = Video.RecordingLastAudioPts = -1;

    // Takes over Frame and frees it whether or not encoding succeeds, so callers can pass a newly
    // made frame and forget it.
    const auto Job = [&](GLVideo::EncodeJob::Kind Kind, AVFrame* Frame, std::int64_t PtsUs) {
        GLVideo::EncodeJob J;
        J.JobKind = Kind;
        J.FrameRef = Frame;
        J.PtsUs = PtsUs;
        const bool bEncoded = Video.EncodeFrameJob(J, &Error);
        av_frame_free(&J.FrameRef);
        return bEncoded;
    };
    const auto Picture = [](int W, int H, Colour C) {
        AVFrame* F = av_frame_alloc();
        F->format = AV_PIX_FMT_RGBA;
        F->width = W;
        F->height = H;
        // The format and size must be set before this call, which works out the buffer from them.
        av_frame_get_buffer(F, 0);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                // Rows are found through linesize, since alignment can make a row longer than W *
                // 4 bytes.
                std::uint8_t* P = F->data[0] + Y * F->linesize[0] + X * 4;
                P[0] = C.R, P[1] = C.G, P[2] = C.B, P[3] = 255;
            }
        return F;
    };
    // The first picture at 5 s of media time is time zero; a second one 10 µs later still
    // gets the next tick.
    ASSERT_TRUE(Job(GLVideo::EncodeJob::Video, Picture(161, 121, kRed), 5000000)) << Error;
    ASSERT_TRUE(Job(GLVideo::EncodeJob::Video, Picture(161, 121, kRed), 5000010)) << Error;
    EXPECT_EQ(Video.RecordingFirstPtsUs, 5000000);
    // At 25 pictures a second a tick is 40000 µs, so 10 µs falls on tick 0 again. That one is
    // taken, and the picture gets the last tick plus one.
    EXPECT_EQ(Video.RecordingLastVideoPts, 1);
    // Audio one second in starts one second into the file.
    for (int I = 0; I < 48; ++I)
        ASSERT_TRUE(Job(GLVideo::EncodeJob::Audio, ToneChunk(AV_SAMPLE_FMT_FLTP, 48000, 2, 1000, I * 1000),
                        6000000 + I * 1000000 / 48))
            << Error;
    // 48000 samples from 48000 on: fifty encoder frames.
    EXPECT_EQ(Video.RecordingLastAudioPts, 48000 + 49 * 960);
    // Pictures of another size and format are scaled into the encoded 160 x 120.
    for (int I = 2; I < 50; ++I)
        ASSERT_TRUE(Job(GLVideo::EncodeJob::Video, Picture(I < 25 ? 161 : 80, I < 25 ? 121 : 60, kGreen),
                        5000000 + I * 40000))
            << Error;
    ASSERT_TRUE(Video.FinishRecordingSession()) << Video.RecordingLastError;
    // Two pictures at the start and 48 in the loop. Picture 2 is 80000 µs in, which is tick 2, so
    // the pushed-on second picture displaces nothing.
    EXPECT_EQ(Video.RecordingEncodedFrames, 50u);
    Video.DestroyRecordingSession();

    const nlohmann::json Streams = ProbeStreams(Path);
    const nlohmann::json V = StreamOfType(Streams, "video"), A = StreamOfType(Streams, "audio");
    EXPECT_EQ(V.value("width", 0), 160);
    EXPECT_EQ(V.value("height", 0), 120);
    EXPECT_EQ(PacketCount(V), 50);
    EXPECT_EQ(A.value("codec_name", ""), "opus");
    // ffprobe gives the time as text. The default "-1" lets a missing value fail the comparison
    // instead of making std::stod throw.
    EXPECT_NEAR(std::stod(A.value("start_time", "-1")), 1.0, 0.03);
    const std::vector<std::uint8_t> Rgb = DecodePicture(Path, 40, Dir.Path());
    ASSERT_EQ(Rgb.size(), 160u * 120u * 3u);
    // Picture 40 came in at 80 x 60. Green near two opposite corners shows that it was enlarged to
    // the whole frame, without a border.
    EXPECT_TRUE(Near(Rgb, 160, 2, 2, kGreen));
    EXPECT_TRUE(Near(Rgb, 160, 157, 117, kGreen));
}
