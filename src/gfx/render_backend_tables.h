#pragma once
// Translation of the render interface's enumerations into OpenGL constants. Values outside
// an enumeration get the fallback of its table; none of these can fail.

#include <GL/gl.h>
#include <GL/glext.h>

#include "tarvik/sdk/render_abi.h"

namespace tarvik::render {

GLenum ToGLInternalFormat(TVK_TextureFormat fmt);
GLenum ToGLFormat(TVK_TextureFormat fmt);
GLenum ToGLType(TVK_TextureFormat fmt);
GLsizei FormatPixelSize(TVK_TextureFormat fmt);
bool IsDepthFormat(TVK_TextureFormat fmt);
bool IsDepthStencilFormat(TVK_TextureFormat fmt);

GLenum ToGLTopology(TVK_PrimitiveTopology topo);
GLenum ToGLCompare(TVK_CompareFunction cmp);
GLenum ToGLBlendFactor(TVK_BlendFactor f);
GLenum ToGLBlendOp(TVK_BlendOperation op);
// TVK_CULL_NONE gives 0: the caller disables culling.
GLenum ToGLCullMode(TVK_CullMode mode);
GLenum ToGLFrontFace(TVK_FrontFace face);
GLenum ToGLFillMode(TVK_FillMode mode);
GLenum ToGLFilter(TVK_FilterMode mode);
// Always a mipmapped filter, never plain GL_NEAREST or GL_LINEAR.
GLenum ToGLMinFilter(TVK_FilterMode min_filter, TVK_MipmapFilterMode mipmap_filter);
GLenum ToGLAddressMode(TVK_AddressMode mode);

} // namespace tarvik::render
