// The encoder core's failures, word for word for both recorders, and the inputs it must
// survive: chunks that change layout or rate, pictures of the wrong size or too short.
#include "rec_encoder_rig.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace rec_test {

// Either recorder's session behind one face, so one table covers both columns.
struct EitherRig
{
    bool bSource;
    // Members are destroyed in reverse order, so both recorders go before the directory that holds
    // their file. Path is built from Dir and has to follow it.
    tarvik_test::TempDir Dir{"rec-encoder-either"};
    std::string Path = Dir / "out.mkv";
    FrameRecorder Screen;
    std::unique_ptr<PlayerWithAudio> Player;
    std::string Error;

    // Sound is chosen in opposite ways: the player always gets a decoder and loses its stream
    // index when sound is unwanted, while the screen recorder starts without sound and is given
    // the deck's input.
    EitherRig(bool bSourceRecorder, bool bAudio) : bSource(bSourceRecorder)
    {
        if (bSource) {
            Player = std::make_unique<PlayerWithAudio>();
            if (!bAudio)
                Player->Video.audioStreamIndex = -1;
        } else if (bAudio) {
            DescribeDeck(Screen);
        }
    }
    const char* Name() const { return bSource ? "source recorder" : "screen recorder"; }
    bool Open(const std::string& SavePath, int W, int H, double Fps)
    {
        if (bSource)
            return Player->Video.InitRecordingSession(SavePath, W, H, Fps, &Error);
        return Screen.InitEncoderSession(SavePath, W, H, Fps, &Error);
    }
    bool Open(int W = 64, int H = 48, double Fps = 25.0) { return Open(Path, W, H, Fps); }
    // Null while no session is open. Finish leaves the session in place and Destroy ends it, so
    // the tests read its counters between the two.
    rec::Session* S() { return bSource ? static_cast<rec::Session*>(Player->Video.pRecordingSession) : Screen.Session; }
    // An RGBA picture: the screen recorder's job as given, the source recorder's as a frame.
    bool Picture(const std::vector<std::uint8_t>& Pixels, int W, int H, std::int64_t Index)
    {
        if (!bSource) {
            FrameRecorder::EncodeJob Job;
            Job.Pixels = Pixels;
            Job.WidthPx = W;
            Job.HeightPx = H;
            Job.VideoPts = Index;
            return Screen.EncodeFrameJob(Job, &Error);
        }
        AVFrame* F = av_frame_alloc();
        F->format = AV_PIX_FMT_RGBA;
        F->width = W;
        F->height = H;
        av_frame_get_buffer(F, 0);
        // Copied row by row because FFmpeg may pad its rows: at width 321 a row has 1284 bytes of
        // pixels, and linesize can be larger, so one copy of the whole picture would shear it.
        for (int Y = 0; Y < H; ++Y)
            std::memcpy(F->data[0] + Y * F->linesize[0], Pixels.data() + std::size_t(Y) * W * 4, std::size_t(W) * 4);
        // The source recorder takes microseconds where the screen recorder takes a picture index.
        // 40000 is the spacing at 25 fps, and it stays the same when the session was opened at
        // another rate.
        GLVideo::EncodeJob Job{GLVideo::EncodeJob::Video, F, Index * 40000};
        const bool bEncoded = Player->Video.EncodeFrameJob(Job, &Error);
        av_frame_free(&F);
        return bEncoded;
    }
    // Chunk is freed afterwards.
    bool Audio(AVFrame* Chunk, std::int64_t PtsUs)
    {
        bool bEncoded = false;
        if (bSource) {
            GLVideo::EncodeJob Job{GLVideo::EncodeJob::Audio, Chunk, PtsUs};
            bEncoded = Player->Video.EncodeFrameJob(Job, &Error);
        } else {
            FrameRecorder::EncodeJob Job;
            Job.JobKind = FrameRecorder::EncodeJob::Audio;
            Job.AudioFrameRef = Chunk;
            Job.PtsUs = PtsUs;
            bEncoded = Screen.EncodeFrameJob(Job, &Error);
        }
        // Freed whether or not the job succeeded, so a chunk can be made in the call itself. A
        // caller that still needs its sample count has to read that first.
        av_frame_free(&Chunk);
        return bEncoded;
    }
    bool Finish() { return bSource ? Player->Video.FinishRecordingSession() : Screen.FinishEncoderSession(); }
    // Finish takes no error string: its failure text is read from the recorder, apart from Error,
    // which Open and the jobs fill.
    std::string LastError() const { return bSource ? Player->Video.RecordingLastError : Screen.LastError; }
    void Destroy()
    {
        if (bSource)
            Player->Video.DestroyRecordingSession();
        else
            Screen.DestroyEncoderSession();
    }
};

