#pragma once
// Where a dropdown's popup lies: directly below its header (or directly above it), one
// row height (the header's, or its text's where that is taller) per shown row. Rectangles are NDC, left, top, right, bottom, without any
// offset.

#include <algorithm>

namespace GLDropdownGeometry {

// Rows shown: MaxVisibleItems limited to Count, at least 1.
inline int ShownRows(int MaxVisibleItems, int Count)
{
    return std::max(1, std::min(MaxVisibleItems, Count));
}

// Height of one row: the header's, at least 1e-9.
inline double RowHeight(double HeaderTop, double HeaderBottom)
{
    return std::max(HeaderTop - HeaderBottom, 1e-9);
}

// RowH: one row's height, the header's (RowHeight) unless its text is taller.
inline void PopupRect(double LX1, double LY1, double LX2, double LY2, int Rows, bool bAbove, double RowH, double& PX1,
                      double& PY1, double& PX2, double& PY2)
{
    double H = std::max(RowH, 1e-9);
    if (Rows > 1)
        H *= Rows;
    PX1 = LX1;
    PX2 = LX2;
    if (bAbove) {
        PY1 = LY1 + H;
        PY2 = LY1;
    } else {
        PY1 = LY2;
        PY2 = LY2 - H;
    }
}

// Where a popup of Rows rows fits between RoomTop and RoomBottom (the host window): on the
// side asked for when all rows fit there, else on the other side when they fit there, else
// on the side with more room, with as many rows as it holds (at least one; the rest scroll).
struct Placement
{
    int Rows = 1;
    bool bAbove = false;
};
inline Placement FitPopup(double HeaderTop, double HeaderBottom, double RowH, int Rows, bool bAbove, double RoomTop,
                          double RoomBottom)
{
    const double H = std::max(RowH, 1e-9);
    const int Below = int((HeaderBottom - RoomBottom) / H + 1e-6);
    const int Above = int((RoomTop - HeaderTop) / H + 1e-6);
    const int Asked = bAbove ? Above : Below, Other = bAbove ? Below : Above;
    if (Asked >= Rows)
        return {Rows, bAbove};
    if (Other >= Rows)
        return {Rows, !bAbove};
    if (Other > Asked)
        return {std::max(1, Other), !bAbove};
    return {std::max(1, Asked), bAbove};
}

} // namespace GLDropdownGeometry
