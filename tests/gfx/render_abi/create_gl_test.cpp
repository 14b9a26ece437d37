// Resource creation through the table: the checks in their order, what gets made, and that
// a failure leaves no record, handle or GL name behind.
#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

using namespace tarvik::render;
using tarvik_test::PluginHost;
using tarvik_test::RenderApiTest;

constexpr TVK_Result OK = TVK_RESULT_OK;
constexpr TVK_Result BAD_ARG = TVK_RESULT_ERROR_INVALID_ARGUMENT;
constexpr TVK_Result BAD_HANDLE = TVK_RESULT_ERROR_INVALID_HANDLE;

// Adds helpers that call the host's function table with a valid token. The output handles start at
// 0xDEAD, so a failed call that writes to its output is caught inside the helper and not in each
// test.
class CreateTest : public RenderApiTest
{
protected:
    // Every record table of the device is empty and nothing was written to the out handle.
    void ExpectNothingLeft()
    {
        RenderDevice& d = *Host->Device;
        EXPECT_TRUE(d.buffers_.empty() && d.textures_.empty() && d.texture_views_.empty() && d.samplers_.empty() &&
                    d.shaders_.empty() && d.bind_group_layouts_.empty() && d.bind_groups_.empty() &&
                    d.render_targets_.empty() && d.query_sets_.empty());
    }

    // struct_size is a parameter so that a test can announce a descriptor shorter than the table
    // accepts.
    TVK_Result Buffer(std::uint64_t size, std::uint32_t struct_size = sizeof(TVK_BufferDesc))
    {
        TVK_BufferDesc desc{};
        desc.struct_size = struct_size;
        desc.size = size;
        // A mark other than 0, because a failure that stored a null handle would otherwise look
        // the same as one that wrote nothing.
        TVK_BufferHandle handle = 0xDEAD;
        const TVK_Result result = Host->Api.create_buffer(Host->Token, &desc, &handle);
        if (result != OK) {
            EXPECT_EQ(handle, 0xDEADu) << "no handle written on failure";
        }
        return result;
    }

    TVK_TextureDesc TextureDesc(std::uint32_t w, std::uint32_t h, std::uint32_t mips = 1, std::uint32_t layers = 1,
                                std::uint32_t samples = 1, TVK_TextureFormat format = TVK_TEXTURE_FORMAT_RGBA8_UNORM)
    {
        // The descriptor puts layers before mips, while this helper takes mips first. The braces
        // fill the fields by position, so swapping the two would compile without complaint.
        return TVK_TextureDesc{sizeof(TVK_TextureDesc), w, h, layers, mips, samples, format, 0};
    }

    TVK_Result Texture(const TVK_TextureDesc& desc, TVK_TextureHandle* out = nullptr)
    {
        TVK_TextureHandle handle = 0xDEAD;
        const TVK_Result result = Host->Api.create_texture(Host->Token, &desc, &handle);
        if (result != OK) {
            EXPECT_EQ(handle, 0xDEADu);
        }
        // Copied on failure too, in which case the caller receives the 0xDEAD mark.
        if (out)
            *out = handle;
        return result;
    }

