/*
 * Simulates V4L2 capture devices in memory by installing its own functions for open, ioctl, mmap,
 * poll and the rest in place of the real device operations. Tests describe nodes and queue up
 * errors, and code under test then runs the usual streaming sequence: open, set a format, request,
 * map and queue buffers, stream on, poll and dequeue. A producer thread fills queued buffers at
 * the node's frame rate and signals each through an eventfd, which is the descriptor the caller
 * holds. One mutex guards the shared state, and it is released while the producer sleeps and
 * during a real poll.
 */
#include "fake_camera.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace tarvik_test {

namespace {

// Fields of packed structures cannot bind to references: copied through their address.
void CopyText(void* Field, std::size_t Size, const std::string& Text)
{
    // Zeroing the whole field first pads a shorter text with zeros and leaves no stale bytes; a
    // longer text is cut at Size.
    std::memset(Field, 0, Size);
    std::memcpy(Field, Text.data(), std::min(Size, Text.size()));
}
// Field must be a true array: with a pointer, sizeof would give the size of the pointer and cut
// the text there.
#define CopyName(Field, Text) CopyText((Field), sizeof(Field), (Text))

// Reports failure as a system call does, with errno set and -1 returned, so callers handle
// injected and natural errors alike.
int Fail(int Errno)
{
    errno = Errno;
    return -1;
}

// The first match wins, and the pointer leads into Node.Formats, so it holds only while that
// vector is unchanged; null when the node lacks the format.
const FakeCameraFormat* FindFormat(const FakeCameraNode& Node, uint32_t PixelFormat)
{
    for (const FakeCameraFormat& Format : Node.Formats)
        if (Format.PixelFormat == PixelFormat)
            return &Format;
    return nullptr;
}

} // namespace

// Starts from the real operations, so an entry not replaced below keeps its real behaviour. The
// lambdas capture this, so the object has to stay in place for as long as they can be called.
FakeCamera::FakeCamera()
{
    Ops = V4L2RealDeviceOps();
    Ops.Open = [this](const std::string& Path, int Flags) { return Open(Path, Flags); };
    Ops.Close = [this](int FD) { return Close(FD); };
    Ops.Ioctl = [this](int FD, unsigned long Request, void* Arg) { return Ioctl(FD, Request, Arg); };
    // The list is returned as a copy made under the lock, so a caller can walk it while a test
    // adds entries.
    Ops.ListDevices = [this] {
        std::lock_guard<std::mutex> Lock(Mutex);
        return DirectoryEntries;
    };
    Ops.MMap = [this](std::size_t Length, int Prot, int Flags, int FD, off_t Offset) {
        return MapBuffer(Length, Prot, Flags, FD, Offset);
    };
    Ops.MUnmap = [this](void* Address, std::size_t Length) { return Unmap(Address, Length); };
    Ops.Poll = [this](pollfd* Fds, nfds_t Count, int TimeoutMs) { return Poll(Fds, Count, TimeoutMs); };
    Installed = std::make_unique<ScopedV4L2DeviceOps>(Ops);
    // Started last, when the members the loop reads are all constructed.
    Producer = std::thread(&FakeCamera::ProducerLoop, this);
}

// The producer has to end before the buffers go, because it writes frames through their mappings.
// After the join no lock is needed for the remaining clean-up of handles left open.
FakeCamera::~FakeCamera()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the loop's check
        // of the flag and its wait, which would cost a full sleep.
        std::lock_guard<std::mutex> Lock(Mutex);
        bStopProducer = true;
    }
    ProducerWake.notify_all();
    Producer.join();
    Installed.reset();
    for (auto& Entry : Handles) {
        FreeBuffers(Entry.second);
        ::close(Entry.first);
    }
}

// Each event answers one later Poll call, in the order given, without looking at the descriptor's
// real state.
void FakeCamera::InjectPollEvents(const std::vector<short>& Events)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    PendingPollEvents.insert(PendingPollEvents.end(), Events.begin(), Events.end());
}

// Each errno fails one later Poll call. Pending errors are used up before pending events.
void FakeCamera::InjectPollErrors(const std::vector<int>& Errnos)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    PendingPollErrors.insert(PendingPollErrors.end(), Errnos.begin(), Errnos.end());
}

