// GLBreadcrumbBar: splitting paths (relative, absolute with the leading delimiter kept in the
// values, delimiters only, any bytes), segment widths from byte lengths shrunk together but
// never grown, hover, activation by the left button only, and the drawn bar.
#include <string>
#include <utility>
#include <vector>

#include "text/gltheme.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/glbreadcrumbbar.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Of(const GLBreadcrumbBar& Bar)
{
    Pairs Out;
    for (const auto& S : Bar.GetSegments())
        Out.emplace_back(S.Label, S.Value);
    return Out;
}

class breadcrumb : public widgets_test::WidgetFixture
{
protected:
    GLBreadcrumbBar* Make(double SX2 = 0.98)
    {
        auto* B = Add<GLBreadcrumbBar>(1, 0.02, 0.1, SX2, 0.2);
        B->SignalSegmentActivated.connect([this](int I, std::string V) { Activated.emplace_back(I, V); });
        return B;
    }
    std::vector<std::pair<int, std::string>> Activated;
};

TEST_F(breadcrumb, SplittingPaths)
{
    struct Case
    {
        std::string Path;
        char Delimiter;
        Pairs Want;
    };
    const Case Cases[] = {
        {"a/b/c", '/', {{"a", "a"}, {"b", "a/b"}, {"c", "a/b/c"}}},
        // Absolute: the values keep the leading delimiter (an owner navigates to them).
        {"/usr//local/", '/', {{"usr", "/usr"}, {"local", "/usr/local"}}},
        {"/", '/', {{"/", "/"}}},
        {"///", '/', {{"///", "///"}}},
        {"", '/', {}},
        {"C:\\Users\\me", '\\', {{"C:", "C:"}, {"Users", "C:\\Users"}, {"me", "C:\\Users\\me"}}},
        {"a>b", '/', {{"a>b", "a>b"}}},
        {"/\xff\xfe/\xc3", '/', {{"\xff\xfe", "/\xff\xfe"}, {"\xc3", "/\xff\xfe/\xc3"}}},
        {std::string("x\0y", 3), '\0', {{"x", "x"}, {"y", std::string("x\0y", 3)}}},
    };
    GLBreadcrumbBar Bar(3);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        Bar.SetPath(C.Path, C.Delimiter);
        EXPECT_EQ(Of(Bar), C.Want);
    }
    Bar.SetSegments({{"one", "1"}, {"two", "2"}});
    EXPECT_EQ(Of(Bar), (Pairs{{"one", "1"}, {"two", "2"}}));
    Bar.ClearSegments();
    EXPECT_TRUE(Bar.GetSegments().empty());
}

// Widths from the text renderer's cell of the bar's text size: 2 cells at least, plus 1.6
// paddings; the row shrinks to fit but never grows, and the gaps keep their size.
TEST_F(breadcrumb, SegmentWidths)
{
    GLBreadcrumbBar* B = Make();
    Draw();
    const int Px = GLTheme::ScaleTextPx(std::max(10, Rend.FontSmallerPx), 8, 256);
    const double Cell = std::max(Text->GetCellWidth(Px), 1);
    const double K = 2.0 / 1000;
    B->SetSegments({{"abcde", "1"}, {"x", "2"}, {"\xc3\xa9t\xc3\xa9", "3"}});
    auto Rects = B->GetSegmentRects();
    ASSERT_EQ(Rects.size(), 3u);
    const double Want[3] = {5 * Cell + 16, 2 * Cell + 16, 5 * Cell + 16}; // bytes, not letters
    double X = B->LX1 + 10 * K;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Rects[size_t(i)].X1, X, 1e-9) << i;
        EXPECT_NEAR(Rects[size_t(i)].X2 - Rects[size_t(i)].X1, Want[i] * K, 1e-9) << i;
        EXPECT_DOUBLE_EQ(Rects[size_t(i)].YTop, B->LY1);
        EXPECT_DOUBLE_EQ(Rects[size_t(i)].YBottom, B->LY2);
        X = Rects[size_t(i)].X2 + 10 * K;
    }
    // Too long for the bar: every segment narrowed by one factor, gaps unchanged.
    std::vector<GLBreadcrumbBar::Segment> Long(12, {std::string(20, 'w'), "v"});
    B->SetSegments(Long);
    Rects = B->GetSegmentRects();
    const double Natural = (20 * Cell + 16) * K;
    const double Scale = (Rects[0].X2 - Rects[0].X1) / Natural;
    EXPECT_LT(Scale, 1.0);
    const double Available = (B->LX2 - B->LX1) * 500 - 20;
    const double Total = 12 * (20 * Cell + 16) + 11 * 10;
    EXPECT_NEAR(Scale, Available / Total, 1e-9);
    for (size_t i = 1; i < Rects.size(); ++i) {
        EXPECT_NEAR(Rects[i].X2 - Rects[i].X1, Rects[0].X2 - Rects[0].X1, 1e-9);
        EXPECT_NEAR(Rects[i].X1 - Rects[i - 1].X2, 10 * K, 1e-9);
    }
}

