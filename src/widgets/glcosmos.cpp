/*
 * Draws an animated space scene into the widget's rectangle: backdrop, nebula wisps, three star
 * layers, larger stars, and a ship with its trail and shots. Nearly everything is computed afresh
 * each frame from the time and fixed seeds, so stars and shots need no stored state; the trail's
 * samples are kept between frames. The star halos share one texture, which Init obtains and counts
 * per widget and Destroy gives back. Rendering needs a current GL context, lays the backdrop
 * first, adds the rest as light, and then restores the blending switch and line width it found.
 */
#include "widgets/glcosmos.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "gfx/gl_release_hooks.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

// 0 means that no texture exists. Widgets keep a copy of this name, which can go stale after
// ReleaseHaloTexture, so Destroy compares the two before deleting.
GLuint gHaloTextureID = 0;
// Cosmos widgets that obtained gHaloTextureID and have not been destroyed.
int gHaloReferences = 0;

// Stands in for stored random numbers: the same seed must give the same value each frame, or the
// stars would jump. Callers take the result as lying between 0 and 1 and add small whole numbers
// to a seed for further properties.
double Hash01(double V)
{
    return HashUnit(V, 113.73, 41.19, 43758.5453);
}

// Run by the context's owner while the context is still current: the next context makes
// its own texture instead of drawing with this one's name.
void ReleaseHaloTexture()
{
    if (gHaloTextureID != 0)
        glDeleteTextures(1, &gHaloTextureID);
    // Clearing the name makes a repeated run harmless and lets the next EnsureHaloTexture build a
    // new texture. The reference count and the widgets' own copies are left as they are.
    gHaloTextureID = 0;
}

GLuint EnsureHaloTexture()
{
    // The quick way out matters because each halo drawn comes through here, hundreds of times a
    // frame.
    if (gHaloTextureID != 0)
        return gHaloTextureID;
    GLReleaseHooks::Add(ReleaseHaloTexture);
    // The fill leaves red, green and blue white, so the quad's colour alone tints the halo; the
    // loop writes just the alpha byte.
    std::vector<unsigned char> Image(128 * 128 * 4, 255);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Dividing by 127 puts the first and last texels exactly on -1 and 1, so the border of
            // the image has r of at least 1 and alpha 0.
            const double Nx = (x / 127.0) * 2.0 - 1.0, Ny = (y / 127.0) * 2.0 - 1.0;
            const double R = std::sqrt(Nx * Nx + Ny * Ny);
            // Falls to 0 at r = 1.
            const double A = R >= 1.0 ? 0.0 : (std::exp(-1.45 * R * R) - 0.23457028809379765) / 0.7654297119062023;
            // The first constant is exp(-1.45), the curve's value at r = 1, and the second is 1
            // minus it, so alpha runs from 1 at the centre to 0 at the rim. At r = 0.5 it is about
            // 0.603, stored as 154.
            Image[size_t(y * 128 + x) * 4 + 3] =
                A < 0.0 ? 0 : A > 1.0 ? 255 : static_cast<unsigned char>(std::lround(255.0 * A));
        }
    // Shapes already queued go out before the direct GL calls below touch the state.
    if (p && p->pRend)
        p->pRend->flushFrame();
    // The binding in force comes back afterwards, so a renderer that tracks it stays right
    // when the texture is first needed in the middle of a frame.
    GLint Bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    glGenTextures(1, &gHaloTextureID);
    glBindTexture(GL_TEXTURE_2D, gHaloTextureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // No mipmaps are uploaded, and GL's default minifying filter would need them: the texture
    // would be incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, Image.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(Bound));
    return gHaloTextureID;
}

GLColor StarTint(double Seed, float Alpha)
{
    const double P = Hash01(Seed);
    const struct
    {
        double Below;
        float R, G, B;
    } Table[] = {{0.16, 1.0f, 0.1f, 0.08f}, {0.32, 0.08f, 1.0f, 0.22f}, {0.48, 0.1f, 0.38f, 1.0f},
                 {0.64, 1.0f, 0.12f, 0.9f}, {0.80, 0.1f, 0.96f, 1.0f},  {0.93, 1.0f, 0.92f, 0.1f}};
    // The limits ascend and the first one above P wins: 0.40 passes 0.16 and 0.32 and takes the
    // third entry, blue. From 0.93 up no entry matches and the star is white.
    for (const auto& T : Table)
        if (P < T.Below)
            return GLColor(T.R, T.G, T.B, Alpha);
    return GLColor(1.0f, 1.0f, 1.0f, Alpha);
}

