#include "gfx/scene_camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSceneCamPi = 3.14159265358979323846;

// out = a x b, column-major 4 x 4; out may not alias a or b.
void SceneCamMultiply(double* out, const double* a, const double* b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double Sum = 0.0;
            for (int k = 0; k < 4; ++k)
                Sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = Sum;
        }
}

// General inverse by cofactors; false (and out untouched) for a singular matrix.
bool SceneCamInvert(const double* m, double* out)
{
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double Det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (Det == 0.0 || !std::isfinite(Det))
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / Det;
    return true;
}

// Column-major point transform with the perspective row: out = M x (x, y, z, 1).
void SceneCamTransform(const double* M, const Vec3D& P, double Out[4])
{
    for (int r = 0; r < 4; ++r)
        Out[r] = M[r] * P.X + M[4 + r] * P.Y + M[8 + r] * P.Z + M[12 + r];
}

Vec3D SceneCamNormalized(const Vec3D& V)
{
    const double Length = std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
    if (!(Length > 0.0))
        return V;
    return {V.X / Length, V.Y / Length, V.Z / Length};
}

// NaN fails every comparison, so it ends at Low.
double SceneCamAtLeast(double Value, double Low)
{
    return Value >= Low ? Value : Low;
}

} // namespace

void SceneCamera::SetPerspective(double FovYDeg, double Aspect, double Near, double Far)
{
    Fov = std::min(SceneCamAtLeast(FovYDeg, kMinFovYDeg), kMaxFovYDeg);
    AspectRatio = std::isfinite(Aspect) ? SceneCamAtLeast(Aspect, kMinAspect) : 1.0;
    NearPlane = std::isfinite(Near) ? SceneCamAtLeast(Near, kMinNear) : kMinNear;
    // A far plane on or before near would make the depth range singular.
    FarPlane = std::isfinite(Far) && Far > NearPlane ? Far : NearPlane * 2.0 + 1.0;

    const double f = 1.0 / std::tan(Fov * kSceneCamPi / 360.0);
    std::fill(std::begin(Proj), std::end(Proj), 0.0);
    Proj[0] = f / AspectRatio;
    Proj[5] = f;
    Proj[10] = (FarPlane + NearPlane) / (NearPlane - FarPlane);
    Proj[11] = -1.0;
    Proj[14] = 2.0 * FarPlane * NearPlane / (NearPlane - FarPlane);
    Refresh();
}

void SceneCamera::SetOrbitView(double PanX, double PanY, double Distance, double PitchDeg, double YawDeg,
                               const Vec3D& Target)
{
    const double Pitch = PitchDeg * kSceneCamPi / 180.0, Yaw = YawDeg * kSceneCamPi / 180.0;
    const double cp = std::cos(Pitch), sp = std::sin(Pitch), cy = std::cos(Yaw), sy = std::sin(Yaw);
    // R = Rx(pitch) . Ry(yaw), rows of the rotation written out.
    const double R[3][3] = {
        {cy, 0.0, sy},
        {sp * sy, cp, -sp * cy},
        {-cp * sy, sp, cp * cy},
    };
    const double T[3] = {PanX, PanY, -Distance};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            ViewM[c * 4 + r] = R[r][c];
        ViewM[12 + r] = T[r] - (R[r][0] * Target.X + R[r][1] * Target.Y + R[r][2] * Target.Z);
        ViewM[r * 4 + 3] = 0.0;
    }
    ViewM[15] = 1.0;
    Refresh();
}

void SceneCamera::SetViewport(int X, int Y, int Width, int Height)
{
    VpX = X;
    VpY = Y;
    VpW = std::max(Width, 1);
    VpH = std::max(Height, 1);
}

void SceneCamera::Refresh()
{
    // The view is rigid: its inverse is the transposed rotation and the turned-back shift.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            InverseView[c * 4 + r] = ViewM[r * 4 + c];
        InverseView[12 + r] = -(ViewM[r * 4 + 0] * ViewM[12] + ViewM[r * 4 + 1] * ViewM[13] + ViewM[r * 4 + 2] * ViewM[14]);
        InverseView[r * 4 + 3] = 0.0;
    }
    InverseView[15] = 1.0;

    SceneCamMultiply(VP, Proj, ViewM);
    // The clamps keep the projection regular, so this only fails on input no clamp covers.
    if (!SceneCamInvert(VP, InverseVP))
        std::fill(std::begin(InverseVP), std::end(InverseVP), 0.0);
    for (int i = 0; i < 16; ++i) {
        ProjectionF[i] = float(Proj[i]);
        ViewF[i] = float(ViewM[i]);
        ViewProjectionF[i] = float(VP[i]);
        InverseViewProjectionF[i] = float(InverseVP[i]);
    }
}

bool SceneCamera::WorldToNdc(const Vec3D& World, Vec3D& Ndc) const
{
    double Clip[4];
    SceneCamTransform(VP, World, Clip);
    if (!(Clip[3] > 0.0))
        return false;
    Ndc = {Clip[0] / Clip[3], Clip[1] / Clip[3], Clip[2] / Clip[3]};
    return true;
}

bool SceneCamera::WorldToPixel(const Vec3D& World, Vec3D& Pixel) const
{
    Vec3D Ndc;
    if (!WorldToNdc(World, Ndc))
        return false;
    Pixel = {VpX + (Ndc.X + 1.0) * 0.5 * VpW, VpY + (Ndc.Y + 1.0) * 0.5 * VpH, (Ndc.Z + 1.0) * 0.5};
    return true;
}

void SceneCamera::PixelTo01(double PixelX, double PixelY, double& X01, double& Y01) const
{
    X01 = (PixelX - VpX) / VpW;
    Y01 = 1.0 - (PixelY - VpY) / VpH;
}

SceneRay SceneCamera::RayThrough01(double X01, double Y01) const
{
    // The view-space ray through the point, eye at the origin, then back through the view.
    const double t = 1.0 / Proj[5];
    const double DirView[3] = {AspectRatio * (2.0 * X01 - 1.0) * t, (1.0 - 2.0 * Y01) * t, -1.0};
    const double* M = InverseView;
    SceneRay Ray;
    Ray.Origin = {M[12], M[13], M[14]};
    Ray.Direction = SceneCamNormalized({M[0] * DirView[0] + M[4] * DirView[1] + M[8] * DirView[2],
                                        M[1] * DirView[0] + M[5] * DirView[1] + M[9] * DirView[2],
                                        M[2] * DirView[0] + M[6] * DirView[1] + M[10] * DirView[2]});
    return Ray;
}

bool SceneCamera::IntersectHeight(const SceneRay& Ray, double Height, Vec3D& Hit)
{
    if (!(std::fabs(Ray.Direction.Y) >= 1e-6))
        return false;
    const double s = (Height - Ray.Origin.Y) / Ray.Direction.Y;
    if (!(s >= 0.0))
        return false;
    Hit = {Ray.Origin.X + s * Ray.Direction.X, Height, Ray.Origin.Z + s * Ray.Direction.Z};
    return true;
}

Vec3D SceneCamera::Right() const
{
    return {ViewM[0], ViewM[4], ViewM[8]};
}

Vec3D SceneCamera::Up() const
{
    return {ViewM[1], ViewM[5], ViewM[9]};
}

Vec3D SceneCamera::Forward() const
{
    return {-ViewM[2], -ViewM[6], -ViewM[10]};
}

Vec3D SceneCamera::EyePosition() const
{
    return {InverseView[12], InverseView[13], InverseView[14]};
}
