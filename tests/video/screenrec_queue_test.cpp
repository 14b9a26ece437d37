// The screen recorder's job queue and worker, held for deterministic states: the overflow
// policy, the order the worker takes jobs in, a failing job, stopping, toggling.
#include "screenrec_rig.h"

using namespace screenrec_test;

namespace {

// A deck recording of 64 x 48 whose worker takes no job until released.
struct HeldRecording
{
    // Declared before the recorder so that it outlives it: the recorder's destructor may still be
    // finishing a file in these folders.
    Env E;
    Recorder R;
    Deck D;

    HeldRecording()
    {
        D.Install(R);
        R.SetAudioSourceMode(Mode::Deck);
        // The hold is set before Start, so the worker has no moment in which it could take a job
        // and change the queue a test is building.
        FrameRecorderTestAccess::HoldEncoderWorker(R, true);
        EXPECT_TRUE(R.Start(30, 30, 64, 48, nullptr));
        // Takes the "Recording Started" notification away, so a later Toasts() shows only what
        // happened after the start.
        E.Toasts();
    }
    // Jobs named "V<n>" (a picture with VideoPts n) or "A<n>" (a chunk with PtsUs n).
    bool Queue(const std::string& Name)
    {
        // The first letter picks the kind and the rest is the number: "A1000" becomes an audio job
        // with PtsUs 1000.
        const std::int64_t N = std::stoll(Name.substr(1));
        if (Name[0] == 'V')
            return R.QueueEncodeJob(VideoJob(64, 48, N));
        FrameRecorder::EncodeJob Job = AudioJob(N);
        // The address is kept because the job is moved from below. A refused job leaves the frame
        // with this method, which frees it; an accepted one hands it to the recorder.
        AVFrame* Frame = Job.AudioFrameRef;
        if (R.QueueEncodeJob(std::move(Job)))
            return true;
        av_frame_free(&Frame);
        return false;
    }
    std::string File() { return E.File("capture00000.mkv"); }
};

// The range is half open: Named('V', 1, 65) gives V1 to V64, which is 64 names.
std::vector<std::string> Named(char Kind, int From, int To)
{
    std::vector<std::string> Names;
    for (int I = From; I < To; ++I)
        Names.push_back(Kind + std::to_string(I));
    return Names;
}

// A is taken by value, so the caller's list stays as it was and can be used again in another case.
std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

} // namespace

