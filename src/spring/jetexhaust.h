#pragma once
// The jet exhaust of aircraft: its configuration file, and JetExhaustSystem (end of this
// header), which draws the plumes, the contrail particles and the heat-shimmer mask.
//
// The configuration: an aircraft's nozzles (where they sit on the model, which
// way they blow, how big and bright their flames are) and the throttles at which the exhaust
// starts and the afterburner begins, read from a small key = value text ("corveng.jetfx").
//
// Grammar, line by line: "#" starts a comment; a line without "=" is skipped; key and value
// are trimmed of spaces, tabs, CR and LF. Keys are case-sensitive: "idle_throttle" and
// "afterburner_throttle" take a float (a value that does not begin with a number is 0; later
// lines override earlier ones); "emitter" takes ten numbers (nozzle X Y Z, direction X Y Z,
// core radius, base length, brightness, shimmer strength), each two separated by exactly one
// non-blank character of any kind; other keys are ignored. Numbers are read as the C locale
// reads them, whatever the process locale.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "math/math3d.h"

struct JetExhaustEmitterConfig
{
    Vec3D LocalNozzle{0.0, 0.0, 0.0};
    // Unit length after loading.
    Vec3D LocalDirection{0.0, 0.0, -1.0};
    // Above 0.
    float CoreRadius = 2.0f;
    // Flame length at full throttle, above 0.
    float BaseLength = 15.0f;
    // 0 .. 8 after loading.
    float Brightness = 1.0f;
    // 0 .. 2 after loading.
    float ShimmerStrength = 0.32f;
};

struct JetExhaustConfig
{
    std::vector<JetExhaustEmitterConfig> Emitters;
    // After loading 0 <= IdleThrottle <= AfterburnerThrottle <= 1.
    float IdleThrottle = 0.08f;
    float AfterburnerThrottle = 0.78f;
};

// Parses Source from a default configuration. On success OutConfig is replaced and OutError
// left alone; on failure OutConfig is unchanged and OutError (when given) holds one of
// "invalid emitter at line <n>", "no emitters in configuration text" or "invalid emitter
// values in configuration text". Never throws for bad content.
bool LoadJetExhaustConfigText(std::string_view Source, JetExhaustConfig& OutConfig, std::string* OutError);
// The file read whole, then LoadJetExhaustConfigText: "could not open <path>" when it cannot be
// opened, "could not parse <path>" when parsing failed without a message of its own.
bool LoadJetExhaustConfigFile(const std::filesystem::path& Path, JetExhaustConfig& OutConfig, std::string* OutError);

// ---- JetExhaustSystem ---------------------------------------------------------------------
// One aircraft's exhaust is drawn from its configuration, position, orientation (16 floats,
// column-major, whose upper 3 x 3 part turns model directions into world directions; null is
// the identity), model scale (model to world units), throttle (0 to 1) and whether it lives.
// The exhaust strength s of a throttle rises from 0 at IdleThrottle to 0.72 below the
// afterburner and smoothly to 1 at full throttle; plumes and shimmer scale with sqrt(s).
//
// Every drawing operation goes through this module's own batcher, made on first use (a GL
// context must be current) and released by ReleaseJetExhaustRenderResources, which the
// renderer's GL release hooks run; the owner hands it its frame camera every frame through
// SetProjectionMatrix and SetViewMatrix. Main thread with the context current.

enum class JetExhaustQuality : int
{
    Low = 0,    // no contrails, no shimmer
    Medium = 1,
    High = 2,   // a longer shimmer
};

struct JetExhaustDebugSettings
{
    bool Enabled = true; // plumes, contrails and shimmer
    bool ShimmerEnabled = true;
    bool BloomEnabled = true; // read by the viewport's bloom pass
    bool DepthFogEnabled = false; // kept for the effects panel; no drawing reads it
    bool ContrailsEnabled = false;
    float DepthFogStrength = 0.0f; // kept for the saved state; no drawing reads it
    bool ShowAttachments = false; // a marker on every nozzle
    JetExhaustQuality Quality = JetExhaustQuality::High;
    float LengthScale = 1.0f;
    float BrightnessScale = 1.0f;
    float DistortionScale = 1.35f; // shimmer mask strength
};

// The exhaust strength s (0 to 1) of a throttle under Config's idle and afterburner throttles.
float JetExhaustStrength(const JetExhaustConfig& Config, float Throttle);

class JetExhaustSystem
{
public:
    // Lifetime 0 or less: a free slot.
    struct Particle
    {
        Vec3D Position;
        Vec3D Velocity;
        float Age = 0.0f;
        float Lifetime = 0.0f;
        float Size = 0.0f;
    };
    static constexpr std::size_t kPoolSize = 256;

    // ---- Simulation ------------------------------------------------------------------------
    // Ages, moves and frees particles and advances the flicker clock.
    void Update(float DeltaSeconds);
    // Spawns contrail particles behind the nozzles at a rate set by the strength; a full pool
    // spawns nothing.
    void EmitContrail(const JetExhaustConfig& Config, const Vec3D& Position, const float* Orientation, float ModelScale,
                      float Throttle, float DeltaSeconds, bool bAlive);

    // ---- Camera (16 column-major floats each) --------------------------------------------
    void SetProjectionMatrix(const float* M);
    // Also kept in StoredViewMatrix: the plumes turn to face the camera.
    void SetViewMatrix(const float* M);

    // ---- Drawing ---------------------------------------------------------------------------
    // Additive, depth test and writes off, culling off; blend enable, blend function, culling,
    // depth test and depth-write mask restored.
    void Render(const JetExhaustConfig& Config, const Vec3D& Position, const float* Orientation, float ModelScale,
                float Throttle, bool bAlive) const;
    // Alpha-blended, depth writes off; blend enable, blend function and depth-write mask
    // restored.
    void RenderContrails() const;
    // The triangles RenderContrails draws, appended as x, y, z, r, g, b, a per vertex; none
    // while contrails are off, the exhaust is off or the quality is Low.
    void AppendContrailVertices(std::vector<float>& Out) const;
    // (mask, mask / 2, 0) at the nozzle fading to black, for the distortion pass. Leaves
    // blending off; culling is restored.
    void RenderShimmerMask(const JetExhaustConfig& Config, const Vec3D& Position, const float* Orientation,
                           float ModelScale, float Throttle, bool bAlive) const;

    // ---- State -----------------------------------------------------------------------------
    JetExhaustDebugSettings& Debug() { return Settings; }
    const JetExhaustDebugSettings& Debug() const { return Settings; }
    // Live particles after the last Update.
    std::size_t ParticleCount() const { return ActiveParticles; }
    const std::array<Particle, kPoolSize>& Particles() const { return Pool; }
    const float* ViewMatrix() const { return StoredViewMatrix; }

private:
    std::array<Particle, kPoolSize> Pool{};
    std::size_t ActiveParticles = 0;
    float ContrailSpawnAccumulator = 0.0f;
    float TimeSeconds = 0.0f; // drives flicker and jitter
    JetExhaustDebugSettings Settings;
    float StoredViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Releases the module batcher's GL objects; the next use makes them again.
void ReleaseJetExhaustRenderResources();
