// GLPanel: rectangles, layout, drawing and the hit test.
//
// Sections, in order: [Layout], [Hit test and drawing]
#include "ui/glpanel.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glchild_tree.h"
#include "ui/glui_internal.h"
#include "ui/glwindow.h"

namespace {

using GLUiInternal::Renderer;

// The NaN test must come first: std::max(NaN, 0.0) returns its first argument, so a NaN hint would
// otherwise reach the layout sums and spoil every child's share.
double NonNegative(double V)
{
    return std::isnan(V) ? 0.0 : std::max(V, 0.0);
}

// One child's share of a linear layout pass. FixedPx above 0 makes the child fixed and its Weight
// unused; FixedPx 0 marks it flexible.
struct LayoutItem
{
    GLChildWindow* Child;
    double FixedPx;
    double Weight;
};

} // namespace

// Works from the LX1..LY2 rectangle that Render and RenderOverlay record, so the result is only as
// recent as the last of those calls. NDC Y grows upwards, hence the padding is taken from the top
// and added to the bottom.
void GLPanel::GetInnerRect(double& X1, double& YTop, double& X2, double& YBottom) const
{
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    // Half the NDC length of PaddingPx: the padding is applied at half weight.
    X1 = LX1 + PaddingPx / Width;
    X2 = LX2 - PaddingPx / Width;
    YTop = LY1 - PaddingPx / Height;
    YBottom = LY2 + PaddingPx / Height;
}

// Child placements are fractions of the inner rectangle counted down from its top. With the inner
// top at 0.8 and bottom at -0.8, SY1 0.25 gives 0.8 + 0.25 * -1.6 = 0.4. A null child gets the
// whole inner rectangle.
void GLPanel::GetChildRect(const GLChildWindow* pChild, double& X1, double& Y1, double& X2, double& Y2) const
{
    double IX1, IYTop, IX2, IYBottom;
    GetInnerRect(IX1, IYTop, IX2, IYBottom);
    if (!pChild) {
        X1 = IX1, Y1 = IYTop, X2 = IX2, Y2 = IYBottom;
        return;
    }
    X1 = IX1 + pChild->SX1 * (IX2 - IX1);
    X2 = IX1 + pChild->SX2 * (IX2 - IX1);
    Y1 = IYTop + pChild->SY1 * (IYBottom - IYTop);
    Y2 = IYTop + pChild->SY2 * (IYBottom - IYTop);
}

// ----
// [Layout]
// ----

void GLPanel::SetChildLayoutWeight(int Key, double Weight)
{
    AutoLayoutWeights[Key] = NonNegative(Weight);
}

// A fixed length above 0 takes precedence over the child's weight; 0 leaves the child flexible.
// The hint is stored by key, whether or not such a child exists yet.
void GLPanel::SetChildLayoutFixedPx(int Key, double FixedPx)
{
    AutoLayoutFixedPx[Key] = NonNegative(FixedPx);
}

// Without hints the child is flexible with weight 1. An exemption is kept separately and survives
// this call.
void GLPanel::ClearChildLayoutHints(int Key)
{
    AutoLayoutWeights.erase(Key);
    AutoLayoutFixedPx.erase(Key);
}

void GLPanel::SetChildLayoutExempt(int Key, bool bExempt)
{
    if (bExempt)
        AutoLayoutExempt.insert(Key);
    else
        AutoLayoutExempt.erase(Key);
}

