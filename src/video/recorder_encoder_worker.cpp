// Encoding a recorder's jobs into its session and finishing the file, for both recorders.
//
// Index
//   [Times]       time zero, relative times, a picture's presentation time
//   [Pictures]    the converter, RGBA and decoded pictures
//   [Audio]       chunk check, resampler input, FIFO and its flush
//   [Packets]     drainOne, DrainPackets, the finishing sequence
//   [Recorders]   the member functions of FrameRecorder and GLVideo over the above
#include "video/recorder_encoder_worker.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

#include "video/glvideo_internal.h"

namespace RecorderEncoderCore {

namespace {

// Job times arrive in microseconds; av_rescale_q converts them from this base to an encoder's time
// base.
constexpr AVRational MicrosecondBase{1, 1000000};
// Relative times are held below this (about 142 years), so adding sample counts to them
// never overflows.
constexpr std::int64_t MaxRelativeUs = std::int64_t(1) << 52;

// Both overloads return false, so a failing step can report and leave in one return statement.
bool JobFail(std::string* OutError, const char* Text)
{
    SetError(OutError, Text);
    return false;
}

// For failed FFmpeg calls: the text for Code follows Text directly, so the literal messages passed
// here end in a colon and a space.
bool JobFail(std::string* OutError, const std::string& Text, int Code)
{
    SetError(OutError, Text + FFErrorString(Code));
    return false;
}

// ----
// [Times]
// ----

// The time zero this job's time counts from. The shared field is set by the first job its
// policy lets set it: any job, or (recording start) the first audio job, remembered only.
std::int64_t TakeTimeZero(const Variant& Which, const SharedFields& Shared, bool bAudio, std::int64_t PtsUs)
{
    // A negative TimeZeroUs means not set yet. Test, set and read share one lock, so two jobs
    // cannot both take themselves for the first.
    std::lock_guard<std::mutex> Lock(Shared.Mutex);
    if (Shared.TimeZeroUs < 0 && (bAudio || Which.TimeZero == TimeZeroPolicy::FirstJob))
        Shared.TimeZeroUs = PtsUs;
    // Under RecordingStart job times already count from the start, so zero is 0: a PtsUs of
    // 2500000 stays 2.5 s, whatever time the first audio job left in the shared field.
    return Which.TimeZero == TimeZeroPolicy::RecordingStart ? 0 : Shared.TimeZeroUs;
}

// max(0, PtsUs - ZeroUs) in TimeBase; 0 while no time zero is set.
std::int64_t RelativeTime(std::int64_t PtsUs, std::int64_t ZeroUs, AVRational TimeBase)
{
    // A job from before time zero, for example after a backward seek, is clamped to 0 and never
    // gets a negative time.
    if (ZeroUs < 0 || PtsUs <= ZeroUs)
        return 0;
    std::int64_t DeltaUs = 0;
    if (__builtin_sub_overflow(PtsUs, ZeroUs, &DeltaUs) || DeltaUs > MaxRelativeUs)
        DeltaUs = MaxRelativeUs;
    // With ZeroUs 500000, PtsUs 1500000 and a base of 1/48000 the difference is one second, so the
    // result is 48000.
    return av_rescale_q(DeltaUs, MicrosecondBase, TimeBase);
}

// Under JobCounter the caller's counter goes out unchanged, and neither the time zero nor
// LastVideoPts is touched. Every other policy dereferences LastVideoPts, so its SharedFields must
// supply that pointer.
std::int64_t PicturePts(const Session& S, const Variant& Which, const SharedFields& Shared, std::int64_t VideoPts,
                        std::int64_t PtsUs)
{
    if (Which.PictureTime == PictureTimePolicy::JobCounter)
        return VideoPts;
    // Called before the lock below is taken, because TakeTimeZero locks the same mutex and
    // std::mutex is not recursive.
    const std::int64_t Zero = TakeTimeZero(Which, Shared, false, PtsUs);
    const std::int64_t Rel = RelativeTime(PtsUs, Zero, S.CodecContext->time_base);
    std::lock_guard<std::mutex> Lock(Shared.Mutex);
    // Two pictures that round to one tick still get rising times.
    std::int64_t& Last = *Shared.LastVideoPts;
    // With Last at 10, a Rel of 10 gives 11 and a Rel of 40 then gives 40. After a jump back to 3
    // the next picture gets 41, and times rise by one tick per picture until Rel has passed Last
    // again.
    Last = Rel > Last ? Rel : Last + 1;
    return Last;
}

// ----
// [Pictures]
// ----

// What the converter reads: planes, strides and the size it scales from.
struct SourcePicture
{
    // Borrowed pointers into the job's pixels or frame; they are read only during the SendPicture
    // call.
    const std::uint8_t* Planes[AV_NUM_DATA_POINTERS] = {};
    int Strides[AV_NUM_DATA_POINTERS] = {};
    AVPixelFormat Format = AV_PIX_FMT_NONE;
    int WidthPx = 0;
    int HeightPx = 0;
};

// The converter for Source, remade (sws_getCachedContext) when its format or size changed.
bool EnsureConverter(Session& S, const Variant& Which, const SourcePicture& Source)
{
    // The encoded size and pixel format are not compared, since they come from the session's codec
    // context and not from the picture.
    if (S.Sws && S.SourceFormat == Source.Format && S.SourceWidthPx == Source.WidthPx &&
        S.SourceHeightPx == Source.HeightPx)
        return true;
    // The call frees the old context when it cannot reuse it, so the result has to replace S.Sws
    // even when it is null; a kept copy of the old pointer would dangle.
    S.Sws = sws_getCachedContext(S.Sws, Source.WidthPx, Source.HeightPx, Source.Format, S.CodecContext->width,
                                 S.CodecContext->height, S.CodecContext->pix_fmt, Which.ScaleFlags, nullptr, nullptr,
                                 nullptr);
    if (!S.Sws) {
        // Source fields and context change together, so the test above never matches a converter
        // that is gone. The decoded path tries again with its next picture, while the RGBA path
        // stops at its own check for S->Sws.
        S.SourceFormat = AV_PIX_FMT_NONE;
        S.SourceWidthPx = S.SourceHeightPx = 0;
        return false;
    }
    S.SourceFormat = Source.Format;
    S.SourceWidthPx = Source.WidthPx;
    S.SourceHeightPx = Source.HeightPx;
    return true;
}

// The shared second half of both picture functions: convert into the session's one reused frame,
// stamp it, send it and drain what the encoder has ready.
bool SendPicture(Session& S, const Variant& Which, const SharedFields& Shared, const SourcePicture& Source,
                 std::int64_t VideoPts, std::int64_t PtsUs, std::string* OutError)
{
    const Messages& M = Which.Text;
    if (!EnsureConverter(S, Which, Source))
        return JobFail(OutError, M.Converter);
    // The encoder may still hold a reference to the buffer of an earlier picture. Writing into it
    // would change a picture that is waiting to be encoded, so a shared buffer is replaced by a
    // private one here.
    const int Writable = av_frame_make_writable(S.Frame);
    if (Writable < 0)
        return JobFail(OutError, M.PictureNotWritable, Writable);
    // sws_scale returns the number of rows written, so 0 counts as a failure as well as a negative
    // code.
    if (sws_scale(S.Sws, Source.Planes, Source.Strides, 0, Source.HeightPx, S.Frame->data, S.Frame->linesize) < 1)
        return JobFail(OutError, M.PictureConversion);
    // Taken only after the conversion worked: a picture that fails earlier neither sets the time
    // zero nor uses up a tick of LastVideoPts.
    S.Frame->pts = PicturePts(S, Which, Shared, VideoPts, PtsUs);
    const int Sent = avcodec_send_frame(S.CodecContext, S.Frame);
    if (Sent < 0)
        return JobFail(OutError, M.SendPicture, Sent);
    // Draining after each send empties the encoder's output, so the next avcodec_send_frame is not
    // refused with EAGAIN.
    return DrainPackets(&S, Which, Shared, OutError);
}

} // namespace

// The size test divides instead of multiplying, so large sizes cannot overflow it. A 1920 x 1080
// picture needs 8294400 bytes: 8294400 / 4 / 1920 is 1080 and passes, while one byte less gives
// 1079 and is refused.
bool EncodeRgbaPicture(Session* S, const Variant& Which, const SharedFields& Shared, const std::uint8_t* Pixels,
                       std::size_t Bytes, int WidthPx, int HeightPx, std::int64_t VideoPts, std::int64_t PtsUs,
                       std::string* OutError)
{
    const Messages& M = Which.Text;
    if (!S)
        return JobFail(OutError, M.JobWithoutSession);
    // The converter must already exist here, unlike in EncodeDecodedPicture, where EnsureConverter
    // may make the first one.
    if (!S->CodecContext || !S->Frame || !S->Sws)
        return JobFail(OutError, M.VideoPartsMissing);
    // Nothing is read from a buffer shorter than its size says; rows of WidthPx x 4 bytes
    // must fit the converter's int stride.
    if (!Pixels || WidthPx < 1 || HeightPx < 1 || WidthPx > INT_MAX / 4 || Bytes / 4 / std::size_t(WidthPx) <
                                                                                  std::size_t(HeightPx))
        return JobFail(OutError, M.FrameSize);
    SourcePicture Source;
    Source.Planes[0] = Pixels;
    // The stride keeps the full source width even when the width below is cut to even: a picture
    // 1367 wide has a stride of 5468 but is read 1366 wide. A stride from the cut width would
    // slant the image.
    Source.Strides[0] = WidthPx * 4;
    Source.Format = AV_PIX_FMT_RGBA;
    // The recording's own size loses only its odd last column and row; any other size (a
    // desktop resized while recording) is scaled into the encoded size.
    const bool bOwnSize = WidthPx - WidthPx % 2 == S->CodecContext->width &&
                          HeightPx - HeightPx % 2 == S->CodecContext->height;
    // With an encoded size of 1366 x 768, a 1367 x 769 picture is read as 1366 x 768 and not
    // scaled; a 1920 x 1080 picture is read whole and scaled down.
    Source.WidthPx = bOwnSize ? S->CodecContext->width : WidthPx;
    Source.HeightPx = bOwnSize ? S->CodecContext->height : HeightPx;
    return SendPicture(*S, Which, Shared, Source, VideoPts, PtsUs, OutError);
}

bool EncodeDecodedPicture(Session* S, const Variant& Which, const SharedFields& Shared, const AVFrame* Picture,
                          std::int64_t PtsUs, std::string* OutError)
{
    const Messages& M = Which.Text;
    if (!S || !Picture)
        return JobFail(OutError, M.JobWithoutSession);
    // S->Sws may be null: the source format is known only from the picture, and SendPicture makes
    // the converter from it.
    if (!S->CodecContext || !S->Frame)
        return JobFail(OutError, M.VideoPartsMissing);
    if (Picture->width < 1 || Picture->height < 1 || !Picture->data[0])
        return JobFail(OutError, M.FrameSize);
    // libswscale aborts on a source format it does not know.
    if (!GLVideoInternal::ScalableFormat(Picture->format))
        return JobFail(OutError, M.Converter);
    SourcePicture Source;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        Source.Planes[i] = Picture->data[i];
        Source.Strides[i] = Picture->linesize[i];
    }
    Source.Format = AVPixelFormat(Picture->format);
    Source.WidthPx = Picture->width;
    Source.HeightPx = Picture->height;
    // The 0 takes the place of the job counter, which only JobCounter reads. A variant used with
    // decoded pictures therefore has to time them from PtsUs.
    return SendPicture(*S, Which, Shared, Source, 0, PtsUs, OutError);
}

