#pragma once
// GLVideo: the video player widget. For now only its timeline thumbnail record stands here,
// declared once ahead of the player for the thumbnail strip that shows these records; the
// player completes the class in this header and does not declare the record again.
//
// This header includes only the standard library and the folder has no library target yet,
// so the widgets that include it gain no dependency.
#include <cstdint>
#include <vector>

class GLVideo
{
public:
    // One frame of the timeline: its time and its pixels, 4 bytes each (blue, green, red,
    // alpha), rows from the top.
    struct TimelineThumbnail
    {
        double TimeSec = 0.0;
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> PixelsBGRA;
    };
};