void DrawBlurredHaloSprite(double X, double Y, double Radius, const GLColor& C, float BlurSigma, float AlphaScale,
                           bool bDetailed)
{
    if (!(Radius > 0.0) || !p || !p->pRend)
        return;
    // Fetched before BeginShape, since creating the texture flushes the renderer and binds through
    // GL directly.
    const GLuint Texture = EnsureHaloTexture();
    if (Texture == 0)
        return;
    // The passes run from wide and faint to narrow and strong. Half sizes are Scale * 0.65 radii,
    // from about 9.6 for the first to about 3.0 for the last, and each blur has a floor so that a
    // small sigma does not harden the sprite.
    const float S = BlurSigma;
    const struct
    {
        float Scale, Sigma, Alpha;
    } Passes[5] = {{14.7f, std::max(0.75f, 1.55f * S), 0.055f},
                   {11.725f, std::max(0.65f, 1.25f * S), 0.08f},
                   {8.925f, std::max(0.55f, S), 0.115f},
                   {6.65f, std::max(0.45f, 0.75f * S), 0.165f},
                   {4.55f, std::max(0.35f, 0.5f * S), 0.23f}};
    const float BaseAlpha = std::clamp(C.Alpha * AlphaScale, 0.0f, 1.0f);
    Rend* R = BeginShape();
    if (!R)
        return;
    // Plain stars get two passes instead of five. The three layers hold 255 stars, so that is 510
    // quads rather than 1275 when none of them is detailed.
    for (int Pass : bDetailed ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{2, 4}) {
        const double Size = Passes[Pass].Scale * Radius * 0.65;
        R->drawTexturedQuad(Texture, float(X - Size), float(Y - Size), float(X + Size), float(Y + Size), 0.0f, 0.0f,
                            1.0f, 1.0f, GLColor(C.R, C.G, C.B, Passes[Pass].Alpha * BaseAlpha), Passes[Pass].Sigma,
                            true);
    }
    R->endFrame();
}

void DrawStar(double X, double Y, double Radius, const GLColor& C, double Pulse, bool bCross)
{
    // Pulse may exceed 1: alpha is capped, and the excess becomes Flash, which enlarges and
    // brightens the parts. A tint alpha of 0.28 with a pulse of 1.5 gives alpha 0.42, flash 0.5
    // and a coloured disc of 1.625 radii.
    const double Alpha = std::clamp(C.Alpha * Pulse, 0.0, 1.0);
    const double Flash = std::max(0.0, Pulse - 1.0);
    const double HaloAlpha = (0.85 + 0.15 * Flash) * Alpha;
    // The colour goes in opaque and the strength as the scale, because the sprite multiplies the
    // two; passing C itself would count its alpha twice.
    DrawBlurredHaloSprite(X, Y, Radius, GLColor(C.R, C.G, C.B, 1.0f), float(0.95 + 0.12 * Flash), float(HaloAlpha),
                          bCross || Flash > 0.7);
    DrawCircle(X, Y, Radius * (1.35 + 0.55 * Flash), GLColor(C.R, C.G, C.B, float(Alpha * 0.16)), bCross ? 16 : 10);
    DrawCircle(X, Y, Radius * (0.72 + 0.3 * Flash), GLColor(1.0f, 1.0f, 1.0f, float(Alpha)), bCross ? 10 : 8);
    if (!bCross)
        return;
    if (Rend* R = BeginShape()) {
        // Line widths are in pixels while Radius is in scene units, hence the large factor: a
        // radius of 0.004 without flash gives 2.32, and tiny stars keep at least 1.
        const float Width = float(std::max(1.0, (580.0 + 250.0 * Flash) * Radius));
        const double Extent = Radius * (7.0 + 3.0 * Flash);
        const GLColor Line(C.R, C.G, C.B, float(Alpha * (0.42 + 0.24 * Flash)));
        R->drawLine(float(X - Extent), float(Y), float(X + Extent), float(Y), Line, Width);
        R->drawLine(float(X), float(Y - Extent), float(X), float(Y + Extent), Line, Width);
        R->endFrame();
    }
}

