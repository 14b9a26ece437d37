// Outside bytes as a video file, read through custom I/O: the decoder set-up, the decode step
// (packets, frame queue, audio resampling) and the BGRA conversion of every queued frame,
// without GL or an audio output. Nothing may crash or hang.
#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "deck/diduro_audio_player_internal.h"
#include "services/media_chunk_sizes.h"
#include "video/glvideo.h"
#include "quiet_ffmpeg.h"

namespace da = DIDuroAudio;

namespace {

// Converts and frees every queued frame, as UpdateTexture would show them.
void ConvertQueued(GLVideo& Video)
{
    while (AVFrame* Frame = Video.PopQueuedFrame()) {
        if (Video.ConvertFrameToBGRA(Frame)) {
            volatile std::uint8_t Sink = Video.buffer[0];
            Sink = Sink + Video.buffer[Video.FrameBufferSize - 1];
            (void)Sink;
        }
        av_frame_free(&Frame);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();

    // GLVideo::Init refuses such a file before its demuxer opens it; so does this open.
    if (MediaChunks::FindOversizedChunk(Data, Size))
        return 0;
    da::CachedFileInput Cache;
    Cache.Bytes.assign(Data, Data + Size);
    if (!da::AttachCacheIo(Cache, nullptr))
        return 0;
    AVFormatContext* Format = avformat_alloc_context();
    if (!Format)
        return 0;
    Format->pb = Cache.Avio;
    Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure the context is freed and set to null.
    if (avformat_open_input(&Format, "input", nullptr, nullptr) < 0)
        return 0;

    GLVideo Video;
    Video.bAuxiliaryPreloadsEnabled = false;
    Video.bLoop = false;
    Video.formatContext = Format;
    if (Video.OpenDecoders()) {
        Video.bPlaying = true;
        for (int Step = 0; Step < 3000; ++Step) {
            if (Video.DecodeStep() != GLVideo::DecodeResult::Decoded)
                break;
            ConvertQueued(Video);
        }
        ConvertQueued(Video);
        // A seek back to the start, then a little more.
        Video.SeekValue = 0;
        Video.Seek();
        for (int Step = 0; Step < 50; ++Step)
            if (Video.DecodeStep() != GLVideo::DecodeResult::Decoded)
                break;
        ConvertQueued(Video);
        Video.bPlaying = false;
    }
    Video.Destroy();
    return 0;
}
