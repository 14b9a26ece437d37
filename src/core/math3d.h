#pragma once
// The 3D object model's plain types. Header-only so that any library can build on them.

struct Point2I
{
    int X = 0, Y = 0;
};

struct Point2D
{
    double X = 0.0, Y = 0.0;
};

// A constructor rather than parenthesised aggregate initialisation, which not every compiler
// the tree builds with has.
struct Vec3D
{
    constexpr Vec3D() = default;
    constexpr Vec3D(double X_, double Y_, double Z_) : X(X_), Y(Y_), Z(Z_) {}

    double X = 0.0, Y = 0.0, Z = 0.0;
};

struct Point3D
{
    double X = 0.0, Y = 0.0, Z = 0.0;
};

// Orientation; the default is the identity.
struct Quat
{
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

// Base of placeable 3D objects. No virtual operations: derived classes hide Render3D.
class Entity3D
{
public:
    void Render3D() {}

    bool bActive3D = true;
    bool bRender3D = true;
    Point3D Pos3D;
    Quat Ori3D;
    Vec3D Vel3D, Acc3D;
    Vec3D Right, Up, Forward;
};

// Base of placeable flat objects, the 2D counterpart of Entity3D.
class Entity2D
{
public:
    bool bActive2D = true;
    bool bRender2D = false;
    Point2D Pos2D;
};

// A grid of equal cells: Grid_X x Grid_Y cells of Cell_X x Cell_Y pixels.
class Grid2I
{
public:
    // The grid's size in pixels from its cells.
    void CalcSize()
    {
        Size_X = Grid_X * Cell_X;
        Size_Y = Grid_Y * Cell_Y;
    }

    int Grid_X = 0, Grid_Y = 0;
    int Cell_X = 0, Cell_Y = 0;
    int Size_X = 0, Size_Y = 0;
};
