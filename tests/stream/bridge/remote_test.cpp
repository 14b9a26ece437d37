// Remote playback control on a file source made by ffmpeg: the command grammar with its
// statuses and effects, near misses, the camera refusal, the absolute seek's clamp (as a rule
// and on a 60 s clip) and the playback state reported back.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_env.h"

extern "C" {
#include <libavformat/avformat.h>
}

using namespace bridge_test;
namespace rules = RTC::BridgeRules;

namespace {

// The container's own length, which libavformat keeps in AV_TIME_BASE units, that is in
// microseconds. It reads through the open format context, so it may be called only after
// StartFileSource has succeeded.
std::int64_t DurationUs(GLVideo& Video)
{
    return Video.formatContext->duration;
}

} // namespace

// The rows run in order on one bridge, and each starts from the state the row before it left.
// Moving or dropping a row changes what the later ones must expect.
TEST(remote, GrammarAppliesToTheFileSource)
{
    FileBridge F(Clip());
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    GLVideo& V = F.Video();
    struct Case
    {
        std::string Command;
        std::string Status;
        bool bPlaying, bPaused;
        std::int64_t SeekUs; // -1: not checked
    };
    // The steps seek from the heard position, which a paused player holds still.
    const Case Cases[] = {
        {"play", "Remote control: play.", true, false, -1},
        {"pause", "Remote control: pause.", true, true, -1},
        {"seek_absolute:2", "Remote control: seek absolute.", true, true, 2000000},
        {"seek_forward", "Remote control: seek forward.", true, true, -1},
        {"seek_absolute:3.5", "Remote control: seek absolute.", true, true, 3500000},
        {"seek_back", "Remote control: seek back.", true, true, 0},
        {"play", "Remote control: play.", true, false, -1},
        {"stop", "Remote control: stop.", false, false, 0},
    };
    // The relative steps are read against the absolute seek before them. A step back from 3.5 s is
    // expected at exactly 0, because the target is held at the start and does not go negative.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Command);
        // A marker that no command produces: if it survives the call, success leaves the error
        // text alone.
        std::string Error = "untouched";
        // Fatal on purpose of order: once a command is refused, the state expected by the
        // following rows no longer holds.
        ASSERT_TRUE(F.Bridge->ApplyRemoteControlCommand(C.Command, &Error));
        EXPECT_EQ(Error, "untouched");
        EXPECT_EQ(Access::RawStatus(*F.Bridge), C.Status);
        EXPECT_EQ(V.bPlaying.load(), C.bPlaying);
        EXPECT_EQ(V.bPaused.load(), C.bPaused);
        EXPECT_FALSE(V.bAudioOutputEnabled.load()); // never heard on the sending side
        if (C.SeekUs >= 0) {
            EXPECT_EQ(V.SeekValue.load(), C.SeekUs);
        }
        // This target depends on the length of the clip, so it cannot stand in the table. From 2 s
        // the step of 5 s asks for 7 s, and a shorter clip gives its own duration instead.
        if (C.Command == "seek_forward") {
            EXPECT_EQ(V.SeekValue.load(), std::min<std::int64_t>(2000000 + 5000000, DurationUs(V)));
        }
    }
    // Each applied command logged its status once.
    EXPECT_EQ(F.Box.Messages("bridge.status").size(), 1u + 8u);
}

// Commands are compared byte for byte, with no trimming and no folding of case. A refusal has to
// leave the status, the play flag and the seek target as they were.
TEST(remote, EverythingElseFailsWithoutAnEffect)
{
    FileBridge F(Clip());
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    const std::string Before = Access::RawStatus(*F.Bridge);
    struct Case
    {
        std::string Command;
        std::string Error;
    };
    // The rows without a usable number still differ: with the colon the command counts as an
    // absolute seek with a bad target, without it the whole text is unsupported. The row with the
    // embedded zero gives its length of 5, since a plain literal would end at the zero and become
    // a valid "play".
    const Case Cases[] = {
        {"", "Remote control command was empty."},
        {"Play", "Unsupported remote control command: Play"},
        {"PAUSE", "Unsupported remote control command: PAUSE"},
        {"play ", "Unsupported remote control command: play "},
        {" stop", "Unsupported remote control command:  stop"},
        {"seek_Forward", "Unsupported remote control command: seek_Forward"},
        {"seek_absolute", "Unsupported remote control command: seek_absolute"},
        {"Seek_absolute:5", "Unsupported remote control command: Seek_absolute:5"},
        {std::string("play\0", 5), "Unsupported remote control command: " + std::string("play\0", 5)},
        {"seek_absolute:", "Invalid absolute seek target."},
        {"seek_absolute:abc", "Invalid absolute seek target."},
        {"seek_absolute:inf", "Invalid absolute seek target."},
        {"seek_absolute:-inf", "Invalid absolute seek target."},
        {"seek_absolute:nan", "Invalid absolute seek target."},
        {"seek_absolute:1e400", "Invalid absolute seek target."},
        {"seek_absolute: ", "Invalid absolute seek target."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Command);
        // Declared anew for each row, so the text of an earlier refusal cannot pass for this one.
        std::string Error;
        EXPECT_FALSE(F.Bridge->ApplyRemoteControlCommand(C.Command, &Error));
        EXPECT_EQ(Error, C.Error);
        EXPECT_FALSE(F.Bridge->ApplyRemoteControlCommand(C.Command)); // without OutError
    }
    EXPECT_EQ(Access::RawStatus(*F.Bridge), Before);
    // The source was started but never played, so these are its initial values. A command that
    // acted first and failed afterwards would show here.
    EXPECT_FALSE(F.Video().bPlaying.load());
    EXPECT_EQ(F.Video().SeekValue.load(), 0);
}

