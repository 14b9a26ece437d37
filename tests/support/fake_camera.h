#pragma once
// A V4L2 camera in memory, installed behind the camera code's device seam for the lifetime of
// a FakeCamera object: machines without a camera (and without a way to load a virtual one)
// run the enumeration, controls, capture and recording code against it. Structures and
// request numbers are those of linux/videodev2.h; descriptors are real eventfds, so poll
// works as on a device, and buffers are memfds that mmap maps.
//
// Every ioctl counts, and failures are injected per request: the next calls of a request
// fail with the queued errno values in order (EINTR, EAGAIN, EIO, ...).

#include <linux/videodev2.h>

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "camera/v4l2_device_ops.h"

namespace tarvik_test {

struct FakeCameraInterval
{
    uint32_t Type = V4L2_FRMIVAL_TYPE_DISCRETE;
    v4l2_fract Discrete{1, 30};
    v4l2_fract Min{1, 30}; // continuous and stepwise
    v4l2_fract Max{1, 1};
    v4l2_fract Step{1, 1};
};

struct FakeCameraSize
{
    uint32_t Type = V4L2_FRMSIZE_TYPE_DISCRETE;
    uint32_t Width = 0; // discrete
    uint32_t Height = 0;
    v4l2_frmsize_stepwise Stepwise{}; // continuous and stepwise
};

struct FakeCameraFormat
{
    uint32_t PixelFormat = V4L2_PIX_FMT_YUYV;
    std::vector<FakeCameraSize> Sizes;
};

struct FakeCameraControl
{
    v4l2_queryctrl Query{}; // id, type, name, range, default and flags as the driver reports them
    int32_t Value = 0;
    std::map<uint32_t, std::string> MenuNames; // menu: index to name (a missing index fails)
    std::map<uint32_t, int64_t> MenuValues;    // integer menu: index to value
    int SetError = 0;                          // errno of a refused S_CTRL, 0 accepts
};

struct FakeCameraNode
{
    std::string Card = "Fake Camera";  // copied into the 32-byte field, cut without a zero at 32
    uint32_t Capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    uint32_t DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    int OpenError = 0; // errno of every open, 0 opens
    std::vector<FakeCameraFormat> Formats;
    // Frame intervals per (format, width, height); a size without an entry has none.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<FakeCameraInterval>> Intervals;
    std::vector<FakeCameraControl> Controls;

    // --- Streaming -------------------------------------------------------------------------
    uint32_t GrantBuffers = 4;       // REQBUFS grants at most this many
    uint32_t ForcedWidth = 0;        // S_FMT answers this size instead of the request (0: as asked)
    uint32_t ForcedHeight = 0;
    bool bForceSize = false;         // answer the forced size even where it is 0
    uint32_t ForcedPixelFormat = 0;  // S_FMT answers this format (0: as asked)
    uint32_t BytesPerLinePadding = 0; // YUYV rows are this many bytes longer than width x 2
    v4l2_fract ParmInterval{0, 0};   // G_PARM's answer; 0/0 repeats what S_PARM asked
    double FramesPerSecond = 30.0;   // frames delivered per second while streaming (0: none)
    // Frames delivered in turn: YUYV tightly packed at the negotiated size (the camera pads
    // the rows), MJPG and JPEG as whole files.
    std::vector<std::vector<unsigned char>> Frames;
    int64_t BytesUsedDelta = 0;      // added to every frame's bytesused (negative: short)
};

class FakeCamera
{
public:
    FakeCamera();
    ~FakeCamera();
    FakeCamera(const FakeCamera&) = delete;
    FakeCamera& operator=(const FakeCamera&) = delete;

    // Adds (or replaces) the node at Path ("/dev/video0") and lists it in the device directory.
    void AddNode(const std::string& Path, const FakeCameraNode& Node);
    // Another entry of the device directory that is no camera ("/dev/null").
    void AddDirectoryEntry(const std::string& Path);

