// The commands recorded inside an open render pass: pipeline, vertex and index buffers, bind
// groups, push constants, viewport, scissor, occlusion queries and the four draws. None
// reports anything; a command with a reason not to act does nothing. Resources are looked up
// in the pass's own device only, so foreign or destroyed handles are simply not found.
//
// Vertex and index buffers reach the pipeline's vertex array at draw time, and only where
// the value differs from what this pass last put there (the applied lists), counted as state
// cache hits and misses by the GPU profiler.
#include <algorithm>

#include "gfx/gpu_profiler.h"
#include "gfx/render_api_entries.h"
#include "gfx/render_backend.h"
#include "gfx/render_backend_tables.h"

namespace tarvik::render {
namespace {

using Counters = GPUProfiler::FrameCounters;

// Takes a pointer to member, so one helper can add one to whichever counter field the caller
// names.
void Count(std::uint64_t Counters::*counter)
{
    GPUProfiler::Get()->IncrementCounter(counter, 1);
}

// The pass's encoder when the pass is open and its encoder has a device.
CommandEncoderState* OpenPass(TVK_RenderPassHandle pass)
{
    CommandEncoderState* enc = EncoderOfPass(pass);
    // Callers dereference enc->device_ right after a non-null result, without a test of their own,
    // so the device check has to stay here.
    if (!enc || !enc->in_render_pass || !enc->device_)
        return nullptr;
    return enc;
}

// Context limits, read once: slot and binding numbers come from plug-ins and must not size
// any list or reach GL beyond what the context has.
struct BindingLimits
{
    GLuint vertex_bindings = 0, texture_units = 0, uniform_bindings = 0;
};

// The function-local static asks GL on the first call only, so that call needs a current context.
// Later calls return the stored numbers without a GL query.
const BindingLimits& Limits()
{
    static const BindingLimits limits{GLuint(GetGLInt(GL_MAX_VERTEX_ATTRIB_BINDINGS)),
                                      GLuint(GetGLInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)),
                                      GLuint(GetGLInt(GL_MAX_UNIFORM_BUFFER_BINDINGS))};
    return limits;
}

// Takes effect at once, while buffers wait for the draw. Draws and push constants do nothing until
// a pipeline is set here, and Api_SetBindGroup reads the current one to learn whether binding 0 is
// reserved.
void Api_SetPipeline(TVK_RenderPassHandle pass, TVK_PipelineHandle pipeline)
{
    CommandEncoderState* enc = OpenPass(pass);
    const PipelineResource* record = enc ? enc->device_->GetPipeline(pipeline) : nullptr;
    if (!record)
        return;
    // A repeat of the current pipeline counts one hit and makes no GL call. The comparison comes
    // after the lookup, so a pipeline that has since been destroyed is ignored instead of being
    // counted as a hit.
    if (pipeline == enc->pass.current_pipeline) {
        Count(&Counters::StateCacheHits);
        return;
    }
    ApplyPipelineState(*record);
    enc->pass.current_pipeline = pipeline;
    Count(&Counters::ShaderSwitches);
    Count(&Counters::VAOBinds);
    Count(&Counters::StateCacheMisses);
}

// Only records the handle and offset; no lookup happens here. ApplyRenderPassVertexBindings
// resolves the handle at draw time, so a buffer destroyed before it was ever applied makes the
// draw do nothing.
void Api_SetVertexBuffer(TVK_RenderPassHandle pass, std::uint32_t slot, TVK_BufferHandle buffer,
                         std::uint64_t offset)
{
    CommandEncoderState* enc = OpenPass(pass);
    // Slots past the context's binding points could never be bound.
    if (!enc || slot >= Limits().vertex_bindings)
        return;
    RenderPassState& p = enc->pass;
    // Both lists grow together and gaps are filled with handle 0, meaning no buffer. Setting slot
    // 3 on empty lists gives four entries, with 0 to 2 empty. The limit check above also keeps
    // slot + 1 from wrapping.
    if (slot >= p.vertex_buffers.size()) {
        p.vertex_buffers.resize(slot + 1, 0);
        p.vertex_buffer_offsets.resize(slot + 1, 0);
    }
    p.vertex_buffers[slot] = buffer;
    p.vertex_buffer_offsets[slot] = offset;
}

// Records the three values for later draws. The format is not checked here: IndexTypeOf maps
// whatever number is stored to one of two index types.
void Api_SetIndexBuffer(TVK_RenderPassHandle pass, TVK_BufferHandle buffer, std::uint32_t format,
                        std::uint64_t offset)
{
    CommandEncoderState* enc = OpenPass(pass);
    if (!enc)
        return;
    enc->pass.index_buffer = buffer;
    enc->pass.index_format = format;
    enc->pass.index_buffer_offset = offset;
}

void Api_SetViewport(TVK_RenderPassHandle pass, const TVK_Viewport* viewport)
{
    if (!OpenPass(pass) || !viewport)
        return;
    glViewport(GLint(viewport->x), GLint(viewport->y), GLsizei(viewport->width), GLsizei(viewport->height));
}

// A null rectangle means no clipping, so the test is switched off. Otherwise x and y go to GL
// unchanged, which makes them window coordinates with the origin at the lower left.
void Api_SetScissor(TVK_RenderPassHandle pass, const TVK_Rect* rect)
{
    if (!OpenPass(pass))
        return;
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect->x, rect->y, GLsizei(rect->width), GLsizei(rect->height));
}

