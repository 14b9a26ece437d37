// Graphics pipelines: create_graphics_pipeline and the state a pass puts into GL when it
// binds one. A pipeline is a linked program, a vertex array laid out from the vertex layouts
// (binding index = layout index; buffers and strides come at draw time), an optional uniform
// buffer for push constants, and copies of the fixed-function states.
#include <algorithm>
#include <bit>

#include "gfx/render_api_entries.h"
#include "gfx/render_backend.h"
#include "gfx/render_backend_tables.h"

namespace tarvik::render {
namespace {

constexpr std::uint32_t kMinPipelineDescSize = 108; // the trailing 4 bytes are padding
// The limits are inclusive: values are refused with a greater-than test, so topology 4 passes and
// 5 does not. Raise a limit when its enum gains a value.
constexpr std::uint32_t kMaxTopology = 4;
constexpr std::uint32_t kMaxTextureFormat = TVK_TEXTURE_FORMAT_R32_UINT;
constexpr std::uint32_t kMaxCompare = 7;
constexpr std::uint32_t kMaxBlendFactor = 11;
constexpr std::uint32_t kMaxBlendOp = 4;

struct VertexFormatInfo
{
    GLint components;
    GLenum type;
    // When GL_TRUE, unsigned byte 255 reaches the shader as 1.0 and 51 as 0.2. When GL_FALSE, the
    // number is kept, so integer 51 arrives as 51.0.
    GLboolean normalised;
};

// Indexed by TVK_VertexFormat - 1. Every format goes through the floating-point attribute
// call, so integer formats reach the shader converted to float.
constexpr VertexFormatInfo kVertexFormats[] = {
    {1, GL_FLOAT, GL_FALSE},        {2, GL_FLOAT, GL_FALSE},        {3, GL_FLOAT, GL_FALSE},
    {4, GL_FLOAT, GL_FALSE},        {1, GL_INT, GL_FALSE},          {2, GL_INT, GL_FALSE},
    {3, GL_INT, GL_FALSE},          {4, GL_INT, GL_FALSE},          {1, GL_UNSIGNED_INT, GL_FALSE},
    {2, GL_UNSIGNED_INT, GL_FALSE}, {3, GL_UNSIGNED_INT, GL_FALSE}, {4, GL_UNSIGNED_INT, GL_FALSE},
    {4, GL_UNSIGNED_BYTE, GL_TRUE}, {4, GL_BYTE, GL_TRUE},
};

// A null state pointer is accepted and means that the pipeline keeps its default for that state.
// The sizes are tested first because the later checks read fields that a shorter struct might not
// hold.
bool StatesValid(const TVK_GraphicsPipelineDesc& desc)
{
    if ((desc.raster && desc.raster->struct_size < 29) || (desc.depth && desc.depth->struct_size < 12) ||
        (desc.stencil && desc.stencil->struct_size < 52) || (desc.blend && desc.blend->struct_size < 36))
        return false;
    // Raster state has no overall switch, so its modes are checked whenever it is given.
    if (desc.raster && (desc.raster->cull_mode > 2 || desc.raster->front_face > 1 || desc.raster->fill_mode > 2))
        return false;
    // Disabled states are not examined.
    if (desc.depth && desc.depth->enabled && desc.depth->compare > kMaxCompare)
        return false;
    if (desc.stencil && desc.stencil->enabled &&
        (desc.stencil->front.compare > kMaxCompare || desc.stencil->back.compare > kMaxCompare))
        return false;
    // Comparing the largest of the four factors checks them all at once: 1, 5, 1 and 12 give 12,
    // which is above 11, so the state is refused.
    if (const TVK_BlendState* b = desc.blend; b && b->enabled) {
        if (std::max({b->src_color, b->dst_color, b->src_alpha, b->dst_alpha}) > kMaxBlendFactor ||
            std::max(b->color_op, b->alpha_op) > kMaxBlendOp)
            return false;
    }
    return true;
}

// The caller has already ruled out a null layout array with a nonzero count. A layout with no
// attributes may have a null attribute pointer.
bool LayoutsValid(const TVK_GraphicsPipelineDesc& desc)
{
    for (std::uint32_t i = 0; i < desc.vertex_layout_count; ++i) {
        const TVK_VertexBufferLayout& layout = desc.vertex_layouts[i];
        if (layout.step_mode > TVK_VERTEX_STEP_INSTANCE || (layout.attribute_count && !layout.attributes))
            return false;
        for (std::uint32_t a = 0; a < layout.attribute_count; ++a)
            if (layout.attributes[a].format < 1 || layout.attributes[a].format > 14)
                return false;
    }
    return true;
}

// Copies the link log into the caller's buffer, NUL-terminated and cut to fit.
void ReportLinkLog(GLuint program, char* error_buffer, std::uint64_t error_buffer_size, std::uint64_t* out_length)
{
    // With an empty log or no buffer, out_length is left untouched, so the caller should set it
    // beforehand. For a 10-byte buffer GL is offered 9 bytes and writes up to 8 characters; the
    // reported length is then 9, with the NUL counted. A 1-byte buffer skips the GL call and
    // yields an empty string of length 1.
    GLint log_length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length <= 0 || !error_buffer || error_buffer_size == 0)
        return;
    // GL writes at most bufSize - 1 characters plus NUL; one byte less keeps a room spare.
    const std::uint64_t gl_size = std::min<std::uint64_t>(error_buffer_size - 1, 0x7fffffff);
    error_buffer[0] = '\0';
    GLsizei written = 0;
    if (gl_size > 0)
        glGetProgramInfoLog(program, GLsizei(gl_size), &written, error_buffer);
    written = std::clamp<GLsizei>(written, 0, GLsizei(error_buffer_size - 1));
    error_buffer[written] = '\0';
    if (out_length)
        *out_length = std::uint64_t(written) + 1;
}

// Arguments are checked first, then handles, and only then are GL objects created, so a refusal
// before glCreateProgram leaves nothing to clean up. Keep new checks above that point. A GL
// context must be current. The error buffer is written only when linking fails.
TVK_Result Api_CreateGraphicsPipeline(TVK_DeviceHandle device, const TVK_GraphicsPipelineDesc* desc,
                                      TVK_PipelineHandle* out_handle, char* error_buffer,
                                      std::uint64_t error_buffer_size, std::uint64_t* out_error_length)
{
    if (!desc || !out_handle || desc->struct_size < kMinPipelineDescSize)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if ((desc->vertex_layout_count && !desc->vertex_layouts) ||
        (desc->bind_group_layout_count && !desc->bind_group_layouts))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (desc->topology > kMaxTopology || desc->color_format > kMaxTextureFormat ||
        desc->depth_format > kMaxTextureFormat)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (!StatesValid(*desc) || !LayoutsValid(*desc))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    // Counts of 0 and 1 both pass. Above that only powers of two do: 4 has a single bit set, while
    // 6 has two and is refused.
    if (desc->sample_count > 1 && !std::has_single_bit(desc->sample_count))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    // Both shaders are required, and an ownership error is returned to the caller as it is.
    for (TVK_ShaderHandle shader : {desc->vertex_shader, desc->fragment_shader}) {
        if (TVK_Result owned = CheckOwned(shader, HDL_SHADER, dev); owned != TVK_RESULT_OK)
            return owned;
    }
    const ShaderResource* vs = dev->GetShader(desc->vertex_shader);
    const ShaderResource* fs = dev->GetShader(desc->fragment_shader);
    if (!vs || !fs)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    for (std::uint32_t i = 0; i < desc->bind_group_layout_count; ++i) {
        const TVK_Result owned = CheckOwned(desc->bind_group_layouts[i], HDL_BIND_GROUP_LAYOUT, dev);
        // Only the wrong-owner result is passed on; other failures, including a layout that can't
        // be found, are reported as an invalid handle.
        if (owned == TVK_RESULT_ERROR_WRONG_OWNER)
            return owned;
        if (owned != TVK_RESULT_OK || !dev->GetBindGroupLayout(desc->bind_group_layouts[i]))
            return TVK_RESULT_ERROR_INVALID_HANDLE;
    }

    const GLuint program = glCreateProgram();
    glAttachShader(program, vs->glShader);
    glAttachShader(program, fs->glShader);
    glLinkProgram(program);
    // Starting from GL_FALSE means that a status query that fails counts as a failed link.
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        // The log belongs to the program, so it has to be copied out before the delete. Deleting
        // the program also detaches both shaders.
        ReportLinkLog(program, error_buffer, error_buffer_size, out_error_length);
        glDeleteProgram(program);
        return TVK_RESULT_ERROR_PIPELINE_CREATION;
    }
    // The program keeps what it linked; the shaders stay the plug-in's.
    glDetachShader(program, vs->glShader);
    // While attached, a shader that gets deleted is only marked and stays in memory; detaching
    // lets its deletion take effect at once.
    glDetachShader(program, fs->glShader);

