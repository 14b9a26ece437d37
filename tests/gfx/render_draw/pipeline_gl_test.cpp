// Graphics pipelines through the table: the checks in their order, the link log, the vertex
// array built from the layouts (checked in pixels), push-constant storage and instancing.
#include <gtest/gtest.h>

#include "draw_kit.h"

namespace {

using namespace tarvik_test;

// Adds one complete draw to the shared fixture, so that a test can judge a pipeline by the pixels
// it leaves.
class pipeline : public DrawTest
{
protected:
    // Draws vertex_count vertices from the given buffers (one per layout) with p into a
    // fresh 64 x 64 target cleared to black, and returns that target.
    Target DrawWith(TVK_PipelineHandle p, std::initializer_list<TVK_BufferHandle> buffers, std::uint32_t vertices,
                    std::uint32_t instances = 1)
    {
        Target t = MakeTarget(64, 64);
        const auto encoder = Encoder();
        const auto pass = Pass(encoder, t);
        Api().render_pass_set_pipeline(pass, p);
        // Buffers are bound in list order, so the first feeds layout 0, the second layout 1 and so
        // on.
        std::uint32_t slot = 0;
        for (TVK_BufferHandle b : buffers)
            Api().render_pass_set_vertex_buffer(pass, slot++, b, 0);
        Api().render_pass_draw(pass, vertices, instances, 0, 0);
        // The pass must be ended before the submit, which is refused while one is open.
        EXPECT_EQ(Api().end_render_pass(pass), OK);
        EXPECT_EQ(Api().submit_commands(Dev(), encoder), OK);
        return t;
    }
};

TEST_F(pipeline, StructSizeAndItsTail)
{
    auto desc = PipelineDesc(Shader(TVK_SHADER_VERTEX, kPositionVS), Shader(TVK_SHADER_FRAGMENT, kRedFS),
                             &PositionLayout, 1);
    TVK_PipelineHandle handle = 0;
    // The last field ends at byte 108, so 107 cuts into it. The full sizeof is larger because the
    // struct is padded to the alignment of its pointers.
    desc.struct_size = 107;
    EXPECT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, nullptr, 0, nullptr), BAD_ARG);
    EXPECT_EQ(handle, 0u);
    desc.struct_size = 108; // without the trailing padding
    EXPECT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, nullptr, 0, nullptr), OK);
    EXPECT_NE(handle, 0u);
}

TEST_F(pipeline, ChecksInOrder)
{
    const auto vs = Shader(TVK_SHADER_VERTEX, kPositionVS);
    const auto fs = Shader(TVK_SHADER_FRAGMENT, kRedFS);
    // 99 is no valid comparison, but it is ignored while depth is off. The next state turns depth
    // on, and there a bad value counts.
    TVK_DepthState depth_off{sizeof(TVK_DepthState), 0, 0, 99, 0};
    TVK_DepthState depth_bad{sizeof(TVK_DepthState), 1, 1, 8, 0};
    TVK_RasterState raster_short{};
    raster_short.struct_size = 28;
    // A copy, so that the shared WriteAll stays valid for the other rows.
    TVK_BlendState blend_bad = WriteAll;
    blend_bad.enabled = 1;
    blend_bad.dst_alpha = 12;
    TVK_VertexAttribute bad_format{0, 15, 0};
    TVK_VertexBufferLayout bad_layout{8, TVK_VERTEX_STEP_VERTEX, &bad_format, 1, 0};
    TVK_VertexBufferLayout bad_step{8, 2, &PositionAttribute, 1, 0};

    // Each row makes its change to a description that is otherwise valid. Lambdas without captures
    // convert to plain function pointers, so the state a row needs travels through arg.
    struct Row
    {
        const char* what;
        void (*edit)(TVK_GraphicsPipelineDesc&, void*);
        void* arg;
        TVK_Result expected;
    };
    const Row rows[] = {
        {"depth off, compare 99", [](auto& d, void* a) { d.depth = static_cast<TVK_DepthState*>(a); }, &depth_off, OK},
        {"depth on, compare 8", [](auto& d, void* a) { d.depth = static_cast<TVK_DepthState*>(a); }, &depth_bad,
         BAD_ARG},
        {"raster struct 28", [](auto& d, void* a) { d.raster = static_cast<TVK_RasterState*>(a); }, &raster_short,
         BAD_ARG},
        {"blend factor 12", [](auto& d, void* a) { d.blend = static_cast<TVK_BlendState*>(a); }, &blend_bad, BAD_ARG},
        {"attribute format 15",
         [](auto& d, void* a) { d.vertex_layouts = static_cast<TVK_VertexBufferLayout*>(a); }, &bad_layout, BAD_ARG},
        {"step mode 2", [](auto& d, void* a) { d.vertex_layouts = static_cast<TVK_VertexBufferLayout*>(a); },
         &bad_step, BAD_ARG},
        {"topology 5", [](auto& d, void*) { d.topology = 5; }, nullptr, BAD_ARG},
        {"layouts null", [](auto& d, void*) { d.vertex_layouts = nullptr; }, nullptr, BAD_ARG},
        {"sample count 3", [](auto& d, void*) { d.sample_count = 3; }, nullptr, BAD_ARG},
        // Argument checks come before the device: a bad one wins over a bad shader handle.
        {"topology before shader", [](auto& d, void*) { d.topology = 9; d.vertex_shader = 0; }, nullptr, BAD_ARG},
        {"shader 0", [](auto& d, void*) { d.vertex_shader = 0; }, nullptr, BAD_HANDLE},
    };
    for (const Row& r : rows) {
        // Built afresh for each row, so no edit carries over to the next.
        auto desc = PipelineDesc(vs, fs, &PositionLayout, 1);
        r.edit(desc, r.arg);
        TVK_PipelineHandle handle = 0;
        EXPECT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, nullptr, 0, nullptr), r.expected) << r.what;
    }
}