    // For names that return a single integer; glGetIntegerv would write past value for one that
    // returns several.
    GLint Int(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
};

using create = CreateTest;

TEST_F(create, BufferSizeLimits)
{
    EXPECT_EQ(Buffer(0), BAD_ARG);
    // One byte more than 4 GiB. The next line tries the largest 64-bit value.
    EXPECT_EQ(Buffer((1ull << 32) + 1), BAD_ARG);
    EXPECT_EQ(Buffer(~0ull), BAD_ARG);
    // The size of 16 is fine; only the announced struct_size is too small.
    EXPECT_EQ(Buffer(16, 23), BAD_ARG);
    EXPECT_EQ(Host->Api.create_buffer(Host->Token, nullptr, nullptr), BAD_ARG);
    // Has to come before the two successful calls, which do leave records.
    ExpectNothingLeft();
    EXPECT_EQ(Buffer(1), OK);
    EXPECT_EQ(Buffer(64 << 10), OK);

    TVK_BufferDesc desc{sizeof(TVK_BufferDesc), 0, 16, 0, 0};
    TVK_BufferHandle handle = 0;
    // Adding 1 << 32 changes only the upper half of the token. The descriptor is valid, so the
    // token alone causes the refusal, and it is reported as a bad handle.
    EXPECT_EQ(Host->Api.create_buffer(Host->Token + (1ull << 32), &desc, &handle), BAD_HANDLE);
}

TEST_F(create, BufferKeepsTheCallersBindingAndHintsByMemoryFlags)
{
    GLuint mine = 0;
    glGenBuffers(1, &mine);
    // The new buffer's usage names the uniform target too, so a creation that bound its own buffer
    // there without restoring would replace this one.
    glBindBuffer(GL_UNIFORM_BUFFER, mine);
    TVK_BufferDesc desc{sizeof(TVK_BufferDesc), 0, 128, TVK_BUFFER_UNIFORM | TVK_BUFFER_VERTEX,
                        TVK_MEMORY_HOST_VISIBLE};
    TVK_BufferHandle handle = 0;
    ASSERT_EQ(Host->Api.create_buffer(Host->Token, &desc, &handle), OK);
    EXPECT_EQ(GLuint(Int(GL_UNIFORM_BUFFER_BINDING)), mine);
    const BufferResource& record = *Host->Device->GetBuffer(handle);
    GLint64 size = 0;
    GLint usage = 0;
    // Queries the buffer by name, so the check itself disturbs no binding.
    glGetNamedBufferParameteri64v(record.glBuffer, GL_BUFFER_SIZE, &size);
    glGetNamedBufferParameteriv(record.glBuffer, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(size, 128);
    // The host-visible flag in the descriptor selects the dynamic hint.
    EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
    EXPECT_EQ(record.owner_instance, Host->Device->device_instance_);
    // Several usage flags still yield one bind target; storage wins over indirect here, as uniform
    // and vertex are combined above.
    EXPECT_EQ(BufferUsageToTarget(TVK_BUFFER_INDIRECT | TVK_BUFFER_STORAGE), GLenum(GL_SHADER_STORAGE_BUFFER));
    EXPECT_EQ(BufferUsageToTarget(TVK_BUFFER_VERTEX), GLenum(GL_ARRAY_BUFFER));
}

TEST_F(create, TextureChecksAndTargets)
{
    struct Row { const char* what; TVK_TextureDesc desc; TVK_Result expected; };
    // Every refused row breaks one field of an otherwise valid texture. The last two rows hold
    // values that are accepted and replaced: an undefined format becomes RGBA8 and 0 samples
    // become 1, as the checks after the table confirm.
    const Row rows[] = {
        {"width 0", TextureDesc(0, 4), BAD_ARG},
        {"height 0", TextureDesc(4, 0), BAD_ARG},
        {"mip 0", TextureDesc(4, 4, 0), BAD_ARG},
        {"format 18", TextureDesc(4, 4, 1, 1, 1, 18), BAD_ARG},
        {"width 65537", TextureDesc(65537, 4), BAD_ARG},
        {"samples 3", TextureDesc(4, 4, 1, 1, 3), BAD_ARG},
        {"format UNDEFINED", TextureDesc(4, 4, 1, 1, 1, TVK_TEXTURE_FORMAT_UNDEFINED), OK},
        {"samples 0", TextureDesc(4, 4, 1, 1, 0), OK},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Texture(row.desc), row.expected) << row.what;
    TVK_TextureDesc short_desc = TextureDesc(4, 4);
    // All other fields are valid, so only the announced size can cause the refusal.
    short_desc.struct_size = 31;
    EXPECT_EQ(Texture(short_desc), BAD_ARG);

    TVK_TextureHandle h = 0;
    ASSERT_EQ(Texture(TextureDesc(4, 4, 1, 1, 0), &h), OK);
    EXPECT_EQ(Host->Device->GetTexture(h)->sample_count, 1u);
    ASSERT_EQ(Texture(TextureDesc(4, 4, 1, 1, 1, TVK_TEXTURE_FORMAT_UNDEFINED), &h), OK);
    EXPECT_EQ(Host->Device->GetTexture(h)->internal_format, GLenum(GL_RGBA8));
    // The same size with one layer gives a plain 2D texture; a second layer turns it into an
    // array.
    ASSERT_EQ(Texture(TextureDesc(8, 8, 1, 1), &h), OK);
    EXPECT_EQ(Host->Device->GetTexture(h)->target, GLenum(GL_TEXTURE_2D));
    ASSERT_EQ(Texture(TextureDesc(8, 8, 1, 2), &h), OK);
    EXPECT_EQ(Host->Device->GetTexture(h)->target, GLenum(GL_TEXTURE_2D_ARRAY));
    GLint depth = 0;
    glGetTextureLevelParameteriv(Host->Device->GetTexture(h)->glTexture, 0, GL_TEXTURE_DEPTH, &depth);
    // For an array texture GL reports the number of layers as the depth of a level.
    EXPECT_EQ(depth, 2);
    if (Int(GL_MAX_SAMPLES) >= 4) {
        // Six layers would make an array, but more than one sample decides first and gives the
        // multisample target.
        ASSERT_EQ(Texture(TextureDesc(8, 8, 1, 6, 4), &h), OK);
        EXPECT_EQ(Host->Device->GetTexture(h)->target, GLenum(GL_TEXTURE_2D_MULTISAMPLE));
    }
}

// Storage OpenGL would refuse is refused up front instead of answering OK with a texture
// that has no storage.
TEST_F(create, TextureStorageThatOpenGLWouldRefuseIsRefused)
{
    // The limits come from the running driver, so the values just past them are right on any
    // implementation.
    const GLint max_side = Int(GL_MAX_TEXTURE_SIZE);
    const GLint max_samples = Int(GL_MAX_SAMPLES);
    // The levels of a 64 x 64 texture are 64, 32, 16, 8, 4, 2 and 1, so an eighth has no size left
    // to hold.
    EXPECT_EQ(Texture(TextureDesc(64, 64, 8)), BAD_ARG) << "64 x 64 has 7 levels";
    EXPECT_EQ(Texture(TextureDesc(64, 64, 7)), OK);
    EXPECT_EQ(Texture(TextureDesc(std::uint32_t(max_side) + 1, 4)), BAD_ARG);
    // Doubling keeps a power of two a power of two, so with such a maximum only the limit can
    // refuse the count, not its form.
    EXPECT_EQ(Texture(TextureDesc(4, 4, 1, 1, std::uint32_t(max_samples) * 2)), BAD_ARG);
    // A layer count past the limit fails in the storage call itself: no storage, no handle.
    const GLint max_layers = Int(GL_MAX_ARRAY_TEXTURE_LAYERS);
    // The 64 x 64 texture with seven levels was created, so the table is compared with its earlier
    // size and not with empty.
    const std::size_t before = Host->Device->textures_.size();
    // An internal error and not a bad argument: this count passes the argument checks and GL
    // itself rejects the storage.
    EXPECT_EQ(Texture(TextureDesc(4, 4, 1, std::uint32_t(max_layers) + 1)), TVK_RESULT_ERROR_INTERNAL_ERROR);
    EXPECT_EQ(Host->Device->textures_.size(), before);
    // The rejected storage call raised a GL error. It must be consumed inside the table call, or
    // the host would find it at its own next glGetError.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(create, TextureKeepsTheActiveUnitAndBinding)
{
    GLuint mine = 0;
    glGenTextures(1, &mine);
    // Unit 6 is not the default, so falling back to unit 0 would show. The target is the one a
    // texture with three layers uses, so the binding is at risk as well.
    glActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D_ARRAY, mine);
    EXPECT_EQ(Texture(TextureDesc(4, 4, 1, 3)), OK);
    EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE6);
    EXPECT_EQ(GLuint(Int(GL_TEXTURE_BINDING_2D_ARRAY)), mine);
}

TEST_F(create, TextureViewRanges)
{
    TVK_TextureHandle texture = 0;
    // Four mips and three layers; the ranges below are measured against these.
    ASSERT_EQ(Texture(TextureDesc(16, 16, 4, 3), &texture), OK);
    struct Row { std::uint32_t base_mip, mips, base_layer, layers; TVK_Result expected; };
    // A range is valid when its count is at least 1 and base plus count stays within the texture:
    // mip 3 + 1 = 4 and layer 2 + 1 = 3 just fit. With 0xFFFFFFFF, 1 plus the count wraps to 0 in
    // 32 bits and would pass a plain sum check, so those rows demand a check that cannot wrap.
    const Row rows[] = {
        {0, 4, 0, 3, OK},         {0, 5, 0, 3, BAD_ARG},        {4, 1, 0, 1, BAD_ARG},
        {3, 1, 2, 1, OK},         {0, 1, 3, 1, BAD_ARG},        {0, 1, 1, 3, BAD_ARG},
        {1, 0xFFFFFFFF, 0, 1, BAD_ARG}, {0, 1, 1, 0xFFFFFFFF, BAD_ARG}, {0, 0, 0, 1, BAD_ARG},
        {0, 1, 0, 0, BAD_ARG},
    };
    for (const Row& r : rows) {
        TVK_TextureViewHandle view = 0xDEAD;
        EXPECT_EQ(Host->Api.create_texture_view(Host->Token, texture, r.base_mip, r.mips, r.base_layer, r.layers, &view),
                  r.expected)
            << r.base_mip << "+" << r.mips << " / " << r.base_layer << "+" << r.layers;
        if (r.expected != OK) {
            EXPECT_EQ(view, 0xDEADu);
        }
    }
    // Only the two OK rows left a record.
    EXPECT_EQ(Host->Device->texture_views_.size(), 2u);
    TVK_TextureViewHandle one_layer = 0;
    ASSERT_EQ(Host->Api.create_texture_view(Host->Token, texture, 0, 1, 1, 1, &one_layer), OK);
    // A view of a single layer keeps the array target of its texture and does not become a plain
    // 2D view.
    EXPECT_EQ(Host->Device->GetTextureView(one_layer)->target, GLenum(GL_TEXTURE_2D_ARRAY));
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, texture, 0, 1, 0, 1, nullptr), BAD_ARG);
}

