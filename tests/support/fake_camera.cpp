#include "fake_camera.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvik_test {

namespace {

// Fields of packed structures cannot bind to references: copied through their address.
void CopyText(void* Field, std::size_t Size, const std::string& Text)
{
    std::memset(Field, 0, Size);
    std::memcpy(Field, Text.data(), std::min(Size, Text.size()));
}
#define CopyName(Field, Text) CopyText((Field), sizeof(Field), (Text))

int Fail(int Errno)
{
    errno = Errno;
    return -1;
}

const FakeCameraFormat* FindFormat(const FakeCameraNode& Node, uint32_t PixelFormat)
{
    for (const FakeCameraFormat& Format : Node.Formats)
        if (Format.PixelFormat == PixelFormat)
            return &Format;
    return nullptr;
}

} // namespace

FakeCamera::FakeCamera()
{
    Ops = V4L2RealDeviceOps();
    Ops.Open = [this](const std::string& Path, int Flags) { return Open(Path, Flags); };
    Ops.Close = [this](int FD) { return Close(FD); };
    Ops.Ioctl = [this](int FD, unsigned long Request, void* Arg) { return Ioctl(FD, Request, Arg); };
    Ops.ListDevices = [this] {
        std::lock_guard<std::mutex> Lock(Mutex);
        return DirectoryEntries;
    };
    Installed = std::make_unique<ScopedV4L2DeviceOps>(Ops);
}

FakeCamera::~FakeCamera()
{
    Installed.reset();
    for (const auto& Entry : Handles)
        ::close(Entry.first);
}

void FakeCamera::AddNode(const std::string& Path, const FakeCameraNode& Node)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (!Nodes.count(Path))
        DirectoryEntries.push_back(Path);
    Nodes[Path] = Node;
}

void FakeCamera::AddDirectoryEntry(const std::string& Path)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    DirectoryEntries.push_back(Path);
}

void FakeCamera::InjectIoctlErrors(unsigned long Request, const std::vector<int>& Errnos)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    for (int Errno : Errnos)
        PendingErrors[Request].push_back(Errno);
}

int FakeCamera::IoctlCount(unsigned long Request) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = IoctlCounts.find(Request);
    return It == IoctlCounts.end() ? 0 : It->second;
}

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

std::vector<std::pair<uint32_t, int32_t>> FakeCamera::WrittenControls(const std::string& Path) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = Written.find(Path);
    return It == Written.end() ? std::vector<std::pair<uint32_t, int32_t>>() : It->second;
}

int FakeCamera::Open(const std::string& Path, int /*Flags*/)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    ++Opens;
    const auto It = Nodes.find(Path);
    if (It == Nodes.end())
        return Fail(ENOENT);
    if (It->second.OpenError != 0)
        return Fail(It->second.OpenError);
    // A real descriptor, so that poll and close behave as on a device.
    const int FD = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
    if (FD < 0)
        return -1;
    Handles[FD] = Handle{Path};
    return FD;
}

int FakeCamera::Close(int FD)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = Handles.find(FD);
    if (It == Handles.end())
        return Fail(EBADF);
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
    return IoctlLocked(NodeIt->second, Request, Arg, Path);
}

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
        Written[Path].emplace_back(Value->id, Value->value);
        for (FakeCameraControl& Control : Node.Controls) {
            if (Control.Query.id == Value->id) {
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
            Fifteen.Discrete = {1, 15};
            Node.Intervals[{PixelFormat, Width, Height}] = {Thirty, Fifteen};
        }
        Node.Formats.push_back(Format);
    }
    Node.Controls = CommonControls();
    return Node;
}

} // namespace tarvik_test
