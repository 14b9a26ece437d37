// The rip-completion sound for real: the build's sound file played by pw-play on a private
// PipeWire session reaches the null sink.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/core.h"
#include "log_watch.h"
#include "pipewire_peer.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_internal.h"
#include "ripper/fake_drives.h"
#include "services/app_paths.h"
#include "temp_dir.h"

namespace {

bool PlayerRunning()
{
    const std::vector<std::string> Names = tarvik_test::ChildProcessNames();
    return std::find(Names.begin(), Names.end(), "pw-play") != Names.end();
}

TEST(sound, PwPlayReachesTheSink)
{
    const std::string Asset = std::string(tarvik_test::BuildPath("assets")) + "/sounds/cd-rip-complete.wav";
    ASSERT_TRUE(std::filesystem::is_regular_file(Asset));
    tarvik_test::TempDir Dir{"ripper-sound"};
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Dir.Path(), tarvik_test::BuildPath("assets"), Dir / "runtime");
    Core Root;
    p = &Root;

    tarvik_test::PipeWirePeer Peer;
    std::string Error;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    tarvik_test::SinkRecorder Recorder(Peer, Dir / "sink.wav");
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;

    SetRipCompletePlayers({"/usr/bin/pw-play"});
    tarvik_test::LogWatch Log;
    AudioCDRipperWindow::PlayRipCompleteSound();
    const std::vector<std::string> Lines = Log.Lines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "[CDRipper] completion sound: queued external player: /usr/bin/pw-play " + Asset);
    // The player ends (and is collected) once it has played the file.
    ASSERT_TRUE(tarvik_test::WaitUntil([] { return !PlayerRunning(); }));
    // The recorder writes the sink's silence on and on: once another half second has come
    // in, the sound before it is in the file.
    const std::uintmax_t AtEnd = std::filesystem::file_size(Recorder.Path());
    ASSERT_TRUE(tarvik_test::WaitUntil(
        [&] { return std::filesystem::file_size(Recorder.Path()) > AtEnd + 48000 * 2 * 4 / 2; }));
    ASSERT_TRUE(Recorder.Stop());
    SetRipCompletePlayers(DefaultRipCompletePlayers());

    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    // The loudest tenth of a second holds the chord (C5 at 523.25 Hz).
    const tarvik_test::LoudestSpan Loudest =
        tarvik_test::FindLoudestSpan(Audio, 0, 523.25, static_cast<std::size_t>(Audio.SampleRate) / 10);
    EXPECT_GT(Loudest.Rms, 0.02);
    EXPECT_GT(Loudest.Tone, 0.02);
    p = nullptr;
}

} // namespace
