// The screen recorder recording while its microphone does not open (a chosen device that is
// gone, its name 200 characters with accents, "#" and "%"): the panel says there is no sound
// and why, and the toast "Recording Without Sound" reads its cause whole. The Wave Editor with
// eight tabs ("cut #1 100%.ogg" and one of a 200-character name among them), the playhead and
// a selection's edges on labelled times: each tab's title ends before its close box, and no
// line crosses a time label. The recorder's device list opened on two 200-character names alike
// but for a word and a gone one, each whole in the list and cut at the list's width. Each at
// the window's default size and maximized; the recorder also at its narrowest width.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../video/video_files.h"
#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_audio.h"
#include "shell/desktop_tarvik.h"
#include "shell/toast_stack.h"
#include "temp_dir.h"
#include "ui/glutf8.h"
#include "video/frame_recorder.h"
#include "video/glaudiocontrolpanel.h"
#include "video/glwaveedit.h"
#include "video/screen_recorder_window.h"
#include "video/wave_editor_window.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "wave_time_labels.h"
#include "window_states.h"

namespace recorder_wave_states {
namespace {

using tarvik_test::FrameText;
using tarvik_test::RGBA8;
using tarvik_test::TextRunBox;
using tarvik_test::WindowProbe;
using layout_test::WaveTimeLabels;

// 200 characters: accents, "#" and "%", as a device or a file is named.
std::string LongName(const std::string& Start)
{
    std::string Name = Start;
    const std::string Words = " für Zoë #7 mit 100% Lautstärke –";
    while (GLUtf8::DisplayWidth(Name) < 200)
        Name += Words;
    return Name.substr(0, std::size_t(GLUtf8::PrefixEnd(Name, 200)));
}

// The window at the narrowest width it allows, its height kept.
void Narrowest(GLWindow& Window)
{
    Window.SetGeometry(Window.X1, Window.Y1, Window.X1 + 1e-4, Window.Y2);
}

// A state at the window's default size, maximized and at its narrowest width.
bool AddAtEverySize(const std::string& Window, const std::string& State, const layout_test::Filler& Enter)
{
    layout_test::AddStateAndMaximized(Window, State, Enter);
    return layout_test::AddState(Window, State + "-narrowest", [Enter](WindowProbe& Probe, GLWindow& Shown) {
        Narrowest(Shown);
        Enter(Probe, Shown);
    });
}

// ---- The screen recorder without sound ----

// The desktop's recorder as tarvik_desktop wires it (the renderer's), its audio on SDL's disk
// driver with the capture devices Listed (none unless given): a chosen device not among them
// is gone. Dropped after the probe, whose renderer finishes the recording while its GL
// context lives.
class MutedRecorder
{
public:
    explicit MutedRecorder(const std::string& Home, std::vector<std::string> Names = {})
        : Driver("SDL_AUDIODRIVER", "disk"), Output("SDL_DISKAUDIOFILE", Home + "/out.raw"), Listed(std::move(Names))
    {
        sdl_compat::ShutdownAudio();
        sdl_compat::SetAudioCaptureDeviceListerForTesting([this](std::vector<const char*>& Out) {
            for (const std::string& Name : Listed)
                Out.push_back(Name.c_str());
            return int(Listed.size());
        });
        if (p && p->pRend)
            p->pRend->pRecorder = &Recorder;
    }
    ~MutedRecorder()
    {
        Recorder.Destroy();
        sdl_compat::SetAudioCaptureDeviceListerForTesting({});
        sdl_compat::ShutdownAudio();
    }
    MutedRecorder(const MutedRecorder&) = delete;
    MutedRecorder& operator=(const MutedRecorder&) = delete;