void DrawNebulaWisp(double Cx, double Cy, double Rx, double Ry, double Time, double Seed, const GLColor& C)
{
    Rend* R = BeginShape();
    if (!R)
        return;
    const GLColor Fill(C.R, C.G, C.B, C.Alpha * 0.058f);
    const auto PointAt = [&](int i) {
        // The multiples of A must stay whole numbers, so that point 72 falls on point 0 and the
        // outline closes. The two waves together move the radius by at most 0.31, so it stays
        // positive and the fan does not fold through its centre.
        const double A = i * kTau / 72.0;
        const double Warp = 1.0 + 0.2 * std::sin(3.0 * A + 0.55 * Time + Seed) + 0.11 * std::sin(7.0 * A - 0.32 * Time + 2.0 * Seed);
        return Point{Cx + std::cos(A) * Rx * Warp, Cy + std::sin(A) * Ry * Warp};
    };
    Point Prev = PointAt(0);
    // A fan of 72 triangles around the centre; each takes over the previous rim point, so
    // neighbours share an edge without a gap.
    for (int i = 1; i <= 72; ++i) {
        const Point Next = PointAt(i);
        std::vector<float> Points;
        Points.reserve(6);
        PushPoint(Points, Cx, Cy);
        PushPoint(Points, Prev.first, Prev.second);
        PushPoint(Points, Next.first, Next.second);
        R->drawTriangles(Points, Fill);
        Prev = Next;
    }
    R->endFrame();
}

// ----
// [The spacecraft]
// ----

struct ShipPose
{
    double X, Y, Angle, VX, VY;
};

// Depends on nothing but its arguments, so DrawShipProjectiles can ask where the ship was at an
// earlier time.
ShipPose GetShipPose(double X1, double YTop, double X2, double YBottom, double T, double Span)
{
    const double Inset = 0.13 * Span;
    const double Hx = std::max(0.0, (X2 - X1) / 2.0 - Inset), Hy = std::max(0.0, (YTop - YBottom) / 2.0 - Inset);
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    // The two swings add up to at most 0.97 of the half width and 0.92 of the half height, so the
    // limits below bite only on rounding. Larger factors would let the ship stick at an edge while
    // its velocity still pointed outward.
    const double Ax = 0.82 * Hx, Ay = 0.74 * Hy, Sx = 0.15 * Hx, Sy = 0.18 * Hy;
    double X = Cx + Ax * std::sin(0.47 * T) + Sx * std::sin(1.11 * T + 2.4);
    double Y = Cy + Ay * std::sin(0.63 * T + 1.15) + Sy * std::sin(0.91 * T);
    X = std::min(std::max(X, X1 + Inset), X2 - Inset);
    Y = std::min(std::max(Y, YBottom + Inset), YTop - Inset);
    // The time derivatives of the two position formulas, so the nose points along the path. A
    // change to a rate or phase above has to be made here too.
    const double VX = 0.47 * Ax * std::cos(0.47 * T) + 1.11 * Sx * std::cos(1.11 * T + 2.4);
    const double VY = 0.63 * Ay * std::cos(0.63 * T + 1.15) + 0.91 * Sy * std::cos(0.91 * T);
    return {X, Y, std::atan2(VY, VX), VX, VY};
}

