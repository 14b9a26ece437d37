// Device and mode enumeration and the common controls. Driver answers are outside data:
// names need not end in a zero byte, sizes and rates can be anything, and every loop ends on
// the first failing request.
#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "camera/v4l2_device_ops.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

using ModeInfo = V4L2Capture::ModeInfo;

// A fixed-size driver text up to its first zero byte, or all of it.
std::string DriverText(const void* Field, std::size_t Size)
{
    // strnlen never looks past Size, so a 32-byte card name that fills its field gives a string of
    // 32 characters without a terminator being needed.
    const char* Text = static_cast<const char*>(Field);
    return std::string(Text, strnlen(Text, Size));
}

// EnumerateModes passes over every other format, so a device offering none of these three ends up
// with no modes and EnumerateDevices leaves it out.
bool IsSupportedFormat(uint32_t PixelFormat)
{
    return PixelFormat == V4L2_PIX_FMT_YUYV || PixelFormat == V4L2_PIX_FMT_MJPEG || PixelFormat == V4L2_PIX_FMT_JPEG;
}

// The two Fps fields hold a frame interval, so the rate is denominator over numerator: 1001/30000
// s gives 29.97, shown as "@30". An interval without a positive numerator has no rate to show, and
// skipping it also avoids dividing by zero. ModeOrder compares these labels, so changing their
// form changes the order of the list.
std::string EnumerationLabel(const ModeInfo& Mode)
{
    std::string Label = std::to_string(Mode.Width) + "x" + std::to_string(Mode.Height) + " " + Mode.PixelFormatName;
    if (Mode.FpsNumerator > 0)
        Label += " @" + std::to_string(std::llround(static_cast<double>(Mode.FpsDenominator) / Mode.FpsNumerator));
    return Label;
}

ModeInfo MakeMode(uint32_t PixelFormat, const std::string& PixelFormatName, int Width, int Height, int Numerator,
                  int Denominator)
{
    ModeInfo Mode;
    Mode.PixelFormat = PixelFormat;
    Mode.PixelFormatName = PixelFormatName;
    Mode.Width = Width;
    Mode.Height = Height;
    Mode.FpsNumerator = Numerator;
    Mode.FpsDenominator = Denominator;
    // Built last, because the label is made from the fields set above.
    Mode.Label = EnumerationLabel(Mode);
    return Mode;
}

// The shortest frame interval the device offers for one format and size; 1/30 when it
// names none.
bool QueryBestFrameRate(int FD, uint32_t PixelFormat, int Width, int Height, int& OutNumerator, int& OutDenominator)
{
    // The fallback is stored before the first request, so the callers can ignore the result and
    // still have a usable interval.
    OutNumerator = 1;
    OutDenominator = 30;
    bool bFound = false;
    double BestRate = 0.0;
    for (uint32_t Index = 0;; ++Index) {
        v4l2_frmivalenum Interval{};
        Interval.index = Index;
        Interval.pixel_format = PixelFormat;
        Interval.width = static_cast<uint32_t>(Width);
        Interval.height = static_cast<uint32_t>(Height);
        if (V4L2Ioctl(FD, VIDIOC_ENUM_FRAMEINTERVALS, &Interval) != 0)
            break;
        if (Interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            // The rate below divides by the numerator. Such an entry is passed over, and the loop
            // goes on with the next index.
            if (Interval.discrete.numerator == 0)
                continue;
            const double Rate = static_cast<double>(Interval.discrete.denominator) / Interval.discrete.numerator;
            // Only a strictly higher rate replaces the best one: 1/15 followed by 1/30 ends at
            // 1/30, and a later 2/60, also 30 fps, changes nothing.
            if (!bFound || Rate > BestRate) {
                bFound = true;
                BestRate = Rate;
                OutNumerator = static_cast<int>(Interval.discrete.numerator);
                OutDenominator = static_cast<int>(Interval.discrete.denominator);
            }
        } else if (Interval.type == V4L2_FRMIVAL_TYPE_CONTINUOUS || Interval.type == V4L2_FRMIVAL_TYPE_STEPWISE) {
            // The shortest interval of a range is its highest rate: from 1/60 to 1/5 s the mode
            // gets 1/60. One such entry describes the whole range, so the loop ends after it.
            if (Interval.stepwise.min.numerator != 0) {
                bFound = true;
                OutNumerator = static_cast<int>(Interval.stepwise.min.numerator);
                OutDenominator = static_cast<int>(Interval.stepwise.min.denominator);
            }
            break;
        }
    }
    return bFound;
}

