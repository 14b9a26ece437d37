// The "Wave Editor" window as a person meets it: tarvik_desktop --windows "Wave Editor" on a
// private Xvfb. A 5 s 440 Hz stereo file chosen in the "Open..." dialog joins the window's new
// document as a second tab; a plain drag over the plot moves the playhead, and "Cut" then says
// how to select; a Shift+drag over the plot selects a range, "Copy" takes it and
// "Paste" into the new tab makes that document as long as the range. The screenshot, cut to
// the window (build/test-artifacts/wave_editor.png), shows the waveform in its accent colour
// and the selection's border. SIGTERM ends the desktop with status 0.
//
// In process, the deck's "Edit" reaches the same window through the desktop's registration:
// the file the deck names becomes the active tab.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "desktop_run.h"
#include "desktop_windows.h"
#include "fake_media_service.h"
#include "shell/desktop_session.h"
#include "shell/desktop_tarvik.h"
#include "shell/window_registry.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glpanel.h"
#include "video/glwaveedit.h"
#include "video/wave_editor_window.h"
#include "files/glfiledialogpanel.h"
#include "widgets/glbutton.h"
#include "widgets/glquestion_overlay.h"
#include "widgets/gltable.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

// The media bin's screen: the file dialog (1040 x 700 px, centred) fills it the same way.
constexpr int kWaveScreenW = 1024, kWaveScreenH = 640;
struct WaveSpot
{
    int X = 0, Y = 0;
};
constexpr WaveSpot kWaveDialogFirstRow{150, 246}, kWaveDialogOpenButton{736, 170};

using WaveBox = tarvik_test::PixelBox;

WaveBox WaveBoxOf(double X1, double Y1, double X2, double Y2, int W = kWaveScreenW, int H = kWaveScreenH)
{
    return tarvik_test::NdcToPixels(X1, Y1, X2, Y2, W, H);
}

