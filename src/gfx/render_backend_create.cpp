// Creation entries of the render interface and the render-target getters. Checks run in a
// fixed order, the first failure decides the result, and a failing entry leaves no record,
// handle or GL name behind. Every GL binding an entry touches is saved and put back.
//
// Sections, in order: [Buffers], [Textures], [Samplers and shaders],
// [Bind group layouts and bind groups], [Render targets], [Query sets]
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "gfx/render_api_entries.h"
#include "gfx/render_backend.h"
#include "gfx/render_backend_tables.h"

namespace tarvik::render {
namespace {

constexpr std::uint64_t kMaxBufferSize = 4294967296ull; // 2^32, inclusive
// A first bound that needs no GL context. Api_CreateTexture then applies the context's own
// GL_MAX_TEXTURE_SIZE, which may be lower.
constexpr std::uint32_t kMaxTextureSide = 65536;
// Query names are generated up front; a larger set could not be held in memory anyway.
constexpr std::uint32_t kMaxQueryCount = 1u << 20;

// glGetError hands back one recorded error per call, so it is read until none is left. Without
// this, an error from an earlier call would be blamed on the storage call tested next. Errors the
// host had not read yet are dropped as well.
void DrainGLErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Expects a real error code: GL_NO_ERROR would also come out as an internal error, so callers test
// for it first.
TVK_Result ResultOfGLError(GLenum error)
{
    return error == GL_OUT_OF_MEMORY ? TVK_RESULT_ERROR_OUT_OF_MEMORY : TVK_RESULT_ERROR_INTERNAL_ERROR;
}

// 0 and 1 both mean one sample; anything else must be a power of two.
bool NormaliseSampleCount(std::uint32_t& samples)
{
    if (samples <= 1) {
        samples = 1;
        return true;
    }
    // For example 4 passes and 6 fails. On failure the value is left as it was given.
    return std::has_single_bit(samples);
}

} // namespace

// ----
// [Buffers]
// ----

GLenum BufferBindingQuery(GLenum target)
{
    // Must know each target that BufferUsageToTarget can return. A target added there but not here
    // would fall to the default, and Api_CreateBuffer would then save the array buffer binding and
    // restore it to the wrong target.
    switch (target) {
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER:
        return GL_UNIFORM_BUFFER_BINDING;
    case GL_SHADER_STORAGE_BUFFER:
        return GL_SHADER_STORAGE_BUFFER_BINDING;
    case GL_DRAW_INDIRECT_BUFFER:
        return GL_DRAW_INDIRECT_BUFFER_BINDING;
    default:
        return GL_ARRAY_BUFFER_BINDING;
    }
}

// Picks one target for a buffer that may have several usage flags; the first match in this order
// wins. Index plus storage gives GL_ELEMENT_ARRAY_BUFFER, for instance. With none of the four
// flags the result is GL_ARRAY_BUFFER. The target serves to allocate the storage: GL lets the same
// buffer be bound elsewhere later.
GLenum BufferUsageToTarget(std::uint32_t usage)
{
    if (usage & TVK_BUFFER_INDEX)
        return GL_ELEMENT_ARRAY_BUFFER;
    if (usage & TVK_BUFFER_UNIFORM)
        return GL_UNIFORM_BUFFER;
    if (usage & TVK_BUFFER_STORAGE)
        return GL_SHADER_STORAGE_BUFFER;
    if (usage & TVK_BUFFER_INDIRECT)
        return GL_DRAW_INDIRECT_BUFFER;
    return GL_ARRAY_BUFFER;
}

namespace {

TVK_Result Api_CreateBuffer(TVK_DeviceHandle device, const TVK_BufferDesc* desc, TVK_BufferHandle* out_handle)
{
    // struct_size is compared before size is read, since the conditions run left to right and stop
    // at the first that holds. A size of exactly 2^32 passes, one byte more fails, and zero is
    // refused.
    if (!desc || !out_handle || desc->struct_size < 24 || desc->size < 1 || desc->size > kMaxBufferSize)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;

    auto record = std::make_unique<BufferResource>();
    record->size = desc->size;
    record->usage = desc->usage;
    record->memory_flags = desc->memory_flags;
    glGenBuffers(1, &record->glBuffer);
    if (!record->glBuffer)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;

    const GLenum target = BufferUsageToTarget(desc->usage);
    // The previous binding is read for the very target about to be used. For index buffers this
    // matters beyond the call: that binding is part of the bound vertex array object, so leaving
    // the new buffer there would change the host's vertex array.
    const GLint previous = GetGLInt(BufferBindingQuery(target));
    DrainGLErrors();
    glBindBuffer(target, record->glBuffer);
    glBufferData(target, GLsizeiptr(desc->size), nullptr,
                 (desc->memory_flags & TVK_MEMORY_HOST_VISIBLE) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // A buffer without storage must not be handed out as a success.
    const GLenum error = glGetError();
    // The error was read before this restore, so it can only come from the bind or the allocation.
    glBindBuffer(target, GLuint(previous));
    if (error != GL_NO_ERROR) {
        // The record is not in the device's table yet, so nothing else would release the name; it
        // is deleted here by hand.
        glDeleteBuffers(1, &record->glBuffer);
        return ResultOfGLError(error);
    }
    return Register(*dev, HDL_BUFFER, dev->buffers_, std::move(record), out_handle);
}

// ----
// [Textures]
// ----

TVK_Result Api_CreateTexture(TVK_DeviceHandle device, const TVK_TextureDesc* desc, TVK_TextureHandle* out_handle)
{
    if (!desc || !out_handle || desc->struct_size < 32 || desc->width == 0 || desc->height == 0 ||
        desc->mip_levels == 0 || desc->format > TVK_TEXTURE_FORMAT_R32_UINT || desc->width > kMaxTextureSide ||
        desc->height > kMaxTextureSide)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    // A local copy is normalised because desc is const. The record later stores this value, so a
    // request for 0 samples is kept as 1.
    std::uint32_t samples = desc->sample_count;
    if (!NormaliseSampleCount(samples))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;

    // Storage calls that OpenGL would refuse leave a texture without storage: refuse them here.
    const std::uint32_t longest = desc->width > desc->height ? desc->width : desc->height;
    // A full chain halves the longest side down to 1. For 300x200 the longest side is 300,
    // bit_width gives 9, and the levels are 300, 150, 75, 37, 18, 9, 4, 2 and 1. A request for 10
    // levels is refused. The limit is skipped for multisampled textures, whose storage call takes
    // no level count.
    const std::uint32_t max_levels = std::uint32_t(std::bit_width(longest)); // floor(log2) + 1
    const GLint max_side = GetGLInt(GL_MAX_TEXTURE_SIZE);
    if ((samples == 1 && desc->mip_levels > max_levels) || desc->width > std::uint32_t(max_side) ||
        desc->height > std::uint32_t(max_side) || (samples > 1 && samples > std::uint32_t(GetGLInt(GL_MAX_SAMPLES))))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    auto record = std::make_unique<TextureResource>();
    record->width = desc->width;
    record->height = desc->height;
    record->depth_or_layers = desc->depth_or_layers;
    record->mip_levels = desc->mip_levels;
    record->sample_count = samples;
    record->format = desc->format;
    record->usage = desc->usage;
    record->internal_format = ToGLInternalFormat(desc->format);
    glGenTextures(1, &record->glTexture);
    if (!record->glTexture)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;

    GLenum target, binding;
    // Multisampling is decided first, so a texture with more than one sample becomes
    // GL_TEXTURE_2D_MULTISAMPLE whatever its layer count. Otherwise 0 or 1 layers gives a plain 2D
    // texture and 2 or more an array. The binding query must match the target, as GL keeps a
    // separate binding for each.
    if (samples > 1) {
        target = GL_TEXTURE_2D_MULTISAMPLE;
        binding = GL_TEXTURE_BINDING_2D_MULTISAMPLE;
    } else if (desc->depth_or_layers < 2) {
        target = GL_TEXTURE_2D;
        binding = GL_TEXTURE_BINDING_2D;
    } else {
        target = GL_TEXTURE_2D_ARRAY;
        binding = GL_TEXTURE_BINDING_2D_ARRAY;
    }
    const GLint previous_unit = GetGLInt(GL_ACTIVE_TEXTURE);
    const GLint previous_texture = GetGLInt(binding);

    DrainGLErrors();
    glBindTexture(target, record->glTexture);
    // The glTexStorage calls give immutable storage, which glTextureView demands of the parent in
    // Api_CreateTextureView. GL_TRUE asks for fixed sample locations; a framebuffer is complete
    // only if its attachments agree on that, so colour and depth parts made through this entry can
    // be combined.
    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        glTexStorage2DMultisample(target, GLsizei(samples), record->internal_format, GLsizei(desc->width),
                                  GLsizei(desc->height), GL_TRUE);
    } else {
        if (target == GL_TEXTURE_2D)
            glTexStorage2D(target, GLsizei(desc->mip_levels), record->internal_format, GLsizei(desc->width),
                           GLsizei(desc->height));
        else
            glTexStorage3D(target, GLsizei(desc->mip_levels), record->internal_format, GLsizei(desc->width),
                           GLsizei(desc->height), GLsizei(desc->depth_or_layers));
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // mip_levels was checked to be at least 1, so the subtraction cannot wrap. A texture with
        // 4 levels gets a maximum level of 3. Multisample targets do not take this parameter's
        // sampling state, so they stay out of this branch.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(desc->mip_levels - 1));
    }
    const GLenum error = glGetError();
    glBindTexture(target, GLuint(previous_texture));
    glActiveTexture(GLenum(previous_unit));
    // Bindings are back in place before the result is decided, so the success and failure paths
    // leave the same host state.
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &record->glTexture);
        return ResultOfGLError(error);
    }
    record->target = target;
    return Register(*dev, HDL_TEXTURE, dev->textures_, std::move(record), out_handle);
}