void DrawShipTrail(GLCosmos::ShipTrail& Trail, const ShipPose& Pose, double Span, double Time)
{
    constexpr double kInterval = 1.0 / 36.0, kLifetime = 2.8;
    // A reference into the widget's own trail, so the assignments below last until the next frame.
    double& Last = Trail.LastSampleTime;
    // A jump back, or forward by more than half a unit, starts a new trail.
    if (Last < 0.0 || Last > Time || Time - Last > 0.5) {
        Trail.Samples.clear();
        // One interval back, so the test that follows passes at once and the new trail starts with
        // a sample in this frame.
        Last = Time - kInterval;
    }
    // A hair of tolerance: time stepped by 1/36 a frame lands a rounding error short of the
    // interval about every other frame, which would halve the trail.
    if (Time - Last >= kInterval - 1e-9) {
        // Placed 0.046 spans behind the ship's centre, just beyond the rear of the hull at 1.22 *
        // 0.035 = 0.0427.
        Trail.Samples.push_back({Pose.X - std::cos(Pose.Angle) * 0.046 * Span,
                                 Pose.Y - std::sin(Pose.Angle) * 0.046 * Span, Time});
        Last = Time;
    }
    // Samples are appended in time order, so checking the front is enough. At 36 a unit over 2.8
    // units the trail holds about 101 at most.
    while (!Trail.Samples.empty() && Time - Trail.Samples.front().Time > kLifetime)
        Trail.Samples.pop_front();
    for (const GLCosmos::TrailSample& S : Trail.Samples) {
        // The clamp keeps 1 - Age from going negative, where a fractional power would give NaN. A
        // sample 1.4 units old has Age 0.5: fade about 0.29, radius 0.025 spans, heat about 0.68.
        const double Age = std::clamp((Time - S.Time) / kLifetime, 0.0, 1.0);
        const double Fade = std::pow(1.0 - Age, 1.8);
        const double Radius = (0.026 * Age + 0.012) * Span;
        const double Heat = std::pow(1.0 - Age, 0.55);
        DrawCircle(S.X, S.Y, 2.3 * Radius, GLColor(0.3f, 0.12f, 0.05f, float(Fade * 0.075)), 18);
        DrawCircle(S.X, S.Y, Radius, GLColor(1.0f, float(0.62 * Heat + 0.2), 0.02f, float(Fade * 0.48)), 16);
    }
}

void DrawShipProjectiles(double X1, double YTop, double X2, double YBottom, double Span, double Time)
{
    for (int i = 0; i <= 10; ++i) {
        const double Seed = 720.0 + 11.37 * i;
        // Eleven slots, evenly staggered, each fire again when their phase wraps. Age grows as
        // fast as Time, so LaunchTime stands still during a flight and the launch pose can be
        // recomputed instead of stored. For slot 0 at time 2 the phase is 0.3, the age 0.261 and
        // the launch 1.739.
        const double Phase = Fract(i / 11.0 + 1.15 * Time);
        const double Age = Phase / 1.15;
        const double LaunchTime = Time - Age;
        const ShipPose Launch = GetShipPose(X1, YTop, X2, YBottom, LaunchTime, Span);
        // Fixed for the whole flight, as it depends on the launch time and not on Time: up to 0.33
        // radians either side of the nose by slot, plus a sway of 0.18 that varies from launch to
        // launch.
        const double Aim = Launch.Angle + 0.66 * (Hash01(Seed) - 0.5) + 0.18 * std::sin(2.1 * LaunchTime + Seed);
        const double Fx = std::cos(Aim), Fy = std::sin(Aim);
        const double Sx = std::cos(Aim + kPi / 2.0), Sy = std::sin(Aim + kPi / 2.0);
        const double Muzzle = 0.078 * Span;
        const double Speed = (0.3 * Hash01(Seed + 1) + 0.78) * Span;
        const double WeaveAmp = (0.038 * Hash01(Seed + 2) + 0.02) * Span;
        const double WeaveRate = 4.0 * Hash01(Seed + 3) + 7.0;
        const double Bend = (Hash01(Seed + 4) - 0.5) * Span * 0.26;
        // Path at age A: straight on from the muzzle, with a sideways bend that grows with the
        // square of the age and a weave on top.
        const auto Offset = [&](double A) {
            const double Along = A * Speed + Muzzle;
            const double Side = Bend * A * A + std::sin(WeaveRate * A + Seed) * WeaveAmp;
            return Point{Launch.X + Along * Fx + Side * Sx, Launch.Y + Along * Fy + Side * Sy};
        };
        const Point Head = Offset(Age);
        // A shot whose head has left the rectangle is skipped, not ended: its slot goes on
        // counting and the loop goes on to the others.
        if (Head.first < X1 || Head.first > X2 || Head.second < YBottom || Head.second > YTop)
            continue;
        const float Alpha = float((1.0 - Phase) * 0.82);
        if (Rend* R = BeginShape()) {
            // The streak reaches back 0.05 time units, but not to before the launch, where the
            // path would start behind the muzzle. The brighter line covers the front 45 percent of
            // it.
            const Point Prev = Offset(std::max(0.0, Age - 0.05));
            R->drawLine(float(Prev.first), float(Prev.second), float(Head.first), float(Head.second),
                        GLColor(0.18f, 0.86f, 1.0f, Alpha * 0.34f), float(std::max(1.0, 7.0 * Span)));
            R->drawLine(float(0.45 * Prev.first + 0.55 * Head.first), float(0.45 * Prev.second + 0.55 * Head.second),
                        float(Head.first), float(Head.second), GLColor(1.0f, 1.0f, 0.92f, Alpha * 0.58f),
                        float(std::max(1.0, 3.0 * Span)));
            R->endFrame();
        }
        DrawCircle(Head.first, Head.second, 0.01 * Span, GLColor(0.42f, 0.96f, 1.0f, Alpha), 14);
        DrawCircle(Head.first, Head.second, 0.0045 * Span, GLColor(1.0f, 1.0f, 1.0f, Alpha), 10);
    }
}

