// RenderDevice: the GL work of releasing each kind of record, the device's life cycle, record
// lookups and releases, and the capability, destroy and debug-name entries of the render
// interface. Creation entries are in render_backend_create.cpp and data transfers in
// render_backend_transfer.cpp; this file holds what every entry needs to find and release a
// record.
//
// Sections, in order: [GL work of one record], [RenderDevice],
// [Entries: capabilities, destroys, debug names]
#include "gfx/render_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/render_api_entries.h"

namespace tarvik::render {

// Both tables hold raw pointers into records owned by a device's encoders_ table, so an encoder
// has to leave them before its record is erased. ReleaseRecords ensures this by running
// CleanupEncoderGlobals ahead of the erase.
std::unordered_map<std::uint64_t, CommandEncoderState*> sActiveEncoders;
std::unordered_map<std::uint64_t, CommandEncoderState*> sPassToEncoder;
// Counting starts at 1, so the default pass_handle_ of 0 never equals a real pass handle.
std::uint64_t sNextPassHandle = 1;

void CleanupEncoderGlobals(std::uint64_t encoder_handle, CommandEncoderState* enc)
{
    // The pass table is keyed by pass handle, so an encoder's passes can only be found by scanning
    // the values. The pointer is compared but never dereferenced.
    std::erase_if(sPassToEncoder, [enc](const auto& entry) { return entry.second == enc; });
    sActiveEncoders.erase(encoder_handle);
}

GLint GetGLInt(GLenum name)
{
    // glGetIntegerv leaves its output alone when it raises an error, so an unknown name yields 0
    // rather than an indeterminate value.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

RenderDevice* LookupDevice(TVK_DeviceHandle token)
{
    return GetDeviceRegistry()->Lookup(token);
}

TVK_Result CheckOwned(std::uint64_t handle, HandleType kind, const RenderDevice* device)
{
    // A handle owned by another device gets its own error code. Every outcome besides valid and
    // wrong owner is folded into INVALID_HANDLE.
    switch (GetGlobalHandleRegistry()->CheckOwner(handle, kind, device)) {
    case OC_VALID:
        return TVK_RESULT_OK;
    case OC_WRONG_OWNER:
        return TVK_RESULT_ERROR_WRONG_OWNER;
    default:
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    }
}

// ----
// [GL work of one record]
// ----

namespace {

void DeleteBuffer(GLuint name)
{
    // Name 0 means the record never got a GL object, and the check then spares the GL call.
    // DeleteTexture and DeleteFramebuffer follow the same rule.
    if (name)
        glDeleteBuffers(1, &name);
}

void DeleteTexture(GLuint name)
{
    if (name)
        glDeleteTextures(1, &name);
}

void DeleteFramebuffer(GLuint name)
{
    if (name)
        glDeleteFramebuffers(1, &name);
}

// These overloads serve record types that own no GL object. DeleteGLObjects has no overload for
// them, so ReleaseMatching would not compile on their tables and ReleaseRecords is called with
// this work instead.
void NoGLWork(RenderDevice&, BindGroupResource&) {}
void NoGLWork(RenderDevice&, BindGroupLayoutResource&) {}
// A font's atlas is deleted with its texture record.
void NoGLWork(RenderDevice&, FontResource&) {}

} // namespace

void DeleteGLObjects(RenderDevice&, BufferResource& record)
{
    DeleteBuffer(record.glBuffer);
}

void DeleteGLObjects(RenderDevice&, TextureResource& record)
{
    DeleteTexture(record.glTexture);
}

// A view that shares its parent's GL name is left to the parent.
void DeleteGLObjects(RenderDevice& device, TextureViewResource& record)
{
    const TextureResource* parent = device.GetTexture(record.parent_texture);
    if (record.glTexture && (!parent || parent->glTexture != record.glTexture))
        DeleteTexture(record.glTexture);
}

void DeleteGLObjects(RenderDevice&, SamplerResource& record)
{
    if (record.glSampler)
        glDeleteSamplers(1, &record.glSampler);
}

void DeleteGLObjects(RenderDevice&, ShaderResource& record)
{
    // GL only flags a shader that is still attached to a program and frees it once it is detached,
    // so a program that was linked from it keeps working.
    if (record.glShader)
        glDeleteShader(record.glShader);
}

void DeleteGLObjects(RenderDevice&, PipelineResource& record)
{
    // The three objects are checked separately, so a pipeline that has only some of them is
    // released correctly. GL defers deleting a program that is current until another one replaces
    // it.
    DeleteBuffer(record.glPushConstantUbo);
    if (record.glVao)
        glDeleteVertexArrays(1, &record.glVao);
    if (record.glProgram)
        glDeleteProgram(record.glProgram);
}

void DeleteGLObjects(RenderDevice&, QuerySetResource& record)
{
    // Each name is tested by itself, so a set with gaps, such as names 5, 0 and 7, deletes 5 and 7
    // and passes over the 0.
    for (GLuint name : record.glQueries)
        if (name)
            glDeleteQueries(1, &name);
}

void DeleteGLObjects(RenderDevice&, ReadbackRequest& record)
{
    if (record.glFence)
        glDeleteSync(record.glFence);
    // Deleting a buffer that is still mapped also unmaps it, so a mapped_ptr handed out earlier
    // must not be used after this point.
    DeleteBuffer(record.glPbo);
}

// ----
// [RenderDevice]
// ----

RenderDevice::RenderDevice() = default;

RenderDevice::~RenderDevice()
{
    // After an explicit Destroy the tables are empty, so this second run finds nothing to release
    // and makes no GL call.
    Destroy();
}

bool RenderDevice::Init()
{
    // A repeated call answers true without querying GL again, until Destroy clears the flag.
    if (initialized_)
        return true;
    // The zeros matter: a context too old to know these two queries leaves them untouched, and
    // version 0.0 is then rejected below.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // 4.4 and 3.3 fail here, while 4.5, 4.6 and any higher major version pass. A failure leaves
    // initialized_ false, so Init can be tried again.
    if (major < 4 || (major == 4 && minor <= 4)) {
        std::fprintf(stderr, "RenderBackend: OpenGL 4.5+ required (got %d.%d)\n", major, minor);
        return false;
    }
    initialized_ = true;
    return true;
}

namespace {

template <typename Record>
Record* Find(std::unordered_map<std::uint64_t, std::unique_ptr<Record>>& table, std::uint64_t handle,
             HandleType kind)
{
    // The registry is shared by all devices, so this test only proves that the handle has the
    // right kind. The table search below is what ties it to this device: another device's buffer
    // handle passes here and still ends as null.
    if (!GetGlobalHandleRegistry()->IsType(handle, kind))
        return nullptr;
    const auto it = table.find(handle);
    return it == table.end() ? nullptr : it->second.get();
}

// Releases the selected records of one table: handles are collected first in the table's
// order, then each record gets its GL work, its handle freed (kind 0: no handle) and removal.
template <typename Record, typename Work>
void ReleaseRecords(std::unordered_map<std::uint64_t, std::unique_ptr<Record>>& table, HandleType kind, bool all,
                    std::uint64_t instance_id, Work&& work)
{
    // Handles are copied out first because erasing from an unordered_map while looping over it
    // would invalidate the iterator in use.
    std::vector<std::uint64_t> handles;
    for (const auto& [handle, record] : table)
        if (all || record->owner_instance == instance_id)
            handles.push_back(handle);
    for (std::uint64_t handle : handles) {
        // The handle is searched again rather than kept as an iterator, so a record that earlier
        // work had already removed is simply skipped.
        const auto it = table.find(handle);
        if (it == table.end())
            continue;
        // The work runs while the handle is still live and the record still in its table. Lookups
        // made from inside it, such as a view asking for its parent texture, therefore still
        // succeed for whatever has not been released yet.
        work(handle, *it->second);
        if (kind != 0)
            GetGlobalHandleRegistry()->Free(handle, kind);
        table.erase(handle);
    }
}

// Readback requests are numbered by the device instead of the handle registry. Passing this kind
// makes ReleaseRecords leave the registry alone for them.
constexpr HandleType kNoHandle = HandleType(0);

} // namespace

// The pointers from these lookups are borrowed. Records sit behind unique_ptr, so one stays at its
// address when the table grows, but it dies when its handle is destroyed or released. Keep the
// handle across calls, not the pointer.
BufferResource* RenderDevice::GetBuffer(TVK_BufferHandle h) { return Find(buffers_, h, HDL_BUFFER); }
TextureResource* RenderDevice::GetTexture(TVK_TextureHandle h) { return Find(textures_, h, HDL_TEXTURE); }
TextureViewResource* RenderDevice::GetTextureView(TVK_TextureViewHandle h)
{
    return Find(texture_views_, h, HDL_TEXTURE_VIEW);
}
SamplerResource* RenderDevice::GetSampler(TVK_SamplerHandle h) { return Find(samplers_, h, HDL_SAMPLER); }
ShaderResource* RenderDevice::GetShader(TVK_ShaderHandle h) { return Find(shaders_, h, HDL_SHADER); }
PipelineResource* RenderDevice::GetPipeline(TVK_PipelineHandle h) { return Find(pipelines_, h, HDL_PIPELINE); }
BindGroupLayoutResource* RenderDevice::GetBindGroupLayout(TVK_BindGroupLayoutHandle h)
{
    return Find(bind_group_layouts_, h, HDL_BIND_GROUP_LAYOUT);
}
BindGroupResource* RenderDevice::GetBindGroup(TVK_BindGroupHandle h) { return Find(bind_groups_, h, HDL_BIND_GROUP); }
RenderTargetResource* RenderDevice::GetRenderTarget(TVK_RenderTargetHandle h)
{
    return Find(render_targets_, h, HDL_RENDER_TARGET);
}
QuerySetResource* RenderDevice::GetQuerySet(TVK_QuerySetHandle h) { return Find(query_sets_, h, HDL_QUERY_SET); }
CommandEncoderState* RenderDevice::GetEncoder(TVK_CommandEncoderHandle h)
{
    return Find(encoders_, h, HDL_COMMAND_ENCODER);
}
FontResource* RenderDevice::GetFont(TVK_FontHandle h) { return Find(fonts_, h, HDL_FONT); }

template <typename Table>
void RenderDevice::ReleaseMatching(Table& table, HandleType kind, bool all, std::uint64_t instance_id)
{
    // The generic lambda lets overload resolution pick the DeleteGLObjects that fits the table's
    // record type, so one template serves buffers, textures, pipelines and the rest.
    ReleaseRecords(table, kind, all, instance_id,
                   [this](std::uint64_t, auto& record) { DeleteGLObjects(*this, record); });
}

// Every call here passes all as false, so only records stamped with instance_id go, and those of
// other instances keep their handles and GL objects. initialized_ is not touched, so the device
// remains usable. A new resource table needs a line both here and in Destroy.
void RenderDevice::ReleaseAll(std::uint64_t instance_id)
{
    // Encoders leave the process-wide tables; an open pass's saved state is dropped unrestored.
    ReleaseRecords(encoders_, HDL_COMMAND_ENCODER, false, instance_id,
                   [](std::uint64_t handle, CommandEncoderState& state) { CleanupEncoderGlobals(handle, &state); });
    // The target's textures and views are records of their own, released below.
    ReleaseRecords(render_targets_, HDL_RENDER_TARGET, false, instance_id,
                   [](std::uint64_t, RenderTargetResource& record) { DeleteFramebuffer(record.glFbo); });
    ReleaseMatching(readback_requests_, kNoHandle, false, instance_id);
    ReleaseMatching(query_sets_, HDL_QUERY_SET, false, instance_id);
    ReleaseRecords(bind_groups_, HDL_BIND_GROUP, false, instance_id,
                   [this](std::uint64_t, auto& record) { NoGLWork(*this, record); });
    ReleaseRecords(bind_group_layouts_, HDL_BIND_GROUP_LAYOUT, false, instance_id,
                   [this](std::uint64_t, auto& record) { NoGLWork(*this, record); });
    ReleaseMatching(pipelines_, HDL_PIPELINE, false, instance_id);
    ReleaseMatching(shaders_, HDL_SHADER, false, instance_id);
    ReleaseMatching(samplers_, HDL_SAMPLER, false, instance_id);
    // Views before textures, so the view rule still sees their parents.
    ReleaseMatching(texture_views_, HDL_TEXTURE_VIEW, false, instance_id);
    ReleaseMatching(textures_, HDL_TEXTURE, false, instance_id);
    ReleaseMatching(buffers_, HDL_BUFFER, false, instance_id);
    // Nothing is deleted for the atlas here: a font only refers to its texture, which has its own
    // record in textures_.
    ReleaseRecords(fonts_, HDL_FONT, false, instance_id,
                   [this](std::uint64_t, auto& record) { NoGLWork(*this, record); });
}

// With all set to true the instance argument is ignored, so the 0 passed along selects nothing by
// itself. As in ReleaseAll, encoders leave the process-wide tables first and views go before their
// textures. The id counters are not reset, so later readback ids do not repeat earlier ones.
void RenderDevice::Destroy()
{
    ReleaseRecords(encoders_, HDL_COMMAND_ENCODER, true, 0,
                   [](std::uint64_t handle, CommandEncoderState& state) { CleanupEncoderGlobals(handle, &state); });
    ReleaseMatching(readback_requests_, kNoHandle, true, 0);
    ReleaseRecords(render_targets_, HDL_RENDER_TARGET, true, 0,
                   [](std::uint64_t, RenderTargetResource& record) { DeleteFramebuffer(record.glFbo); });
    ReleaseMatching(query_sets_, HDL_QUERY_SET, true, 0);
    ReleaseRecords(bind_groups_, HDL_BIND_GROUP, true, 0,
                   [this](std::uint64_t, auto& record) { NoGLWork(*this, record); });
    ReleaseRecords(bind_group_layouts_, HDL_BIND_GROUP_LAYOUT, true, 0,
                   [this](std::uint64_t, auto& record) { NoGLWork(*this, record); });
    ReleaseMatching(pipelines_, HDL_PIPELINE, true, 0);
    ReleaseMatching(shaders_, HDL_SHADER, true, 0);
    ReleaseMatching(samplers_, HDL_SAMPLER, true, 0);
    ReleaseMatching(texture_views_, HDL_TEXTURE_VIEW, true, 0);
    ReleaseMatching(textures_, HDL_TEXTURE, true, 0);
    ReleaseMatching(buffers_, HDL_BUFFER, true, 0);
    ReleaseRecords(fonts_, HDL_FONT, true, 0, [this](std::uint64_t, auto& record) { NoGLWork(*this, record); });
    // Clearing the flag makes the next Init check the context version again instead of returning
    // early.
    initialized_ = false;
}

// Works with callers whose structure is shorter or longer than this build's: struct_size bounds
// every write. The caller must make sure that struct_size covers at least its own field, because
// it is written back unconditionally; Api_GetCapabilities does so by refusing sizes below 8.
void RenderDevice::GetCapabilities(TVK_RenderCapabilities* out)
{
    if (!out)
        return;
    // The size is saved first because the memset wipes it along with the other fields. A caller
    // with a longer structure keeps its extra tail bytes unchanged, since clearing stops at the
    // size known here.
    const std::uint32_t size = out->struct_size;
    std::memset(out, 0, std::min<std::size_t>(size, sizeof(TVK_RenderCapabilities)));
    out->struct_size = size;

    auto* const base = reinterpret_cast<unsigned char*>(out);
    // Only fields that lie inside the caller's struct_size are written.
    auto put = [&](std::uint32_t TVK_RenderCapabilities::*field, std::uint32_t value) {
        const std::size_t offset = reinterpret_cast<unsigned char*>(&(out->*field)) - base;
        // The whole four-byte field has to fit. With struct_size 40, a field at offset 36 is
        // written (36 + 4 = 40) and one at offset 40 is not. A field cut by the end keeps zeros in
        // the part that is inside.
        if (size >= offset + 4)
            out->*field = value;
    };
    auto query = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return static_cast<std::uint32_t>(value);
    };

    put(&TVK_RenderCapabilities::max_texture_size, query(GL_MAX_TEXTURE_SIZE));
    put(&TVK_RenderCapabilities::max_3d_texture_size, query(GL_MAX_3D_TEXTURE_SIZE));
    put(&TVK_RenderCapabilities::max_cube_texture_size, query(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    put(&TVK_RenderCapabilities::max_array_layers, query(GL_MAX_ARRAY_TEXTURE_LAYERS));
    put(&TVK_RenderCapabilities::max_color_attachments, query(GL_MAX_COLOR_ATTACHMENTS));
    put(&TVK_RenderCapabilities::max_samples, query(GL_MAX_SAMPLES));
    // The limit is a float in GL and is truncated, so 16.0 is reported as 16. Where the context
    // does not know the query, the initial 0 is reported.
    GLfloat anisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    put(&TVK_RenderCapabilities::max_anisotropy, static_cast<std::uint32_t>(anisotropy));
    // The supports_ flags down to the timer queries are fixed answers, not GL queries. Compute and
    // storage buffers are reported as 0 although OpenGL 4.5 itself has both, so callers must go by
    // these fields and not by the GL version.
    put(&TVK_RenderCapabilities::supports_compute, 0);
    put(&TVK_RenderCapabilities::supports_geometry_shader, 1);
    put(&TVK_RenderCapabilities::supports_tessellation, 1);
    put(&TVK_RenderCapabilities::supports_indirect_draw, 1);
    put(&TVK_RenderCapabilities::supports_multi_draw_indirect, 1);
    put(&TVK_RenderCapabilities::supports_storage_buffers, 0);
    put(&TVK_RenderCapabilities::supports_timer_queries, 1);
    GLint format_count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &format_count);
    std::uint32_t has_bc = 0;
    // The second query writes as many values as the first one counted, so the vector is sized from
    // that count. An empty list skips the query and leaves has_bc at 0.
    if (format_count > 0) {
        std::vector<GLint> formats(static_cast<std::size_t>(format_count));
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        // S3TC/DXT (0x83F0) through BPTC (0x8E8F).
        has_bc = std::any_of(formats.begin(), formats.end(),
                             [](GLint format) { return format >= 0x83F0 && format <= 0x8E8F; });
    }
    put(&TVK_RenderCapabilities::supports_texture_compression_bc, has_bc);
    put(&TVK_RenderCapabilities::max_uniform_buffer_bindings, query(GL_MAX_UNIFORM_BUFFER_BINDINGS));
    put(&TVK_RenderCapabilities::max_uniform_buffer_size, query(GL_MAX_UNIFORM_BLOCK_SIZE));
    put(&TVK_RenderCapabilities::max_vertex_attributes, query(GL_MAX_VERTEX_ATTRIBS));
    put(&TVK_RenderCapabilities::max_vertex_buffers, query(GL_MAX_VERTEX_ATTRIB_BINDINGS));
}

// ----
// [Entries: capabilities, destroys, debug names]
// ----

namespace {

TVK_Result Api_GetCapabilities(TVK_DeviceHandle device, TVK_RenderCapabilities* out)
{
    RenderDevice* dev = LookupDevice(device);
    // The null test on out comes before its struct_size is read. A rejected call writes nothing to
    // the structure, and an unknown device token gives the same error as a bad pointer.
    if (!dev || !out || out->struct_size < 8)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    dev->GetCapabilities(out);
    return TVK_RESULT_OK;
}

// The shared shape of the destroy entries: only a live handle of this device whose record
// is in the table is released; anything else does nothing.
template <typename Record, typename Work>
void DestroyOne(TVK_DeviceHandle device, std::uint64_t handle, HandleType kind,
                std::unordered_map<std::uint64_t, std::unique_ptr<Record>> RenderDevice::*table, Work&& work)
{
    // The token is resolved on every call, and a bad token, foreign handle or repeated destroy
    // returns silently, because the destroy entries have no result to report.
    RenderDevice* dev = LookupDevice(device);
    if (!dev || GetGlobalHandleRegistry()->CheckOwner(handle, kind, dev) != OC_VALID)
        return;
    auto& records = dev->*table;
    const auto it = records.find(handle);
    if (it == records.end())
        return;
    // Moving the record out leaves a null pointer in the table while the work runs, so a lookup of
    // this same handle from inside the work answers null instead of a half-released record.
    std::unique_ptr<Record> record = std::move(it->second);
    work(*dev, *record);
    records.erase(handle);
    record.reset();
    // The handle is freed last. During the work it still counts as live, and once it is given back
    // no table entry remains under its number.
    GetGlobalHandleRegistry()->Free(handle, kind);
}

// An overload set cannot be passed as a template argument, so this generic lambda wraps it and the
// overload is chosen from the record type at the call.
auto kDeleteGL = [](RenderDevice& dev, auto& record) { DeleteGLObjects(dev, record); };

void Api_DestroyBuffer(TVK_DeviceHandle device, TVK_BufferHandle buffer)
{
    // An open pass remembers its index buffer by handle, not by pointer, so after this GetBuffer
    // answers null for it and no dangling record is reached.
    DestroyOne(device, buffer, HDL_BUFFER, &RenderDevice::buffers_, kDeleteGL);
}

void Api_DestroyTexture(TVK_DeviceHandle device, TVK_TextureHandle texture)
{
    DestroyOne(device, texture, HDL_TEXTURE, &RenderDevice::textures_, kDeleteGL);
}

void Api_DestroyTextureView(TVK_DeviceHandle device, TVK_TextureViewHandle view)
{
    DestroyOne(device, view, HDL_TEXTURE_VIEW, &RenderDevice::texture_views_, kDeleteGL);
}

void Api_DestroySampler(TVK_DeviceHandle device, TVK_SamplerHandle sampler)
{
    DestroyOne(device, sampler, HDL_SAMPLER, &RenderDevice::samplers_, kDeleteGL);
}

void Api_DestroyShader(TVK_DeviceHandle device, TVK_ShaderHandle shader)
{
    DestroyOne(device, shader, HDL_SHADER, &RenderDevice::shaders_, kDeleteGL);
}

void Api_DestroyPipeline(TVK_DeviceHandle device, TVK_PipelineHandle pipeline)
{
    DestroyOne(device, pipeline, HDL_PIPELINE, &RenderDevice::pipelines_, kDeleteGL);
}

void Api_DestroyBindGroupLayout(TVK_DeviceHandle device, TVK_BindGroupLayoutHandle layout)
{
    // A layout is only CPU data, so the work is empty. Bind groups store the layout's handle
    // rather than a pointer and keep their own records.
    DestroyOne(device, layout, HDL_BIND_GROUP_LAYOUT, &RenderDevice::bind_group_layouts_,
               [](RenderDevice&, BindGroupLayoutResource&) {});
}

void Api_DestroyBindGroup(TVK_DeviceHandle device, TVK_BindGroupHandle group)
{
    DestroyOne(device, group, HDL_BIND_GROUP, &RenderDevice::bind_groups_, [](RenderDevice&, BindGroupResource&) {});
}

// Its views and textures go through their own destroy entries, so a part the plug-in
// already destroyed is skipped.
void Api_DestroyRenderTarget(TVK_DeviceHandle device, TVK_RenderTargetHandle target)
{
    // The lambda captures the device token because the nested entries take a token and make their
    // own lookup and owner check. They erase from the view and texture tables only, so the render
    // target table does not change under the outer call.
    DestroyOne(device, target, HDL_RENDER_TARGET, &RenderDevice::render_targets_,
               [device](RenderDevice&, RenderTargetResource& record) {
                   // Views go before textures so that the view rule can still compare each view's
                   // GL name with its parent's. A handle of 0 marks a part the target does not
                   // have, such as depth in a color-only target.
                   if (record.color_view)
                       Api_DestroyTextureView(device, record.color_view);
                   if (record.depth_view)
                       Api_DestroyTextureView(device, record.depth_view);
                   if (record.color_texture)
                       Api_DestroyTexture(device, record.color_texture);
                   if (record.depth_texture)
                       Api_DestroyTexture(device, record.depth_texture);
                   // GL keeps the storage of a deleted texture while a framebuffer that is not
                   // bound still has it attached, so that memory can be returned only once this
                   // framebuffer is gone.
                   DeleteFramebuffer(record.glFbo);
               });
}

void Api_DestroyQuerySet(TVK_DeviceHandle device, TVK_QuerySetHandle set)
{
    DestroyOne(device, set, HDL_QUERY_SET, &RenderDevice::query_sets_, kDeleteGL);
}

void Label(GLenum identifier, GLuint name, const char* label)
{
    // Labelling name 0 would raise a GL error, hence the check. The length of -1 tells GL that the
    // label ends at its null character.
    if (name)
        glObjectLabel(identifier, name, -1, label);
}

// The name goes to GL only, and the debug_name fields of buffer and texture records stay as they
// are. A null name, zero handle, unknown device, or handle that is stale or of another kind is
// ignored without a report.
void Api_SetDebugName(TVK_DeviceHandle device, TVK_ObjectType type, std::uint64_t handle, const char* name)
{
    RenderDevice* dev = LookupDevice(device);
    if (!name || handle == 0 || !dev)
        return;
    switch (type) {
    case TVK_OBJECT_BUFFER:
        if (auto* r = dev->GetBuffer(handle))
            Label(GL_BUFFER, r->glBuffer, name);
        break;
    case TVK_OBJECT_TEXTURE:
        if (auto* r = dev->GetTexture(handle))
            Label(GL_TEXTURE, r->glTexture, name);
        break;
    case TVK_OBJECT_TEXTURE_VIEW:
        // A view that shares its parent's GL name also shares its label, so naming such a view
        // replaces the name given to the texture.
        if (auto* r = dev->GetTextureView(handle))
            Label(GL_TEXTURE, r->glTexture, name);
        break;
    case TVK_OBJECT_SAMPLER:
        if (auto* r = dev->GetSampler(handle))
            Label(GL_SAMPLER, r->glSampler, name);
        break;
    case TVK_OBJECT_SHADER:
        if (auto* r = dev->GetShader(handle))
            Label(GL_SHADER, r->glShader, name);
        break;
    case TVK_OBJECT_PIPELINE:
        // Only the program carries the name; the pipeline's vertex array and push-constant buffer
        // stay unlabelled.
        if (auto* r = dev->GetPipeline(handle))
            Label(GL_PROGRAM, r->glProgram, name);
        break;
    case TVK_OBJECT_RENDER_TARGET:
        if (auto* r = dev->GetRenderTarget(handle))
            Label(GL_FRAMEBUFFER, r->glFbo, name);
        break;
    default: // bind groups, layouts and query sets have no GL object to label
        break;
    }
}

} // namespace

void DestroyTextureEntry(TVK_DeviceHandle device, TVK_TextureHandle texture)
{
    // The Api_ functions sit in an unnamed namespace and cannot be linked from other source files.
    // These two wrappers give them external linkage with the same checks.
    Api_DestroyTexture(device, texture);
}

void DestroyTextureViewEntry(TVK_DeviceHandle device, TVK_TextureViewHandle view)
{
    Api_DestroyTextureView(device, view);
}

// Sets only the members listed here and leaves the rest of the table alone, so it can be combined
// with other functions that fill theirs. A new destroy entry stays unreachable for the plug-in
// until it is assigned here.
void FillDeviceEntries(TVK_RenderAPI_v1& api)
{
    api.get_capabilities = Api_GetCapabilities;
    api.destroy_buffer = Api_DestroyBuffer;
    api.destroy_texture = Api_DestroyTexture;
    api.destroy_texture_view = Api_DestroyTextureView;
    api.destroy_sampler = Api_DestroySampler;
    api.destroy_shader = Api_DestroyShader;
    api.destroy_pipeline = Api_DestroyPipeline;
    api.destroy_bind_group_layout = Api_DestroyBindGroupLayout;
    api.destroy_bind_group = Api_DestroyBindGroup;
    api.destroy_render_target = Api_DestroyRenderTarget;
    api.destroy_query_set = Api_DestroyQuerySet;
    api.set_debug_name = Api_SetDebugName;
}

} // namespace tarvik::render
