// The thumbnail rail: its geometry and scrolling, the decode pool and the image and texture
// caches, and the per-update step that picks the next thumbnail to generate.
//
// Sections, in order: [Decode pool], [Caches], [The per-update step]
#include "asset_library_app.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include <GL/gl.h>

#include "asset_library_app_layout.h"
#include "gfx/image_decode.h"
#include "platform/sdl_compat_window.h"
#include "services/usable_cores.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

constexpr float kPrefetchMargin = 2700.0f;   // 18 card steps above and below the view
// Counts waiting requests only, not those a worker has already taken.
constexpr std::size_t kMaxDecodeRequests = 256;
// Applies separately to the decoded images and to the GL textures.
constexpr std::size_t kMaxCachedThumbnails = 512;
// Lets at most four generations start per second: after one at 1000 ms the next can start at 1250
// ms.
constexpr std::uint64_t kGenerationIntervalMs = 250;

bool IsRegularFile(const std::filesystem::path& path)
{
    // The error_code overload makes a missing or unreadable path simply false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

float AssetLibraryApp::ThumbnailContentHeight() const
{
    const float count = static_cast<float>(filteredIndices.size());
    // The last card needs no full step, so 8 is taken off the total. An empty list would give -8
    // and is raised to 0.
    return std::max(0.0f, count * kCardStep - 8.0f);
}

float AssetLibraryApp::ThumbnailViewportHeight() const
{
    const PreviewRect cards = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Cards;
    // At least 1, even if the window is so small that the layout leaves no room for cards.
    return std::max(1.0f, cards.y2 - cards.y1);
}

float AssetLibraryApp::ThumbnailMaxScroll() const
{
    // Zero when the cards fit in the view; the scrollbar methods take that as nothing to scroll.
    return std::max(0.0f, ThumbnailContentHeight() - ThumbnailViewportHeight());
}

float AssetLibraryApp::ThumbnailViewportTop() const
{
    return ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport.y1;
}

UiRect AssetLibraryApp::ThumbnailScrollBarRect() const
{
    const PreviewRect bar = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Scrollbar;
    return UiRect{bar.x1, bar.y1, bar.x2, bar.y2};
}

UiRect AssetLibraryApp::ThumbnailScrollThumbRect() const
{
    const UiRect bar = ThumbnailScrollBarRect();
    // The inset of 2 at both ends must match the track used by the click and drag methods, or the
    // thumb would not follow the pointer exactly.
    const auto [top, bottom] = VerticalScrollThumb(bar.y1 + 2.0f, bar.y2 - 2.0f, ThumbnailContentHeight(),
                                                   ThumbnailViewportHeight(), thumbnailScroll, 64.0f);
    return UiRect{bar.x1 + 2.0f, top, bar.x2 - 2.0f, bottom};
}

// Keeps the offset between 0 and ThumbnailMaxScroll and requests a new prefetch when it moved by
// 0.01 or more. Smaller moves are still stored.
void AssetLibraryApp::SetThumbnailScroll(float value)
{
    const float clamped = std::clamp(value, 0.0f, ThumbnailMaxScroll());
    if (std::abs(clamped - thumbnailScroll) >= 0.01f)
        thumbnailPrefetchDirty = true;
    thumbnailScroll = clamped;
}

// Returns true for a point inside the bar even if nothing moves. A press on the thumb starts a
// drag; one elsewhere on the track jumps there.
bool AssetLibraryApp::HandleThumbnailScrollbarClick(float x, float y)
{
    const UiRect bar = ThumbnailScrollBarRect();
    if (x < bar.x1 || x > bar.x2 || y < bar.y1 || y > bar.y2)
        return false;
    const float maxScroll = ThumbnailMaxScroll();
    if (maxScroll <= 0.0f) {
        SetThumbnailScroll(0.0f);
        return true;
    }
    const UiRect thumb = ThumbnailScrollThumbRect();
    const float thumbHeight = thumb.y2 - thumb.y1;
    if (y >= thumb.y1 && y <= thumb.y2) {
        thumbnailScrollbarDragging = true;
        // Remembers where on the thumb it was grabbed, so that the thumb does not jump to the
        // pointer when the drag begins.
        thumbnailScrollbarDragOffset = std::clamp(y - thumb.y1, 0.0f, thumbHeight);
        return true;
    }
    const float trackTop = bar.y1 + 2.0f;
    // Travel is the track length left over by the thumb. A bar from 100 to 504 has a track from
    // 102 to 502; with a thumb of 100 that leaves 300.
    const float travel = std::max(0.0f, std::max(bar.y2 - 2.0f, trackTop + 1.0f) - trackTop - thumbHeight);
    if (travel <= 0.0f)
        return true;
    // Centres the thumb on the pointer. With that track, a click at 352 puts the thumb's top at
    // 302, which is 200 of 300, so a maximum scroll of 900 gives 600.
    const float thumbTop = std::clamp(y - thumbHeight * 0.5f, trackTop, trackTop + travel);
    SetThumbnailScroll((thumbTop - trackTop) / travel * maxScroll);
    return true;
}

// Converts the pointer position to a scroll offset with the same track arithmetic as the click,
// recomputed on each call because the window or the filtered list may change during a drag.
void AssetLibraryApp::UpdateThumbnailScrollbarDrag(float y)
{
    if (!thumbnailScrollbarDragging)
        return;
    const float maxScroll = ThumbnailMaxScroll();
    if (maxScroll <= 0.0f) {
        // With nothing left to scroll the drag ends, so that it does not resume by itself when the
        // list grows again.
        thumbnailScrollbarDragging = false;
        SetThumbnailScroll(0.0f);
        return;
    }
    const UiRect bar = ThumbnailScrollBarRect();
    const UiRect thumb = ThumbnailScrollThumbRect();
    const float trackTop = bar.y1 + 2.0f;
    const float travel =
        std::max(0.0f, std::max(bar.y2 - 2.0f, trackTop + 1.0f) - trackTop - (thumb.y2 - thumb.y1));
    if (travel <= 0.0f) {
        thumbnailScrollbarDragging = false;
        return;
    }
    // Taking off the grab offset gives the thumb's top. Grabbed 30 below its top and moved to 282,
    // the thumb goes to 252, halfway along a 300 travel that starts at 102.
    const float thumbTop = std::clamp(y - thumbnailScrollbarDragOffset, trackTop, trackTop + travel);
    SetThumbnailScroll((thumbTop - trackTop) / travel * maxScroll);
}

// ----
// [Decode pool]
// ----

std::size_t AssetLibraryApp::ThumbnailDecodeThreadCount(unsigned usableCores)
{
    // Zero cores is treated as unknown and gives 2 threads; otherwise 1 core gives 1 and 16 cores
    // give 4.
    return usableCores == 0 ? 2 : std::min<std::size_t>(usableCores, 4);
}

void AssetLibraryApp::StartThumbnailDecodeWorkers()
{
    if (!thumbnailDecodeWorkers.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        // Must be reset before the threads start: with the flag still true and the queue empty
        // they would return at once.
        thumbnailDecodeStopping = false;
    }
    const std::size_t count = ThumbnailDecodeThreadCount(static_cast<unsigned>(tarvik_io::UsableCoreCount()));
    for (std::size_t i = 0; i < count; ++i)
        thumbnailDecodeWorkers.emplace_back([this] { ThumbnailDecodeWorker(); });
}

// Drops waiting requests, wakes all workers and joins them. A decode in progress is finished
// first, but its result is discarded.
void AssetLibraryApp::StopThumbnailDecodeWorkers()
{
    if (thumbnailDecodeWorkers.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        thumbnailDecodeStopping = true;
        thumbnailDecodeRequests.clear();
    }
    thumbnailDecodeCondition.notify_all();
    for (std::thread& worker : thumbnailDecodeWorkers)
        worker.join();
    // An empty vector is what the queueing methods take to mean that no pool is running, and what
    // lets it be started again.
    thumbnailDecodeWorkers.clear();
    {
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        thumbnailDecodeRequests.clear();
        thumbnailDecodeResults.clear();
    }
    // Keys left here would make QueueThumbnailDecode refuse the same thumbnails after a restart.
    // The workers do not touch this set, so it needs no lock.
    thumbnailDecodeQueued.clear();
}

// Several threads run this loop at once. Each takes one request under the lock and decodes it
// without the lock, so decodes run side by side.
void AssetLibraryApp::ThumbnailDecodeWorker()
{
    for (;;) {
        ThumbnailDecodeRequest request;
        {
            std::unique_lock<std::mutex> lock(thumbnailDecodeMutex);
            thumbnailDecodeCondition.wait(lock,
                                          [this] { return thumbnailDecodeStopping || !thumbnailDecodeRequests.empty(); });
            if (thumbnailDecodeRequests.empty())
                return; // stopping with nothing left
            request = std::move(thumbnailDecodeRequests.front());
            thumbnailDecodeRequests.pop_front();
        }
        ThumbnailDecodeResult result;
        result.key = request.key;
        int decodedWidth = 0;
        int decodedHeight = 0;
        if (!::LoadImageRGBAFromFile(request.path.string(), result.pixels, decodedWidth, decodedHeight,
                                                &result.error)) {
            // A failed decode is still passed on, with empty pixels, because
            // DrainThumbnailDecodeResults must clear its key and remove the file.
            result.pixels.clear();
            decodedWidth = decodedHeight = 0;
        }
        result.width = decodedWidth;
        result.height = decodedHeight;
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        if (!thumbnailDecodeStopping)
            thumbnailDecodeResults.push_back(std::move(result));
    }
}

// Requests a decode unless the thumbnail is already cached, failed or queued. A missing file is
// ignored here, as making it is the task of the generation step.
void AssetLibraryApp::QueueThumbnailDecode(const std::filesystem::path& path, bool priority)
{
    if (path.empty() || thumbnailDecodeWorkers.empty() || !IsRegularFile(path))
        return;
    const std::string key = path.string();
    // The insert comes last, so a key is marked as queued only if the other tests let it through;
    // a second request for it fails here.
    if (thumbnailImages.contains(key) || thumbnailTextures.contains(key) || thumbnailDecodeFailures.contains(key) ||
        !thumbnailDecodeQueued.insert(key).second)
        return;
    {
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        if (thumbnailDecodeStopping) {
            // The key was marked above but no request will follow, so the mark is undone.
            thumbnailDecodeQueued.erase(key);
            return;
        }
        ThumbnailDecodeRequest request{key, path};
        // Priority requests go to the front, so the latest one is decoded first. The trimming
        // below works from the back and so drops prefetches before visible cards.
        if (priority)
            thumbnailDecodeRequests.push_front(std::move(request));
        else
            thumbnailDecodeRequests.push_back(std::move(request));
        // A dropped key leaves the queued set so that a later prefetch can ask again.
        while (thumbnailDecodeRequests.size() > kMaxDecodeRequests) {
            thumbnailDecodeQueued.erase(thumbnailDecodeRequests.back().key);
            thumbnailDecodeRequests.pop_back();
        }
    }
    thumbnailDecodeCondition.notify_one();
}

// Requests the cards in view first, then a wider range around them. The second range covers the
// visible cards again, but their keys are already marked as queued.
void AssetLibraryApp::QueueThumbnailPrefetch()
{
    if (filteredIndices.empty() || thumbnailDecodeWorkers.empty())
        return;
    const auto& records = index.Records();
    const auto queueRange = [&](float top, float bottom, bool priority) {
        const auto [first, last] = VerticalCardRange(top, bottom, kCardStep, filteredIndices.size());
        for (std::size_t position = first; position < last; ++position) {
            // The filtered list holds indices into the catalogue's records; one beyond the end is
            // skipped.
            const std::uint64_t recordIndex = filteredIndices[position];
            if (recordIndex < records.size())
                QueueThumbnailDecode(records[recordIndex].thumbnailPath, priority);
        }
    };
    const float top = thumbnailScroll;
    const float bottom = top + ThumbnailViewportHeight();
    queueRange(top, bottom, true);
    queueRange(top - kPrefetchMargin, bottom + kPrefetchMargin, false);
}

// Moves decoded images into the cache and reports whether anything changed.
bool AssetLibraryApp::DrainThumbnailDecodeResults()
{
    std::deque<ThumbnailDecodeResult> results;
    {
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        results.swap(thumbnailDecodeResults);
    }
    bool changed = false;
    for (ThumbnailDecodeResult& result : results) {
        // The key leaves the queued set whatever the outcome, otherwise the thumbnail could not be
        // requested again after eviction.
        thumbnailDecodeQueued.erase(result.key);
        if (deletedThumbnailKeys.contains(result.key))
            continue;
        changed = true;
        if (result.pixels.empty() || result.width < 1 || result.height < 1) {
            // A broken file is removed so that generation writes a new one.
            std::error_code ignored;
            std::filesystem::remove(result.key, ignored);
            thumbnailDecodeFailures.erase(result.key);
            // ThumbnailStep looks at this flag after draining, so the new prefetch takes place in
            // the same step.
            thumbnailPrefetchDirty = true;
            continue;
        }
        CacheThumbnailImage(result.key, std::move(result.pixels), result.width, result.height);
    }
    return changed;
}

// ----
// [Caches]
// ----

void AssetLibraryApp::CacheThumbnailImage(const std::string& key, std::vector<std::uint8_t> pixels,
                                          std::int32_t imageWidth, std::int32_t imageHeight)
{
    if (key.empty() || pixels.empty() || imageWidth < 1 || imageHeight < 1)
        return;
    // One counter stamps both images and textures, and a larger stamp means a later use. No wall
    // clock is involved.
    ++thumbnailUseClock;
    ThumbnailImage& image = thumbnailImages[key];
    image.pixels = std::move(pixels);
    image.width = imageWidth;
    image.height = imageHeight;
    image.lastUse = thumbnailUseClock;
    thumbnailDecodeFailures.erase(key);
    thumbnailDecodeQueued.erase(key);
    // The entry just stored has the highest stamp, so an older one is removed instead.
    EvictThumbnailImages();
}

void AssetLibraryApp::EvictThumbnailImages()
{
    // Removes the least recently used image by a scan of the whole map. Entries are added one at a
    // time, so normally a single pass is enough.
    while (thumbnailImages.size() > kMaxCachedThumbnails) {
        auto oldest = thumbnailImages.begin();
        for (auto entry = thumbnailImages.begin(); entry != thumbnailImages.end(); ++entry)
            if (entry->second.lastUse < oldest->second.lastUse)
                oldest = entry;
        thumbnailImages.erase(oldest);
    }
}

// Works like EvictThumbnailImages but also deletes the GL texture, so it needs the context that
// owns the textures to be current.
void AssetLibraryApp::EvictThumbnailTextures()
{
    while (thumbnailTextures.size() > kMaxCachedThumbnails) {
        auto oldest = thumbnailTextures.end();
        std::uint64_t oldestStamp = std::numeric_limits<std::uint64_t>::max();
        for (auto entry = thumbnailTextures.begin(); entry != thumbnailTextures.end(); ++entry) {
            const auto use = thumbnailTextureUse.find(entry->first);
            // A texture without a recorded use counts as stamp 0 and is therefore among the first
            // to go.
            const std::uint64_t stamp = use == thumbnailTextureUse.end() ? 0 : use->second;
            if (oldest == thumbnailTextures.end() || stamp < oldestStamp) {
                oldest = entry;
                oldestStamp = stamp;
            }
        }
        if (oldest->second != 0) {
            const GLuint name = oldest->second;
            glDeleteTextures(1, &name);
        }
        // The use entry goes first, because its key is read through the iterator that the next
        // erase invalidates.
        thumbnailTextureUse.erase(oldest->first);
        thumbnailTextures.erase(oldest);
    }
}

// Looks for a texture, then for a decoded image to upload, and otherwise queues a decode. It
// returns 0 while there is nothing to draw, so the caller can ask again later.
std::uint32_t AssetLibraryApp::LoadThumbnailTexture(const std::filesystem::path& path)
{
    if (path.empty())
        return 0;
    const std::string key = path.string();
    if (const auto texture = thumbnailTextures.find(key); texture != thumbnailTextures.end()) {
        thumbnailTextureUse[key] = ++thumbnailUseClock;
        return texture->second;
    }
    const auto image = thumbnailImages.find(key);
    if (image == thumbnailImages.end()) {
        // Repeated calls while the decode is pending are harmless, since the queued set filters
        // them out.
        QueueThumbnailDecode(path, true);
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0)
        return 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The pixels are tightly packed. At an alignment of 8, an image 3 pixels wide would be read as
    // 16 bytes per row instead of 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->second.width, image->second.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->second.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    thumbnailTextures[key] = texture;
    ++thumbnailUseClock;
    // Must come before the eviction below: without a stamp the new texture would count as the
    // oldest, and the name returned could be one just deleted.
    thumbnailTextureUse[key] = thumbnailUseClock;
    image->second.lastUse = thumbnailUseClock;
    EvictThumbnailTextures();
    return texture;
}

// Needs the owning GL context to be current. The decoded images stay cached, so
// LoadThumbnailTexture can upload them again without another decode.
void AssetLibraryApp::DeleteThumbnailTextures()
{
    for (const auto& [key, texture] : thumbnailTextures) {
        const GLuint name = texture;
        if (name != 0)
            glDeleteTextures(1, &name);
    }
    thumbnailTextures.clear();
    thumbnailTextureUse.clear();
}

// ----
// [The per-update step]
// ----

bool AssetLibraryApp::ProcessThumbnail(bool allowGeneration)
{
    if (!window)
        return false;
    return ThumbnailStep(allowGeneration, sdl_compat::GetTicks());
}

// Takes in finished work, refreshes the prefetch and then starts at most one generation. The time
// is passed in, in milliseconds. The result tells whether anything changed.
bool AssetLibraryApp::ThumbnailStep(bool allowGeneration, std::uint64_t now)
{
    bool changed = DrainThumbnailGenerationResults();
    // If generation results brought a change, decoded images wait for the next call.
    if (!changed)
        changed = DrainThumbnailDecodeResults();
    // Comes after the draining because a broken file found there sets this flag.
    if (thumbnailPrefetchDirty) {
        QueueThumbnailPrefetch();
        thumbnailPrefetchDirty = false;
    }
    // Results are taken in and prefetches queued at every call; only the start of a generation is
    // limited in rate.
    if (!allowGeneration || now - lastThumbnailTick < kGenerationIntervalMs)
        return changed;

    const auto& records = index.Records();
    const AssetRecord* candidate = nullptr;
    const auto findIn = [&](float top, float bottom) {
        const auto [first, last] = VerticalCardRange(top, bottom, kCardStep, filteredIndices.size());
        for (std::size_t position = first; position < last && !candidate; ++position) {
            const std::uint64_t recordIndex = filteredIndices[position];
            if (recordIndex >= records.size())
                continue;
            const AssetRecord& record = records[recordIndex];
            // An image in memory counts as present even when its file is gone.
            if (IsRegularFile(record.thumbnailPath) || thumbnailImages.contains(record.thumbnailPath.string()))
                continue;
            // The insert both tests and marks the attempt, so a model that is being rendered or
            // has failed is not picked again until its entry is erased.
            if (thumbnailAttempts.insert(record.path.string()).second)
                candidate = &record;
        }
    };
    const float top = thumbnailScroll;
    const float bottom = top + ThumbnailViewportHeight();
    // Visible cards come first; the wider range is searched only when none of them needs a
    // thumbnail.
    findIn(top, bottom);
    if (!candidate)
        findIn(top - kPrefetchMargin, bottom + kPrefetchMargin);
    if (!candidate)
        return changed;

    // The time moves on only when a candidate was found, so a step that found none does not delay
    // the next search.
    lastThumbnailTick = now;
    const AssetRecord record = *candidate; // generation may touch the catalogue's status only
    std::string error;
    // GenerateThumbnail runs only if the thread did not take the request. Failures on the thread
    // are recorded later, by DrainThumbnailGenerationResults.
    if (!QueueThumbnailGeneration(record) && !GenerateThumbnail(record, &error))
        RecordModelFailure(record.path, error.empty() ? "its thumbnail could not be rendered" : error);
    return true;
}

// Stores the reason under the model's path, replacing an earlier one, and shows it in the status
// line. A path no longer in the catalogue is shown by its file name.
void AssetLibraryApp::RecordModelFailure(const std::filesystem::path& path, const std::string& reason)
{
    modelFailures[path.string()] = reason;
    const auto& records = index.Records();
    const auto found = std::find_if(records.begin(), records.end(), [&](const AssetRecord& r) { return r.path == path; });
    const std::string name = found != records.end() ? found->name : path.filename().string();
    status = "Thumbnail unavailable for " + name + ": " + reason;
}

// Returns null if no failure is recorded. The pointer refers into modelFailures, so it must not be
// kept: a later successful thumbnail erases the entry.
const std::string* AssetLibraryApp::ModelFailure(const std::filesystem::path& path) const
{
    const auto found = modelFailures.find(path.string());
    return found == modelFailures.end() ? nullptr : &found->second;
}

} // namespace tarvik::asset_library_app
