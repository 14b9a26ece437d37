#pragma once
// GLStateGuard saves the OpenGL state a render pass may change and puts it back, so the
// desktop's own renderer finds its state untouched.
//
// Full mode saves every texture unit, uniform-buffer and storage-buffer binding: five queries
// per unit and three per index, for the implementation's maximum counts, on every Save, and
// as many binds on Restore. Lazy mode (lazy_bindings set before Save) saves only the fixed
// state; the pass's binding commands capture just the units and indices they are about to
// change. A guard serves one Save and one Restore; destroying an active guard restores nothing.

#include <cstdint>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

namespace tarvik::render {

struct GLStateGuard
{
    void Save();
    void CaptureTextureUnit(GLuint unit);
    void CaptureUniformBufferBinding(GLuint binding);
    void Restore();

    bool active = false;
    bool lazy_bindings = false;

    GLint prev_draw_fbo = 0, prev_read_fbo = 0;
    GLint prev_program = 0, prev_vao = 0;
    GLint prev_array_buf = 0, prev_element_buf = 0;
    GLint prev_viewport[4] = {};
    GLboolean prev_scissor_enabled = GL_FALSE;
    GLint prev_scissor_box[4] = {};
    GLboolean prev_depth_test = GL_FALSE, prev_depth_write = GL_TRUE;
    GLint prev_depth_func = GL_LESS;
    GLboolean prev_blend_enabled = GL_FALSE;
    GLboolean prev_cull_face = GL_FALSE;
    GLint prev_cull_mode = GL_BACK, prev_front_face = GL_CCW;
    GLint prev_polygon_mode[2] = {GL_FILL, GL_FILL};
    GLboolean prev_color_mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean prev_depth_mask = GL_TRUE;
    GLboolean prev_stencil_test = GL_FALSE, prev_polygon_offset_fill = GL_FALSE;
    GLfloat prev_polygon_offset[2] = {};
    GLint prev_active_texture = GL_TEXTURE0;
    GLint prev_blend_equation_rgb = GL_FUNC_ADD, prev_blend_equation_a = GL_FUNC_ADD;
    GLint prev_blend_src_rgb = GL_ONE, prev_blend_dst_rgb = GL_ZERO;
    GLint prev_blend_src_a = GL_ONE, prev_blend_dst_a = GL_ZERO;
    GLint prev_stencil_func_f = GL_ALWAYS, prev_stencil_ref_f = 0;
    GLuint prev_stencil_mask_f = 0xFF;
    GLint prev_stencil_sfail_f = GL_KEEP, prev_stencil_dpfail_f = GL_KEEP, prev_stencil_dppass_f = GL_KEEP;
    GLint prev_stencil_func_b = GL_ALWAYS, prev_stencil_ref_b = 0;
    GLuint prev_stencil_mask_b = 0xFF;
    GLint prev_stencil_sfail_b = GL_KEEP, prev_stencil_dpfail_b = GL_KEEP, prev_stencil_dppass_b = GL_KEEP;
    GLuint prev_stencil_writemask_f = 0xFF, prev_stencil_writemask_b = 0xFF;
    GLint prev_indirect_buf = 0, prev_pixel_pack_buf = 0, prev_pixel_unpack_buf = 0;
    GLfloat prev_clear_color[4] = {};
    GLdouble prev_clear_depth = 1.0;
    GLint prev_clear_stencil = 0;
    GLfloat prev_blend_color[4] = {};
    GLdouble prev_depth_range[2] = {0.0, 1.0};
    GLint prev_unpack_row_length = 0, prev_unpack_image_height = 0, prev_unpack_skip_rows = 0;
    GLint prev_unpack_skip_pixels = 0, prev_unpack_skip_images = 0, prev_unpack_alignment = 4;
    GLint prev_pack_row_length = 0, prev_pack_alignment = 4;

    GLint num_texture_units = 0;
    std::vector<GLuint> prev_textures_2d, prev_textures_2d_array, prev_textures_2d_multisample, prev_textures_3d,
        prev_samplers;
    std::vector<bool> captured_texture_units;

    GLint num_ubo_bindings = 0;
    std::vector<GLuint> prev_ubo_buffers;
    std::vector<std::int64_t> prev_ubo_offsets, prev_ubo_sizes;
    std::vector<bool> captured_ubo_bindings;

    GLint num_ssbo_bindings = 0;
    std::vector<GLuint> prev_ssbo_buffers;
    std::vector<std::int64_t> prev_ssbo_offsets, prev_ssbo_sizes;

private:
    void ResizeUnitLists(std::size_t count);
    void ReadUnit(GLuint unit);
    void ReadUniformBinding(GLuint index);
    static void RestoreIndexedBuffer(GLenum target, GLuint index, GLuint buffer, std::int64_t offset,
                                     std::int64_t size);
};

} // namespace tarvik::render