// Makes a second GL texture name that shares the parent's storage, limited to a range of levels
// and layers. The view has the parent's target and internal format, so it cannot turn an array
// layer into a plain 2D texture or reinterpret the format.
TVK_Result Api_CreateTextureView(TVK_DeviceHandle device, TVK_TextureHandle texture, std::uint32_t base_mip,
                                 std::uint32_t mip_count, std::uint32_t base_layer, std::uint32_t layer_count,
                                 TVK_TextureViewHandle* out_handle)
{
    if (!out_handle || mip_count == 0 || layer_count == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result owned = CheckOwned(texture, HDL_TEXTURE, dev); owned != TVK_RESULT_OK)
        return owned;
    const TextureResource* parent = dev->GetTexture(texture);
    if (!parent)
        return TVK_RESULT_ERROR_INVALID_HANDLE;

    // A layer count of 0 is treated as one layer, matching the 2D texture Api_CreateTexture makes
    // for it. The sums are done in 64 bits: base_mip 1 with mip_count 0xFFFFFFFF would wrap to 0
    // in 32 bits and pass. With 4 levels, base 2 and count 2 fits, while count 3 reaches 5 and is
    // refused.
    const std::uint64_t layers = parent->depth_or_layers ? parent->depth_or_layers : 1;
    if (base_mip >= parent->mip_levels || std::uint64_t(base_mip) + mip_count > parent->mip_levels ||
        base_layer >= layers || std::uint64_t(base_layer) + layer_count > layers)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    auto record = std::make_unique<TextureViewResource>();
    record->target = parent->target;
    record->base_mip = base_mip;
    record->mip_count = mip_count;
    record->base_layer = base_layer;
    record->layer_count = layer_count;
    record->parent_texture = texture;
    // glTextureView needs a name that was generated but never bound, since the first bind would
    // fix its target. That is why the new name goes straight to the call and no binding has to be
    // saved.
    glGenTextures(1, &record->glTexture);
    if (!record->glTexture)
        return TVK_RESULT_ERROR_INTERNAL_ERROR;
    if (!parent->glTexture) {
        glDeleteTextures(1, &record->glTexture);
        return TVK_RESULT_ERROR_INTERNAL_ERROR;
    }
    DrainGLErrors();
    glTextureView(record->glTexture, parent->target, parent->glTexture, parent->internal_format, base_mip, mip_count,
                  base_layer, layer_count);
    // The handle, range and parent name have passed by now, so a refusal by GL is reported as an
    // invalid argument. The unused name is deleted first.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &record->glTexture);
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    }
    return Register(*dev, HDL_TEXTURE_VIEW, dev->texture_views_, std::move(record), out_handle);
}

