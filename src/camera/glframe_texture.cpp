#include "camera/glframe_texture.h"

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/gltexture_upload.h"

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
    GLTextureUpload::SetSampling(bLinearFilter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void DeleteTexture(unsigned& Texture)
{
    if (!Texture)
        return;
    // Batched quads may still sample it.
    const RawGLScope Guard;
    GLTextureUpload::Delete(Texture);
}

} // namespace GLFrameTexture