// ----
// [Audio]
// ----

bool ChunkIsReadable(const AVFrame* Chunk)
{
    // The range test on the format comes first because the value is cast to AVSampleFormat further
    // down.
    if (!Chunk || Chunk->nb_samples < 1 || Chunk->format < 0 || Chunk->format >= AV_SAMPLE_FMT_NB ||
        Chunk->sample_rate < MinChunkSampleRate || !Chunk->extended_data)
        return false;
    const int Channels = Chunk->ch_layout.nb_channels;
    if (Channels < 1 || Channels > MaxChunkChannels || !av_channel_layout_check(&Chunk->ch_layout))
        return false;
    const AVSampleFormat Format = AVSampleFormat(Chunk->format);
    const bool bPlanar = av_sample_fmt_is_planar(Format);
    // Packed samples share one plane, planar ones have a plane per channel: 1024 stereo samples
    // need 4096 bytes as packed 16-bit and 4096 bytes per plane as planar float. The product is
    // 64-bit, so a huge sample count cannot wrap to a small one.
    const std::int64_t PlaneBytes =
        std::int64_t(Chunk->nb_samples) * av_get_bytes_per_sample(Format) * (bPlanar ? 1 : Channels);
    // For audio FFmpeg sets only linesize[0], and all planes have that size, so one comparison
    // covers every channel.
    if (Chunk->linesize[0] < PlaneBytes)
        return false;
    // extended_data is used because data has room for only eight planes, and planar chunks may
    // have more channels.
    for (int i = 0; i < (bPlanar ? Channels : 1); ++i)
        if (!Chunk->extended_data[i])
            return false;
    return true;
}

