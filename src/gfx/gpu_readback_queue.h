#pragma once
// GPUReadbackQueue: copies the framebuffer into pixel-pack buffers in one frame and hands
// the pixels to the CPU in a later one. A fixed number of slots, one buffer each, created on
// first use and kept until Destroy.
//
//   int Slot = Queue.FindFreeSlot();
//   if (Slot >= 0) Queue.IssueToSlot(Slot, Frame, Capture, Width, Height, true);
//   ... a later frame ...
//   if (Queue.ResolveSlot(Slot, Frame, false, Done) == GPUReadbackQueue::ResolveStatus::Resolved) use(Done.Pixels);
//
// Cost: IssueToSlot waits for the GPU (glFinish) so the issuing frame pays for the copy;
// resolving later maps without waiting. OpenGL thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class GPUReadbackQueue
{
public:
    struct Slot
    {
        // GL buffer name, 0 until first use.
        unsigned PBO = 0;
        // Holds an issued capture not yet resolved.
        bool bBusy = false;
        unsigned long IssuedFrame = 0;
        std::uint64_t CaptureIndex = 0;
        int WidthPx = 0;
        int HeightPx = 0;
    };

    struct CompletedReadback
    {
        size_t SlotIndex = 0;
        unsigned long IssuedFrame = 0;
        std::uint64_t CaptureIndex = 0;
        int WidthPx = 0;
        int HeightPx = 0;
        // WidthPx x HeightPx x 4 bytes, RGBA, rows from top to bottom.
        std::vector<std::uint8_t> Pixels;
    };

    enum class ResolveStatus : int
    {
        NotReady = 0,
        Resolved = 1,
        // The buffer could not be mapped: the capture is lost and the slot free again.
        MapFailed = 2,
    };

    // No GL call.
    explicit GPUReadbackQueue(size_t SlotCount);
    // Calls Destroy: needs the GL context that created the buffers.
    ~GPUReadbackQueue();
    GPUReadbackQueue(const GPUReadbackQueue&) = delete;
    GPUReadbackQueue& operator=(const GPUReadbackQueue&) = delete;

    size_t SlotCount() const { return Slots.size(); }
    // Index of the first free slot, or -1 when every slot is busy or there are none.
    int FindFreeSlot() const;
    // Reads WidthPx x HeightPx (each at least 1) from (0, 0) of the bound read framebuffer
    // into the slot: of its back buffer with bDoubleBuffer, else the front one, when that is
    // the window's. False for a busy or missing slot, which changes nothing. Leaves the pack
    // buffer binding at 0; the read buffer and pack alignment are restored.
    bool IssueToSlot(size_t SlotIndex, unsigned long IssuedFrame, std::uint64_t CaptureIndex, int WidthPx,
                     int HeightPx, bool bDoubleBuffer);
    // Collects a capture no sooner than the frame after its issue, unless bForce. Out is
    // reset and filled on Resolved and MapFailed (zeroed pixels then).
    ResolveStatus ResolveSlot(size_t SlotIndex, unsigned long CurrentFrame, bool bForce, CompletedReadback& Out);
    // Deletes the buffers and resets every slot; the slots themselves stay.
    void Destroy();

    std::vector<Slot> Slots;
};
