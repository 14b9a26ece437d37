/*
 * Copies the current OpenGL state into plain fields and later writes it back through the matching
 * setters, so a render pass can run in between. Save reads the fixed state first and then, unless
 * lazy_bindings is set, walks the texture units and the uniform and storage buffer indices. In
 * lazy mode the two Capture methods fill the same lists on demand, so each has to run after Save
 * and before the binding it protects is changed. Restore does nothing unless Save has set the
 * active flag, and clears that flag at the end. All calls act on the context current on the
 * calling thread, which must be the same one throughout.
 */
#include "gfx/render_backend_guard.h"

namespace tarvik::render {
namespace {

GLboolean Enabled(GLenum cap)
{
    return glIsEnabled(cap);
}

void SetEnabled(GLenum cap, GLboolean on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// The value starts at 0 because a query that GL rejects writes nothing; a limit that cannot be
// read therefore gives a count of 0 and an empty list rather than a random size.
GLint GetInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Serves object names and stencil masks, which GL treats as unsigned. The cast keeps the bits, so
// a mask read as -1 becomes 0xFFFFFFFF, with all bits set.
GLuint GetUint(GLenum name)
{
    return static_cast<GLuint>(GetInt(name));
}

} // namespace

// Must run before the pass changes anything, with the caller's context current. Only the names of
// bound objects are stored, which does not keep those objects alive, so they still have to exist
// when Restore binds them.
void GLStateGuard::Save()
{
    active = true;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prev_draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev_read_fbo);
    glGetIntegerv(GL_CURRENT_PROGRAM, &prev_program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prev_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prev_array_buf);
    // This binding belongs to the bound vertex array, so the value read is that of the vertex
    // array saved two lines above.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &prev_element_buf);
    glGetIntegerv(GL_VIEWPORT, prev_viewport);
    glGetIntegerv(GL_SCISSOR_BOX, prev_scissor_box);
    prev_scissor_enabled = Enabled(GL_SCISSOR_TEST);
    prev_depth_test = Enabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_DEPTH_FUNC, &prev_depth_func);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &prev_depth_write);
    prev_blend_enabled = Enabled(GL_BLEND);
    prev_cull_face = Enabled(GL_CULL_FACE);
    glGetIntegerv(GL_CULL_FACE_MODE, &prev_cull_mode);
    glGetIntegerv(GL_FRONT_FACE, &prev_front_face);
    // Takes the whole array because GL may write two values here, one for front and one for back
    // faces.
    glGetIntegerv(GL_POLYGON_MODE, prev_polygon_mode);
    glGetBooleanv(GL_COLOR_WRITEMASK, prev_color_mask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &prev_depth_mask);
    prev_stencil_test = Enabled(GL_STENCIL_TEST);
    prev_polygon_offset_fill = Enabled(GL_POLYGON_OFFSET_FILL);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &prev_polygon_offset[0]);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &prev_polygon_offset[1]);
    // Has to be read before any call to ReadUnit, which changes the active unit. Both the end of
    // this method and CaptureTextureUnit rely on the value.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &prev_active_texture);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &prev_blend_equation_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &prev_blend_equation_a);
    glGetIntegerv(GL_BLEND_SRC_RGB, &prev_blend_src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &prev_blend_dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &prev_blend_src_a);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &prev_blend_dst_a);
    // The stencil queries without BACK in their name return the front-face values; the back-face
    // set follows, since the two can differ.
    glGetIntegerv(GL_STENCIL_FUNC, &prev_stencil_func_f);
    glGetIntegerv(GL_STENCIL_REF, &prev_stencil_ref_f);
    prev_stencil_mask_f = GetUint(GL_STENCIL_VALUE_MASK);
    glGetIntegerv(GL_STENCIL_FAIL, &prev_stencil_sfail_f);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &prev_stencil_dpfail_f);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &prev_stencil_dppass_f);
    glGetIntegerv(GL_STENCIL_BACK_FUNC, &prev_stencil_func_b);
    glGetIntegerv(GL_STENCIL_BACK_REF, &prev_stencil_ref_b);
    prev_stencil_mask_b = GetUint(GL_STENCIL_BACK_VALUE_MASK);
    glGetIntegerv(GL_STENCIL_BACK_FAIL, &prev_stencil_sfail_b);
    glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_FAIL, &prev_stencil_dpfail_b);
    glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_PASS, &prev_stencil_dppass_b);
    prev_stencil_writemask_f = GetUint(GL_STENCIL_WRITEMASK);
    prev_stencil_writemask_b = GetUint(GL_STENCIL_BACK_WRITEMASK);
    glGetIntegerv(GL_DRAW_INDIRECT_BUFFER_BINDING, &prev_indirect_buf);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &prev_pixel_pack_buf);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &prev_pixel_unpack_buf);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, prev_clear_color);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &prev_clear_depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &prev_clear_stencil);
    glGetFloatv(GL_BLEND_COLOR, prev_blend_color);
    glGetDoublev(GL_DEPTH_RANGE, prev_depth_range);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &prev_unpack_row_length);
    glGetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &prev_unpack_image_height);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &prev_unpack_skip_rows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &prev_unpack_skip_pixels);
    glGetIntegerv(GL_UNPACK_SKIP_IMAGES, &prev_unpack_skip_images);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &prev_unpack_alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &prev_pack_row_length);
    glGetIntegerv(GL_PACK_ALIGNMENT, &prev_pack_alignment);

    // Lazy mode stops here, with the counts still 0 and the lists empty. The active unit has not
    // been touched yet, so there is nothing to put back.
    if (lazy_bindings)
        return;

    // The lists get one slot per unit, so the unit number is the index. Restore uses the same
    // count as its loop limit in full mode.
    num_texture_units = GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    ResizeUnitLists(static_cast<std::size_t>(num_texture_units));
    for (GLint unit = 0; unit < num_texture_units; ++unit)
        ReadUnit(static_cast<GLuint>(unit));

    num_ubo_bindings = GetInt(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    prev_ubo_buffers.resize(static_cast<std::size_t>(num_ubo_bindings));
    prev_ubo_offsets.resize(static_cast<std::size_t>(num_ubo_bindings));
    prev_ubo_sizes.resize(static_cast<std::size_t>(num_ubo_bindings));
    for (GLint index = 0; index < num_ubo_bindings; ++index)
        ReadUniformBinding(static_cast<GLuint>(index));

    num_ssbo_bindings = GetInt(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS);
    prev_ssbo_buffers.resize(static_cast<std::size_t>(num_ssbo_bindings));
    prev_ssbo_offsets.resize(static_cast<std::size_t>(num_ssbo_bindings));
    prev_ssbo_sizes.resize(static_cast<std::size_t>(num_ssbo_bindings));
    // Buffer, start and size are three separate indexed queries; all three are needed to rebuild a
    // range binding.
    for (GLint index = 0; index < num_ssbo_bindings; ++index) {
        GLint buffer = 0;
        glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, GLuint(index), &buffer);
        prev_ssbo_buffers[index] = static_cast<GLuint>(buffer);
        glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_START, GLuint(index), &prev_ssbo_offsets[index]);
        glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_SIZE, GLuint(index), &prev_ssbo_sizes[index]);
    }

    // The unit loop above leaves the last unit active, so the caller's own choice is selected
    // again.
    glActiveTexture(static_cast<GLenum>(prev_active_texture));
}

