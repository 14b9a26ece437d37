/*
 * Takes a frame texture through binding, upload and deletion while the caller keeps its name and
 * recorded size. BindFrameTexture has to come before UploadFrame, which writes to whichever
 * texture is bound.
 */
#include "camera/glframe_texture.h"

#include <GL/gl.h>

#include "core/core.h"
#include "core/raw_gl_scope.h"
#include "core/rend.h"
#include "widgets/gltexture_upload.h"

namespace GLFrameTexture {

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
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

void UploadFrame(unsigned Format, const unsigned char* Pixels, int Width, int Height, bool& bInitialized,
                 int& StoredWidth, int& StoredHeight)
{
    // A second 640 x 480 frame reuses the storage; a 1280 x 720 one falls through, defines new
    // storage and records that size for the next call.
    if (bInitialized && StoredWidth == Width && StoredHeight == Height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GLenum(Format), GL_UNSIGNED_BYTE, Pixels);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GLenum(Format), GL_UNSIGNED_BYTE, Pixels);
    bInitialized = true;
    StoredWidth = Width;
    StoredHeight = Height;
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
