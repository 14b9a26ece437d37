// Radio recording through the real media service: a loopback ICY station played into a
// private PipeWire session, its decoded audio recorded as Ogg Vorbis and read back by
// ffprobe; title changes open a new file, owners stop only their own recording, and two
// recordings of one title never share a file.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_files.h"
#include "deck/desktop_media_service.h"
#include "icy_server.h"
#include "pipewire_peer.h"
#include "services/tool_runner.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;
using deck_test::WaitUntil;
using RadioState = DesktopMediaService::RadioStreamState;

// Checks radio recordings from both ends: the service's snapshots while audio arrives, and the
// finished files on disk. The fixture brings up the session, the station and the service in that
// order, and hands over to a test once the stream is playing. A test then starts recordings under
// an owner number, polls snapshots until enough frames have gone in, and stops them with the same
// number. Files are listed and probed after the stop, when the recorder has finished with them.
struct RecordingProbe
{
    std::string Codec;
    double Duration = 0.0;
    double BitRate = 0.0;
};

RecordingProbe RecordingProbeFile(const std::string& Path)
{
    const std::atomic<bool> Cancel{false};
    // With nw=1 ffprobe leaves out its section wrappers, so the output is bare key=value lines
    // such as codec_name=vorbis.
    const CommandResult R = RunCommand({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=duration,bit_rate",
                                        "-of", "default=nw=1", Path},
                                       Cancel);
    // If ffprobe prints none of the wanted keys, the fields keep these empty and zero defaults and
    // the callers' codec comparison fails.
    RecordingProbe Out;
    std::size_t Start = 0;
    while (Start < R.Output.size()) {
        std::size_t End = R.Output.find('\n', Start);
        // A last line without a newline runs to the end of the output; Start then becomes size +
        // 1, which ends the loop.
        if (End == std::string::npos)
            End = R.Output.size();
        const std::string Line = R.Output.substr(Start, End - Start);
        Start = End + 1;
        const std::size_t Eq = Line.find('=');
        if (Eq == std::string::npos)
            continue;
        const std::string Key = Line.substr(0, Eq), Value = Line.substr(Eq + 1);
        if (Key == "codec_name")
            Out.Codec = Value;
        else if (Key == "duration")
            Out.Duration = std::atof(Value.c_str());
        else if (Key == "bit_rate")
            Out.BitRate = std::atof(Value.c_str());
    }
    return Out;
}

std::vector<std::string> RecordingFiles(const fs::path& Dir)
{
    std::vector<std::string> Out;
    std::error_code Error;
    // The error_code overload turns a folder that cannot be opened into an empty list instead of
    // an exception, so the size checks report it.
    for (const auto& Entry : fs::directory_iterator(Dir, Error))
        Out.push_back(Entry.path().filename().string());
    // Directory order is unspecified; sorting lets a test address files by title, with "First..."
    // ahead of "Second...".
    std::sort(Out.begin(), Out.end());
    return Out;
}

class media_service_recording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
        // Noise, not a tone: Vorbis spends far below its target on a pure sine.
        ASSERT_TRUE(deck_test::MakeLoopableMp3(Mp3, "anoisesrc=d=10:c=pink:r=44100:a=0.3"));
        const std::string Bytes = tarvik_test::ReadFile(Mp3);
        Station = std::make_unique<tarvik_test::IcyServer>(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()));
        tarvik_test::IcyServer::Script Script;
        Script.Titles = {"Only Song"};
        Station->SetScript(Script);
        ASSERT_TRUE(Station->Start(&Error)) << Error;
        Service = std::make_unique<DesktopMediaService>(nullptr, Temp / "waveform_cache");
        fs::create_directories(Out);
        ASSERT_TRUE(Service->PlayRadioStream(Station->StreamUrl(), &Error)) << Error;
        // PlayRadioStream can return before audio flows, so the tests wait for the Playing state
        // before they record.
        ASSERT_TRUE(WaitUntil([&] { return Service->GetRadioStreamSnapshot().State == RadioState::Playing; }));
    }
    void TearDown() override
    {
        // The service goes first, so its stream is closed while the station still runs. GoogleTest
        // calls TearDown even after a failed ASSERT in SetUp, hence the null check on Station.
        Service.reset();
        if (Station)
            Station->Stop();
    }
    // Waits until the recording has taken Seconds of audio.
    bool WaitForSeconds(double Seconds)
    {
        return WaitUntil([&] {
            const auto R = Service->GetRadioRecordingSnapshot();
            // A rate of 0 would make the comparison 0 >= 0 and end the wait before any audio came,
            // so it is ruled out first. At 44100 Hz, 3.0 seconds means 132300 frames.
            return R.SampleRate > 0 && double(R.InputFrames) >= Seconds * R.SampleRate;
        });
    }

    // Declared first because Mp3 and Out are built from it, and destroyed last, after everything
    // that uses the folder.
    tarvik_test::TempDir Temp{"tarvik-radio-rec"};
    const std::string Mp3 = Temp / "station.mp3";
    const fs::path Out = Temp / "recordings";
    tarvik_test::PipeWirePeer Peer;
    std::unique_ptr<tarvik_test::IcyServer> Station;
    std::unique_ptr<DesktopMediaService> Service;
};

