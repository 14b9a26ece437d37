#pragma once
// SceneCamera: the projection and view of one 3D view for one frame, in plain maths (no GL).
//
// The camera rule, for every renderer of a 3D view:
// - A view builds its camera once per frame with SceneCamera (projection, view, pixel
//   rectangle) and hands the same two matrices to every renderer it draws with: the immediate
//   batches (SetProjection, SetView), the terrain, the mesh and OBJ renderers, the exhaust,
//   DebugDraw and the text grid. A model transform (a spin, a unit's pose) stays a model
//   matrix on the batch's stack; it never goes into the view.
// - Picking inverts exactly those matrices (RayThrough01), never a copy of the formulas.
// - No code reads or sets fixed-function matrix state; a core context has none.
//
// Maths in double, matrices handed out as 16 column-major floats (the OpenGL layout).
// Degenerate input never produces a non-finite matrix: the field of view is clamped to
// [1, 170] degrees, the aspect to at least 1e-9, near to at least 1e-4 and far above near.

#include "math/math3d.h"

// A world-space ray: Origin + s x Direction for s >= 0; Direction has unit length.
struct SceneRay
{
    Vec3D Origin;
    Vec3D Direction;
};

class SceneCamera
{
public:
    static constexpr double kMinFovYDeg = 1.0;
    static constexpr double kMaxFovYDeg = 170.0;
    static constexpr double kMinAspect = 1e-9;
    static constexpr double kMinNear = 1e-4;

    // ---- Building --------------------------------------------------------------------
    // The standard perspective of a vertical field of view in degrees (gluPerspective's).
    void SetPerspective(double FovYDeg, double Aspect, double Near, double Far);
    // V = T(PanX, PanY, -Distance) . Rx(PitchDeg) . Ry(YawDeg) . T(-Target): Rx turns y
    // towards z and Ry turns z towards x, the rotations about +X and +Y.
    void SetOrbitView(double PanX, double PanY, double Distance, double PitchDeg, double YawDeg,
                      const Vec3D& Target = Vec3D{});
    // The pixel rectangle the view draws into, in GL window coordinates (origin bottom-left).
    void SetViewport(int X, int Y, int Width, int Height);

    // ---- Matrices (column-major floats) --------------------------------------------------
    const float* Projection() const { return ProjectionF; }
    const float* View() const { return ViewF; }
    const float* ViewProjection() const { return ViewProjectionF; }
    const float* InverseViewProjection() const { return InverseViewProjectionF; }
    // The same in double, for callers that keep precision.
    const double* ProjectionD() const { return Proj; }
    const double* ViewD() const { return ViewM; }

    double FovYDeg() const { return Fov; }
    double Aspect() const { return AspectRatio; }
    double Near() const { return NearPlane; }
    double Far() const { return FarPlane; }
    int ViewportX() const { return VpX; }
    int ViewportY() const { return VpY; }
    int ViewportWidth() const { return VpW; }
    int ViewportHeight() const { return VpH; }

    // ---- Mapping -----------------------------------------------------------------------
    // Normalised device coordinates of a world point; false when it lies on or behind the
    // eye plane (w <= 0), where the result means nothing.
    bool WorldToNdc(const Vec3D& World, Vec3D& Ndc) const;
    // Pixel position in the viewport rectangle (GL window coordinates: x right, y up from the
    // rectangle's bottom-left corner plus its origin); Z is the window depth 0..1.
    bool WorldToPixel(const Vec3D& World, Vec3D& Pixel) const;
    // 01 coordinates of the rectangle (x right, y down from the top edge) of a pixel position.
    void PixelTo01(double PixelX, double PixelY, double& X01, double& Y01) const;
    // The ray from the eye through the point (X01, Y01) of the rectangle.
    SceneRay RayThrough01(double X01, double Y01) const;
    // Where the ray meets the plane y = Height; false when it runs parallel to the plane
    // (|Direction.Y| < 1e-6) or the plane lies behind the eye.
    static bool IntersectHeight(const SceneRay& Ray, double Height, Vec3D& Hit);

    // ---- Axes in world space (for camera-facing sprites and ribbons) ---------------------
    Vec3D Right() const;
    Vec3D Up() const;
    // The viewing direction.
    Vec3D Forward() const;
    Vec3D EyePosition() const;

private:
    void Refresh();

    double Fov = 45.0;
    double AspectRatio = 1.0;
    double NearPlane = 0.1;
    double FarPlane = 1000.0;
    int VpX = 0, VpY = 0, VpW = 1, VpH = 1;
    double Proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double ViewM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double InverseView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double VP[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double InverseVP[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float ProjectionF[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float ViewF[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float ViewProjectionF[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float InverseViewProjectionF[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
