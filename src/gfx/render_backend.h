#pragma once
// RenderDevice: one plug-in's view of the OpenGL 4.5 context. Thirteen tables of resource
// records keyed by handle, each record owning the GL objects behind one handle. All of it runs
// on the thread that owns the GL context and takes no lock; only the registries lock.
//
// Host life cycle: construct, set device_instance_ and lazy_state_guard_, Init on the GL
// thread, register with GetDeviceRegistry(), fill a table with InitRenderAPI and hand the
// table and token to the plug-in; later ReleaseAll(instance) or Destroy, Unregister, delete.
//
// Sections, in order: [Resource records], [The device], [Helpers of the common entry frame],
// [Shared by the command entries]

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/render_api_impl.h"
#include "gfx/render_backend_guard.h"
#include "tarvik/sdk/render_abi.h"

namespace tarvik::render {

// ----
// [Resource records]
// ----
// GL names are 0 for none; owner_instance is the device's device_instance_ at creation.

struct BufferResource
{
    GLuint glBuffer = 0;
    std::uint64_t size = 0;
    std::uint32_t usage = 0;
    std::uint32_t memory_flags = 0;
    std::uint64_t owner_instance = 0;
    std::string debug_name;
};

struct TextureResource
{
    GLuint glTexture = 0;
    GLenum target = 0;
    GLenum internal_format = 0;
    std::uint32_t width = 0, height = 0, depth_or_layers = 0, mip_levels = 0, sample_count = 0;
    TVK_TextureFormat format = TVK_TEXTURE_FORMAT_UNDEFINED;
    std::uint32_t usage = 0;
    std::uint64_t owner_instance = 0;
    std::string debug_name;
};

struct TextureViewResource
{
    GLuint glTexture = 0; // the view's own GL texture
    GLenum target = 0;
    std::uint32_t base_mip = 0, mip_count = 0, base_layer = 0, layer_count = 0;
    TVK_TextureHandle parent_texture = 0;
    std::uint64_t owner_instance = 0;
};

struct SamplerResource
{
    GLuint glSampler = 0;
    std::uint64_t owner_instance = 0;
};

struct ShaderResource
{
    GLuint glShader = 0;
    TVK_ShaderStage stage = 0;
    std::string compile_log;
    std::uint64_t owner_instance = 0;
};

struct PipelineResource
{
    GLuint glProgram = 0;
    GLuint glVao = 0;
    GLuint glPushConstantUbo = 0;
    TVK_PrimitiveTopology topology = TVK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    TVK_RasterState raster{};
    TVK_DepthState depth{};
    TVK_StencilState stencil{};
    TVK_BlendState blend{};
    std::uint32_t dynamic_state_flags = 0;
    std::uint32_t push_constant_size = 0;
    std::uint32_t push_constant_stages = 0;
    std::vector<TVK_VertexBufferLayout> vertex_layouts; // attributes point into vertex_attributes
    std::vector<std::vector<TVK_VertexAttribute>> vertex_attributes;
    std::uint64_t owner_instance = 0;
};

struct BindGroupLayoutResource
{
    std::vector<TVK_BindGroupLayoutEntry> entries;
    std::uint64_t owner_instance = 0;
};

struct BindGroupResource
{
    TVK_BindGroupLayoutHandle layout = 0;
    std::vector<TVK_BindGroupEntry> entries;
    std::uint64_t owner_instance = 0;
};

struct RenderTargetResource
{
    GLuint glFbo = 0;
    TVK_TextureHandle color_texture = 0;
    TVK_TextureViewHandle color_view = 0;
    TVK_TextureHandle depth_texture = 0;
    TVK_TextureViewHandle depth_view = 0;
    std::uint32_t width = 0, height = 0;
    std::uint64_t owner_instance = 0;
};

struct QuerySetResource
{
    TVK_QueryType type = TVK_QUERY_TIMESTAMP;
    std::uint32_t count = 0;
    std::vector<GLuint> glQueries;
    std::uint64_t owner_instance = 0;
};

enum ReadbackState : std::uint32_t { PENDING = 0, READY = 1, RELEASED = 2 };

struct ReadbackRequest
{
    GLuint glPbo = 0;
    std::uint32_t width = 0, height = 0, pixel_size = 0, row_pitch = 0;
    std::uint64_t data_size = 0;
    TVK_TextureFormat format = TVK_TEXTURE_FORMAT_UNDEFINED;
    ReadbackState state = PENDING;
    GLsync glFence = nullptr;
    bool mapped = false;
    void* mapped_ptr = nullptr;
    std::uint64_t owner_instance = 0;
};

struct GlyphData
{
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    std::uint32_t width = 0, height = 0;
    float advance_x = 0, offset_x = 0, offset_y = 0;
};

struct FontResource
{
    TVK_TextureHandle atlas_texture = 0;
    GLuint atlasGLTexture = 0;
    int pixelHeight = 0, cellWidth = 0, cellHeight = 0, lineHeight = 0;
    std::unordered_map<std::uint32_t, GlyphData> glyphs;
    std::uint64_t owner_instance = 0;
};

// The recorded state of an open render pass, reset whenever a pass begins or ends.
struct RenderPassState
{
    TVK_PipelineHandle current_pipeline = 0;
    std::vector<std::uint64_t> vertex_buffers;
    std::vector<std::uint64_t> vertex_buffer_offsets;
    TVK_PipelineHandle applied_vertex_pipeline = 0;
    std::vector<std::uint64_t> applied_vertex_buffers;
    std::vector<std::uint64_t> applied_vertex_buffer_offsets;
    TVK_BufferHandle index_buffer = 0;
    std::uint32_t index_format = GL_UNSIGNED_INT;
    std::uint64_t index_buffer_offset = 0;
    TVK_PipelineHandle applied_index_pipeline = 0;
    TVK_BufferHandle applied_index_buffer = 0;
    bool occlusion_active = false;
    TVK_QuerySetHandle occlusion_query_set = 0;
    std::uint32_t occlusion_query_index = 0;
};

class RenderDevice;

// One per open encoder, owned by the device's encoders_ table.
struct CommandEncoderState
{
    bool active = false;
    bool in_render_pass = false;
    std::uint64_t owner_instance = 0;
    RenderDevice* device_ = nullptr;
    std::uint64_t pass_handle_ = 0;
    std::unique_ptr<GLStateGuard> saved_state; // the host state saved when the pass began
    RenderPassState pass;
};

// Process-wide tables of the command side, shared by all devices and unguarded (GL thread).
extern std::unordered_map<std::uint64_t, CommandEncoderState*> sActiveEncoders;
extern std::unordered_map<std::uint64_t, CommandEncoderState*> sPassToEncoder;
extern std::uint64_t sNextPassHandle; // pass handles 1, 2, 3, ..., never reused

// Removes enc's passes and the encoder from the process-wide tables; no GL call.
void CleanupEncoderGlobals(std::uint64_t encoder_handle, CommandEncoderState* enc);

// ----
// [The device]
// ----

class RenderDevice
{
public:
    RenderDevice();
    ~RenderDevice(); // runs Destroy: needs the GL context current
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // True when the context is OpenGL 4.5 or newer; says why on standard error otherwise.
    bool Init();
    // Releases every record of every instance; the device stays registered and may Init again.
    void Destroy();
    // Releases the records made while device_instance_ was instance_id.
    void ReleaseAll(std::uint64_t instance_id);
    // Fills the fields inside out->struct_size (at most 96 bytes).
    void GetCapabilities(TVK_RenderCapabilities* out);