// The five lists always change size together, so one bounds check on a unit number covers them
// all. Growing keeps the values already captured.
void GLStateGuard::ResizeUnitLists(std::size_t count)
{
    prev_textures_2d.resize(count);
    prev_textures_2d_array.resize(count);
    prev_textures_2d_multisample.resize(count);
    prev_textures_3d.resize(count);
    prev_samplers.resize(count);
}

// Makes the unit active; the caller puts the saved active unit back.
void GLStateGuard::ReadUnit(GLuint unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    // These queries, the sampler one included, report on the active unit, hence the
    // glActiveTexture call first.
    prev_textures_2d[unit] = GetUint(GL_TEXTURE_BINDING_2D);
    prev_textures_2d_array[unit] = GetUint(GL_TEXTURE_BINDING_2D_ARRAY);
    prev_textures_2d_multisample[unit] = GetUint(GL_TEXTURE_BINDING_2D_MULTISAMPLE);
    prev_textures_3d[unit] = GetUint(GL_TEXTURE_BINDING_3D);
    prev_samplers[unit] = GetUint(GL_SAMPLER_BINDING);
}

// The index is passed to the query itself, so unlike ReadUnit this changes no GL state. The three
// lists must already be longer than index.
void GLStateGuard::ReadUniformBinding(GLuint index)
{
    GLint buffer = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, index, &buffer);
    prev_ubo_buffers[index] = static_cast<GLuint>(buffer);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, index, &prev_ubo_offsets[index]);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, index, &prev_ubo_sizes[index]);
}

