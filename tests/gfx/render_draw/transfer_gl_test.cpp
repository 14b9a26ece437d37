// Transfers: buffer ranges, texture uploads and their size rules, the asynchronous readback
// of a drawn image, timestamps and occlusion results.
#include <gtest/gtest.h>

#include "draw_kit.h"

namespace {

using namespace tarvik_test;

// Checks the transfer side of the API by pushing known bytes in and reading them back, with tables
// of legal and illegal ranges beside a few drawn images. Texture makes the sources; Request starts
// an asynchronous readback and PollUntilReady waits for it, so a test that needs pixels calls them
// in that order and reads the data before release_readback. Refusals are tested by result code.
// Several tests also look at GL state afterwards, because the device shares its context with the
// host's own GL code.
class transfer : public DrawTest
{
protected:
    TVK_TextureHandle Texture(std::uint32_t w, std::uint32_t h, std::uint32_t mips = 1, std::uint32_t layers = 1,
                              TVK_TextureFormat format = TVK_TEXTURE_FORMAT_RGBA8_UNORM)
    {
        // The descriptor takes layers before mips, the reverse of this helper's parameters.
        // Swapping them here would give a 4-layer texture with one level where a test asked for
        // four levels.
        TVK_TextureDesc desc{sizeof(TVK_TextureDesc), w, h, layers, mips, 1, format, TVK_TEXTURE_SAMPLED};
        TVK_TextureHandle handle = 0;
        // EXPECT and not ASSERT, since gtest's fatal macros return without a value and cannot
        // stand in a function that returns a handle.
        EXPECT_EQ(Api().create_texture(Dev(), &desc, &handle), OK);
        return handle;
    }

    // Polls until the request is ready (the fence fires once the copy is done).
    TVK_Result PollUntilReady(std::uint64_t id, TVK_ReadbackResult& result)
    {
        // Starting from the timeout code lets the loop run at all. Any other result, an error
        // included, ends it at once, and a request that stays unready is given up after 1000
        // polls, so the caller's ASSERT fails and the test does not hang.
        TVK_Result r = TVK_RESULT_ERROR_TIMEOUT;
        for (int i = 0; i < 1000 && r == TVK_RESULT_ERROR_TIMEOUT; ++i) {
            r = Api().poll_readback(Dev(), id, &result);
            if (r == TVK_RESULT_ERROR_TIMEOUT)
                glFlush();
        }
        return r;
    }

