// JetExhaustSystem. Sections: strength and nozzle frames · particles (Update, EmitContrail) ·
// the module batcher and camera · drawing (contrails, plumes, shimmer mask).
#include "spring/jetexhaust.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"

namespace {

// ----
// [Strength and nozzle frames]
// ----

constexpr double kJetTinyLength = 0.0001;

// The vector arithmetic of this file; Vec3D itself is a plain record. Hidden friends, so the
// operators are found only for JetVec operands.
struct JetVec
{
    double X = 0.0, Y = 0.0, Z = 0.0;

    JetVec() = default;
    JetVec(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
    // Conversions are implicit in both directions, so Vec3D fields can be assigned straight from a
    // JetVec expression.
    JetVec(const Vec3D& V) : X(V.X), Y(V.Y), Z(V.Z) {}
    operator Vec3D() const { return Vec3D{X, Y, Z}; }

    double Length() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    friend JetVec operator+(const JetVec& A, const JetVec& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
    friend JetVec operator-(const JetVec& A, const JetVec& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
    friend JetVec operator*(const JetVec& A, double K) { return {A.X * K, A.Y * K, A.Z * K}; }
    // Cross product.
    friend JetVec operator^(const JetVec& A, const JetVec& B)
    {
        // X ^ Y gives Z for the unit axes, and swapping the operands flips the sign. The operator
        // binds more loosely than + and -, so mixed expressions need parentheses.
        return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
    }
};
// Measured in seconds weighted by 0.4 + strength, not in plain seconds. At full strength an
// emitter spawns 1.4 / 0.075, or about 18.7, particles a second; at strength 0.25 about 8.7.
constexpr float kJetSpawnInterval = 0.075f;
// At or below this strength neither plume nor shimmer is drawn.
constexpr float kJetVisibleStrength = 0.005f;
// With the default throttles, contrails begin at a throttle of about 0.4.
constexpr float kJetContrailStrength = 0.25f;

// The model direction V turned into the world by the upper 3 x 3 part of M (null: identity).
JetVec JetTurned(const float* M, const JetVec& V)
{
    if (!M)
        return V;
    // The translation in M[12] to M[14] is left out, as directions and offsets must only turn;
    // JetNozzleOf adds the position itself.
    return {M[0] * V.X + M[4] * V.Y + M[8] * V.Z, M[1] * V.X + M[5] * V.Y + M[9] * V.Z,
            M[2] * V.X + M[6] * V.Y + M[10] * V.Z};
}

// V at unit length, or (0, 0, -1) when it is too short to have a direction.
JetVec JetUnitOr(const JetVec& V)
{
    const double L = V.Length();
    // Written as a negation so that a NaN length takes the fallback too.
    if (!(L > kJetTinyLength))
        return JetVec{0.0, 0.0, -1.0};
    return V * (1.0 / L);
}

struct JetNozzle
{
    JetVec Position;
    JetVec Direction;
};

JetNozzle JetNozzleOf(const JetExhaustEmitterConfig& E, const Vec3D& Position, const float* Orientation,
                      float ModelScale)
{
    // The nozzle offset is scaled in model space, turned, then moved to the aircraft. The
    // direction is normalized again after turning, so an orientation that carries scale does not
    // stretch the plume.
    return {JetVec(Position) + JetTurned(Orientation, JetVec(E.LocalNozzle) * double(ModelScale)),
            JetUnitOr(JetTurned(Orientation, E.LocalDirection))};
}

float JetClamp01(float V)
{
    return std::clamp(V, 0.0f, 1.0f);
}

// NaN, endless and negative steps count as no time.
float JetStep(float DeltaSeconds)
{
    return DeltaSeconds > 0.0f && std::isfinite(DeltaSeconds) ? DeltaSeconds : 0.0f;
}

// ----
// [Module batcher]
// ----

ImmediateBatch& JetBatch()
{
    // Never deleted: its destructor would call GL at exit, when no context is current.
    static ImmediateBatch* Instance = new ImmediateBatch;
    return *Instance;
}

// The batcher ready to draw, made on first use; null when its program does not build.
ImmediateBatch* JetReadyBatch()
{
    ImmediateBatch& Batch = JetBatch();
    if (!Batch.IsReady()) {
        if (!Batch.Init())
            return nullptr;
        // Reached only after a successful Init; a failed one returns null, and callers then draw
        // nothing.
        GLReleaseHooks::Add(&ReleaseJetExhaustRenderResources);
    }
    return &Batch;
}

void JetVertex(ImmediateBatch& Batch, const JetVec& P, float R, float G, float B, float A)
{
    // Geometry stays in double until this point and is narrowed only for the batcher.
    Batch.VertexColor(float(P.X), float(P.Y), float(P.Z), R, G, B, A);
}

void JetToggle(GLenum Cap, GLboolean bOn)
{
    if (bOn)
        glEnable(Cap);
    else
        glDisable(Cap);
}

// The blend state the passes change, put back by Restore.
struct JetBlendState
{
    GLboolean bBlend = GL_FALSE;
    GLboolean DepthMask = GL_TRUE;
    GLint SrcRgb = GL_ONE, DstRgb = GL_ZERO, SrcAlpha = GL_ONE, DstAlpha = GL_ZERO;

    // Captures the state on construction, so it must be created before a pass changes anything.
    // There is no destructor to undo the changes: a pass has to call Restore itself.
    JetBlendState()
    {
        bBlend = glIsEnabled(GL_BLEND);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &DepthMask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &SrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &DstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &SrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &DstAlpha);
    }
    void Restore() const
    {
        JetToggle(GL_BLEND, bBlend);
        // Colour and alpha factors are restored separately, because glBlendFunc overwrites both
        // and the caller may have had different ones.
        glBlendFuncSeparate(GLenum(SrcRgb), GLenum(DstRgb), GLenum(SrcAlpha), GLenum(DstAlpha));
        glDepthMask(DepthMask);
    }
};

} // namespace

float JetExhaustStrength(const JetExhaustConfig& Config, float Throttle)
{
    // The lower bound of 0.01 avoids dividing by zero when the idle throttle is 1. With the
    // defaults a throttle of 0.54 gives Base 0.5 and, below the afterburner, a strength of 0.36.
    const float Base = JetClamp01((Throttle - Config.IdleThrottle) / std::max(1.0f - Config.IdleThrottle, 0.01f));
    const float A =
        JetClamp01((Throttle - Config.AfterburnerThrottle) / std::max(1.0f - Config.AfterburnerThrottle, 0.01f));
    // The cubic in A is a smoothstep, so strength has no kink where the afterburner starts. At a
    // default throttle of 0.89, A is 0.5, the factor is 0.72 + 0.14 = 0.86, and with Base 0.88 the
    // strength is about 0.76.
    const float S = JetClamp01(Base * (0.72f + 0.28f * A * A * (3.0f - 2.0f * A)));
    // A NaN throttle is no thrust.
    return std::isnan(S) ? 0.0f : S;
}

void ReleaseJetExhaustRenderResources()
{
    // Goes to JetBatch directly, since JetReadyBatch could build the GL objects anew just to
    // release them.
    JetBatch().Destroy();
}

// ----
// [Particles]
// ----

void JetExhaustSystem::Update(float DeltaSeconds)
{
    const float Dt = JetStep(DeltaSeconds);
    TimeSeconds += Dt;
    // Recounted from zero on each call. EmitContrail does not add to it, so new particles show in
    // ParticleCount only after the next Update.
    ActiveParticles = 0;
    for (Particle& P : Pool) {
        if (P.Lifetime <= 0.0f)
            continue;
        P.Age += Dt;
        // Moves with the velocity from before this step; the rise added below takes effect in the
        // next one.
        P.Position = JetVec(P.Position) + JetVec(P.Velocity) * double(Dt);
        P.Velocity.Y += 0.7 * double(Dt); // the trail rises
        // Resetting the whole particle sets Lifetime to 0, the mark by which spawning and drawing
        // recognize a free slot.
        if (P.Age >= P.Lifetime)
            P = Particle{};
        else
            ++ActiveParticles;
    }
}

void JetExhaustSystem::EmitContrail(const JetExhaustConfig& Config, const Vec3D& Position, const float* Orientation,
                                    float ModelScale, float Throttle, float DeltaSeconds, bool bAlive)
{
    if (!Settings.Enabled || !Settings.ContrailsEnabled || Settings.Quality == JetExhaustQuality::Low || !bAlive)
        return;
    const float S = JetExhaustStrength(Config, Throttle);
    if (!(S >= kJetContrailStrength))
        return;
    // The remainder carries over between calls, so the rate does not depend on the frame length. A
    // step of 0.1 s at strength 0.5 adds 0.09: one round of particles, with 0.015 kept.
    ContrailSpawnAccumulator += JetStep(DeltaSeconds) * (0.4f + S);
    if (Config.Emitters.empty()) {
        // Keeps only the fraction of an interval, so time spent without emitters does not build up
        // into a burst later.
        ContrailSpawnAccumulator = std::fmod(ContrailSpawnAccumulator, kJetSpawnInterval);
        return;
    }
    // The index only moves forward: a slot just filled has a positive lifetime and is stepped
    // over, so the pool is scanned at most once per call however many particles are spawned.
    std::size_t Free = 0; // pool slots below this one are taken
    while (ContrailSpawnAccumulator >= kJetSpawnInterval) {
        ContrailSpawnAccumulator -= kJetSpawnInterval;
        for (const JetExhaustEmitterConfig& E : Config.Emitters) {
            while (Free < kPoolSize && Pool[Free].Lifetime > 0.0f)
                ++Free;
            // Leaves only the emitter loop; the same test after it ends the outer one.
            if (Free == kPoolSize)
                break;
            const JetNozzle N = JetNozzleOf(E, Position, Orientation, ModelScale);
            const double F = 8.0 + 12.0 * double(S);
            Particle& P = Pool[Free];
            // Starts downstream of the nozzle, at 0.4 of the scaled base length, so the trail does
            // not begin inside the nozzle.
            P.Position = N.Position + N.Direction * double(ModelScale * E.BaseLength * 0.4f);
            // The sideways drift comes from the clock and the nozzle position, not from a random
            // generator, so equal inputs give equal trails. The speed along the exhaust runs from
            // 11 at the contrail threshold to 20 at full strength.
            P.Velocity = N.Direction * F + JetVec{1.2 * std::sin(N.Position.X + 5.0 * double(TimeSeconds)), 1.0,
                                                 1.2 * std::cos(4.0 * double(TimeSeconds) + N.Position.Z)};
            P.Age = 0.0f;
            // From 2.2 s at the contrail threshold to 3.4 s at full strength. It is always
            // positive, which is what marks the slot as taken.
            P.Lifetime = 1.8f + 1.6f * S;
            P.Size = ModelScale * E.CoreRadius * (S + 1.2f);
        }
        // A full pool takes nothing more, so the rest of a long step only runs the clock down.
        if (Free == kPoolSize) {
            ContrailSpawnAccumulator = std::fmod(ContrailSpawnAccumulator, kJetSpawnInterval);
            break;
        }
    }
}

// ----
// [Camera]
// ----

void JetExhaustSystem::SetProjectionMatrix(const float* M)
{
    // Without a ready batcher the matrix is dropped, so the camera has to be set again on a later
    // frame.
    if (ImmediateBatch* Batch = JetReadyBatch())
        Batch->SetProjection(M);
}

void JetExhaustSystem::SetViewMatrix(const float* M)
{
    // Stored before the batcher is asked for, so ViewMatrix is current even when drawing is not
    // possible. M must point to 16 floats.
    std::memcpy(StoredViewMatrix, M, sizeof(StoredViewMatrix));
    if (ImmediateBatch* Batch = JetReadyBatch())
        Batch->SetView(M);
}

// ----
// [Drawing]
// ----

void JetExhaustSystem::AppendContrailVertices(std::vector<float>& Out) const
{
    if (!Settings.Enabled || !Settings.ContrailsEnabled || Settings.Quality == JetExhaustQuality::Low)
        return;
    for (const Particle& P : Pool) {
        if (P.Lifetime <= 0.0f)
            continue;
        // Remaining life, from 1 when fresh to 0 at the end. The square widens from 1 to 3.4 times
        // Size while its alpha fades with F squared: at half life 2.2 times Size and 0.0425.
        const float F = JetClamp01(1.0f - P.Age / P.Lifetime);
        const double Half = double(((1.0f - F) * 2.4f + 1.0f) * P.Size);
        const float A = 0.17f * F * F;
        const float Y = float(P.Position.Y);
        const float X0 = float(P.Position.X - Half), X1 = float(P.Position.X + Half);
        const float Z0 = float(P.Position.Z - Half), Z1 = float(P.Position.Z + Half);
        // Two triangles form a square lying flat in the XZ plane; it does not turn towards the
        // camera.
        const float Corners[6][2] = {{X0, Z0}, {X1, Z0}, {X1, Z1}, {X0, Z0}, {X1, Z1}, {X0, Z1}};
        // Seven floats per vertex; RenderContrails walks the array with the same stride, so the
        // two must change together.
        for (const auto& C : Corners)
            Out.insert(Out.end(), {C[0], Y, C[1], 0.62f, 0.7f, 0.78f, A});
    }
}

void JetExhaustSystem::RenderContrails() const
{
    std::vector<float> Vertices;
    AppendContrailVertices(Vertices);
    // Returning here leaves GL untouched and does not build the batcher when there is nothing to
    // draw.
    if (Vertices.empty())
        return;
    ImmediateBatch* Batch = JetReadyBatch();
    if (!Batch)
        return;
    const JetBlendState Saved;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    Batch->Begin(ImmediateBatch::PrimitiveType::Triangles);
    for (std::size_t I = 0; I + 7 <= Vertices.size(); I += 7) {
        const float* V = &Vertices[I];
        Batch->VertexColor(V[0], V[1], V[2], V[3], V[4], V[5], V[6]);
    }
    Batch->End();
    Saved.Restore();
}

void JetExhaustSystem::Render(const JetExhaustConfig& Config, const Vec3D& Position, const float* Orientation,
                              float ModelScale, float Throttle, bool bAlive) const
{
    const float S = JetExhaustStrength(Config, Throttle);
    // The negated comparison also turns away a NaN.
    if (!Settings.Enabled || !bAlive || Config.Emitters.empty() || !(S > kJetVisibleStrength))
        return;
    ImmediateBatch* Batch = JetReadyBatch();
    if (!Batch)
        return;

    const JetBlendState Saved;
    // Culling and the depth test are not part of JetBlendState, so they are saved here and put
    // back at the end.
    const GLboolean bCull = glIsEnabled(GL_CULL_FACE);
    const GLboolean bDepthTest = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Additive blending only sums light, so emitters and the layers of a plume need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);

