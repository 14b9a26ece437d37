#pragma once
// GLCameraView: the live picture of one camera. Each new frame revision is copied once and
// uploaded into a texture, through two alternating pixel-unpack buffers where the context has
// them (direct uploads otherwise, and for good after a GL error in a buffer upload), then drawn
// fitted into the view over a background inside an outline. Without a picture it shows the
// camera's status text, or "No capture backend" without a camera. While the camera runs, the
// host window's status bar shows its summary and the upload method. GL thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"

class GLColor;
class Rend;
class V4L2Capture;

class GLCameraView : public GLChildWindow
{
public:
    GLCameraView();
    explicit GLCameraView(unsigned long ChildWindowID);
    ~GLCameraView() override;

    // The next render uploads the new camera's current frame; the last picture stays until
    // then (with an empty camera, until the view is destroyed).
    void SetCapture(const std::shared_ptr<V4L2Capture>& Capture);
    std::shared_ptr<V4L2Capture> GetCapture() const { return pCapture; }

    bool Init() override;
    void Destroy() override;
    void Render(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void MouseProcessing() override {}

    // Tests: the GL version and extension strings the buffer support test reads (null: the
    // context's own). Applies to views that have not decided yet.
    using GLStringSource = std::function<const char*(unsigned Name)>;
    static void SetGLStringSourceForTesting(GLStringSource Source);

    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;
    GLColor* pTextColor = nullptr;
    // Outline width in pixels, handed to the renderer unchanged (0 included).
    double BorderWidth = 5.0;
    // The picture's inset: PaddingPx over the screen size in NDC, i.e. half of it in pixels.
    double PaddingPx = 8.0;
    // Placeholder text size; 0 or less takes the renderer's smaller default.
    int FontPx = 0;
    bool bLinearFilter = true;
    bool bPreserveAspect = true;

private:
    friend struct GLCameraViewTestAccess;

    static constexpr int UploadPBOCount = 2;

    void SyncTexture();
    bool SupportsUploadPBO();
    bool EnsureUploadBuffers(std::size_t Bytes);
    void ReleaseUploadBuffers();
    void ReleaseTexture();
    // Direct upload of UploadPixels (width x height).
    void UploadDirect(int Width, int Height);
    // Stops hearing about the camera's new frames.
    void DetachFrameListener();

    // Where the capture thread reports damage for a new frame: the last drawn rectangle and
    // its renderer (null until drawn, and again after Destroy).
    struct DamageTarget
    {
        std::mutex Mutex;
        Rend* Renderer = nullptr;
        float X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
    };

    std::shared_ptr<V4L2Capture> pCapture;
    unsigned TextureID = 0;
    unsigned UploadPBOIDs[UploadPBOCount] = {0, 0};
    bool bTextureInitialized = false;
    bool bUploadPBOSupportKnown = false;
    bool bUploadPBOSupported = false;
    bool bLastUploadUsedPBO = false;
    int FrameWidth = 0;
    int FrameHeight = 0;
    std::size_t UploadPBOSize = 0;
    int NextUploadPBOIndex = 0;
    std::uint64_t UploadedRevision = 0;
    std::vector<unsigned char> UploadPixels;
    std::shared_ptr<DamageTarget> pDamageTarget = std::make_shared<DamageTarget>();
    int FrameListenerToken = 0;
};
