// The bridge's codec side with Debian's FFmpeg: the opened H.264 context for each source size
// and rate, the x264 options, the Opus set-up and its sample-format rule, failed set-ups and
// their release, the remote decoder, a round trip of testsrc frames through the encoder into
// an Annex B file that ffprobe and the remote decoder read, and the transport seam's table.
#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "bridge_env.h"
#include "services/tool_runner.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

using namespace bridge_test;
namespace rules = RTC::BridgeRules;

namespace {

// The members are built in this order and destroyed in reverse, so the sandbox and the PipeWire
// block are in force for as long as this object holds the bridge.
struct CodecBridge
{
    rtc_test::Sandbox Box;
    video_test::NoPipeWire Silent;
    std::shared_ptr<RTC::RTCVideoBridge> Bridge = RTC::RTCVideoBridge::Create();
    RTC::RTCVideoBridge::RuntimeState& State() { return Access::Runtime(*Bridge); }
};

// Reads an option of the encoder itself, from priv_data, as text. av_opt_get allocates the string,
// so it is copied and then freed here. A failed lookup gives "<unset>", so that a comparison fails
// with a readable text instead of meeting a null pointer.
std::string CodecPrivateOption(AVCodecContext* Context, const char* Name)
{
    std::uint8_t* Value = nullptr;
    if (av_opt_get(Context->priv_data, Name, 0, &Value) < 0 || !Value)
        return "<unset>";
    std::string Text(reinterpret_cast<char*>(Value));
    av_free(Value);
    return Text;
}

// Raw BGRA frames of testsrc, Count of them at Width x Height, made once per process.
std::string CodecTestFrames(int Width, int Height, int Count)
{
    // One directory serves all calls, and the size and count in the file name keep different
    // requests apart, as in testsrc-320x240-30.raw.
    static tarvik_test::TempDir Dir("tarvik-bridge-codec");
    const std::string Path =
        Dir / ("testsrc-" + std::to_string(Width) + "x" + std::to_string(Height) + "-" + std::to_string(Count) + ".raw");
    // ffmpeg runs just for a file that is not there yet. A failed run is recorded but the path is
    // still returned, so the caller has to check what it reads.
    if (!std::filesystem::exists(Path)) {
        EXPECT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i",
                                          "testsrc=size=" + std::to_string(Width) + "x" + std::to_string(Height) +
                                              ":rate=5",
                                          "-frames:v", std::to_string(Count), "-pix_fmt", "bgra", "-f", "rawvideo",
                                          Path}));
    }
    return Path;
}

// The NAL unit types of an Annex B stream in order.
std::vector<int> CodecNalTypes(const std::vector<std::uint8_t>& Stream)
{
    std::vector<int> Types;
    // Looks for the start code 00 00 01; a four-byte 00 00 00 01 is found from its second zero.
    // The bound guarantees that the header byte after the code exists, and it is written as a sum
    // because Stream.size() - 3 would wrap for a very short stream.
    for (std::size_t I = 0; I + 3 < Stream.size(); ++I)
        if (Stream[I] == 0 && Stream[I + 1] == 0 && Stream[I + 2] == 1) {
            // The low five bits of the header byte are the type: 0x65 gives 5, an IDR slice, and
            // 0x67 gives 7, an SPS. The step of 2 and the loop's own step then move on to this
            // header byte.
            Types.push_back(Stream[I + 3] & 0x1F);
            I += 2;
        }
    return Types;
}

// ffprobe's key=value lines in order, with "[FRAME]" and "[STREAM]" section marks as keys.
std::vector<std::pair<std::string, std::string>> CodecProbe(const std::string& File)
{
    // RunCommand takes a cancel flag; this one stays false, so the probe runs to its end.
    const std::atomic<bool> Cancel{false};
    const CommandResult Result = RunCommand({"ffprobe", "-v", "error", "-f", "h264", "-show_streams", "-show_frames",
                                             "-of", "default", File},
                                            Cancel);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    std::vector<std::pair<std::string, std::string>> Lines;
    std::istringstream Stream(Result.Output);
    // A line is split at its first "=", so a value may hold further ones. Closing marks such as
    // "[/FRAME]" have no "=" and match neither opening mark, so they are dropped. Keys repeat for
    // each frame, which is why the result is a list and not a map.
    for (std::string Line; std::getline(Stream, Line);)
        if (const std::size_t Equal = Line.find('='); Equal != std::string::npos)
            Lines.emplace_back(Line.substr(0, Equal), Line.substr(Equal + 1));
        else if (Line == "[FRAME]" || Line == "[STREAM]")
            Lines.emplace_back(Line, "");
    return Lines;
}

} // namespace

