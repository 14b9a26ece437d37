// Moving data between plug-ins and GPU resources: buffer writes, reads and copies, texture
// uploads, mipmaps, the asynchronous texture readback and the query entries. Every binding and
// pack or unpack value a transfer changes is saved first and put back before it returns.
//
// The readback never stalls the frame: the copy goes into a stream-read pack buffer, a fence
// follows it, polls test the fence with a zero timeout and map the buffer only once it fired.
//
// Sections, in order: [Readback], [Queries]
#include <limits>

#include "gfx/render_api_entries.h"
#include "gfx/render_backend.h"
#include "gfx/render_backend_tables.h"

namespace tarvik::render {
namespace {

// (offset, size) fits a buffer of total bytes when it ends at or before the end.
bool RangeFits(std::uint64_t offset, std::uint64_t size, std::uint64_t total)
{
    return offset <= total && size <= total - offset;
}

// Device lookup, owner check and the record of one handle argument.
template <typename Record>
TVK_Result FindOwned(TVK_DeviceHandle device, std::uint64_t handle, HandleType kind,
                     Record* (RenderDevice::*get)(std::uint64_t), Record*& out)
{
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result owned = CheckOwned(handle, kind, dev); owned != TVK_RESULT_OK)
        return owned;
    out = (dev->*get)(handle);
    return out ? TVK_RESULT_OK : TVK_RESULT_ERROR_INVALID_HANDLE;
}

TVK_Result FindBuffer(TVK_DeviceHandle device, TVK_BufferHandle buffer, BufferResource*& out)
{
    return FindOwned(device, buffer, HDL_BUFFER, &RenderDevice::GetBuffer, out);
}

TVK_Result FindTexture(TVK_DeviceHandle device, TVK_TextureHandle texture, TextureResource*& out)
{
    return FindOwned(device, texture, HDL_TEXTURE, &RenderDevice::GetTexture, out);
}

// Reads or writes a buffer range through the target its usage selects.
TVK_Result TransferBuffer(TVK_DeviceHandle device, TVK_BufferHandle buffer, std::uint64_t offset,
                          const void* in, void* out, std::uint64_t size)
{
    BufferResource* record = nullptr;
    if (TVK_Result found = FindBuffer(device, buffer, record); found != TVK_RESULT_OK)
        return found;
    if ((!in && !out) || !RangeFits(offset, size, record->size))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    const GLenum target = BufferUsageToTarget(record->usage);
    const GLint previous = GetGLInt(BufferBindingQuery(target));
    glBindBuffer(target, record->glBuffer);
    if (in)
        glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), in);
    else
        glGetBufferSubData(target, GLintptr(offset), GLsizeiptr(size), out);
    glBindBuffer(target, GLuint(previous));
    return TVK_RESULT_OK;
}

TVK_Result Api_WriteBuffer(TVK_DeviceHandle device, TVK_BufferHandle buffer, std::uint64_t offset, const void* data,
                           std::uint64_t size)
{
    return TransferBuffer(device, buffer, offset, data, nullptr, size);
}

TVK_Result Api_ReadBuffer(TVK_DeviceHandle device, TVK_BufferHandle buffer, std::uint64_t offset, void* out_data,
                          std::uint64_t size)
{
    return TransferBuffer(device, buffer, offset, nullptr, out_data, size);
}

TVK_Result Api_CopyBuffer(TVK_DeviceHandle device, TVK_BufferHandle src, std::uint64_t src_offset,
                          TVK_BufferHandle dst, std::uint64_t dst_offset, std::uint64_t size)
{
    BufferResource* from = nullptr;
    BufferResource* to = nullptr;
    if (TVK_Result found = FindBuffer(device, src, from); found != TVK_RESULT_OK)
        return found;
    if (TVK_Result found = FindBuffer(device, dst, to); found != TVK_RESULT_OK)
        return found;
    if (!RangeFits(src_offset, size, from->size) || !RangeFits(dst_offset, size, to->size))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    const GLint previous_read = GetGLInt(GL_COPY_READ_BUFFER_BINDING);
    const GLint previous_write = GetGLInt(GL_COPY_WRITE_BUFFER_BINDING);
    glBindBuffer(GL_COPY_READ_BUFFER, from->glBuffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, to->glBuffer);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(src_offset), GLintptr(dst_offset),
                        GLsizeiptr(size));
    glBindBuffer(GL_COPY_READ_BUFFER, GLuint(previous_read));
    glBindBuffer(GL_COPY_WRITE_BUFFER, GLuint(previous_write));
    return TVK_RESULT_OK;
}

