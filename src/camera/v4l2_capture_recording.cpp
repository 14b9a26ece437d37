// Recording the captured frames to Matroska: the capture thread queues RGBA copies (at most
// MaxEncodeQueueDepth, never waiting), an encoder worker converts them to YUV 4:2:0, encodes
// them (H.264 by preference) and writes the packets.
#include "camera/v4l2_capture.h"
#include "camera/recorder_ffmpeg.h"
#include "camera/v4l2_capture_internal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "services/app_paths.h"
#include "services/numbered_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// Holds the FFmpeg objects that turn queued frames into one file. StartRecording builds the
// session before it starts the worker, RecordingLoop alone uses it while frames arrive, and
// StopRecording frees it after joining that thread; this order protects it, not a lock. The queue,
// the flags and the counters are shared between threads and guarded by RecordingMutex. A worker
// failure is only noted there, and HandleRecordingFailure later turns it into a normal stop.
struct V4L2Capture::EncoderSession
{
    AVFormatContext* FormatContext = nullptr;
    AVCodecContext* CodecContext = nullptr;
    // Belongs to FormatContext and is freed with it.
    AVStream* Stream = nullptr;
    // EncodeFrameJob may replace it when the size of the incoming frames changes.
    SwsContext* Sws = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    // The codec's time base is the inverse of this rate.
    AVRational FrameRate{0, 1};
    // Counts in frame intervals: at 30 fps, frame 60 is shown at 2 seconds.
    uint64_t NextPTS = 0;
    // A trailer may only follow a header that was written successfully, so RecordingLoop checks
    // this flag first.
    bool bHeaderWritten = false;
    bool bTrailerWritten = false;
};

namespace {

void SetError(std::string* OutError, const std::string& Text)
{
    if (OutError)
        *OutError = Text;
}

// The first encoder found: libx264, any H.264, libx265, any HEVC, MPEG-4 Part 2.
const AVCodec* FindRecordingEncoder()
{
    // Asked by name first, because a search by codec id returns whichever encoder is registered
    // first for it.
    if (const AVCodec* Codec = avcodec_find_encoder_by_name("libx264"))
        return Codec;
    if (const AVCodec* Codec = avcodec_find_encoder(AV_CODEC_ID_H264))
        return Codec;
    if (const AVCodec* Codec = avcodec_find_encoder_by_name("libx265"))
        return Codec;
    if (const AVCodec* Codec = avcodec_find_encoder(AV_CODEC_ID_HEVC))
        return Codec;
    // Null when this one is missing too; InitRecordingSession reports that case.
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

} // namespace

// 1280x720 at 30 fps gives 4,423,680 bit/s. 640x480 at 30 fps gives 1,474,560 and is raised to the
// lower limit. The product is formed in double, so large sizes cannot overflow an int.
int64_t CameraRecordingBitRate(int EncodeWidth, int EncodeHeight, double CaptureFPS)
{
    const double Rate = static_cast<double>(EncodeWidth) * EncodeHeight * std::max(CaptureFPS, 1.0) * 0.16;
    return static_cast<int64_t>(std::clamp(Rate, 1500000.0, 30000000.0));
}

// YUV 4:2:0 stores one colour sample for two pixels in each direction, which is why a side of 641
// is encoded as 640.
int CameraRecordingEncodeSize(int SourceSize)
{
    return RecorderEncodeSide(SourceSize);
}

// OutStarted tells which action was tried, not whether it worked: a failed start leaves it true
// and returns false. The state may change after IsRecording returns, so both actions check it
// again under the mutex.
bool V4L2Capture::ToggleRecording(bool& OutStarted, RecordingStatus& OutStatus, std::string* OutError)
{
    if (IsRecording()) {
        OutStarted = false;
        return StopRecording(&OutStatus, OutError);
    }
    OutStarted = true;
    return StartRecording(&OutStatus, OutError);
}

// Turns false as soon as a stop begins, even while the worker is still encoding the queued frames.
bool V4L2Capture::IsRecording() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    return bRecording;
}

