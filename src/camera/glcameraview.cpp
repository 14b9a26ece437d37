/*
 * Renders a camera's newest frame by pulling, not being handed, pixels: the drawing Render calls
 * SyncTexture, which compares revisions, copies the frame to UploadPixels and sends it through a
 * pixel-unpack buffer or UploadDirect. UploadedRevision is the hinge: it names the frame in the
 * texture, and a change to it during a render triggers a redraw request. The capture's listener
 * touches no GL; it only reports damage through a mutex-guarded DamageTarget that it co-owns with
 * the view. GL objects live until Destroy, which also silences that target.
 */
#include "camera/glcameraview.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "camera/glframe_texture.h"
#include "core/raw_gl_scope.h"
#include "camera/v4l2_capture.h"
#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glwindow.h"
#include "widgets/glwidget_draw.h"

namespace {

// One source serves all views; an empty function means the strings come from the GL context.
GLCameraView::GLStringSource& StringSource()
{
    static GLCameraView::GLStringSource Source;
    return Source;
}

const char* GLString(GLenum Name)
{
    if (StringSource())
        return StringSource()(Name);
    return reinterpret_cast<const char*>(glGetString(Name));
}

// Takes the pointer by reference so that it ends up null, which the null checks in Render rely on
// after Destroy.
void DeleteColour(GLColor*& Colour)
{
    delete Colour;
    Colour = nullptr;
}

} // namespace

GLCameraView::GLCameraView() = default;

GLCameraView::GLCameraView(unsigned long ID) : GLChildWindow(ID) {}

// Only the listener is dropped here; texture, buffers and colours are released in Destroy.
GLCameraView::~GLCameraView()
{
    DetachFrameListener();
}

// Token 0 stands for no listener, so repeated calls do nothing. The token belongs to the capture
// now in pCapture, so this has to run before that pointer is replaced.
void GLCameraView::DetachFrameListener()
{
    if (pCapture && FrameListenerToken)
        pCapture->RemoveFrameListener(FrameListenerToken);
    FrameListenerToken = 0;
}

void GLCameraView::SetGLStringSourceForTesting(GLStringSource Source)
{
    StringSource() = std::move(Source);
}

void GLCameraView::SetCapture(const std::shared_ptr<V4L2Capture>& Capture)
{
    DetachFrameListener();
    pCapture = Capture;
    if (pCapture) {
        // A frame that arrives while the desktop idles must still get drawn.
        const std::shared_ptr<DamageTarget> Target = pDamageTarget;
        // The lambda holds the shared target and not the view, so a late call from the capture
        // still finds live memory. It keeps the mutex during the invalidate call, so Destroy
        // cannot clear the renderer halfway through.
        FrameListenerToken = pCapture->AddFrameListener([Target] {
            std::lock_guard<std::mutex> Lock(Target->Mutex);
            if (Target->Renderer)
                Target->Renderer->invalidateRectNDC(Target->X1, Target->YTop, Target->X2, Target->YBottom,
                                                    RenderDamageReason::Animation);
        });
    }
    // Another camera counts its own revisions, and one of them could equal the old number. Zero
    // never matches a real frame, so the next one is uploaded.
    UploadedRevision = 0;
    bLastUploadUsedPBO = false;
}

