// Rendering missing thumbnails: on one thread with its own EGL context sharing the main one
// when the program made that context itself, on the main thread otherwise.
#include "asset_library_app.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/sdl_compat_image.h"
#include "services/json_file_utils.h"

namespace tarvik::asset_library_app {

namespace {

// RenderThumbnailPixels draws and reads back at exactly this size, so a pixel buffer holds 148 *
// 82 * 4 = 48544 bytes.
constexpr std::int32_t kThumbnailWidth = 148;
constexpr std::int32_t kThumbnailHeight = 82;
constexpr float kFocal = 2.7395122f; // 1 / tan(0.35): a vertical field of view of 0.7 radians

// A zero vector is left as it is, which avoids a division by zero.
void Normalize(float (&v)[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (float& c : v)
            c /= length;
}

void Cross(const float (&a)[3], const float (&b)[3], float (&out)[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Right-handed look-at, column-major.
void LookAtMatrix(const float (&eye)[3], const float (&center)[3], float (&out)[16])
{
    // Forward must not be parallel to the fixed up vector, or the cross product below is zero and
    // the view collapses. ComputeThumbnailCamera keeps to this by always moving the eye along x
    // and z as well as y.
    float forward[3] = {center[0] - eye[0], center[1] - eye[1], center[2] - eye[2]};
    Normalize(forward);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float side[3];
    Cross(forward, up, side);
    Normalize(side);
    float trueUp[3];
    Cross(side, forward, trueUp);
    // The rows of the rotation are side, trueUp and -forward, because the camera looks down its
    // negative z axis. The last column holds the eye position projected on those axes and negated,
    // so the eye itself maps to the origin.
    const float m[16] = {side[0], trueUp[0], -forward[0], 0.0f,
                         side[1], trueUp[1], -forward[1], 0.0f,
                         side[2], trueUp[2], -forward[2], 0.0f,
                         -(side[0] * eye[0] + side[1] * eye[1] + side[2] * eye[2]),
                         -(trueUp[0] * eye[0] + trueUp[1] * eye[1] + trueUp[2] * eye[2]),
                         forward[0] * eye[0] + forward[1] * eye[1] + forward[2] * eye[2],
                         1.0f};
    std::copy(std::begin(m), std::end(m), out);
}

// Succeeds for a bare file name, which has no parent to create. Otherwise the result comes from
// checking the directory afterwards, so one that already exists counts as success.
bool MakeParentDirectories(const std::filesystem::path& path)
{
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty())
        return true;
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    return std::filesystem::is_directory(parent, error);
}

} // namespace

// Frames the box from a fixed direction at a distance that grows with its longest side. For bounds
// of -1 to 1 on each axis the extent is 2, the eye lies at (1.1, 0.56, 2.9), and the near and far
// planes are 0.02 and 24.
AssetLibraryApp::ThumbnailCamera AssetLibraryApp::ComputeThumbnailCamera(const float (&boundsMin)[3],
                                                                          const float (&boundsMax)[3])
{
    ThumbnailCamera camera;
    // The lower limit of 0.1 keeps a flat or single-point model from putting the eye on the centre
    // and the near plane on the far plane.
    camera.extent = 0.1f;
    for (int axis = 0; axis < 3; ++axis) {
        camera.center[axis] = (boundsMin[axis] + boundsMax[axis]) * 0.5f;
        camera.extent = std::max(camera.extent, boundsMax[axis] - boundsMin[axis]);
    }
    const float offset[3] = {0.55f, 0.28f, 1.45f};
    for (int axis = 0; axis < 3; ++axis)
        camera.eye[axis] = camera.center[axis] + camera.extent * offset[axis];
    LookAtMatrix(camera.eye, camera.center, camera.view);
    const float aspect = std::max(0.01f, static_cast<float>(kThumbnailWidth) / static_cast<float>(kThumbnailHeight));
    // The eye is about 1.58 extents from the centre and no corner of the box is more than 0.87
    // extents from it, so the box lies between the near plane and the far plane at 12 extents.
    camera.nearPlane = std::max(0.01f, 0.01f * camera.extent);
    camera.farPlane = 12.0f * camera.extent;
    std::fill(std::begin(camera.projection), std::end(camera.projection), 0.0f);
    // Dividing by the aspect of 148 / 82, about 1.80, keeps the model from being stretched
    // sideways, since the focal length is for the vertical field of view.
    camera.projection[0] = kFocal / aspect;
    camera.projection[5] = kFocal;
    // Elements 10, 11 and 14 form the usual OpenGL perspective depth mapping: the near plane goes
    // to -1 and the far plane to 1 after the divide by w, which element 11 sets to -z.
    camera.projection[10] = (camera.farPlane + camera.nearPlane) / (camera.nearPlane - camera.farPlane);
    camera.projection[11] = -1.0f;
    camera.projection[14] = 2.0f * camera.farPlane * camera.nearPlane / (camera.nearPlane - camera.farPlane);
    return camera;
}

// Loads the model, draws it into a temporary framebuffer and reads the result back as top-down
// RGBA. It needs a current GL context on the calling thread, which is either the generation thread
// or the caller of GenerateThumbnail. It returns false with a reason in error, if error is not
// null.
bool AssetLibraryApp::RenderThumbnailPixels(const AssetRecord& asset, std::vector<std::uint8_t>& pixels,
                                            std::int32_t& imageWidth, std::int32_t& imageHeight, std::string* error)
{
    GLBImporter model;
    if (!model.LoadFile(asset.path.string())) {
        if (error)
            *error = model.GetLastError();
        return false;
    }
    // Geometry is checked before any GL object exists, so this early return has only the model to
    // clear.
    if (std::string unusable = UnusableGeometryReason(model.GetPrimitives()); !unusable.empty()) {
        model.Clear();
        if (error)
            *error = std::move(unusable);
        return false;
    }
    imageWidth = kThumbnailWidth;
    imageHeight = kThumbnailHeight;
    pixels.clear();
    GLint savedViewport[4] = {};
    GLint savedFramebuffer = 0;
    // The caller's framebuffer binding and viewport are saved because this can run on the main
    // context between its own drawing. Both are put back below, whether or not the framebuffer
    // turns out complete.
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);

    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    // Framebuffer objects are not shared between contexts, so this one is created and deleted
    // within the same call on the same context.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, kThumbnailWidth, kThumbnailHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kThumbnailWidth, kThumbnailHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    // An incomplete framebuffer skips the drawing but not the clean-up; the failure is reported
    // only after the GL objects are deleted.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glViewport(0, 0, kThumbnailWidth, kThumbnailHeight);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.045f, 0.06f, 0.09f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const ThumbnailCamera camera = ComputeThumbnailCamera(model.BoundsMin, model.BoundsMax);
        GLBRenderer renderer;
        // The camera is built from the model's own bounds and the world matrix is the identity, so
        // the renderer must not rescale the model: it would no longer fit the frame computed for
        // it.
        renderer.bAutoFitToUnit = false;
        std::fill(std::begin(renderer.BaseColor), std::end(renderer.BaseColor), 1.0f);
        std::copy(std::begin(camera.eye), std::end(camera.eye), renderer.EyePosition);
        renderer.bUseStudioLighting = true;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        renderer.RenderWorld(model, identity, camera.view, camera.projection, 1.0f);

        pixels.resize(static_cast<std::size_t>(kThumbnailWidth) * kThumbnailHeight * 4);
        GLint previousPack = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
        // Alignment 1 means rows are packed without padding whatever the width, matching the
        // vector size set above. The former value is restored because it is context state that
        // other code may rely on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kThumbnailWidth, kThumbnailHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
        // GL's first row is the bottom; the image's is the top.
        const std::size_t rowBytes = static_cast<std::size_t>(kThumbnailWidth) * 4;
        // Swaps rows from the outside in: row 0 with 81, then on to row 40 with 41. An odd height
        // would leave the middle row in place.
        for (std::int32_t row = 0; row < kThumbnailHeight / 2; ++row)
            std::swap_ranges(pixels.begin() + row * rowBytes, pixels.begin() + (row + 1) * rowBytes,
                             pixels.begin() + (kThumbnailHeight - 1 - row) * rowBytes);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    model.Clear();
    if (!complete) {
        if (error)
            *error = "thumbnail framebuffer is incomplete";
        pixels.clear();
        return false;
    }
    return !pixels.empty();
}

bool AssetLibraryApp::SaveThumbnailPNG(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels,
                                       std::int32_t imageWidth, std::int32_t imageHeight)
{
    // The size check keeps the encoder from reading past the end of the vector when the dimensions
    // and the buffer disagree.
    if (path.empty() || pixels.size() != static_cast<std::size_t>(imageWidth) * imageHeight * 4)
        return false;
    std::vector<std::uint8_t> encoded;
    if (!MakeParentDirectories(path) || !sdl_compat::EncodePNG(pixels.data(), imageWidth, imageHeight, encoded))
        return false;
    // ThumbnailStep takes a regular file at this path as a finished thumbnail and may look while
    // the generation thread is writing, so a half-written file must not appear under the final
    // name.
    return tarvik_io::WriteFileAtomically(path.string(), encoded.data(), encoded.size());
}

// ----
// [The generation thread]
// ----

void AssetLibraryApp::StartThumbnailGenerationWorker()
{
    if (thumbnailGenerationWorker.joinable() || !nativeEGLActive)
        return;
    {
        std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
        // An earlier stop, or a failed setup, leaves this flag true; the new thread would then
        // have its requests refused.
        thumbnailGenerationStopping = false;
    }
    // Set before the thread starts, because the thread clears it when its setup fails; setting it
    // afterwards could overwrite that.
    thumbnailGenerationWorkerActive = true;
    thumbnailGenerationWorker = std::thread([this] { ThumbnailGenerationWorker(); });
}

// Drops waiting requests, lets a render in progress finish and joins the thread, so the call can
// block for the length of one render.
void AssetLibraryApp::StopThumbnailGenerationWorker()
{
    if (!thumbnailGenerationWorker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
        thumbnailGenerationStopping = true;
        // The thread leaves its loop only when it finds the queue empty, so without this it would
        // render all waiting requests before stopping.
        thumbnailGenerationRequests.clear();
    }
    thumbnailGenerationCondition.notify_all();
    // The mutex is released before joining, since the thread needs it to wake and to finish its
    // last result.
    thumbnailGenerationWorker.join();
    thumbnailGenerationWorkerActive = false;
    std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
    thumbnailGenerationResults.clear();
}

// Sets up a context on this thread, then turns requests into PNG files and pixel results until
// told to stop. It leaves the image caches alone: DrainThumbnailGenerationResults fills those from
// the result queue.
void AssetLibraryApp::ThumbnailGenerationWorker()
{
    const auto display = static_cast<EGLDisplay>(eglDisplay);
    const auto config = static_cast<EGLConfig>(eglConfig);
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    // EGL keeps the bound API per thread, so the main thread's choice does not apply here.
    bool ready = display != EGL_NO_DISPLAY && eglBindAPI(EGL_OPENGL_API);
    if (ready) {
        // Thumbnails are drawn into a framebuffer object, so the surface serves only to make the
        // context current and 1 by 1 pixel is enough.
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        ready = surface != EGL_NO_SURFACE;
    }
    if (ready) {
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        context = eglCreateContext(display, config, static_cast<EGLContext>(eglContext), contextAttributes);
        ready = context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context);
    }
    if (!ready) {
        // Silent: the main thread renders thumbnails from now on.
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        {
            std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
            // From here QueueThumbnailGeneration returns false, which makes ThumbnailStep fall
            // back to GenerateThumbnail.
            thumbnailGenerationStopping = true;
        }
        thumbnailGenerationWorkerActive = false;
        return;
    }

