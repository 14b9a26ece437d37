// The table and structure layout is the contract with every plug-in: checked as C++ and as C.
#include <cstring>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

using tarvik::render::InitRenderAPI;

const std::size_t kEntryOffsets[] = {
#define TVK_ENTRY(name) offsetof(TVK_RenderAPI_v1, name),
#include "abi_fields.inc"
#undef TVK_ENTRY
};

struct StructSize
{
    const char* name;
    std::size_t cpp;
    std::size_t expected;
};
const StructSize kStructSizes[] = {
#define TVK_STRUCT(type, size) {#type, sizeof(type), size},
#include "abi_fields.inc"
#undef TVK_STRUCT
};

TEST(layout, SixtyEntriesAtTheirOffsetsInCAndCpp)
{
    ASSERT_EQ(std::size(kEntryOffsets), 60u);
    EXPECT_EQ(sizeof(TVK_RenderAPI_v1), 496u);
    EXPECT_EQ(tarvik_test::tvk_c_table_size, 496u);
    for (std::size_t n = 0; n < 60; ++n) {
        EXPECT_EQ(kEntryOffsets[n], 16 + 8 * n) << "entry " << n + 1;
        EXPECT_EQ(tarvik_test::tvk_c_entry_offsets[n], 16 + 8 * n) << "entry " << n + 1 << " in C";
    }
    EXPECT_EQ(offsetof(TVK_RenderAPI_v1, create_buffer), 24u);
    EXPECT_EQ(offsetof(TVK_RenderAPI_v1, render_target_get_texture), 488u);
}

TEST(layout, EveryStructureSizeInCAndCpp)
{
    ASSERT_EQ(std::size(kStructSizes), 28u);
    for (std::size_t i = 0; i < std::size(kStructSizes); ++i) {
        EXPECT_EQ(kStructSizes[i].cpp, kStructSizes[i].expected) << kStructSizes[i].name;
        EXPECT_EQ(tarvik_test::tvk_c_struct_sizes[i], kStructSizes[i].expected) << kStructSizes[i].name << " in C";
    }
}

TEST(layout, InitRenderApiNullDoesNothing)
{
    // A table filled before the null call stays byte for byte as it was, and one filled after
    // it comes out the same: the call neither writes anywhere nor changes what later fills give.
    alignas(TVK_RenderAPI_v1) unsigned char before[sizeof(TVK_RenderAPI_v1)];
    alignas(TVK_RenderAPI_v1) unsigned char after[sizeof(TVK_RenderAPI_v1)];
    std::memset(before, 0, sizeof before);
    std::memset(after, 0, sizeof after);
    InitRenderAPI(reinterpret_cast<TVK_RenderAPI_v1*>(before));
    unsigned char kept[sizeof before];
    std::memcpy(kept, before, sizeof before);

    InitRenderAPI(nullptr);

    EXPECT_EQ(std::memcmp(before, kept, sizeof before), 0);
    InitRenderAPI(reinterpret_cast<TVK_RenderAPI_v1*>(after));
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(reinterpret_cast<TVK_RenderAPI_v1*>(after)->struct_size, 496u);
}

TEST(layout, InitRenderApiFillsHeaderAndEntriesAndLeavesPadding)
{
    alignas(TVK_RenderAPI_v1) unsigned char bytes[sizeof(TVK_RenderAPI_v1)];
    std::memset(bytes, 0xA5, sizeof bytes);
    auto* api = reinterpret_cast<TVK_RenderAPI_v1*>(bytes);
    for (int round = 0; round < 2; ++round) { // the same table may be filled again
        InitRenderAPI(api);
        EXPECT_EQ(api->struct_size, 496u);
        EXPECT_EQ(api->abi_major, 1u);
        EXPECT_EQ(api->abi_minor, 4u);
        for (int i = 12; i < 16; ++i)
            EXPECT_EQ(bytes[i], 0xA5) << "byte " << i;
        for (std::size_t n = 0; n < 60; ++n) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + 16 + 8 * n, 8);
            EXPECT_NE(word, 0u) << "entry " << n + 1;
            EXPECT_NE(word, 0xA5A5A5A5A5A5A5A5ull) << "entry " << n + 1;
        }
    }
}

} // namespace