// Copies everything under one lock, so the counters and the error belong to the same moment. The
// mutex is not recursive: a caller holding RecordingMutex would deadlock here.
V4L2Capture::RecordingStatus V4L2Capture::GetRecordingStatus() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    RecordingStatus Status;
    Status.bRecording = bRecording;
    Status.CaptureFPS = RecordingCaptureFPS;
    Status.CapturedFrames = RecordingCapturedFrames;
    Status.EncodedFrames = RecordingEncodedFrames;
    Status.DroppedFrames = RecordingDroppedFrames;
    Status.FileName = RecordingOutputFileName;
    Status.DisplayPath = RecordingOutputDisplayPath;
    Status.LastError = RecordingLastError;
    return Status;
}

// An empty SavePath in the result means that no file could be reserved.
V4L2Capture::RecordingRequest V4L2Capture::BuildRecordingRequest()
{
    RecordingRequest Request;
    // The name is taken by creating the file: two cameras recording at once, or anything
    // else writing there, never get the same name.
    NumberedFile File;
    if (!ReserveRecordingFile("cameracapture", ".mkv", File, &Request.DisplayPath))
        return Request;
    NextRecordingIndex = File.Index + 1;
    Request.SavePath = File.Path;
    Request.FileName = File.FileName;
    return Request;
}

// The checks that need no resources come first, so a stopped camera or a tiny mode leaves no file
// behind. Then the file is reserved, the session is built, and only after that is the recording
// made visible to the capture thread. A call during a running recording changes nothing and
// returns true.
bool V4L2Capture::StartRecording(RecordingStatus* OutStatus, std::string* OutError)
{
    if (OutError)
        OutError->clear();
    {
        // A stop still running on another thread finishes first: it owns the session.
        std::unique_lock<std::mutex> Lock(RecordingMutex);
        RecordingStopCV.wait(Lock, [this] { return !bRecordingStopping; });
        // The worker flag counts as well, because the session stays in use until StopRecording has
        // joined the thread and cleared it.
        if (bRecording || bRecordingWorkerRunning) {
            // GetRecordingStatus takes the same mutex.
            Lock.unlock();
            if (OutStatus)
                *OutStatus = GetRecordingStatus();
            return true;
        }
    }
    // Must be called without RecordingMutex held, since it reads the status.
    auto Fail = [&](const std::string& Text) {
        SetError(OutError, Text);
        if (OutStatus)
            *OutStatus = GetRecordingStatus();
        return false;
    };
    if (!bRunning.load())
        return Fail("Camera is not running");
    // The mode's own interval is preferred, so 1/30 gives exactly 30. The measured rate serves
    // only when the mode has none, and the minimum of 1 covers a camera that has not measured
    // anything yet.
    double FPS = MeasuredFPS.load();
    if (ActiveModeInfo.FpsNumerator >= 1 && ActiveModeInfo.FpsDenominator >= 1)
        FPS = static_cast<double>(ActiveModeInfo.FpsDenominator) / ActiveModeInfo.FpsNumerator;
    FPS = std::max(FPS, 1.0);
    if (ActiveModeInfo.Width < 2 || ActiveModeInfo.Height < 2)
        return Fail("Camera mode is too small to record");
    const RecordingRequest Request = BuildRecordingRequest();
    if (Request.SavePath.empty())
        return Fail("Could not create runtime/recordings");
    std::string InitError;
    // Runs without the mutex: opening an encoder can take a while, and the capture thread needs
    // that mutex for each frame it offers.
    if (!InitRecordingSession(Request.SavePath, ActiveModeInfo.Width, ActiveModeInfo.Height, FPS, &InitError)) {
        // The number stays used; the reserved (or half-written) file goes.
        std::error_code Ignored;
        std::filesystem::remove(Request.SavePath, Ignored);
        return Fail(InitError);
    }
    {
        // Flags, counters and queue are reset in the same locked block that starts the worker, so
        // neither the worker nor QueueEncodeFrame can see values from the previous recording.
        std::lock_guard<std::mutex> Lock(RecordingMutex);
        EncodeJobs.clear();
        bRecording = true;
        bStopRecordingWorker = false;
        bRecordingWorkerFailed = false;
        RecordingCapturedFrames = 0;
        RecordingEncodedFrames = 0;
        RecordingDroppedFrames = 0;
        RecordingCaptureFPS = FPS;
        RecordingOutputPath = Request.SavePath;
        RecordingOutputFileName = Request.FileName;
        RecordingOutputDisplayPath = Request.DisplayPath;
        RecordingLastError.clear();
        // Made under the mutex, so that a stop on another thread sees the thread it joins.
        bRecordingWorkerRunning = true;
        RecordingThread = std::thread(&V4L2Capture::RecordingLoop, this);
    }
    if (OutStatus)
        *OutStatus = GetRecordingStatus();
    return true;
}