    auto record = std::make_unique<PipelineResource>();
    record->glProgram = program;
    record->topology = desc->topology;
    // States left null keep the defaults that PipelineResource gives them.
    if (desc->raster)
        record->raster = *desc->raster;
    if (desc->depth)
        record->depth = *desc->depth;
    if (desc->stencil)
        record->stencil = *desc->stencil;
    if (desc->blend)
        record->blend = *desc->blend;
    record->dynamic_state_flags = desc->dynamic_state_flags;
    record->push_constant_size = desc->push_constant_size;
    record->push_constant_stages = desc->push_constant_stages;
    // The attributes are copied into the record so that it doesn't depend on the plug-in's arrays
    // after this call returns.
    record->vertex_attributes.resize(desc->vertex_layout_count);
    for (std::uint32_t i = 0; i < desc->vertex_layout_count; ++i) {
        const TVK_VertexBufferLayout& layout = desc->vertex_layouts[i];
        record->vertex_attributes[i].assign(layout.attributes, layout.attributes + layout.attribute_count);
    }
    // Runs after the attribute lists are filled, because each copied layout points at the storage
    // of its list. Changing those lists later, or copying the record, would leave the pointers
    // wrong.
    for (std::uint32_t i = 0; i < desc->vertex_layout_count; ++i) {
        TVK_VertexBufferLayout copy = desc->vertex_layouts[i];
        copy.attributes = record->vertex_attributes[i].data();
        record->vertex_layouts.push_back(copy);
    }