WaveSpot WaveCentreOf(const WaveBox& B)
{
    return {(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2};
}

// Where the window, its editor and its buttons lie, measured on the same drawable in process;
// the desktop places a new window the same way.
struct WaveLayout
{
    bool bOk = false;
    WaveBox Window, Editor;
    WaveSpot Open, Copy, Cut, Paste, Delete;
    GLColor Accent, SelectionBorder;
    // The window's close and minimise boxes, the close box on its minimised strip, and the
    // question's box, title and buttons while it asks.
    WaveSpot Close, Minimise, StripClose, Save, Discard, Cancel;
    WaveBox Question, QuestionTitle;
    // The "Open..." dialog's first row and its "Open" button.
    WaveSpot DialogFirstRow, DialogOpen;
};

WaveLayout MeasureWaveEditor(int W = kWaveScreenW, int H = kWaveScreenH)
{
    WaveLayout Out;
    const auto WaveBoxOf = [W, H](double X1, double Y1, double X2, double Y2) {
        return ::WaveBoxOf(X1, Y1, X2, Y2, W, H);
    };
    tarvik_test::WindowProbe Probe(W, H);
    auto* Window = dynamic_cast<WaveEditorWindow*>(Probe.Open(WaveEditorWindow::kRegistryName));
    if (!Probe.Ok() || !Window || !Window->GetEditor())
        return Out;
    Probe.Draw();
    Out.Window = WaveBoxOf(Window->X1, Window->Y1, Window->X2, Window->Y2);
    const GLWaveEdit* Editor = Window->GetEditor();
    Out.Editor = WaveBoxOf(Editor->LX1, Editor->LY1, Editor->LX2, Editor->LY2);
    auto* Root = dynamic_cast<GLPanel*>(Window->GetChild(WaveEditorWindow::kRootKey));
    auto* OpenRow = Root ? dynamic_cast<GLPanel*>(Root->GetChild(0)) : nullptr;
    if (!OpenRow)
        return Out;
    const auto ButtonSpot = [OpenRow, &WaveBoxOf](int Key) {
        const GLChildWindow* B = OpenRow->GetChild(Key);
        return B ? WaveCentreOf(WaveBoxOf(B->LX1, B->LY1, B->LX2, B->LY2)) : WaveSpot{};
    };
    // "Open...", "Save As...", "New", "Copy", "Cut", "Paste", "Delete".
    Out.Open = ButtonSpot(0);
    Out.Copy = ButtonSpot(3);
    Out.Cut = ButtonSpot(4);
    Out.Paste = ButtonSpot(5);
    Out.Delete = ButtonSpot(6);
    double CX1 = 0, CTop = 0, CX2 = 0, CBottom = 0;
    if (Window->GetTitleBarControlRect(GLWindow::TitleBarControlClose, CX1, CTop, CX2, CBottom))
        Out.Close = WaveCentreOf(WaveBoxOf(CX1, CTop, CX2, CBottom));
    if (Window->GetTitleBarControlRect(GLWindow::TitleBarControlMinimize, CX1, CTop, CX2, CBottom))
        Out.Minimise = WaveCentreOf(WaveBoxOf(CX1, CTop, CX2, CBottom));
    Window->SetIconified(true);
    if (Window->GetTitleBarControlRect(GLWindow::TitleBarControlClose, CX1, CTop, CX2, CBottom))
        Out.StripClose = WaveCentreOf(WaveBoxOf(CX1, CTop, CX2, CBottom));
    Window->SetIconified(false);
    GLQuestionOverlay* Question = Window->GetQuestion();
    Question->Ask("Unsaved edits", "Save?", {"Save", "Discard", "Cancel"}, 2);
    Probe.Draw();
    WaveSpot* Spots[] = {&Out.Save, &Out.Discard, &Out.Cancel};
    for (int I = 0; I < 3; ++I)
        if (const GLButton* B = Question->AnswerButton(I))
            *Spots[I] = WaveCentreOf(WaveBoxOf(B->LX1, B->LY1, B->LX2, B->LY2));
    if (auto* Box = dynamic_cast<const GLPanel*>(Question->GetChild(0))) {
        Out.Question = WaveBoxOf(Box->LX1, Box->LY1, Box->LX2, Box->LY2);
        if (const GLChildWindow* Title = Box->GetChild(0))
            Out.QuestionTitle = WaveBoxOf(Title->LX1, Title->LY1, Title->LX2, Title->LY2);
    }
    Question->Dismiss();
    Window->OpenFileDialog(false);
    Probe.Draw();
    if (GLFileDialogPanel* Dialog = Window->FindFileDialog()) {
        auto* Buttons = dynamic_cast<GLPanel*>(Dialog->GetChild(2));
        auto* Area = dynamic_cast<GLPanel*>(Dialog->GetChild(3));
        auto* Table = Area ? dynamic_cast<GLTable*>(Area->GetChild(0)) : nullptr;
        if (const GLChildWindow* Open = Buttons ? Buttons->GetChild(4) : nullptr)
            Out.DialogOpen = WaveCentreOf(WaveBoxOf(Open->LX1, Open->LY1, Open->LX2, Open->LY2));
        if (Table) {
            const double RowY = Table->LY1 - Table->HeaderHeight() - Table->BodyRowHeight() / 2.0;
            const double RowX = Table->LX1 + 0.2 * (Table->LX2 - Table->LX1);
            Out.DialogFirstRow = WaveCentreOf(WaveBoxOf(RowX, RowY, RowX, RowY));
        }
    }
    if (Editor->pWaveColor)
        Out.Accent = *Editor->pWaveColor;
    if (Editor->pSelectionBorderColor)
        Out.SelectionBorder = *Editor->pSelectionBorderColor;
    Out.bOk = Out.Open.X > 0 && Out.Copy.X > 0 && Out.Paste.X > 0;
    return Out;
}

bool WaveNear(const unsigned char* Px, const GLColor& C, int Tolerance)
{
    return std::abs(Px[0] - int(std::lround(C.R * 255))) <= Tolerance &&
           std::abs(Px[1] - int(std::lround(C.G * 255))) <= Tolerance &&
           std::abs(Px[2] - int(std::lround(C.B * 255))) <= Tolerance;
}

int CountWavePixels(const Image& Shot, const WaveBox& Box, const GLColor& C)
{
    int Count = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Shot.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Shot.Width); ++X)
            Count += WaveNear(&Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3], C, 6);
    return Count;
}

