// The GPU profiler's timestamp ring on a headless 4.5 core context (Mesa): capabilities,
// the first snapshot after eight timed frames, scope results and the scope limit.
#include <string>

#include "gl_fixture.h"
#include "gpu_test_access.h"

namespace {

using ProfilerAccess = GPUProfilerTestAccess;

class profiler : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GL.Bind();
        ASSERT_TRUE(P->GetCapabilities().TimerQuerySupported) << "timer queries needed on the test driver";
    }
    // The instance deletes its queries while the context is still current.
    void TearDown() override { P.reset(); }

    // Work the GPU has finished before the frame's end timestamp.
    static void Draw()
    {
        for (int i = 0; i < 4; ++i) {
            glClearColor(0.1f * i, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glFinish();
    }

    std::unique_ptr<GPUProfiler> P = ProfilerAccess::Make();
};

TEST_F(profiler, CapabilityQueryLeavesNoErrorForTheBatcher)
{
    // A core context has no single extension string; asking for it raises an error that
    // ImmediateBatch::Init would otherwise report as its own.
    P->QueryCapabilities();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const GPUProfiler::Capabilities& Caps = P->GetCapabilities();
    EXPECT_NE(Caps.Vendor, "Unknown");
    EXPECT_NE(Caps.GlVersion, "Unknown");
    EXPECT_GT(Caps.MaxTextureSize, 0);
    EXPECT_TRUE(Caps.DebugOutputSupported); // found through the per-index extension names

    ImmediateBatch Batch;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Batch.Init());
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Err.find("GL error during Init"), std::string::npos) << Err;
    Batch.Destroy();
}

TEST_F(profiler, FirstSnapshotAfterTheEighthTimedFrame)
{
    const char* Names[] = {"shadow", "never ended", "ui"};
    for (int Frame = 1; Frame <= 8; ++Frame) {
        P->BeginFrame();
        if (Frame == 1) {
            const std::uint32_t Shadow = P->BeginScope(Names[0], "GPU");
            Draw();
            P->EndScope(Shadow);
            P->BeginScope(Names[1], "GPU");
            const std::uint32_t Ui = P->BeginScope(Names[2], "CPU");
            P->EndScope(Ui);
            EXPECT_EQ(Shadow, 1u);
            EXPECT_EQ(Ui, 3u);
        }
        P->IncrementCounter(&GPUProfiler::FrameCounters::DrawCalls, std::uint64_t(Frame));
        Draw();
        GPUProfiler::FrameSnapshot Out;
        Out.GpuFrameTimeMs = -1.0;
        if (Frame > 1) {
            // Counters of the previous frame only; nothing measured yet.
            ASSERT_TRUE(P->GetLatestSnapshot(&Out));
            EXPECT_DOUBLE_EQ(Out.GpuFrameTimeMs, -1.0) << "frame " << Frame;
            EXPECT_EQ(Out.Counters.DrawCalls, std::uint64_t(Frame - 1));
        } else {
            EXPECT_FALSE(P->GetLatestSnapshot(&Out));
        }
        P->EndFrame();
    }

    GPUProfiler::FrameSnapshot Out;
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_GT(Out.GpuFrameTimeMs, 0.0);
    EXPECT_EQ(Out.Counters.DrawCalls, 1u); // the first frame's
    ASSERT_EQ(Out.Scopes.size(), 2u);      // the scope never ended is left out
    EXPECT_EQ(Out.Scopes[0].Name, "shadow");
    EXPECT_EQ(Out.Scopes[0].Depth, 0u);
    EXPECT_GT(Out.Scopes[0].DurationMs, 0.0);
    EXPECT_EQ(Out.Scopes[1].Name, "ui");
    EXPECT_EQ(Out.Scopes[1].Category, "CPU");
    EXPECT_EQ(Out.Scopes[1].Depth, 2u);
    EXPECT_GE(Out.Scopes[1].StartMs, Out.Scopes[0].StartMs);
    EXPECT_DOUBLE_EQ(GPUProfiler::SumGpuRenderScopeMs(Out), Out.Scopes[0].DurationMs);
    // The frame end that made the snapshot put its GPU time into the history.
    EXPECT_DOUBLE_EQ(P->GetGpuFrameTimeHistory().back().Value, Out.GpuFrameTimeMs);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(profiler, ReleasedProfilerTimesFramesOnANewContext)
{
    // Names the second context will not have made: the profiler's start above these.
    GLuint Taken[300];
    glGenQueries(300, Taken);
    for (int Frame = 0; Frame < 3; ++Frame) {
        P->BeginFrame();
        P->BeginScope("scope", "GPU");
        Draw();
        P->EndFrame();
    }
    P->ReleaseGLObjects();
    {
        // A second context, as after the renderer is destroyed and made again: query names
        // of the first would be invalid here.
        tarvik_test::HeadlessGL Other(4, 5, 8, 8);
        ASSERT_TRUE(Other.Ok()) << Other.ErrorText();
        Other.Bind();
        for (int Frame = 0; Frame < 8; ++Frame) {
            P->BeginFrame();
            EXPECT_EQ(P->BeginScope("scope", "GPU"), 1u) << "frame " << Frame;
            Draw();
            P->EndFrame();
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << Frame;
        }
        GPUProfiler::FrameSnapshot Out;
        ASSERT_TRUE(P->GetLatestSnapshot(&Out));
        EXPECT_GT(Out.GpuFrameTimeMs, 0.0);
        P->ReleaseGLObjects();
    }
    glDeleteQueries(300, Taken);
}

TEST_F(profiler, The129thScopeOfAFrameIsRefused)
{
    P->BeginFrame();
    for (std::uint32_t i = 1; i <= 128; ++i)
        ASSERT_EQ(P->BeginScope("scope", "GPU"), i);
    EXPECT_EQ(P->BeginScope("scope", "GPU"), 0u);
    P->EndScope(0);
    P->EndScope(129);
    P->EndFrame();
    // The next frame starts counting again.
    P->BeginFrame();
    EXPECT_EQ(P->BeginScope("scope", "GPU"), 1u);
    P->EndFrame();
    EXPECT_EQ(P->GetRegisteredScopes().size(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
