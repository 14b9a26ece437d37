#pragma once
// GL work the camera and stream widgets share: their texture and buffer calls run inside a
// RawGLScope (core/raw_gl_scope.h).

class Rend;

namespace GLFrameTexture {

// The renderer, or null without core or renderer.
Rend* Renderer();

// Creates Texture when it is 0, binds it, sets both filters (linear or nearest), clamps to the
// edge on both axes and sets an unpack alignment of 1.
void BindFrameTexture(unsigned& Texture, bool bLinearFilter);
// Uploads Width x Height pixels (Format GL_RGBA or GL_BGRA, unsigned bytes) into the bound
// texture: its contents are replaced when its storage already has that size, otherwise RGBA8
// storage of that size is defined and recorded in the three outputs.
void UploadFrame(unsigned Format, const unsigned char* Pixels, int Width, int Height, bool& bInitialized,
                 int& StoredWidth, int& StoredHeight);
// Deletes Texture when it is not 0 and sets it to 0.
void DeleteTexture(unsigned& Texture);

} // namespace GLFrameTexture