// Two modes are equal by format, size and interval; names and labels are not compared.
void AddUniqueMode(std::vector<ModeInfo>& Modes, const ModeInfo& Mode)
{
    // The first of two equal modes stays. Duplicates are normal for size ranges: a maximum of
    // 1920x1080 is also one of the common sizes in AddStepwiseModes.
    for (const ModeInfo& Known : Modes) {
        if (Known.PixelFormat == Mode.PixelFormat && Known.Width == Mode.Width && Known.Height == Mode.Height &&
            Known.FpsNumerator == Mode.FpsNumerator && Known.FpsDenominator == Mode.FpsDenominator)
            return;
    }
    Modes.push_back(Mode);
}

// A size range becomes the common sizes inside it, each lowered onto the step grid, and the
// range's maximum.
void AddStepwiseModes(int FD, std::vector<ModeInfo>& Modes, uint32_t PixelFormat, const std::string& PixelFormatName,
                      const v4l2_frmsize_stepwise& Stepwise)
{
    // 64-bit signed values hold any 32-bit size from the driver, so the comparisons and
    // subtractions below cannot wrap.
    const int64_t Candidates[][2] = {
        {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}, {Stepwise.max_width, Stepwise.max_height}};
    for (const auto& Candidate : Candidates) {
        int64_t Width = Candidate[0];
        int64_t Height = Candidate[1];
        // Both sides must fit. A range ending at 1280x720 drops 1920x1080 and keeps the three
        // smaller sizes; its maximum then repeats the third and AddUniqueMode discards it.
        if (Width < Stepwise.min_width || Width > Stepwise.max_width || Height < Stepwise.min_height ||
            Height > Stepwise.max_height)
            continue;
        // The grid starts at the minimum, not at zero: with minimum 48 and step 32, a width of 800
        // loses 752 % 32 = 16 and becomes 784. The remainder is never larger than the distance to
        // the minimum, so the result stays in the range. Steps of 0 or 1 need no rounding, and 0
        // would be a division by zero.
        if (Stepwise.step_width > 1)
            Width -= (Width - Stepwise.min_width) % Stepwise.step_width;
        if (Stepwise.step_height > 1)
            Height -= (Height - Stepwise.min_height) % Stepwise.step_height;
        int Numerator = 1;
        int Denominator = 30;
        // Asked only after the rounding, because frame intervals are listed for the exact size
        // given.
        QueryBestFrameRate(FD, PixelFormat, static_cast<int>(Width), static_cast<int>(Height), Numerator, Denominator);
        AddUniqueMode(Modes, MakeMode(PixelFormat, PixelFormatName, static_cast<int>(Width), static_cast<int>(Height),
                                      Numerator, Denominator));
    }
}

// Smallest area first; at equal area by format name, then by label as text (so "@15"
// comes before "@5").
bool ModeOrder(const ModeInfo& A, const ModeInfo& B)
{
    // Widened before multiplying: 65536 x 65536 does not fit in 32 bits.
    const int64_t AreaA = static_cast<int64_t>(A.Width) * A.Height;
    const int64_t AreaB = static_cast<int64_t>(B.Width) * B.Height;
    if (AreaA != AreaB)
        return AreaA < AreaB;
    // At one size "MJPG" therefore comes before "YUYV".
    if (A.PixelFormat != B.PixelFormat)
        return A.PixelFormatName < B.PixelFormatName;
    return A.Label < B.Label;
}

