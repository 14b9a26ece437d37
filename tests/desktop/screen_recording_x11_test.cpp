// The screen recorder as a person meets it: tarvik_desktop --windows About on a private Xvfb,
// F9, three seconds of a desktop nobody touches, F9 again. The recording is an H.264 file of
// about that length whose picture at 1 s shows the desktop (kept as screen_recording.png
// under build/test-artifacts); an idle desktop still records, a picture for each capture slot
// unless the machine is too busy; SIGTERM ends the desktop with status 0.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "services/tool_runner.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::RunShell;

constexpr int kRecordingW = 1024, kRecordingH = 640;

std::string ToolOutput(const std::vector<std::string>& Args)
{
    const std::atomic<bool> Cancel{false};
    return RunCommand(Args, Cancel, CommandErrorStream::Inherited).Output;
}

// One value of ffprobe's stream or format entries ("stream=codec_name", "format=duration").
std::string ProbeEntry(const std::string& File, const std::string& Entry, bool bCountPackets = false)
{
    std::vector<std::string> Args{"ffprobe", "-v", "error", "-select_streams", "v:0"};
    if (bCountPackets)
        Args.push_back("-count_packets");
    for (const std::string& A : {std::string("-show_entries"), Entry, std::string("-of"), std::string("default=nw=1:nk=1"),
                                 File})
        Args.push_back(A);
    std::string Text = ToolOutput(Args);
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
        Text.pop_back();
    return Text;
}

} // namespace

TEST(screen_recording, F9RecordsTheIdleDesktop)
{
    tarvik_test::DesktopSandbox Sandbox{"tarvik-screen-recording-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--window-size", std::to_string(kRecordingW) + "x" + std::to_string(kRecordingH),
                                 "--windows", "About"});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    const std::string Window = Run.WaitForWindowId();
    ASSERT_FALSE(Window.empty()) << Run.Output();

    const std::string Press = "xdotool windowfocus --sync " + Window + " key --clearmodifiers F9";
    ASSERT_EQ(RunShell(Press), 0);
    ASSERT_TRUE(Run.WaitFor("Recording started")) << Run.Output();
    // Nothing moves meanwhile: the frames come from the recording's own idle rule.
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(RunShell(Press), 0);
    ASSERT_TRUE(Run.WaitFor("Recording stopped")) << Run.Output();

    const std::string File = Sandbox.Dir / "runtime/recordings/capture00000.mkv";
    ASSERT_TRUE(std::filesystem::exists(File)) << Run.Output();
    EXPECT_EQ(ProbeEntry(File, "stream=codec_name"), "h264");
    const double Seconds = std::stod("0" + ProbeEntry(File, "format=duration"));
    EXPECT_GE(Seconds, 2.5);
    EXPECT_LE(Seconds, 3.5);
    // Without the idle rule a desktop nobody touches draws a handful of frames; a loaded
    // machine leaves gaps in the 30-a-second slots, so ask for half of them, not all.
    const int Pictures = std::stoi("0" + ProbeEntry(File, "stream=nb_read_packets", true));
    EXPECT_GE(Pictures, int(Seconds * 30 / 2)) << Run.Output();

    // The picture at 1 s: the desktop's panel, window and text, not a flat fill.
    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/screen_recording.png";
    const std::string Raw = Sandbox.Dir / "picture.rgb";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -ss 1 -i '" + File + "' -frames:v 1 '" + Png + "'"), 0);
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -i '" + Png + "' -f rawvideo -pix_fmt rgb24 '" + Raw + "'"), 0);
    const std::string Bytes = tarvik_test::ReadFile(Raw);
    ASSERT_EQ(Bytes.size(), std::size_t(kRecordingW) * kRecordingH * 3);
    std::set<std::uint32_t> Colours;
    for (std::size_t I = 0; I + 2 < Bytes.size(); I += 3)
        Colours.insert(std::uint32_t(std::uint8_t(Bytes[I])) << 16 | std::uint32_t(std::uint8_t(Bytes[I + 1])) << 8 |
                       std::uint8_t(Bytes[I + 2]));
    EXPECT_GT(Colours.size(), 16u);

    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}
