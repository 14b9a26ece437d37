#pragma once
// The table input tests' set-up: a table of numbered cells laid out as DrawFourteen does
// (40-pixel header, 20-pixel rows, 14 whole rows, 500 pixels wide), scripted pointer frames
// sent straight to the table, the settable tick and held modifiers.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "table_access.h"
#include "table_fixture.h"

namespace table_test {

namespace keys = sdl_compat;

inline std::uint64_t gTicks = 1000;
inline std::uint64_t Ticks()
{
    return gTicks;
}

class TableInputTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        gTicks = 1000;
        sdl_compat::SetTickSource(Ticks);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
    }
    void TearDown() override
    {
        sdl_compat::SetTickSource(nullptr);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        TableFixture::TearDown();
    }
    // A focused table, drawn once; the host's child handles stay out of the way.
    GLTable* MakeLaidOut(int Rows, int Cols)
    {
        GLTable* T = Make(Rows, Cols);
        T->bResizable = T->bDraggable = false;
        T->bHasFocus = true;
        DrawFourteen(*T);
        return T;
    }
    // One pointer frame at an NDC point, handled by the table alone.
    void Step(GLTable& T, double X, double Y, bool bDown)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        PointerFrame(PX, PY, bDown);
        T.MouseProcessing();
    }
    // A frame up, a frame down and a frame up at the point.
    void Press(GLTable& T, double X, double Y)
    {
        Step(T, X, Y, false);
        Step(T, X, Y, true);
        Step(T, X, Y, false);
    }
    static void CellCentre(const GLTable& T, int Row, int Col, double& X, double& Y)
    {
        double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
        EXPECT_TRUE(T.GetCellRect(Row, Col, X1, Top, X2, Bottom)) << Row << "," << Col;
        X = 0.5 * (X1 + X2);
        Y = 0.5 * (Top + Bottom);
    }
    void PressCell(GLTable& T, int Row, int Col)
    {
        double X = 0, Y = 0;
        CellCentre(T, Row, Col, X, Y);
        Press(T, X, Y);
    }
    static double DividerX(const GLTable& T, int D)
    {
        std::vector<double> E;
        T.BuildColumnEdges(E, nullptr);
        return E[size_t(D)];
    }
    static double HeaderY(const GLTable& T) { return T.LY1 - 0.5 * T.HeaderHeight(); }
    static bool Key(GLTable& T, keys::SDL_Keycode K, bool Shift = false, bool Control = false)
    {
        return T.HandleGlobalKey(int(K), Shift, Control, false);
    }
    static std::vector<int> Selection(const GLTable& T)
    {
        return {T.SelStartRow, T.SelStartCol, T.SelEndRow, T.SelEndCol, T.ActiveRow, T.ActiveCol};
    }
};

} // namespace table_test