    const float* V = StoredViewMatrix;
    // The rows of the view rotation are the camera's axes in world space. The camera looks along
    // its negative Z, hence the minus signs: the identity gives (0, 0, -1).
    const JetVec ViewDirection{-V[2], -V[6], -V[10]};
    const JetVec CameraUp{V[1], V[5], V[9]};
    // The root keeps weak exhaust visible: strength 0.25 gives 0.5.
    const float Visual = std::sqrt(S);
    for (const JetExhaustEmitterConfig& E : Config.Emitters) {
        const JetNozzle N = JetNozzleOf(E, Position, Orientation, ModelScale);
        // The nozzle's X shifts the phase, so nozzles side by side do not pulse in step. The
        // length below varies between 0.76 and 1 times its steady value.
        const double Flicker = std::sin(19.0 * double(TimeSeconds) + 0.17 * N.Position.X);
        const double Length = double(ModelScale * E.BaseLength * (0.75f * Visual + 0.25f) * Settings.LengthScale) *
                              (0.88 + 0.12 * Flicker);
        const JetVec End = N.Position + N.Direction * Length;
        const float B = E.Brightness * Settings.BrightnessScale * Visual;
        const double R = double(E.CoreRadius * ModelScale * (0.3f * Visual + 0.7f));

        // Across the exhaust and the line of sight; looking along the exhaust, across the
        // camera's up axis instead.
        JetVec Axis = N.Direction ^ ViewDirection;
        if (!(Axis.Length() > kJetTinyLength))
            Axis = N.Direction ^ CameraUp;
        // The cross product shrinks with the angle between its operands, so without normalizing
        // the plume would narrow as the view nears the exhaust axis.
        Axis = JetUnitOr(Axis);

        // The outer flame tapers to 18% of its nozzle width: a half-width of 2 ends at 0.36.
        // Vertex colours fade it from blue to a faint orange.
        const JetVec Wide = Axis * R, Narrow = Axis * (0.18 * R);
        Batch->Begin(ImmediateBatch::PrimitiveType::Triangles);
        JetVertex(*Batch, N.Position - Wide, 0.24f, 0.66f, 1.0f, 0.78f * B);
        JetVertex(*Batch, N.Position + Wide, 0.24f, 0.66f, 1.0f, 0.78f * B);
        JetVertex(*Batch, End + Narrow, 1.0f, 0.18f, 0.01f, 0.04f * B);
        JetVertex(*Batch, N.Position - Wide, 0.24f, 0.66f, 1.0f, 0.78f * B);
        JetVertex(*Batch, End + Narrow, 1.0f, 0.18f, 0.01f, 0.04f * B);
        JetVertex(*Batch, End - Narrow, 1.0f, 0.18f, 0.01f, 0.04f * B);
        Batch->End();

        // A paler, shorter core is added on top. With R at 2 and a length of 15 its half-width
        // goes from 0.68 to 0.17 over 6.3 units.
        const JetVec Core = Axis * (0.34 * R), CoreTip = Core * 0.25;
        const JetVec CoreEnd = N.Position + N.Direction * (0.42 * Length);
        Batch->Begin(ImmediateBatch::PrimitiveType::Triangles);
        JetVertex(*Batch, N.Position - Core, 0.82f, 0.96f, 1.0f, 0.92f * B);
        JetVertex(*Batch, N.Position + Core, 0.82f, 0.96f, 1.0f, 0.92f * B);
        JetVertex(*Batch, CoreEnd + CoreTip, 0.3f, 0.72f, 1.0f, 0.05f * B);
        JetVertex(*Batch, N.Position - Core, 0.82f, 0.96f, 1.0f, 0.92f * B);
        JetVertex(*Batch, CoreEnd + CoreTip, 0.3f, 0.72f, 1.0f, 0.05f * B);
        JetVertex(*Batch, CoreEnd - CoreTip, 0.3f, 0.72f, 1.0f, 0.05f * B);
        Batch->End();

        // Drawn within the plume pass, so a marker shows through the hull and appears only while
        // the exhaust itself is visible. Its size is 0.4 world units whatever the model scale.
        if (Settings.ShowAttachments) {
            Batch->Begin(ImmediateBatch::PrimitiveType::TriangleFan);
            Batch->Color(1.0f, 0.0f, 1.0f, 1.0f);
            for (const JetVec& Offset : {JetVec{0, 0.4, 0}, JetVec{0.4, 0, 0}, JetVec{0, -0.4, 0}, JetVec{-0.4, 0, 0}}) {
                const JetVec P = N.Position + Offset;
                Batch->Vertex(float(P.X), float(P.Y), float(P.Z));
            }
            Batch->End();
        }
    }