void DrawShipBody(const ShipPose& Pose, double Span, double Time)
{
    // Unit vectors along the nose and a quarter turn to its left; the hull is laid out in these
    // two directions and so turns with the ship.
    const double Fx = std::cos(Pose.Angle), Fy = std::sin(Pose.Angle);
    const double Sx = std::cos(Pose.Angle + kPi / 2.0), Sy = std::sin(Pose.Angle + kPi / 2.0);
    const double Len = 0.06 * Span, Wing = 0.034 * Span, Tail = 0.035 * Span;
    // P + a f + b s.
    const auto At = [&](double A, double B) { return Point{Pose.X + A * Fx + B * Sx, Pose.Y + A * Fy + B * Sy}; };
    DrawCircle(Pose.X, Pose.Y, 0.085 * Span, GLColor(0.1f, 0.48f, 1.0f, 0.1f), 28);
    if (Rend* R = BeginShape()) {
        // Wings and rear fins come in pairs: the second of a pair negates the sideways offsets and
        // swaps its last two corners, which keeps the winding the same. Its darker shade sets the
        // two sides apart.
        const struct
        {
            Point A, B, C;
            GLColor Colour;
        } Hull[8] = {
            {At(Len, 0), At(-Tail, Wing), At(-Tail, -Wing), {0.7f, 0.84f, 0.96f, 0.95f}},
            {At(-1.22 * Tail, 0), At(-Tail, Wing), At(-Tail, -Wing), {0.18f, 0.26f, 0.38f, 0.96f}},
            {At(0.24 * Len, 0.46 * Wing), At(-0.82 * Tail, 0.46 * Wing), At(-0.34 * Tail, 1.92 * Wing),
             {0.24f, 0.44f, 0.7f, 0.94f}},
            {At(0.24 * Len, -0.46 * Wing), At(-0.34 * Tail, -1.92 * Wing), At(-0.82 * Tail, -0.46 * Wing),
             {0.14f, 0.31f, 0.58f, 0.94f}},
            {At(0.58 * Len, 0), At(-0.1 * Tail, 0.34 * Wing), At(-0.1 * Tail, -0.34 * Wing), {0.2f, 0.86f, 1.0f, 0.88f}},
            {At(0.44 * Len, 0), At(-0.14 * Tail, -0.25 * Wing), At(-0.14 * Tail, 0.25 * Wing),
             {0.72f, 0.94f, 1.0f, 0.82f}},
            {At(-0.72 * Tail, 0.34 * Wing), At(-1.48 * Tail, 0.58 * Wing), At(-1.18 * Tail, 0.1 * Wing),
             {0.28f, 0.52f, 0.78f, 0.92f}},
            {At(-0.72 * Tail, -0.34 * Wing), At(-1.18 * Tail, -0.1 * Wing), At(-1.48 * Tail, -0.58 * Wing),
             {0.16f, 0.34f, 0.62f, 0.92f}},
        };
        // One call per triangle, because drawTriangles takes a single colour for its points.
        for (const auto& T : Hull) {
            std::vector<float> Points;
            Points.reserve(6);
            for (const Point& Q : {T.A, T.B, T.C})
                PushPoint(Points, Q.first, Q.second);
            R->drawTriangles(Points, T.Colour);
        }
        R->endFrame();
    }
    const Point Canopy = At(0.22 * Len, 0);
    DrawCircle(Canopy.first, Canopy.second, 0.014 * Span, GLColor(0.24f, 0.9f, 1.0f, 0.78f), 18);
    for (const double Side : {0.3, -0.3}) {
        const Point Nozzle = At(-1.1 * Tail, Side * Wing);
        DrawCircle(Nozzle.first, Nozzle.second, 0.009 * Span, GLColor(0.2f, 0.84f, 1.0f, 0.82f), 14);
    }
    if (Rend* R = BeginShape()) {
        // The pulse swings between 0.5 and 1, so the flame is 0.026 to 0.052 spans long and does
        // not vanish.
        const double FlamePulse = 0.75 + 0.25 * std::sin(12.0 * Time);
        std::vector<float> Points;
        for (const Point& Q : {At(-1.22 * Tail, -0.012 * Span), At(-1.22 * Tail, 0.012 * Span),
                               At(-1.22 * Tail - 0.052 * Span * FlamePulse, 0)})
            PushPoint(Points, Q.first, Q.second);
        R->drawTriangles(Points, GLColor(1.0f, 0.42f, 0.02f, 0.82f));
        R->endFrame();
    }
}

} // namespace

