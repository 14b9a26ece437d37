/*
 * Turns RGBA8 pixels into a new 2D texture, whose name the caller then holds until it passes it to
 * Delete. The short Upload only fills in an Options; the long one checks sizes before creating
 * anything, fills level 0, lets SetMipmapChain add the smaller levels, and reads the GL errors
 * once at the end for the whole sequence. SetSampling and SetMipmapChain act on whichever texture
 * is bound, so they run between the bind and the unbind. A current GL context is needed
 * throughout.
 */
#include "widgets/gltexture_upload.h"

#include <algorithm>
#include <cstring>

#include <GL/gl.h>
#include <GL/glext.h>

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

// The anisotropy enumerants are an extension before GL 4.6; asking without it is an error.
bool HasAnisotropy()
{
    GLint Count = 0;
    // Extensions are asked for one by one, since a core profile has no single extension string. If
    // the count query fails, Count stays 0 and the answer is false.
    glGetIntegerv(GL_NUM_EXTENSIONS, &Count);
    for (GLint Index = 0; Index < Count; ++Index) {
        const char* Name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(Index)));
        if (Name && (std::strcmp(Name, "GL_EXT_texture_filter_anisotropic") == 0 ||
                     std::strcmp(Name, "GL_ARB_texture_filter_anisotropic") == 0))
            return true;
    }
    return false;
}

// Level 0 of the bound texture is in place.
void SetMipmapChain(const Options& With, int Width, int Height)
{
    // Replaces the minifying filter from SetSampling, which reads level 0 only and would leave the
    // chain unused.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    With.bLinearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 0.0f);
    if (With.bAnisotropic && HasAnisotropy()) {
        GLfloat Largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &Largest);
        if (Largest > 1.0f)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Largest);
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    // The cap comes after the chain is generated, so it limits sampling only. For 256 x 64 the
    // loop counts 6 halvings of 64: a MaxMipLevel of 4 gives 4, one of 10 gives 6.
    if (With.MaxMipLevel >= 0) {
        int Levels = 0;
        for (int Side = std::min(Width, Height); Side > 1; Side /= 2)
            ++Levels;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::min(Levels, With.MaxMipLevel));
    }
}

int MaxSide()
{
    GLint Max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &Max);
    // The testing limit can only lower the context's own, or stand in when GL reports none.
    if (gMaxSideForTesting > 0 && (Max <= 0 || gMaxSideForTesting < Max))
        return gMaxSideForTesting;
    return Max;
}

} // namespace

unsigned Upload(const std::vector<std::uint8_t>& Pixels, int Width, int Height, bool bLinearFilter,
                std::string& Reason)
{
    Options With;
    With.bLinearFilter = bLinearFilter;
    return Upload(Pixels, Width, Height, With, Reason);
}

unsigned Upload(const std::vector<std::uint8_t>& Pixels, int Width, int Height, const Options& With,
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
    // Multiplied as size_t, because large sides would overflow int. A longer buffer is accepted
    // and its tail ignored.
    if (Pixels.size() < std::size_t(Width) * std::size_t(Height) * 4) {
        Reason = "texture upload failed";
        return 0;
    }
    GLint OldAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &OldAlignment);
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    SetSampling(With.bLinearFilter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, OldAlignment);
    if (With.bMipmaps)
        SetMipmapChain(With, Width, Height);
    glBindTexture(GL_TEXTURE_2D, 0);
    TellRenderer();
    bool bFailed = false;
    // Empties the error queue, so a failure in sampling, level 0 or the mipmap chain rejects the
    // texture.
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
    // Deleting a bound texture resets the binding to 0, so the renderer has to hear of it.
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