GLenum TextureBindingQuery(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D_MULTISAMPLE:
        return GL_TEXTURE_BINDING_2D_MULTISAMPLE;
    case GL_TEXTURE_2D_ARRAY:
        return GL_TEXTURE_BINDING_2D_ARRAY;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

// The region (x, y, width, height) lies inside mip level mip_level of the texture.
bool RegionFits(const TextureResource& t, std::uint32_t mip_level, std::uint32_t x, std::uint32_t y,
                std::uint32_t width, std::uint32_t height)
{
    if (mip_level >= t.mip_levels)
        return false;
    const std::uint32_t mip_width = mip_level < 32 ? std::max(1u, t.width >> mip_level) : 1u;
    const std::uint32_t mip_height = mip_level < 32 ? std::max(1u, t.height >> mip_level) : 1u;
    return x <= mip_width && width <= mip_width - x && y <= mip_height && height <= mip_height - y;
}

// a * b + c without leaving 64 bits; false on overflow.
bool MulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& out)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &out))
        return false;
    return true;
}

struct UnpackState
{
    GLint row_length, image_height, skip_rows, skip_pixels, skip_images, alignment;

    static UnpackState Save()
    {
        return {GetGLInt(GL_UNPACK_ROW_LENGTH),  GetGLInt(GL_UNPACK_IMAGE_HEIGHT), GetGLInt(GL_UNPACK_SKIP_ROWS),
                GetGLInt(GL_UNPACK_SKIP_PIXELS), GetGLInt(GL_UNPACK_SKIP_IMAGES),  GetGLInt(GL_UNPACK_ALIGNMENT)};
    }
    void Restore() const
    {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, image_height);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, skip_images);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
};

TVK_Result Api_WriteTexture(TVK_DeviceHandle device, TVK_TextureHandle texture, std::uint32_t mip_level,
                            std::uint32_t array_layer, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                            std::uint32_t width, std::uint32_t height, std::uint32_t depth, const void* data,
                            std::uint64_t data_size, std::uint32_t row_pitch)
{
    TextureResource* t = nullptr;
    if (TVK_Result found = FindTexture(device, texture, t); found != TVK_RESULT_OK)
        return found;
    if (!data || width == 0 || height == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (t->target == GL_TEXTURE_2D_MULTISAMPLE)
        return TVK_RESULT_ERROR_UNSUPPORTED;
    if (!RegionFits(*t, mip_level, x, y, width, height))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    const std::uint64_t pixel_size = std::uint64_t(FormatPixelSize(t->format));
    const std::uint32_t slices = depth ? depth : 1;
    const bool array = t->target == GL_TEXTURE_2D_ARRAY;
    if (array) {
        if (z != 0 || array_layer > t->depth_or_layers || slices > t->depth_or_layers - array_layer)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    } else if (array_layer != 0 || z != 0 || depth > 1) {
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    }

    const std::uint64_t row_bytes = std::uint64_t(width) * pixel_size;
    std::uint64_t row_stride = row_bytes;
    if (row_pitch != 0) {
        if (row_pitch < row_bytes || row_pitch % pixel_size != 0 || row_pitch / pixel_size >= (1ull << 31))
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        row_stride = row_pitch;
    }
    std::uint64_t required = 0;
    if (!MulAdd(height - 1ull, row_stride, row_bytes, required))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (array && slices > 1) {
        std::uint64_t slice_bytes = 0;
        if (!MulAdd(height, row_stride, 0, slice_bytes) || !MulAdd(slices - 1ull, slice_bytes, required, required))
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    }
    if (data_size < required)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    const UnpackState unpack = UnpackState::Save();
    const GLint previous = GetGLInt(TextureBindingQuery(t->target));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_pitch ? GLint(row_pitch / pixel_size) : 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(t->target, t->glTexture);
    if (array) {
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(height));
        glTexSubImage3D(t->target, GLint(mip_level), GLint(x), GLint(y), GLint(array_layer), GLsizei(width),
                        GLsizei(height), GLsizei(slices), ToGLFormat(t->format), ToGLType(t->format), data);
    } else {
        glTexSubImage2D(t->target, GLint(mip_level), GLint(x), GLint(y), GLsizei(width), GLsizei(height),
                        ToGLFormat(t->format), ToGLType(t->format), data);
    }
    unpack.Restore();
    glBindTexture(t->target, GLuint(previous));
    return TVK_RESULT_OK;
}

