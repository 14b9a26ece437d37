/*
 * Turns blocks of decoded float audio into Ogg Vorbis files, one segment at a time. Push copies a
 * block into Queue on the caller's thread; the worker in Run takes blocks off in order, and Encode
 * cuts them into encoder frames that EncodeFrames converts and Drain writes out. Queue, bStopping,
 * Dropped and Shot are shared under Mutex, while the segment state belongs to the worker once
 * Start has launched it. Stop lets the worker finish the queue and close the file before it joins.
 * The first failure passed to Fail ends encoding for good, though blocks are still taken off the
 * queue.
 */
#include "deck/diduro_radio_recorder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "deck/diduro_radio.h"
#include "platform/sdl_compat_keys.h"
#include "services/numbered_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace {

// About 20 s of 1024-frame blocks at 48 kHz: room for a slow disk, bounded for a stuck one.
constexpr std::size_t kQueueBlocks = 1024;
// Frames per encoder call when the encoder takes any size.
constexpr int kDefaultFrameSize = 1024;

std::string RecorderAvError(int Code)
{
    char Buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(Code, Buffer, sizeof(Buffer));
    return Buffer;
}

// Owns a copy of the caller's samples together with their format, so a change of rate or channel
// count in mid-stream shows at the exact block where it happens.
struct RecorderBlock
{
    std::vector<float> Samples; // interleaved
    int SampleRate = 0;
    int Channels = 0;
};

// One open Ogg Vorbis file.
struct RecorderSegment
{
    AVFormatContext* Output = nullptr;
    AVCodecContext* Encoder = nullptr;
    SwrContext* Converter = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    // Owned by Output and freed with it, so the destructor leaves it alone.
    AVStream* Stream = nullptr;
    int SampleRate = 0;
    int Channels = 0;
    int FrameSize = kDefaultFrameSize;
    // Counted in frames from the start of this file, in units of 1/SampleRate: at 48000 Hz a value
    // of 48000 is one second. Each new segment starts again at 0.
    std::int64_t Pts = 0;
    std::vector<float> Pending; // interleaved frames short of one encoder frame

    // Also runs on a half-built segment when Open gives up early, so a member may still be null.
    // The file handle is closed before the context because avformat_free_context does not close
    // it.
    ~RecorderSegment()
    {
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        swr_free(&Converter);
        avcodec_free_context(&Encoder);
        if (Output) {
            if (Output->pb)
                avio_closep(&Output->pb);
            avformat_free_context(Output);
        }
    }
};

} // namespace

struct DIDuroRadioRecorder::Impl
{
    std::string Directory;
    int Kbps = 160;

    mutable std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<RecorderBlock> Queue;
    bool bStopping = false;
    std::uint64_t Dropped = 0;
    DesktopMediaService::RadioRecordingSnapshot Shot; // under Mutex

    std::thread Worker;
    // The worker's own.
    std::unique_ptr<RecorderSegment> Segment;
    // Written by Start before the thread exists and by the worker after that, so it needs no lock.
    std::string SegmentPath;
    // Decides in Close whether the reserved file stays or is deleted, and in Encode whether the
    // segment counts towards SegmentIndex.
    bool bSegmentWroteAudio = false;
    bool bFailed = false;

    // Takes Mutex itself, and the mutex is not recursive, so a caller must not hold it.
    void Fail(const std::string& Text)
    {
        bFailed = true;
        const std::lock_guard<std::mutex> Guard(Mutex);
        Shot.Error = Text;
    }

    // A numbered file for Title in the folder; its path, or empty.
    std::string Reserve(const std::string& Title, std::string* ErrorMessage)
    {
        // On success the file already exists on disk, so its path has to reach SegmentPath, where
        // Close can delete it if no audio follows.
        NumberedFile File;
        int Errno = 0;
        if (!ReserveNumberedFile(Directory, DIDuroRadioRecordingName(Title) + " ", ".ogg", File, &Errno)) {
            if (ErrorMessage)
                *ErrorMessage = "Failed to create radio recording file: " + std::string(std::strerror(Errno));
            return {};
        }
        return File.Path;
    }