// ----
// [Samplers and shaders]
// ----

TVK_Result Api_CreateSampler(TVK_DeviceHandle device, const TVK_SamplerDesc* desc, TVK_SamplerHandle* out_handle)
{
    if (!desc || !out_handle || desc->struct_size < 44 || desc->mag_filter > 1 || desc->min_filter > 1 ||
        desc->mipmap_filter > 1 || desc->address_u > 3 || desc->address_v > 3 || desc->address_w > 3 ||
        desc->compare > TVK_COMPARE_ALWAYS)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;

    auto record = std::make_unique<SamplerResource>();
    glGenSamplers(1, &record->glSampler);
    const GLuint s = record->glSampler;
    if (!s)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;
    // Sampler parameters are set by name, not through a binding, so there is no host state to save
    // here.
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GLint(ToGLFilter(desc->mag_filter)));
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(ToGLMinFilter(desc->min_filter, desc->mipmap_filter)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(ToGLAddressMode(desc->address_u)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(ToGLAddressMode(desc->address_v)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(ToGLAddressMode(desc->address_w)));
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, desc->lod_min_clamp);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, desc->lod_max_clamp);
    // The request is capped at what the context offers: asking for 16 with a limit of 8 sets 8.
    // limit starts at 1, so if the query writes nothing the parameter is never set. Requests of 1
    // or less keep GL's default.
    if (desc->max_anisotropy > 1.0f) {
        GLfloat limit = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &limit);
        const GLfloat anisotropy = desc->max_anisotropy < limit ? desc->max_anisotropy : limit;
        if (anisotropy > 1.0f)
            glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    }
    // With the never and always functions the compare mode stays at GL's default of none, so a
    // shader reads plain depth values through this sampler. The other functions switch reference
    // comparison on.
    if (desc->compare != TVK_COMPARE_NEVER && desc->compare != TVK_COMPARE_ALWAYS) {
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, GLint(ToGLCompare(desc->compare)));
    }
    return Register(*dev, HDL_SAMPLER, dev->samplers_, std::move(record), out_handle);
}