// Rewrites the placement fractions of each participating child, so values set on them by hand last
// only until the next pass. Fixed children take their pixels first and flexible ones share the
// rest by weight. With 1000 px available, a 10 px gap and children of fixed 200, weight 1 and
// weight 3, Free is 980, Remaining is 780, and the lengths are 200, 195 and 585.
void GLPanel::ApplyLinearLayout()
{
    if (Layout != LayoutHorizontal && Layout != LayoutVertical)
        return;
    std::vector<LayoutItem> Items;
    for (int Key : ChildOrder) {
        GLChildWindow* Child = GetChild(Key);
        // A skipped child takes neither length nor gap and keeps the placement it has.
        if (!Child || !Child->bVisible || !Child->TakesLinearLayoutPlace() || AutoLayoutExempt.count(Key))
            continue;
        const auto Fixed = AutoLayoutFixedPx.find(Key);
        const auto Weight = AutoLayoutWeights.find(Key);
        Items.push_back({Child, Fixed != AutoLayoutFixedPx.end() && Fixed->second > 0.0 ? Fixed->second : 0.0,
                         Weight == AutoLayoutWeights.end() ? 1.0 : std::max(Weight->second, 0.0)});
    }
    if (Items.empty())
        return;

    double IX1, IYTop, IX2, IYBottom;
    GetInnerRect(IX1, IYTop, IX2, IYBottom);
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const bool bHorizontal = Layout == LayoutHorizontal;
    const double S = bHorizontal ? Width : Height;
    // Padding can use up the whole panel; the floor keeps L positive for the division in GapFrac.
    const double L = std::max(bHorizontal ? IX2 - IX1 : IYTop - IYBottom, 1e-9);
    const double Avail = S * L * 0.5; // NDC spans 2 per drawable length
    const double Gaps = double(Items.size() - 1) * GapPx;
    const double Free = std::max(Avail - Gaps, 0.0);

    double SumFixed = 0.0, TotalWeight = 0.0;
    int FlexCount = 0;
    for (const LayoutItem& It : Items) {
        SumFixed += It.FixedPx;
        if (It.FixedPx <= 0.0) {
            ++FlexCount;
            TotalWeight += It.Weight;
        }
    }
    double Scale = 1.0;
    // Fixed lengths that do not fit shrink in proportion: 300 and 500 with 400 free get a Scale of
    // 0.5, so 150 and 250, and nothing remains for flexible children.
    if (SumFixed > Free && SumFixed > 1e-9) {
        Scale = Free / SumFixed;
        SumFixed = Free;
    }
    const double Remaining = std::max(Free - SumFixed, 0.0);
    // Reserved above as GapPx pixels, placed here as GapPx / S / L of the inner length; the
    // difference stays free at the end of the row.
    const double GapFrac = GapPx / S / L;

    double Pos = 0.0;
    for (const LayoutItem& It : Items) {
        double LengthPx;
        // If every flexible weight is 0, those children split Remaining evenly. FlexCount cannot
        // be 0 in that branch, as only a flexible item reaches it.
        if (It.FixedPx > 0.0)
            LengthPx = It.FixedPx * Scale;
        else if (TotalWeight > 1e-9)
            LengthPx = It.Weight / TotalWeight * Remaining;
        else
            LengthPx = (It.Weight > 0.0 ? It.Weight : 1.0) / FlexCount * Remaining;
        const double Frac = Avail > 1e-9 ? LengthPx / Avail : 0.0;
        if (bHorizontal) {
            It.Child->SX1 = Pos, It.Child->SX2 = Pos + Frac, It.Child->SY1 = 0.0, It.Child->SY2 = 1.0;
        } else {
            It.Child->SY1 = Pos, It.Child->SY2 = Pos + Frac, It.Child->SX1 = 0.0, It.Child->SX2 = 1.0;
        }
        Pos += Frac + GapFrac;
    }
}

void GLPanel::FillChild(int Key, double MarginXFrac, double MarginYFrac)
{
    GLChildWindow* Child = GetChild(Key);
    if (!Child)
        return;
    // The 0.49 limit keeps the edges in order: at the largest margin the child still spans 0.49 to
    // 0.51.
    const double MX = std::clamp(MarginXFrac, 0.0, 0.49);
    const double MY = std::clamp(MarginYFrac, 0.0, 0.49);
    Child->SX1 = MX, Child->SY1 = MY, Child->SX2 = 1.0 - MX, Child->SY2 = 1.0 - MY;
}

void GLPanel::AnchorChild(int Key, AnchorPreset Anchor, double WidthFrac, double HeightFrac, double MarginXFrac,
                          double MarginYFrac)
{
    GLChildWindow* Child = GetChild(Key);
    if (!Child)
        return;
    if (Anchor == AnchorFill) {
        FillChild(Key, MarginXFrac, MarginYFrac);
        return;
    }
    // Rejects any other value before it is turned into an index for the three-element arrays
    // below.
    if (Anchor < AnchorTopLeft || Anchor > AnchorBottomRight)
        return;
    const double W = std::clamp(WidthFrac, 0.0, 1.0), H = std::clamp(HeightFrac, 0.0, 1.0);
    const double MX = std::clamp(MarginXFrac, 0.0, 1.0), MY = std::clamp(MarginYFrac, 0.0, 1.0);
    const double FreeX = 1.0 - W, FreeY = 1.0 - H;
    // Presets run left to right, then top to bottom: column = (n - 1) % 3, row = (n - 1) / 3.
    const int Column = (Anchor - AnchorTopLeft) % 3;
    const int Row = (Anchor - AnchorTopLeft) / 3;
    const double Xs[] = {MX, MX + 0.5 * FreeX, FreeX - MX};
    const double Ys[] = {MY, MY + 0.5 * FreeY, FreeY - MY};
    // Keeps the whole child inside the panel when size and margin do not fit together: W 0.8 with
    // a right margin of 0.3 gives 0.2 - 0.3 = -0.1, raised to 0.
    const double X1 = std::clamp(Xs[Column], 0.0, FreeX);
    const double Y1 = std::clamp(Ys[Row], 0.0, FreeY);
    Child->SX1 = X1, Child->SX2 = X1 + W, Child->SY1 = Y1, Child->SY2 = Y1 + H;
}

