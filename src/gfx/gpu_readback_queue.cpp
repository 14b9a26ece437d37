/*
 * Each slot cycles from free to busy and back: IssueToSlot fills its buffer and marks it busy, and
 * ResolveSlot copies the pixels out and frees it. The bBusy flag alone decides which of the two
 * calls a slot accepts. The buffer name outlives the cycle, so a slot's next capture reuses it
 * until Destroy resets the slot.
 */
#include "gfx/gpu_readback_queue.h"

#include <algorithm>
#include <cstring>

#include <GL/gl.h>
#include <GL/glext.h>

GPUReadbackQueue::GPUReadbackQueue(size_t SlotCount) : Slots(SlotCount) {}

GPUReadbackQueue::~GPUReadbackQueue()
{
    Destroy();
}

// Reserves nothing: two calls in a row give the same index unless IssueToSlot succeeds in between.
int GPUReadbackQueue::FindFreeSlot() const
{
    for (size_t i = 0; i < Slots.size(); ++i) {
        if (!Slots[i].bBusy)
            return int(i);
    }
    return -1;
}

bool GPUReadbackQueue::IssueToSlot(size_t SlotIndex, unsigned long IssuedFrame, std::uint64_t CaptureIndex,
                                   int WidthPx, int HeightPx, bool bDoubleBuffer)
{
    // The index is unsigned, so a -1 from FindFreeSlot turns into a huge value and is refused
    // here.
    if (SlotIndex >= Slots.size() || Slots[SlotIndex].bBusy)
        return false;
    Slot& Entry = Slots[SlotIndex];
    if (Entry.PBO == 0) {
        GLuint Name = 0;
        glGenBuffers(1, &Name);
        Entry.PBO = Name;
    }

    GLint OldReadBuffer = GL_BACK, OldAlignment = 4, ReadFramebuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &OldReadBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &OldAlignment);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &ReadFramebuffer);
    if (OldReadBuffer == 0)
        OldReadBuffer = GL_BACK;
    if (OldAlignment == 0)
        OldAlignment = 4;
    // Back and front exist only on the window's framebuffer; naming them while a framebuffer
    // object is bound for reading is GL_INVALID_OPERATION, so then its own read buffer serves.
    const bool bWindowFramebuffer = ReadFramebuffer == 0;

    const int W = std::max(WidthPx, 1), H = std::max(HeightPx, 1);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, Entry.PBO);
    // Storage is sized anew for each capture, so sizes may differ between issues. Widening W first
    // keeps the product out of int arithmetic.
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(W) * H * 4, nullptr, GL_STREAM_READ);
    // ResolveSlot steps through rows of exactly width x 4 bytes. With an alignment of 8, a 3-pixel
    // row of 12 bytes would be padded to 16 and the rows would shear.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (bWindowFramebuffer)
        glReadBuffer(bDoubleBuffer ? GL_BACK : GL_FRONT);
    // With a pack buffer bound, the null pointer is an offset of 0 into it, not a client address.
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The copy is complete on return, so a later map never waits.
    glFinish();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, OldAlignment);
    if (bWindowFramebuffer)
        glReadBuffer(GLenum(OldReadBuffer));

    Entry.bBusy = true;
    Entry.IssuedFrame = IssuedFrame;
    Entry.CaptureIndex = CaptureIndex;
    // The clamped sides are kept, not the requested ones, so ResolveSlot copies just what was
    // allocated.
    Entry.WidthPx = W;
    Entry.HeightPx = H;
    return true;
}

GPUReadbackQueue::ResolveStatus GPUReadbackQueue::ResolveSlot(size_t SlotIndex, unsigned long CurrentFrame,
                                                              bool bForce, CompletedReadback& Out)
{
    if (SlotIndex >= Slots.size() || !Slots[SlotIndex].bBusy)
        return ResolveStatus::NotReady;
    Slot& Entry = Slots[SlotIndex];
    // A capture issued in frame 7 is refused in frame 7 and accepted from 8 on. Out is still
    // untouched here.
    if (!bForce && Entry.IssuedFrame >= CurrentFrame)
        return ResolveStatus::NotReady;

    Out = CompletedReadback{};
    Out.SlotIndex = SlotIndex;
    Out.IssuedFrame = Entry.IssuedFrame;
    Out.CaptureIndex = Entry.CaptureIndex;
    Out.WidthPx = Entry.WidthPx;
    Out.HeightPx = Entry.HeightPx;
    const size_t RowBytes = size_t(Entry.WidthPx) * 4;
    Out.Pixels.assign(RowBytes * size_t(Entry.HeightPx), 0);

    glBindBuffer(GL_PIXEL_PACK_BUFFER, Entry.PBO);
    const auto* Mapped = static_cast<const std::uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    if (!Mapped) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        Entry.bBusy = false;
        return ResolveStatus::MapFailed;
    }
    // OpenGL's rows start at the bottom.
    for (int Row = 0; Row < Entry.HeightPx; ++Row)
        std::memcpy(Out.Pixels.data() + size_t(Entry.HeightPx - 1 - Row) * RowBytes, Mapped + size_t(Row) * RowBytes,
                    RowBytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    Entry.bBusy = false;
    Entry.CaptureIndex = 0;
    return ResolveStatus::Resolved;
}

// Drops unresolved captures too. A second call finds every PBO at 0 and deletes nothing, so the
// destructor may follow an explicit Destroy.
void GPUReadbackQueue::Destroy()
{
    for (Slot& Entry : Slots) {
        if (Entry.PBO != 0) {
            const GLuint Name = Entry.PBO;
            glDeleteBuffers(1, &Name);
        }
        Entry = Slot{};
    }
}
