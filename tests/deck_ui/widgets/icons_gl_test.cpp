// DIDuroIconButton on the recording renderer (1000 x 500 screen, the real text renderer):
// the base button's face without its label, each glyph's strokes at both widths and in its
// colours, the loudspeaker's discs, cross and cabinet grey, and what bMuted leaves alone.
#include <cmath>
#include <string>
#include <vector>

#include "deck_draw_probe.h"
#include "deck_ui/diduro_icon_button.h"
#include "widgets/glbutton.h"

namespace deck_icons_test {

using namespace deck_widgets_test;
using widgets_test::SameColour;

// A 100 x 100 pixel button.
constexpr double kX1 = -0.2, kTop = 0.4, kX2 = 0.0, kBottom = 0.0;
// Room for the rounding between the doubles computed here and the floats recorded. On a screen
// 1000 wide a pixel is 0.002 in NDC, so this is 0.005 of a pixel.
constexpr double kTol = 1e-5;

// The glyph frame of a button rectangle, as the icon lays it out.
struct GlyphFrame
{
    // All in NDC. X1 to YB are the button's edges, Left to Bottom those of the inset glyph area. M
    // is the shorter side of the whole button, not of the inset area, and Arrow the reach of an
    // arrow head.
    double X1, X2, YT, YB, W, H, Left, Right, Top, Bottom, MidY, M, Arrow;
};

// For the 100 x 100 pixel button W is 0.2 and H is 0.4, as the screen is twice as wide as high.
// That gives Left -0.164, Right -0.036, Top 0.304, Bottom 0.096, MidY 0.2, M 0.2 and Arrow 0.024.
GlyphFrame FrameOf(double X1, double YT, double X2, double YB)
{
    GlyphFrame F{};
    F.X1 = X1, F.X2 = X2, F.YT = YT, F.YB = YB, F.W = X2 - X1, F.H = YT - YB;
    F.Left = X1 + 0.18 * F.W, F.Right = X2 - 0.18 * F.W, F.Top = YT - 0.24 * F.H, F.Bottom = YB + 0.24 * F.H;
    F.MidY = 0.5 * (F.Top + F.Bottom), F.M = std::min(F.W, F.H), F.Arrow = 0.12 * F.M;
    return F;
}

using Segment = std::vector<double>; // x1, y1, x2, y2

// A polyline's segments, point to point.
void AddPolyline(std::vector<Segment>& Out, const std::vector<double>& P)
{
    // Four points (8 values) give three segments, from i = 0, 2 and 4. A list with fewer than two
    // points gives none; adding to i rather than subtracting from the unsigned size keeps an empty
    // list from wrapping round.
    for (size_t i = 0; i + 3 < P.size(); i += 2)
        Out.push_back({P[i], P[i + 1], P[i + 2], P[i + 3]});
}

// Ten segments in the order they must be drawn, as ExpectSegments compares them one by one: the
// path from upper left to lower right, the one from lower left to upper right, then the two heads.
std::vector<Segment> ShuffleSegments(const GlyphFrame& F)
{
    // YA and YB are the heights of the two lanes, 0.232 and 0.168 on the square button. This YB is
    // not the frame's YB, which is the button's lower edge.
    const double YA = F.Top - 0.18 * F.H, YB = F.Bottom + 0.18 * F.H;
    const double SX = F.Left + 0.24 * F.W, JX = F.Right - 0.26 * F.W, R = F.Right, A = F.Arrow;
    return {{F.Left, YA, SX, YA}, {SX, YA, JX, YB}, {JX, YB, R, YB},     {F.Left, YB, SX, YB},
            {SX, YB, JX, YA},     {JX, YA, R, YA},  {R, YA, R - A, YA + A}, {R, YA, R - A, YA - A},
            {R, YB, R - A, YB + A}, {R, YB, R - A, YB - A}};
}

// Ten segments: the upper half runs from the left middle over the top to the right middle and ends
// in a head pointing down, then the lower half runs back. The lower half is the upper one turned
// by 180 degrees, hence the opposite signs.
std::vector<Segment> LoopSegments(const GlyphFrame& F)
{
    const double LL = F.Left + 0.06 * F.W, LR = F.Right - 0.06 * F.W, Mid = F.MidY, A = F.Arrow;
    std::vector<Segment> Out;
    AddPolyline(Out, {LL, Mid, LL, F.Top, LR, F.Top, LR, Mid});
    Out.push_back({LR, Mid, LR - A, Mid + A});
    // The outer stroke of the head leans a little past the line and is longer than the inner one:
    // 0.1 and 1.3 of Arrow.
    Out.push_back({LR, Mid, LR + 0.1 * A, Mid + 1.3 * A});
    AddPolyline(Out, {LR, Mid, LR, F.Bottom, LL, F.Bottom, LL, Mid});
    Out.push_back({LL, Mid, LL + A, Mid - A});
    Out.push_back({LL, Mid, LL - 0.1 * A, Mid - 1.3 * A});
    return Out;
}

// Forty arc segments followed by four head strokes; the hub is not among them, as it is a disc and
// is checked apart. On the square button R is 0.062 and Head 0.026.
std::vector<Segment> RescanSegments(const GlyphFrame& F)
{
    const double CX = 0.5 * (F.Left + F.Right), CY = F.MidY, R = 0.31 * F.M, Head = 0.13 * F.M;
    std::vector<Segment> Out;
    for (const auto& [A0, A1] : {std::pair{2.15, 5.05}, std::pair{5.55, 8.45}}) {
        std::vector<double> P;
        // 21 points make 20 segments for each arc of 2.9 radians. k runs to 20 inclusive so that
        // the last point lands on the arc's end, where the head starts.
        for (int k = 0; k <= 20; ++k) {
            const double A = A0 + (A1 - A0) * k / 20.0;
            P.push_back(CX + R * std::cos(A));
            P.push_back(CY + R * std::sin(A));
        }
        AddPolyline(Out, P);
    }
    // Each head is two strokes from the arc's end to points one Head further out along the same
    // radius, moved a quarter of Head to either side. (-UY, UX) is the direction at right angles
    // to the radius.
    for (const double A : {5.05, 8.45}) {
        const double UX = std::cos(A), UY = std::sin(A);
        const double EX = CX + R * UX, EY = CY + R * UY, HX = CX + (R + Head) * UX, HY = CY + (R + Head) * UY;
        Out.push_back({EX, EY, HX - 0.25 * Head * UY, HY + 0.25 * Head * UX});
        Out.push_back({EX, EY, HX + 0.25 * Head * UY, HY - 0.25 * Head * UX});
    }
    return Out;
}

// Centre and radius of a fanned disc: the first triangle is (centre, rim 0, rim 1).
struct Disc
{
    double CX, CY, R;
    // Counted as triangles, one for each piece of the rim.
    size_t Segments;
    GLColor Colour;
};

// Needs a call with at least one triangle, since it reads the first four values unchecked. A
// triangle takes six values, so 288 of them mean 48 segments. The radius is taken from the first
// rim point only.
Disc DiscOf(const RendCall& Call)
{
    const auto& P = Call.Points;
    return {P[0], P[1], std::hypot(P[2] - P[0], P[3] - P[1]), P.size() / 6, Call.Color};
}

// Fixture with the icon button under test and a plain GLButton as its reference. Glyph draws both
// in the same rectangle and returns what the icon button adds.
class icons : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Button = Add<DIDuroIconButton>(1, 0.1, 0.1, 0.2, 0.2);
        Button->sText = "Shuffle";
        Plain = Add<GLButton>(2, 0.3, 0.1, 0.4, 0.2);
    }
    // The glyph's draw calls: what follows the base button's own drawing.
    std::vector<RendCall> Glyph(double X1 = kX1, double Top = kTop, double X2 = kX2, double Bottom = kBottom)
    {
        // The icon button draws no label, so the reference must have none either, or its text
        // would be counted as part of the base drawing.
        Plain->sText.clear();
        // Hover, press and focus can change the base face, so the reference takes them over.
        // bToggled and bMuted are not copied: neither may change the face beneath the glyph.
        Plain->bHasMouseOver = Button->bHasMouseOver;
        Plain->bClicked = Button->bClicked;
        Plain->bHasFocus = Button->bHasFocus;
        DrawAt(*Plain, X1, Top, X2, Bottom);
        // Copied out before the second DrawAt. Afterwards Rend holds the icon button's drawing,
        // which a later LoneGroupProblem reads together with BaseDraws.
        const std::vector<RendCall> Base = Draws(Rend);
        BaseDraws = Base.size();
        DrawAt(*Button, X1, Top, X2, Bottom);
        const std::vector<RendCall> All = Draws(Rend);
        // The min keeps the iterators in range when the button draws fewer calls than the
        // reference. The comparison then fails on the sizes and the glyph comes back empty.
        EXPECT_TRUE(SameCalls(std::vector<RendCall>(All.begin(), All.begin() + long(std::min(Base.size(), All.size()))),
                              Base))
            << "the base button's face, bevel and border come first";
        return std::vector<RendCall>(All.begin() + long(std::min(Base.size(), All.size())), All.end());
    }
    static void ExpectSegments(const std::vector<RendCall>& Lines, const std::vector<Segment>& Want, float Width,
                               const GLColor& Colour, const std::string& What)
    {
        // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_EQ(Lines.size(), Want.size()) << What;
        for (size_t i = 0; i < Want.size(); ++i) {
            EXPECT_EQ(Lines[i].Name, "drawLine") << What << " " << i;
            // The first four arguments are the line's two ends and get the tolerance. The fifth is
            // the width, which must match exactly.
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(Lines[i].Args[k], Want[i][k], kTol) << What << ", segment " << i << ", value " << k;
            EXPECT_EQ(Lines[i].Args[4], Width) << What << " " << i;
            EXPECT_TRUE(SameColour(Lines[i].Color, Colour)) << What << " " << i;
        }
    }

    // Draw calls of the base button's own face, bevel and border in the last Glyph().
    size_t BaseDraws = 0;
    DIDuroIconButton* Button = nullptr;
    GLButton* Plain = nullptr;
};