    // Hands the raw result back and asserts nothing, so the same helper serves requests that must
    // work and requests that must be refused.
    TVK_Result Request(TVK_TextureHandle texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                       std::uint64_t* id)
    {
        TVK_ReadbackDesc desc{sizeof(TVK_ReadbackDesc), 0, texture, 0, 0, x, y, w, h};
        return Api().request_readback(Dev(), &desc, id);
    }
};

TEST_F(transfer, BufferRanges)
{
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto buffer = Buffer(nullptr, 8);
    struct Row
    {
        std::uint64_t offset, size;
        TVK_Result expected;
    };
    // An empty write may start exactly at the end (8 + 0) but not beyond it (9 + 0). 4 + 5 reaches
    // 9 in a buffer of 8. The last row's sum wraps in 64 bits to 1, so a check that simply adds
    // offset and size would let it through.
    for (const Row& r : {Row{0, 8, OK}, Row{8, 0, OK}, Row{9, 0, BAD_ARG}, Row{4, 5, BAD_ARG},
                         Row{~0ull, 2, BAD_ARG}}) {
        EXPECT_EQ(Api().write_buffer(Dev(), buffer, r.offset, bytes, r.size), r.expected) << r.offset << "+" << r.size;
    }
    EXPECT_EQ(Api().write_buffer(Dev(), buffer, 0, nullptr, 1), BAD_ARG);
    EXPECT_EQ(Api().write_buffer(Dev(), 0, 0, bytes, 1), BAD_HANDLE) << "the handle is checked before the data";

    std::uint8_t back[8] = {};
    ASSERT_EQ(Api().read_buffer(Dev(), buffer, 0, back, 8), OK);
    EXPECT_EQ(std::memcmp(back, bytes, 8), 0);

    const auto copy = Buffer(nullptr, 8, TVK_BUFFER_INDIRECT);
    // Seven bytes fit the destination from 0, but 2 + 7 = 9 overruns the source, so the refusal
    // has to come from the source range. Six bytes end exactly at 8.
    EXPECT_EQ(Api().copy_buffer(Dev(), buffer, 2, copy, 0, 7), BAD_ARG);
    ASSERT_EQ(Api().copy_buffer(Dev(), buffer, 2, copy, 0, 6), OK);
    GLuint host_indirect = 0;
    glCreateBuffers(1, &host_indirect);
    // The host's own buffer goes on the indirect target before the read, and its name is not zero,
    // so a read that rebinds the target or resets it to 0 shows up below.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, host_indirect);
    std::uint8_t copied[6] = {};
    ASSERT_EQ(Api().read_buffer(Dev(), copy, 0, copied, 6), OK);
    // The copy began at source offset 2, so the six bytes are 3 to 8.
    EXPECT_EQ(std::memcmp(copied, bytes + 2, 6), 0);
    EXPECT_EQ(GLuint(Int(GL_DRAW_INDIRECT_BUFFER_BINDING)), host_indirect) << "the host's indirect binding stays";
    glDeleteBuffers(1, &host_indirect);
}

TEST_F(transfer, WriteTextureSizes)
{
    // Four levels of 64 x 64 measure 64, 32, 16 and 8 pixels, which makes mip 3 the last one. The
    // array has three layers of 8 x 8, at 8 * 8 * 4 = 256 bytes a layer.
    const auto plain = Texture(64, 64, 4);
    const auto array = Texture(8, 8, 1, 3);
    std::vector<std::uint8_t> data(4096, 0x7f);
    // A pitch of 0 means tightly packed rows, and a depth of 0 counts as one layer. The size
    // column is what the call is told, which may be less than the vector holds.
    struct Row
    {
        const char* what;
        TVK_TextureHandle texture;
        std::uint32_t mip, layer, x, y, w, h, depth;
        std::uint64_t size;
        std::uint32_t pitch;
        TVK_Result expected;
    };
    // The last row needs no padding, so the least size is pitch * (h - 1) + w * 4: 20 * 3 + 16 =
    // 76 and 32 * 3 + 16 = 112. Rows about another rule state 4096 bytes, so that the size is not
    // what refuses them. The wrapping x gives 0xFFFFFFFF + 2 = 1 in 32 bits. The huge pitch is a
    // multiple of 4 and longer than a row, which leaves its size of many GiB as the reason.
    const Row rows[] = {
        {"pitch 20 needs 76", plain, 0, 0, 0, 0, 4, 4, 0, 76, 20, OK},
        {"pitch 20 with 75", plain, 0, 0, 0, 0, 4, 4, 0, 75, 20, BAD_ARG},
        {"pitch 18 not a pixel multiple", plain, 0, 0, 0, 0, 4, 4, 0, 4096, 18, BAD_ARG},
        {"pitch 12 below the row", plain, 0, 0, 0, 0, 4, 4, 0, 4096, 12, BAD_ARG},
        {"pitch 32 needs 112", plain, 0, 0, 0, 0, 4, 4, 0, 112, 32, OK},
        {"pitch 32 with 111", plain, 0, 0, 0, 0, 4, 4, 0, 111, 32, BAD_ARG},
        {"mip 3 takes 8 x 8", plain, 3, 0, 0, 0, 8, 8, 0, 256, 0, OK},
        {"mip 3 refuses 9 wide", plain, 3, 0, 0, 0, 9, 8, 0, 4096, 0, BAD_ARG},
        {"mip 4 of 4 levels", plain, 4, 0, 0, 0, 1, 1, 0, 4096, 0, BAD_ARG},
        {"x past the edge", plain, 0, 0, 63, 0, 2, 1, 0, 4096, 0, BAD_ARG},
        {"x wraps", plain, 0, 0, 0xFFFFFFFFu, 0, 2, 1, 0, 4096, 0, BAD_ARG},
        {"layer 1 of a 2D texture", plain, 0, 1, 0, 0, 1, 1, 0, 4096, 0, BAD_ARG},
        {"depth 0 writes one layer", array, 0, 2, 0, 0, 8, 8, 0, 256, 0, OK},
        {"depth 2 at the last layer", array, 0, 2, 0, 0, 8, 8, 2, 4096, 0, BAD_ARG},
        {"two layers need 512", array, 0, 1, 0, 0, 8, 8, 2, 511, 0, BAD_ARG},
        {"huge pitch, 4 KiB of data", array, 0, 0, 0, 0, 8, 8, 3, 4096, 0xFFFFFFFCu, BAD_ARG},
        {"width 0", plain, 0, 0, 0, 0, 0, 4, 0, 4096, 0, BAD_ARG},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Api().write_texture(Dev(), r.texture, r.mip, r.layer, r.x, 0, 0, r.w, r.h, r.depth, data.data(),
                                      r.size, r.pitch),
                  r.expected)
            << r.what;
    }
    // 4 and 0 are GL's defaults. A row length left over from a pitched upload would skew the
    // host's next glTexImage2D.
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "unpack state restored";
    EXPECT_EQ(Int(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(Api().generate_mipmaps(Dev(), plain), OK);
}

// A cleared target with a red triangle over its lower-left half, read back asynchronously.
TEST_F(transfer, ReadbackOfADrawnImage)
{
    const Target t = MakeTarget(32, 32);
    const auto encoder = Encoder();
    const auto p = Pass(encoder, t, {0, 0, 1, 1});
    Api().render_pass_set_pipeline(p, SimplePipeline());
    const float lower_left[] = {-1, -1, 1, -1, -1, 1};
    Api().render_pass_set_vertex_buffer(p, 0, Buffer(lower_left, sizeof lower_left), 0);
    Api().render_pass_draw(p, 3, 0, 0, 0);
    // The pass has to be closed before the request, so that the copy sees the finished image.
    ASSERT_EQ(Api().end_render_pass(p), OK);

    std::uint64_t id = 0;
    ASSERT_EQ(Request(t.Texture, 0, 0, 32, 32, &id), OK);
    // Ids count from 1, so the 0 that id starts with cannot be mistaken for a request.
    EXPECT_EQ(id, 1u);
    TVK_ReadbackResult result{};
    // The caller states how large its struct is, and the poll fills no field beyond that size.
    result.struct_size = sizeof result;
    ASSERT_EQ(PollUntilReady(id, result), OK);
    ASSERT_NE(result.data, nullptr);
    // 32 pixels of 4 bytes make a row of 128 bytes with no padding, which is what lets the index
    // below step 32 pixels per row.
    EXPECT_EQ(result.row_pitch, 128u);
    EXPECT_EQ(result.data_size, 32u * 128u);
    const auto* pixels = static_cast<const RGBA8*>(result.data);
    // Row 0 is the bottom of the image. The triangle covers x + y below about 32, so (2, 2) lies
    // inside it and (29, 29) far outside.
    EXPECT_EQ(pixels[2 * 32 + 2], kRed) << "lower left";
    EXPECT_EQ(pixels[29 * 32 + 29], (RGBA8{0, 0, 255, 255})) << "upper right keeps the clear colour";

    TVK_ReadbackResult small{};
    // 16 bytes reach as far as row_pitch. A second poll of the same id still succeeds, so a result
    // can be fetched repeatedly until it is released.
    small.struct_size = 16;
    ASSERT_EQ(Api().poll_readback(Dev(), id, &small), OK);
    EXPECT_EQ(small.width, 32u);
    EXPECT_EQ(small.row_pitch, 128u);
    EXPECT_EQ(small.data, nullptr) << "no pointer below 24 bytes";
    Api().release_readback(Dev(), id);
    EXPECT_EQ(Api().poll_readback(Dev(), id, &result), BAD_HANDLE);
    Api().release_readback(Dev(), id); // nothing left to release
    // A pack buffer left bound would turn the pointer of the host's next glReadPixels into an
    // offset into that buffer.
    EXPECT_EQ(Int(GL_PIXEL_PACK_BUFFER_BINDING), 0);
}

TEST_F(transfer, ReadbackRequestChecks)
{
    const auto half = Texture(4, 4, 1, 1, TVK_TEXTURE_FORMAT_RGBA16_FLOAT);
    std::uint64_t id = 0;
    // The region ends exactly at the corner, 1 + 3 and 2 + 2 both being 4. At 8 bytes a pixel its
    // rows are 3 * 8 = 24 bytes, so the pitch follows the region and not the texture.
    ASSERT_EQ(Request(half, 1, 2, 3, 2, &id), OK);
    TVK_ReadbackResult result{};
    result.struct_size = sizeof result;
    ASSERT_EQ(PollUntilReady(id, result), OK);
    EXPECT_EQ(result.row_pitch, 24u);
    EXPECT_EQ(result.data_size, 48u);

    // Creating the texture with this format succeeds; the refusal comes with the readback.
    EXPECT_EQ(Request(Texture(4, 4, 1, 1, TVK_TEXTURE_FORMAT_UNDEFINED), 0, 0, 1, 1, &id),
              TVK_RESULT_ERROR_FORMAT_MISMATCH);
    EXPECT_EQ(Request(half, 2, 0, 3, 1, &id), BAD_ARG) << "region past the edge";
    EXPECT_EQ(Request(half, 0, 0, 0, 1, &id), BAD_ARG);
    // The fields are filled in properly, so the stated size of 39 is the reason for the refusal.
    TVK_ReadbackDesc short_desc{39, 0, half, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(Api().request_readback(Dev(), &short_desc, &id), BAD_ARG);
    result.struct_size = 0;
    EXPECT_EQ(Api().poll_readback(Dev(), 1, &result), BAD_ARG);
    EXPECT_EQ(Api().poll_readback(Dev(), 1, nullptr), BAD_ARG);
}

TEST_F(transfer, TimestampsIncrease)
{
    TVK_QuerySetHandle set = 0;
    ASSERT_EQ(Api().create_query_set(Dev(), TVK_QUERY_TIMESTAMP, 3, &set), OK);
    std::uint64_t times[3] = {};
    // Asking for unwritten queries reports a timeout and does not pass zeros off as results.
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0, 3, times, sizeof times), TVK_RESULT_ERROR_TIMEOUT)
        << "never written";
    const auto encoder = Encoder();
    for (std::uint32_t i = 0; i < 3; ++i) {
        Api().query_set_write_timestamp(encoder, set, i);
        // Waiting for the GPU between writes puts real time between the stamps, on which the
        // strict comparison of the first and last relies.
        glFinish();
    }
    Api().query_set_write_timestamp(encoder, set, 3); // past the end: nothing
    glFinish();
    ASSERT_EQ(Api().query_set_get_results(Dev(), set, 0, 3, times, sizeof times), OK);
    EXPECT_GT(times[0], 0u);
    // Neighbours may be equal on a coarse clock, so only the first and last must differ.
    EXPECT_LE(times[0], times[1]);
    EXPECT_LE(times[1], times[2]);
    EXPECT_LT(times[0], times[2]);
}

TEST_F(transfer, QueryResultArguments)
{
    TVK_QuerySetHandle set = 0;
    ASSERT_EQ(Api().create_query_set(Dev(), TVK_QUERY_OCCLUSION, 4, &set), OK);
    std::uint64_t out[4] = {};
    // 2 + 3 runs past the four queries. None of them was ever written, yet no call here answers
    // with a timeout, so the arguments are checked before readiness.
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 2, 3, out, sizeof out), BAD_ARG);
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0xFFFFFFFFu, 2, out, sizeof out), BAD_ARG) << "no wrap";
    // Three results take 24 bytes. A buffer that is too small gets its own code, apart from a bad
    // argument.
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0, 3, out, 16), TVK_RESULT_ERROR_BUFFER_FULL);
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0, 0, out, 16), BAD_ARG);
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0, 1, nullptr, 16), BAD_ARG);
}

