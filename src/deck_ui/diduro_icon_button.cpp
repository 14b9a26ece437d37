/*
 * Draws a button through its base class with the label taken away, then paints a glyph of lines or
 * discs on top. Render first guards the depth state, lets LabelAside hide the text for the base
 * call only, and then turns the rectangle into a GlyphBox that the four glyph functions share.
 * They size their shapes as fractions of that box, so the glyph scales with the button while
 * stroke widths stay fixed numbers.
 */
#include "deck_ui/diduro_icon_button.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "deck_ui/diduro_deck_draw.h"
#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"

namespace {

// Icon box: the button's rectangle (NDC, y up) and the glyph's frame inside it.
struct GlyphBox
{
    double X1, X2, YT, YB, W, H;
    double Left, Right, Top, Bottom, MidY, M, Arrow;
};

// Accepts the corners in either order and adds the delta, so X1 is left and YT is up. The 1e-9
// floors keep W and H above zero for an empty rectangle. A button 0.2 by 0.2 gets side insets of
// 0.036, top and bottom insets of 0.048, M = 0.2 and Arrow = 0.024.
GlyphBox GlyphBoxOf(double OX1, double OY1, double OX2, double OY2, double DX, double DY)
{
    GlyphBox G{};
    G.X1 = std::min(OX1, OX2) + DX, G.X2 = std::max(OX1, OX2) + DX;
    G.YT = std::max(OY1, OY2) + DY, G.YB = std::min(OY1, OY2) + DY;
    G.W = std::max(G.X2 - G.X1, 1e-9), G.H = std::max(G.YT - G.YB, 1e-9);
    G.Left = G.X1 + 0.18 * G.W, G.Right = G.X2 - 0.18 * G.W;
    G.Top = G.YT - 0.24 * G.H, G.Bottom = G.YB + 0.24 * G.H;
    G.MidY = 0.5 * (G.Top + G.Bottom);
    G.M = std::min(G.W, G.H);
    G.Arrow = 0.12 * G.M;
    return G;
}

using Floats = std::vector<float>;

void Put(Floats& Out, double X, double Y)
{
    Out.push_back(float(X));
    Out.push_back(float(Y));
}

// Two strands swap height between 0.42 and 0.56 of the width, then run level to an arrowhead on
// the right. The list holds separate segments of four numbers each, two points apiece, which is
// why every bend appears twice: as the end of one segment and the start of the next.
void DrawShuffle(const GlyphBox& G, bool bToggled, float Width)
{
    const GLColor Colour = bToggled ? GLColor(0.55f, 0.82f, 1.0f, 1.0f) : GLColor(0.62f, 0.86f, 1.0f, 1.0f);
    const double YA = G.Top - 0.18 * G.H, YB = G.Bottom + 0.18 * G.H;
    const double SplitX = G.Left + 0.24 * G.W, JoinX = G.Right - 0.26 * G.W;
    const double R = G.Right, A = G.Arrow;
    Floats S;
    for (const double V : {G.Left, YA, SplitX, YA, SplitX, YA, JoinX, YB, JoinX, YB, R, YB,
                           G.Left, YB, SplitX, YB, SplitX, YB, JoinX, YA, JoinX, YA, R, YA,
                           R, YA, R - A, YA + A, R, YA, R - A, YA - A,
                           R, YB, R - A, YB + A, R, YB, R - A, YB - A})
        S.push_back(float(V));
    DIDuroDrawSegments(S, Colour, Width);
}

// Two open halves make a clockwise loop: over the top from the left middle to the right, then
// under the bottom and back. Each half ends in an arrowhead whose strokes trail behind the tip,
// upwards on the right and downwards on the left. One stroke of each head leans slightly outside
// the frame, by 0.1 of Arrow.
void DrawLoop(const GlyphBox& G, bool bToggled, float Width)
{
    const GLColor Colour = bToggled ? GLColor(0.55f, 0.82f, 1.0f, 1.0f) : GLColor(0.62f, 0.86f, 1.0f, 1.0f);
    const double LL = G.Left + 0.06 * G.W, LR = G.Right - 0.06 * G.W;
    const double Mid = G.MidY, A = G.Arrow;
    const auto F = [](std::initializer_list<double> V) {
        Floats Out;
        for (const double X : V)
            Out.push_back(float(X));
        return Out;
    };
    DIDuroDrawPolyline(F({LL, Mid, LL, G.Top, LR, G.Top, LR, Mid}), Colour, Width);
    DIDuroDrawSegments(F({LR, Mid, LR - A, Mid + A, LR, Mid, LR + 0.1 * A, Mid + 1.3 * A}), Colour, Width);
    DIDuroDrawPolyline(F({LR, Mid, LR, G.Bottom, LL, G.Bottom, LL, Mid}), Colour, Width);
    DIDuroDrawSegments(F({LL, Mid, LL + A, Mid - A, LL, Mid, LL - 0.1 * A, Mid - 1.3 * A}), Colour, Width);
}

void DrawRescan(const GlyphBox& G, bool bToggled, float Width)
{
    const GLColor Colour = bToggled ? GLColor(0.9f, 0.96f, 1.0f, 1.0f) : GLColor(0.96f, 0.98f, 1.0f, 1.0f);
    const double CX = 0.5 * (G.Left + G.Right), CY = G.MidY;
    const double R = 0.31 * G.M, Head = 0.13 * G.M;
    const auto Arc = [&](double A0, double A1) {
        Floats Points;
        // 20 steps need 21 points, so k runs to 20 inclusive and the last point falls exactly on
        // A1, where the arrowhead is attached.
        for (int k = 0; k <= 20; ++k) {
            const double A = A0 + (A1 - A0) * k / 20.0;
            Put(Points, CX + R * std::cos(A), CY + R * std::sin(A));
        }
        DIDuroDrawPolyline(Points, Colour, Width);
    };
    // Angles are in radians and each arc spans 2.9. 8.45 is one full turn plus about 2.17, so the
    // second arc ends where the first begins, and the ring's opening lies between 5.05 and 5.55.
    Arc(2.15, 5.05);
    Arc(5.55, 8.45);
    for (const double A : {5.05, 8.45}) {
        // U points outwards from the centre at the arc's end and T runs along the circle. The head
        // is a narrow V with its tip on the arc, opening outwards by Head and spreading a quarter
        // of Head to either side.
        const double UX = std::cos(A), UY = std::sin(A), TX = -UY, TY = UX;
        const double EX = CX + R * UX, EY = CY + R * UY;
        const double HX = CX + (R + Head) * UX, HY = CY + (R + Head) * UY;
        Floats S;
        Put(S, EX, EY), Put(S, HX + 0.25 * Head * TX, HY + 0.25 * Head * TY);
        Put(S, EX, EY), Put(S, HX - 0.25 * Head * TX, HY - 0.25 * Head * TY);
        DIDuroDrawSegments(S, Colour, Width);
    }
    DIDuroDrawDisc(CX, CY, 0.72 * R * 0.38, 24, GLColor(0.08f, 0.1f, 0.18f, 1.0f));
}

// The loudspeaker's discs, outermost first: radius over the outer radius, segments, colours.
struct SpeakerDisc
{
    double RadiusOfOuter;
    int Segments;
    GLColor Normal, Muted;
};

// The discs are painted over one another, so they must stay in order of falling radius; what
// remains visible of each is a ring. The rim, for example, shows from 0.92 to 1.0 of OuterR. bLit
// only lifts the rim's near-black from 0.01 to 0.03, muted or not.
void DrawVolume(const GlyphBox& G, bool bMuted, bool bLit)
{
    const double CX = 0.5 * (G.X1 + G.X2), CY = G.MidY;
    const double OuterR = 0.43 * G.M;
    const double Cone = 0.58;
    const double Dome = 0.24;
    const float Lit = bLit ? 0.03f : 0.01f;
    const SpeakerDisc Discs[] = {
        {1.0, 48, {Lit, Lit, Lit, 1.0f}, {Lit, Lit, Lit, 1.0f}},
        {0.92, 48, {0.9f, 0.05f, 0.04f, 1.0f}, {0.34f, 0.34f, 0.34f, 1.0f}},
        {0.84, 48, {0.03f, 0.03f, 0.03f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}},
        {Cone, 48, {1.0f, 0.9f, 0.0f, 1.0f}, {0.54f, 0.54f, 0.54f, 1.0f}},
        {0.72 * Cone, 48, {0.0f, 0.7f, 0.0f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f}},
        {Dome, 32, {0.02f, 0.02f, 0.02f, 1.0f}, {0.18f, 0.18f, 0.18f, 1.0f}},
    };
    for (const SpeakerDisc& D : Discs)
        DIDuroDrawDisc(CX, CY, D.RadiusOfOuter * OuterR, D.Segments, bMuted ? D.Muted : D.Normal);
    DIDuroDrawDisc(CX - 0.2 * OuterR, CY + 0.2 * OuterR, 0.38 * Dome * OuterR, 20,
                   bMuted ? GLColor(1.0f, 1.0f, 1.0f, 0.16f) : GLColor(1.0f, 1.0f, 1.0f, 0.28f));
    if (!bMuted)
        return;
    // The arms reach 0.78 * 1.414 = 1.10 of OuterR, just past the rim. The dark pass at width 4
    // comes first, so that the red one at 2.5 leaves a dark edge of 0.75 on both sides.
    const double D = 0.78 * OuterR;
    Floats Cross;
    for (const double V : {CX - D, CY - D, CX + D, CY + D, CX - D, CY + D, CX + D, CY - D})
        Cross.push_back(float(V));
    DIDuroDrawSegments(Cross, GLColor(0.05f, 0.05f, 0.05f, 1.0f), 4.0f);
    DIDuroDrawSegments(Cross, GLColor(0.96f, 0.14f, 0.14f, 1.0f), 2.5f);
}

// Sets the label and its font scaling aside for the base's drawing, and puts them back.
class LabelAside
{
public:
    explicit LabelAside(GLButton& B)
        : Button(B), Text(std::move(B.sText)), bScale(B.bScaleFontWithControl)
    {
        // A moved-from string has an unspecified value, so it is cleared explicitly to be sure the
        // base finds no label.
        Button.sText.clear();
        Button.bScaleFontWithControl = false;
    }
    ~LabelAside()
    {
        Button.sText = std::move(Text);
        Button.bScaleFontWithControl = bScale;
    }
    // A copy would restore the label a second time, and by then one of the two would hold only a
    // moved-from text.
    LabelAside(const LabelAside&) = delete;
    LabelAside& operator=(const LabelAside&) = delete;

private:
    GLButton& Button;
    std::string Text;
    bool bScale;
};

} // namespace

