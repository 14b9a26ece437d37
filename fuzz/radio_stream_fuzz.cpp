// Outside bytes as what a radio station sends after its headers: a stream read front to back,
// never sought, through the worker's open (its options and network-only protocols), the
// resampler, the read-and-decode loop with its run of refused packets, the connect-time format
// check and conversion, the signal chain and the stream info each turn refreshes. Nothing may
// crash, hang or reach anything but these bytes; blocks are 48 kHz stereo, and a loop that
// ends on its own says why.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "fuzz_check.h"
#include "quiet_ffmpeg.h"

namespace da = DIDuroAudio;

namespace {

struct Station
{
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t At = 0;
};

int ReadStation(void* Opaque, std::uint8_t* Buffer, int BufferSize)
{
    auto* From = static_cast<Station*>(Opaque);
    const std::size_t Count = std::min(From->Size - From->At, static_cast<std::size_t>(BufferSize));
    if (Count == 0)
        return AVERROR_EOF;
    std::memcpy(Buffer, From->Data + From->At, Count);
    From->At += Count;
    return static_cast<int>(Count);
}

// A playlist demuxer would open the addresses it names; the target stays on its bytes.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();
    Station From{Data, Size, 0};
    constexpr int kBufferSize = 4096;
    auto* Buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* Avio = avio_alloc_context(Buffer, kBufferSize, 0, &From, &ReadStation, nullptr, nullptr);
    FUZZ_CHECK(Avio);
    Avio->seekable = 0;
    AVFormatContext* Format = avformat_alloc_context();
    FUZZ_CHECK(Format);
    Format->pb = Avio;
    Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    Format->io_open = &RefuseNestedOpen;
    auto FreeIo = [&Avio] {
        av_freep(&Avio->buffer);
        avio_context_free(&Avio);
    };

    AVCodecContext* Codec = nullptr;
    int StreamIndex = -1;
    std::string Error;
    if (!da::OpenStreamInput(Format, "", &Codec, &StreamIndex, nullptr, &Error)) {
        FUZZ_CHECK(!Error.empty());
        FreeIo();
        return 0;
    }
    SwrContext* Swr = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    int OutRate = 0, OutChannels = 0;
    auto FreeAll = [&] {
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        swr_free(&Swr);
        avcodec_free_context(&Codec);
        da::CloseStreamInput(&Format);
        FreeIo();
    };
    if (!da::ConfigureResampler(Codec, &Swr, &OutRate, &OutChannels, &Error)) {
        FUZZ_CHECK(!Error.empty());
        FreeAll();
        return 0;
    }
    FUZZ_CHECK(OutRate == 48000 && OutChannels == 2);
    Frame = av_frame_alloc();
    Packet = av_packet_alloc();
    FUZZ_CHECK(Frame && Packet);

    const da::StreamInputFormat In = da::StreamInputFormatOf(Codec);
    DIDuroAudioPlayer::StreamInfo Info;
    da::FillStreamInfo(Info, Format, Codec);
    const double MetadataGain = da::MetadataGainLinear(Format, StreamIndex);
    FUZZ_CHECK(MetadataGain > 0 && MetadataGain <= 3.99);
    // The chain with a boosted band, so that the filters run.
    DIDuroAudioPlayer Player;
    Player.SetEqualizerEnabled(true);
    Player.SetEqualizerBandGain(3, 6.0);
    std::vector<float> Resampled;

    // Bounded work: a small input may decode to long audio.
    std::size_t Samples = 0;
    volatile float Sink = 0;
    da::StreamLoopHooks Hooks;
    Hooks.ShouldStop = [&] { return Samples > (1u << 22); };
    Hooks.BeforeRead = [&] { da::FillStreamInfo(Info, Format, Codec); };
    const da::ConvertedBlockFn OnBlock = [&](float* Block, int Frames, double) {
        // A block is bounded whatever the frame converts to.
        FUZZ_CHECK(Frames >= 1 && Frames <= da::kMaxConvertBlockFrames);
        FUZZ_CHECK(Block == Resampled.data() && Resampled.size() >= static_cast<std::size_t>(Frames) * 2);
        DIDuroAudioPlayerInternals::ApplyEqualizer(Player, Block, Frames, OutChannels, OutRate);
        DIDuroAudioPlayerInternals::ApplyGainAndPan(Player, Block, Frames, OutChannels, MetadataGain);
        DIDuroAudioPlayerInternals::CaptureSpectrumSamples(Player, Block, Frames, OutChannels);
        Samples += static_cast<std::size_t>(Frames) * 2;
        Sink = Sink + Block[0] + Block[static_cast<std::size_t>(Frames) * 2 - 1];
        return !Hooks.ShouldStop();
    };
    Hooks.OnFrame = [&] { da::ConvertStreamFrame(Swr, Codec, Frame, In, OutRate, OutChannels, Resampled, OnBlock); };
    std::string Failure;
    const da::StreamLoopEnd End = da::DecodeStreamPackets(Format, Codec, StreamIndex, Packet, Frame, Hooks, Failure);
    FUZZ_CHECK(End == da::StreamLoopEnd::Stopped ? Hooks.ShouldStop() : !Failure.empty());
    FreeAll();
    return 0;
}