    tarvik_test::ScopedEnv Driver, Output;
    const std::vector<std::string> Listed;
    FrameRecorder Recorder;
};

const std::string& GoneDevice()
{
    static const std::string Name = LongName("USB-Mikrofon Zoë");
    return Name;
}

// F9 with source CAM and the gone device chosen; returns once the capture has given up.
FrameRecorder& RecordWithoutSound(WindowProbe& Probe, GLWindow& Window)
{
    FrameRecorder& Recorder =
        layout_test::HoldUntilTestEnds(std::make_unique<MutedRecorder>(Probe.Home())).Recorder;
    Recorder.SetAudioSourceMode(FrameRecorder::AudioSourceMode::Camera);
    Recorder.SetPreferredAudioCaptureDeviceName(GoneDevice());
    if (auto* Panel = dynamic_cast<ScreenRecorderWindow&>(Window).GetPanel())
        Panel->RefreshDevices(); // "Refresh": the gone device shows as missing
    EXPECT_TRUE(Recorder.Start(30, 30, Probe.Width(), Probe.Height(), nullptr))
        << Recorder.GetStatusSnapshot().LastError;
    for (int Turn = 0; Turn < 50 && Recorder.GetStatusSnapshot().AudioProblem.empty(); ++Turn)
        Probe.Settle(100);
    EXPECT_EQ(Recorder.GetStatusSnapshot().AudioProblem,
              "Audio input device is no longer available: " + GoneDevice());
    return Recorder;
}

// The panel's status line, as drawn, says there is no sound.
void EnterRecordingWithoutSound(WindowProbe& Probe, GLWindow& Window)
{
    RecordWithoutSound(Probe, Window);
    Probe.Settle(200);
    const FrameText Frame = Probe.Draw();
    const bool bSaid = std::any_of(Frame.Runs.begin(), Frame.Runs.end(),
                                   [](const TextRunBox& Run) { return Run.Text.rfind("No sound: Audio", 0) == 0; });
    EXPECT_TRUE(bSaid) << "the status says, at the start of a line, that there is no sound and why";
}

const bool kRecorderWithoutSound =
    AddAtEverySize(ScreenRecorderWindow::kRegistryName, "recording-without-sound", EnterRecordingWithoutSound);

// ---- The recorder's device list ----

// Two devices whose 200-character names are alike but for a word after their start, and a
// chosen one that is gone: the list, opened, holds each name whole ("Missing: " and the gone
// one's), and the drop-down cuts an item at its own width, each drawn item a whole one or the
// start of one followed by its mark.
std::string AlikeDevice(const std::string& Word)
{
    return LongName("USB-Mikrofon Zoë #7 mit 100% Lautstärke " + Word);
}

void EnterDeviceListOpen(WindowProbe& Probe, GLWindow& Window)
{
    const std::vector<std::string> Names = {AlikeDevice("links"), AlikeDevice("rechts")};
    const std::string Gone = AlikeDevice("weg");
    FrameRecorder& Recorder =
        layout_test::HoldUntilTestEnds(std::make_unique<MutedRecorder>(Probe.Home(), Names)).Recorder;
    Recorder.SetAudioSourceMode(FrameRecorder::AudioSourceMode::Camera);
    Recorder.SetPreferredAudioCaptureDeviceName(Gone);
    GLAudioControlPanel* Panel = dynamic_cast<ScreenRecorderWindow&>(Window).GetPanel();
    ASSERT_NE(Panel, nullptr);
    Panel->RefreshDevices();
    const std::vector<std::string> Items = {"Default Input", Names[0], Names[1], "Missing: " + Gone};
    ASSERT_EQ(Panel->pDeviceDrop->GetItems(), Items);
    Panel->pDeviceDrop->SetExpanded(true, false);
    Probe.Settle(200);
    // The status, which names the device in its own way, is left out of this frame.
    Panel->pStatusLabel->bVisible = false;
    const FrameText Frame = Probe.Draw();
    Panel->pStatusLabel->bVisible = true;
    // The header and the popup: from the top of the higher to the foot of the lower (NDC).
    const GLDropdown& Drop = *Panel->pDeviceDrop;
    ASSERT_TRUE(Drop.bExpanded);
    double PX1 = 0, PY1 = 0, PX2 = 0, PY2 = 0;
    Drop.GetPopupRect(PX1, PY1, PX2, PY2);
    const double Left = std::min(Drop.LX1, PX1), Right = std::max(Drop.LX2, PX2);
    const double Top = std::max(Drop.LY1, PY1), Bottom = std::min(Drop.LY2, PY2);
    int Drawn = 0;
    for (const TextRunBox& Run : Frame.Runs) {
        const double X = (Run.Left + Run.Right) / Probe.Width() - 1.0;
        const double Y = 1.0 - (Run.Top + Run.Bottom) / Probe.Height();
        if (X < Left || X > Right || Y > Top || Y < Bottom)
            continue;
        // A device's item, however short its room ("USB-Mi...").
        if (Run.Text.rfind("USB-M", 0) != 0 && Run.Text.rfind("Missi", 0) != 0)
            continue;
        ++Drawn;
        const bool bCut = tarvik_test::EndsInElisionMark(Run.Text);
        const std::string Start = Run.Text.substr(0, Run.Text.size() - (bCut ? 3 : 0));
        const bool bOne = std::any_of(Items.begin(), Items.end(), [&](const std::string& Item) {
            return bCut ? Item.rfind(Start, 0) == 0 && Start.size() < Item.size() : Item == Start;
        });
        EXPECT_TRUE(bOne) << "\"" << Run.Text << "\" is no item, whole or cut at its end";
    }
    // The header's chosen item and the popup's three.
    EXPECT_GE(Drawn, 4) << "the device list is not drawn";
}

const bool kRecorderDeviceList =
    AddAtEverySize(ScreenRecorderWindow::kRegistryName, "device-list-open", EnterDeviceListOpen);

// The runs of the toast titled Title, top to bottom, the title first.
std::vector<TextRunBox> ToastRuns(const FrameText& Desk, const std::string& Title)
{
    const auto Head = std::find_if(Desk.Runs.begin(), Desk.Runs.end(),
                                   [&](const TextRunBox& Run) { return Run.Text == Title; });
    if (Head == Desk.Runs.end())
        return {};
    // Its lines start where the title does, each below the last.
    std::vector<TextRunBox> Runs{*Head};
    for (auto Run = Head + 1;
         Run != Desk.Runs.end() && std::abs(Run->Left - Head->Left) < 4.0f && Run->Top > Runs.back().Top; ++Run)
        Runs.push_back(*Run);
    return Runs;
}

std::string WithoutSpaces(std::string Text)
{
    Text.erase(std::remove(Text.begin(), Text.end(), ' '), Text.end());
    return Text;
}

// The toast reads the cause whole, over as many lines as it takes, inside the screen; the
// panel's status holds every character of its text (the audit's paragraph rule).
TEST(recorder_without_sound, TheToastAndThePanelNameTheCauseWhole)
{
    WindowProbe Probe(1280, 800);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open(ScreenRecorderWindow::kRegistryName);
    ASSERT_NE(Window, nullptr);
    Probe.Settle(200);
    FrameRecorder& Recorder = RecordWithoutSound(Probe, *Window);
    Probe.Settle(200); // the renderer's frames raise the toast
    Probe.Toasts().Update(Probe.Desktop(), 1000);
    const FrameText Frame = Probe.Draw();
    const FrameText Desk = Probe.DesktopText();
    auto Problems = tarvik_test::AuditTextLayout(Desk, Probe.ScreenRect());
    EXPECT_TRUE(Problems.empty()) << tarvik_test::ProblemLines(Problems);
    const std::vector<TextRunBox> Toast = ToastRuns(Desk, "Recording Without Sound");
    std::string AllRuns;
    for (const TextRunBox& Run : Desk.Runs)
        AllRuns += "\n  " + Run.Text;
    ASSERT_GE(Toast.size(), 2u) << "the toast and its text; the desktop draws:" << AllRuns;
    std::string Read;
    for (std::size_t I = 1; I < Toast.size(); ++I) {
        EXPECT_EQ(Toast[I].Text.find("..."), std::string::npos) << "cut in its middle: " << Toast[I].Text;
        Read += Toast[I].Text;
    }
    EXPECT_EQ(WithoutSpaces(Read), WithoutSpaces(Recorder.GetStatusSnapshot().AudioProblem));

    Problems = tarvik_test::AuditTextLayout(Frame, Probe.WindowRect(*Window));
    EXPECT_TRUE(Problems.empty()) << tarvik_test::ProblemLines(Problems);
    const GLAudioControlPanel& Panel = *dynamic_cast<ScreenRecorderWindow&>(*Window).GetPanel();
    EXPECT_NE(Panel.GetStatusText().find("\nNo sound: Audio input device is no longer available: "), std::string::npos)
        << Panel.GetStatusText();
    EXPECT_TRUE(Probe.SavePng("layout-recorder-without-sound-toast"));
}

// ---- The Wave Editor's tabs and time axis ----

const std::string& LongFileName()
{
    static const std::string Name = LongName("Mitschnitt Probe") + ".ogg";
    return Name;
}

// A 10 s tone as an Ogg file named Name in the probe's home.
std::string ToneFile(WindowProbe& Probe, const std::string& Name)
{
    const std::string Made = Probe.Home() + "/tone.ogg", Path = Probe.Home() + "/" + Name;
    if (!std::filesystem::exists(Made))
        EXPECT_TRUE(video_test::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2", "-c:a",
                                           "libvorbis", Made}));
    std::filesystem::copy_file(Made, Path, std::filesystem::copy_options::overwrite_existing);
    return Path;
}

