#pragma once
// GPUReadbackQueue: copies the framebuffer into pixel-pack buffers in one frame and hands
// the pixels to the CPU in a later one. A fixed number of slots, one buffer each. So far the
// slots and their life cycle; issuing and resolving are completed here by the readback code.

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

    // No GL call.
    explicit GPUReadbackQueue(size_t SlotCount);
    // Calls Destroy: needs the GL context that created the buffers.
    ~GPUReadbackQueue();
    GPUReadbackQueue(const GPUReadbackQueue&) = delete;
    GPUReadbackQueue& operator=(const GPUReadbackQueue&) = delete;

    size_t SlotCount() const { return Slots.size(); }
    // Index of the first free slot, or -1 when every slot is busy or there are none.
    int FindFreeSlot() const;
    // Deletes the buffers and resets every slot; the slots themselves stay.
    void Destroy();

    std::vector<Slot> Slots;
};