const GLColor kStroke = Rgba(0.62f, 0.86f, 1, 1), kStrokeOn = Rgba(0.55f, 0.82f, 1, 1);
const GLColor kRescan = Rgba(0.96f, 0.98f, 1, 1), kRescanOn = Rgba(0.9f, 0.96f, 1, 1);

TEST_F(icons, StrokedGlyphsAtBothWidthsAndColours)
{
    const GlyphFrame F = FrameOf(kX1, kTop, kX2, kBottom);
    struct Case
    {
        const char* Name;
        DIDuroIconButton::IconKind Kind;
        std::vector<Segment> Segments;
        GLColor Off, On;
    };
    const std::vector<Case> Cases = {
        {"shuffle", DIDuroIconButton::IconShuffle, ShuffleSegments(F), kStroke, kStrokeOn},
        {"loop", DIDuroIconButton::IconLoop, LoopSegments(F), kStroke, kStrokeOn},
        {"rescan", DIDuroIconButton::IconRescan, RescanSegments(F), kRescan, kRescanOn},
    };
    for (const Case& C : Cases)
        for (const bool bToggled : {false, true}) {
            Button->Icon = C.Kind;
            Button->bToggled = bToggled;
            const std::string What = std::string(C.Name) + (bToggled ? ", toggled" : "");
            std::vector<RendCall> G = Glyph();
            // The caller's group is at depth 1, so every glyph call must sit at depth 2 in a group
            // of its own. The base button's calls are skipped. This reads the drawing Glyph made
            // last, so nothing may be drawn in between.
            EXPECT_EQ(LoneGroupProblem(Rend, 1, BaseDraws), "") << What;
            if (C.Kind == DIDuroIconButton::IconRescan) {
                // The hub: a disc of 0.72 x 0.38 of the arc's radius, 24 segments.
                ASSERT_FALSE(G.empty());
                const Disc Hub = DiscOf(G.back());
                EXPECT_EQ(G.back().Name, "drawTriangles");
                EXPECT_NEAR(Hub.CX, 0.5 * (F.Left + F.Right), kTol);
                EXPECT_NEAR(Hub.CY, F.MidY, kTol);
                // On the square button this is 0.72 x 0.062 x 0.38, about 0.017.
                EXPECT_NEAR(Hub.R, 0.72 * 0.31 * F.M * 0.38, kTol);
                EXPECT_EQ(Hub.Segments, 24u);
                EXPECT_TRUE(SameColour(Hub.Colour, Rgba(0.08f, 0.1f, 0.18f, 1)));
                // The hub is drawn last. Once it is taken off, only lines are left for
                // ExpectSegments.
                G.pop_back();
            }
            // Toggling changes the width from 3 to 4 and the colour; the segments stay the same.
            ExpectSegments(G, C.Segments, bToggled ? 4.0f : 3.0f, bToggled ? C.On : C.Off, What);
        }
}

