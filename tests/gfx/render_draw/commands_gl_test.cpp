// Commands inside a pass: state caching with its profiler counters, vertex, index and bind
// group bindings, push constants, scissor, occlusion, bounds on caller numbers, and a whole
// frame drawn as a plug-in draws it with the host's GL state checked around it.
#include <gtest/gtest.h>

#include "draw_kit.h"

namespace {

using namespace tarvik_test;
using Counters = GPUProfiler::FrameCounters;

// Gives each test a 32x32 target and an encoder, but no pass: a test calls Open when its resources
// are ready, or starts a pass of its own.
class commands : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        T = MakeTarget(32, 32);
        Enc = Encoder();
    }
    void TearDown() override
    {
        // Some tests end P themselves and others leave it open. The map still listing P means the
        // pass is running, so it is ended once, before the base class tears down.
        if (tarvik::render::sPassToEncoder.count(P))
            Api().end_render_pass(P);
        DrawTest::TearDown();
    }
    void Open() { P = Pass(Enc, T); }
    // Valid only while P is open: at() throws once the pass has left the map.
    tarvik::render::RenderPassState& Recorded() { return tarvik::render::sPassToEncoder.at(P)->pass; }

    // Creates a layout and then a group that follows it. Failures are reported with EXPECT because
    // ASSERT returns without a value and so cannot be used in a function that returns a handle.
    TVK_BindGroupHandle Group(const std::vector<TVK_BindGroupLayoutEntry>& layout_entries,
                              const std::vector<TVK_BindGroupEntry>& entries)
    {
        TVK_BindGroupLayoutDesc layout_desc{sizeof(TVK_BindGroupLayoutDesc), 0, layout_entries.data(),
                                            std::uint32_t(layout_entries.size()), 0};
        TVK_BindGroupLayoutHandle layout = 0;
        EXPECT_EQ(Api().create_bind_group_layout(Dev(), &layout_desc, &layout), OK);
        TVK_BindGroupDesc desc{sizeof(TVK_BindGroupDesc), 0, layout, entries.data(), std::uint32_t(entries.size()), 0};
        TVK_BindGroupHandle group = 0;
        EXPECT_EQ(Api().create_bind_group(Dev(), &desc, &group), OK);
        return group;
    }

    Target T;
    TVK_CommandEncoderHandle Enc = 0;
    TVK_RenderPassHandle P = 0;
};

// The first call is the miss that switches program and vertex array, the second is the hit. Handle
// 0 counts as neither and leaves the current pipeline in place.
TEST_F(commands, SamePipelineTwiceAppliesOnce)
{
    const auto pipeline = SimplePipeline();
    Open();
    const Counters c = CountedFrame([&] {
        Api().render_pass_set_pipeline(P, pipeline);
        Api().render_pass_set_pipeline(P, pipeline);
        Api().render_pass_set_pipeline(P, 0); // not found: nothing
    });
    EXPECT_EQ(c.ShaderSwitches, 1u);
    EXPECT_EQ(c.VAOBinds, 1u);
    EXPECT_EQ(c.StateCacheMisses, 1u);
    EXPECT_EQ(c.StateCacheHits, 1u);
    EXPECT_EQ(Recorded().current_pipeline, pipeline);
}

TEST_F(commands, VertexSlotsBindOnlyWhatChanged)
{
    const auto pipeline = SimplePipeline();
    const auto triangle = FullScreenTriangle();
    Open();
    Api().render_pass_set_pipeline(P, pipeline);
    // Setting slot 3 first grows the recorded list to four entries and fills the skipped slots
    // with 0.
    Api().render_pass_set_vertex_buffer(P, 3, triangle, 0);
    EXPECT_EQ(Recorded().vertex_buffers, (std::vector<std::uint64_t>{0, 0, 0, triangle}));
    Api().render_pass_set_vertex_buffer(P, 0, triangle, 0);
    Counters c = CountedFrame([&] { Api().render_pass_draw(P, 3, 0, 0, 0); });
    // Slot 0 and slot 3 differ from the applied zeros; slots 1 and 2 do not.
    EXPECT_EQ(c.VBOBinds, 2u);
    // Slots compare one by one against what was last applied, so the four slots split into two
    // binds and two hits here, and into four hits on the next draw.
    EXPECT_EQ(c.StateCacheHits, 2u);
    c = CountedFrame([&] { Api().render_pass_draw(P, 3, 0, 0, 0); });
    EXPECT_EQ(c.VBOBinds, 0u);
    EXPECT_EQ(c.StateCacheHits, 4u);
    // The pixel is read after the pass has ended, as in the other tests that look at the target.
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), kRed) << "instance count 0 draws once";
}

