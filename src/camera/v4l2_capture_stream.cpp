// Opening a camera in a mode, the capture thread and the conversion of its frames to RGBA.
// Frames are outside data: a camera can deliver short, padded, corrupt or other-size frames,
// so conversion never reads past what the driver filled or the buffer it mapped.
#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "camera/v4l2_device_ops.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Also bounds how long Stop waits in its join: the capture loop looks at the stop flag only
// between polls, so a silent camera can hold it for up to 120 ms.
constexpr int PollTimeoutMs = 120;
// The shortest span over which the frame rate is averaged. The window closes on the first
// converted frame at or after this time, so its real length varies a little.
constexpr double RateWindowSeconds = 0.35;
// A request, not a promise: the driver may grant another number, and the code goes by the granted
// count.
constexpr unsigned RequestedBuffers = 4;
// swscale's vector code reads up to 31 bytes past the end of a packed source and writes up
// to 60 bytes past the end of the RGBA target (measured for YUYV and the decoder's planar
// formats); both are given this much room.
constexpr std::size_t ScalerSlack = 128;

// Sizes Pixels for a picture of Width x Height with room for the scaler's overrun behind it;
// FinishPixels drops that room again (the capacity stays, so nothing is copied).
void PreparePixels(std::vector<unsigned char>& Pixels, int Width, int Height)
{
    // The cast comes first so that the product is computed in size_t and not in int. A 640x480
    // picture needs 1228800 bytes and is sized to 1228928 while the scaler writes.
    Pixels.resize(static_cast<std::size_t>(Width) * Height * 4 + ScalerSlack);
}

// Must follow sws_scale on the same buffer, so that callers see exactly Width x Height x 4 bytes
// and can take the vector's size as the picture's size.
void FinishPixels(std::vector<unsigned char>& Pixels, int Width, int Height)
{
    Pixels.resize(static_cast<std::size_t>(Width) * Height * 4);
}

// The formats ConvertFrameToRGBA has a branch for. A format added here needs a converter there
// too, or the camera opens and each of its frames is dropped.
bool IsCapturableFormat(uint32_t PixelFormat)
{
    return PixelFormat == V4L2_PIX_FMT_YUYV || PixelFormat == V4L2_PIX_FMT_MJPEG || PixelFormat == V4L2_PIX_FMT_JPEG;
}

// The open camera's label: the rate as an integer when within 0.01 of one, else in the
// stream's default notation (30000/1001 gives "29.97").
std::string ActiveModeLabel(const V4L2Capture::ModeInfo& Mode)
{
    std::string Label = std::to_string(Mode.Width) + "x" + std::to_string(Mode.Height) + " " + Mode.PixelFormatName;
    if (Mode.FpsNumerator > 0 && Mode.FpsDenominator > 0) {
        // The mode holds the frame interval in seconds, so the rate is its inverse: 1/30 gives 30
        // and 2/15 gives 7.5.
        const double Rate = static_cast<double>(Mode.FpsDenominator) / Mode.FpsNumerator;
        const double Nearest = std::round(Rate);
        std::ostringstream Text;
        // The tolerance hides rounding in the interval but keeps the NTSC rates apart: 59.94 is
        // 0.06 away from 60 and stays "59.94".
        if (std::fabs(Rate - Nearest) <= 0.01)
            Text << static_cast<long long>(Nearest);
        else
            Text << Rate;
        Label += " @" + Text.str();
    }
    return Label;
}

// The MJPEG decoder's complaints about EXIF display matrices and APP fields come with every
// frame of many webcams; they say nothing the user can act on.
void V4L2FFmpegLogCallback(void* Ptr, int Level, const char* Fmt, va_list Args)
{
    char Text[1024] = {};
    va_list Copy;
    // vsnprintf uses up the argument list it is given, and Args is still needed for the default
    // callback below, so the text is formatted from a copy.
    va_copy(Copy, Args);
    const int Length = std::vsnprintf(Text, sizeof(Text), Fmt, Copy);
    va_end(Copy);
    // A negative length means formatting failed; such a message is passed on rather than filtered.
    // Longer messages are cut to the buffer, so only their first 1023 characters are searched.
    if (Length > 0 && (std::strstr(Text, "unable to attach displaymatrix from EXIF") ||
                       std::strstr(Text, "unable to decode APP fields: Invalid data found when processing input")))
        return;
    av_log_default_callback(Ptr, Level, Fmt, Args);
}

} // namespace

