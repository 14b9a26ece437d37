// The device: version check, capabilities, destroy entries, debug names, release by instance.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "plugin_host.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::render;
using tarvik_test::PluginHost;
using tarvik_test::RenderApiTest;

// Mesa reads the version override when its display starts, so the check runs in a fresh
// copy of this program.
TEST(device_init, RefusesAContextOlderThan45)
{
    // The "fast" style would only fork, and the child would inherit any GL state this process
    // already holds; "threadsafe" starts the program again for this one test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when Init refused with exactly the expected line
    // on stderr, 1 when any part of that differs, 2 when no 4.4 context could be made. Only 0
    // passes, so a missing context fails the test rather than skipping it. std::_Exit runs no
    // destructors or exit handlers, so teardown can't change the code.
    EXPECT_EXIT(
        {
            ::setenv("MESA_GL_VERSION_OVERRIDE", "4.4", 1);
            tarvik_test::HeadlessGL gl(4, 4);
            if (!gl.Ok())
                std::_Exit(2);
            RenderDevice device;
            testing::internal::CaptureStderr();
            const bool ok = device.Init();
            const std::string text = testing::internal::GetCapturedStderr();
            std::_Exit(!ok && !device.IsInitialized() &&
                               text == "RenderBackend: OpenGL 4.5+ required (got 4.4)\n"
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
}

using device = RenderApiTest;

// Destroy has to undo both halves of a buffer, the record in the device's map and the slot in the
// global handle registry, yet leave the token registered, since that belongs to the host. The last
// MakeBuffer still passes the token from before Destroy.
TEST_F(device, InitTwiceAndAgainAfterDestroy)
{
    RenderDevice& device = *Host->Device;
    EXPECT_TRUE(device.Init());
    const TVK_BufferHandle buffer = MakeBuffer(*Host);
    device.Destroy();
    EXPECT_FALSE(device.IsInitialized());
    EXPECT_TRUE(device.buffers_.empty());
    EXPECT_FALSE(GetGlobalHandleRegistry()->IsType(buffer, HDL_BUFFER));
    EXPECT_TRUE(device.Init());
    EXPECT_NE(MakeBuffer(*Host), 0u) << "the device stays registered and usable";
}

// struct_size says how many bytes the caller has room for, and the 0xCD fill makes bytes the entry
// leaves alone recognisable. The sizes tried are one too small for any capability (4), one that
// ends after max_texture_size (8) and one larger than the 96 bytes the entry fills (100).
TEST_F(device, CapabilitiesHonourStructSize)
{
    TVK_RenderCapabilities caps;
    std::memset(&caps, 0xCD, sizeof caps);

    caps.struct_size = 4;
    EXPECT_EQ(Host->Api.get_capabilities(Host->Token, &caps), TVK_RESULT_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(caps.max_texture_size, 0xCDCDCDCDu) << "nothing written";

    caps.struct_size = 8;
    EXPECT_EQ(Host->Api.get_capabilities(Host->Token, &caps), TVK_RESULT_OK);
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    EXPECT_EQ(caps.struct_size, 8u);
    EXPECT_EQ(caps.max_texture_size, std::uint32_t(max_texture));
    EXPECT_EQ(caps.max_3d_texture_size, 0xCDCDCDCDu) << "bytes 8 onward untouched";

    // The extra member sits directly after caps, so a write that trusted the claimed 100 bytes
    // would land in it and not in unrelated memory.
    struct Padded
    {
        TVK_RenderCapabilities caps;
        std::uint32_t beyond;
    } padded;
    std::memset(&padded, 0xCD, sizeof padded);
    padded.caps.struct_size = 100;
    EXPECT_EQ(Host->Api.get_capabilities(Host->Token, &padded.caps), TVK_RESULT_OK);
    EXPECT_EQ(padded.caps.struct_size, 100u);
    EXPECT_EQ(padded.beyond, 0xCDCDCDCDu) << "nothing past byte 96";
    EXPECT_EQ(padded.caps.supports_compute, 0u);
    EXPECT_EQ(padded.caps.supports_geometry_shader, 1u);
    EXPECT_EQ(padded.caps.supports_timer_queries, 1u);
    EXPECT_EQ(padded.caps.supports_storage_buffers, 0u);
    EXPECT_GE(padded.caps.max_uniform_buffer_bindings, 36u);
    EXPECT_GE(padded.caps.max_vertex_buffers, 16u);
    for (std::uint32_t pad : padded.caps._pad)
        EXPECT_EQ(pad, 0u);

    EXPECT_EQ(Host->Api.get_capabilities(Host->Token, nullptr), TVK_RESULT_ERROR_INVALID_ARGUMENT);
    // Adding 1 << 32 raises the generation part of the token and keeps its slot, so it names a
    // slot in use with a generation that isn't current.
    EXPECT_EQ(Host->Api.get_capabilities(Host->Token + (1ull << 32), &padded.caps), TVK_RESULT_ERROR_INVALID_ARGUMENT)
        << "an unregistered device is INVALID_ARGUMENT here";
}

// The checks look at effects: glIsBuffer tells whether the GL object is still there, the Get calls
// whether the record is. GL names are read before a destroy because the record holding them goes
// with the handle.
TEST_F(device, DestroyIgnoresForeignFreedAndWronglyTypedHandles)
{
    PluginHost other(2);
    const TVK_BufferHandle mine = MakeBuffer(*Host);
    const TVK_BufferHandle theirs = MakeBuffer(other);
    const TVK_TextureHandle texture = MakeTexture(*Host);
    const GLuint their_gl = other.Device->GetBuffer(theirs)->glBuffer;

    Host->Api.destroy_buffer(Host->Token, theirs); // another device's live handle
    Host->Api.destroy_buffer(Host->Token, texture); // a texture passed as a buffer
    Host->Api.destroy_buffer(other.Token + (1ull << 32), theirs); // an unregistered device
    EXPECT_TRUE(glIsBuffer(their_gl));
    EXPECT_NE(other.Device->GetBuffer(theirs), nullptr);
    EXPECT_NE(Host->Device->GetTexture(texture), nullptr);

    const GLuint mine_gl = Host->Device->GetBuffer(mine)->glBuffer;
    Host->Api.destroy_buffer(Host->Token, mine);
    EXPECT_FALSE(glIsBuffer(mine_gl));
    EXPECT_EQ(Host->Device->GetBuffer(mine), nullptr);
    Host->Api.destroy_buffer(Host->Token, mine); // freed: nothing
    // The other device's buffer still works in an entry.
    TVK_TextureViewHandle view = 0;
    // This handle is both foreign and of the wrong type, and the type is what gets reported.
    // Ownership matters only once the handle is a live texture, as in the next call.
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, theirs, 0, 1, 0, 1, &view), TVK_RESULT_ERROR_INVALID_HANDLE)
        << "a buffer handle where a texture is expected";
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, MakeTexture(other), 0, 1, 0, 1, &view),
              TVK_RESULT_ERROR_WRONG_OWNER);
}

