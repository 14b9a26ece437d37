// Encoders and render passes: the order of calls, the framebuffer and viewport a pass picks,
// its clears, and the host state it gives back.
#include <gtest/gtest.h>

#include "draw_kit.h"

namespace {

using namespace tarvik_test;

// Unlike Pass in the shared fixture, which expects success and always clears, these helpers let a
// test choose the attachments and see the result of a refused begin.
class pass : public DrawTest
{
protected:
    // The description only points at the attachments, so they must outlive it. A null colour gives
    // a pass with no colour attachment, which is allowed.
    TVK_RenderPassDesc Desc(const TVK_RenderPassColorAttachment* colour, std::uint32_t w, std::uint32_t h,
                            const TVK_RenderPassDepthAttachment* depth = nullptr)
    {
        TVK_RenderPassDesc desc{};
        desc.struct_size = sizeof desc;
        desc.color_attachments = colour;
        desc.color_attachment_count = colour ? 1 : 0;
        desc.depth_attachment = depth;
        desc.render_width = w;
        desc.render_height = h;
        return desc;
    }
    TVK_Result Begin(TVK_CommandEncoderHandle encoder, const TVK_RenderPassDesc& desc, TVK_RenderPassHandle* out)
    {
        return Api().begin_render_pass(encoder, &desc, out);
    }
};

// Pass handles count up for the whole process, so they are compared with the first one here:
// earlier tests of the same program have taken some.
TEST_F(pass, HandlesCountUpAcrossDevices)
{
    PluginHost other(2);
    const Target t = MakeTarget(8, 8);
    const auto first = Encoder();
    TVK_CommandEncoderHandle second = 0;
    ASSERT_EQ(other.Api.begin_commands(other.Token, &second), OK);
    TVK_RenderPassHandle a = 0, b = 0;
    // With a at 7, for example, b must be 8 and c 9: one counter serves both devices, and ending a
    // pass does not give its number back.
    ASSERT_EQ(Begin(first, Desc(nullptr, 8, 8), &a), OK);
    const auto small = Desc(nullptr, 4, 4);
    ASSERT_EQ(other.Api.begin_render_pass(second, &small, &b), OK);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(b, a + 1) << "the other device's pass takes the next handle";
    EXPECT_EQ(Api().end_render_pass(a), OK);
    // Ended through the first host's table although the second host began it, since
    // end_render_pass takes nothing but the pass handle.
    EXPECT_EQ(Api().end_render_pass(b), OK) << "a pass handle is not tied to the caller's device";
    EXPECT_EQ(Api().end_render_pass(a), BAD_HANDLE) << "ended twice";
    TVK_RenderPassHandle c = 0;
    ASSERT_EQ(Begin(first, Desc(nullptr, 8, 8), &c), OK);
    EXPECT_EQ(c, b + 1) << "never reused";
    Api().end_render_pass(c);
    (void)t;
}

TEST_F(pass, DescriptorChecks)
{
    // Two complete targets of the same size, so that pairing the colour of one with the depth of
    // the other is wrong by ownership alone.
    const Target a = MakeTarget(256, 256, true);
    const Target b = MakeTarget(256, 256, true);
    const auto encoder = Encoder();
    TVK_RenderPassColorAttachment colours[2] = {{a.View, TVK_LOAD_OP_LOAD, TVK_STORE_OP_STORE, {}},
                                                {b.View, TVK_LOAD_OP_LOAD, TVK_STORE_OP_STORE, {}}};
    TVK_RenderPassDepthAttachment depth_of_b{b.DepthView, TVK_LOAD_OP_LOAD, TVK_STORE_OP_STORE, 1.0f, 0, 0, 0};
    // This view is valid, but its texture belongs to no render target, and a pass accepts only
    // views of those.
    const TVK_TextureViewHandle plain_view = MakeView(*Host, MakeTexture(*Host));
    TVK_RenderPassColorAttachment plain{plain_view, TVK_LOAD_OP_LOAD, TVK_STORE_OP_STORE, {}};
    TVK_RenderPassColorAttachment bad_load{a.View, 3, TVK_STORE_OP_STORE, {}};

    // Desc sets a count of 1, so the other rows see only the first of the two colours.
    auto two = Desc(colours, 256, 256);
    two.color_attachment_count = 2;
    auto too_wide = Desc(colours, 300, 256);
    auto zero = Desc(colours, 0, 256);
    struct Row
    {
        const char* what;
        TVK_RenderPassDesc desc;
        TVK_Result expected;
    };
    const Row rows[] = {
        {"two colour attachments", two, TVK_RESULT_ERROR_UNSUPPORTED},
        {"render width 300 on 256", too_wide, BAD_ARG},
        {"render width 0", zero, BAD_ARG},
        {"colour of A, depth of B", Desc(colours, 256, 256, &depth_of_b), BAD_ARG},
        {"view of a plain texture", Desc(&plain, 16, 16), BAD_HANDLE},
        {"load op 3", Desc(&bad_load, 16, 16), BAD_ARG},
    };
    // All rows share one encoder. A refused begin that left a pass open would make the next row
    // return INVALID_STATE instead of its expected code.
    for (const Row& r : rows) {
        TVK_RenderPassHandle out = 0;
        EXPECT_EQ(Begin(encoder, r.desc, &out), r.expected) << r.what;
        EXPECT_EQ(out, 0u) << r.what;
    }
    // The map is shared by the whole process, so this also relies on earlier tests leaving no pass
    // in it.
    EXPECT_TRUE(tarvik::render::sPassToEncoder.empty()) << "failed begins take no pass handle";
    TVK_RenderPassHandle out = 0;
    EXPECT_EQ(Begin(123456, Desc(colours, 8, 8), &out), BAD_HANDLE) << "unknown encoder";
}

TEST_F(pass, ViewportStartsAtTheOffsetAndSpansTheTarget)
{
    const Target t = MakeTarget(256, 256);
    const auto encoder = Encoder();
    TVK_RenderPassColorAttachment colour{t.View, TVK_LOAD_OP_CLEAR, TVK_STORE_OP_STORE, {0, 1, 0, 1}};
    auto desc = Desc(&colour, 256, 256);
    // The offset moves the viewport without shrinking it: it starts at (100, 7) and still measures
    // 256 x 256, reaching past the target's right edge at 356.
    desc.render_x = 100;
    desc.render_y = 7;
    TVK_RenderPassHandle p = 0;
    ASSERT_EQ(Begin(encoder, desc, &p), OK);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 100);
    EXPECT_EQ(viewport[1], 7);
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(viewport[3], 256);
    EXPECT_EQ(GLuint(Int(GL_DRAW_FRAMEBUFFER_BINDING)), Host->Device->GetRenderTarget(t.Handle)->glFbo);
    Api().end_render_pass(p);
    // Pixel (3, 3) lies outside that viewport, but GL clears are not limited by the viewport.
    EXPECT_EQ(Pixel(t.Texture, 3, 3), (RGBA8{0, 255, 0, 255})) << "the clear covers the whole target";
}

