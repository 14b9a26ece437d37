// The GL renderer's GPU utilities: every screen frame is a GPU profiler frame, and the
// renderer's readback queue captures what it drew.
#include <GL/gl.h>

#include "gfx/gpu_profiler.h"
#include "gfx/gpu_readback_queue.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"

namespace {

// The context, the screen frames and the readback share this edge length, so a captured frame is
// 16 * 16 * 4 = 1024 bytes.
constexpr int kFrameSize = 16;

// GL is declared before Renderer, so it is destroyed after it, and TearDown releases the renderer
// while the context still exists.
class rend_gpu : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        GL.Bind();
    }
    void TearDown() override { Renderer.Destroy(); }

    // One screen frame filled with Colour.
    void Frame(const GLColor& Colour)
    {
        ASSERT_TRUE(Renderer.BeginScreenFrame(kFrameSize, kFrameSize));
        ASSERT_TRUE(Renderer.beginFrame());
        // The corners (-1, 1) and (1, -1) span the whole viewport, so the first and the last pixel
        // both carry Colour.
        Renderer.drawRect(-1, 1, 1, -1, Colour);
        Renderer.endFrame();
        glFinish();
        Renderer.EndScreenFrame();
    }

    tarvik_test::HeadlessGL GL{3, 3, kFrameSize, kFrameSize};
    GLRend Renderer;
};

TEST_F(rend_gpu, ScreenFramesAreTimedByTheProfiler)
{
    GPUProfiler& Profiler = *GPUProfiler::Get();
    ASSERT_TRUE(Profiler.GetCapabilities().TimerQuerySupported);
    // The profiler is a singleton, so the test counts from the points already there.
    const size_t Points = Profiler.GetGpuFrameTimeHistory().size();
    for (int i = 0; i < 8; ++i)
        Frame(GLColor(1, 0, 0, 1));
    EXPECT_EQ(Profiler.GetGpuFrameTimeHistory().size(), Points + 8);
    GPUProfiler::FrameSnapshot Out;
    // A negative start value makes the check fail if the snapshot leaves the field untouched.
    Out.GpuFrameTimeMs = -1.0;
    ASSERT_TRUE(Profiler.GetLatestSnapshot(&Out));
    EXPECT_GT(Out.GpuFrameTimeMs, 0.0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(rend_gpu, ReadbackQueueCapturesTheDrawnFrame)
{
    GPUReadbackQueue& Queue = *Renderer.pReadbackQueue;
    ASSERT_EQ(Queue.SlotCount(), 3u);
    Frame(GLColor(0, 1, 0, 1));
    const int Slot = Queue.FindFreeSlot();
    ASSERT_EQ(Slot, 0);
    ASSERT_TRUE(Queue.IssueToSlot(size_t(Slot), Renderer.Frame, 1, kFrameSize, kFrameSize, true));
    // Red is drawn between issue and resolve, so a late copy would show up as red.
    Frame(GLColor(1, 0, 0, 1));
    GPUReadbackQueue::CompletedReadback Out;
    ASSERT_EQ(Queue.ResolveSlot(size_t(Slot), Renderer.Frame, false, Out), GPUReadbackQueue::ResolveStatus::Resolved);
    ASSERT_EQ(Out.Pixels.size(), size_t(kFrameSize * kFrameSize * 4));
    // The capture holds the earlier, green frame.
    EXPECT_EQ(Out.Pixels[0], 0);
    EXPECT_EQ(Out.Pixels[1], 255);
    // Size 1024 minus 3 is byte 1021, the green byte of the last pixel (1020 to 1023).
    EXPECT_EQ(Out.Pixels[Out.Pixels.size() - 3], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