// Overwrites all four colour pointers, so colours of a caller's own belong after this call.
// Destroy deletes them, so they must come from new.
bool GLCameraView::Init()
{
    GLChildWindow::Init();
    pBackColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pBorderFocusColor = new GLColor(GLTheme::FocusBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    return true;
}

void GLCameraView::Destroy()
{
    {
        // With the lock held no listener is in the middle of using the renderer, and later ones
        // see null and do nothing.
        std::lock_guard<std::mutex> Lock(pDamageTarget->Mutex);
        pDamageTarget->Renderer = nullptr;
    }
    ReleaseTexture();
    GLChildWindow::Destroy();
    DeleteColour(pBackColor);
    DeleteColour(pBorderColor);
    DeleteColour(pBorderFocusColor);
    DeleteColour(pTextColor);
}

// Decides once per view and caches the answer. SyncTexture overwrites the cached answer with false
// after a failed buffer upload, which is how the fallback becomes permanent.
bool GLCameraView::SupportsUploadPBO()
{
    if (bUploadPBOSupportKnown)
        return bUploadPBOSupported;
    bUploadPBOSupportKnown = true;
    bUploadPBOSupported = false;
    int Major = 0, Minor = 0;
    const char* Version = GLString(GL_VERSION);
    // Pixel buffer objects are core from GL 2.1: "2.1 Mesa" parses as 2 and 1 and passes, while
    // "2.0" goes on to the extension list. A version text that does not start with two numbers
    // takes that path too.
    if (Version && std::sscanf(Version, "%d.%d", &Major, &Minor) == 2 && (Major > 2 || (Major == 2 && Minor > 0)))
        bUploadPBOSupported = true;
    else if (const char* Extensions = GLString(GL_EXTENSIONS))
        bUploadPBOSupported = std::strstr(Extensions, "GL_ARB_pixel_buffer_object") != nullptr;
    return bUploadPBOSupported;
}

// Returns true only with two buffers of exactly Bytes each. A 640 x 480 frame needs 1,228,800
// bytes; when the camera changes resolution both buffers are deleted and made anew. On false the
// caller uploads directly.
bool GLCameraView::EnsureUploadBuffers(std::size_t Bytes)
{
    if (!SupportsUploadPBO())
        return false;
    if (Bytes == 0) {
        ReleaseUploadBuffers();
        return false;
    }
    if (UploadPBOIDs[0] && UploadPBOIDs[1] && UploadPBOSize == Bytes)
        return true;
    ReleaseUploadBuffers();
    GLuint Names[UploadPBOCount] = {0, 0};
    glGenBuffers(UploadPBOCount, Names);
    for (int i = 0; i < UploadPBOCount; ++i) {
        // Stored before the check below, so that ReleaseUploadBuffers can delete the one buffer
        // that was made if the other was not.
        UploadPBOIDs[i] = Names[i];
        if (!Names[i])
            continue;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, Names[i]);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(Bytes), nullptr, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!Names[0] || !Names[1]) {
        ReleaseUploadBuffers();
        return false;
    }
    UploadPBOSize = Bytes;
    NextUploadPBOIndex = 0;
    return true;
}

// Copes with a half-filled pair, since names of 0 are skipped. Clearing the size makes the next
// EnsureUploadBuffers allocate again.
void GLCameraView::ReleaseUploadBuffers()
{
    for (unsigned& Name : UploadPBOIDs) {
        if (Name) {
            const GLuint Buffer = Name;
            glDeleteBuffers(1, &Buffer);
        }
        Name = 0;
    }
    UploadPBOSize = 0;
    NextUploadPBOIndex = 0;
}

void GLCameraView::ReleaseTexture()
{
    GLFrameTexture::DeleteTexture(TextureID);
    bTextureInitialized = false;
    FrameWidth = 0;
    FrameHeight = 0;
    bLastUploadUsedPBO = false;
    // DeleteTexture opens a scope of its own, so this one is needed only when there are buffers to
    // delete.
    if (UploadPBOIDs[0] || UploadPBOIDs[1]) {
        const RawGLScope Guard;
        ReleaseUploadBuffers();
    }
    UploadPixels.clear();
}

// Needs the frame texture bound and no unpack buffer bound: with one bound, GL would take the
// pixel pointer as an offset into that buffer.
void GLCameraView::UploadDirect(int Width, int Height)
{
    GLFrameTexture::UploadFrame(GL_RGBA, UploadPixels.data(), Width, Height, bTextureInitialized, FrameWidth,
                                FrameHeight);
    bLastUploadUsedPBO = false;
}