TEST(codec, EncoderContextFollowsTheSourceSizeAndRate)
{
    struct Case
    {
        std::int32_t Width, Height;
        double Fps;
        int EncodedWidth, EncodedHeight;
        // The rate asked for, before x264 rounds it down to whole kilobits: 6209280 here is read
        // back from the opened context as 6209000.
        std::int64_t BitRate;
        int Gop;
        AVRational TimeBase;
        const char* Logged; // the "bridge.encoder" line, or null for none
    };
    // Sources are fitted into 1920x1080 with their shape kept, then cut to even sizes: 1921x1080
    // scales to 1920x1079.4 and ends as 1920x1078. Cutting 641x481 to 640x480 does not count as
    // downscaling, so it logs nothing. The bit rate is a tenth of a bit per encoded pixel, held
    // between 1500000 and 12000000: 1280 * 720 * 30 / 10 = 2764800, while 7680x4320 at 60 would
    // need 12441600 and is capped. The key-frame distance is two seconds of frames, so 29.97 gives
    // 60.
    const Case Cases[] = {
        {3840, 2160, 30, 1920, 1080, 6220800, 60, {1, 30}, "downscaling stream encode 3840x2160 -> 1920x1080"},
        {1280, 720, 30, 1280, 720, 2764800, 60, {1, 30}, nullptr},
        {641, 481, 30, 640, 480, 1500000, 60, {1, 30}, nullptr},
        {640, 360, 15, 640, 360, 1500000, 30, {1, 15}, nullptr},
        {1920, 1080, 30, 1920, 1080, 6220800, 60, {1, 30}, nullptr},
        {1921, 1080, 30, 1920, 1078, 6209280, 60, {1, 30}, "downscaling stream encode 1921x1080 -> 1920x1078"},
        {320, 240, 0.5, 320, 240, 1500000, 1, {1, 1}, nullptr},
        {320, 240, 29.97, 320, 240, 1500000, 60, {100, 2997}, nullptr},
        {7680, 4320, 60, 1920, 1080, 12000000, 120, {1, 60}, "downscaling stream encode 7680x4320 -> 1920x1080"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + "x" + std::to_string(C.Height) + "@" + std::to_string(C.Fps));
        // A new bridge and sandbox for each row, as the log check below compares the whole list of
        // lines and must not see those of the row before.
        CodecBridge B;
        std::string Error = "untouched";
        ASSERT_TRUE(Access::InitEncoder(*B.Bridge, C.Width, C.Height, C.Fps, AV_PIX_FMT_BGRA, &Error));
        EXPECT_EQ(Error, "untouched");
        // The same rule is asked directly, so a wrong number can be told from a right one that did
        // not reach the encoder, whose context is checked next.
        const rules::StreamEncodeSettings Settings = rules::StreamEncodeSettingsFor(C.Width, C.Height, C.Fps);
        EXPECT_EQ(Settings.Width, C.EncodedWidth);
        EXPECT_EQ(Settings.Height, C.EncodedHeight);
        EXPECT_EQ(Settings.BitRate, C.BitRate);
        EXPECT_EQ(Settings.Gop, C.Gop);
        EXPECT_EQ(Settings.bDownscaled, C.Logged != nullptr);
        AVCodecContext* Context = B.State().CodecContext;
        ASSERT_NE(Context, nullptr);
        EXPECT_STREQ(Context->codec->name, "libx264");
        EXPECT_EQ(Context->width, C.EncodedWidth);
        EXPECT_EQ(Context->height, C.EncodedHeight);
        EXPECT_EQ(Context->pix_fmt, AV_PIX_FMT_YUV420P);
        // x264 takes its rate in kbit/s and writes that back into the opened context.
        EXPECT_EQ(Context->bit_rate, C.BitRate / 1000 * 1000);
        EXPECT_EQ(Context->gop_size, C.Gop);
        EXPECT_EQ(Context->max_b_frames, 0);
        // av_cmp_q compares values and not the two numbers of the fraction, so a reduced or
        // expanded form of 100/2997 passes as well.
        EXPECT_EQ(av_cmp_q(Context->time_base, C.TimeBase), 0)
            << Context->time_base.num << "/" << Context->time_base.den;
        // The frame rate is the exact inverse of the time base. At 0.5 frames a second both are 1,
        // since the time base does not go beyond one second, although the key-frame distance of 1
        // still follows from the real rate.
        EXPECT_EQ(av_cmp_q(Context->framerate, av_inv_q(C.TimeBase)), 0);
        // x264's low-delay options reached the opened encoder.
        EXPECT_EQ(CodecPrivateOption(Context, "preset"), "ultrafast");
        EXPECT_EQ(CodecPrivateOption(Context, "tune"), "zerolatency");
        EXPECT_EQ(CodecPrivateOption(Context, "x264-params"), "repeat-headers=1:scenecut=0");
        ASSERT_NE(B.State().Frame, nullptr);
        // The frame has the encoded size, not the source size: it receives the converter's output
        // and is what the encoder reads.
        EXPECT_EQ(B.State().Frame->width, C.EncodedWidth);
        EXPECT_EQ(B.State().Frame->height, C.EncodedHeight);
        EXPECT_NE(B.State().Packet, nullptr);
        EXPECT_NE(B.State().Sws, nullptr);
        const std::vector<std::string> Lines = B.Box.Messages("bridge.encoder");
        if (C.Logged)
            EXPECT_EQ(Lines, std::vector<std::string>{C.Logged});
        else
            EXPECT_TRUE(Lines.empty()) << Lines.front();
        Access::ReleaseVideoEncoder(*B.Bridge);
    }
}