// The files opened as tabs, after the window's untitled one: eight share the default window's
// tab bar, each about as wide as "cut #1 100%.ogg" with its close box.
std::vector<std::string> TabNames()
{
    std::vector<std::string> Names = {LongFileName()};
    for (int Cut = 6; Cut >= 2; --Cut)
        Names.push_back("cut #" + std::to_string(Cut) + " 100%.ogg");
    Names.push_back("cut #1 100%.ogg");
    return Names;
}

double SecondsOf(const std::string& Label)
{
    int M = 0, S = 0, Ms = 0;
    std::sscanf(Label.c_str(), "%d:%d.%d", &M, &S, &Ms);
    return M * 60.0 + S + Ms / 1000.0;
}

RGBA8 PixelAt(const WindowProbe& Probe, const std::vector<RGBA8>& Pixels, int X, int Y)
{
    return Pixels[std::size_t(Probe.Height() - 1 - Y) * std::size_t(Probe.Width()) + std::size_t(X)];
}

// The playhead's and the selection edges' warm yellow, not the text's grey or the plot's blue.
bool IsMarkerYellow(const RGBA8& P)
{
    return P.R > 150 && P.G > 110 && P.B < 0.6 * P.R;
}

// The close box's dark red, over a tab.
bool IsCloseBoxRed(const RGBA8& P)
{
    return P.R > 30 && P.R > 1.5 * P.G && P.R > 1.5 * P.B && P.R < 110;
}