    // Builds the segment in a local and moves it into Segment only when everything has succeeded.
    // A failure at any step therefore frees the parts made so far and leaves Segment null.
    // SegmentPath must already name the reserved file.
    bool Open(int SampleRate, int Channels)
    {
        const AVCodec* Codec = avcodec_find_encoder_by_name("libvorbis");
        if (!Codec)
            Codec = avcodec_find_encoder(AV_CODEC_ID_VORBIS);
        if (!Codec) {
            Fail("No Vorbis encoder available.");
            return false;
        }
        auto S = std::make_unique<RecorderSegment>();
        int Result = avformat_alloc_output_context2(&S->Output, nullptr, "ogg", nullptr);
        if (Result < 0 || !S->Output) {
            Fail("Failed to create Ogg output: " + RecorderAvError(Result));
            return false;
        }
        S->Stream = avformat_new_stream(S->Output, nullptr);
        S->Encoder = avcodec_alloc_context3(Codec);
        if (!S->Stream || !S->Encoder) {
            Fail("Failed to allocate the Vorbis encoder.");
            return false;
        }
        S->Encoder->sample_rate = SampleRate;
        // Limited to 32 to 512 kbit/s, then turned into bits: 160 gives 160000, 20 gives 32000 and
        // 600 gives 512000.
        S->Encoder->bit_rate = std::clamp(Kbps, 32, 512) * 1000LL;
        // The encoder's first listed format is used; the converter below bridges the gap from
        // interleaved float input.
        S->Encoder->sample_fmt = Codec->sample_fmts ? Codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&S->Encoder->ch_layout, Channels);
        S->Encoder->time_base = AVRational{1, SampleRate};
        S->Stream->time_base = S->Encoder->time_base;
        // Has to be set before avcodec_open2, which is where the encoder produces the header data
        // that such a container stores up front.
        if (S->Output->oformat->flags & AVFMT_GLOBALHEADER)
            S->Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((Result = avcodec_open2(S->Encoder, Codec, nullptr)) < 0 ||
            (Result = avcodec_parameters_from_context(S->Stream->codecpar, S->Encoder)) < 0) {
            Fail("Failed to open the Vorbis encoder: " + RecorderAvError(Result));
            return false;
        }
        // The reserved file by the file protocol, so no part of the name reads as another one.
        if ((Result = avio_open(&S->Output->pb, ("file:" + SegmentPath).c_str(), AVIO_FLAG_WRITE)) < 0 ||
            (Result = avformat_write_header(S->Output, nullptr)) < 0) {
            Fail("Failed to open radio recording file: " + RecorderAvError(Result));
            return false;
        }
        AVChannelLayout Input{};
        av_channel_layout_default(&Input, Channels);
        // The rate is the same on both sides, so only the sample format and layout change, and a
        // given number of frames in yields the same number out. EncodeFrames relies on that when
        // it passes Count for both.
        Result = swr_alloc_set_opts2(&S->Converter, &S->Encoder->ch_layout, S->Encoder->sample_fmt, SampleRate, &Input,
                                     AV_SAMPLE_FMT_FLT, SampleRate, 0, nullptr);
        av_channel_layout_uninit(&Input);
        S->Frame = av_frame_alloc();
        S->Packet = av_packet_alloc();
        if (Result < 0 || !S->Converter || swr_init(S->Converter) < 0 || !S->Frame || !S->Packet) {
            Fail("Failed to set up the Vorbis sample conversion.");
            return false;
        }
        S->SampleRate = SampleRate;
        S->Channels = Channels;
        // A frame size of 0 means the encoder takes any number of samples, and the default of 1024
        // stays.
        if (S->Encoder->frame_size > 0)
            S->FrameSize = S->Encoder->frame_size;
        Segment = std::move(S);
        const std::lock_guard<std::mutex> Guard(Mutex);
        Shot.SampleRate = SampleRate;
        Shot.Channels = Channels;
        return true;
    }

    // One frame sent may yield no packet, one or several, so this reads until the encoder wants
    // more input (EAGAIN) or has been fully flushed (EOF). Both count as success.
    bool Drain()
    {
        RecorderSegment& S = *Segment;
        for (;;) {
            const int Received = avcodec_receive_packet(S.Encoder, S.Packet);
            if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF)
                return true;
            if (Received < 0) {
                Fail("Failed to encode radio audio: " + RecorderAvError(Received));
                return false;
            }
            // Read before the write, because av_interleaved_write_frame takes over the packet's
            // data and leaves it blank.
            const std::uint64_t Bytes = static_cast<std::uint64_t>(S.Packet->size);
            // Writing the header may have given the stream another time base than the encoder's,
            // so the timestamps are converted.
            av_packet_rescale_ts(S.Packet, S.Encoder->time_base, S.Stream->time_base);
            S.Packet->stream_index = S.Stream->index;
            const int Written = av_interleaved_write_frame(S.Output, S.Packet);
            av_packet_unref(S.Packet);
            if (Written < 0) {
                Fail("Failed to write radio recording: " + RecorderAvError(Written));
                return false;
            }
            const std::lock_guard<std::mutex> Guard(Mutex);
            // Counts encoded payload without the Ogg page overhead, and keeps adding up across
            // segments.
            Shot.DataBytes += Bytes;
        }
    }

    // Count frames from the front of Pending through the encoder (fewer only at the end).
    bool EncodeFrames(int Count)
    {
        RecorderSegment& S = *Segment;
        AVFrame* Frame = S.Frame;
        Frame->nb_samples = Count;
        Frame->format = S.Encoder->sample_fmt;
        Frame->sample_rate = S.SampleRate;
        Frame->pts = S.Pts;
        // Layout and buffer are set up anew on every call, since the unref below drops both. The
        // encoder holds its own reference if it still needs the data.
        int Result = av_channel_layout_copy(&Frame->ch_layout, &S.Encoder->ch_layout);
        if (Result >= 0)
            Result = av_frame_get_buffer(Frame, 0);
        const std::uint8_t* Input[1] = {reinterpret_cast<const std::uint8_t*>(S.Pending.data())};
        if (Result >= 0)
            Result = swr_convert(S.Converter, Frame->data, Count, Input, Count);
        if (Result >= 0)
            Result = avcodec_send_frame(S.Encoder, Frame);
        av_frame_unref(Frame);
        if (Result < 0) {
            Fail("Failed to encode radio audio: " + RecorderAvError(Result));
            return false;
        }
        S.Pts += Count;
        // Pending holds single floats, so 1024 stereo frames remove 2048 elements. This and the
        // Pts step happen only after the encoder accepted the frame.
        S.Pending.erase(S.Pending.begin(), S.Pending.begin() + static_cast<std::ptrdiff_t>(Count) * S.Channels);
        return Drain();
    }

    // Flushes and closes the open segment; an empty reserved file is removed.
    void Close()
    {
        if (Segment) {
            RecorderSegment& S = *Segment;
            // Encode has already used up the whole frames, so without a failure this is less than
            // FrameSize. It divides by the segment's own channel count, because the block that
            // caused a format change may have another.
            const int Rest = static_cast<int>(S.Pending.size() / static_cast<std::size_t>(S.Channels));
            bool bOk = !bFailed && (Rest == 0 || EncodeFrames(Rest));
            // A null frame puts the encoder into draining mode, after which it takes no more
            // input; the next segment therefore gets a new encoder.
            if (bOk && avcodec_send_frame(S.Encoder, nullptr) >= 0)
                bOk = Drain();
            if (bOk) {
                // Must come before the reset below, which closes the file the trailer goes to.
                const int Result = av_write_trailer(S.Output);
                if (Result < 0)
                    Fail("Failed to finish radio recording: " + RecorderAvError(Result));
            }
            Segment.reset();
        }
        // This covers a title change before the first block, a stop without any audio, and a
        // segment whose first block failed to encode.
        if (!SegmentPath.empty() && !bSegmentWroteAudio) {
            ::unlink(SegmentPath.c_str());
            const std::lock_guard<std::mutex> Guard(Mutex);
            if (Shot.Path == SegmentPath)
                Shot.Path.clear();
        }
    }

    void Encode(const RecorderBlock& Block)
    {
        // After a failure blocks are still consumed but thrown away, so the queue empties and Stop
        // can finish.
        if (bFailed)
            return;
        std::string NextTitle;
        {
            const std::lock_guard<std::mutex> Guard(Mutex);
            if (Shot.PendingSegment) {
                NextTitle = Shot.PendingTitle;
                Shot.PendingSegment = false;
            }
        }
        // Encoder and converter are fixed to one format when opened, so a new rate or channel
        // count needs a new file. Without a new title it keeps the current one and gets another
        // number.
        const bool bFormatChanged =
            Segment && (Segment->SampleRate != Block.SampleRate || Segment->Channels != Block.Channels);
        if (!NextTitle.empty() || bFormatChanged) {
            // Taken before the flag is reset for the new file: a segment that never received audio
            // is replaced without advancing SegmentIndex.
            const bool bHadAudio = bSegmentWroteAudio;
            Close();
            std::string Error;
            const std::string Path = Reserve(NextTitle.empty() ? CurrentTitle() : NextTitle, &Error);
            if (Path.empty()) {
                Fail(Error);
                return;
            }
            SegmentPath = Path;
            bSegmentWroteAudio = false;
            const std::lock_guard<std::mutex> Guard(Mutex);
            Shot.Path = Path;
            if (!NextTitle.empty()) {
                Shot.CurrentTitle = NextTitle;
                Shot.PendingTitle.clear();
            }
            if (bHadAudio)
                ++Shot.SegmentIndex;
        }
        // Opened only now because the format is known from the block, not from Start.
        if (!Segment && !Open(Block.SampleRate, Block.Channels))
            return;
        Segment->Pending.insert(Segment->Pending.end(), Block.Samples.begin(), Block.Samples.end());
        // With a FrameSize of 1024 in stereo the threshold is 2048 floats: a block of 1500 frames
        // (3000 floats) encodes one frame and leaves 952 floats for the next block or for Close.
        while (Segment->Pending.size() >= static_cast<std::size_t>(Segment->FrameSize) * Segment->Channels)
            if (!EncodeFrames(Segment->FrameSize))
                return;
        // True even if the block was too short for a whole frame, since Close encodes the
        // remainder.
        bSegmentWroteAudio = true;
        const std::lock_guard<std::mutex> Guard(Mutex);
        Shot.InputFrames += Block.Samples.size() / static_cast<std::size_t>(Block.Channels);
    }

    std::string CurrentTitle() const
    {
        const std::lock_guard<std::mutex> Guard(Mutex);
        return Shot.CurrentTitle;
    }

    void Run()
    {
        for (;;) {
            RecorderBlock Block;
            {
                std::unique_lock<std::mutex> Lock(Mutex);
                // The predicate is checked before sleeping, so a block queued or a stop requested
                // earlier is not missed. The lock ends with this scope, so Push does not wait
                // while Encode runs.
                Wake.wait(Lock, [this] { return bStopping || !Queue.empty(); });
                if (Queue.empty())
                    break; // stopping, and everything queued is encoded
                Block = std::move(Queue.front());
                Queue.pop_front();
            }
            Encode(Block);
        }
        Close();
    }
};