// 0 is not a GL shader type, so it serves as the mark for an unknown stage. Api_CreateShader turns
// it into an invalid argument before any GL object exists.
GLenum ToGLShaderStage(TVK_ShaderStage stage)
{
    switch (stage) {
    case TVK_SHADER_VERTEX:
        return GL_VERTEX_SHADER;
    case TVK_SHADER_FRAGMENT:
        return GL_FRAGMENT_SHADER;
    case TVK_SHADER_GEOMETRY:
        return GL_GEOMETRY_SHADER;
    case TVK_SHADER_TESS_CONTROL:
        return GL_TESS_CONTROL_SHADER;
    case TVK_SHADER_TESS_EVALUATION:
        return GL_TESS_EVALUATION_SHADER;
    case TVK_SHADER_COMPUTE:
        return GL_COMPUTE_SHADER;
    default:
        return 0;
    }
}

TVK_Result Api_CreateShader(TVK_DeviceHandle device, const TVK_ShaderDesc* desc, TVK_ShaderHandle* out_handle,
                            char* error_buffer, std::uint64_t error_buffer_size, std::uint64_t* out_error_length)
{
    if (!desc || !out_handle || desc->struct_size < 44 || !desc->code || desc->code_size == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (desc->language != TVK_SHADER_LANGUAGE_GLSL)
        return TVK_RESULT_ERROR_UNSUPPORTED;
    const GLenum type = ToGLShaderStage(desc->stage);
    if (!type)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    // GL takes the source length as a GLint.
    if (desc->code_size > std::uint64_t(INT32_MAX))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;

    const GLuint shader = glCreateShader(type);
    if (!shader)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;
    const GLchar* source = desc->code;
    // The explicit length means the source need not end in a NUL. The earlier check against
    // INT32_MAX keeps this cast from producing a negative length, which GL would take as a
    // NUL-terminated string.
    const GLint length = GLint(desc->code_size);
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // From here the record carries the shader name, so this path returns without glDeleteShader.
    // The error buffer and length are written only after a failed compile.
    if (compiled) {
        auto record = std::make_unique<ShaderResource>();
        record->glShader = shader;
        record->stage = desc->stage;
        return Register(*dev, HDL_SHADER, dev->shaders_, std::move(record), out_handle);
    }

    std::string log;
    GLint log_length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length > 0) {
        log.resize(std::size_t(log_length));
        glGetShaderInfoLog(shader, log_length, nullptr, log.data());
    }
    if (error_buffer && error_buffer_size != 0) {
        // One byte is kept for the terminator, and error_buffer_size is known to be non-zero, so
        // the subtraction cannot wrap. With a buffer of 8 and a longer log, n is 7: seven
        // characters are copied, the NUL goes to index 7, and the reported length is 8, terminator
        // included.
        const std::uint64_t n = log.size() < error_buffer_size - 1 ? log.size() : error_buffer_size - 1;
        std::memcpy(error_buffer, log.data(), std::size_t(n));
        error_buffer[n] = '\0';
        if (out_error_length)
            *out_error_length = n + 1;
    }
    // The log belongs to the shader object, so it has to be read before this delete.
    glDeleteShader(shader);
    return TVK_RESULT_ERROR_SHADER_COMPILE;
}