// Slot and binding numbers come from plug-ins: none may size a list or reach GL beyond the
// context's limits.
TEST_F(commands, CallerNumbersBeyondTheLimitsAreIgnored)
{
    Open();
    Api().render_pass_set_vertex_buffer(P, 0xFFFFFFFFu, FullScreenTriangle(), 0);
    GLint bindings = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIB_BINDINGS, &bindings);
    // Slots count from 0, so the limit itself is the first bad number and limit - 1 the last good
    // one. The good slot then gives a list of exactly limit entries.
    Api().render_pass_set_vertex_buffer(P, std::uint32_t(bindings), FullScreenTriangle(), 0);
    EXPECT_TRUE(Recorded().vertex_buffers.empty());
    Api().render_pass_set_vertex_buffer(P, std::uint32_t(bindings - 1), FullScreenTriangle(), 0);
    EXPECT_EQ(Recorded().vertex_buffers.size(), std::size_t(bindings));

    const auto ubo = Buffer(nullptr, 16, TVK_BUFFER_UNIFORM);
    const auto view = MakeView(*Host, MakeTexture(*Host));
    // The two out-of-range entries come first and the ordinary binding 3 last, so the final check
    // also shows that skipping an entry does not stop the rest of the group.
    const auto group = Group({{0xFFFFFFF0u, TVK_BINDING_UNIFORM_BUFFER, TVK_SHADER_FRAGMENT, 0, 0},
                              {0x7FFFFFF0u, TVK_BINDING_SAMPLED_TEXTURE, TVK_SHADER_FRAGMENT, 0, 0},
                              {3, TVK_BINDING_UNIFORM_BUFFER, TVK_SHADER_FRAGMENT, 0, 0}},
                             {{0xFFFFFFF0u, 0, ubo, 0, 0, 0, 0}, {0x7FFFFFF0u, 0, 0, 0, 0, view, 0},
                              {3, 0, ubo, 0, 0, 0, 0}});
    Api().render_pass_set_bind_group(P, 0, group, nullptr, 0);
    // GL keeps an error until it is asked for, and an indexed bind beyond the limit raises
    // GL_INVALID_VALUE, so one query after the calls is enough.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "nothing out of range reached GL";
    EXPECT_EQ(GLuint(IntAt(GL_UNIFORM_BUFFER_BINDING, 3)), Host->Device->GetBuffer(ubo)->glBuffer);
}

TEST_F(commands, IndexedDrawsBindTheElementBufferOnceAndOffsetInBytes)
{
    const auto pipeline = SimplePipeline();
    const auto vertices = FullScreenTriangle();
    // 16-bit indices: 0..9 point at nothing useful, 10..12 make the full-screen triangle.
    std::uint16_t shorts[14] = {};
    // The triangle starts at element 10, which is byte 20: 8 * 2 from first_index plus the offset
    // of 4. Dropping the offset would start at element 8, and treating it as elements would start
    // at 12.
    shorts[10] = 0, shorts[11] = 1, shorts[12] = 2;
    for (int i = 0; i < 10; ++i)
        shorts[i] = 7; // out of the vertex range: a draw from here would be garbage
    const auto index16 = Buffer(shorts, sizeof shorts, TVK_BUFFER_INDEX);
    Open();
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_set_vertex_buffer(P, 0, vertices, 0);
    // first_index 8 at 2 bytes each plus an offset of 4 bytes: index 10.
    Api().render_pass_set_index_buffer(P, index16, 2, 4);
    const Counters c = CountedFrame([&] {
        // Two identical draws, so the second must find the element buffer already bound; the count
        // of 1 below depends on it.
        Api().render_pass_draw_indexed(P, 3, 1, 8, 0, 0);
        Api().render_pass_draw_indexed(P, 3, 1, 8, 0, 0);
    });
    EXPECT_EQ(c.EBOBinds, 1u);
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), kRed);

    // 32-bit indices: first_index 2 is byte 8.
    const std::uint32_t ints[] = {9, 9, 0, 1, 2};
    // The leading 9s lie outside the three vertices, so a draw that ignored first_index would not
    // give the triangle.
    const auto index32 = Buffer(ints, sizeof ints, TVK_BUFFER_INDEX);
    // The pipeline and buffers belong to a pass, so the new one has to be given them again, this
    // time with 4-byte indices.
    P = Pass(Enc, T);
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_set_vertex_buffer(P, 0, vertices, 0);
    Api().render_pass_draw_indexed(P, 3, 1, 2, 0, 0); // no index buffer: nothing
    Api().render_pass_set_index_buffer(P, index32, 4, 0);
    Api().render_pass_draw_indexed(P, 3, 1, 2, 0, 0);
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), kRed);
}

