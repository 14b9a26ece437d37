// The Wave Editor's time axis in the states a user edits and zooms it to: a 10 s file after a
// cut of 1.5 to 4.6 s and a delete of 1.0 to 2.054 s (a view of 5.846 s, whose end lies just
// past a whole second), and the edited file zoomed in with the wheel and scrolled with the
// middle button; each also maximized. The axis of both, as drawn, on its own too.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../video/video_files.h"
#include "platform/sdl_compat_desktop_events.h"
#include "ui/glpanel.h"
#include "video/glwaveedit.h"
#include "video/wave_editor_window.h"
#include "wave_time_labels.h"
#include "widgets/glbutton.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

void OpenTenSeconds(WindowProbe& Probe, WaveEditorWindow& Editor)
{
    const std::string Path = Probe.Home() + "/tone44.wav";
    ASSERT_TRUE(video_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", Path}));
    Editor.OpenFile(Path, {}, 0.0);
    ASSERT_NE(Editor.GetEditor(), nullptr);
    ASSERT_NEAR(Editor.GetEditor()->DurationSec, 10.0, 0.01);
}

// The window's button of the first row with this caption, pressed.
void Press(WaveEditorWindow& Editor, const std::string& Caption)
{
    auto* Root = dynamic_cast<GLPanel*>(Editor.GetChild(WaveEditorWindow::kRootKey));
    auto* Row = Root ? dynamic_cast<GLPanel*>(Root->GetChild(0)) : nullptr;
    ASSERT_NE(Row, nullptr);
    for (int Key = 0; Key < 7; ++Key)
        if (auto* Button = dynamic_cast<GLButton*>(Row->GetChild(Key)); Button && Button->sText == Caption) {
            Button->SignalButtonClick.emit();
            return;
        }
    FAIL() << "no button " << Caption;
}

void CutAndDelete(WindowProbe& Probe, GLWindow& Window)
{
    auto& Editor = dynamic_cast<WaveEditorWindow&>(Window);
    ASSERT_NO_FATAL_FAILURE(OpenTenSeconds(Probe, Editor));
    GLWaveEdit& Wave = *Editor.GetEditor();
    Wave.SetHostedSelection(1.5, 4.6);
    ASSERT_NO_FATAL_FAILURE(Press(Editor, "Cut"));
    Wave.SetHostedSelection(1.0, 2.054);
    ASSERT_NO_FATAL_FAILURE(Press(Editor, "Delete"));
    EXPECT_NEAR(Wave.DurationSec, 5.846, 1e-3);
    EXPECT_NEAR(Wave.ViewEndSec, 5.846, 1e-3) << "the whole edited file in view";
}

// The pointer over the plot's point at Fraction of its width, in pixels from the top-left.
std::pair<int, int> PlotPoint(WindowProbe& Probe, const GLWaveEdit& Wave, double Fraction)
{
    const double X = Wave.LX1 + Fraction * (Wave.LX2 - Wave.LX1), Y = 0.5 * (Wave.LY1 + Wave.LY2);
    return {int((X + 1.0) * 0.5 * Probe.Width()), int((1.0 - Y) * 0.5 * Probe.Height())};
}

// Eleven wheel notches up at 30 % of the plot (a span of about 1.1 s), then the middle button
// drags the audio a fifth of the plot to the left: later times come into view.
void ZoomAndScroll(WindowProbe& Probe, GLWindow& Window)
{
    auto& Editor = dynamic_cast<WaveEditorWindow&>(Window);
    const GLWaveEdit& Wave = *Editor.GetEditor();
    Probe.Settle(200);
    const auto [X, Y] = PlotPoint(Probe, Wave, 0.3);
    Probe.Send({tarvik_test::PointerMove(X, Y)});
    for (int I = 0; I < 11; ++I)
        Probe.Send({tarvik_test::Wheel(X, Y, 1)});
    const double Span = Wave.ViewEndSec - Wave.ViewStartSec;
    EXPECT_LT(Span, 1.5);
    const double Start = Wave.ViewStartSec;
    const auto [X2, Y2] = PlotPoint(Probe, Wave, 0.1);
    Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonMiddle, true)});
    Probe.Send({tarvik_test::PointerMove((X + X2) / 2, Y)});
    Probe.Send({tarvik_test::PointerMove(X2, Y2)});
    Probe.Send({tarvik_test::PointerButton(X2, Y2, sdl_compat::kMouseButtonMiddle, false)});
    EXPECT_GT(Wave.ViewStartSec, Start + 0.1 * Span) << "scrolled to later times";
    EXPECT_NEAR(Wave.ViewEndSec - Wave.ViewStartSec, Span, 1e-9);
}