// Bytes that x264 cannot compress much, from a small generator.
inline std::vector<std::uint8_t> NoisePicture(int W, int H, std::uint32_t& Seed)
{
    std::vector<std::uint8_t> Pixels(std::size_t(W) * H * 4);
    for (std::uint8_t& B : Pixels) {
        // Seed belongs to the caller, so successive pictures continue the sequence instead of
        // repeating. The top byte is used because the low bits of such a generator repeat after
        // short cycles.
        Seed = Seed * 1664525u + 1013904223u;
        B = std::uint8_t(Seed >> 24);
    }
    return Pixels;
}

} // namespace rec_test

using namespace rec_test;

TEST(rec_encoder_messages, ADirectoryAsSavePathCannotBeOpened)
{
    const std::string Text = FFErrorString(AVERROR(EISDIR));
    for (const bool bSource : {false, true}) {
        EitherRig Rig(bSource, true);
        EXPECT_FALSE(Rig.Open(Rig.Dir.Path(), 64, 48, 25.0)) << Rig.Name();
        EXPECT_EQ(Rig.Error, (bSource ? "Could not open video recording output file: " : "Could not open output file: ") +
                                 Text);
        EXPECT_EQ(Rig.S(), nullptr) << "a failed set-up destroys its session";
    }
}

TEST(rec_encoder_messages, MissingEncodersNameTheirKind)
{
    struct Case
    {
        bool bSource, bHideVideo, bHideAudio;
        const char* Expected;
    } Cases[] = {
        {false, true, false, "No supported video encoder found"},
        {false, false, true, "No supported audio encoder found"},
        {true, true, false, "No supported video recorder encoder found"},
        {true, false, true, "No supported audio recorder encoder found"},
    };
    for (const Case& C : Cases) {
        // Declared before the rig, so the rig is gone before the encoders return. The constructor
        // sets both flags, so no row inherits those of the row before.
        HiddenEncoders Hidden(C.bHideVideo, C.bHideAudio);
        EitherRig Rig(C.bSource, true);
        EXPECT_FALSE(Rig.Open()) << C.Expected;
        EXPECT_EQ(Rig.Error, C.Expected);
        EXPECT_EQ(Rig.S(), nullptr);
    }
}

TEST(rec_encoder_messages, JobsWithoutASession)
{
    FrameRecorder Screen;
    std::string Error;
    FrameRecorder::EncodeJob Picture;
    // The buffer is exactly as long as the size asks for, so the picture itself gives no reason
    // for a refusal.
    Picture.Pixels.assign(64 * 48 * 4, 0);
    Picture.WidthPx = 64;
    Picture.HeightPx = 48;
    EXPECT_FALSE(Screen.EncodeFrameJob(Picture, &Error));
    EXPECT_EQ(Error, "Recorder session is not initialized");
    FrameRecorder::EncodeJob Audio;
    Audio.JobKind = FrameRecorder::EncodeJob::Audio;
    Error.clear();
    EXPECT_FALSE(Screen.EncodeFrameJob(Audio, &Error));
    EXPECT_EQ(Error, "Recorder session is not initialized");
    EXPECT_FALSE(Screen.DrainPackets(&Error));
    EXPECT_EQ(Error, "Recorder packet drain without an active session");
    // Flushing and finishing without a session succeed, as there is nothing to write, whereas the
    // drain above is an error.
    EXPECT_TRUE(Screen.FlushPendingAudio(&Error, true));
    EXPECT_TRUE(Screen.FinishEncoderSession());
    EXPECT_FALSE(Screen.EncodeFrameJob(Picture, nullptr)) << "no error text wanted";

    GLVideo Video;
    // An allocated frame, though an empty one: a null frame is refused with the same text, and the
    // test could not tell which condition was met.
    AVFrame* Frame = av_frame_alloc();
    for (const GLVideo::EncodeJob::Kind Kind : {GLVideo::EncodeJob::Video, GLVideo::EncodeJob::Audio}) {
        Error.clear();
        EXPECT_FALSE(Video.EncodeFrameJob(GLVideo::EncodeJob{Kind, Frame, 0}, &Error));
        EXPECT_EQ(Error, "Video recorder session is not initialized");
    }
    av_frame_free(&Frame);
    EXPECT_FALSE(Video.DrainRecordingPackets(&Error));
    EXPECT_EQ(Error, "Video recorder packet drain without an active session");
    EXPECT_TRUE(Video.FinishRecordingSession());

    // With a session, a source job without its frame is refused too, while the screen
    // recorder drops an audio job without one.
    EitherRig Source(true, true), ScreenRig(false, true);
    ASSERT_TRUE(Source.Open()) << Source.Error;
    ASSERT_TRUE(ScreenRig.Open()) << ScreenRig.Error;
    EXPECT_FALSE(Source.Player->Video.EncodeFrameJob(GLVideo::EncodeJob{GLVideo::EncodeJob::Audio, nullptr, 0}, &Error));
    EXPECT_EQ(Error, "Video recorder session is not initialized");
    EXPECT_TRUE(ScreenRig.Screen.EncodeFrameJob(Audio, &Error));
}