// The buffer holds the four 32-bit words that GL defines for an indirect array draw, here 3
// vertices and 1 instance. The first pass has everything but the buffer and must stay black, which
// makes red in the second pass attributable to the record.
TEST_F(commands, IndirectDrawsReadGLCommandRecords)
{
    const auto pipeline = SimplePipeline();
    const std::uint32_t arrays[4] = {3, 1, 0, 0}; // count, instances, first, base instance
    const auto indirect = Buffer(arrays, sizeof arrays, TVK_BUFFER_INDIRECT);
    Open();
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_set_vertex_buffer(P, 0, FullScreenTriangle(), 0);
    Api().render_pass_draw_indirect(P, 0, 0, 1, 0); // no buffer: nothing
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), kBlack);
    P = Pass(Enc, T);
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_set_vertex_buffer(P, 0, FullScreenTriangle(), 0);
    Api().render_pass_draw_indirect(P, indirect, 0, 1, 0);
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), kRed);
}

TEST_F(commands, PushConstantsOwnBindingZero)
{
    // The pipeline gets 64 bytes of push constant storage. Three colours tell the sources apart in
    // the final pixel: blue is the push, green the group's buffer at the same binding 0, red a
    // push that should have been refused.
    const auto pipeline = SimplePipeline(kPushColourFS, 64);
    const float green[4] = {0, 1, 0, 1};
    const auto ubo = Buffer(green, sizeof green, TVK_BUFFER_UNIFORM);
    const auto group = Group({{0, TVK_BINDING_UNIFORM_BUFFER, TVK_SHADER_FRAGMENT, 0, 0}}, {{0, 0, ubo, 0, 0, 0, 0}});
    const float blue[4] = {0, 0, 1, 1};
    Open();
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_push_constants(P, TVK_SHADER_FRAGMENT, 0, sizeof blue, blue);
    // Comes after the push on purpose: a group that simply bound its entry 0 would displace the
    // push constant buffer and turn the pixel green.
    Api().render_pass_set_bind_group(P, 0, group, nullptr, 0);
    const GLuint push_ubo = Host->Device->GetPipeline(pipeline)->glPushConstantUbo;
    EXPECT_EQ(GLuint(IntAt(GL_UNIFORM_BUFFER_BINDING, 0)), push_ubo);
    // Past the storage, once offset + size is taken without 32-bit wrap-around: nothing.
    const float red[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    // In 32 bits 0xFFFFFFF0 + 32 wraps to 16, which would look as if it fitted into 64. The next
    // call needs no wrap to fail: 48 + 32 = 80.
    Api().render_pass_push_constants(P, TVK_SHADER_FRAGMENT, 0xFFFFFFF0u, 32, red);
    Api().render_pass_push_constants(P, TVK_SHADER_FRAGMENT, 48, 32, red);
    Api().render_pass_set_vertex_buffer(P, 0, FullScreenTriangle(), 0);
    Api().render_pass_draw(P, 3, 1, 0, 0);
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), (RGBA8{0, 0, 255, 255}));
}

TEST_F(commands, DestroyedViewIsSkippedAndTheRestBound)
{
    const auto view = MakeView(*Host, MakeTexture(*Host));
    const auto ubo = Buffer(nullptr, 16, TVK_BUFFER_UNIFORM);
    const auto group = Group({{1, TVK_BINDING_SAMPLED_TEXTURE, TVK_SHADER_FRAGMENT, 0, 0},
                              {2, TVK_BINDING_UNIFORM_BUFFER, TVK_SHADER_FRAGMENT, 0, 0}},
                             {{1, 0, 0, 0, 0, view, 0}, {2, 0, ubo, 0, 0, 0, 0}});
    // The group was made while the view existed and still lists its handle, so the lookup fails
    // only when the group is set.
    Api().destroy_texture_view(Dev(), view);
    Open();
    // A known starting unit: binding the texture entry would have moved the active unit to 1.
    glActiveTexture(GL_TEXTURE0);
    Api().render_pass_set_bind_group(P, 0, group, nullptr, 0);
    EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << "the texture entry was skipped";
    EXPECT_EQ(GLuint(IntAt(GL_UNIFORM_BUFFER_BINDING, 2)), Host->Device->GetBuffer(ubo)->glBuffer);
    Api().end_render_pass(P);
    // Nothing was bound at point 2 before the pass opened, so 0 is the value to return to.
    EXPECT_EQ(IntAt(GL_UNIFORM_BUFFER_BINDING, 2), 0) << "restored by the pass's guard";
}

