#pragma once
// Metrics of DIVazaduvudListView shared by its three source files. Every helper turns
// negative, zero or not-finite fields into the nearest sane value, so geometry never divides
// by zero or converts NaN to an integer.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commander/divazaduvudlistview.h"
#include "core/core.h"
#include "core/rend.h"
#include "text/ttf.h"
#include "text/gltheme.h"

namespace divazaduvudlistview_internal {

// Lo for NaN; otherwise V clamped to Lo..Hi.
inline double SafeClamp(double V, double Lo, double Hi)
{
    if (!(V >= Lo))
        return Lo;
    return V > Hi ? Hi : V;
}

inline double FiniteOr(double V, double Fallback)
{
    return std::isfinite(V) ? V : Fallback;
}

// floor(V) as an int, 0 for NaN, bounded so that sums and products of a few stay in range.
inline int FloorToInt(double V)
{
    if (!(V == V))
        return 0;
    return static_cast<int>(std::floor(SafeClamp(V, -1e9, 1e9)));
}

inline bool HasScreen()
{
    return p && p->pCoreSDL;
}

// Screen size in pixels, at least 1 each.
inline double ScreenW()
{
    return HasScreen() ? std::max(1, p->pCoreSDL->Width) : 1.0;
}

inline double ScreenH()
{
    return HasScreen() ? std::max(1, p->pCoreSDL->Height) : 1.0;
}

inline bool HasRect(const DIVazaduvudListView& L)
{
    return L.LX2 > L.LX1 && L.LY1 > L.LY2;
}

// |LY1 - LY2| in pixels; 0 when not finite.
inline double ViewHeightPx(const DIVazaduvudListView& L)
{
    return std::max(0.0, FiniteOr(std::fabs(L.LY1 - L.LY2) * ScreenH() / 2.0, 0.0));
}

inline double HeaderPx(const DIVazaduvudListView& L)
{
    return L.bShowHeader ? GLTheme::ScalePx(FiniteOr(L.HeaderHeightPx, 0.0), 0.0, 72.0) : 0.0;
}

inline double HeaderN(const DIVazaduvudListView& L)
{
    return 2.0 * HeaderPx(L) / ScreenH();
}

// Row pitch used to count rows: the configured height; with wide characters in the names,
// at least the text's cell with a pixel above and below, so that their glyphs (taller than
// the font's own) in neighbouring rows never meet.
inline double RowPx(const DIVazaduvudListView& L)
{
    const double Configured = std::max(GLTheme::ScalePx(FiniteOr(L.RowHeightPx, 0.0), 16.0, 72.0), 12.0);
    // A size that follows the row (FontPx 0) fits it by its making.
    TTF* Font = L.bRowsHaveWideGlyphs && L.FontPx > 0 && p && p->pRend ? p->pRend->pTTF : nullptr;
    return Font ? std::max(Configured, Font->GetCellHeight(L.ResolvedFontPx()) + 2.0) : Configured;
}

// The free strip under each row background, in NDC.
inline double RowGapN(const DIVazaduvudListView& L)
{
    return 2.0 * FiniteOr(L.RowGapPx, 0.0) / ScreenH();
}

// Details rows share the body evenly.
inline double RowN(const DIVazaduvudListView& L)
{
    return std::max((L.LY1 - HeaderN(L) - L.LY2) / L.VisibleRows(), 1e-9);
}

inline double ThumbnailPadPx(const DIVazaduvudListView& L)
{
    return SafeClamp(L.ThumbnailPaddingPx, 1.0, 3.0);
}

inline double ThumbnailGapPxEff(const DIVazaduvudListView& L)
{
    return SafeClamp(L.ThumbnailGapPx, 2.0, 4.0);
}

inline double ThumbnailLabelBandPx(const DIVazaduvudListView& L)
{
    return SafeClamp(L.ThumbnailLabelHeightPx, 20.0, 34.0);
}

inline double ThumbnailImageWidthPx(const DIVazaduvudListView& L)
{
    return SafeClamp(L.ThumbnailSizePx, 72.0, 768.0);
}

inline double ThumbnailImageHeightPx(const DIVazaduvudListView& L)
{
    return SafeClamp(0.75 * ThumbnailImageWidthPx(L), 54.0, 576.0);
}

inline double ThumbnailCellWidthPx(const DIVazaduvudListView& L)
{
    return std::max(92.0, ThumbnailImageWidthPx(L) + 2.0 * ThumbnailPadPx(L));
}

inline double ThumbnailCellHeightPx(const DIVazaduvudListView& L)
{
    return std::max(96.0, ThumbnailLabelBandPx(L) + ThumbnailImageHeightPx(L) + 2.0 * ThumbnailPadPx(L));
}

inline double ThumbnailStrideYPx(const DIVazaduvudListView& L)
{
    return ThumbnailCellHeightPx(L) + ThumbnailGapPxEff(L);
}

inline int ThumbnailColumns(const DIVazaduvudListView& L)
{
    return std::max(1, L.ThumbnailColumnsForWidth(std::fabs(L.LX2 - L.LX1)));
}

// Grid rows of the thumbnails, at least 1 (also for an empty list).
inline int ThumbnailGridRows(const DIVazaduvudListView& L)
{
    const long long Count = static_cast<long long>(L.Rows.size());
    const long long Columns = ThumbnailColumns(L);
    return static_cast<int>(std::max(1LL, (Count + Columns - 1) / Columns));
}

// Height of the whole grid in pixels.
inline double ThumbnailContentPx(const DIVazaduvudListView& L)
{
    const double Rows = ThumbnailGridRows(L);
    return Rows * ThumbnailCellHeightPx(L) + (Rows - 1.0) * ThumbnailGapPxEff(L);
}

// A header label with its sort arrow: " ^" ascending, " v" descending.
inline std::string HeaderLabel(const DIVazaduvudListView& L, int Column)
{
    std::string Label = L.ColumnHeaders[static_cast<size_t>(std::clamp(Column, 0, 4))];
    if (Column == L.SortColumn)
        Label += L.bSortDescending ? " v" : " ^";
    return Label;
}

// Display columns of text a column ColumnPx pixels wide holds, with PaddingPx on each side
// and CellWidth pixels per column (_view.cpp).
int ColumnTextChars(double ColumnPx, double PaddingPx, int CellWidth);

// The names in sight of one column (or the thumbnail labels) cut to Chars cells together:
// each cut loses its middle to one "...", in one place, and shows as much of its name as any
// other row cut so; where names would read alike, the part where they differ is kept through
// one end of the cut, or between two marks only where neither end reaches it
// (GLUtf8::CutMarks::Fewest).
std::vector<std::string> ElideNamesApart(const std::vector<std::string>& Names, int Chars);

} // namespace divazaduvudlistview_internal
