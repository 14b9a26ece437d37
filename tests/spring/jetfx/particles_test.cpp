// The exhaust strength curve and the contrail particles: the switches that stop emission, the
// spawn rate and lifetime at full strength, where particles start, how they move, and the
// fixed pool that spawns nothing while full.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "spring/jetexhaust.h"

namespace {

JetExhaustConfig ParticlesConfig(int Emitters)
{
    JetExhaustConfig C;
    for (int i = 0; i < Emitters; ++i) {
        JetExhaustEmitterConfig E;
        E.LocalNozzle = Vec3D{double(i) * 3.0, 1.0, -4.0};
        E.LocalDirection = Vec3D{0, 0, -1};
        C.Emitters.push_back(E);
    }
    return C;
}

JetExhaustSystem ParticlesSystem()
{
    JetExhaustSystem S;
    S.Debug().ContrailsEnabled = true;
    return S;
}

TEST(particles, StrengthCurve)
{
    const JetExhaustConfig Defaults;
    struct Case
    {
        float Throttle, Strength;
    };
    const Case Cases[] = {
        {-1.0f, 0.0f}, {0.0f, 0.0f},   {0.08f, 0.0f}, {0.5f, 0.72f * 0.42f / 0.92f},
        {0.78f, 0.72f * 0.70f / 0.92f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {NAN, 0.0f},
    };
    for (const Case& C : Cases)
        EXPECT_NEAR(JetExhaustStrength(Defaults, C.Throttle), C.Strength, 1e-5) << C.Throttle;
    EXPECT_NEAR(JetExhaustStrength(Defaults, 0.5f), 0.33f, 0.005f);
    // Half way into the afterburner range: the smooth step gives half the last 28 percent.
    EXPECT_NEAR(JetExhaustStrength(Defaults, 0.89f), (0.81f / 0.92f) * (0.72f + 0.14f), 1e-5);
    // Idle and afterburner at full throttle: the denominators stay at 0.01.
    JetExhaustConfig Late;
    Late.IdleThrottle = 1.0f;
    Late.AfterburnerThrottle = 1.0f;
    EXPECT_EQ(JetExhaustStrength(Late, 1.0f), 0.0f);
    EXPECT_NEAR(JetExhaustStrength(Late, 1.005f), 0.5f * (0.72f + 0.28f * 0.5f), 1e-4);
}

TEST(particles, WhatStopsEmission)
{
    const JetExhaustConfig Config = ParticlesConfig(1);
    struct Case
    {
        const char* Name;
        bool bEnabled, bContrails;
        JetExhaustQuality Quality;
        bool bAlive;
        float Throttle;
        bool bSpawns;
    };
    const Case Cases[] = {
        {"all on", true, true, JetExhaustQuality::High, true, 1.0f, true},
        {"medium", true, true, JetExhaustQuality::Medium, true, 1.0f, true},
        {"low quality", true, true, JetExhaustQuality::Low, true, 1.0f, false},
        {"master off", false, true, JetExhaustQuality::High, true, 1.0f, false},
        {"contrails off", true, false, JetExhaustQuality::High, true, 1.0f, false},
        {"dead", true, true, JetExhaustQuality::High, false, 1.0f, false},
        {"strength just below 0.25", true, true, JetExhaustQuality::High, true, 0.39f, false},
        {"strength just above 0.25", true, true, JetExhaustQuality::High, true, 0.41f, true},
        {"NaN throttle", true, true, JetExhaustQuality::High, true, NAN, false},
    };
    for (const Case& C : Cases) {
        JetExhaustSystem S;
        S.Debug().Enabled = C.bEnabled;
        S.Debug().ContrailsEnabled = C.bContrails;
        S.Debug().Quality = C.Quality;
        S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, C.Throttle, 1.0f, C.bAlive);
        S.Update(0.0f);
        EXPECT_EQ(S.ParticleCount() > 0, C.bSpawns) << C.Name;
    }
    // Contrails are off in a new system.
    EXPECT_FALSE(JetExhaustSystem().Debug().ContrailsEnabled);
}

TEST(particles, FullStrengthRateAndLifetime)
{
    const JetExhaustConfig Config = ParticlesConfig(1);
    JetExhaustSystem S = ParticlesSystem();
    const float Dt = 1.0f / 60.0f;
    for (int Frame = 0; Frame < 60; ++Frame) {
        S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, Dt, true);
        S.Update(Dt);
    }
    // 1.4 spawn rounds of 0.075 a second: 18.7 a second.
    EXPECT_GE(S.ParticleCount(), 18u);
    EXPECT_LE(S.ParticleCount(), 19u);
    for (const JetExhaustSystem::Particle& P : S.Particles())
        if (P.Lifetime > 0.0f) {
            EXPECT_FLOAT_EQ(P.Lifetime, 3.4f);
            EXPECT_FLOAT_EQ(P.Size, 2.0f * 2.2f);
        }
    // In the steady state about 18.7 x 3.4 live at once.
    for (int Frame = 0; Frame < 600; ++Frame) {
        S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, Dt, true);
        S.Update(Dt);
    }
    EXPECT_NEAR(double(S.ParticleCount()), 18.67 * 3.4, 2.0);
}

