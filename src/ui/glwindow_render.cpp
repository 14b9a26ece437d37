// Drawing of the top-level window: background, title bar with its text and four controls,
// status bar, border, the widgets and the debug outline. Every primitive opens and closes
// its own nested Rend group, so the window draws the same inside an outer group or alone.
//
// Sections, in order: [Helpers], [Window], [Widgets], [Status bar]
#include "ui/glwindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glui_internal.h"
#include "ui/glutf8.h"
#include "ui/glwindow_text_fit.h"

using GLWindowTextFit::SplitWindowStatusLines;

namespace {

// ----
// [Helpers]
// ----

using GLUiInternal::App;
using GLUiInternal::Renderer;

TTF* TextRenderer()
{
    Rend* R = Renderer();
    return R ? R->pTTF : nullptr;
}

const GLColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);

void DrawModernRect(double X1, double YTop, double X2, double YBottom, const GLColor* Color)
{
    Rend* R = Renderer();
    if (!R || !Color || !(Color->Alpha > 0.0f) || X1 == X2 || YTop == YBottom)
        return;
    if (!R->beginFrame())
        return;
    R->drawRect(float(X1), float(YTop), float(X2), float(YBottom), *Color);
    R->endFrame();
}

void DrawModernLine(double X1, double Y1, double X2, double Y2, const GLColor* Color, double WidthPx)
{
    Rend* R = Renderer();
    if (!R || !Color || !(Color->Alpha > 0.0f))
        return;
    if (!R->beginFrame())
        return;
    R->drawLine(float(X1), float(Y1), float(X2), float(Y2), *Color, float(WidthPx));
    R->endFrame();
}

// Four lines clockwise from the top-left, then a small triangle at each corner filling the
// outer half of the joint that two butt-ended thick lines leave open.
void DrawModernOutline(double X1, double YTop, double X2, double YBottom, const GLColor* Color, double WidthPx)
{
    DrawModernLine(X1, YTop, X2, YTop, Color, WidthPx);
    DrawModernLine(X2, YTop, X2, YBottom, Color, WidthPx);
    DrawModernLine(X2, YBottom, X1, YBottom, Color, WidthPx);
    DrawModernLine(X1, YBottom, X1, YTop, Color, WidthPx);

    Rend* R = Renderer();
    if (!R || !p->pCoreSDL || !Color || !(Color->Alpha > 0.0f))
        return;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double Half = std::clamp(0.15 * WidthPx, 0.5, 1.25);
    const double HX = 2.0 * Half / W, HY = 2.0 * Half / H;
    const auto Point = [](std::vector<float>& Out, double X, double Y) {
        Out.push_back(float(X));
        Out.push_back(float(Y));
    };
    std::vector<float> Points;
    Points.reserve(24);
    // Top-left, top-right, bottom-right, bottom-left.
    Point(Points, X1 - HX, YTop + HY), Point(Points, X1 + HX, YTop + HY), Point(Points, X1 - HX, YTop - HY);
    Point(Points, X2 - HX, YTop + HY), Point(Points, X2 + HX, YTop + HY), Point(Points, X2 + HX, YTop - HY);
    Point(Points, X2 + HX, YBottom + HY), Point(Points, X2 + HX, YBottom - HY), Point(Points, X2 - HX, YBottom - HY);
    Point(Points, X1 - HX, YBottom + HY), Point(Points, X1 - HX, YBottom - HY), Point(Points, X1 + HX, YBottom - HY);
    if (!R->beginFrame())
        return;
    R->drawTriangles(Points, *Color);
    R->endFrame();
}

