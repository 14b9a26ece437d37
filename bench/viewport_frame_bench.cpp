// One GLViewport frame drawn directly into a 1280 x 720 headless EGL target (llvmpipe here),
// with the frame's defaults (frame-rate text, navigation panel, border): the demonstration
// tetrahedron, Debian's WusonOBJ.obj and a synthetic hilly map of 1024 x 1024 squares with a
// water plane (units off), 300 frames each after 20 warm-up frames. CPU ms is the performance
// counter's span of the frame call (on llvmpipe it includes the vertex stage, which runs on
// the calling thread); GPU ms a GL_TIME_ELAPSED query around it, read after the frame (llvmpipe
// reports only part of its rasterisation there); finished ms the span from the frame call to
// the end of a glFinish after the host's 2D drawing. No outside program draws this scene; the
// yardstick is one frame at 60 Hz. Medians:
//   viewport_frame <scene> cpu ms=<x> gpu ms=<y> finished ms=<z>
//   ratio viewport_frame <scene> ours/frame_60hz=<x>   CPU ms over 16.7 ms
// The map's floor, in the same run: the terrain mesh exactly as the map renderer keeps it,
// drawn with the map renderer's own mesh program, texture, matrices and light by one raw
// glDrawElements into a cleared target, nothing else in the frame (no water, text, panel or
// border), timed as the viewport's frame is:
//   viewport_frame raw_terrain cpu ms=<x> gpu ms=<y> finished ms=<z>
//   ratio viewport_frame map ours/raw_terrain=<x>   CPU ms over the floor's CPU ms
// Then the full scene: the same map with the whole roster and the aircraft in flight, 300
// frames after 30 warm-up frames drawn directly and through the Ostrel post-process (High) at
// render scales 0.5, 0.75 and 1.0; the yardstick is the direct frame (finished ms), the aim at
// scale 1.0 at most 2.0 times it. Per pass (scene, soft particles, mask, bloom, composite) the
// CPU ms of the frame's own spans and the GPU ms of its GPUProfiler scopes, median and 95th
// percentile. On llvmpipe the first pass that reads the scene target (bloom) waits for the
// scene's rasterisation, so that wait shows in its CPU span:
//   viewport_frame full_<mode> finished ms=<x> cpu ms=<y> pass cpu p50/p95=... gpu p50/p95=...
//   ratio viewport_frame post_<scale> ours/direct=<x>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_args.h"
#include "core/core.h"
#include "mesh/core_mesh_renderer.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "text_env.h"
#include "viewport/glviewport.h"

// What the floor draws: the map renderer's mesh program, texture and kept arrays.
struct SpringMapRendererTestAccess
{
    static CoreMeshRenderer& Mesh() { return SpringMapRenderer::MeshRenderer(); }
    static unsigned Texture(const SpringMapRenderer& Map) { return Map.Texture; }
    static const std::vector<SpringMapRenderer::Vertex>& Vertices(const SpringMapRenderer& Map)
    {
        return Map.RenderVertices;
    }
    static const std::vector<std::uint32_t>& Indices(const SpringMapRenderer& Map) { return Map.RenderIndices; }
    static const float* View(const SpringMapRenderer& Map) { return Map.ViewMatrix; }
    static const float* Projection(const SpringMapRenderer& Map) { return Map.ProjectionMatrix; }
};

namespace {

constexpr int kVfW = 1280, kVfH = 720;
constexpr int kVfWarmUp = 20, kVfFullWarmUp = 30, kVfFrames = 300;
constexpr double kVfFrame60HzMs = 1000.0 / 60.0;

struct VfTimes
{
    double CpuMs = 0.0, GpuMs = 0.0, FinishedMs = 0.0;
};

double VfPercentile(std::vector<double> Values, double Fraction)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0.0 : Values[std::min(Values.size() - 1, std::size_t(double(Values.size()) * Fraction))];
}

double VfMedian(std::vector<double> Values)
{
    return VfPercentile(std::move(Values), 0.5);
}