TEST(particles, SpawnPlaceAndMotion)
{
    JetExhaustConfig Config = ParticlesConfig(1);
    Config.Emitters[0].LocalNozzle = Vec3D{0, 0, -4};
    JetExhaustSystem S = ParticlesSystem();
    // Turned 90 degrees about Y: model -Z becomes world -X.
    const float Turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    S.EmitContrail(Config, Vec3D{100, 50, 0}, Turn, 2.0f, 1.0f, 0.08f, true);
    const JetExhaustSystem::Particle& P = S.Particles()[0];
    ASSERT_GT(P.Lifetime, 0.0f);
    EXPECT_EQ(S.Particles()[1].Lifetime, 0.0f);
    // Nozzle (100 - 8, 50, 0), then 2 x 15 x 0.4 further along -X.
    EXPECT_NEAR(P.Position.X, 100.0 - 8.0 - 12.0, 1e-5);
    EXPECT_NEAR(P.Position.Y, 50.0, 1e-9);
    EXPECT_NEAR(P.Position.Z, 0.0, 1e-5);
    EXPECT_NEAR(P.Velocity.X, -20.0 + 1.2 * std::sin(92.0), 1e-4);
    EXPECT_NEAR(P.Velocity.Y, 1.0, 1e-9);
    EXPECT_NEAR(P.Velocity.Z, 1.2, 1e-4);

    const Vec3D Before = P.Position, Speed = P.Velocity;
    S.Update(0.5f);
    EXPECT_NEAR(P.Position.X, Before.X + Speed.X * 0.5, 1e-6);
    EXPECT_NEAR(P.Velocity.Y, 1.0 + 0.35, 1e-6); // the trail rises
    EXPECT_FLOAT_EQ(P.Age, 0.5f);
    // Time does not run backwards or turn NaN.
    S.Update(-3.0f);
    S.Update(NAN);
    EXPECT_FLOAT_EQ(P.Age, 0.5f);
}

TEST(particles, AFullPoolSpawnsNothingUntilParticlesExpire)
{
    const JetExhaustConfig Config = ParticlesConfig(2);
    JetExhaustSystem S = ParticlesSystem();
    S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, 20.0f, true); // 373 rounds, two emitters
    S.Update(0.0f);
    EXPECT_EQ(S.ParticleCount(), JetExhaustSystem::kPoolSize);

    S.Update(3.0f); // none has reached its 3.4 s
    S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, 1.0f, true);
    S.Update(0.0f);
    EXPECT_EQ(S.ParticleCount(), JetExhaustSystem::kPoolSize);
    for (const JetExhaustSystem::Particle& P : S.Particles())
        EXPECT_FLOAT_EQ(P.Age, 3.0f);

    S.Update(0.5f);
    EXPECT_EQ(S.ParticleCount(), 0u);
    S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, 0.1f, true);
    S.Update(0.0f);
    EXPECT_GE(S.ParticleCount(), 2u);
    EXPECT_LE(S.ParticleCount(), 4u);

    // Steps far too long to spawn one by one, with and without emitters, come back.
    S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, 1e30f, true);
    S.EmitContrail(JetExhaustConfig{}, Vec3D{}, nullptr, 1.0f, 1.0f, 1e30f, true);
    S.Update(0.0f);
    EXPECT_EQ(S.ParticleCount(), JetExhaustSystem::kPoolSize);
    // An endless step is no time at all, and leaves the spawn clock working.
    S.Update(4.0f);
    S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, INFINITY, true);
    S.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, 0.2f, true);
    S.Update(0.0f);
    EXPECT_GE(S.ParticleCount(), 2u);
}

} // namespace