TEST(screenrec_queue, AFullQueueDropsVideoFirst)
{
    // Alternating: A0 V1 A2 V3 ... V63.
    std::vector<std::string> Mixed;
    // Even numbers are audio and odd ones pictures, so the 64 jobs are 32 of each.
    for (int I = 0; I < 64; ++I)
        Mixed.push_back((I % 2 ? "V" : "A") + std::to_string(I));
    std::vector<std::string> MixedLessV1 = Mixed, MixedLessV63 = Mixed;
    // Index 0 is A0, which makes index 1, V1, the oldest picture. The last entry, V63, is the
    // newest one, hence the pop_back for the other list.
    MixedLessV1.erase(MixedLessV1.begin() + 1);
    MixedLessV63.pop_back();
    // Before fills the queue to its limit of 64 jobs, except in the last case, where 63 leave one
    // place. Dropped counts jobs pushed out of the queue; a job refused at the door leaves it at
    // 0.
    const struct
    {
        const char* What;
        std::vector<std::string> Before;
        std::string Added;
        bool bTaken;
        std::vector<std::string> After;
        std::uint64_t Dropped;
    } Cases[] = {
        {"a picture drops the oldest picture", Named('V', 0, 64), "V64", true, Named('V', 1, 65), 1},
        {"audio drops the newest picture", Named('V', 0, 64), "A1000", true,
         Concat(Named('V', 0, 63), {"A1000"}), 1},
        {"a picture among audio drops the oldest picture", Mixed, "V64", true, Concat(MixedLessV1, {"V64"}), 1},
        {"audio among pictures drops the newest picture", Mixed, "A64", true, Concat(MixedLessV63, {"A64"}), 1},
        {"audio without pictures drops the oldest job", Named('A', 0, 64), "A64", true, Named('A', 1, 65), 1},
        {"a picture is refused by audio alone, uncounted", Named('A', 0, 64), "V0", false, Named('A', 0, 64), 0},
        {"room left takes the job", Named('V', 0, 63), "A5", true, Concat(Named('V', 0, 63), {"A5"}), 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // A new recording for each case, so the queue, the drop count and the file number start
        // over.
        HeldRecording H;
        for (const std::string& Name : C.Before)
            ASSERT_TRUE(H.Queue(Name)) << Name;
        ASSERT_EQ(QueueNames(H.R), C.Before);
        // For example, V0 to V63 with A1000 added loses V63 and ends as V0 to V62 followed by
        // A1000: the length stays at 64.
        EXPECT_EQ(H.Queue(C.Added), C.bTaken);
        EXPECT_EQ(QueueNames(H.R), C.After);
        EXPECT_EQ(H.R.GetStatusSnapshot().DroppedFrames, C.Dropped);

        // The stop encodes every queued job before the trailer, though the worker is held.
        const int Pictures = int(std::count_if(C.After.begin(), C.After.end(),
                                               [](const std::string& N) { return N[0] == 'V'; }));
        ASSERT_TRUE(H.R.Stop());
        EXPECT_TRUE(QueueNames(H.R).empty());
        // Only pictures count as encoded frames; the audio jobs are checked by their length in the
        // file instead.
        EXPECT_EQ(H.R.GetStatusSnapshot().EncodedFrames, std::uint64_t(Pictures));
        // Every chunk is 10 ms: the audio lasts as long as the chunks queued.
        const double Chunks = double(C.After.size() - Pictures);
        // 64 chunks make 0.64 s and the mixed cases with 32 make 0.32 s. The margin is needed
        // because the encoder works in frames of 20 ms, which a single chunk of 10 ms does not
        // fill.
        EXPECT_NEAR(DecodedAudioSeconds(H.File()), Chunks * 0.01, 0.035);
        // The cues index the pictures; a file without any has none to read back.
        if (Pictures > 0) {
            EXPECT_EQ(rec_test::PacketCount(ProbeRecording(H.File()).Video), Pictures);
            EXPECT_TRUE(HasCues(H.File()));
        }
    }
}

// Five jobs are queued while the worker is held, then it is released and runs into the bad one.
// The failure has two stages: the worker records the error and stops taking jobs, and
// HandleAsyncFailure later ends the recording and notifies.
TEST(screenrec_queue, AudioPassesPicturesAndAFailedJobEndsTheRecording)
{
    HeldRecording H;
    // A picture shorter than its size cannot be encoded.
    FrameRecorder::EncodeJob Short = VideoJob(64, 48, 1);
    // Leaves one row, 64 * 4 = 256 bytes, where 64 x 48 in RGBA needs 12288. Width and height
    // still claim the full picture.
    Short.Pixels.resize(64 * 4);
    ASSERT_TRUE(H.Queue("V0"));
    ASSERT_TRUE(H.R.QueueEncodeJob(std::move(Short)));
    ASSERT_TRUE(H.Queue("V2"));
    ASSERT_TRUE(H.Queue("A10"));
    ASSERT_TRUE(H.Queue("A20"));
    // Released only once all five jobs are in, so the order seen is the worker's choice and not a
    // matter of which job arrived first.
    FrameRecorderTestAccess::HoldEncoderWorker(H.R, false);
    ASSERT_TRUE(WaitFor([&] { return !H.R.GetStatusSnapshot().LastError.empty(); }));

    // Both chunks went before V0, then the short picture failed; V2 is still queued.
    const std::string Error = "Recorder frame size does not match the recording";
    FrameRecorder::StatusSnapshot S = H.R.GetStatusSnapshot();
    EXPECT_EQ(S.LastError, Error);
    // The error alone does not end the recording; the flag stays set until HandleAsyncFailure has
    // run.
    EXPECT_TRUE(S.bRecording);
    EXPECT_EQ(S.EncodedFrames, 1u);
    // A10 was written first, so its PtsUs is the one kept; A20 does not replace it.
    EXPECT_EQ(H.R.FirstAudioPtsUs, 10);
    EXPECT_EQ(QueueNames(H.R), std::vector<std::string>{"V2"});

    // Every entry refuses from now on.
    EXPECT_FALSE(H.Queue("V3"));
    EXPECT_FALSE(H.Queue("A30"));
    const std::vector<float> Pcm = TonePcm(48000, 2, 480);
    EXPECT_FALSE(H.R.QueueAudioPCM(Pcm.data(), 480, 48000, 2, 0));
    EXPECT_EQ(QueueNames(H.R), std::vector<std::string>{"V2"});
    // The worker's failure has produced no notification so far; that is left to
    // HandleAsyncFailure.
    EXPECT_TRUE(H.E.Toasts().empty());

    H.R.HandleAsyncFailure();
    S = H.R.GetStatusSnapshot();
    EXPECT_FALSE(S.bRecording);
    EXPECT_EQ(S.LastError, Error);
    const std::vector<Toast> Toasts = H.E.Toasts();
    ASSERT_EQ(Toasts.size(), 1u);
    EXPECT_EQ(Toasts[0].Type, Tarvik::NotificationError);
    EXPECT_EQ(Toasts[0].Title, "Recording Failed");
    EXPECT_EQ(Toasts[0].Text, Error);
    EXPECT_EQ(Toasts[0].DurationMs, 6500);
    // V2 is thrown away, not encoded: unlike Stop, this path does not work through the queue.
    EXPECT_TRUE(QueueNames(H.R).empty());
    // The deck is told to stop feeding here too, just as after a normal stop.
    EXPECT_EQ(H.D.Stops.load(), 1);
    // Handled once; the file keeps what was written, without its trailer.
    H.R.HandleAsyncFailure();
    EXPECT_TRUE(H.E.Toasts().empty());
    EXPECT_FALSE(H.R.Stop());
    const std::string Info = rec_test::Output({"mkvinfo", "--all", H.File()});
    EXPECT_NE(Info.find("EBML head"), std::string::npos) << Info;
    EXPECT_EQ(Info.find("+ Cues"), std::string::npos) << Info;

    // The next recording starts clean.
    ASSERT_TRUE(H.R.Start(30, 30, 64, 48, nullptr));
    EXPECT_EQ(H.R.GetStatusSnapshot().LastError, "");
    EXPECT_TRUE(H.R.Stop());
}

TEST(screenrec_queue, StopAndToggle)
{
    Env E;
    Recorder R;
    // With nothing recording, Stop returns false and shows no notification.
    EXPECT_FALSE(R.Stop());
    EXPECT_TRUE(E.Toasts().empty());

    ASSERT_TRUE(R.Toggle(30, 60, 64, 48, nullptr));
    EXPECT_TRUE(R.GetStatusSnapshot().bRecording);
    std::vector<Toast> Toasts = E.Toasts();
    ASSERT_EQ(Toasts.size(), 1u);
    EXPECT_EQ(Toasts[0].Title, "Recording Started");
    // Ten pictures fit in the queue even if the worker has taken none yet, so each one must be
    // accepted and none dropped.
    for (int I = 0; I < 10; ++I)
        ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, I)));
    // The same call with the same arguments now stops, because a recording is running. It returns
    // after the queued pictures are encoded, so the count of 10 below needs no wait.
    ASSERT_TRUE(R.Toggle(30, 60, 64, 48, nullptr));
    const FrameRecorder::StatusSnapshot S = R.GetStatusSnapshot();
    EXPECT_FALSE(S.bRecording);
    EXPECT_EQ(S.EncodedFrames, 10u);
    Toasts = E.Toasts();
    ASSERT_EQ(Toasts.size(), 1u);
    EXPECT_EQ(Toasts[0].Title, "Recording Stopped");
    EXPECT_EQ(Toasts[0].Text, "capture00000.mkv\n" + E.Recordings);
    EXPECT_EQ(Toasts[0].Type, Tarvik::NotificationInfo);
    EXPECT_FALSE(R.Stop());
    EXPECT_FALSE(R.QueueEncodeJob(VideoJob(64, 48, 10)));
    EXPECT_EQ(rec_test::PacketCount(ProbeRecording(E.File("capture00000.mkv")).Video), 10);
    EXPECT_TRUE(HasCues(E.File("capture00000.mkv")));
}

