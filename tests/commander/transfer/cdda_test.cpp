// Audio-CD tracks copied out as WAV files by the transfer worker, on the in-memory drive:
// the file's every byte, the read requests, the table-of-contents failures, read errors and
// cancel leaving no part of a file, plans of tracks, conflicts; and the real drive interface on device
// nodes that are not drives.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/cdda_device.h"
#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudops_plan.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudtransfer.h"
#include "worker_seams.h"

using namespace transfer_test;

namespace {

// Drives the transfer worker against a simulated disc and compares its WAV output with files built
// byte by byte in the test. Each test installs a drive under one device name, runs a plan through
// RunTransfer and checks the outcome, the files and the logged sector requests. The installed
// drive is state outside the fixture, so the fixture's destructor replaces it with a null one. The
// last test installs no drive and goes through the real device interface instead.
const std::string kDevice = "/dev/tarvik-test-cdda";

class cdda : public SeamsTest
{
protected:
    // The destructor also runs when an ASSERT ends a test early, so a disc does not stay behind
    // for the next test.
    ~cdda() override { CddaInstallMemoryDrive(kDevice, nullptr); }

    // Installs Drive with a request log and returns the log.
    std::shared_ptr<CddaMemoryDrive::RequestLog> Install(CddaMemoryDrive Drive)
    {
        // Drive came in by value, so the caller's disc keeps its own log pointer and can be
        // installed again.
        Drive.AudioRequests = std::make_shared<CddaMemoryDrive::RequestLog>();
        // Take the pointer before the move below: the drive goes in as const and Drive is moved
        // from, and this shared log is how the test sees the requests.
        auto Log = Drive.AudioRequests;
        CddaInstallMemoryDrive(kDevice, std::make_shared<const CddaMemoryDrive>(std::move(Drive)));
        return Log;
    }

    // The number is written without padding: Track(1) ends in "/track1", though the files copied
    // from it are called "Track 01.wav".
    static std::string Track(int Number) { return DIVazaduvudMakeCddaPath(kDevice) + "/track" + std::to_string(Number); }