TEST_F(icons, LoudspeakerDiscsAndTheMutedCross)
{
    const GlyphFrame F = FrameOf(kX1, kTop, kX2, kBottom);
    // Outer is 0.086 on the square button. The discs are centred on the whole button, and every
    // other radius is a share of Outer.
    const double Outer = 0.43 * F.M, CX = 0.5 * (F.X1 + F.X2), CY = F.MidY;
    struct Want
    {
        double R;
        size_t Segments;
        GLColor Normal, Muted;
        double CX, CY;
    };
    // Listed from back to front. Each disc covers the middle of the one before, so a change of
    // order would hide the smaller ones. The last is a faint highlight, moved up and left by a
    // fifth of Outer. Muting swaps the colours for greys but leaves the outermost disc as it is.
    const std::vector<Want> Discs = {
        {Outer, 48, Rgba(0.01f, 0.01f, 0.01f, 1), Rgba(0.01f, 0.01f, 0.01f, 1), CX, CY},
        {0.92 * Outer, 48, Rgba(0.9f, 0.05f, 0.04f, 1), Rgba(0.34f, 0.34f, 0.34f, 1), CX, CY},
        {0.84 * Outer, 48, Rgba(0.03f, 0.03f, 0.03f, 1), Rgba(0.2f, 0.2f, 0.2f, 1), CX, CY},
        {0.58 * Outer, 48, Rgba(1, 0.9f, 0, 1), Rgba(0.54f, 0.54f, 0.54f, 1), CX, CY},
        {0.72 * 0.58 * Outer, 48, Rgba(0, 0.7f, 0, 1), Rgba(0.3f, 0.3f, 0.3f, 1), CX, CY},
        {0.24 * Outer, 32, Rgba(0.02f, 0.02f, 0.02f, 1), Rgba(0.18f, 0.18f, 0.18f, 1), CX, CY},
        {0.38 * 0.24 * Outer, 20, Rgba(1, 1, 1, 0.28f), Rgba(1, 1, 1, 0.16f), CX - 0.2 * Outer, CY + 0.2 * Outer},
    };
    Button->Icon = DIDuroIconButton::IconVolume;
    for (const bool bMuted : {false, true}) {
        Button->bMuted = bMuted;
        const std::vector<RendCall> G = Glyph();
        EXPECT_EQ(LoneGroupProblem(Rend, 1, BaseDraws), "");
        // Seven discs, and when muted four lines after them, so that the cross lies on top: 11
        // calls in all.
        ASSERT_EQ(G.size(), Discs.size() + (bMuted ? 4u : 0u)) << (bMuted ? "muted" : "sounding");
        for (size_t i = 0; i < Discs.size(); ++i) {
            const Disc D = DiscOf(G[i]);
            EXPECT_NEAR(D.CX, Discs[i].CX, kTol) << i;
            EXPECT_NEAR(D.CY, Discs[i].CY, kTol) << i;
            EXPECT_NEAR(D.R, Discs[i].R, kTol) << i;
            EXPECT_EQ(D.Segments, Discs[i].Segments) << i;
            EXPECT_TRUE(SameColour(D.Colour, bMuted ? Discs[i].Muted : Discs[i].Normal)) << i << (bMuted ? " muted" : "");
        }
        if (!bMuted)
            continue;
        // Half the side of the square whose diagonals make the cross, about 0.067 on the square
        // button.
        const double Arm = 0.78 * Outer;
        const std::vector<Segment> Cross = {{CX - Arm, CY - Arm, CX + Arm, CY + Arm},
                                            {CX - Arm, CY + Arm, CX + Arm, CY - Arm}};
        const std::vector<RendCall> Lines(G.begin() + long(Discs.size()), G.end());
        // Both dark strokes come before both red ones. Being wider, 4 against 2.5, they show as an
        // edge along the red.
        ExpectSegments({Lines[0], Lines[1]}, Cross, 4.0f, Rgba(0.05f, 0.05f, 0.05f, 1), "cross shadow");
        ExpectSegments({Lines[2], Lines[3]}, Cross, 2.5f, Rgba(0.96f, 0.14f, 0.14f, 1), "cross");
    }
}