    // The next Errnos.size() calls of Request fail with these errno values, in order; a 0
    // lets that call through.
    void InjectIoctlErrors(unsigned long Request, const std::vector<int>& Errnos);
    // Calls of Request so far, failed ones included.
    int IoctlCount(unsigned long Request) const;
    // Every open so far, failed ones included.
    int OpenCount() const;
    // Descriptors opened and not yet closed.
    int OpenDescriptors() const;
    // (control id, value) of every S_CTRL that reached the node, accepted or refused.
    std::vector<std::pair<uint32_t, int32_t>> WrittenControls(const std::string& Path) const;

    // The next polls answer these events (POLLERR, POLLHUP, ...) instead of waiting.
    void InjectPollEvents(const std::vector<short>& Events);
    // The next polls fail with these errno values.
    void InjectPollErrors(const std::vector<int>& Errnos);
    // The next opens of Path fail with these errno values.
    void InjectOpenErrors(const std::string& Path, const std::vector<int>& Errnos);
    // Frames handed to the reader so far on Path (dequeued buffers).
    int DequeuedFrames(const std::string& Path) const;
    // Buffers mapped and not yet unmapped.
    int MappedBuffers() const;
    // Replaces the frames a node delivers from now on.
    void SetFrames(const std::string& Path, const std::vector<std::vector<unsigned char>>& Frames);

    // A webcam with YUYV and MJPG sizes, intervals and the 14 common controls.
    static FakeCameraNode StandardWebcam();
    // The 14 common controls of a webcam: ranges, a menu with a hole (power line: index 1
    // missing), an inactive white-balance temperature.
    static std::vector<FakeCameraControl> CommonControls();
    static FakeCameraControl MakeControl(uint32_t ID, uint32_t Type, const std::string& Name, int32_t Minimum,
                                         int32_t Maximum, int32_t Step, int32_t Default, uint32_t Flags = 0);

private:
    struct StreamBuffer
    {
        int MemFD = -1;
        unsigned char* Map = nullptr; // the camera's own view, for filling
        std::size_t Length = 0;
        bool bQueued = false;
        uint32_t BytesUsed = 0;
    };

    struct Handle
    {
        std::string Path;
        v4l2_pix_format Format{};
        v4l2_fract Interval{1, 30};
        std::vector<StreamBuffer> Buffers;
        std::deque<uint32_t> Queued;
        std::deque<uint32_t> Done;
        bool bStreaming = false;
        uint32_t Sequence = 0;
        std::size_t NextFrame = 0;
        std::chrono::steady_clock::time_point Due;
    };

    static constexpr off_t BufferOffsetStep = 1 << 24;

    void* MapBuffer(std::size_t Length, int Prot, int Flags, int FD, off_t Offset);
    int Unmap(void* Address, std::size_t Length);
    int Poll(pollfd* Fds, nfds_t Count, int TimeoutMs);
    int Stream(int FD, Handle& H, FakeCameraNode& Node, unsigned long Request, void* Arg);
    void FreeBuffers(Handle& H);
    void Deliver(int FD, Handle& H, const FakeCameraNode& Node);
    void ProducerLoop();

    int Open(const std::string& Path, int Flags);
    int Close(int FD);
    int Ioctl(int FD, unsigned long Request, void* Arg);
    int IoctlLocked(FakeCameraNode& Node, unsigned long Request, void* Arg, const std::string& Path);

    mutable std::mutex Mutex;
    std::map<std::string, FakeCameraNode> Nodes;
    std::vector<std::string> DirectoryEntries;
    std::map<int, Handle> Handles;
    std::map<unsigned long, std::deque<int>> PendingErrors;
    std::map<unsigned long, int> IoctlCounts;
    std::map<std::string, std::vector<std::pair<uint32_t, int32_t>>> Written;
    int Opens = 0;
    std::map<std::string, std::deque<int>> PendingOpenErrors;
    std::deque<short> PendingPollEvents;
    std::deque<int> PendingPollErrors;
    std::map<std::string, int> Dequeued;
    std::map<void*, std::size_t> Mapped;
    std::condition_variable ProducerWake;
    bool bStopProducer = false;
    std::thread Producer;
    V4L2DeviceOps Ops;
    std::unique_ptr<ScopedV4L2DeviceOps> Installed;
};

} // namespace tarvik_test