TEST_F(create, SamplerParameters)
{
    // Zeroed first, so the fields not set below have the value 0; the checks show that this means
    // nearest for the magnification filter and repeat for the V address.
    TVK_SamplerDesc desc{};
    desc.struct_size = sizeof desc;
    desc.min_filter = TVK_FILTER_LINEAR;
    desc.mipmap_filter = TVK_MIPMAP_FILTER_NEAREST;
    desc.address_u = TVK_ADDRESS_CLAMP_TO_BORDER;
    desc.lod_max_clamp = 5.5f;
    desc.compare = TVK_COMPARE_LESS;
    desc.max_anisotropy = 64.0f;
    TVK_SamplerHandle handle = 0;
    ASSERT_EQ(Host->Api.create_sampler(Host->Token, &desc, &handle), OK);
    const GLuint s = Host->Device->GetSampler(handle)->glSampler;
    auto param = [s](GLenum name) {
        GLint value = 0;
        glGetSamplerParameteriv(s, name, &value);
        return value;
    };
    auto paramf = [s](GLenum name) {
        GLfloat value = 0;
        glGetSamplerParameterfv(s, name, &value);
        return value;
    };
    // GL has one minification parameter for two fields of the descriptor: linear within a level
    // and nearest between levels.
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Asking for a comparison such as LESS switches the sampler into compare mode. ALWAYS, tried
    // further down, leaves the mode off.
    EXPECT_EQ(param(GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(param(GL_TEXTURE_COMPARE_FUNC), GL_LESS);
    EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_MAX_LOD), 5.5f);
    // The 64 requested above is expected to come back as this limit, read from the driver.
    GLfloat limit = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &limit);
    EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_MAX_ANISOTROPY), limit) << "clamped to the implementation's limit";

    desc.compare = TVK_COMPARE_ALWAYS;
    desc.max_anisotropy = 1.0f;
    ASSERT_EQ(Host->Api.create_sampler(Host->Token, &desc, &handle), OK);
    const GLuint plain = Host->Device->GetSampler(handle)->glSampler;
    // Starts at -1 because GL_NONE is 0, and a query that wrote nothing would otherwise pass.
    GLint mode = -1;
    GLfloat anisotropy = 0;
    glGetSamplerParameteriv(plain, GL_TEXTURE_COMPARE_MODE, &mode);
    glGetSamplerParameterfv(plain, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(mode, GL_NONE);
    EXPECT_FLOAT_EQ(anisotropy, 1.0f);

    // The unary plus turns each lambda into a plain function pointer. The four lambdas have
    // different types, and without it they could not share one initializer list.
    for (auto mutate : {+[](TVK_SamplerDesc& d) { d.mag_filter = 2; }, +[](TVK_SamplerDesc& d) { d.address_w = 4; },
                        +[](TVK_SamplerDesc& d) { d.compare = 8; }, +[](TVK_SamplerDesc& d) { d.struct_size = 40; }}) {
        // A fresh copy of the descriptor accepted just before, so each case has exactly one bad
        // field and the changes do not add up.
        TVK_SamplerDesc bad = desc;
        mutate(bad);
        EXPECT_EQ(Host->Api.create_sampler(Host->Token, &bad, &handle), BAD_ARG);
    }
}