TVK_Result Api_GenerateMipmaps(TVK_DeviceHandle device, TVK_TextureHandle texture)
{
    TextureResource* t = nullptr;
    if (TVK_Result found = FindTexture(device, texture, t); found != TVK_RESULT_OK)
        return found;
    const GLint previous = GetGLInt(TextureBindingQuery(t->target));
    glBindTexture(t->target, t->glTexture);
    glGenerateMipmap(t->target); // GL refuses a multisample texture on its own
    glBindTexture(t->target, GLuint(previous));
    return TVK_RESULT_OK;
}

// ----
// [Readback]
// ----

TVK_Result Api_RequestReadback(TVK_DeviceHandle device, const TVK_ReadbackDesc* desc, std::uint64_t* out_request_id)
{
    if (!desc || !out_request_id || desc->struct_size < 40)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    TextureResource* t = nullptr;
    if (TVK_Result found = FindTexture(device, desc->source_texture, t); found != TVK_RESULT_OK)
        return found;
    if (desc->width == 0 || desc->height == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (t->target == GL_TEXTURE_2D_MULTISAMPLE)
        return TVK_RESULT_ERROR_UNSUPPORTED;
    if (!RegionFits(*t, desc->mip_level, desc->x, desc->y, desc->width, desc->height) ||
        desc->array_layer >= std::max(1u, t->depth_or_layers))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (t->format < TVK_TEXTURE_FORMAT_R8_UNORM || t->format > TVK_TEXTURE_FORMAT_R32_UINT)
        return TVK_RESULT_ERROR_FORMAT_MISMATCH;

    auto request = std::make_unique<ReadbackRequest>();
    request->pixel_size = std::uint32_t(FormatPixelSize(t->format));
    glGenBuffers(1, &request->glPbo);
    if (!request->glPbo)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;
    request->width = desc->width;
    request->height = desc->height;
    request->row_pitch = desc->width * request->pixel_size; // at most 65536 x 16
    request->data_size = std::uint64_t(desc->height) * request->row_pitch;
    request->format = t->format;

    const GLint previous_pack = GetGLInt(GL_PIXEL_PACK_BUFFER_BINDING);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, request->glPbo);
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(request->data_size), nullptr, GL_STREAM_READ);
    const GLint previous_row_length = GetGLInt(GL_PACK_ROW_LENGTH);
    const GLint previous_alignment = GetGLInt(GL_PACK_ALIGNMENT);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(desc->width));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureSubImage(t->glTexture, GLint(desc->mip_level), GLint(desc->x), GLint(desc->y),
                         GLint(desc->array_layer), GLsizei(desc->width), GLsizei(desc->height), 1,
                         ToGLFormat(t->format), ToGLType(t->format), GLsizei(request->data_size), nullptr);
    glPixelStorei(GL_PACK_ROW_LENGTH, previous_row_length);
    glPixelStorei(GL_PACK_ALIGNMENT, previous_alignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(previous_pack));
    request->glFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);

    RenderDevice* dev = LookupDevice(device);
    request->owner_instance = dev->device_instance_;
    const std::uint64_t id = dev->next_readback_id_++;
    dev->readback_requests_[id] = std::move(request);
    *out_request_id = id;
    return TVK_RESULT_OK;
}

