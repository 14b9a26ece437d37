// The device registry and the global handle registry. Numbering tests count on a fresh
// process: ctest runs every case in its own, and FreshProcessNumbering runs first otherwise.
#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

using namespace tarvik::render;

// A handle holds its slot in the low 32 bits, its generation in bits 32 to 55 and its type from
// bit 56 up. Adding kGen therefore moves one generation on within the same slot. Device tokens
// carry no type.
constexpr std::uint64_t kGen = 1ull << 32;
constexpr std::uint64_t kType = 1ull << 56;

// Devices are only identities here; nothing of them is called.
RenderDevice* FakeDevice(std::uintptr_t n)
{
    // Start n at 1: 0 would give null, which is what Lookup returns for a miss.
    return reinterpret_cast<RenderDevice*>(n * 64);
}

TEST(registry, FreshProcessNumbering)
{
    RenderDeviceRegistry& devices = *GetDeviceRegistry();
    const std::uint64_t first = devices.Register(FakeDevice(1));
    EXPECT_EQ(first, kGen + 1);
    devices.Unregister(first);
    const std::uint64_t second = devices.Register(FakeDevice(2));
    // A device slot's generation rises by two over an Unregister and the next Register, here from
    // 1 to 3, while the handle registry below rises by one per reuse.
    EXPECT_EQ(second, 3 * kGen + 1);
    EXPECT_EQ(devices.Lookup(first), nullptr);
    EXPECT_EQ(devices.Lookup(second), FakeDevice(2));
    devices.Unregister(second);

    GlobalHandleRegistry& handles = *GetGlobalHandleRegistry();
    const std::uint64_t buffer = handles.Allocate(HDL_BUFFER, FakeDevice(1));
    // With type 1, generation 1 and slot 1 this is 0x0100000100000001; the texture that follows in
    // the same slot is 0x0200000200000001.
    EXPECT_EQ(buffer, kType + kGen + 1);
    handles.Free(buffer, HDL_BUFFER);
    const std::uint64_t texture = handles.Allocate(HDL_TEXTURE, FakeDevice(1));
    EXPECT_EQ(texture, 2 * kType + 2 * kGen + 1) << "slot 1 reused with generation 2, any type";
    EXPECT_FALSE(handles.IsType(buffer, HDL_BUFFER));
    handles.Free(texture, HDL_TEXTURE);
    const std::uint64_t buffer_again = handles.Allocate(HDL_BUFFER, FakeDevice(1));
    EXPECT_EQ(buffer_again, kType + 3 * kGen + 1);
    handles.Free(buffer_again, HDL_BUFFER);
}

// Unregister must ignore zero, unknown and stale tokens. If the second call with the same token
// had queued the slot again, the registration after it would take one copy and the next one the
// other, leaving two devices in one slot.
TEST(registry, HarmlessUnregisterCasesNeverFreeASlotTwice)
{
    RenderDeviceRegistry& devices = *GetDeviceRegistry();
    EXPECT_EQ(devices.Lookup(0), nullptr);
    devices.Unregister(0);
    devices.Unregister((5ull << 32) | 0xFFFFFF); // a slot never made
    const std::uint64_t token = devices.Register(FakeDevice(1));
    devices.Unregister(token);
    devices.Unregister(token); // second time: stale
    const std::uint64_t reused = devices.Register(FakeDevice(2));
    EXPECT_EQ(std::uint32_t(reused), std::uint32_t(token));
    // Were only the slot compared, this would remove the second device, which now lives there.
    devices.Unregister(token); // stale token of the reused slot
    EXPECT_EQ(devices.Lookup(reused), FakeDevice(2));
    // Had the slot been pushed twice, the next two registrations would share it.
    const std::uint64_t a = devices.Register(FakeDevice(3));
    const std::uint64_t b = devices.Register(FakeDevice(4));
    EXPECT_NE(std::uint32_t(a), std::uint32_t(b));
    EXPECT_NE(std::uint32_t(a), std::uint32_t(reused));
    EXPECT_EQ(devices.Lookup(a), FakeDevice(3));
    EXPECT_EQ(devices.Lookup(b), FakeDevice(4));
    for (std::uint64_t t : {reused, a, b})
        devices.Unregister(t);
}

// The registry doesn't look for a device it already holds, and a token is withdrawn by itself:
// dropping one leaves the other resolving to the same device.
TEST(registry, SameDeviceRegisteredTwiceHasTwoTokens)
{
    RenderDeviceRegistry& devices = *GetDeviceRegistry();
    const std::uint64_t one = devices.Register(FakeDevice(7));
    const std::uint64_t two = devices.Register(FakeDevice(7));
    EXPECT_NE(one, two);
    devices.Unregister(one);
    EXPECT_EQ(devices.Lookup(two), FakeDevice(7));
    devices.Unregister(two);
}

TEST(registry, LastFreedSlotIsReusedFirst)
{
    GlobalHandleRegistry& handles = *GetGlobalHandleRegistry();
    const std::uint64_t a = handles.Allocate(HDL_SAMPLER, FakeDevice(1));
    const std::uint64_t b = handles.Allocate(HDL_SAMPLER, FakeDevice(1));
    handles.Free(a, HDL_SAMPLER);
    handles.Free(b, HDL_SAMPLER);
    const std::uint64_t first = handles.Allocate(HDL_SAMPLER, FakeDevice(1));
    const std::uint64_t second = handles.Allocate(HDL_SAMPLER, FakeDevice(1));
    // Only the low 32 bits are compared, because a reused slot comes back with a new generation.
    // The free slots work as a stack: a then b went in, so b comes out first.
    EXPECT_EQ(std::uint32_t(first), std::uint32_t(b));
    EXPECT_EQ(std::uint32_t(second), std::uint32_t(a));
    handles.Free(first, HDL_SAMPLER);
    handles.Free(second, HDL_SAMPLER);
}