    for (;;) {
        ThumbnailGenerationRequest request;
        {
            std::unique_lock<std::mutex> lock(thumbnailGenerationMutex);
            // The condition is tested under the lock before sleeping, so a request queued before
            // the thread gets here is not missed and a spurious wake-up does no harm.
            thumbnailGenerationCondition.wait(
                lock, [this] { return thumbnailGenerationStopping || !thumbnailGenerationRequests.empty(); });
            if (thumbnailGenerationRequests.empty())
                break;
            request = std::move(thumbnailGenerationRequests.front());
            thumbnailGenerationRequests.pop_front();
        }
        // The lock is released by now, so the main thread can queue and drain while this one
        // renders.
        ThumbnailGenerationResult result;
        result.asset = std::move(request.asset);
        if (RenderThumbnailPixels(result.asset, result.pixels, result.width, result.height, &result.error) &&
            !SaveThumbnailPNG(result.asset.thumbnailPath, result.pixels, result.width, result.height)) {
            result.error = "could not save generated preview";
            // Empty pixels are how DrainThumbnailGenerationResults recognises a failure, so a
            // picture that could not be saved must not keep them.
            result.pixels.clear();
        }
        std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
        if (!thumbnailGenerationStopping)
            thumbnailGenerationResults.push_back(std::move(result));
    }
    // The renderer's cache for this context must go while the context is still current. The
    // context is then unbound before it is destroyed, as EGL puts off destroying one that is
    // current.
    GLBRenderer::ReleaseCurrentContextCache();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
}

// Returns false when no thread will take the request, and the caller must then render by itself.
bool AssetLibraryApp::QueueThumbnailGeneration(const AssetRecord& asset)
{
    if (!thumbnailGenerationWorkerActive)
        return false;
    {
        std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
        // Checked again under the lock, as the thread may give up its setup after the test of the
        // active flag above.
        if (thumbnailGenerationStopping)
            return false;
        thumbnailGenerationRequests.push_back(ThumbnailGenerationRequest{asset});
    }
    thumbnailGenerationCondition.notify_one();
    return true;
}

// Does the thread's work on the calling thread, blocking until the file is written, and then
// updates the caches directly instead of through the result queue.
bool AssetLibraryApp::GenerateThumbnail(const AssetRecord& asset, std::string* error)
{
    std::vector<std::uint8_t> pixels;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    if (!RenderThumbnailPixels(asset, pixels, imageWidth, imageHeight, error))
        return false;
    std::error_code fileError;
    if (!SaveThumbnailPNG(asset.thumbnailPath, pixels, imageWidth, imageHeight) ||
        !std::filesystem::is_regular_file(asset.thumbnailPath, fileError)) {
        if (error)
            *error = "could not save generated preview";
        return false;
    }
    // With the attempt forgotten, ThumbnailStep may generate this thumbnail again should its file
    // disappear. After a failure the entry stays, which prevents a retry at each step.
    thumbnailAttempts.erase(asset.path.string());
    modelFailures.erase(asset.path.string());
    // The pixels go straight to the cache, so the file just written need not be decoded.
    CacheThumbnailImage(asset.thumbnailPath.string(), std::move(pixels), imageWidth, imageHeight);
    return true;
}

// Moves finished renders into the caches and reports whether anything changed; results for deleted
// thumbnails do not count as a change.
bool AssetLibraryApp::DrainThumbnailGenerationResults()
{
    std::deque<ThumbnailGenerationResult> results;
    {
        std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
        // Swapping the whole queue out holds the lock only briefly, and the caches are then
        // updated without it.
        results.swap(thumbnailGenerationResults);
    }
    bool changed = false;
    for (ThumbnailGenerationResult& result : results) {
        const std::string key = result.asset.thumbnailPath.string();
        // The thumbnail was deleted while its render was queued or running. The thread has since
        // written the file anew, so it is removed once more.
        if (deletedThumbnailKeys.contains(key)) {
            std::error_code ignored;
            std::filesystem::remove(result.asset.thumbnailPath, ignored);
            continue;
        }
        if (result.pixels.empty()) {
            RecordModelFailure(result.asset.path,
                               result.error.empty() ? "its thumbnail could not be rendered" : result.error);
            changed = true;
            continue;
        }
        thumbnailAttempts.erase(result.asset.path.string());
        modelFailures.erase(result.asset.path.string());
        CacheThumbnailImage(key, std::move(result.pixels), result.width, result.height);
        changed = true;
    }
    return changed;
}

} // namespace tarvik::asset_library_app
