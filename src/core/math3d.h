#pragma once
// The 3D object model's plain types. Header-only so that any library can build on them.

struct Vec3D
{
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