// The log callback belongs to the whole process, so the filter also sees messages from other uses
// of FFmpeg. The once flag makes repeated and concurrent calls harmless, and a callback set later
// by other code is not replaced again.
void InstallV4L2FFmpegLogFilter()
{
    static std::once_flag Once;
    std::call_once(Once, [] { av_log_set_callback(V4L2FFmpegLogCallback); });
}

std::string CameraActiveModeLabel(const V4L2Capture::ModeInfo& Mode)
{
    return ActiveModeLabel(Mode);
}

// Restarts the camera from any state. On success the capture thread owns the device until it ends;
// on failure no thread runs, the device is closed again, and the reason goes to both OutError and
// the status text.
bool V4L2Capture::Start(const std::string& DevicePath, const ModeInfo& Mode, std::string* OutError)
{
    if (OutError)
        OutError->clear();
    // Has to come before anything else touches the device: it joins the old thread, and assigning
    // to a std::thread that is still joinable would terminate the program.
    Stop();
    MeasuredFPS.store(0.0);
    std::string Error;
    if (!OpenAndConfigure(DevicePath, Mode, Error)) {
        if (OutError)
            *OutError = Error;
        SetStatusText(Error.empty() ? std::string("Camera start failed") : Error);
        return false;
    }
    // Stop has just set this flag, so it must be cleared before the thread starts or the loop
    // would end at once.
    bStopRequested.store(false);
    // Set before the thread exists, as is the status text. A thread that fails straight away
    // clears bRunning and writes its own message, and setting them afterwards would overwrite
    // both.
    bRunning.store(true);
    SetStatusText("Capturing " + DevicePath + "  " + ActiveModeInfo.Label);
    CaptureThread = std::thread(&V4L2Capture::CaptureLoop, this);
    return true;
}

// Can be called repeatedly, or without a running camera. It must not be called on the capture
// thread, which cannot join itself.
void V4L2Capture::Stop()
{
    bStopRequested.store(true);
    // A thread that ended by itself after a camera error is still joinable and is collected here.
    // Only after the join may this thread touch the device, since the loop uses it without a lock.
    if (CaptureThread.joinable())
        CaptureThread.join();
    RecordingStatus Status;
    std::string Error;
    // The loop makes the same two calls when it ends; these cover the case where no thread ran.
    // The recording's result is discarded here.
    StopRecording(&Status, &Error);
    CloseDevice();
    bRunning.store(false);
    MeasuredFPS.store(0.0);
}

