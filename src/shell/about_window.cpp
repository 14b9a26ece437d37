/*
 * Draws a fixed block of text under two status-bar fields. Init sets colours and fields once the
 * base window is up; RenderBeforeChildWindows then lays the lines out anew on each call, in screen
 * coordinates that span 2.0 across each axis with y growing upward.
 */
#include "shell/about_window.h"

#include <algorithm>
#include <iterator>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"

namespace {

constexpr const char* kBody[] = {
    "Tarvik",
    "A desktop environment drawn with OpenGL.",
    "",
    "Open windows from the top panel.",
    "Drag a window by its title bar to move it.",
    "Where windows stand is saved on exit.",
};

constexpr int kBodyFontPx = 16;
constexpr double kBodyPaddingPx = 14.0;

} // namespace

bool AboutWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.13f, 0.15f, 0.19f, 1.0f);
    *pTitleBarColor = GLColor(0.20f, 0.36f, 0.62f, 1.0f);
    *pTitleBarTextColor = GLColor(0.96f, 0.97f, 1.0f, 1.0f);
    bHasStatusBar = true;
    SetStatusBarField("state", "Ready", StatusBarAlignLeft, 0);
    SetStatusBarField("hint", "More windows: top panel", StatusBarAlignRight, 0);
    return true;
}

void AboutWindow::RenderBeforeChildWindows(double DeltaX, double DeltaY)
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !R->pTTF || !p->pCoreSDL)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
    GetChildContentRect(Left, Top, Right, Bottom);
    Left += DeltaX, Right += DeltaX, Top += DeltaY, Bottom += DeltaY;
    // Y grows upward, so a usable area has Top above Bottom; an empty or inverted one draws
    // nothing.
    if (Right <= Left || Top <= Bottom)
        return;

    const int FontPx = GLTheme::ScaleTextPx(kBodyFontPx, 8, 256);
    // Pixels become screen units through 2.0 / H: with H = 1000 and a 20 px cell, a step is 0.002
    // * 20 * 1.3 = 0.052, or 26 px.
    const double LineStep = 2.0 / H * R->pTTF->GetCellHeight(FontPx) * 1.3;
    const double PadX = 2.0 / W * GLTheme::ScalePx(kBodyPaddingPx, 4, 64);
    const double PadY = 2.0 / H * GLTheme::ScalePx(kBodyPaddingPx, 4, 64);
    const GLColor Heading(0.55f, 0.75f, 1.0f, 1.0f);
    const GLColor Body(0.90f, 0.92f, 0.96f, 1.0f);

    if (!R->beginFrame())
        return;
    const bool bClipped = R->PushScissor(float(Left), float(Top), float(Right), float(Bottom));
    double Y = Top - PadY - LineStep * 0.5;
    for (size_t Index = 0; Index < std::size(kBody); ++Index, Y -= LineStep) {
        // An empty entry still moves Y down one step, which leaves the blank line.
        if (kBody[Index][0] == '\0')
            continue;
        R->pTTF->Text3DL(kBody[Index], float(Left + PadX), float(Y), 0.0f, FontPx, Index == 0 ? Heading : Body);
    }
    // Popped only when the push succeeded, so the scissor stack stays balanced.
    if (bClipped)
        R->PopScissor();
    R->endFrame();
}