// These are consumed one per Open, and only for a path that has a node whose OpenError is 0, since
// Open checks both of those first.
void FakeCamera::InjectOpenErrors(const std::string& Path, const std::vector<int>& Errnos)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    auto& Pending = PendingOpenErrors[Path];
    Pending.insert(Pending.end(), Errnos.begin(), Errnos.end());
}

// Counts successful VIDIOC_DQBUF calls for the path over all its handles, and keeps the total
// after they close.
int FakeCamera::DequeuedFrames(const std::string& Path) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = Dequeued.find(Path);
    return It == Dequeued.end() ? 0 : It->second;
}

// Counts mappings handed out by MapBuffer and not yet given back to Unmap; the fake's own mappings
// of the same memory are not included. A test can use it to find buffers left mapped.
int FakeCamera::MappedBuffers() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return static_cast<int>(Mapped.size());
}

// Takes effect even during a stream, from the next delivered frame. Buffers keep the size they
// were allocated with, so a compressed frame longer than that is cut.
void FakeCamera::SetFrames(const std::string& Path, const std::vector<std::vector<unsigned char>>& Frames)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    Nodes[Path].Frames = Frames;
}

// Adding a path that already has a node replaces the node without listing the path twice.
void FakeCamera::AddNode(const std::string& Path, const FakeCameraNode& Node)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (!Nodes.count(Path))
        DirectoryEntries.push_back(Path);
    Nodes[Path] = Node;
}

// Lists a path without giving it a node: device discovery sees it, but Open answers ENOENT.
void FakeCamera::AddDirectoryEntry(const std::string& Path)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    DirectoryEntries.push_back(Path);
}

// Errors are kept per request, not per device, and each ioctl of that kind on an open descriptor
// takes one. A 0 lets a call through: with {0, EBUSY} the first call proceeds normally and the
// second fails with EBUSY.
void FakeCamera::InjectIoctlErrors(unsigned long Request, const std::vector<int>& Errnos)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    for (int Errno : Errnos)
        PendingErrors[Request].push_back(Errno);
}

// Includes calls that failed, even those on an unknown descriptor, since Ioctl counts before it
// checks anything.
int FakeCamera::IoctlCount(unsigned long Request) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = IoctlCounts.find(Request);
    return It == IoctlCounts.end() ? 0 : It->second;
}

// Counts attempts, so failed opens are included.
int FakeCamera::OpenCount() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Opens;
}

int FakeCamera::OpenDescriptors() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return static_cast<int>(Handles.size());
}

// The writes in the order they came, including those refused by SetError or aimed at an unknown
// id; a write stopped by an injected ioctl error is not recorded.
std::vector<std::pair<uint32_t, int32_t>> FakeCamera::WrittenControls(const std::string& Path) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = Written.find(Path);
    return It == Written.end() ? std::vector<std::pair<uint32_t, int32_t>>() : It->second;
}

// Failures are tried in a fixed order: no node, then the node's permanent OpenError, then one
// injected error. Flags are ignored, and the descriptor is non-blocking whatever the caller asked
// for.
int FakeCamera::Open(const std::string& Path, int /*Flags*/)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    ++Opens;
    const auto It = Nodes.find(Path);
    if (It == Nodes.end())
        return Fail(ENOENT);
    if (It->second.OpenError != 0)
        return Fail(It->second.OpenError);
    auto& Pending = PendingOpenErrors[Path];
    if (!Pending.empty()) {
        const int Errno = Pending.front();
        Pending.pop_front();
        return Fail(Errno);
    }
    // A real descriptor, so that poll and close behave as on a device.
    const int FD = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
    if (FD < 0)
        return -1;
    // Each open has its own format, buffers and queues, so two handles on one path stream
    // independently while sharing the node's controls.
    Handle New;
    New.Path = Path;
    Handles[FD] = New;
    return FD;
}