// Each step needs the ones before it. Any failure goes through Fail, which frees whatever exists
// so far; removing the file is left to the caller.
bool V4L2Capture::InitRecordingSession(const std::string& SavePath, int WidthPx, int HeightPx, double CaptureFPS,
                                       std::string* OutError)
{
    // A session left from before would leak when the pointer is overwritten.
    DestroyRecordingSession();
    pRecordingSession = new EncoderSession();
    EncoderSession& S = *pRecordingSession;
    auto Fail = [&](const std::string& Text) {
        SetError(OutError, Text);
        DestroyRecordingSession();
        return false;
    };

    const AVCodec* Codec = FindRecordingEncoder();
    if (!Codec)
        return Fail("No supported camera recorder encoder found");
    // Finds a fraction with terms up to 100000, so a rate of 29.97003 becomes 30000/1001 and not a
    // rounded 30. If no usable fraction results, the nearest whole rate of at least 1 is taken.
    S.FrameRate = av_d2q(std::max(CaptureFPS, 1.0), 100000);
    if (S.FrameRate.num < 1 || S.FrameRate.den < 1)
        S.FrameRate = AVRational{std::max(static_cast<int>(std::lround(CaptureFPS)), 1), 1};

    const int Result = avformat_alloc_output_context2(&S.FormatContext, nullptr, "matroska", SavePath.c_str());
    if (Result < 0)
        return Fail(FFErrorString(Result));
    if (!S.FormatContext)
        return Fail("Could not allocate camera recording output context");
    S.Stream = avformat_new_stream(S.FormatContext, nullptr);
    if (!S.Stream)
        return Fail("Could not create camera recording stream");
    S.CodecContext = avcodec_alloc_context3(Codec);
    if (!S.CodecContext)
        return Fail("Could not allocate camera recording codec context");

    AVCodecContext& C = *S.CodecContext;
    C.width = CameraRecordingEncodeSize(WidthPx);
    C.height = CameraRecordingEncodeSize(HeightPx);
    C.codec_id = Codec->id;
    C.codec_type = AVMEDIA_TYPE_VIDEO;
    // One tick is one frame, which lets EncodeFrameJob use a plain counter as timestamp.
    C.time_base = AVRational{S.FrameRate.den, S.FrameRate.num};
    C.framerate = S.FrameRate;
    C.pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame at least every two seconds, 60 frames at 30 fps, keeps seeking in the file
    // quick.
    C.gop_size = std::max(static_cast<int>(std::lround(2.0 * CaptureFPS)), 1);
    // Without B-frames the packets leave the encoder in display order.
    C.max_b_frames = 0;
    // Zero lets libavcodec choose the number of threads.
    C.thread_count = 0;
    // For libx264 the crf option below takes over rate control, so this value matters for encoders
    // that get no quality setting.
    C.bit_rate = CameraRecordingBitRate(C.width, C.height, CaptureFPS);
    // Matroska keeps the codec headers once in the container, not in the packets. The flag has to
    // be set before avcodec_open2, which produces those headers.
    if (S.FormatContext->oformat->flags & AVFMT_GLOBALHEADER)
        C.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* Options = nullptr;
    const std::string Name = Codec->name ? Codec->name : "";
    // These options belong to the two libraries; any other encoder runs with the general fields
    // set above.
    if (Name == "libx264") {
        av_dict_set(&Options, "preset", "veryfast", 0);
        av_dict_set(&Options, "tune", "zerolatency", 0);
        av_dict_set(&Options, "crf", "18", 0);
    } else if (Name == "libx265") {
        av_dict_set(&Options, "preset", "fast", 0);
        av_dict_set(&Options, "x265-params", "crf=22", 0);
    }
    const int Opened = avcodec_open2(S.CodecContext, Codec, &Options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and on failure.
    av_dict_free(&Options);
    if (Opened < 0)
        return Fail("Could not open camera recorder encoder: " + FFErrorString(Opened));

    // Must follow avcodec_open2, because the codec headers copied here exist only from then on.
    const int Copied = avcodec_parameters_from_context(S.Stream->codecpar, S.CodecContext);
    if (Copied < 0)
        return Fail("Could not copy camera recorder stream parameters: " + FFErrorString(Copied));
    // Only a proposal: avformat_write_header may choose another time base, which is why
    // DrainRecordingPackets rescales each packet.
    S.Stream->time_base = C.time_base;
    S.Stream->avg_frame_rate = S.FrameRate;

    if (!(S.FormatContext->oformat->flags & AVFMT_NOFILE)) {
        const int OpenedFile = avio_open(&S.FormatContext->pb, SavePath.c_str(), AVIO_FLAG_WRITE);
        if (OpenedFile < 0)
            return Fail("Could not open camera recording output file: " + FFErrorString(OpenedFile));
    }
    S.Frame = av_frame_alloc();
    S.Packet = av_packet_alloc();
    if (!S.Frame || !S.Packet)
        return Fail("Could not allocate camera recorder frame or packet");
    // av_frame_get_buffer computes the plane sizes from these three fields, so they are set first.
    S.Frame->format = C.pix_fmt;
    S.Frame->width = C.width;
    S.Frame->height = C.height;
    const int Buffer = av_frame_get_buffer(S.Frame, 32);
    if (Buffer < 0)
        return Fail("Could not allocate camera recorder frame buffer: " + FFErrorString(Buffer));
    // Starts with the mode's size as source; the target is the even encode size, so an odd side is
    // scaled by one pixel.
    S.Sws = sws_getContext(WidthPx, HeightPx, AV_PIX_FMT_RGBA, C.width, C.height, AV_PIX_FMT_YUV420P,
                           SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!S.Sws)
        return Fail("Could not create camera recorder RGBA->YUV converter");
    // Comes last, when everything else has succeeded. It also fixes the stream's final time base.
    const int Header = avformat_write_header(S.FormatContext, nullptr);
    if (Header < 0)
        return Fail("Could not write camera recording MKV header: " + FFErrorString(Header));
    S.bHeaderWritten = true;
    return true;
}

// False means that the frame was not taken, either because nothing is being recorded or because
// the encoder is behind. The capture thread can simply go on.
bool V4L2Capture::QueueEncodeFrame(const std::vector<unsigned char>& Pixels, int WidthPx, int HeightPx)
{
    if (Pixels.empty() || WidthPx <= 0 || HeightPx <= 0)
        return false;
    {
        std::lock_guard<std::mutex> Lock(RecordingMutex);
        // A stop clears bRecording first, so from then on the queue can only shrink and the worker
        // is sure to reach its end.
        if (!bRecording || bRecordingWorkerFailed)
            return false;
        // Every waiting job holds a full RGBA copy, so this limit also bounds the memory: a
        // 1920x1080 frame takes about 8.3 MB. A dropped frame is not counted as captured.
        if (EncodeJobs.size() >= MaxEncodeQueueDepth) {
            ++RecordingDroppedFrames;
            return false;
        }
        EncodeJobs.push_back(EncodeJob{Pixels, WidthPx, HeightPx});
        ++RecordingCapturedFrames;
    }
    // Sent after the mutex is released, so the woken worker does not have to wait for it at once.
    RecordingCV.notify_one();
    return true;
}

// Runs in two phases: it encodes jobs until a stop is requested and the queue is empty, then it
// finishes the file. A failure in either phase is recorded and ends the thread; the session stays
// for StopRecording to free.
void V4L2Capture::RecordingLoop()
{
    // Takes RecordingMutex itself, so each call comes after the worker has released it. The first
    // error is kept, since later ones tend to be its consequences.
    auto FailWorker = [this](const std::string& Error) {
        {
            std::lock_guard<std::mutex> Lock(RecordingMutex);
            if (RecordingLastError.empty())
                RecordingLastError = Error;
            bStopRecordingWorker = true;
            bRecordingWorkerFailed = true;
        }
        RecordingCV.notify_all();
    };
    std::unique_lock<std::mutex> Lock(RecordingMutex);
    for (;;) {
        // A held worker (tests only) takes no job until released or told to stop.
        RecordingCV.wait(Lock, [this] {
            return bStopRecordingWorker || (!EncodeJobs.empty() && !bHoldRecordingWorker);
        });
        // After a stop request the remaining jobs are still encoded, so frames accepted before the
        // stop reach the file.
        while (!EncodeJobs.empty() && (bStopRecordingWorker || !bHoldRecordingWorker)) {
            const EncodeJob Job = std::move(EncodeJobs.front());
            EncodeJobs.pop_front();
            // Encoding runs unlocked so that the capture thread can keep queueing. It is also
            // required: DrainRecordingPackets locks the same mutex to count packets.
            Lock.unlock();
            std::string Error;
            if (!EncodeFrameJob(Job, &Error)) {
                FailWorker(Error);
                return;
            }
            Lock.lock();
        }
        // Checked with the mutex held, so no job can slip in between this test and the exit.
        if (bStopRecordingWorker && EncodeJobs.empty())
            break;
    }
    Lock.unlock();

    if (!pRecordingSession || !pRecordingSession->CodecContext)
        return;
    // A null frame tells the encoder that no more input follows, and it then releases the packets
    // it was holding back. These must be written before the trailer, which completes the file.
    // AVERROR_EOF only means that the encoder was already flushed.
    const int Flushed = avcodec_send_frame(pRecordingSession->CodecContext, nullptr);
    if (Flushed < 0 && Flushed != AVERROR_EOF) {
        FailWorker("Camera recorder flush failed: " + FFErrorString(Flushed));
        return;
    }
    std::string DrainError;
    if (!DrainRecordingPackets(&DrainError)) {
        FailWorker(DrainError);
        return;
    }
    if (pRecordingSession->bHeaderWritten && !pRecordingSession->bTrailerWritten) {
        const int Trailer = av_write_trailer(pRecordingSession->FormatContext);
        if (Trailer < 0) {
            FailWorker("Camera recorder trailer write failed: " + FFErrorString(Trailer));
            return;
        }
        pRecordingSession->bTrailerWritten = true;
    }
}

// Converts one frame, sends it to the encoder and writes whatever packets are ready. Any failure
// ends the recording, because RecordingLoop does not go on after false.
bool V4L2Capture::EncodeFrameJob(const EncodeJob& Job, std::string* OutError)
{
    EncoderSession* S = pRecordingSession;
    if (!S || !S->CodecContext || !S->Frame || !S->Sws) {
        SetError(OutError, "Camera recorder session is not initialized");
        return false;
    }
    // The encoder may still refer to the previous picture's buffer. In that case this call gives
    // the frame a buffer of its own, so the conversion does not overwrite a picture in use.
    const int Writable = av_frame_make_writable(S->Frame);
    if (Writable < 0) {
        SetError(OutError, "Camera recorder frame is not writable: " + FFErrorString(Writable));
        return false;
    }
    // MJPEG frames come at their decoded size, which need not be the mode's: the converter
    // follows each frame's size, the encode size stays.
    S->Sws = sws_getCachedContext(S->Sws, Job.WidthPx, Job.HeightPx, AV_PIX_FMT_RGBA, S->CodecContext->width,
                                  S->CodecContext->height, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr,
                                  nullptr);
    // sws_scale reads width x height x 4 bytes without knowing the vector's length: a 640x480 job
    // needs 1,228,800. The product is computed as size_t to avoid int overflow.
    if (!S->Sws || Job.Pixels.size() < static_cast<std::size_t>(Job.WidthPx) * Job.HeightPx * 4) {
        SetError(OutError, "Camera recorder RGBA->YUV conversion failed");
        return false;
    }
    // RGBA is a single packed plane without padding, so only the first entry is used and a
    // 640-pixel row is 2560 bytes long.
    const uint8_t* Source[4] = {Job.Pixels.data(), nullptr, nullptr, nullptr};
    const int SourceStride[4] = {Job.WidthPx * 4, 0, 0, 0};
    if (sws_scale(S->Sws, Source, SourceStride, 0, Job.HeightPx, S->Frame->data, S->Frame->linesize) <= 0) {
        SetError(OutError, "Camera recorder RGBA->YUV conversion failed");
        return false;
    }
    // The counter gives each frame a higher timestamp than the one before, as encoder and muxer
    // require.
    S->Frame->pts = static_cast<int64_t>(S->NextPTS++);
    const int Sent = avcodec_send_frame(S->CodecContext, S->Frame);
    if (Sent < 0) {
        SetError(OutError, "Camera recorder send_frame failed: " + FFErrorString(Sent));
        return false;
    }
    // Emptying the encoder after each frame keeps avcodec_send_frame from refusing the next one
    // with EAGAIN.
    return DrainRecordingPackets(OutError);
}

// Serves both the normal run and the final flush. The caller must not hold RecordingMutex.
bool V4L2Capture::DrainRecordingPackets(std::string* OutError)
{
    EncoderSession* S = pRecordingSession;
    if (!S || !S->CodecContext || !S->Packet || !S->Stream) {
        SetError(OutError, "Camera recorder packet drain without an active session");
        return false;
    }
    for (;;) {
        const int Received = avcodec_receive_packet(S->CodecContext, S->Packet);
        // EAGAIN means that the encoder wants another frame, AVERROR_EOF that it is empty after
        // the flush. Both are a normal end of this loop.
        if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF)
            return true;
        if (Received < 0) {
            SetError(OutError, "Camera recorder receive_packet failed: " + FFErrorString(Received));
            return false;
        }
        // With a codec time base of 1/30 and a stream time base of 1/1000, timestamp 3 becomes
        // 100.
        av_packet_rescale_ts(S->Packet, S->CodecContext->time_base, S->Stream->time_base);
        S->Packet->stream_index = S->Stream->index;
        const int Written = av_interleaved_write_frame(S->FormatContext, S->Packet);
        av_packet_unref(S->Packet);
        if (Written < 0) {
            SetError(OutError, "Camera recorder MKV write failed: " + FFErrorString(Written));
            return false;
        }
        std::lock_guard<std::mutex> Lock(RecordingMutex);
        ++RecordingEncodedFrames;
    }
}

