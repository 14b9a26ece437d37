// The ripper's shared records: their defaults, the codec labels, and a drive state that
// stops its worker before its members go.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_internal.h"
#include "ripper/audiocdripperwindow.h"

// Builds each record without filling it in and checks its fields one by one, so a changed default
// in the ripper's headers has to be changed here too.
TEST(records, EveryRecordStartsWithItsDefaults)
{
    const CDRipSettings S;
    EXPECT_TRUE(S.OutputDirectory.empty());
    EXPECT_EQ(S.NamingTemplate, "%artist%/%album%/%tracknum% - %title%.%ext%");
    EXPECT_EQ(S.Codec, CDRipCodec::OggVorbis);
    EXPECT_EQ(S.OggQuality, 5);
    EXPECT_EQ(S.Mp3BitrateKbps, 192);
    EXPECT_EQ(S.FlacCompressionLevel, 5);
    EXPECT_EQ(S.OverwriteMode, CDRipOverwriteMode::AutoNumber);
    EXPECT_FALSE(S.MetadataLookupEnabled);
    EXPECT_FALSE(S.EjectAfterRip);
    EXPECT_FALSE(S.VerifyAfterRip);
    EXPECT_EQ(S.CddbEmail, "tarvik@localhost");
    EXPECT_EQ(S.LastSelectedDrive, 0);

    const CDTrackInfo T;
    EXPECT_EQ(T.Number, 0);
    EXPECT_EQ(T.StartFrame, 0);
    EXPECT_EQ(T.DurationSeconds, 0);
    EXPECT_EQ(T.LengthFrames, 0);
    EXPECT_FALSE(T.Selected);
    EXPECT_TRUE(T.Title.empty() && T.Artist.empty());

    const CDDriveInfo D;
    EXPECT_TRUE(D.DevicePath.empty() && D.OpaqueID.empty() && D.DisplayName.empty() && D.Status.empty());
    EXPECT_FALSE(D.HasAudioDisc);

    const CDRipCddbEntry E;
    EXPECT_TRUE(E.Category.empty() && E.DiscId.empty() && E.DisplayTitle.empty() && E.AlbumArtist.empty() &&
                E.AlbumTitle.empty() && E.Year.empty() && E.Genre.empty() && E.TrackTitles.empty());

    const CDRipDriveState State;
    EXPECT_EQ(State.Drive.Status, "Unknown");
    EXPECT_TRUE(State.Drive.DevicePath.empty());
    EXPECT_FALSE(State.Drive.HasAudioDisc);
    EXPECT_TRUE(State.Tracks.empty());
    EXPECT_EQ(State.AlbumArtist, "Unknown Artist");
    EXPECT_EQ(State.AlbumTitle, "Unknown Album");
    EXPECT_TRUE(State.Year.empty() && State.Genre.empty());
    EXPECT_TRUE(State.CddbEntries.empty());
    // Unlike the zero defaults around it, this one starts at -1, which goes with the empty
    // CddbEntries.
    EXPECT_EQ(State.SelectedCddbEntry, -1);
    EXPECT_TRUE(State.CurrentOutputPath.empty() && State.ErrorText.empty() && State.Log.empty());
    EXPECT_EQ(State.Phase, CDRipPhase::Idle);
    EXPECT_EQ(State.CurrentTrackNumber, 0);
    EXPECT_EQ(State.CompletedTracks, 0);
    // Exact comparison of doubles holds here because these are initial values, not results of
    // arithmetic.
    EXPECT_EQ(State.TrackProgress, 0.0);
    EXPECT_EQ(State.DiscProgress, 0.0);
    EXPECT_EQ(State.SpeedX, 0.0);
    // A finished rip leaves 0.0 here, as rip_test.cpp checks, so -1.0 keeps a fresh state distinct
    // from a finished one.
    EXPECT_EQ(State.EtaSeconds, -1.0);
    EXPECT_FALSE(State.CompletionNotified);
    EXPECT_FALSE(State.WorkerRunning.load());
    EXPECT_FALSE(State.CancelRequested.load());
    // Destroying a std::thread that is still joinable ends the program, so a state that never
    // started a worker must hold an empty one.
    EXPECT_FALSE(State.Worker.joinable());

    const AudioCDRipperWindow Window(7);
    EXPECT_TRUE(Window.Drives.empty());
    EXPECT_EQ(Window.View, nullptr);
    EXPECT_EQ(Window.SelectedTab, 0);
    EXPECT_EQ(Window.ActiveField, AudioCDRipperWindow::TextField::None);
    EXPECT_TRUE(Window.Settings.OutputDirectory.empty());
    EXPECT_FALSE(Window.Settings.MetadataLookupEnabled);
    // Compared with S and not with the literal, so the template text is spelled out once in this
    // test.
    EXPECT_EQ(Window.Settings.NamingTemplate, S.NamingTemplate);
}

