#pragma once
// GLGeometry: the toolkit's rectangle in NDC (y up) and its two tests.

namespace GLGeometry {

struct Rect
{
    double X1 = 0.0;
    double YTop = 0.0;
    double X2 = 0.0;
    double YBottom = 0.0;
};

// Strictly positive width and height.
inline bool IsValidRect(double X1, double YTop, double X2, double YBottom)
{
    return X2 > X1 && YTop > YBottom;
}

inline bool IsValidRect(const Rect& R)
{
    return IsValidRect(R.X1, R.YTop, R.X2, R.YBottom);
}

// Edges are inside.
inline bool PointInRect(double X, double Y, const Rect& R)
{
    return R.X1 <= X && X <= R.X2 && R.YBottom <= Y && Y <= R.YTop;
}

} // namespace GLGeometry