DIDuroRadioRecorder::DIDuroRadioRecorder(std::string Directory, std::string Title, int Kbps) : P(std::make_unique<Impl>())
{
    P->Directory = std::move(Directory);
    P->Kbps = Kbps > 0 ? Kbps : 160;
    P->Shot.Directory = P->Directory;
    P->Shot.CurrentTitle = std::move(Title);
    P->Shot.BitrateKbps = P->Kbps;
}

DIDuroRadioRecorder::~DIDuroRadioRecorder()
{
    // The thread has to be joined before Impl goes, as destroying a joinable std::thread
    // terminates the process.
    Stop();
}

// Meant for one call per recorder: assigning over a running Worker would terminate the process,
// and bStopping is not reset after Stop.
bool DIDuroRadioRecorder::Start(std::string* ErrorMessage)
{
    // Read without the lock because only the worker changes CurrentTitle, and it does not exist
    // yet; SetTitle touches the pending fields only.
    const std::string Path = P->Reserve(P->Shot.CurrentTitle, ErrorMessage);
    if (Path.empty())
        return false;
    P->SegmentPath = Path;
    {
        const std::lock_guard<std::mutex> Guard(P->Mutex);
        P->Shot.Path = Path;
        P->Shot.StartedMs = sdl_compat::SDL_GetTicks();
        P->Shot.Active = true;
    }
    P->Worker = std::thread([this] { P->Run(); });
    return true;
}