DIDuroIconButton::DIDuroIconButton() = default;

DIDuroIconButton::DIDuroIconButton(int iChildWindowID) : GLButton(iChildWindowID) {}

DIDuroIconButton::~DIDuroIconButton() = default;

void DIDuroIconButton::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                              double DeltaY)
{
    if (!bVisible)
        return;
    // The depth test itself is not ours to change, but the renderer switches it off when it
    // applies its state again after raw GL (the base's stencil, the texture unbind): hand it
    // back as it came.
    const GLWidgetDraw::DepthTestOff NoDepth;
    {
        // The inner scope ends right after the base call, so the owner's label is back before the
        // early return and the glyph drawing.
        const LabelAside Aside(*this);
        GLButton::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    }
    if (!p || !p->pRend)
        return;
    const GlyphBox G = GlyphBoxOf(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    DIDuroUnbindTexture2D();
    const float Width = bToggled ? 4.0f : 3.0f;
    switch (Icon) {
    case IconShuffle:
        DrawShuffle(G, bToggled, Width);
        break;
    case IconLoop:
        DrawLoop(G, bToggled, Width);
        break;
    case IconRescan:
        DrawRescan(G, bToggled, Width);
        break;
    default:
        // Takes no Width, since the mute cross has its own two widths. Being toggled, hovered or
        // clicked all light the rim in the same way.
        DrawVolume(G, bMuted, bToggled || bHasMouseOver || bClicked);
        break;
    }
}