// Shared by the two paths in Api_SetBindGroup: entries the layout calls uniform buffers, and
// entries of a group whose layout is not found.
void BindUniformEntry(CommandEncoderState& enc, const TVK_BindGroupEntry& entry, bool push_constants)
{
    const GLuint b = entry.binding;
    // When the pipeline has push constants, binding 0 belongs to their buffer. A group entry for 0
    // is dropped, because binding it would replace the data that Api_PushConstants put there.
    if ((b == 0 && push_constants) || b >= Limits().uniform_bindings)
        return;
    const BufferResource* buffer = enc.device_->GetBuffer(entry.buffer);
    if (!buffer || !buffer->glBuffer)
        return;
    // The capture must come before the bind, since afterwards the earlier binding could no longer
    // be read. The texture and sampler cases below keep the same order.
    if (enc.saved_state)
        enc.saved_state->CaptureUniformBufferBinding(b);
    glBindBufferBase(GL_UNIFORM_BUFFER, b, buffer->glBuffer);
}

// Binds the group's resources immediately, using the entry's binding number directly as the GL
// texture unit or uniform binding index. Entries that fail a check are skipped one by one, and the
// rest of the group is still bound.
void Api_SetBindGroup(TVK_RenderPassHandle pass, std::uint32_t, TVK_BindGroupHandle group, const std::uint32_t*,
                      std::uint32_t)
{
    CommandEncoderState* enc = OpenPass(pass);
    const BindGroupResource* record = enc ? enc->device_->GetBindGroup(group) : nullptr;
    if (!record)
        return;
    RenderDevice& dev = *enc->device_;
    const BindGroupLayoutResource* layout = dev.GetBindGroupLayout(record->layout);
    const PipelineResource* pipeline = dev.GetPipeline(enc->pass.current_pipeline);
    // Decided from the pipeline that is current at this moment. With no pipeline set, binding 0 is
    // not held back, so set the pipeline before the group when it uses push constants.
    const bool push_constants = pipeline && pipeline->push_constant_size != 0;

    for (const TVK_BindGroupEntry& entry : record->entries) {
        const GLuint b = entry.binding;
        // Without a layout there is no type to go by, so each entry is tried as a uniform buffer.
        // Entries with no live buffer then drop out in BindUniformEntry.
        if (!layout) {
            BindUniformEntry(*enc, entry, push_constants);
            continue;
        }
        const auto match = std::find_if(layout->entries.begin(), layout->entries.end(),
                                        [b](const TVK_BindGroupLayoutEntry& e) { return e.binding == b; });
        // The layout decides which entries count: a binding number it does not list is passed
        // over.
        if (match == layout->entries.end())
            continue;
        switch (match->type) {
        case TVK_BINDING_SAMPLED_TEXTURE: {
            const TextureViewResource* view = dev.GetTextureView(entry.texture_view);
            if (!view || !view->glTexture || b >= Limits().texture_units)
                break;
            if (enc->saved_state)
                enc->saved_state->CaptureTextureUnit(b);
            glActiveTexture(GL_TEXTURE0 + b);
            glBindTexture(view->target, view->glTexture);
            // A texture entry may carry its own sampler, which goes to the same unit as the
            // texture. A sampler handle that is not found does not undo the texture bind.
            if (entry.sampler)
                if (const SamplerResource* sampler = dev.GetSampler(entry.sampler); sampler && sampler->glSampler)
                    glBindSampler(b, sampler->glSampler);
            break;
        }
        // A separate sampler lands on the unit equal to its own binding number, so it acts on a
        // texture only if that texture is bound to the same unit.
        case TVK_BINDING_SAMPLER: {
            const SamplerResource* sampler = dev.GetSampler(entry.sampler);
            if (!sampler || !sampler->glSampler || b >= Limits().texture_units)
                break;
            if (enc->saved_state)
                enc->saved_state->CaptureTextureUnit(b);
            glBindSampler(b, sampler->glSampler);
            break;
        }
        case TVK_BINDING_UNIFORM_BUFFER:
            BindUniformEntry(*enc, entry, push_constants);
            break;
        default: // storage buffers and textures are never bound
            break;
        }
    }
}

