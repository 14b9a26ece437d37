// Enumeration translation and the GL state guard.
#include <gtest/gtest.h>

#include "gfx/render_backend_guard.h"
#include "gfx/render_backend_tables.h"
#include "plugin_host.h"

namespace {

using namespace tarvik::render;

// The guard is tested against a real context; the translations need none but share the fixture. ------------------------------------------------

class GuardTest : public tarvik_test::GLTest
{
protected:
    // Suits single-valued state only: GL writes every element of a state such as GL_VIEWPORT,
    // which would overrun this one variable. Starting from 0 gives a defined result if the query
    // fails.
    GLint Int(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    // Moves the active unit and leaves it there, because GL_TEXTURE_BINDING_2D reports on the
    // active unit alone. Check GL_ACTIVE_TEXTURE before calling this.
    GLuint TextureOn(GLuint unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        const GLuint name = GLuint(Int(GL_TEXTURE_BINDING_2D));
        return name;
    }
    // Yields a name without storage, which is enough to tell bindings apart; the texture object
    // itself comes into being at the first glBindTexture.
    GLuint NewTexture()
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        return name;
    }
    // Leaves the buffer on the general GL_UNIFORM_BUFFER target. The indexed binding points are
    // separate, so a test still has to attach the buffer to one.
    GLuint NewBuffer(GLsizeiptr size)
    {
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_UNIFORM_BUFFER, name);
        glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_STATIC_DRAW);
        return name;
    }
};

using tables = GuardTest;

TEST_F(tables, TextureFormats)
{
    // Numbers 0, 18 and 0xFFFFFFFF are expected to give the same answers as format 3, plain RGBA8.
    // Size is bytes per pixel as transferred: RGBA16F is 4 channels of 2 bytes, so 8, while
    // DEPTH_COMPONENT24 travels as a 32-bit integer, so 4.
    struct Row { TVK_TextureFormat fmt; GLenum internal, format, type; GLsizei size; bool depth, stencil; };
    const Row rows[] = {
        {0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},
        {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false},
        {2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false},
        {3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},
        {4, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},
        {5, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false},
        {6, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false},
        {7, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false},
        {8, GL_R32F, GL_RED, GL_FLOAT, 4, false, false},
        {9, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false},
        {10, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false},
        {11, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false},
        {12, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true, false},
        {13, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, true},
        {14, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8, true, true},
        {15, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, false, false},
        {16, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, false, false},
        {17, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, false, false},
        {18, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},
        {0xFFFFFFFF, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},
    };
    for (const Row& r : rows) {
        // All rows go through the same checks, so the format number is attached to a failure to
        // show which row it came from.
        SCOPED_TRACE(r.fmt);
        EXPECT_EQ(ToGLInternalFormat(r.fmt), r.internal);
        EXPECT_EQ(ToGLFormat(r.fmt), r.format);
        EXPECT_EQ(ToGLType(r.fmt), r.type);
        EXPECT_EQ(FormatPixelSize(r.fmt), r.size);
        // Depth is true for 10 to 14, the two combined formats included; the stencil check narrows
        // that to 13 and 14.
        EXPECT_EQ(IsDepthFormat(r.fmt), r.depth);
        EXPECT_EQ(IsDepthStencilFormat(r.fmt), r.stencil);
    }
}