// Call before binding a texture or sampler to the unit. Outside a Save and Restore pair, or in
// full mode, it returns at once, so binding code can call it without checking the mode.
void GLStateGuard::CaptureTextureUnit(GLuint unit)
{
    if (!active || !lazy_bindings)
        return;
    // Grows the flags and value lists to the same length. With empty lists, unit 5 gives six
    // slots; flags 0 to 4 stay false, so Restore visits those units but skips them.
    if (unit >= captured_texture_units.size()) {
        captured_texture_units.resize(std::size_t(unit) + 1, false);
        ResizeUnitLists(std::size_t(unit) + 1);
    }
    if (captured_texture_units[unit])
        return; // the first capture holds the state from before the pass
    captured_texture_units[unit] = true;
    ReadUnit(unit);
    // ReadUnit left the captured unit active; this selects the one that was active at Save.
    glActiveTexture(static_cast<GLenum>(prev_active_texture));
}

// The uniform-buffer counterpart of CaptureTextureUnit, with the same growth and the same rule
// that only the first call for an index records anything. A second capture would store the pass's
// own buffer as the state to restore.
void GLStateGuard::CaptureUniformBufferBinding(GLuint binding)
{
    if (!active || !lazy_bindings)
        return;
    if (binding >= captured_ubo_bindings.size()) {
        captured_ubo_bindings.resize(std::size_t(binding) + 1, false);
        prev_ubo_buffers.resize(std::size_t(binding) + 1);
        prev_ubo_offsets.resize(std::size_t(binding) + 1);
        prev_ubo_sizes.resize(std::size_t(binding) + 1);
    }
    if (captured_ubo_bindings[binding])
        return;
    captured_ubo_bindings[binding] = true;
    ReadUniformBinding(binding);
}

// A saved size of 0 means the buffer was bound whole (glBindBufferBase).
void GLStateGuard::RestoreIndexedBuffer(GLenum target, GLuint index, GLuint buffer, std::int64_t offset,
                                        std::int64_t size)
{
    // An index with nothing bound also reads as size 0, with buffer 0, and the base call then
    // unbinds it. glBindBufferRange would reject a size of 0 for a real buffer.
    if (size == 0)
        glBindBufferBase(target, index, buffer);
    else
        glBindBufferRange(target, index, buffer, GLintptr(offset), GLsizeiptr(size));
}