// ----
// [Bind group layouts and bind groups]
// ----

TVK_Result Api_CreateBindGroupLayout(TVK_DeviceHandle device, const TVK_BindGroupLayoutDesc* desc,
                                     TVK_BindGroupLayoutHandle* out_handle)
{
    if (!desc || !out_handle || desc->struct_size < 20 || desc->entry_count == 0 || !desc->entries)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    // Each pair of entries is compared once, as j starts after i. Binding numbers must be unique
    // because CheckGroupEntry takes the first layout entry with a matching number and would never
    // reach a second.
    for (std::uint32_t i = 0; i < desc->entry_count; ++i) {
        if (desc->entries[i].type > TVK_BINDING_SAMPLER)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        for (std::uint32_t j = i + 1; j < desc->entry_count; ++j)
            if (desc->entries[j].binding == desc->entries[i].binding)
                return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    }
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    auto record = std::make_unique<BindGroupLayoutResource>();
    // The entries are copied, so the caller may free its array once the call returns.
    record->entries.assign(desc->entries, desc->entries + desc->entry_count);
    return Register(*dev, HDL_BIND_GROUP_LAYOUT, dev->bind_group_layouts_, std::move(record), out_handle);
}

// Owner check, then the record must be in this device's table.
template <typename Getter>
TVK_Result CheckRecord(RenderDevice& dev, std::uint64_t handle, HandleType kind, Getter getter)
{
    // getter is a pointer to one of the device's lookup members, which lets one helper serve every
    // kind of record. After an OK result, callers in this file dereference the same lookup without
    // another null test.
    if (TVK_Result owned = CheckOwned(handle, kind, &dev); owned != TVK_RESULT_OK)
        return owned;
    return (dev.*getter)(handle) ? TVK_RESULT_OK : TVK_RESULT_ERROR_INVALID_HANDLE;
}