TEST(codec, X264OptionsOnlyForTheEncoderNamedLibx264)
{
    // A list of pairs, so the comparison covers the order of the options as well as their values.
    const std::vector<std::pair<std::string, std::string>> X264 = {
        {"preset", "ultrafast"}, {"tune", "zerolatency"}, {"x264-params", "repeat-headers=1:scenecut=0"}};
    EXPECT_EQ(rules::VideoEncoderOptions("libx264"), X264);
    // The name must match exactly: another case, a longer name or a trailing space gets no
    // options. That matters because these option names belong to x264, and other encoders need not
    // know them.
    for (const char* Other : {"libx264rgb", "libopenh264", "h264_vaapi", "h264_v4l2m2m", "LIBX264", "", "libx264 "})
        EXPECT_TRUE(rules::VideoEncoderOptions(Other).empty()) << Other;
    EXPECT_TRUE(rules::VideoEncoderOptions(nullptr).empty());
}

TEST(codec, EncodeSettingsForSmallAndOddSources)
{
    struct Case
    {
        std::int32_t Width, Height;
        double Fps;
        int EncodedWidth, EncodedHeight, Gop;
    };
    // Sizes never fall below 2x2, the smallest even picture, even for zero or negative input: -5x7
    // becomes 2x6. The taller side can set the scale: 1000x4000 shrinks by 1080/4000 to 270x1080,
    // and 1920x1081 to 1918.2, cut to 1918. A rate of zero or less gives a key-frame distance of
    // 1, and a huge one stops at 1000000 instead of overflowing the integer.
    const Case Cases[] = {
        {0, 0, 30, 2, 2, 60},       {-5, 7, 30, 2, 6, 60},     {1, 1, 30, 2, 2, 60},
        {1920, 1081, 30, 1918, 1080, 60}, {1000, 4000, 30, 270, 1080, 60}, {320, 240, 0, 320, 240, 1},
        {320, 240, -3, 320, 240, 1}, {320, 240, 1e300, 320, 240, 1000000},
    };
    for (const Case& C : Cases) {
        const rules::StreamEncodeSettings S = rules::StreamEncodeSettingsFor(C.Width, C.Height, C.Fps);
        EXPECT_EQ(S.Width, C.EncodedWidth) << C.Width << "x" << C.Height;
        EXPECT_EQ(S.Height, C.EncodedHeight) << C.Width << "x" << C.Height;
        EXPECT_EQ(S.Gop, C.Gop) << C.Fps;
        // The limits hold for the extreme rows too: a 2x2 picture is lifted to the floor and the
        // rate of 1e300 is held at the ceiling.
        EXPECT_GE(S.BitRate, 1500000);
        EXPECT_LE(S.BitRate, 12000000);
    }
    // NaN compares false with every number, so a limit made of plain comparisons can let it
    // through; converting it to an integer would then be undefined.
    const rules::StreamEncodeSettings NaNRate = rules::StreamEncodeSettingsFor(320, 240, std::nan(""));
    EXPECT_EQ(NaNRate.Gop, 1);
}