// Takes the device from closed to streaming in the order V4L2 needs: format, rate, buffers, stream
// on. ActiveModeInfo ends up with what the driver granted, which may differ from Mode. Every
// failure leaves the device closed.
bool V4L2Capture::OpenAndConfigure(const std::string& DevicePath, const ModeInfo& Mode, std::string& OutError)
{
    // Releases whatever has been set up so far, which works at any stage because CloseDevice skips
    // what is not there.
    auto Fail = [&](const std::string& Text) {
        CloseDevice();
        OutError = Text;
        return false;
    };
    // Non-blocking mode makes VIDIOC_DQBUF return EAGAIN instead of waiting, so the loop can get
    // back to its stop flag. O_CLOEXEC keeps child processes from holding the camera open.
    FD = V4L2Open(DevicePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (FD < 0) {
        OutError = "Could not open " + DevicePath + ": " + V4L2ErrorText(errno);
        FD = -1;
        return false;
    }

    v4l2_capability Caps{};
    const bool bCaps = V4L2Ioctl(FD, VIDIOC_QUERYCAP, &Caps) == 0;
    // device_caps describes this one node, while capabilities covers the whole physical device,
    // whose other nodes may do different things. Drivers that do not fill device_caps leave it 0,
    // and then the wider set has to do.
    const uint32_t Bits = Caps.device_caps != 0 ? Caps.device_caps : Caps.capabilities;
    if (!bCaps || !(Bits & V4L2_CAP_VIDEO_CAPTURE) || !(Bits & V4L2_CAP_STREAMING))
        return Fail("Device does not support streaming capture");

    // A camera that may lower its rate for exposure would break the recording's timing.
    v4l2_queryctrl Priority{};
    Priority.id = V4L2_CID_EXPOSURE_AUTO_PRIORITY;
    // A camera that lacks this control, or has it disabled or read-only, is used as it is. The
    // result of the write is not checked either, so this step cannot stop the camera from opening.
    if (V4L2Ioctl(FD, VIDIOC_QUERYCTRL, &Priority) == 0 &&
        !(Priority.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY))) {
        v4l2_control Off{};
        Off.id = V4L2_CID_EXPOSURE_AUTO_PRIORITY;
        Off.value = 0;
        V4L2Ioctl(FD, VIDIOC_S_CTRL, &Off);
    }

    v4l2_format Format{};
    Format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Format.fmt.pix.width = static_cast<uint32_t>(Mode.Width > 0 ? Mode.Width : 1);
    Format.fmt.pix.height = static_cast<uint32_t>(Mode.Height > 0 ? Mode.Height : 1);
    Format.fmt.pix.pixelformat = Mode.PixelFormat;
    Format.fmt.pix.field = V4L2_FIELD_ANY;
    if (V4L2Ioctl(FD, VIDIOC_S_FMT, &Format) != 0) {
        // Kept at once, because building the message allocates memory and may change errno.
        const int Errno = errno;
        const std::string Name = Mode.PixelFormatName.empty() ? FourCCToString(Mode.PixelFormat) : Mode.PixelFormatName;
        return Fail("VIDIOC_S_FMT failed for " + std::to_string(Mode.Width > 0 ? Mode.Width : 1) + "x" +
                    std::to_string(Mode.Height > 0 ? Mode.Height : 1) + " " + Name + ": " + V4L2ErrorText(Errno));
    }
    // VIDIOC_S_FMT may succeed and still replace the requested size or format with the nearest one
    // the driver has, so the returned format is checked, not the requested one.
    if (!IsCapturableFormat(Format.fmt.pix.pixelformat))
        return Fail("Device returned unsupported pixel format " + FourCCToString(Format.fmt.pix.pixelformat));

    v4l2_streamparm Parm{};
    Parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Parm.parm.capture.timeperframe.numerator = static_cast<uint32_t>(Mode.FpsNumerator > 0 ? Mode.FpsNumerator : 1);
    Parm.parm.capture.timeperframe.denominator =
        static_cast<uint32_t>(Mode.FpsDenominator > 0 ? Mode.FpsDenominator : 1);
    // The rate is a wish: drivers may round or refuse it, and neither ends the opening. Reading it
    // back gives the rate actually set; if that fails, the values in Parm stand in.
    V4L2Ioctl(FD, VIDIOC_S_PARM, &Parm);
    v4l2_streamparm ReadBack{};
    ReadBack.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const v4l2_fract Interval =
        V4L2Ioctl(FD, VIDIOC_G_PARM, &ReadBack) == 0 ? ReadBack.parm.capture.timeperframe : Parm.parm.capture.timeperframe;

    v4l2_requestbuffers Request{};
    Request.count = RequestedBuffers;
    Request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Request.memory = V4L2_MEMORY_MMAP;
    // The driver writes the granted count back into Request. With a single buffer it would have
    // nothing to fill while a frame is being converted, so fewer than two is refused.
    if (V4L2Ioctl(FD, VIDIOC_REQBUFS, &Request) != 0 || Request.count < 2)
        return Fail("VIDIOC_REQBUFS failed");
    // Entries start out empty, so if a later step of the loop fails, CloseDevice unmaps only the
    // buffers that were mapped.
    Buffers.assign(Request.count, MMapBuffer());
    for (uint32_t Index = 0; Index < Request.count; ++Index) {
        v4l2_buffer Buffer{};
        Buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Buffer.memory = V4L2_MEMORY_MMAP;
        Buffer.index = Index;
        if (V4L2Ioctl(FD, VIDIOC_QUERYBUF, &Buffer) != 0)
            return Fail("VIDIOC_QUERYBUF failed");
        void* Start = V4L2MMap(Buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, FD, Buffer.m.offset);
        // mmap reports failure as MAP_FAILED, which is not null. It is caught before being stored,
        // so CloseDevice can rely on a plain null check.
        if (Start == MAP_FAILED)
            return Fail("mmap failed");
        Buffers[Index].Start = Start;
        Buffers[Index].Length = Buffer.length;
        // Hands the buffer to the driver, which can only fill queued buffers; all of them are
        // queued before the stream starts.
        if (V4L2Ioctl(FD, VIDIOC_QBUF, &Buffer) != 0)
            return Fail("VIDIOC_QBUF failed");
    }

    ActiveDevicePath = DevicePath;
    ActiveModeInfo = Mode;
    ActiveModeInfo.PixelFormat = Format.fmt.pix.pixelformat;
    ActiveModeInfo.PixelFormatName = FourCCToString(Format.fmt.pix.pixelformat);
    ActiveModeInfo.Width = static_cast<int>(Format.fmt.pix.width);
    ActiveModeInfo.Height = static_cast<int>(Format.fmt.pix.height);
    // A zero in either part means the driver gave no usable interval, so the requested one stays.
    if (Interval.numerator != 0 && Interval.denominator != 0) {
        ActiveModeInfo.FpsNumerator = static_cast<int>(Interval.numerator);
        ActiveModeInfo.FpsDenominator = static_cast<int>(Interval.denominator);
    }
    ActiveModeInfo.Label = ActiveModeLabel(ActiveModeInfo);
    // The driver's row pitch: rows may be padded beyond width x 2 bytes.
    ActiveBytesPerLine = Format.fmt.pix.bytesperline;

    std::string ConverterError;
    // Runs after ActiveModeInfo is filled, since the YUYV converter takes its size from there, and
    // before streaming starts, so no frame arrives without a converter.
    const bool bConverter = ActiveModeInfo.PixelFormat == V4L2_PIX_FMT_YUYV ? PrepareYUYVConverter(ConverterError)
                                                                            : PrepareMJPEGDecoder(ConverterError);
    if (!bConverter)
        return Fail(ConverterError);
    int Type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (V4L2Ioctl(FD, VIDIOC_STREAMON, &Type) != 0)
        return Fail("VIDIOC_STREAMON failed");
    return true;
}