// Writes into the current pipeline's own uniform buffer, then makes that buffer and the pipeline's
// program current. Bytes outside the given range keep their earlier values, so constants can be
// updated piecewise.
void Api_PushConstants(TVK_RenderPassHandle pass, std::uint32_t, std::uint32_t offset, std::uint32_t size,
                       const void* data)
{
    CommandEncoderState* enc = OpenPass(pass);
    const PipelineResource* pipeline = enc ? enc->device_->GetPipeline(enc->pass.current_pipeline) : nullptr;
    // The sum is taken in 64 bits because 32 bits could wrap: offset 0xFFFFFFF0 with size 0x20
    // would become 0x10 and pass. A range that does not fit is refused whole, not cut short.
    if (!pipeline || !pipeline->glPushConstantUbo || !data || size == 0 ||
        std::uint64_t(offset) + size > pipeline->push_constant_size)
        return;
    // The upload goes through the general uniform buffer binding, so its old value is read first
    // and put back before saved_state captures binding 0.
    const GLint previous = GetGLInt(GL_UNIFORM_BUFFER_BINDING);
    glBindBuffer(GL_UNIFORM_BUFFER, pipeline->glPushConstantUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, offset, size, data);
    glBindBuffer(GL_UNIFORM_BUFFER, GLuint(previous));
    if (enc->saved_state)
        enc->saved_state->CaptureUniformBufferBinding(0);
    // Done on each call, since a group set while another pipeline was current may have put a
    // different buffer on binding 0.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, pipeline->glPushConstantUbo);
    glUseProgram(pipeline->glProgram);
}