TEST_F(create, ShaderCompileAndItsErrorText)
{
    const std::string good = "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }";
    const std::string bad = "#version 450 core\nvoid main() { this is not glsl }";
    TVK_ShaderDesc desc{};
    desc.struct_size = 44; // the entry point fields are not needed
    desc.stage = TVK_SHADER_VERTEX;
    desc.language = TVK_SHADER_LANGUAGE_GLSL;
    // The descriptor only points at the text, so both strings have to outlive the calls that use
    // it.
    desc.code = good.data();
    desc.code_size = good.size();
    TVK_ShaderHandle handle = 0;
    EXPECT_EQ(Host->Api.create_shader(Host->Token, &desc, &handle, nullptr, 0, nullptr), OK);

    desc.code = bad.data();
    desc.code_size = bad.size();
    char full[512];
    std::uint64_t length = 0;
    EXPECT_EQ(Host->Api.create_shader(Host->Token, &desc, &handle, full, sizeof full, &length),
              TVK_RESULT_ERROR_SHADER_COMPILE);
    // The reported length includes the terminating zero, so more than 1 means there is real text,
    // and the last byte counted is the zero.
    EXPECT_GT(length, 1u);
    EXPECT_LE(length, sizeof full);
    EXPECT_EQ(full[length - 1], '\0');
    EXPECT_NE(std::string(full).find("error"), std::string::npos) << full;

    // A buffer of one byte has room for the terminator alone, which gives length 1 and an empty
    // text.
    char one = 'x';
    EXPECT_EQ(Host->Api.create_shader(Host->Token, &desc, &handle, &one, 1, &length), TVK_RESULT_ERROR_SHADER_COMPILE);
    EXPECT_EQ(one, '\0');
    EXPECT_EQ(length, 1u);
    // A mark, so the check can tell a length left alone from one that was written.
    length = 77;
    EXPECT_EQ(Host->Api.create_shader(Host->Token, &desc, &handle, nullptr, 100, &length),
              TVK_RESULT_ERROR_SHADER_COMPILE);
    EXPECT_EQ(length, 77u) << "no buffer: the length is left alone";
    // Only the first, valid shader was recorded; the failed compiles left nothing.
    EXPECT_EQ(Host->Device->shaders_.size(), 1u);

    struct Row { TVK_ShaderStage stage; TVK_ShaderLanguage language; TVK_Result expected; };
    // The stage must be exactly one known flag: two together, none, or 64 are refused. desc still
    // holds the source that does not compile, yet no row reports a compile error, so these checks
    // come before compilation.
    for (const Row& r : {Row{TVK_SHADER_VERTEX, 2, TVK_RESULT_ERROR_UNSUPPORTED},
                         Row{TVK_SHADER_VERTEX | TVK_SHADER_FRAGMENT, 1, BAD_ARG}, Row{0, 1, BAD_ARG},
                         Row{64, 1, BAD_ARG}}) {
        desc.stage = r.stage;
        desc.language = r.language;
        EXPECT_EQ(Host->Api.create_shader(Host->Token, &desc, &handle, nullptr, 0, nullptr), r.expected);
    }
    desc.stage = TVK_SHADER_VERTEX;
    desc.language = TVK_SHADER_LANGUAGE_GLSL;
    // The code pointer is still set; a length of 0 is enough for the refusal.
    desc.code_size = 0;
    EXPECT_EQ(Host->Api.create_shader(Host->Token, &desc, &handle, nullptr, 0, nullptr), BAD_ARG);
}