namespace {

// A chunk of another layout, rate or format than the resampler reads rebuilds its input side;
// encoder, FIFO and AudioNextPts go on. What the old input still held in its delay line (a
// few samples) is lost. False when the chunk is to be dropped (no resampler reads it, or the
// rebuild failed and the resampler is gone: later chunks are dropped too).
bool MatchResamplerInput(Session& S, const Variant& Which, const AVFrame& Chunk, std::string* OutError, bool& bFailed)
{
    int Code = 0;
    switch (MatchSwrInput(S.AudioSwr, S.AudioIn, Chunk, &Code)) {
    case SwrInputMatch::Same:
    case SwrInputMatch::Rebuilt:
        return true;
    case SwrInputMatch::Refused:
        // The resampler is untouched here and bFailed stays false, so only this chunk is lost and
        // the next matching one is converted as before.
        return false;
    case SwrInputMatch::Failed:
        break;
    }
    // swr_free also nulls S.AudioSwr, which is what EncodeAudioChunk tests to drop later chunks.
    swr_free(&S.AudioSwr);
    S.AudioIn.Clear();
    JobFail(OutError, Which.Text.ResamplerInit, Code);
    bFailed = true;
    return false;
}

// A new frame of Samples samples in the encoder's format, rate and layout; the four messages
// are those of the calling step.
AVFrame* EncoderFrame(const Session& S, int Samples, const char* AllocText, const char* LayoutText,
                      const char* BufferText, const char* WritableText, std::string* OutError)
{
    // The caller owns the returned frame. Each failing step below frees it and returns null with
    // OutError set.
    AVFrame* Frame = av_frame_alloc();
    if (!Frame) {
        JobFail(OutError, AllocText);
        return nullptr;
    }
    Frame->nb_samples = Samples;
    Frame->format = S.AudioOutSampleFormat;
    Frame->sample_rate = S.AudioOutSampleRate;
    if (av_channel_layout_copy(&Frame->ch_layout, &S.AudioOutLayout) < 0) {
        av_frame_free(&Frame);
        JobFail(OutError, LayoutText);
        return nullptr;
    }
    // Needs nb_samples, format and layout, so these are filled in first.
    const int Buffer = av_frame_get_buffer(Frame, 0);
    if (Buffer < 0) {
        av_frame_free(&Frame);
        JobFail(OutError, BufferText, Buffer);
        return nullptr;
    }
    const int Writable = av_frame_make_writable(Frame);
    if (Writable < 0) {
        av_frame_free(&Frame);
        JobFail(OutError, WritableText, Writable);
        return nullptr;
    }
    return Frame;
}

} // namespace