// Brings the pipeline's vertex array up to date with the recorded vertex buffers.
bool ApplyRenderPassVertexBindings(CommandEncoderState& enc, const PipelineResource& pipeline)
{
    if (!enc.device_)
        return false;
    RenderPassState& p = enc.pass;
    // Covers whichever list is longer. Slots the pipeline reads but nobody filled count as handle
    // 0, and recorded slots beyond the pipeline's layouts are still visited.
    const std::size_t count = std::max(pipeline.vertex_layouts.size(), p.vertex_buffers.size());
    // The applied lists describe one pipeline's vertex array. After a switch they say nothing
    // about the new array, so they start again at 0 and the recorded buffers are put in place
    // anew.
    if (p.applied_vertex_pipeline != p.current_pipeline) {
        p.applied_vertex_pipeline = p.current_pipeline;
        p.applied_vertex_buffers.assign(count, 0);
        p.applied_vertex_buffer_offsets.assign(count, 0);
    } else if (p.applied_vertex_buffers.size() < count) {
        p.applied_vertex_buffers.resize(count, 0);
        p.applied_vertex_buffer_offsets.resize(count, 0);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t handle = i < p.vertex_buffers.size() ? p.vertex_buffers[i] : 0;
        const std::uint64_t offset = i < p.vertex_buffer_offsets.size() ? p.vertex_buffer_offsets[i] : 0;
        // Stride is not part of the comparison below. It depends only on the pipeline, and a
        // pipeline change has already reset the lists.
        const GLsizei stride = i < pipeline.vertex_layouts.size() ? GLsizei(pipeline.vertex_layouts[i].stride) : 0;
        if (handle == p.applied_vertex_buffers[i] && offset == p.applied_vertex_buffer_offsets[i]) {
            Count(&Counters::StateCacheHits);
            continue;
        }
        GLuint name = 0;
        if (handle) {
            const BufferResource* buffer = enc.device_->GetBuffer(handle);
            // A missing buffer cancels the draw. Slots handled earlier in the loop are already
            // both bound and noted as applied, so the lists still match the vertex array and a
            // later draw can carry on from them.
            if (!buffer)
                return false;
            name = buffer->glBuffer;
        }
        // With name 0 this detaches the slot, which happens when a slot used earlier on this
        // pipeline was later set to handle 0.
        glVertexArrayVertexBuffer(pipeline.glVao, GLuint(i), name, GLintptr(offset), stride);
        p.applied_vertex_buffers[i] = handle;
        p.applied_vertex_buffer_offsets[i] = offset;
        Count(&Counters::VBOBinds);
        Count(&Counters::StateCacheMisses);
    }
    return true;
}

// Returns false when there is no usable index buffer, which makes the indexed draws stop. The
// handle is looked up before the comparison, so a destroyed buffer is noticed even if it was the
// last one applied.
bool ApplyRenderPassIndexBinding(CommandEncoderState& enc, const PipelineResource& pipeline)
{
    if (!enc.device_ || !enc.pass.index_buffer)
        return false;
    const BufferResource* buffer = enc.device_->GetBuffer(enc.pass.index_buffer);
    if (!buffer)
        return false;
    RenderPassState& p = enc.pass;
    // The index offset plays no part here, because the vertex array stores only the buffer. A
    // changed offset therefore still counts as a hit and takes effect in Api_DrawIndexed.
    if (p.applied_index_pipeline == p.current_pipeline && p.applied_index_buffer == p.index_buffer) {
        Count(&Counters::StateCacheHits);
        return true;
    }
    glVertexArrayElementBuffer(pipeline.glVao, buffer->glBuffer);
    p.applied_index_pipeline = p.current_pipeline;
    p.applied_index_buffer = p.index_buffer;
    Count(&Counters::EBOBinds);
    Count(&Counters::StateCacheMisses);
    return true;
}

struct IndexType
{
    GLenum type;
    std::uint64_t size;
};

// Format 2 selects 16-bit indices; any other value, including one never set to something
// meaningful, is read as 32-bit.
IndexType IndexTypeOf(std::uint32_t format)
{
    return format == 2 ? IndexType{GL_UNSIGNED_SHORT, 2} : IndexType{GL_UNSIGNED_INT, 4};
}

// The pass's encoder and its current pipeline, when both are there.
const PipelineResource* DrawPipeline(TVK_RenderPassHandle pass, CommandEncoderState*& enc)
{
    // enc is written even when the result is null, so callers may use it only after testing the
    // returned pipeline.
    enc = OpenPass(pass);
    return enc ? enc->device_->GetPipeline(enc->pass.current_pipeline) : nullptr;
}

// GL takes offsets into a bound buffer through pointer parameters. The result is a number in
// pointer form and must not be dereferenced.
const void* ByteOffset(std::uint64_t offset)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

