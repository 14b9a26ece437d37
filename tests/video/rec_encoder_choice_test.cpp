// The encoder core's choice rules: encoders, sample formats, rates and layouts on hand-built
// encoder descriptions, sizes, frame rates, key-frame intervals, bit rates, SDL formats and
// the screen recorder's audio input table.
#include "rec_encoder_rig.h"

namespace {

namespace rec = RecorderEncoderCore;
using rec_test::DescribeCapture;
using rec_test::DescribeDeck;

// A list that holds nothing but its terminator, unlike a null pointer: the chooser must see that
// the first entry is already the end.
constexpr AVSampleFormat kNoFormats[] = {AV_SAMPLE_FMT_NONE};
constexpr AVSampleFormat kOpusFormats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
// S16P stands before S16, so this list tells a search by preference from one that takes the first
// acceptable entry.
constexpr AVSampleFormat kNoFltp[] = {AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
constexpr AVSampleFormat kFltLate[] = {AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
constexpr AVSampleFormat kNonePreferred[] = {AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_NONE};

// Builds a codec description without opening anything. A null argument means that the codec
// publishes no such list. The arrays are borrowed, not copied, so they have to outlive the
// returned value.
AVCodec AudioCodec(AVCodecID Id, const AVSampleFormat* Formats, const int* Rates, const AVChannelLayout* Layouts)
{
    AVCodec C{};
    C.name = "hand-built";
    C.type = AVMEDIA_TYPE_AUDIO;
    C.id = Id;
    C.sample_fmts = Formats;
    C.supported_samplerates = Rates;
    C.ch_layouts = Layouts;
    return C;
}

// FFmpeg's default layout of Channels channels (native order: nothing to free).
AVChannelLayout Default(int Channels)
{
    AVChannelLayout Layout{};
    av_channel_layout_default(&Layout, Channels);
    return Layout;
}

} // namespace

TEST(rec_encoder_choice, SampleFormatTakesThePreferredListedOne)
{
    // The expected column shows that preference outranks list order: FLTP wins from second place
    // in {S32P, FLTP}, and S16 from second place in {S16P, S16}. A missing or empty list says
    // nothing about the encoder, and FLTP is assumed.
    struct Case
    {
        const char* What;
        const AVSampleFormat* Formats;
        AVSampleFormat Expected;
    } Cases[] = {
        {"no list", nullptr, AV_SAMPLE_FMT_FLTP},
        {"an empty list", kNoFormats, AV_SAMPLE_FMT_FLTP},
        {"Opus's interleaved S16 and float", kOpusFormats, AV_SAMPLE_FMT_S16},
        {"FLTP absent: S16 before the S16P listed first", kNoFltp, AV_SAMPLE_FMT_S16},
        {"FLTP wherever it is listed", kFltLate, AV_SAMPLE_FMT_FLTP},
        {"none preferred: the first listed", kNonePreferred, AV_SAMPLE_FMT_DBL},
    };
    EXPECT_EQ(rec::ChooseAudioSampleFormat(nullptr), AV_SAMPLE_FMT_FLTP);
    for (const Case& C : Cases) {
        const AVCodec Codec = AudioCodec(AV_CODEC_ID_AAC, C.Formats, nullptr, nullptr);
        EXPECT_EQ(rec::ChooseAudioSampleFormat(&Codec), C.Expected) << C.What;
    }
}

TEST(rec_encoder_choice, SampleRateIsTheListedOneNearestTheSource)
{
    // A rate list ends with 0; without that entry a search would run past the array.
    static constexpr int kOpusRates[] = {8000, 12000, 16000, 24000, 48000, 0};
    static constexpr int kAacRates[] = {96000, 48000, 44100, 32000, 0};
    static constexpr int kLowFirst[] = {44100, 48000, 0};
    static constexpr int kEmpty[] = {0};
    // Nearest means the smallest distance either way: 47000 is 1000 from 48000 and 2900 from
    // 44100. 46050 is 1950 from both, so the earlier entry is kept, which is 48000 in kAacRates
    // and 44100 in kLowFirst. Opus with a list ignores distance and takes 48000 even when the
    // source's own 8000 is listed.
    struct Case
    {
        const char* What;
        AVCodecID Id;
        const int* Rates;
        int Source;
        int Expected;
    } Cases[] = {
        {"no list keeps the source", AV_CODEC_ID_FLAC, nullptr, 44100, 44100},
        {"no list, no source rate", AV_CODEC_ID_FLAC, nullptr, 0, 1},
        {"an empty list is no list", AV_CODEC_ID_FLAC, kEmpty, 22050, 22050},
        {"Opus with a list: 48000 for 44100", AV_CODEC_ID_OPUS, kOpusRates, 44100, 48000},
        {"Opus with a list: 48000 even for a listed 8000", AV_CODEC_ID_OPUS, kOpusRates, 8000, 48000},
        {"Opus without a list keeps the source", AV_CODEC_ID_OPUS, nullptr, 44100, 44100},
        {"the equal rate", AV_CODEC_ID_AAC, kAacRates, 44100, 44100},
        {"the nearest rate", AV_CODEC_ID_AAC, kAacRates, 47000, 48000},
        {"equally near: the first listed (48000)", AV_CODEC_ID_AAC, kAacRates, 46050, 48000},
        {"equally near: the first listed (44100)", AV_CODEC_ID_AAC, kLowFirst, 46050, 44100},
        {"above every rate", AV_CODEC_ID_AAC, kAacRates, 384000, 96000},
    };
    // With neither a codec nor a source rate the result is 1 rather than 0, so it can still serve
    // as a divisor, as in a time base of 1/rate.
    EXPECT_EQ(rec::ChooseAudioSampleRate(nullptr, 0), 1);
    EXPECT_EQ(rec::ChooseAudioSampleRate(nullptr, 32000), 32000);
    for (const Case& C : Cases) {
        const AVCodec Codec = AudioCodec(C.Id, nullptr, C.Rates, nullptr);
        EXPECT_EQ(rec::ChooseAudioSampleRate(&Codec, C.Source), C.Expected) << C.What;
    }
}

TEST(rec_encoder_choice, MonoStaysMonoAndEverythingElseBecomesStereo)
{
    const AVChannelLayout Mono = Default(1), Stereo = Default(2), Surround = Default(6), Four = Default(4);
    const AVChannelLayout Empty{};
    // A zeroed layout ends a layout list. Stereo comes second here, so the 5.1 case has to search
    // for it instead of taking the first entry.
    const AVChannelLayout Both[] = {Mono, Stereo, Surround, {}};
    const AVChannelLayout StereoOnly[] = {Stereo, {}};
    // Stereo is absent and six channels come first: the fallback goes by position, not by the
    // channel count nearest to two, which would have given Four.
    const AVChannelLayout SurroundOnly[] = {Surround, Four, {}};
    struct Case
    {
        const char* What;
        const AVChannelLayout* Listed;
        const AVChannelLayout& Source;
        const AVChannelLayout& Expected;
    } Cases[] = {
        {"mono listed: mono", Both, Mono, Mono},
        {"5.1 becomes stereo", Both, Surround, Stereo},
        {"mono not listed: the first listed", StereoOnly, Mono, Stereo},
        {"no stereo listed: the first listed", SurroundOnly, Stereo, Surround},
        {"no list, mono: the default mono", nullptr, Mono, Mono},
        {"no list, 5.1: the default stereo", nullptr, Surround, Stereo},
        {"no list, four: the default stereo", nullptr, Four, Stereo},
        {"no list, no channels: stereo", nullptr, Empty, Stereo},
    };
    for (const Case& C : Cases) {
        const AVCodec Codec = AudioCodec(AV_CODEC_ID_OPUS, nullptr, nullptr, C.Listed);
        AVChannelLayout Out = AV_CHANNEL_LAYOUT_5POINT1; // emptied first
        ASSERT_TRUE(rec::ChooseAudioChannelLayout(&Codec, C.Source, Out)) << C.What;
        EXPECT_EQ(av_channel_layout_compare(&Out, &C.Expected), 0) << C.What << ": " << Out.nb_channels;
        // The chooser fills Out for its caller, who releases it; this also suits native layouts,
        // which hold no memory.
        av_channel_layout_uninit(&Out);
    }
    AVChannelLayout Out{};
    ASSERT_TRUE(rec::ChooseAudioChannelLayout(nullptr, Mono, Out));
    EXPECT_EQ(Out.nb_channels, 1);
}

TEST(rec_encoder_choice, TheRealRegistryGivesLibx264AndLibopusFirst)
{
    // These are ASSERTs because the names are read through the pointers next. The names expected
    // there need an FFmpeg built with libx264 and libopus.
    ASSERT_NE(RecorderEncoderInternal::FindPreferredRecorderCodec(), nullptr);
    ASSERT_NE(GLVideoRecorderInternal::FindPreferredVideoRecorderCodec(), nullptr);
    ASSERT_NE(RecorderEncoderInternal::FindPreferredAudioRecorderCodec(), nullptr);
    ASSERT_NE(GLVideoRecorderInternal::FindPreferredAudioRecorderCodec(), nullptr);
    EXPECT_STREQ(RecorderEncoderInternal::FindPreferredRecorderCodec()->name, "libx264");
    EXPECT_STREQ(GLVideoRecorderInternal::FindPreferredVideoRecorderCodec()->name, "libx264");
    EXPECT_STREQ(RecorderEncoderInternal::FindPreferredAudioRecorderCodec()->name, "libopus");
    EXPECT_STREQ(GLVideoRecorderInternal::FindPreferredAudioRecorderCodec()->name, "libopus");
    // Without video encoders the search finds none; the audio search is not affected.
    rec_test::HiddenEncoders Hidden(true, false);
    // The searches consult the installed registry, so hiding a media type there reaches both
    // recorders. The guard lasts to the end of the test, where its destructor resets the registry
    // for the tests that follow.
    EXPECT_EQ(RecorderEncoderInternal::FindPreferredRecorderCodec(), nullptr);
    EXPECT_EQ(GLVideoRecorderInternal::FindPreferredVideoRecorderCodec(), nullptr);
    EXPECT_NE(RecorderEncoderInternal::FindPreferredAudioRecorderCodec(), nullptr);
}

TEST(rec_encoder_choice, SizesFrameRatesAndKeyFrameIntervals)
{
    // Sides are rounded down to an even number, which 4:2:0 video needs because two pixels share a
    // colour sample each way, and never go below 2: 1081 becomes 1080, while 1, 0 and -5 become 2.
    struct Side
    {
        int In, Out;
    } Sides[] = {{1921, 1920}, {1081, 1080}, {1920, 1920}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {-5, 2}};
    for (const Side& S : Sides)
        EXPECT_EQ(RecorderEncodeSide(S.In), S.Out) << S.In;

    // The rate is a reduced fraction: 23.976 is 23976/1000, and dividing both by 8 gives 2997/125.
    // Rates below 1 become 1/1. The key-frame interval covers two seconds, rounded, and is at
    // least 1: 29.97 fps gives 59.94, so 60, and 0.5 fps gives 1.
    struct Rate
    {
        double Fps;
        int Num, Den, Gop;
    } Rates[] = {{29.97, 2997, 100, 60}, {0.5, 1, 1, 1}, {0.0, 1, 1, 1}, {-3.0, 1, 1, 1},
                 {60.0, 60, 1, 120}, {1000.0, 1000, 1, 2000}, {23.976, 2997, 125, 48}};
    for (const Rate& R : Rates) {
        const AVRational Q = rec::RecorderFrameRate(R.Fps);
        EXPECT_EQ(Q.num, R.Num) << R.Fps;
        EXPECT_EQ(Q.den, R.Den) << R.Fps;
        EXPECT_EQ(rec::RecorderGopSize(R.Fps), R.Gop) << R.Fps;
    }
}

TEST(rec_encoder_choice, BitRatesOfBothRecorders)
{
    struct Case
    {
        // The expected values are pixels per second times 0.18 for the screen recorder and 0.14
        // for the source recorder, kept within 2 to 50 Mbit/s and 1.5 to 24 Mbit/s. 1920x1080 at
        // 60 fps is 124416000 pixels a second, hence 22394880 and 17418240. For the screen
        // recorder, 320x240 at 30 fps would give 414720 and is raised to 2000000; 3840x2160 at 60
        // fps would give 89579520 and is cut to 50000000.
        int W, H;
        double Fps;
        std::int64_t Screen, Source;
    } Cases[] = {
        {1920, 1080, 60.0, 22394880, 17418240},
        {320, 240, 30.0, 2000000, 1500000},
        {3840, 2160, 60.0, 50000000, 24000000},
        // fps below 1 counts as 1
        {1920, 1080, 0.0, 2000000, 1500000},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(rec::RecorderVideoBitRate(rec::ScreenVariant, C.W, C.H, C.Fps), C.Screen) << C.W << "x" << C.H;
        EXPECT_EQ(rec::RecorderVideoBitRate(rec::SourceVariant, C.W, C.H, C.Fps), C.Source) << C.W << "x" << C.H;
    }
}

TEST(rec_encoder_choice, SdlFormatsWithAndWithoutTheEndianBit)
{
    // Bit 0x1000 is the byte order and does not affect the result, so 0x8010 and 0x9010 share S16.
    // The other bits do matter: 0x8020 and 0x8120 differ in one bit but give S32 and FLT.
    struct Case
    {
        std::uint16_t Sdl;
        AVSampleFormat Expected;
    } Cases[] = {
        {0x8010, AV_SAMPLE_FMT_S16},  {0x9010, AV_SAMPLE_FMT_S16},  {0x8020, AV_SAMPLE_FMT_S32},
        {0x9020, AV_SAMPLE_FMT_S32},  {0x8120, AV_SAMPLE_FMT_FLT},  {0x9120, AV_SAMPLE_FMT_FLT},
        {0x0008, AV_SAMPLE_FMT_NONE}, {0x8008, AV_SAMPLE_FMT_NONE}, {0x0000, AV_SAMPLE_FMT_NONE},
        {0x1000, AV_SAMPLE_FMT_NONE},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RecorderEncoderInternal::AVSampleFormatForSDLAudio(C.Sdl), C.Expected) << std::hex << C.Sdl;
}

TEST(rec_encoder_choice, ScreenAudioInputTable)
{
    using Mode = FrameRecorder::AudioSourceMode;
    rec_test::PlayerWithAudio Player(44100, 6, AV_SAMPLE_FMT_S32P);
    rec_test::PlayerWithAudio SilentPlayer;
    // SilentPlayer keeps its audioStreamIndex and loses just the decoder, so its row tests the
    // decoder check. Freeing also nulls the pointer, which makes the second free in the player's
    // destructor harmless.
    avcodec_free_context(&SilentPlayer.Video.audioCodecContext);
    struct Case
    {
        const char* What;
        std::function<void(FrameRecorder&)> Describe;
        bool bPresent;
        int Channels, Rate;
        AVSampleFormat Format;
    } Cases[] = {
        {"off", [](FrameRecorder&) {}, false, 0, 0, AV_SAMPLE_FMT_NONE},
        {"focused video with a decoder",
         [&](FrameRecorder& R) {
             R.ActiveAudioSource = Mode::FocusedVideo;
             R.BoundAudioVideo = &Player.Video;
         },
         true, 6, 44100, AV_SAMPLE_FMT_S32P},
        {"focused video without a decoder",
         [&](FrameRecorder& R) {
             R.ActiveAudioSource = Mode::FocusedVideo;
             R.BoundAudioVideo = &SilentPlayer.Video;
         },
         false, 0, 0, AV_SAMPLE_FMT_NONE},
        {"focused video, none bound", [](FrameRecorder& R) { R.ActiveAudioSource = Mode::FocusedVideo; }, false, 0, 0,
         AV_SAMPLE_FMT_NONE},
        {"capture, S16 big-endian", [](FrameRecorder& R) { DescribeCapture(R, 0x9010, 44100, 1); }, true, 1, 44100,
         AV_SAMPLE_FMT_S16},
        // What the capture announces while its device opens makes no stream: the device may
        // never open, and the track would stay empty.
        {"capture whose device is still opening",
         [](FrameRecorder& R) {
             // The description is complete and valid at first, so the device state rules the input
             // out, not the format or the channel count.
             DescribeCapture(R, 0x8120, 48000, 2);
             R.AudioCaptureDevice = 0;
             R.bAudioCaptureOpening = true;
         },
         false, 0, 0, AV_SAMPLE_FMT_NONE},
        {"capture stopped", [](FrameRecorder& R) { DescribeCapture(R, 0, 0, 0); }, false, 0, 0, AV_SAMPLE_FMT_NONE},
        {"capture of an unmapped format", [](FrameRecorder& R) { DescribeCapture(R, 0x0008, 48000, 2); }, false, 0, 0,
         AV_SAMPLE_FMT_NONE},
        {"capture without channels", [](FrameRecorder& R) { DescribeCapture(R, 0x8120, 48000, 0); }, false, 0, 0,
         AV_SAMPLE_FMT_NONE},
        {"deck with a feed", [](FrameRecorder& R) { DescribeDeck(R); }, true, 2, 48000, AV_SAMPLE_FMT_FLT},
        {"deck without a feed", [](FrameRecorder& R) { R.ActiveAudioSource = Mode::Deck; }, false, 0, 0,
         AV_SAMPLE_FMT_NONE},
    };
    for (const Case& C : Cases) {
        // A new recorder for each row, since a row sets just the fields it needs and "off" relies
        // on the defaults.
        FrameRecorder R;
        C.Describe(R);
        rec::AudioInput In;
        RecorderEncoderInternal::ScreenAudioInput(R, In);
        EXPECT_EQ(In.bPresent, C.bPresent) << C.What;
        if (!C.bPresent)
            continue;
        EXPECT_EQ(In.Layout.nb_channels, C.Channels) << C.What;
        EXPECT_EQ(In.ChoiceRate, C.Rate) << C.What;
        EXPECT_EQ(In.ResamplerRate, C.Rate) << C.What;
        EXPECT_EQ(In.Format, C.Format) << C.What;
    }

    // The source recorder: its own decoder, only with an audio stream.
    rec::AudioInput Own;
    GLVideoRecorderInternal::SourceAudioInput(Player.Video, Own);
    EXPECT_TRUE(Own.bPresent);
    EXPECT_EQ(Own.Layout.nb_channels, 6);
    // The decoder context stays in place, so the stream index alone turns the audio off here.
    Player.Video.audioStreamIndex = -1;
    rec::AudioInput NoStream;
    GLVideoRecorderInternal::SourceAudioInput(Player.Video, NoStream);
    EXPECT_FALSE(NoStream.bPresent);
}