    // Lookups by handle: null unless the handle is live, of that kind, and in this device.
    BufferResource* GetBuffer(TVK_BufferHandle handle);
    TextureResource* GetTexture(TVK_TextureHandle handle);
    TextureViewResource* GetTextureView(TVK_TextureViewHandle handle);
    SamplerResource* GetSampler(TVK_SamplerHandle handle);
    ShaderResource* GetShader(TVK_ShaderHandle handle);
    PipelineResource* GetPipeline(TVK_PipelineHandle handle);
    BindGroupLayoutResource* GetBindGroupLayout(TVK_BindGroupLayoutHandle handle);
    BindGroupResource* GetBindGroup(TVK_BindGroupHandle handle);
    RenderTargetResource* GetRenderTarget(TVK_RenderTargetHandle handle);
    QuerySetResource* GetQuerySet(TVK_QuerySetHandle handle);
    CommandEncoderState* GetEncoder(TVK_CommandEncoderHandle handle);
    FontResource* GetFont(TVK_FontHandle handle);

    bool IsInitialized() const { return initialized_; }

    TVK_RenderAPI_v1 api{}; // carried for the host; the device never reads it
    std::uint64_t device_instance_ = 0;
    bool lazy_state_guard_ = false;

    std::unordered_map<TVK_BufferHandle, std::unique_ptr<BufferResource>> buffers_;
    std::unordered_map<TVK_TextureHandle, std::unique_ptr<TextureResource>> textures_;
    std::unordered_map<TVK_TextureViewHandle, std::unique_ptr<TextureViewResource>> texture_views_;
    std::unordered_map<TVK_SamplerHandle, std::unique_ptr<SamplerResource>> samplers_;
    std::unordered_map<TVK_ShaderHandle, std::unique_ptr<ShaderResource>> shaders_;
    std::unordered_map<TVK_PipelineHandle, std::unique_ptr<PipelineResource>> pipelines_;
    std::unordered_map<TVK_BindGroupLayoutHandle, std::unique_ptr<BindGroupLayoutResource>> bind_group_layouts_;
    std::unordered_map<TVK_BindGroupHandle, std::unique_ptr<BindGroupResource>> bind_groups_;
    std::unordered_map<TVK_RenderTargetHandle, std::unique_ptr<RenderTargetResource>> render_targets_;
    std::unordered_map<TVK_QuerySetHandle, std::unique_ptr<QuerySetResource>> query_sets_;
    std::unordered_map<TVK_CommandEncoderHandle, std::unique_ptr<CommandEncoderState>> encoders_;
    std::unordered_map<std::uint64_t, std::unique_ptr<ReadbackRequest>> readback_requests_;
    std::unordered_map<TVK_FontHandle, std::unique_ptr<FontResource>> fonts_;
    std::uint64_t next_readback_id_ = 1;

private:
    template <typename Table>
    void ReleaseMatching(Table& table, HandleType kind, bool all, std::uint64_t instance_id);

