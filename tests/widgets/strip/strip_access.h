/*
 * Static wrappers that forward to a strip's private members and keep no state themselves, which
 * requires GLThumbnailStrip to name the struct as a friend. The list accessors return references
 * to the strip's own vector, so they show later changes and must not outlive the strip.
 */
#pragma once
// The thumbnail strip's private state and operations, for its tests and benchmark.
#include <cstdint>
#include <vector>

#include "widgets/glthumbnailstrip.h"

struct GLThumbnailStripAccess
{
    using Uploaded = GLThumbnailStrip::UploadedThumbnail;
    static bool Sync(GLThumbnailStrip& S) { return S.SyncThumbnails(); }
    static void Release(GLThumbnailStrip& S) { S.ReleaseTextures(); }
    static double TimeForMouse(const GLThumbnailStrip& S, double X) { return S.TimeForMouse(X); }
    static double XForTime(const GLThumbnailStrip& S, double T) { return S.XForTime(T); }
    // Null when the strip holds no thumbnails, so check before dereferencing.
    static const Uploaded* Nearest(const GLThumbnailStrip& S, double T) { return S.FindNearestThumbnail(T); }
    static const std::vector<Uploaded>& Thumbnails(const GLThumbnailStrip& S) { return S.UploadedThumbnails; }
    static std::vector<Uploaded>& MutableThumbnails(GLThumbnailStrip& S) { return S.UploadedThumbnails; }
    static std::uint64_t Revision(const GLThumbnailStrip& S) { return S.UploadedRevision; }
    static double HoverTime(const GLThumbnailStrip& S) { return S.HoverTimeSec; }
    static void SetHoverTime(GLThumbnailStrip& S, double T) { S.HoverTimeSec = T; }
};