// The seconds of the last "<Action> a s - b s" line in the output, or a negative length.
double WaveActionLength(const std::string& Output, const std::string& Action)
{
    const std::regex Line("Wave Editor: " + Action + " ([0-9.]+) s - ([0-9.]+) s");
    double Length = -1.0;
    for (auto It = std::sregex_iterator(Output.begin(), Output.end(), Line); It != std::sregex_iterator(); ++It)
        Length = std::stod((*It)[2]) - std::stod((*It)[1]);
    return Length;
}

class wave_editor : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }
    void ClickAt(WaveSpot At) { ASSERT_TRUE(Window.Click(At.X, At.Y)); }
    // "Open..." starts in HOME, whose one file is the tone: its row, then the dialog's "Open".
    void OpenTone(const tarvik_test::DesktopRun& Run, const WaveLayout& Layout, WaveSpot Row, WaveSpot OpenButton)
    {
        ClickAt(Layout.Open);
        std::this_thread::sleep_for(1s);
        ClickAt(Row);
        ClickAt(OpenButton);
        ASSERT_TRUE(Run.WaitFor("Wave Editor: Opened tone.ogg.", 20s)) << Run.Output();
        std::this_thread::sleep_for(500ms);
    }
    // A drag over the middle of the plot, Shift held through it or not: with Shift a range of
    // the 5 s file, without the playhead moved there.
    void DragMiddle(const WaveLayout& Layout, bool bShift)
    {
        const int Y = (Layout.Editor.Top + Layout.Editor.Bottom) / 2;
        const int XA = Layout.Editor.Left + (Layout.Editor.Right - Layout.Editor.Left) * 3 / 10;
        const int XB = Layout.Editor.Left + (Layout.Editor.Right - Layout.Editor.Left) * 6 / 10;
        const std::string& Id = Window.Id();
        ASSERT_EQ(RunShell("xdotool mousemove --window " + Id + " " + std::to_string(XA) + " " + std::to_string(Y) +
                           (bShift ? " sleep 0.3 keydown shift" : "") +
                           " sleep 0.3 mousedown 1 sleep 0.3 mousemove --window " + Id + " " +
                           std::to_string((XA + XB) / 2) + " " + std::to_string(Y) +
                           " sleep 0.3 mousemove --window " + Id + " " + std::to_string(XB) + " " +
                           std::to_string(Y) + " sleep 0.3 mouseup 1 sleep 0.3" +
                           (bShift ? " keyup shift sleep 0.3" : "")),
                  0);
    }
    void SelectMiddle(const WaveLayout& Layout) { DragMiddle(Layout, true); }
    // The tone opened on a W x H screen, a range of it deleted: its tab holds an edit.
    void StartWithAnEdit(std::optional<tarvik_test::DesktopRun>& Run, const WaveLayout& Layout, int W, int H)
    {
        Run.emplace(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                    tarvik_test::WindowsArgs(WaveEditorWindow::kRegistryName, W, H));
        Window = tarvik_test::DesktopWindow(Run->WaitForFirstWindow(), Sandbox.Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        std::this_thread::sleep_for(500ms);
        ASSERT_NO_FATAL_FAILURE(OpenTone(*Run, Layout, Layout.DialogFirstRow, Layout.DialogOpen));
        ASSERT_NO_FATAL_FAILURE(SelectMiddle(Layout));
        ClickAt(Layout.Delete);
        ASSERT_TRUE(Run->WaitFor("Wave Editor: delete ", 10s)) << Run->Output();
    }
    // The question's title as drawn: its text's pixels where the title goes.
    static int TitleInk(const Image& Shot, const WaveLayout& Layout)
    {
        return CountWavePixels(Shot, Layout.QuestionTitle, GLTheme::PrimaryTextColor());
    }
    static constexpr int kTitleInkShown = 60, kTitleInkNone = 10;
    // The minimise box: the window shrinks to its strip, neither its waveform nor a question
    // showing.
    void Minimise(const WaveLayout& Layout)
    {
        ClickAt(Layout.Minimise);
        const std::optional<Image> Shot = Window.ShotUntil(
            "minimised",
            [&](const Image& Shot) {
                return CountWavePixels(Shot, Layout.Editor, Layout.Accent) < 50 && TitleInk(Shot, Layout) < kTitleInkNone;
            },
            10s);
        ASSERT_TRUE(Shot);
        EXPECT_LT(CountWavePixels(*Shot, Layout.Editor, Layout.Accent), 50) << "minimised: no waveform";
        EXPECT_LT(TitleInk(*Shot, Layout), kTitleInkNone) << "minimised: no question";
    }
    // The question is on screen: its title's text drawn.
    void ExpectQuestionShown(const WaveLayout& Layout, const std::string& Name)
    {
        const std::optional<Image> Shot = Window.ShotUntil(
            Name, [&](const Image& Shot) { return TitleInk(Shot, Layout) > kTitleInkShown; }, 10s);
        ASSERT_TRUE(Shot);
        EXPECT_GT(TitleInk(*Shot, Layout), kTitleInkShown) << Name << ": the question's title";
        EXPECT_GT(CountWavePixels(*Shot, Layout.Question, GLColor(0.86f, 0.74f, 0.28f, 1.0f)), 400)
            << Name << ": the question's box";
    }
    std::string MakeTone()
    {
        const std::string Path = Sandbox.Dir / "home/tone.ogg";
        EXPECT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=5:sample_rate=48000 "
                           "-ac 2 -c:a libvorbis '" + Path + "'"),
                  0);
        return Path;
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-wave-editor-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::DesktopWindow Window{"", Sandbox.Dir};
};

} // namespace

