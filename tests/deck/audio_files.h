#pragma once
// Audio files for the deck's tests, made by the ffmpeg program from lavfi sources.

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace deck_test {

// Runs ffmpeg with Arguments (no shell); true when it exits with 0.
inline bool RunFfmpeg(const std::vector<std::string>& Arguments)
{
    std::vector<std::string> Args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    Args.insert(Args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    if (::posix_spawnp(&Pid, "ffmpeg", nullptr, nullptr, Argv.data(), environ) != 0)
        return false;
    int Status = 0;
    if (::waitpid(Pid, &Status, 0) != Pid)
        return false;
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// A stereo sine of 1 kHz, Seconds long at 48 kHz, whose channels have the given amplitude
// expressions (of t), encoded with Codec into Path.
inline bool MakeTone(const std::string& Path, const std::string& Left, const std::string& Right, double Seconds,
                     const std::vector<std::string>& Output)
{
    const std::string Source = "aevalsrc=(" + Left + ")*sin(2*PI*1000*t)|(" + Right +
                               ")*sin(2*PI*1000*t):s=48000:d=" + std::to_string(Seconds);
    std::vector<std::string> Args = {"-f", "lavfi", "-i", Source};
    Args.insert(Args.end(), Output.begin(), Output.end());
    Args.push_back(Path);
    return RunFfmpeg(Args);
}

// Ten seconds of Source (a lavfi source at 44.1 kHz) as plain stereo MP3 frames at 128 kbit/s,
// no ID3 or Xing header, so a loopback station can loop the bytes.
inline bool MakeLoopableMp3(const std::string& Path, const std::string& Source)
{
    return RunFfmpeg({"-f", "lavfi", "-i", Source, "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
                      "-id3v2_version", "0", "-f", "mp3", Path});
}

} // namespace deck_test