// Rows such as topology 5 or compare 8 step past the end of a group and pin its fallback, which is
// not simply entry 0: compare falls back to GL_ALWAYS, blend factor to GL_ONE, cull to GL_BACK.
// The two min filter arguments are resolved separately, so 9 with linear keeps the linear choice
// between mip levels and gives GL_NEAREST_MIPMAP_LINEAR.
TEST_F(tables, EveryOtherTranslation)
{
    // The translations run while the table is built, so the loop merely compares. The label is
    // there because a failure would otherwise show two bare numbers.
    struct Row { const char* what; GLenum got, expected; };
    const Row rows[] = {
        {"topology 0", ToGLTopology(0), GL_POINTS},
        {"topology 1", ToGLTopology(1), GL_LINES},
        {"topology 2", ToGLTopology(2), GL_LINE_STRIP},
        {"topology 3", ToGLTopology(3), GL_TRIANGLES},
        {"topology 4", ToGLTopology(4), GL_TRIANGLE_STRIP},
        {"topology 5", ToGLTopology(5), GL_TRIANGLES},
        {"compare 0", ToGLCompare(0), GL_NEVER},
        {"compare 1", ToGLCompare(1), GL_LESS},
        {"compare 2", ToGLCompare(2), GL_EQUAL},
        {"compare 3", ToGLCompare(3), GL_LEQUAL},
        {"compare 4", ToGLCompare(4), GL_GREATER},
        {"compare 5", ToGLCompare(5), GL_NOTEQUAL},
        {"compare 6", ToGLCompare(6), GL_GEQUAL},
        {"compare 7", ToGLCompare(7), GL_ALWAYS},
        {"compare 8", ToGLCompare(8), GL_ALWAYS},
        {"blend 0", ToGLBlendFactor(0), GL_ZERO},
        {"blend 1", ToGLBlendFactor(1), GL_ONE},
        {"blend 2", ToGLBlendFactor(2), GL_SRC_ALPHA},
        {"blend 3", ToGLBlendFactor(3), GL_ONE_MINUS_SRC_ALPHA},
        {"blend 4", ToGLBlendFactor(4), GL_DST_ALPHA},
        {"blend 5", ToGLBlendFactor(5), GL_ONE_MINUS_DST_ALPHA},
        {"blend 6", ToGLBlendFactor(6), GL_SRC_COLOR},
        {"blend 7", ToGLBlendFactor(7), GL_ONE_MINUS_SRC_COLOR},
        {"blend 8", ToGLBlendFactor(8), GL_DST_COLOR},
        {"blend 9", ToGLBlendFactor(9), GL_ONE_MINUS_DST_COLOR},
        {"blend 10", ToGLBlendFactor(10), GL_CONSTANT_ALPHA},
        {"blend 11", ToGLBlendFactor(11), GL_ONE_MINUS_CONSTANT_ALPHA},
        {"blend 12", ToGLBlendFactor(12), GL_ONE},
        {"op 0", ToGLBlendOp(0), GL_FUNC_ADD},
        {"op 1", ToGLBlendOp(1), GL_FUNC_SUBTRACT},
        {"op 2", ToGLBlendOp(2), GL_FUNC_REVERSE_SUBTRACT},
        {"op 3", ToGLBlendOp(3), GL_MIN},
        {"op 4", ToGLBlendOp(4), GL_MAX},
        {"op 5", ToGLBlendOp(5), GL_FUNC_ADD},
        {"cull none", ToGLCullMode(TVK_CULL_NONE), 0},
        {"cull front", ToGLCullMode(TVK_CULL_FRONT), GL_FRONT},
        {"cull back", ToGLCullMode(TVK_CULL_BACK), GL_BACK},
        {"cull 3", ToGLCullMode(3), GL_BACK},
        {"front ccw", ToGLFrontFace(0), GL_CCW},
        {"front cw", ToGLFrontFace(1), GL_CW},
        {"front 2", ToGLFrontFace(2), GL_CCW},
        {"fill solid", ToGLFillMode(0), GL_FILL},
        {"fill wireframe", ToGLFillMode(1), GL_LINE},
        {"fill point", ToGLFillMode(2), GL_POINT},
        {"fill 3", ToGLFillMode(3), GL_FILL},
        {"filter nearest", ToGLFilter(0), GL_NEAREST},
        {"filter linear", ToGLFilter(1), GL_LINEAR},
        {"filter 2", ToGLFilter(2), GL_NEAREST},
        {"min nearest/nearest", ToGLMinFilter(0, 0), GL_NEAREST_MIPMAP_NEAREST},
        {"min nearest/linear", ToGLMinFilter(0, 1), GL_NEAREST_MIPMAP_LINEAR},
        {"min linear/nearest", ToGLMinFilter(1, 0), GL_LINEAR_MIPMAP_NEAREST},
        {"min linear/linear", ToGLMinFilter(1, 1), GL_LINEAR_MIPMAP_LINEAR},
        {"min 9/linear", ToGLMinFilter(9, 1), GL_NEAREST_MIPMAP_LINEAR},
        {"address 0", ToGLAddressMode(0), GL_REPEAT},
        {"address 1", ToGLAddressMode(1), GL_CLAMP_TO_EDGE},
        {"address 2", ToGLAddressMode(2), GL_MIRRORED_REPEAT},
        {"address 3", ToGLAddressMode(3), GL_CLAMP_TO_BORDER},
        {"address 4", ToGLAddressMode(4), GL_REPEAT},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.what;
}

// Sets a recognisable state, saves it, changes it, then restores and compares. The values set
// before Save differ from those set after it; otherwise a Restore that did nothing could pass.
TEST_F(tables, FullModeRoundTrip)
{
    const char* vs = "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fs = "#version 450 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    // Identical sources still give two distinct program names, and the name is what
    // GL_CURRENT_PROGRAM reports.
    const GLuint program_a = tarvik_test::BuildProgram(vs, fs);
    const GLuint program_b = tarvik_test::BuildProgram(vs, fs);
    // 0 is also what GL reports when no program is in use, so after a failed build the later
    // comparison would prove nothing.
    ASSERT_NE(program_a, 0u);
    const GLuint texture_a = NewTexture(), texture_b = NewTexture();
    const GLuint ubo_a = NewBuffer(512), ubo_b = NewBuffer(512);

    glUseProgram(program_a);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glViewport(1, 2, 30, 40);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, texture_a);
    // The offset and partial size set this apart from a whole-buffer binding, which reads back as
    // 0 and 0. The range ends at 256 + 128 = 384, inside the 512 bytes, and 256 is the largest
    // offset alignment GL lets an implementation demand.
    glBindBufferRange(GL_UNIFORM_BUFFER, 2, ubo_a, 256, 128);
    glActiveTexture(GL_TEXTURE3);

    // lazy_bindings is left alone here, so the texture on unit 5 and the buffer at point 2 must be
    // saved without any capture call.
    GLStateGuard guard;
    guard.Save();
    EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE3) << "Save leaves the active unit as it found it";

    glUseProgram(program_b);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, 8, 8);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, texture_b);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, ubo_b);
    glActiveTexture(GL_TEXTURE7);

    guard.Restore();
    EXPECT_FALSE(guard.active);
    EXPECT_EQ(GLuint(Int(GL_CURRENT_PROGRAM)), program_a);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Int(GL_BLEND_SRC_RGB), GL_ONE);
    // glBlendFunc sets colour and alpha factors together, so one source and one destination query
    // sample both halves.
    EXPECT_EQ(Int(GL_BLEND_DST_ALPHA), GL_ZERO);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 40);
    // Has to come before TextureOn(5) below, which moves the active unit.
    EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    GLint bound = 0;
    GLint64 start = 0, size = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 2, &start);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, 2, &size);
    EXPECT_EQ(GLuint(bound), ubo_a);
    EXPECT_EQ(start, 256);
    EXPECT_EQ(size, 128);
    EXPECT_EQ(TextureOn(5), texture_a);

    // A second Restore does nothing.
    glUseProgram(program_b);
    // Applying the saved state again would bring program_a back, so program_b staying current
    // shows the guard was spent.
    guard.Restore();
    EXPECT_EQ(GLuint(Int(GL_CURRENT_PROGRAM)), program_b);
    // glDeleteProgram merely marks a program that is still current; releasing it first lets the
    // deletion take effect.
    glUseProgram(0);
    glDeleteProgram(program_a);
    glDeleteProgram(program_b);
}