// The handle leaves the table before the number is released, all under the lock, so the producer
// cannot signal a descriptor that has since been reused. Mappings the caller still holds stay
// valid, as mmap keeps the memory alive after its descriptor closes.
int FakeCamera::Close(int FD)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = Handles.find(FD);
    if (It == Handles.end())
        return Fail(EBADF);
    FreeBuffers(It->second);
    Handles.erase(It);
    return ::close(FD);
}

int FakeCamera::Ioctl(int FD, unsigned long Request, void* Arg)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    ++IoctlCounts[Request];
    const auto HandleIt = Handles.find(FD);
    if (HandleIt == Handles.end())
        return Fail(EBADF);
    // Injected errors come before the request is looked at, so a failed call changes no handle or
    // node state.
    auto& Pending = PendingErrors[Request];
    if (!Pending.empty()) {
        const int Errno = Pending.front();
        Pending.pop_front();
        if (Errno != 0)
            return Fail(Errno);
    }
    const std::string Path = HandleIt->second.Path;
    const auto NodeIt = Nodes.find(Path);
    if (NodeIt == Nodes.end())
        return Fail(ENODEV);
    // Requests that depend on the open handle's format, buffers or queues go to Stream; the others
    // need only the node and go to IoctlLocked.
    switch (Request) {
    case VIDIOC_S_FMT:
    case VIDIOC_S_PARM:
    case VIDIOC_G_PARM:
    case VIDIOC_REQBUFS:
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        const int Result = Stream(FD, HandleIt->second, NodeIt->second, Request, Arg);
        if (Result == 0 && Request == VIDIOC_DQBUF)
            ++Dequeued[Path];
        // Wakes the producer out of its idle sleep of up to 50 ms, so that the first frame comes
        // promptly.
        if (Result == 0 && Request == VIDIOC_STREAMON)
            ProducerWake.notify_all();
        return Result;
    }
    default:
        return IoctlLocked(NodeIt->second, Request, Arg, Path);
    }
}

// Returns the handle to its state before any buffers were requested; the format stays. Queues are
// cleared with the buffers because they hold indexes into them.
void FakeCamera::FreeBuffers(Handle& H)
{
    for (StreamBuffer& Buffer : H.Buffers) {
        if (Buffer.Map)
            ::munmap(Buffer.Map, Buffer.Length);
        if (Buffer.MemFD >= 0)
            ::close(Buffer.MemFD);
    }
    H.Buffers.clear();
    H.Queued.clear();
    H.Done.clear();
    H.bStreaming = false;
}