TEST_F(breadcrumb, FallbackCellOfTwelve)
{
    GLBreadcrumbBar* B = Make();
    Draw();
    Rend.pTTF = nullptr;
    B->PaddingPx = 10;
    B->SetSegments({{"hello", "h"}, {"a", "a"}});
    const auto Rects = B->GetSegmentRects();
    EXPECT_NEAR((Rects[0].X2 - Rects[0].X1) * 500, 5 * 12 + 16, 1e-6);
    EXPECT_NEAR((Rects[1].X2 - Rects[1].X1) * 500, 2 * 12 + 16, 1e-6);
    Draw(); // no text renderer: fills and border only
    EXPECT_TRUE(Rend.CallsNamed("drawTexturedQuads").empty());
    EXPECT_FALSE(CallsIn("drawRect", *B->pBackColor).empty());
}

TEST_F(breadcrumb, HoverAndActivation)
{
    GLBreadcrumbBar* B = Make();
    B->SetPath("/alpha/beta/gamma", '/');
    Draw();
    const auto Rects = B->GetSegmentRects();
    ASSERT_EQ(Rects.size(), 3u);
    const double Y = 0.5 * (B->LY1 + B->LY2);
    const auto Mid = [&](size_t i) { return 0.5 * (Rects[i].X1 + Rects[i].X2); };
    Frame(Mid(1), Y, false);
    EXPECT_EQ(B->GetHoverIndex(), 1);
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *B->pHoverColor).size(), 1u);
    Click(*B); // the centre of the bar may be a gap or a segment; only hits count
    Activated.clear();
    Frame(Mid(2), Y, false);
    Frame(Mid(2), Y, true);
    Frame(Mid(2), Y, false);
    EXPECT_EQ(Activated, (std::vector<std::pair<int, std::string>>{{2, "/alpha/beta/gamma"}}));
    // A right click and a click in a gap emit nothing.
    B->EventMouseClick(2, Mid(0), Y);
    B->EventMouseClick(0, 0.5 * (Rects[0].X2 + Rects[1].X1), Y);
    B->EventMouseClick(0, B->LX1 + 0.001, Y); // the padding
    EXPECT_EQ(Activated.size(), 1u);
    // Leaving the bar clears the hover at the next frame, and at once through EventMouseOut.
    Frame(Mid(0), Y, false);
    EXPECT_EQ(B->GetHoverIndex(), 0);
    Frame(Mid(0), -0.7, false);
    EXPECT_EQ(B->GetHoverIndex(), -1);
    Frame(Mid(0), Y, false);
    B->EventMouseOut();
    EXPECT_EQ(B->GetHoverIndex(), -1);
    // Hidden or inactive: the hover stays as it was.
    Frame(Mid(1), Y, false);
    B->bActive = false;
    B->MouseProcessing();
    EXPECT_EQ(B->GetHoverIndex(), 1);
    // Setting segments resets it.
    B->SetPath("x", '/');
    EXPECT_EQ(B->GetHoverIndex(), -1);
}

TEST_F(breadcrumb, DrawnWithoutAGroupAndWithAnyBytes)
{
    GLBreadcrumbBar* B = Make();
    B->SetPath("/\xff\xfe/\xe2\x82/ok", '/');
    Draw();
    const auto Separators = CallsIn("drawTexturedQuads", *B->pSeparatorColor);
    EXPECT_EQ(Separators.size(), 2u);
    EXPECT_EQ(CallsIn("drawTexturedQuads", *B->pTextColor).size(), 3u);
    // Inside the window's group, none of its own.
    for (const auto& C : CallsIn("drawRect", *B->pBackColor))
        EXPECT_EQ(C.GroupDepth, 1);
    EXPECT_TRUE(Rend.IsBalanced());
    // An empty rectangle: nothing to hit or draw.
    Rend.Clear();
    B->Render(0.5, 0.1, 0.5, 0.0, 0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
    EXPECT_TRUE(B->GetSegmentRects().empty());
    B->EventMouseClick(0, 0.5, 0.05);
    EXPECT_TRUE(Activated.empty());
}

} // namespace
