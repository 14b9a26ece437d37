#pragma once
// Test hooks: the private state of the batcher and the profiler that the tests read or
// preset. The classes name these structs as friends.

#include <memory>

#include "gfx/gpu_profiler.h"
#include "gfx/immediate_batch.h"

struct ImmediateBatchTestAccess
{
    static const std::vector<ImmediateBatch::VertexData>& Vertices(const ImmediateBatch& B) { return B.Vertices; }
    static ImmediateBatch::PrimitiveType Type(const ImmediateBatch& B) { return B.CurrentType; }
    static const float* Model(const ImmediateBatch& B) { return B.CurrentMatrix.m; }
    static size_t Capacity(const ImmediateBatch& B) { return B.StreamCapacityBytes; }
    static size_t Offset(const ImmediateBatch& B) { return B.StreamOffsetBytes; }
    static void ExpandToTriangles(ImmediateBatch& B) { B.ExpandToTriangles(); }
};

struct GPUProfilerTestAccess
{
    // A private instance, so tests do not share the process-wide one.
    static std::unique_ptr<GPUProfiler> Make() { return std::unique_ptr<GPUProfiler>(new GPUProfiler); }
    // As a driver without timer queries reports itself: frames then make no GL call.
    static void PresetNoTimerCaps(GPUProfiler& P)
    {
        P.Caps = GPUProfiler::Capabilities{};
        P.Caps.GlVersion = "3.2";
        P.CapsQueried = true;
    }
    static std::uint32_t Hash(const char* Name) { return GPUProfiler::HashScopeName(Name); }
    static std::uint32_t Register(GPUProfiler& P, const char* Name, const char* Category)
    {
        return P.EnsureScopeRegistered(Name, Category);
    }
    static void PushHistory(GPUProfiler& P, double Seconds, double GpuMs, std::uint64_t Draws, std::uint64_t Bytes)
    {
        P.PushHistory(Seconds, GpuMs, Draws, Bytes);
    }
    static void CheckAlerts(GPUProfiler& P, const GPUProfiler::FrameCounters& C, double GpuMs)
    {
        P.CheckAlerts(C, GpuMs);
    }
    static double SmoothedGpuMs(const GPUProfiler& P) { return P.SmoothedGpuMs; }
    static void SetSmoothedGpuMs(GPUProfiler& P, double Ms) { P.SmoothedGpuMs = Ms; }
};
