// Progress parsing of program output (percentages and ffmpeg's -progress keys, whole-text and
// incremental), the per-drive log, the tool summary and the text helpers.
#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/core.h"
#include "log_watch.h"
#include "ripper/audio_cd_ripper_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

std::optional<double> Percent(std::string_view Text)
{
    double Value = -1.0;
    if (!ExtractLastPercent(Text, Value))
        return std::nullopt;
    return Value;
}

std::optional<double> OutTime(std::string_view Text, FfmpegMicrosecondKeys Keys)
{
    double Value = -1.0;
    if (!ExtractLastFfmpegOutTimeSeconds(Text, Value, Keys))
        return std::nullopt;
    return Value;
}

const std::atomic<bool> NoCancel{false};

// Feeds Text in chunks of the given sizes (cycled) to both incremental parsers and checks,
// after every chunk, that they agree with the whole-text parsers on everything fed so far.
void ExpectIncrementalEqualsWhole(const std::string& Text, const std::vector<std::size_t>& Sizes, const std::string& Label)
{
    IncrementalPercentParser PercentParser;
    IncrementalFfmpegTimeParser UsParser(FfmpegMicrosecondKeys::UsOverMs);
    IncrementalFfmpegTimeParser LastParser(FfmpegMicrosecondKeys::LastOfEither);
    std::size_t At = 0;
    for (std::size_t Turn = 0; At < Text.size(); ++Turn) {
        const std::size_t Size = std::min(Sizes[Turn % Sizes.size()], Text.size() - At);
        PercentParser.Feed(std::string_view(Text).substr(At, Size));
        UsParser.Feed(std::string_view(Text).substr(At, Size));
        LastParser.Feed(std::string_view(Text).substr(At, Size));
        At += Size;
        const std::string_view Seen = std::string_view(Text).substr(0, At);
        double Value = -1.0;
        ASSERT_EQ(PercentParser.Last(Value) ? std::optional<double>(Value) : std::nullopt, Percent(Seen)) << Label << " at " << At;
        ASSERT_EQ(UsParser.Last(Value) ? std::optional<double>(Value) : std::nullopt,
                  OutTime(Seen, FfmpegMicrosecondKeys::UsOverMs))
            << Label << " at " << At;
        ASSERT_EQ(LastParser.Last(Value) ? std::optional<double>(Value) : std::nullopt,
                  OutTime(Seen, FfmpegMicrosecondKeys::LastOfEither))
            << Label << " at " << At;
    }
}

// Output as cdparanoia and the rip's stand-ins print it: progress with carriage returns,
// numbers that are not percentages, noise.
std::string RecordedProgressText()
{
    std::string Text = "cdparanoia III release 10.2 (September 11, 2008)\n\nRipping from sector       0 (track  1 [0:00.00])\n"
                       "\t  to sector   16726 (track  1 [3:43.01])\n\noutputting to track01.cdda.wav\n\n";
    for (int Step = 0; Step <= 100; ++Step) {
        Text += " (== PROGRESS == [" + std::string(static_cast<std::size_t>(Step / 4), '>') + "| 0" +
                std::to_string(16726 * Step / 100) + " 00 ] == :^D * ==)   " + std::to_string(Step) + "%\r";
        if (Step % 17 == 0)
            Text += "##: 0 [read] @ " + std::to_string(Step * 1176) + "\n" + std::to_string(Step) + ".5 %\t\n 120% 4000%\n";
    }
    Text += "\nDone.\n";
    return Text;
}

std::string RecordedFfmpegText()
{
    std::string Text;
    for (int Step = 0; Step < 40; ++Step) {
        const long Micro = 250000L * Step;
        Text += "bitrate=1411.2kbits/s\ntotal_size=" + std::to_string(Step * 44100) + "\nout_time_us=" +
                std::to_string(Micro) + "\nout_time_ms=" + std::to_string(Micro + 7) + "\n";
        if (Step % 3 != 0) {
            char Clock[64];
            std::snprintf(Clock, sizeof Clock, "out_time=00:%02d:%09.6f\n", Step / 240, (Step % 240) * 0.25);
            Text += Clock;
        }
        Text += "speed=" + std::to_string(Step) + "x\nprogress=continue\n";
    }
    return Text + "progress=end\n";
}

} // namespace