namespace {

// A worker as the scan and rip workers behave: it runs until asked to stop, touching the
// state's guarded fields, and says when it has ended.
void StartLoopingWorker(CDRipDriveState& State, std::atomic<bool>& Ended)
{
    // Set before the thread exists. Set afterwards, it could overwrite the false that a quick
    // worker stores at its end.
    State.WorkerRunning = true;
    // Both captures are references, so State and Ended must outlive the thread.
    State.Worker = std::thread([&State, &Ended] {
        while (!State.CancelRequested.load()) {
            {
                // The inner block frees the mutex before the sleep, so others can take it between
                // passes.
                std::lock_guard<std::mutex> Lock(State.Mutex);
                State.TrackProgress += 0.001;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A destructor that raised the flag without joining would return during this pause, with
        // Ended still false and the mutex below already gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // still touching the state
        {
            std::lock_guard<std::mutex> Lock(State.Mutex);
            State.Phase = CDRipPhase::Cancelled;
        }
        State.WorkerRunning = false;
        // Stored last, so a true value means the worker's accesses to State are over.
        Ended = true;
    });
}

} // namespace

TEST(records, DestroyingADriveStateStopsAndJoinsItsWorkerFirst)
{
    // Declared before State, so it still exists when the worker writes to it during the reset.
    std::atomic<bool> Ended{false};
    auto State = std::make_unique<CDRipDriveState>();
    StartLoopingWorker(*State, Ended);
    // Lets the loop get going. A worker cancelled before its first pass would still run the tail
    // and set Ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    State.reset();
    EXPECT_TRUE(Ended.load());
}

TEST(records, TheWindowStopsEveryDriveWorkerBeforeItsStatesGo)
{
    // The flags live outside the inner scope because the workers may write to them until the
    // window is destroyed.
    std::atomic<bool> Ended[3] = {false, false, false};
    {
        AudioCDRipperWindow Window;
        for (std::atomic<bool>& Flag : Ended) {
            Window.Drives.push_back(std::make_unique<CDRipDriveState>());
            // The reference stays valid as the vector grows: only the unique_ptr moves, not the
            // state it owns.
            StartLoopingWorker(*Window.Drives.back(), Flag);
        }
        // The flags are read straight afterwards with no wait, so this call has to join the three
        // workers, not just signal them.
        Window.StopAllWorkers();
        for (const std::atomic<bool>& Flag : Ended)
            EXPECT_TRUE(Flag.load());
        // A second stop, and the destructor's, find nothing left to join.
        Window.StopAllWorkers();
    }
    std::atomic<bool> Later{false};
    {
        // No explicit stop this time: leaving the scope must end the worker by itself.
        AudioCDRipperWindow Window;
        Window.Drives.push_back(std::make_unique<CDRipDriveState>());
        StartLoopingWorker(*Window.Drives.back(), Later);
    }
    EXPECT_TRUE(Later.load());
}

TEST(records, CodecLabelNamesTheThreeCodecsAndNothingElse)
{
    // The rows pin the enumerators' numbers as well as their labels: 0, 1 and 2 are codecs, while
    // 7 and -1 lie on either side and must give the fallback.
    const struct
    {
        int Value;
        const char* Label;
    } Cases[] = {{0, "OGG Vorbis"}, {1, "FLAC"}, {2, "MP3"}, {7, "Unknown"}, {-1, "Unknown"}};
    for (const auto& Case : Cases)
        EXPECT_STREQ(CodecLabel(static_cast<CDRipCodec>(Case.Value)), Case.Label) << Case.Value;
}
