#include "camera/glframe_texture.h"

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"

namespace GLFrameTexture {

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

RawGLScope::RawGLScope()
{
    if (Rend* R = Renderer())
        R->flushFrame();
}

RawGLScope::~RawGLScope()
{
    if (Rend* R = Renderer())
        R->invalidateGLStateCache();
}

void BindFrameTexture(unsigned& Texture, bool bLinearFilter)
{
    if (!Texture) {
        GLuint Name = 0;
        glGenTextures(1, &Name);
        Texture = Name;
    }
    glBindTexture(GL_TEXTURE_2D, Texture);
    const GLint Filter = bLinearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void DeleteTexture(unsigned& Texture)
{
    if (!Texture)
        return;
    const RawGLScope Guard;
    const GLuint Name = Texture;
    glDeleteTextures(1, &Name);
    Texture = 0;
}

} // namespace GLFrameTexture
