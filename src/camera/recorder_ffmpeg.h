#pragma once
// What the camera's and the video module's recorders share of FFmpeg: the text their
// messages end in, and the even picture side YUV 4:2:0 needs.

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's text for an error code (av_strerror into a 64-byte buffer).
inline std::string FFErrorString(int ErrNum)
{
    char Text[64] = {};
    av_strerror(ErrNum, Text, sizeof(Text));
    return Text;
}

// A picture side rounded down to even, at least 2: the last odd column or row is not encoded.
inline int RecorderEncodeSide(int SourceSide)
{
    return std::max(SourceSide - SourceSide % 2, 2);
}