// Ends the save. A second call, or a call without Save, returns before it touches GL, so default
// field values are never written out as if they had been saved.
void GLStateGuard::Restore()
{
    if (!active)
        return;

    // The two targets are bound separately because GL_FRAMEBUFFER would set both at once, and the
    // caller may have had different ones.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(prev_draw_fbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prev_read_fbo));
    glUseProgram(GLuint(prev_program));
    glBindVertexArray(GLuint(prev_vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(prev_array_buf));
    // After the vertex array, so the element buffer lands in the restored one.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(prev_element_buf));

    glViewport(prev_viewport[0], prev_viewport[1], prev_viewport[2], prev_viewport[3]);
    SetEnabled(GL_SCISSOR_TEST, prev_scissor_enabled);
    // The box goes back even if the test was off, because GL keeps it for the next time the test
    // is enabled.
    glScissor(prev_scissor_box[0], prev_scissor_box[1], prev_scissor_box[2], prev_scissor_box[3]);

    SetEnabled(GL_DEPTH_TEST, prev_depth_test);
    glDepthFunc(GLenum(prev_depth_func));
    glDepthMask(prev_depth_write);

    SetEnabled(GL_BLEND, prev_blend_enabled);
    SetEnabled(GL_CULL_FACE, prev_cull_face);
    glCullFace(GLenum(prev_cull_mode));
    glFrontFace(GLenum(prev_front_face));
    // The core profile accepts only GL_FRONT_AND_BACK, so the first saved value is applied to both
    // faces.
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(prev_polygon_mode[0]));

    glColorMask(prev_color_mask[0], prev_color_mask[1], prev_color_mask[2], prev_color_mask[3]);
    glDepthMask(prev_depth_mask);
    SetEnabled(GL_STENCIL_TEST, prev_stencil_test);

    glBlendEquationSeparate(GLenum(prev_blend_equation_rgb), GLenum(prev_blend_equation_a));
    glBlendFuncSeparate(GLenum(prev_blend_src_rgb), GLenum(prev_blend_dst_rgb), GLenum(prev_blend_src_a),
                        GLenum(prev_blend_dst_a));

    glStencilFuncSeparate(GL_FRONT, GLenum(prev_stencil_func_f), prev_stencil_ref_f, prev_stencil_mask_f);
    glStencilOpSeparate(GL_FRONT, GLenum(prev_stencil_sfail_f), GLenum(prev_stencil_dpfail_f),
                        GLenum(prev_stencil_dppass_f));
    glStencilMaskSeparate(GL_FRONT, prev_stencil_writemask_f);
    glStencilFuncSeparate(GL_BACK, GLenum(prev_stencil_func_b), prev_stencil_ref_b, prev_stencil_mask_b);
    glStencilOpSeparate(GL_BACK, GLenum(prev_stencil_sfail_b), GLenum(prev_stencil_dpfail_b),
                        GLenum(prev_stencil_dppass_b));
    glStencilMaskSeparate(GL_BACK, prev_stencil_writemask_b);

    SetEnabled(GL_POLYGON_OFFSET_FILL, prev_polygon_offset_fill);
    glPolygonOffset(prev_polygon_offset[0], prev_polygon_offset[1]);

    glActiveTexture(GLenum(prev_active_texture));
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, GLuint(prev_indirect_buf));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(prev_pixel_pack_buf));
    // While an unpack buffer is bound, GL takes the pointer given to a texture upload as an offset
    // into that buffer, so a leftover binding would break the caller's next upload from memory.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(prev_pixel_unpack_buf));

    glClearColor(prev_clear_color[0], prev_clear_color[1], prev_clear_color[2], prev_clear_color[3]);
    glClearDepth(prev_clear_depth);
    glClearStencil(prev_clear_stencil);
    glBlendColor(prev_blend_color[0], prev_blend_color[1], prev_blend_color[2], prev_blend_color[3]);
    glDepthRange(prev_depth_range[0], prev_depth_range[1]);

    // These values decide how GL steps through client memory. A leftover row length would make
    // later uploads read rows at the wrong distance.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, prev_unpack_row_length);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, prev_unpack_image_height);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, prev_unpack_skip_rows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, prev_unpack_skip_pixels);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, prev_unpack_skip_images);
    glPixelStorei(GL_UNPACK_ALIGNMENT, prev_unpack_alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, prev_pack_row_length);
    glPixelStorei(GL_PACK_ALIGNMENT, prev_pack_alignment);

    // In lazy mode the limit is the highest captured index plus one, not the number of captures,
    // so the flag is tested for each index.
    const std::size_t ubos = lazy_bindings ? captured_ubo_bindings.size() : std::size_t(num_ubo_bindings);
    for (std::size_t index = 0; index < ubos; ++index)
        if (!lazy_bindings || captured_ubo_bindings[index])
            RestoreIndexedBuffer(GL_UNIFORM_BUFFER, GLuint(index), prev_ubo_buffers[index], prev_ubo_offsets[index],
                                 prev_ubo_sizes[index]);
    if (!lazy_bindings)
        for (std::size_t index = 0; index < std::size_t(num_ssbo_bindings); ++index)
            RestoreIndexedBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(index), prev_ssbo_buffers[index],
                                 prev_ssbo_offsets[index], prev_ssbo_sizes[index]);

    const std::size_t units = lazy_bindings ? captured_texture_units.size() : std::size_t(num_texture_units);
    for (std::size_t unit = 0; unit < units; ++unit) {
        if (lazy_bindings && !captured_texture_units[unit])
            continue;
        // glBindSampler takes the unit number directly, while the glBindTexture calls below act on
        // the active unit and need glActiveTexture before them.
        glBindSampler(GLuint(unit), prev_samplers[unit]);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, prev_textures_2d[unit]);
        glBindTexture(GL_TEXTURE_2D_ARRAY, prev_textures_2d_array[unit]);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, prev_textures_2d_multisample[unit]);
        glBindTexture(GL_TEXTURE_3D, prev_textures_3d[unit]);
    }

    // Has to come after the loop, which leaves the last restored unit active.
    glActiveTexture(GLenum(prev_active_texture));
    active = false;
}

} // namespace tarvik::render
