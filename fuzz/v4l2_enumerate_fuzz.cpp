// Driver answers are outside data: a device table whose every answer (directory entries,
// opens, capabilities, formats, sizes, intervals, controls, menu entries, errors) comes from
// the input gives device and control lists that keep their rules, closes every descriptor,
// and never hangs. Each request takes at least one byte, so every enumeration ends.
#include <linux/ioctl.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "camera/v4l2_capture.h"
#include "camera/v4l2_device_ops.h"

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

struct Input
{
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t At = 0;

    bool Empty() const { return At >= Size; }
    std::uint8_t Byte() { return Empty() ? 0 : Data[At++]; }
    void Fill(void* Target, std::size_t Length)
    {
        auto* Out = static_cast<std::uint8_t*>(Target);
        for (std::size_t Index = 0; Index < Length; ++Index)
            Out[Index] = Byte();
    }
};

int Fail(int Errno)
{
    errno = Errno;
    return -1;
}

} // namespace

// Layout: one byte of directory entries (low 3 bits: count), one name byte each; then for
// every open a byte (odd fails), for every request a byte (bit 0 fails, bit 1 with EINTR)
// followed, when it answers, by the raw bytes of its whole structure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Input In{Data, Size, 0};
    std::set<int> Open;
    int NextFD = 100;
    V4L2DeviceOps Ops = V4L2RealDeviceOps();
    Ops.ListDevices = [&] {
        std::vector<std::string> Paths;
        const int Count = In.Byte() & 7;
        for (int Index = 0; Index < Count; ++Index) {
            const std::uint8_t Name = In.Byte();
            Paths.push_back(Name & 0x80 ? "/dev/vid" : "/dev/video" + std::to_string(Name));
        }
        return Paths;
    };
    Ops.Open = [&](const std::string&, int) {
        if (In.Empty() || (In.Byte() & 1))
            return Fail(ENOENT);
        Open.insert(NextFD);
        return NextFD++;
    };
    Ops.Close = [&](int FD) {
        Check(Open.erase(FD) == 1);
        return 0;
    };
    Ops.Ioctl = [&](int FD, unsigned long Request, void* Arg) {
        Check(Open.count(FD) == 1);
        if (In.Empty())
            return Fail(EINVAL);
        const std::uint8_t Answer = In.Byte();
        if (Answer & 1)
            return Fail(Answer & 2 ? EINTR : EINVAL);
        In.Fill(Arg, _IOC_SIZE(Request));
        return 0;
    };
    Ops.MMap = [](std::size_t, int, int, int, off_t) -> void* {
        std::abort();
    };
    Ops.Poll = [](pollfd*, nfds_t, int) -> int { std::abort(); };
    ScopedV4L2DeviceOps Installed(Ops);

    std::string Error;
    const auto Devices = V4L2Capture::EnumerateDevices(&Error);
    Check(Devices.empty() == (Error == "No supported V4L2 capture devices found"));
    Check(Devices.empty() || Error.empty());
    std::string Previous;
    for (const auto& Device : Devices) {
        Check(Device.Path.compare(0, 10, "/dev/video") == 0);
        Check(Previous.empty() || Previous <= Device.Path);
        Previous = Device.Path;
        Check(!Device.Modes.empty());
        Check(Device.Name.size() <= 32);
        Check(Device.Label == Device.Path + "  " + (Device.Name.empty() ? std::string("Camera") : Device.Name));
        for (std::size_t Index = 0; Index < Device.Modes.size(); ++Index) {
            const auto& Mode = Device.Modes[Index];
            Check(Mode.PixelFormatName == "YUYV" || Mode.PixelFormatName == "MJPG" || Mode.PixelFormatName == "JPEG");
            if (Index > 0) {
                const auto& Before = Device.Modes[Index - 1];
                Check(static_cast<std::int64_t>(Before.Width) * Before.Height <=
                      static_cast<std::int64_t>(Mode.Width) * Mode.Height);
            }
            for (std::size_t Other = 0; Other < Index; ++Other) {
                const auto& O = Device.Modes[Other];
                Check(!(O.PixelFormat == Mode.PixelFormat && O.Width == Mode.Width && O.Height == Mode.Height &&
                        O.FpsNumerator == Mode.FpsNumerator && O.FpsDenominator == Mode.FpsDenominator));
            }
        }
    }
    Check(Open.empty());

    const auto Controls = V4L2Capture::EnumerateCommonControls("/dev/video0", &Error);
    Check(Controls.size() <= 14);
    Check(Controls.empty() == !Error.empty());
    for (const auto& Control : Controls) {
        Check(Control.Step >= 1);
        Check(!Control.Name.empty() && Control.Name.size() <= 32);
        Check(Control.Type <= V4L2Capture::ControlButton);
        if (Control.Type == V4L2Capture::ControlBoolean)
            Check(Control.Minimum == 0 && Control.Maximum == 1 && Control.Step == 1);
        if (Control.Type == V4L2Capture::ControlMenu)
            Check(!Control.Options.empty() && Control.Options.size() <= 1024);
        else
            Check(Control.Options.empty());
        for (const auto& Option : Control.Options)
            Check(Option.Value >= Control.Minimum && Option.Value <= Control.Maximum);
    }
    Check(Open.empty());
    return 0;
}