// Surfaceless contexts have no default framebuffer to read, so the clear is seen in its
// state: framebuffer 0 bound with the clear colour set, the host's back after the pass.
TEST_F(pass, ColourViewZeroClearsTheDefaultFramebuffer)
{
    // A host value unlike the pass's own, so that the restored colour can be told from a leftover
    // one.
    glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
    const auto encoder = Encoder();
    TVK_RenderPassColorAttachment colour{0, TVK_LOAD_OP_CLEAR, TVK_STORE_OP_STORE, {1, 0, 0.5f, 1}};
    TVK_RenderPassHandle p = 0;
    ASSERT_EQ(Begin(encoder, Desc(&colour, 40, 30), &p), OK);
    EXPECT_EQ(Int(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 1.0f);
    EXPECT_FLOAT_EQ(clear[2], 0.5f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
    ASSERT_EQ(Api().end_render_pass(p), OK);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    // The framebuffer bound before the pass must be back, not merely unbound.
    EXPECT_EQ(GLuint(Int(GL_DRAW_FRAMEBUFFER_BINDING)), GL.Framebuffer());
}

TEST_F(pass, DepthClearForcesDepthWritesAndTheHostsComeBack)
{
    const Target t = MakeTarget(16, 16, true);
    // glClear obeys the depth mask, so with writes off the clear below would do nothing unless the
    // pass turns them on.
    glDepthMask(GL_FALSE);
    const auto encoder = Encoder();
    // The colour is loaded, which leaves depth as the only thing cleared.
    TVK_RenderPassColorAttachment colour{t.View, TVK_LOAD_OP_LOAD, TVK_STORE_OP_STORE, {}};
    TVK_RenderPassDepthAttachment depth{t.DepthView, TVK_LOAD_OP_CLEAR, TVK_STORE_OP_STORE, 0.25f,
                                        TVK_LOAD_OP_LOAD, TVK_STORE_OP_STORE, 0};
    TVK_RenderPassHandle p = 0;
    ASSERT_EQ(Begin(encoder, Desc(&colour, 16, 16, &depth), &p), OK);
    GLfloat value = 0;
    // Reads from the framebuffer bound by the pass, so it has to come before the end.
    glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    EXPECT_NEAR(value, 0.25f, 1e-3) << "cleared although the host had depth writes off";
    ASSERT_EQ(Api().end_render_pass(p), OK);
    // Forcing writes on must not leak into the host's state.
    EXPECT_EQ(Int(GL_DEPTH_WRITEMASK), GL_FALSE);
}

TEST_F(pass, OrderOfBeginEndAndSubmit)
{
    const Target t = MakeTarget(8, 8);
    const auto encoder = Encoder();
    const auto p = Pass(encoder, t);
    TVK_RenderPassHandle second = 0;
    // An encoder holds one open pass at a time, and the refused begin must not disturb the one
    // already there.
    EXPECT_EQ(Begin(encoder, Desc(nullptr, 8, 8), &second), TVK_RESULT_ERROR_INVALID_STATE);
    EXPECT_EQ(Api().submit_commands(Dev(), encoder), TVK_RESULT_ERROR_INVALID_STATE) << "a pass is open";
    EXPECT_EQ(Api().end_render_pass(p), OK) << "the first pass stayed open";
    EXPECT_EQ(Api().end_render_pass(0), BAD_HANDLE);
    // The earlier refusal did not use up the encoder, so the same handle can still be submitted
    // once its pass is ended.
    EXPECT_EQ(Api().submit_commands(Dev(), encoder), OK);
    EXPECT_EQ(Api().submit_commands(Dev(), encoder), BAD_HANDLE);
    // Submitting removes the encoder both from the process-wide table and from the device.
    EXPECT_TRUE(tarvik::render::sActiveEncoders.empty());
    EXPECT_TRUE(Host->Device->encoders_.empty());
    EXPECT_EQ(Begin(encoder, Desc(nullptr, 8, 8), &second), BAD_HANDLE) << "a submitted encoder is gone";
}

TEST_F(pass, EndingThePassEndsItsOcclusionQuery)
{
    const Target t = MakeTarget(8, 8);
    TVK_QuerySetHandle set = 0;
    ASSERT_EQ(Api().create_query_set(Dev(), TVK_QUERY_OCCLUSION, 1, &set), OK);
    const auto encoder = Encoder();
    const auto p = Pass(encoder, t);
    // Begun on purpose without a matching end, which leaves closing it to end_render_pass.
    Api().render_pass_begin_occlusion_query(p, set, 0);
    GLint running = 0;
    // GL reports the name of the running query here, or 0 when there is none.
    glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &running);
    EXPECT_NE(running, 0);
    ASSERT_EQ(Api().end_render_pass(p), OK);
    glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &running);
    EXPECT_EQ(running, 0);
    // Starts at 99 so that the 0 expected below must have been written by the call.
    std::uint64_t samples = 99;
    // Waits for GL, so that the result is available when it is read.
    glFinish();
    EXPECT_EQ(Api().query_set_get_results(Dev(), set, 0, 1, &samples, sizeof samples), OK);
    // Nothing was drawn while the query ran, and the pass's clear came before it.
    EXPECT_EQ(samples, 0u);
}

TEST_F(pass, DebugGroupsAndBarrier)
{
    // The stack is not empty at the start, so the checks compare with this depth and not with
    // fixed numbers.
    const GLint depth = Int(GL_DEBUG_GROUP_STACK_DEPTH);
    Api().push_debug_group(0, nullptr, 5);
    EXPECT_EQ(Int(GL_DEBUG_GROUP_STACK_DEPTH), depth) << "a null label makes no call";
    Api().push_debug_group(0, "frame", 0xFFFFFFFFu); // NUL-terminated
    EXPECT_EQ(Int(GL_DEBUG_GROUP_STACK_DEPTH), depth + 1);
    Api().pop_debug_group(0);
    EXPECT_EQ(Int(GL_DEBUG_GROUP_STACK_DEPTH), depth);
    Api().insert_barrier(0);
    // GL keeps an error until it is asked for, so this covers the group calls above as well as the
    // barrier.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