TEST_F(commands, ScissorAndOcclusionEndWithThePass)
{
    TVK_QuerySetHandle set = 0;
    ASSERT_EQ(Api().create_query_set(Dev(), TVK_QUERY_OCCLUSION, 2, &set), OK);
    Open();
    const TVK_Rect rect{2, 2, 4, 4};
    Api().render_pass_set_scissor(P, &rect);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    Api().render_pass_begin_occlusion_query(P, set, 0);
    // GL allows one running occlusion query per target, so a second begin must leave the first and
    // its index alone.
    Api().render_pass_begin_occlusion_query(P, set, 1); // ignored: one is running
    EXPECT_EQ(Recorded().occlusion_query_index, 0u);
    Api().render_pass_end_occlusion_query(P);
    EXPECT_FALSE(Recorded().occlusion_active);
    Api().end_render_pass(P);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // Waits for the GPU so that the result of query 0 is ready without polling.
    glFinish();
    std::uint64_t samples[2];
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0, 1, samples, 8), OK);
    // Query 1 was refused above and so holds no result; asking for it reports a timeout instead of
    // a count.
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 1, 1, samples, 8), TVK_RESULT_ERROR_TIMEOUT);
}

TEST_F(commands, EndedPassesAndForeignHandlesDoNothing)
{
    // A second plug-in host makes a buffer that is valid for its own token but must not resolve
    // through this test's pass.
    PluginHost other(2);
    TVK_BufferDesc desc{sizeof(TVK_BufferDesc), 0, 64, TVK_BUFFER_VERTEX, 0};
    TVK_BufferHandle foreign = 0;
    ASSERT_EQ(other.Api.create_buffer(other.Token, &desc, &foreign), OK);
    const auto pipeline = SimplePipeline();
    Open();
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_set_vertex_buffer(P, 0, foreign, 0);
    Api().render_pass_draw(P, 3, 1, 0, 0); // the foreign buffer is not found: no draw
    Api().end_render_pass(P);
    EXPECT_EQ(Pixel(T.Texture, 16, 16), kBlack);
    // P keeps its old value after the pass has ended. The program current now is the reference: a
    // stale set_pipeline that got through would switch it.
    const GLint program = Int(GL_CURRENT_PROGRAM);
    Api().render_pass_set_pipeline(P, pipeline);
    Api().render_pass_set_scissor(P, nullptr);
    Api().render_pass_draw(P, 3, 1, 0, 0);
    EXPECT_EQ(Int(GL_CURRENT_PROGRAM), program);
}

// ---- End to end ---------------------------------------------------------------------------

struct HostState
{
    GLint fbo, viewport[4], program, vao, array, element, texture, unit, scissor_box[4];
    GLboolean scissor, depth_test, depth_mask, blend;
    // A byte comparison works because the struct has no padding: 15 GLints and 4 GLbooleans make
    // 64 bytes. A new field of another size could introduce gaps, whose contents would then be
    // compared too.
    bool operator==(const HostState& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// Changes no state while reading. The texture is the one on the active unit and the element buffer
// the one of the bound vertex array, so those two fields depend on the unit and vao fields being
// restored as well.
HostState ReadHostState()
{
    HostState s{};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.fbo);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.array);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.element);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.unit);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor_box);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
    s.blend = glIsEnabled(GL_BLEND);
    return s;
}

TEST_F(commands, PluginFrameEndToEnd)
{
    // The host's own state, deliberately unlike what the pass sets.
    const char* host_vs = "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }";
    const GLuint host_program = BuildProgram(host_vs, kRedFS);
    GLuint host_vao = 0, host_buffers[2] = {}, host_texture = 0;
    glGenVertexArrays(1, &host_vao);
    // The element buffer binding is stored in the vertex array, so the array must be bound before
    // the buffers are attached.
    glBindVertexArray(host_vao);
    glGenBuffers(2, host_buffers);
    glBindBuffer(GL_ARRAY_BUFFER, host_buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, host_buffers[1]);
    glGenTextures(1, &host_texture);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, host_texture);
    glUseProgram(host_program);
    glViewport(1, 2, 30, 40);
    glEnable(GL_SCISSOR_TEST);
    // 100x100 covers the whole 32x32 target, so the clear still reaches every pixel.
    glScissor(0, 0, 100, 100); // the pass's clear honours the host's scissor
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Taken once the host's set-up is complete, as anything changed between this and the pass
    // would count as a difference at the end.
    const HostState before = ReadHostState();

    // Only the table from here on, as a plug-in.
    const char* vs = R"(#version 450 core
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 colour;
out vec4 c;
void main() { c = colour; gl_Position = vec4(pos, 0.0, 1.0); })";
    const char* fs = R"(#version 450 core