// The order of the checks matters. An empty command is reported first, then the missing file
// source, and only then the grammar. That is why "dance" and "seek_absolute:abc" get the file
// stream text here and not the texts they get on a file.
TEST(remote, CameraOrNoSourceRefusesEveryCommand)
{
    rtc_test::Sandbox Box;
    Camera Cam;
    auto Bridge = RTC::RTCVideoBridge::Create();
    const char* const Commands[] = {"play", "pause", "stop", "seek_back", "seek_forward", "seek_absolute:1",
                                    "seek_absolute:abc", "dance"};
    // The bridge is captured by reference, so the same checks run both before and after it gets a
    // camera.
    auto ExpectRefused = [&] {
        for (const char* Command : Commands) {
            std::string Error;
            EXPECT_FALSE(Bridge->ApplyRemoteControlCommand(Command, &Error)) << Command;
            EXPECT_EQ(Error, "Remote playback controls only apply to file streams.") << Command;
        }
        std::string Error;
        EXPECT_FALSE(Bridge->ApplyRemoteControlCommand("", &Error));
        EXPECT_EQ(Error, "Remote control command was empty.");
    };
    ExpectRefused(); // nothing at all
    Bridge->Configure(RTC::SessionConfig{});
    std::string Error;
    ASSERT_TRUE(Access::StartCameraSource(*Bridge, &Error)) << Error;
    ExpectRefused();
    // The text is still the one from Configure: neither the camera's start nor the refused
    // commands replaced it.
    EXPECT_EQ(Access::RawStatus(*Bridge), "Video bridge configured for Camera.");
    // All four outputs start away from the expected values, so the checks below prove that a
    // refusal resets them.
    double Current = 1, Duration = 1;
    bool bPaused = true, bSeekable = true;
    EXPECT_FALSE(Bridge->CopyLocalPlaybackState(Current, Duration, bPaused, bSeekable));
    EXPECT_EQ(Current, 0.0);
    EXPECT_EQ(Duration, 0.0);
    EXPECT_FALSE(bPaused);
    EXPECT_FALSE(bSeekable);
}

// Seconds arrive as a double and leave as 64-bit microseconds. Converting a double outside the
// integer's range is undefined in C++, and 1e19 s would be 1e25 us against a limit near 9.2e18, so
// the limit has to be applied while the value is still a double.
TEST(remote, AbsoluteSeekClampsBeforeItConverts)
{
    const std::int64_t Sixty = 60000000;
    struct Case
    {
        std::string Argument;
        std::int64_t DurationUs;
        bool bValid;
        std::int64_t TargetUs;
    };
    // std::to_string writes this out as more than 300 digits without an exponent, which makes it a
    // very long but finite argument.
    const double Max = std::numeric_limits<double>::max();
    // Text after the number is ignored, and leading blanks and hexadecimal are accepted. Results
    // round to the nearest microsecond: 0.4 us gives 0, 0.5 us gives 1, and 59999999.9 us gives
    // the full 60 s. A finite number that is too large is clamped, while 1e999, which overflows a
    // double, is refused like "inf".
    const Case Cases[] = {
        {"12.500", Sixty, true, 12500000},
        {"12.5", 0, true, 12500000},
        {"-3", Sixty, true, 0},
        {"99999", Sixty, true, Sixty},
        {"7.25s", Sixty, true, 7250000},
        {"  \t4", Sixty, true, 4000000},
        {"0x10", Sixty, true, 16000000},
        {"1e300", Sixty, true, Sixty},
        {"-1e300", Sixty, true, 0},
        {"1e19", Sixty, true, Sixty},
        {"1e300", 0, true, 1000000000000000},  // unknown length: at most 10^9 s
        {"1e19", -1, true, 1000000000000000},
        {"-1e300", 0, true, 0},
        {std::to_string(Max), Sixty, true, Sixty},
        {"0.0000004", Sixty, true, 0},
        {"0.0000005", Sixty, true, 1},
        {"59.9999999", Sixty, true, Sixty},
        {"", Sixty, false, 0},
        {"abc", Sixty, false, 0},
        {"inf", Sixty, false, 0},
        {"nan", 0, false, 0},
        {"1e999", Sixty, false, 0},
        {"-", Sixty, false, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Argument + " on " + std::to_string(C.DurationUs));
        // No valid row can produce -7, since negative targets become 0. Finding it afterwards
        // shows that a refused argument did not write the output.
        std::int64_t Target = -7;
        EXPECT_EQ(rules::RemoteSeekTargetUs(C.Argument, C.DurationUs, Target), C.bValid);
        EXPECT_EQ(Target, C.bValid ? C.TargetUs : -7);
    }

    // On a 60 s clip the player is sent to the clamped target.
    FileBridge F(Clip(60));
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    // The container may report slightly more than the 60 s asked for, so seeks past the end are
    // compared with the length it reports and not with Sixty.
    const std::int64_t Length = DurationUs(F.Video());
    ASSERT_GE(Length, Sixty);
    const struct
    {
        const char* Command;
        std::int64_t SeekUs;
    } Seeks[] = {
        {"seek_absolute:12.500", 12500000}, {"seek_absolute:-3", 0},     {"seek_absolute:99999", Length},
        {"seek_absolute:7.25s", 7250000},   {"seek_absolute:1e300", Length}, {"seek_absolute:-1e300", 0},
        {"seek_absolute:1e19", Length},
    };
    for (const auto& S : Seeks) {
        SCOPED_TRACE(S.Command);
        std::string Error;
        ASSERT_TRUE(F.Bridge->ApplyRemoteControlCommand(S.Command, &Error)) << Error;
        EXPECT_EQ(F.Video().SeekValue.load(), S.SeekUs);
    }
}