// A chunk is checked, resampled to the encoder's format, placed in time, queued in the FIFO and
// sent on in whole encoder frames. A dropped chunk returns true so that the recording goes on;
// false means a step failed and OutError says which.
bool EncodeAudioChunk(Session* S, const Variant& Which, const SharedFields& Shared, const AVFrame* Chunk,
                      std::int64_t PtsUs, std::string* OutError)
{
    if (!S)
        return JobFail(OutError, Which.Text.JobWithoutSession);
    if (!S->AudioCodecContext || !S->AudioSwr || !S->AudioFifo || !ChunkIsReadable(Chunk))
        return true;
    bool bFailed = false;
    // A refused chunk returns true, a failed rebuild false.
    if (!MatchResamplerInput(*S, Which, *Chunk, OutError, bFailed))
        return !bFailed;

    const int InRate = std::max(1, Chunk->sample_rate);
    // The samples still held in the resampler come out too, so they count towards the buffer size.
    // With 16 held and 1024 new at 44100 Hz, going to 48000 Hz, 1040 x 48000 / 44100 is 1131.97,
    // rounded up to 1132; rounding down could leave the buffer a sample short.
    const std::int64_t Out = av_rescale_rnd(swr_get_delay(S->AudioSwr, InRate) + Chunk->nb_samples,
                                            S->AudioOutSampleRate, InRate, AV_ROUND_UP);
    if (Out < 1)
        return true;
    // The FIFO counts in int; a chunk that would overflow it is no chunk any source sends.
    if (Out > INT_MAX / 2 - av_audio_fifo_size(S->AudioFifo))
        return true;
    AVFrame* Converted =
        EncoderFrame(*S, int(Out), "Could not allocate audio recorder frame", Which.Text.AudioJobLayout,
                     "Could not allocate audio recorder frame buffer: ", "Audio recorder frame is not writable: ",
                     OutError);
    if (!Converted)
        return false;
    const int Count = swr_convert(S->AudioSwr, Converted->extended_data, int(Out),
                                  const_cast<const std::uint8_t**>(Chunk->extended_data), Chunk->nb_samples);
    if (Count < 0) {
        av_frame_free(&Converted);
        return JobFail(OutError, "Audio recorder resample failed: ", Count);
    }
    // Out was an upper bound; from here on the frame says how many samples really came out.
    Converted->nb_samples = Count;

    // Sample counts are added directly to times in this base, so the arithmetic below relies on
    // one tick per sample, such as 1/48000 at 48 kHz.
    const AVRational AudioBase = S->AudioCodecContext->time_base;
    // Reached only by converted chunks, so a dropped one never sets the time zero.
    const std::int64_t Begin = RelativeTime(PtsUs, TakeTimeZero(Which, Shared, true, PtsUs), AudioBase);
    // AudioNextPts is the time of the oldest sample in the FIFO. The first chunk sets it;
    // afterwards it advances with the samples sent.
    if (S->AudioNextPts == AV_NOPTS_VALUE) {
        S->AudioNextPts = Begin;
    } else if (Which.AudioResyncUs > 0) {
        // Where this chunk lands when it follows the queued samples; backward seeks and loops
        // keep doing that.
        const std::int64_t Follows = S->AudioNextPts + av_audio_fifo_size(S->AudioFifo);
        // At 48 kHz with AudioNextPts 48000, 200 samples queued and a limit of 100000 us (4800
        // ticks), Follows is 48200. A chunk at 50000 is 1800 late and simply appended; one at
        // 60000 is 11800 late and starts anew at its own time.
        if (Begin - Follows > av_rescale_q(Which.AudioResyncUs, MicrosecondBase, AudioBase)) {
            // The queued samples belong before the gap, so they leave with their old times first;
            // otherwise they would move along with the new AudioNextPts.
            if (!FlushPendingAudio(S, Which, Shared, OutError, true)) {
                av_frame_free(&Converted);
                return false;
            }
            // The flush pads its last frame with silence, which can reach past Begin. In that case
            // the later time is kept, so that audio times never step back.
            S->AudioNextPts = std::max(Begin, S->AudioNextPts);
        }
    }

    // The size is read again because the flush above may have emptied the FIFO.
    const int Grown = av_audio_fifo_realloc(S->AudioFifo, av_audio_fifo_size(S->AudioFifo) + Count);
    if (Grown < 0) {
        av_frame_free(&Converted);
        return JobFail(OutError, "Audio recorder FIFO realloc failed: ", Grown);
    }
    const int Written = av_audio_fifo_write(S->AudioFifo, reinterpret_cast<void**>(Converted->extended_data), Count);
    av_frame_free(&Converted);
    // A short write carries no error code of its own, so ENOMEM is reported for it.
    if (Written < Count)
        return JobFail(OutError, "Audio recorder FIFO write failed: ", Written < 0 ? Written : AVERROR(ENOMEM));
    return FlushPendingAudio(S, Which, Shared, OutError, false);
}