void GLCameraView::SyncTexture()
{
    if (!pCapture)
        return;
    // Comparing numbers first spares copying a whole frame on renders where nothing has changed.
    const std::uint64_t Latest = pCapture->GetLatestFrameRevision();
    if (Latest == 0 || Latest == UploadedRevision)
        return;
    int Width = 0, Height = 0;
    std::uint64_t Revision = 0;
    if (!pCapture->CopyLatestFrameRGBA(UploadPixels, Width, Height, Revision))
        return;
    // A newer frame may have arrived since the first check, so the revision that came with the
    // copied pixels is the one tested and later recorded.
    if (Revision == 0 || Revision == UploadedRevision || Width <= 0 || Height <= 0 || UploadPixels.empty())
        return;
    // Four bytes per RGBA pixel, widened before multiplying so that the product is not formed in
    // int.
    const std::size_t Bytes = std::size_t(Width) * std::size_t(Height) * 4;
    // The camera hands whole frames; anything shorter would be read past its end.
    if (UploadPixels.size() < Bytes)
        return;

    const RawGLScope Guard;
    GLFrameTexture::BindFrameTexture(TextureID, bLinearFilter);

    if (EnsureUploadBuffers(Bytes)) {
        const int Index = NextUploadPBOIndex % UploadPBOCount;
        // Empties the error queue, so that the check after the upload reports this upload and not
        // an older, unrelated error.
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, UploadPBOIDs[Index]);
        // Orphaning: the driver hands fresh storage instead of waiting for the last upload.
        glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(Bytes), nullptr, GL_STREAM_DRAW);
        void* Mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        if (Mapped) {
            std::memcpy(Mapped, UploadPixels.data(), Bytes);
            // A false result means the buffer's contents were lost while mapped. The frame then
            // goes up directly from UploadPixels, which still holds it.
            if (glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE) {
                // With an unpack buffer bound, the null pointer means offset 0 in that buffer. The
                // storage is redefined only when the size differs or none exists yet.
                if (bTextureInitialized && FrameWidth == Width && FrameHeight == Height)
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                else
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                if (glGetError() == GL_NO_ERROR) {
                    bTextureInitialized = true;
                    FrameWidth = Width;
                    FrameHeight = Height;
                    // The index moves on only after a successful upload, giving 0, 1, 0, 1, so
                    // consecutive frames use different buffers.
                    NextUploadPBOIndex = (Index + 1) % UploadPBOCount;
                    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
                    bLastUploadUsedPBO = true;
                    glBindTexture(GL_TEXTURE_2D, 0);
                    UploadedRevision = Revision;
                    return;
                }
                glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
                ReleaseUploadBuffers();
                // From here on SupportsUploadPBO answers false without asking GL, and this frame
                // continues to the direct upload below.
                bUploadPBOSupportKnown = true;
                bUploadPBOSupported = false;
            }
        }
        // Also reached when mapping or unmapping failed. The buffers and the support flag stay as
        // they are then, so the next frame tries them again. Unbinding is required before
        // UploadDirect passes a real pointer.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    UploadDirect(Width, Height);
    glBindTexture(GL_TEXTURE_2D, 0);
    UploadedRevision = Revision;
}