// The first caller does the work, and a second one arriving meanwhile waits and gets the same
// result. False with an empty error text means that nothing was being recorded; a failed recording
// returns false with its error.
bool V4L2Capture::StopRecording(RecordingStatus* OutStatus, std::string* OutError)
{
    if (OutError)
        OutError->clear();
    std::unique_lock<std::mutex> Lock(RecordingMutex);
    if (bRecordingStopping) {
        // Another thread is stopping this recording: wait for it and report what it found.
        RecordingStopCV.wait(Lock, [this] { return !bRecordingStopping; });
        if (OutStatus)
            *OutStatus = LastStopStatus;
        if (OutError)
            *OutError = LastStopStatus.LastError;
        return LastStopStatus.LastError.empty();
    }
    if (!bRecording && !bRecordingWorkerRunning) {
        Lock.unlock();
        if (OutStatus)
            *OutStatus = RecordingStatus();
        return false;
    }
    // Claims the stop for this thread. The mutex is then released before the join, because the
    // worker needs it to empty the queue.
    bRecordingStopping = true;
    bRecording = false;
    bStopRecordingWorker = true;
    Lock.unlock();
    RecordingCV.notify_all();
    if (RecordingThread.joinable())
        RecordingThread.join();

    // Read after the join, when the counts are final, and before the reset below clears the
    // capture rate.
    const RecordingStatus Status = GetRecordingStatus();
    if (OutStatus)
        *OutStatus = Status;
    if (OutError && !Status.LastError.empty())
        *OutError = Status.LastError;
    {
        // bRecordingStopping stays set through this block, so a StartRecording on another thread
        // keeps waiting until the session has been freed as well.
        std::lock_guard<std::mutex> Relock(RecordingMutex);
        EncodeJobs.clear();
        bStopRecordingWorker = false;
        bRecordingWorkerFailed = false;
        RecordingCaptureFPS = 0.0;
        RecordingOutputPath.clear();
        bRecordingWorkerRunning = false;
    }
    DestroyRecordingSession();
    {
        // The result is stored in the same locked block that ends the stop, so a waiting thread
        // cannot wake up and read an older status.
        std::lock_guard<std::mutex> Relock(RecordingMutex);
        LastStopStatus = Status;
        bRecordingStopping = false;
    }
    RecordingStopCV.notify_all();
    return Status.LastError.empty();
}