// Title text, fitted between the left border and the minimise control. (OX, OY) is the
// render offset.
void DrawTitleText(const GLWindow& Window, double OX, double OY)
{
    TTF* Font = TextRenderer();
    if (!Font || !Window.pTitleBarTextColor)
        return;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double BX = Window.GetScaledBorderWidthNDCX(), BY = Window.GetScaledBorderWidthNDCY();
    const double TH = Window.GetScaledTitleBarHeight();
    // The bar height in pixels, from the drawable height as it is.
    const double BarPx = double(p->pCoreSDL ? p->pCoreSDL->Height : 1) * TH * 0.5;
    const double Pad = std::max(0.18 * BarPx, 6.0);
    const double Left = Window.X1 + BX + OX;
    double Right = Window.X2 - BX + OX;
    double MX1 = 0.0, MY1 = 0.0, MX2 = 0.0, MY2 = 0.0;
    if (Window.GetTitleBarControlRect(GLWindow::TitleBarControlMinimize, MX1, MY1, MX2, MY2))
        Right = MX1 + OX;
    const double Avail = std::max(std::max((Right - Left) * W * 0.5, 24.0) - 2.0 * Pad, 24.0);
    const int Size = GLWindowTextFit::FitTitleFontPx(
        Window.sTitleBarText, Window.TitleBarFontPx, BarPx, Avail, [Font](int Px) { return Font->GetCellWidth(Px); },
        [Font](int Px) { return Font->GetCellHeight(Px); });
    // Still too long at the smallest size: cut with "..." rather than run under the border.
    const int Columns = int(std::floor(Avail / std::max(1, Font->GetCellWidth(Size)) + 1e-6));
    const std::string Title = GLUtf8::TruncateToWidth(Window.sTitleBarText, Columns, true);
    // Centred in the part of the bar the widgets leave uncovered: the bar starts below the
    // top border, the widgets th below the window's top (GetChildContentRect).
    Font->Text3DC(Title.c_str(), float(0.5 * (Left + Right)), float(Window.Y1 - 0.5 * (TH + BY) + OY), 0.0f, Size,
                  *Window.pTitleBarTextColor);
}

// The four controls. First a strip in the title colour over their area covers title text
// that runs under them.
void DrawTitleControls(const GLWindow& Window, double OX, double OY)
{
    struct Control
    {
        GLWindow::TitleBarControlType Type;
        bool bHover;
        bool bShown = false;
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    };
    const Tarvik* A = App();
    const bool bHoverHere = A && A->HoveredTitleControlWindowID == Window.WindowID;
    // Drawing order.
    Control Controls[] = {
        {GLWindow::TitleBarControlClose, bHoverHere && A->bHoverClose},
        {GLWindow::TitleBarControlWindowed, bHoverHere && A->bHoverWindowed},
        {GLWindow::TitleBarControlMinimize, bHoverHere && A->bHoverMinimize},
        {GLWindow::TitleBarControlMaximize, bHoverHere && A->bHoverMaximize},
    };
    for (Control& C : Controls) {
        C.bShown = Window.GetTitleBarControlRect(C.Type, C.X1, C.YTop, C.X2, C.YBottom);
        C.X1 += OX, C.X2 += OX, C.YTop += OY, C.YBottom += OY;
    }
    const Control& Close = Controls[0];
    const Control& Minimize = Controls[2];
    if (Close.bShown && Minimize.bShown) {
        const double BY = Window.GetScaledBorderWidthNDCY(), TH = Window.GetScaledTitleBarHeight();
        DrawModernRect(Minimize.X1, Window.Y1 - BY + OY, Close.X2, Window.Y1 - TH - BY + OY, Window.pTitleBarColor);
    }

    constexpr double kLinePx = 5.0;
    // (1 - 0.68) / 2: the symbol takes the middle 68 % of the control.
    constexpr double kInset = 0.16;
    for (const Control& C : Controls) {
        if (!C.bShown)
            continue;
        const GLColor* Colour = C.bHover ? Window.pBorderColorFocussed : Window.pBorderColor;
        const double IX = kInset * (C.X2 - C.X1), IY = kInset * (C.YTop - C.YBottom);
        const double L = C.X1 + IX, T = C.YTop - IY, R = C.X2 - IX, B = C.YBottom + IY;
        const double CX = 0.5 * (L + R), CY = 0.5 * (T + B), D = 0.24 * (T - B);
        switch (C.Type) {
        case GLWindow::TitleBarControlClose:
            DrawModernLine(L, T, R, B, Colour, kLinePx);
            DrawModernLine(R, T, L, B, Colour, kLinePx);
            break;
        case GLWindow::TitleBarControlWindowed:
            DrawModernOutline(L, T, R, B, Colour, kLinePx);
            break;
        case GLWindow::TitleBarControlMinimize:
            DrawModernLine(L, CY + D, CX, CY - D, Colour, kLinePx);
            DrawModernLine(CX, CY - D, R, CY + D, Colour, kLinePx);
            break;
        case GLWindow::TitleBarControlMaximize:
            DrawModernLine(L, CY - D, CX, CY + D, Colour, kLinePx);
            DrawModernLine(CX, CY + D, R, CY - D, Colour, kLinePx);
            break;
        }
    }
}