TEST(screenrec_queue, PcmTheEncoderCannotTakeIsRefused)
{
    const std::vector<float> Pcm = TonePcm(48000, 2, 480);
    // The rows stay inside the 960 floats of Pcm even if a check were missing: 480 stereo samples
    // use all 960, and 4 samples of 65 channels would use 260.
    const struct
    {
        const char* What;
        const float* Samples;
        int Count, Rate, Channels;
        bool bTaken;
    } Cases[] = {
        {"stereo at 48 kHz", Pcm.data(), 480, 48000, 2, true},
        {"mono at 8 kHz", Pcm.data(), 480, 8000, 1, true},
        {"no samples", nullptr, 480, 48000, 2, false},
        {"a count of 0", Pcm.data(), 0, 48000, 2, false},
        {"a rate of 0", Pcm.data(), 480, 0, 2, false},
        {"no channels", Pcm.data(), 480, 48000, 0, false},
        {"a rate of 500", Pcm.data(), 480, 500, 1, false},
        {"65 channels", Pcm.data(), 4, 48000, 65, false},
    };
    // The worker is held, so each accepted chunk stays in the queue and the queue's length can be
    // compared with Taken.
    HeldRecording H;
    int Taken = 0;
    for (const auto& C : Cases) {
        EXPECT_EQ(H.R.QueueAudioPCM(C.Samples, C.Count, C.Rate, C.Channels, 0), C.bTaken) << C.What;
        // A bool adds 0 or 1; the two accepted rows make 2.
        Taken += C.bTaken;
    }
    EXPECT_EQ(int(QueueNames(H.R).size()), Taken);
    EXPECT_TRUE(H.R.Stop());
    EXPECT_FALSE(H.R.QueueAudioPCM(Pcm.data(), 480, 48000, 2, 0));

    // A deck recording without the PCM hook takes no PCM.
    Recorder Plain;
    Plain.SetAudioSourceMode(Mode::Deck);
    // H is still alive, so its Env provides the folders for this recorder as well.
    ASSERT_TRUE(Plain.Start(30, 30, 64, 48, nullptr));
    EXPECT_FALSE(Plain.QueueAudioPCM(Pcm.data(), 480, 48000, 2, 0));
    EXPECT_TRUE(Plain.Stop());
}

TEST(screenrec_queue, DestroyingARecordingRecorderFinishesTheFile)
{
    Env E;
    {
        // The inner scope ends without a call to Stop, so the recorder's destructor has to encode
        // what is queued and complete the file before the checks below.
        Recorder R;
        Deck D;
        D.Install(R);
        R.SetAudioSourceMode(Mode::Deck);
        ASSERT_TRUE(R.Start(30, 30, 64, 48, nullptr));
        for (int I = 0; I < 8; ++I)
            ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, I)));
        const std::vector<float> Pcm = TonePcm(48000, 2, 4800);
        ASSERT_TRUE(R.QueueAudioPCM(Pcm.data(), 4800, 48000, 2, 0));
    }
    // Cues are there only when the file was finished with its trailer; the packet count then shows
    // that no queued picture was lost.
    EXPECT_TRUE(HasCues(E.File("capture00000.mkv")));
    const RecordingFacts P = ProbeRecording(E.File("capture00000.mkv"));
    EXPECT_EQ(rec_test::PacketCount(P.Video), 8);
    EXPECT_EQ(P.Streams, 2u);
}