// Checks one entry of a new bind group against its layout. Only later entries are searched for a
// duplicate binding, so the whole list is covered only when the caller runs this for each index,
// as Api_CreateBindGroup does. An entry whose binding is not in the layout is refused.
TVK_Result CheckGroupEntry(RenderDevice& dev, const BindGroupLayoutResource& layout, const TVK_BindGroupEntry* entries,
                           std::uint32_t count, std::uint32_t index)
{
    const TVK_BindGroupEntry& entry = entries[index];
    for (std::uint32_t later = index + 1; later < count; ++later)
        if (entries[later].binding == entry.binding)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    const TVK_BindGroupLayoutEntry* slot = nullptr;
    for (const TVK_BindGroupLayoutEntry& candidate : layout.entries)
        if (candidate.binding == entry.binding) {
            slot = &candidate;
            break;
        }
    if (!slot)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    switch (slot->type) {
    case TVK_BINDING_UNIFORM_BUFFER: {
        if (entry.buffer == 0)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        if (TVK_Result r = CheckRecord(dev, entry.buffer, HDL_BUFFER, &RenderDevice::GetBuffer); r != TVK_RESULT_OK)
            return r;
        const std::uint64_t size = dev.GetBuffer(entry.buffer)->size;
        // The offset is tested first, so size - buffer_offset cannot wrap, and no sum that could
        // overflow is formed. In a 256-byte buffer, offset 192 with size 64 fits exactly; size 65
        // is refused.
        if (entry.buffer_offset > size || entry.buffer_size > size - entry.buffer_offset)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        return TVK_RESULT_OK;
    }
    case TVK_BINDING_SAMPLED_TEXTURE: {
        if (entry.texture_view == 0)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        if (TVK_Result r = CheckRecord(dev, entry.texture_view, HDL_TEXTURE_VIEW, &RenderDevice::GetTextureView);
            r != TVK_RESULT_OK)
            return r;
        // A sampled texture may bring its own sampler in the same entry. Zero means none was
        // given, and any other handle has to pass the same checks as a separate sampler.
        if (entry.sampler != 0)
            return CheckRecord(dev, entry.sampler, HDL_SAMPLER, &RenderDevice::GetSampler);
        return TVK_RESULT_OK;
    }
    case TVK_BINDING_SAMPLER:
        if (entry.sampler == 0)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        return CheckRecord(dev, entry.sampler, HDL_SAMPLER, &RenderDevice::GetSampler);
    default: // storage buffers and storage textures
        return TVK_RESULT_ERROR_UNSUPPORTED;
    }
}

TVK_Result Api_CreateBindGroup(TVK_DeviceHandle device, const TVK_BindGroupDesc* desc, TVK_BindGroupHandle* out_handle)
{
    if (!desc || !out_handle || desc->struct_size < 28)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result r = CheckRecord(*dev, desc->layout, HDL_BIND_GROUP_LAYOUT, &RenderDevice::GetBindGroupLayout);
        r != TVK_RESULT_OK)
        return r;
    // Dereferenced without a test because CheckRecord has just found this record. The reference is
    // used only during this call, which does not change the layout table.
    const BindGroupLayoutResource& layout = *dev->GetBindGroupLayout(desc->layout);

    auto record = std::make_unique<BindGroupResource>();
    record->layout = desc->layout;
    if (desc->entry_count != 0) {
        if (!desc->entries)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        // All entries are checked before any is stored, and the first bad one decides the result.
        // Layout slots that no entry names are not reported, so a group may fill only part of its
        // layout or be empty.
        for (std::uint32_t i = 0; i < desc->entry_count; ++i)
            if (TVK_Result r = CheckGroupEntry(*dev, layout, desc->entries, desc->entry_count, i); r != TVK_RESULT_OK)
                return r;
        record->entries.assign(desc->entries, desc->entries + desc->entry_count);
    }
    return Register(*dev, HDL_BIND_GROUP, dev->bind_groups_, std::move(record), out_handle);
}

// ----
// [Render targets]
// ----