namespace {

// In a child: pictures of noise and audio under a 64 KiB file-size limit until a job fails.
void EncodeUntilTheLimit(bool bSource)
{
    EitherRig Rig(bSource, true);
    // Past the limit the kernel sends SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead, and the job can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit{};
    getrlimit(RLIMIT_FSIZE, &Limit);
    Limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &Limit);
    // At 1 fps every second picture is a key frame, which closes the cluster the muxer holds
    // in memory, so the limit is met at once.
    if (!Rig.Open(320, 240, 1.0)) {
        std::fprintf(stderr, "no session: %s\n", Rig.Error.c_str());
        // The exit codes tell the outcomes apart: 0 is the expected failure, 1 no session, 2 a
        // failure with another text, 3 no failure in 400 jobs. _Exit skips destructors, so the
        // session is not torn down under the limit.
        std::_Exit(1);
    }
    std::uint32_t Seed = 1;
    for (int I = 0; I < 400; ++I) {
        const bool bEncoded = I % 2 ? Rig.Audio(ToneChunk(AV_SAMPLE_FMT_FLT, 48000, 2, 1920, I * 960), I * 20000)
                                    : Rig.Picture(NoisePicture(320, 240, Seed), 320, 240, I / 2);
        if (!bEncoded) {
            // rfind from position 0 is a prefix test. Either stream may be the one that meets the
            // limit, and the system's own error text after the prefix is left open.
            const bool bExpected = Rig.Error.rfind("Video recorder MKV write failed: ", 0) == 0 ||
                                   Rig.Error.rfind("Audio recorder MKV write failed: ", 0) == 0;
            std::fprintf(stderr, "%s: %s\n", bExpected ? "write failed as expected" : "wrong failure",
                         Rig.Error.c_str());
            std::_Exit(bExpected ? 0 : 2);
        }
    }
    std::fprintf(stderr, "no failure\n");
    std::_Exit(3);
}

} // namespace

TEST(rec_encoder_messages, AWriteLimitFailsTheJob)
{
    // Each recorder runs in its own child process, so the lowered limit and the ignored signal do
    // not reach the other tests. The pattern is matched against what the child prints to stderr.
    for (const bool bSource : {false, true})
        EXPECT_EXIT(EncodeUntilTheLimit(bSource), ::testing::ExitedWithCode(0), "write failed as expected: ")
            << (bSource ? "source recorder" : "screen recorder");
}

