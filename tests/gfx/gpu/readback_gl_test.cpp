// The pixel readback queue on a headless 3.3 core context: frame gating, size clamping, the
// row order, busy slots and Destroy.
#include <vector>

#include "gfx/gpu_readback_queue.h"
#include "gl_fixture.h"

namespace {

using tarvik_test::HeadlessGL;
using Status = GPUReadbackQueue::ResolveStatus;

// Gives each test an 8 x 8 framebuffer cleared to blue and a queue of three slots. Queue is
// declared after GL, so it is also destroyed before the context.
class readback : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test issues a capture
        // without a context.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        GL.Bind();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Deleting GL buffers needs a current context, and GL still exists here.
    void TearDown() override { Queue.Destroy(); }

    HeadlessGL GL{3, 3, 8, 8};
    GPUReadbackQueue Queue{3};
};

TEST_F(readback, CaptureIsCollectedFromTheNextFrameUnlessForced)
{
    ASSERT_TRUE(Queue.IssueToSlot(0, 10, 42, 2, 2, true));
    GPUReadbackQueue::CompletedReadback Out;
    // A capture of frame 10 is refused in frame 10 and for the earlier frame 9; from frame 11 on
    // it can be collected.
    EXPECT_EQ(Queue.ResolveSlot(0, 10, false, Out), Status::NotReady);
    EXPECT_EQ(Queue.ResolveSlot(0, 9, false, Out), Status::NotReady);
    ASSERT_EQ(Queue.ResolveSlot(0, 11, false, Out), Status::Resolved);
    EXPECT_EQ(Out.SlotIndex, 0u);
    EXPECT_EQ(Out.IssuedFrame, 10u);
    EXPECT_EQ(Out.CaptureIndex, 42u);
    // Collecting frees the slot and clears its capture index, while Out keeps its own 42.
    EXPECT_FALSE(Queue.Slots[0].bBusy);
    EXPECT_EQ(Queue.Slots[0].CaptureIndex, 0u);
    // Resolved: nothing left to collect.
    EXPECT_EQ(Queue.ResolveSlot(0, 12, false, Out), Status::NotReady);

    ASSERT_TRUE(Queue.IssueToSlot(1, 10, 43, 2, 2, true));
    // Forcing lifts the frame gate, so the capture is collected in the frame that issued it. It
    // does not help with slot 7, which lies outside the three slots.
    EXPECT_EQ(Queue.ResolveSlot(1, 10, true, Out), Status::Resolved);
    EXPECT_EQ(Out.CaptureIndex, 43u);
    EXPECT_EQ(Queue.ResolveSlot(7, 20, true, Out), Status::NotReady);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(readback, SizesBelowOneReadOnePixel)
{
    ASSERT_TRUE(Queue.IssueToSlot(0, 1, 1, 0, -5, true));
    EXPECT_EQ(Queue.Slots[0].WidthPx, 1);
    EXPECT_EQ(Queue.Slots[0].HeightPx, 1);
    GPUReadbackQueue::CompletedReadback Out;
    ASSERT_EQ(Queue.ResolveSlot(0, 2, false, Out), Status::Resolved);
    EXPECT_EQ(Out.WidthPx, 1);
    EXPECT_EQ(Out.HeightPx, 1);
    // One RGBA pixel of the blue clear colour, four bytes.
    EXPECT_EQ(Out.Pixels, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(readback, RowsArriveTopToBottomAndCallerStateStays)
{
    // Bottom row (OpenGL's first) red, the row above green.
    glEnable(GL_SCISSOR_TEST);
    // The scissor confines each glClear to a single row of two pixels.
    glScissor(0, 0, 2, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 1, 2, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // 8 is not GL's default of 4, so a queue that reset the alignment instead of restoring it
    // would be noticed.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    ASSERT_TRUE(Queue.IssueToSlot(2, 5, 7, 2, 2, true));
    GLint Alignment = 0, ReadBuffer = 0, PackBuffer = -1;
    glGetIntegerv(GL_PACK_ALIGNMENT, &Alignment);
    glGetIntegerv(GL_READ_BUFFER, &ReadBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &PackBuffer);
    EXPECT_EQ(Alignment, 8);
    EXPECT_EQ(ReadBuffer, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(PackBuffer, 0);

    GPUReadbackQueue::CompletedReadback Out;
    ASSERT_EQ(Queue.ResolveSlot(2, 6, false, Out), Status::Resolved);
    // OpenGL reads the bottom row first, so the rows must have been flipped: two green pixels from
    // the top row, then two red ones.
    const std::vector<std::uint8_t> Expected = {0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    EXPECT_EQ(Out.Pixels, Expected);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(readback, BusySlotsRefuseNewCaptures)
{
    for (size_t i = 0; i < 3; ++i) {
        // The lowest free index is handed out first.
        EXPECT_EQ(Queue.FindFreeSlot(), int(i));
        ASSERT_TRUE(Queue.IssueToSlot(i, 1, i + 1, 4, 4, true));
    }
    EXPECT_EQ(Queue.FindFreeSlot(), -1);
    // These captures could already be collected in frame 2, but a slot stays busy until it is
    // resolved; a new issue never takes it over.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(Queue.IssueToSlot(i, 2, 9, 4, 4, true));
    EXPECT_FALSE(Queue.IssueToSlot(3, 2, 9, 4, 4, true));
    // The refused issues changed nothing.
    EXPECT_EQ(Queue.Slots[1].CaptureIndex, 2u);
    EXPECT_EQ(Queue.Slots[1].IssuedFrame, 1u);

    GPUReadbackQueue::CompletedReadback Out;
    ASSERT_EQ(Queue.ResolveSlot(1, 2, false, Out), Status::Resolved);
    EXPECT_EQ(Queue.FindFreeSlot(), 1);
    EXPECT_EQ(GPUReadbackQueue(0).FindFreeSlot(), -1);
}

TEST_F(readback, DestroyFreesEverySlotAndTheNextIssueStartsAfresh)
{
    ASSERT_TRUE(Queue.IssueToSlot(0, 1, 1, 4, 4, true));
    ASSERT_TRUE(Queue.IssueToSlot(1, 1, 2, 4, 4, true));
    // Kept because Destroy clears the slot's own copy of the name.
    const unsigned OldBuffer = Queue.Slots[0].PBO;
    ASSERT_NE(OldBuffer, 0u);
    Queue.Destroy();
    // The slots themselves stay; only their contents are reset, and both uncollected captures are
    // dropped.
    EXPECT_EQ(Queue.SlotCount(), 3u);
    for (const GPUReadbackQueue::Slot& Slot : Queue.Slots) {
        EXPECT_FALSE(Slot.bBusy);
        EXPECT_EQ(Slot.PBO, 0u);
        EXPECT_EQ(Slot.IssuedFrame, 0u);
        EXPECT_EQ(Slot.WidthPx, 0);
    }
    // Checked before the next issue, since GL may hand out a freed name again.
    EXPECT_FALSE(glIsBuffer(OldBuffer));
    ASSERT_TRUE(Queue.IssueToSlot(0, 3, 3, 1, 1, true));
    EXPECT_NE(Queue.Slots[0].PBO, 0u);
    GPUReadbackQueue::CompletedReadback Out;
    ASSERT_EQ(Queue.ResolveSlot(0, 4, false, Out), Status::Resolved);
    EXPECT_EQ(Out.Pixels, (std::vector<std::uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