// Outline and id label showing the window's focus and hover state; the depth test is off
// while it draws.
void DrawDebugOutline(const GLWindow& Window, double OX, double OY)
{
    Rend* R = Renderer();
    if (R)
        R->flushFrame();
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    if (bDepthWasOn)
        glDisable(GL_DEPTH_TEST);

    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    GLColor Colour(1.0f, 0.1f, 1.0f, 1.0f);
    if (Window.bHasFocus && Window.bHasMouseOver)
        Colour = GLColor(1.0f, 0.9f, 0.2f, 1.0f);
    else if (Window.bHasFocus)
        Colour = GLColor(0.2f, 1.0f, 0.35f, 1.0f);
    else if (Window.bHasMouseOver)
        Colour = GLColor(0.2f, 1.0f, 1.0f, 1.0f);
    const double Bottom =
        Window.bIconified ? Window.Y1 - Window.GetScaledTitleBarHeight() - Window.GetScaledBorderWidthPx() / H : Window.Y2;
    const double L = Window.X1 + OX + 5.0 / W, T = Window.Y1 + OY - 5.0 / H;
    const double Rt = Window.X2 + OX - 5.0 / W, B = Bottom + OY + 5.0 / H;
    if (L < Rt && T > B)
        DrawModernOutline(L, T, Rt, B, &Colour, 4.0);
    const double IL = L + 3.0 / W, IT = T - 3.0 / H, IR = Rt - 3.0 / W, IB = B + 3.0 / H;
    const GLColor Inner(1.0f, 1.0f, 1.0f, 0.95f);
    if (IL < IR && IT > IB)
        DrawModernOutline(IL, IT, IR, IB, &Inner, 1.6);
    if (TTF* Font = TextRenderer()) {
        const std::string Label = "DBG W" + std::to_string(Window.WindowID);
        Font->Text3DL(Label.c_str(), float(L + 5.0 / W), float(T - 12.5 / H), 0.0f, R->FontSmallerPx, kWhite);
    }

    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}

// ---- Status bar groups

// A join limit no status line reaches.
constexpr int kUncut = 1 << 30;

int WidestStatusLine(const std::string& Text)
{
    int Cells = 0;
    for (const std::string& Line : SplitWindowStatusLines(Text))
        Cells = std::max(Cells, GLUtf8::DisplayWidth(Line));
    return Cells;
}

// The status bar's padded text span, its padding and a text cell's width (NDC) at the
// window's width now; false without a text renderer or a bar.
bool StatusLineMetrics(const GLWindow& Window, double& Span, double& Pad, double& CellW)
{
    TTF* Font = TextRenderer();
    double TL = 0.0, TT = 0.0, TR = 0.0, TB = 0.0;
    if (!Font || !Window.GetStatusBarTextRect(TL, TT, TR, TB))
        return false;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    CellW = 2.0 / W * std::max(1, Font->GetCellWidth(Window.GetStatusBarFontPx()));
    Pad = Window.GetScaledStatusBarPaddingPx() / W;
    Span = (TR - Pad) - (TL + Pad);
    return true;
}

// Where a status group is drawn (NDC) and the width its lines are cut to.
struct StatusRegion
{
    double X1 = 0.0, X2 = 0.0, TextWidth = 0.0;
};

