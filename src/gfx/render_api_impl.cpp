// Sections, in order: [RenderDeviceRegistry], [GlobalHandleRegistry], [HandleTable]
#include "gfx/render_api_impl.h"

#include "gfx/render_api_entries.h"

namespace tarvik::render {
namespace {

// Resource handles have room for 24 generation bits, while the slots count in 32; both sides are
// masked with this before they are compared.
constexpr std::uint32_t kGenerationMask24 = 0xFFFFFFu;

// Most recently freed slot first, else a new one. A slot seen for the first time starts at
// generation 0, free.
template <typename SlotMap>
std::uint32_t TakeSlot(std::vector<std::uint32_t>& free_slots, std::uint32_t& next_slot, SlotMap& slots)
{
    std::uint32_t slot;
    if (!free_slots.empty()) {
        // Callers hold their registry's mutex, since the free list, the counter and the map change
        // together.
        slot = free_slots.back();
        free_slots.pop_back();
    } else {
        slot = next_slot++;
    }
    // try_emplace leaves a recycled slot's entry alone, so its generation carries on from the last
    // use and handles from that use do not match the next one.
    slots.try_emplace(slot);
    return slot;
}

// Packs the three fields: type 2, generation 1, slot 5 give 0x0200000100000005. Without the mask,
// generation 0x1000000 would spill into the type bits. Since types start at 1, a handle made here
// is never 0.
std::uint64_t MakeHandle(HandleType type, std::uint32_t generation, std::uint32_t slot)
{
    return (std::uint64_t(type) << 56) | (std::uint64_t(generation & kGenerationMask24) << 32) | slot;
}

// Checks a handle against a slot map with the caller's mutex held. The narrowing cast keeps the
// slot bits; type, use and generation must then all agree. The output pointer is written only on
// success, so callers set it to null first.
template <typename SlotState>
bool Matches(const std::unordered_map<std::uint32_t, SlotState>& slots, std::uint64_t handle,
             HandleType expected_type, const SlotState** out)
{
    if (handle == 0 || (handle >> 56) != expected_type)
        return false;
    const auto it = slots.find(std::uint32_t(handle));
    if (it == slots.end() || !it->second.in_use)
        return false;
    if (((handle >> 32) & kGenerationMask24) != (it->second.generation & kGenerationMask24))
        return false;
    *out = &it->second;
    return true;
}

// Two separate registries, each with its own mutex and slot numbers, so a device and a resource
// may both sit in slot 1 of their own map.
RenderDeviceRegistry s_device_registry;
GlobalHandleRegistry s_global_handle_registry;

} // namespace

void InitRenderAPI(TVK_RenderAPI_v1* api)
{
    if (!api)
        return;
    // The size is that of the table this code was built with; whatever the caller had in the field
    // is overwritten.
    api->struct_size = sizeof(TVK_RenderAPI_v1);
    api->abi_major = TVK_RENDER_ABI_MAJOR;
    api->abi_minor = TVK_RENDER_ABI_MINOR;
    FillDeviceEntries(*api);
    FillCreateEntries(*api);
    FillPipelineEntries(*api);
    FillCommandEntries(*api);
    FillTransferEntries(*api);
    FillFontEntries(*api);
    FillDrawEntries(*api);
}

RenderDeviceRegistry* GetDeviceRegistry()
{
    return &s_device_registry;
}

GlobalHandleRegistry* GetGlobalHandleRegistry()
{
    return &s_global_handle_registry;
}

// ----
// [RenderDeviceRegistry]
// ----

std::uint64_t RenderDeviceRegistry::Register(RenderDevice* device)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t slot = TakeSlot(free_slots_, next_slot_, slots_);
    Slot& entry = slots_[slot];
    // Raises an even, free generation to an odd one. The first device gets slot 1, generation 1,
    // token 0x0000000100000001; after its Unregister the slot is reused with generation 3.
    entry.generation += 1;
    entry.device = device;
    return (std::uint64_t(entry.generation) << 32) | slot;
}

RenderDevice* RenderDeviceRegistry::Lookup(std::uint64_t token) const
{
    if (token == 0)
        return nullptr;
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(std::uint32_t(token));
    if (it == slots_.end() || it->second.generation != std::uint32_t(token >> 32))
        return nullptr;
    // The lock ends with this return, so it does not keep the device alive; the registry stores
    // the pointer and never deletes the device.
    return it->second.device;
}