void ZoomedIn(WindowProbe& Probe, GLWindow& Window)
{
    ASSERT_NO_FATAL_FAILURE(CutAndDelete(Probe, Window));
    ZoomAndScroll(Probe, Window);
}

const bool kWaveCutAndDelete = layout_test::AddStateAndMaximized("Wave Editor", "cut-and-delete", CutAndDelete);

const bool kWaveZoomed = layout_test::AddState("Wave Editor", "zoomed-in", ZoomedIn);
// Maximized first: the zoom and the drag follow the plot where it then lies.
const bool kWaveZoomedMaximized =
    layout_test::AddState("Wave Editor", "zoomed-in-maximized", [](WindowProbe& Probe, GLWindow& Window) {
        ASSERT_NO_FATAL_FAILURE(CutAndDelete(Probe, Window));
        layout_test::Maximize(Window);
        ZoomAndScroll(Probe, Window);
    });

using layout_test::WaveTimeLabels;

} // namespace

// The drawn axis after the cut and the delete, and zoomed and scrolled, in a default window:
// the labels' ink never meets, they stay inside the plot, and the last one, at its right edge,
// reads the view's end (5.846 s once edited: no "00:06.000" past it).
TEST(wave_editor_axis, DrawnLabelsStayApartAndEndAtTheView)
{
    WindowProbe Probe(1280, 800);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open(WaveEditorWindow::kRegistryName);
    ASSERT_NE(Window, nullptr);
    Probe.Settle(200);
    ASSERT_NO_FATAL_FAILURE(CutAndDelete(Probe, *Window));
    const GLWaveEdit& Wave = *dynamic_cast<WaveEditorWindow&>(*Window).GetEditor();
    for (const bool bZoomed : {false, true}) {
        SCOPED_TRACE(bZoomed ? "zoomed in and scrolled" : "the whole edited file");
        if (bZoomed)
            ASSERT_NO_FATAL_FAILURE(ZoomAndScroll(Probe, *Window));
        Probe.Settle(100);
        const std::vector<tarvik_test::TextRunBox> Labels = WaveTimeLabels(Probe.Draw());
        ASSERT_GE(Labels.size(), 4u);
        for (size_t I = 1; I < Labels.size(); ++I)
            EXPECT_GT(Labels[I].Left, Labels[I - 1].Right + 2.0f)
                << "\"" << Labels[I - 1].Text << "\" and \"" << Labels[I].Text << "\" meet";
        const float EditorLeft = float((Wave.LX1 + 1.0) * 0.5 * Probe.Width());
        const float EditorRight = float((Wave.LX2 + 1.0) * 0.5 * Probe.Width());
        EXPECT_GT(Labels.front().Left, EditorLeft);
        EXPECT_EQ(Labels.back().Text, Wave.FormatTimeLabel(Wave.ViewEndSec));
        EXPECT_LT(Labels.back().Right, EditorRight);
        EXPECT_GT(Labels.back().Right, EditorRight - 16.0f) << "at the right edge";
        for (const tarvik_test::TextRunBox& Label : Labels)
            EXPECT_NE(Label.Text, "00:06.000");
    }
}