TEST_F(pipeline, NullStatesCullNothingTestNoDepthAndWriteNoColour)
{
    const auto vs = Shader(TVK_SHADER_VERTEX, kPositionVS);
    const auto fs = Shader(TVK_SHADER_FRAGMENT, kRedFS);
    auto desc = PipelineDesc(vs, fs, &PositionLayout, 1);
    // Raster and depth are already null from PipelineDesc, which leaves all three states unset.
    desc.blend = nullptr;
    const auto silent = Pipeline(desc);
    // Clockwise winding: drawn only because nothing is culled.
    const float cw[] = {-1, -1, -1, 3, 3, -1};
    const auto buffer = Buffer(cw, sizeof cw);
    Target t = DrawWith(silent, {buffer}, 3);
    // Black alone could also mean that the triangle was culled. The second draw settles it, as it
    // changes nothing but the blend state and comes out red.
    EXPECT_EQ(Pixel(t.Texture, 10, 10), kBlack) << "no blend state: no colour channel written";

    desc.blend = &WriteAll;
    t = DrawWith(Pipeline(desc), {buffer}, 3);
    EXPECT_EQ(Pixel(t.Texture, 10, 10), kRed) << "no raster state: clockwise triangles are not culled";
}

TEST_F(pipeline, IntegerAndNormalisedAttributesInTwoLayouts)
{
    // Locations 3 and 7 differ from the layout indices 0 and 1, so a vertex array that mixed up
    // the two would draw wrongly.
    const char* vs = R"(#version 450 core
layout(location = 3) in vec2 pos;
layout(location = 7) in vec4 colour;
out vec4 c;
void main() { c = colour; gl_Position = vec4(pos, 0.0, 1.0); })";
    const char* fs = R"(#version 450 core
