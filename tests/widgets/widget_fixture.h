#pragma once
// Shared fixture of the widget tests: the window tests' core (1000 x 500 screen, recording
// renderer, the shell's DesktopTarvik and Mouse, scripted pointer frames) plus a host
// GLWindow, the settable click clock, and a suite-wide headless GL context with the real
// text renderer and the build's fonts, so that widgets' direct GL calls (stencil, scissor,
// textures) and text metrics are real.
//
//   class button : public widgets_test::WidgetFixture {};
//   TEST_F(button, X) { auto* B = Add<GLButton>(1, 0.1, 0.1, 0.5, 0.3); Draw(); Click(B); }
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "recording_rend.h"
#include "text_env.h"
#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/glwindow.h"
#include "window_env.h"

class TTF;

namespace widgets_test {

using tarvik_test::RendCall;

bool SameColour(const GLColor& A, const GLColor& B);

// A widget of Host at placement fractions of its content area, initialised.
template <typename T>
T* AddWidget(GLWindow& Host, int Key, double SX1, double SY1, double SX2, double SY2)
{
    T* Widget = Host.EmplaceChild<T>(Key, Key);
    Widget->SX1 = SX1, Widget->SY1 = SY1, Widget->SX2 = SX2, Widget->SY2 = SY2;
    return Widget;
}

class WidgetFixture : public window_test::WindowTest
{
public:
    // Seconds of the click clock.
    static double Now;

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A widget of the host window at placement fractions of its content area (initialised).
    template <typename T>
    T* Add(int Key, double SX1, double SY1, double SX2, double SY2)
    {
        return AddWidget<T>(*Host, Key, SX1, SY1, SX2, SY2);
    }

    // Forgets the recorded calls and draws the host window with its widgets.
    void Draw();
    // Forgets the recorded calls and draws one widget at an NDC rectangle inside a group of
    // the renderer (as a window does).
    void DrawAt(GLChildWindow& Widget, double X1, double YTop, double X2, double YBottom, double DeltaX = 0.0,
                double DeltaY = 0.0);

    // One pointer frame at an NDC point, then the host window's pointer processing.
    void Frame(double X, double Y, bool bDown);
    // A press and a release at the centre of the widget's last drawn rectangle, with an idle
    // frame over it first so that it is hovered.
    void Click(const GLChildWindow& Widget);
    // Centre of the last drawn rectangle.
    static double CentreX(const GLChildWindow& Widget) { return 0.5 * (Widget.LX1 + Widget.LX2); }
    static double CentreY(const GLChildWindow& Widget) { return 0.5 * (Widget.LY1 + Widget.LY2); }

    // Calls of one name drawn in one colour, in order.
    std::vector<RendCall> CallsIn(const std::string& Name, const GLColor& Colour) const;
    // Text lines drawn (one drawTexturedQuads call per line) in a colour.
    std::vector<RendCall> TextCalls(const GLColor& Colour) const { return CallsIn("drawTexturedQuads", Colour); }
    // Log lines written since the test began.
    std::vector<std::string> LogLines() const { return Log.Lines(); }

    static tarvik_test::HeadlessGL* GL;
    static TTF* Text;
    GLWindow* Host = nullptr;

private:
    text_test::LogWatch Log;
};

} // namespace widgets_test