GLCosmos::GLCosmos()
{
    SetTuning(3.4, 2.0, 1.0, 96, GLColor(0.78f, 0.9f, 1.0f, 1.0f), GLColor(0.72f, 0.5f, 1.0f, 1.0f),
              GLColor(1.0f, 0.9f, 0.58f, 1.0f));
}

// Delegates so that the tuning set by the default constructor applies here too, then stores the
// id.
GLCosmos::GLCosmos(unsigned long InChildWindowID) : GLCosmos()
{
    ChildWindowID = InChildWindowID;
}

unsigned GLCosmos::SharedHaloTexture()
{
    // 0 while no texture exists. The name remains shared, so a caller must not delete it.
    return gHaloTextureID;
}

bool GLCosmos::Init()
{
    const bool bOk = GLProgressorWidget::Init();
    if (bOk)
        BuildHaloTexture();
    return bOk;
}

void GLCosmos::BuildHaloTexture()
{
    HaloTextureID = EnsureHaloTexture();
    // The flag limits each widget to one reference, so a second Init refreshes the name without
    // counting twice. If no texture could be made, none is taken.
    if (HaloTextureID != 0 && !bHoldsHaloReference) {
        ++gHaloReferences;
        bHoldsHaloReference = true;
    }
}

void GLCosmos::Destroy()
{
    // The texture goes with the last widget holding it, and only while the name is still the
    // shared one: an old name may by now belong to another texture of the program.
    if (bHoldsHaloReference) {
        // Cleared first, so a second Destroy does not take away another widget's reference.
        bHoldsHaloReference = false;
        if (gHaloReferences > 0)
            --gHaloReferences;
        if (gHaloReferences == 0 && HaloTextureID != 0 && HaloTextureID == gHaloTextureID) {
            glDeleteTextures(1, &gHaloTextureID);
            gHaloTextureID = 0;
        }
    }
    HaloTextureID = 0;
    GLProgressorWidget::Destroy();
}