TEST(progress, ExtractLastPercentFollowsThePattern)
{
    const std::string Zeros(200000, '0');
    const struct
    {
        std::string Text;
        std::optional<double> Value;
    } Cases[] = {
        {"45.5% then 120% then 99 %", 99.0},
        {"no percent sign here 42", std::nullopt},
        {"", std::nullopt},
        {"100%", 100.0},
        {"0%", 0.0},
        {"100.5%", std::nullopt},
        {"1234%", std::nullopt}, // the last three digits, 234, lie above 100
        {"10050%", 50.0},        // the last three digits: 050
        {"12.5.3%", 5.3},
        {"7.%", std::nullopt},
        {"50% 7\t\n%", 7.0},
        {"50% x 7 x%", 50.0},
        {"%%% 3 %% 4%%", 4.0},
        {"-5%", 5.0},
        {"\xff\xfe" "12%\x80", 12.0},
        {"1." + Zeros + "%", 1.0},
        {"1" + Zeros + "5%", 5.0},
        {Zeros + "%", 0.0},
        {std::string(200000, '9') + "%", std::nullopt},
        {"3" + std::string(200000, ' ') + "%", 3.0},
        {"8." + Zeros + std::string(100000, ' ') + "% 9", 8.0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Percent(Case.Text), Case.Value) << Case.Text.substr(0, 40);
}

TEST(progress, ExtractLastFfmpegOutTimeSecondsTakesTheClockThenAMicrosecondKey)
{
    const std::string Huge(400, '9');
    const struct
    {
        std::string Text;
        std::optional<double> Window; // out_time_us wins over out_time_ms
        std::optional<double> Service; // whichever microsecond key comes last
    } Cases[] = {
        {"out_time_us=1500000\nout_time=00:00:02.250000\n", 2.25, 2.25},
        {"out_time_ms=3000000\n", 3.0, 3.0},
        {"out_time_us=1000000\nout_time_ms=2000000\n", 1.0, 2.0},
        {"out_time_ms=2000000\nout_time_us=1000000\n", 1.0, 1.0},
        {"out_time=01:02:03.5\nout_time_us=1\n", 3723.5, 3723.5},
        {"out_time=00:00:01\nout_time=00:00:04.75\n", 4.75, 4.75},
        {"out_time=N/A\nout_time_us=N/A\n", std::nullopt, std::nullopt},
        {"out_time=1:2\n", std::nullopt, std::nullopt},
        {"out_time=1:2:3.\n", 3723.0, 3723.0},
        {"out_time_ms=\nout_time_us=-5\n", std::nullopt, std::nullopt},
        {"xout_time_us=2500000", 2.5, 2.5},
        {"out_time_us=" + Huge + "\n", std::nullopt, std::nullopt},
        {"out_time_us=4000000\nout_time_us=" + Huge + "\n", 4.0, 4.0},
        {"out_time=" + Huge + ":00:00\n", std::nullopt, std::nullopt},
        {"out_time=00:00:" + Huge + "." + Huge + "\nout_time_us=1", 1e-6, 1e-6},
        {"out_time_us=" + std::string(200000, '0') + "1\n", 1e-6, 1e-6},
        {"no keys at all", std::nullopt, std::nullopt},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(OutTime(Case.Text, FfmpegMicrosecondKeys::UsOverMs), Case.Window) << Case.Text.substr(0, 60);
        EXPECT_EQ(OutTime(Case.Text, FfmpegMicrosecondKeys::LastOfEither), Case.Service) << Case.Text.substr(0, 60);
    }
}

TEST(progress, RealFfmpegProgressOutputGivesItsLastOutTime)
{
    tarvik_test::TempDir Dir;
    const std::string Wav = Dir / "tone.wav";
    ASSERT_EQ(RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                          "-ar", "44100", "-ac", "2", Wav},
                         NoCancel)
                  .ExitCode,
              0);
    const CommandResult R = RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", Wav, "-c:a", "flac", "-progress",
                                        "pipe:1", "-y", Dir / "tone.flac"},
                                       NoCancel);
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    const std::size_t Last = R.Output.rfind("out_time=");
    ASSERT_NE(Last, std::string::npos) << R.Output;
    int Hours = -1, Minutes = -1;
    double Seconds = -1.0;
    ASSERT_EQ(std::sscanf(R.Output.c_str() + Last, "out_time=%d:%d:%lf", &Hours, &Minutes, &Seconds), 3);
    const std::optional<double> Parsed = OutTime(R.Output, FfmpegMicrosecondKeys::UsOverMs);
    ASSERT_TRUE(Parsed.has_value());
    EXPECT_DOUBLE_EQ(*Parsed, Hours * 3600.0 + Minutes * 60.0 + Seconds);
    EXPECT_NEAR(*Parsed, 3.0, 0.1);
    ExpectIncrementalEqualsWhole(R.Output, {1, 13, 256, 4096}, "ffmpeg");
}

