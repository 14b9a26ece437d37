#pragma once
// Uploads decoded RGBA8 pixels (rows top first) into a 2D texture of its own, as the widgets
// that show image files need it: level 0, unpack alignment 1, clamp to edge on both axes,
// both filters linear or both nearest. Terrain textures ask for more through Options: a
// mipmap chain (trilinear, optionally capped at a level) and anisotropic filtering.
// The renderer's GL state cache is invalidated, since the texture binding changes behind it.
// GL thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace GLTextureUpload {

struct Options
{
    bool bLinearFilter = true;
    bool bMipmaps = false;     // a generated chain, minified linear-mipmap-linear
    int MaxMipLevel = -1;      // with bMipmaps: highest level used, min(⌊log2(shorter side)⌋, this); −1 all
    bool bAnisotropic = false; // the driver's largest anisotropy, when it has any above 1
};

// The texture name, or 0 with Reason set: "image exceeds the GL texture size limit" when a
// side passes GL_MAX_TEXTURE_SIZE, "texture upload failed" when GL reported an error. No
// texture is left behind on failure, and no GL error stays pending.
unsigned Upload(const std::vector<std::uint8_t>& Pixels, int Width, int Height, bool bLinearFilter,
                std::string& Reason);
// The same with the options above; an error of glGenerateMipmap fails the upload too.
unsigned Upload(const std::vector<std::uint8_t>& Pixels, int Width, int Height, const Options& With,
                std::string& Reason);

// The bound 2D texture: both filters linear or nearest, clamp to edge on both axes.
void SetSampling(bool bLinearFilter);

// Deletes the texture when it is not 0 and sets it to 0.
void Delete(unsigned& Texture);

// Tests: a limit below the context's (0 restores the context's own).
void SetMaxSideForTesting(int MaxSide);

} // namespace GLTextureUpload
