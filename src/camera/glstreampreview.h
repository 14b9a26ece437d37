#pragma once
// GLStreamPreview: shows frames pulled from its owner. Every render calls Provider; a frame
// with a new revision is uploaded (BGRA, made opaque) into a texture and drawn fitted into the
// box; without a picture it shows PlaceholderText. Its state is never saved. GL thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"

class GLColor;

class GLStreamPreview : public GLChildWindow
{
public:
    // Fills Pixels with Width x Height BGRA pixels (rows top first, tightly packed) and a
    // non-zero Revision that changes with the picture; false when there is no frame. The same
    // vector comes back at every call.
    using FrameProvider =
        std::function<bool(std::vector<unsigned char>& Pixels, int& Width, int& Height, std::uint64_t& Revision)>;

    GLStreamPreview();
    explicit GLStreamPreview(unsigned long ChildWindowID);
    ~GLStreamPreview() override;

    bool Init() override;
    void Destroy() override;
    // Placed from the host window's rectangle: half the border in from the left, half the
    // title bar down from the top.
    void Render(double DeltaX, double DeltaY) override;
    // Draws into the given box; the box is not recorded, so hit tests never find the preview.
    void Render(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    bool bHasBackground = true;
    bool bHasBorder = true;
    double BorderWidth = 5.0;
    bool bLinearFilter = true;
    std::string PlaceholderText = "Preview unavailable.";
    // Clearing it keeps the last picture.
    FrameProvider Provider;

private:
    friend struct GLStreamPreviewTestAccess;

    void SyncTexture();
    void DrawTextPlaceholder(double X1, double YTop, double X2, double YBottom) const;
    // The next render uploads the provider's current frame again.
    void ReleaseTexture();

    unsigned TextureID = 0;
    bool bTextureInitialized = false;
    int TextureWidth = 0;
    int TextureHeight = 0;
    std::uint64_t UploadedRevision = 0;
    std::vector<unsigned char> UploadPixels;
};
