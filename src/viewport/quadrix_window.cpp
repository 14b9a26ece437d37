#include "viewport/quadrix_window.h"

#include <chrono>
#include <utility>

#include <GL/gl.h>

#include "core/core.h"
#include "core/raw_gl_scope.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "viewport/quadrix.h"

using namespace sdl_compat;

bool QuadrixWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle("Quadrix");
    MinWidthPx = 320.0;
    MinHeightPx = 240.0;
    // The still grid (16 x 16 cells of 16 x 32 px) whole below the title bar, with the
    // margins and the frame; the desktop holds it to the screen.
    DefaultWidthPx = 16 * 16 + 2 * 6 + 2 * BorderWidth + 40.0;
    DefaultHeightPx = 16 * 32 + 3 + 2 * BorderWidth + 40.0;
    // A dark ground under the white glyphs, as the other tool windows have.
    for (auto [Colour, Value] : {std::pair{pColor, GLColor(0.035f, 0.055f, 0.09f, 1.0f)},
                                 {pBorderColor, GLColor(0.3f, 0.46f, 0.68f, 1.0f)},
                                 {pTitleBarColor, GLColor(0.08f, 0.16f, 0.28f, 1.0f)},
                                 {pTitleBarTextColor, GLColor(0.92f, 0.96f, 1.0f, 1.0f)}})
        if (Colour)
            *Colour = Value;
    Rend* R = p ? p->pRend : nullptr;
    if (R && !R->pQuadrix) {
        pOwned = new Quadrix();
        pOwned->Init();
        // The text saved last, so that Ctrl+S after a restart keeps it.
        pOwned->Load();
        R->pQuadrix = pOwned;
    }
    return true;
}

void QuadrixWindow::Destroy()
{
    if (pOwned) {
        if (Rend* R = p ? p->pRend : nullptr; R && R->pQuadrix == pOwned)
            R->pQuadrix = nullptr;
        delete pOwned;
        pOwned = nullptr;
    }
    GLWindow::Destroy();
}

Quadrix* QuadrixWindow::Grid() const
{
    return p && p->pRend ? p->pRend->pQuadrix : nullptr;
}

void QuadrixWindow::RenderBeforeChildWindows(double DeltaX, double DeltaY)
{
    Quadrix* Q = Grid();
    if (!Q || !p->pCoreSDL)
        return;
    double CX1 = 0, CY1 = 0, CX2 = 0, CY2 = 0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    CX1 += DeltaX, CX2 += DeltaX, CY1 += DeltaY, CY2 += DeltaY;
    const double W = p->pCoreSDL->Width, H = p->pCoreSDL->Height;
    // A margin inside the content: the first column's glyphs start at their cell's left edge,
    // which the window's border would otherwise cut.
    constexpr int kMarginPx = 6;
    const int Left = int((CX1 + 1.0) * 0.5 * W) + kMarginPx, Right = int((CX2 + 1.0) * 0.5 * W) - kMarginPx;
    const int Top = int((CY1 + 1.0) * 0.5 * H) - kMarginPx / 2, Bottom = int((CY2 + 1.0) * 0.5 * H);
    const int Width = Right - Left, Height = Top - Bottom;
    if (Width < 1 || Height < 1)
        return;

    const RawGLScope Scope;
    GLint Viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, Viewport);
    const GLboolean bScissor = glIsEnabled(GL_SCISSOR_TEST), bBlend = glIsEnabled(GL_BLEND);
    const GLboolean bDepth = glIsEnabled(GL_DEPTH_TEST);
    GLint Box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, Box);
    glViewport(Left, Bottom, Width, Height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(Left, Bottom, Width, Height);
    // The atlas is white with the coverage in alpha.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    Q->ViewWidthPx = Width;
    Q->ViewHeightPx = Height;
    Q->Render2D();
    // The blink turns without input: the frame at its next edge is asked for while this one
    // is drawn, and the loop sleeps until then.
    if (const double Due = Q->SecondsUntilBlinkTurn(); Due >= 0.0 && p->pRend)
        p->pRend->invalidateFullFrameAt(
            Rend::Clock::now() + std::chrono::duration_cast<Rend::Clock::duration>(std::chrono::duration<double>(Due)),
            RenderDamageReason::Cursor);
    glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
    glScissor(Box[0], Box[1], Box[2], Box[3]);
    if (!bScissor)
        glDisable(GL_SCISSOR_TEST);
    if (!bBlend)
        glDisable(GL_BLEND);
    if (bDepth)
        glEnable(GL_DEPTH_TEST);
}

bool QuadrixWindow::HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt)
{
    (void)Shift;
    Quadrix* Q = Grid();
    if (!Q || Alt)
        return false;
    const SDL_Keycode Key = static_cast<SDL_Keycode>(KeySym);
    if (Control) {
        if (Key != SDLK_S)
            return false;
        Q->Save();
        return true;
    }
    switch (Key) {
    case SDLK_LEFT: Q->CursorLeft(); break;
    case SDLK_RIGHT: Q->CursorRight(); break;
    case SDLK_UP: Q->CursorUp(); break;
    case SDLK_DOWN: Q->CursorDown(); break;
    case SDLK_HOME: Q->Home(); break;
    case SDLK_END: Q->End(); break;
    case SDLK_PAGEUP: Q->PageUp(); break;
    case SDLK_PAGEDOWN: Q->PageDown(); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: Q->Return(); break;
    case SDLK_BACKSPACE: Q->Backspace(); break;
    case SDLK_DELETE: Q->Delete(); break;
    default: return false;
    }
    return true;
}

bool QuadrixWindow::HandleTextInput(const char* Text)
{
    Quadrix* Q = Grid();
    if (!Q || !Text || !*Text)
        return false;
    // Printable ASCII only; other bytes of the text are not the grid's.
    for (const char* C = Text; *C; ++C)
        if (*C >= 32 && *C < 127)
            Q->AddCharacter(C);
    return true;
}
