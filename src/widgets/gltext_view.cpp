// Drawing of GLText: background, then inside a stencil clip the selection cells, one atlas
// glyph quad per visible cell (empty cells as spaces, so the whole grid is drawn every frame)
// and the 2-pixel cursor; then the border. No blinking. Drawn straight on the renderer,
// inside whatever group the host has open.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/glyph_uv_cache.h"
#include "text/ttf.h"
#include "widgets/gltext.h"
#include "widgets/glwidget_draw.h"

// Each frame passes through both Render methods: the short one brings the widget's state up to
// date and finds its rectangle, the long one stores that rectangle and draws. A finished paste and
// the scroll bar position are applied before any drawing, so the frame already shows their effect.
// Nothing is drawn if the widget cannot be placed in the host window. All cell positions derive
// from the shifted top left corner and the effective cell size, with ScrollRow choosing which
// wrapped row comes first.
void GLText::Render(double DeltaX, double DeltaY)
{
    ApplyClipboardRequest();
    // A paste in flight lands on a later frame, which nothing else would ask for.
    if (ClipboardRequest.Running() && p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
    FollowScrollBar();
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLText::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                    double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    // Y grows upwards, so a drawable rectangle has OffsetY1 greater than OffsetY2. The rectangle
    // is stored before this test and is therefore updated for a hidden widget too.
    if (!bVisible || OffsetX1 >= OffsetX2 || OffsetY2 >= OffsetY1)
        return;
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !pBackgroundColor)
        return;
    // The deltas move only the drawing; LX1 to LY2 keep the unshifted rectangle.
    const double Left = LX1 + DeltaX, Right = LX2 + DeltaX, Top = LY1 + DeltaY, Bottom = LY2 + DeltaY;
    R->drawRect(float(Left), float(Top), float(Right), float(Bottom), *pBackgroundColor);
    TTF* Font = R->pTTF;
    if (!Font)
        return;

    const int rows = std::max(NumRows, 1);
    const int cols = std::max(NumCols, 1);
    const double ch = EffectiveCellHeight();
    const double cw = EffectiveCellWidth();
    double ScreenW = 1.0, ScreenH = 1.0;
    // The screen is 2 units high in widget coordinates, hence the factor 0.5 below: a cell height
    // of 0.05 on 1080 pixels gives 27 pixels.
    GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
    // std::lround rounds half away from zero.
    const int PixelHeight = std::max(8, static_cast<int>(std::lround(ScreenH * ch * 0.5)));
    const unsigned Atlas = Font->GetAtlasTexture(PixelHeight);
    if (Atlas == 0)
        return;

    {
        // Both guards last until the end of this block. The border is drawn after it, so the clip
        // does not cut off the part of its width that lies outside the rectangle.
        const GLWidgetDraw::DepthTestOff NoDepth;
        const GLWidgetDraw::StencilClip Clip(Left, Top, Right, Bottom);
        const auto CellX = [&](int vc) { return float(Left + vc * cw); };
        const auto CellY = [&](int vr) { return float(Top - vr * ch); };

        if (bEditable && bHasSelection && pSelectionColor) {
            size_t a = SelectionAnchor, b = SelectionEnd;
            NormalizeSelection(a, b);
            // The range is half open and is cut to the present text: 2 to 5 highlights bytes 2, 3
            // and 4.
            a = std::min(a, Text.size());
            b = std::min(b, Text.size());
            for (int vr = 0; a < b && vr < rows && ScrollRow + vr < WrappedRowCount; ++vr)
                for (int vc = 0; vc < cols; ++vc) {
                    const int t = CellIndex(ScrollRow + vr, vc);
                    if (t >= 0 && a <= static_cast<size_t>(t) && static_cast<size_t>(t) < b)
                        R->drawRect(CellX(vc), CellY(vr), CellX(vc + 1), CellY(vr + 1), *pSelectionColor);
                }
        }

        if (pTextColor) {
            GlyphUVCache Cells(*Font, PixelHeight);
            for (int vr = 0; vr < rows; ++vr) {
                const int w = ScrollRow + vr;
                for (int vc = 0; vc < cols; ++vc) {
                    // The cast keeps bytes from 128 up positive where char is signed. Rows past
                    // the last wrapped one never reach CellChar.
                    const auto Byte = static_cast<unsigned char>(w < WrappedRowCount ? CellChar(w, vc) : ' ');
                    const float* G = Cells.Get(Byte);
                    R->drawTexturedQuad(Atlas, CellX(vc), CellY(vr), CellX(vc + 1), CellY(vr + 1), G[0], G[1], G[2],
                                        G[3], *pTextColor, 0.0f, false);
                }
            }
        }

        if (bEditable && bHasFocus && pCursorColor) {
            int Row = 0, Col = 0;
            GetCellAtCursor(Row, Col);
            // With ScrollRow 10 and 5 rows, a cursor in row 12 is drawn in visible row 2, and one
            // in row 15 is left out.
            const int vr = Row - ScrollRow;
            if (vr >= 0 && vr < rows)
                R->drawLine(CellX(Col), CellY(vr), CellX(Col), CellY(vr + 1), *pCursorColor, 2.0f);
        }
    }

    if (bHasBorder && (bHasFocus || pBorderColor)) {
        // The focus colour comes from the theme, so pBorderColor may be null while the widget has
        // focus.
        const GLColor& Edge = bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor;
        R->drawPolyline({float(Left), float(Top), float(Right), float(Top), float(Right), float(Bottom), float(Left),
                         float(Bottom)},
                        Edge, float(BorderWidth), true);
    }
    SyncScrollbars();
}