TEST(codec, FailedSetUpsLeaveTheirObjectsForTheRelease)
{
    struct Case
    {
        const char* Name;
        std::int32_t Width, Height;
        // An AVPixelFormat value carried as a plain integer, as InitEncoder takes it.
        std::int32_t Format;
    };
    // Both fail at the converter, after the context, frame and packet exist.
    const Case Cases[] = {{"no source format", 320, 240, AV_PIX_FMT_NONE}, {"empty source", 0, 0, AV_PIX_FMT_BGRA}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        CodecBridge B;
        std::string Error;
        EXPECT_FALSE(Access::InitEncoder(*B.Bridge, C.Width, C.Height, 30, C.Format, &Error));
        EXPECT_EQ(Error, "Could not create bridge pixel converter.");
        // The sentence goes to two places: the caller's error text and the bridge's status.
        EXPECT_EQ(Access::RawStatus(*B.Bridge), Error);
        // A failed set-up does not clean up after itself. The caller must release, or the context,
        // frame and packet stay with the bridge.
        EXPECT_NE(B.State().CodecContext, nullptr);
        EXPECT_NE(B.State().Frame, nullptr);
        EXPECT_NE(B.State().Packet, nullptr);
        EXPECT_EQ(B.State().Sws, nullptr);
        Access::ReleaseVideoEncoder(*B.Bridge);
        EXPECT_EQ(B.State().CodecContext, nullptr);
        EXPECT_EQ(B.State().Frame, nullptr);
        EXPECT_EQ(B.State().Packet, nullptr);
        Access::ReleaseVideoEncoder(*B.Bridge); // harmless when repeated
    }
}

TEST(codec, SampleFormatRuleOnEncoderLists)
{
    struct Case
    {
        const char* Name;
        std::vector<AVSampleFormat> Listed; // without the terminator
        AVSampleFormat Chosen;
    };
    // Planar float wins wherever it stands in the list. Without it the first entry is taken, so
    // S16 comes before FLT in the first row. An empty list, like a null one, falls back to planar
    // float.
    const Case Cases[] = {
        {"s16 then flt", {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT}, AV_SAMPLE_FMT_S16},
        {"fltp last", {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP}, AV_SAMPLE_FMT_FLTP},
        {"fltp first", {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16}, AV_SAMPLE_FMT_FLTP},
        {"flt only", {AV_SAMPLE_FMT_FLT}, AV_SAMPLE_FMT_FLT},
        {"empty list", {}, AV_SAMPLE_FMT_FLTP},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<AVSampleFormat> List = C.Listed;
        // FFmpeg's format lists carry no length and end with this value; without it the rule would
        // read past the vector.
        List.push_back(AV_SAMPLE_FMT_NONE);
        EXPECT_EQ(rules::ChooseAudioBridgeSampleFormat(List.data()), C.Chosen);
    }
    EXPECT_EQ(rules::ChooseAudioBridgeSampleFormat(nullptr), AV_SAMPLE_FMT_FLTP);
}

TEST(codec, OpusEncoderSetUp)
{
    CodecBridge B;
    std::string Error = "untouched";
    ASSERT_TRUE(Access::InitAudioEncoder(*B.Bridge, &Error));
    EXPECT_EQ(Error, "untouched");
    RTC::RTCVideoBridge::RuntimeState& S = B.State();
    ASSERT_NE(S.AudioCodecContext, nullptr);
    EXPECT_STREQ(S.AudioCodecContext->codec->name, "libopus");
    EXPECT_EQ(S.AudioCodecContext->sample_rate, 48000);
    EXPECT_EQ(S.AudioCodecContext->ch_layout.nb_channels, 2);
    EXPECT_EQ(S.AudioCodecContext->bit_rate, 128000);
    // One tick per sample at 48 kHz, so audio timestamps in this context count samples.
    EXPECT_EQ(av_cmp_q(S.AudioCodecContext->time_base, AVRational{1, 48000}), 0);
    EXPECT_EQ(CodecPrivateOption(S.AudioCodecContext, "application"), "2049"); // OPUS_APPLICATION_AUDIO
    // libopus lists S16 and FLT, no planar float: the first one.
    EXPECT_EQ(S.AudioOutSampleFormat, rules::ChooseAudioBridgeSampleFormat(S.AudioCodecContext->codec->sample_fmts));
    EXPECT_EQ(S.AudioOutSampleFormat, AV_SAMPLE_FMT_S16);
    EXPECT_EQ(S.AudioCodecContext->sample_fmt, S.AudioOutSampleFormat);
    EXPECT_EQ(S.AudioOutSampleRate, 48000);
    EXPECT_EQ(S.AudioOutChannels, 2);
    EXPECT_EQ(S.AudioOutLayout.nb_channels, 2);
    EXPECT_NE(S.AudioFrame, nullptr);
    EXPECT_NE(S.AudioPacket, nullptr);
    ASSERT_NE(S.AudioFifo, nullptr);
    // 960-sample frames: four of them are under the floor of 4096.
    EXPECT_EQ(av_audio_fifo_space(S.AudioFifo), std::max(4096, 4 * S.AudioCodecContext->frame_size));
    // A new set-up starts counting samples from zero. The first source timestamp starts at -1
    // because zero is a valid time and could not stand for "none yet".
    EXPECT_EQ(S.AudioNextPts, 0);
    EXPECT_EQ(S.AudioFirstPtsUs, -1);
    // A second set-up replaces the first; Stop frees it.
    ASSERT_TRUE(Access::InitAudioEncoder(*B.Bridge, &Error));
    // S stays usable after Stop, as the state belongs to the bridge, which B still holds; just the
    // codec objects in it are gone.
    B.Bridge->Stop();
    EXPECT_EQ(S.AudioCodecContext, nullptr);
    EXPECT_EQ(S.AudioFifo, nullptr);
}

