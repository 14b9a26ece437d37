// Texts that were cut while their window had room, or drawn over a neighbour, as a user meets
// them: the Debug Console with 200 messages of the desktop's own kind, the timeline with In
// and Out 0.6 s apart, the CD ripper without a drive, Jobs with a long job name, the
// Streaming Lab without a camera (its source drop-down's arrow beside its text), each also
// maximized; and the screen recorder's start toast. Each state checks the text it is about
// besides the audit: whole where it fits, and apart from its neighbour.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../video/video_files.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/log.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/fake_drives.h"
#include "services/app_paths.h"
#include "shell/desktop_tarvik.h"
#include "shell/toast_stack.h"
#include "stream/glstreamwindow.h"
#include "tools/debug_console_window.h"
#include "video/frame_recorder.h"
#include "video/gltimecontrol.h"
#include "video/glvideowindow.h"
#include "widgets/gldropdown.h"
#include "widgets/gltogglebutton.h"
#include "window_states.h"

namespace {

using tarvik_test::FrameText;
using tarvik_test::TextRunBox;
using tarvik_test::WindowProbe;

// The runs of the window's frame whose text is Text.
std::vector<TextRunBox> RunsReading(const FrameText& Frame, const std::string& Text)
{
    std::vector<TextRunBox> Found;
    for (const TextRunBox& Run : Frame.Runs)
        if (Run.Text == Text)
            Found.push_back(Run);
    return Found;
}

// ---- Debug Console: 200 messages ----

// Messages as the desktop logs them: a component, a key and its action, a widget and its id;
// each fits the console's row beside its columns at its default size.
std::string DesktopMessage(int Index)
{
    const std::string N = std::to_string(Index);
    switch (Index % 4) {
    case 0: return "tarvik_desktop: F12 " + N + " runs ToggleDeveloperConsole";
    case 1: return "GLChildWindow::SetParent() - ChildWindowID = " + std::to_string(18000 + Index);
    case 2: return "GLWindow::SetGeometry() - window " + N + " inside the screen";
    default: return "Recording stopped - capture" + N + ".mkv, 0 dropped";
    }
}

const bool kConsoleMessages = layout_test::AddStateAndMaximized(
    "Debug Console", "two-hundred-messages", [](WindowProbe& Probe, GLWindow& Window) {
        // The log and word wrap as a console first meets them: states run before in the same
        // program leave their messages (whose long categories widen the category column) and
        // may have saved wrap on, and either would cut or split these messages.
        Log::Get().Clear();
        auto* Wrap = dynamic_cast<GLToggleButton*>(Window.GetChild(DebugConsoleWindow::kBaseChildID + 11));
        ASSERT_NE(Wrap, nullptr);
        Wrap->SetChecked(false, true);
        const LogLevel Levels[] = {LogLevel::Info, LogLevel::Debug, LogLevel::Info, LogLevel::Warning};
        const char* const Categories[] = {"desktop", "ui", "ui", "video"};
        for (int Index = 0; Index < 200; ++Index)
            Log::Get().Write(Levels[Index % 4], Categories[Index % 4], DesktopMessage(Index));
        Probe.Settle(200);
        // The newest messages fit the row beside the columns: whole.
        const FrameText Frame = Probe.Draw();
        for (int Index = 196; Index < 200; ++Index)
            EXPECT_EQ(RunsReading(Frame, DesktopMessage(Index)).size(), 1u) << DesktopMessage(Index);
    });

// ---- Video timeline: In and Out 0.6 s apart ----

// A minute long: 0.6 s of it is a few pixels of the timeline.
std::string MinuteClip(WindowProbe& Probe)
{
    const std::string Path = Probe.Home() + "/Harbour at dawn, one minute.mp4";
    if (!std::filesystem::exists(Path)) {
        EXPECT_TRUE(video_test::MakeQuadrants(Path, 60.0, true));
    }
    return Path;
}

// Runs inside a widget's rectangle.
std::vector<TextRunBox> RunsIn(const std::vector<TextRunBox>& Runs, const GLChildWindow& Widget, WindowProbe& Probe)
{
    const float W = float(Probe.Width()), H = float(Probe.Height());
    const float L = float((Widget.LX1 + 1.0) * 0.5 * W), R = float((Widget.LX2 + 1.0) * 0.5 * W);
    const float T = float((1.0 - Widget.LY1) * 0.5 * H), B = float((1.0 - Widget.LY2) * 0.5 * H);
    std::vector<TextRunBox> Inside;
    for (const TextRunBox& Run : Runs)
        if (Run.Left >= L - 1.0f && Run.Right <= R + 1.0f && Run.Top >= T - 1.0f && Run.Bottom <= B + 1.0f)
            Inside.push_back(Run);
    return Inside;
}

// The time control's IN and OUT tags lie side by side, or as one "IN–OUT" tag.
void ExpectTagsApart(WindowProbe& Probe, const GLTimeControl& Time)
{
    FrameText Frame = Probe.Draw();
    Frame.Runs = RunsIn(Frame.Runs, Time, Probe);
    const std::vector<TextRunBox> In = RunsReading(Frame, "IN"), Out = RunsReading(Frame, "OUT");
    if (RunsReading(Frame, "IN\xE2\x80\x93OUT").size() == 1u) {
        EXPECT_TRUE(In.empty() && Out.empty());
        return;
    }
    EXPECT_FALSE(In.empty());
    EXPECT_FALSE(Out.empty());
    // Every copy of the text (the renderer may draw one twice in place) apart from the other.
    for (const TextRunBox& A : In)
        for (const TextRunBox& B : Out)
            EXPECT_TRUE(A.Right < B.Left || B.Right < A.Left)
                << "IN " << A.Left << ".." << A.Right << ", OUT " << B.Left << ".." << B.Right;
}

const bool kCloseRange =
    layout_test::AddStateAndMaximized("Video", "range-close", [](WindowProbe& Probe, GLWindow& Window) {
        auto& Video = dynamic_cast<GLVideoWindow&>(Window);
        ASSERT_TRUE(Video.LoadVideoFile(MinuteClip(Probe), false));
        Probe.Settle(200);
        auto* Time = dynamic_cast<GLTimeControl*>(Video.GetChild(0));
        ASSERT_NE(Time, nullptr);
        ASSERT_GT(Time->DurationSec, 59.0);
        Time->SetRangeSelection(30.0, 30.6, false);
        Probe.Settle(100);
        ExpectTagsApart(Probe, *Time);
    });

// ---- cd_ripper: no drive ----

const char kNoDriveLine[] = "No /dev/sr* or /dev/cdrom drive was found.";

const bool kNoDrive =
    layout_test::AddStateAndMaximized("cd_ripper", "no-drive", [](WindowProbe& Probe, GLWindow& Window) {
        auto& Ripper = static_cast<AudioCDRipperWindow&>(Window);
        {
            const tarvik_test::FakeDriveTree Tree;
            for (const char* Node : {"sr0", "sr1", "cdrom", "dvd"})
                Tree.Remove(Node);
            Ripper.RescanDrives();
        }
        Probe.Settle(100);
        // The log's line whole, on one row or wrapped over the panel's rows.
        const FrameText Frame = Probe.Draw();
        const auto First = std::find_if(Frame.Runs.begin(), Frame.Runs.end(), [](const TextRunBox& Run) {
            return Run.Text.rfind("No /dev/sr*", 0) == 0;
        });
        EXPECT_NE(First, Frame.Runs.end()) << "the log's line";
        if (First == Frame.Runs.end())
            return;
        std::vector<TextRunBox> Column;
        for (const TextRunBox& Run : Frame.Runs)
            if (std::abs(Run.Left - First->Left) < 1.5f && Run.Top >= First->Top - 1.0f)
                Column.push_back(Run);
        std::sort(Column.begin(), Column.end(), [](const TextRunBox& A, const TextRunBox& B) { return A.Top < B.Top; });
        std::string Joined;
        for (const TextRunBox& Run : Column) {
            if (Joined.size() >= sizeof kNoDriveLine - 1)
                break;
            Joined += (Joined.empty() ? "" : " ") + Run.Text;
        }
        EXPECT_EQ(Joined, kNoDriveLine);
    });

// ---- Jobs: a long job name ----

const char kLongJob[] = "diduro waveform cache migration";

const bool kLongJobName = layout_test::AddStateAndMaximized("Jobs", "long-job-name", [](WindowProbe& Probe,
                                                                                       GLWindow&) {
    ASSERT_NE(p->pJobSystem, nullptr);
    ASSERT_TRUE(p->pJobSystem->Enqueue([] { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); }, kLongJob));
    ASSERT_TRUE(p->pJobSystem->Enqueue([] {}, "diduro radio search"));
    Probe.Settle(400);
    // The name whole in its column. Every column but Detail is as wide as its longest text,
    // no wider: the room the job system's line in Detail lacks is nowhere else.
    const FrameText Frame = Probe.Draw();
    EXPECT_EQ(RunsReading(Frame, kLongJob).size(), 1u);
    const char* const Titles[] = {"Source", "Job", "State", "Progress/Time", "Detail"};
    std::vector<float> Starts;
    for (const char* Title : Titles) {
        const std::vector<TextRunBox> Header = RunsReading(Frame, Title);
        EXPECT_EQ(Header.size(), 1u) << Title;
        if (Header.size() != 1u)
            return;
        Starts.push_back(Header[0].Left);
    }
    for (std::size_t Column = 0; Column + 1 < Starts.size(); ++Column) {
        float Widest = Starts[Column];
        for (const TextRunBox& Run : Frame.Runs)
            if (Run.Left >= Starts[Column] - 1.5f && Run.Right <= Starts[Column + 1])
                Widest = std::max(Widest, Run.Right);
        EXPECT_LT(Starts[Column + 1] - Widest, 25.0f) << Titles[Column] << " keeps room to spare";
    }
});

