#pragma once
// Media files for the video tests, made by the ffmpeg program from lavfi sources at test
// time, and the environment that hides every PipeWire daemon.

#include <string>
#include <vector>

#include "../deck/audio_files.h"
#include "temp_dir.h"

namespace video_test {

using deck_test::RunFfmpeg;

// Quadrant colours of MakeQuadrants, as (R, G, B): top-left red, top-right green,
// bottom-left blue, bottom-right white.
struct Rgb
{
    int R, G, B;
};
inline constexpr Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Four solid quadrants of 160 x 120 at 25 fps, H.264; with a 1 kHz sine (AAC, 48 kHz stereo)
// unless bVideoOnly.
inline bool MakeQuadrants(const std::string& Path, double Seconds, bool bVideoOnly = false)
{
    const std::string D = std::to_string(Seconds);
    const std::string Part = ":s=80x60:r=25:d=" + D;
    const std::string Graph = "color=c=red" + Part + "[a];color=c=lime" + Part + "[b];color=c=blue" + Part +
                              "[c];color=c=white" + Part + "[d];[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack";
    std::vector<std::string> Args = {"-f", "lavfi", "-i", Graph};
    if (!bVideoOnly) {
        Args.insert(Args.end(), {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=" + D, "-ac",
                                 "2", "-c:a", "aac", "-b:a", "128k"});
    }
    Args.insert(Args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", Path});
    return RunFfmpeg(Args);
}

// An MPEG-TS stream that changes size: Seconds of 320 x 240, then Seconds of 160 x 120 whose
// timestamps go on from the first part (a key frame every 0.4 s), concatenated byte for byte.
inline bool MakeSizeChange(const std::string& Path, const std::string& Scratch, double Seconds)
{
    const std::string First = Scratch + "/big.ts", Second = Scratch + "/small.ts";
    const std::string D = std::to_string(Seconds);
    struct Part
    {
        std::string Out, Size, Offset;
    };
    for (const Part& P : {Part{First, "320x240", "0"}, Part{Second, "160x120", D}})
        if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + P.Size + ":r=25:d=" + D, "-c:v", "libx264", "-preset",
                        "ultrafast", "-pix_fmt", "yuv420p", "-g", "10", "-output_ts_offset", P.Offset, "-f", "mpegts", P.Out}))
            return false;
    tarvik_test::WriteFile(Path, tarvik_test::ReadFile(First) + tarvik_test::ReadFile(Second));
    return true;
}

// Seconds of magenta at 25 fps with a key frame only every 10 s, H.264 and a 440 Hz sine (AAC,
// 48 kHz stereo) in Matroska, which indexes the key frames.
inline bool MakeSparseKeyFrames(const std::string& Path, double Seconds)
{
    const std::string D = std::to_string(Seconds);
    return RunFfmpeg({"-f", "lavfi", "-i", "color=c=magenta:s=80x60:r=25:d=" + D, "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=48000:duration=" + D, "-ac", "2", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-g", "250", "-c:a", "aac", Path});
}

// Seconds of one solid Colour (an ffmpeg colour, e.g. "0xD07020") of Size ("1920x800") whose
// samples have the aspect ratio Sar ("1", or "2/1" for samples twice as wide as high), 25 fps
// H.264 in MP4.
inline bool MakeSolid(const std::string& Path, const std::string& Colour, const std::string& Size,
                      const std::string& Sar, double Seconds)
{
    return RunFfmpeg({"-f", "lavfi", "-i",
                      "color=c=" + Colour + ":s=" + Size + ":r=25:d=" + std::to_string(Seconds) + ",setsar=" + Sar,
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", Path});
}

// Two seconds of each Colours entry in turn (ffmpeg colours), 80 x 60 at 25 fps, a key frame
// every second, H.264 with a 1 kHz sine (AAC, 48 kHz stereo) in MP4.
inline bool MakeColourSteps(const std::string& Path, const std::vector<std::string>& Colours)
{
    std::string Graph, Inputs;
    for (std::size_t I = 0; I < Colours.size(); ++I) {
        Graph += "color=c=" + Colours[I] + ":s=80x60:r=25:d=2[c" + std::to_string(I) + "];";
        Inputs += "[c" + std::to_string(I) + "]";
    }
    Graph += Inputs + "concat=n=" + std::to_string(Colours.size()) + ":v=1:a=0";
    const std::string D = std::to_string(2.0 * double(Colours.size()));
    return RunFfmpeg({"-f", "lavfi", "-i", Graph, "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=" + D,
                      "-ac", "2", "-c:a", "aac", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                      "-g", "25", Path});
}

// 0.2 s at 1000 fps in Matroska.
inline bool MakeThousandFps(const std::string& Path)
{
    return RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x48:r=1000:d=0.2", "-c:v", "libx264", "-preset",
                      "ultrafast", Path});
}

// No PipeWire daemon reachable from this process while it lives.
struct NoPipeWire
{
    tarvik_test::TempDir Empty{"tarvik-no-pipewire"};
    tarvik_test::ScopedEnv Runtime{"PIPEWIRE_RUNTIME_DIR", Empty.Path()};
    tarvik_test::ScopedEnv Xdg{"XDG_RUNTIME_DIR", Empty.Path()};
    tarvik_test::ScopedEnv Remote{"PIPEWIRE_REMOTE", std::nullopt};
};

} // namespace video_test