// Regions of the left, centre and right groups between Left and Right (the padded text
// area; right text ends Pad before Right) for groups Needs cells wide uncut (0: empty).
// Without a centre group the sides share the bar, a cell apart: each its width when both
// fit, else the narrow one its width and the other the rest, else halves; alone a side has
// all of it. With one, the sides keep to 0.38 of the bar and the centre to its middle, a
// cell clear of the side texts as they are cut.
void PlanStatusRegions(const int Needs[3], double Left, double Right, double Pad, double CellW, StatusRegion Out[3])
{
    const double Span = std::max(Right - Left, 0.0);
    // A hair over whole cells, so a width of n cells keeps n.
    const double Slack = 1e-6 * CellW;
    if (Needs[1] == 0) {
        const double Room = std::max(Span - Pad - (Needs[0] > 0 && Needs[2] > 0 ? CellW : 0.0), 0.0);
        double WL = Needs[0] * CellW, WR = Needs[2] * CellW;
        if (WL + WR > Room) {
            if (WL <= 0.5 * Room)
                WR = Room - WL;
            else if (WR <= 0.5 * Room)
                WL = Room - WR;
            else
                WL = WR = 0.5 * Room;
        }
        Out[0] = {Left, Left + WL + Slack, WL + Slack};
        Out[1] = {};
        Out[2] = {Right - Pad - WR - Slack, Right, WR + Slack};
        return;
    }
    Out[0] = {Left, Left + 0.38 * Span, 0.38 * Span - Pad};
    Out[1] = {Left + 0.24 * Span, Right - 0.24 * Span, (Right - 0.24 * Span) - (Left + 0.24 * Span) - 2.0 * Pad};
    Out[2] = {Right - 0.38 * Span, Right, 0.38 * Span - Pad};
    // The centre's region would overlap the sides' when all three are long.
    const auto ShownWidth = [&](int Group) {
        return std::min(Needs[Group], GLWindowTextFit::StatusLineMaxCells(Out[Group].TextWidth, CellW)) * CellW;
    };
    const double Mid = 0.5 * (Left + Right);
    const double LeftEnd = Needs[0] > 0 ? Left + ShownWidth(0) + CellW : Left;
    const double RightStart = Needs[2] > 0 ? Right - Pad - ShownWidth(2) - CellW : Right;
    const double Half = std::min(Mid - LeftEnd, RightStart - Mid);
    StatusRegion& Centre = Out[1];
    Centre.X1 = std::max(Centre.X1, Mid - Half);
    Centre.X2 = std::min(Centre.X2, Mid + Half);
    Centre.TextWidth = std::min(Centre.TextWidth, 2.0 * Half);
}

} // namespace

// ----
// [Window]
// ----

void GLWindow::Render(double DeltaX, double DeltaY)
{
    if (!bVisible)
        return;
    Rend* R = Renderer();
    const bool bGroup = R && R->beginFrame();
    UpdateBorderAutoHide();

    double OX = DeltaX, OY = DeltaY;
    if (const Tarvik* A = App()) {
        OX += A->UiPanOffsetX;
        OY += A->UiPanOffsetY;
    }
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double BX = GetScaledBorderWidthNDCX(), BY = GetScaledBorderWidthNDCY();
    const double TH = GetScaledTitleBarHeight();
    const double BorderPx = GetScaledBorderWidthPx();
    const double L = X1 + OX, T = Y1 + OY, Rt = X2 + OX, B = Y2 + OY;
    // An iconified window keeps its title strip and the border below it.
    const double StripBottom = T - TH - BorderPx / H;

    bool bClipped = false;
    if (!bIconified) {
        bClipped = R && R->PushScissor(float(L - BX), float(T + BY), float(Rt + BX), float(B - BY));
        DrawModernRect(L, T, Rt, B, pColor);
    } else {
        bClipped = R && R->PushScissor(float(L - BX), float(T + BY), float(Rt + BX), float(T - TH - 2.0 * BorderPx / H));
        DrawModernRect(L, T, Rt, T - TH, pColor);
    }

    if (bHasTitleBar) {
        DrawModernRect(L + BX, T - BY, Rt - BX, T - BY - TH, pTitleBarColor);
        DrawTitleText(*this, OX, OY);
        DrawTitleControls(*this, OX, OY);
    }
    if (!bIconified)
        RenderStatusBar(OX, OY);
    if (bClipped)
        R->PopScissor();

    if (bShowBorder)
        DrawModernOutline(L, T, Rt, bIconified ? StripBottom : B, bHasFocus ? pBorderColorFocussed : pBorderColor,
                          BorderPx);

    if (!bIconified) {
        if (R)
            R->flushFrame();
        RenderBeforeChildWindows(OX, OY);
        RenderChildWindows(OX, OY);
    }
    if (bDebugOverlay)
        DrawDebugOutline(*this, OX, OY);
    if (bGroup)
        R->endFrame();
}