void Api_Draw(TVK_RenderPassHandle pass, std::uint32_t vertex_count, std::uint32_t instance_count,
              std::uint32_t first_vertex, std::uint32_t first_instance)
{
    CommandEncoderState* enc = nullptr;
    const PipelineResource* pipeline = DrawPipeline(pass, enc);
    if (!pipeline || !ApplyRenderPassVertexBindings(*enc, *pipeline))
        return;
    const GLenum topology = ToGLTopology(pipeline->topology);
    // The plain call has no base instance parameter, so a single instance with a non-zero
    // first_instance also has to take the instanced form.
    if (instance_count > 1 || first_instance != 0)
        glDrawArraysInstancedBaseInstance(topology, GLint(first_vertex), GLsizei(vertex_count),
                                          GLsizei(instance_count), first_instance);
    else
        glDrawArrays(topology, GLint(first_vertex), GLsizei(vertex_count));
}

void Api_DrawIndexed(TVK_RenderPassHandle pass, std::uint32_t index_count, std::uint32_t instance_count,
                     std::uint32_t first_index, std::int32_t vertex_offset, std::uint32_t first_instance)
{
    CommandEncoderState* enc = nullptr;
    const PipelineResource* pipeline = DrawPipeline(pass, enc);
    // The checks run left to right: enc and the pipeline are dereferenced only once the pipeline
    // is known, and the index buffer is attached only after the vertex buffers succeeded.
    if (!pipeline || !ApplyRenderPassVertexBindings(*enc, *pipeline) || !ApplyRenderPassIndexBinding(*enc, *pipeline))
        return;
    const GLenum topology = ToGLTopology(pipeline->topology);
    const IndexType index = IndexTypeOf(enc->pass.index_format);
    // GL wants a byte offset, so the first index is scaled by the index size. First index 6 with
    // 16-bit indices and a buffer offset of 100 gives 6 * 2 + 100 = 112. Widening first keeps the
    // product from wrapping.
    const void* offset = ByteOffset(std::uint64_t(first_index) * index.size + enc->pass.index_buffer_offset);
    if (instance_count < 2 && first_instance == 0) {
        if (vertex_offset != 0)
            glDrawElementsBaseVertex(topology, GLsizei(index_count), index.type, offset, vertex_offset);
        else
            glDrawElements(topology, GLsizei(index_count), index.type, offset);
    } else {
        glDrawElementsInstancedBaseVertexBaseInstance(topology, GLsizei(index_count), index.type, offset,
                                                      GLsizei(instance_count), vertex_offset, first_instance);
    }
}

// Body of both indirect draws; indexed selects the extra index buffer step and the GL call. All
// checks come before the indirect buffer is bound, so an early return leaves that binding
// untouched.
void DrawIndirectCommon(TVK_RenderPassHandle pass, TVK_BufferHandle indirect_buffer, std::uint64_t offset,
                        std::uint32_t draw_count, std::uint32_t stride, bool indexed)
{
    CommandEncoderState* enc = nullptr;
    const PipelineResource* pipeline = DrawPipeline(pass, enc);
    if (!pipeline)
        return;
    const BufferResource* indirect = enc->device_->GetBuffer(indirect_buffer);
    if (!indirect || !indirect->glBuffer || !ApplyRenderPassVertexBindings(*enc, *pipeline))
        return;
    if (indexed && !ApplyRenderPassIndexBinding(*enc, *pipeline))
        return;
    const GLenum topology = ToGLTopology(pipeline->topology);
    const GLint previous = GetGLInt(GL_DRAW_INDIRECT_BUFFER_BINDING);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, indirect->glBuffer);
    // The index buffer offset is not applied: first indices count from the buffer start.
    const GLenum type = IndexTypeOf(enc->pass.index_format).type;
    // The single-draw calls take no stride, so the stride argument matters only from two draws up.
    if (draw_count < 2) {
        if (indexed)
            glDrawElementsIndirect(topology, type, ByteOffset(offset));
        else
            glDrawArraysIndirect(topology, ByteOffset(offset));
    } else {
        if (indexed)
            glMultiDrawElementsIndirect(topology, type, ByteOffset(offset), GLsizei(draw_count), GLsizei(stride));
        else
            glMultiDrawArraysIndirect(topology, ByteOffset(offset), GLsizei(draw_count), GLsizei(stride));
    }
    // The indirect binding is context state outside the vertex array, so the value read before the
    // draw is put back.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, GLuint(previous));
}