// Handles the streaming requests of one open handle. The caller must hold Mutex, because the
// producer thread works on the same queues.
int FakeCamera::Stream(int FD, Handle& H, FakeCameraNode& Node, unsigned long Request, void* Arg)
{
    switch (Request) {
    case VIDIOC_S_FMT: {
        auto* Format = static_cast<v4l2_format*>(Arg);
        // The format is fixed once buffers exist, since their size came from it: EBUSY then, and
        // EINVAL for a wrong buffer type otherwise.
        if (Format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || !H.Buffers.empty())
            return Fail(H.Buffers.empty() ? EINVAL : EBUSY);
        v4l2_pix_format& Pix = Format->fmt.pix;
        // A driver may answer with another format than the one asked for; the forced values
        // reproduce that, and the caller has to read back what it got.
        if (Node.ForcedPixelFormat)
            Pix.pixelformat = Node.ForcedPixelFormat;
        // A ForcedWidth of 0 normally means the requested width is kept; bForceSize makes even the
        // 0 count, to report an empty size.
        if (Node.ForcedWidth || Node.bForceSize)
            Pix.width = Node.ForcedWidth;
        if (Node.ForcedHeight || Node.bForceSize)
            Pix.height = Node.ForcedHeight;
        Pix.field = V4L2_FIELD_NONE;
        if (Pix.pixelformat == V4L2_PIX_FMT_YUYV) {
            // Padding makes the pitch wider than the pixels: width 640 with 64 bytes of padding
            // gives 1344 bytes a line, and 645120 for 480 lines.
            Pix.bytesperline = Pix.width * 2 + Node.BytesPerLinePadding;
            Pix.sizeimage = Pix.bytesperline * Pix.height;
        } else {
            // Compressed frames have no fixed size, so the buffer allows two bytes a pixel (614400
            // for 640x480) or the largest frame the node holds, whichever is more.
            std::size_t Largest = static_cast<std::size_t>(Pix.width) * Pix.height * 2;
            for (const auto& Frame : Node.Frames)
                Largest = std::max(Largest, Frame.size());
            Pix.bytesperline = 0;
            Pix.sizeimage = static_cast<uint32_t>(Largest);
        }
        H.Format = Pix;
        return 0;
    }
    case VIDIOC_S_PARM: {
        auto* Parm = static_cast<v4l2_streamparm*>(Arg);
        // The interval is only remembered for VIDIOC_G_PARM; the real pace comes from the node's
        // FramesPerSecond.
        H.Interval = Parm->parm.capture.timeperframe;
        return 0;
    }
    case VIDIOC_G_PARM: {
        auto* Parm = static_cast<v4l2_streamparm*>(Arg);
        std::memset(&Parm->parm, 0, sizeof(Parm->parm));
        Parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        // A ParmInterval set on the node overrides what the caller asked for, like a driver that
        // settles on another rate.
        Parm->parm.capture.timeperframe =
            (Node.ParmInterval.numerator || Node.ParmInterval.denominator) ? Node.ParmInterval : H.Interval;
        return 0;
    }
    case VIDIOC_REQBUFS: {
        // Within this case Request is the caller's structure and hides the ioctl number of the
        // same name.
        auto* Request = static_cast<v4l2_requestbuffers*>(Arg);
        if (Request->memory != V4L2_MEMORY_MMAP || H.bStreaming)
            return Fail(EINVAL);
        // A new request replaces the old buffers, so a count of 0 simply frees them.
        FreeBuffers(H);
        // The granted number is written back and may be lower than asked: a request for 4 with
        // GrantBuffers 2 returns 2.
        Request->count = std::min(Request->count, Node.GrantBuffers);
        // At least one byte, because mmap refuses a length of 0, as when no format was set or its
        // size is zero.
        const std::size_t Length = std::max<std::size_t>(H.Format.sizeimage, 1);
        for (uint32_t Index = 0; Index < Request->count; ++Index) {
            StreamBuffer Buffer;
            // Memory behind a descriptor can be mapped twice: here for the producer to write, and
            // in MapBuffer for the caller to read the same pages.
            Buffer.MemFD = ::memfd_create("tarvik-fake-camera", MFD_CLOEXEC);
            if (Buffer.MemFD < 0 || ::ftruncate(Buffer.MemFD, static_cast<off_t>(Length)) != 0)
                return Fail(ENOMEM);
            void* Map = ::mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_SHARED, Buffer.MemFD, 0);
            if (Map == MAP_FAILED)
                return Fail(ENOMEM);
            Buffer.Map = static_cast<unsigned char*>(Map);
            Buffer.Length = Length;
            H.Buffers.push_back(Buffer);
        }
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto* Buffer = static_cast<v4l2_buffer*>(Arg);
        if (Buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || Buffer->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        // Dequeuing picks the oldest finished buffer and overwrites the caller's index, then falls
        // through to the code that describes it. With none finished it answers EAGAIN at once and
        // never blocks.
        if (Request == VIDIOC_DQBUF) {
            if (!H.bStreaming)
                return Fail(EINVAL);
            if (H.Done.empty())
                return Fail(EAGAIN);
            Buffer->index = H.Done.front();
            H.Done.pop_front();
            H.Buffers[Buffer->index].bQueued = false;
            uint64_t Count = 0;
            // One count per finished buffer: poll stays ready while more wait.
            (void)!::read(FD, &Count, sizeof(Count));
        }
        if (Buffer->index >= H.Buffers.size())
            return Fail(EINVAL);
        StreamBuffer& Entry = H.Buffers[Buffer->index];
        if (Request == VIDIOC_QBUF) {
            // bQueued stays set until the buffer is dequeued, so one that is filled but not yet
            // collected cannot be queued again either.
            if (Entry.bQueued)
                return Fail(EINVAL);
            Entry.bQueued = true;
            H.Queued.push_back(Buffer->index);
            return 0;
        }
        Buffer->length = static_cast<uint32_t>(Entry.Length);
        // The offset is only a token naming the buffer; MapBuffer divides by the same step to get
        // the index back.
        Buffer->m.offset = static_cast<uint32_t>(Buffer->index * BufferOffsetStep);
        Buffer->field = V4L2_FIELD_NONE;
        if (Request == VIDIOC_DQBUF) {
            Buffer->bytesused = Entry.BytesUsed;
            // Numbered at dequeue, so frames lost for want of a free buffer leave no gap. The
            // count runs on when the stream is restarted on the same handle.
            Buffer->sequence = H.Sequence++;
            Buffer->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
        }
        return 0;
    }
    case VIDIOC_STREAMON:
        if (H.Buffers.empty())
            return Fail(EINVAL);
        H.bStreaming = true;
        // The first frame is due at once; if no buffer is queued by then, it is lost.
        H.Due = std::chrono::steady_clock::now();
        return 0;
    case VIDIOC_STREAMOFF: {
        H.bStreaming = false;
        uint64_t Count = 0;
        // Takes back one eventfd count for each uncollected buffer, or poll would go on reporting
        // frames after the stop. The buffers stay allocated but must be queued again before a
        // restart delivers anything.
        while (!H.Done.empty()) {
            (void)!::read(FD, &Count, sizeof(Count));
            H.Done.pop_front();
        }
        H.Queued.clear();
        for (StreamBuffer& Buffer : H.Buffers)
            Buffer.bQueued = false;
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

// Moves the oldest queued buffer to Done with the next frame in it, cycling through the node's
// frames. The caller holds Mutex and has checked that Queued and Node.Frames are not empty; an
// empty frame list would divide by zero.
void FakeCamera::Deliver(int FD, Handle& H, const FakeCameraNode& Node)
{
    const uint32_t Index = H.Queued.front();
    H.Queued.pop_front();
    StreamBuffer& Buffer = H.Buffers[Index];
    const std::vector<unsigned char>& Frame = Node.Frames[H.NextFrame++ % Node.Frames.size()];
    int64_t BytesUsed = 0;
    if (H.Format.pixelformat == V4L2_PIX_FMT_YUYV) {
        // Tight rows in, the driver's pitch out.
        const std::size_t Row = static_cast<std::size_t>(H.Format.width) * 2;
        // With width 4 and a pitch of 12, row 1 is read from byte 8 and written at byte 12. The
        // copy stops when the frame runs out or the next row would pass the buffer's end, and the
        // rest of the buffer keeps its old bytes.
        for (uint32_t Y = 0; Y < H.Format.height; ++Y) {
            const std::size_t From = Y * Row;
            const std::size_t To = static_cast<std::size_t>(Y) * H.Format.bytesperline;
            if (From >= Frame.size() || To + Row > Buffer.Length)
                break;
            std::memcpy(Buffer.Map + To, Frame.data() + From, std::min(Row, Frame.size() - From));
        }
        BytesUsed = static_cast<int64_t>(H.Format.bytesperline) * H.Format.height;
    } else {
        const std::size_t Length = std::min(Frame.size(), Buffer.Length);
        std::memcpy(Buffer.Map, Frame.data(), Length);
        BytesUsed = static_cast<int64_t>(Length);
    }
    // The delta lets a node misreport the length; 100 bytes with a delta of -150 become 0 rather
    // than wrapping to a huge unsigned value.
    BytesUsed = std::clamp<int64_t>(BytesUsed + Node.BytesUsedDelta, 0, UINT32_MAX);
    Buffer.BytesUsed = static_cast<uint32_t>(BytesUsed);
    H.Done.push_back(Index);
    // Adds one to the eventfd count, which makes poll report the descriptor readable; the matching
    // dequeue takes one off.
    const uint64_t One = 1;
    (void)!::write(FD, &One, sizeof(One));
}

// Delivers frames for all streaming handles, holding Mutex except while it waits. Nothing is
// carried over from one pass to the next, so handles may come and go during the wait.
void FakeCamera::ProducerLoop()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> Lock(Mutex);
    while (!bStopProducer) {
        const Clock::time_point Now = Clock::now();
        // The longest sleep when no frame is due sooner.
        Clock::time_point Wake = Now + std::chrono::milliseconds(50);
        for (auto& [FD, H] : Handles) {
            const FakeCameraNode& Node = Nodes[H.Path];
            if (!H.bStreaming || Node.FramesPerSecond <= 0 || Node.Frames.empty())
                continue;
            const auto Period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / Node.FramesPerSecond));
            if (Now >= H.Due) {
                // A frame without a free buffer is lost, as with a real driver.
                if (!H.Queued.empty())
                    Deliver(FD, H, Node);
                // Stepping from the due time, not from now, keeps the average rate despite small
                // delays. After a long stall the backlog is dropped: at 10 frames a second, due at
                // 0 ms but run at 350 ms, one frame is delivered and the next falls due at 450 ms.
                H.Due += Period;
                if (H.Due + Period < Now)
                    H.Due = Now + Period;
            }
            Wake = std::min(Wake, H.Due);
        }
        // Releases the lock while asleep so that other calls can proceed. An early or spurious
        // wake-up does no harm, as the due times are checked again.
        ProducerWake.wait_until(Lock, Wake);
    }
}

