#include "gfx/render_backend_tables.h"

#include <array>
#include <cstdint>

namespace tarvik::render {
namespace {

struct FormatInfo
{
    GLenum internal;
    GLenum transfer_format;
    GLenum transfer_type;
    GLsizei pixel_size;
};

// Indexed by TVK_TextureFormat. The unsigned-integer formats transfer as *_INTEGER pixel
// data, the only layout OpenGL accepts for integer textures; 24-bit depth transfers as
// 32-bit unsigned ints, four bytes a pixel, which OpenGL converts to and from the texture.
constexpr std::array<FormatInfo, 18> kFormats = {{
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_R16F, GL_RED, GL_HALF_FLOAT, 2},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
    {GL_R32F, GL_RED, GL_FLOAT, 4},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4},
}};

const FormatInfo& Format(TVK_TextureFormat fmt)
{
    return fmt < kFormats.size() ? kFormats[fmt] : kFormats[TVK_TEXTURE_FORMAT_UNDEFINED];
}

template <std::size_t N>
GLenum Lookup(const GLenum (&table)[N], std::uint32_t value, GLenum fallback)
{
    return value < N ? table[value] : fallback;
}

} // namespace

GLenum ToGLInternalFormat(TVK_TextureFormat fmt) { return Format(fmt).internal; }
GLenum ToGLFormat(TVK_TextureFormat fmt) { return Format(fmt).transfer_format; }
GLenum ToGLType(TVK_TextureFormat fmt) { return Format(fmt).transfer_type; }
GLsizei FormatPixelSize(TVK_TextureFormat fmt) { return Format(fmt).pixel_size; }

bool IsDepthFormat(TVK_TextureFormat fmt)
{
    return fmt >= TVK_TEXTURE_FORMAT_D16_UNORM && fmt <= TVK_TEXTURE_FORMAT_D32_FLOAT_S8_UINT;
}

bool IsDepthStencilFormat(TVK_TextureFormat fmt)
{
    return fmt == TVK_TEXTURE_FORMAT_D24_UNORM_S8_UINT || fmt == TVK_TEXTURE_FORMAT_D32_FLOAT_S8_UINT;
}

GLenum ToGLTopology(TVK_PrimitiveTopology topo)
{
    static const GLenum table[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    return Lookup(table, topo, GL_TRIANGLES);
}

GLenum ToGLCompare(TVK_CompareFunction cmp)
{
    // GL_NEVER .. GL_ALWAYS are 0x0200 + the enumerator.
    return cmp <= TVK_COMPARE_ALWAYS ? GLenum(GL_NEVER + cmp) : GLenum(GL_ALWAYS);
}

GLenum ToGLBlendFactor(TVK_BlendFactor f)
{
    static const GLenum table[] = {GL_ZERO,           GL_ONE,
                                   GL_SRC_ALPHA,      GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,      GL_ONE_MINUS_DST_ALPHA,
                                   GL_SRC_COLOR,      GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_COLOR,      GL_ONE_MINUS_DST_COLOR,
                                   GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA};
    return Lookup(table, f, GL_ONE);
}

GLenum ToGLBlendOp(TVK_BlendOperation op)
{
    static const GLenum table[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return Lookup(table, op, GL_FUNC_ADD);
}

GLenum ToGLCullMode(TVK_CullMode mode)
{
    static const GLenum table[] = {0, GL_FRONT, GL_BACK};
    return Lookup(table, mode, GL_BACK);
}

GLenum ToGLFrontFace(TVK_FrontFace face)
{
    return face == TVK_FRONT_FACE_CW ? GL_CW : GL_CCW;
}

GLenum ToGLFillMode(TVK_FillMode mode)
{
    static const GLenum table[] = {GL_FILL, GL_LINE, GL_POINT};
    return Lookup(table, mode, GL_FILL);
}

GLenum ToGLFilter(TVK_FilterMode mode)
{
    return mode == TVK_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST;
}

GLenum ToGLMinFilter(TVK_FilterMode min_filter, TVK_MipmapFilterMode mipmap_filter)
{
    const bool linear_mips = mipmap_filter == TVK_MIPMAP_FILTER_LINEAR;
    if (min_filter == TVK_FILTER_LINEAR)
        return linear_mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    return linear_mips ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

GLenum ToGLAddressMode(TVK_AddressMode mode)
{
    static const GLenum table[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER};
    return Lookup(table, mode, GL_REPEAT);
}

} // namespace tarvik::render