// Walks formats, then the sizes of each format, and asks for the intervals of each size. A format
// and size pair gives one mode at its best rate; slower rates are not listed. A failure on the
// first format request leaves the list empty, which the caller treats as an unusable device.
std::vector<ModeInfo> EnumerateModes(int FD)
{
    std::vector<ModeInfo> Modes;
    for (uint32_t FormatIndex = 0;; ++FormatIndex) {
        v4l2_fmtdesc Format{};
        Format.index = FormatIndex;
        Format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (V4L2Ioctl(FD, VIDIOC_ENUM_FMT, &Format) != 0)
            break;
        const uint32_t PixelFormat = Format.pixelformat;
        if (!IsSupportedFormat(PixelFormat))
            continue;
        const std::string Name = FourCCToString(PixelFormat);
        for (uint32_t SizeIndex = 0;; ++SizeIndex) {
            v4l2_frmsizeenum Size{};
            Size.index = SizeIndex;
            Size.pixel_format = PixelFormat;
            // This ends the sizes of the current format only; the outer loop still asks for the
            // next format.
            if (V4L2Ioctl(FD, VIDIOC_ENUM_FRAMESIZES, &Size) != 0)
                break;
            if (Size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const int Width = static_cast<int>(Size.discrete.width);
                const int Height = static_cast<int>(Size.discrete.height);
                int Numerator = 1;
                int Denominator = 30;
                QueryBestFrameRate(FD, PixelFormat, Width, Height, Numerator, Denominator);
                AddUniqueMode(Modes, MakeMode(PixelFormat, Name, Width, Height, Numerator, Denominator));
            } else if (Size.type == V4L2_FRMSIZE_TYPE_STEPWISE || Size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS) {
                AddStepwiseModes(FD, Modes, PixelFormat, Name, Size.stepwise);
            }
        }
    }
    std::sort(Modes.begin(), Modes.end(), ModeOrder);
    return Modes;
}

// Opens DevicePath for a control call: "No camera device selected" for an empty path, the
// open error otherwise. -1 on failure.
int OpenForControls(const std::string& DevicePath, int Flags, std::string* OutError)
{
    if (DevicePath.empty()) {
        if (OutError)
            *OutError = "No camera device selected";
        return -1;
    }
    // O_CLOEXEC keeps the descriptor out of programs started while it is open, and O_NONBLOCK
    // keeps device calls from waiting.
    const int FD = V4L2Open(DevicePath, Flags | O_NONBLOCK | O_CLOEXEC);
    if (FD < 0 && OutError)
        *OutError = "Could not open " + DevicePath + ": " + V4L2ErrorText(errno);
    return FD;
}

// The common controls in the order they are queried and reported.
constexpr uint32_t CommonControls[] = {
    V4L2_CID_EXPOSURE_AUTO,
    V4L2_CID_EXPOSURE_ABSOLUTE,
    V4L2_CID_EXPOSURE_AUTO_PRIORITY,
    V4L2_CID_GAIN,
    V4L2_CID_BRIGHTNESS,
    V4L2_CID_CONTRAST,
    V4L2_CID_SATURATION,
    V4L2_CID_SHARPNESS,
    V4L2_CID_AUTO_WHITE_BALANCE,
    V4L2_CID_WHITE_BALANCE_TEMPERATURE,
    V4L2_CID_BACKLIGHT_COMPENSATION,
    V4L2_CID_POWER_LINE_FREQUENCY,
    V4L2_CID_FOCUS_AUTO,
    V4L2_CID_FOCUS_ABSOLUTE,
};