TEST(rec_encoder_safety, DecodedChunksThatDropFromStereoToMono)
{
    tarvik_test::TempDir Dir{"rec-encoder-mp3"};
    // cat stereo.mp3 mono.mp3: the decoder switches from 2 channels to 1 mid-stream.
    for (const char* Channels : {"2", "1"})
        ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-ac",
                                           Channels, "-c:a", "libmp3lame", "-frames:a", "40", "-write_xing", "0",
                                           "-id3v2_version", "0", Dir / (std::string("ch") + Channels + ".mp3")}));
    tarvik_test::WriteFile(Dir / "both.mp3",
                           tarvik_test::ReadFile(Dir / "ch2.mp3") + tarvik_test::ReadFile(Dir / "ch1.mp3"));
    for (const bool bSource : {false, true}) {
        // Decoded anew for each recorder, since Rig.Audio frees the chunks it is given.
        std::vector<AVFrame*> Chunks = DecodeAudioFrames(Dir / "both.mp3");
        int Stereo = 0, Mono = 0;
        std::int64_t Samples = 0;
        for (const AVFrame* C : Chunks) {
            (C->ch_layout.nb_channels == 2 ? Stereo : Mono) += C->ch_layout.nb_channels <= 2;
            Samples += C->nb_samples;
        }
        ASSERT_GE(Stereo, 38);
        ASSERT_GE(Mono, 38);
        ASSERT_EQ(Chunks.front()->ch_layout.nb_channels, 2);
        ASSERT_EQ(Chunks.back()->ch_layout.nb_channels, 1);

        EitherRig Rig(bSource, true);
        ASSERT_TRUE(Rig.Open()) << Rig.Error;
        std::int64_t At = 0;
        for (AVFrame* C : Chunks) {
            const int Count = C->nb_samples;
            // The time comes from the running sample count, not from a sum of rounded durations,
            // so rounding does not build up: a chunk of 1152 samples moves it on by 24000 us.
            EXPECT_TRUE(Rig.Audio(C, At * 1000000 / 48000)) << Rig.Name() << ": " << Rig.Error;
            At += Count;
        }
        ASSERT_TRUE(Rig.Picture(SplitPicture(64, 48, kRed, kRed), 64, 48, 0)) << Rig.Error;
        ASSERT_TRUE(Rig.Finish()) << Rig.LastError();
        // Every decoded sample reached the encoder, completed to a whole frame.
        EXPECT_GE(Rig.S()->AudioNextPts, Samples) << Rig.Name();
        // The margin is one Opus frame of 20 ms, 960 samples at 48 kHz, for the final padding,
        // plus 64 samples for the switch between layouts.
        EXPECT_LE(Rig.S()->AudioNextPts, Samples + 960 + 64) << Rig.Name();
        Rig.Destroy();
        EXPECT_EQ(StreamOfType(ProbeStreams(Rig.Path), "audio").value("codec_name", ""), "opus");
    }
}

TEST(rec_encoder_safety, ChunksAt44100After48000KeepTheirDuration)
{
    for (const bool bSource : {false, true}) {
        EitherRig Rig(bSource, true);
        ASSERT_TRUE(Rig.Open()) << Rig.Error;
        // One second at 48 kHz, then one at 44.1 kHz, in the player's planar float.
        std::int64_t Us = 0;
        for (const int Rate : {48000, 44100})
            for (int First = 0; First < Rate; First += 1000) {
                const int Count = std::min(1000, Rate - First);
                ASSERT_TRUE(Rig.Audio(ToneChunk(AV_SAMPLE_FMT_FLTP, Rate, 2, Count, First), Us)) << Rig.Error;
                // Rounded down for each chunk: 1000 samples are 20833 us at 48 kHz and 22675 us at
                // 44.1 kHz. The times end 49 us short of two seconds, under three samples, well
                // inside the tolerance of 64.
                Us += std::int64_t(Count) * 1000000 / Rate;
            }
        ASSERT_TRUE(Rig.Finish()) << Rig.LastError();
        // Two seconds of encoder samples, not 48000 + 44100.
        EXPECT_GE(Rig.S()->AudioNextPts, 96000 - 64) << Rig.Name();
        EXPECT_LE(Rig.S()->AudioNextPts, 96000 + 960) << Rig.Name();
        // The session's input description has followed the chunks. Had it stayed at 48000, the
        // second part would count as 44100 samples and the total would be near 92100.
        EXPECT_EQ(Rig.S()->AudioIn.SampleRate, 44100);
    }
}