TEST(codec, RemoteDecoderSetUpIsIdempotent)
{
    CodecBridge B;
    std::string Error = "untouched";
    ASSERT_TRUE(Access::InitRemoteDecoder(*B.Bridge, &Error));
    RTC::RTCVideoBridge::RuntimeState& S = B.State();
    // The addresses are kept so that the second call can be checked for leaving the very same
    // objects in place, where the Opus set-up above builds new ones.
    const AVCodecContext* Context = S.RemoteDecodeContext;
    const AVCodecParserContext* Parser = S.RemoteParser;
    const AVFrame* Frame = S.RemoteDecodeFrame;
    const AVPacket* Packet = S.RemoteDecodePacket;
    ASSERT_NE(Context, nullptr);
    EXPECT_NE(Parser, nullptr);
    EXPECT_NE(Frame, nullptr);
    EXPECT_NE(Packet, nullptr);
    EXPECT_EQ(Context->codec_id, AV_CODEC_ID_H264);
    // The flag tells the decoder that a packet may hold part of a frame, so input need not be cut
    // at picture boundaries.
    EXPECT_TRUE(Context->flags2 & AV_CODEC_FLAG2_CHUNKS);
    ASSERT_TRUE(Access::InitRemoteDecoder(*B.Bridge, &Error));
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(S.RemoteDecodeContext, Context);
    EXPECT_EQ(S.RemoteParser, Parser);
    EXPECT_EQ(S.RemoteDecodeFrame, Frame);
    EXPECT_EQ(S.RemoteDecodePacket, Packet);
    B.Bridge->Stop();
    EXPECT_EQ(S.RemoteDecodeContext, nullptr);
    EXPECT_EQ(S.RemoteParser, nullptr);
}