TEST(progress, IncrementalFormsEqualTheWholeTextParse)
{
    const std::string Progress = RecordedProgressText();
    const std::string Ffmpeg = RecordedFfmpegText();
    for (const std::vector<std::size_t>& Sizes :
         {std::vector<std::size_t>{1}, {2, 3, 5, 7}, {256}, {4096}, {9, 1, 300}}) {
        ExpectIncrementalEqualsWhole(Progress, Sizes, "cdparanoia");
        ExpectIncrementalEqualsWhole(Ffmpeg, Sizes, "ffmpeg");
        ExpectIncrementalEqualsWhole(Progress + Ffmpeg + Progress, Sizes, "mixed");
    }
    // A value split anywhere, and keys that only a later chunk completes.
    ExpectIncrementalEqualsWhole("out_time_us=12345678\nout_time_ms=1\nout_t", {1}, "split");
    ExpectIncrementalEqualsWhole("9 9.9 99.99 %", {1}, "split percent");
}

TEST(log, AppendLogKeepsTheNewest400LinesAndEchoesThem)
{
    Core Root;
    Core* Previous = p;
    p = &Root;
    tarvik_test::LogWatch Watch;
    CDRipDriveState State;
    State.Drive.DevicePath = "/dev/sr0";
    for (int Line = 1; Line <= 401; ++Line)
        AppendLog(State, "line " + std::to_string(Line));
    p = Previous;
    ASSERT_EQ(State.Log.size(), 400u);
    EXPECT_EQ(State.Log.front(), "line 2");
    EXPECT_EQ(State.Log.back(), "line 401");
    const std::vector<std::string> Lines = Watch.Lines();
    ASSERT_EQ(Lines.size(), 401u);
    EXPECT_EQ(Lines.front().rfind("[CDRipper] /dev/sr0: line 1", 0), 0u) << Lines.front();
    EXPECT_EQ(Lines.back().rfind("[CDRipper] /dev/sr0: line 401", 0), 0u) << Lines.back();

    // Without the core object the drive's log still fills, and nothing reaches the application log.
    Watch.Reset();
    AppendLog(State, "quiet");
    EXPECT_EQ(State.Log.back(), "quiet");
    EXPECT_TRUE(Watch.Lines().empty());
}

TEST(log, ToolSummaryNamesEachToolOrMissing)
{
    tarvik_test::TempDir Dir;
    tarvik_test::WriteFile(Dir / "ffmpeg", "#!/bin/sh\n");
    chmod((Dir / "ffmpeg").c_str(), 0755);
    tarvik_test::ScopedEnv Path("PATH", Dir.Path());
    const AudioCDRipperWindow Window;
    EXPECT_EQ(Window.ToolSummary(), "cdparanoia: missing | ffmpeg: " + Dir / "ffmpeg" + " | curl/CDDB: missing");
    tarvik_test::ScopedEnv NoPath("PATH", std::nullopt);
    EXPECT_EQ(Window.ToolSummary(), "cdparanoia: missing | ffmpeg: missing | curl/CDDB: missing");
}

TEST(log, CompactTextTrimAndFirstLine)
{
    const struct
    {
        std::string Text;
        std::size_t MaxLen;
        std::string Compact;
    } Cases[] = {
        {"abcdefgh", 6, "abc..."},
        {"abcdefgh", 2, "ab"},
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefgh", 3, "abc"},
        {"abcdefgh", 0, ""},
        {"abc\xC3\xA9" "fgh", 7, "abc..."},      // é would be cut after its first byte
        {"abc\xC3\xA9" "fgh", 8, "abc\xC3\xA9" "fgh"},
        {"abcd\xC3\xA9" "gh", 7, "abcd..."},
        {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
        {"\xC3\xA9\xC3\xA9", 1, ""},
        {"\xE2\x80\x93\xE2\x80\x93\xE2\x80\x93", 8, "\xE2\x80\x93..."},
        // A figure is shown whole or not at all, never right before the mark.
        {"OGG Vorbis quality 5 Encoding", 23, "OGG Vorbis quality ..."},
        {"track 12345678", 10, "track ..."},
        {"track 7 of 24 done", 14, "track 7 of ..."},
        {"left 754 MB free", 13, "left ..."},
        {"left 754 MB free", 14, "left 754 MB..."},
        {"12345678", 6, "123..."},
    };
    for (const auto& Case : Cases) {
        const std::string Compact = CompactText(Case.Text, Case.MaxLen);
        EXPECT_EQ(Compact, Case.Compact) << Case.Text << " " << Case.MaxLen;
        EXPECT_LE(Compact.size(), std::max<std::size_t>(Case.MaxLen, 0));
    }

    EXPECT_EQ(Trim(" \t\n x y \r\v\f"), "x y");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(FirstLine("  Unable to open cdrom drive \r\nsecond line\n"), "Unable to open cdrom drive");
    EXPECT_EQ(FirstLine("\nsecond"), "");
    EXPECT_EQ(FirstLine(" only "), "only");
}