// Releases the device and both converters and resets every handle, so a second call does nothing.
// Callers must make sure the capture loop is not running on another thread.
void V4L2Capture::CloseDevice()
{
    if (FD >= 0) {
        int Type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Streaming stops before the buffers are unmapped, so the driver is no longer filling
        // them. An error is ignored, since the stream may never have been started.
        V4L2Ioctl(FD, VIDIOC_STREAMOFF, &Type);
    }
    for (MMapBuffer& Buffer : Buffers) {
        if (Buffer.Start && Buffer.Length != 0)
            V4L2MUnmap(Buffer.Start, Buffer.Length);
        Buffer.Start = nullptr;
        Buffer.Length = 0;
    }
    Buffers.clear();
    if (FD >= 0) {
        V4L2Close(FD);
        FD = -1;
    }
    if (pYUYVSws) {
        sws_freeContext(pYUYVSws);
        // sws_freeContext leaves the pointer as it was, so it is cleared by hand; the FFmpeg free
        // functions further down take its address and clear it themselves.
        pYUYVSws = nullptr;
    }
    if (pMJPEGSws) {
        sws_freeContext(pMJPEGSws);
        pMJPEGSws = nullptr;
    }
    if (pMJPEGPacket)
        av_packet_free(&pMJPEGPacket);
    if (pMJPEGFrame)
        av_frame_free(&pMJPEGFrame);
    if (pMJPEGCodecContext)
        avcodec_free_context(&pMJPEGCodecContext);
}