in vec4 c; out vec4 o;
void main() { o = c; })";
    // INT2 positions reach the shader as floats; UNORM8x4 colours as 0..1.
    TVK_VertexAttribute position{3, TVK_VERTEX_FORMAT_INT2, 0};
    TVK_VertexAttribute colour{7, TVK_VERTEX_FORMAT_UNORM8x4, 0};
    // The strides are two 32-bit integers, 8 bytes, and four single bytes, 4 bytes.
    const TVK_VertexBufferLayout layouts[] = {{8, TVK_VERTEX_STEP_VERTEX, &position, 1, 0},
                                              {4, TVK_VERTEX_STEP_VERTEX, &colour, 1, 0}};
    const auto p = Pipeline(PipelineDesc(Shader(TVK_SHADER_VERTEX, vs), Shader(TVK_SHADER_FRAGMENT, fs), layouts, 2));
    // The values are converted, not normalised: 3 must arrive as 3.0 for the triangle to cover the
    // target.
    const std::int32_t positions[] = {-1, -1, 3, -1, -1, 3};
    // All three vertices have the same colour, so interpolation cannot change it, and 128 becomes
    // 128/255, about 0.502.
    const std::uint8_t colours[] = {255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255};
    const Target t = DrawWith(p, {Buffer(positions, sizeof positions), Buffer(colours, sizeof colours)}, 3);
    const RGBA8 got = Pixel(t.Texture, 32, 32);
    EXPECT_EQ(got.R, 255);
    // One step of tolerance allows for rounding on the way to a float and back.
    EXPECT_NEAR(got.G, 128, 1);
    EXPECT_EQ(got.B, 0);
}

TEST_F(pipeline, LinkLogFitsTheBuffer)
{
    // Each shader compiles by itself. Only linking can notice that no vertex output feeds this
    // input, which is what brings the link log into play.
    const char* fs = R"(#version 450 core
in vec4 never_written_by_the_vertex_stage; out vec4 o;
void main() { o = never_written_by_the_vertex_stage; })";
    auto desc = PipelineDesc(Shader(TVK_SHADER_VERTEX, kPositionVS), Shader(TVK_SHADER_FRAGMENT, fs),
                             &PositionLayout, 1);
    char log[64];
    // Filled with 'x' so that bytes the call did not write cannot pass for a terminator.
    std::memset(log, 'x', sizeof log);
    std::uint64_t length = 0;
    TVK_PipelineHandle handle = 0;
    ASSERT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, log, sizeof log, &length),
              TVK_RESULT_ERROR_PIPELINE_CREATION);
    EXPECT_EQ(handle, 0u);
    EXPECT_LE(std::strlen(log), 62u);
    EXPECT_GT(std::strlen(log), 0u);
    // The reported length includes the NUL, so a log of 62 characters gives 63.
    EXPECT_EQ(length, std::strlen(log) + 1);

    // A buffer of one byte has room for the terminator alone, and the length is then 1.
    char one = 'x';
    EXPECT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, &one, 1, &length),
              TVK_RESULT_ERROR_PIPELINE_CREATION);
    EXPECT_EQ(one, '\0');
    EXPECT_EQ(length, 1u);
    // Neither failed attempt may leave a pipeline record on the device.
    EXPECT_TRUE(Host->Device->pipelines_.empty());
}

TEST_F(pipeline, ForeignBindGroupLayoutIsWrongOwner)
{
    PluginHost other(2);
    TVK_BindGroupLayoutEntry entry{1, TVK_BINDING_UNIFORM_BUFFER, TVK_SHADER_VERTEX, 0, 0};
    TVK_BindGroupLayoutDesc layout_desc{sizeof(TVK_BindGroupLayoutDesc), 0, &entry, 1, 0};
    TVK_BindGroupLayoutHandle foreign = 0;
    // The layout is live, but on the second device. Using it here therefore gives WRONG_OWNER and
    // not the code for an unknown handle.
    ASSERT_EQ(other.Api.create_bind_group_layout(other.Token, &layout_desc, &foreign), OK);
    auto desc = PipelineDesc(Shader(TVK_SHADER_VERTEX, kPositionVS), Shader(TVK_SHADER_FRAGMENT, kRedFS),
                             &PositionLayout, 1);
    desc.bind_group_layouts = &foreign;
    desc.bind_group_layout_count = 1;
    TVK_PipelineHandle handle = 0;
    EXPECT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, nullptr, 0, nullptr),
              TVK_RESULT_ERROR_WRONG_OWNER);
}