void* FakeCamera::MapBuffer(std::size_t Length, int Prot, int Flags, int FD, off_t Offset)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = Handles.find(FD);
    if (It == Handles.end()) {
        errno = EBADF;
        return MAP_FAILED;
    }
    const std::size_t Index = static_cast<std::size_t>(Offset / BufferOffsetStep);
    // Only an offset that VIDIOC_QUERYBUF could have given is accepted, and a mapping may be
    // shorter than the buffer but not longer.
    if (Offset % BufferOffsetStep != 0 || Index >= It->second.Buffers.size() ||
        Length > It->second.Buffers[Index].Length) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void* Address = ::mmap(nullptr, Length, Prot, Flags, It->second.Buffers[Index].MemFD, 0);
    if (Address != MAP_FAILED)
        Mapped[Address] = Length;
    return Address;
}

// The address and length must match a MapBuffer call exactly, so a partial or repeated unmap fails
// with EINVAL.
int FakeCamera::Unmap(void* Address, std::size_t Length)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        const auto It = Mapped.find(Address);
        if (It == Mapped.end() || It->second != Length)
            return Fail(EINVAL);
        // Forgotten before the real munmap: once that returns, another thread's MapBuffer may
        // receive the same address, and its record must not be the one erased.
        Mapped.erase(It);
    }
    return ::munmap(Address, Length);
}