TEST_F(create, BindGroupLayoutsAndGroups)
{
    // One binding of each type, numbered 0 to 3. The layout accepts the storage buffer, although a
    // group that fills it is refused further down.
    const TVK_BindGroupLayoutEntry entries[] = {
        {0, TVK_BINDING_UNIFORM_BUFFER, TVK_SHADER_VERTEX, 0, 0},
        {1, TVK_BINDING_SAMPLED_TEXTURE, TVK_SHADER_FRAGMENT, 0, 0},
        {2, TVK_BINDING_SAMPLER, TVK_SHADER_FRAGMENT, 0, 0},
        {3, TVK_BINDING_STORAGE_BUFFER, TVK_SHADER_FRAGMENT, 0, 0},
    };
    TVK_BindGroupLayoutDesc layout_desc{sizeof(TVK_BindGroupLayoutDesc), 0, entries, 4, 0};
    TVK_BindGroupLayoutHandle layout = 0;
    ASSERT_EQ(Host->Api.create_bind_group_layout(Host->Token, &layout_desc, &layout), OK);

    // Both entries claim binding 0 with different types.
    const TVK_BindGroupLayoutEntry twice[] = {{0, 0, 0, 0, 0}, {0, 2, 0, 0, 0}};
    TVK_BindGroupLayoutHandle refused = 0;
    TVK_BindGroupLayoutDesc dup{sizeof(TVK_BindGroupLayoutDesc), 0, twice, 2, 0};
    EXPECT_EQ(Host->Api.create_bind_group_layout(Host->Token, &dup, &refused), BAD_ARG);
    // The entry pointer is valid and only the count is 0, so an empty layout is refused, whereas
    // an empty group is allowed below.
    TVK_BindGroupLayoutDesc empty{sizeof(TVK_BindGroupLayoutDesc), 0, entries, 0, 0};
    EXPECT_EQ(Host->Api.create_bind_group_layout(Host->Token, &empty, &refused), BAD_ARG);
    const TVK_BindGroupLayoutEntry bad_type[] = {{0, 5, 0, 0, 0}};
    TVK_BindGroupLayoutDesc typed{sizeof(TVK_BindGroupLayoutDesc), 0, bad_type, 1, 0};
    EXPECT_EQ(Host->Api.create_bind_group_layout(Host->Token, &typed, &refused), BAD_ARG);

    // 256 bytes is the bound that the offset and size cases below are measured against.
    const TVK_BufferHandle buffer = MakeBuffer(*Host, 256, TVK_BUFFER_UNIFORM);
    const TVK_TextureViewHandle view = MakeView(*Host, MakeTexture(*Host));
    const TVK_SamplerHandle sampler = MakeSampler(*Host);
    // A second host, so that there is a live handle belonging to another owner.
    PluginHost other(2);
    const TVK_SamplerHandle foreign_sampler = MakeSampler(other);

    // Leaving out the second argument selects the layout made above. The list is copied into a
    // vector so that the entries stay in place until the call returns.
    auto group = [&](std::initializer_list<TVK_BindGroupEntry> list, TVK_BindGroupLayoutHandle use = 0) {
        std::vector<TVK_BindGroupEntry> items(list);
        TVK_BindGroupDesc desc{sizeof(TVK_BindGroupDesc), 0, use ? use : layout, items.data(),
                               std::uint32_t(items.size()), 0};
        TVK_BindGroupHandle handle = 0;
        return Host->Api.create_bind_group(Host->Token, &desc, &handle);
    };
    // Builds an entry for binding 0, the uniform buffer, leaving the view and the sampler null.
    auto ubo = [](TVK_BufferHandle b, std::uint64_t offset, std::uint64_t size) {
        return TVK_BindGroupEntry{0, 0, b, offset, size, 0, 0};
    };
    EXPECT_EQ(group({}), OK) << "an empty group";
    EXPECT_EQ(group({ubo(buffer, 0, 256), {1, 0, 0, 0, 0, view, sampler}, {2, 0, 0, 0, 0, 0, sampler}}), OK);
    EXPECT_EQ(group({ubo(buffer, 256, 0)}), OK) << "offset at the end with size 0";
    EXPECT_EQ(group({ubo(buffer, 257, 0)}), BAD_ARG);
    // 128 + 129 = 257, one byte past the end.
    EXPECT_EQ(group({ubo(buffer, 128, 129)}), BAD_ARG);
    // 1 plus the largest 64-bit value wraps to 0, which a plain sum would accept.
    EXPECT_EQ(group({ubo(buffer, 1, ~0ull)}), BAD_ARG) << "no wrap in the range check";
    EXPECT_EQ(group({ubo(0, 0, 0)}), BAD_ARG);
    EXPECT_EQ(group({ubo(view, 0, 0)}), BAD_HANDLE) << "a view where a buffer belongs";
    // The sampler exists but belongs to the other host, which has its own error code, distinct
    // from the one for an invalid handle.
    EXPECT_EQ(group({{1, 0, 0, 0, 0, view, foreign_sampler}}), TVK_RESULT_ERROR_WRONG_OWNER);
    EXPECT_EQ(group({{2, 0, 0, 0, 0, 0, 0}}), BAD_ARG);
    EXPECT_EQ(group({{3, 0, buffer, 0, 0, 0, 0}}), TVK_RESULT_ERROR_UNSUPPORTED) << "storage buffers";
    EXPECT_EQ(group({{9, 0, buffer, 0, 0, 0, 0}}), BAD_ARG) << "no such binding in the layout";
    EXPECT_EQ(group({ubo(buffer, 0, 0), ubo(buffer, 0, 0)}), BAD_ARG) << "binding named twice";
    EXPECT_EQ(group({}, buffer), BAD_HANDLE) << "a buffer as the layout";

    TVK_BindGroupDesc null_entries{sizeof(TVK_BindGroupDesc), 0, layout, nullptr, 1, 0};
    TVK_BindGroupHandle handle = 0;
    EXPECT_EQ(Host->Api.create_bind_group(Host->Token, &null_entries, &handle), BAD_ARG);
    // The three groups that were accepted: the empty one, the full one, and the one with its
    // offset at the end.
    EXPECT_EQ(Host->Device->bind_groups_.size(), 3u);
}