// A GL texture view has its own name and keeps the shared storage alive, so either name may be
// deleted first. Both rounds run on one device; the empty maps after the first show that nothing
// carries over into the second.
TEST_F(device, TextureAndViewDestroyedInEitherOrder)
{
    for (bool texture_first : {true, false}) {
        SCOPED_TRACE(texture_first ? "texture first" : "view first");
        const TVK_TextureHandle texture = MakeTexture(*Host);
        const TVK_TextureViewHandle view = MakeView(*Host, texture);
        const GLuint texture_gl = Host->Device->GetTexture(texture)->glTexture;
        const GLuint view_gl = Host->Device->GetTextureView(view)->glTexture;
        // With equal names the checks below couldn't tell the view from its texture.
        ASSERT_NE(texture_gl, view_gl);
        if (texture_first) {
            Host->Api.destroy_texture(Host->Token, texture);
            EXPECT_FALSE(glIsTexture(texture_gl));
            EXPECT_TRUE(glIsTexture(view_gl)) << "the view lives on with its own name";
            Host->Api.destroy_texture_view(Host->Token, view);
        } else {
            Host->Api.destroy_texture_view(Host->Token, view);
            EXPECT_FALSE(glIsTexture(view_gl));
            Host->Api.destroy_texture(Host->Token, texture);
        }
        EXPECT_FALSE(glIsTexture(texture_gl));
        EXPECT_FALSE(glIsTexture(view_gl));
        EXPECT_TRUE(Host->Device->textures_.empty());
        EXPECT_TRUE(Host->Device->texture_views_.empty());
    }
}