TEST_F(transfer, OcclusionCountsVisibleSamplesOnly)
{
    TVK_QuerySetHandle set = 0;
    ASSERT_EQ(Api().create_query_set(Dev(), TVK_QUERY_OCCLUSION, 2, &set), OK);
    const Target t = MakeTarget(32, 32);
    const auto encoder = Encoder();
    const auto p = Pass(encoder, t);
    Api().render_pass_set_pipeline(p, SimplePipeline());
    const float inside[] = {-1, -1, 1, -1, -1, 1};
    // These corners lie beyond the clip range of -1 to 1, so the draw is issued in full but
    // produces no samples.
    const float outside[] = {2, 2, 3, 2, 2, 3};
    Api().render_pass_set_vertex_buffer(p, 0, Buffer(inside, sizeof inside), 0);
    Api().render_pass_begin_occlusion_query(p, set, 0);
    Api().render_pass_draw(p, 3, 1, 0, 0);
    // GL allows one active occlusion query per target, so the first must end before the second
    // begins.
    Api().render_pass_end_occlusion_query(p);
    Api().render_pass_set_vertex_buffer(p, 0, Buffer(outside, sizeof outside), 0);
    Api().render_pass_begin_occlusion_query(p, set, 1);
    Api().render_pass_draw(p, 3, 1, 0, 0);
    Api().render_pass_end_occlusion_query(p);
    Api().end_render_pass(p);
    // After the finish both counts are ready, and one call can fetch them without polling.
    glFinish();
    std::uint64_t samples[2] = {};
    ASSERT_EQ(Api().query_set_get_results(Dev(), set, 0, 2, samples, sizeof samples), OK);
    EXPECT_GT(samples[0], 0u);
    EXPECT_EQ(samples[1], 0u);
}

} // namespace