TEST_F(pipeline, PushConstantStorageOnlyWhenAsked)
{
    // Both pipelines use the same shaders and differ only in the push size, where 16 is the one
    // vec4 of the block.
    const auto without = SimplePipeline(kPushColourFS, 0);
    const auto with = SimplePipeline(kPushColourFS, 16);
    EXPECT_EQ(Host->Device->GetPipeline(without)->glPushConstantUbo, 0u);
    EXPECT_NE(Host->Device->GetPipeline(with)->glPushConstantUbo, 0u);

    // Pushing to a pipeline without storage does nothing: binding 0 keeps what the host had.
    GLuint host_ubo = 0;
    glCreateBuffers(1, &host_ubo);
    const float green[] = {0, 1, 0, 1};
    glNamedBufferData(host_ubo, sizeof green, green, GL_STATIC_DRAW);
    // Bound before the pass begins, so this is the host's state that the pass has to hand back.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, host_ubo);
    Target t = MakeTarget(16, 16);
    const auto encoder = Encoder();
    const auto pass = Pass(encoder, t);
    Api().render_pass_set_pipeline(pass, without);
    const float blue[] = {0, 0, 1, 1};
    // Must leave the binding alone, or the check that follows would find another buffer there.
    Api().render_pass_push_constants(pass, TVK_SHADER_FRAGMENT, 0, sizeof blue, blue);
    EXPECT_EQ(GLuint(IntAt(GL_UNIFORM_BUFFER_BINDING, 0)), host_ubo);
    Api().render_pass_set_pipeline(pass, with);
    // Pushed again after the switch, because the storage belongs to the pipeline that is set.
    Api().render_pass_push_constants(pass, TVK_SHADER_FRAGMENT, 0, sizeof blue, blue);
    Api().render_pass_set_vertex_buffer(pass, 0, FullScreenTriangle(), 0);
    Api().render_pass_draw(pass, 3, 1, 0, 0);
    Api().end_render_pass(pass);
    // Blue shows that the draw read the pipeline's own storage, since the host's buffer would have
    // given green. The encoder is never submitted, so the draw has already reached GL by the end
    // of the pass.
    EXPECT_EQ(Pixel(t.Texture, 8, 8), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(GLuint(IntAt(GL_UNIFORM_BUFFER_BINDING, 0)), host_ubo) << "restored after the pass";
    glDeleteBuffers(1, &host_ubo);
}

// Instance-stepped layouts advance once per instance: three instances, each moved by its own
// offset, give three separate triangles, and a three-entry instance buffer is never overread.
TEST_F(pipeline, InstanceSteppedLayoutAdvancesPerInstance)
{
    const char* vs = R"(#version 450 core
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 offset;
void main() { gl_Position = vec4(pos + offset, 0.0, 1.0); })";
    TVK_VertexAttribute offset{1, TVK_VERTEX_FORMAT_FLOAT2, 0};
    // Layout 0 advances per vertex and layout 1 per instance, each with 8 bytes for two floats.
    const TVK_VertexBufferLayout layouts[] = {PositionLayout, {8, TVK_VERTEX_STEP_INSTANCE, &offset, 1, 0}};
    const auto p = Pipeline(PipelineDesc(Shader(TVK_SHADER_VERTEX, vs), Shader(TVK_SHADER_FRAGMENT, kRedFS), layouts, 2));
    // A small triangle near the left edge, moved right by 0, 0.6 and 1.2.
    const float triangle[] = {-0.95f, -0.2f, -0.65f, -0.2f, -0.8f, 0.2f};
    const float offsets[] = {0.0f, 0.0f, 0.6f, 0.0f, 1.2f, 0.0f};
    // Three vertices and three instances. If the offsets advanced per vertex, each instance would
    // draw the same stretched triangle and the gaps would not stay black.
    const Target t = DrawWith(p, {Buffer(triangle, sizeof triangle), Buffer(offsets, sizeof offsets)}, 3, 3);
    // Pixel column of NDC x on a 64-wide target.
    auto column = [](float x) { return int((x + 1.0f) * 32.0f); };
    // The centres are -0.8 plus 0, 0.6 and 1.2, which fall in columns 6, 25 and 44. Row 30 is just
    // below the middle, where each triangle is still several pixels wide.
    for (float centre : {-0.8f, -0.2f, 0.4f}) {
        EXPECT_EQ(Pixel(t.Texture, column(centre), 30), kRed) << "triangle at " << centre;
    }
    // The first two lie midway between neighbouring triangles and the third is right of the last
    // one, in columns 16, 35 and 54.
    for (float gap : {-0.5f, 0.1f, 0.7f}) {
        EXPECT_EQ(Pixel(t.Texture, column(gap), 30), kBlack) << "gap at " << gap;
    }
}

} // namespace