// Creating a target also makes its colour and depth textures and a colour view. Destroying it must
// cope with one of these already gone and still delete the rest.
TEST_F(device, DestroyRenderTargetAfterItsColourTextureWent)
{
    TVK_RenderTargetDesc desc{sizeof(TVK_RenderTargetDesc), 32, 32, TVK_TEXTURE_FORMAT_RGBA8_UNORM,
                              TVK_TEXTURE_FORMAT_D24_UNORM_S8_UINT, 1};
    TVK_RenderTargetHandle target = 0;
    ASSERT_EQ(Host->Api.create_render_target(Host->Token, &desc, &target), TVK_RESULT_OK);
    // A copy rather than a pointer into the device, so it doesn't depend on a record that the
    // destroy erases.
    const RenderTargetResource record = *Host->Device->GetRenderTarget(target);
    const GLuint fbo = record.glFbo;
    const GLuint depth_gl = Host->Device->GetTexture(record.depth_texture)->glTexture;
    const GLuint colour_view_gl = Host->Device->GetTextureView(record.color_view)->glTexture;

    Host->Api.destroy_texture(Host->Token, record.color_texture);
    Host->Api.destroy_render_target(Host->Token, target);
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsTexture(depth_gl));
    EXPECT_FALSE(glIsTexture(colour_view_gl));
    EXPECT_TRUE(Host->Device->render_targets_.empty());
    EXPECT_TRUE(Host->Device->textures_.empty());
    EXPECT_TRUE(Host->Device->texture_views_.empty());
    EXPECT_FALSE(GetGlobalHandleRegistry()->IsType(target, HDL_RENDER_TARGET));
}

TEST_F(device, SetDebugNameLabelsOnlyWhatHasAGLObject)
{
    // GL's length leaves out the terminating null, so the string is built from exactly the label's
    // characters, 63 at most.
    auto label_of = [](GLenum identifier, GLuint name) {
        char text[64] = {};
        GLsizei length = 0;
        glGetObjectLabel(identifier, name, sizeof text, &length, text);
        return std::string(text, std::size_t(length));
    };
    PluginHost other(2);
    const TVK_BufferHandle buffer = MakeBuffer(*Host);
    const TVK_TextureHandle texture = MakeTexture(*Host);
    const TVK_TextureHandle foreign = MakeTexture(other);
    const GLuint buffer_gl = Host->Device->GetBuffer(buffer)->glBuffer;
    const GLuint texture_gl = Host->Device->GetTexture(texture)->glTexture;
    const GLuint foreign_gl = other.Device->GetTexture(foreign)->glTexture;

    Host->Api.set_debug_name(Host->Token, TVK_OBJECT_BUFFER, buffer, "vertices");
    Host->Api.set_debug_name(Host->Token, TVK_OBJECT_TEXTURE, texture, nullptr);
    Host->Api.set_debug_name(Host->Token, TVK_OBJECT_TEXTURE, foreign, "not mine");
    // This call and the next pair a live handle with a kind that doesn't match it. Neither may
    // touch a label: the buffer must still read "vertices" afterwards.
    Host->Api.set_debug_name(Host->Token, TVK_OBJECT_BUFFER, texture, "wrong kind");
    Host->Api.set_debug_name(Host->Token, TVK_OBJECT_BIND_GROUP, buffer, "no GL object");
    EXPECT_EQ(label_of(GL_BUFFER, buffer_gl), "vertices");
    EXPECT_EQ(label_of(GL_TEXTURE, texture_gl), "");
    EXPECT_EQ(label_of(GL_TEXTURE, foreign_gl), "");
    Host->Api.set_debug_name(Host->Token, TVK_OBJECT_TEXTURE, texture, "albedo");
    EXPECT_EQ(label_of(GL_TEXTURE, texture_gl), "albedo");
}