// Body of the capture thread: wait for a buffer, take it, convert it, pass the picture to the
// encoder and the viewer, and give the buffer back. A frame that cannot be converted is skipped; a
// device error ends the loop.
void V4L2Capture::CaptureLoop()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point WindowStart = Clock::now();
    int WindowFrames = 0;
    while (!bStopRequested.load()) {
        HandleRecordingFailure();
        pollfd Wait{};
        Wait.fd = FD;
        Wait.events = POLLIN | POLLERR | POLLHUP;
        const int Ready = V4L2Poll(&Wait, 1, PollTimeoutMs);
        if (Ready < 0) {
            if (errno == EINTR)
                continue;
            SetStatusText("Camera poll failed: " + V4L2ErrorText(errno));
            break;
        }
        // No frame within the timeout is not an error; going round again rechecks the stop flag
        // and the recording.
        if (Ready == 0)
            continue;
        if (Wait.revents & (POLLERR | POLLHUP)) {
            SetStatusText("Camera stream interrupted");
            break;
        }
        v4l2_buffer Buffer{};
        Buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Buffer.memory = V4L2_MEMORY_MMAP;
        if (V4L2Ioctl(FD, VIDIOC_DQBUF, &Buffer) != 0) {
            if (errno == EAGAIN)
                continue;
            SetStatusText("VIDIOC_DQBUF failed: " + V4L2ErrorText(errno));
            break;
        }
        // The index comes from the driver and is checked before it selects a mapping.
        if (Buffer.index < Buffers.size()) {
            const MMapBuffer& Mapped = Buffers[Buffer.index];
            // The driver's count is outside data: never read past the mapping.
            const std::size_t BytesUsed = std::min<std::size_t>(Buffer.bytesused, Mapped.Length);
            std::vector<unsigned char> Pixels;
            int Width = 0;
            int Height = 0;
            if (ConvertFrameToRGBA(Mapped.Start, BytesUsed, Pixels, Width, Height)) {
                // Comes before the swap below, after which Pixels holds the previous picture
                // instead of this one.
                QueueEncodeFrame(Pixels, Width, Height);
                {
                    // FrameMutex keeps the pixels and their size in step for readers. Swapping
                    // keeps the lock short, and the old picture is freed only after the lock is
                    // released, when Pixels goes out of scope.
                    std::lock_guard<std::mutex> Lock(FrameMutex);
                    LatestFrameRGBA.swap(Pixels);
                    LatestFrameWidth = Width;
                    LatestFrameHeight = Height;
                }
                NotifyNewFrame();
                ++WindowFrames;
                const Clock::time_point Now = Clock::now();
                const double Elapsed = std::chrono::duration<double>(Now - WindowStart).count();
                if (Elapsed >= RateWindowSeconds) {
                    // Only converted frames count: 11 frames in 0.36 s give about 30.6.
                    MeasuredFPS.store(WindowFrames / Elapsed);
                    WindowStart = Now;
                    WindowFrames = 0;
                }
            }
        }
        // Reached for skipped frames too; without it each bad frame would cost the driver a buffer
        // until none were left. The driver may overwrite the buffer from here on, so conversion
        // must be finished.
        if (V4L2Ioctl(FD, VIDIOC_QBUF, &Buffer) != 0) {
            SetStatusText("VIDIOC_QBUF failed: " + V4L2ErrorText(errno));
            break;
        }
    }
    RecordingStatus Status;
    std::string Error;
    StopRecording(&Status, &Error);
    bRunning.store(false);
    MeasuredFPS.store(0.0);
    // After a device error the message set before the break stays visible; only a requested stop
    // replaces it.
    if (bStopRequested.load())
        SetStatusText("Camera stopped");
    // Closing here frees the camera right after an error, without waiting for Stop. The two cannot
    // collide, because Stop joins this thread before closing.
    CloseDevice();
}

// Chooses by the format the driver granted at opening. The outputs are meaningful only when it
// returns true.
bool V4L2Capture::ConvertFrameToRGBA(const void* Data, std::size_t BytesUsed, std::vector<unsigned char>& OutPixels,
                                     int& OutWidth, int& OutHeight)
{
    switch (ActiveModeInfo.PixelFormat) {
    case V4L2_PIX_FMT_YUYV:
        return ConvertYUYVToRGBA(Data, BytesUsed, OutPixels, OutWidth, OutHeight);
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return ConvertMJPEGToRGBA(Data, BytesUsed, OutPixels, OutWidth, OutHeight);
    default:
        return false;
    }
}

bool V4L2Capture::PrepareYUYVConverter(std::string& OutError)
{
    // Source and target have the same size, so only the pixel format changes. The call reuses a
    // matching context and otherwise frees the old one, so its result must replace the stored
    // pointer.
    pYUYVSws = sws_getCachedContext(pYUYVSws, ActiveModeInfo.Width, ActiveModeInfo.Height, AV_PIX_FMT_YUYV422,
                                    ActiveModeInfo.Width, ActiveModeInfo.Height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr);
    if (!pYUYVSws) {
        OutError = "Could not initialize YUYV converter";
        return false;
    }
    return true;
}