    // The direct-state calls name the vertex array, so it is set up without being bound and the
    // current binding stays as it was.
    glCreateVertexArrays(1, &record->glVao);
    for (std::uint32_t i = 0; i < desc->vertex_layout_count; ++i) {
        for (const TVK_VertexAttribute& attribute : record->vertex_attributes[i]) {
            // LayoutsValid has limited format to 1 to 14, so the index is 0 to 13. Format 2, for
            // example, picks row 1: two floats.
            const VertexFormatInfo& f = kVertexFormats[attribute.format - 1];
            glVertexArrayAttribFormat(record->glVao, attribute.location, f.components, f.type, f.normalised,
                                      attribute.offset);
            // Ties the attribute to buffer slot i, so the draw code must bind the buffer for
            // layout i at that same index.
            glVertexArrayAttribBinding(record->glVao, attribute.location, i);
            glEnableVertexArrayAttrib(record->glVao, attribute.location);
        }
        // Instance-stepped data must advance once per instance, not per vertex: without the
        // divisor a short instance buffer would be read past its end.
        if (record->vertex_layouts[i].step_mode == TVK_VERTEX_STEP_INSTANCE)
            glVertexArrayBindingDivisor(record->glVao, i, 1);
    }

    if (desc->push_constant_size) {
        // The buffer is created by binding it, so the earlier uniform-buffer binding is read here
        // and put back below.
        const GLint previous = GetGLInt(GL_UNIFORM_BUFFER_BINDING);
        glGenBuffers(1, &record->glPushConstantUbo);
        glBindBuffer(GL_UNIFORM_BUFFER, record->glPushConstantUbo);
        // A null pointer reserves the space without filling it; the contents are undefined until
        // the constants are written.
        glBufferData(GL_UNIFORM_BUFFER, desc->push_constant_size, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, GLuint(previous));
    }
    // The record is moved out here and must not be used afterwards.
    return Register(*dev, HDL_PIPELINE, dev->pipelines_, std::move(record), out_handle);
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// Sets each switch both ways, so nothing enabled by the pipeline bound before carries over.
// Parameters of a disabled feature are mostly left alone, since GL ignores them. Nothing is saved
// here: state newly changed in this function must also be covered by GLStateGuard's Save and
// Restore.
void ApplyPipelineState(const PipelineResource& p)
{
    glUseProgram(p.glProgram);
    glBindVertexArray(p.glVao);

    SetCapability(GL_CULL_FACE, p.raster.cull_mode != TVK_CULL_NONE);
    // glCullFace has no value for culling nothing, so that mode is expressed by the disabled
    // switch alone.
    if (p.raster.cull_mode != TVK_CULL_NONE)
        glCullFace(ToGLCullMode(p.raster.cull_mode));
    glFrontFace(ToGLFrontFace(p.raster.front_face));
    glPolygonMode(GL_FRONT_AND_BACK, ToGLFillMode(p.raster.fill_mode));
    SetCapability(GL_POLYGON_OFFSET_FILL, p.raster.depth_bias_enabled);
    if (p.raster.depth_bias_enabled)
        glPolygonOffset(p.raster.depth_bias_slope, p.raster.depth_bias_constant);

    SetCapability(GL_DEPTH_TEST, p.depth.enabled);
    if (p.depth.enabled) {
        glDepthFunc(ToGLCompare(p.depth.compare));
        glDepthMask(p.depth.write_enabled ? GL_TRUE : GL_FALSE);
    } else {
        // glClear obeys the depth mask too, so a depth clear after this needs the mask turned on
        // again first.
        glDepthMask(GL_FALSE);
    }

    SetCapability(GL_STENCIL_TEST, p.stencil.enabled);
    if (p.stencil.enabled) {
        // The reference and both masks are shared by the two faces; only the comparison is chosen
        // per face.
        glStencilFuncSeparate(GL_FRONT, ToGLCompare(p.stencil.front.compare), GLint(p.stencil.reference),
                              p.stencil.read_mask);
        glStencilMaskSeparate(GL_FRONT, p.stencil.write_mask);
        glStencilFuncSeparate(GL_BACK, ToGLCompare(p.stencil.back.compare), GLint(p.stencil.reference),
                              p.stencil.read_mask);
        glStencilMaskSeparate(GL_BACK, p.stencil.write_mask);
    }

    SetCapability(GL_BLEND, p.blend.enabled);
    if (p.blend.enabled) {
        glBlendFuncSeparate(ToGLBlendFactor(p.blend.src_color), ToGLBlendFactor(p.blend.dst_color),
                            ToGLBlendFactor(p.blend.src_alpha), ToGLBlendFactor(p.blend.dst_alpha));
        glBlendEquationSeparate(ToGLBlendOp(p.blend.color_op), ToGLBlendOp(p.blend.alpha_op));
    }
    // Always applied: a pipeline made without a blend state writes no colour.
    const std::uint32_t mask = p.blend.color_write_mask;
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes colour and
    // leaves alpha as it is. Colour clears obey this mask as well.
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
}

// Api_CreateGraphicsPipeline is local to this source, so callers elsewhere reach it through this
// table entry.
void FillPipelineEntries(TVK_RenderAPI_v1& api)
{
    api.create_graphics_pipeline = Api_CreateGraphicsPipeline;
}

} // namespace tarvik::render