TVK_Result Api_CreateRenderTarget(TVK_DeviceHandle device, const TVK_RenderTargetDesc* desc,
                                  TVK_RenderTargetHandle* out_handle)
{
    if (!desc || !out_handle || desc->struct_size < 24 || desc->width == 0 || desc->height == 0 ||
        (desc->color_format == TVK_TEXTURE_FORMAT_UNDEFINED && desc->depth_format == TVK_TEXTURE_FORMAT_UNDEFINED) ||
        desc->color_format > TVK_TEXTURE_FORMAT_R32_UINT || desc->depth_format > TVK_TEXTURE_FORMAT_R32_UINT ||
        desc->width > kMaxTextureSide || desc->height > kMaxTextureSide)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    std::uint32_t samples = desc->sample_count;
    // Normalised here as well as in Api_CreateTexture, because attach_target below depends on it:
    // a raw 0 would select the multisample target while the texture itself became plain 2D.
    if (!NormaliseSampleCount(samples))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    auto record = std::make_unique<RenderTargetResource>();
    record->width = desc->width;
    record->height = desc->height;
    glGenFramebuffers(1, &record->glFbo);
    if (!record->glFbo)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;

    // Draw and read bindings are saved apart: binding GL_FRAMEBUFFER replaces both.
    const GLint previous_draw = GetGLInt(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLint previous_read = GetGLInt(GL_READ_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_FRAMEBUFFER, record->glFbo);
    const GLenum attach_target = samples == 1 ? GL_TEXTURE_2D : GL_TEXTURE_2D_MULTISAMPLE;

    // Releases what this call made so far and puts the bindings back.
    auto fail = [&](TVK_Result result) {
        // The bindings go back before the framebuffer is deleted, since deleting a bound
        // framebuffer makes GL fall back to binding 0. Views are destroyed before the textures
        // they were made from, and zero handles, meaning parts not made yet, are skipped. The
        // lambda reads record by reference, so it must not run once record has been moved into
        // Register.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous_draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous_read));
        for (TVK_TextureViewHandle view : {record->color_view, record->depth_view})
            if (view)
                DestroyTextureViewEntry(device, view);
        for (TVK_TextureHandle texture : {record->color_texture, record->depth_texture})
            if (texture)
                DestroyTextureEntry(device, texture);
        glDeleteFramebuffers(1, &record->glFbo);
        return result;
    };

    // Makes one attachment, a texture with its view, through the same entries callers use, so both
    // get handles of their own. texture refers to a field of the record: once it is written, fail
    // can find and release it even if a later step goes wrong.
    auto make_part = [&](TVK_TextureFormat format, TVK_TextureUsage usage, GLenum attachment,
                         TVK_TextureHandle& texture, TVK_TextureViewHandle& view) -> TVK_Result {
        TVK_TextureDesc texture_desc{};
        texture_desc.struct_size = sizeof(TVK_TextureDesc);
        texture_desc.width = desc->width;
        texture_desc.height = desc->height;
        texture_desc.depth_or_layers = 1;
        texture_desc.mip_levels = 1;
        texture_desc.sample_count = samples;
        texture_desc.format = format;
        texture_desc.usage = usage;
        if (TVK_Result r = Api_CreateTexture(device, &texture_desc, &texture); r != TVK_RESULT_OK)
            return r;
        // Works on the framebuffer bound above; Api_CreateTexture changes only texture bindings,
        // so that one is still current.
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, attach_target, dev->GetTexture(texture)->glTexture, 0);
        TVK_TextureViewHandle made = 0;
        // A view that cannot be made does not fail the target. The field stays 0, the texture
        // remains attached, and the view getters then have nothing to hand out.
        if (Api_CreateTextureView(device, texture, 0, 1, 0, 1, &made) == TVK_RESULT_OK)
            view = made;
        return TVK_RESULT_OK;
    };

    if (desc->color_format != TVK_TEXTURE_FORMAT_UNDEFINED) {
        if (TVK_Result r = make_part(desc->color_format, TVK_TEXTURE_RENDER_TARGET, GL_COLOR_ATTACHMENT0,
                                     record->color_texture, record->color_view);
            r != TVK_RESULT_OK)
            return fail(r);
    }
    if (desc->depth_format != TVK_TEXTURE_FORMAT_UNDEFINED) {
        // A format with stencil must use the combined attachment point; attached as depth alone,
        // its stencil part would not be available to the framebuffer.
        const GLenum attachment =
            IsDepthStencilFormat(desc->depth_format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        if (TVK_Result r = make_part(desc->depth_format, TVK_TEXTURE_DEPTH_STENCIL, attachment,
                                     record->depth_texture, record->depth_view);
            r != TVK_RESULT_OK)
            return fail(r);
    }

    // Completeness can be judged only after the last attachment is in place, and while the new
    // framebuffer is still bound.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "RenderBackend: FBO incomplete (0x%X)\n", status);
        return fail(TVK_RESULT_ERROR_INTERNAL_ERROR);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous_draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous_read));
    return Register(*dev, HDL_RENDER_TARGET, dev->render_targets_, std::move(record), out_handle);
}