// Any one of the three states alone lifts the outermost disc from 0.01 to 0.03.
TEST_F(icons, CabinetGreyFollowsToggleHoverAndPress)
{
    Button->Icon = DIDuroIconButton::IconVolume;
    struct Case
    {
        const char* Name;
        bool bToggled, bHover, bClicked;
        float Grey;
    };
    const std::vector<Case> Cases = {{"idle", false, false, false, 0.01f},
                                     {"toggled", true, false, false, 0.03f},
                                     {"hovered", false, true, false, 0.03f},
                                     {"pressed", false, false, true, 0.03f}};
    for (const Case& C : Cases) {
        // Each case sets all three flags, so none is left over from the case before.
        Button->bToggled = C.bToggled;
        Button->bHasMouseOver = C.bHover;
        Button->bClicked = C.bClicked;
        const std::vector<RendCall> G = Glyph();
        // Makes sure of the discs before G[0] and G[1] are read; without the cross there are seven
        // calls.
        ASSERT_EQ(G.size(), 7u) << C.Name;
        EXPECT_TRUE(SameColour(G[0].Color, Rgba(C.Grey, C.Grey, C.Grey, 1))) << C.Name;
        // Nothing else of the loudspeaker changes with them.
        EXPECT_TRUE(SameColour(G[1].Color, Rgba(0.9f, 0.05f, 0.04f, 1))) << C.Name;
    }
}