// Per frame: the five passes' CPU ms, then their GPU ms.
using VfPassTimes = std::array<double, 10>;

VfTimes VfDrawFrames(GLViewport& View, GLRend& Renderer, const tarvik_test::HeadlessGL& GL, GLuint Query,
                     int WarmUp = kVfWarmUp, std::vector<VfPassTimes>* Passes = nullptr)
{
    const double Frequency = double(std::max<std::uint64_t>(1, sdl_compat::SDL_GetPerformanceFrequency()));
    std::vector<double> Cpu, Gpu, Whole;
    for (int I = 0; I < WarmUp + kVfFrames; ++I) {
        GL.Bind();
        Renderer.BeginScreenFrame(kVfW, kVfH);
        Renderer.beginFrame();
        glBeginQuery(GL_TIME_ELAPSED, Query);
        const std::uint64_t Start = sdl_compat::SDL_GetPerformanceCounter();
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        const std::uint64_t End = sdl_compat::SDL_GetPerformanceCounter();
        glEndQuery(GL_TIME_ELAPSED);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        // Nothing of this frame is left in flight when the next one is timed.
        glFinish();
        const std::uint64_t Finished = sdl_compat::SDL_GetPerformanceCounter();
        GLuint64 Nanoseconds = 0;
        glGetQueryObjectui64v(Query, GL_QUERY_RESULT, &Nanoseconds);
        if (I < WarmUp)
            continue;
        if (Passes)
            Passes->push_back({View.JetSceneCpuMs, View.JetSoftParticlesCpuMs, View.JetShimmerCpuMs, View.JetBloomCpuMs,
                               View.JetCompositeCpuMs, View.JetGpuMs[0], View.JetGpuMs[1], View.JetGpuMs[2],
                               View.JetGpuMs[3], View.JetGpuMs[4]});
        Cpu.push_back(double(End - Start) * 1000.0 / Frequency);
        Gpu.push_back(double(Nanoseconds) / 1e6);
        Whole.push_back(double(Finished - Start) * 1000.0 / Frequency);
    }
    return {VfMedian(Cpu), VfMedian(Gpu), VfMedian(Whole)};
}

void VfReport(const char* Scene, const VfTimes& T)
{
    std::printf("viewport_frame %s cpu ms=%.3f gpu ms=%.3f finished ms=%.3f\n", Scene, T.CpuMs, T.GpuMs,
                T.FinishedMs);
    std::printf("ratio viewport_frame %s ours/frame_60hz=%.3f\n", Scene, T.CpuMs / kVfFrame60HzMs);
}

void VfReportFull(const char* Mode, const VfTimes& T, const std::vector<VfPassTimes>& Passes)
{
    std::printf("viewport_frame full_%s finished ms=%.3f cpu ms=%.3f", Mode, T.FinishedMs, T.CpuMs);
    static const char* const Names[5] = {"scene", "particles", "mask", "bloom", "composite"};
    for (int Kind = 0; Kind < 2; ++Kind) {
        std::printf(" | %s p50/p95", Kind == 0 ? "cpu" : "gpu");
        for (int Pass = 0; Pass < 5; ++Pass) {
            std::vector<double> Values;
            for (const VfPassTimes& P : Passes)
                Values.push_back(P[std::size_t(Kind * 5 + Pass)]);
            std::printf(" %s=%.3f/%.3f", Names[Pass], VfMedian(Values), VfPercentile(Values, 0.95));
        }
    }
    std::printf("\n");
}