// ----
// [Hit test and drawing]
// ----

bool GLPanel::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    // A visible, active child may reach beyond the panel's own rectangle, and a point there still
    // belongs to the panel.
    for (int Key : ChildOrder) {
        const GLChildWindow* Child = GetChild(Key);
        if (Child && Child->bVisible && Child->bActive && Child->ContainsPoint(X, Y))
            return true;
    }
    return false;
}

void GLPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    // Recorded without the delta and before the layout, which reads these fields through
    // GetInnerRect.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    ReapRetiredChildren();
    // The negated comparisons also reject NaN coordinates, which a plain reversed test would let
    // through.
    if (!bVisible || !(OffsetX1 < OffsetX2) || !(OffsetY1 > OffsetY2))
        return;
    if (bAutoLayout)
        ApplyLinearLayout();
    Rend* R = Renderer();
    if (!R)
        return;
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX;
    const double YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;

    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);

    if (bHasBackground && pBackgroundColor)
        R->drawRect(float(X1), float(YTop), float(X2), float(YBottom), *pBackgroundColor);
    // Remembers whether the push succeeded, so that PopScissor runs only for a clip this panel
    // added.
    const bool bClipped = bClipChildren && R->PushScissor(float(X1), float(YTop), float(X2), float(YBottom));
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotOrder()) {
        // IsLiveChild has to come before Child is dereferenced, because rendering an earlier child
        // may have changed the tree since the snapshot.
        if (!IsLiveChild(Key, Child) || !Child->bVisible)
            continue;
        double CX1, CY1, CX2, CY2;
        GetChildRect(Child, CX1, CY1, CX2, CY2);
        R->flushFrame(); // the child draws under this clip, not under what was batched before
        // The delta is handed on rather than added to the rectangle; a nested panel adds it itself
        // and would otherwise shift twice.
        Child->Render(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
    }
    if (bClipped)
        R->PopScissor();

    // Drawn after the children and outside the panel's clip, so they cannot paint over it. Without
    // focus pBorderColor is non-null here, which the colour choice below relies on.
    if (bHasBorder && (bHasFocus || pBorderColor)) {
        double Width = 1.0, Height = 1.0;
        DrawableSizePx(Width, Height);
        // Moves the line inwards by half its thickness: 4 px on an 800 px wide drawable is 0.005
        // NDC, or 2 px.
        const double U = bDrawBorderInside ? BorderWidth / Width : 0.0;
        const double V = bDrawBorderInside ? BorderWidth / Height : 0.0;
        const GLColor& Colour = bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor;
        const std::vector<float> Points = {float(X1 + U), float(YTop - V), float(X2 - U), float(YTop - V),
                                           float(X2 - U), float(YBottom + V), float(X1 + U), float(YBottom + V)};
        R->drawPolyline(Points, Colour, float(BorderWidth), true);
    }

    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}

// Repeats the rectangle and layout steps of Render, so child placements are current in this pass
// too. No clip is pushed, so overlays may extend past the panel.
void GLPanel::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                            double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !(OffsetX1 < OffsetX2) || !(OffsetY1 > OffsetY2))
        return;
    if (bAutoLayout)
        ApplyLinearLayout();
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotOrder()) {
        if (!IsLiveChild(Key, Child) || !Child->bVisible)
            continue;
        double CX1, CY1, CX2, CY2;
        GetChildRect(Child, CX1, CY1, CX2, CY2);
        Child->RenderOverlay(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
    }
}

// Entry for a panel placed directly in a window: derives its rectangle from the host and passes it
// to the full Render. An empty result draws nothing and leaves the recorded rectangle as it was.
void GLPanel::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& W = *pParentGLWindow;
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const double InsetX = 0.5 * W.BorderWidth / Width;
    const double InsetY = 0.5 * W.BorderWidth / Height;
    // Same placement as the base widget, with the host's border inset always applied.
    const double Left = W.X1 + InsetX + (W.X2 - W.X1) * SX1;
    const double Right = W.X1 + (W.X2 - W.X1 - InsetX) * SX2;
    // A title bar's height replaces the border inset at the top. It is subtracted undivided, so it
    // is already an NDC length, unlike BorderWidth.
    const double Top = W.Y1 + (W.Y2 - W.Y1) * SY1 - (W.bHasTitleBar ? W.TitleBarHeight : InsetY);
    const double Bottom = W.Y1 + (W.Y2 - W.Y1 + InsetY) * SY2;
    if (Right > Left && Top > Bottom)
        Render(Left, Top, Right, Bottom, DeltaX, DeltaY);
}