TEST(codec, RoundTripThroughTheEncoderAndTheRemoteDecoder)
{
    constexpr int Width = 320, Height = 240, Count = 30;
    constexpr double Fps = 5; // key frames every 10 frames: three in 30
    const std::string Raw = CodecTestFrames(Width, Height, Count);
    const std::string Bytes = tarvik_test::ReadFile(Raw);
    // 320 * 240 * 4 * 30 = 9216000 bytes. An ASSERT, because the loop below computes pointers into
    // this buffer without checking them, and a short file would send it past the end.
    ASSERT_EQ(Bytes.size(), std::size_t(Width) * Height * 4 * Count);

    CodecBridge B;
    std::string Error;
    ASSERT_TRUE(Access::InitEncoder(*B.Bridge, Width, Height, Fps, AV_PIX_FMT_BGRA, &Error)) << Error;
    std::vector<std::uint8_t> Stream;
    for (int I = 0; I < Count; ++I) {
        const auto* Pixels = reinterpret_cast<const unsigned char*>(Bytes.data()) + std::size_t(I) * Width * Height * 4;
        ASSERT_TRUE(RTC::BridgeTesting::EncodeVideoFrame(B.State(), Pixels, Width * 4, Height, I, Stream, &Error))
            << Error;
    }
    // A last call without pixels ends the input, so that packets the encoder may still hold reach
    // Stream before it is written out.
    ASSERT_TRUE(RTC::BridgeTesting::EncodeVideoFrame(B.State(), nullptr, 0, 0, 0, Stream, &Error)) << Error;
    const std::string File = B.Box.Path("round-trip.h264");
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // ffprobe opens it.
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Stream.data()), Stream.size());

    // ffprobe: one yuv420p stream without B-frames; key frames at 0, 10 and 20.
    std::map<std::string, std::string> StreamFields;
    std::vector<int> KeyFrames;
    int Frames = 0, BFrames = 0;
    bool bInFrames = false;
    for (const auto& [Key, Value] : CodecProbe(File)) {
        // An opening mark decides where the following keys belong. This is needed because frames
        // and the stream share key names, such as width and pix_fmt.
        if (Key == "[FRAME]" || Key == "[STREAM]")
            bInFrames = Key == "[FRAME]";
        if (!bInFrames) {
            StreamFields[Key] = Value;
            continue;
        }
        if (Key == "key_frame") {
            // The index is stored before the count goes up, so the first frame is number 0. The
            // key key_frame appears once per frame, which makes it fit for counting them.
            if (Value == "1")
                KeyFrames.push_back(Frames);
            ++Frames;
        }
        if (Key == "pict_type" && Value == "B")
            ++BFrames;
    }
    EXPECT_EQ(StreamFields["codec_name"], "h264");
    EXPECT_EQ(StreamFields["pix_fmt"], "yuv420p");
    EXPECT_EQ(StreamFields["has_b_frames"], "0");
    EXPECT_EQ(StreamFields["width"], std::to_string(Width));
    EXPECT_EQ(Frames, Count);
    EXPECT_EQ(BFrames, 0);
    EXPECT_EQ(KeyFrames, (std::vector<int>{0, 10, 20}));

    // Every IDR picture (its first slice) comes after a fresh SPS.
    int IdrPictures = 0;
    // One picture can be cut into several slices, so an IDR slice right after another is taken as
    // part of the same picture. For the types 7 8 5 5 1 1 7 8 5 this counts two IDR pictures, each
    // with its SPS. Two IDR pictures in a row would count as one, which the key-frame distance of
    // 10 rules out here.
    bool bSpsSinceSlice = false, bPreviousSliceIdr = false;
    for (const int Type : CodecNalTypes(Stream)) {
        if (Type == 7)
            bSpsSinceSlice = true;
        if (Type == 1 || Type == 5) {
            if (Type == 5 && !bPreviousSliceIdr) {
                ++IdrPictures;
                EXPECT_TRUE(bSpsSinceSlice) << "IDR picture " << IdrPictures << " without an SPS before it";
            }
            bPreviousSliceIdr = Type == 5;
            // Each slice uses up the SPS seen before it, so the next IDR picture needs a new one.
            // A decoder that joins at that picture then has what it needs to start.
            bSpsSinceSlice = false;
        }
    }
    EXPECT_EQ(IdrPictures, 3);

    // The remote decoder objects read the same bytes back at the same size, in small chunks.
    ASSERT_TRUE(Access::InitRemoteDecoder(*B.Bridge, &Error)) << Error;
    RTC::RTCVideoBridge::RuntimeState& S = B.State();
    int Decoded = 0;
    // Takes frames until the decoder answers with a negative code, which means that it wants more
    // input or, after the flush, that it is finished. One packet may thus give no frame, one or
    // several.
    const auto Drain = [&] {
        while (avcodec_receive_frame(S.RemoteDecodeContext, S.RemoteDecodeFrame) >= 0) {
            EXPECT_EQ(S.RemoteDecodeFrame->width, Width);
            EXPECT_EQ(S.RemoteDecodeFrame->height, Height);
            ++Decoded;
            av_frame_unref(S.RemoteDecodeFrame);
        }
    };
    // Chunks of 1000 bytes ignore the NAL boundaries, so the parser has to put the pictures
    // together again.
    constexpr std::size_t Chunk = 1000;
    // The bound includes the end of the stream: with At equal to the size, Left is 0 and the
    // parser is called once more. It knows a picture is complete only when the next one begins, so
    // without that call the last would stay inside it.
    for (std::size_t At = 0; At <= Stream.size();) {
        const int Left = static_cast<int>(std::min(Chunk, Stream.size() - At)); // 0: flush the parser
        std::uint8_t* Out = nullptr;
        int OutSize = 0;
        const int Used = av_parser_parse2(S.RemoteParser, S.RemoteDecodeContext, &Out, &OutSize,
                                          Left ? Stream.data() + At : nullptr, Left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        ASSERT_GE(Used, 0);
        // The parser may use less than it was offered when it finishes a picture, so the position
        // moves by Used and not by the chunk; the rest is offered again.
        At += static_cast<std::size_t>(Used);
        if (OutSize > 0) {
            // The packet just borrows the parser's output and does not own it, so the data must be
            // sent before the parser runs again.
            S.RemoteDecodePacket->data = Out;
            S.RemoteDecodePacket->size = OutSize;
            ASSERT_GE(avcodec_send_packet(S.RemoteDecodeContext, S.RemoteDecodePacket), 0);
            Drain();
        }
        if (Left == 0)
            break;
    }
    // The borrowed pointer is cleared so that the bridge's packet does not keep an address into
    // memory that goes away, such as Stream at the end of this test.
    S.RemoteDecodePacket->data = nullptr;
    S.RemoteDecodePacket->size = 0;
    // A null packet starts the decoder's drain: the following Drain collects the frames it still
    // holds, and the count can reach 30.
    avcodec_send_packet(S.RemoteDecodeContext, nullptr);
    Drain();
    EXPECT_EQ(Decoded, Count);
}

