#pragma once
// A music deck filled as a person fills it, for runs of tarvik_desktop in a DesktopSandbox: its
// first playlist ("House") of Tracks entries, each a hard link of one 30 s tone in home/Music
// (so every track can be played, probed and peaked), saved where the deck reads its playlists,
// and the deck's saved place nearly filling the screen, which puts the playlist's first row
// about (200, 230) of a 1280 x 800 window. No test framework: the benchmarks use it too.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "shell/window_state_file.h"
#include "x11_screenshot.h"

namespace tarvik_test {

inline bool FillDeckPlaylist(const std::filesystem::path& SandboxDir, int Tracks, std::string& Error)
{
    namespace fs = std::filesystem;
    const fs::path Music = SandboxDir / "home/Music", Lists = SandboxDir / "runtime/diduro/playlists";
    std::error_code Code;
    fs::create_directories(Music, Code);
    fs::create_directories(Lists, Code);
    const fs::path Tone = Music / "tone.ogg";
    if (RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=30 -ac 2 '" + Tone.string() +
                 "'") != 0) {
        Error = "ffmpeg made no tone";
        return false;
    }
    std::ofstream List(Lists / "House.m3u8");
    List << "#EXTM3U\n#PLAYLIST:House\n";
    for (int I = 0; I < Tracks; ++I) {
        const std::string Name = "Track " + std::to_string(I + 1) + " of the filled playlist";
        const fs::path Track = Music / (Name + ".ogg");
        fs::create_hard_link(Tone, Track, Code);
        if (Code) {
            Error = "no link " + Track.string() + ": " + Code.message();
            return false;
        }
        List << "#EXTINF:-1,The Tones - " << Name << "\n" << Track.string() << "\n";
    }
    SavedWindow Deck;
    Deck.Name = "DIDuro";
    Deck.X1 = -0.97, Deck.Y1 = 0.9, Deck.X2 = 0.97, Deck.Y2 = -0.9;
    if (!List.flush() ||
        !SaveWindowStateFile((SandboxDir / "runtime/state/window-state-session-diduro.json").string(), {Deck})) {
        Error = "the playlist or the deck's place was not written";
        return false;
    }
    return true;
}

} // namespace tarvik_test