// ---- Streaming Lab: no camera ----

const bool kNoCamera =
    layout_test::AddStateAndMaximized("Streaming Lab", "no-camera", [](WindowProbe& Probe, GLWindow& Window) {
        auto& Stream = dynamic_cast<GLStreamWindow&>(Window);
        GLDropdown* Modes = Stream.GetCameraModeDrop();
        ASSERT_NE(Modes, nullptr);
        const std::string* Shown = Modes->GetItem(Modes->SelectedIndex);
        ASSERT_NE(Shown, nullptr);
        ASSERT_EQ(*Shown, "No supported V4L2 capture devices found");
        const FrameText Frame = Probe.Draw();
        // Where the drop-down draws its arrow: 1.5 arrow widths from its right edge, the
        // arrow 5 % of the box wide and at least 10 px.
        const float W = float(Probe.Width());
        const float RightPx = float((Modes->LX2 + 1.0) * 0.5 * W), LeftPx = float((Modes->LX1 + 1.0) * 0.5 * W);
        const float ArrowPx = std::max(0.05f * (RightPx - LeftPx), 10.0f);
        const float ArrowLeftPx = RightPx - 2.0f * ArrowPx;
        const auto Header = std::find_if(Frame.Runs.begin(), Frame.Runs.end(), [&](const TextRunBox& Run) {
            return Run.Text.rfind("No supported", 0) == 0 && Run.Left >= LeftPx - 1.0f && Run.Right <= RightPx + 1.0f;
        });
        EXPECT_NE(Header, Frame.Runs.end()) << "the drop-down's text";
        if (Header == Frame.Runs.end())
            return;
        EXPECT_LE(Header->Right, ArrowLeftPx) << Header->Text;
        if (Header->Text != *Shown) {
            EXPECT_TRUE(tarvik_test::EndsInElisionMark(Header->Text)) << Header->Text;
        }
    });