TEST(codec, TransportTableRowByRow)
{
    CodecBridge B;
    RTC::RTCVideoBridge& Bridge = *B.Bridge;
    const std::string Unavailable = "libdatachannel media support is not available.";
    const std::vector<unsigned char> Pixels(4 * 4 * 4, 0);
    const std::vector<float> Samples(960 * 2, 0.0f);
    // An Annex B start code followed by an IDR slice header, so the H.264 call gets input that at
    // least begins like a real packet.
    const std::uint8_t Packet[8] = {0, 0, 0, 1, 0x65, 0, 0, 0};
    struct Row
    {
        const char* Name;
        std::function<bool(std::string*)> Call;
        // Tells a call that fails silently from one that gives a reason; a row with nullopt must
        // leave the caller's text exactly as it was.
        std::optional<std::string> Error; // nullopt: left untouched
    };
    // The two packet decoders take no error text, so their lambdas ignore the argument and the
    // "untouched" check holds for them by itself.
    const Row Rows[] = {
        {"InitTrack", [&](std::string* E) { return Access::InitTrack(Bridge, E); }, std::nullopt},
        {"InitAudioTrack", [&](std::string* E) { return Access::InitAudioTrack(Bridge, E); }, std::nullopt},
        {"InitReceiveOnlyTrack", [&](std::string* E) { return Access::InitReceiveOnlyTrack(Bridge, E); }, Unavailable},
        {"ConfigureFileAudioSender", [&](std::string* E) { return Access::ConfigureFileAudioSender(Bridge, true, E); },
         "libdatachannel media tracks are not available in this build."},
        {"AttachRemoteTrack", [&](std::string* E) { return Bridge.AttachRemoteTrack(nullptr, E); }, Unavailable},
        {"EncodeAndSendFrame", [&](std::string* E) { return Access::EncodeAndSendFrame(Bridge, Pixels, 4, 4, 0.5, E); },
         std::nullopt},
        {"EncodeAndSendAudio",
         [&](std::string* E) { return Access::EncodeAndSendAudio(Bridge, Samples.data(), 960, 48000, 2, 0, E); },
         std::nullopt},
        {"DecodeRemoteH264Packet", [&](std::string*) { return Access::DecodeRemoteH264Packet(Bridge, Packet, 8); },
         std::nullopt},
        {"DecodeRemoteOpusPacket", [&](std::string*) { return Access::DecodeRemoteOpusPacket(Bridge, Packet, 8); },
         std::nullopt},
    };
    Access::SetStatusText(Bridge, "Status before the transport.");
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        std::string Error = "untouched";
        EXPECT_FALSE(R.Call(&Error));
        EXPECT_EQ(Error, R.Error.value_or("untouched"));
        // The second call passes null, so the error text must be optional on these failure paths
        // too.
        EXPECT_FALSE(R.Call(nullptr)); // no error text wanted
        EXPECT_EQ(Access::RawStatus(Bridge), "Status before the transport.");
    }
    const std::vector<unsigned char> Data(Packet, Packet + 8);
    Access::HandleIncomingRemoteFrame(Bridge, Data, 1.0);
    Access::HandleIncomingRemoteAudioFrame(Bridge, Data, 1.0);
    const RTC::RTCVideoBridge::RuntimeState& S = B.State();
    // These two handlers return nothing, so the counters have to show that the data was dropped.
    // The counters cannot be negative, so a zero sum means that each of them is zero.
    EXPECT_EQ(S.RemoteCallbacks.load() + S.RemoteAudioCallbacks.load() + S.RemoteDecodedFrames.load(), 0u);
    EXPECT_FALSE(S.LocalVideoTrackOpen.load() || S.LocalAudioTrackOpen.load() || S.RemoteAudioTrackAttached.load());
    // A decoder is not created on the side by the refused packets either.
    EXPECT_EQ(S.RemoteDecodeContext, nullptr);
    EXPECT_EQ(Access::RawStatus(Bridge), "Status before the transport.");
}