// Eight tabs, the playhead and the selection's edges on labelled times; then, as drawn: each
// tab's title ends before its close box, and no marker's line runs through a time label.
void EnterTabsAndAxis(WindowProbe& Probe, GLWindow& Window)
{
    auto& Editor = dynamic_cast<WaveEditorWindow&>(Window);
    for (const std::string& Name : TabNames())
        Editor.OpenFile(ToneFile(Probe, Name), {}, 0.0);
    GLWaveEdit& Wave = *Editor.GetEditor();
    ASSERT_NEAR(Wave.DurationSec, 10.0, 0.05);
    Probe.Settle(200);
    std::vector<TextRunBox> Labels = WaveTimeLabels(Probe.Draw());
    ASSERT_GE(Labels.size(), 1u);
    // The inner labels stand on their times (the outer ones are held inside the plot); a plot
    // with room for the end's label alone has the selection and the playhead end there.
    const std::size_t N = Labels.size();
    const double First = N >= 3 ? SecondsOf(Labels[1].Text) : 0.5 * SecondsOf(Labels.back().Text);
    const double Last = N >= 3 ? SecondsOf(Labels[N - 2].Text) : SecondsOf(Labels.back().Text);
    Wave.SetHostedSelection(First, Last);
    Wave.SeekPlaybackTo(N > 3 ? SecondsOf(Labels[2].Text) : Last);
    Probe.Settle(200);
    const FrameText Frame = Probe.Draw();
    const std::vector<RGBA8> Pixels = Probe.Pixels();

    Labels = WaveTimeLabels(Frame);
    for (const TextRunBox& Label : Labels) {
        int Yellow = 0;
        for (int Y = int(Label.Top); Y <= int(Label.Bottom); ++Y)
            for (int X = int(Label.Left); X <= int(Label.Right); ++X)
                Yellow += IsMarkerYellow(PixelAt(Probe, Pixels, X, Y));
        EXPECT_EQ(Yellow, 0) << "a marker's line runs through \"" << Label.Text << "\"";
    }

    // Each title on its tab: the first dark red column right of its start is its close box.
    for (const std::string& Name : TabNames()) {
        const auto Title = std::find_if(Frame.Runs.begin(), Frame.Runs.end(), [&](const TextRunBox& Run) {
            std::string Shown = Run.Text;
            for (const std::string Mark : {"\u2026", "..."})
                if (Shown.ends_with(Mark))
                    Shown.resize(Shown.size() - Mark.size());
            return !Shown.empty() && Name.rfind(Shown, 0) == 0;
        });
        if (Title == Frame.Runs.end()) {
            ADD_FAILURE() << "no title of " << Name;
            continue;
        }
        if (Title->Text != Name)
            EXPECT_TRUE(tarvik_test::EndsInElisionMark(Title->Text)) << Title->Text;
        // Across the title's middle: its glyphs are light, the box dark red.
        const int Row = int(0.5f * (Title->Top + Title->Bottom));
        int Box = -1;
        for (int X = int(Title->Left); X < Probe.Width() && Box < 0; ++X)
            if (IsCloseBoxRed(PixelAt(Probe, Pixels, X, Row)))
                Box = X;
        ASSERT_GE(Box, 0) << "no close box right of " << Title->Text;
        EXPECT_LE(Title->Right, float(Box)) << "\"" << Title->Text << "\" runs into its close box";
    }
}

const bool kWaveTabsAndAxis =
    layout_test::AddStateAndMaximized(WaveEditorWindow::kRegistryName, "tabs-and-axis", EnterTabsAndAxis);

} // namespace
} // namespace recorder_wave_states