TVK_TextureViewHandle Api_RenderTargetGetView(TVK_DeviceHandle device, TVK_RenderTargetHandle target)
{
    // There is no result code here: 0 stands for an unknown device, an unknown target, or a target
    // without a colour view, and the caller cannot tell which.
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return 0;
    const RenderTargetResource* record = dev->GetRenderTarget(target);
    return record ? record->color_view : 0;
}

TVK_Result Api_RenderTargetGetTexture(TVK_DeviceHandle device, TVK_RenderTargetHandle target,
                                      TVK_TextureHandle* out_texture)
{
    if (!out_texture)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result r = CheckRecord(*dev, target, HDL_RENDER_TARGET, &RenderDevice::GetRenderTarget); r != TVK_RESULT_OK)
        return r;
    const RenderTargetResource* record = dev->GetRenderTarget(target);
    // A target made with only a depth format has no colour texture. *out_texture is left untouched
    // on this and every other failure.
    if (!record->color_texture)
        return TVK_RESULT_ERROR_INVALID_STATE;
    *out_texture = record->color_texture;
    return TVK_RESULT_OK;
}

TVK_Result Api_RenderTargetGetDepthView(TVK_DeviceHandle device, TVK_RenderTargetHandle target,
                                        TVK_TextureViewHandle* out_view)
{
    if (!out_view)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result r = CheckRecord(*dev, target, HDL_RENDER_TARGET, &RenderDevice::GetRenderTarget); r != TVK_RESULT_OK)
        return r;
    const RenderTargetResource* record = dev->GetRenderTarget(target);
    // Reached when the target has no depth part or its depth view could not be made; *out_view is
    // then left as it was.
    if (!record->depth_view)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    *out_view = record->depth_view;
    return TVK_RESULT_OK;
}

// ----
// [Query sets]
// ----

TVK_Result Api_CreateQuerySet(TVK_DeviceHandle device, TVK_QueryType type, std::uint32_t count,
                              TVK_QuerySetHandle* out_handle)
{
    if (!out_handle || count == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    // Pipeline statistics are a known type that is not offered, so they get a result of their own,
    // apart from values that name no type at all.
    if (type == TVK_QUERY_PIPELINE_STATISTICS)
        return TVK_RESULT_ERROR_UNSUPPORTED;
    if (type != TVK_QUERY_TIMESTAMP && type != TVK_QUERY_OCCLUSION)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    // A count of exactly 1048576 is still accepted. The test comes before resize, so an oversized
    // request allocates nothing.
    if (count > kMaxQueryCount)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;

    auto record = std::make_unique<QuerySetResource>();
    record->type = type;
    record->count = count;
    record->glQueries.resize(count);
    glGenQueries(GLsizei(count), record->glQueries.data());
    // resize fills the list with zeros and 0 is never a valid query name, so a slot GL did not
    // fill shows up here. The record is not registered yet, so the names already generated are
    // released before returning.
    for (GLuint name : record->glQueries)
        if (name == 0) {
            DeleteGLObjects(*dev, *record);
            return TVK_RESULT_ERROR_OUT_OF_MEMORY;
        }
    return Register(*dev, HDL_QUERY_SET, dev->query_sets_, std::move(record), out_handle);
}

} // namespace

// Publishes the creation entries and the render-target getters, which have internal linkage,
// through the interface table. Only these fields are written; the rest of api is left for other
// code to fill.
void FillCreateEntries(TVK_RenderAPI_v1& api)
{
    api.create_buffer = Api_CreateBuffer;
    api.create_texture = Api_CreateTexture;
    api.create_texture_view = Api_CreateTextureView;
    api.create_sampler = Api_CreateSampler;
    api.create_shader = Api_CreateShader;
    api.create_bind_group_layout = Api_CreateBindGroupLayout;
    api.create_bind_group = Api_CreateBindGroup;
    api.create_render_target = Api_CreateRenderTarget;
    api.render_target_get_view = Api_RenderTargetGetView;
    api.render_target_get_depth_view = Api_RenderTargetGetDepthView;
    api.create_query_set = Api_CreateQuerySet;
    api.render_target_get_texture = Api_RenderTargetGetTexture;
}

} // namespace tarvik::render