    bool initialized_ = false;
};

// ----
// [Helpers of the common entry frame]
// ----

// The device registered under token, or null.
RenderDevice* LookupDevice(TVK_DeviceHandle token);

// The owner check of one handle argument: OK, WRONG_OWNER or INVALID_HANDLE. The caller then
// fetches the record and answers INVALID_HANDLE when it is missing.
TVK_Result CheckOwned(std::uint64_t handle, HandleType kind, const RenderDevice* device);

// GL work of releasing one record (destroy entries, ReleaseAll and Destroy share it).
void DeleteGLObjects(RenderDevice& device, BufferResource& record);
void DeleteGLObjects(RenderDevice& device, TextureResource& record);
void DeleteGLObjects(RenderDevice& device, TextureViewResource& record); // the view rule
void DeleteGLObjects(RenderDevice& device, SamplerResource& record);
void DeleteGLObjects(RenderDevice& device, ShaderResource& record);
void DeleteGLObjects(RenderDevice& device, PipelineResource& record);
void DeleteGLObjects(RenderDevice& device, QuerySetResource& record);
void DeleteGLObjects(RenderDevice& device, ReadbackRequest& record);

// The GL buffer target a buffer's usage selects: the first of index, uniform, storage and
// indirect present, else the array buffer.
GLenum BufferUsageToTarget(std::uint32_t usage);
// The glGet name of a target BufferUsageToTarget can answer.
GLenum BufferBindingQuery(GLenum target);

// glGetIntegerv of one value.
GLint GetGLInt(GLenum name);

// Registration: stamps the device's instance on the record, allocates a handle of kind owned
// by dev, stores the record under it and writes the handle out. Always OK.
template <typename Record>
TVK_Result Register(RenderDevice& dev, HandleType kind,
                    std::unordered_map<std::uint64_t, std::unique_ptr<Record>>& table, std::unique_ptr<Record> record,
                    std::uint64_t* out_handle)
{
    record->owner_instance = dev.device_instance_;
    const std::uint64_t handle = GetGlobalHandleRegistry()->Allocate(kind, &dev);
    table[handle] = std::move(record);
    *out_handle = handle;
    return TVK_RESULT_OK;
}

// ----
// [Shared by the command entries]
// ----

// The encoder holding an open pass handle, or null (EncFromPass).
CommandEncoderState* EncoderOfPass(TVK_RenderPassHandle pass);

// Puts a pipeline's program, vertex array and fixed-function state into the current context.
void ApplyPipelineState(const PipelineResource& pipeline);

// Destroy entries callable from other entries (a failed render target cleans up with them).
void DestroyTextureEntry(TVK_DeviceHandle device, TVK_TextureHandle texture);
void DestroyTextureViewEntry(TVK_DeviceHandle device, TVK_TextureViewHandle view);

} // namespace tarvik::render