void Api_DrawIndirect(TVK_RenderPassHandle pass, TVK_BufferHandle buffer, std::uint64_t offset,
                      std::uint32_t draw_count, std::uint32_t stride)
{
    DrawIndirectCommon(pass, buffer, offset, draw_count, stride, false);
}

void Api_DrawIndexedIndirect(TVK_RenderPassHandle pass, TVK_BufferHandle buffer, std::uint64_t offset,
                             std::uint32_t draw_count, std::uint32_t stride)
{
    DrawIndirectCommon(pass, buffer, offset, draw_count, stride, true);
}

void Api_BeginOcclusionQuery(TVK_RenderPassHandle pass, TVK_QuerySetHandle set, std::uint32_t index)
{
    CommandEncoderState* enc = OpenPass(pass);
    // GL allows one active query per target, so a second begin is ignored until
    // Api_EndOcclusionQuery clears the flag.
    if (!enc || enc->pass.occlusion_active)
        return;
    if (GetGlobalHandleRegistry()->CheckOwner(set, HDL_QUERY_SET, enc->device_) != OC_VALID)
        return;
    const QuerySetResource* queries = enc->device_->GetQuerySet(set);
    // The index is checked against the declared count and the real list of GL names, since the
    // list is what gets indexed below.
    if (!queries || queries->type != TVK_QUERY_OCCLUSION || index >= queries->count ||
        index >= queries->glQueries.size())
        return;
    glBeginQuery(GL_SAMPLES_PASSED, queries->glQueries[index]);
    enc->pass.occlusion_active = true;
    enc->pass.occlusion_query_set = set;
    enc->pass.occlusion_query_index = index;
}

// Goes through EncoderOfPass instead of OpenPass because ending a query needs no device lookup.
// Without an active query it does nothing, so glEndQuery is not called unmatched.
void Api_EndOcclusionQuery(TVK_RenderPassHandle pass)
{
    CommandEncoderState* enc = EncoderOfPass(pass);
    if (!enc || !enc->in_render_pass || !enc->pass.occlusion_active)
        return;
    glEndQuery(GL_SAMPLES_PASSED);
    enc->pass.occlusion_active = false;
    enc->pass.occlusion_query_set = 0;
    enc->pass.occlusion_query_index = 0;
}

} // namespace

// Writes only the pass command entries of the table and leaves its other fields alone. The
// functions themselves have internal linkage, so outside callers reach them through these
// pointers.
void FillDrawEntries(TVK_RenderAPI_v1& api)
{
    api.render_pass_set_pipeline = Api_SetPipeline;
    api.render_pass_set_vertex_buffer = Api_SetVertexBuffer;
    api.render_pass_set_index_buffer = Api_SetIndexBuffer;
    api.render_pass_set_bind_group = Api_SetBindGroup;
    api.render_pass_push_constants = Api_PushConstants;
    api.render_pass_set_viewport = Api_SetViewport;
    api.render_pass_set_scissor = Api_SetScissor;
    api.render_pass_draw = Api_Draw;
    api.render_pass_draw_indexed = Api_DrawIndexed;
    api.render_pass_draw_indirect = Api_DrawIndirect;
    api.render_pass_draw_indexed_indirect = Api_DrawIndexedIndirect;
    api.render_pass_begin_occlusion_query = Api_BeginOcclusionQuery;
    api.render_pass_end_occlusion_query = Api_EndOcclusionQuery;
}

} // namespace tarvik::render