TVK_Result Api_PollReadback(TVK_DeviceHandle device, std::uint64_t request_id, TVK_ReadbackResult* result)
{
    if (!result)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    const auto found = dev->readback_requests_.find(request_id);
    if (found == dev->readback_requests_.end())
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (result->struct_size == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    ReadbackRequest& r = *found->second;
    if (r.state == RELEASED)
        return TVK_RESULT_ERROR_INVALID_STATE;
    if (r.state == PENDING) {
        if (r.glFence) {
            const GLenum status = glClientWaitSync(r.glFence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED)
                return TVK_RESULT_ERROR_TIMEOUT;
        }
        r.state = READY;
    }
    if (!r.mapped) {
        const GLint previous = GetGLInt(GL_PIXEL_PACK_BUFFER_BINDING);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, r.glPbo);
        r.mapped_ptr = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(r.data_size), GL_MAP_READ_BIT);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(previous));
        if (!r.mapped_ptr)
            return TVK_RESULT_ERROR_INTERNAL_ERROR;
        r.mapped = true;
    }
    const std::uint32_t filled = result->struct_size;
    if (filled >= 8)
        result->width = r.width;
    if (filled >= 12)
        result->height = r.height;
    if (filled >= 16)
        result->row_pitch = r.row_pitch;
    if (filled >= 24)
        result->data = r.mapped_ptr;
    if (filled >= 32)
        result->data_size = r.data_size;
    return TVK_RESULT_OK;
}

void Api_ReleaseReadback(TVK_DeviceHandle device, std::uint64_t request_id)
{
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return;
    const auto found = dev->readback_requests_.find(request_id);
    if (found == dev->readback_requests_.end())
        return;
    DeleteGLObjects(*dev, *found->second);
    dev->readback_requests_.erase(found);
}

// ----
// [Queries]
// ----

void Api_QuerySetWriteTimestamp(TVK_CommandEncoderHandle encoder, TVK_QuerySetHandle set, std::uint32_t index)
{
    const auto found = sActiveEncoders.find(encoder);
    if (found == sActiveEncoders.end() || !found->second->active || !found->second->device_)
        return;
    RenderDevice* dev = found->second->device_;
    if (GetGlobalHandleRegistry()->CheckOwner(set, HDL_QUERY_SET, dev) != OC_VALID)
        return;
    const QuerySetResource* queries = dev->GetQuerySet(set);
    if (!queries || queries->type != TVK_QUERY_TIMESTAMP || index >= queries->count ||
        index >= queries->glQueries.size())
        return;
    glQueryCounter(queries->glQueries[index], GL_TIMESTAMP);
}

TVK_Result Api_QuerySetGetResults(TVK_DeviceHandle device, TVK_QuerySetHandle set, std::uint32_t first,
                                  std::uint32_t count, std::uint64_t* out_data, std::uint64_t data_size)
{
    if (!out_data || count == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result owned = CheckOwned(set, HDL_QUERY_SET, dev); owned != TVK_RESULT_OK)
        return owned;
    const QuerySetResource* queries = dev->GetQuerySet(set);
    if (!queries)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (std::uint64_t(first) + count > queries->count || std::uint64_t(first) + count > queries->glQueries.size())
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (data_size < std::uint64_t(count) * 8)
        return TVK_RESULT_ERROR_BUFFER_FULL;
    for (std::uint32_t i = 0; i < count; ++i) {
        const GLuint q = queries->glQueries[first + i];
        GLuint available = 0;
        // A name never begun is no query object yet; GL would flag an error and leave 0.
        if (glIsQuery(q))
            glGetQueryObjectuiv(q, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            return TVK_RESULT_ERROR_TIMEOUT;
        if (queries->type == TVK_QUERY_TIMESTAMP) {
            GLuint64 value = 0;
            glGetQueryObjectui64v(q, GL_QUERY_RESULT, &value);
            out_data[i] = value;
        } else {
            GLuint value = 0;
            glGetQueryObjectuiv(q, GL_QUERY_RESULT, &value);
            out_data[i] = value;
        }
    }
    return TVK_RESULT_OK;
}

} // namespace

void FillTransferEntries(TVK_RenderAPI_v1& api)
{
    api.write_buffer = Api_WriteBuffer;
    api.read_buffer = Api_ReadBuffer;
    api.copy_buffer = Api_CopyBuffer;
    api.write_texture = Api_WriteTexture;
    api.generate_mipmaps = Api_GenerateMipmaps;
    api.request_readback = Api_RequestReadback;
    api.poll_readback = Api_PollReadback;
    api.release_readback = Api_ReleaseReadback;
    api.query_set_write_timestamp = Api_QuerySetWriteTimestamp;
    api.query_set_get_results = Api_QuerySetGetResults;
}

} // namespace tarvik::render