// Moves samples from the FIFO to the encoder. With a frame size of 1024 and 2500 samples queued,
// two frames go out and 452 samples wait for the next chunk; with FinalFlush a third frame takes
// those 452 and 572 samples of silence.
bool FlushPendingAudio(Session* S, const Variant& Which, const SharedFields& Shared, std::string* OutError,
                       bool FinalFlush)
{
    if (!S || !S->AudioCodecContext || !S->AudioFifo)
        return true;
    // A frame_size of 0 means that the encoder takes frames of any length; then everything queued
    // goes out as one frame.
    const int Fixed = std::max(0, S->AudioCodecContext->frame_size);
    const int Channels = std::max(1, S->AudioOutLayout.nb_channels);
    int Available = 0;
    while ((Available = av_audio_fifo_size(S->AudioFifo)) > 0) {
        if (Fixed > 0 && !FinalFlush && Available < Fixed)
            return true;
        const int Samples = Fixed > 0 ? Fixed : Available;
        AVFrame* Frame = EncoderFrame(*S, Samples, Which.Text.FlushFrame, "Could not copy audio recorder output layout",
                                      "Could not allocate audio recorder output buffer: ",
                                      "Audio recorder output frame is not writable: ", OutError);
        if (!Frame)
            return false;
        // The last frame of a final flush is completed with silence.
        av_samples_set_silence(Frame->extended_data, 0, Samples, Channels, S->AudioOutSampleFormat);
        // Less than Samples only in the padded last frame; the silence already written stays
        // behind the samples read.
        const int Wanted = std::min(Samples, Available);
        const int Read = av_audio_fifo_read(S->AudioFifo, reinterpret_cast<void**>(Frame->extended_data), Wanted);
        if (Read < Wanted) {
            av_frame_free(&Frame);
            return JobFail(OutError, "Audio recorder FIFO read failed: ", Read < 0 ? Read : AVERROR(EIO));
        }
        const std::int64_t Pts = S->AudioNextPts == AV_NOPTS_VALUE ? 0 : S->AudioNextPts;
        Frame->pts = Pts;
        // Advances by the whole frame, padding included, since the encoder gets that many samples.
        S->AudioNextPts = Pts + Samples;
        // Null for the screen recorder. The stored value is the start of the latest frame, not its
        // end.
        if (Shared.LastAudioPts) {
            std::lock_guard<std::mutex> Lock(Shared.Mutex);
            *Shared.LastAudioPts = Pts;
        }
        const int Sent = avcodec_send_frame(S->AudioCodecContext, Frame);
        // The encoder keeps its own reference to the data, so the frame can go whether or not the
        // send worked.
        av_frame_free(&Frame);
        if (Sent < 0)
            return JobFail(OutError, "Audio recorder send_frame failed: ", Sent);
        if (!DrainPackets(S, Which, Shared, OutError))
            return false;
        // With a free frame length this one pass took everything that was queued.
        if (!FinalFlush && Fixed == 0)
            return true;
    }
    return true;
}