TEST(rec_encoder_safety, PicturesBelowOnePixelOrShorterThanTheirSizeAreRefused)
{
    // A full picture is 64 * 48 * 4 = 12288 bytes. Two negative sides multiply to the same number,
    // so the sides themselves have to be checked, not just their product. 1 << 30 squared is 2^60,
    // whose low 32 bits are zero: a size computed in 32 bits would come out as 0, and 64 bytes
    // would seem plenty.
    struct Case
    {
        const char* What;
        int W, H;
        std::size_t Bytes;
    } Cases[] = {
        {"no width", 0, 48, 64 * 48 * 4},
        {"no height", 64, 0, 64 * 48 * 4},
        {"negative size", -64, -48, 64 * 48 * 4},
        {"one byte short", 64, 48, 64 * 48 * 4 - 1},
        {"a row short", 64, 48, 64 * 47 * 4},
        {"empty", 64, 48, 0},
        {"a size whose bytes overflow", 1 << 30, 1 << 30, 64},
    };
    EitherRig Rig(false, false);
    ASSERT_TRUE(Rig.Open()) << Rig.Error;
    for (const Case& C : Cases) {
        FrameRecorder::EncodeJob Job;
        Job.Pixels.assign(C.Bytes, 0x7f);
        Job.WidthPx = C.W;
        Job.HeightPx = C.H;
        Rig.Error.clear();
        EXPECT_FALSE(Rig.Screen.EncodeFrameJob(Job, &Rig.Error)) << C.What;
        EXPECT_EQ(Rig.Error, "Recorder frame size does not match the recording") << C.What;
    }
    // The session goes on with pictures of the right length.
    EXPECT_TRUE(Rig.Picture(SplitPicture(64, 48, kRed, kRed), 64, 48, 0)) << Rig.Error;

    // A decoded picture without a size.
    EitherRig Source(true, false);
    ASSERT_TRUE(Source.Open()) << Source.Error;
    // A new frame has sides of 0 and no pixel buffers, so the refusal has to come before a plane
    // is read.
    AVFrame* Empty = av_frame_alloc();
    Empty->format = AV_PIX_FMT_YUV420P;
    EXPECT_FALSE(Source.Player->Video.EncodeFrameJob(GLVideo::EncodeJob{GLVideo::EncodeJob::Video, Empty, 0},
                                                     &Source.Error));
    EXPECT_EQ(Source.Error, "Recorder frame size does not match the recording");
    av_frame_free(&Empty);
}

TEST(rec_encoder_safety, PicturesOfAnotherSizeAreScaledIntoTheRecording)
{
    for (const bool bSource : {false, true}) {
        EitherRig Rig(bSource, false);
        ASSERT_TRUE(Rig.Open(320, 240, 25.0)) << Rig.Error;
        // Ten pictures at the recording's size, ten smaller, ten larger, ten odd.
        struct Step
        {
            // 640x400 is wider in shape than the 4:3 recording, so fitting it with bars would
            // leave row 4 black and fail the corner check. 321x241 has odd sides, which a
            // recording itself cannot have.
            int W, H;
            Colour Top;
        } Steps[] = {{320, 240, kRed}, {160, 120, kGreen}, {640, 400, kBlue}, {321, 241, kWhite}};
        int Index = 0;
        for (const Step& S : Steps)
            for (int I = 0; I < 10; ++I, ++Index)
                ASSERT_TRUE(Rig.Picture(SplitPicture(S.W, S.H, S.Top, kBlack), S.W, S.H, Index))
                    << Rig.Name() << " " << S.W << "x" << S.H << ": " << Rig.Error;
        ASSERT_TRUE(Rig.Finish()) << Rig.LastError();
        Rig.Destroy();
        for (int Part = 0; Part < 4; ++Part) {
            // Pictures 5, 15, 25 and 35 lie in the middle of their ten, away from the changes of
            // size.
            const std::vector<std::uint8_t> Rgb = DecodePicture(Rig.Path, Part * 10 + 5, Rig.Dir.Path());
            ASSERT_EQ(Rgb.size(), 320u * 240u * 3u) << Rig.Name();
            // The whole picture, scaled: its top colour at the top corners, black at the bottom.
            EXPECT_TRUE(Near(Rgb, 320, 4, 4, Steps[Part].Top)) << Rig.Name() << " part " << Part;
            // The colours meet at row 120, so row 100 still shows the top one. Column 315 would
            // lie outside a 160x120 picture that was copied without scaling.
            EXPECT_TRUE(Near(Rgb, 320, 315, 100, Steps[Part].Top)) << Rig.Name() << " part " << Part;
            EXPECT_TRUE(Near(Rgb, 320, 315, 235, kBlack)) << Rig.Name() << " part " << Part;
        }
    }
}