void DIDuroRadioRecorder::Push(const float* Samples, int Frames, int SampleRate, int Channels)
{
    if (!Samples || Frames <= 0 || SampleRate <= 0 || Channels <= 0 || Channels > 8)
        return;
    RecorderBlock Block;
    // The copy is made before the lock is taken, so the mutex is held just for moving the block
    // into the queue.
    Block.Samples.assign(Samples, Samples + static_cast<std::size_t>(Frames) * static_cast<std::size_t>(Channels));
    Block.SampleRate = SampleRate;
    Block.Channels = Channels;
    {
        const std::lock_guard<std::mutex> Guard(P->Mutex);
        // Once stopping, the queue can only shrink, so the worker is sure to reach its end.
        if (P->bStopping)
            return;
        // The new block is the one dropped; audio already queued stays. The text carries the
        // running total, so the third drop reads "Dropped 3 audio blocks".
        if (P->Queue.size() >= kQueueBlocks) {
            ++P->Dropped;
            P->Shot.Error = "Dropped " + std::to_string(P->Dropped) + " audio blocks: the encoder fell behind.";
            return;
        }
        P->Queue.push_back(std::move(Block));
    }
    P->Wake.notify_one();
}

void DIDuroRadioRecorder::SetTitle(const std::string& Title)
{
    const std::lock_guard<std::mutex> Guard(P->Mutex);
    // Compares with the latest request: while B is waiting, another B is ignored and C replaces
    // it, so B gets no file.
    if (Title.empty() || Title == (P->Shot.PendingSegment ? P->Shot.PendingTitle : P->Shot.CurrentTitle))
        return;
    P->Shot.PendingTitle = Title;
    P->Shot.PendingSegment = true;
}

void DIDuroRadioRecorder::Stop()
{
    {
        const std::lock_guard<std::mutex> Guard(P->Mutex);
        // Set under Mutex so the change cannot fall between the worker's check and its sleep,
        // where the notification would be lost.
        P->bStopping = true;
    }
    P->Wake.notify_one();
    // Not joinable if Start failed or never ran, or if an earlier Stop already joined. Mutex must
    // be free here, because the worker needs it to finish.
    if (P->Worker.joinable())
        P->Worker.join();
    const std::lock_guard<std::mutex> Guard(P->Mutex);
    P->Shot.Active = false;
}

DesktopMediaService::RadioRecordingSnapshot DIDuroRadioRecorder::Snapshot() const
{
    const std::lock_guard<std::mutex> Guard(P->Mutex);
    return P->Shot;
}