// Must not run on the worker thread, because StopRecording joins it. The lock is released before
// that call, which takes it again. If another thread has already completed the stop, the error
// stays empty and the status text is left alone.
void V4L2Capture::HandleRecordingFailure()
{
    {
        std::lock_guard<std::mutex> Lock(RecordingMutex);
        if (!bRecordingWorkerFailed || (!bRecording && !bRecordingWorkerRunning))
            return;
    }
    RecordingStatus Status;
    std::string Error;
    StopRecording(&Status, &Error);
    if (!Error.empty())
        SetStatusText("Camera recording failed: " + Error);
}

// Copes with a half-built session, since each member is tested before it is freed. The worker must
// have ended or never started. The output file is closed before the format context that points to
// it is freed.
void V4L2Capture::DestroyRecordingSession()
{
    EncoderSession* S = pRecordingSession;
    if (!S)
        return;
    if (S->Packet)
        av_packet_free(&S->Packet);
    if (S->Frame)
        av_frame_free(&S->Frame);
    if (S->Sws)
        sws_freeContext(S->Sws);
    if (S->CodecContext)
        avcodec_free_context(&S->CodecContext);
    if (S->FormatContext) {
        if (S->FormatContext->pb && !(S->FormatContext->oformat->flags & AVFMT_NOFILE))
            avio_closep(&S->FormatContext->pb);
        avformat_free_context(S->FormatContext);
    }
    delete S;
    pRecordingSession = nullptr;
}

void V4L2CaptureTestAccess::HoldRecordingWorker(V4L2Capture& Camera, bool bHold)
{
    {
        std::lock_guard<std::mutex> Lock(Camera.RecordingMutex);
        Camera.bHoldRecordingWorker = bHold;
    }
    // The worker sleeps on this condition, so a release would go unnoticed without the wake-up.
    Camera.RecordingCV.notify_all();
}

bool V4L2CaptureTestAccess::StopRecording(V4L2Capture& Camera, V4L2Capture::RecordingStatus* OutStatus,
                                          std::string* OutError)
{
    return Camera.StopRecording(OutStatus, OutError);
}

bool V4L2CaptureTestAccess::QueueEncodeFrame(V4L2Capture& Camera, const std::vector<unsigned char>& Pixels, int Width,
                                             int Height)
{
    return Camera.QueueEncodeFrame(Pixels, Width, Height);
}