// ----
// [Widgets]
// ----

void GLWindow::RenderChildWindows(double DeltaX, double DeltaY)
{
    Rend* R = Renderer();
    // Visible widgets with a non-empty rectangle, in key order.
    auto ForEachDrawn = [this](const std::function<void(GLChildWindow&, double, double, double, double)>& Fn) {
        for (auto& [Key, Child] : GLChildWindowMap) {
            if (!Child || !Child->bVisible)
                continue;
            double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
            GetChildRectScaling(Child.get(), CX1, CY1, CX2, CY2);
            if (CX1 < CX2 && CY1 > CY2)
                Fn(*Child, CX1, CY1, CX2, CY2);
        }
    };
    ForEachDrawn([&](GLChildWindow& Child, double CX1, double CY1, double CX2, double CY2) {
        const bool bClipped =
            R && R->PushScissor(float(X1 + DeltaX), float(Y1 + DeltaY), float(X2 + DeltaX), float(Y2 + DeltaY));
        if (R)
            R->flushFrame();
        Child.Render(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
        // The window's debug overlay shows every widget's; the widget's own flag is lent
        // for the call only.
        const bool bLend = bDebugOverlay && !Child.bDebugOverlay;
        if (bLend)
            Child.bDebugOverlay = true;
        Child.RenderDebugOverlay(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
        if (bLend)
            Child.bDebugOverlay = false;
        if (bClipped)
            R->PopScissor();
    });
    if (R)
        R->flushFrame();
    // Unclipped, after all widgets: one widget's popup lies above every other widget.
    ForEachDrawn([&](GLChildWindow& Child, double CX1, double CY1, double CX2, double CY2) {
        Child.RenderOverlay(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
    });
}

// ----
// [Status bar]
// ----

void GLWindow::RenderStatusBar(double DeltaX, double DeltaY) const
{
    double L = 0.0, T = 0.0, Rt = 0.0, B = 0.0;
    if (!GetStatusBarRect(L, T, Rt, B))
        return;
    L += DeltaX, Rt += DeltaX, T += DeltaY, B += DeltaY;
    DrawModernRect(L, T, Rt, B, pStatusBarColor);
    DrawModernOutline(L, T, Rt, B, bHasFocus ? pBorderColorFocussed : pStatusBarBorderColor,
                      GetScaledStatusBarBorderWidthPx());

    TTF* Font = TextRenderer();
    double TL = 0.0, TT = 0.0, TR = 0.0, TB = 0.0;
    if (!Font || !GetStatusBarTextRect(TL, TT, TR, TB))
        return;
    TL += DeltaX, TR += DeltaX, TT += DeltaY, TB += DeltaY;
    Rend* R = Renderer();
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const int Size = GetStatusBarFontPx();
    // Half the exact NDC length of the padding.
    const double Pad = GetScaledStatusBarPaddingPx() / W;
    const GLColor& TextColour = pStatusBarTextColor ? *pStatusBarTextColor : kWhite;
    constexpr float kZ = 0.04f;
    // Lines are centred in the part of the bar clear of the borders.
    const double CY = 0.5 * (TT + TB);
    const double CellWPx = std::max(1, Font->GetCellWidth(Size));
    const double LineStep = 2.0 / H * std::max(1, Font->GetCellHeight(Size)) * 1.15;

    if (!StatusBarFields.empty()) {
        // Left (and anything not right or centre), centre, right; each by Order, then Key.
        std::vector<const StatusBarField*> Groups[3];
        for (const auto& [Key, Field] : StatusBarFields) {
            if (!Field.bVisible || Field.Text.empty())
                continue;
            const int Group = Field.Align == StatusBarAlignRight ? 2 : (Field.Align == StatusBarAlignCenter ? 1 : 0);
            Groups[Group].push_back(&Field);
        }
        const double CellW = 2.0 / W * CellWPx;
        const double Left = TL + Pad, Right = TR - Pad;
        std::vector<std::string> Texts[3];
        int Needs[3] = {};
        for (int Group = 0; Group < 3; ++Group) {
            std::vector<const StatusBarField*>& Fields = Groups[Group];
            std::stable_sort(Fields.begin(), Fields.end(), [](const StatusBarField* A, const StatusBarField* B) {
                return A->Order != B->Order ? A->Order < B->Order : A->Key < B->Key;
            });
            for (const StatusBarField* Field : Fields)
                Texts[Group].push_back(Field->Text);
            Needs[Group] = WidestStatusLine(GLWindowTextFit::JoinStatusGroup(Texts[Group], kUncut));
        }
        StatusRegion Regions[3];
        PlanStatusRegions(Needs, Left, Right, Pad, CellW, Regions);
        // A group with less room than the four cells a cut line keeps is left out.
        std::string Shown[3];
        for (int Group = 0; Group < 3; ++Group)
            if (Needs[Group] > 0 && Regions[Group].TextWidth >= (std::min(Needs[Group], 4) - 1e-3) * CellW)
                Shown[Group] = GLWindowTextFit::JoinStatusGroup(
                    Texts[Group], GLWindowTextFit::StatusLineMaxCells(Regions[Group].TextWidth, CellW));
        for (int Group = 0; Group < 3; ++Group) {
            const StatusRegion& Area = Regions[Group];
            if (Shown[Group].empty() || !R->PushScissor(float(Area.X1), float(TT), float(Area.X2), float(TB)))
                continue;
            const std::vector<std::string> Lines = SplitWindowStatusLines(Shown[Group]);
            const double N = double(Lines.size());
            for (size_t Index = 0; Index < Lines.size(); ++Index) {
                const float Y = float(CY + ((N - 1.0) / 2.0 - double(Index)) * LineStep);
                const char* Line = Lines[Index].c_str();
                if (Group == 0)
                    Font->Text3DL(Line, float(Area.X1), Y, kZ, Size, TextColour);
                else if (Group == 1)
                    Font->Text3DC(Line, float(0.5 * (Area.X1 + Area.X2)), Y, kZ, Size, TextColour);
                else
                    Font->Text3DR(Line, float(Area.X2 - Pad), Y, kZ, Size, TextColour);
            }
            R->PopScissor();
        }
        return;
    }

    if (sStatusBarText.empty() || !R->PushScissor(float(TL), float(TT), float(TR), float(TB)))
        return;
    const float X = float(TL + Pad);
    static const std::string kRec = "REC";
    const std::string& Text = sStatusBarText;
    if (Text.size() > 2 && Text.compare(Text.size() - kRec.size(), kRec.size(), kRec) == 0) {
        const std::string Before = Text.substr(0, Text.size() - kRec.size());
        if (!Before.empty())
            Font->Text3DL(Before.c_str(), X, float(CY), kZ, Size, TextColour);
        // After the cells the words take; blinks every 24 frames.
        const double RecX = X + CellWPx * 2.0 * GLUtf8::DisplayWidth(Before) / W;
        const GLColor Marker = (R->Frame / 24) % 2 == 1 ? GLColor(0.02f, 0.02f, 0.02f, 1.0f)
                                                         : GLColor(1.0f, 0.14f, 0.14f, 1.0f);
        Font->Text3DL(kRec.c_str(), float(RecX), float(CY), kZ, Size, Marker);
    } else {
        // A line too long for the bar is cut with a mark, as the fields' groups are above.
        const int MaxCells = GLWindowTextFit::StatusLineMaxCells((TR - Pad) - (TL + Pad), 2.0 / W * CellWPx);
        const std::vector<std::string> Lines = SplitWindowStatusLines(GLWindowTextFit::JoinStatusGroup({Text}, MaxCells));
        const double N = double(Lines.size());
        for (size_t Index = 0; Index < Lines.size(); ++Index)
            Font->Text3DL(Lines[Index].c_str(), X, float(CY + ((N - 1.0) / 2.0 - double(Index)) * LineStep), kZ, Size,
                          TextColour);
    }
    R->PopScissor();
}

void GLWindow::FitStatusBarParts(const std::vector<std::string>& Parts, const std::vector<size_t>& KeepOrder)
{
    for (const char* Key : {"__legacy_left", "__legacy_center", "__legacy_right", "__fit_left", "__fit_right"})
        ClearStatusBarField(Key);
    if (Parts.empty())
        return;
    int Cells = kUncut;
    double Span = 0.0, Pad = 0.0, CellW = 1.0;
    if (StatusLineMetrics(*this, Span, Pad, CellW)) {
        // What RenderStatusBar gives a left and a right group together (the padded span less
        // the right group's padding and a cell between the two), less two cells more: the
        // sides keep a separator's width apart, so that they do not read as one line.
        const double Room = Span - Pad - 3.0 * CellW;
        Cells = int(std::floor(std::max(Room, 0.0) / CellW + 1e-6));
    }
    // The left part is taken first unless KeepOrder names it later; until it is taken, four
    // of its cells stay free so that it is still seen.
    std::vector<size_t> Order = KeepOrder;
    if (std::find(Order.begin(), Order.end(), size_t(0)) == Order.end())
        Order.insert(Order.begin(), 0);
    const int LeftNeed = GLUtf8::DisplayWidth(Parts[0]);
    std::vector<bool> Kept(Parts.size(), false);
    int Used = 0, LeftShown = -1;
    bool bAny = false;
    for (size_t Index : Order) {
        if (Index >= Parts.size() || Kept[Index])
            continue;
        if (Index == 0) {
            LeftShown = std::min(LeftNeed, std::max(Cells - Used, 4));
            Used += LeftShown;
            Kept[0] = true;
            continue;
        }
        if (Parts[Index].empty())
            continue;
        const int Need = GLUtf8::DisplayWidth(Parts[Index]) + (bAny ? 3 : 0);
        const int Held = LeftShown < 0 ? std::min(LeftNeed, 4) : 0;
        if (Used + Need + Held > Cells)
            continue;
        Kept[Index] = true;
        Used += Need;
        bAny = true;
    }
    std::string Right;
    for (size_t Index = 1; Index < Parts.size(); ++Index)
        if (Kept[Index])
            Right += (Right.empty() ? "" : " | ") + Parts[Index];
    // Cut in its middle: a path there keeps its start and its file name.
    const std::string Left = LeftShown < LeftNeed ? GLUtf8::ElideMiddle(Parts[0], LeftShown) : Parts[0];
    SetStatusBarField("__fit_left", Left, StatusBarAlignLeft, 0);
    SetStatusBarField("__fit_right", Right, StatusBarAlignRight, 0);
}

void GLWindow::WrapStatusBarText()
{
    for (const char* Key : {"__legacy_left", "__legacy_center", "__legacy_right", "__wrap_left"})
        ClearStatusBarField(Key);
    StatusBarTextLines = 1;
    if (sStatusBarText.empty() || sStatusBarText.find('\n') != std::string::npos)
        return;
    int Cells = kUncut;
    double Span = 0.0, Pad = 0.0, CellW = 1.0;
    // What RenderStatusBar gives a left group alone: the padded span less its padding.
    if (StatusLineMetrics(*this, Span, Pad, CellW))
        Cells = int(std::floor(std::max(Span - Pad, 0.0) / CellW + 1e-6));
    const std::vector<std::string> Lines =
        GLWindowTextFit::WrapStatusLine(sStatusBarText, Cells, GLWindowTextFit::kMaxStatusLines);
    std::string Joined;
    for (const std::string& Line : Lines)
        Joined += (Joined.empty() ? "" : "\n") + Line;
    SetStatusBarField("__wrap_left", Joined, StatusBarAlignLeft, 0);
    StatusBarTextLines = int(Lines.size());
}