    TempDir Dir{"tarvik-cdda"};
    std::string At(const std::string& Relative) const { return Dir / Relative; }
};

// Low byte first, whatever the byte order of the host: 44100, which is 0xAC44, becomes 44 AC 00
// 00.
std::string Le32(std::uint32_t Value)
{
    std::string Out;
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.push_back(static_cast<char>((Value >> Shift) & 0xFF));
    return Out;
}

std::string Le16(std::uint16_t Value)
{
    return std::string{static_cast<char>(Value & 0xFF), static_cast<char>(Value >> 8)};
}

// Builds the whole expected file: a 44-byte header, then the drive's sample bytes for Frames
// frames from StartLba. A wrong start frame shows up as different data, because SampleByte is
// asked with the absolute frame number.
std::string ExpectedWav(int StartLba, int Frames)
{
    const std::uint32_t Data = static_cast<std::uint32_t>(Frames) * CddaBytesPerFrame;
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 more than the data. The
    // byte rate follows from the format: 44100 samples * 2 channels * 2 bytes = 176400, and one
    // stereo sample takes 4 bytes.
    std::string Wav = "RIFF" + Le32(Data + 36) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(2) + Le32(44100) +
                      Le32(176400) + Le16(4) + Le16(16) + "data" + Le32(Data);
    for (int Frame = 0; Frame < Frames; ++Frame)
        for (int Byte = 0; Byte < CddaBytesPerFrame; ++Byte)
            Wav.push_back(static_cast<char>(CddaMemoryDrive::SampleByte(StartLba + Frame, Byte)));
    return Wav;
}

TEST_F(cdda, TracksBecomeWavFilesOfTheDrivesFrames)
{
    // 37 frames: two full requests and a short one; 32: full requests only.
    const auto Log = Install(CddaMemoryDrive::AudioDisc({37, 32, 5}));
    const Outcome Result = RunTransfer(MakePlan(
        false, Policy::Ask,
        {{Track(1), At("Track 01.wav")}, {Track(2), At("Track 02.wav")}, {Track(3), At("Track 03.wav")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(ReadFile(At("Track 01.wav")), ExpectedWav(0, 37));
    EXPECT_EQ(ReadFile(At("Track 02.wav")), ExpectedWav(37, 32));
    EXPECT_EQ(ReadFile(At("Track 03.wav")), ExpectedWav(69, 5));
    // Requests hold at most 16 frames and stop at the track's end: track 1 ends with 5 frames at
    // 32, and track 2 starts afresh at 37 instead of sharing a request.
    const std::vector<std::pair<int, int>> Expected{{0, 16}, {16, 16}, {32, 5}, {37, 16}, {53, 16}, {69, 5}};
    EXPECT_EQ(Log->Requests, Expected);
    EXPECT_EQ(Result.ItemsTotal, 3u);
    EXPECT_EQ(Result.BytesTotal, 74u * CddaBytesPerFrame);
    EXPECT_EQ(Result.BytesDone, Result.BytesTotal); // header bytes are not progress
}

TEST_F(cdda, FfprobeReadsPcmStereoAt44100)
{
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed";
    // 330 frames at 75 a second last 4.4 seconds, and at 588 samples a frame make 194040 samples,
    // the two durations checked below.
    const int Frames = 75 * 4 + 30;
    Install(CddaMemoryDrive::AudioDisc({Frames}));
    ASSERT_TRUE(RunTransfer(MakePlan(false, Policy::Ask, {{Track(1), At("t.wav")}})).bSucceeded);
    // The single quotes keep each path one shell word. The output goes to a file because
    // std::system returns only a status.
    const std::string Command = "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts,"
                                "duration -of default=noprint_wrappers=1 '" +
                                At("t.wav") + "' > '" + At("probe.txt") + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    const std::string Probe = ReadFile(At("probe.txt"));
    EXPECT_NE(Probe.find("codec_name=pcm_s16le"), std::string::npos) << Probe;
    EXPECT_NE(Probe.find("sample_rate=44100"), std::string::npos) << Probe;
    EXPECT_NE(Probe.find("channels=2"), std::string::npos) << Probe;
    EXPECT_NE(Probe.find("duration_ts=" + std::to_string(Frames * 588)), std::string::npos) << Probe;
    EXPECT_NE(Probe.find("duration=4.400000"), std::string::npos) << Probe;
}

// Each case must fail with its exact message before a sector is requested, so the request log
// stays empty as well as the destination.
TEST_F(cdda, RefusalsFailTheScanAndLeaveNoFile)
{
    CddaMemoryDrive Data = CddaMemoryDrive::AudioDisc({40, 40});
    // Entries count from 0, so this marks track 2 as data and leaves track 1 audio.
    Data.Entries[1].Control = CddaDataTrackBit;
    struct Case
    {
        const char* Name;
        CddaMemoryDrive Drive;
        std::string Source;
        std::string Message;
    };
    CddaMemoryDrive NoDisc = CddaMemoryDrive::AudioDisc({40});
    NoDisc.bHasDisc = false;
    CddaMemoryDrive Backwards = CddaMemoryDrive::AudioDisc({40});
    // Moves the entry after track 1, the end of a one-track disc, to second 1. Disc addresses
    // place frame 0 at second 2, so the track would end before it starts.
    Backwards.Entries[1].Minute = 0;
    Backwards.Entries[1].Second = 1;
    CddaMemoryDrive NoEnd = CddaMemoryDrive::AudioDisc({40});
    NoEnd.EntryErrors[CddaLeadOutTrack] = EIO;
    // Track 257 guards against narrowing: cut to one byte it would become 1, a track that exists
    // on this disc.
    const std::vector<Case> Cases{
        {"track 0", CddaMemoryDrive::AudioDisc({40}), DIVazaduvudMakeCddaPath(kDevice) + "/track0",
         "Invalid audio CD track path."},
        {"no number", CddaMemoryDrive::AudioDisc({40}), DIVazaduvudMakeCddaPath(kDevice) + "/track",
         "Invalid audio CD track path."},
        {"beyond the last", CddaMemoryDrive::AudioDisc({40}), Track(2), "Audio CD track is outside the disc TOC."},
        {"far beyond", CddaMemoryDrive::AudioDisc({40}), Track(257), "Audio CD track is outside the disc TOC."},
        {"data track", Data, Track(2), "Selected CD track is a data track, not audio."},
        {"no disc", NoDisc, Track(1), "No readable audio CD TOC in " + kDevice + ": No medium found"},
        {"lead-out first", Backwards, Track(1), "Audio CD track has an invalid frame range."},
        {"unreadable end", NoEnd, Track(1), "Could not read audio CD track end: Input/output error"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Log = Install(C.Drive);
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{C.Source, At("out.wav")}}));
        EXPECT_EQ(Result.Message, C.Message);
        EXPECT_FALSE(Exists(At("out.wav")));
        EXPECT_TRUE(Log->Requests.empty());
    }
}

TEST_F(cdda, ReadErrorAndCancelRemoveTheFile)
{
    CddaMemoryDrive Failing = CddaMemoryDrive::AudioDisc({100});
    // Frame 50 lies inside the fourth request, frames 48 to 63, so three requests succeed and
    // there is partial data to remove.
    Failing.AudioErrorAtLba = 50;
    const auto Log = Install(Failing);
    Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{Track(1), At("t.wav")}}));
    EXPECT_EQ(Result.Message, "Failed reading audio CD sectors: Input/output error");
    EXPECT_FALSE(Exists(At("t.wav")));
    const std::vector<std::pair<int, int>> Expected{{0, 16}, {16, 16}, {32, 16}, {48, 16}};
    EXPECT_EQ(Log->Requests, Expected); // no retry