TEST_F(tables, LazyModeRestoresOnlyCapturedBindingsAndFirstCaptureWins)
{
    const GLuint original3 = NewTexture(), original4 = NewTexture(), changed = NewTexture(), later = NewTexture();
    const GLuint ubo = NewBuffer(1024);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, original3);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, original4);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, ubo); // whole-size binding: saved size 0
    glActiveTexture(GL_TEXTURE1);

    GLStateGuard guard;
    guard.lazy_bindings = true;
    // From here the guard knows nothing about texture units or uniform buffer points until one is
    // captured, so each capture must come before the change it protects against.
    guard.Save();
    EXPECT_EQ(guard.num_texture_units, 0) << "lazy mode reads no unit counts";

    guard.CaptureTextureUnit(3);
    EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE1) << "a capture puts the active unit back";
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, changed);
    guard.CaptureTextureUnit(3); // must keep the value from before the change
    // The repeated capture leaves unit 3 active, so this bind lands there. Unit 3 has now held
    // original3, changed and later, and only the first may come back.
    glBindTexture(GL_TEXTURE_2D, later);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, changed); // not captured: stays changed
    guard.CaptureUniformBufferBinding(1);
    // The same buffer is bound again, so offset and size are what tell the changed binding from
    // the captured one.
    glBindBufferRange(GL_UNIFORM_BUFFER, 1, ubo, 256, 256);

    guard.Restore();
    EXPECT_EQ(TextureOn(3), original3);
    EXPECT_EQ(TextureOn(4), changed);
    // Starting from -1 keeps a failed query from passing as the expected 0.
    GLint64 start = -1, size = -1;
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 1, &start);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, 1, &size);
    EXPECT_EQ(start, 0);
    // GL reports size 0 for a glBindBufferBase binding, yet glBindBufferRange rejects size 0.
    // Restoring such a binding therefore has to go through glBindBufferBase.
    EXPECT_EQ(size, 0) << "bound over the whole buffer again";
}

// A capture needs both conditions: the first guard is active but not lazy, the second is lazy but
// Save was not called on it.
TEST_F(tables, CapturesDoNothingOutsideAnActiveLazyGuard)
{
    GLStateGuard full;
    full.Save();
    full.CaptureTextureUnit(2);
    EXPECT_TRUE(full.captured_texture_units.empty());
    full.Restore();

    GLStateGuard idle;
    idle.lazy_bindings = true;
    idle.CaptureTextureUnit(2);
    idle.CaptureUniformBufferBinding(2);
    EXPECT_TRUE(idle.captured_texture_units.empty());
    EXPECT_TRUE(idle.captured_ubo_bindings.empty());
}

} // namespace