void GLCosmos::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                                double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double W = X2 - X1, H = YTop - YBottom;
    // The shorter side scales the shapes, so they keep their proportions in a wide or tall
    // rectangle, while positions spread over W and H.
    const double Span = std::min(std::fabs(W), std::fabs(H));
    // Leaves before any GL state is read or changed; the negated form also stops a NaN size.
    if (!(Span > 0.0))
        return;
    Rend* R = BeginShape();
    if (!R)
        return;
    const double T = Time;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    GLfloat LineWidth = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &LineWidth);
    if (!bBlendWasOn) {
        // What is queued was meant for blending switched off, so it is sent before the switch.
        R->flushFrame();
        glEnable(GL_BLEND);
    }
    // Drawn before additive blending starts, because a dark backdrop that is merely added would
    // hide nothing of what lies beneath.
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    SetAdditiveBlend(true);

    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    DrawCircle(Cx, Cy, 0.88 * Span, GLColor(0.02f, 0.04f, 0.12f, 0.3f), 80);
    DrawNebulaWisp(Cx - 0.2 * W, Cy + 0.06 * H, 0.62 * Span, 0.22 * Span, T, 3.0, GLColor(0.28f, 0.16f, 0.74f, 0.36f));
    DrawNebulaWisp(Cx + 0.18 * W, Cy - 0.08 * H, 0.54 * Span, 0.18 * Span, T, 8.0, GLColor(0.02f, 0.42f, 0.86f, 0.28f));
    DrawNebulaWisp(Cx + 0.04 * W, Cy + 0.2 * H, 0.4 * Span, 0.13 * Span, T, 15.0, GLColor(0.88f, 0.34f, 0.68f, 0.13f));
    // Each layer is denser, faster, larger and brighter than the one before, which gives the
    // impression of depth: 65, 85 and 105 stars, drift rates 0.003, 0.0065 and 0.01, size factors
    // 0.42, 0.76 and 1.1, tint alphas 0.28, 0.49 and 0.7.
    for (int L = 0; L <= 2; ++L) {
        const int Count = 65 + 20 * L;
        const double Drift = (0.0035 * L + 0.003) * T;
        const double SizeMul = 0.34 * L + 0.42;
        const float TintAlpha = float(0.28 + 0.5 * 0.42 * L);
        for (int i = 0; i < Count; ++i) {
            const double Seed = i * 2.817 + 20.0 + 191.0 * L;
            // Stars scroll right and slightly up, wrapping at the edges.
            const double Nx = Fract(Hash01(Seed) + (Hash01(Seed + 1) + 0.45) * Drift);
            const double Ny = Fract(Hash01(Seed + 2) + (Hash01(Seed + 3) + 0.18) * Drift * 0.32);
            const double Wave = 0.5 + 0.5 * std::sin((5.5 * Hash01(Seed + 4) + 1.8) * T + Seed);
            // The 18th power turns a smooth wave into rare short spikes: the base has to exceed
            // about 0.98 before Flash passes 0.7. Twinkle ranges from 0.24 to 2.06, and what lies
            // above 1 becomes the flash in DrawStar.
            const double Flash = std::pow(0.5 + 0.5 * std::sin(2.13 * Seed + (7.5 * Hash01(Seed + 8) + 4.8) * T), 18.0);
            const double Twinkle = 0.24 + 0.72 * std::pow(Wave, 2.7) + 1.1 * Flash;
            const double Radius = (0.0038 * Hash01(Seed + 5) + 0.0012) * Span * SizeMul;
            // A cross appears for the length of a flash, and permanently on those stars of the
            // front layer whose hash is above 0.82.
            const bool bCross = Flash > 0.7 || (L == 2 && Hash01(Seed + 7) > 0.82);
            DrawStar(X1 + Nx * W, YBottom + Ny * H, Radius, StarTint(Seed + 6, TintAlpha), Twinkle, bCross);
        }
    }
    for (int i = 0; i <= 8; ++i) {
        // Seeds from 900 to 1038.4 keep clear of the layers, which end near 695, and of the shots,
        // at 720 to 833.7, so the groups do not repeat each other's values.
        const double Seed = 900.0 + 17.3 * i;
        const double Orbit = (0.008 * Hash01(Seed) + 0.018) * T;
        const double t = Hash01(Seed + 1) + Orbit;
        // Runs from 0.2 to 1.85 at the outside, so these stars dim but do not go out.
        const double Pulse = 0.65 + 0.45 * std::sin(2.3 * T + Seed) +
                             0.75 * std::pow(0.5 + 0.5 * std::sin(6.2 * T + 1.7 * Seed), 12.0);
        DrawStar(X1 + W * Fract(Hash01(Seed + 2) + 0.08 * t), YBottom + H * Fract(Hash01(Seed + 3) + 0.025 * t),
                 (0.006 * Hash01(Seed + 4) + 0.006) * Span, StarTint(Seed, 0.72f), Pulse, true);
    }
    // Computed once, so that the trail's newest sample and the hull belong to the same position.
    const ShipPose Pose = GetShipPose(X1, YTop, X2, YBottom, T, Span);
    DrawShipTrail(Trail, Pose, Span, T);
    DrawShipProjectiles(X1, YTop, X2, YBottom, Span, T);
    DrawShipBody(Pose, Span, T);

    // The queued shapes have to go out while additive blending and their line widths are still in
    // force; the state is put back after that.
    R->flushFrame();
    glLineWidth(LineWidth);
    SetAdditiveBlend(false);
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
    R->endFrame();
}