TEST_F(create, RenderTargets)
{
    GLuint host_fbo = 0;
    glGenFramebuffers(1, &host_fbo);
    // Draw and read get different framebuffers. Binding GL_FRAMEBUFFER sets both at once, so
    // restoring a single saved name would lose one of them.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host_fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GL.Framebuffer());

    TVK_RenderTargetDesc both{sizeof(TVK_RenderTargetDesc), 32, 16, TVK_TEXTURE_FORMAT_RGBA8_UNORM,
                              TVK_TEXTURE_FORMAT_D32_FLOAT, 0};
    TVK_RenderTargetHandle target = 0;
    ASSERT_EQ(Host->Api.create_render_target(Host->Token, &both, &target), OK);
    EXPECT_EQ(GLuint(Int(GL_DRAW_FRAMEBUFFER_BINDING)), host_fbo);
    EXPECT_EQ(GLuint(Int(GL_READ_FRAMEBUFFER_BINDING)), GL.Framebuffer()) << "read binding kept apart";
    TVK_TextureHandle colour = 0;
    TVK_TextureViewHandle depth_view = 0;
    EXPECT_EQ(Host->Api.render_target_get_texture(Host->Token, target, &colour), OK);
    EXPECT_EQ(Host->Api.render_target_get_depth_view(Host->Token, target, &depth_view), OK);
    // This getter returns the handle itself, with 0 for none, while its two neighbours return a
    // result code and write through a pointer.
    EXPECT_NE(Host->Api.render_target_get_view(Host->Token, target), 0u);
    EXPECT_EQ(Host->Device->GetTexture(colour)->width, 32u);

    TVK_RenderTargetDesc depth_only{sizeof(TVK_RenderTargetDesc), 8, 8, TVK_TEXTURE_FORMAT_UNDEFINED,
                                    TVK_TEXTURE_FORMAT_D24_UNORM_S8_UINT, 1};
    TVK_RenderTargetHandle depth_target = 0;
    ASSERT_EQ(Host->Api.create_render_target(Host->Token, &depth_only, &depth_target), OK);
    // Without colour the texture getter reports an invalid state and the view getter gives 0. A
    // missing depth view, tested below on the colour-only target, is reported as a bad argument
    // instead.
    EXPECT_EQ(Host->Api.render_target_get_texture(Host->Token, depth_target, &colour), TVK_RESULT_ERROR_INVALID_STATE);
    EXPECT_EQ(Host->Api.render_target_get_view(Host->Token, depth_target), 0u);
    // Same lower half, different upper half: the handle no longer matches the target.
    EXPECT_EQ(Host->Api.render_target_get_depth_view(Host->Token, target + (1ull << 32), &depth_view), BAD_HANDLE);

    TVK_RenderTargetDesc colour_only = both;
    colour_only.depth_format = TVK_TEXTURE_FORMAT_UNDEFINED;
    TVK_RenderTargetHandle colour_target = 0;
    ASSERT_EQ(Host->Api.create_render_target(Host->Token, &colour_only, &colour_target), OK);
    EXPECT_EQ(Host->Api.render_target_get_depth_view(Host->Token, colour_target, &depth_view), BAD_ARG);

    struct Row { const char* what; TVK_RenderTargetDesc desc; };
    // Each row has a single fault, so each refusal can be traced to one check. As in the helpers,
    // the output handle must keep its mark.
    const Row refused[] = {
        {"no formats", {sizeof(TVK_RenderTargetDesc), 8, 8, 0, 0, 1}},
        {"width 0", {sizeof(TVK_RenderTargetDesc), 0, 8, 3, 0, 1}},
        {"format 18", {sizeof(TVK_RenderTargetDesc), 8, 8, 18, 0, 1}},
        {"samples 6", {sizeof(TVK_RenderTargetDesc), 8, 8, 3, 0, 6}},
        {"short", {20, 8, 8, 3, 0, 1}},
    };
    for (const Row& r : refused) {
        TVK_RenderTargetHandle handle = 0xDEAD;
        EXPECT_EQ(Host->Api.create_render_target(Host->Token, &r.desc, &handle), BAD_ARG) << r.what;
        EXPECT_EQ(handle, 0xDEADu);
    }
}