// ---- The screen recorder's start toast ----

// The real recorder started on the desktop: its toast names the file and the absolute folder
// it goes to, each whole (wrapped over lines where it is long), inside the toast.
TEST(recording_toast, NamesTheAbsoluteFolderWithinTheToast)
{
    WindowProbe Probe(1280, 800);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FrameRecorder Recorder;
    ASSERT_TRUE(Recorder.Start(30, 30, 64, 48, nullptr)) << Recorder.GetStatusSnapshot().LastError;
    const std::string Folder = std::filesystem::absolute(AppPaths::RecordingsDir()).lexically_normal().string();
    Probe.Toasts().Update(Probe.Desktop(), 1000);
    Probe.Draw();
    const FrameText Desk = Probe.DesktopText();
    const auto Problems = tarvik_test::AuditTextLayout(Desk, Probe.ScreenRect());
    EXPECT_TRUE(Problems.empty()) << tarvik_test::ProblemLines(Problems);
    EXPECT_EQ(RunsReading(Desk, "Recording Started").size(), 1u);
    EXPECT_EQ(RunsReading(Desk, "capture00000.mkv").size(), 1u);
    const auto Line = std::find_if(Desk.Runs.begin(), Desk.Runs.end(), [&](const TextRunBox& Run) {
        return Run.Text.size() > 4 && Run.Text[0] == '/' && Folder.rfind(Run.Text.substr(0, 4), 0) == 0;
    });
    ASSERT_NE(Line, Desk.Runs.end()) << "the folder's line";
    // The folder's lines, in order, read it whole.
    std::string Read;
    for (auto Next = Line; Next != Desk.Runs.end() && Read.size() < Folder.size(); ++Next)
        Read += Next->Text;
    EXPECT_EQ(Read, Folder);
    EXPECT_TRUE(Probe.SavePng("layout-recording-toast"));
    EXPECT_TRUE(Recorder.Stop());
    Recorder.Destroy();
}

} // namespace