// The map's terrain as the last viewport frame drew it, by one raw indexed draw per frame.
VfTimes VfDrawRawTerrain(const SpringMapRenderer& Map, const tarvik_test::HeadlessGL& GL, GLuint Query)
{
    using Access = SpringMapRendererTestAccess;
    CoreMeshRenderer& Mesh = Access::Mesh();
    const auto& Vertices = Access::Vertices(Map);
    const auto& Indices = Access::Indices(Map);
    const CoreMeshRenderer::MeshBuffers* Buffers = nullptr;
    for (const CoreMeshRenderer::MeshBuffers& Entry : Mesh.MeshCache)
        if (Entry.Indices == Indices.data() && !Entry.HasTangents)
            Buffers = &Entry;
    if (!Buffers || !Mesh.IsReady())
        return {};
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* View = Access::View(Map);
    CoreMeshRenderer::Light Light;
    Light.Direction[0] = -View[2], Light.Direction[1] = -View[6], Light.Direction[2] = -View[10];
    std::fill(std::begin(Light.Diffuse), std::end(Light.Diffuse), 1.0f);
    CoreMeshRenderer::Material Material;
    std::fill(std::begin(Material.Ambient), std::end(Material.Ambient), 1.0f);
    std::fill(std::begin(Material.Diffuse), std::end(Material.Diffuse), 1.0f);
    Material.Shininess = 8.0f;
    const double Frequency = double(std::max<std::uint64_t>(1, sdl_compat::SDL_GetPerformanceFrequency()));
    std::vector<double> Cpu, Gpu, Whole;
    for (int I = 0; I < kVfWarmUp + kVfFrames; ++I) {
        GL.Bind();
        glBeginQuery(GL_TIME_ELAPSED, Query);
        const std::uint64_t Start = sdl_compat::SDL_GetPerformanceCounter();
        glViewport(0, 0, kVfW, kVfH);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Mesh.SetModelMatrix(kIdentity);
        Mesh.SetViewMatrix(View);
        Mesh.SetProjectionMatrix(Access::Projection(Map));
        Mesh.SetLight(Light);
        Mesh.SetEyePosition(0.0f, 0.0f, 0.0f);
        Mesh.SetMaterial(Material);
        Mesh.SetDiffuseTexture(Access::Texture(Map));
        Mesh.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
        Mesh.UseProgramForDraw(false, false);
        glBindVertexArray(Buffers->VAO);
        glDrawElements(GL_TRIANGLES, GLsizei(Indices.size()), GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        const std::uint64_t End = sdl_compat::SDL_GetPerformanceCounter();
        glEndQuery(GL_TIME_ELAPSED);
        glFinish();
        const std::uint64_t Finished = sdl_compat::SDL_GetPerformanceCounter();
        GLuint64 Nanoseconds = 0;
        glGetQueryObjectui64v(Query, GL_QUERY_RESULT, &Nanoseconds);
        if (I < kVfWarmUp || Vertices.empty())
            continue;
        Cpu.push_back(double(End - Start) * 1000.0 / Frequency);
        Gpu.push_back(double(Nanoseconds) / 1e6);
        Whole.push_back(double(Finished - Start) * 1000.0 / Frequency);
    }
    glUseProgram(0);
    return {VfMedian(Cpu), VfMedian(Gpu), VfMedian(Whole)};
}

spring_test::TestMapSpec VfHillyMap()
{
    spring_test::TestMapSpec Spec;
    Spec.SquaresX = Spec.SquaresY = 1024;
    Spec.MinHeight = -40.0f;
    Spec.MaxHeight = 300.0f;
    Spec.bWaterPlane = true;
    Spec.Sample = [](int Column, int Row) {
        const double V = 0.5 + 0.25 * std::sin(Column * 0.021) + 0.25 * std::cos(Row * 0.017);
        return std::uint16_t(std::lround(std::clamp(V, 0.0, 1.0) * 65535.0));
    };
    return Spec;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Args(argc, argv, {});
    text_test::AssetsRoot Assets;
    // The unit set-up looks for TechA assets below HOME: an empty one of its own.
    tarvik_test::TempDir Home("tarvik-viewport-frame-home");
    setenv("HOME", Home.Path().c_str(), 1);
    tarvik_test::HeadlessGL GL(4, 5, kVfW, kVfH);
    if (!GL.Ok()) {
        std::fprintf(stderr, "no GL: %s\n", GL.ErrorText().c_str());
        return 1;
    }
    CoreSDL Screen;
    Screen.Width = kVfW;
    Screen.Height = kVfH;
    GLRend Renderer;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Renderer;
    p = &Root;
    std::string Error;
    if (!Renderer.Init(&Error)) {
        std::fprintf(stderr, "renderer: %s\n", Error.c_str());
        return 1;
    }
    Renderer.SetTargetSize(kVfW, kVfH);
    GLuint Query = 0;
    glGenQueries(1, &Query);
    int Status = 0;
    {
        GLViewport View;
        View.Init();
        VfReport("tetrahedron", VfDrawFrames(View, Renderer, GL, Query));

        if (View.LoadOBJModel("/usr/share/assimp/models/OBJ/WusonOBJ.obj")) {
            VfReport("obj", VfDrawFrames(View, Renderer, GL, Query));
        } else {
            std::fprintf(stderr, "obj: %s\n", View.GetOBJLoadError().c_str());
            Status = 1;
        }
        View.ClearOBJModel();

        tarvik_test::TempDir Dir("tarvik-viewport-frame-bench");
        if (View.LoadSpringMap(spring_test::WriteTestMap(Dir.Path(), "hills", VfHillyMap()))) {
            View.bEnableSpringMapUnits = false;
            View.bEnableSpringMapAirUnits = false;
            const VfTimes Map = VfDrawFrames(View, Renderer, GL, Query);
            VfReport("map", Map);
            const VfTimes Raw = VfDrawRawTerrain(View.SpringMap, GL, Query);
            if (Raw.CpuMs > 0.0) {
                std::printf("viewport_frame raw_terrain cpu ms=%.3f gpu ms=%.3f finished ms=%.3f\n", Raw.CpuMs,
                            Raw.GpuMs, Raw.FinishedMs);
                std::printf("ratio viewport_frame map ours/raw_terrain=%.3f\n", Map.CpuMs / Raw.CpuMs);
            } else {
                std::fprintf(stderr, "raw terrain: the map renderer's mesh buffers were not found\n");
                Status = 1;
            }
        } else {
            std::fprintf(stderr, "map: %s\n", View.GetSpringMapLoadError().c_str());
            Status = 1;
        }
        View.ClearSpringMap();

        // The full scene: ground units and the aircraft, drawn directly and post-processed.
        View.bEnableSpringMapUnits = true;
        View.bEnableSpringMapAirUnits = true;
        View.JetExhausts.Debug().ContrailsEnabled = true;
        if (View.LoadSpringMap(spring_test::WriteTestMap(Dir.Path(), "hills_full", VfHillyMap()))) {
            std::vector<VfPassTimes> Passes;
            View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, false);
            const VfTimes Direct = VfDrawFrames(View, Renderer, GL, Query, kVfFullWarmUp, &Passes);
            VfReportFull("direct", Direct, Passes);
            View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, true);
            for (const auto& [Scale, Name] : {std::pair{0.5f, "0.5"}, std::pair{0.75f, "0.75"}, std::pair{1.0f, "1"}}) {
                View.ApplyJetEffectsPreset(JetExhaustQuality::High, Scale, "High");
                Passes.clear();
                const VfTimes Post = VfDrawFrames(View, Renderer, GL, Query, kVfFullWarmUp, &Passes);
                if (View.JetSceneFbo == 0) {
                    std::fprintf(stderr, "post-process: %s\n", View.JetShaderStatus.c_str());
                    Status = 1;
                }
                VfReportFull((std::string("post_") + Name).c_str(), Post, Passes);
                std::printf("ratio viewport_frame post_%s ours/direct=%.3f\n", Name,
                            Direct.FinishedMs > 0.0 ? Post.FinishedMs / Direct.FinishedMs : 0.0);
            }
        } else {
            std::fprintf(stderr, "full map: %s\n", View.GetSpringMapLoadError().c_str());
            Status = 1;
        }
        View.ClearSpringMap();
        View.Destroy();
    }
    glDeleteQueries(1, &Query);
    Renderer.Destroy();
    p = nullptr;
    return Status;
}
