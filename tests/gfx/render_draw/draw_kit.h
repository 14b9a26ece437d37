/*
 * Gives the draw tests a fixture whose helpers build GPU objects through the host's function table
 * and record a failure, without stopping the test, when a checked call does not return OK. The
 * helpers chain: shaders go into a pipeline description and that into a pipeline, while a target
 * and an encoder go into the pass that is drawn in. Descriptions point at descriptor members of
 * the fixture, so they hold only while the test object lives. The pixel and state readers ask GL
 * directly, which lets a test compare what GL holds with what the table reported.
 */
#pragma once
// What the draw tests share: shaders, pipelines, render targets, passes and pixel reads,
// all made through the table as a plug-in makes them.

#include <cstring>
#include <string>
#include <vector>

#include "gfx/gpu_profiler.h"
#include "plugin_host.h"

namespace tarvik_test {

using namespace tarvik::render;

inline constexpr TVK_Result OK = TVK_RESULT_OK;
inline constexpr TVK_Result BAD_ARG = TVK_RESULT_ERROR_INVALID_ARGUMENT;
inline constexpr TVK_Result BAD_HANDLE = TVK_RESULT_ERROR_INVALID_HANDLE;

// Positions in location 0 (any vec2-convertible format); solid colour from push constants.
inline const char* kPositionVS = R"(#version 450 core
layout(location = 0) in vec2 pos;
void main() { gl_Position = vec4(pos, 0.0, 1.0); })";
inline const char* kRedFS = R"(#version 450 core
out vec4 o;
void main() { o = vec4(1.0, 0.0, 0.0, 1.0); })";
// The push constants arrive as a uniform block at binding 0. One vec4 takes 16 bytes under std140,
// so a pipeline built on this source needs a push_constant_size of 16.
inline const char* kPushColourFS = R"(#version 450 core
layout(std140, binding = 0) uniform Push { vec4 colour; };
out vec4 o;
void main() { o = colour; })";

// The handles one MakeTarget call yields, with the size that Pass later uses as its render area.
// DepthView stays 0 for a target made without depth.
struct Target
{
    TVK_RenderTargetHandle Handle = 0;
    TVK_TextureViewHandle View = 0;
    TVK_TextureViewHandle DepthView = 0;
    TVK_TextureHandle Texture = 0;
    std::uint32_t W = 0, H = 0;
};

class DrawTest : public RenderApiTest
{
protected:
    TVK_RenderAPI_v1& Api() { return Host->Api; }
    TVK_DeviceHandle Dev() const { return Host->Token; }

    // Compiles for the fixture's own host unless another is given. On failure the source is
    // printed with the result, and the test runs on with whatever handle was left.
    TVK_ShaderHandle Shader(TVK_ShaderStage stage, const char* source, PluginHost* host = nullptr)
    {
        PluginHost& h = host ? *host : *Host;
        TVK_ShaderDesc desc{};
        desc.struct_size = sizeof desc;
        desc.stage = stage;
        desc.language = TVK_SHADER_LANGUAGE_GLSL;
        desc.code = source;
        // The length leaves out the terminating NUL.
        desc.code_size = std::strlen(source);
        TVK_ShaderHandle handle = 0;
        EXPECT_EQ(h.Api.create_shader(h.Token, &desc, &handle, nullptr, 0, nullptr), OK) << source;
        return handle;
    }

    // A triangle-list pipeline writing all colour channels, no blending.
    TVK_GraphicsPipelineDesc PipelineDesc(TVK_ShaderHandle vs, TVK_ShaderHandle fs,
                                          const TVK_VertexBufferLayout* layouts, std::uint32_t count)
    {
        // Zeroing leaves the states not set here null or 0, so a test adds just the ones it is
        // about.
        TVK_GraphicsPipelineDesc desc{};
        desc.struct_size = sizeof desc;
        desc.vertex_shader = vs;
        desc.fragment_shader = fs;
        desc.vertex_layouts = layouts;
        desc.vertex_layout_count = count;
        desc.topology = TVK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        // A null blend state would write no colour channel at all, so even an unblended pipeline
        // needs this one.
        desc.blend = &WriteAll;
        return desc;
    }

    TVK_PipelineHandle Pipeline(const TVK_GraphicsPipelineDesc& desc)
    {
        TVK_PipelineHandle handle = 0;
        // Zeroed, so that printing it gives an empty string if the call writes no log.
        char log[512] = {};
        EXPECT_EQ(Api().create_graphics_pipeline(Dev(), &desc, &handle, log, sizeof log, nullptr), OK) << log;
        return handle;
    }

    // One layout of FLOAT2 positions at location 0, with a red or push-colour fragment stage.
    TVK_PipelineHandle SimplePipeline(const char* fs = kRedFS, std::uint32_t push_size = 0)
    {
        auto desc = PipelineDesc(Shader(TVK_SHADER_VERTEX, kPositionVS), Shader(TVK_SHADER_FRAGMENT, fs),
                                 &PositionLayout, 1);
        desc.push_constant_size = push_size;
        return Pipeline(desc);
    }