namespace {

// Holds just the latest block and the number of calls. First keeps one sample, enough to show that
// the caller's buffer arrived.
struct CodecSentAudio
{
    int Calls = 0;
    std::int32_t Count = 0, Rate = 0, Channels = 0;
    std::int64_t PtsUs = 0;
    float First = 0;
};
CodecSentAudio gCodecSent;

bool CodecAudioSink(const float* Samples, std::int32_t Count, std::int32_t Rate, std::int32_t Channels,
                    std::int64_t PtsUs)
{
    // The right side is built in full before the assignment, so the old call count can be read
    // here. Samples[0] needs at least one sample, which holds as long as blocks without samples
    // are stopped before the sink.
    gCodecSent = {gCodecSent.Calls + 1, Count, Rate, Channels, PtsUs, Samples[0]};
    return false;
}

} // namespace

TEST(codec, SourcePcmReachesTheSenderOnlyWhenWhole)
{
    CodecBridge B;
    RTC::BridgeTesting::SetAudioSink(CodecAudioSink);
    const std::vector<float> Samples(480 * 2, 0.25f);
    struct Case
    {
        const char* Name;
        const float* Samples;
        std::int32_t Count, Rate, Channels;
        bool bSent;
    };
    // One field is spoiled per row, so each check is tested by itself: a missing pointer, and a
    // count, rate or channel number that is zero or, for the count, negative.
    const Case Cases[] = {
        {"whole", Samples.data(), 480, 48000, 2, true},     {"no samples", nullptr, 480, 48000, 2, false},
        {"no frames", Samples.data(), 0, 48000, 2, false},  {"no rate", Samples.data(), 480, 0, 2, false},
        {"no channels", Samples.data(), 480, 48000, 0, false}, {"negative", Samples.data(), -1, 48000, 2, false},
    };
    Access::SetStatusText(*B.Bridge, "Before PCM.");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Cleared for each row, so Calls is exactly 0 or 1 and no values are left over from the
        // row before.
        gCodecSent = {};
        Access::HandleSourceAudioPCM(*B.Bridge, &B.State(), C.Samples, C.Count, C.Rate, C.Channels, 123456);
        EXPECT_EQ(gCodecSent.Calls, C.bSent ? 1 : 0);
        if (C.bSent) {
            EXPECT_EQ(gCodecSent.Count, C.Count);
            EXPECT_EQ(gCodecSent.Rate, C.Rate);
            EXPECT_EQ(gCodecSent.Channels, C.Channels);
            EXPECT_EQ(gCodecSent.PtsUs, 123456);
            EXPECT_EQ(gCodecSent.First, 0.25f);
        }
        // A failed send without a reason leaves the status alone.
        EXPECT_EQ(Access::RawStatus(*B.Bridge), "Before PCM.");
    }
    gCodecSent = {};
    // Without a state the block is dropped even though the PCM itself is whole.
    Access::HandleSourceAudioPCM(*B.Bridge, nullptr, Samples.data(), 480, 48000, 2, 0);
    EXPECT_EQ(gCodecSent.Calls, 0);
    // Reset by hand because CodecBridge does not do it. The checks above are all EXPECTs, so a
    // failed one does not return before this line.
    RTC::BridgeTesting::SetAudioSink(nullptr);
}

TEST(codec, FFmpegErrorTextsFitIn63Characters)
{
    EXPECT_EQ(rules::FFErrorString(AVERROR(EINVAL)), "Invalid argument");
    EXPECT_EQ(rules::FFErrorString(AVERROR_EOF), "End of file");
    // Covers the range of negated errno values along with numbers that name no error; those too
    // must give a text within the limit, which matches FFmpeg's 64-byte error buffer less its
    // closing zero.
    for (int Code = -200; Code < 0; ++Code)
        EXPECT_LE(rules::FFErrorString(Code).size(), 63u) << Code;
    // FFmpeg's own codes lie far outside the range above, so they are tried one by one, with a
    // value near the lowest integer as the last.
    for (const int Code : {AVERROR_BUG, AVERROR_ENCODER_NOT_FOUND, AVERROR_INVALIDDATA, AVERROR_EXPERIMENTAL, -0x7fffffff})
        EXPECT_LE(rules::FFErrorString(Code).size(), 63u) << Code;
}