// ----
// [Packets]
// ----

namespace {

// Every ready packet of one encoder into the file; Word opens its messages.
bool drainOne(AVFormatContext* Format, AVCodecContext* Codec, AVPacket* Packet, AVStream* Stream, const char* Word,
              const SharedFields* CountInto, std::string* OutError)
{
    // A session without this track has nothing to drain, which counts as success.
    if (!Codec || !Packet || !Stream)
        return true;
    for (;;) {
        const int Received = avcodec_receive_packet(Codec, Packet);
        // EAGAIN means that the encoder wants more input first, EOF that a flushed encoder has
        // given its last packet. Both are the normal end of a drain.
        if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF)
            return true;
        if (Received < 0)
            return JobFail(OutError, std::string(Word) + " recorder receive_packet failed: ", Received);
        // Packets carry encoder ticks, the file wants stream ticks: 48000 at 1/48000 becomes 1000
        // in a stream base of 1/1000.
        av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
        Packet->stream_index = Stream->index;
        const int Written = av_interleaved_write_frame(Format, Packet);
        // Leaves the packet blank for the next receive, also after a failed write.
        av_packet_unref(Packet);
        if (Written < 0)
            return JobFail(OutError, std::string(Word) + " recorder MKV write failed: ", Written);
        // Only the video call passes this, so EncodedFrames counts video packets handed to the
        // file, not pictures sent to the encoder.
        if (CountInto) {
            std::lock_guard<std::mutex> Lock(CountInto->Mutex);
            ++CountInto->EncodedFrames;
        }
    }
}

} // namespace