// Combines three requests: VIDIOC_QUERYCTRL for range and flags, VIDIOC_G_CTRL for the current
// value and VIDIOC_QUERYMENU for the choices of a menu. On false the control should be left out of
// the list, and Out may already be partly filled.
bool ReadControl(int FD, uint32_t ID, V4L2Capture::ControlInfo& Out)
{
    v4l2_queryctrl Query{};
    Query.id = ID;
    if (V4L2Ioctl(FD, VIDIOC_QUERYCTRL, &Query) != 0 || (Query.flags & V4L2_CTRL_FLAG_DISABLED))
        return false;
    Out = V4L2Capture::ControlInfo();
    Out.ID = ID;
    Out.Name = DriverText(Query.name, sizeof(Query.name));
    // A nameless brightness control, for example, is shown as "Control 9963776".
    if (Out.Name.empty())
        Out.Name = "Control " + std::to_string(ID);
    Out.Minimum = Query.minimum;
    Out.Maximum = Query.maximum;
    // The menu loop below advances by this step, so it must be positive or the same index would be
    // asked again and again.
    Out.Step = Query.step > 0 ? Query.step : 1;
    Out.DefaultValue = Query.default_value;
    // Stays in place when the current value cannot be read further down.
    Out.Value = Out.DefaultValue;
    // Grabbed and inactive can change while the device is in use, for instance when automatic
    // exposure is switched off, so this describes the moment of the query only.
    Out.bReadOnly = (Query.flags & (V4L2_CTRL_FLAG_GRABBED | V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE)) != 0;
    switch (Query.type) {
    case V4L2_CTRL_TYPE_INTEGER:
        Out.Type = V4L2Capture::ControlInteger;
        break;
    // The range is fixed here, whatever the driver reported for it.
    case V4L2_CTRL_TYPE_BOOLEAN:
        Out.Type = V4L2Capture::ControlBoolean;
        Out.Minimum = 0;
        Out.Maximum = 1;
        Out.Step = 1;
        break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        Out.Type = V4L2Capture::ControlMenu;
        break;
    case V4L2_CTRL_TYPE_BUTTON:
        Out.Type = V4L2Capture::ControlButton;
        break;
    // Other types, such as strings and 64-bit integers, do not fit the plain 32-bit requests used
    // here.
    default:
        return false;
    }
    v4l2_control Current{};
    Current.id = ID;
    if (V4L2Ioctl(FD, VIDIOC_G_CTRL, &Current) == 0)
        Out.Value = Current.value;
    if (Out.Type != V4L2Capture::ControlMenu)
        return true;
    // A driver may report any range; four billion queries would hang the caller.
    int Queried = 0;
    // The 64-bit index can pass a maximum of 2147483647 and end the loop, where a 32-bit one would
    // overflow. Queried counts failed requests too: a range of 0 to 5000 with step 1 stops after
    // index 1023.
    for (int64_t Index = Out.Minimum; Index <= Out.Maximum && Queried < CameraMenuIndexLimit;
         Index += Out.Step, ++Queried) {
        v4l2_querymenu Entry{};
        Entry.id = ID;
        Entry.index = static_cast<uint32_t>(Index);
        // Menus may have gaps: if only 1 and 3 of the range 0 to 3 exist, two options result.
        if (V4L2Ioctl(FD, VIDIOC_QUERYMENU, &Entry) != 0)
            continue;
        V4L2Capture::ControlOption Option;
        // The option's value is the menu index, which is what VIDIOC_S_CTRL expects. For an
        // integer menu the number behind the index appears only in the label.
        Option.Value = Index;
        Option.Label = Query.type == V4L2_CTRL_TYPE_MENU ? DriverText(Entry.name, sizeof(Entry.name)) : std::to_string(Entry.value);
        Out.Options.push_back(std::move(Option));
    }
    // A menu without a single readable entry offers nothing to choose and is reported as absent.
    return !Out.Options.empty();
}

} // namespace

// Shifting by 0, 8, 16 and 24 reads the lowest byte first, the order in which V4L2 packs the
// letters, so V4L2_PIX_FMT_MJPEG gives "MJPG".
std::string FourCCToString(uint32_t FourCC)
{
    std::string Text;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const unsigned char Byte = static_cast<unsigned char>((FourCC >> Shift) & 0xFF);
        if (Byte == 0)
            break;
        Text += (Byte < 32 || Byte > 126) ? '?' : static_cast<char>(Byte);
    }
    return Text;
}