TEST_F(wave_editor, OpenSelectCopyPasteAndStop)
{
    const std::string Tone = MakeTone();
    const WaveLayout Layout = MeasureWaveEditor();
    ASSERT_TRUE(Layout.bOk);

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs(WaveEditorWindow::kRegistryName, kWaveScreenW, kWaveScreenH));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    std::this_thread::sleep_for(500ms);

    ASSERT_NO_FATAL_FAILURE(OpenTone(Run, Layout, kWaveDialogFirstRow, kWaveDialogOpenButton));
    // A plain drag moves the playhead and selects nothing: Cut says how to select.
    ASSERT_NO_FATAL_FAILURE(DragMiddle(Layout, false));
    ClickAt(Layout.Cut);
    ASSERT_TRUE(
        Run.WaitFor("Wave Editor: Nothing selected to cut: Shift+drag across the waveform to select.", 10s))
        << Run.Output();
    EXPECT_EQ(Run.Output().find("Wave Editor: cut "), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(SelectMiddle(Layout));
    ClickAt(Layout.Copy);
    ASSERT_TRUE(Run.WaitFor("Wave Editor: copy ", 10s)) << Run.Output();
    const double Copied = WaveActionLength(Run.Output(), "copy");
    EXPECT_GT(Copied, 0.5);
    EXPECT_LT(Copied, 5.0);

    // The screenshot while the file's tab shows its selection.
    const std::string Full = Sandbox.Dir / "wave_editor_full.png";
    const std::optional<Image> Shot =
        tarvik_test::XwdScreenshotWindow(Window.Id(), Sandbox.Dir / "wave_editor.ppm", Full);
    ASSERT_TRUE(Shot);
    const WaveBox& W = Layout.Window;
    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/wave_editor.png";
    EXPECT_EQ(RunShell("convert '" + Full + "' -crop " + std::to_string(W.Right - W.Left) + "x" +
                       std::to_string(W.Bottom - W.Top) + "+" + std::to_string(W.Left) + "+" + std::to_string(W.Top) +
                       " +repage '" + Png + "'"),
              0);
    EXPECT_GT(CountWavePixels(*Shot, W, Layout.Accent), 300) << "the waveform's accent colour";
    EXPECT_GT(CountWavePixels(*Shot, W, Layout.SelectionBorder), 40) << "the selection's border";

    // The new document is the first tab; a click on it makes it active, "Paste" fills it.
    const int TabY = Layout.Editor.Top + 8 + 10;
    ClickAt({Layout.Editor.Left + (Layout.Editor.Right - Layout.Editor.Left) / 4, TabY});
    ClickAt(Layout.Paste);
    ASSERT_TRUE(Run.WaitFor("Wave Editor: paste ", 10s)) << Run.Output();
    EXPECT_NEAR(WaveActionLength(Run.Output(), "paste"), Copied, 0.01);

    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

TEST_F(wave_editor, DeckEditOpensTheFileAsTheActiveTab)
{
    const std::string Tone = MakeTone();
    tarvik_test::WindowProbe Probe(kWaveScreenW, kWaveScreenH);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    tarvik_test::FakeMediaService Media;
    DesktopSession* Session = nullptr;
    DesktopWindowHosts Hosts;
    Hosts.DeckMedia = &Media;
    Hosts.EditAudioFile = [&Session](const std::string& Path, const std::vector<float>& Peaks, double Duration) {
        if (Session)
            OpenAudioFileInWaveEditor(*Session, Path, Peaks, Duration);
    };
    WindowRegistry Registry;
    RegisterDesktopWindows(Registry, {}, Hosts);
    DesktopSession Own(Probe.Desktop(), Registry);
    Session = &Own;

    auto* Deck = dynamic_cast<DIDuroWindow*>(Own.Open(DIDuroWindow::kRegistryName));
    ASSERT_NE(Deck, nullptr);
    ASSERT_NE(Deck->Panel(), nullptr);
    Deck->Panel()->SignalEditFileRequested.emit(Tone, std::vector<float>{0.5f, 0.5f}, 5.0);

    auto* Editor = dynamic_cast<WaveEditorWindow*>(Own.Find(WaveEditorWindow::kRegistryName));
    ASSERT_NE(Editor, nullptr);
    ASSERT_NE(Editor->GetEditor(), nullptr);
    EXPECT_EQ(Editor->GetEditor()->SourcePath(), Tone);
    EXPECT_NEAR(Editor->GetEditor()->DurationSec, 5.0, 0.05);
    EXPECT_TRUE(Editor->bVisible);

    // A second edit raises the same window and opens the file as another tab.
    Deck->Panel()->SignalEditFileRequested.emit(Tone, std::vector<float>{}, 5.0);
    EXPECT_EQ(Own.Find(WaveEditorWindow::kRegistryName), Editor);
    EXPECT_EQ(Editor->GetEditor()->SourcePath(), Tone);
    Probe.Desktop().DestroyAllWindows();
}

// An edit is never dropped without an answer, on a 1280 x 800 screen: after a Delete the
// file's tab is marked; Super+F10 asks (the question kept as build/test-artifacts/
// wave_editor_question_x11.png) and Escape leaves the desktop running with the edit; the
// window's close box asks again, and "Save" writes the file in place before the window
// closes. Then nothing is unsaved, and Super+F10 quits the desktop at once.
TEST_F(wave_editor, AnEditIsNotLostToACloseOrAQuit)
{
    constexpr int W = 1280, H = 800;
    const std::string Tone = MakeTone();
    const WaveLayout Layout = MeasureWaveEditor(W, H);
    ASSERT_TRUE(Layout.bOk);
    ASSERT_GT(Layout.Discard.X, 0);
    ASSERT_GT(Layout.DialogOpen.X, 0);

    std::optional<tarvik_test::DesktopRun> Started;
    ASSERT_NO_FATAL_FAILURE(StartWithAnEdit(Started, Layout, W, H));
    tarvik_test::DesktopRun& Run = *Started;
    const double Deleted = WaveActionLength(Run.Output(), "delete");
    ASSERT_GT(Deleted, 0.5);

    // The quit asks; the question's border shows over the window.
    ASSERT_TRUE(Window.Key("super+F10"));
    ASSERT_TRUE(Run.WaitFor("Wave Editor: asking whether to save tone.ogg before the desktop quits", 10s))
        << Run.Output();
    const GLColor Gold(0.86f, 0.74f, 0.28f, 1.0f);
    const std::optional<Image> Asked = Window.ShotUntil(
        "question", [&](const Image& Shot) { return CountWavePixels(Shot, Layout.Question, Gold) > 400; }, 10s);
    ASSERT_TRUE(Asked);
    EXPECT_GT(CountWavePixels(*Asked, Layout.Question, Gold), 400) << "the question's box";
    EXPECT_TRUE(Window.KeepPng("question", "wave_editor_question_x11"));

    // Escape: nothing quits, the edit stays.
    ASSERT_TRUE(Window.Key("Escape"));
    ASSERT_TRUE(Run.WaitFor("Wave Editor: Cancel for tone.ogg", 10s)) << Run.Output();

    // The window's close box asks too; Save writes the file and then the window closes.
    ClickAt(Layout.Close);
    ASSERT_TRUE(Run.WaitFor("Wave Editor: asking whether to save tone.ogg before the window closes", 10s))
        << Run.Output();
    std::this_thread::sleep_for(500ms);
    ClickAt(Layout.Save);
    ASSERT_TRUE(Run.WaitFor("Wave Editor: Saved ", 20s)) << Run.Output();
    EXPECT_NE(Run.Output().find("tone.ogg.\n"), std::string::npos) << "into its own file";
    GLWaveEdit Saved;
    Saved.SetExternalPeakWaveform(Tone, {}, 0.0);
    EXPECT_NEAR(Saved.DurationSec, 5.0 - Deleted, 0.05) << "the file holds the edit";

    // Nothing is left unsaved: the quit goes through at once.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(Window.Key("super+F10"));
    ASSERT_TRUE(Run.WaitFor("tarvik_desktop: stopped after", 20s)) << Run.Output();
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}

// A question is seen the moment it is asked, even of a minimised window (1280 x 800), asked
// by Super+F10 or by the close box on the minimised strip: the Wave Editor with an edited tab
// is minimised, and the ask restores it with its question on screen (the quit's kept as
// build/test-artifacts/wave_editor_minimised_question_x11.png). Cancel keeps the edit and the
// desktop: minimised again, the same ask asks again. Minimised once more while it asks, the
// ask brings the same question back, asking nothing twice. Discard then quits, or closes the
// window, after which the desktop quits without a question.
TEST_F(wave_editor, AMinimisedWindowsQuestionIsShown)
{
    constexpr int W = 1280, H = 800;
    const std::string Tone = MakeTone();
    const WaveLayout Layout = MeasureWaveEditor(W, H);
    ASSERT_TRUE(Layout.bOk);
    ASSERT_GT(Layout.Minimise.X, 0);
    ASSERT_GT(Layout.StripClose.X, 0);
    ASSERT_GT(Layout.QuestionTitle.Right, Layout.QuestionTitle.Left);
    const std::string QuitAsking = "Wave Editor: asking whether to save tone.ogg before the desktop quits";
    struct Case
    {
        const char* Name;
        bool bQuit; // Super+F10, else the strip's close box
        std::string Asking;
    };
    const Case Cases[] = {{"quit", true, QuitAsking},
                          {"close", false, "Wave Editor: asking whether to save tone.ogg before the window closes"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Name = C.Name;
        std::optional<tarvik_test::DesktopRun> Run;
        ASSERT_NO_FATAL_FAILURE(StartWithAnEdit(Run, Layout, W, H));
        const auto Ask = [&] {
            if (C.bQuit)
                ASSERT_TRUE(Window.Key("super+F10"));
            else
                ClickAt(Layout.StripClose);
        };

        ASSERT_NO_FATAL_FAILURE(Minimise(Layout));
        ASSERT_NO_FATAL_FAILURE(Ask());
        ASSERT_TRUE(Run->WaitFor(C.Asking, 10s)) << Run->Output();
        ASSERT_NO_FATAL_FAILURE(ExpectQuestionShown(Layout, Name + "_question"));
        if (C.bQuit)
            EXPECT_TRUE(Window.KeepPng(Name + "_question", "wave_editor_minimised_question_x11"));
        ClickAt(Layout.Cancel);
        ASSERT_TRUE(Run->WaitFor("Wave Editor: Cancel for tone.ogg", 10s)) << Run->Output();

        // The edit is kept and the desktop runs on: the next ask asks again.
        ASSERT_NO_FATAL_FAILURE(Minimise(Layout));
        ASSERT_NO_FATAL_FAILURE(Ask());
        ASSERT_TRUE(Run->WaitForMore(C.Asking, 1, 10s)) << Run->Output();
        ASSERT_NO_FATAL_FAILURE(ExpectQuestionShown(Layout, Name + "_asked_again"));

        // Minimised while it asks: asked again, the same question shows.
        ASSERT_NO_FATAL_FAILURE(Minimise(Layout));
        ASSERT_NO_FATAL_FAILURE(Ask());
        ASSERT_NO_FATAL_FAILURE(ExpectQuestionShown(Layout, Name + "_brought_forward"));
        EXPECT_EQ(Run->CountInOutput(C.Asking), 2u) << "the waiting question, not a new one";

        ClickAt(Layout.Discard);
        ASSERT_TRUE(Run->WaitFor("Wave Editor: Discard for tone.ogg", 10s)) << Run->Output();
        if (!C.bQuit) {
            // The window is gone with its edit: the quit asks nothing.
            std::this_thread::sleep_for(500ms);
            ASSERT_TRUE(Window.Key("super+F10"));
        }
        ASSERT_TRUE(Run->WaitFor("tarvik_desktop: stopped after", 20s)) << Run->Output();
        EXPECT_EQ(Run->CountInOutput(QuitAsking), C.bQuit ? 2u : 0u);
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
    }
}

namespace {

// A 16-bit stereo 44.1 kHz WAV whose header claims Seconds of audio, holding Bytes in all.
std::string CutShortWav(double Seconds, std::size_t Bytes)
{
    const auto Le = [](std::string& Out, std::uint32_t V, int N) {
        for (int I = 0; I < N; ++I)
            Out.push_back(static_cast<char>((V >> (8 * I)) & 0xff));
    };
    const std::uint32_t Rate = 44100, Align = 4, Data = std::uint32_t(Seconds * Rate) * Align;
    std::string W = "RIFF";
    Le(W, 36 + Data, 4);
    W += "WAVEfmt ";
    Le(W, 16, 4), Le(W, 1, 2), Le(W, 2, 2), Le(W, Rate, 4), Le(W, Rate * Align, 4), Le(W, Align, 2), Le(W, 16, 2);
    W += "data";
    Le(W, Data, 4);
    for (std::size_t I = 0; W.size() < Bytes; ++I) {
        const auto S = static_cast<std::int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * double(I / 2) / Rate));
        Le(W, std::uint16_t(S), 2);
    }
    W.resize(Bytes);
    return W;
}

} // namespace