// Records take their owner from device_instance_ when they are made, so changing that field
// between calls puts two instances' resources on one device: a buffer, a texture and a view for
// 10, one texture for 20.
TEST_F(device, ReleaseAllByInstance)
{
    RenderDevice& device = *Host->Device;
    device.device_instance_ = 10;
    const TVK_BufferHandle old_buffer = MakeBuffer(*Host);
    const TVK_TextureHandle old_texture = MakeTexture(*Host);
    const TVK_TextureViewHandle old_view = MakeView(*Host, old_texture);
    const GLuint old_view_gl = device.GetTextureView(old_view)->glTexture;
    device.device_instance_ = 20;
    const TVK_TextureHandle new_texture = MakeTexture(*Host);

    device.ReleaseAll(99); // nobody's
    EXPECT_EQ(device.buffers_.size(), 1u);
    EXPECT_EQ(device.textures_.size(), 2u);

    device.ReleaseAll(10);
    EXPECT_FALSE(glIsTexture(old_view_gl));
    TVK_TextureViewHandle view = 0;
    // The release freed the handle's slot, hence INVALID_HANDLE and not WRONG_OWNER.
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, old_texture, 0, 1, 0, 1, &view),
              TVK_RESULT_ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetGlobalHandleRegistry()->IsType(old_buffer, HDL_BUFFER));
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, new_texture, 0, 1, 0, 1, &view), TVK_RESULT_OK)
        << "another instance's handles still work";
    EXPECT_EQ(device.GetTextureView(view)->owner_instance, 20u);
}

// An open encoder is known in four places: the handle registry, two process-wide tables and the
// device's own map, which owns the state. The process-wide tables hold bare pointers, so an entry
// left behind once the state is deleted would dangle.
TEST_F(device, ReleaseAllDropsOpenEncodersFromTheProcessTables)
{
    RenderDevice& device = *Host->Device;
    // An encoder with a pass open, as the command entries leave it.
    const std::uint64_t encoder = GetGlobalHandleRegistry()->Allocate(HDL_COMMAND_ENCODER, &device);
    auto state = std::make_unique<CommandEncoderState>();
    state->owner_instance = device.device_instance_;
    state->device_ = &device;
    state->active = state->in_render_pass = true;
    state->pass_handle_ = sNextPassHandle++;
    state->saved_state = std::make_unique<GLStateGuard>();
    state->saved_state->Save();
    sActiveEncoders[encoder] = state.get();
    sPassToEncoder[state->pass_handle_] = state.get();
    // Ownership moves last, because state is null afterwards and get() would put null in the
    // tables. The move doesn't relocate the object, so the pointers stored above stay good until
    // the map entry goes.
    device.encoders_[encoder] = std::move(state);

    glUseProgram(0);
    device.ReleaseAll(device.device_instance_);
    EXPECT_TRUE(sActiveEncoders.empty());
    EXPECT_TRUE(sPassToEncoder.empty());
    EXPECT_FALSE(GetGlobalHandleRegistry()->IsType(encoder, HDL_COMMAND_ENCODER));
    EXPECT_EQ(device.GetEncoder(encoder), nullptr);
}

} // namespace