// Injected results return at once, whatever the timeout. Otherwise the real poll waits on the
// eventfd, and it does so without the lock, since the producer needs that lock to deliver the
// awaited frame.
int FakeCamera::Poll(pollfd* Fds, nfds_t Count, int TimeoutMs)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!PendingPollErrors.empty()) {
            const int Errno = PendingPollErrors.front();
            PendingPollErrors.pop_front();
            return Fail(Errno);
        }
        if (!PendingPollEvents.empty() && Count > 0) {
            Fds[0].revents = PendingPollEvents.front();
            PendingPollEvents.pop_front();
            return 1;
        }
    }
    return ::poll(Fds, Count, TimeoutMs);
}

// Answers the requests that describe the node: capabilities, enumerations and controls. The caller
// holds Mutex, and the effects are seen by every handle on the path.
int FakeCamera::IoctlLocked(FakeCameraNode& Node, unsigned long Request, void* Arg, const std::string& Path)
{
    switch (Request) {
    case VIDIOC_QUERYCAP: {
        auto* Caps = static_cast<v4l2_capability*>(Arg);
        std::memset(Caps, 0, sizeof(*Caps));
        CopyName(Caps->driver, "tarvik-fake");
        CopyName(Caps->card, Node.Card);
        CopyName(Caps->bus_info, "platform:fake");
        Caps->version = 0x060100;
        Caps->capabilities = Node.Capabilities;
        Caps->device_caps = Node.DeviceCaps;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* Desc = static_cast<v4l2_fmtdesc*>(Arg);
        if (Desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || Desc->index >= Node.Formats.size())
            return Fail(EINVAL);
        // Saved first because clearing the structure wipes the caller's index.
        const uint32_t Index = Desc->index;
        std::memset(Desc, 0, sizeof(*Desc));
        Desc->index = Index;
        Desc->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Desc->pixelformat = Node.Formats[Index].PixelFormat;
        CopyName(Desc->description, "fake format");
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* Size = static_cast<v4l2_frmsizeenum*>(Arg);
        const FakeCameraFormat* Format = FindFormat(Node, Size->pixel_format);
        // An index past the last entry gives EINVAL, which is how a V4L2 enumeration ends; an
        // unknown pixel format looks the same as an empty list.
        if (!Format || Size->index >= Format->Sizes.size())
            return Fail(EINVAL);
        const FakeCameraSize& Entry = Format->Sizes[Size->index];
        Size->type = Entry.Type;
        if (Entry.Type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            Size->discrete.width = Entry.Width;
            Size->discrete.height = Entry.Height;
        } else {
            Size->stepwise = Entry.Stepwise;
        }
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* Interval = static_cast<v4l2_frmivalenum*>(Arg);
        // Intervals are looked up by exact format, width and height, so a size inside a stepwise
        // range has none unless it was entered itself.
        const auto It = Node.Intervals.find({Interval->pixel_format, Interval->width, Interval->height});
        if (It == Node.Intervals.end() || Interval->index >= It->second.size())
            return Fail(EINVAL);
        const FakeCameraInterval& Entry = It->second[Interval->index];
        Interval->type = Entry.Type;
        if (Entry.Type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            Interval->discrete = Entry.Discrete;
        } else {
            Interval->stepwise.min = Entry.Min;
            Interval->stepwise.max = Entry.Max;
            Interval->stepwise.step = Entry.Step;
        }
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* Query = static_cast<v4l2_queryctrl*>(Arg);
        for (const FakeCameraControl& Control : Node.Controls) {
            if (Control.Query.id == Query->id) {
                *Query = Control.Query;
                return 0;
            }
        }
        return Fail(EINVAL);
    }
    case VIDIOC_G_CTRL: {
        auto* Value = static_cast<v4l2_control*>(Arg);
        for (const FakeCameraControl& Control : Node.Controls) {
            if (Control.Query.id == Value->id) {
                Value->value = Control.Value;
                return 0;
            }
        }
        return Fail(EINVAL);
    }
    case VIDIOC_S_CTRL: {
        auto* Value = static_cast<v4l2_control*>(Arg);
        // Recorded before any check, so a test also sees the writes that are refused below.
        Written[Path].emplace_back(Value->id, Value->value);
        for (FakeCameraControl& Control : Node.Controls) {
            if (Control.Query.id == Value->id) {
                // A refused write leaves the old value in place.
                if (Control.SetError != 0)
                    return Fail(Control.SetError);
                Control.Value = Value->value;
                return 0;
            }
        }
        return Fail(EINVAL);
    }
    case VIDIOC_QUERYMENU: {
        auto* Entry = static_cast<v4l2_querymenu*>(Arg);
        for (const FakeCameraControl& Control : Node.Controls) {
            if (Control.Query.id != Entry->id)
                continue;
            if (Control.Query.type == V4L2_CTRL_TYPE_MENU) {
                // Menus may have gaps: for the exposure menu of CommonControls, index 1 and 3
                // return names, while 0 and 2 give EINVAL even though they lie within the
                // control's range.
                const auto It = Control.MenuNames.find(Entry->index);
                if (It == Control.MenuNames.end())
                    return Fail(EINVAL);
                CopyName(Entry->name, It->second);
                return 0;
            }
            if (Control.Query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
                const auto It = Control.MenuValues.find(Entry->index);
                if (It == Control.MenuValues.end())
                    return Fail(EINVAL);
                Entry->value = It->second;
                return 0;
            }
            return Fail(EINVAL);
        }
        return Fail(EINVAL);
    }
    default:
        return Fail(ENOTTY);
    }
}