// The reported position is held between 0 and the duration, whatever the player's clock says. Both
// ends are tried, and then a file without a known duration.
TEST(remote, PlaybackStateClampsTheClock)
{
    FileBridge F(Clip());
    double Current = -1, Duration = -1;
    bool bPaused = true, bSeekable = true;
    // No file source yet.
    EXPECT_FALSE(F.Bridge->CopyLocalPlaybackState(Current, Duration, bPaused, bSeekable));
    EXPECT_EQ(Current, 0.0);
    EXPECT_FALSE(bSeekable);

    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    const double Length = static_cast<double>(DurationUs(F.Video())) / 1000000.0;
    ASSERT_GT(Length, 4.9);
    struct Case
    {
        const char* Name;
        bool bPaused;
        std::int64_t ClockUs;
        // The exact duration is known only once the file is open, so a negative value stands for
        // it in the table.
        double Expected; // seconds; negative: the duration
    };
    const Case Cases[] = {
        {"within", true, 2500000, 2.5},
        {"beyond the duration", true, 3600000000, -1.0},
        {"start", true, 0, 0.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A held clock does not move between this call and the read, which allows exact
        // comparison. The state then reports itself as paused.
        F.HoldClockAt(C.ClockUs);
        ASSERT_TRUE(F.Bridge->CopyLocalPlaybackState(Current, Duration, bPaused, bSeekable));
        EXPECT_DOUBLE_EQ(Duration, Length);
        EXPECT_DOUBLE_EQ(Current, C.Expected < 0 ? Length : C.Expected);
        EXPECT_TRUE(bPaused);
        EXPECT_TRUE(bSeekable);
    }

    // A running clock below 0 (its timer anchored before the start) reads 0.
    GLVideo& V = F.Video();
    // The next fields build a running clock by hand: no frozen value, no earlier reading, and an
    // anchor that puts media time -3600 s at this moment. The clock therefore stays below 0 for
    // the next hour, far longer than the test runs.
    V.bPaused = false;
    V.FrozenClockUs = -1;
    V.LastRunningClockUs = -1;
    V.FallbackStartMediaPtsUs = -3600000000LL;
    V.FallbackStart = std::chrono::steady_clock::now();
    ASSERT_LT(V.GetAudioClockUs(), 0);
    // The check above has itself read the clock, so this field is put back to let the call under
    // test begin from the same state.
    V.LastRunningClockUs = -1;
    ASSERT_TRUE(F.Bridge->CopyLocalPlaybackState(Current, Duration, bPaused, bSeekable));
    EXPECT_EQ(Current, 0.0);
    EXPECT_FALSE(bPaused);

    // A file that does not know its length reports nothing.
    V.formatContext->duration = AV_NOPTS_VALUE;
    // AV_NOPTS_VALUE is the most negative 64-bit number and no length. The call fails and also
    // clears the duration and the seekable flag that the earlier successful calls had set.
    EXPECT_FALSE(F.Bridge->CopyLocalPlaybackState(Current, Duration, bPaused, bSeekable));
    EXPECT_EQ(Current, 0.0);
    EXPECT_EQ(Duration, 0.0);
    EXPECT_FALSE(bPaused);
    EXPECT_FALSE(bSeekable);
}