TEST_F(icons, MutedChangesOnlyTheLoudspeaker)
{
    for (const auto Kind : {DIDuroIconButton::IconShuffle, DIDuroIconButton::IconLoop, DIDuroIconButton::IconRescan}) {
        Button->Icon = Kind;
        // Set back for each kind, as the round before leaves it true.
        Button->bMuted = false;
        const std::vector<RendCall> Sounding = Glyph();
        Button->bMuted = true;
        EXPECT_TRUE(SameCalls(Glyph(), Sounding)) << "kind " << int(Kind);
    }
}

// The loudspeaker is the fallback: a value that matches no kind must still draw a whole glyph
// rather than nothing.
TEST_F(icons, KindsOutOfRangeDrawTheLoudspeaker)
{
    Button->Icon = DIDuroIconButton::IconVolume;
    const std::vector<RendCall> Speaker = Glyph();
    for (const int Kind : {7, -1, 4}) {
        Button->Icon = static_cast<DIDuroIconButton::IconKind>(Kind);
        EXPECT_TRUE(SameCalls(Glyph(), Speaker)) << "kind " << Kind;
    }
}

TEST_F(icons, WideButtonSizesDiscsAndArcsByItsHeight)
{
    // 800 x 100 pixels: m is the height.
    const double X1 = -0.8, Top = 0.4, X2 = 0.8, Bottom = 0.0;
    // W is 1.6 and H is 0.4, so M is 0.4 and the outer disc's radius 0.172. Sized by the width it
    // would be 0.688, taller than the button.
    const GlyphFrame F = FrameOf(X1, Top, X2, Bottom);
    ASSERT_DOUBLE_EQ(F.M, Top - Bottom);
    Button->Icon = DIDuroIconButton::IconVolume;
    const std::vector<RendCall> Speaker = Glyph(X1, Top, X2, Bottom);
    ASSERT_FALSE(Speaker.empty());
    EXPECT_NEAR(DiscOf(Speaker[0]).R, 0.43 * (Top - Bottom), kTol);
    EXPECT_NEAR(DiscOf(Speaker[0]).CX, 0.0, kTol);

    Button->Icon = DIDuroIconButton::IconRescan;
    const std::vector<RendCall> Rescan = Glyph(X1, Top, X2, Bottom);
    ASSERT_FALSE(Rescan.empty());
    const double CX = 0.5 * (F.Left + F.Right), CY = F.MidY;
    // The first segment starts on the arc, so its distance from the centre is the radius, 0.124
    // here.
    EXPECT_NEAR(std::hypot(Rescan[0].Args[0] - CX, Rescan[0].Args[1] - CY), 0.31 * F.M, kTol);
    // The last call is the hub's disc and is left out; the check for an empty list above makes
    // end() - 1 valid.
    ExpectSegments(std::vector<RendCall>(Rescan.begin(), Rescan.end() - 1), RescanSegments(F), 3.0f, kRescan,
                   "wide rescan");
}