// A node that cannot be opened, cannot capture and stream, or has no supported mode is skipped
// silently. OutError is filled only when no device remains at all.
std::vector<V4L2Capture::DeviceInfo> V4L2Capture::EnumerateDevices(std::string* OutError)
{
    if (OutError)
        OutError->clear();
    std::vector<std::string> Paths;
    for (std::string& Path : V4L2ListDevices()) {
        const std::size_t Slash = Path.find_last_of('/');
        const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
        if (Name.size() >= 5 && Name.compare(0, 5, "video") == 0)
            Paths.push_back(std::move(Path));
    }
    // This is text order: "/dev/video10" comes before "/dev/video2".
    std::sort(Paths.begin(), Paths.end());

    std::vector<DeviceInfo> Devices;
    for (const std::string& Path : Paths) {
        const int FD = V4L2Open(Path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (FD < 0)
            continue;
        v4l2_capability Caps{};
        bool bUsable = V4L2Ioctl(FD, VIDIOC_QUERYCAP, &Caps) == 0;
        // device_caps describes this node, while capabilities covers the whole physical device. A
        // camera's metadata node would otherwise pass as a capture node. Drivers that leave
        // device_caps at zero are judged by the wider set.
        const uint32_t Bits = Caps.device_caps != 0 ? Caps.device_caps : Caps.capabilities;
        bUsable = bUsable && (Bits & V4L2_CAP_VIDEO_CAPTURE) && (Bits & V4L2_CAP_STREAMING);
        if (bUsable) {
            DeviceInfo Device;
            Device.Path = Path;
            Device.Name = DriverText(Caps.card, sizeof(Caps.card));
            Device.Label = Path + "  " + (Device.Name.empty() ? std::string("Camera") : Device.Name);
            Device.Modes = EnumerateModes(FD);
            if (!Device.Modes.empty())
                Devices.push_back(std::move(Device));
        }
        // Reached for usable and unusable nodes alike, so every successful open is paired with a
        // close.
        V4L2Close(FD);
    }
    if (Devices.empty() && OutError)
        *OutError = "No supported V4L2 capture devices found";
    return Devices;
}

std::vector<V4L2Capture::ControlInfo> V4L2Capture::EnumerateCommonControls(const std::string& DevicePath,
                                                                          std::string* OutError)
{
    std::vector<ControlInfo> Controls;
    if (OutError)
        OutError->clear();
    // Reading is enough for the query requests; setting a value opens the device with O_RDWR.
    const int FD = OpenForControls(DevicePath, O_RDONLY, OutError);
    if (FD < 0)
        return Controls;
    for (const uint32_t ID : CommonControls) {
        ControlInfo Control;
        // Cameras seldom have all of these controls, so a missing one is no error.
        if (ReadControl(FD, ID, Control))
            Controls.push_back(std::move(Control));
    }
    V4L2Close(FD);
    if (Controls.empty() && OutError)
        *OutError = "No common V4L2 controls available for this device";
    return Controls;
}

// Opens the device for this one request and closes it again. The value is not compared with the
// range reported by ReadControl; the driver's answer decides.
bool V4L2Capture::SetDeviceControlValue(const std::string& DevicePath, uint32_t ControlID, int64_t Value,
                                        std::string* OutError)
{
    if (OutError)
        OutError->clear();
    const int FD = OpenForControls(DevicePath, O_RDWR, OutError);
    if (FD < 0)
        return false;
    // Negative values survive the narrowing below: -1 becomes 0xFFFFFFFF and then -1 again.
    v4l2_control Control{};
    Control.id = ControlID;
    // The request carries 32 bits: the low ones are sent.
    Control.value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Value) & 0xFFFFFFFFu));
    const bool bOk = V4L2Ioctl(FD, VIDIOC_S_CTRL, &Control) == 0;
    // errno is read before V4L2Close, which could overwrite it.
    if (!bOk && OutError)
        *OutError = "VIDIOC_S_CTRL failed: " + V4L2ErrorText(errno);
    V4L2Close(FD);
    return bOk;
}

// A button control acts on the write itself and ignores the value, so 0 serves for all of them.
bool V4L2Capture::TriggerDeviceControl(const std::string& DevicePath, uint32_t ControlID, std::string* OutError)
{
    return SetDeviceControlValue(DevicePath, ControlID, 0, OutError);
}