// A file is said opened only once it is read: one that does not decode says why in the status
// bar and in its tab (no empty waveform), one cut short of its header's claim opens with what
// it holds and says so in both. A file's name shows as it is called, whatever it starts with,
// in the status bar, the tab's title and the tab's message alike; the editor's own sentence
// starts with a capital. The frames pass the layout audit
// (build/test-artifacts/wave_editor_garbage.png, wave_editor_damaged.png, ...).
TEST_F(wave_editor, AFileThatDoesNotReadWhollySaysWhatIsWrong)
{
    const std::string Home = Sandbox.Dir / "home";
    const std::string Garbage = Home + "/garbage.wav", Damaged = Home + "/damaged.wav";
    const std::string Huge = Home + "/oom-list_info_huge-144B.wav", Loud = Home + "/Loud take.wav";
    tarvik_test::WriteFile(Garbage, "RIFF....WAVEjunk");
    tarvik_test::WriteFile(Damaged, CutShortWav(600.0, 50000));
    // A format chunk, then a LIST chunk that claims 2 GB of the 144 bytes: refused before the
    // demuxer, and said so (not "no data chunk": what lies behind the claim is unknown).
    std::string HugeList = CutShortWav(1.0, 36).substr(0, 36);
    HugeList += std::string("LIST\xff\xff\xff\x7fINFO") + std::string(144 - 48, 'x');
    tarvik_test::WriteFile(Huge, HugeList);
    tarvik_test::WriteFile(Loud, "RIFF....WAVEjunk");
    struct Case
    {
        std::string Path;
        const char* Png;
        std::string Name;   // the file's name as it is called
        std::string Status; // the status bar's start
        std::string Tab;    // the start of a run the tab draws
        bool bWaveform;
        std::string Wrong = {}; // the name changed in case, drawn nowhere
    };
    const Case Cases[] = {
        {Garbage, "wave_editor_garbage", "garbage.wav", "garbage.wav has no audio format chunk.",
         "garbage.wav has no audio format chunk", false, "Garbage.wav"},
        {Huge, "wave_editor_huge_list", "oom-list_info_huge-144B.wav",
         "oom-list_info_huge-144B.wav claims more data than the file holds.",
         "oom-list_info_huge-144B.wav claims more data",
         false, "Oom-list_info_huge-144B.wav"},
        {Loud, "wave_editor_capital", "Loud take.wav", "Loud take.wav has no audio format chunk.",
         "Loud take.wav has no audio format chunk", false, "loud take.wav"},
        {Damaged, "wave_editor_damaged", "damaged.wav",
         "Opened damaged.wav, cut short: its header claims 600.0 s, the file holds 0.28",
         "Cut short: its header claims 600.0 s", true, "Damaged.wav"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        tarvik_test::WindowProbe Probe(1280, 800);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        auto* Window = dynamic_cast<WaveEditorWindow*>(Probe.Open(WaveEditorWindow::kRegistryName));
        ASSERT_TRUE(Window && Window->GetEditor());
        Window->OpenFile(C.Path, {}, 0.0);
        EXPECT_EQ(Window->sStatusBarText.substr(0, C.Status.size()), C.Status);
        const tarvik_test::FrameText Frame = Probe.Draw();
        Probe.SavePng(C.Png);
        EXPECT_TRUE(tarvik_test::TextDrawn(Frame, C.Tab)) << "the tab says what is wrong";
        const bool bTitled = std::any_of(Frame.Runs.begin(), Frame.Runs.end(),
                                         [&](const tarvik_test::TextRunBox& Run) { return Run.Text == C.Name; });
        EXPECT_TRUE(bTitled) << "the tab's title is the name as it is";
        EXPECT_FALSE(tarvik_test::TextDrawn(Frame, C.Wrong)) << "no text changes the name's case";
        EXPECT_EQ(Window->sStatusBarText.find(C.Wrong), std::string::npos);
        // Switching tabs away and back says the name as it is too.
        Window->GetEditor()->ActivateDocument(0);
        Window->GetEditor()->ActivateDocument(1);
        EXPECT_EQ(Window->sStatusBarText, "Active document: " + C.Name);
        EXPECT_FALSE(tarvik_test::TextDrawn(Frame, "No waveform available"));
        EXPECT_EQ(Window->GetEditor()->DurationSec > 0.25, C.bWaveform);
        const auto Problems = tarvik_test::AuditTextLayout(Frame, Probe.ScreenRect());
        EXPECT_TRUE(Problems.empty()) << tarvik_test::ProblemLines(Problems);

        // Saved, the tab holds what its file holds: nothing is wrong any more.
        if (C.bWaveform) {
            std::string Error;
            ASSERT_TRUE(Window->GetEditor()->SaveActiveDocumentAs(Sandbox.Dir / "home/whole.ogg", 96, &Error))
                << Error;
            EXPECT_TRUE(Window->GetEditor()->OpenProblem().empty());
            EXPECT_FALSE(tarvik_test::TextDrawn(Probe.Draw(), "Cut short"));
        }
        Probe.Desktop().DestroyAllWindows();
    }
}
