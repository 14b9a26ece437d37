// Outside bytes as a preloaded audio file: the custom I/O, OpenDecoder, ConfigureResampler,
// the decode-and-convert loop (no output, no pacing) and the gain tags. Nothing may crash
// or hang; converted blocks are 48 kHz stereo and their samples readable.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "deck/diduro_audio_player_internal.h"
#include "quiet_ffmpeg.h"

namespace da = DIDuroAudio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();

    da::CachedFileInput Cache;
    Cache.Bytes.assign(Data, Data + Size);
    if (!da::AttachCacheIo(Cache, nullptr))
        return 0;
    std::vector<float> Buffer;
    da::FileDecoder Decoder(Buffer);
    std::string Error;
    // The bytes choose the format; the name plays no part.
    if (!Decoder.Open("input", &Cache, &Error) || !Decoder.AllocateBuffers())
        return 0;
    const double Gain = Decoder.MetadataGain();
    if (!(Gain > 0 && Gain <= 3.99))
        __builtin_trap();
    if (Decoder.OutRate() != 48000 || Decoder.OutChannels() != 2)
        __builtin_trap();

    // Bounded work: small inputs may declare long streams.
    std::size_t Samples = 0;
    volatile float Sink = 0;
    const da::FileDecoder::BlockFn OnBlock = [&](float* Block, int Frames, double) {
        // A block is bounded whatever the frame converts to.
        if (Frames < 1 || Frames > da::kMaxConvertBlockFrames)
            __builtin_trap();
        Samples += static_cast<std::size_t>(Frames) * 2;
        Sink = Sink + Block[0] + Block[static_cast<std::size_t>(Frames) * 2 - 1];
    };
    const std::function<bool()> Enough = [&] { return Samples > (1u << 22); };
    for (int Packets = 0; Packets < 20000 && !Enough(); ++Packets) {
        const auto Step = Decoder.DecodePacket(OnBlock, Enough, &Error);
        if (Step != da::FileDecoder::Step::Decoded)
            break;
    }
    if (!Enough()) {
        Decoder.Drain(OnBlock, Enough);
        // A seek back to the start, then a little more decoding.
        if (Decoder.Seek(0))
            for (int Packets = 0; Packets < 50; ++Packets)
                if (Decoder.DecodePacket(OnBlock, Enough, &Error) != da::FileDecoder::Step::Decoded)
                    break;
    }
    return 0;
}