// The current value starts at the default, so a first VIDIOC_G_CTRL reads Default.
FakeCameraControl FakeCamera::MakeControl(uint32_t ID, uint32_t Type, const std::string& Name, int32_t Minimum,
                                          int32_t Maximum, int32_t Step, int32_t Default, uint32_t Flags)
{
    FakeCameraControl Control;
    Control.Query.id = ID;
    Control.Query.type = Type;
    CopyName(Control.Query.name, Name);
    Control.Query.minimum = Minimum;
    Control.Query.maximum = Maximum;
    Control.Query.step = Step;
    Control.Query.default_value = Default;
    Control.Query.flags = Flags;
    Control.Value = Default;
    return Control;
}

// Controls with their automatic modes on and the manual counterparts flagged inactive. The flags
// are fixed: writing an automatic control changes its value but does not make the manual one
// active.
std::vector<FakeCameraControl> FakeCamera::CommonControls()
{
    std::vector<FakeCameraControl> Controls;
    FakeCameraControl ExposureAuto =
        MakeControl(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3);
    ExposureAuto.MenuNames = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    Controls.push_back(ExposureAuto);
    Controls.push_back(MakeControl(V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3,
                                   2047, 1, 250, V4L2_CTRL_FLAG_INACTIVE));
    Controls.push_back(MakeControl(V4L2_CID_EXPOSURE_AUTO_PRIORITY, V4L2_CTRL_TYPE_BOOLEAN, "Exposure, Dynamic Framerate",
                                   0, 1, 1, 1));
    Controls.push_back(MakeControl(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 255, 1, 0));
    Controls.push_back(MakeControl(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0));
    Controls.push_back(MakeControl(V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 95, 1, 32));
    Controls.push_back(MakeControl(V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 100, 1, 64));
    Controls.push_back(MakeControl(V4L2_CID_SHARPNESS, V4L2_CTRL_TYPE_INTEGER, "Sharpness", 0, 7, 1, 2));
    Controls.push_back(
        MakeControl(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1));
    Controls.push_back(MakeControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER,
                                   "White Balance Temperature", 2800, 6500, 10, 4600, V4L2_CTRL_FLAG_INACTIVE));
    Controls.push_back(
        MakeControl(V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CTRL_TYPE_INTEGER, "Backlight Compensation", 0, 2, 1, 1));
    FakeCameraControl PowerLine =
        MakeControl(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 2);
    // Index 1 is left out within the range 0 to 2, so menu readers have to skip a missing entry
    // rather than stop at it.
    PowerLine.MenuNames = {{0, "Disabled"}, {2, "60 Hz"}};
    Controls.push_back(PowerLine);
    Controls.push_back(
        MakeControl(V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1));
    Controls.push_back(MakeControl(V4L2_CID_FOCUS_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Focus (absolute)", 0, 250, 5, 0,
                                   V4L2_CTRL_FLAG_INACTIVE));
    return Controls;
}

FakeCameraNode FakeCamera::StandardWebcam()
{
    FakeCameraNode Node;
    Node.Card = "Fake Webcam";
    // Deliberately unsorted data: the first size is neither the smallest nor the largest, so code
    // that relies on the order of enumeration shows it.
    const std::pair<uint32_t, uint32_t> Sizes[] = {{640, 480}, {320, 240}, {1280, 720}};
    for (const uint32_t PixelFormat : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
        FakeCameraFormat Format;
        Format.PixelFormat = PixelFormat;
        for (const auto& [Width, Height] : Sizes) {
            FakeCameraSize Size;
            Size.Width = Width;
            Size.Height = Height;
            Format.Sizes.push_back(Size);
            FakeCameraInterval Thirty;
            FakeCameraInterval Fifteen;
            // The interval is seconds per frame as a fraction, so 1/15 means 15 frames a second;
            // Thirty keeps the defaults of its type.
            Fifteen.Discrete = {1, 15};
            Node.Intervals[{PixelFormat, Width, Height}] = {Thirty, Fifteen};
        }
        Node.Formats.push_back(Format);
    }
    Node.Controls = CommonControls();
    return Node;
}

} // namespace tarvik_test
