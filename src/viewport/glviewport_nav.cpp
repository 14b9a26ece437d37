// GLViewport's picking: the ground point under a viewport point, cast along the ray of the
// camera the last frame drew the map with.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>

void GLViewport::BuildSpringMapCamera(SceneCamera& Camera, double Aspect, double TSec) const
{
    Camera.SetPerspective(FovYDeg, Aspect, NearClip, FarClip);
    const double Yaw = OrbitYawDeg + (bAutoRotateSpringMap ? TSec * RotationSpeedDegPerSec : 0.0);
    Camera.SetOrbitView(PanOffsetX, PanOffsetY, CameraDistance, OrbitPitchDeg, Yaw,
                        Vec3D(SpringMapPanX, 0.0, SpringMapPanZ));
}

namespace {

// The ray of the frame's map camera; false when it cannot meet a horizontal plane.
bool VpNavPickRay(const GLViewport& View, double X01, double Y01, SceneRay& Ray)
{
    if (!View.SpringMap.IsLoaded())
        return false;
    const SceneCamera& Frame = View.GetFrameCamera();
    SceneCamera Camera;
    // Rebuilt from the frame's own time and pixel size, so the ray inverts what was drawn.
    View.BuildSpringMapCamera(Camera, double(Frame.ViewportWidth()) / double(std::max(1, Frame.ViewportHeight())),
                              View.GetFrameTimeSec());
    Camera.SetViewport(Frame.ViewportX(), Frame.ViewportY(), Frame.ViewportWidth(), Frame.ViewportHeight());
    Ray = Camera.RayThrough01(X01, Y01);
    return std::fabs(Ray.Direction.Y) >= 1e-6;
}

} // namespace

bool GLViewport::ScreenToSpringMapWorld(double X01, double Y01, Vec3D& OutWorld) const
{
    SceneRay Ray;
    if (!VpNavPickRay(*this, X01, Y01, Ray))
        return false;
    const Vec3D& O = Ray.Origin;
    const Vec3D& D = Ray.Direction;
    const double S0 = -O.Y / D.Y;
    if (S0 < 0.0)
        return false;
    const double H1 = SpringMap.GetTerrainHeight(float(O.X + S0 * D.X), float(O.Z + S0 * D.Z));
    const double S1 = (H1 - O.Y) / D.Y;
    const double H2 = SpringMap.GetTerrainHeight(float(O.X + S1 * D.X), float(O.Z + S1 * D.Z));
    const double S2 = (H2 - O.Y) / D.Y;
    if (S2 < 0.0)
        return false;
    OutWorld = Vec3D(O.X + S2 * D.X, 0.0, O.Z + S2 * D.Z);
    return true;
}

bool GLViewport::ScreenToSpringMapWorldAtHeight(double X01, double Y01, double Height, Vec3D& OutWorld) const
{
    SceneRay Ray;
    if (!VpNavPickRay(*this, X01, Y01, Ray))
        return false;
    const double S = (Height - Ray.Origin.Y) / Ray.Direction.Y;
    if (S < 0.0)
        return false;
    OutWorld = Vec3D(Ray.Origin.X + S * Ray.Direction.X, Height, Ray.Origin.Z + S * Ray.Direction.Z);
    return true;
}