TEST_F(create, IncompleteRenderTargetLeavesNothingAndPrintsOneLine)
{
    const std::size_t textures = Host->Device->textures_.size();
    // A depth format is a valid format, so the argument checks let it through; used as a colour
    // attachment it leaves the framebuffer incomplete, which only shows after GL objects have been
    // made.
    TVK_RenderTargetDesc depth_as_colour{sizeof(TVK_RenderTargetDesc), 8, 8, TVK_TEXTURE_FORMAT_D32_FLOAT,
                                         TVK_TEXTURE_FORMAT_UNDEFINED, 1};
    TVK_RenderTargetHandle handle = 0xDEAD;
    // Capture starts right before the call and ends right after it, so the text holds only what
    // this creation printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Host->Api.create_render_target(Host->Token, &depth_as_colour, &handle),
              TVK_RESULT_ERROR_INTERNAL_ERROR);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(handle, 0xDEADu);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(err.rfind("RenderBackend: FBO incomplete (0x", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // The texture made for the attachment has been removed again, and the draw binding is put back
    // even on this failing path.
    EXPECT_EQ(Host->Device->textures_.size(), textures);
    EXPECT_TRUE(Host->Device->texture_views_.empty());
    EXPECT_TRUE(Host->Device->render_targets_.empty());
    EXPECT_EQ(GLuint(Int(GL_DRAW_FRAMEBUFFER_BINDING)), GL.Framebuffer());
}

TEST_F(create, QuerySets)
{
    TVK_QuerySetHandle handle = 0;
    EXPECT_EQ(Host->Api.create_query_set(Host->Token, TVK_QUERY_TIMESTAMP, 4, &handle), OK);
    // One GL query name for each query asked for.
    EXPECT_EQ(Host->Device->GetQuerySet(handle)->glQueries.size(), 4u);
    EXPECT_EQ(Host->Api.create_query_set(Host->Token, TVK_QUERY_OCCLUSION, 1, &handle), OK);
    EXPECT_EQ(Host->Api.create_query_set(Host->Token, TVK_QUERY_PIPELINE_STATISTICS, 1, &handle),
              TVK_RESULT_ERROR_UNSUPPORTED);
    // The type is unsupported as well, but the answer is the bad handle: the token is checked
    // before the type.
    EXPECT_EQ(Host->Api.create_query_set(Host->Token + (1ull << 32), TVK_QUERY_PIPELINE_STATISTICS, 1, &handle),
              BAD_HANDLE);
    EXPECT_EQ(Host->Api.create_query_set(Host->Token, TVK_QUERY_TIMESTAMP, 0, &handle), BAD_ARG);
    EXPECT_EQ(Host->Api.create_query_set(Host->Token, 9, 1, &handle), BAD_ARG);
    // At four bytes a name this count would need about 16 GiB, so the call has to fail cleanly
    // with a result code.
    EXPECT_EQ(Host->Api.create_query_set(Host->Token, TVK_QUERY_TIMESTAMP, 0xFFFFFFFF, &handle),
              TVK_RESULT_ERROR_OUT_OF_MEMORY)
        << "a count whose names could never be held";
    // One timestamp set and one occlusion set; the refused calls recorded nothing.
    EXPECT_EQ(Host->Device->query_sets_.size(), 2u);
}

TEST_F(create, ForeignAndDestroyedHandles)
{
    PluginHost other(2);
    const TVK_TextureHandle foreign = MakeTexture(other);
    TVK_TextureViewHandle view = 0;
    // The texture is alive on the other host, so the answer names the wrong owner. A destroyed
    // handle and the null handle below are plain invalid handles.
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, foreign, 0, 1, 0, 1, &view), TVK_RESULT_ERROR_WRONG_OWNER);
    const TVK_TextureHandle gone = MakeTexture(*Host);
    Host->Api.destroy_texture(Host->Token, gone);
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, gone, 0, 1, 0, 1, &view), BAD_HANDLE);
    EXPECT_EQ(Host->Api.create_texture_view(Host->Token, 0, 0, 1, 0, 1, &view), BAD_HANDLE);
}

} // namespace