bool V4L2Capture::ConvertYUYVToRGBA(const void* Data, std::size_t BytesUsed, std::vector<unsigned char>& OutPixels,
                                    int& OutWidth, int& OutHeight)
{
    const int Width = ActiveModeInfo.Width;
    const int Height = ActiveModeInfo.Height;
    if (!Data || !pYUYVSws || Width < 1 || Height < 1)
        return false;
    // Rows are the driver's pitch apart (padded rows would shear the picture otherwise); a
    // buffer that does not hold every row is dropped rather than read past its end.
    const std::size_t RowBytes = static_cast<std::size_t>(Width) * 2;
    // A pitch of 0 or one too small falls back to the unpadded row. At width 640 a row takes 1280
    // bytes; a driver pitch of 1312 gives a stride of 1312.
    const std::size_t Stride = std::max<std::size_t>(ActiveBytesPerLine, RowBytes);
    // Dividing avoids an overflow in stride times height. For 480 rows of 1312 bytes, 629760 bytes
    // pass, while one byte less gives 479 whole rows and the frame is dropped. The first test
    // keeps the stride within the int that swscale takes.
    if (Stride > static_cast<std::size_t>(INT32_MAX) || BytesUsed / Stride < static_cast<std::size_t>(Height))
        return false;
    // The scaler reads a little past the last row: a frame that ends too close to the end of
    // what was filled (and mapped) is converted from a copy with room behind it.
    const uint8_t* Start = static_cast<const uint8_t*>(Data);
    const std::size_t Needed = Stride * static_cast<std::size_t>(Height);
    // The subtraction cannot wrap, as the check above ensures BytesUsed is at least Needed. A
    // frame filled exactly to its end leaves 0 bytes behind it and is copied; the scratch buffer
    // is kept between frames to save allocations.
    if (BytesUsed - Needed < ScalerSlack) {
        YUYVScratch.resize(Needed + ScalerSlack);
        std::memcpy(YUYVScratch.data(), Start, Needed);
        Start = YUYVScratch.data();
    }
    OutWidth = Width;
    OutHeight = Height;
    PreparePixels(OutPixels, Width, Height);
    const uint8_t* Source[4] = {Start, nullptr, nullptr, nullptr};
    const int SourceStride[4] = {static_cast<int>(Stride), 0, 0, 0};
    uint8_t* Target[4] = {OutPixels.data(), nullptr, nullptr, nullptr};
    const int TargetStride[4] = {Width * 4, 0, 0, 0};
    const bool bConverted = sws_scale(pYUYVSws, Source, SourceStride, 0, Height, Target, TargetStride) > 0;
    FinishPixels(OutPixels, Width, Height);
    return bConverted;
}

// On failure, objects already allocated stay in their members for CloseDevice to free.
bool V4L2Capture::PrepareMJPEGDecoder(std::string& OutError)
{
    InstallV4L2FFmpegLogFilter();
    const AVCodec* Codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!Codec) {
        OutError = "MJPEG decoder unavailable";
        return false;
    }
    pMJPEGCodecContext = avcodec_alloc_context3(Codec);
    pMJPEGPacket = av_packet_alloc();
    pMJPEGFrame = av_frame_alloc();
    if (!pMJPEGCodecContext || !pMJPEGPacket || !pMJPEGFrame) {
        OutError = "Could not allocate MJPEG decoder";
        return false;
    }
    // Frame threading would hold pictures back by some packets, but the converter expects each
    // packet to give its picture at once.
    pMJPEGCodecContext->thread_count = 1;
    if (avcodec_open2(pMJPEGCodecContext, Codec, nullptr) < 0) {
        OutError = "Could not open MJPEG decoder";
        return false;
    }
    return true;
}