TEST_F(icons, LabelIsNeverDrawnAndComesBackUnchanged)
{
    // The same text on a plain button is drawn: the recorder sees text.
    Plain->sText = "Shuffle";
    DrawAt(*Plain, kX1, kTop, kX2, kBottom);
    // Without this control a count of zero below could also mean that the recorder misses text.
    ASSERT_GT(Rend.Count("drawTexturedQuads"), 0u);

    // The label has to stay out of the drawing while sText and the font flag read the same after
    // the render, whichever way the flag was set. Whatever the button changes for the draw it must
    // put back.
    for (const bool bScale : {true, false}) {
        Button->bScaleFontWithControl = bScale;
        DrawAt(*Button, kX1, kTop, kX2, kBottom);
        EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
        EXPECT_EQ(Rend.Count("drawTexturedQuad"), 0u);
        EXPECT_EQ(Button->sText, "Shuffle");
        EXPECT_EQ(Button->bScaleFontWithControl, bScale);
    }
    // Through the window too, as the panel draws it.
    Draw();
    EXPECT_EQ(Button->sText, "Shuffle");
}

TEST_F(icons, InvisibleOrWithoutRendererDrawsNoGlyph)
{
    Button->bVisible = false;
    DrawAt(*Button, kX1, kTop, kX2, kBottom);
    EXPECT_TRUE(Draws(Rend).empty());
    Button->bVisible = true;
    Rend.Clear();
    Rend.bFailAllBeginFrames = true;
    // Render is called directly rather than through DrawAt, so that it is the button that meets
    // the failing beginFrame.
    Button->Render(kX1, kTop, kX2, kBottom, 0.0, 0.0);
    Rend.bFailAllBeginFrames = false;
    EXPECT_TRUE(Draws(Rend).empty());
    // A beginFrame that failed must not be followed by an endFrame. The label has to be intact on
    // this path as well.
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Button->sText, "Shuffle");
}

TEST_F(icons, StartsAsAnUntoggledShuffleAndClicksStayTheButtons)
{
    // Both constructors, with and without an ID, must give the same starting state.
    for (const DIDuroIconButton& Fresh : {DIDuroIconButton(), DIDuroIconButton(9)}) {
        EXPECT_EQ(Fresh.Icon, DIDuroIconButton::IconShuffle);
        EXPECT_FALSE(Fresh.bToggled);
        EXPECT_FALSE(Fresh.bRainbow);
        EXPECT_FALSE(Fresh.bMuted);
    }
    int Clicks = 0;
    Button->SignalButtonClick.connect([&] { ++Clicks; });
    Draw();
    // The glyph is only drawn on top: a click still raises the base button's signal, and just
    // once.
    Click(*Button);
    EXPECT_EQ(Clicks, 1);
}

} // namespace deck_icons_test