in vec4 c; out vec4 o;
void main() { o = c; })";
    TVK_VertexAttribute attributes[] = {{0, TVK_VERTEX_FORMAT_FLOAT2, 0}, {1, TVK_VERTEX_FORMAT_UNORM8x4, 8}};
    // 12 bytes per vertex: two floats take 8, so the colour starts at offset 8 and adds 4. It must
    // match the Vertex struct below. The normalised format turns byte 255 into 1.0 for the shader.
    const TVK_VertexBufferLayout layout{12, TVK_VERTEX_STEP_VERTEX, attributes, 2, 0};
    const auto pipeline = Pipeline(PipelineDesc(Shader(TVK_SHADER_VERTEX, vs), Shader(TVK_SHADER_FRAGMENT, fs), &layout, 1));
    struct Vertex
    {
        float x, y;
        std::uint8_t rgba[4];
    };
    // A green quad over the left half of the target.
    const Vertex quad[] = {{-1, -1, {0, 255, 0, 255}}, {0, -1, {0, 255, 0, 255}}, {0, 1, {0, 255, 0, 255}},
                           {-1, 1, {0, 255, 0, 255}}};
    // Two triangles that share the diagonal from vertex 0 to vertex 2. The x range -1 to 0 maps to
    // columns 0 to 15 of the 32.
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    const auto vertex_buffer = Buffer(quad, sizeof quad);
    const auto index_buffer = Buffer(indices, sizeof indices, TVK_BUFFER_INDEX);

    // Uses a local handle, so the fixture's P stays 0 and TearDown finds no pass to end.
    const auto p = Pass(Enc, T, {0.5f, 0, 0, 1});
    Api().render_pass_set_pipeline(p, pipeline);
    Api().render_pass_set_vertex_buffer(p, 0, vertex_buffer, 0);
    Api().render_pass_set_index_buffer(p, index_buffer, 4, 0);
    const TVK_Rect all{0, 0, 32, 32};
    Api().render_pass_set_scissor(p, &all);
    Api().render_pass_draw_indexed(p, 6, 1, 0, 0, 0);
    ASSERT_EQ(Api().end_render_pass(p), OK);
    ASSERT_EQ(Api().submit_commands(Dev(), Enc), OK);

    std::uint64_t id = 0;
    TVK_ReadbackDesc desc{sizeof(TVK_ReadbackDesc), 0, T.Texture, 0, 0, 0, 0, 32, 32};
    ASSERT_EQ(Api().request_readback(Dev(), &desc, &id), OK);
    TVK_ReadbackResult result{};
    result.struct_size = sizeof result;
    TVK_Result polled = TVK_RESULT_ERROR_TIMEOUT;
    // Timeout here means not ready yet. The bounded loop makes a readback that does not arrive
    // fail the assertion below instead of hanging.
    for (int i = 0; i < 1000 && polled == TVK_RESULT_ERROR_TIMEOUT; ++i)
        polled = Api().poll_readback(Dev(), id, &result);
    ASSERT_EQ(polled, OK);
    const auto* pixels = static_cast<const RGBA8*>(result.data);
    // Rows hold 32 pixels, so these are row 16, columns 4 and 28, well away from the quad's edge
    // at column 16. The clear's 0.5 becomes 127.5 of 255, rounded to 128.
    EXPECT_EQ(pixels[16 * 32 + 4], (RGBA8{0, 255, 0, 255})) << "left half: the quad";
    EXPECT_EQ(pixels[16 * 32 + 28], (RGBA8{128, 0, 0, 255})) << "right half: the clear colour";
    // The pixels are read through result.data, so the release waits until both have been checked.
    Api().release_readback(Dev(), id);

    // Compared after submission and readback, so these are covered along with the pass, and before
    // the host's objects are deleted, since deleting a bound object resets its binding.
    EXPECT_TRUE(ReadHostState() == before) << "the host's GL state is back";
    glDeleteTextures(1, &host_texture);
    glDeleteBuffers(2, host_buffers);
    glDeleteVertexArrays(1, &host_vao);
    glDeleteProgram(host_program);
}

} // namespace