TEST_F(media_service_recording, ThreeSecondsBecomeAnOggVorbisFileAtTheBitRate)
{
    // The filler text shows that a successful start clears the message.
    std::string Error = "untouched";
    ASSERT_TRUE(Service->StartRadioRecording(1, Out.string(), "Only Song", 96, &Error));
    EXPECT_EQ(Error, "");
    const auto First = Service->GetRadioRecordingSnapshot();
    EXPECT_TRUE(First.Active);
    EXPECT_EQ(First.BitrateKbps, 96);
    EXPECT_EQ(First.SegmentIndex, 0);
    EXPECT_EQ(fs::path(First.Path).parent_path(), Out);
    ASSERT_TRUE(WaitForSeconds(3.0));
    const auto Running = Service->GetRadioRecordingSnapshot();
    EXPECT_GT(Running.DataBytes, 0u);
    EXPECT_EQ(Running.CurrentTitle, "Only Song");
    ASSERT_TRUE(Service->StopRadioRecording(1));
    const auto Done = Service->GetRadioRecordingSnapshot();
    EXPECT_FALSE(Done.Active);
    // Stopping may still write out buffered audio, so the byte count can grow after the last
    // running snapshot but must not shrink.
    EXPECT_GE(Done.DataBytes, Running.DataBytes);
    EXPECT_EQ(Done.Error, "");

    const RecordingProbe Probe = RecordingProbeFile(Done.Path);
    EXPECT_EQ(Probe.Codec, "vorbis");
    // The wait polls, so the recording runs somewhat past 3 seconds before the stop; 2.4 to 3.6 is
    // accepted.
    EXPECT_NEAR(Probe.Duration, 3.0, 0.6);
    // The service takes kilobits and ffprobe reports bits per second. Vorbis varies its rate with
    // the material, so 48000 to 153600 passes for a target of 96.
    EXPECT_GT(Probe.BitRate, 96000 * 0.5);
    EXPECT_LT(Probe.BitRate, 96000 * 1.6);
    EXPECT_EQ(RecordingFiles(Out).size(), 1u);
    EXPECT_FALSE(Service->StopRadioRecording(1)) << "nothing left to stop";
}

TEST_F(media_service_recording, TitleChangeStartsTheNextFile)
{
    // The slashes would make this title a path with a parent step in it; the file name checked
    // below has them replaced and the dots kept.
    ASSERT_TRUE(Service->StartRadioRecording(1, Out.string(), "First/../Title", 128, nullptr));
    ASSERT_TRUE(WaitForSeconds(1.0));
    ASSERT_TRUE(Service->SetRadioRecordingTitle(1, "Second Title"));
    EXPECT_EQ(Service->GetRadioRecordingSnapshot().PendingTitle, "Second Title");
    // The new title waits as PendingTitle until the recorder opens the next file, seen here as the
    // segment index going from 0 to 1.
    ASSERT_TRUE(WaitUntil([&] { return Service->GetRadioRecordingSnapshot().SegmentIndex == 1; }));
    const std::uint64_t AtSwitch = Service->GetRadioRecordingSnapshot().InputFrames;
    // Another 44100 frames after the switch give the second file audio of its own to probe.
    ASSERT_TRUE(WaitUntil([&] { return Service->GetRadioRecordingSnapshot().InputFrames > AtSwitch + 44100; }));
    const auto Second = Service->GetRadioRecordingSnapshot();
    EXPECT_EQ(Second.CurrentTitle, "Second Title");
    EXPECT_EQ(Second.PendingTitle, "");
    ASSERT_TRUE(Service->StopRadioRecording(1));

    const std::vector<std::string> Files = RecordingFiles(Out);
    ASSERT_EQ(Files.size(), 2u);
    // A result of 0 from rfind with position 0 means the name starts with this text. The trailing
    // space marks the end of the title; what follows it is left open.
    EXPECT_EQ(Files[0].rfind("First_.._Title ", 0), 0u) << Files[0];
    EXPECT_EQ(Files[1].rfind("Second Title ", 0), 0u) << Files[1];
    for (const std::string& File : Files)
        EXPECT_EQ(RecordingProbeFile((Out / File).string()).Codec, "vorbis") << File;
}

TEST_F(media_service_recording, OwnersKeepTheirOwnRecordingsAndFiles)
{
    ASSERT_TRUE(Service->StartRadioRecording(1, Out.string(), "Same", 96, nullptr));
    // Same folder, title and bitrate, with just the owner number different, so the file names
    // would collide if they were built from the title alone.
    ASSERT_TRUE(Service->StartRadioRecording(2, Out.string(), "Same", 96, nullptr));
    EXPECT_NE(Service->GetRadioRecordingSnapshot().Path, "");
    ASSERT_TRUE(WaitForSeconds(1.0));
    ASSERT_TRUE(Service->StopRadioRecording(2));
    const auto Left = Service->GetRadioRecordingSnapshot();
    EXPECT_TRUE(Left.Active) << "the first owner's recording runs on";
    const std::uint64_t Before = Left.InputFrames;
    // The Active flag alone would not show that audio still reaches the remaining recording; a
    // growing frame count does.
    ASSERT_TRUE(WaitUntil([&] { return Service->GetRadioRecordingSnapshot().InputFrames > Before; }));
    ASSERT_TRUE(Service->StopRadioRecording(1));
    const std::vector<std::string> Files = RecordingFiles(Out);
    ASSERT_EQ(Files.size(), 2u) << "two recordings of one title, two files";
    for (const std::string& File : Files)
        EXPECT_EQ(RecordingProbeFile((Out / File).string()).Codec, "vorbis") << File;
}

} // namespace