// Empties both encoders whichever kind of job came last, audio first; when audio fails, the video
// encoder is not drained in this call.
bool DrainPackets(Session* S, const Variant& Which, const SharedFields& Shared, std::string* OutError)
{
    if (!S)
        return JobFail(OutError, Which.Text.DrainWithoutSession);
    if (!drainOne(S->FormatContext, S->AudioCodecContext, S->AudioPacket, S->AudioStream, "Audio", nullptr, OutError))
        return false;
    return drainOne(S->FormatContext, S->CodecContext, S->Packet, S->Stream, "Video", &Shared, OutError);
}

// The order matters: the FIFO must be emptied before the null frame, because an encoder takes no
// more samples after it, and both encoders must be drained before the trailer closes the file.
bool FinishSession(Session* S, const Variant& Which, const SharedFields& Shared)
{
    if (!S)
        return true;
    std::string Error;
    const auto Finish = [&]() -> bool {
        if (S->AudioCodecContext) {
            if (!FlushPendingAudio(S, Which, Shared, &Error, true))
                return false;
            // A null frame tells the encoder to give out all it still holds. EOF only says that it
            // was told before, so it is not a failure.
            const int Flushed = avcodec_send_frame(S->AudioCodecContext, nullptr);
            if (Flushed < 0 && Flushed != AVERROR_EOF)
                return JobFail(&Error, "Audio recorder flush failed: ", Flushed);
            if (!DrainPackets(S, Which, Shared, &Error))
                return false;
        }
        if (S->CodecContext) {
            const int Flushed = avcodec_send_frame(S->CodecContext, nullptr);
            if (Flushed < 0 && Flushed != AVERROR_EOF)
                return JobFail(&Error, Which.Text.VideoFlush, Flushed);
            if (!DrainPackets(S, Which, Shared, &Error))
                return false;
        }
        // A trailer is valid only after a header, and bTrailerWritten keeps a repeated call from
        // writing a second one.
        if (S->bHeaderWritten && !S->bTrailerWritten) {
            const int Trailer = av_write_trailer(S->FormatContext);
            if (Trailer < 0)
                return JobFail(&Error, Which.Text.Trailer, Trailer);
            S->bTrailerWritten = true;
        }
        return true;
    };
    if (Finish())
        return true;
    // Taken only after Finish has returned, since the flush and the drain lock the same mutex
    // themselves and would deadlock under it.
    std::lock_guard<std::mutex> Lock(Shared.Mutex);
    // An error already stored came earlier and is nearer the cause, so it is kept.
    if (Shared.LastError.empty())
        Shared.LastError = Error;
    Shared.bWorkerFailed = true;
    return false;
}

} // namespace RecorderEncoderCore