bool V4L2Capture::ConvertMJPEGToRGBA(const void* Data, std::size_t BytesUsed, std::vector<unsigned char>& OutPixels,
                                     int& OutWidth, int& OutHeight)
{
    // The upper limit leaves room for the padding FFmpeg adds, so the size still fits in an int.
    if (!pMJPEGCodecContext || !pMJPEGPacket || !pMJPEGFrame || !Data || BytesUsed == 0 ||
        BytesUsed > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return false;
    av_packet_unref(pMJPEGPacket);
    // The decoder may read past the end of its input and needs padding there, which a mapped
    // buffer does not promise. av_new_packet allocates it, so the frame is copied.
    if (av_new_packet(pMJPEGPacket, static_cast<int>(BytesUsed)) < 0)
        return false;
    std::memcpy(pMJPEGPacket->data, Data, BytesUsed);
    if (avcodec_send_packet(pMJPEGCodecContext, pMJPEGPacket) < 0)
        return false;
    if (avcodec_receive_frame(pMJPEGCodecContext, pMJPEGFrame) < 0)
        return false;
    // The size comes from the decoded picture, not from the mode, so a camera that sends another
    // size still gets a correctly sized target.
    const int Width = pMJPEGFrame->width;
    const int Height = pMJPEGFrame->height;
    if (Width < 1 || Height < 1)
        return false;

    // The YUVJ formats are deprecated names for full-range YUV. They are mapped to the plain
    // format with the same layout, and the range is passed to the scaler separately.
    AVPixelFormat Source = static_cast<AVPixelFormat>(pMJPEGFrame->format);
    bool bFullRange = false;
    switch (Source) {
    case AV_PIX_FMT_YUVJ420P:
        Source = AV_PIX_FMT_YUV420P;
        bFullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        Source = AV_PIX_FMT_YUV422P;
        bFullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        Source = AV_PIX_FMT_YUV444P;
        bFullRange = true;
        break;
    case AV_PIX_FMT_YUVJ440P:
        Source = AV_PIX_FMT_YUV440P;
        bFullRange = true;
        break;
    default:
        break;
    }
    pMJPEGSws = sws_getCachedContext(pMJPEGSws, Width, Height, Source, Width, Height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    if (!pMJPEGSws)
        return false;
    int ColourSpace = SWS_CS_DEFAULT;
    if (pMJPEGFrame->colorspace == AVCOL_SPC_BT709)
        ColourSpace = SWS_CS_ITU709;
    else if (pMJPEGFrame->colorspace == AVCOL_SPC_SMPTE240M)
        ColourSpace = SWS_CS_SMPTE240M;
    const int* Coefficients = sws_getCoefficients(ColourSpace);
    // Limited range puts black at luma 16, full range at 0. Reading a full-range picture as
    // limited would turn a luma of 16 into black and clip the shadows.
    const int SourceRange = (bFullRange || pMJPEGFrame->color_range == AVCOL_RANGE_JPEG) ? 1 : 0;
    // Set for every frame, since the cached context may be new and the colour tags may change. The
    // output is full range, with brightness 0 and contrast and saturation at 1.0 in 16.16 fixed
    // point.
    sws_setColorspaceDetails(pMJPEGSws, Coefficients, SourceRange, Coefficients, 1, 0, 1 << 16, 1 << 16);

    OutWidth = Width;
    OutHeight = Height;
    PreparePixels(OutPixels, Width, Height);
    uint8_t* Target[4] = {OutPixels.data(), nullptr, nullptr, nullptr};
    const int TargetStride[4] = {Width * 4, 0, 0, 0};
    const bool bConverted =
        sws_scale(pMJPEGSws, pMJPEGFrame->data, pMJPEGFrame->linesize, 0, Height, Target, TargetStride) > 0;
    FinishPixels(OutPixels, Width, Height);
    return bConverted;
}

// Sets up a converter without a device, taking mode and pitch as given instead of from a driver.
// It closes the camera first, so it must not be used while capture runs; pair it with Close.
bool V4L2CaptureTestAccess::PrepareConverter(V4L2Capture& Camera, const V4L2Capture::ModeInfo& Mode,
                                             uint32_t BytesPerLine, std::string& OutError)
{
    Camera.CloseDevice();
    Camera.ActiveModeInfo = Mode;
    Camera.ActiveBytesPerLine = BytesPerLine;
    if (Mode.PixelFormat == V4L2_PIX_FMT_YUYV)
        return Camera.PrepareYUYVConverter(OutError);
    return Camera.PrepareMJPEGDecoder(OutError);
}

bool V4L2CaptureTestAccess::ConvertFrame(V4L2Capture& Camera, const void* Data, std::size_t BytesUsed,
                                         std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight)
{
    return Camera.ConvertFrameToRGBA(Data, BytesUsed, OutPixels, OutWidth, OutHeight);
}

// Skips the choice by pixel format. It returns false unless PrepareConverter was given YUYV,
// because the scaler context is then missing.
bool V4L2CaptureTestAccess::ConvertYUYV(V4L2Capture& Camera, const void* Data, std::size_t BytesUsed,
                                        std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight)
{
    return Camera.ConvertYUYVToRGBA(Data, BytesUsed, OutPixels, OutWidth, OutHeight);
}

bool V4L2CaptureTestAccess::ConvertMJPEG(V4L2Capture& Camera, const void* Data, std::size_t BytesUsed,
                                         std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight)
{
    return Camera.ConvertMJPEGToRGBA(Data, BytesUsed, OutPixels, OutWidth, OutHeight);
}

void V4L2CaptureTestAccess::Close(V4L2Capture& Camera)
{
    Camera.CloseDevice();
}
