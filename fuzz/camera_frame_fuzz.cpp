// Camera frames are outside data: any bytes, any filled count, row pitch, format and active
// size go through the camera's conversion, which either gives a picture of exactly width x
// height x 4 bytes or refuses, and never reads past the buffer it is given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <linux/videodev2.h>

#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

// Layout: format selector, width, height (one byte each, 0 to 255), row padding (two bytes),
// claimed bytesused (four bytes), then the buffer. The buffer is copied to memory of its own
// size, so that reading past it is caught.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 9)
        return 0;
    static const uint32_t Formats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG, V4L2_PIX_FMT_H264};
    V4L2Capture::ModeInfo Mode;
    Mode.PixelFormat = Formats[Data[0] % 4];
    Mode.PixelFormatName = FourCCToString(Mode.PixelFormat);
    Mode.Width = Data[1];
    Mode.Height = Data[2];
    const uint32_t Padding = Data[3] | (Data[4] << 8);
    uint32_t Claimed = 0;
    std::memcpy(&Claimed, Data + 5, 4);
    const std::vector<unsigned char> Buffer(Data + 9, Data + Size);
    // The capture loop bounds the driver's count by the mapping's length.
    const std::size_t BytesUsed = std::min<std::size_t>(Claimed, Buffer.size());
    const uint32_t BytesPerLine = Mode.PixelFormat == V4L2_PIX_FMT_YUYV ? Mode.Width * 2 + Padding : 0;

    static V4L2Capture Camera;
    std::string Error;
    if (Mode.PixelFormat == V4L2_PIX_FMT_YUYV && (Mode.Width < 1 || Mode.Height < 1))
        return 0; // an open never gets this far: the driver answers a size of at least 1
    if (!V4L2CaptureTestAccess::PrepareConverter(Camera, Mode, BytesPerLine, Error))
        return 0;
    std::vector<unsigned char> Pixels;
    int Width = 0;
    int Height = 0;
    const void* Start = Buffer.empty() ? nullptr : Buffer.data();
    if (V4L2CaptureTestAccess::ConvertFrame(Camera, Start, BytesUsed, Pixels, Width, Height)) {
        Check(Width >= 1 && Height >= 1);
        Check(Pixels.size() == static_cast<std::size_t>(Width) * Height * 4);
        if (Mode.PixelFormat == V4L2_PIX_FMT_YUYV) {
            Check(Width == Mode.Width && Height == Mode.Height);
            Check(BytesUsed >= static_cast<std::size_t>(BytesPerLine) * Height);
        }
    }
    return 0;
}
