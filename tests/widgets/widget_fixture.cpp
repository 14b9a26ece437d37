/*
 * Builds one GL context, asset root and text renderer per suite, then a new host window, log watch
 * and reset click clock per test. Drawing goes to the recording renderer, whose calls CallsIn
 * filters by colour, while pointer input goes through Frame into the host's MouseProcessing. Click
 * aims at the rectangle left by an earlier draw, so a test draws first.
 */
#include "widget_fixture.h"

#include <cmath>

#include "text/gltheme.h"
#include "text/ttf.h"
#include "text_env.h"

namespace widgets_test {

namespace {

text_test::AssetsRoot* gAssets = nullptr;
bool gTextOk = false;

double ClickClock()
{
    return WidgetFixture::Now;
}

} // namespace

double WidgetFixture::Now = 0.0;
tarvik_test::HeadlessGL* WidgetFixture::GL = nullptr;
TTF* WidgetFixture::Text = nullptr;

bool SameColour(const GLColor& A, const GLColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.Alpha == B.Alpha;
}

void WidgetFixture::SetUpTestSuite()
{
    GL = new tarvik_test::HeadlessGL(3, 3, 64, 64);
    gAssets = new text_test::AssetsRoot();
    Text = new TTF();
    // Without a working context the text Init is not attempted, and SetUp then fails each test
    // before its body runs.
    gTextOk = GL->Ok() && Text->Init();
}

void WidgetFixture::TearDownTestSuite()
{
    // The text renderer is destroyed while the GL context still exists.
    Text->Destroy();
    delete Text;
    delete gAssets;
    delete GL;
    Text = nullptr;
    gAssets = nullptr;
    GL = nullptr;
}

void WidgetFixture::SetUp()
{
    ASSERT_TRUE(GL->Ok()) << GL->ErrorText();
    ASSERT_TRUE(gTextOk) << "fonts did not load";
    WindowTest::SetUp();
    Log = text_test::LogWatch();
    Rend.pTTF = Text;
    Host = App.EmplaceWindow<GLWindow>(1, 1);
    Host->SetGeometry(-0.8, 0.8, 0.8, -0.8);
    Host->bHasFocus = true;
    Now = 0.0;
    GLChildWindow::SetClickClock(ClickClock);
    Events.clear();
}

void WidgetFixture::TearDown()
{
    GLChildWindow::SetClickClock(nullptr);
    WindowTest::TearDown();
}

void WidgetFixture::Draw()
{
    Rend.Clear();
    Host->Render(0.0, 0.0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

void WidgetFixture::DrawAt(GLChildWindow& Widget, double X1, double YTop, double X2, double YBottom, double DeltaX,
                           double DeltaY)
{
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    Widget.Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
    Rend.endFrame();
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

void WidgetFixture::Frame(double X, double Y, bool bDown)
{
    // Inverts the pixel centre: at width 1000, X = 0.001 gives 500.5 - 0.5, pixel 500. Y is
    // flipped because rows count down from the top.
    const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
    const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
    PointerFrame(PX, PY, bDown);
    Host->MouseProcessing();
}

void WidgetFixture::Click(const GLChildWindow& Widget)
{
    // Taken once, so all three frames hit the same pixel. Now does not advance here; a test moves
    // it to space clicks apart.
    const double X = CentreX(Widget), Y = CentreY(Widget);
    Frame(X, Y, false);
    Frame(X, Y, true);
    Frame(X, Y, false);
}

std::vector<RendCall> WidgetFixture::CallsIn(const std::string& Name, const GLColor& Colour) const
{
    std::vector<RendCall> Out;
    for (const RendCall& Call : Rend.CallsNamed(Name))
        if (SameColour(Call.Color, Colour))
            Out.push_back(Call);
    return Out;
}

} // namespace widgets_test
