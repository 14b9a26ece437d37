#pragma once
// The plug-in render interface's process-wide registries and the filling of its table.
//
// Two registries back every entry: the device registry turns a plug-in's TVK_DeviceHandle
// into its RenderDevice, and the global handle registry issues and checks the typed
// generational handles of every GPU resource of every device. Each holds one mutex for the
// whole of each operation and never calls out while holding it.

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tarvik/sdk/render_abi.h"

namespace tarvik::render {

class RenderDevice;

// Fills the table's header words (bytes 12-15 are left as they were) and its 60 entries.
// Null does nothing; a table may be filled any number of times.
void InitRenderAPI(TVK_RenderAPI_v1* api);

// The resource type kept in bits 56-63 of a resource handle.
enum HandleType : std::uint8_t {
    HDL_BUFFER = 1,
    HDL_TEXTURE = 2,
    HDL_TEXTURE_VIEW = 3,
    HDL_SAMPLER = 4,
    HDL_SHADER = 5,
    HDL_PIPELINE = 6,
    HDL_BIND_GROUP_LAYOUT = 7,
    HDL_BIND_GROUP = 8,
    HDL_RENDER_TARGET = 9,
    HDL_QUERY_SET = 10,
    HDL_COMMAND_ENCODER = 11,
    HDL_FONT = 12,
};

enum OwnerCheck : std::uint32_t {
    OC_VALID = 0,
    OC_INVALID = 1,
    OC_WRONG_OWNER = 2,
};

// Tokens: slot in bits 0-31, the slot's full generation in bits 32-63. A registered slot has
// an odd generation, a free one an even generation, so a token dies with its Unregister.
class RenderDeviceRegistry
{
public:
    std::uint64_t Register(RenderDevice* device);
    RenderDevice* Lookup(std::uint64_t token) const;
    void Unregister(std::uint64_t token);

private:
    struct Slot
    {
        RenderDevice* device = nullptr;
        std::uint32_t generation = 0;
    };
    mutable std::mutex mutex_;
    std::uint32_t next_slot_ = 1;
    std::unordered_map<std::uint32_t, Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
};

// Handles: type in bits 56-63, generation mod 2^24 in bits 32-55, slot in bits 0-31. Slots
// are shared by all types and devices and recycled most recently freed first.
class GlobalHandleRegistry
{
public:
    std::uint64_t Allocate(HandleType type, RenderDevice* owner);
    // Frees a matching handle; anything else (a second free included) is ignored.
    void Free(std::uint64_t handle, HandleType expected_type);
    bool IsType(std::uint64_t handle, HandleType expected_type) const;
    RenderDevice* GetOwner(std::uint64_t handle) const;
    OwnerCheck CheckOwner(std::uint64_t handle, HandleType expected_type, const RenderDevice* dev) const;

private:
    struct SlotState
    {
        std::uint32_t generation = 0;
        bool in_use = false;
        RenderDevice* owner = nullptr;
    };
    // The entry of a live handle of the expected type, or null. Caller holds mutex_.
    const SlotState* Match(std::uint64_t handle, HandleType expected_type) const;

    mutable std::mutex mutex_;
    std::uint32_t next_slot_ = 1;
    std::vector<std::uint32_t> free_slots_;
    std::unordered_map<std::uint32_t, SlotState> slot_states_;
};

// The same allocator without owners, for use inside one device. Nothing creates one yet.
class HandleTable
{
public:
    std::uint64_t Allocate(HandleType type);
    void Free(std::uint64_t handle, HandleType expected_type);
    bool IsType(std::uint64_t handle, HandleType expected_type) const;

private:
    struct SlotState
    {
        std::uint32_t generation = 0;
        bool in_use = false;
    };
    mutable std::mutex mutex_;
    std::uint32_t next_slot_ = 1;
    std::vector<std::uint32_t> free_slots_;
    std::unordered_map<std::uint32_t, SlotState> slot_states_;
};

RenderDeviceRegistry* GetDeviceRegistry();
GlobalHandleRegistry* GetGlobalHandleRegistry();

} // namespace tarvik::render
