// The Wave Editor's time axis in the states a user edits and zooms it to: a 10 s file after a
// cut of 1.5 to 4.6 s and a delete of 1.0 to 2.054 s (a view of 5.846 s, whose end lies just
// past a whole second), and the edited file zoomed in with the wheel and scrolled with the
// middle button; each also maximized.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "../../video/video_files.h"
#include "platform/sdl_compat_desktop_events.h"
#include "ui/glpanel.h"
#include "video/glwaveedit.h"
#include "video/wave_editor_window.h"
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

} // namespace