namespace rec = RecorderEncoderCore;

// ----
// [Recorders]
// ----

namespace {

// The initialisers follow the member order of SharedFields. FirstAudioPtsUs serves as the time
// zero, and the two trailing pointers stay null. The result holds references, so it must not
// outlive the recorder.
rec::SharedFields ScreenShared(FrameRecorder& Recorder)
{
    return {Recorder.Mutex, Recorder.FirstAudioPtsUs, Recorder.EncodedFrames, Recorder.LastError,
            Recorder.bWorkerFailed};
}

// Supplies all seven members, including the last picture and audio times that the screen recorder
// leaves out.
rec::SharedFields SourceShared(GLVideo& Video)
{
    return {Video.RecordingMutex,         Video.RecordingFirstPtsUs,    Video.RecordingEncodedFrames,
            Video.RecordingLastError,     Video.bRecordingWorkerFailed, &Video.RecordingLastVideoPts,
            &Video.RecordingLastAudioPts};
}

} // namespace

bool FrameRecorder::EncodeFrameJob(const EncodeJob& Job, std::string* OutError)
{
    // A null AudioFrameRef is no error here: ChunkIsReadable refuses it and the job counts as
    // done.
    if (Job.JobKind == EncodeJob::Audio)
        return rec::EncodeAudioChunk(Session, rec::ScreenVariant, ScreenShared(*this), Job.AudioFrameRef, Job.PtsUs,
                                     OutError);
    return rec::EncodeRgbaPicture(Session, rec::ScreenVariant, ScreenShared(*this), Job.Pixels.data(),
                                  Job.Pixels.size(), Job.WidthPx, Job.HeightPx, Job.VideoPts, Job.PtsUs, OutError);
}

bool FrameRecorder::FlushPendingAudio(std::string* OutError, bool FinalFlush)
{
    return rec::FlushPendingAudio(Session, rec::ScreenVariant, ScreenShared(*this), OutError, FinalFlush);
}

bool FrameRecorder::DrainPackets(std::string* OutError)
{
    return rec::DrainPackets(Session, rec::ScreenVariant, ScreenShared(*this), OutError);
}

bool FrameRecorder::FinishEncoderSession()
{
    return rec::FinishSession(Session, rec::ScreenVariant, ScreenShared(*this));
}

bool GLVideo::EncodeFrameJob(const EncodeJob& Job, std::string* OutError)
{
    // Unlike the screen recorder's, a job of either kind needs its frame.
    if (!pRecordingSession || !Job.FrameRef) {
        rec::SetError(OutError, rec::SourceVariant.Text.JobWithoutSession);
        return false;
    }
    if (Job.JobKind == EncodeJob::Audio)
        return rec::EncodeAudioChunk(pRecordingSession, rec::SourceVariant, SourceShared(*this), Job.FrameRef,
                                     Job.PtsUs, OutError);
    // Any kind other than Audio is encoded as a picture.
    return rec::EncodeDecodedPicture(pRecordingSession, rec::SourceVariant, SourceShared(*this), Job.FrameRef,
                                     Job.PtsUs, OutError);
}

bool GLVideo::FlushPendingAudio(std::string* OutError, bool FinalFlush)
{
    return rec::FlushPendingAudio(pRecordingSession, rec::SourceVariant, SourceShared(*this), OutError, FinalFlush);
}

bool GLVideo::DrainRecordingPackets(std::string* OutError)
{
    return rec::DrainPackets(pRecordingSession, rec::SourceVariant, SourceShared(*this), OutError);
}

// Without a session this returns true and leaves the error fields as they are.
bool GLVideo::FinishRecordingSession()
{
    return rec::FinishSession(pRecordingSession, rec::SourceVariant, SourceShared(*this));
}