void GLCameraView::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (GLWidgetDraw::PlaceInHostContent(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLCameraView::Render(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY)
{
    LX1 = X1, LY1 = YTop, LX2 = X2, LY2 = YBottom;
    // NDC y grows upwards, so a proper rectangle has YTop above YBottom. A hidden view returns
    // before SyncTexture and uploads nothing.
    if (!bVisible || X1 >= X2 || YTop <= YBottom)
        return;
    const std::uint64_t Before = UploadedRevision;
    SyncTexture();
    if (pParentGLWindow && pCapture && pCapture->IsRunning())
        pParentGLWindow->SetStatusBarText(pCapture->GetStatusSummary() + "  |  Upload " +
                                          (bLastUploadUsedPBO ? "PBO" : "Direct"));

    const double L = X1 + DeltaX, T = YTop + DeltaY, R = X2 + DeltaX, B = YBottom + DeltaY;
    {
        // Publishes the rectangle as drawn, offsets included, for the capture thread. The inner
        // block releases the lock before this method calls the renderer itself.
        std::lock_guard<std::mutex> Lock(pDamageTarget->Mutex);
        pDamageTarget->Renderer = GLFrameTexture::Renderer();
        pDamageTarget->X1 = float(L), pDamageTarget->YTop = float(T);
        pDamageTarget->X2 = float(R), pDamageTarget->YBottom = float(B);
    }
    // A new picture changes the view without any input: the desktop must draw it.
    if (UploadedRevision != Before)
        if (Rend* Renderer = GLFrameTexture::Renderer())
            Renderer->invalidateRectNDC(float(L), float(T), float(R), float(B), RenderDamageReason::Animation);

    const GLWidgetDraw::DepthTestOff NoDepth;
    if (pBackColor)
        GLWidgetDraw::DrawRect(L, T, R, B, *pBackColor);

    double ScreenW = 1.0, ScreenH = 1.0;
    GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
    if (TextureID && bTextureInitialized && FrameWidth >= 1 && FrameHeight >= 1) {
        double IL = L + PaddingPx / ScreenW, IR = R - PaddingPx / ScreenW;
        double IT = T - PaddingPx / ScreenH, IB = B + PaddingPx / ScreenH;
        if (bPreserveAspect) {
            // NDC spans two units across the screen, so half the span times the screen size gives
            // pixels. Aspect ratios compare correctly only in pixels; the minimum of 1 keeps the
            // divisions below defined.
            const double AvailW = std::max((IR - IL) * 0.5 * ScreenW, 1.0);
            const double AvailH = std::max((IT - IB) * 0.5 * ScreenH, 1.0);
            const double FrameAspect = double(FrameWidth) / double(FrameHeight);
            // An area wider than the frame keeps its height and narrows the picture. For 1600 x
            // 800 pixels and a 640 x 480 frame, 2.0 exceeds 1.33, so the picture is about 1067 x
            // 800, centred. The other branch keeps the width: 600 x 600 gives 600 x 450.
            if (AvailW / AvailH > FrameAspect) {
                const double Half = 0.5 * AvailH * FrameAspect * 2.0 / ScreenW;
                const double Mid = 0.5 * (IL + IR);
                IL = Mid - Half, IR = Mid + Half;
            } else {
                const double Half = 0.5 * (AvailW / FrameAspect) * 2.0 / ScreenH;
                const double Mid = 0.5 * (IT + IB);
                IT = Mid + Half, IB = Mid - Half;
            }
        }
        GLWidgetDraw::DrawTexturedQuad(TextureID, IL, IT, IR, IB, 0.0, 0.0, 1.0, 1.0);
    }

    const GLColor* Outline = (bHasFocus || bHasMouseOver) ? pBorderFocusColor : pBorderColor;
    if (Outline)
        GLWidgetDraw::DrawPolyline({float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)},
                                   *Outline, BorderWidth, true);

    // Once a texture exists its last picture stays in place of the text, also after a change of
    // camera.
    if (!TextureID) {
        TTF* Font = GLWidgetDraw::Text();
        const std::string Text = pCapture ? pCapture->GetStatusText() : std::string("No capture backend");
        if (Font && pTextColor && !Text.empty()) {
            const int Px = FontPx >= 1 ? GLTheme::ScaleTextPx(FontPx, 8, 96) : GLFrameTexture::Renderer()->FontSmallerPx;
            // Cuts off status text that is wider than the view.
            const GLWidgetDraw::StencilClip Clip(L, T, R, B);
            Font->Text3DC(Text.c_str(), float(0.5 * (L + R)), float(0.5 * (T + B)), 0.03f, Px, *pTextColor);
        }
    }
}
