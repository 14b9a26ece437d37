#include "widgets/gltexture_upload.h"

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"

namespace GLTextureUpload {

namespace {

int gMaxSideForTesting = 0;

// The texture binding changed behind the renderer.
void TellRenderer()
{
    if (p && p->pRend)
        p->pRend->invalidateGLStateCache();
}

int MaxSide()
{
    GLint Max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &Max);
    if (gMaxSideForTesting > 0 && (Max <= 0 || gMaxSideForTesting < Max))
        return gMaxSideForTesting;
    return Max;
}

} // namespace

unsigned Upload(const std::vector<std::uint8_t>& Pixels, int Width, int Height, bool bLinearFilter,
                std::string& Reason)
{
    Reason.clear();
    // Errors of earlier code are not ours to report.
    while (glGetError() != GL_NO_ERROR) {
    }
    const int Max = MaxSide();
    if (Width <= 0 || Height <= 0 || Max <= 0 || Width > Max || Height > Max) {
        Reason = "image exceeds the GL texture size limit";
        return 0;
    }
    if (Pixels.size() < std::size_t(Width) * std::size_t(Height) * 4) {
        Reason = "texture upload failed";
        return 0;
    }
    GLint OldAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &OldAlignment);
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    SetSampling(bLinearFilter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, OldAlignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    TellRenderer();
    bool bFailed = false;
    while (glGetError() != GL_NO_ERROR)
        bFailed = true;
    if (bFailed || Texture == 0) {
        Delete(Texture);
        Reason = "texture upload failed";
        return 0;
    }
    return Texture;
}

void SetSampling(bool bLinearFilter)
{
    const GLint Filter = bLinearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Delete(unsigned& Texture)
{
    if (Texture != 0) {
        const GLuint Name = Texture;
        glDeleteTextures(1, &Name);
        TellRenderer();
    }
    Texture = 0;
}

void SetMaxSideForTesting(int MaxSide)
{
    gMaxSideForTesting = MaxSide > 0 ? MaxSide : 0;
}

} // namespace GLTextureUpload
