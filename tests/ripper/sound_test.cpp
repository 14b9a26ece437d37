// The rip-completion sound: the chime as a pure function; a recording stand-in as the
// player (its arguments, its own session, the log line, and no zombie once it ends, also
// when the window closed first); SDL's disk driver receiving the sound file's samples when
// there is no player, and the chime when there is no sound file; an audio start that hangs,
// which gives the sound up with its log line while the window goes on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "held_audio_start.h"
#include "log_watch.h"
#include "window_env.h"

namespace {

using ripper_test::RipperWindowTest;
using ripper_test::WindowPtr;

constexpr int kRate = 44100;

std::string ReadBytes(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// A 16-bit stereo WAV of Frames frames, every sample non-zero and the channels different.
std::string WriteTestWav(const std::string& Path, int Frames)
{
    std::string Data;
    for (int I = 0; I < Frames; ++I)
        for (int C = 0; C < 2; ++C) {
            const std::int16_t Sample = static_cast<std::int16_t>(1000 + (I * 37 + C * 501) % 20000);
            Data.append(reinterpret_cast<const char*>(&Sample), 2);
        }
    const auto U32 = [](std::uint32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
    const auto U16 = [](std::uint16_t V) { return std::string(reinterpret_cast<const char*>(&V), 2); };
    const std::string File = "RIFF" + U32(static_cast<std::uint32_t>(36 + Data.size())) + "WAVE" + "fmt " + U32(16) +
                             U16(1) + U16(2) + U32(kRate) + U32(kRate * 4) + U16(4) + U16(16) + "data" +
                             U32(static_cast<std::uint32_t>(Data.size())) + Data;
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << File;
    return Data;
}

bool HasLine(const std::vector<std::string>& Lines, const std::string& Line)
{
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

class sound : public RipperWindowTest
{
protected:
    void TearDown() override
    {
        // Every SDL sound has closed its stream before audio stops for the next test.
        EXPECT_TRUE(tarvik_test::WaitUntil([] { return RipCompleteSoundsPlaying() == 0; }));
        sdl_compat::ShutdownAudio();
        RipperWindowTest::TearDown();
    }

    // A player that records its arguments, process and session, then waits for Release.
    std::string WritePlayer()
    {
        const std::string Player = Dir / "bin/player";
        std::filesystem::create_directories(Dir / "bin");
        std::ofstream(Player) << "#!/bin/sh\n"
                                 "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                                 "{ printf '%s\\n' \"$0\" \"$@\"; echo \"pid=$$\"; echo \"sid=$sid\"; } > \"$0.tmp\"\n"
                                 "mv \"$0.tmp\" \"$0.record\"\n"
                                 "while [ ! -e \"$0.release\" ]; do sleep 0.05; done\n";
        chmod(Player.c_str(), 0755);
        return Player;
    }
    // The recording, once the player has written it.
    std::vector<std::string> Record(const std::string& Player)
    {
        EXPECT_TRUE(tarvik_test::WaitUntil([&] { return std::filesystem::exists(Player + ".record"); }));
        return Lines(Player + ".record");
    }
    static bool Reaped(pid_t Pid) { return !std::filesystem::exists("/proc/" + std::to_string(Pid)); }

    const std::string Sound = Assets + "/sounds/cd-rip-complete.wav";
};

TEST_F(sound, ChimeIsAPureFunction)
{
    const std::vector<float> Chime = SynthesizeRipCompleteChime(kRate);
    ASSERT_EQ(Chime.size(), (8820u + 3675u) * 2u);
    EXPECT_EQ(SynthesizeRipCompleteChime(kRate), Chime);

    const auto Chord = [](int I) {
        const double T = static_cast<double>(I) / kRate, W = 2.0 * std::numbers::pi;
        return std::sin(W * 523.25 * T) + 0.7 * std::sin(W * 659.25 * T) + 0.55 * std::sin(W * 783.99 * T);
    };
    double Peak = 0.0;
    for (int I = 0; I < 8820 + 3675; ++I) {
        const float L = Chime[2 * I], R = Chime[2 * I + 1];
        ASSERT_EQ(L, R) << I;
        if (I >= 8820) {
            ASSERT_EQ(L, 0.0f) << I; // the tail is silence, exactly
            continue;
        }
        // Rises over the first 700 frames, falls over the last 2600.
        const double Envelope = std::min(1.0, I / 700.0) * std::min(1.0, (8820 - I) / 2600.0);
        ASSERT_NEAR(L, 0.17 * Envelope * Chord(I), 1e-5) << I;
        Peak = std::max(Peak, std::abs(static_cast<double>(L)));
    }
    EXPECT_EQ(Chime[0], 0.0f);
    EXPECT_GT(Peak, 0.2);
    EXPECT_LE(Peak, 0.17 * 2.25);
}

TEST_F(sound, ThePlayerRunsInASessionOfItsOwnAndIsReaped)
{
    WriteTestWav(Sound, 100);
    const std::string Player = WritePlayer();
    SetRipCompletePlayers({Dir / "bin/missing", Player});
    tarvik_test::LogWatch Log;

    AudioCDRipperWindow::PlayRipCompleteSound();
    const std::vector<std::string> Got = Record(Player);
    ASSERT_EQ(Got.size(), 4u);
    EXPECT_EQ(Got[0], Player);
    EXPECT_EQ(Got[1], Sound);
    const pid_t Pid = std::stoi(Got[2].substr(4));
    EXPECT_EQ(Got[3], "sid=" + std::to_string(Pid)); // a session leader
    EXPECT_NE(getsid(0), Pid);
    EXPECT_TRUE(HasLine(Log.Lines(), "[CDRipper] completion sound: queued external player: " + Player + " " + Sound));
    EXPECT_FALSE(Reaped(Pid));

    std::ofstream(Player + ".release");
    EXPECT_TRUE(tarvik_test::WaitUntil([&] { return Reaped(Pid); }));
    // Played by the player: SDL was never asked.
    EXPECT_EQ(RipCompleteSoundsPlaying(), 0);
}

TEST_F(sound, APlayerOutlivingTheWindowIsReapedToo)
{
    WriteTestWav(Sound, 100);
    const std::string Player = WritePlayer();
    SetRipCompletePlayers({Player});
    WindowPtr W = Open();
    {
        CDRipDriveState& Drive = *W->Drives.at(0);
        std::lock_guard<std::mutex> Lock(Drive.Mutex);
        Drive.Phase = CDRipPhase::Complete;
        Drive.CompletedRip = Drive.RipCount = 1;
    }
    W->Render(0.0, 0.0);
    const std::vector<std::string> Got = Record(Player);
    ASSERT_EQ(Got.size(), 4u);
    const pid_t Pid = std::stoi(Got[2].substr(4));
    W.reset();

    std::ofstream(Player + ".release");
    EXPECT_TRUE(tarvik_test::WaitUntil([&] { return Reaped(Pid); }));
}

TEST_F(sound, WithoutAPlayerSdlPlaysTheSoundFile)
{
    const std::string Samples = WriteTestWav(Sound, 4410);
    const std::string Out = Dir / "disk-audio.raw";
    tarvik_test::ScopedEnv Driver{"SDL_AUDIODRIVER", "disk"};
    tarvik_test::ScopedEnv File{"SDL_DISKAUDIOFILE", Out};
    SetRipCompletePlayers({Dir / "bin/missing"});
    tarvik_test::LogWatch Log;

    AudioCDRipperWindow::PlayRipCompleteSound();
    ASSERT_TRUE(tarvik_test::WaitUntil([] { return RipCompleteSoundsPlaying() == 0; }));
    // The device got the file's samples as they are, in order.
    EXPECT_NE(ReadBytes(Out).find(Samples), std::string::npos);
    for (const std::string& Line : Log.Lines())
        EXPECT_EQ(Line.find("completion sound"), std::string::npos) << Line;
}

TEST_F(sound, WithoutTheSoundFileTheChimePlays)
{
    const std::string Out = Dir / "disk-audio.raw";
    tarvik_test::ScopedEnv Driver{"SDL_AUDIODRIVER", "disk"};
    tarvik_test::ScopedEnv File{"SDL_DISKAUDIOFILE", Out};
    tarvik_test::LogWatch Log;

    AudioCDRipperWindow::PlayRipCompleteSound();
    EXPECT_TRUE(HasLine(Log.Lines(), "[CDRipper] completion sound: asset not found: sounds/cd-rip-complete.wav"));
    ASSERT_TRUE(tarvik_test::WaitUntil([] { return RipCompleteSoundsPlaying() == 0; }));
    const std::vector<float> Chime = SynthesizeRipCompleteChime(kRate);
    // Frame 0 is silent; from frame 1 on, the whole chime with its silent tail.
    const std::string Expected(reinterpret_cast<const char*>(Chime.data() + 2), (Chime.size() - 2) * sizeof(float));
    EXPECT_NE(ReadBytes(Out).find(Expected), std::string::npos);
}

TEST_F(sound, SdlFailuresAreLoggedAndFallBackToTheChime)
{
    // Not a WAV file: SDL refuses it, and the chime plays instead.
    std::filesystem::create_directories(Assets + "/sounds");
    std::ofstream(Sound) << "not a wave";
    const std::string Out = Dir / "disk-audio.raw";
    tarvik_test::ScopedEnv Driver{"SDL_AUDIODRIVER", "disk"};
    tarvik_test::ScopedEnv File{"SDL_DISKAUDIOFILE", Out};
    tarvik_test::LogWatch Log;
    AudioCDRipperWindow::PlayRipCompleteSound();
    const std::vector<std::string> Lines = Log.Lines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].rfind("[CDRipper] completion sound: SDL_LoadWAV failed for " + Sound + ": ", 0), 0u) << Lines[0];
    ASSERT_TRUE(tarvik_test::WaitUntil([] { return RipCompleteSoundsPlaying() == 0; }));
    const std::vector<float> Chime = SynthesizeRipCompleteChime(kRate);
    const std::string Expected(reinterpret_cast<const char*>(Chime.data() + 2), 8000 * sizeof(float));
    EXPECT_NE(ReadBytes(Out).find(Expected), std::string::npos);

    // No audio driver at all: the chime's open failure is logged, nothing else happens.
    sdl_compat::ShutdownAudio();
    std::filesystem::remove(Sound);
    tarvik_test::ScopedEnv NoDriver{"SDL_AUDIODRIVER", "no-such-driver"};
    Log.Reset();
    AudioCDRipperWindow::PlayRipCompleteSound();
    const std::vector<std::string> Failed = Log.Lines();
    ASSERT_EQ(Failed.size(), 2u);
    EXPECT_EQ(Failed[0], "[CDRipper] completion sound: asset not found: sounds/cd-rip-complete.wav");
    EXPECT_EQ(Failed[1].rfind("[CDRipper] completion sound: fallback audio open failed: ", 0), 0u) << Failed[1];
}

// SDL's audio start hangs: the completed rip still notifies, both opens are given up with
// the log's lines for a sound that cannot open, the window draws on, and no second start
// begins while the first runs; once it ends, the next completion sounds.
TEST_F(sound, AStuckAudioStartGivesTheSoundUpAndTheWindowDrawsOn)
{
    WriteTestWav(Sound, 4410);
    const std::string Out = Dir / "disk-audio.raw";
    tarvik_test::ScopedEnv Driver{"SDL_AUDIODRIVER", "disk"};
    tarvik_test::ScopedEnv File{"SDL_DISKAUDIOFILE", Out};
    SetRipCompletePlayers({Dir / "bin/missing"});
    tarvik_test::HeldAudioStart Held;
    WindowPtr W = Open();
    const auto Complete = [&W] {
        CDRipDriveState& Drive = *W->Drives.at(0);
        std::lock_guard<std::mutex> Lock(Drive.Mutex);
        Drive.Phase = CDRipPhase::Complete;
        Drive.CompletionNotified = false;
        ++Drive.CompletedRip;
        Drive.RipCount = Drive.CompletedRip;
    };
    App.TakeNotifications();
    tarvik_test::LogWatch Log;

    for (int Rip = 0; Rip < 2; ++Rip) {
        SCOPED_TRACE(Rip == 0 ? "the start hangs" : "it still hangs: given up at once");
        Log.Reset();
        Complete();
        W->Render(0.0, 0.0);
        EXPECT_EQ(Log.Lines(),
                  (std::vector<std::string>{
                      "[CDRipper] completion sound: SDL_OpenAudioDeviceStream failed: the audio device did not open in time",
                      "[CDRipper] completion sound: fallback audio open failed: the audio device did not open in time"}));
        const std::vector<Tarvik::Notification> Toasts = App.TakeNotifications();
        ASSERT_EQ(Toasts.size(), 1u);
        EXPECT_EQ(Toasts[0].Title, "CD Rip Complete");
        for (int Frame = 0; Frame < 5; ++Frame)
            W->Render(0.0, 0.0);
        EXPECT_EQ(Held.Starts(), 1);
    }
    EXPECT_EQ(RipCompleteSoundsPlaying(), 0);

    // Let go, the start fails; a later completion starts audio afresh and plays the file.
    Held.LetGo();
    EXPECT_TRUE(tarvik_test::WaitUntil([&] {
        Log.Reset();
        Complete();
        W->Render(0.0, 0.0);
        return Log.Lines().empty();
    }));
    ASSERT_TRUE(tarvik_test::WaitUntil([] { return RipCompleteSoundsPlaying() == 0; }));
    EXPECT_GT(ReadBytes(Out).size(), 0u);
}

} // namespace