// The type is checked before the owner, so a handle of the wrong type is OC_INVALID whichever
// device asks. OC_WRONG_OWNER needs a live handle of the right type.
TEST(registry, OwnerAndTypeChecks)
{
    GlobalHandleRegistry& handles = *GetGlobalHandleRegistry();
    RenderDevice* mine = FakeDevice(1);
    RenderDevice* other = FakeDevice(2);
    const std::uint64_t buffer = handles.Allocate(HDL_BUFFER, mine);
    EXPECT_EQ(handles.CheckOwner(buffer, HDL_BUFFER, mine), OC_VALID);
    EXPECT_EQ(handles.CheckOwner(buffer, HDL_BUFFER, other), OC_WRONG_OWNER);
    EXPECT_EQ(handles.CheckOwner(buffer, HDL_TEXTURE, mine), OC_INVALID) << "a live handle of another type";
    EXPECT_EQ(handles.CheckOwner(buffer, HDL_TEXTURE, other), OC_INVALID);
    EXPECT_EQ(handles.CheckOwner(0, HDL_BUFFER, mine), OC_INVALID);
    EXPECT_EQ(handles.GetOwner(buffer), mine);
    // Puts HDL_FONT in the top byte and keeps the slot and generation of the live buffer.
    EXPECT_EQ(handles.GetOwner((std::uint64_t(HDL_FONT) << 56) | (buffer & 0xFFFFFFFFFFFFFFull)), mine)
        << "GetOwner does not look at the type";
    // A stale generation on a live slot.
    EXPECT_EQ(handles.CheckOwner(buffer + kGen, HDL_BUFFER, mine), OC_INVALID);
    handles.Free(buffer, HDL_TEXTURE); // wrong type: ignored
    EXPECT_TRUE(handles.IsType(buffer, HDL_BUFFER));
    handles.Free(buffer, HDL_BUFFER);
    handles.Free(buffer, HDL_BUFFER); // twice frees once
    EXPECT_EQ(handles.CheckOwner(buffer, HDL_BUFFER, mine), OC_INVALID);
    EXPECT_EQ(handles.GetOwner(buffer), nullptr);
    // Two allocations are needed to see a double free: the first would take one copy of the slot
    // and the second the other.
    const std::uint64_t next = handles.Allocate(HDL_QUERY_SET, mine);
    const std::uint64_t after = handles.Allocate(HDL_QUERY_SET, mine);
    EXPECT_NE(std::uint32_t(next), std::uint32_t(after)) << "a double free must not hand a slot out twice";
    handles.Free(next, HDL_QUERY_SET);
    handles.Free(after, HDL_QUERY_SET);
}

// The generation has 24 bits. In a slot never used before, allocation n carries generation n, so
// number 16777216 (1 << 24) wraps to 0. Such a handle must still count as live, which means that
// generation 0 can't serve as a mark for a free slot.
TEST(registry, GenerationBitsWrapToZeroAtTheSlots16777216thAllocation)
{
    GlobalHandleRegistry& handles = *GetGlobalHandleRegistry();
    std::uint64_t handle = handles.Allocate(HDL_SHADER, FakeDevice(1));
    const std::uint32_t slot = std::uint32_t(handle);
    const std::uint64_t first = handle;
    std::uint64_t allocations = 1;
    while (((handle >> 32) & 0xFFFFFF) != 0) {
        handles.Free(handle, HDL_SHADER);
        handle = handles.Allocate(HDL_SHADER, FakeDevice(1));
        // Holds because the slot just freed is the next one given out; otherwise the loop would
        // spread over several slots and not wrap any of them in time.
        ASSERT_EQ(std::uint32_t(handle), slot);
        ++allocations;
        // Stops the loop if the generation never reaches 0. A slot that was used earlier gets
        // there in fewer rounds.
        ASSERT_LE(allocations, 1u << 24);
    }
    EXPECT_EQ(handle, (std::uint64_t(HDL_SHADER) << 56) | slot);
    EXPECT_TRUE(handles.IsType(handle, HDL_SHADER));
    EXPECT_EQ(handles.CheckOwner(handle, HDL_SHADER, FakeDevice(1)), OC_VALID);
    EXPECT_FALSE(handles.IsType(first, HDL_SHADER) && first != handle);
    handles.Free(handle, HDL_SHADER);
}

// This table is a local object and records no owner, so the test compares b with a instead of
// counting on a fresh process: same slot, generation one higher, even though the type changed.
TEST(registry, HandleTableFollowsTheSameRules)
{
    HandleTable table;
    const std::uint64_t a = table.Allocate(HDL_BUFFER);
    EXPECT_TRUE(table.IsType(a, HDL_BUFFER));
    EXPECT_FALSE(table.IsType(a, HDL_TEXTURE));
    table.Free(a, HDL_BUFFER);
    EXPECT_FALSE(table.IsType(a, HDL_BUFFER));
    const std::uint64_t b = table.Allocate(HDL_TEXTURE);
    EXPECT_EQ(std::uint32_t(b), std::uint32_t(a));
    EXPECT_EQ((b >> 32) & 0xFFFFFF, ((a >> 32) & 0xFFFFFF) + 1);
}

} // namespace
