#include "gfx/gpu_readback_queue.h"

#include <GL/gl.h>
#include <GL/glext.h>

GPUReadbackQueue::GPUReadbackQueue(size_t SlotCount) : Slots(SlotCount) {}

GPUReadbackQueue::~GPUReadbackQueue()
{
    Destroy();
}

int GPUReadbackQueue::FindFreeSlot() const
{
    for (size_t i = 0; i < Slots.size(); ++i) {
        if (!Slots[i].bBusy)
            return int(i);
    }
    return -1;
}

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