    Saved.Restore();
    JetToggle(GL_CULL_FACE, bCull);
    JetToggle(GL_DEPTH_TEST, bDepthTest);
}

void JetExhaustSystem::RenderShimmerMask(const JetExhaustConfig& Config, const Vec3D& Position,
                                         const float* Orientation, float ModelScale, float Throttle, bool bAlive) const
{
    const float S = JetExhaustStrength(Config, Throttle);
    if (!Settings.Enabled || !Settings.ShimmerEnabled || Settings.Quality == JetExhaustQuality::Low || !bAlive ||
        !(S > kJetVisibleStrength))
        return;
    ImmediateBatch* Batch = JetReadyBatch();
    if (!Batch)
        return;

    const GLboolean bCull = glIsEnabled(GL_CULL_FACE);
    // The mask overwrites instead of adding, so overlapping nozzles do not sum. The depth test
    // stays as the caller set it.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    // The mask is spread across the aircraft's own up axis, not turned to the camera as the plume
    // is.
    const JetVec Up = JetUnitOr(JetTurned(Orientation, JetVec{0.0, 1.0, 0.0}));
    const float Visual = std::sqrt(S);
    // At full strength and scale 1, a base length of 15 reaches 42 units in High and 30 in Medium.
    const float LengthFactor = Settings.Quality == JetExhaustQuality::High ? 2.8f : 2.0f;
    for (const JetExhaustEmitterConfig& E : Config.Emitters) {
        const JetNozzle N = JetNozzleOf(E, Position, Orientation, ModelScale);
        // A nozzle blowing straight along Up gives a zero cross product, and JetUnitOr then
        // supplies (0, 0, -1).
        const JetVec Right = JetUnitOr(N.Direction ^ Up);
        // The plume's radius widened by 1.56, so the distortion extends beyond the visible flame.
        // Neither radius nor length flickers here.
        const double Radius = double(E.CoreRadius * ModelScale * (0.3f * Visual + 0.7f) * 1.56f);
        const double Length =
            double(ModelScale * E.BaseLength * (0.75f * Visual + 0.25f) * Settings.LengthScale * LengthFactor);
        const JetVec End = N.Position + N.Direction * Length;
        // Uses the strength itself, not its root, so the distortion fades faster than the flame's
        // size. With the defaults at full strength it is 1.35 * 0.32 = 0.432, and green gets
        // 0.216.
        const float Mask = JetClamp01(Settings.DistortionScale * S * E.ShimmerStrength);
        Batch->Begin(ImmediateBatch::PrimitiveType::TriangleStrip);
        JetVertex(*Batch, N.Position + Right * Radius, Mask, 0.5f * Mask, 0.0f, 1.0f);
        JetVertex(*Batch, N.Position - Right * Radius, Mask, 0.5f * Mask, 0.0f, 1.0f);
        JetVertex(*Batch, End, 0.0f, 0.0f, 0.0f, 1.0f);
        JetVertex(*Batch, End, 0.0f, 0.0f, 0.0f, 1.0f);
        Batch->End();
    }

    JetToggle(GL_CULL_FACE, bCull);
}