void RenderDeviceRegistry::Unregister(std::uint64_t token)
{
    if (token == 0)
        return;
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(std::uint32_t(token));
    // A stale token (even generation, or an older odd one) leaves the slot alone, so a slot
    // is never pushed onto the free list twice.
    if (it == slots_.end() || it->second.generation != std::uint32_t(token >> 32))
        return;
    // Moving the generation on makes this token fail from here on, in Lookup as well as in a
    // second Unregister.
    it->second.generation += 1;
    it->second.device = nullptr;
    free_slots_.push_back(it->first);
}

// ----
// [GlobalHandleRegistry]
// ----

std::uint64_t GlobalHandleRegistry::Allocate(HandleType type, RenderDevice* owner)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t slot = TakeSlot(free_slots_, next_slot_, slot_states_);
    SlotState& state = slot_states_[slot];
    // The generation moves on allocation only. After Free it is in_use, not the generation, that
    // rejects the old handle until the slot is taken again.
    state.generation += 1;
    state.owner = owner;
    state.in_use = true;
    return MakeHandle(type, state.generation, slot);
}

const GlobalHandleRegistry::SlotState* GlobalHandleRegistry::Match(std::uint64_t handle,
                                                                   HandleType expected_type) const
{
    const SlotState* state = nullptr;
    return Matches(slot_states_, handle, expected_type, &state) ? state : nullptr;
}

void GlobalHandleRegistry::Free(std::uint64_t handle, HandleType expected_type)
{
    std::lock_guard lock(mutex_);
    // Match expects the lock to be held already. IsType would lock the same non-recursive mutex a
    // second time, so it cannot be used here.
    if (!Match(handle, expected_type))
        return;
    // Match returns a pointer to const, so the entry is fetched again for writing. The slot goes
    // onto the free list only after a match, which keeps a repeated free from listing it twice.
    SlotState& state = slot_states_[std::uint32_t(handle)];
    state.in_use = false;
    state.owner = nullptr;
    free_slots_.push_back(std::uint32_t(handle));
}

bool GlobalHandleRegistry::IsType(std::uint64_t handle, HandleType expected_type) const
{
    std::lock_guard lock(mutex_);
    return Match(handle, expected_type) != nullptr;
}

// Has no expected type to compare, so the type bits are ignored; slot, use and generation decide.
RenderDevice* GlobalHandleRegistry::GetOwner(std::uint64_t handle) const
{
    if (handle == 0)
        return nullptr;
    std::lock_guard lock(mutex_);
    const auto it = slot_states_.find(std::uint32_t(handle));
    if (it == slot_states_.end() || !it->second.in_use ||
        ((handle >> 32) & kGenerationMask24) != (it->second.generation & kGenerationMask24))
        return nullptr;
    return it->second.owner;
}

OwnerCheck GlobalHandleRegistry::CheckOwner(std::uint64_t handle, HandleType expected_type,
                                            const RenderDevice* dev) const
{
    std::lock_guard lock(mutex_);
    // Validity is settled before ownership: a freed handle or one of another type gives OC_INVALID
    // even when dev owned it, and OC_WRONG_OWNER means a live handle of the right type.
    const SlotState* state = Match(handle, expected_type);
    if (!state)
        return OC_INVALID;
    return state->owner == dev ? OC_VALID : OC_WRONG_OWNER;
}

// ----
// [HandleTable]
// ----

std::uint64_t HandleTable::Allocate(HandleType type)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t slot = TakeSlot(free_slots_, next_slot_, slot_states_);
    SlotState& state = slot_states_[slot];
    // The first handle from a slot carries generation 1, and each reuse adds one, as in
    // GlobalHandleRegistry.
    state.generation += 1;
    state.in_use = true;
    return MakeHandle(type, state.generation, slot);
}

void HandleTable::Free(std::uint64_t handle, HandleType expected_type)
{
    std::lock_guard lock(mutex_);
    const SlotState* state = nullptr;
    if (!Matches(slot_states_, handle, expected_type, &state))
        return;
    // Only the use flag is cleared. The generation must survive so that the next Allocate can step
    // past it.
    slot_states_[std::uint32_t(handle)].in_use = false;
    free_slots_.push_back(std::uint32_t(handle));
}

bool HandleTable::IsType(std::uint64_t handle, HandleType expected_type) const
{
    std::lock_guard lock(mutex_);
    const SlotState* state = nullptr;
    return Matches(slot_states_, handle, expected_type, &state);
}

} // namespace tarvik::render
