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
    InitRenderAPI(nullptr);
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