    // Cancel arrives while the worker extracts the second track, after a question.
    Install(CddaMemoryDrive::AudioDisc({20, 20000}));
    WriteFile(At("b.wav"), "old");
    // The test makes the job itself and hands it to RunTransfer; the count of 2 matches the plan's
    // items.
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 2, "Commander");
    std::thread Canceler;
    Result = RunTransfer(MakePlan(false, Policy::Ask, {{Track(1), At("a.wav")}, {Track(2), At("b.wav")}}),
                         {{Action::Overwrite, ""}},
                         [&](DIVazaduvudTransferJob& Asked) {
                             // The wait gets its own thread, so the callback only starts it and
                             // returns.
                             Canceler = std::thread([&Asked] {
                                 // More than 20 frames done means that the second track is being
                                 // read. The IsFinished test ends the loop if the copy wins the
                                 // race.
                                 while (Asked.BytesDone <= 20u * CddaBytesPerFrame && !Asked.IsFinished())
                                     std::this_thread::yield();
                                 Asked.RequestCancel();
                             });
                         },
                         Job);
    // Join before the skip below can return: destroying a thread that is still joinable terminates
    // the process.
    Canceler.join();
    if (Result.bSucceeded)
        GTEST_SKIP() << "the extraction finished before the cancel arrived";
    EXPECT_EQ(Result.Message, "Copy canceled. Partial destination files may remain.");
    // The overwrite never began: the old file stays whole, and no part of the new one remains.
    EXPECT_EQ(ReadFile(At("b.wav")), "old");
    EXPECT_TRUE(tarvik_test::EntriesStartingWith(Dir.Path(), ".tarvik-copy-").empty());
    EXPECT_EQ(ReadFile(At("a.wav")), ExpectedWav(0, 20));
}

TEST_F(cdda, PlansConflictsAndSkips)
{
    Install(CddaMemoryDrive::AudioDisc({20, 30}));
    fs::create_directories(At("out"));
    // The entries carry the listed .cdda names; building the plan turns them into the .wav names
    // checked below.
    const std::vector<DIVazaduvudOperationEntry> Entries{{"Track 01.cdda", Track(1), false},
                                                         {"Track 02.cdda", Track(2), false}};
    DIVazaduvudTransferPlan Plan;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudBuildTransferPlan(Entries, At("out"), Dir.Path(), false, Policy::Ask, Plan, Error)) << Error;
    Outcome Result = RunTransfer(Plan);
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(ReadFile(At("out/Track 01.wav")), ExpectedWav(0, 20));
    EXPECT_EQ(ReadFile(At("out/Track 02.wav")), ExpectedWav(20, 30));
    EXPECT_EQ(Result.BytesDone, 50u * CddaBytesPerFrame);

    DIVazaduvudTransferPlan Move;
    // The same entries as a move are refused while the plan is built, so no job ever starts.
    EXPECT_FALSE(DIVazaduvudBuildTransferPlan(Entries, At("out"), Dir.Path(), true, Policy::Ask, Move, Error));

    // An existing WAV: the question is published; comparing with a track overwrites.
    WriteFile(At("out/Track 01.wav"), "old");
    Result = RunTransfer(MakePlan(false, Policy::Ask, {{Track(1), At("out/Track 01.wav")}}),
                         {{Action::CompareByContent, ""}});
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(Result.Questions, 1);
    // The question reports no size for a track as the source.
    EXPECT_FALSE(Result.Conflicts[0].bSourceHasSize);
    EXPECT_EQ(ReadFile(At("out/Track 01.wav")), ExpectedWav(0, 20));

    // A skipped track counts one item and no bytes.
    Result = RunTransfer(MakePlan(false, Policy::Skip, {{Track(2), At("out/Track 02.wav")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(Result.ItemsDone, 1u);
    // This differs from a skipped regular file, whose bytes do count as done.
    EXPECT_EQ(Result.BytesDone, 0u);
}

// These paths do not name kDevice, so the system calls themselves fail. The missing node fails at
// open; /dev/null opens and then fails at the first drive request, which gives the two different
// messages.
TEST_F(cdda, RealInterfaceOnNodesThatAreNoDrives)
{
    const std::string Missing = At("no-such-drive");
    Outcome Result = RunTransfer(
        MakePlan(false, Policy::Ask, {{DIVazaduvudMakeCddaPath(Missing) + "/track1", At("a.wav")}}));
    EXPECT_EQ(Result.Message, "Could not open CD drive " + Missing + ": No such file or directory");
    Result = RunTransfer(MakePlan(false, Policy::Ask, {{DIVazaduvudMakeCddaPath("/dev/null") + "/track1", At("a.wav")}}));
    EXPECT_EQ(Result.Message, "No readable audio CD TOC in /dev/null: Inappropriate ioctl for device");
    EXPECT_FALSE(Exists(At("a.wav")));
}

} // namespace