    TVK_BufferHandle Buffer(const void* data, std::uint64_t size, std::uint32_t usage = TVK_BUFFER_VERTEX)
    {
        TVK_BufferHandle handle = MakeBuffer(*Host, size, usage);
        // With null data the buffer keeps the contents it was created with.
        if (data) {
            EXPECT_EQ(Api().write_buffer(Dev(), handle, 0, data, size), OK);
        }
        return handle;
    }

    // A buffer of one full-target triangle in FLOAT2 positions.
    TVK_BufferHandle FullScreenTriangle()
    {
        // The corners are (-1,-1), (3,-1) and (-1,3). The long edge runs through (1,1), so the
        // triangle covers the whole clip square, and the winding is counter-clockwise.
        const float v[] = {-1, -1, 3, -1, -1, 3};
        return Buffer(v, sizeof v);
    }

    Target MakeTarget(std::uint32_t w, std::uint32_t h, bool depth = false)
    {
        TVK_RenderTargetDesc desc{sizeof(TVK_RenderTargetDesc), w, h, TVK_TEXTURE_FORMAT_RGBA8_UNORM,
                                  depth ? TVK_TEXTURE_FORMAT_D24_UNORM_S8_UINT : TVK_TEXTURE_FORMAT_UNDEFINED, 1};
        Target t;
        t.W = w;
        t.H = h;
        EXPECT_EQ(Api().create_render_target(Dev(), &desc, &t.Handle), OK);
        t.View = Api().render_target_get_view(Dev(), t.Handle);
        EXPECT_EQ(Api().render_target_get_texture(Dev(), t.Handle, &t.Texture), OK);
        // Asked for only when the target has depth, since the call is expected to return OK.
        if (depth) {
            EXPECT_EQ(Api().render_target_get_depth_view(Dev(), t.Handle, &t.DepthView), OK);
        }
        return t;
    }

    TVK_CommandEncoderHandle Encoder()
    {
        TVK_CommandEncoderHandle encoder = 0;
        EXPECT_EQ(Api().begin_commands(Dev(), &encoder), OK);
        return encoder;
    }

    // A pass over the whole target, cleared to the colour.
    TVK_RenderPassHandle Pass(TVK_CommandEncoderHandle encoder, const Target& t, TVK_Color clear = {0, 0, 0, 1})
    {
        // Both structs are locals, so begin_render_pass has to take what it needs from them before
        // it returns.
        TVK_RenderPassColorAttachment colour{t.View, TVK_LOAD_OP_CLEAR, TVK_STORE_OP_STORE, clear};
        TVK_RenderPassDesc desc{};
        desc.struct_size = sizeof desc;
        desc.color_attachments = &colour;
        desc.color_attachment_count = 1;
        desc.render_width = t.W;
        desc.render_height = t.H;
        TVK_RenderPassHandle pass = 0;
        EXPECT_EQ(Api().begin_render_pass(encoder, &desc, &pass), OK);
        return pass;
    }

    // Reads a pixel of a texture straight from GL (the readback entries have their own tests).
    RGBA8 Pixel(TVK_TextureHandle texture, int x, int y)
    {
        // The texture handle must be live, because the looked-up record is used unchecked. No
        // framebuffer binding is involved, so this works during a pass too.
        RGBA8 p;
        glGetTextureSubImage(Host->Device->GetTexture(texture)->glTexture, 0, x, y, 0, 1, 1, 1, GL_RGBA,
                             GL_UNSIGNED_BYTE, sizeof p, &p);
        return p;
    }

    static GLint Int(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    static GLint IntAt(GLenum name, GLuint index)
    {
        GLint value = 0;
        glGetIntegeri_v(name, index, &value);
        return value;
    }

    // The profiler's counters of one frame in which Work runs.
    template <typename F>
    GPUProfiler::FrameCounters CountedFrame(F&& Work)
    {
        GPUProfiler* profiler = GPUProfiler::Get();
        // Timers stay off after the call. Anything made inside Work is counted as well, so setup
        // belongs before it.
        profiler->SetTimersEnabled(false);
        profiler->BeginFrame();
        Work();
        profiler->EndFrame();
        GPUProfiler::FrameSnapshot out;
        EXPECT_TRUE(profiler->GetLatestSnapshot(&out));
        return out.Counters;
    }

    static constexpr RGBA8 kRed{255, 0, 0, 255};
    static constexpr RGBA8 kBlack{0, 0, 0, 255};

    // Descriptions hold the address of this member and do not copy it. A test that wants a variant
    // copies it first.
    TVK_BlendState WriteAll{sizeof(TVK_BlendState), 0, {}, 0, 0, 0, 0, 0, 0, TVK_COLOR_WRITE_ALL};
    TVK_VertexAttribute PositionAttribute{0, TVK_VERTEX_FORMAT_FLOAT2, 0};
    // The stride of 8 is two floats, and the single attribute is the member declared just above.
    TVK_VertexBufferLayout PositionLayout{8, TVK_VERTEX_STEP_VERTEX, &PositionAttribute, 1, 0};
};

} // namespace tarvik_test
